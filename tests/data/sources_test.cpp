// The text sources' reader: records land where the program looks for them,
// and every mistake in a source stops the build with its file and line.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "sources.h"
#include "test_util.h"

namespace fs = std::filesystem;
using namespace qdx::deliv;

namespace {

// Layout shared by the text-record tests: a 2-wide key and a 20-wide text, with content read from
// the main file RENTEXTO.text and then from the folder rentexto.
const char* kTextLayout =
    "table   RENTEXTO\n"
    "file    RENTEXTO.DBF\n"
    "content RENTEXTO.text\n"
    "content rentexto\n"
    "1    CLAVE      C   2  0  key\n"
    "2    TEXTO      C  20  0  line\n";

// The message of the SourceError that `leer` throws; a failure of the test
// when it throws none.
template <class F>
std::string rechazo(F leer) {
    // Only SourceError is caught; any other exception leaves the lambda and the test body, and
    // gtest reports it as a failure by itself.
    try {
        leer();
    } catch (const SourceError& e) {
        return e.what();
    }
    // Reached only when leer returned normally: ADD_FAILURE marks the test failed but lets it
    // continue, so the caller's find() checks then run on an empty string and fail as well.
    ADD_FAILURE() << "accepted";
    return {};
}

// Flattens each record to key|text with the text's trailing spaces dropped, so expectations need
// no padding to 20; the key keeps its own padding, as in "1 ".
std::vector<std::string> keys(const std::vector<TextRecord>& recs) {
    std::vector<std::string> out;
    for (const auto& r : recs) out.push_back(r.key + "|" + qdx::test::trimRight(r.text));
    return out;
}

}  // namespace

// The '#' line is skipped, the fields come back in source order, a trailing comment is kept whole
// with its commas, and a field without one gets an empty comment.
TEST(Sources, LayoutReadsFieldsInOrder) {
    qdx::test::TempDir d;
    d.write("T.layout",
            "# comment\n"
            "table T\nfile T.RES\n"
            "1  RENTANUM  N  3 0  family number\n"
            "2  NOMBRE    C 35 0\n"
            "3  FECHA     D  8 0  a date\n"
            "4  SI        L  1 0\n"
            "5  IMPORTE   N 14 2  an amount, signed\n");
    TableDef t = readLayout(d.path() / "T.layout");
    EXPECT_EQ(t.table, "T");
    EXPECT_EQ(t.file, "T.RES");
    // ASSERT stops the test here, so fields[4] is never read from a shorter vector.
    ASSERT_EQ(t.fields.size(), 5u);
    EXPECT_EQ(t.fields[4].name, "IMPORTE");
    EXPECT_EQ(t.fields[4].type, 'N');
    EXPECT_EQ(t.fields[4].width, 14);
    EXPECT_EQ(t.fields[4].decimals, 2);
    EXPECT_EQ(t.fields[4].comment, "an amount, signed");
    EXPECT_EQ(t.fields[1].comment, "");
}

// A refused source and a fragment expected in its message; the row tests reuse it with body as the
// rows file.
struct BadLayout {
    const char* body;
    const char* message;  // expected in what(), with the line number
};

class SourcesBadLayout : public ::testing::TestWithParam<BadLayout> {};

