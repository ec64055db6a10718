// The start runs the resumes of recovery notes before it opens any table:
// what was finished or undone is told and the start goes on; a damaged
// note of work that puts files in place, or work that can be neither
// finished nor undone, is told and ends the run (status 1) with no table
// opened, nothing upgraded and the settings file not written; a damaged
// note of other work is set aside, told once, and the start goes on.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "kit/areas.h"
#include "kit/nota.h"
#include "kit/settings.h"
#include "listings/borrado.h"
#include "platform/console.h"
#include "platform/cp850.h"
#include "platform/headless.h"
#include "registro.h"
#include "shell/qdx.h"
#include "support/sesion.h"
#include "support/ficheros.h"
#include "support/sustitucion.h"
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
             cp("¡ PRUEBA.PEN SIN TERMINAR: DISCO DE SOLO LECTURA ! Pulse una tecla"), 1},
        Caso{"Terminada", Reanudacion::Terminada, cp("¡ PRUEBA INTERRUMPIDA: TERMINADA ! Pulse una tecla"),
             cp("¡ PRUEBA INTERRUMPIDA: TERMINADA ! Pulse una tecla"), 0}),
    [](const auto& i) { return std::string(i.param.nombre); });

}  // namespace

namespace {

// A started office (every subsystem registered) with family 2 and a
// return element of it.
struct NotasDelArranque : ::testing::Test {
    qdxtest::WorkDir dir{"notas_arranque", true};
    NotasDelArranque() {
        WorkAreas db;
        abreTablas(db);
        qdxtest::escribeFamilia(db.area(kAreaLista), 2, qdxtest::parejaPrueba());
        WorkArea& r = db.area(kAreaRenta14);
        EXPECT_TRUE(r.appendBlank());
        r.replace({{"RENTANUM", 2}, {"DECLANUM", 1}, {"APARTADO", "A "}});
        r.unlock();
    }
    // The whole program; `fila` sees row 23 at every key wait, with
    // whether any table was open then.
    int programa(const std::function<void(const std::string& fila, bool abiertas)>& fila) {
        HeadlessFrontend fe;
        Console c(fe);
        Qdx q(c, initialSettings());
        registraSubsistemas(q);
        fe.onWait([&](HeadlessFrontend& f) {
            bool abiertas = false;
            for (int a : {kAreaTexto, kAreaRenta14, kAreaRentabla, kAreaLista}) abiertas |= q.db.area(a).used();
            fila(f.lines()[23], abiertas);
        });
        fe.addText("  ");
        return QDX(q);
    }
    static int registrosDeLaFamilia2() {
        WorkAreas db;
        abreTablas(db);
        int n = 0;
        WorkArea& l = db.area(kAreaLista);
        for (l.busquedaClave(Num(2)); !l.eof() && l.getN("RENTANUM") == Num(2); l.skip()) ++n;
        GrupoRegistros g;
        return n + int(db.area(kAreaRenta14).grupoClave("  2", g));
    }
    // Runs the start and expects `texto` on row 23 with no table open, and
    // exit status 1.
    void terminaCon(const std::string& texto) {
        bool visto = false;
        EXPECT_EQ(programa([&](const std::string& fila, bool abiertas) {
                      if (fila.find(texto) == std::string::npos) return;
                      visto = true;
                      EXPECT_FALSE(abiertas);
                  }),
                  1);
        EXPECT_TRUE(visto) << texto;
    }
    // The same, and the note, the tables and the settings as they were.
    void seNiegaCon(const std::string& nota, const std::string& texto) {
        const std::string bytes = qdxtest::leeFichero(nota);
        std::map<std::string, std::string> antes;
        for (const auto& e : fs::directory_iterator(".")) antes[e.path().filename()] = qdxtest::leeFichero(e.path());
        terminaCon(texto);
        std::map<std::string, std::string> despues;
        for (const auto& e : fs::directory_iterator(".")) despues[e.path().filename()] = qdxtest::leeFichero(e.path());
        EXPECT_EQ(despues, antes);
        EXPECT_EQ(qdxtest::leeFichero(nota), bytes);
        EXPECT_EQ(registrosDeLaFamilia2(), 4);
    }
};

// Notes of work that puts files in place of others (a roll-over, an
// import, the layout upgrade) that fail their check: refused by name,
// nothing acted on, nothing removed, no table opened.
TEST_F(NotasDelArranque, NotaDanadaDeFicherosSeNombraYNoSeToca) {
    Nota ajena;
    ajena.tipo = "BORRADO";
    ajena.ponNumero("FAMILIA", 2);
    Nota arrastre;
    arrastre.tipo = "ARRASTRE";
    arrastre.fase = 1;
    arrastre.ficheros = {"LISTA14.NUE", "LISTA14.DBF", "LISTA14.ANT"};
    arrastre.datos["NUEVOS"] = "0";
    const std::string cortada = codificaNota(arrastre).substr(0, 30);
    const struct {
        const char* nota;
        std::string bytes;
    } casos[] = {
        {"ARRASTRE.PEN", ""},
        {"ARRASTRE.PEN", cortada},
        {"ARRASTRE.PEN", "2.9\n"},
        {"EMPDN14.PEN", codificaNota(ajena)},  // a note of another kind
        {"ACTUALIZ.PEN", "no es una nota"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.nota) + " <" + c.bytes + ">");
        std::ofstream(c.nota, std::ios::binary | std::ios::trunc) << c.bytes;
        seNiegaCon(c.nota, mensajeNotaDanada(c.nota));
        fs::remove(c.nota);
    }
}

