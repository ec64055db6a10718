// The delivered tables as the build writes them: they open with the
// program's engine and with an independent dBASE reader, they hold every
// field the program reaches by name or by position, and RENTEXTO has its
// fixed records where the program looks for them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "registros/rentabla.h"
#include "platform/dbf.h"
#include "platform/workarea.h"
#include "platform/num.h"
#include "deliver.h"
#include "platform/cp850.h"
#include "sources.h"
#include "test_util.h"

namespace fs = std::filesystem;
using qdx::DbfTable;
using qdx::Num;

namespace {

const fs::path kData = fs::path(QDX_SOURCE_DIR) / "data";
const fs::path kOut = fs::path(QDX_BINARY_DIR) / "deliveries";

std::unique_ptr<DbfTable> openDelivered(const std::string& file) {
    return DbfTable::open((kOut / file).string(), qdx::OpenMode::Shared);
}

std::string text(const DbfTable& t, std::uint32_t recno, const char* field) {
    std::string rec;
    EXPECT_TRUE(t.readRecord(recno, rec)) << recno;
    return qdx::readChar(t.field(field), rec);
}

// The stored results of the returns (all cleared by the year roll-over).
const char* const kResults[] = {"CUOTA",    "BASEREN",  "BASEGEN",  "GANAGEN",   "REDULIM",  "REDULIQ",  "GANAESP",
                             "BASEESP",  "ANUHIJOS", "RETENCION", "PENSIEXE", "TIPOMED",  "CUOTAREN", "CUOTAEFE",
                             "CUOTALIQ", "CUOTAEXT", "BASEEXT",  "BASEPAT",   "BASENO",   "BASECEU",  "CUOTAPAT",
                             "NUMERICO", "PATGENER", "PATDIVIR", "PATCUOTR",  "BIENCAT",  "BIENVAL",  "IMPOPAT",
                             "BIENEXTR", "BASAHORRO", "CUOAHORRO"};

// A field the program uses: its name and, where the program relies on it,
// its type, width (0: any) and 1-based position (0: any).
struct Use {
    std::string name;
    char type;
    int width;
    int pos;
};

void expectField(const DbfTable& t, const Use& u) {
    int i = t.fieldIndex(u.name);
    ASSERT_GE(i, 0) << u.name << " missing";
    const auto& f = t.field(i);
    EXPECT_EQ(f.type, u.type) << u.name;
    if (u.width) {
        EXPECT_EQ(f.length, u.width) << u.name;
    }
    if (u.pos) {
        EXPECT_EQ(i + 1, u.pos) << u.name;
    }
}

// The family-table fields the program reaches by name, with the widths it
// relies on.  Amounts need two decimals.
std::vector<Use> lista14Names() {
    std::vector<Use> u = {
        {"RENTANUM", 'N', 3, 0},  {"DECLANUM", 'N', 1, 0},  {"DECLANOM", 'C', 35, 0}, {"DECLADNI", 'C', 10, 0},
        {"PERIODO", 'D', 8, 0},   {"DIAS", 'N', 0, 0},      {"COMUNIDAD", 'N', 2, 0}, {"REGIMMAT", 'C', 1, 0},
        {"CODIGVIA", 'C', 5, 0},  {"NOMBRVIA", 'C', 30, 0}, {"NUMERVIA", 'C', 7, 0},  {"ESCALVIA", 'C', 2, 0},
        {"PISOVIA", 'C', 2, 0},   {"PUERTVIA", 'C', 2, 0},  {"TELEFONO", 'C', 10, 0}, {"CODIGPOS", 'C', 5, 0},
        {"MUNIC", 'C', 18, 0},    {"PROVI", 'C', 18, 0},    {"DECLACLA", 'C', 1, 0},  {"DECLADIS", 'C', 1, 0},
        {"DECLACEU", 'C', 1, 0},  {"DECLAEXT", 'C', 1, 0},  {"DECLAASI", 'C', 1, 0},  {"DECLAANO", 'N', 4, 0},
        {"CONYUANO", 'N', 4, 0},  {"CONYUCLA", 'C', 1, 0},  {"CONYUDNI", 'C', 10, 0}, {"CONYUNOM", 'C', 35, 0},
        {"CONYUDIS", 'C', 1, 0},  {"CONYUCEU", 'C', 1, 0},  {"DELEG", 'C', 20, 0},    {"ADMIN", 'C', 20, 0},
        {"CODIGADM", 'C', 5, 0},  {"REPRESDNI", 'C', 10, 0}, {"REPRESNOM", 'C', 35, 0}, {"CUSTODNIF", 'C', 10, 0},
        {"CUSTODNOM", 'C', 35, 0}, {"DECLAPAI", 'N', 0, 0}, {"ELEDECLAR", 'C', 1, 0}, {"RENIMPRES", 'C', 2, 0},
        {"PATIMPRES", 'C', 2, 0}, {"CARACTER", 'C', 2, 0},  {"TIPDECLAR", 'C', 1, 0}, {"OBLDEC", 'C', 1, 0},
        {"PATOBLIG", 'C', 1, 0},  {"FRACCIONAR", 'C', 1, 0}, {"SUSPENDE", 'C', 1, 0}, {"REVISADO", 'C', 0, 0},
        {"PAIS", 'C', 0, 0},
        // Numbered blocks, reached by position.
        {"DECLASEX", 'C', 1, 109}, {"DECLANAC", 'D', 8, 110}, {"DECLACAM", 'C', 1, 112},
        {"CONYUSEX", 'C', 1, 117}, {"CONYUNAC", 'D', 8, 118}, {"CONYUCAM", 'C', 1, 120},
        {"DECLAPAIC", 'C', 3, 241}, {"CONYUPAIC", 'C', 3, 242},
    };
    for (const char* r : kResults) u.push_back({r, 'N', 0, 0});
    for (int n = 1; n <= 6; ++n) {
        const std::string h = "HIJO" + std::to_string(n);
        const int c = 25 + 8 * n, p = 115 + 10 * n;
        u.insert(u.end(), {{h + "CLA", 'C', 1, c},      {h + "DNI", 'C', 10, c + 1}, {h + "NOM", 'C', 35, c + 2},
                           {h + "PAR", 'C', 5, c + 3},  {h + "FAM", 'C', 1, c + 4},  {h + "DIS", 'C', 1, c + 5},
                           {h + "CON", 'C', 1, c + 6},  {h + "CEU", 'C', 1, c + 7},  {h + "NAC", 'D', 8, p + 1},
                           {h + "ADO", 'D', 8, p + 8},  {h + "FAL", 'D', 8, p + 9}});
    }
    for (int n = 1; n <= 4; ++n) {
        const std::string o = "OTRO" + std::to_string(n);
        const int c = 74 + 7 * n, p = 181 + 4 * n;
        u.insert(u.end(), {{o + "DNI", 'C', 10, c},    {o + "NOM", 'C', 35, c + 1}, {o + "FAM", 'C', 1, c + 3},
                           {o + "DIS", 'C', 1, c + 4}, {o + "CON", 'C', 1, c + 5},  {o + "RED", 'N', 1, c + 6},
                           {o + "NAC", 'D', 8, p},     {o + "ADO", 'D', 8, p + 1},  {o + "FAL", 'D', 8, p + 2}});
    }
    return u;
}

}  // namespace

