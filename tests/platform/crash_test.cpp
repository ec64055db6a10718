// A station killed between writing a record and updating the indexes: the
// next open must see it and rebuild, whichever index it had reached.  The
// test holds an index's lock so that the station waits there, inside the
// window, until it is killed.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>

#include "index_check.h"
#include "platform/diario.h"
#include "platform/workarea.h"
#include "support/commands.h"
#include "support/kill_points.h"
#include "table_fixture.h"

namespace {

using namespace qdx;
using qdx::test::checkIndex;
using qdx::test::IndexHold;
using qdx::test::IndexState;
using qdx::test::openIndex;
using qdx::test::updateMarked;
using qdx::test::Station;
using qdx::test::TempDirTest;

// Two of the three are enough: the station is held at the first or the
// second.
const std::vector<IndexSpec> kIndexes(qdx::test::kItemIndexes.begin(), qdx::test::kItemIndexes.begin() + 2);

class IndexCrash : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        DbfTable::create("RENTA14.DBF", {{"RENTANUM", 'N', 3}, {"DECLANUM", 'N', 1},
                                         {"APARTADO", 'C', 2}, {"TEXTO", 'C', 10}});
        WorkAreas db;
        WorkArea& w = db.use(1, "RENTA14");
        w.setIndexes(kIndexes);
        for (int i = 1; i <= 6; ++i) {
            ASSERT_TRUE(w.appendBlank());
            w.replace({{"RENTANUM", 1 + i % 3}, {"DECLANUM", 1}, {"APARTADO", i % 2 ? "A " : "B "},
                       {"TEXTO", "r" + std::to_string(i)}});
        }
    }

    // A station that opens the table with its indexes, says it is ready,
    // and on the word runs `change` (which the held index stops half way).
    static Station station(const std::function<void(WorkArea&)>& change) {
        return Station([change](int in, int out) {
            WorkAreas db;
            WorkArea& w = db.use(1, "RENTA14");
            w.setIndexes(kIndexes);
            Station::answer(out, '1');
            Station::next(in);
            change(w);
            Station::answer(out, '1');
        });
    }

    static std::unique_ptr<DbfTable> table() { return DbfTable::open("RENTA14.DBF"); }
    // The header's record count, read without opening the table (an open
    // waits for an append under way, and the appender is held).
    static std::uint32_t countOnDisk() {
        std::uint8_t c[4] = {};
        std::string h = slurp("RENTA14.DBF").substr(4, 4);
        std::copy(h.begin(), h.end(), c);
        return get32(c);
    }
    static Num rentanumOnDisk(std::uint32_t recno) {
        auto t = table();
        std::string rec;
        t->readRecord(recno, rec);
        return readNumeric(t->field("RENTANUM"), rec);
    }

    // Runs `change` in a station while index `held` is held, waits until
    // `written` says the table has the change and `entered` says each index
    // before the held one has it too (the station then waits at the held
    // one), and kills the station.
    void killInWindow(size_t held, const std::function<void(WorkArea&)>& change,
                      const std::function<bool()>& written, const std::function<bool(NdxFile&)>& entered) {
        auto t = table();
        std::vector<NdxFile> before;
        for (size_t i = 0; i < held; ++i) before.push_back(openIndex(*t, "RENTA14.DBF", kIndexes[i]));
        Station st = station(change);
        ASSERT_EQ(st.receive(), '1');
        IndexHold hold(kIndexes[held].file);
        ASSERT_TRUE(hold.held());
        st.send('g');
        ASSERT_TRUE(qdxtest::waitFor([&] {
            if (!written() || !std::all_of(before.begin(), before.end(), entered)) return false;
            for (size_t i = 0; i < held; ++i)
                if (updateMarked(kIndexes[i].file)) return false;
            return true;
        })) << "the station did not reach the held index";
        ::kill(st.pid(), SIGKILL);
        st.wait();
    }

    // The indexes the station had not reached ask for a rebuild; the ones
    // it had updated agree.  After the next open they all agree, and a seek
    // of `key` finds record `recno` in each order.
    static void expectSeenAndRebuilt(size_t held, std::string_view key, std::uint32_t recno) {
        for (size_t i = 0; i < kIndexes.size(); ++i) {
            auto v = checkIndex("RENTA14.DBF", kIndexes[i]);
            EXPECT_EQ(v.state, i < held ? IndexState::Agrees : IndexState::NeedsRebuild)
                << kIndexes[i].file << " " << v.detail;
        }
        WorkAreas db;
        WorkArea& w = db.use(1, "RENTA14");
        w.setIndexes(kIndexes);
        for (size_t i = 0; i < kIndexes.size(); ++i) {
            auto v = checkIndex("RENTA14.DBF", kIndexes[i]);
            EXPECT_EQ(v.state, IndexState::Agrees) << kIndexes[i].file << " " << v.detail;
            w.orden(int(i) + 1);
            EXPECT_TRUE(w.busquedaClave(key)) << kIndexes[i].file;
            EXPECT_EQ(w.numeroRegistro(), recno) << kIndexes[i].file;
        }
    }
};

class KilledInWindow : public IndexCrash, public ::testing::WithParamInterface<size_t> {};

TEST_P(KilledInWindow, KeyChange) {
    const size_t held = GetParam();
    killInWindow(
        held,
        [](WorkArea& w) {
            w.go(5);
            w.bloqueoRegistro();
            w.replace("RENTANUM", Num(9));
        },
        [] { return rentanumOnDisk(5) == Num(9); },
        [](NdxFile& ix) {
            NdxCursor c;
            return ix.seek(c, "  9") == SeekResult::Found;
        });
    expectSeenAndRebuilt(held, "  9", 5);
}

TEST_P(KilledInWindow, Append) {
    const size_t held = GetParam();
    killInWindow(
        held, [](WorkArea& w) { w.appendBlank(); }, [] { return countOnDisk() == 7u; },
        [](NdxFile& ix) { return ix.tableCount() == 7u; });
    expectSeenAndRebuilt(held, "  0", 7);  // the blank record
}

