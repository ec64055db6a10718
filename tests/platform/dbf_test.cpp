#include "platform/dbf.h"

#include <gtest/gtest.h>

#include "platform/workarea.h"
#include "table_fixture.h"
#include "support/num.h"

namespace {

using namespace qdx;
using qdx::test::Station;
using qdx::test::TempDirTest;

class DbfFile : public TempDirTest {
protected:
    // T.DBF, with the fields CLAVE and VALOR, holding `n` records keyed R1,
    // R2 ..., and kept in these indexes.
    static void tablaT(int n, const std::vector<IndexSpec>& indices = {}) {
        DbfTable::create("T.DBF", {{"CLAVE", 'C', 4}, {"VALOR", 'N', 6, 0}});
        WorkAreas db;
        WorkArea& w = db.use(1, "T");
        if (!indices.empty()) w.setIndexes(indices);
        for (int i = 1; i <= n; ++i) ASSERT_TRUE(w.appendFilled({{"CLAVE", "R" + std::to_string(i)}}));
    }
};

// What our engine writes, an independent dBASE reader reads back: types,
// widths, values (rounded half away), dates, logicals, CP850 bytes and the
// deletion mark.
TEST_F(DbfFile, WrittenTableReadsInDbfread) {
    DbfTable::create("CLIENTES.DBF", {{"NOMBRE", 'C', 12}, {"IMPORTE", 'N', 10, 2},
                                      {"NUM", 'N', 3}, {"ALTA", 'D'}, {"ACTIVO", 'L'}});
    WorkAreas db;
    WorkArea& w = db.use(1, "CLIENTES");
    struct Row { const char* nombre; const char* importe; int num; const char* alta; bool activo; };
    const Row rows[] = {
        {"MU\xA5OZ", "2.675", 7, "20140131", true},       // Ñ in CP850, rounds up
        {"GARCIA", "-2.675", -12, "", false},             // rounds away from zero
        {"PEREZ", "9999999.99", 999, "19991231", true},   // the widest value
    };
    for (const auto& r : rows) {
        ASSERT_TRUE(w.appendBlank());
        w.replace("NOMBRE", r.nombre);
        w.replace("IMPORTE", qdx::test::n(r.importe));
        w.replace("NUM", Num(r.num));
        w.replaceDateText("ALTA", r.alta);
        w.replace("ACTIVO", r.activo);
    }
    w.go(2);
    ASSERT_TRUE(w.bloqueoRegistro());
    w.del();
    db.closeAll();

    const char* script =
        "import dbfread,sys\n"
        "t=dbfread.DBF('CLIENTES.DBF',encoding='cp850',ignore_missing_memofile=True,load=True)\n"
        "print(len(t.records),len(t.deleted))\n"
        "for r in list(t.records)+list(t.deleted):\n"
        "  print('|'.join(repr(r[k]) for k in t.field_names))\n";
    spit("check.py", script);
    int rc = -1;
    std::string out = run("/usr/bin/python3 check.py 2>&1", &rc);
    ASSERT_EQ(rc, 0) << out;
    EXPECT_EQ(out,
              "2 1\n"
              "'MUÑOZ'|2.68|7|datetime.date(2014, 1, 31)|True\n"
              "'PEREZ'|9999999.99|999|datetime.date(1999, 12, 31)|True\n"
              "'GARCIA'|-2.68|-12|None|False\n");
}

// A table written by another dBASE library opens in ours, values exact.
TEST_F(DbfFile, TableWrittenByPythonDbfOpens) {
    const char* script =
        "import dbf,datetime\n"
        "t=dbf.Table('OTRO.DBF','CLAVE C(2); TEXTO C(20); VALOR N(14,2); F D; B L',"
        "dbf_type='db3',codepage='cp850')\n"
        "t.open(dbf.READ_WRITE)\n"
        "t.append(('A1','primera',1234.5,datetime.date(2014,12,31),True))\n"
        "t.append(('B2','segunda',-0.01,None,False))\n"
        "t.close()\n";
    spit("make.py", script);
    int rc = -1;
    std::string out = run("/usr/bin/python3 make.py 2>&1", &rc);
    ASSERT_EQ(rc, 0) << out;

    WorkAreas db;
    WorkArea& w = db.use(1, "otro.dbf");  // found whatever its letter case
    ASSERT_EQ(w.fieldCount(), 5);
    ASSERT_EQ(w.recCount(), 2u);
    EXPECT_EQ(w.getC("CLAVE"), "A1");
    EXPECT_EQ(w.getC("TEXTO"), std::string("primera") + std::string(13, ' '));
    EXPECT_EQ(w.getN("VALOR"), qdx::test::n("1234.5"));
    EXPECT_EQ(w.getDateText("F"), "20141231");
    EXPECT_TRUE(w.getL("B"));
    w.skip();
    EXPECT_EQ(w.getN(3), qdx::test::n("-0.01"));
    EXPECT_FALSE(w.getL(5));
    // And we can write to it and append.
    ASSERT_TRUE(w.bloqueoRegistro());
    w.replace("VALOR", qdx::test::n("77.7"));
    ASSERT_TRUE(w.appendBlank());
    w.replace("CLAVE", "C3");
    db.closeAll();
    spit("read.py",
         "import dbfread\n"
         "print([(r['CLAVE'],r['VALOR']) for r in dbfread.DBF('OTRO.DBF')])\n");
    out = run("/usr/bin/python3 read.py 2>&1", &rc);
    EXPECT_EQ(out, "[('A1', 1234.5), ('B2', 77.7), ('C3', None)]\n");
}

// More than 255 fields: the count comes from the header length.
TEST_F(DbfFile, ThreeHundredFields) {
    std::vector<DbfField> fields;
    for (int i = 1; i <= 300; ++i) fields.push_back({"F" + std::to_string(i), 'N', 6, 1});
    DbfTable::create("ANCHA.DBF", fields);
    {
        WorkAreas db;
        WorkArea& w = db.use(1, "ANCHA");
        ASSERT_EQ(w.fieldCount(), 300);
        ASSERT_TRUE(w.appendBlank());
        for (int i = 1; i <= 300; ++i) w.replace(i, Num(i));
    }
    WorkAreas db;
    WorkArea& w = db.use(1, "ANCHA");
    EXPECT_EQ(w.fieldPos("F300"), 300);
    EXPECT_EQ(w.getN(256), Num(256));
    EXPECT_EQ(w.getN("F300"), Num(300));
    spit("n.py",
         "import dbfread\n"
         "t=dbfread.DBF('ANCHA.DBF')\n"
         "r=next(iter(t))\n"
         "print(len(t.fields), r['F1'], r['F256'], r['F300'])\n");
    EXPECT_EQ(run("/usr/bin/python3 n.py 2>&1"), "300 1.0 256.0 300.0\n");
}

// A field is found by its name in any letter case and with trailing
// blanks; a name that no field has, however long, finds none.
TEST_F(DbfFile, FieldFoundByNameInAnyCase) {
    DbfTable::create("N.DBF", {{"CLAVE", 'C', 2}, {"IMPORTE10", 'N', 8, 2}});
    auto t = DbfTable::open("N.DBF");
    const struct {
        const char* name;
        int index;
    } cases[] = {{"CLAVE", 0},     {"clave", 0},           {"Importe10  ", 1}, {"IMPORTE", -1},
                 {"", -1},         {"   ", -1},           {"IMPORTE10X", -1}, {"IMPORTE10IMPORTE10IMPORTE10", -1}};
    for (const auto& c : cases) EXPECT_EQ(t->fieldIndex(c.name), c.index) << '"' << c.name << '"';
}

// A value that does not fit its numeric field is refused and the record
// keeps what it had; one that fits is rounded half away from zero.
TEST_F(DbfFile, NumericWidthAndRounding) {
    struct Case { int len, dec; const char* value; const char* stored; };  // nullptr: refused
    const Case cases[] = {
        {6, 2, "123.456", "123.46"},
        {6, 2, "-12.345", "-12.35"},
        {6, 2, "999.995", nullptr},   // rounds to 1000.00, seven wide
        {6, 2, "-123.4", nullptr},
        {3, 0, "999", "999"},
        {3, 0, "-99.5", nullptr},     // -100
        {3, 0, "0.5", "  1"},
        {14, 2, "12345678901.234", "12345678901.23"},
        {14, 2, "-1234567890.125", "-1234567890.13"},
        {14, 2, "123456789012.34", nullptr},
    };
    for (const auto& c : cases) {
        DbfField f{"X", 'N', c.len, c.dec, 1};
        std::string rec(size_t(c.len + 1), '#');
        bool ok = writeNumeric(f, rec, qdx::test::n(c.value));
        if (c.stored) {
            EXPECT_TRUE(ok) << c.value;
            EXPECT_EQ(rec.substr(1), std::string(size_t(c.len) - strlen(c.stored), ' ') + c.stored);
            EXPECT_EQ(readNumeric(f, rec), roundTo(qdx::test::n(c.value), c.dec));
        } else {
            EXPECT_FALSE(ok) << c.value;
            EXPECT_EQ(rec.substr(1), std::string(size_t(c.len), '#')) << c.value;
        }
    }
    DbfTable::create("T.DBF", {{"V", 'N', 5, 2}});
    WorkAreas db;
    WorkArea& w = db.use(1, "T");
    ASSERT_TRUE(w.appendBlank());
    w.replace("V", qdx::test::n("12.5"));
    try {
        w.replace("V", qdx::test::n("1000"));
        FAIL() << "a value too wide was written";
    } catch (const DbfError& e) {
        EXPECT_EQ(e.code(), DbfErrc::BadValue);
        EXPECT_NE(std::string(e.what()).find("T.DBF"), std::string::npos) << e.what();
    }
    w.refresh();
    EXPECT_EQ(w.getN("V"), qdx::test::n("12.5"));
}

// Damaged files: a clear error naming the file, and the file untouched.
TEST_F(DbfFile, DamagedFilesAreRefusedAndLeftAlone) {
    DbfTable::create("BUENA.DBF", {{"CLAVE", 'C', 2}, {"VALOR", 'N', 8, 2}});
    {
        WorkAreas db;
        WorkArea& w = db.use(1, "BUENA");
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(w.appendBlank());
            w.replace("VALOR", Num(i));
        }
    }
    const std::string good = slurp("BUENA.DBF");
    const size_t hdr = 32 + 2 * 32 + 1;
    // Each case keeps the first `keep` bytes of a good file (all when
    // npos) and then overwrites single bytes.
    struct Poke { size_t at; unsigned char byte; };
    struct Case { const char* name; size_t keep; std::vector<Poke> pokes; };
    const size_t all = std::string::npos;
    const std::vector<Case> cases = {
        {"empty", 0, {}},
        {"short header", 20, {}},
        {"cut in the descriptors", 50, {}},
        {"not a table", all, {{0, 'P'}}},
        {"field wider than the record", all, {{10, 5}, {11, 0}}},
        {"fields shorter than the record", all, {{10, 40}}},
        {"no end of header", all, {{hdr - 1, 'X'}, {8, hdr + 20}}},
        {"unknown field type", all, {{32 + 11, 'Q'}}},
        {"header length past the end", all, {{8, 0xFF}, {9, 0x7F}}},
    };
    for (const auto& c : cases) {
        std::string bad = good.substr(0, c.keep);
        for (const auto& p : c.pokes) bad.replace(p.at, 1, 1, char(p.byte));
        spit("MALA.DBF", bad);
        for (OpenMode mode : {OpenMode::Shared, OpenMode::Exclusive}) {
            try {
                DbfTable::open("MALA.DBF", mode);
                ADD_FAILURE() << c.name << ": opened";
            } catch (const DbfError& e) {
                EXPECT_EQ(e.code(), DbfErrc::Damaged) << c.name << ": " << e.what();
                EXPECT_NE(std::string(e.what()).find("MALA.DBF"), std::string::npos) << e.what();
            }
        }
        EXPECT_EQ(slurp("MALA.DBF"), bad) << c.name << ": the file was written";
    }
    try {
        DbfTable::open("NOESTA.DBF");
        ADD_FAILURE() << "a missing table opened";
    } catch (const DbfError& e) {
        EXPECT_EQ(e.code(), DbfErrc::Missing);
        EXPECT_NE(std::string(e.what()).find("NOESTA.DBF"), std::string::npos);
    }
}