// Every table the sources describe is delivered with exactly that layout and
// its records; a build that left a stale file behind fails here.
TEST(Deliveries, EveryTableMatchesItsSource) {
    auto defs = qdx::deliv::readLayouts(kData);
    ASSERT_GE(defs.size(), 12u);
    for (const auto& d : defs) {
        SCOPED_TRACE(d.file);
        auto t = openDelivered(d.file);
        ASSERT_EQ(t->fieldCount(), static_cast<int>(d.fields.size()));
        for (std::size_t i = 0; i < d.fields.size(); ++i) {
            const auto& f = t->field(static_cast<int>(i));
            EXPECT_EQ(f.name, d.fields[i].name);
            EXPECT_EQ(f.type, d.fields[i].type) << f.name;
            EXPECT_EQ(f.length, d.fields[i].width) << f.name;
            EXPECT_EQ(f.decimals, d.fields[i].decimals) << f.name;
        }
        const auto want = d.contents.empty()                 ? 0u
                          : qdx::deliv::hasRowContent(d) ? qdx::deliv::readRowRecords(d, kData).size()
                                                         : qdx::deliv::readTextRecords(d, kData).size();
        EXPECT_EQ(t->recordCount(), want);
    }
    for (const char* f : {"LISTA14.RES", "RENTA14.RES", "RENTEXTO.DBF", "INTERREN.DBF", "PAPELREN.DBF",
                          "INTERPAT.DBF", "RENALFAB.DBF", "RENCIRCU.DBF", "EMPDN14.DBF", "EMPDS14.DBF",
                          "EMPEM14.DBF", "AGREM14.DBF", "RENTABLA.DBF"})
        EXPECT_TRUE(fs::exists(kOut / f)) << f;
}

