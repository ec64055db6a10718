// The family prompt while another station's file maintenance holds the
// tables whole and waits at its confirmation: the family is not reserved,
// and the refusal says what holds it.  The family prompt after another
// station's deletion was killed part-way: the family is whole again, and
// the station is told so.  Each station is the whole program in a process
// of its own on one working folder.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "form100/fixture.h"
#include "kit/settings.h"
#include "platform/console.h"
#include "platform/diario.h"
#include "platform/headless.h"
#include "platform/text.h"
#include "registro.h"
#include "shell/qdx.h"
#include "support/ficheros.h"
#include "support/molde.h"
#include "support/station.h"

namespace {

using namespace qdx;
using qdxtest::Station;

// The whole program with `teclas` after the title's key; `enEspera` runs
// at each wait for a key (and may type more).
int programa(const std::string& drive, const std::string& teclas,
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

constexpr const char* kDeshecha = "¡ ELIMINACION DE LA FAMILIA 6 INTERRUMPIDA: DESHECHA ! Pulse una tecla";

bool fila(const HeadlessFrontend& f, int n, const std::string& texto) {
    return f.lineUtf8(n).find(texto) != std::string::npos;
}

bool sinTeclas(const HeadlessFrontend& f) { return f.position() == f.size(); }

// The records of family `n` a fresh run sees in LISTA14 and RENTA14, and
// the descriptions of its RENTA14 records.
struct Familia {
    int lista = 0, renta = 0;
    std::string textos;
};
Familia familia(int n) {
    WorkAreas db;
    abreTablas(db);
    Familia f;
    WorkArea& l = db.area(kAreaLista);
    for (l.goTop(); !l.eof(); l.skip()) f.lista += l.getN("RENTANUM") == Num(n);
    WorkArea& r = db.area(kAreaRenta14);
    r.orden(0);
    for (r.goTop(); !r.eof(); r.skip())
        if (r.getN("RENTANUM") == Num(n)) {
            ++f.renta;
            f.textos += "[" + trimRight(r.getC("TEXTO")) + "]";
        }
    return f;
}

class BorradoCortado : public ::testing::Test {
protected:
    BorradoCortado() {
        {
            WorkAreas db;
            abreTablas(db);
            WorkArea& l = db.area(kAreaLista);
            WorkArea& r = db.area(kAreaRenta14);
            qdxtest::familia(l, 5, {{1, "MORA PAZ JUANA"}}, "I");
            qdxtest::trabajo(r, 5, 1, 15000, 1000);
            qdxtest::familia(l, 6, {{1, "VIDAL CANO ROSA"}, {2, "PONS RUIZ JUAN"}}, "I");
            qdxtest::trabajo(r, 6, 1, 21000, 3150);
            qdxtest::trabajo(r, 6, 2, 18000, 2000);
            qdxtest::trabajo(r, 6, 1, 4000, 300);
        }
        cierraDiarios();  // the fixture's station gone
    }

    // Station A: maintenance option 3, family 6, killed at its `k`-th
    // write after the confirmation's "+".  True when it was killed.
    bool eliminaMatada(long k) {
        std::fflush(nullptr);
        const pid_t pid = ::fork();
        if (pid == 0) {
            bool armada = false;
            programa(drive(), "536\r", [&](HeadlessFrontend& f) {
                if (armada || !fila(f, 23, "¿ CONTINUAR ?")) return;
                armada = true;
                killAtWrite(k);
                f.addText("+");
            });
            ::_exit(0);
        }
        int st = 0;
        ::waitpid(pid, &st, 0);
        return WIFSIGNALED(st) && WTERMSIG(st) == SIGKILL;
    }

    std::string drive() const { return (oficina.dir() / "UNIDAD").string(); }
    void otroPuestoEncuentraLaFamiliaEntera(bool sinDiario);

    qdxtest::Oficina oficina{"borrado_cortado", "100"};
};

// A deletes family 6 and is killed just after its first mark while B sits
// at the main menu; B then takes family 6: the family is whole, B is told
// once at the prompt, adds a work-income element and saves it.  A start
// after B is gone finds the family whole with B's element, and tells
// nothing more.  With `sinDiario` the folder has no log yet when B
// starts: A's deletion makes it.
void BorradoCortado::otroPuestoEncuentraLaFamiliaEntera(bool sinDiario) {
    const qdxtest::Molde molde(oficina.dir());
    auto prepara = [&] {
        molde.restaura();
        if (sinDiario) std::filesystem::remove(oficina.dir() / "DIARIO.LOG");
    };
    // The write at which A is killed with exactly one record marked.
    long k = 0;
    for (long i = 1; i < 40 && k == 0; ++i) {
        prepara();
        ASSERT_TRUE(eliminaMatada(i)) << "the deletion ended before its first mark, at write " << i;
        if (qdxtest::marcadosEnFichero("RENTA14.DBF") + qdxtest::marcadosEnFichero("LISTA14.DBF") == 1) k = i;
    }
    ASSERT_NE(k, 0);
    prepara();

    // Station B: at the main menu until A is gone; then family 6, and on
    // its family menu "2" (income), section A, declarant 1, a new element
    // typed and saved; then out to the main menu and out of the program.
    // Its answers: '0' + the times it was told of the deletion; 'm' if it
    // was told at the family prompt, before the family menu; 'v' if the
    // family menu came with family 6.
    Station b([&](int in, int out) {
        int etapa = 0, dichos = 0;
        bool enPregunta = false, vista = false;
        const int e = programa(drive(), "", [&](HeadlessFrontend& f) {
            if (fila(f, 23, kDeshecha)) {
                if (sinTeclas(f)) {
                    ++dichos;
                    enPregunta = enPregunta || etapa == 1;
                    f.addText(" ");
                }
                return;
            }
            if (!sinTeclas(f)) return;
            if (etapa == 0) {
                Station::answer(out, '1');
                Station::next(in);
                f.addText("16\r");
                etapa = 1;
            } else if (etapa == 1) {
                vista = fila(f, 1, "VIDAL CANO ROSA") && fila(f, 23, "¿ OPCION ?");
                f.addText("2A\r1+NUEVA EMPRESA\r\r\r\r1000\r" + std::string(17, '\r') + "-----+");
                etapa = 2;
            }
        });
        Station::answer(out, char('0' + dichos));
        Station::answer(out, enPregunta ? 'm' : '-');
        Station::answer(out, vista ? 'v' : '-');
        ::_exit(e);
    });
    ASSERT_EQ(b.receive(), '1');

    ASSERT_TRUE(eliminaMatada(k));
    EXPECT_EQ(qdxtest::marcadosEnFichero("RENTA14.DBF") + qdxtest::marcadosEnFichero("LISTA14.DBF"), 1);

    b.send('g');
    EXPECT_EQ(b.receive(), '1') << "told of the deletion once";
    EXPECT_EQ(b.receive(), 'm') << "at the family prompt";
    EXPECT_EQ(b.receive(), 'v') << "family 6 taken";
    EXPECT_EQ(b.wait(), 0);

    Familia seis = familia(6);
    EXPECT_EQ(seis.lista, 3);
    EXPECT_EQ(seis.renta, 4);
    EXPECT_EQ(seis.textos, "[EMPRESA 61][EMPRESA 62][EMPRESA 61][NUEVA EMPRESA]");
    EXPECT_EQ(familia(5).renta, 1);
    (void)takeAvisosDiario();
    cierraDiarios();

    // A later start: nothing to tell, and the family as B left it.
    Station c([&](int, int out) {
        bool dicho = false, fuera = false;
        const int e = programa(drive(), "", [&](HeadlessFrontend& f) {
            dicho = dicho || fila(f, 23, "INTERRUMPIDA");
            if (!sinTeclas(f) || fuera) return;
            fuera = fila(f, 3, "MENU DE");
            f.addText(fuera ? "-+" : " ");
        });
        Station::answer(out, dicho ? '1' : '0');
        ::_exit(e);
    });
    EXPECT_EQ(c.receive(), '0');
    EXPECT_EQ(c.wait(), 0);
    seis = familia(6);
    EXPECT_EQ(seis.lista, 3);
    EXPECT_EQ(seis.textos, "[EMPRESA 61][EMPRESA 62][EMPRESA 61][NUEVA EMPRESA]");
    EXPECT_EQ(qdxtest::marcadosEnFichero("RENTA14.DBF") + qdxtest::marcadosEnFichero("LISTA14.DBF"), 0);
}

TEST_F(BorradoCortado, OtroPuestoEncuentraLaFamiliaEnteraYTrabajaEnElla) { otroPuestoEncuentraLaFamiliaEntera(false); }

TEST_F(BorradoCortado, TambienSiElPuestoArrancoSinDiarioEnLaCarpeta) { otroPuestoEncuentraLaFamiliaEntera(true); }

}  // namespace
