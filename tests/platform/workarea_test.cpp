#include "platform/workarea.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "index_check.h"
#include "platform/cp850.h"
#include "platform/dospath.h"
#include "platform/fileio.h"
#include "support/commands.h"
#include "table_fixture.h"
#include "support/num.h"

namespace {

using namespace qdx;
using qdx::test::IndexHold;
using qdx::test::Station;
using qdx::test::TempDirTest;

// RENTA14-like rows: family, declarant, section, text.
struct Row { int rentanum, declanum; const char* apartado; const char* texto; bool deleted; };

class Areas : public TempDirTest {
protected:
    void makeTable(const std::vector<Row>& rows) {
        DbfTable::create("RENTA14.DBF", {{"RENTANUM", 'N', 3}, {"DECLANUM", 'N', 1},
                                         {"APARTADO", 'C', 2}, {"TEXTO", 'C', 10},
                                         {"VALOR", 'N', 14, 2}});
        WorkAreas db;
        WorkArea& w = db.use(1, "RENTA14");
        for (const auto& r : rows) {
            ASSERT_TRUE(w.appendBlank());
            w.replace("RENTANUM", Num(r.rentanum));
            w.replace("DECLANUM", Num(r.declanum));
            w.replace("APARTADO", r.apartado);
            w.replace("TEXTO", r.texto);
            if (r.deleted) w.del();
        }
    }
    // The TEXTO of each record met walking the area from top to bottom.
    static std::string walk(WorkArea& w) {
        std::string out;
        for (w.goTop(); !w.eof(); w.skip()) {
            std::string t = w.getC("TEXTO");
            out += t.substr(0, t.find(' ')) + " ";
        }
        return out;
    }
    static std::string walkBack(WorkArea& w) {
        std::string out;
        for (w.goBottom(); !w.bof(); w.skip(-1)) {
            std::string t = w.getC("TEXTO");
            out += t.substr(0, t.find(' ')) + " ";
        }
        return out;
    }
    const std::vector<IndexSpec> kIndexes = {
        {"RENTA14.NDX", "str(RENTANUM,3)+str(DECLANUM,1)+APARTADO"},
        {"IMPRE14.NDX", "str(RENTANUM,3)+APARTADO+str(DECLANUM,1)"},
    };
};

// Deleted records are hidden from every movement and seek while the switch
// is on, and shown when it is off; GO reaches them either way.
TEST_F(Areas, DeletedRecordsHiddenAndShownWithTheSwitch) {
    makeTable({{1, 1, "A ", "a", true}, {1, 1, "A ", "b", false}, {1, 2, "A ", "c", true},
               {2, 1, "B ", "d", false}, {2, 1, "B ", "e", true}});
    WorkAreas db;
    WorkArea& w = db.use(1, "RENTA14");
    EXPECT_EQ(walk(w), "b d ");
    EXPECT_EQ(walkBack(w), "d b ");
    w.goTop();
    w.skip(-1);
    EXPECT_TRUE(w.bof());
    EXPECT_EQ(w.numeroRegistro(), 2u);  // stays on the first visible record
    w.go(3);
    EXPECT_TRUE(w.marcaBorrado());
    EXPECT_EQ(w.getC("TEXTO")[0], 'c');

    w.setIndexes(kIndexes);
    EXPECT_EQ(walk(w), "b d ");
    EXPECT_FALSE(w.busquedaClave("  12"));   // only a deleted record has it
    EXPECT_TRUE(w.eof());
    EXPECT_TRUE(w.busquedaClave("  11"));
    EXPECT_EQ(w.numeroRegistro(), 2u);

    db.hideDeleted = false;
    EXPECT_EQ(walk(w), "a b c d e ");
    EXPECT_TRUE(w.busquedaClave("  12"));
    EXPECT_EQ(w.getC("TEXTO")[0], 'c');
    w.orden(0);
    EXPECT_EQ(walkBack(w), "e d c b a ");
    db.hideDeleted = true;
    w.go(1);
    ASSERT_TRUE(w.bloqueoRegistro());
    w.recall();
    EXPECT_EQ(walk(w), "a b d ");
}

// A forcing to disk that fails names the table and the system's reason in
// the screen's words, as every other failing file operation does.
TEST_F(Areas, FailedForcingSaysWhyInSpanish) {
    makeTable({{1, 1, "A ", "a", false}});
    WorkAreas db;
    WorkArea& w = db.use(1, "RENTA14");
    const int fd = w.table().descriptor();
    const int guardado = ::dup(fd);
    ASSERT_GE(guardado, 0);
    ::close(fd);  // the forcing meets a descriptor that is gone
    std::string mensaje;
    try {
        // The table's own forcing (a checkpoint of the station's log);
        // volcado forces the log.
        w.table().flush();
    } catch (const DbfError& e) {
        mensaje = e.what();
    }
    ::dup2(guardado, fd);
    ::close(guardado);
    EXPECT_EQ(mensaje, cp("Error al volcar RENTA14.DBF: descriptor de fichero erróneo"));
}

// The end of file is a blank record: blanks and zeros, nothing written.
TEST_F(Areas, BlankRecordPastTheEnd) {
    makeTable({{7, 1, "A ", "x", false}});
    WorkAreas db;
    WorkArea& w = db.use(1, "RENTA14");
    w.skip();
    ASSERT_TRUE(w.eof());
    EXPECT_EQ(w.numeroRegistro(), 2u);
    EXPECT_EQ(w.getN("RENTANUM"), Num(0));
    EXPECT_EQ(w.getC("APARTADO"), "  ");
    w.replace("TEXTO", "nada");
    w.go(99);
    EXPECT_TRUE(w.eof());
    EXPECT_EQ(w.recCount(), 1u);
    w.skip(-1);
    EXPECT_EQ(w.getN(1), Num(7));  // back from the end: the last record
}

// Seeks take a prefix of the key; equal keys come in record order; a key
// change moves the record in every open index.
TEST_F(Areas, PrefixSeekEqualKeysAndKeyChanges) {
    makeTable({{7, 1, "B ", "r1", false}, {7, 1, "A ", "r2", false}, {12, 0, "A ", "r3", false},
               {7, 1, "A ", "r4", false}, {7, 2, "A ", "r5", false}, {7, 1, "A ", "r6", false}});
    WorkAreas db;
    WorkArea& w = db.use(1, "RENTA14");
    w.setIndexes(kIndexes);
    EXPECT_EQ(walk(w), "r2 r4 r6 r1 r5 r3 ");
    struct Seek { const char* key; bool found; unsigned recno; };
    const Seek seeks[] = {
        {"  7", true, 2}, {"  71", true, 2}, {"  71A", true, 2}, {"  71B", true, 1},
        {"  72", true, 5}, {" 12", true, 3}, {"  8", false, 7}, {"  71C", false, 7},
    };
    for (const auto& s : seeks) {
        EXPECT_EQ(w.busquedaClave(s.key), s.found) << s.key;
        EXPECT_EQ(w.numeroRegistro(), s.recno) << s.key;
        EXPECT_EQ(w.found(), s.found) << s.key;
    }
    try {
        w.busquedaClave("  71A extra");
        ADD_FAILURE() << "a key longer than the index was taken";
    } catch (const DbfError& e) {
        EXPECT_EQ(e.code(), DbfErrc::BadValue);
    }
    // A walk while the key begins with the group key.
    std::string group;
    for (w.busquedaClave("  71A"); !w.eof() && w.currentKey().rfind("  71A", 0) == 0; w.skip())
        group += w.getC("TEXTO").substr(0, 2);
    EXPECT_EQ(group, "r2r4r6");

    // Move r4 to family 12: both indexes follow, the record stays current.
    w.go(4);
    ASSERT_TRUE(w.bloqueoRegistro());
    w.replace("RENTANUM", Num(12));
    w.skip();
    EXPECT_TRUE(w.eof());                 // r4 is now last in order 1
    EXPECT_EQ(walk(w), "r2 r6 r1 r5 r3 r4 ");
    w.orden(2);
    EXPECT_EQ(walk(w), "r2 r6 r5 r1 r3 r4 ");
    ASSERT_TRUE(w.busquedaClave(" 12A 0"));
    EXPECT_EQ(w.numeroRegistro(), 3u);
    // Appends enter every index.
    ASSERT_TRUE(w.appendBlank());
    w.replace("RENTANUM", Num(7));
    w.replace("APARTADO", "A");
    w.replace("DECLANUM", Num(1));
    w.replace("TEXTO", "r7");
    w.orden(1);
    EXPECT_EQ(walk(w), "r2 r6 r7 r1 r5 r3 r4 ");
}

// Several fields in one write: all or nothing, indexes moved once.
TEST_F(Areas, SeveralFieldsAtOnce) {
    makeTable({{7, 1, "A ", "r1", false}, {7, 2, "A ", "r2", false}});
    WorkAreas db;
    WorkArea& w = db.use(1, "RENTA14");
    w.setIndexes(kIndexes);
    ASSERT_TRUE(w.busquedaClave("  71"));
    ASSERT_TRUE(w.bloqueoRegistro());
    EXPECT_THROW(w.replace({{"RENTANUM", 9}, {"VALOR", Num(1000000000) * Num(1000)}}),
                 DbfError);
    w.refresh();
    EXPECT_EQ(w.getN("RENTANUM"), Num(7));  // nothing written
    w.replace({{"RENTANUM", 9}, {"TEXTO", "r1bis"}, {"VALOR", qdx::test::n("1.005")}});
    EXPECT_EQ(walk(w), "r2 r1bis ");
    ASSERT_TRUE(w.busquedaClave("  91A"));
    EXPECT_EQ(w.getN("VALOR"), qdx::test::n("1.01"));
}

// A record appended holding its values is stored as appendBlank() and
// replace() of the same values store it, sits at its final key in every
// index, is current and locked, and leaves no update mark.  A value that
// does not fit appends nothing; another station's table lock refuses it.
TEST_F(Areas, FilledAppendStoresWhatBlankAppendAndReplaceStore) {
    makeTable({{7, 1, "A ", "r1", false}, {3, 2, "B ", "r2", false}});
    WorkAreas db;
    WorkArea& w = db.use(1, "RENTA14");
    w.setIndexes(kIndexes);
    ASSERT_TRUE(w.appendBlank());
    w.replace({{"RENTANUM", 5}, {"APARTADO", "C"}, {"DECLANUM", 1}, {"TEXTO", "r3"}, {"VALOR", qdx::test::n("12.345")}});
    const std::string viaReplace = w.record();
    ASSERT_TRUE(w.appendFilled(
        {{"RENTANUM", 5}, {"APARTADO", "C"}, {"DECLANUM", 1}, {"TEXTO", "r3"}, {"VALOR", qdx::test::n("12.345")}}));
    EXPECT_EQ(w.numeroRegistro(), 4u);
    EXPECT_TRUE(w.table().holdsLock(4));
    EXPECT_FALSE(w.table().holdsLock(3));
    std::string onDisk;
    ASSERT_TRUE(w.table().readRecord(4, onDisk));
    EXPECT_EQ(onDisk, viaReplace);
    EXPECT_EQ(w.record(), viaReplace);
    for (const auto& spec : kIndexes) {
        EXPECT_EQ(qdx::test::checkIndex("RENTA14.DBF", spec).state, qdx::test::IndexState::Agrees) << spec.file;
        EXPECT_FALSE(qdx::test::updateMarked(spec.file)) << spec.file;
    }
    // The area's cursor stands on the new record in the controlling order.
    w.skip();
    EXPECT_EQ(w.getC("TEXTO").substr(0, 2), "r1");
    w.orden(2);
    ASSERT_TRUE(w.busquedaClave("  5C 1"));
    EXPECT_EQ(w.numeroRegistro(), 3u);

    EXPECT_THROW(w.appendFilled({{"RENTANUM", 9}, {"VALOR", Num(1000000000) * Num(1000)}}), DbfError);
    EXPECT_EQ(w.recCount(), 4u);
    w.unlock();
    auto other = DbfTable::open("RENTA14.DBF");
    ASSERT_TRUE(other->lockTable());
    EXPECT_FALSE(w.appendFilled({{"RENTANUM", 9}}));
    EXPECT_EQ(w.recCount(), 4u);
    other->unlockAll();
    for (const auto& spec : kIndexes)
        EXPECT_EQ(qdx::test::checkIndex("RENTA14.DBF", spec).state, qdx::test::IndexState::Agrees) << spec.file;
}

// Indexes built when missing, rebuilt when they belong to another table or
// expression or are damaged, and rebuilt on request.
TEST_F(Areas, IndexesBuiltRebuiltAndChecked) {
    makeTable({{2, 1, "A ", "x", false}, {1, 1, "A ", "y", false}});
    {
        WorkAreas db;
        WorkArea& w = db.use(1, "RENTA14");
        w.setIndexes(kIndexes);
        EXPECT_TRUE(dosFileExists(DosPaths::fromEnvironment(), "RENTA14.NDX"));
        EXPECT_EQ(walk(w), "y x ");
    }
    // Another expression over the same file: rebuilt, not trusted.
    {
        WorkAreas db;
        WorkArea& w = db.use(1, "RENTA14");
        w.setIndexes({{"RENTA14.NDX", "TEXTO"}});
        EXPECT_EQ(walk(w), "x y ");
    }
    // A damaged file: rebuilt.
    std::string bytes = slurp("RENTA14.NDX");
    for (size_t i = 4096; i < bytes.size(); ++i) bytes[i] = char(0x55);
    spit("RENTA14.NDX", bytes);
    {
        WorkAreas db;
        WorkArea& w = db.use(1, "RENTA14");
        w.setIndexes({{"RENTA14.NDX", "TEXTO"}});
        EXPECT_EQ(walk(w), "x y ");
        EXPECT_TRUE(w.busquedaClave("y"));
        // Changed behind the index's back (no index open), then rebuilt.
        WorkAreas raw;
        WorkArea& r = raw.use(1, "RENTA14");
        r.go(1);
        ASSERT_TRUE(r.bloqueoRegistro());
        r.replace("TEXTO", "z");
        w.reindex();
        EXPECT_EQ(walk(w), "y z ");
    }
    // An expression that names no field is an error naming the index.
    WorkAreas db;
    WorkArea& w = db.use(1, "RENTA14");
    try {
        w.setIndexes({{"MAL.NDX", "NOHAY+TEXTO"}});
        ADD_FAILURE();
    } catch (const DbfError& e) {
        EXPECT_EQ(e.code(), DbfErrc::BadValue);
        EXPECT_NE(std::string(e.what()).find("NOHAY"), std::string::npos) << e.what();
    }
}

// Another station's change is seen by this station's next seek.
TEST_F(Areas, OtherStationsIndexChangesSeenByNextSeek) {
    makeTable({{1, 1, "A ", "uno", false}});
    WorkAreas db;
    WorkArea& w = db.use(1, "RENTA14");
    w.setIndexes(kIndexes);
    EXPECT_FALSE(w.busquedaClave("  51"));
    Station other([this](int in, int out) {
        WorkAreas o;
        WorkArea& a = o.use(1, "RENTA14");
        a.setIndexes(kIndexes);
        Station::next(in);
        a.appendBlank();
        a.replace("RENTANUM", Num(5));
        a.replace("DECLANUM", Num(1));
        a.replace("TEXTO", "cinco");
        Station::answer(out, '1');
        Station::next(in);
        a.busquedaClave("  11");
        a.bloqueoRegistro();
        a.replace("RENTANUM", Num(9));
        Station::answer(out, '1');
    });
    ASSERT_EQ(other.ask("g"), '1');
    ASSERT_TRUE(w.busquedaClave("  51"));
    EXPECT_EQ(w.getC("TEXTO"), "cinco     ");
    ASSERT_EQ(other.ask("g"), '1');
    EXPECT_FALSE(w.busquedaClave("  11"));
    ASSERT_TRUE(w.busquedaClave("  91"));
    EXPECT_EQ(w.numeroRegistro(), 1u);
    EXPECT_EQ(other.wait(), 0);
}

// A record appended by another program, which knows nothing of the
// indexes, is found through them at the next open: they are behind the
// table's count and are rebuilt.
TEST_F(Areas, RecordAppendedByAnotherProgramFoundThroughTheIndexes) {
    makeTable({{5, 1, "A ", "uno", false}, {6, 1, "A ", "dos", false}});
    {
        WorkAreas db;
        db.use(1, "RENTA14").setIndexes(kIndexes);
    }
    spit("append.py",
         "import dbf\n"
         "t=dbf.Table('RENTA14.DBF')\n"
         "t.open(mode=dbf.READ_WRITE)\n"
         "t.append({'rentanum':5,'declanum':1,'apartado':'B','texto':'de fuera','valor':12.5})\n"
         "t.close()\n");
    int rc = -1;
    std::string out = run("/usr/bin/python3 append.py 2>&1", &rc);
    ASSERT_EQ(rc, 0) << out;
    WorkAreas db;
    WorkArea& w = db.use(1, "RENTA14");
    ASSERT_EQ(w.recCount(), 3u);
    w.setIndexes(kIndexes);
    ASSERT_TRUE(w.busquedaClave("  51B"));
    EXPECT_EQ(w.numeroRegistro(), 3u);
    EXPECT_EQ(w.getC("TEXTO"), "de fuera  ");
    GrupoRegistros g;
    EXPECT_EQ(w.grupoClave("  51", g), 2u);
    w.orden(2);
    ASSERT_TRUE(w.busquedaClave("  5B 1"));
    EXPECT_EQ(w.numeroRegistro(), 3u);
}

// A walk reads each record after its index entry.  Another station may
// have given the record another key in between (its table write done, its
// index update not yet): that record is not where the walk stands, and
// the walk and the seek pass over it; they meet it at its new key once the
// index has it.  The test holds the index so that the other station waits
// between its two writes.
TEST_F(Areas, WalkPassesOverARecordWhoseKeyJustChanged) {
    makeTable({{7, 1, "A ", "a1", false}, {7, 1, "A ", "a2", false}, {7, 1, "A ", "a3", false},
               {5, 1, "A ", "b", false}, {8, 1, "A ", "c", false}});
    WorkAreas db;
    WorkArea& w = db.use(1, "RENTA14");
    w.setIndexes(kIndexes);
    Station other([this](int in, int out) {
        WorkAreas o;
        WorkArea& a = o.use(1, "RENTA14");
        a.setIndexes(kIndexes);
        Station::answer(out, '1');
        Station::next(in);
        a.go(1);
        a.bloqueoRegistro();
        a.replace("RENTANUM", Num(9));
        Station::answer(out, '1');
    });
    ASSERT_EQ(other.receive(), '1');
    {
        IndexHold hold("RENTA14.NDX");
        ASSERT_TRUE(hold.held());
        other.send('g');
        ASSERT_TRUE(qdxtest::waitFor([] {
            WorkAreas r;
            WorkArea& a = r.use(1, "RENTA14");
            a.go(1);
            return a.getN("RENTANUM") == Num(9);
        }));
        ASSERT_TRUE(w.busquedaClave("  71A"));
        EXPECT_EQ(w.numeroRegistro(), 2u);
        EXPECT_EQ(walk(w), "b a2 a3 c ");
        EXPECT_EQ(walkBack(w), "c a3 a2 b ");
        GrupoRegistros g;
        EXPECT_EQ(w.grupoClave("  71", g), 2u);
        EXPECT_EQ(w.grupoClaveCabezas(1, "  71", 1, g), 2u);
        EXPECT_EQ(g.recnos, (std::vector<std::uint32_t>{2, 3}));
    }
    ASSERT_EQ(other.receive(), '1');
    EXPECT_EQ(walk(w), "b a2 a3 c a1 ");
    EXPECT_EQ(other.wait(), 0);
}

// A walk whose index is found damaged on its next step (here: another
// station died half way through writing it) goes on from its place once
// the index is rebuilt, not from the top or the bottom.
TEST_F(Areas, WalkGoesOnFromItsPlaceAfterItsIndexIsRebuilt) {
    makeTable({{6, 1, "A ", "f", false}, {2, 1, "A ", "b", false}, {4, 1, "A ", "d", false},
               {1, 1, "A ", "a", false}, {5, 1, "A ", "e", false}, {3, 1, "A ", "c", false}});
    WorkAreas db;
    WorkArea& w = db.use(1, "RENTA14");
    w.setIndexes(kIndexes);
    auto writerDies = [] {
        pid_t pid = ::fork();
        if (pid == 0) {
            auto t = DbfTable::open("RENTA14.DBF");
            NdxFile ix = qdx::test::openIndex(*t, "RENTA14.DBF", {"RENTA14.NDX", "str(RENTANUM,3)+str(DECLANUM,1)+APARTADO"});
            ix.rebuild([](std::string_view&, std::uint32_t&) {
                ::raise(SIGKILL);
                return false;
            });
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status));
    };
    struct Case { long step; const char* then; };
    for (const Case& c : {Case{1, "d"}, Case{-1, "b"}}) {
        SCOPED_TRACE(c.step);
        ASSERT_TRUE(w.busquedaClave("  3"));
        writerDies();
        w.skip(c.step);
        EXPECT_EQ(w.getC("TEXTO"), std::string(c.then) + std::string(9, ' '));
        EXPECT_EQ(walk(w), "a b c d e f ");
    }
}