// A record appended holding its values: entered once in each index, at its
// final key, with no blank entry and no update mark in between.
TEST_P(KilledInWindow, FilledAppend) {
    const size_t held = GetParam();
    killInWindow(
        held,
        [](WorkArea& w) { w.appendFilled({{"RENTANUM", 9}, {"DECLANUM", 2}, {"APARTADO", "C "}}); },
        [] { return countOnDisk() == 7u; }, [](NdxFile& ix) { return ix.tableCount() == 7u; });
    expectSeenAndRebuilt(held, "  9", 7);
}

// Held at the first index the station dies before any index follows; held
// at the second, after the first one did.
INSTANTIATE_TEST_SUITE_P(HeldIndex, KilledInWindow, ::testing::Values(size_t(0), size_t(1)));

// An append that adds one entry to one leaf writes the leaf and then the
// header, with no "write in progress" mark before them.  An appender that
// dies between the two leaves, in the index it had reached, the leaf with
// its entry under the header from before: the indexes before it are done,
// those after it untouched.  A station that had the index open reads it
// as it was before the append; the index is behind the table's count, so
// the next append of any station, and the next open, rebuild it.
class DiedBetweenLeafAndHeader : public IndexCrash, public ::testing::WithParamInterface<size_t> {};

TEST_P(DiedBetweenLeafAndHeader, EveryStationReadsRightOrRebuilds) {
    const size_t died = GetParam();
    WorkAreas reader;
    WorkArea& r = reader.use(1, "RENTA14");
    r.setIndexes(kIndexes);
    std::vector<std::string> before;
    for (size_t i = 0; i < kIndexes.size(); ++i) {
        r.orden(int(i) + 1);
        std::string texts;
        for (r.goTop(); !r.eof(); r.skip()) texts += r.getC("TEXTO").substr(0, 2);
        before.push_back(texts);
    }
    std::vector<std::string> files;
    for (const auto& spec : kIndexes) files.push_back(slurp(spec.file));
    {
        WorkAreas writer;
        WorkArea& w = writer.use(1, "RENTA14");
        w.setIndexes(kIndexes);
        ASSERT_TRUE(w.appendFilled({{"RENTANUM", 2}, {"DECLANUM", 1}, {"APARTADO", "A "}, {"TEXTO", "r7"}}));
    }
    for (size_t i = died; i < kIndexes.size(); ++i) {
        std::string now = slurp(kIndexes[i].file);
        ASSERT_EQ(now.size(), files[i].size()) << "one more entry in a leaf takes no new page";
        if (i == died) now.replace(0, 4096, files[i], 0, 4096);  // the header from before
        else now = files[i];                                     // not reached
        // In place, as the file is written (the stations have it open).
        const int fd = ::open(kIndexes[i].file.c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::pwrite(fd, now.data(), now.size(), 0), ssize_t(now.size()));
        ::close(fd);
    }
    // The station that had it open: the index as before the append.
    for (size_t i = 0; i < kIndexes.size(); ++i) {
        r.orden(int(i) + 1);
        std::string texts;
        for (r.goTop(); !r.eof(); r.skip()) texts += r.getC("TEXTO").substr(0, 2);
        if (i < died) EXPECT_EQ(texts.size(), before[i].size() + 2) << kIndexes[i].file;
        else EXPECT_EQ(texts, before[i]) << kIndexes[i].file;
    }
    for (size_t i = 0; i < kIndexes.size(); ++i)
        EXPECT_EQ(checkIndex("RENTA14.DBF", kIndexes[i]).state, i < died ? IndexState::Agrees : IndexState::NeedsRebuild)
            << kIndexes[i].file;
    // Its next append rebuilds what is behind, and every index then holds
    // every record once, its entry count right.
    ASSERT_TRUE(r.appendFilled({{"RENTANUM", 3}, {"DECLANUM", 1}, {"APARTADO", "B "}, {"TEXTO", "r8"}}));
    auto t = table();
    for (size_t i = 0; i < kIndexes.size(); ++i) {
        auto v = checkIndex("RENTA14.DBF", kIndexes[i]);
        EXPECT_EQ(v.state, IndexState::Agrees) << kIndexes[i].file << " " << v.detail;
        NdxFile ix = openIndex(*t, "RENTA14.DBF", kIndexes[i]);
        EXPECT_NO_THROW(ix.verify()) << kIndexes[i].file;
        EXPECT_EQ(ix.count(), 8u) << kIndexes[i].file;
    }
}

INSTANTIATE_TEST_SUITE_P(InIndex, DiedBetweenLeafAndHeader, ::testing::Values(size_t(0), size_t(1)));

// A rebuild reads the table while another station is in its key change:
// the rebuild has read the record with its old key, the station writes the
// new key and waits for the index, which the rebuild holds, and dies there.
// Its mark was a live station's when the rebuild began, so the rebuild
// must not answer it: the index it built misses the new key.
TEST_F(IndexCrash, StationKilledDuringAnotherStationsRebuildLeavesItsMark) {
    Station st = station([](WorkArea& w) {
        w.orden(0);  // so that only the update itself waits for the index
        w.go(5);
        w.bloqueoRegistro();
        w.replace("RENTANUM", Num(9));
    });
    ASSERT_EQ(st.receive(), '1');
    auto t = table();
    NdxFile ix = openIndex(*t, "RENTA14.DBF", kIndexes[0]);
    std::string block;
    std::uint32_t given = 0;
    const std::uint32_t count = t->readRecords(1, 100, block);
    ASSERT_EQ(count, 6u);
    ix.rebuild([&](std::string_view& rec, std::uint32_t& recno) {
        if (given == 0) {
            // Every record read, record 5 with its old key: now the
            // station changes it and is killed waiting for this index.
            st.send('g');
            EXPECT_TRUE(qdxtest::waitFor([] { return rentanumOnDisk(5) == Num(9); }))
                << "the station did not write its record";
            ::kill(st.pid(), SIGKILL);
            st.wait();
        }
        if (given == count) return false;
        const size_t len = size_t(t->recordLength());
        rec = std::string_view(block).substr(size_t(given) * len, len);
        recno = ++given;
        return true;
    });
    expectSeenAndRebuilt(0, "  9", 5);
}