// A damaged or foreign note of a deletion, a numbering or the screen-text
// merge is set aside whole under a name that says so (a name taken is
// never written over), the clerk is told once what was not applied, and
// the start goes on: nothing of the office's was touched.
TEST_F(NotasDelArranque, NotaDanadaDeOtraObraSeApartaYElArranqueSigue) {
    Nota arrastre;
    arrastre.tipo = "ARRASTRE";
    Nota borrado;
    borrado.tipo = "BORRADO";
    borrado.ponNumero("FAMILIA", 2);
    const struct {
        const char* nota;
        std::string bytes;
        const char* aparte;
        const char* mensaje;
    } casos[] = {
        {"BORRADO.PEN", "", "BORRADO.DAN", "¡ ELIMINACION SIN APLICAR: VEA BORRADO.DAN Y LA GUIA ! Pulse una tecla"},
        {"BORRADO.PEN", "2.9\n", "BORRADO.DAN", "¡ ELIMINACION SIN APLICAR: VEA BORRADO.DAN Y LA GUIA ! Pulse una tecla"},
        {"BORRADO.PEN", codificaNota(arrastre), "BORRADO.DAN",
         "¡ ELIMINACION SIN APLICAR: VEA BORRADO.DAN Y LA GUIA ! Pulse una tecla"},
        {"BORRADO.PEN", codificaNota(borrado).substr(0, 20), "BORRADO.DA1",  // BORRADO.DAN taken
         "¡ ELIMINACION SIN APLICAR: VEA BORRADO.DA1 Y LA GUIA ! Pulse una tecla"},
        {"FACTURAS.PEN", "QDX NOTA", "FACTURAS.DAN",
         "¡ NUMERACION SIN APLICAR: VEA FACTURAS.DAN Y LA GUIA ! Pulse una tecla"},
        {"FACTURAS.PEN", codificaNota(borrado), "FACTURAS.DAN",
         "¡ NUMERACION SIN APLICAR: VEA FACTURAS.DAN Y LA GUIA ! Pulse una tecla"},
        {"RENTEXTO.PEN", codificaNota(borrado), "RENTEXTO.DAN",
         "¡ TEXTOS NUEVOS SIN APLICAR: VEA RENTEXTO.DAN Y LA GUIA ! Pulse una tecla"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.nota) + " <" + c.bytes + ">");
        const bool ocupado = std::string(c.aparte).ends_with("DA1");
        if (ocupado) std::ofstream("BORRADO.DAN", std::ios::binary) << "de antes";
        std::ofstream(c.nota, std::ios::binary | std::ios::trunc) << c.bytes;
        std::map<std::string, std::string> antes;
        for (const auto& e : fs::directory_iterator(".")) antes[e.path().filename()] = qdxtest::leeFichero(e.path());
        int vistas = 0;
        EXPECT_EQ(programa([&](const std::string& fila, bool) { vistas += fila.find(cp(c.mensaje)) != std::string::npos; }),
                  0);
        EXPECT_EQ(vistas, 1);
        EXPECT_FALSE(fs::exists(c.nota));
        EXPECT_EQ(qdxtest::leeFichero(c.aparte), c.bytes);
        if (ocupado) {
            EXPECT_EQ(qdxtest::leeFichero("BORRADO.DAN"), "de antes");
        }
        EXPECT_EQ(registrosDeLaFamilia2(), 4);
        for (const char* t : {"LISTA14.DBF", "RENTA14.DBF", "RENTEXTO.DBF"})
            EXPECT_EQ(qdxtest::leeFichero(t), antes[t]) << t;
        // Told once: the next start finds nothing to tell.
        vistas = 0;
        EXPECT_EQ(programa([&](const std::string& fila, bool) { vistas += fila.find("SIN APLICAR") != std::string::npos; }),
                  0);
        EXPECT_EQ(vistas, 0);
        for (const char* f : {"BORRADO.DAN", "BORRADO.DA1", "FACTURAS.DAN", "RENTEXTO.DAN"}) fs::remove(f);
    }
}

