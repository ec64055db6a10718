// Stations are processes: each child opens the table itself, as another
// workstation on the same directory would.
#include <gtest/gtest.h>
#include <signal.h>

#include <functional>
#include <set>
#include <stdexcept>
#include <string>

#include "platform/workarea.h"
#include "support/commands.h"
#include "table_fixture.h"

namespace {

using namespace qdx;
using qdx::test::Station;
using qdx::test::TempDirTest;

class Locks : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        DbfTable::create("T.DBF", {{"QUIEN", 'C', 4}, {"NUM", 'N', 6, 0}});
        WorkAreas db;
        WorkArea& w = db.use(1, "T");
        for (int i = 1; i <= 5; ++i) {
            ASSERT_TRUE(w.appendBlank());
            w.replace("NUM", Num(i));
        }
    }
};

// Another station serving commands on table T: 'o' open shared, 'x' open
// exclusive, 'r' + digit lock that record, 't' lock the table, 'u' unlock
// all, 'a' append, 'w' lock record 1 and write "OTRO" into it, 'c' close.
// It answers '1' for success and '0' for failure.
void serve(int in, int out) {
    WorkAreas db;
    for (;;) {
        char c = Station::next(in);
        if (c == 0) return;
        bool ok = true;
        try {
            switch (c) {
                case 'o': db.use(1, "T"); break;
                case 'x': db.use(1, "T", "", OpenMode::Exclusive); break;
                case 'r':
                    db.area(1).go(std::uint32_t(Station::next(in) - '0'));
                    ok = db.area(1).bloqueoRegistro();
                    break;
                case 't': ok = db.area(1).lockTable(); break;
                case 'u': db.unlockAll(); break;
                case 'a': ok = db.area(1).appendBlank(); break;
                case 'w':
                    db.area(1).go(1);
                    ok = db.area(1).bloqueoRegistro();
                    if (ok) db.area(1).replace("QUIEN", "OTRO");
                    break;
                case 'c': db.closeAll(); break;
            }
        } catch (const DbfError&) {
            ok = false;
        }
        Station::answer(out, ok ? '1' : '0');
    }
}

class Other {
public:
    Other() : s_(serve) {}
    bool open() { return s_.ask("o") == '1'; }
    bool openExclusive() { return s_.ask("x") == '1'; }
    bool lockRecord(int n) { return s_.ask(std::string("r") + char('0' + n)) == '1'; }
    bool lockTable() { return s_.ask("t") == '1'; }
    bool append() { return s_.ask("a") == '1'; }
    bool writeFirst() { return s_.ask("w") == '1'; }
    void unlock() { s_.ask("u"); }
    void close() { s_.ask("c"); }

private:
    Station s_;
};

TEST_F(Locks, RecordLockHeldElsewhereFailsThenSucceedsOnceReleased) {
    Other other;
    ASSERT_TRUE(other.open());
    ASSERT_TRUE(other.lockRecord(3));
    WorkAreas db;
    WorkArea& w = db.use(1, "T");
    w.go(3);
    EXPECT_FALSE(w.bloqueoRegistro());
    w.go(4);
    EXPECT_TRUE(w.bloqueoRegistro());  // another record is free
    // The other station's next lock releases its lock on record 3.
    ASSERT_TRUE(other.lockRecord(5));
    w.go(3);
    EXPECT_TRUE(w.bloqueoRegistro());
    // ... and ours on 3 released 4, which the other can now take.
    EXPECT_TRUE(other.lockRecord(4));
    EXPECT_FALSE(other.lockRecord(3));
    db.unlockAll();
    EXPECT_TRUE(other.lockRecord(3));
}

TEST_F(Locks, TableLockAgainstRecordLocksAndAppends) {
    Other other;
    ASSERT_TRUE(other.open());
    ASSERT_TRUE(other.lockRecord(2));
    WorkAreas db;
    WorkArea& w = db.use(1, "T");
    EXPECT_FALSE(w.lockTable());        // another station holds a record
    other.unlock();
    ASSERT_TRUE(w.lockTable());
    EXPECT_FALSE(other.lockRecord(1));  // the table lock blocks others
    EXPECT_FALSE(other.lockTable());
    EXPECT_FALSE(other.append());       // an append is refused: table in use
    EXPECT_EQ(w.recCount(), 5u);
    w.go(2);
    EXPECT_TRUE(w.bloqueoRegistro());   // our own records stay ours
    ASSERT_TRUE(w.appendBlank());
    EXPECT_EQ(w.numeroRegistro(), 6u);
    w.unlock();
    EXPECT_TRUE(other.append());
    EXPECT_EQ(w.recCount(), 7u);
    // The appended record is left locked for the station that added it.
    w.go(7);
    EXPECT_FALSE(w.bloqueoRegistro());
}

