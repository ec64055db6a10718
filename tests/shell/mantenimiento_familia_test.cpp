// The family prompt while another station's file maintenance holds the
// tables whole and waits at its confirmation: the family is not reserved,
// and the refusal says what holds it.  Each station is the whole program
// in a process of its own on one working folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "form100/fixture.h"
#include "kit/settings.h"
#include "platform/console.h"
#include "platform/headless.h"
#include "registro.h"
#include "shell/qdx.h"
#include "support/station.h"

namespace {

using namespace qdx;
using qdxtest::Station;

// What the choosing station saw on row 23, added to its exit status.
constexpr int kVioMantenimiento = 10;
constexpr int kVioReservada = 20;

// A maintenance option up to its confirmation "¿ CONTINUAR ?".
struct OpcionMantenimiento {
    const char* nombre;
    const char* teclas;  // from the main menu
};
const OpcionMantenimiento kOpcionesMantenimiento[] = {
    {"RestaurarIndices", "51"},
    {"EliminarDeclaracion", "537\r"},
};

class FamiliaEnMantenimiento : public ::testing::TestWithParam<OpcionMantenimiento> {
protected:
    // The whole program with `teclas` after the title's key; `enEspera`
    // runs at each wait for a key.
    static int programa(const std::string& drive, const std::string& teclas,
                        const std::function<void(HeadlessFrontend&)>& enEspera) {
        ::setenv("QUOLIDAX_DRIVE", drive.c_str(), 1);
        HeadlessFrontend fe;
        fe.addText(" " + teclas);
        fe.onWait(enEspera);
        Console con(fe);
        Qdx q(con, initialSettings());
        registraSubsistemas(q);
        return QDX(q);
    }

    qdxtest::OficinaRenta oficina{"familia_mantenimiento"};
};

TEST_P(FamiliaEnMantenimiento, AFreeFamilyIsRefusedAsUnderMaintenanceNotAsReserved) {
    const std::string drive = (oficina.dir() / "UNIDAD").string();
    // Station B: the maintenance option, held at its confirmation until told
    // to go on; then "-" (nothing done), out of the menu and the program.
    Station b([&](int in, int out) {
        bool avisado = false;
        ::_exit(programa(drive, std::string(GetParam().teclas) + "--" "-+", [&](HeadlessFrontend& f) {
            if (!avisado && f.lineUtf8(23).find("¿ CONTINUAR ?") != std::string::npos) {
                avisado = true;
                Station::answer(out, '1');
                Station::next(in);
            }
        }));
    });
    ASSERT_EQ(b.receive(), '1');

    // Station A: main menu 1, family 2 (free), then out of the prompt and
    // the program.
    Station a([&](int, int) {
        bool mantenimiento = false, reservada = false;
        const int e = programa(drive, "12\r--+", [&](HeadlessFrontend& f) {
            const std::string fila = f.lineUtf8(23);
            mantenimiento = mantenimiento || fila.find("(+) Alta  ¡ EN MANTENIMIENTO !") != std::string::npos;
            reservada = reservada || fila.find("RESERVADA") != std::string::npos;
        });
        ::_exit(e + (mantenimiento ? kVioMantenimiento : 0) + (reservada ? kVioReservada : 0));
    });
    EXPECT_EQ(a.wait(), kVioMantenimiento);
    EXPECT_EQ(qdxtest::campo(2, 0, "CARACTER"), "  ");

    b.send('c');
    EXPECT_EQ(b.wait(), 0);
    EXPECT_NE(qdxtest::campo(7, 0, "RENTANUM"), "<no hay>");  // nothing was deleted
}

INSTANTIATE_TEST_SUITE_P(Opciones, FamiliaEnMantenimiento, ::testing::ValuesIn(kOpcionesMantenimiento),
                         [](const ::testing::TestParamInfo<OpcionMantenimiento>& i) { return std::string(i.param.nombre); });

}  // namespace