// Notes as the earlier version of the program wrote them: a deletion
// (its family's number alone) is finished; a file swap, which this
// version does not carry out, is named as the earlier version's, not as
// damaged, and the start ends with everything as it was.
TEST_F(NotasDelArranque, NotasDeLaVersionAnterior) {
    std::ofstream("ARRASTRE.PEN", std::ios::binary) << "COLOCA 7\nLISTA14.NUE LISTA14.DBF LISTA14.ANT\n";
    fs::copy_file("LISTA14.DBF", "LISTA14.NUE");
    seNiegaCon("ARRASTRE.PEN", mensajeNotaAnterior("ARRASTRE.PEN"));
    fs::remove("ARRASTRE.PEN");
    fs::remove("LISTA14.NUE");

    std::ofstream("BORRADO.PEN", std::ios::binary) << "2\n";
    int vistas = 0;
    EXPECT_EQ(programa([&](const std::string& fila, bool) {
                  vistas += fila.find(mensajeBorradoTerminado(2)) != std::string::npos;
              }),
              0);
    EXPECT_EQ(vistas, 1);
    EXPECT_FALSE(fs::exists("BORRADO.PEN"));
    EXPECT_EQ(registrosDeLaFamilia2(), 0);
}

// A roll-over's note whose change can be neither finished nor undone (the
// live LISTA14's name taken by a folder, as an unwritable working folder
// would refuse every rename): the start says so with the system's reason
// and ends, opening no table and keeping the note.
TEST_F(NotasDelArranque, NotaQueNoSePuedeTerminarNiDeshacer) {
    fs::copy_file("LISTA14.DBF", "LISTA14.NUE");
    fs::rename("LISTA14.DBF", "LISTA14.ANT");
    std::ofstream("ARRASTRE.PEN", std::ios::binary)
        << qdxtest::notaDeSustitucion("ARRASTRE", kColoca, {{"LISTA14.NUE", "LISTA14.DBF", "LISTA14.ANT"}},
                                      {"LISTA14.ANT"});
    fs::create_directories("LISTA14.DBF/dentro");
    terminaCon(mensajeNotaSinTerminar("ARRASTRE.PEN", razonError(EISDIR)));
    // Kept, now saying that the change is being undone.
    EXPECT_EQ(leeNota(dir.dir(), "ARRASTRE.PEN", "ARRASTRE").estado, EstadoNota::Bien);
    EXPECT_TRUE(fs::exists("LISTA14.ANT"));
    EXPECT_TRUE(fs::exists("LISTA14.NUE"));
}

}  // namespace
