// Record locks after an operation that fails half way: copying records in
// from another table or from a text file, and a single append whose write
// fails.  Another station must find every record free afterwards.
#include <gtest/gtest.h>

#include <functional>

#include "platform/dbf.h"
#include "platform/fileio.h"
#include "platform/workarea.h"
#include "table_fixture.h"

namespace {

using namespace qdx;
using qdx::test::TempDirTest;

class SueltaLocks : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        DbfTable::create("T.DBF", kCampos);
        DbfTable::create("ORIGEN.DBF", kCampos);
        auto o = DbfTable::open("ORIGEN.DBF");
        for (const char* r : {" A1      1", " A2      2", " A3      3"}) ASSERT_NE(o->appendRecord(r), 0u);
        // Line 2 holds a value that does not fit VALOR.
        spit("ORIGEN.TXT", "B1      1\r\nB21234567\r\nB3      3\r\n");
    }
    // Every record of T and the next one can be locked by another open of
    // the table (locks of two opens conflict as those of two stations do).
    static bool todoLibre() {
        auto otro = DbfTable::open("T.DBF");
        for (std::uint32_t r = 1; r <= otro->recordCount() + 1; ++r) {
            if (!otro->lockRecord(r)) return false;
        }
        return true;
    }
    static inline const std::vector<DbfField> kCampos = {{"CLAVE", 'C', 2}, {"VALOR", 'N', 7, 2}};
};

TEST_F(SueltaLocks, FailedCopiesReleaseEveryRecordLock) {
    const off_t hdr = 32 + 2 * 32 + 1;
    const off_t len = 10;
    struct Case {
        const char* name;
        std::function<void(WorkArea&)> op;
        std::uint32_t registros;  // records in T afterwards
    };
    const Case cases[] = {
        {"traspaso, the second append's write fails",
         [&](WorkArea& w) {
             failNextWriteAt(hdr + len);
             w.traspaso("ORIGEN.DBF");
         },
         1},
        {"importSdf, a value that does not fit on line 2", [](WorkArea& w) { w.importSdf("ORIGEN.TXT"); }, 1},
        {"appendBlank, the header's count write fails",
         [](WorkArea& w) {
             failNextWriteAt(1);
             w.appendBlank();
         },
         0},
    };
    for (const auto& c : cases) {
        DbfTable::create("T.DBF", kCampos);
        WorkAreas db;
        WorkArea& w = db.use(1, "T");
        EXPECT_THROW(c.op(w), DbfError) << c.name;
        failNextWriteAt(-1);
        EXPECT_EQ(w.recCount(), c.registros) << c.name;
        EXPECT_TRUE(todoLibre()) << c.name;
        // Nothing of the failed append is left for the next open to count.
        db.closeAll();
        EXPECT_EQ(DbfTable::open("T.DBF")->recordCount(), c.registros) << c.name;
        EXPECT_EQ(slurp("T.DBF").size(), size_t(hdr + len * c.registros + 1)) << c.name;
    }
}

}  // namespace
