// Tables on a network folder: every read of records or of the count waits
// for a write under way at another station, and every write waits for a
// read under way there, as the lock byte that makes a network client check
// its cache (and send what it holds written) is taken around each one.
// The folder is taken as a network one here; the other station is a
// process that holds that byte itself while it reads or writes the file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include "platform/dbf.h"
#include "platform/fileio.h"
#include "table_fixture.h"

namespace {

using namespace qdx;
using qdx::test::Station;
using qdx::test::TempDirTest;

// T.DBF: one field of 6, one record "VIEJO ".  Records are 7 bytes.
class NetworkFolder : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        DbfTable::create("T.DBF", {{"CLAVE", 'C', 6}});
        auto t = DbfTable::open("T.DBF");
        ASSERT_EQ(t->appendRecord(" VIEJO "), 1u);
        header_ = t->headerLength();
        assumeNetworkFiles(true);
    }
    void TearDown() override {
        assumeNetworkFiles(false);
        TempDirTest::TearDown();
    }

    // Another station that takes the data byte (`type`) on 'l', and on 'g'
    // does `work` on the file, drops the byte and answers what `work` said.
    static Station holding(short type, std::function<bool(int fd)> work) {
        return Station([type, work](int in, int out) {
            int fd = ::open("T.DBF", O_RDWR);
            for (char c; (c = Station::next(in)) != 0;) {
                bool ok = true;
                if (c == 'l') ok = lockRange(fd, type, DbfLockBytes::kData, 1, false);
                if (c == 'g') {
                    ok = work(fd);
                    lockRange(fd, F_UNLCK, DbfLockBytes::kData, 1, false);
                }
                Station::answer(out, ok ? '1' : '0');
            }
        });
    }

    // Runs `op` in a thread while the other station holds the byte, lets
    // the other station go on after a pause, and returns what `op` gave.
    // However late the thread starts, `op` can only run once the other
    // station has finished: what is asserted does not depend on timing.
    static std::string whileHeld(Station& other, const std::function<std::string()>& op,
                                 char* otherSaid) {
        EXPECT_EQ(other.ask("l"), '1');
        std::string got;
        std::thread t([&] { got = op(); });
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        *otherSaid = other.ask("g");
        t.join();
        return got;
    }

    int header_ = 0;
};

// The other station's write under way: record 1 becomes "NUEVO " and a
// second record "OTRO  " is appended, count and all.  Each read sees it
// all.
TEST_F(NetworkFolder, ReadsWaitForAWriteUnderWay) {
    const int hdr = header_;
    struct Case {
        const char* name;
        std::function<std::string(const DbfTable&)> read;
        const char* expected;
    };
    const Case cases[] = {
        {"readRecord", [](const DbfTable& t) { std::string r; t.readRecord(1, r); return r; }, " NUEVO "},
        {"readCountedRecord",
         [](const DbfTable& t) { std::string r; return t.readCountedRecord(2, r) ? r : "none"; }, " OTRO  "},
        {"readRecords", [](const DbfTable& t) { std::string r; t.readRecords(1, 5, r); return r; },
         " NUEVO  OTRO  "},
        {"readRecordList",
         [](const DbfTable& t) {
             std::string r;
             std::vector<std::uint8_t> held;
             t.readRecordList({1}, r, held);
             return r;
         },
         " NUEVO "},
        {"recordCount", [](const DbfTable& t) { return std::to_string(t.recordCount()); }, "2"},
    };
    const std::string before = slurp("T.DBF");
    for (const auto& c : cases) {
        spit("T.DBF", before);
        auto table = DbfTable::open("T.DBF");
        Station other = holding(F_WRLCK, [hdr](int fd) {
            const char count = 2;
            return pwriteFull(fd, " NUEVO  OTRO  \x1A", 15, hdr) && pwriteFull(fd, &count, 1, 4);
        });
        char said = 0;
        EXPECT_EQ(whileHeld(other, [&] { return c.read(*table); }, &said), c.expected) << c.name;
        EXPECT_EQ(said, '1') << c.name;
        EXPECT_EQ(other.wait(), 0);
    }
}

// The other station's read under way finds the table as it was before
// each write of this station: the write waits for the read to end.
TEST_F(NetworkFolder, WritesWaitForAReadUnderWay) {
    struct Case {
        const char* name;
        std::function<void(DbfTable&)> write;
        const char* after;  // the records once the write is done
    };
    const Case cases[] = {
        {"writeBytes", [](DbfTable& t) { t.lockRecord(1); t.writeBytes(1, 1, "NUEVO "); }, " NUEVO "},
        {"appendRecord", [](DbfTable& t) { t.appendRecord(" OTRO  "); }, " VIEJO  OTRO  "},
    };
    for (const auto& c : cases) {
        auto table = DbfTable::open("T.DBF");
        const std::string before = slurp("T.DBF");
        Station other = holding(F_RDLCK, [before](int fd) {
            std::string now(before.size() + 16, '\0');
            ssize_t n = preadFull(fd, now.data(), now.size(), 0);
            return n >= 0 && now.substr(0, size_t(n)) == before;
        });
        char said = 0;
        whileHeld(other, [&] { c.write(*table); return std::string(); }, &said);
        EXPECT_EQ(said, '1') << c.name << ": the table changed under a read";
        EXPECT_EQ(other.wait(), 0);
        std::string recs;
        table->readRecords(1, 5, recs);
        EXPECT_EQ(recs, c.after) << c.name;
        table.reset();
        spit("T.DBF", before);
    }
}

// An append's work under the append lock (its records entered in the
// indexes, which may have to wait for an index or rebuild one from the
// table) runs with the data byte free: other stations go on reading, and a
// station rebuilding an index that the append waits for can read the table.
TEST_F(NetworkFolder, AnAppendLetsOtherStationsReadWhileItUpdatesItsIndexes) {
    auto table = DbfTable::open("T.DBF");
    Station reader = holding(F_RDLCK, [](int) { return true; });
    char said = 0;
    std::string recs;
    ASSERT_EQ(table->appendRecord(" OTRO  ", [&](std::uint32_t) {
        said = reader.ask("l");  // takes the byte shared, without waiting
        reader.ask("g");
        table->readRecords(1, 5, recs);
    }), 2u);
    EXPECT_EQ(said, '1') << "the append held the data byte while it updated its indexes";
    EXPECT_EQ(recs, " VIEJO  OTRO  ");
    EXPECT_EQ(reader.wait(), 0);
}

}  // namespace