TEST(Deliveries, Lista14HoldsEveryFieldTheProgramUses) {
    auto t = openDelivered("LISTA14.RES");
    // Start-up takes a family table of fewer than 256 fields for an old layout.
    EXPECT_GE(t->fieldCount(), 256);
    for (const auto& u : lista14Names()) expectField(*t, u);
    // Every stored result takes a signed amount of the forms ("99,999,999.99")
    // with its cents; the average rate takes a percentage with two decimals.
    for (const char* r : kResults) {
        const auto& f = t->field(r);
        EXPECT_EQ(f.decimals, 2) << r;
        const char* widest = std::string(r) == "TIPOMED" ? "100.00" : "-99999999.99";
        std::string rec = t->blankRecord();
        EXPECT_TRUE(qdx::writeNumeric(f, rec, *Num::parse(widest))) << r;
    }
}

TEST(Deliveries, Renta14AmountsAreFields11To55) {
    auto t = openDelivered("RENTA14.RES");
    ASSERT_EQ(t->fieldCount(), 55);
    for (const char* n : {"RENTANUM", "DECLANUM", "APARTADO", "ELEMENTO", "CLAVE", "TEXTO", "VALOR", "VALORANT"}) {
        int i = t->fieldIndex(n);
        EXPECT_TRUE(i >= 0 && i < 10) << n;
    }
    expectField(*t, {"APARTADO", 'C', 2, 0});
    expectField(*t, {"CLAVE", 'C', 2, 0});
    expectField(*t, {"TEXTO", 'C', 70, 0});
    // The widest values each amount field must take: both masks' extremes,
    // a 13-character link amount, a day offset before the tax year.
    const char* values[] = {"-99999999.99", "99999999.99", "-9999999.99", "-999999999.99", "-1", "-3650"};
    for (int k = 1; k <= 45; ++k) {
        const auto& f = t->field(10 + k - 1);
        EXPECT_EQ(f.name, "VALOR" + std::to_string(k));
        EXPECT_EQ(f.type, 'N');
        EXPECT_EQ(f.decimals, 2);
        for (const char* v : values) {
            std::string rec = t->blankRecord();
            EXPECT_TRUE(qdx::writeNumeric(f, rec, *Num::parse(v))) << f.name << " " << v;
            EXPECT_EQ(qdx::readNumeric(f, rec), *Num::parse(v));
        }
    }
    for (const char* n : {"VALOR", "VALORANT"}) {
        std::string rec = t->blankRecord();
        EXPECT_TRUE(qdx::writeNumeric(t->field(n), rec, *Num::parse("-99999999.99"))) << n;
    }
}

TEST(Deliveries, RentextoFixedRecordsComeFirstInKeyOrder) {
    auto t = openDelivered("RENTEXTO.DBF");
    ASSERT_GE(t->recordCount(), 16u);
    // Key order as the index gives it: by key, equal keys by record number.
    std::vector<std::pair<std::string, std::uint32_t>> order;
    for (std::uint32_t r = 1; r <= t->recordCount(); ++r) order.emplace_back(text(*t, r, "CLAVE"), r);
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (std::uint32_t i = 0; i < 9; ++i) EXPECT_EQ(order[i].second, i + 1);

    // The family-number counter starts at "  0" in columns 61-63.
    EXPECT_EQ(text(*t, 1, "TEXTO").substr(60, 3), "  0");
    // The nine invoice concepts: text, two flags, an amount read back.
    for (std::uint32_t r = 1; r <= 9; ++r) {
        std::string s = text(*t, r, "TEXTO");
        EXPECT_NE(s.substr(0, 30), std::string(30, ' ')) << r;
        EXPECT_TRUE(s[30] == '+' || s[30] == '-') << r;
        EXPECT_TRUE(s[31] == '+' || s[31] == '-') << r;
        auto amount = Num::parse(s.substr(32, 10));
        ASSERT_TRUE(amount.has_value()) << r;
        EXPECT_EQ(amount->str(10, 2), s.substr(32, 10)) << r;
    }
    // The lock records exist; their text is never read.
    for (std::uint32_t r : {12u, 13u, 16u}) {
        std::string rec;
        EXPECT_TRUE(t->readRecord(r, rec)) << r;
        EXPECT_NE(rec[0], '*') << r;
    }
}

namespace {

// Runs a command and gives back what it wrote on its standard output.
std::string capture(const std::string& cmd, int& status) {
    std::string out;
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) {
        status = -1;
        return out;
    }
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    status = ::pclose(p);
    return out;
}