// A station that is alive in its update is at work, not dead: another
// station's open must not rebuild under it, neither while a key change
// waits for an index nor while an append does.
TEST_F(IndexCrash, LiveStationInItsUpdateCausesNoRebuild) {
    auto counters = [] {
        std::vector<std::uint64_t> c;
        for (const auto& spec : kIndexes) c.push_back(openIndex(*table(), "RENTA14.DBF", spec).changeCounter());
        return c;
    };
    // A key change waiting for the first index: the marks are live.
    {
        const auto before = counters();
        Station st = station([](WorkArea& w) {
            w.go(2);
            w.bloqueoRegistro();
            w.replace("APARTADO", "Z ");
        });
        ASSERT_EQ(st.receive(), '1');
        IndexHold hold(kIndexes[0].file);
        st.send('g');
        ASSERT_TRUE(qdxtest::waitFor([] {
            auto t = table();
            std::string rec;
            t->readRecord(2, rec);
            return readChar(t->field("APARTADO"), rec) == "Z ";
        }));
        {
            WorkAreas db;
            db.use(1, "RENTA14").setIndexes(kIndexes);
        }
        EXPECT_EQ(counters(), before);  // opened as they were: no rebuild
        hold.release();
        EXPECT_EQ(st.receive(), '1');
        EXPECT_EQ(st.wait(), 0);
    }
    // An append waiting for the first index: the count is ahead of the
    // indexes until the append ends, and an open waits for that.
    {
        const auto before = counters();
        Station appender = station([](WorkArea& w) { w.appendBlank(); });
        Station opener = station([](WorkArea& w) { w.setIndexes(kIndexes); });
        ASSERT_EQ(appender.receive(), '1');
        ASSERT_EQ(opener.receive(), '1');
        IndexHold hold(kIndexes[0].file);
        appender.send('g');
        ASSERT_TRUE(qdxtest::waitFor([] { return countOnDisk() == 7u; }));
        opener.send('g');
        ::usleep(100000);  // let the opener reach the table (either way it must not rebuild)
        hold.release();
        EXPECT_EQ(appender.receive(), '1');
        EXPECT_EQ(opener.receive(), '1');
        EXPECT_EQ(appender.wait(), 0);
        EXPECT_EQ(opener.wait(), 0);
        auto after = counters();
        for (size_t i = 0; i < kIndexes.size(); ++i)
            EXPECT_EQ(after[i], before[i] + 1) << kIndexes[i].file << ": more than the append's one write";
    }
    for (const auto& spec : kIndexes) EXPECT_EQ(checkIndex("RENTA14.DBF", spec).state, IndexState::Agrees);
}

// Appends and a key change killed at every write, and after each kill the
// same folder as a power cut at that instant could leave it: the table's
// last record zero bytes under a count and a size that reached the disk.
// The next open finds, either way, every index agreeing with the table or
// asking to be rebuilt, never one that opens as sound and disagrees; after
// it every index agrees, and the zeros are no record.
TEST_F(IndexCrash, AppendsKilledAtEveryWriteAndTheirZeroTailLeaveIndexesAgreeingOrRebuilt) {
    const std::vector<std::string> files = {"RENTA14.DBF", kIndexes[0].file, kIndexes[1].file};
    std::vector<std::string> start;
    for (const auto& f : files) start.push_back(slurp(f));
    auto lay = [&](const std::vector<std::string>& bytes) {
        for (size_t i = 0; i < files.size(); ++i) spit(files[i], bytes[i]);
    };
    auto expectSound = [&](long round, const char* how) -> std::uint32_t {
        for (const auto& spec : kIndexes) {
            auto v = checkIndex("RENTA14.DBF", spec);
            EXPECT_NE(v.state, IndexState::Disagrees) << how << ", round " << round << ": " << v.detail;
        }
        std::uint32_t count = 0;
        {
            WorkAreas db;
            WorkArea& w = db.use(1, "RENTA14");
            w.setIndexes(kIndexes);
            count = w.recCount();
            for (w.goTop(); !w.eof(); w.skip())
                EXPECT_NE(w.getC("TEXTO"), std::string(10, '\0')) << how << ", round " << round;
        }
        for (const auto& spec : kIndexes)
            EXPECT_EQ(checkIndex("RENTA14.DBF", spec).state, IndexState::Agrees) << how << ", round " << round;
        return count;
    };
    const long kills = qdxtest::killAtEveryWrite(
        [&] { lay(start); },
        [&] {
            WorkAreas db;
            WorkArea& w = db.use(1, "RENTA14");
            w.setIndexes(kIndexes);
            for (int i = 7; i <= 9; ++i)
                if (!w.appendFilled({{"RENTANUM", i}, {"DECLANUM", 1}, {"APARTADO", "C "}, {"TEXTO", "n" + std::to_string(i)}}))
                    throw std::runtime_error("append refused");
            w.go(8);
            if (!w.bloqueoRegistro()) throw std::runtime_error("record not locked");
            w.replace("APARTADO", "D ");
            w.volcado();
        },
        [&](long round) {
            std::vector<std::string> left;
            for (const auto& f : files) left.push_back(slurp(f));
            const std::uint32_t asLeft = expectSound(round, "killed");
            // The power cut: the last record's bytes never reached the disk.
            lay(left);
            std::string& t = left[0];
            const size_t hdr = size_t(get16(reinterpret_cast<const std::uint8_t*>(t.data()) + 8));
            const size_t len = size_t(get16(reinterpret_cast<const std::uint8_t*>(t.data()) + 10));
            const size_t inFile = (t.size() - hdr) / len;
            std::fill(t.begin() + std::ptrdiff_t(hdr + (inFile - 1) * len), t.begin() + std::ptrdiff_t(hdr + inFile * len),
                      '\0');
            lay(left);
            EXPECT_EQ(expectSound(round, "power cut"), std::min<std::uint32_t>(asLeft, std::uint32_t(inFile - 1)))
                << "round " << round;
        });
    EXPECT_GE(kills, 10);
    RecordProperty("kills", int(kills));
}