TEST_P(SourcesBadLayout, RefusedWithFileAndLine) {
    qdx::test::TempDir d;
    d.write("T.layout", GetParam().body);
    const std::string m = rechazo([&] { readLayout(d.path() / "T.layout"); });
    EXPECT_NE(m.find("T.layout"), std::string::npos) << m;
    EXPECT_NE(m.find(GetParam().message), std::string::npos) << m;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SourcesBadLayout,
    ::testing::Values(
        // A field dropped from a numbered block would shift every later one.
        BadLayout{"table T\nfile T.DBF\n1 A C 1 0\n3 B C 1 0\n", ":4: position 2 expected, 3 found"},
        BadLayout{"table T\nfile T.DBF\n1 A X 1 0\n", ":3: unknown field type 'X'"},
        BadLayout{"table T\nfile T.DBF\n1 A C 1 0\n2 A N 3 0\n", ":4: field A appears twice"},
        BadLayout{"table T\nfile T.DBF\n1 ABCDEFGHIJK C 1 0\n", ":3: field name 'ABCDEFGHIJK'"},
        BadLayout{"table T\nfile T.DBF\n1 nombre C 1 0\n", ":3: field name 'nombre'"},
        BadLayout{"table T\nfile T.DBF\n1 F D 10 0\n", ":3: a date field is 8 wide"},
        BadLayout{"table T\nfile T.DBF\n1 N N 3 2\n", ":3: the decimals and their point"},
        BadLayout{"table T\nfile T.DBF\n1 C C 255 0\n", ":3: a character field is 1 to 254"},
        BadLayout{"table T\nfile T.DBF\n1 C C 10\n", ":3: a field line is"},
        BadLayout{"table T\nfile lista14.res\n", ":2: the file name is upper case 8.3"},
        BadLayout{"table T\n1 A C 1 0\n", "no 'file' line"},
        BadLayout{"table T\nfile T.DBF\nsize 3\n", ":3: unknown directive 'size'"}));

TEST(Sources, TextRecordsFixedFirstThenBlocksInSourceOrder) {
    qdx::test::TempDir d;
    d.write("RENTEXTO.layout", kTextLayout);
    // Fixed records written out of order still land at their numbers; blocks
    // come in source order: the main file, then the folder's files by name.
    d.write("RENTEXTO.text",
            "fixed 2 \"#2\"\n|segundo\n"
            "fixed 1 \"#1\"\n|primero\n"
            "key \"1 \"\n|  Título\n|línea 1\n|\n|línea 3\n"
            "fixed 3 \"#3\"\n");
    d.write("rentexto/b.text", "key \"A\"\n|a1\n|a2\n");
    // a.text sorts before b.text, so its block "0 " comes before "A " although it is written
    // later.
    d.write("rentexto/a.text", "# first by name\nkey \"0 \"\n|menú\n");
    // The layout is read first; readTextRecords takes it with the folder in which its content
    // files are looked for.
    auto recs = readTextRecords(readLayout(d.path() / "RENTEXTO.layout"), d.path());
    // Fixed records lead in number order, #3 with empty text; block "1 " gives one record per |
    // line, the empty line included, with leading spaces kept. Accented letters are expected as
    // single bytes, so the reader converts the source text rather than copying it.
    EXPECT_EQ(keys(recs), (std::vector<std::string>{
                              "#1|primero", "#2|segundo", "#3|", "1 |  T\xA1tulo", "1 |l\xA1nea 1", "1 |",
                              "1 |l\xA1nea 3", "0 |men\xA3", "A |a1", "A |a2"}));
    // Each record is padded to the layout widths, 2 for CLAVE and 20 for TEXTO, whatever its
    // length in the source.
    for (const auto& r : recs) {
        EXPECT_EQ(r.key.size(), 2u);
        EXPECT_EQ(r.text.size(), 20u);
    }
}

// A refused text source: the main file's body, a second file for the folder or none, and a
// fragment that names the failing file.
struct BadText {
    const char* main;
    const char* extra;  // rentexto/z.text, or nullptr
    const char* message;
};

class SourcesBadText : public ::testing::TestWithParam<BadText> {};

