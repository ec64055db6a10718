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
#include "platform/diario.h"
#include "platform/testhooks.h"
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
    void comprueba(const std::vector<long long>& familias = {1, 2, 3}) {
        const DosPaths rutas = DosPaths::forWorkDir(dir.dir());
        const Reanudado r = retomaActualizacion(rutas);
        EXPECT_TRUE(r.que == Reanudacion::Nada || r.que == Reanudacion::Terminada || r.que == Reanudacion::Deshecha)
            << int(r.que) << " " << r.mensaje;
        terminadas += r.que == Reanudacion::Terminada;
        deshechas += r.que == Reanudacion::Deshecha;
        actualizaFicheros(rutas);
        EXPECT_EQ(familiasDe("LISTA14"), familias);
        EXPECT_EQ(camposDe("LISTA14.DBF"), camposNuevos);
        // The backup is the old layout, with every family it held.
        EXPECT_EQ(camposDe("LISTA14.DB1"), camposViejos);
        const std::vector<long long> copia = familiasDe("LISTA14.DB1");
        EXPECT_TRUE(copia == familias || copia == (std::vector<long long>{1, 2, 3})) << copia.size();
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

// The disk fills at each write of the upgrade in turn (every write of data
// from there on fails, as on a full disk; it is freed right after).  The
// upgrade either goes through, or stops with every file as it was and the
// start goes on with the old tables, or stops with its note and the start
// opens no table.  A session that opens the tables then adds family 9;
// the next start finishes the upgrade: no family is lost, the session's
// included.  Before, a note that could not say the renames were made let
// the start open the new table, and the next start undid the renames and
// emptied it.
TEST_F(ActualizacionCortada, DiscoLlenoEnCadaEscrituraNoPierdeElTrabajoDeLaSesion) {
    const DosPaths rutas = DosPaths::forWorkDir(dir.dir());
    int sesiones = 0, sinAbrir = 0;
    for (long n = 1;; ++n) {
        SCOPED_TRACE("disk full from write " + std::to_string(n));
        molde->restaura();
        Actualizacion a = Actualizacion::Nada;
        bool fallo = false;
        failWritesFrom(n);
        try {
            a = actualizaFicheros(rutas);
        } catch (const DbfError&) {
            fallo = true;  // the start ends there, no table opened
        }
        const bool lleno = diskFull();
        failWritesFrom(0);
        cierraDiarios();
        // What the start does next: with the upgrade left noted and not
        // finished at once, it opens no table.
        bool abre = !fallo;
        if (a == Actualizacion::SinTerminar) {
            const Reanudado r = retomaActualizacion(rutas);
            abre = r.que == Reanudacion::Terminada || r.que == Reanudacion::Deshecha;
        }
        sinAbrir += !abre;
        const bool sesion = abre;
        if (sesion) {
            ++sesiones;
            WorkAreas db;
            WorkArea& l = db.use(1, "LISTA14");
            ASSERT_TRUE(l.appendBlank());
            l.replace("RENTANUM", Num(9));
            l.volcado();
            db.closeAll();
            cierraDiarios();
        }
        comprueba(sesion ? std::vector<long long>{1, 2, 3, 9} : std::vector<long long>{1, 2, 3});
        if (!lleno) break;
    }
    EXPECT_GT(sesiones, 1);
    std::printf("layout upgrade on a full disk: %d sessions, %d starts that opened no table\n", sesiones, sinAbrir);
}

}  // namespace
