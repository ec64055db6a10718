#include "platform/ndx.h"
#include "platform/fileio.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <vector>

namespace qdx {
namespace {

namespace fs = std::filesystem;

// Records shaped like the family items table: deletion mark, RENTANUM N3,
// DECLANUM N1, APARTADO C2, CLAVE C2.
const std::vector<FieldDesc> kItems = {
    {"RENTANUM", 'N', 1, 3, 0},
    {"DECLANUM", 'N', 4, 1, 0},
    {"APARTADO", 'C', 5, 2, 0},
    {"CLAVE", 'C', 7, 2, 0},
};

std::string item(int rentanum, int declanum, std::string_view apartado, std::string_view clave) {
    char buf[16];
    std::snprintf(buf, sizeof buf, " %3d%1d%-2.2s%-2.2s", rentanum, declanum, std::string(apartado).c_str(),
                  std::string(clave).c_str());
    return buf;
}

class NdxTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("qdx_ndx_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string path(const char* name) const { return (dir_ / name).string(); }

    // Builds an index over `records`, record numbers from 1.
    NdxFile build(const std::string& p, const KeyExpr& e, const TableSignature& sig,
                  const std::vector<std::string>& records) {
        std::size_t i = 0;
        return NdxFile::create(p, e, sig, [&](std::string_view& rec, std::uint32_t& recno) {
            if (i == records.size()) return false;
            rec = records[i];
            recno = std::uint32_t(++i);
            return true;
        });
    }

    static std::vector<std::pair<std::string, std::uint32_t>> walkForward(NdxFile& f) {
        std::vector<std::pair<std::string, std::uint32_t>> out;
        NdxCursor c;
        for (bool on = f.first(c); on; on = f.next(c)) out.emplace_back(std::string(c.key()), c.recno());
        return out;
    }
    static std::vector<std::pair<std::string, std::uint32_t>> walkBackward(NdxFile& f) {
        std::vector<std::pair<std::string, std::uint32_t>> out;
        NdxCursor c;
        for (bool on = f.last(c); on; on = f.prev(c)) out.emplace_back(std::string(c.key()), c.recno());
        return out;
    }

    fs::path dir_;
};

TEST_F(NdxTest, EqualKeysKeepRecordNumberOrderAndPrefixSeekFindsTheGroup) {
    KeyExpr e = KeyExpr::compile("str(RENTANUM,3)+str(DECLANUM,1)+APARTADO", kItems);
    TableSignature sig = TableSignature::of("RENTA14", kItems);
    // Records of two families, entered out of key order.
    std::vector<std::string> recs = {
        item(7, 1, "C1", ""), item(12, 0, "A", ""), item(7, 1, "A", ""), item(7, 0, "C1", ""),
        item(7, 1, "C1", ""), item(7, 1, "A", ""),  item(7, 1, "C1", ""),
    };
    NdxFile f = build(path("RENTA14.NDX"), e, sig, recs);
    EXPECT_EQ(f.count(), recs.size());

    std::vector<std::pair<std::string, std::uint32_t>> want = {
        {"  70C1", 4}, {"  71A ", 3}, {"  71A ", 6}, {"  71C1", 1}, {"  71C1", 5},
        {"  71C1", 7}, {" 120A ", 2},
    };
    EXPECT_EQ(walkForward(f), want);
    std::reverse(want.begin(), want.end());
    EXPECT_EQ(walkBackward(f), want);

    // The group key of family 7, declarant 1, section "C": the first of the
    // group, then walk while the key begins with it.
    NdxCursor c;
    ASSERT_EQ(f.seek(c, "  71C"), SeekResult::Found);
    std::vector<std::uint32_t> group;
    for (bool on = true; on && c.key().starts_with("  71C"); on = f.next(c)) group.push_back(c.recno());
    EXPECT_EQ(group, (std::vector<std::uint32_t>{1, 5, 7}));

    // Equal keys inserted later still take their record-number place.
    f.insert("  71A ", 4'000'000);
    f.insert("  71A ", 5);
    ASSERT_EQ(f.seek(c, "  71A"), SeekResult::Found);
    std::vector<std::uint32_t> as;
    for (bool on = true; on && c.key().starts_with("  71A"); on = f.next(c)) as.push_back(c.recno());
    EXPECT_EQ(as, (std::vector<std::uint32_t>{3, 5, 6, 4'000'000}));
    f.verify();
}

TEST_F(NdxTest, SeekThatMissesEndsAtEofOrOnTheNextGreaterKey) {
    KeyExpr e = KeyExpr::compile("CLAVE", kItems);
    TableSignature sig = TableSignature::of("RENTEXTO", kItems);
    NdxFile f = build(path("T.NDX"), e, sig, {item(0, 0, "", "BB"), item(0, 0, "", "DD")});
    struct Case {
        const char* key;
        bool soft;
        SeekResult result;
        bool onEntry;
        std::uint32_t recno;
    };
    const Case cases[] = {
        {"B", false, SeekResult::Found, true, 1},    {"BB", false, SeekResult::Found, true, 1},
        {"C", false, SeekResult::NotFound, false, 0}, {"C", true, SeekResult::NotFound, true, 2},
        {"A", true, SeekResult::NotFound, true, 1},  {"E", true, SeekResult::NotFound, false, 0},
        {"BC", true, SeekResult::NotFound, true, 2}, {"", false, SeekResult::Found, true, 1},
    };
    for (const Case& k : cases) {
        NdxCursor c;
        EXPECT_EQ(f.seek(c, k.key, k.soft), k.result) << k.key;
        EXPECT_EQ(c.onEntry(), k.onEntry) << k.key;
        if (k.onEntry) EXPECT_EQ(c.recno(), k.recno) << k.key;
        else EXPECT_TRUE(c.eof()) << k.key;
    }
    // Walking off either end, and back.
    NdxCursor c;
    ASSERT_TRUE(f.last(c));
    EXPECT_FALSE(f.next(c));
    EXPECT_TRUE(c.eof());
    ASSERT_TRUE(f.prev(c));
    EXPECT_EQ(c.recno(), 2u);
    ASSERT_TRUE(f.prev(c));
    EXPECT_FALSE(f.prev(c));
    EXPECT_TRUE(c.bof());
    ASSERT_TRUE(f.next(c));
    EXPECT_EQ(c.recno(), 1u);
}

TEST_F(NdxTest, NumericIndexOrdersByValue) {
    std::vector<FieldDesc> fields = {{"RENTANUM", 'N', 1, 4, 0}};
    KeyExpr e = KeyExpr::compile("RENTANUM", fields);
    ASSERT_EQ(e.type(), KeyType::Numeric);
    NdxFile f = build(path("LISTA14.NDX"), e, TableSignature::of("LISTA14", fields),
                      {"  100", "    9", "   -3", "   10", "    9", "     "});
    std::vector<std::uint32_t> order;
    for (auto& [k, r] : walkForward(f)) order.push_back(r);
    EXPECT_EQ(order, (std::vector<std::uint32_t>{3, 6, 2, 5, 4, 1}));  // -3, 0, 9, 9, 10, 100
    NdxCursor c;
    ASSERT_EQ(f.seek(c, e.numericKey(Num(9))), SeekResult::Found);
    EXPECT_EQ(c.recno(), 2u);
    EXPECT_EQ(f.seek(c, e.numericKey(Num(11))), SeekResult::NotFound);
    ASSERT_TRUE(f.last(c));
    EXPECT_EQ(e.numericValue(c.key()), Num(100));
}

TEST_F(NdxTest, KeyLongerThanTheWidthIsRefused) {
    KeyExpr e = KeyExpr::compile("str(RENTANUM,3)+CLAVE", kItems);
    NdxFile f = build(path("T.NDX"), e, TableSignature::of("T", kItems), {item(1, 0, "", "AA")});
    EXPECT_THROW(
        {
            try {
                f.insert("  1AAX", 2);
            } catch (const NdxError& err) {
                EXPECT_EQ(err.code(), NdxErrc::KeyTooLong);
                throw;
            }
        },
        NdxError);
    NdxCursor c;
    EXPECT_THROW(f.seek(c, "  1AAX"), NdxError);
    EXPECT_EQ(f.count(), 1u);
    // A shorter key is padded with blanks.
    f.insert("  2", 3);
    ASSERT_EQ(f.seek(c, "  2  "), SeekResult::Found);
    EXPECT_EQ(c.recno(), 3u);
}

// Random inserts, removals, replacements and seeks, checked step by step
// against an ordered set.  The wide key gives small pages, so the tree
// splits, grows several levels and shrinks again.
TEST_F(NdxTest, MatchesAnOrderedSetOverRandomOperations) {
    std::vector<FieldDesc> fields = {{"TEXTO", 'C', 1, 200, 0}};
    KeyExpr e = KeyExpr::compile("TEXTO", fields);
    NdxFile f = NdxFile::create(path("P.NDX"), e, TableSignature::of("P", fields),
                                [](std::string_view&, std::uint32_t&) { return false; }, 16);
    using Entry = std::pair<std::string, std::uint32_t>;
    std::set<Entry> model;
    std::mt19937 rng(20140531);
    auto pad = [](std::string s) {
        s.resize(200, ' ');
        return s;
    };
    auto randomKey = [&] {
        std::string k;
        int n = 1 + int(rng() % 3);
        for (int i = 0; i < n; ++i) k.push_back(char('A' + rng() % 6));
        return k;
    };
    auto randomExisting = [&]() -> Entry {
        auto it = model.begin();
        std::advance(it, rng() % model.size());
        return *it;
    };
    auto checkAll = [&] {
        std::vector<Entry> want(model.begin(), model.end());
        ASSERT_EQ(walkForward(f), want);
        std::reverse(want.begin(), want.end());
        ASSERT_EQ(walkBackward(f), want);
        ASSERT_EQ(f.count(), model.size());
        f.verify();
    };
    for (int step = 0; step < 12000; ++step) {
        unsigned op = rng() % 10;
        bool growing = (step / 3000) % 2 == 0;  // grow, shrink, grow, shrink
        if (op < (growing ? 6u : 2u) || model.empty()) {
            std::string k = randomKey();
            std::uint32_t r = 1 + rng() % 5000;
            f.insert(k, r);
            model.insert({pad(k), r});
        } else if (op < 8) {
            Entry x = rng() % 4 == 0 ? Entry{pad(randomKey()), 1 + std::uint32_t(rng() % 5000)}
                                     : randomExisting();
            EXPECT_EQ(f.remove(x.first, x.second), model.erase(x) == 1);
        } else if (op < 9) {
            Entry x = randomExisting();
            std::string k = randomKey();
            f.replace(x.first, k, x.second);
            model.erase(x);
            model.insert({pad(k), x.second});
        } else {
            std::string p = randomKey();
            NdxCursor c;
            bool soft = rng() % 2;
            SeekResult r = f.seek(c, p, soft);
            auto it = model.lower_bound({p, 0});
            bool found = it != model.end() && it->first.starts_with(p);
            ASSERT_EQ(r == SeekResult::Found, found) << p;
            if (found || (soft && it != model.end())) {
                ASSERT_TRUE(c.onEntry());
                ASSERT_EQ(std::string(c.key()), it->first);
                ASSERT_EQ(c.recno(), it->second);
                // Step on from there.
                if (f.next(c)) {
                    ++it;
                    ASSERT_NE(it, model.end());
                    ASSERT_EQ(c.recno(), it->second);
                }
            } else {
                ASSERT_TRUE(c.eof());
            }
        }
        if (step % 1500 == 1499) checkAll();
    }
    checkAll();
    // Removing everything leaves an empty, sound index.
    for (const Entry& x : std::vector<Entry>(model.begin(), model.end())) ASSERT_TRUE(f.remove(x.first, x.second));
    model.clear();
    checkAll();
    NdxCursor c;
    EXPECT_FALSE(f.first(c));
    EXPECT_TRUE(c.eof());
}

// An index that grows far beyond the size it had when a station first
// wrote it (past the pages that station's writes reach without the file
// growing): every page written by one station is read right by another,
// and the other's writes into the grown file by the first.
TEST_F(NdxTest, IndexGrownByOneStationIsReadAndWrittenRightByAnother) {
    std::vector<FieldDesc> fields = {{"TEXTO", 'C', 1, 200, 0}};
    KeyExpr e = KeyExpr::compile("TEXTO", fields);
    TableSignature sig = TableSignature::of("P", fields);
    NdxFile a = NdxFile::create(path("P.NDX"), e, sig, [](std::string_view&, std::uint32_t&) { return false; });
    NdxFile b = NdxFile::open(path("P.NDX"), e, sig);
    using Entry = std::pair<std::string, std::uint32_t>;
    std::vector<Entry> want;
    auto key = [](int i) {
        std::string k = "K" + std::to_string(100000 + i);
        k.resize(200, ' ');
        return k;
    };
    // Keys in order fill each leaf whole: about 19 a page, 400 pages.
    for (int i = 0; i < 7600; ++i) {
        a.insert(key(2 * i), std::uint32_t(i + 1));
        want.emplace_back(key(2 * i), i + 1);
    }
    EXPECT_GT(fs::file_size(path("P.NDX")), std::uintmax_t{400} * 4096);
    ASSERT_EQ(walkForward(b), want);
    b.verify();
    for (int i = 0; i < 7600; i += 97) {
        b.insert(key(2 * i + 1), std::uint32_t(9000 + i));
        want.emplace_back(key(2 * i + 1), 9000 + i);
    }
    std::sort(want.begin(), want.end());
    ASSERT_EQ(walkForward(a), want);
    a.verify();
    EXPECT_EQ(a.count(), want.size());
}

TEST_F(NdxTest, CursorFindsItsWayAfterAnotherHandleChangesTheIndex) {
    KeyExpr e = KeyExpr::compile("CLAVE", kItems);
    TableSignature sig = TableSignature::of("T", kItems);
    std::vector<std::string> recs;
    for (int i = 0; i < 3000; ++i) recs.push_back(item(0, 0, "", std::string(1, char('A' + i % 20)) + "x"));
    NdxFile a = build(path("T.NDX"), e, sig, recs);
    NdxFile b = NdxFile::open(path("T.NDX"), e, sig);

    NdxCursor c;
    ASSERT_EQ(a.seek(c, "Cx"), SeekResult::Found);
    std::uint32_t here = c.recno();
    ASSERT_TRUE(a.next(c));
    std::uint32_t after = c.recno();
    ASSERT_TRUE(a.prev(c));
    ASSERT_EQ(c.recno(), here);

    // The other handle removes the entry the cursor stands on and adds one
    // just after it.
    ASSERT_LT(here + 1, after);
    std::uint64_t before = a.changeCounter();
    ASSERT_TRUE(b.remove("Cx", here));
    b.insert("Cx", here + 1);  // between the removed entry and the next one
    EXPECT_GT(a.changeCounter(), before);
    ASSERT_TRUE(a.next(c));
    EXPECT_EQ(c.recno(), here + 1);
    ASSERT_TRUE(a.next(c));
    EXPECT_EQ(c.recno(), after);
    // And backwards from an entry that another handle removed.
    ASSERT_TRUE(b.remove("Cx", after));
    ASSERT_TRUE(a.prev(c));
    EXPECT_EQ(c.recno(), here + 1);
    a.verify();
}

TEST_F(NdxTest, HeaderThatDoesNotMatchNeedsRebuild) {
    KeyExpr e = KeyExpr::compile("str(RENTANUM,3)+str(DECLANUM,1)+APARTADO", kItems);
    TableSignature sig = TableSignature::of("RENTA14", kItems);
    std::string p = path("RENTA14.NDX");
    build(p, e, sig, {item(1, 0, "A", "")});
    EXPECT_NO_THROW(NdxFile::open(p, KeyExpr::compile("STR(rentanum, 3) + STR(declanum,1)+apartado", kItems),
                                  TableSignature::of("renta14", kItems)));

    std::vector<FieldDesc> otherLayout = kItems;
    otherLayout[2].length = 3;
    struct Case {
        const char* what;
        KeyExpr expr;
        TableSignature sig;
    };
    const Case cases[] = {
        {"another key", KeyExpr::compile("str(RENTANUM,3)+APARTADO+str(DECLANUM,1)", kItems), sig},
        {"another table", e, TableSignature::of("LISTA14", kItems)},
        {"another layout", e, TableSignature::of("RENTA14", otherLayout)},
    };
    for (const Case& c : cases) {
        try {
            NdxFile::open(p, c.expr, c.sig);
            ADD_FAILURE() << c.what << " opened";
        } catch (const NdxError& err) {
            EXPECT_EQ(err.code(), NdxErrc::NeedsRebuild) << c.what;
        }
    }

    // Damage to the header bytes, and a truncated file.
    auto damaged = [&](std::size_t offset, bool truncate) {
        std::string q = path("COPY.NDX");
        fs::copy_file(p, q, fs::copy_options::overwrite_existing);
        if (truncate) {
            fs::resize_file(q, offset);
        } else {
            std::fstream s(q, std::ios::in | std::ios::out | std::ios::binary);
            s.seekp(std::streamoff(offset));
            s.put('\x7F');
        }
        try {
            NdxFile::open(q, e, sig);
            return false;
        } catch (const NdxError& err) {
            return err.code() == NdxErrc::NeedsRebuild;
        }
    };
    EXPECT_TRUE(damaged(5, false));     // magic
    EXPECT_TRUE(damaged(12, false));    // version
    EXPECT_TRUE(damaged(25, false));    // root
    EXPECT_TRUE(damaged(90, false));    // expression text
    EXPECT_TRUE(damaged(100, true));    // cut inside the header
    EXPECT_TRUE(damaged(4096, true));   // pages gone

    try {
        NdxFile::open(path("NADA.NDX"), e, sig);
        ADD_FAILURE() << "missing file opened";
    } catch (const NdxError& err) {
        EXPECT_EQ(err.code(), NdxErrc::Missing);
    }
}

TEST_F(NdxTest, DamagedPageMetDuringAWalkAsksForRebuild) {
    KeyExpr e = KeyExpr::compile("str(RENTANUM,3)+CLAVE", kItems);
    TableSignature sig = TableSignature::of("T", kItems);
    std::vector<std::string> recs;
    for (int i = 0; i < 5000; ++i) recs.push_back(item(i % 997, 0, "", "ZZ"));
    std::string p = path("T.NDX");
    { build(p, e, sig, recs); }
    {
        std::fstream s(p, std::ios::in | std::ios::out | std::ios::binary);
        s.seekp(3 * 4096 + 200);  // inside the third leaf
        s.put('\x01');
    }
    NdxFile f = NdxFile::open(p, e, sig);
    auto code = [&](auto&& op) {
        try {
            op();
        } catch (const NdxError& err) {
            return err.code();
        }
        return NdxErrc::Io;  // stands for "no error" here
    };
    EXPECT_EQ(code([&] { walkForward(f); }), NdxErrc::NeedsRebuild);
    EXPECT_EQ(code([&] { f.verify(); }), NdxErrc::NeedsRebuild);
    // Rebuilt, it is sound again; the stale handle sees the new index.
    NdxFile g = build(p, e, sig, recs);
    g.verify();
    EXPECT_EQ(walkForward(f).size(), recs.size());
}

// Another program cuts the index short while a station has it open and
// its pages in memory: the next seek asks for a rebuild (and the process
// stays up), whether the header is read through a mapping or a read; the
// rebuilt file is seen again.  A second seek after the cut must not take
// the cached tree for current either.
TEST_F(NdxTest, IndexCutShortWhileOpenAsksForRebuildAtTheNextSeek) {
    KeyExpr e = KeyExpr::compile("str(RENTANUM,3)+CLAVE", kItems);
    TableSignature sig = TableSignature::of("T", kItems);
    std::vector<std::string> recs;
    for (int i = 0; i < 3000; ++i) recs.push_back(item(i % 997, 0, "", "ZZ"));
    const std::uintmax_t cuts[] = {0, 100};
    for (std::uintmax_t cut : cuts) {
        SCOPED_TRACE(cut);
        std::string p = path("T.NDX");
        { build(p, e, sig, recs); }
        NdxFile f = NdxFile::open(p, e, sig);
        NdxCursor c;
        ASSERT_EQ(f.seek(c, "  5"), SeekResult::Found);
        ASSERT_EQ(f.seek(c, "  7"), SeekResult::Found);  // the cached, unlocked way
        fs::resize_file(p, cut);
        for (int again = 0; again < 2; ++again) {
            try {
                f.seek(c, "  5");
                ADD_FAILURE() << "a seek on a cut index answered";
            } catch (const NdxError& err) {
                EXPECT_EQ(err.code(), NdxErrc::NeedsRebuild);
            }
        }
        NdxFile g = build(p, e, sig, recs);
        EXPECT_EQ(f.seek(c, "  5"), SeekResult::Found);
        EXPECT_EQ(c.recno(), 6u);
    }
}

// A build orders entries of every short width by key bytes, then record
// number, whatever bytes differ (high bytes of large record numbers, key
// bytes above 0x7F, a byte that is the same in every entry): it walks as an
// ordered set of the same entries does, a record number given twice kept
// once.
TEST_F(NdxTest, BuildOrdersShortEntriesAsTheirBytes) {
    std::mt19937 rng(715);
    for (std::size_t width : {1u, 4u, 8u, 12u}) {
        SCOPED_TRACE(width);
        std::vector<FieldDesc> fields = {{"K", 'C', 1, width, 0}};
        KeyExpr e = KeyExpr::compile("K", fields);
        std::vector<std::pair<std::string, std::uint32_t>> given;
        for (int i = 0; i < 3000; ++i) {
            std::string rec = " ";
            for (std::size_t b = 0; b < width; ++b)
                rec.push_back(b == 0 ? 'Q' : char(rng() % 2 ? 0xC0 + rng() % 4 : 'A' + rng() % 3));
            const std::uint32_t recno = i % 7 == 0 ? std::uint32_t(i + 1) : 1 + std::uint32_t(rng() % 0x7FFFFFFFu);
            given.emplace_back(rec, recno);
        }
        given.push_back(given[10]);  // the same entry twice
        std::set<std::pair<std::string, std::uint32_t>> model;
        for (const auto& [rec, recno] : given) model.emplace(rec.substr(1), recno);
        std::size_t i = 0;
        NdxFile f = NdxFile::create(path("W.NDX"), e, TableSignature::of("W", fields),
                                    [&](std::string_view& rec, std::uint32_t& recno) {
                                        if (i == given.size()) return false;
                                        rec = given[i].first;
                                        recno = given[i].second;
                                        ++i;
                                        return true;
                                    });
        f.verify();
        const std::vector<std::pair<std::string, std::uint32_t>> ordered(model.begin(), model.end());
        EXPECT_EQ(walkForward(f), ordered);
    }
}

// A station dies while it rebuilds the index: every station then hears
// that the index needs rebuilding, rather than reading half a tree.
TEST_F(NdxTest, WriterKilledHalfWayLeavesAnIndexThatAsksForRebuild) {
    KeyExpr e = KeyExpr::compile("CLAVE", kItems);
    TableSignature sig = TableSignature::of("T", kItems);
    std::string p = path("T.NDX");
    build(p, e, sig, {item(0, 0, "", "AA")});
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        std::string rec = item(0, 0, "", "BB");
        std::uint32_t n = 0;
        NdxFile::create(p, e, sig, [&](std::string_view& r, std::uint32_t& recno) {
            if (++n == 50) ::raise(SIGKILL);
            r = rec;
            recno = n;
            return true;
        });
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    try {
        NdxFile::open(p, e, sig);
        ADD_FAILURE() << "half-written index opened";
    } catch (const NdxError& err) {
        EXPECT_EQ(err.code(), NdxErrc::NeedsRebuild);
    }
    NdxFile f = build(p, e, sig, {item(0, 0, "", "AA")});
    EXPECT_EQ(f.count(), 1u);
}

// A station's update mark ("update in progress"): while the station is
// there its mark is work under way, and opens and other stations' writes go
// on; when the station is gone, or gave the update up, with its mark set,
// every open and every write asks for a rebuild, which clears the mark.
TEST_F(NdxTest, UpdateMarkLeftByAStationThatIsGoneAsksForRebuild) {
    KeyExpr e = KeyExpr::compile("CLAVE", kItems);
    TableSignature sig = TableSignature::of("T", kItems);
    std::string p = path("T.NDX");
    std::vector<std::string> recs = {item(0, 0, "", "AA"), item(0, 0, "", "BB")};
    build(p, e, sig, recs);
    auto opens = [&] {
        try {
            NdxFile::open(p, e, sig);
            return true;
        } catch (const NdxError& err) {
            EXPECT_EQ(err.code(), NdxErrc::NeedsRebuild);
            return false;
        }
    };
    auto gone = [&] {  // another process marks and ends
        pid_t pid = ::fork();
        if (pid == 0) {
            NdxFile f = NdxFile::open(p, e, sig);
            f.beginUpdate();
            ::_exit(f.updating() ? 0 : 1);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    };
    struct Case {
        const char* what;
        std::function<void(NdxFile& mine)> act;
        bool sound;
    };
    const Case cases[] = {
        {"marked by a live handle", [](NdxFile& m) { m.beginUpdate(); }, true},
        {"moved and cleared", [](NdxFile& m) { m.beginUpdate(); m.replace("AA", "AZ", 1); }, true},
        {"cleared without a move", [](NdxFile& m) { m.beginUpdate(); m.endUpdate(); }, true},
        {"given up", [](NdxFile& m) { m.beginUpdate(); m.abandonUpdate(); }, false},
        {"process gone", [&](NdxFile&) { gone(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NdxFile mine = NdxFile::open(p, e, sig);
        NdxFile other = NdxFile::open(p, e, sig);
        c.act(mine);
        EXPECT_EQ(opens(), c.sound);
        try {
            other.insert("CC", 3);
            EXPECT_TRUE(c.sound);
            other.remove("CC", 3);
        } catch (const NdxError& err) {
            EXPECT_FALSE(c.sound);
            EXPECT_EQ(err.code(), NdxErrc::NeedsRebuild);
        }
        // A rebuild answers a mark that is gone and keeps one at work.
        std::size_t i = 0;
        other.rebuild([&](std::string_view& rec, std::uint32_t& recno) {
            if (i == recs.size()) return false;
            rec = recs[i];
            recno = std::uint32_t(++i);
            return true;
        });
        EXPECT_TRUE(opens());
        EXPECT_EQ(other.count(), 2u);
        if (mine.updating()) {
            mine.endUpdate();
            EXPECT_TRUE(opens());
        }
    }
}

// The table count an index is up to date with: the highest record number
// it was built from, then each appended record entered in turn.  An append
// that finds records before it missing asks for a rebuild.
// Whether this process maps `file` shared and writable (/proc/self/maps).
bool mappedWritable(const std::string& file) {
    std::ifstream maps("/proc/self/maps");
    const std::string nombre = fs::canonical(file).string();
    for (std::string line; std::getline(maps, line);)
        if (line.find(" rw-s ") != std::string::npos && line.size() >= nombre.size() &&
            line.compare(line.size() - nombre.size(), nombre.size(), nombre) == 0)
            return true;
    return false;
}

// Index pages are stored through a writable mapping of the file only where
// they are made of whole system pages: with a larger system page a new
// page past the end would be stored where the growing file does not keep
// it.  There every write goes by pwrite, and the index holds every entry.
TEST_F(NdxTest, MappedWritesOnlyWhereTheSystemPageDividesTheIndexPage) {
    if (systemPageSize() != 4096) GTEST_SKIP() << "a system page of " << systemPageSize();
    KeyExpr e = KeyExpr::compile("str(RENTANUM,3)+str(DECLANUM,1)+APARTADO+CLAVE", kItems);
    TableSignature sig = TableSignature::of("T", kItems);
    struct Case {
        std::size_t page;
        bool mapped;
    };
    for (const Case c : {Case{0, true}, Case{16384, false}, Case{65536, false}, Case{2048, true}}) {
        SCOPED_TRACE(c.page);
        assumePageSize(c.page);
        const std::string p = path("P.NDX");
        fs::remove(p);
        {
            NdxFile f = build(p, e, sig, {item(1, 1, "A", "00")});
            // Enough entries for new pages at the file's end, split after split.
            for (int i = 2; i <= 3000; ++i) f.insert(f.keyOf(item(i % 997, i % 10, "A", std::to_string(i % 89))), std::uint32_t(i));
            EXPECT_EQ(mappedWritable(p), c.mapped);
        }
        assumePageSize(0);
        NdxFile g = NdxFile::open(p, e, sig);
        EXPECT_NO_THROW(g.verify());
        EXPECT_EQ(g.count(), 3000u);
    }
    assumePageSize(0);
}

// A change whose first write is refused (a disk error) has put nothing in
// the file: the index stays as it was, unmarked, and no station rebuilds
// it.  (It used to be marked, and every station rebuilt it.)  A change
// refused after a write of it reached the file is marked.
TEST_F(NdxTest, ChangeFailedBeforeItWroteLeavesTheIndexUnmarked) {
    KeyExpr e = KeyExpr::compile("str(RENTANUM,3)+str(DECLANUM,1)+APARTADO", kItems);
    TableSignature sig = TableSignature::of("T", kItems);
    std::vector<std::string> recs;
    for (int i = 1; i <= 50; ++i) recs.push_back(item(i, 1, "A", ""));
    // Through the mapping of a local disk, and by pwrite as on a network
    // folder.
    for (const bool red : {false, true}) {
        SCOPED_TRACE(red ? "network folder" : "local disk");
        assumeNetworkFiles(red);
        const std::string p = path(red ? "R.NDX" : "L.NDX");
        NdxFile f = build(p, e, sig, recs);
        const std::uint64_t antes = f.changeCounter();
        // Every change of one entry begins with the header's mark, at offset 0.
        failNextWriteAt(0);
        EXPECT_THROW(f.insert(f.keyOf(item(77, 1, "B", "")), 51), NdxError);
        failNextWriteAt(-1);
        {
            NdxFile otro = NdxFile::open(p, e, sig);  // no NeedsRebuild
            EXPECT_EQ(otro.changeCounter(), antes);
            EXPECT_EQ(otro.count(), 50u);
            NdxCursor c;
            EXPECT_EQ(otro.seek(c, " 77"), SeekResult::NotFound);
        }
        f.insert(f.keyOf(item(77, 1, "B", "")), 51);
        EXPECT_EQ(f.count(), 51u);
        // The mark written, the page refused: half done, marked.
        failNextWriteAt(off_t(4096));
        bool refused = false;
        for (int i = 0; i < 64 && !refused; ++i) {
            try {
                f.insert(f.keyOf(item(200 + i, 2, "C", "")), std::uint32_t(52 + i));
            } catch (const NdxError&) {
                refused = true;
            }
        }
        failNextWriteAt(-1);
        EXPECT_TRUE(refused) << "no change wrote page 1";
        if (!refused) continue;
        try {
            NdxFile::open(p, e, sig);
            ADD_FAILURE() << "an index left half written opened";
        } catch (const NdxError& err) {
            EXPECT_EQ(err.code(), NdxErrc::NeedsRebuild);
        }
    }
    assumeNetworkFiles(false);
}

TEST_F(NdxTest, TableCountFollowsAppendsEnteredInTurn) {
    KeyExpr e = KeyExpr::compile("CLAVE", kItems);
    TableSignature sig = TableSignature::of("T", kItems);
    NdxFile f = build(path("T.NDX"), e, sig, {item(0, 0, "", "AA"), item(0, 0, "", "BB"), item(0, 0, "", "CC")});
    NdxFile other = NdxFile::open(path("T.NDX"), e, sig);
    EXPECT_EQ(f.tableCount(), 3u);
    struct Step {
        std::uint32_t recno;
        bool appended;
        std::uint64_t count;
        bool needsRebuild;
    };
    const Step steps[] = {
        {4, true, 4, false},   // the next one
        {4, true, 4, false},   // entered again: no change
        {3, true, 4, false},   // a number the count has passed
        {6, false, 4, false},  // a plain insert is not an append
        {6, true, 4, true},    // 5 is missing
    };
    for (const Step& s : steps) {
        SCOPED_TRACE("record " + std::to_string(s.recno));
        try {
            if (s.appended) f.insertAppended("DD", s.recno);
            else f.insert("DD", s.recno);
            EXPECT_FALSE(s.needsRebuild);
        } catch (const NdxError& err) {
            EXPECT_TRUE(s.needsRebuild);
            EXPECT_EQ(err.code(), NdxErrc::NeedsRebuild);
        }
        EXPECT_EQ(other.tableCount(), s.count);
    }
    EXPECT_EQ(f.count(), 6u);  // the three built, DD under 4, 3 and 6
}

// Two stations: one waits on a seek position, the other inserts; the
// first one's next seek and next step see the insert at once.
TEST_F(NdxTest, AnotherProcessSeesAnInsertAtItsNextSeek) {
    KeyExpr e = KeyExpr::compile("str(RENTANUM,3)+str(DECLANUM,1)+APARTADO", kItems);
    TableSignature sig = TableSignature::of("RENTA14", kItems);
    std::string p = path("RENTA14.NDX");
    std::vector<std::string> recs;
    for (int i = 1; i <= 2000; ++i) recs.push_back(item(i % 400, i % 3, "A", ""));
    build(p, e, sig, recs);

    int toChild[2], toParent[2];
    ASSERT_EQ(::pipe(toChild), 0);
    ASSERT_EQ(::pipe(toParent), 0);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        int fails = 0;
        NdxFile f = NdxFile::open(p, e, sig);
        NdxCursor c;
        if (f.seek(c, "  71C1") != SeekResult::NotFound) ++fails;
        NdxCursor before;  // stands on the last entry before the new one
        if (f.seek(before, "  71A") != SeekResult::Found) ++fails;
        while (f.next(before) && before.key().starts_with("  71A")) {
        }
        f.prev(before);
        char go;
        if (::write(toParent[1], "r", 1) != 1 || ::read(toChild[0], &go, 1) != 1) ++fails;
        if (f.seek(c, "  71C1") != SeekResult::Found || c.recno() != 9999) ++fails;
        if (!f.next(before) || before.recno() != 9999) ++fails;
        ::_exit(fails);
    }
    char ready;
    ASSERT_EQ(::read(toParent[0], &ready, 1), 1);
    {
        NdxFile f = NdxFile::open(p, e, sig);
        f.insertRecord(item(7, 1, "C1", ""), 9999);
    }
    ASSERT_EQ(::write(toChild[1], "g", 1), 1);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    for (int fd : {toChild[0], toChild[1], toParent[0], toParent[1]}) ::close(fd);
}

// A group read gives exactly what a seek and steps while the key holds
// give: groups inside one leaf and across several, the first and last
// groups, the whole index, and prefixes nothing has.
TEST_F(NdxTest, CollectGivesWhatASeekAndItsStepsFind) {
    KeyExpr e = KeyExpr::compile("str(RENTANUM,3)+str(DECLANUM,1)+APARTADO", kItems);
    TableSignature sig = TableSignature::of("RENTA14", kItems);
    std::vector<std::string> recs;
    std::mt19937 rng(3);
    for (int i = 0; i < 6000; ++i) recs.push_back(item(int(rng() % 12), int(rng() % 4), i % 7 ? "A " : "C1", ""));
    recs.push_back(item(999, 9, "ZZ", ""));
    NdxFile f = build(path("R.NDX"), e, sig, recs);
    // Group 7's 500 entries span more than one leaf (about 400 to a leaf).
    auto bySteps = [&](const std::string& prefix) {
        std::vector<std::uint32_t> out;
        NdxCursor c;
        if (f.seek(c, prefix) != SeekResult::Found) return out;
        do out.push_back(c.recno());
        while (f.next(c) && c.key().starts_with(prefix));
        return out;
    };
    const std::string cases[] = {"  7",  "  71", "  71C1", " 11",  "  0", "  00A ",
                                 "9999", "  7 ", " 12",    "9",    "",    " 113"};
    for (const std::string& prefix : cases) {
        SCOPED_TRACE("prefix \"" + prefix + "\"");
        std::vector<std::uint32_t> got;
        std::string keys;
        std::size_t n = f.collect(prefix, got, &keys);
        EXPECT_EQ(n, got.size());
        EXPECT_EQ(got, bySteps(prefix));
        if (prefix.empty()) {
            EXPECT_EQ(n, recs.size());
        }
        ASSERT_EQ(keys.size(), n * f.keyWidth());
        for (std::size_t i = 0; i < n; ++i) {
            EXPECT_EQ(keys.substr(i * f.keyWidth(), f.keyWidth()), f.keyOf(recs[got[i] - 1]));
            const std::size_t w = f.keyWidth();
            if (i > 0 && keys.compare(i * w, w, keys, (i - 1) * w, w) == 0) {
                EXPECT_LT(got[i - 1], got[i]);  // equal keys in record order
            }
        }
    }
    std::vector<std::uint32_t> none;
    EXPECT_GT(f.collect("  7", none), 450u);
    EXPECT_THROW(f.collect("  71A  ", none), NdxError);
}

// A handle that has the pages of a group in memory must not trust them
// once another handle (another station) has changed the index, even when
// the change leaves the tree's shape as it was: removing, putting back
// under another key, and a rebuild with other contents.
TEST_F(NdxTest, CachedPagesAreDroppedWhenAnotherHandleWrites) {
    KeyExpr e = KeyExpr::compile("str(RENTANUM,3)+str(DECLANUM,1)+APARTADO", kItems);
    TableSignature sig = TableSignature::of("RENTA14", kItems);
    std::vector<std::string> recs;
    for (int i = 0; i < 3000; ++i) recs.push_back(item(i % 300, 1, "A ", ""));
    NdxFile a = build(path("R.NDX"), e, sig, recs);
    NdxFile b = NdxFile::open(path("R.NDX"), e, sig);
    std::vector<std::uint32_t> got;
    NdxCursor c;
    // Read twice, so that the second read runs on cached pages.
    for (int k = 0; k < 2; ++k) {
        ASSERT_EQ(a.collect(" 711", got), 10u);
        ASSERT_EQ(a.seek(c, " 711A"), SeekResult::Found);
        ASSERT_EQ(c.recno(), 72u);
    }
    ASSERT_TRUE(b.remove(a.keyOf(recs[71]), 72));
    EXPECT_EQ(a.collect(" 711", got), 9u);
    ASSERT_EQ(a.seek(c, " 711A"), SeekResult::Found);
    EXPECT_EQ(c.recno(), 372u);
    b.insert(" 711B ", 72);
    ASSERT_EQ(a.collect(" 711", got), 10u);
    EXPECT_EQ(got.back(), 72u);
    EXPECT_EQ(a.seek(c, " 711B"), SeekResult::Found);
    EXPECT_EQ(a.count(), 3000u);

    // A rebuild with other contents, pages at the same places.
    std::vector<std::string> other = recs;
    for (auto& r : other) r = item(0, 2, "B ", "");
    build(path("R.NDX"), e, sig, other);
    EXPECT_EQ(a.collect(" 711", got), 0u);
    EXPECT_EQ(a.seek(c, " 711"), SeekResult::NotFound);
    EXPECT_EQ(a.collect("  02B", got), 3000u);
    a.verify();
}

// One station inserts entries of one key in record order while another
// reads the group over and over: every read must be the tree as it stood
// at some moment (the records 1..k, nothing missing, nothing twice), even
// while leaves split under it.
TEST_F(NdxTest, GroupReadsDuringAnotherProcessesInsertsAreWholeSnapshots) {
    KeyExpr e = KeyExpr::compile("str(RENTANUM,3)+str(DECLANUM,1)+APARTADO", kItems);
    TableSignature sig = TableSignature::of("RENTA14", kItems);
    std::string p = path("R.NDX");
    std::vector<std::string> recs;
    for (int i = 0; i < 2000; ++i) recs.push_back(item(i % 500 + 100, 1, "A ", ""));
    build(p, e, sig, recs);
    constexpr std::uint32_t kInserts = 1500;
    int toParent[2];
    ASSERT_EQ(::pipe(toParent), 0);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        NdxFile f = NdxFile::open(p, e, sig);
        if (::write(toParent[1], "r", 1) != 1) ::_exit(3);
        for (std::uint32_t r = 1; r <= kInserts; ++r) {
            f.insert("  51A ", 10000 + r);
            if (r % 3 == 0) f.insert(" 3" + std::to_string(r % 10) + "1A ", 20000 + r);  // other leaves too
        }
        ::_exit(0);
    }
    char ready;
    ASSERT_EQ(::read(toParent[0], &ready, 1), 1);
    NdxFile f = NdxFile::open(p, e, sig);
    std::vector<std::uint32_t> got;
    std::size_t reads = 0, faults = 0, last = 0;
    int status = 0;
    for (bool done = false; !done;) {
        done = ::waitpid(pid, &status, WNOHANG) == pid;
        f.collect("  51", got);
        ++reads;
        bool whole = got.size() >= last;
        for (std::size_t i = 0; i < got.size(); ++i) whole = whole && got[i] == 10001 + i;
        if (!whole) ++faults;
        last = got.size();
    }
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(faults, 0u) << "in " << reads << " reads";
    EXPECT_EQ(f.collect("  51", got), kInserts);
    f.verify();
    ::close(toParent[0]);
    ::close(toParent[1]);
}

// Several stations insert and walk at once: the write lock keeps every
// entry and the tree stays sound.
TEST_F(NdxTest, ConcurrentWritersLoseNothing) {
    KeyExpr e = KeyExpr::compile("str(RENTANUM,3)+CLAVE", kItems);
    TableSignature sig = TableSignature::of("T", kItems);
    std::string p = path("T.NDX");
    build(p, e, sig, {});
    constexpr int kStations = 3, kEach = 400;
    std::vector<pid_t> pids;
    for (int s = 0; s < kStations; ++s) {
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            int fails = 0;
            try {
                NdxFile f = NdxFile::open(p, e, sig);
                std::mt19937 rng{static_cast<unsigned>(s)};
                NdxCursor c;
                for (int i = 0; i < kEach; ++i) {
                    f.insertRecord(item(int(rng() % 50), 0, "", "K" + std::to_string(s)),
                                   std::uint32_t(s * kEach + i + 1));
                    if (i % 10 == 0) {
                        f.seek(c, f.keyOf(item(int(rng() % 50), 0, "", "")).substr(0, 3), true);
                        for (int k = 0; k < 5 && f.next(c); ++k) {
                        }
                    }
                }
            } catch (...) {
                fails = 1;
            }
            ::_exit(fails);
        }
        pids.push_back(pid);
    }
    for (pid_t pid : pids) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    NdxFile f = NdxFile::open(p, e, sig);
    EXPECT_EQ(f.count(), std::uint64_t(kStations * kEach));
    EXPECT_EQ(walkForward(f).size(), std::size_t(kStations * kEach));
    f.verify();
}

// Several indexes of one table built in one pass over its records: each
// is the index a build of its own gives (the same entries in the same
// order, equal keys in record order, a record number given twice kept
// once), up to date with the highest record number, and a handle that had
// the old file open finds the new tree.  Keys narrower and wider than
// eight bytes both sort whole.
TEST_F(NdxTest, SeveralIndexesBuiltInOnePassMatchTheirOwnBuilds) {
    const char* const exprs[] = {"str(RENTANUM,3)+str(DECLANUM,1)+APARTADO", "CLAVE", "RENTANUM",
                                 "CLAVE+APARTADO+str(RENTANUM,3)+str(DECLANUM,1)+CLAVE"};
    TableSignature sig = TableSignature::of("RENTA14", kItems);
    std::vector<std::string> recs;
    std::mt19937 rng(11);
    const char* const aps[] = {"A ", "C1", "B ", "  "};
    const char* const cls[] = {"BA", "  ", "FA", "B"};
    for (int i = 0; i < 5000; ++i)
        recs.push_back(item(int(rng() % 40), int(rng() % 4), aps[rng() % 4], cls[rng() % 4]));
    std::vector<std::string> old(recs.size(), item(1, 1, "ZZ", "ZZ"));
    std::vector<NdxFile> files, solos;
    for (std::size_t k = 0; k < std::size(exprs); ++k) {
        KeyExpr e = KeyExpr::compile(exprs[k], kItems);
        files.push_back(build(path(("I" + std::to_string(k) + ".NDX").c_str()), e, sig, old));
        solos.push_back(build(path(("S" + std::to_string(k) + ".NDX").c_str()), e, sig, recs));
    }
    NdxFile other = NdxFile::open(path("I0.NDX"), files[0].expr(), sig);
    std::vector<std::uint32_t> got;
    ASSERT_EQ(other.collect("  11ZZ", got), recs.size());

    // The records as a table reader gives them, record 17 twice.
    std::size_t i = 0;
    bool again = false;
    std::vector<NdxFile*> all;
    for (NdxFile& f : files) all.push_back(&f);
    NdxFile::rebuildAll(all, [&](std::string_view& rec, std::uint32_t& recno) {
        if (i == recs.size()) return false;
        rec = recs[i];
        recno = std::uint32_t(i + 1);
        if (i == 16 && !again) again = true;
        else ++i;
        return true;
    });
    for (std::size_t k = 0; k < files.size(); ++k) {
        SCOPED_TRACE(exprs[k]);
        files[k].verify();
        EXPECT_EQ(files[k].count(), recs.size());
        EXPECT_EQ(files[k].tableCount(), recs.size());
        EXPECT_EQ(walkForward(files[k]), walkForward(solos[k]));
        EXPECT_EQ(walkBackward(files[k]), walkBackward(solos[k]));
    }
    EXPECT_EQ(other.collect("  11ZZ", got), 0u);
    EXPECT_EQ(walkForward(other), walkForward(solos[0]));

    // The same file twice in the list is built, and stays sound.
    NdxFile twice = NdxFile::open(path("I1.NDX"), files[1].expr(), sig);
    std::vector<NdxFile*> same = {&files[1], &twice};
    i = 0;
    NdxFile::rebuildAll(same, [&](std::string_view& rec, std::uint32_t& recno) {
        if (i == recs.size()) return false;
        rec = recs[i];
        recno = std::uint32_t(++i);
        return true;
    });
    twice.verify();
    EXPECT_EQ(walkForward(twice), walkForward(solos[1]));
}

// A handle whose cache holds only a few of the index's pages answers every
// seek and walk as the tree stands, while another handle keeps changing
// it: pages missing from memory are read on the way (under the lock, the
// tree checked unchanged) or the read runs again on the new tree.
TEST_F(NdxTest, SmallCacheReadsMatchTheTreeWhileAnotherHandleWrites) {
    KeyExpr e = KeyExpr::compile("str(RENTANUM,3)+str(DECLANUM,1)+APARTADO", kItems);
    TableSignature sig = TableSignature::of("RENTA14", kItems);
    std::vector<std::string> recs;
    for (int i = 0; i < 20000; ++i) recs.push_back(item(i % 500, i % 3, "A ", ""));
    build(path("R.NDX"), e, sig, recs);
    NdxFile small = NdxFile::open(path("R.NDX"), e, sig, 8);
    NdxFile writer = NdxFile::open(path("R.NDX"), e, sig);
    std::multiset<std::pair<std::string, std::uint32_t>> model;
    for (std::size_t i = 0; i < recs.size(); ++i) model.emplace(small.keyOf(recs[i]), std::uint32_t(i + 1));
    std::mt19937 rng(5);
    std::uint32_t next = std::uint32_t(recs.size());
    for (int round = 0; round < 300; ++round) {
        if (round % 3 == 0) {
            const std::string k = small.keyOf(item(int(rng() % 500), int(rng() % 3), "B ", ""));
            writer.insert(k, ++next);
            model.emplace(k, next);
        }
        const int fam = int(rng() % 500), dec = int(rng() % 3);
        const std::string prefix = small.keyOf(item(fam, dec, "A ", "")).substr(0, 4);
        std::vector<std::uint32_t> expect;
        for (auto it = model.lower_bound({prefix, 0}); it != model.end() && it->first.starts_with(prefix); ++it)
            expect.push_back(it->second);
        std::vector<std::uint32_t> got;
        NdxCursor c;
        if (small.seek(c, prefix) == SeekResult::Found) {
            do got.push_back(c.recno());
            while (small.next(c) && c.key().starts_with(prefix));
        }
        ASSERT_EQ(got, expect) << "round " << round;
        ASSERT_EQ(small.collect(prefix, got), expect.size());
        ASSERT_EQ(got, expect);
    }
    EXPECT_EQ(small.count(), model.size());
}

}  // namespace
}  // namespace qdx