// For each delivered file: name|fields|records|field names, then for every
// record its character fields, as python3-dbfread reads them (CP850).
const char* kDbfreadScript = R"PY(
import os, sys
from dbfread import DBF
d = sys.argv[1]
for name in sorted(os.listdir(d)):
    if not name.endswith(('.DBF', '.RES')):
        continue
    t = DBF(os.path.join(d, name), encoding='cp850', char_decode_errors='strict')
    recs = list(t)
    print('%s|%d|%d|%s' % (name, len(t.field_names), len(recs), ','.join(t.field_names)))
    dec = {f.name: f.decimal_count for f in t.fields}
    def show(k, v):
        if v is None:
            return ''
        if isinstance(v, (int, float)):
            return '%.*f' % (dec[k], v)
        return str(v)
    for r in recs:
        print('  ' + '|'.join(show(k, v) for k, v in r.items()))
)PY";

}  // namespace

// An independent dBASE reader from Debian reads every delivered file with
// the layout and the records our engine sees.
TEST(Deliveries, IndependentReaderAgrees) {
    if (!fs::exists("/usr/bin/python3")) GTEST_SKIP() << "no /usr/bin/python3";
    int status = 0;
    capture("/usr/bin/python3 -c 'import dbfread' 2>/dev/null", status);
    ASSERT_EQ(status, 0) << "python3-dbfread is not installed (tools/deps.sh installs it)";
    const fs::path script = fs::temp_directory_path() / ("qdx_dbfread_" + std::to_string(::getpid()) + ".py");
    {
        std::FILE* f = std::fopen(script.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs(kDbfreadScript, f);
        std::fclose(f);
    }
    std::string got = capture("/usr/bin/python3 " + script.string() + " " + kOut.string(), status);
    fs::remove(script);
    ASSERT_EQ(status, 0) << got;

    std::string want;
    std::vector<std::string> files;
    for (const auto& e : fs::directory_iterator(kOut)) {
        auto ext = e.path().extension().string();
        if (ext == ".DBF" || ext == ".RES") files.push_back(e.path().filename().string());
    }
    std::sort(files.begin(), files.end());
    for (const auto& name : files) {
        auto t = openDelivered(name);
        std::string names;
        for (const auto& f : t->fields()) names += (names.empty() ? "" : ",") + f.name;
        want += name + "|" + std::to_string(t->fieldCount()) + "|" + std::to_string(t->recordCount()) + "|" +
                names + "\n";
        for (std::uint32_t r = 1; r <= t->recordCount(); ++r) {
            std::string rec, line;
            ASSERT_TRUE(t->readRecord(r, rec));
            for (const auto& f : t->fields()) {
                std::string v = qdx::test::trimRight(qdx::readChar(f, rec));
                if (f.type == 'N' && !v.empty()) v = qdx::readNumeric(f, rec).toString(f.decimals);
                line += (line.empty() ? "" : "|") + qdx::cp850ToUtf8(v);
            }
            want += "  " + line + "\n";
        }
    }
    EXPECT_EQ(got, want);
}

// A screen block is found by its key and read record by record in key
// order: the lines come out in the order the source gives them, whichever
// file they are in and whatever was written before them.
TEST(Deliveries, BlockReaderFindsLinesInOrder) {
    qdx::test::TempDir d;
    d.write("RENTEXTO.layout",
            "table RENTEXTO\nfile RENTEXTO.DBF\ncontent RENTEXTO.text\ncontent rentexto\n"
            "1 CLAVE C 2 0\n2 TEXTO C 78 0\n");
    d.write("RENTEXTO.text",
            "fixed 1 \"#1\"\n|CONCEPTO UNO\nfixed 2 \"#2\"\n|CONCEPTO DOS\n"
            "key \"1 \"\n| Carátula \n|línea 1\n|línea 2\n");
    d.write("rentexto/a.text", "key \"0 \"\n| Menú \n|  [A] Trabajo\n");
    d.write("rentexto/b.text", "key \"A \"\n| Rendimientos del trabajo\n|Pagador\n|Importe\n");
    qdx::deliv::writeDeliveries(d.path(), d.path() / "out");

    // The block reader: a key seek on the CLAVE index, then the records
    // that follow in index order (equal keys in record-number order).
    qdx::WorkAreas db;
    qdx::WorkArea& area = db.use(2, (d.path() / "out" / "RENTEXTO.DBF").string(), "TEXTO");
    area.setIndexes({{(d.path() / "out" / "RENTEXTO.NDX").string(), "CLAVE"}});
    auto block = [&](const std::string& key, int count) {
        std::vector<std::string> lines;
        if (!area.busquedaClave(key)) return lines;
        for (; !area.eof() && static_cast<int>(lines.size()) < count; area.skip())
            lines.push_back(qdx::test::trimRight(qdx::cp850ToUtf8(area.getC("TEXTO"))));
        return lines;
    };
    EXPECT_EQ(block("1 ", 3), (std::vector<std::string>{" Carátula", "línea 1", "línea 2"}));
    EXPECT_EQ(block("0 ", 2), (std::vector<std::string>{" Menú", "  [A] Trabajo"}));
    EXPECT_EQ(block("A ", 3), (std::vector<std::string>{" Rendimientos del trabajo", "Pagador", "Importe"}));
    EXPECT_EQ(block("#1", 2), (std::vector<std::string>{"CONCEPTO UNO", "CONCEPTO DOS"}));
}

namespace {

// The delivered RENTABLA in its start-up area, read through the lookups
// of the activity sections.
struct Rentabla {
    qdx::WorkAreas db;
    qdx::WorkArea& t;
    Rentabla() : t(db.use(4, (kOut / "RENTABLA.DBF").string(), "RENTABLA")) {}
};

}  // namespace

TEST(Deliveries, RentablaAnswersTheEpigraphLookup) {
    Rentabla r;
    struct Case {
        const char* epigraph;
        int modules;
        const char* first;
        const char* last;
        const char* exceso;
    };
    for (const Case& c : {Case{"673.1", 7, "4056.30", "2903.66", "30586.03"},
                          Case{"314.2", 4, "3577.61", "170.06", "32475.62"},
                          Case{" 642.3", 5, "2355.68", "39.05", "21635.71"},
                          Case{"641.", 5, nullptr, "1.01", "16867.67"},
                          // Two activities share 453, 659.4 and 691.9: the
                          // first listed is the one found.
                          Case{"453.", 4, "3382.36", "529.08", "38969.48"},
                          Case{"659.4", 5, "4648.37", "535.38", "25207.02"},
                          Case{"691.9", 3, "1845.50", "125.97", "16552.74"},
                          Case{"---.", 3, "5500.00", "6700.00", "40000.00"},
                          // Taxis have no excess threshold: one no yield reaches.
                          Case{"721.2", 3, nullptr, nullptr, "99999.99"}}) {
        SCOPED_TRACE(c.epigraph);
        auto a = qdx::buscaEpigrafe(r.t, c.epigraph);
        ASSERT_TRUE(a.has_value());
        ASSERT_EQ(static_cast<int>(a->modulos.size()), c.modules);
        for (const auto& m : a->modulos) EXPECT_NE(qdx::test::trimRight(m.nombre), "") << m.campo;
        if (c.first) {
            EXPECT_EQ(a->modulos.front().rendimiento.toString(2), c.first);
        }
        if (c.last) {
            EXPECT_EQ(a->modulos.back().rendimiento.toString(2), c.last);
        }
        EXPECT_EQ(a->exceso.toString(2), c.exceso);
    }
    for (const char* absent : {"999.9", "", "   ", "642.31"}) EXPECT_FALSE(qdx::buscaEpigrafe(r.t, absent)) << absent;

    // The "3" rows stand together; 17 agrarian rows with their two indices.
    std::string kinds;
    for (r.t.goTop(); !r.t.eof(); r.t.skip()) {
        std::string k = r.t.getC("CLAVE");
        if (kinds.empty() || kinds.back() != k[0]) kinds += k;
    }
    EXPECT_EQ(kinds, "37");
    const auto plain = qdx::coeficientesAgrarios(r.t, false);
    const auto transformed = qdx::coeficientesAgrarios(r.t, true);
    ASSERT_EQ(plain.size(), 17u);
    ASSERT_EQ(transformed.size(), 17u);
    EXPECT_EQ(plain[0].toString(2), "0.13");
    EXPECT_EQ(transformed[0].toString(2), "0.23");
    EXPECT_EQ(plain[12].toString(2), "0.56");
    EXPECT_EQ(transformed[12].toString(2), "0.56");
}

// The launcher's marker for one return at a time comes with the program,
// so that the configuration screen can copy it into place.
TEST(Deliveries, OneReturnMarkerIsDelivered) {
    EXPECT_TRUE(fs::is_regular_file(kOut / "RENSOLO1.NEG"));
}
