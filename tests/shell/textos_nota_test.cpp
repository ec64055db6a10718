// The start with a note of the screen-text merge that it cannot act on: a
// damaged one, or one whose merge can be neither finished nor undone.  The
// start names the note, ends (status 1) with no table opened, and every
// file of the folder is as it was.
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

TEST(ArranqueNotaTextos, NotaQueNoSePuedeUsarSeNombraYNoSeAbreNada) {
    const struct {
        const char* nombre;
        bool cortada;       // the note cut short
        bool ajena;         // the note names the family table
        std::string fila;
    } casos[] = {
        {"cut", true, false, cp("¡ NOTA RENTEXTO.PEN DAÑADA: RESTAURE LA COPIA ! Pulse una tecla")},
        {"naming the family table", false, true, cp("¡ NOTA RENTEXTO.PEN DAÑADA: RESTAURE LA COPIA ! Pulse una tecla")},
        {"its merged table not its own, the live table set aside",
         false, false, cp("¡ NOTA RENTEXTO.PEN SIN TERMINAR: FICHEROS CAMBIADOS ! Pulse una tecla")},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        qdxtest::WorkDir dir{"arranque_nota_textos", true};
        fs::copy_file("RENTEXTO.DBF", "RENTEXTO.RES");
        fs::copy_file("RENTEXTO.DBF", "RENTEXTO.ENT");
        fs::copy_file("RENTEXTO.DBF", "RENTEXTO.TMP");
        // The merge as a kill leaves it once its first step set the live
        // table aside; then its merged table replaced by another file.
        std::string nota = qdxtest::notaDeSustitucion(
            "TEXTOS", kColoca,
            {{"RENTEXTO.TMP", "RENTEXTO.DBF", "RENTEXTO.DB1", true, true}, {"RENTEXTO.ENT", "RENTEXTO.ORI", "RENTEXTO.ORA"}},
            {"RENTEXTO.DBF", ""});
        fs::rename("RENTEXTO.DBF", "RENTEXTO.DB1");
        std::ofstream("RENTEXTO.TMP", std::ios::binary | std::ios::trunc) << "no es una tabla";
        if (c.cortada) nota = nota.substr(0, 40);
        if (c.ajena) {
            LecturaNota l = descodificaNota(nota, "TEXTOS");
            l.nota.ficheros.push_back("LISTA14.DBF");
            l.nota.datos["BORRADOS"] = "-";
            nota = codificaNota(l.nota);
        }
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

}  // namespace