// A group read gives the records a seek and skips while the key holds give,
// in the same order, deleted ones hidden or shown with the switch, on a
// character and on a numeric index; the area stays where it was.
TEST_F(Areas, GroupReadEqualsSeekAndSkips) {
    const char* secs[] = {"A ", "C1", "B ", "A "};
    std::vector<std::string> texts;
    for (int i = 0; i < 300; ++i) texts.push_back("t" + std::to_string(i));
    std::vector<Row> rows;
    for (int i = 0; i < 300; ++i)
        rows.push_back({1 + i % 7, i % 3, secs[i % 4], texts[size_t(i)].c_str(), i % 11 == 0});
    makeTable(rows);
    WorkAreas db;
    WorkArea& w = db.use(1, "RENTA14");
    w.setIndexes({kIndexes[0], kIndexes[1], {"NUM.NDX", "RENTANUM"}});
    auto bySkips = [&](std::string_view key) {
        std::vector<std::uint32_t> out;
        for (bool on = w.busquedaClave(key); on && !w.eof() && w.currentKey().starts_with(key); w.skip())
            out.push_back(w.numeroRegistro());
        return out;
    };
    struct Case { int order; const char* key; };
    const Case cases[] = {{1, "  3"}, {1, "  31"}, {1, "  31C1"}, {1, "  8"}, {1, "  70"},
                          {2, "  5A "}, {2, "  5B"}, {2, "  6C12"}, {3, "4"}, {3, "9"}};
    GrupoRegistros g;
    for (bool hide : {true, false}) {
        db.hideDeleted = hide;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string("orden ") + std::to_string(c.order) + " clave \"" + c.key + "\"");
            w.orden(c.order);
            w.go(17);
            std::size_t n = w.grupoClave(c.key, g);
            EXPECT_EQ(w.numeroRegistro(), 17u);  // the area did not move
            ASSERT_EQ(n, g.size());
            std::vector<std::uint32_t> expected = c.order == 3 ? std::vector<std::uint32_t>{} : bySkips(c.key);
            if (c.order == 3) {  // numeric: the records of that family, in record order
                for (std::uint32_t r = 1; r <= 300; ++r)
                    if (1 + int(r - 1) % 7 == std::atoi(c.key) && (!hide || (r - 1) % 11 != 0))
                        expected.push_back(r);
            }
            EXPECT_EQ(g.recnos, expected);
            for (std::size_t i = 0; i < g.size(); ++i) {
                w.go(g.recnos[i]);
                EXPECT_EQ(g.record(i), w.record());
            }
            // The same group by heads, from an area standing in another
            // order on another record: as many bytes of each record as
            // asked, never fewer than the key reads; neither the order nor
            // the record moves.
            const int otra = c.order == 1 ? 2 : 1;
            for (std::size_t head : {std::size_t{1}, std::size_t{9}, std::size_t{1000}}) {
                SCOPED_TRACE("cabeza " + std::to_string(head));
                w.orden(otra);
                w.go(23);
                GrupoRegistros h;
                ASSERT_EQ(w.grupoClaveCabezas(c.order, c.key, head, h), n);
                EXPECT_EQ(w.orden(), otra);
                EXPECT_EQ(w.numeroRegistro(), 23u);
                EXPECT_EQ(h.recnos, expected);
                const std::size_t keyBytes = c.order == 3 ? 4 : 7;
                EXPECT_EQ(h.recLen, std::min<std::size_t>(std::max(head, keyBytes), g.recLen));
                for (std::size_t i = 0; i < h.size(); ++i) EXPECT_EQ(h.record(i), g.record(i).substr(0, h.recLen));
            }
        }
    }
    EXPECT_THROW(w.grupoClaveCabezas(4, "  3", 1, g), DbfError);  // no such order
    EXPECT_THROW(w.grupoClaveCabezas(0, "  3", 1, g), DbfError);
    w.orden(0);
    EXPECT_THROW(w.grupoClave("  3", g), DbfError);  // no controlling order
    w.orden(1);
    EXPECT_THROW(w.grupoClave("  31A  ", g), DbfError);  // longer than the key
}