TEST_F(Locks, ExclusiveOpenAgainstOtherOpens) {
    Other other;
    ASSERT_TRUE(other.open());
    try {
        DbfTable::open("T.DBF", OpenMode::Exclusive);
        ADD_FAILURE() << "exclusive open while another station has the table";
    } catch (const DbfError& e) {
        EXPECT_EQ(e.code(), DbfErrc::InUse);
        EXPECT_NE(std::string(e.what()).find("T.DBF"), std::string::npos);
    }
    other.close();
    {
        WorkAreas db;
        WorkArea& w = db.use(1, "T", "", OpenMode::Exclusive);
        EXPECT_FALSE(other.open());         // held exclusive here
        EXPECT_FALSE(other.openExclusive());
        w.zap();
        EXPECT_EQ(w.recCount(), 0u);
        EXPECT_TRUE(w.eof());
    }
    EXPECT_TRUE(other.openExclusive());     // closed here: free again
}

// After a lock the record is read from the file, with what another station
// wrote since this one moved there.
TEST_F(Locks, LockedRecordIsReadFresh) {
    WorkAreas db;
    WorkArea& w = db.use(1, "T");
    w.go(1);
    EXPECT_EQ(w.getC("QUIEN"), "    ");
    Other other;
    ASSERT_TRUE(other.open());
    ASSERT_TRUE(other.writeFirst());
    EXPECT_FALSE(w.bloqueoRegistro());
    other.unlock();
    ASSERT_TRUE(w.bloqueoRegistro());
    EXPECT_EQ(w.getC("QUIEN"), "OTRO");
}

// Four stations appending at once: no record lost, none doubled, the count
// true and the file exactly as long as the count says.
TEST_F(Locks, ConcurrentAppendsLoseNothing) {
    constexpr int kStations = 4, kEach = 300;
    std::vector<std::unique_ptr<Station>> st;
    for (int s = 0; s < kStations; ++s) {
        st.push_back(std::make_unique<Station>([s](int in, int out) {
            Station::next(in);  // start together
            WorkAreas db;
            WorkArea& w = db.use(1, "T");
            for (int i = 0; i < kEach; ++i) {
                while (!w.appendBlank()) {
                }
                w.replace("QUIEN", "S" + std::to_string(s));
                w.replace("NUM", Num(i));
            }
            Station::answer(out, '1');
        }));
    }
    for (auto& s : st) s->send('g');
    for (auto& s : st) EXPECT_EQ(s->receive(), '1');
    for (auto& s : st) EXPECT_EQ(s->wait(), 0);

    WorkAreas db;
    WorkArea& w = db.use(1, "T");
    const std::uint32_t total = 5 + kStations * kEach;
    ASSERT_EQ(w.recCount(), total);
    EXPECT_EQ(slurp("T.DBF").size(),
              size_t(w.table().headerLength()) + total * size_t(w.table().recordLength()) + 1);
    std::set<std::pair<std::string, long long>> seen;
    for (w.go(6); !w.eof(); w.skip()) seen.emplace(w.getC("QUIEN"), w.getN("NUM").toLong());
    EXPECT_EQ(seen.size(), size_t(kStations * kEach));
}