// What an append killed half way leaves behind is repaired on the next
// open: whole records past the count are counted in, a partial one cut.
TEST_F(DbfFile, InterruptedAppendRepairedOnOpen) {
    DbfTable::create("T.DBF", {{"CLAVE", 'C', 4}, {"VALOR", 'N', 6, 0}});
    {
        WorkAreas db;
        WorkArea& w = db.use(1, "T");
        for (int i = 1; i <= 2; ++i) {
            ASSERT_TRUE(w.appendBlank());
            w.replace("CLAVE", "R" + std::to_string(i));
        }
    }
    const std::string base = slurp("T.DBF");  // header, 2 records, 1A
    const std::string body = base.substr(0, base.size() - 1);
    const std::string rec3 = " R3       3", rec4 = " R4       4";  // 11 bytes each
    struct Case { const char* name; std::string bytes; unsigned count; };
    const Case cases[] = {
        {"record written, count not", body + rec3 + "\x1A", 3},
        {"record written, no end byte", body + rec3, 3},
        {"two records, count not", body + rec3 + rec4 + "\x1A", 4},
        {"half a record", body + rec3.substr(0, 5), 2},
        {"a record and a half", body + rec3 + rec4.substr(0, 7), 3},
        {"end byte missing only", body, 2},
    };
    for (const auto& c : cases) {
        spit("T.DBF", c.bytes);
        WorkAreas db;
        WorkArea& w = db.use(1, "T");
        EXPECT_EQ(w.recCount(), c.count) << c.name;
        const size_t hdr = size_t(w.table().headerLength());
        EXPECT_EQ(slurp("T.DBF").size(), hdr + 11 * c.count + 1) << c.name;
        EXPECT_EQ(slurp("T.DBF").back(), '\x1A') << c.name;
        w.goBottom();
        EXPECT_EQ(w.getC("CLAVE"), "R" + std::to_string(c.count) + "  ") << c.name;
        ASSERT_TRUE(w.appendBlank()) << c.name;
        EXPECT_EQ(w.numeroRegistro(), c.count + 1) << c.name;
    }
}

