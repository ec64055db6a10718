// The start with a note of the screen-text merge that it cannot act on.
// One whose merge can be neither finished nor undone: the start names the
// note, ends (status 1) with no table opened, and every file of the folder
// is as it was.  A damaged one: set aside, told, and the merge made again.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "kit/areas.h"
#include "kit/nota.h"
#include "kit/settings.h"
#include "platform/console.h"
#include "platform/cp850.h"
#include "platform/headless.h"
#include "shell/qdx.h"
#include "support/ficheros.h"
#include "support/sustitucion.h"
#include "support/workdir.h"

namespace {

using namespace qdx;
namespace fs = std::filesystem;

std::map<std::string, std::string> ficherosNotaTextos() {
    std::map<std::string, std::string> f;
    for (const auto& e : fs::directory_iterator(".")) f[e.path().filename()] = qdxtest::leeFichero(e.path());
    return f;
}

// The merge's note as a kill leaves it once its first step set the live
// table aside (RENTEXTO.DBF under RENTEXTO.DB1), bound to the files as
// they stand when it is made.
std::string notaColocando() {
    return qdxtest::notaDeSustitucion(
        "TEXTOS", kColoca,
        {{"RENTEXTO.TMP", "RENTEXTO.DBF", "RENTEXTO.DB1", true, true}, {"RENTEXTO.ENT", "RENTEXTO.ORI", "RENTEXTO.ORA"}},
        {"RENTEXTO.DBF", ""});
}

// The note `nota` naming the family table besides the merge's own files.
std::string notaAjena(const std::string& nota) {
    LecturaNota l = descodificaNota(nota, "TEXTOS");
    l.nota.ficheros.push_back("LISTA14.DBF");
    l.nota.datos["BORRADOS"] = "-";
    return codificaNota(l.nota);
}

// A note that fails its check, or names a file that is not the merge's, is
// set aside (NotaDanadaSeApartaYLaMezclaSeHaceDeNuevo below).
TEST(ArranqueNotaTextos, NotaQueNoSePuedeUsarSeNombraYNoSeAbreNada) {
    const struct {
        const char* nombre;
        std::string fila;
    } casos[] = {
        {"its merged table not its own, the live table set aside",
         cp("¡ RENTEXTO.PEN SIN TERMINAR: FICHEROS CAMBIADOS ! Pulse una tecla")},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        qdxtest::WorkDir dir{"arranque_nota_textos", true};
        fs::copy_file("RENTEXTO.DBF", "RENTEXTO.RES");
        fs::copy_file("RENTEXTO.DBF", "RENTEXTO.ENT");
        fs::copy_file("RENTEXTO.DBF", "RENTEXTO.TMP");
        // The merge cut once its first step set the live table aside; then
        // its merged table replaced by another file.
        const std::string nota = notaColocando();
        fs::rename("RENTEXTO.DBF", "RENTEXTO.DB1");
        std::ofstream("RENTEXTO.TMP", std::ios::binary | std::ios::trunc) << "no es una tabla";
        std::ofstream("RENTEXTO.PEN", std::ios::binary) << nota;
        std::ofstream("RENTEXTO.LCK");  // the merge's lock file, as its first run leaves it
        const auto antes = ficherosNotaTextos();

        HeadlessFrontend fe;
        Console con(fe);
        Qdx q(con, initialSettings());
        bool visto = false;
        fe.onWait([&](HeadlessFrontend& f) {
            if (f.lines()[23].find(c.fila) == std::string::npos) return;
            visto = true;
            for (int a : {kAreaTexto, kAreaRenta14, kAreaRentabla, kAreaLista}) EXPECT_FALSE(q.db.area(a).used());
        });
        fe.addText("  ");
        EXPECT_EQ(QDX(q), 1);
        EXPECT_TRUE(visto) << c.fila;
        const auto despues = ficherosNotaTextos();
        for (const auto& [nombre, bytes] : antes) {
            const auto d = despues.find(nombre);
            EXPECT_TRUE(d != despues.end() && d->second == bytes) << nombre << " changed";
        }
        for (const auto& [nombre, bytes] : despues) EXPECT_TRUE(antes.count(nombre)) << nombre << " made";
    }
}

// A note of the merge that fails its check, or names a file that is not
// the merge's, is set aside and told; the start goes on and makes the
// merge again from the delivery, over what the cut one left.
TEST(ArranqueNotaTextos, NotaDanadaSeApartaYLaMezclaSeHaceDeNuevo) {
    for (const bool cortada : {true, false}) {
        SCOPED_TRACE(cortada ? "cut" : "naming the family table");
        qdxtest::WorkDir dir{"arranque_nota_textos_apartada", true};
        fs::copy_file("RENTEXTO.DBF", "RENTEXTO.RES");
        fs::copy_file("RENTEXTO.DBF", "RENTEXTO.ENT");
        fs::copy_file("RENTEXTO.DBF", "RENTEXTO.TMP");
        const std::string colocando = notaColocando();
        const std::string nota = cortada ? colocando.substr(0, 40) : notaAjena(colocando);
        std::ofstream("RENTEXTO.TMP", std::ios::binary | std::ios::trunc) << "no es una tabla";
        std::ofstream("RENTEXTO.PEN", std::ios::binary) << nota;
        std::ofstream("RENTEXTO.LCK");
        // The family table's bytes but for its identity in the log (header
        // bytes 20 to 23), which the start's first opening gives a table
        // delivered without one.
        auto familias = [] {
            std::string b = qdxtest::leeFichero("LISTA14.DBF");
            if (b.size() >= 24) b.replace(20, 4, 4, '\0');
            return b;
        };
        const std::string lista = familias();

        HeadlessFrontend fe;
        Console con(fe);
        Qdx q(con, initialSettings());
        int vistas = 0;
        fe.onWait([&](HeadlessFrontend& f) {
            vistas += f.lines()[23].find(cp("¡ TEXTOS NUEVOS SIN APLICAR: VEA RENTEXTO.DAN Y LA GUIA ! Pulse una tecla")) !=
                      std::string::npos;
        });
        fe.addText("  ");
        EXPECT_EQ(QDX(q), 0);
        EXPECT_EQ(vistas, 1);
        EXPECT_EQ(qdxtest::leeFichero("RENTEXTO.DAN"), nota);
        EXPECT_FALSE(fs::exists("RENTEXTO.PEN"));
        // The delivery merged: it and what the cut merge had made are gone.
        for (const char* f : {"RENTEXTO.RES", "RENTEXTO.ENT", "RENTEXTO.TMP"}) EXPECT_FALSE(fs::exists(f)) << f;
        EXPECT_TRUE(fs::exists("RENTEXTO.ORI"));
        EXPECT_EQ(familias(), lista);
    }
}

}  // namespace