// Reading a list of records at once gives each record as reading it alone
// would, in the order asked, whatever the order, gaps or repeats; numbers
// the file does not hold read as blanks and are marked so.
TEST_F(Areas, RecordListReadsEachRecordAsReadingItAlone) {
    std::vector<std::string> texts;
    for (int i = 1; i <= 120; ++i) texts.push_back("r" + std::to_string(i));
    std::vector<Row> rows;
    for (const auto& t : texts) rows.push_back({1, 1, "A ", t.c_str(), false});
    makeTable(rows);
    // On a local disk (records from the file's mapping) and as on a network
    // folder (every read from the file).
    for (bool red : {false, true}) {
        SCOPED_TRACE(red ? "red" : "local");
        assumeNetworkFiles(red);
        auto t = DbfTable::open("RENTA14.DBF");
        assumeNetworkFiles(false);
        const std::vector<std::vector<std::uint32_t>> cases = {
            {},         {7},         {3, 4, 5, 6},     {6, 5, 4, 3},    {1, 9, 2, 30, 31, 120},
            {5, 5, 5},  {119, 120, 121, 122}, {0, 1},  {121},          {100, 2, 60, 1, 119, 3}};
        std::string buf, one;
        std::vector<std::uint8_t> held;
        for (const auto& recnos : cases) {
            t->readRecordList(recnos, buf, held);
            ASSERT_EQ(buf.size(), recnos.size() * size_t(t->recordLength()));
            ASSERT_EQ(held.size(), recnos.size());
            for (size_t i = 0; i < recnos.size(); ++i) {
                SCOPED_TRACE("record " + std::to_string(recnos[i]));
                const bool there = t->readRecord(recnos[i], one);
                EXPECT_EQ(held[i] != 0, there);
                std::string_view got(buf.data() + i * size_t(t->recordLength()), size_t(t->recordLength()));
                EXPECT_EQ(got, there ? one : t->blankRecord());
            }
            // Only the first bytes of each, the same bytes and marks.
            std::string heads;
            std::vector<std::uint8_t> heldHeads;
            for (std::size_t head : {std::size_t{1}, std::size_t{8}, std::size_t(t->recordLength()) + 3}) {
                SCOPED_TRACE("cabeza " + std::to_string(head));
                t->readRecordHeadList(recnos, head, heads, heldHeads);
                const std::size_t h = std::min(head, std::size_t(t->recordLength()));
                ASSERT_EQ(heads.size(), recnos.size() * h);
                EXPECT_EQ(heldHeads, held);
                for (size_t i = 0; i < recnos.size(); ++i)
                    EXPECT_EQ(std::string_view(heads).substr(i * h, h),
                              std::string_view(buf).substr(i * size_t(t->recordLength()), h));
            }
        }
    }
}