// A station killed while appending leaves a table that opens, with a count
// that matches the whole records in the file.
TEST_F(Locks, StationKilledWhileAppending) {
    Station st([](int in, int out) {
        WorkAreas db;
        WorkArea& w = db.use(1, "T");
        Station::next(in);
        Station::answer(out, '1');
        for (int i = 0;; ++i) {
            w.appendBlank();
            w.replace("NUM", Num(i % 100000));
        }
    });
    ASSERT_EQ(st.ask("g"), '1');
    // Killed once it has appended a few records (its first change makes
    // its log, which takes a forcing of the disk).
    const size_t few = slurp("T.DBF").size() + 20 * 1024;
    ASSERT_TRUE(qdxtest::waitFor([&] { return slurp("T.DBF").size() > few; }));
    ::usleep(20000);
    ::kill(st.pid(), SIGKILL);
    st.wait();
    WorkAreas db;
    WorkArea& w = db.use(1, "T");
    const std::uint32_t n = w.recCount();
    EXPECT_GT(n, 5u);
    EXPECT_EQ(slurp("T.DBF").size(),
              size_t(w.table().headerLength()) + n * size_t(w.table().recordLength()) + 1);
    w.goBottom();
    EXPECT_EQ(w.numeroRegistro(), n);
    ASSERT_TRUE(w.appendBlank());
    EXPECT_EQ(w.numeroRegistro(), n + 1);
}

// The build with tests refuses a write of a record that this station has
// not locked: a forgotten lock fails here instead of in a rare race.
TEST_F(Locks, WriteWithoutTheRecordLockIsRefused) {
    struct Caso {
        const char* nombre;
        OpenMode modo;
        std::function<bool(DbfTable&)> prepara;  // the lock taken first
        bool escribe;
    };
    const Caso casos[] = {
        {"no lock", OpenMode::Shared, [](DbfTable&) { return true; }, false},
        {"another record locked", OpenMode::Shared, [](DbfTable& t) { return t.lockRecord(2); }, false},
        {"lock dropped", OpenMode::Shared, [](DbfTable& t) { bool ok = t.lockRecord(3); t.unlockAll(); return ok; },
         false},
        {"record locked", OpenMode::Shared, [](DbfTable& t) { return t.lockRecord(3); }, true},
        {"table locked", OpenMode::Shared, [](DbfTable& t) { return t.lockTable(); }, true},
        {"open exclusive", OpenMode::Exclusive, [](DbfTable&) { return true; }, true},
    };
    for (const Caso& c : casos) {
        auto t = DbfTable::open("T.DBF", c.modo);
        ASSERT_TRUE(c.prepara(*t)) << c.nombre;
        std::string antes;
        ASSERT_TRUE(t->readRecord(3, antes));
        std::string rec = antes;
        rec.replace(1, 4, "YO  ");
        if (c.escribe) {
            EXPECT_NO_THROW(t->writeRecord(3, rec)) << c.nombre;
            t->writeRecord(3, antes);
        } else {
            EXPECT_THROW(t->writeRecord(3, rec), std::logic_error) << c.nombre;
            EXPECT_THROW(t->writeBytes(3, 0, "*"), std::logic_error) << c.nombre;
            std::string despues;
            ASSERT_TRUE(t->readRecord(3, despues));
            EXPECT_EQ(despues, antes) << c.nombre << ": the refused write changed the record";
        }
    }
}

// A family's reservation is a lock of its own: one station at a time holds
// it, a whole-table lock and a record lock do not meet it, and it goes when
// dropped or when its holder closes the table.
TEST_F(Locks, ReservationsApartFromRecordAndTableLocks) {
    auto uno = DbfTable::open("T.DBF");
    auto otro = DbfTable::open("T.DBF");
    EXPECT_TRUE(uno->lockReservation(7));
    EXPECT_TRUE(uno->lockReservation(7));  // held again by its holder
    EXPECT_FALSE(otro->lockReservation(7));
    EXPECT_TRUE(otro->lockReservation(8));
    EXPECT_TRUE(otro->lockTable());
    EXPECT_TRUE(uno->lockReservation(9));
    otro->unlockAll();
    EXPECT_FALSE(uno->lockReservation(-1));
    EXPECT_FALSE(uno->lockReservation(int(DbfLockBytes::kReservationCount)));
    EXPECT_TRUE(uno->lockReservation(int(DbfLockBytes::kReservationCount) - 1));
    uno->unlockAll();  // record and table locks only
    EXPECT_FALSE(otro->lockReservation(7));
    uno->unlockReservations();
    EXPECT_TRUE(otro->lockReservation(7));
    EXPECT_TRUE(otro->lockReservation(9));
    otro.reset();
    EXPECT_TRUE(uno->lockReservation(8));
}

}  // namespace
