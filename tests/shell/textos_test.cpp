// A working folder from before an update gets the new screen texts at the
// next start, and keeps the office's own records.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/headless.h"
#include "platform/text.h"
#include "kit/areas.h"
#include "kit/settings.h"
#include "kit/textos.h"
#include "shell/qdx.h"

#include "support/textos.h"
#include "support/workdir.h"

namespace {

using namespace qdx;
namespace fs = std::filesystem;

class ArranqueTextos : public ::testing::Test {
protected:
    // The office's folder: families installed, the texts of an earlier
    // delivery (no community lines, no work-income screen, a short section
    // menu) with their index, and the new delivery laid beside them.
    void SetUp() override {
        work_ = std::make_unique<qdxtest::WorkDir>("arranque_textos", true);
        dir_ = work_->dir();
        antiguos_ = qdxtest::textosAntiguos({"A ", "ca"});
        qdxtest::escribeTextos(dir_ / "RENTEXTO.DBF", antiguos_);
        WorkAreas db;
        db.use(kAreaTexto, "RENTEXTO", "TEXTO").setIndexes(indicesArea(kAreaTexto));
        db.closeAll();
        fs::copy_file(qdxtest::textosEntregados(), dir_ / "RENTEXTO.RES");
    }
    void TearDown() override { work_.reset(); }

    // One start-up up to the main frame; `mira` looks at the run's tables.
    void arranca(const std::function<void(Qdx&)>& mira) {
        HeadlessFrontend fe({' '});
        Console c(fe);
        Qdx q(c, initialSettings());
        arranque(q);
        mira(q);
        q.db.closeAll();
    }

    std::unique_ptr<qdxtest::WorkDir> work_;
    fs::path dir_;
    std::vector<RegistroTexto> antiguos_;
};

TEST_F(ArranqueTextos, StartUpBringsTheNewBlocksAndKeepsTheOfficeRecords) {
    arranca([&](Qdx& q) {
        for (const FaltaBloque& f : compruebaBloques(q.db)) ADD_FAILURE() << describeFalta(f);
        EXPECT_EQ(CursorTexto(q.db, "ca").lineas(), 190);
        F_PANTA(q, "A ");
        EXPECT_NE(q.con.screen.line(3).find(" RENDIMIENTOS DEL TRABAJO "), std::string::npos);

        // The office's fixed records, reached by number as the program does.
        WorkArea& t = q.db.area(kAreaTexto);
        t.go(1);
        EXPECT_EQ(substr1(t.getC("TEXTO"), 61, 3), " 42");
        t.go(3);
        EXPECT_EQ(trimRight(t.getC("TEXTO")), "IGUALA ANUAL DESPACHO         +-    120.00");
        for (std::uint32_t r : {12u, 13u, 16u}) {
            t.go(r);
            EXPECT_EQ(trimRight(t.getC("TEXTO")), "SEMAFORO " + std::to_string(r));
            EXPECT_TRUE(t.bloqueoRegistro()) << r;
        }
        // Record 1 is still the first in key order.
        t.goTop();
        EXPECT_EQ(t.numeroRegistro(), 1u);
    });
    qdxtest::indiceConcuerda(dir_);
    EXPECT_EQ(qdxtest::leeTextos(dir_ / "RENTEXTO.DB1"), antiguos_);
    EXPECT_FALSE(fs::exists(dir_ / "RENTEXTO.RES"));

    // The next start finds nothing to do and leaves the table as it is.
    const auto vivos = qdxtest::leeTextos(dir_ / "RENTEXTO.DBF");
    const auto hora = fs::last_write_time(dir_ / "RENTEXTO.DBF");
    arranca([](Qdx&) {});
    EXPECT_EQ(fs::last_write_time(dir_ / "RENTEXTO.DBF"), hora);
    EXPECT_EQ(qdxtest::leeTextos(dir_ / "RENTEXTO.DBF"), vivos);
}

// While another station works with the old texts the start goes on with
// them; the first start on its own brings the new ones.
TEST_F(ArranqueTextos, AnotherStationAtWorkPostponesTheRefresh) {
    qdxtest::OtraEstacion otra([](WorkAreas& db) { abreTablas(db); });
    ASSERT_TRUE(otra.abierta());
    arranca([](Qdx& q) { EXPECT_FALSE(CursorTexto(q.db, "ca").existe()); });
    EXPECT_TRUE(fs::exists(dir_ / "RENTEXTO.RES"));

    EXPECT_TRUE(otra.termina());
    arranca([](Qdx& q) { EXPECT_TRUE(compruebaBloques(q.db).empty()); });
    qdxtest::indiceConcuerda(dir_);
}

}  // namespace