// After a power cut the header's count can be on disk while the records it
// counts are not, or only in part, or as a zero-filled tail.  A writable
// open takes the whole records that begin with a deletion mark, cuts the
// rest, and the indexes, now behind or beyond the count, are rebuilt.
TEST_F(DbfFile, CountBeyondTheRecordsRepairedOnOpen) {
    const std::vector<IndexSpec> indice = {{"T.NDX", "CLAVE"}};
    DbfTable::create("T.DBF", {{"CLAVE", 'C', 4}, {"VALOR", 'N', 6, 0}});
    {
        WorkAreas db;
        WorkArea& w = db.use(1, "T");
        w.setIndexes(indice);
        for (int i = 1; i <= 4; ++i) {
            ASSERT_TRUE(w.appendBlank());
            w.replace("CLAVE", "R" + std::to_string(i));
        }
    }
    const std::string base = slurp("T.DBF");  // header, 4 records, 1A
    const size_t hdr = base.size() - 4 * 11 - 1;
    const std::string dos = base.substr(0, hdr + 2 * 11);
    const std::string ndx = slurp("T.NDX");  // counts 4 records
    auto conCuenta = [&](std::string bytes, unsigned char cuenta) {
        bytes[4] = char(cuenta);
        return bytes;
    };
    struct Case { const char* name; std::string bytes; unsigned count; };
    const Case cases[] = {
        {"count 4, two records", conCuenta(dos + "\x1A", 4), 2},
        {"count 4, two and a half", conCuenta(dos + base.substr(hdr + 22, 6), 4), 2},
        {"count 4, third record zero-filled", conCuenta(dos + std::string(11, '\0') + "\x1A", 4), 2},
        {"count 9, four records", conCuenta(base, 9), 4},
        {"count 3, no record", conCuenta(base.substr(0, hdr), 3), 0},
    };
    for (const auto& c : cases) {
        spit("T.DBF", c.bytes);
        spit("T.NDX", ndx);
        {
            WorkAreas db;
            WorkArea& w = db.use(1, "T");
            w.setIndexes(indice);
            EXPECT_EQ(w.recCount(), c.count) << c.name;
            EXPECT_EQ(slurp("T.DBF").size(), hdr + 11 * c.count + 1) << c.name;
            EXPECT_EQ(slurp("T.DBF").back(), '\x1A') << c.name;
            // The index holds exactly the records that are left.
            EXPECT_EQ(w.busquedaClave("R" + std::to_string(c.count + 1)), false) << c.name;
            if (c.count > 0) {
                EXPECT_TRUE(w.busquedaClave("R" + std::to_string(c.count))) << c.name;
            }
            unsigned vistos = 0;
            for (w.goTop(); !w.eof(); w.skip()) ++vistos;
            EXPECT_EQ(vistos, c.count) << c.name;
            ASSERT_TRUE(w.appendBlank()) << c.name;
            EXPECT_EQ(w.numeroRegistro(), c.count + 1) << c.name;
            w.replace("CLAVE", "NEW");
            EXPECT_TRUE(w.busquedaClave("NEW")) << c.name;
        }
    }
}

