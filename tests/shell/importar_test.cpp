// The refresh of the link tables (maintenance option 5) killed at every
// write of a whole run of the program in turn, each kill followed by the
// next start of the program: every link table is found as it was or wholly
// refreshed, nothing built aside or kept as a backup is left, and the start
// says which refresh it finished or undid.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "kit/areas.h"
#include "kit/settings.h"
#include "platform/console.h"
#include "platform/dbf.h"
#include "platform/headless.h"
#include "platform/text.h"
#include "platform/workarea.h"
#include "registro.h"
#include "shell/qdx.h"
#include "support/ficheros.h"
#include "support/kill_points.h"
#include "support/power_cut.h"
#include "support/molde.h"
#include "support/workdir.h"

namespace {

using namespace qdx;
namespace fs = std::filesystem;

// The whole program with these keys; `enEspera` sees every wait for a key.
// The script running out ends it as a closed terminal would.
void programa(const std::string& teclas, std::function<void(HeadlessFrontend&)> enEspera = {}) {
    HeadlessFrontend fe;
    fe.addText(teclas);
    if (enEspera) fe.onWait(std::move(enEspera));
    Console c(fe);
    Qdx q(c, initialSettings());
    registraSubsistemas(q);
    QDX(q);
}

// One line of a link export at the table's widths: the client number and
// the activity text, the amounts blank.
std::string lineaEnlace(int numero, const std::string& texto) {
    return padRight(std::to_string(numero), 6) + padRight(texto, 60) + std::string(130 + 130 + 143, ' ');
}

void escribeTexto(const std::string& fichero, const std::string& contenido) {
    std::ofstream f(fichero, std::ios::binary | std::ios::trunc);
    f << contenido;
}

// What a refresh builds aside or keeps as a backup, and its notes.
std::vector<std::string> restos() {
    std::vector<std::string> v;
    for (const auto& e : fs::directory_iterator("."))
        for (const char* ext : {".NUE", ".NUX", ".ANT", ".ANX", ".PEN"})
            if (e.path().filename().string().ends_with(ext)) v.push_back(e.path().filename().string());
    return v;
}

bool quedaAlgoDe(std::string_view tabla) {
    for (const std::string& r : restos())
        if (r.starts_with(tabla)) return true;
    return false;
}

// A started office whose four link tables hold one old record each;
// exports for two of them.  What a whole refresh leaves is known.
struct ImportarCortado : ::testing::Test {
    qdxtest::WorkDir dir{"importar_matado"};
    // The title's key, maintenance, option 5 and its confirmation.
    const std::string trabajo = " 55+";
    std::map<std::string, std::string> viejas, nuevas;
    std::unique_ptr<qdxtest::Molde> molde;
    int terminadas = 0, deshechas = 0;

    ImportarCortado() {
        programa(" ");
        for (std::string_view t : kTablasEnlace) {
            WorkAreas db;
            WorkArea& w = db.use(kAreaEnlace, std::string(t), "", OpenMode::Exclusive);
            EXPECT_TRUE(w.appendBlank());
            w.replace({{"NUMERO", "1"}, {"TEXTO", "VIEJO"}});
        }
        escribeTexto("EMPDN14.TXT", lineaEnlace(7, "TIENDA") + "\r\n" + lineaEnlace(9, "TALLER") + "\r\n");
        escribeTexto("AGREM14.TXT", lineaEnlace(3, "HUERTA") + "\r\n");
        for (std::string_view t : kTablasEnlace)
            viejas[std::string(t)] = qdxtest::leeFichero(std::string(t) + ".DBF");
        molde = std::make_unique<qdxtest::Molde>(dir.dir());
        programa(trabajo);
        for (std::string_view t : kTablasEnlace)
            nuevas[std::string(t)] = qdxtest::leeFichero(std::string(t) + ".DBF");
        EXPECT_NE(nuevas["EMPDN14"], viejas["EMPDN14"]);
        EXPECT_NE(nuevas["AGREM14"], viejas["AGREM14"]);
        EXPECT_EQ(nuevas["EMPDS14"], viejas["EMPDS14"]);
        EXPECT_EQ(restos(), std::vector<std::string>{});
    }

    // The next start: every link table old or new, nothing left aside, and
    // what was left of a table's refresh told once, as finished when the
    // table is the new one, as undone when it is the old.
    void comprueba() {
        std::map<std::string, bool> quedaba;
        for (std::string_view t : kTablasEnlace) quedaba[std::string(t)] = quedaAlgoDe(t);
        // The next start, with a key for each message it may give.
        std::vector<std::string> dichos;
        programa(std::string(8, ' '), [&](HeadlessFrontend& f) {
            // The message as written from column 4, without the frame.
            const std::string fila = f.lineUtf8(23);
            const auto desde = fila.find("¡ IMPORTACION");
            const auto hasta = fila.find("Pulse una tecla");
            if (desde == std::string::npos || hasta == std::string::npos) return;
            const std::string dicho = fila.substr(desde, hasta + std::string_view("Pulse una tecla").size() - desde);
            if (dichos.empty() || dichos.back() != dicho) dichos.push_back(dicho);
        });
        EXPECT_EQ(restos(), std::vector<std::string>{});
        for (std::string_view t : kTablasEnlace) {
            const std::string tabla(t);
            const std::string ahora = qdxtest::leeFichero(tabla + ".DBF");
            const bool nueva = ahora == nuevas[tabla] && ahora != viejas[tabla];
            EXPECT_TRUE(ahora == viejas[tabla] || ahora == nuevas[tabla]) << tabla;
            const std::string dicho = "¡ IMPORTACION DE " + tabla + " INTERRUMPIDA: " +
                                      (nueva ? "TERMINADA" : "NADA CAMBIADO") + " ! Pulse una tecla";
            const auto n = std::count(dichos.begin(), dichos.end(), dicho);
            EXPECT_EQ(n, quedaba[tabla] ? 1 : 0) << dicho;
            if (quedaba[tabla] && n == 1) (nueva ? terminadas : deshechas) += 1;
        }
        EXPECT_EQ(int(dichos.size()), int(std::count_if(quedaba.begin(), quedaba.end(),
                                                         [](const auto& p) { return p.second; })));
    }
};

// The refresh killed at every write of a whole run of the program in turn.
TEST_F(ImportarCortado, MatadoCadaTablaQuedaViejaONuevaYElArranqueLoDice) {
    const long muertes = qdxtest::killAtEveryWrite([&] { molde->restaura(); }, [&] { programa(trabajo); },
                                                   [&](long k) {
                                                       SCOPED_TRACE("round " + std::to_string(k));
                                                       comprueba();
                                                   });
    EXPECT_GT(terminadas, 0);
    EXPECT_GT(deshechas, 0);
    std::printf("link-table import: %ld rounds, %ld kills, %d finished and %d undone at the next start\n",
                muertes + 1, muertes, terminadas, deshechas);
}

// The same run cut by a power cut right after each of its forcings.
TEST_F(ImportarCortado, CorteDeLuzCadaTablaQuedaViejaONuevaYElArranqueLoDice) {
    const long forzados = qdxtest::powerCutAfterEveryForcing(dir.dir(), [&] { molde->restaura(); },
                                                             [&] { programa(trabajo); }, [&](long) { comprueba(); });
    EXPECT_GT(terminadas, 0);
    EXPECT_GT(deshechas, 0);
    std::printf("link-table import: %ld power cuts, %d finished and %d undone at the next start\n", forzados + 1,
                terminadas, deshechas);
}

}  // namespace