// What a forcing to disk finds in a file, kept beside it as NAME.FORZADO:
// what a power cut right after it leaves of that file, whatever was
// written to it later.
void guardaLoForzado(const int* fds, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        char enlace[64], ruta[4096];
        std::snprintf(enlace, sizeof enlace, "/proc/self/fd/%d", fds[i]);
        const ssize_t l = ::readlink(enlace, ruta, sizeof ruta - 1);
        if (l <= 0) continue;
        ruta[l] = '\0';
        struct stat st {};
        if (::fstat(fds[i], &st) != 0 || !S_ISREG(st.st_mode)) continue;  // a folder forced
        // Read by name: a file may be open for writing only.
        std::string bytes;
        if (!readWholeFile(ruta, bytes)) continue;
        const int fd = ::open((std::string(ruta) + ".FORZADO").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) continue;
        if (::write(fd, bytes.data(), bytes.size()) != ssize_t(bytes.size())) std::abort();
        ::close(fd);
    }
}

// The station logs in the working folder, each as its last forcing left it
// (NAME.FORZADO, removed here): what a power cut leaves of them.
std::vector<std::pair<std::string, std::string>> forcedLogs() {
    std::vector<std::pair<std::string, std::string>> logs;
    for (const auto& e : std::filesystem::directory_iterator(".")) {
        const std::string n = e.path().filename().string();
        if (n == "DIARIO.LOG.FORZADO") {
            std::string bytes;
            EXPECT_TRUE(readWholeFile(n, bytes)) << n;
            logs.emplace_back(n.substr(0, 10), std::move(bytes));
            std::filesystem::remove(n);
        }
    }
    return logs;
}

// Lays the logs as a power cut leaves them; a log never forced is gone.
void layLogs(const std::vector<std::pair<std::string, std::string>>& logs) {
    cierraDiarios();  // a power cut: no station of this process lives on
    for (const auto& e : std::filesystem::directory_iterator("."))
        if (e.path().filename().string().rfind("DIARIO", 0) == 0) std::filesystem::remove(e.path());
    for (const auto& [name, bytes] : logs) std::ofstream(name, std::ios::binary | std::ios::trunc) << bytes;
}

// A key change and an append, each flushed (volcado), killed at every write, and
// after each kill the folder a power cut at that instant would leave: each
// file as its last forcing found it, the way it was before the work where
// it was not forced.  Either way every index agrees with the table or asks
// to be rebuilt, and after the next open they all agree.  (When only the
// table was forced, the table held the new key and the index the old one,
// opening as sound.)
TEST_F(IndexCrash, FlushedChangesKilledOrCutAtEveryWriteLeaveIndexesAgreeingOrMarked) {
    const std::vector<std::string> files = {"RENTA14.DBF", kIndexes[0].file, kIndexes[1].file};
    std::vector<std::string> start;
    for (const auto& f : files) start.push_back(slurp(f));
    auto expectSound = [&](long round, const char* how) {
        for (const auto& spec : kIndexes) {
            auto v = checkIndex("RENTA14.DBF", spec);
            EXPECT_NE(v.state, IndexState::Disagrees) << how << ", round " << round << ": " << v.detail;
        }
        {
            WorkAreas db;
            db.use(1, "RENTA14").setIndexes(kIndexes);
        }
        for (const auto& spec : kIndexes)
            EXPECT_EQ(checkIndex("RENTA14.DBF", spec).state, IndexState::Agrees) << how << ", round " << round;
    };
    long marcadas = 0;  // power cuts after which an index asked to be rebuilt
    const long kills = qdxtest::killAtEveryWrite(
        [&] {
            for (size_t i = 0; i < files.size(); ++i) {
                spit(files[i], start[i]);
                std::filesystem::remove(files[i] + ".FORZADO");
            }
        },
        [&] {
            observeForcing(guardaLoForzado);
            WorkAreas db;
            WorkArea& w = db.use(1, "RENTA14");
            w.setIndexes(kIndexes);
            w.orden(0);
            w.go(5);
            if (!w.bloqueoRegistro()) throw std::runtime_error("record not locked");
            w.replace({{"RENTANUM", 9}, {"APARTADO", "Z "}});
            w.volcado();
            if (!w.appendFilled({{"RENTANUM", 8}, {"DECLANUM", 1}, {"APARTADO", "C "}, {"TEXTO", "r7"}}))
                throw std::runtime_error("append refused");
            w.volcado();
        },
        [&](long round) {
            std::vector<std::string> forced;
            for (const auto& f : files) {
                forced.push_back(std::filesystem::exists(f + ".FORZADO") ? slurp(f + ".FORZADO") : std::string());
                std::filesystem::remove(f + ".FORZADO");
            }
            const auto logs = forcedLogs();
            expectSound(round, "killed");
            bool pedida = false;
            for (size_t i = 0; i < files.size(); ++i) spit(files[i], forced[i].empty() ? start[i] : forced[i]);
            layLogs(logs);
            // The next open after a power cut: the log's boot is not this one.
            assumeBootId("otro arranque");
            {
                auto t = DbfTable::open("RENTA14.DBF");  // takes the log over
            }
            for (const auto& spec : kIndexes) pedida |= checkIndex("RENTA14.DBF", spec).state == IndexState::NeedsRebuild;
            marcadas += pedida;
            expectSound(round, "power cut");
            assumeBootId("");
        });
    observeForcing(nullptr);
    EXPECT_GE(kills, 10);
    EXPECT_GE(marcadas, 1);
    RecordProperty("kills", int(kills));
    RecordProperty("rebuilds after a power cut", int(marcadas));
}

// Every record of the table as the file holds it now, deletion marks and
// all (a fresh open: it takes over a dead station's log first).
std::vector<std::string> recordsNow() {
    auto t = DbfTable::open("RENTA14.DBF");
    std::vector<std::string> recs;
    std::string rec;
    for (std::uint32_t r = 1, n = t->recordCount(); r <= n; ++r) {
        t->readRecord(r, rec);
        recs.push_back(rec);
    }
    return recs;
}

