// The upgrade of the family tables to a new layout at start-up (the
// families carried into the delivered table, which takes the live one's
// name, the live one kept as the first backup) killed at every write, and
// cut by a power cut after each of its forcings, each followed by the next
// start: the families are all there, in the new layout, the backup holds
// them too, nothing is left of the step, and the start says what it found.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kit/nota.h"
#include "platform/dbf.h"
#include "platform/workarea.h"
#include "shell/qdx.h"
#include "support/kill_points.h"
#include "support/molde.h"
#include "support/power_cut.h"
#include "support/workdir.h"

namespace {

using namespace qdx;
namespace fs = std::filesystem;

std::vector<long long> familiasDe(const std::string& tabla) {
    WorkAreas db;
    WorkArea& l = db.use(1, tabla);
    std::vector<long long> v;
    for (l.goTop(); !l.eof(); l.skip()) v.push_back(l.getN("RENTANUM").toLong());
    return v;
}

std::size_t camposDe(const std::string& tabla) { return DbfTable::open(tabla)->fields().size(); }

struct ActualizacionCortada : ::testing::Test {
    qdxtest::WorkDir dir{"actualizacion"};
    std::unique_ptr<qdxtest::Molde> molde;
    std::size_t camposViejos = 0, camposNuevos = 0;
    int terminadas = 0, deshechas = 0;

    // An office whose family table has an older layout (its fields but
    // the last), holding families 1 to 3; the new layout delivered and the
    // marker that asks for the carry-over.
    ActualizacionCortada() {
        EXPECT_EQ(actualizaFicheros(DosPaths::forWorkDir(dir.dir())), Actualizacion::Instalacion);
        camposNuevos = camposDe("LISTA14.DBF");
        std::vector<DbfField> campos = DbfTable::open("LISTA14.DBF")->fields();
        campos.pop_back();
        camposViejos = campos.size();
        fs::remove("LISTA14.DBF");
        fs::remove("LISTA14.NDX");
        DbfTable::create("LISTA14.DBF", campos);
        {
            WorkAreas db;
            WorkArea& l = db.use(1, "LISTA14");
            for (int n = 1; n <= 3; ++n) {
                EXPECT_TRUE(l.appendBlank());
                l.replace("RENTANUM", Num(n));
            }
        }
        fs::copy_file(fs::path(QDX_BINARY_DIR) / "deliveries" / "LISTA14.RES", "LISTA14.RES");
        std::ofstream("LISTA14.PAI") << "";
        molde = std::make_unique<qdxtest::Molde>(dir.dir());
    }

    static void actualiza() {
        if (actualizaFicheros(DosPaths::forWorkDir(fs::current_path())) != Actualizacion::Migracion)
            throw std::runtime_error("not migrated");
    }

    // The next start: its resume, then the upgrade again.
    void comprueba() {
        const DosPaths rutas = DosPaths::forWorkDir(dir.dir());
        const Reanudado r = retomaActualizacion(rutas);
        EXPECT_TRUE(r.que == Reanudacion::Nada || r.que == Reanudacion::Terminada || r.que == Reanudacion::Deshecha)
            << int(r.que) << " " << r.mensaje;
        terminadas += r.que == Reanudacion::Terminada;
        deshechas += r.que == Reanudacion::Deshecha;
        actualizaFicheros(rutas);
        EXPECT_EQ(familiasDe("LISTA14"), (std::vector<long long>{1, 2, 3}));
        EXPECT_EQ(camposDe("LISTA14.DBF"), camposNuevos);
        EXPECT_EQ(familiasDe("LISTA14.DB1"), (std::vector<long long>{1, 2, 3}));
        EXPECT_EQ(camposDe("LISTA14.DB1"), camposViejos);
        for (const char* f : {"LISTA14.RES", "LISTA14.PAI", "ACTUALIZ.PEN", "LISTA14.DB2"})
            EXPECT_FALSE(fs::exists(f)) << f;
    }
};

TEST_F(ActualizacionCortada, MatadaEnCadaEscritura) {
    const long muertes = qdxtest::killAtEveryWrite([&] { molde->restaura(); }, [] { actualiza(); },
                                                   [&](long k) {
                                                       SCOPED_TRACE("round " + std::to_string(k));
                                                       comprueba();
                                                   });
    EXPECT_GT(muertes, 5);
    EXPECT_GT(deshechas, 0);
    std::printf("layout upgrade: %ld rounds, %ld kills, %d finished and %d undone at the next start\n", muertes + 1,
                muertes, terminadas, deshechas);
}

TEST_F(ActualizacionCortada, CorteDeLuzTrasCadaForzado) {
    const long forzados = qdxtest::powerCutAfterEveryForcing(dir.dir(), [&] { molde->restaura(); },
                                                             [] { actualiza(); }, [&](long) { comprueba(); });
    EXPECT_GT(deshechas, 0);
    std::printf("layout upgrade: %ld power cuts, %d finished and %d undone at the next start\n", forzados + 1,
                terminadas, deshechas);
}

}  // namespace