// Another station's append, key change and deletion are in the next group
// read.
TEST_F(Areas, OtherStationsChangesSeenByNextGroupRead) {
    makeTable({{5, 1, "A ", "uno", false}, {5, 1, "B ", "dos", false}, {6, 1, "A ", "tres", false}});
    WorkAreas db;
    WorkArea& w = db.use(1, "RENTA14");
    w.setIndexes(kIndexes);
    GrupoRegistros g;
    ASSERT_EQ(w.grupoClave("  51", g), 2u);
    ASSERT_EQ(w.grupoClave("  51", g), 2u);  // now from pages in memory
    Station other([this](int in, int out) {
        WorkAreas o;
        WorkArea& a = o.use(1, "RENTA14");
        a.setIndexes(kIndexes);
        Station::next(in);
        a.appendBlank();
        a.replace({{"RENTANUM", 5}, {"DECLANUM", 1}, {"APARTADO", "A "}, {"TEXTO", "cuatro"}});
        Station::answer(out, '1');
        Station::next(in);
        a.go(1);
        a.bloqueoRegistro();
        a.replace("RENTANUM", Num(6));
        a.go(2);
        a.bloqueoRegistro();
        a.del();
        Station::answer(out, '1');
    });
    ASSERT_EQ(other.ask("g"), '1');
    GrupoRegistros h;
    ASSERT_EQ(w.grupoClave("  51", g), 3u);
    EXPECT_EQ(g.recnos, (std::vector<std::uint32_t>{1, 4, 2}));
    EXPECT_EQ(g.record(1).substr(7, 6), "cuatro");
    ASSERT_EQ(w.grupoClaveCabezas(1, "  51", 13, h), 3u);
    EXPECT_EQ(h.recnos, g.recnos);
    EXPECT_EQ(h.record(1).substr(7, 6), "cuatro");
    ASSERT_EQ(other.ask("g"), '1');
    ASSERT_EQ(w.grupoClave("  51", g), 1u);
    EXPECT_EQ(g.recnos, (std::vector<std::uint32_t>{4}));
    ASSERT_EQ(w.grupoClaveCabezas(1, "  51", 13, h), 1u);
    EXPECT_EQ(h.recnos, g.recnos);
    ASSERT_EQ(w.grupoClave("  61", g), 2u);
    EXPECT_EQ(g.recnos, (std::vector<std::uint32_t>{1, 3}));
    ASSERT_EQ(w.grupoClaveCabezas(1, "  61", 13, h), 2u);
    EXPECT_EQ(h.recnos, g.recnos);
    EXPECT_EQ(other.wait(), 0);
}