// A run of durable changes (appends, key changes, a deletion, each followed
// by volcado and then reported done) by a real process killed at every
// write; after each kill, first as a kill leaves the files, then as a power
// cut right after the last forcing leaves them (each file as that forcing
// found it, the table and indexes as before the run: they are forced only
// at a checkpoint), the next open finds every change reported done, the
// change under way whole or not at all, and indexes that agree with the
// table once opened.
TEST_F(IndexCrash, DurableChangesKeepEveryChangeReportedDoneAfterAKillOrAPowerCut) {
    cierraDiarios();  // the fixture's own changes forced, its log gone
    const std::vector<std::string> files = {"RENTA14.DBF", kIndexes[0].file, kIndexes[1].file};
    std::vector<std::string> start;
    for (const auto& f : files) start.push_back(slurp(f));
    auto work = [](const std::function<void()>& done) {
        WorkAreas db;
        WorkArea& w = db.use(1, "RENTA14");
        w.setIndexes(kIndexes);
        auto durable = [&] {
            w.unlock();
            w.volcado();
            done();
        };
        auto lock = [&](std::uint32_t r) {
            w.go(r);
            if (!w.bloqueoRegistro()) throw std::runtime_error("record not locked");
        };
        if (!w.appendFilled({{"RENTANUM", 7}, {"DECLANUM", 1}, {"APARTADO", "C "}, {"TEXTO", "n7"}}))
            throw std::runtime_error("append refused");
        durable();
        lock(2);
        w.replace({{"APARTADO", "Z "}, {"TEXTO", "c2"}});
        durable();
        if (!w.appendFilled({{"RENTANUM", 8}, {"DECLANUM", 2}, {"APARTADO", "D "}, {"TEXTO", "n8"}}))
            throw std::runtime_error("append refused");
        durable();
        lock(7);
        w.replace({{"RENTANUM", 9}, {"TEXTO", "c7"}});
        durable();
        lock(2);
        w.del();
        durable();
    };
    // The table after each change, from a run that is not cut.
    std::vector<std::vector<std::string>> after = {recordsNow()};
    work([&] { after.push_back(recordsNow()); });
    cierraDiarios();
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    ::fcntl(pipeFds[0], F_SETFL, O_NONBLOCK);
    auto reported = [&] {
        char b[64];
        long n = 0;
        for (ssize_t r; (r = ::read(pipeFds[0], b, sizeof b)) > 0;) n += r;
        return n;
    };
    auto expectReportedThere = [&](long round, size_t done, const char* how) {
        const std::vector<std::string> now = recordsNow();
        const bool whole = now == after[done];
        const bool next = done + 1 < after.size() && now == after[done + 1];
        EXPECT_TRUE(whole || next) << how << ", round " << round << ": " << done << " changes reported done, "
                                   << now.size() << " records";
        {
            WorkAreas db;
            db.use(1, "RENTA14").setIndexes(kIndexes);
        }
        for (const auto& spec : kIndexes) {
            auto v = checkIndex("RENTA14.DBF", spec);
            EXPECT_EQ(v.state, IndexState::Agrees) << how << ", round " << round << ": " << v.detail;
        }
    };
    long cuts = 0, replayed = 0;
    const long kills = qdxtest::killAtEveryWrite(
        [&] {
            for (size_t i = 0; i < files.size(); ++i) {
                spit(files[i], start[i]);
                std::filesystem::remove(files[i] + ".FORZADO");
            }
            layLogs({});
        },
        [&] {
            observeForcing(guardaLoForzado);
            work([&] {
                if (::write(pipeFds[1], "1", 1) != 1) std::abort();
            });
        },
        [&](long round) {
            const size_t done = size_t(reported());
            std::vector<std::string> forced;
            for (const auto& f : files) {
                forced.push_back(std::filesystem::exists(f + ".FORZADO") ? slurp(f + ".FORZADO") : std::string());
                std::filesystem::remove(f + ".FORZADO");
            }
            const auto logs = forcedLogs();
            expectReportedThere(round, done, "killed");
            // The power cut: what the last forcing left, read by an open
            // after another boot.
            for (size_t i = 0; i < files.size(); ++i) spit(files[i], forced[i].empty() ? start[i] : forced[i]);
            layLogs(logs);
            assumeBootId("otro arranque");
            expectReportedThere(round, done, "power cut");
            assumeBootId("");
            ++cuts;
            replayed += done > 0;
        });
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    observeForcing(nullptr);
    EXPECT_GE(kills, 20);
    EXPECT_GE(replayed, 10);
    RecordProperty("kills", int(kills));
    RecordProperty("power cuts", int(cuts));
}

// A station that makes durable changes and dies without its end (its log
// left behind, held by no one): record 3 changed, record 7 appended, record
// 5 changed.  Answers the log's name.
std::string stationDiesAfterItsChanges() {
    cierraDiarios();
    const pid_t pid = ::fork();
    if (pid == 0) {
        WorkAreas db;
        WorkArea& w = db.use(1, "RENTA14");
        w.setIndexes(kIndexes);
        w.go(3);
        if (!w.bloqueoRegistro()) ::_exit(4);
        w.replace("TEXTO", "q3");
        if (!w.appendFilled({{"RENTANUM", 7}, {"DECLANUM", 1}, {"APARTADO", "C "}, {"TEXTO", "x7"}})) ::_exit(4);
        w.go(5);
        if (!w.bloqueoRegistro()) ::_exit(4);
        w.replace("TEXTO", "q5");
        w.volcado();
        ::_exit(0);
    }
    int st = 0;
    ::waitpid(pid, &st, 0);
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
    for (const auto& e : std::filesystem::directory_iterator("."))
        if (e.path().filename().string().rfind("DIARIO", 0) == 0) return e.path().filename().string();
    ADD_FAILURE() << "no log left";
    return {};
}

// Record `recno` of the table's bytes set to `rec`, or, with an empty one,
// the table cut to the records before it.
void setRecord(std::string& table, std::uint32_t recno, const std::string& rec) {
    const auto* h = reinterpret_cast<const std::uint8_t*>(table.data());
    const size_t hdr = get16(h + 8), len = get16(h + 10);
    const size_t at = hdr + (recno - 1) * len;
    if (rec.empty()) {
        table.resize(at);
        table.push_back('\x1A');
        put32(reinterpret_cast<std::uint8_t*>(table.data()) + 4, recno - 1);
    } else {
        table.replace(at, len, rec);
    }
}