TEST_P(SourcesBadText, RefusedWithFileAndLine) {
    qdx::test::TempDir d;
    d.write("RENTEXTO.layout", kTextLayout);
    d.write("RENTEXTO.text", GetParam().main);
    // The extra file sits in the content folder, so it is read after the main file; this lets the
    // duplicate-block case blame z.text, where key "1" is padded to "1 ", a key already used.
    if (GetParam().extra) d.write("rentexto/z.text", GetParam().extra);
    const std::string m = rechazo([&] { readTextRecords(readLayout(d.path() / "RENTEXTO.layout"), d.path()); });
    EXPECT_NE(m.find(GetParam().message), std::string::npos) << m;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SourcesBadText,
    ::testing::Values(
        BadText{"fixed 1 \"#1\"\nfixed 3 \"#3\"\n", nullptr, "RENTEXTO.text:2: fixed records are numbered without gaps; 2"},
        BadText{"fixed 1 \"#2\"\nfixed 2 \"#1\"\n", nullptr, "RENTEXTO.text:2: fixed record keys must rise"},
        BadText{"fixed 1 \"#1\"\nfixed 1 \"#1\"\n", nullptr, "RENTEXTO.text:2: fixed record 1 given twice"},
        // A block under a key below the fixed ones would come first in key
        // order and take the place of the invoice concepts.
        BadText{"fixed 1 \"#1\"\nkey \" 1\"\n|x\n", nullptr, "RENTEXTO.text:2: block key \" 1\" does not sort above"},
        BadText{"key \"1 \"\n|x\n", "key \"1\"\n|y\n", "z.text:1: block \"1 \" is also written at"},
        BadText{"key \"1 \"\n|123456789012345678901\n", nullptr, "RENTEXTO.text:1: a line of 21 characters; TEXTO holds 20"},
        BadText{"key \"1 \"\n|\xE6\xBC\xA2\n", nullptr, "RENTEXTO.text:2: a character that code page 850 cannot hold"},
        BadText{"|x\n", nullptr, "RENTEXTO.text:1: a text line before any"},
        BadText{"fixed 1 \"#1\"\n|a\n|b\n", nullptr, "RENTEXTO.text:3: a fixed record holds one text line"},
        BadText{"key \"ABC\"\n|a\n", nullptr, "RENTEXTO.text:1: a key has 1 to 2 characters"},
        BadText{"key 1\n|a\n", nullptr, "RENTEXTO.text:1: the key is written between double quotes"},
        BadText{"key \"1 \"\nkey \"2 \"\n|a\n", nullptr, "RENTEXTO.text:1: block \"1 \" has no lines"}));

// Each row is split on | in field order; an empty value stays empty and missing trailing values
// come back empty, so 7||0.13 gives four values, the last one blank.
TEST(Sources, RowsGiveValuesInFieldOrder) {
    qdx::test::TempDir d;
    d.write("T.layout", "table T\nfile T.DBF\ncontent T.rows\n1 CLAVE C 1 0\n2 IAE C 6 0\n3 Y N 9 2\n4 F D 8 0\n");
    d.write("T.rows", "# comment\n3|642.3|2355.68|20141231\n7||0.13\n");
    auto rows = readRowRecords(readLayout(d.path() / "T.layout"), d.path());
    ASSERT_EQ(rows.size(), 2u);
    // Values are kept as written: 642.3 is not widened to IAE's 6.
    EXPECT_EQ(rows[0], (RowRecord{"3", "642.3", "2355.68", "20141231"}));
    EXPECT_EQ(rows[1], (RowRecord{"7", "", "0.13", ""}));
}

class SourcesBadRows : public ::testing::TestWithParam<BadLayout> {};

TEST_P(SourcesBadRows, RefusedWithFileAndLine) {
    qdx::test::TempDir d;
    // Y is N 6 2, which leaves room for at most 999.99, and CLAVE is a single character.
    d.write("T.layout", "table T\nfile T.DBF\ncontent T.rows\n1 CLAVE C 1 0\n2 Y N 6 2\n3 F D 8 0\n4 L L 1 0\n");
    d.write("T.rows", GetParam().body);
    const std::string m = rechazo([&] { readRowRecords(readLayout(d.path() / "T.layout"), d.path()); });
    EXPECT_NE(m.find(GetParam().message), std::string::npos) << m;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SourcesBadRows,
    ::testing::Values(
        BadLayout{"3|1.00\n3|1|20140101|T|x\n", "T.rows:2: 5 values for 4 fields"},
        BadLayout{"33|1.00\n", "T.rows:1: value '33' does not fit CLAVE"},
        // A value rounded on its way in would change the table's figures.
        BadLayout{"3|1.005\n", "T.rows:1: value '1.005' does not fit Y"},
        BadLayout{"3|1000.00\n", "T.rows:1: value '1000.00' does not fit Y"},
        BadLayout{"3|1,5\n", "T.rows:1: value '1,5' does not fit Y"},
        BadLayout{"3|1|31-12-14\n", "T.rows:1: value '31-12-14' does not fit F"},
        BadLayout{"3|1||S\n", "T.rows:1: value 'S' does not fit L"}));