// A group read again over records that did not change keeps its bytes
// and its version; a change of a field outside the key (another station's
// write, which leaves the index alone) and the deleted switch are seen,
// each with a new version.
TEST_F(Areas, GroupReadAgainKeepsItsVersionUntilItsRecordsChange) {
    makeTable({{5, 1, "A ", "uno", false}, {5, 1, "B ", "dos", true}, {6, 1, "A ", "tres", false}});
    WorkAreas db;
    WorkArea& w = db.use(1, "RENTA14");
    w.setIndexes(kIndexes);
    db.hideDeleted = false;
    GrupoRegistros g;
    ASSERT_EQ(w.grupoClave("  51", g), 2u);
    const std::uint64_t v1 = g.version;
    EXPECT_NE(v1, 0u);
    ASSERT_EQ(w.grupoClave("  51", g), 2u);
    EXPECT_EQ(g.version, v1);
    db.hideDeleted = true;
    ASSERT_EQ(w.grupoClave("  51", g), 1u);
    EXPECT_EQ(g.recnos, (std::vector<std::uint32_t>{1}));
    const std::uint64_t v2 = g.version;
    EXPECT_NE(v2, v1);
    Station other([this](int in, int out) {
        WorkAreas o;
        WorkArea& a = o.use(1, "RENTA14");
        a.setIndexes(kIndexes);
        Station::next(in);
        a.go(1);
        a.bloqueoRegistro();
        a.replace("TEXTO", "otro");
        a.unlock();
        Station::answer(out, '1');
    });
    ASSERT_EQ(other.ask("g"), '1');
    ASSERT_EQ(w.grupoClave("  51", g), 1u);
    EXPECT_NE(g.version, v2);
    EXPECT_EQ(g.record(0).substr(7, 10), "otro      ");
    w.go(1);
    EXPECT_EQ(g.record(0), w.record());
    db.hideDeleted = false;
    ASSERT_EQ(w.grupoClave("  51", g), 2u);
    EXPECT_EQ(g.recnos, (std::vector<std::uint32_t>{1, 2}));
    EXPECT_EQ(g.record(1).substr(7, 3), "dos");
    EXPECT_EQ(other.wait(), 0);
}