// After a power cut, the next station alone in the folder replays the log
// from its last checkpoint, in order: whatever the table holds of the
// changes (none, all), it ends with every change, and an append follows
// the count.  The log is empty after it: laying the table back as before
// and opening again changes nothing.
TEST_F(IndexCrash, ReplayPutsEveryChangeOfTheLogWhateverTheTableHeld) {
    const std::vector<std::string> was = recordsNow();
    const std::string log = stationDiesAfterItsChanges();
    std::string logBytes;
    ASSERT_TRUE(readWholeFile(log, logBytes));
    cierraDiarios();
    const std::string tablaHecha = slurp("RENTA14.DBF");
    const std::vector<std::string> did = recordsNow();
    ASSERT_EQ(did.size(), 7u);
    struct Caso {
        const char* nombre;
        std::string rec3, rec7;  // what the table holds at the replay ("" for 7: not there)
    } casos[] = {
        {"the table as before the changes", was[2], ""},
        {"the table with the changes", did[2], did[6]},
    };
    for (const Caso& c : casos) {
        cierraDiarios();
        std::string t = tablaHecha;
        setRecord(t, 5, was[4]);
        setRecord(t, 7, c.rec7);
        setRecord(t, 3, c.rec3);
        spit("RENTA14.DBF", t);
        spit(log, logBytes);
        assumeBootId("otro arranque");
        const std::vector<std::string> now = recordsNow();
        assumeBootId("");
        ASSERT_EQ(now.size(), 7u) << c.nombre;
        EXPECT_EQ(now[2], did[2]) << c.nombre;
        EXPECT_EQ(now[6], did[6]) << c.nombre;
        EXPECT_EQ(now[4], did[4]) << c.nombre;
        {
            WorkAreas db;
            db.use(1, "RENTA14").setIndexes(kIndexes);
        }
        for (const auto& spec : kIndexes)
            EXPECT_EQ(checkIndex("RENTA14.DBF", spec).state, IndexState::Agrees) << c.nombre;
        // Nothing was lost: the count of repairs, which an outside tool
        // reads in header bytes 12-13 as records lost, stays at none.
        EXPECT_EQ(table()->repairs(), 0u) << c.nombre;
        EXPECT_EQ(slurp("RENTA14.DBF").substr(12, 2), std::string(2, '\0')) << c.nombre;
        // Replayed once: the log holds nothing more.
        cierraDiarios();
        spit("RENTA14.DBF", t);
        EXPECT_EQ(recordsNow().size(), c.rec7.empty() ? 6u : 7u) << c.nombre << ": replayed twice";
    }
}

// A station killed while the machine runs: its writes are all in the
// files; the next start replays the log and finds nothing missing, so no
// repair is counted.  The indexes the log names are rebuilt all the same,
// once: a power cut of the file server, which that start cannot tell from
// a kill, may have kept some of their pages and not others (below).
TEST_F(IndexCrash, AKilledStationsLogCostsNoRepairAndOneRebuild) {
    stationDiesAfterItsChanges();
    for (const auto& spec : kIndexes) EXPECT_EQ(checkIndex("RENTA14.DBF", spec).state, IndexState::NeedsRebuild);
    EXPECT_EQ(table()->repairs(), 0);
    EXPECT_EQ(slurp("RENTA14.DBF").substr(12, 2), std::string(2, '\0'));
    {
        WorkAreas db;
        db.use(1, "RENTA14").setIndexes(kIndexes);
    }
    cierraDiarios();
    for (const auto& spec : kIndexes) EXPECT_EQ(checkIndex("RENTA14.DBF", spec).state, IndexState::Agrees);
}

std::string leeFichero(const std::string& ruta) {
    std::string b;
    readWholeFile(ruta, b);
    return b;
}
void ponFichero(const std::string& ruta, const std::string& b) {
    std::ofstream(ruta, std::ios::binary | std::ios::trunc) << b;
}

// Each index file laid out as a power cut after `forzados` leaves it: its
// header page as written since, its other pages as they were forced.
void indicesRotos(const std::map<std::string, std::string>& forzados) {
    for (const auto& spec : kIndexes) {
        std::string mezcla = leeFichero(spec.file);
        const std::string& viejo = forzados.at(spec.file);
        for (std::size_t i = 4096; i < std::min(mezcla.size(), viejo.size()); ++i) mezcla[i] = viejo[i];
        ponFichero(spec.file, mezcla);
    }
}

std::map<std::string, std::string> indicesAhora() {
    std::map<std::string, std::string> m;
    for (const auto& spec : kIndexes) m[spec.file] = leeFichero(spec.file);
    return m;
}

// The next start after such a cut: no index taken as sound while it
// disagrees with the table, and each one agrees once an area opened them.
void compruebaIndicesTrasElCorte(int registros) {
    for (const auto& spec : kIndexes)
        EXPECT_NE(checkIndex("RENTA14.DBF", spec).state, IndexState::Disagrees) << spec.file;
    {
        WorkAreas db;
        WorkArea& w = db.use(1, "RENTA14");
        w.setIndexes(kIndexes);
        w.orden(1);
        int n = 0;
        for (w.goTop(); !w.eof(); w.skip()) ++n;
        EXPECT_EQ(n, registros);
    }
    cierraDiarios();
    for (const auto& spec : kIndexes) EXPECT_EQ(checkIndex("RENTA14.DBF", spec).state, IndexState::Agrees) << spec.file;
}

// A power cut that keeps each index's header page as the station wrote it
// and its other pages as they were last forced, the table whole: each
// index says it is up to date with the table's count and lacks the record
// appended.  Before, the start found the table whole, replayed nothing into
// it and kept the indexes; now it rebuilds every index the log names.
TEST_F(IndexCrash, AnIndexTornByAPowerCutIsRebuilt) {
    cierraDiarios();
    const std::map<std::string, std::string> antes = indicesAhora();
    stationDiesAfterItsChanges();
    indicesRotos(antes);
    compruebaIndicesTrasElCorte(7);
}