// A table cut shorter under an open station (a backup copied over the live
// table), or replaced by an older copy: the station reads none of the
// records that went as the end of the table, and its append and its
// writes put nothing in the file (before, the append refilled the gap with
// zeros that the next open counted in, under index entries of the old
// keys).  It is told the table changed outside the program; the next open
// keeps the whole records and rebuilds the index.
TEST_F(DbfFile, TableCutUnderAnOpenStationIsNeitherReadAsEndedNorRefilled) {
    const std::vector<IndexSpec> indice = {{"T.NDX", "CLAVE"}};
    DbfTable::create("T.DBF", {{"CLAVE", 'C', 6}, {"TEXTO", 'C', 90}});
    auto clave = [](unsigned n) {
        char b[8];
        std::snprintf(b, sizeof b, "K%05u", n);
        return std::string(b);
    };
    {
        WorkAreas db;
        WorkArea& w = db.use(1, "T");
        w.setIndexes(indice);
        for (unsigned i = 1; i <= 2000; ++i)
            ASSERT_TRUE(w.appendFilled({{"CLAVE", clave(i)}, {"TEXTO", std::string(90, 'x')}}));
    }
    const std::string entera = slurp("T.DBF");
    const std::string indiceEntero = slurp("T.NDX");
    const size_t rec = 97, hdr = entera.size() - 2000 * rec - 1;
    auto mil = entera.substr(0, hdr + 1000 * rec) + "\x1A";
    mil[4] = char(1000 & 0xFF);
    mil[5] = char(1000 >> 8);
    struct Case {
        const char* name;
        std::function<void()> cambia;
    };
    const Case cases[] = {
        {"cut to a thousand and a half records",
         [&] { ASSERT_EQ(::truncate("T.DBF", off_t(hdr + 1000 * rec + rec / 2)), 0); }},
        {"an older copy of a thousand records put over it", [&] { spit("T.DBF", mil); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        spit("T.DBF", entera);
        spit("T.NDX", indiceEntero);
        {
            WorkAreas db;
            WorkArea& w = db.use(1, "T");
            w.setIndexes(indice);
            w.goBottom();
            ASSERT_EQ(w.getC("CLAVE"), clave(2000));
            c.cambia();
            const std::string antes = slurp("T.DBF");
            auto changed = [&](const std::function<void()>& f, const char* what) {
                try {
                    f();
                    ADD_FAILURE() << what << ": no error";
                } catch (const DbfError& e) {
                    EXPECT_EQ(e.code(), DbfErrc::Changed) << what << ": " << e.what();
                    EXPECT_NE(std::string(e.what()).find("fuera del programa"), std::string::npos) << e.what();
                }
                EXPECT_TRUE(slurp("T.DBF") == antes) << what << ": the file was written";
            };
            w.orden(0);
            changed([&] { w.go(1500); }, "go");
            w.orden(1);
            changed([&] { w.busquedaClave(clave(1500)); }, "seek");
            GrupoRegistros g;
            changed([&] { w.grupoClave("K01", g); }, "group");
            changed([&] { w.appendBlank(); }, "append");
            changed([&] { w.appendFilled({{"CLAVE", "NUEVO"}}); }, "filled append");
            // What is still there reads as before.
            w.go(1000);
            EXPECT_EQ(w.getC("CLAVE"), clave(1000));
            EXPECT_TRUE(w.busquedaClave(clave(999)));
        }
        WorkAreas db;
        WorkArea& w = db.use(1, "T");
        w.setIndexes(indice);
        EXPECT_EQ(w.recCount(), 1000u);
        EXPECT_EQ(slurp("T.DBF").size(), hdr + 1000 * rec + 1);
        EXPECT_FALSE(w.busquedaClave(clave(1001)));
        EXPECT_TRUE(w.busquedaClave(clave(1000)));
        ASSERT_TRUE(w.appendFilled({{"CLAVE", "NUEVO"}}));
        EXPECT_EQ(w.numeroRegistro(), 1001u);
        EXPECT_TRUE(w.busquedaClave("NUEVO"));
        unsigned vistos = 0;
        for (w.goTop(); !w.eof(); w.skip()) ++vistos;
        EXPECT_EQ(vistos, 1001u);
    }
}

// A tail of records that are all zero bytes, counted by the header (the
// file grew and a power cut kept its size but not its data), is damage:
// the open cuts it off and the index, beyond the count, is rebuilt.
// Before, the zeros were taken as records under the index's old keys.
TEST_F(DbfFile, ZeroFilledTailCountedByTheHeaderIsCutOffOnOpen) {
    const std::vector<IndexSpec> indice = {{"T.NDX", "CLAVE"}};
    tablaT(6, indice);
    const std::string base = slurp("T.DBF"), ndx = slurp("T.NDX");
    const size_t hdr = base.size() - 6 * 11 - 1;
    struct Case {
        const char* name;
        std::string bytes;
        unsigned count;
    };
    auto ceros = [&](unsigned desde, bool fin) {
        std::string b = base.substr(0, hdr + (desde - 1) * 11) + std::string((7 - desde) * 11, '\0');
        return fin ? b + "\x1A" : b;
    };
    const Case cases[] = {
        {"last record zeros", ceros(6, true), 5},
        {"last three zeros", ceros(4, true), 3},
        {"last three zeros, end byte lost too", ceros(4, false), 3},
        {"all of them zeros", ceros(1, true), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        spit("T.DBF", c.bytes);
        spit("T.NDX", ndx);
        WorkAreas db;
        WorkArea& w = db.use(1, "T");
        w.setIndexes(indice);
        EXPECT_EQ(w.recCount(), c.count);
        // The records before the tail as they were; the count, and the
        // repairs counted in the header (bytes 12-13) for the indexes.
        std::string quedan = base.substr(0, hdr + c.count * 11) + "\x1A";
        quedan[4] = char(c.count);
        quedan[12] = 1;
        EXPECT_TRUE(slurp("T.DBF") == quedan);
        EXPECT_EQ(w.table().repairs(), 1u);
        EXPECT_FALSE(w.busquedaClave("R" + std::to_string(c.count + 1)));
        unsigned vistos = 0;
        for (w.goTop(); !w.eof(); w.skip()) ++vistos;
        EXPECT_EQ(vistos, c.count);
    }
}

// A repair that drops records the header counted is kept for the screen,
// by the table's name and the records lost, and handed over once; one
// that loses nothing (an append whose count was not written) is not.
TEST_F(DbfFile, RepairThatDropsRecordsIsHandedOverOnceByNameAndCount) {
    tablaT(5);
    const std::string base = slurp("T.DBF");
    const size_t hdr = base.size() - 5 * 11 - 1;
    auto conCuenta = [&](std::string bytes, unsigned char cuenta) {
        bytes[4] = char(cuenta);
        return bytes;
    };
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::pair<std::string, std::uint32_t>> said;
    };
    const Case cases[] = {
        {"cut after two records", base.substr(0, hdr + 2 * 11), {{"T.DBF", 3}}},
        {"last two zero-filled", base.substr(0, hdr + 3 * 11) + std::string(22, '\0') + "\x1A", {{"T.DBF", 2}}},
        {"a record past the count", conCuenta(base, 4), {}},
        {"whole", base, {}},
    };
    (void)takeTableRepairs();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        spit("T.DBF", c.bytes);
        for (int vez = 0; vez < 2; ++vez) {
            auto t = DbfTable::open("T.DBF");
            std::vector<std::pair<std::string, std::uint32_t>> said;
            for (const TableRepair& r : takeTableRepairs()) said.emplace_back(r.table, r.lost);
            EXPECT_EQ(said, vez == 0 ? c.said : decltype(said){}) << "open " << vez + 1;
        }
    }
}

// The repair count never comes back to a value an index was built at: a
// table repaired for the 65,536th time does not trust the index built
// before its first repair (the low 16 bits are 0 again), and the header
// keeps dBASE's other bytes as they were and still reads elsewhere.
TEST_F(DbfFile, RepairCountPastSixteenBitsDoesNotTrustAnOldIndex) {
    const std::vector<IndexSpec> indice = {{"T.NDX", "CLAVE"}};
    tablaT(4, indice);
    // Built at repair count 0.  The table has been repaired 65,535 times
    // since (bytes 12-13 all ones), and now loses its last two records.
    std::string bytes = slurp("T.DBF");
    const size_t hdr = bytes.size() - 4 * 11 - 1;
    bytes[12] = bytes[13] = '\xFF';
    spit("T.DBF", bytes.substr(0, hdr + 2 * 11));
    {
        // Opened without its index: the repair, then two records that
        // bring the count back to 4.
        WorkAreas db;
        WorkArea& w = db.use(1, "T");
        EXPECT_EQ(w.table().repairs(), 65536u);
        for (const char* k : {"N3", "N4"}) ASSERT_TRUE(w.appendFilled({{"CLAVE", k}}));
    }
    (void)takeTableRepairs();
    const std::string after = slurp("T.DBF");
    EXPECT_EQ(after.substr(12, 8), std::string("\0\0\0\0\1\0\0\0", 8));
    {
        WorkAreas db;
        WorkArea& w = db.use(1, "T");
        w.setIndexes(indice);
        EXPECT_EQ(w.recCount(), 4u);
        EXPECT_FALSE(w.busquedaClave("R3"));
        EXPECT_TRUE(w.busquedaClave("N3"));
        EXPECT_TRUE(w.busquedaClave("N4"));
    }
    spit("check.py",
         "import dbfread\n"
         "t=dbfread.DBF('T.DBF',load=True)\n"
         "print(' '.join(r['CLAVE'] for r in t.records))\n");
    int rc = -1;
    const std::string out = run("/usr/bin/python3 check.py 2>&1", &rc);
    ASSERT_EQ(rc, 0) << out;
    EXPECT_EQ(out, "R1 R2 N3 N4\n");
}

// A record is read only while the header counts it: one written past the
// count (another station's append half way) is not there yet, another
// station's finished append is there at once, and a table emptied by
// this open counts nothing, whatever it had counted before.
TEST_F(DbfFile, CountedRecordsFollowTheHeader) {
    DbfTable::create("T.DBF", {{"CLAVE", 'C', 4}});
    auto a = DbfTable::open("T.DBF");
    auto b = DbfTable::open("T.DBF");
    std::string rec;
    for (const char* k : {" R1  ", " R2  "}) ASSERT_NE(b->appendRecord(k), 0u);
    b->unlockAll();
    EXPECT_TRUE(a->readCountedRecord(2, rec));
    EXPECT_EQ(rec, " R2  ");
    EXPECT_FALSE(a->readCountedRecord(3, rec));
    EXPECT_FALSE(a->readCountedRecord(0, rec));
    // Record 3 in the file, the count not raised yet.
    spit("T.DBF", slurp("T.DBF").substr(0, size_t(a->headerLength()) + 10) + " R3  \x1A");
    EXPECT_TRUE(a->readRecord(3, rec));
    EXPECT_FALSE(a->readCountedRecord(3, rec));
    EXPECT_TRUE(a->readCountedRecord(1, rec));
    EXPECT_EQ(rec, " R1  ");
    // A run of records stops at the count, not at the end of the file.
    std::string block;
    EXPECT_EQ(a->readRecords(1, 10, block), 2u);
    EXPECT_EQ(block, " R1   R2  ");
    ASSERT_EQ(b->appendRecord(" R4  "), 3u);
    EXPECT_TRUE(a->readCountedRecord(3, rec));
    EXPECT_EQ(rec, " R4  ");
    // A run within the count seen, and one past it that finds the count
    // another station raised.
    EXPECT_EQ(a->readRecords(2, 2, block), 2u);
    EXPECT_EQ(block, " R2   R4  ");
    ASSERT_EQ(b->appendRecord(" R6  "), 4u);
    EXPECT_EQ(a->readRecords(3, 10, block), 2u);
    EXPECT_EQ(block, " R4   R6  ");
    EXPECT_EQ(a->readRecords(5, 10, block), 0u);
    a.reset();
    b.reset();

    auto x = DbfTable::open("T.DBF", OpenMode::Exclusive);
    EXPECT_TRUE(x->readCountedRecord(3, rec));
    x->zap();
    EXPECT_FALSE(x->readCountedRecord(1, rec));
    EXPECT_EQ(x->readRecords(1, 10, block), 0u);
    ASSERT_EQ(x->appendRecord(" R5  "), 1u);
    EXPECT_TRUE(x->readCountedRecord(1, rec));
    EXPECT_FALSE(x->readCountedRecord(2, rec));
}

// Another program cuts the file short under an open table, through a
// record or past whole pages of records, and puts it back: each record
// reads as the file holds it then, a record cut in two or gone as missing
// while no count that names it has been read, as a table changed outside
// the program once one has (never blank or zeros), and a record appended
// by another station reads at once.
TEST_F(DbfFile, RecordsCutOffOrAddedUnderAnOpenTableReadAsTheFileHoldsThem) {
    DbfTable::create("T.DBF", {{"A", 'C', 250}, {"B", 'C', 250}, {"C", 'C', 250}, {"D", 'C', 249}});
    auto a = DbfTable::open("T.DBF");
    auto b = DbfTable::open("T.DBF");
    std::vector<std::string> recs;
    for (int i = 0; i < 20; ++i) {
        recs.push_back(" " + std::string(999, char('a' + i)));
        ASSERT_EQ(b->appendRecord(recs.back()), std::uint32_t(i + 1));
    }
    b->unlockAll();
    std::string rec;
    for (std::uint32_t n = 1; n <= 20; ++n) ASSERT_TRUE(a->readRecord(n, rec));
    const std::string whole = slurp("T.DBF");
    const size_t h = size_t(a->headerLength());
    struct Cut {
        size_t bytes;
        std::uint32_t wholeRecords;
    };
    const Cut cuts[] = {{h + 5 * 1000 + 500, 5}, {h + 2 * 1000, 2}, {h, 0}, {h + 19 * 1000 + 999, 19}};
    bool countRead = false;  // a read of the count makes all 20 counted
    for (const Cut& c : cuts) {
        SCOPED_TRACE(c.bytes);
        spit("T.DBF", whole.substr(0, c.bytes));
        for (std::uint32_t n = 1; n <= 20; ++n) {
            bool there = false, refused = false;
            try {
                there = a->readRecord(n, rec);
            } catch (const DbfError& e) {
                refused = e.code() == DbfErrc::Changed;
            }
            EXPECT_EQ(there, n <= c.wholeRecords) << n;
            EXPECT_EQ(refused, countRead && n > c.wholeRecords) << n;
            if (there) {
                EXPECT_EQ(rec, recs[n - 1]) << n;
            }
        }
        countRead = true;
        // A run of counted records the file no longer holds whole.
        std::string heads;
        EXPECT_THROW(a->readRecordHeads(1, 20, 4, heads), DbfError);
    }
    spit("T.DBF", whole);
    for (std::uint32_t n = 1; n <= 20; ++n) {
        ASSERT_TRUE(a->readRecord(n, rec)) << n;
        EXPECT_EQ(rec, recs[n - 1]);
    }
    std::string heads;
    ASSERT_EQ(a->readRecordHeads(2, 3, 4, heads), 3u);
    EXPECT_EQ(heads, recs[1].substr(0, 4) + recs[2].substr(0, 4) + recs[3].substr(0, 4));
    ASSERT_EQ(a->readRecordHeads(19, 9, 2000, heads), 2u);  // whole records
    EXPECT_EQ(heads, recs[18] + recs[19]);
    const std::string more = " " + std::string(999, 'z');
    ASSERT_EQ(b->appendRecord(more), 21u);
    b->unlockAll();
    ASSERT_TRUE(a->readCountedRecord(21, rec));
    EXPECT_EQ(rec, more);
    std::string block;
    EXPECT_EQ(a->readRecords(19, 5, block), 3u);
    EXPECT_EQ(block, recs[18] + recs[19] + more);
}

// A table is not replaced while another station has it open, shared or
// exclusive: what that station appends afterwards lands in the live table.
// Once it has closed the table, the table can be created anew.
TEST_F(DbfFile, CreateRefusedWhileAnotherStationHasTheTableOpen) {
    const std::vector<DbfField> layout = {{"CLAVE", 'C', 4}};
    for (OpenMode mode : {OpenMode::Shared, OpenMode::Exclusive}) {
        DbfTable::create("T.DBF", layout);
        ASSERT_NE(DbfTable::open("T.DBF")->appendRecord(" R1 "), 0u);
        // The other station: 'o' opens the table, 'a' appends, 'c' closes.
        Station other([mode](int in, int out) {
            std::unique_ptr<DbfTable> t;
            for (char c; (c = Station::next(in)) != 0;) {
                bool ok = true;
                if (c == 'o') t = DbfTable::open("T.DBF", mode);
                if (c == 'a') ok = t->appendRecord(" R2 ") != 0;
                if (c == 'c') t.reset();
                Station::answer(out, ok ? '1' : '0');
            }
        });
        ASSERT_EQ(other.ask("o"), '1');
        try {
            DbfTable::create("t.dbf", layout);
            ADD_FAILURE() << "created over a table open elsewhere";
        } catch (const DbfError& e) {
            EXPECT_EQ(e.code(), DbfErrc::InUse);
            EXPECT_EQ(std::string(e.what()), "El fichero T.DBF est\xA0 en uso por otro puesto");
        }
        ASSERT_EQ(other.ask("a"), '1');
        ASSERT_EQ(other.ask("c"), '1');
        EXPECT_EQ(DbfTable::open("T.DBF")->recordCount(), 2u);
        DbfTable::create("T.DBF", layout);
        EXPECT_EQ(DbfTable::open("T.DBF")->recordCount(), 0u);
        EXPECT_EQ(other.wait(), 0);
    }
}

// Every table written here declares code page 850 in its header, so that
// a reader told nothing about the code page reads the text right.
TEST_F(DbfFile, DbfreadReadsTheTextWithoutBeingToldTheCodePage) {
    DbfTable::create("LETRAS.DBF", {{"TEXTO", 'C', 10}});
    {
        WorkAreas db;
        WorkArea& w = db.use(1, "LETRAS");
        ASSERT_TRUE(w.appendBlank());
        w.replace("TEXTO", "\xE9LTIMO \xA5");  // "ÚLTIMO Ñ" in CP850
    }
    EXPECT_EQ(slurp("LETRAS.DBF").at(29), '\x02');
    spit("cp.py",
         "import dbfread\n"
         "print([r['TEXTO'] for r in dbfread.DBF('LETRAS.DBF')])\n");
    EXPECT_EQ(run("PYTHONIOENCODING=utf-8 /usr/bin/python3 cp.py 2>&1"), "['ÚLTIMO Ñ']\n");
}

// A table written by another program without the byte gets it once the
// program empties it.
TEST_F(DbfFile, EmptiedTableDeclaresTheCodePage) {
    DbfTable::create("AJENA.DBF", {{"TEXTO", 'C', 10}});
    std::string bytes = slurp("AJENA.DBF");
    bytes[29] = '\0';
    spit("AJENA.DBF", bytes);
    DbfTable::open("AJENA.DBF", OpenMode::Exclusive)->zap();
    EXPECT_EQ(slurp("AJENA.DBF").at(29), '\x02');
}

}  // namespace
