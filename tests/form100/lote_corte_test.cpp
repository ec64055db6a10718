// The income-tax filing batch cut by a power loss right after each of its
// forcings to disk, on the fixture families (fixture.h): after every cut,
// a form file's name stands only for its whole file, never for data that
// did not reach the disk, and a return the run marked filed has its file.  The office's working folder is its \AEAT\100\ as well, so
// that the tables and the form files lie in the one folder the cut is laid
// out in.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "fixture.h"
#include "form100/entraimp.h"
#include "form100/registro.h"
#include "kit/formularios.h"
#include "platform/headless.h"
#include "support/molde.h"
#include "support/power_cut.h"

namespace {

using namespace qdx;
namespace fs = std::filesystem;

// The returns the fixture leaves pending (family, declarant digit).
const std::vector<std::pair<int, int>> kPendientes = {{1, 1}, {2, 0}, {3, 1}, {3, 2}, {4, 2}, {7, 1}};

struct LoteCorte : ::testing::Test {
    qdxtest::WorkDir raiz{"lotecorte"};  // the drive: the delivered files, moved below
    fs::path trabajo = raiz.dir() / "AEAT" / "100";
    DosPaths rutas{trabajo, raiz.dir()};

    LoteCorte() {
        fs::create_directories(trabajo);
        for (const auto& e : fs::directory_iterator(raiz.dir()))
            if (e.is_regular_file()) fs::rename(e.path(), trabajo / e.path().filename());
        fs::rename(trabajo / "LISTA14.RES", trabajo / "LISTA14.DBF");
        fs::rename(trabajo / "RENTA14.RES", trabajo / "RENTA14.DBF");
        fs::current_path(trabajo);
        qdxtest::familiasDePrueba();
    }
    // Option 6 over the whole range: every pending return written, then
    // marked filed.
    void corre() const {
        HeadlessFrontend fe({'6', key::Enter, key::Enter, key::Enter, key::Enter, key::Enter, '+', '-'});
        Console c(fe);
        qdxtest::Puesto p(c, rutas);
        ENTRAIMP(p.q, escritoresRenta());
    }
    static std::string fichero(int familia, int digito) { return nombreFormulario("100", familia, digito, "REN"); }
};

TEST_F(LoteCorte, UnaDeclaracionMarcadaTieneSuFicheroEntero) {
    const qdxtest::Molde molde(trabajo);
    // The files of a whole run, as the cuts must find them.
    std::map<std::string, std::string> enteros;
    corre();
    for (const auto& [f, d] : kPendientes) {
        ASSERT_EQ(qdxtest::campo(f, d, "RENIMPRES").substr(0, 1), "+") << f << "/" << d;
        enteros[fichero(f, d)] = qdxtest::Oficina::lee(trabajo / fichero(f, d));
        ASSERT_FALSE(enteros[fichero(f, d)].empty()) << f << "/" << d;
    }
    int conMarca = 0, sinMarca = 0, conFicheroSinMarca = 0;
    const long forzados = qdxtest::powerCutAfterEveryForcing(
        trabajo, [&] { molde.restaura(); }, [&] { corre(); },
        [&](long) {
            int marcadas = 0, ficheros = 0;
            for (const auto& [f, d] : kPendientes) {
                const std::string nombre = fichero(f, d);
                const bool hay = fs::exists(trabajo / nombre);
                ficheros += hay;
                if (hay) {
                    EXPECT_EQ(qdxtest::Oficina::lee(trabajo / nombre), enteros[nombre]) << nombre << " not whole";
                }
                if (qdxtest::campo(f, d, "RENIMPRES").substr(0, 1) != "+") continue;
                ++marcadas;
                EXPECT_TRUE(hay) << nombre << " marked filed without its file";
            }
            conMarca += marcadas > 0;
            sinMarca += marcadas == 0;
            conFicheroSinMarca += marcadas == 0 && ficheros > 0;
        });
    // The cuts fall before any mark, with files already named but not yet
    // marked, and after the marks.
    EXPECT_GT(conMarca, 0);
    EXPECT_GT(sinMarca, 0);
    EXPECT_GT(conFicheroSinMarca, 0);
    std::printf("form-100 batch: %ld power cuts, %d with marks, %d without (%d with files named)\n", forzados + 1,
                conMarca, sinMarca, conFicheroSinMarca);
}

}  // namespace
