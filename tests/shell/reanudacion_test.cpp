// The start runs the resumes of recovery notes before it opens any table:
// what was finished or undone is told and the start goes on; a damaged
// note, or work that can be neither finished nor undone, is told and ends
// the run (status 1) with no table opened, nothing upgraded and the
// settings file not written.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "kit/areas.h"
#include "kit/nota.h"
#include "kit/settings.h"
#include "platform/console.h"
#include "platform/cp850.h"
#include "platform/headless.h"
#include "shell/qdx.h"
#include "support/ficheros.h"
#include "support/workdir.h"

namespace {

using namespace qdx;
namespace fs = std::filesystem;

struct Caso {
    const char* nombre;
    Reanudacion que;
    std::string mensaje;
    std::string esperado;  // row 23 while the start waits on it
    int estado;
};

class Reanudaciones : public ::testing::TestWithParam<Caso> {};

TEST_P(Reanudaciones, ElArranqueLoDiceYSoloSigueSiSePuede) {
    const Caso& c = GetParam();
    qdxtest::WorkDir dir{"reanudacion"};
    const std::string ajustes = qdxtest::leeFichero(kSettingsFileName);
    HeadlessFrontend fe;
    Console con(fe);
    Qdx q(con, initialSettings());
    int llamadas = 0;
    q.reanudaciones.push_back([&](const DosPaths&) {
        ++llamadas;
        return std::vector<Reanudado>{{c.que, "PRUEBA.PEN", c.mensaje}};
    });
    bool visto = false, abiertas = false;
    fe.onWait([&](HeadlessFrontend& f) {
        const std::string fila = f.lines()[23];
        if (fila.find(c.esperado) != std::string::npos) {
            visto = true;
            for (int a : {kAreaTexto, kAreaRenta14, kAreaRentabla, kAreaLista}) abiertas |= q.db.area(a).used();
        }
    });
    fe.addText(" ");
    EXPECT_EQ(QDX(q), c.estado);
    EXPECT_EQ(llamadas, 1);
    EXPECT_TRUE(visto) << c.esperado;
    EXPECT_FALSE(abiertas);
    if (c.estado == 1) {
        // Nothing of the start's own work was done.
        EXPECT_TRUE(fs::exists("LISTA14.RES"));
        EXPECT_FALSE(fs::exists("LISTA14.DBF"));
        EXPECT_EQ(qdxtest::leeFichero(kSettingsFileName), ajustes);
    } else {
        EXPECT_TRUE(fs::exists("LISTA14.DBF"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Casos, Reanudaciones,
    ::testing::Values(
        Caso{"Danada", Reanudacion::Danada, "", cp("¡ NOTA PRUEBA.PEN DAÑADA: RESTAURE LA COPIA ! Pulse una tecla"), 1},
        Caso{"SinTerminar", Reanudacion::SinTerminar, cp("disco de sólo lectura"),
             cp("¡ NOTA PRUEBA.PEN SIN TERMINAR: DISCO DE SÓLO LECTURA ! Pulse una tecla"), 1},
        Caso{"Terminada", Reanudacion::Terminada, cp("¡ PRUEBA INTERRUMPIDA: TERMINADA ! Pulse una tecla"),
             cp("¡ PRUEBA INTERRUMPIDA: TERMINADA ! Pulse una tecla"), 0}),
    [](const auto& i) { return std::string(i.param.nombre); });

}  // namespace