// Runs `trabajo` in a station that then dies without its checkpoint, and
// lays the log out as that station last forced it (as it was before when
// it forced nothing).
void muereYDejaElDiarioForzado(const std::function<void()>& trabajo) {
    const std::string logAntes = leeFichero("DIARIO.LOG");
    const pid_t pid = ::fork();
    if (pid == 0) {
        observeForcing(guardaLoForzado);
        trabajo();
        ::_exit(0);
    }
    int st = 0;
    ::waitpid(pid, &st, 0);
    ASSERT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
    std::string forzado;
    ponFichero("DIARIO.LOG", readWholeFile("DIARIO.LOG.FORZADO", forzado) ? forzado : logAntes);
    for (const auto& e : std::filesystem::directory_iterator("."))
        if (e.path().extension() == ".FORZADO") std::filesystem::remove(e.path());
}

// A station appends (a change that moves every index) and dies before it
// reports anything saved; the power cut keeps the log as last forced, the
// table as written and each index's header page as written.  The log's
// record that names the indexes is forced before their pages are written,
// so the start knows them to be rebuilt.  Before, that record went with
// the change's, unforced: the start found an empty log and kept indexes
// that lack the record the table holds.
TEST_F(IndexCrash, TheIndexesAChangeWritesAreNamedBeforeTheirPages) {
    cierraDiarios();
    const std::map<std::string, std::string> antes = indicesAhora();
    muereYDejaElDiarioForzado([] {
        WorkAreas db;
        WorkArea& w = db.use(1, "RENTA14");
        w.setIndexes(kIndexes);
        if (!w.appendFilled({{"RENTANUM", 7}, {"DECLANUM", 1}, {"APARTADO", "C "}, {"TEXTO", "x7"}})) ::_exit(4);
    });
    indicesRotos(antes);
    compruebaIndicesTrasElCorte(7);
}

// What a save costs the disk: the append that first changes the indexes
// in an epoch, then the volcado of its table and of a second table of the
// same folder, is one forcing, the log's.  The names of the indexes go to
// the log with the record and one forcing before their first page covers
// both; the second table's volcado finds the station's own forcing past
// its last change.  Before, the names were forced on their own and the
// volcado forced the log again.
int forzadosVistos = 0;
void cuentaForzado(const int*, std::size_t) { ++forzadosVistos; }

TEST_F(IndexCrash, ASaveOfTwoTablesIsOneForcingEvenWhenItNamesTheIndexes) {
    DbfTable::create("LISTA14.DBF", {{"RENTANUM", 'N', 3}, {"TEXTO", 'C', 10}});
    cierraDiarios();
    WorkAreas db;
    WorkArea& w = db.use(1, "RENTA14");
    w.setIndexes(kIndexes);
    WorkArea& l = db.use(2, "LISTA14");
    for (int vez = 0; vez < 3; ++vez) {
        // A checkpoint between saves: the next save names the indexes again.
        if (vez == 2) {
            ASSERT_TRUE(vaciaDiarioCarpeta("."));
        }
        forzadosVistos = 0;
        observeForcing(cuentaForzado);
        const bool bien = w.appendFilled({{"RENTANUM", 7 + vez}, {"DECLANUM", 1}, {"APARTADO", "C "}, {"TEXTO", "s"}});
        w.volcado();
        l.volcado();
        observeForcing(nullptr);
        ASSERT_TRUE(bien);
        EXPECT_EQ(forzadosVistos, 1) << "save " << vez;
        w.unlock();
    }
    for (const IndexSpec& ix : kIndexes) EXPECT_EQ(checkIndex("RENTA14.DBF", ix).state, IndexState::Agrees);
}

// Record 7 appended by a program that keeps no index (the indexes behind
// the table), everything forced; a station's open rebuilds the indexes and
// the station dies before any checkpoint; the power cut keeps the log as
// last forced and each index's header as the build wrote it, its other
// pages as forced.  The build is named in the log, forced, before it
// writes, so the start rebuilds again.  Before, nothing named it: the
// header said "up to date with 7" over entries for 6.
TEST_F(IndexCrash, ARebuildIsNamedInTheLogBeforeItsPages) {
    {
        auto t = table();
        // Deletion mark, RENTANUM, DECLANUM, APARTADO, TEXTO.
        std::string rec = std::string(" ") + "  7" + "1" + "C " + "x7";
        rec.resize(std::size_t(t->recordLength()), ' ');
        ASSERT_NE(t->appendRecord(rec), 0u);
    }
    cierraDiarios();
    const std::map<std::string, std::string> antes = indicesAhora();
    muereYDejaElDiarioForzado([] {
        WorkAreas db;
        db.use(1, "RENTA14").setIndexes(kIndexes);
    });
    indicesRotos(antes);
    compruebaIndicesTrasElCorte(7);
}

// Station A changes the indexes (naming them in the log), station B makes
// the checkpoint while A stays, and A changes them again in the new epoch
// (its log record forced: reported saved); then the power cut keeps each
// index's header as written and its other pages as the checkpoint forced
// them.  The checkpoint names again, for the new epoch, the files the old
// one named while stations stay, so the start rebuilds them.  Before, the
// new epoch named none: A had named them already, and the indexes stayed
// without A's last record.
TEST_F(IndexCrash, ACheckpointWhileStationsStayNamesTheirIndexesAgain) {
    cierraDiarios();
    Station a([](int in, int out) {
        WorkAreas db;
        WorkArea& w = db.use(1, "RENTA14");
        w.setIndexes(kIndexes);
        for (int n = 7; Station::next(in); ++n) {
            if (!w.appendFilled({{"RENTANUM", n}, {"DECLANUM", 1}, {"APARTADO", "C "}, {"TEXTO", "x"}})) ::_exit(4);
            w.unlock();
            w.volcado();
            Station::answer(out, '1');
        }
    });
    Station b([](int in, int out) {
        while (Station::next(in)) Station::answer(out, vaciaDiarioCarpeta(".") ? '1' : '0');
    });
    ASSERT_EQ(a.ask("a"), '1');
    ASSERT_EQ(b.ask("k"), '1');
    const std::map<std::string, std::string> forzados = indicesAhora();
    ASSERT_EQ(a.ask("a"), '1');
    a.kill();
    b.kill();
    indicesRotos(forzados);
    compruebaIndicesTrasElCorte(8);
}