// Appending from a table of another layout: fields matched by name, the
// others dropped or left blank, deleted source records left out.
TEST_F(Areas, AppendFromAnotherLayout) {
    DbfTable::create("VIEJA.DBF", {{"NOMBRE", 'C', 5}, {"IMPORTE", 'N', 6, 1},
                                   {"QUITADO", 'C', 3}, {"ALTA", 'D'}});
    {
        WorkAreas db;
        WorkArea& v = db.use(1, "VIEJA");
        const char* names[] = {"ANA", "BEA", "CARLA"};
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(v.appendBlank());
            v.replace("NOMBRE", names[i]);
            v.replace("IMPORTE", qdx::test::n("12.5") * Num(i + 1));
            v.replace("QUITADO", "zzz");
            v.replace("ALTA", Date::fromYmd(2013, 5, i + 1));
        }
        v.go(2);
        ASSERT_TRUE(v.bloqueoRegistro());
        v.del();
    }
    DbfTable::create("NUEVA.DBF", {{"IMPORTE", 'N', 10, 2}, {"NUEVO", 'N', 4},
                                   {"NOMBRE", 'C', 8}, {"ALTA", 'D'}, {"MARCA", 'L'}});
    WorkAreas db;
    WorkArea& n = db.use(1, "NUEVA", "", OpenMode::Exclusive);
    n.traspaso("vieja.dbf");
    ASSERT_EQ(n.recCount(), 2u);
    n.goTop();
    EXPECT_EQ(n.getC("NOMBRE"), "ANA     ");
    EXPECT_EQ(n.getN("IMPORTE"), qdx::test::n("12.5"));
    EXPECT_EQ(n.getC("NUEVO"), "    ");
    EXPECT_EQ(n.getD("ALTA"), Date::fromYmd(2013, 5, 1));
    EXPECT_FALSE(n.getL("MARCA"));
    EXPECT_EQ(n.fieldPos("QUITADO"), 0);
    n.skip();
    EXPECT_EQ(n.getC("NOMBRE"), "CARLA   ");
    EXPECT_EQ(n.getN("IMPORTE"), qdx::test::n("37.5"));
}

