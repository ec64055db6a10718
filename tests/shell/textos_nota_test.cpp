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
#include "support/workdir.h"

namespace {

using namespace qdx;
namespace fs = std::filesystem;

std::map<std::string, std::string> ficherosNotaTextos() {
    std::map<std::string, std::string> f;
    for (const auto& e : fs::directory_iterator(".")) f[e.path().filename()] = qdxtest::leeFichero(e.path());
    return f;
}

// A merge's note in phase 1, putting the merged table in place.
Nota notaColocando() {
    Nota colocando;
    colocando.tipo = "TEXTOS";
    colocando.fase = 1;
    colocando.ficheros = {"RENTEXTO.ENT", "RENTEXTO.TMP", "RENTEXTO.DBF", "RENTEXTO.NDX", "RENTEXTO.ORI",
                          "RENTEXTO.RES"};
    colocando.datos["NUEVOS"] = "RENTEXTO.ENT RENTEXTO.TMP";
    return colocando;
}

TEST(ArranqueNotaTextos, NotaQueNoSePuedeUsarSeNombraYNoSeAbreNada) {
    const Nota colocando = notaColocando();
    // A note that fails its check, or names a file that is not the merge's,
    // is set aside (see NotasDelArranque.NotaDanadaDeOtraObraSeApartaYElArranqueSigue).
    const struct {
        const char* nombre;
        std::string nota;
        std::string fila;
    } casos[] = {
        {"its merged table unreadable", codificaNota(colocando),
         cp("¡ NOTA RENTEXTO.PEN SIN TERMINAR: RENTEXTO.TMP DAÑADO ! Pulse una tecla")},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        qdxtest::WorkDir dir{"arranque_nota_textos", true};
        fs::copy_file("RENTEXTO.DBF", "RENTEXTO.RES");
        fs::copy_file("RENTEXTO.DBF", "RENTEXTO.ENT");
        std::ofstream("RENTEXTO.TMP", std::ios::binary) << "no es una tabla";
        std::ofstream("RENTEXTO.PEN", std::ios::binary) << c.nota;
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
    const Nota colocando = notaColocando();
    Nota ajena = colocando;
    ajena.ficheros.push_back("LISTA14.DBF");
    ajena.datos["NUEVOS"] = "LISTA14.DBF";
    for (const std::string& nota : {codificaNota(colocando).substr(0, 40), codificaNota(ajena)}) {
        qdxtest::WorkDir dir{"arranque_nota_textos_apartada", true};
        fs::copy_file("RENTEXTO.DBF", "RENTEXTO.RES");
        fs::copy_file("RENTEXTO.DBF", "RENTEXTO.ENT");
        std::ofstream("RENTEXTO.TMP", std::ios::binary) << "no es una tabla";
        std::ofstream("RENTEXTO.PEN", std::ios::binary) << nota;
        std::ofstream("RENTEXTO.LCK");
        const std::string lista = qdxtest::leeFichero("LISTA14.DBF");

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
        EXPECT_EQ(qdxtest::leeFichero("LISTA14.DBF"), lista);
    }
}

}  // namespace