// A log that fails its checks: a torn last record (a power cut while the
// last change, never reported done, was written) ends it, the records
// before it are replayed; a record damaged before what a forcing covered
// (damaged in the middle) ends what is applied there, and a damaged header
// applies nothing: either way the log is set aside by name, the start is
// told once what was not applied, and the office goes on.
TEST_F(IndexCrash, DamagedLogIsSetAsideByNameAndATornTailEndsIt) {
    const std::vector<std::string> was = recordsNow();
    const std::string log = stationDiesAfterItsChanges();
    std::string logBytes;
    ASSERT_TRUE(readWholeFile(log, logBytes));
    cierraDiarios();
    const std::vector<std::string> did = recordsNow();
    // The records' places: from 4096 on, each on an 8-byte boundary, up to
    // the first of another epoch (what an earlier epoch left further on).
    std::vector<size_t> at;
    const auto* lb = reinterpret_cast<const std::uint8_t*>(logBytes.data());
    for (size_t p = 4096; p + 56 <= logBytes.size() && get32(lb + p) == 0x32475244 && get64(lb + p + 8) == get64(lb + 4096 + 8);) {
        at.push_back(p);
        const size_t len = get32(reinterpret_cast<const std::uint8_t*>(logBytes.data()) + p + 4);
        p = (p + len + 7) / 8 * 8;
    }
    ASSERT_GE(at.size(), 3u);
    std::string tablaAntes = slurp("RENTA14.DBF");
    setRecord(tablaAntes, 7, "");
    setRecord(tablaAntes, 3, was[2]);
    setRecord(tablaAntes, 5, was[4]);
    struct Caso {
        const char* nombre;
        size_t byte;   // the byte of the log that is damaged
        bool apartado;
        std::size_t aplicados;  // records of the table changed by the replay (3, 7, 5 in order)
        // The station's mark of its last forcing (the header page's last
        // 512 bytes): as written, gone, or caught half written (its check
        // not matching what it says).
        enum { Escrita, Ninguna, AMedias } marca;
    } casos[] = {
        {"torn last record", at.back() + 60, false, 2, Caso::Ninguna},
        {"torn last record, the mark half written", at.back() + 60, false, 2, Caso::AMedias},
        {"damaged in the middle", at[at.size() - 2] + 60, true, 1, Caso::Escrita},
        {"damaged header", 9, true, 0, Caso::Escrita},
    };
    for (const Caso& c : casos) {
        cierraDiarios();
        for (const char* f : {"DIARIO01.APA"}) std::filesystem::remove(f);
        std::string l = logBytes;
        l[c.byte] = char(l[c.byte] ^ 0x55);
        // A torn tail lies past what a forcing covered: the header's mark
        // of the last forcing before the last record, and no station's
        // mark past it that holds.
        if (!c.apartado) put64(reinterpret_cast<std::uint8_t*>(l.data()) + 152, at.back());
        bool marcada = false;
        for (size_t m = 4096 - 512; m < 4096; m += 16) {
            auto* p = reinterpret_cast<std::uint8_t*>(l.data()) + m;
            if (get64(p) == 0) continue;
            marcada = true;
            if (c.marca == Caso::Ninguna) std::fill(p, p + 16, 0);
            if (c.marca == Caso::AMedias) p[12] ^= 0x55;
        }
        EXPECT_TRUE(marcada) << c.nombre << ": the station marked its forcing";
        spit(log, l);
        spit("RENTA14.DBF", tablaAntes);
        (void)takeAvisosDiario();
        assumeBootId("otro arranque");
        const std::vector<std::string> now = recordsNow();
        assumeBootId("");
        const auto avisos = takeAvisosDiario();
        if (c.apartado) {
            ASSERT_EQ(avisos.size(), 1u) << c.nombre;
            EXPECT_NE(avisos[0].find("DIARIO01.APA"), std::string::npos) << c.nombre << ": " << avisos[0];
            // Whole within the message row, "VEA LA GUIA" and all.
            EXPECT_LE(avisos[0].size(), 75u) << c.nombre << ": " << avisos[0];
            EXPECT_TRUE(avisos[0].ends_with(" Y LA GUIA ! Pulse una tecla")) << c.nombre << ": " << avisos[0];
            EXPECT_EQ(slurp("DIARIO01.APA"), l) << c.nombre << ": the log set aside as it was";
        } else {
            EXPECT_TRUE(avisos.empty()) << c.nombre;
        }
        const std::vector<std::string> want3 = {was[2], did[2], did[2]};
        EXPECT_EQ(now[2], c.aplicados >= 1 ? did[2] : was[2]) << c.nombre;
        EXPECT_EQ(now.size(), c.aplicados >= 2 ? 7u : 6u) << c.nombre;
        EXPECT_EQ(now[4], was[4]) << c.nombre << ": the torn change is not half there";
    }
}

// While another station runs, a start does not replay the log (the
// changes of a live station are in the files it wrote); the next start
// alone in the folder does.
TEST_F(IndexCrash, OnlyAStartAloneInTheFolderReplays) {
    cierraDiarios();
    const std::vector<std::string> was = recordsNow();
    cierraDiarios();
    int listo[2];
    ASSERT_EQ(::pipe(listo), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        WorkAreas db;
        WorkArea& w = db.use(1, "RENTA14");
        w.go(3);
        if (!w.bloqueoRegistro()) ::_exit(4);
        w.replace("TEXTO", "q3");
        w.unlock();
        w.volcado();
        if (::write(listo[1], "1", 1) != 1) ::_exit(4);
        for (;;) ::pause();
    }
    char c = 0;
    ASSERT_EQ(::read(listo[0], &c, 1), 1);
    const std::string q3 = recordsNow()[2];
    ASSERT_NE(q3, was[2]);
    // The table as a power cut could leave it, the station still there.
    std::string t = slurp("RENTA14.DBF");
    setRecord(t, 3, was[2]);
    spit("RENTA14.DBF", t);
    cierraDiarios();
    EXPECT_EQ(recordsNow()[2], was[2]) << "replayed under a live station";
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    cierraDiarios();
    EXPECT_EQ(recordsNow()[2], q3) << "the next start alone did not replay";
    ::close(listo[0]);
    ::close(listo[1]);
}

}  // namespace