// Fixed-width text out and back in: one CR LF line per visible record.
TEST_F(Areas, FixedWidthTextExportAndImport) {
    makeTable({{7, 1, "A ", "uno", false}, {8, 2, "B ", "dos", true}, {9, 0, "C ", "tres", false}});
    WorkAreas db;
    WorkArea& w = db.use(1, "RENTA14");
    ASSERT_TRUE(w.bloqueoRegistro());
    w.replace("VALOR", qdx::test::n("-1234.5"));
    w.exportSdf("RENTA14.TXT");
    EXPECT_EQ(slurp("RENTA14.TXT"),
              "  71A uno             -1234.50\r\n"
              "  90C tres                    \r\n");  // a value never written is blank
    spit("MAS.TXT",
         "  71A uno             -1234.50\r\n"
         " 123B corto\r\n"
         "\r\n"
         "  5\n");
    WorkArea& c = db.use(2, "RENTA14", "COPIA");
    EXPECT_EQ(c.importSdf("mas.txt"), 3u);
    EXPECT_EQ(c.recCount(), 6u);
    c.go(4);
    EXPECT_EQ(c.getN("VALOR"), qdx::test::n("-1234.5"));
    c.skip();
    EXPECT_EQ(c.getN("RENTANUM"), Num(12));
    EXPECT_EQ(c.getN("DECLANUM"), Num(3));
    EXPECT_EQ(c.getC("TEXTO"), "corto     ");
    EXPECT_EQ(c.getN("VALOR"), Num(0));
    c.skip();
    EXPECT_EQ(c.getN("RENTANUM"), Num(5));
}

