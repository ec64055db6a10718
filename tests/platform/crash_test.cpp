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
#include <stdexcept>

#include "index_check.h"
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
        std::string bytes(size_t(::lseek(fds[i], 0, SEEK_END)), '\0');
        if (::pread(fds[i], bytes.data(), bytes.size(), 0) != ssize_t(bytes.size())) continue;
        const int fd = ::open((std::string(ruta) + ".FORZADO").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) continue;
        if (::write(fd, bytes.data(), bytes.size()) != ssize_t(bytes.size())) std::abort();
        ::close(fd);
    }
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
            expectSound(round, "killed");
            bool pedida = false;
            for (size_t i = 0; i < files.size(); ++i) spit(files[i], forced[i].empty() ? start[i] : forced[i]);
            for (const auto& spec : kIndexes) pedida |= checkIndex("RENTA14.DBF", spec).state == IndexState::NeedsRebuild;
            marcadas += pedida;
            for (size_t i = 0; i < files.size(); ++i) spit(files[i], forced[i].empty() ? start[i] : forced[i]);
            expectSound(round, "power cut");
        });
    observeForcing(nullptr);
    EXPECT_GE(kills, 10);
    EXPECT_GE(marcadas, 1);
    RecordProperty("kills", int(kills));
    RecordProperty("rebuilds after a power cut", int(marcadas));
}

}  // namespace