// Areas given a run's DOS paths find every file in the run's folder, not
// in the current directory: the table, its indexes, the text files.
TEST_F(Areas, RunPathsChooseTheFolderOfEveryFile) {
    namespace fs = std::filesystem;
    makeTable({{7, 1, "A ", "aqui", false}});  // the current directory's
    fs::create_directories("otra");
    const fs::path otra = fs::current_path() / "otra";
    DbfTable::create((otra / "RENTA14.DBF").string(), {{"RENTANUM", 'N', 3}, {"DECLANUM", 'N', 1},
                                                       {"APARTADO", 'C', 2}, {"TEXTO", 'C', 10},
                                                       {"VALOR", 'N', 14, 2}});
    const DosPaths rutas = DosPaths::forWorkDir(otra);
    WorkAreas db;
    db.useDosPaths(&rutas);
    WorkArea& w = db.use(1, "renta14");
    EXPECT_EQ(w.table().path(), (otra / "RENTA14.DBF").string());
    ASSERT_TRUE(w.appendBlank());
    w.replace("TEXTO", "alli");
    w.setIndexes(kIndexes);
    w.exportSdf("RENTA14.TXT");
    for (const char* f : {"RENTA14.NDX", "IMPRE14.NDX", "RENTA14.TXT"}) {
        EXPECT_TRUE(fs::exists(otra / f)) << f;
        EXPECT_FALSE(fs::exists(f)) << f;
    }
    EXPECT_NE(slurp((otra / "RENTA14.TXT").string()).find("alli"), std::string::npos);
    EXPECT_EQ(w.importSdf("RENTA14.TXT"), 1u);
    EXPECT_EQ(w.recCount(), 2u);
    // The current directory's table is untouched.
    WorkAreas aqui;
    EXPECT_EQ(aqui.use(1, "RENTA14").recCount(), 1u);
}

// Areas by number and alias; tables by DOS name at the drive root.
TEST_F(Areas, AreasAliasesAndDrivePaths) {
    std::filesystem::create_directories("drive/RENTA13");
    std::filesystem::create_directories("drive/work");
    std::filesystem::current_path("drive/work");
    DbfTable::create("\\RENTA13\\LISTA13.DBF", {{"NOMBRE", 'C', 4}});
    EXPECT_TRUE(std::filesystem::exists("../RENTA13/LISTA13.DBF"));
    std::filesystem::rename("../RENTA13/LISTA13.DBF", "../RENTA13/lista13.dbf");
    WorkAreas db;
    db.use(4, "\\renta13\\LISTA13.DBF");
    db.use(5, "\\RENTA13\\LISTA13", "ANTES");
    EXPECT_EQ(db.current, 5);
    EXPECT_EQ(db.select("lista13").number(), 4);
    EXPECT_EQ(db.area("antes").number(), 5);
    EXPECT_EQ(db.selected().nombreArea(), "LISTA13");
    EXPECT_THROW(db.select("NOHAY"), DbfError);
    EXPECT_THROW(db.area(3).goTop(), DbfError);  // nothing open there
    db.closeAll();
    std::filesystem::current_path(dir_);
}

}  // namespace
