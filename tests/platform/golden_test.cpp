// The first-difference report of produced bytes against expected ones, and
// the golden files that hold the expected bytes.
#include "support/golden_file.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/golden.h"
#include "support/workdir.h"

namespace {

using namespace qdx;
namespace fs = std::filesystem;

TEST(FirstDifference, ReportsOffsetLineColumnAndBothSides) {
    EXPECT_EQ(firstDifference("Hola\r\nAdios", "Hola\r\nBdios"),
              "first difference at offset 6 (line 2, column 1)\n"
              "  produced  48 6F 6C 61 0D 0A [41] 64 69 6F 73  \"Hola\\r\\n[A]dios\"\n"
              "  expected  48 6F 6C 61 0D 0A [42] 64 69 6F 73  \"Hola\\r\\n[B]dios\"\n");
}

// Each case gives the expected offset and some fragments the report must contain. npos means the
// bytes are equal. When one side ends early, empty brackets mark where it ran out.
TEST(FirstDifference, Cases) {
    const struct {
        const char* caso;
        std::string produced, expected;
        std::size_t offset;
        std::vector<std::string> dice;  // parts of the report
    } casos[] = {
        {"equal", "abc\r\n", "abc\r\n", std::string::npos, {}},
        {"both empty", "", "", std::string::npos, {}},
        {"produced shorter", "ab", "abc", 2,
         {"offset 2 (line 1, column 3): the produced bytes end there, 1 more expected", "61 62 []    \"ab[]\"",
          "61 62 [63]  \"ab[c]\""}},
        {"produced longer", "abcd", "ab", 2,
         {"the expected bytes end there, 2 more produced", "61 62 [63] 64  \"ab[c]d\""}},
        {"nothing produced", "", "x", 0, {"offset 0 (line 1, column 1)", "[]    \"[]\""}},
        {"printer codes", "\x1B" "E", "\x0C\r", 0, {"[1B] 45  \"[\\e]E\"", "[0C] 0D  \"[\\f]\\r\""}},
        {"code page 850", "Jos\x82", "Jos\x90", 3, {"[82]", "\"Jos[\\x82]\"", "\"Jos[\\x90]\""}},
        {"third line", "a\r\nb\r\ncX", "a\r\nb\r\ncY", 7, {"offset 7 (line 3, column 2)"}},
        {"far in", "0123456789abcdefghijKLMNOPQRSTUVWXYZ", "0123456789abcdefghijklmnopqrstuvwxyz", 20,
         {"offset 20 (line 1, column 21)",
          "63 64 65 66 67 68 69 6A [4B] 4C 4D 4E 4F 50 51 52  \"...cdefghij[K]LMNOPQR...\""}},
    };
    // In the far-in case, the report shows the eight bytes before the difference and the seven
    // after it, with ellipses where the text is cut.
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        EXPECT_EQ(firstDifferenceOffset(c.produced, c.expected), c.offset);
        const std::string r = firstDifference(c.produced, c.expected);
        // The report is empty exactly when there is no difference, so an equal pair never produces
        // a message.
        EXPECT_EQ(r.empty(), c.offset == std::string::npos) << r;
        for (const auto& parte : c.dice) EXPECT_NE(r.find(parte), std::string::npos) << r << "\nwanted: " << parte;
    }
}

// CR, LF, FF, ESC and TAB become letter escapes, and ESC is written as \e. Other control bytes and
// high bytes become \xNN, for example 0x01 as \x01 and 0xA4 as \xA4. Quote and backslash are
// escaped, printable ASCII such as ~ stays as it is, and the whole string is wrapped in quotes.
TEST(EscapeBytes, WritesWhatAScenarioFileWrites) {
    EXPECT_EQ(escapeBytes("A\r\n\f\x1B\t\"\\\x01\xA4~"), "\"A\\r\\n\\f\\e\\t\\\"\\\\\\x01\\xA4~\"");
}

class GoldenFiles : public ::testing::Test {
protected:
    // Clearing the variable on both construction and destruction means an inherited setting cannot
    // rewrite golden files, and a test that sets it cannot affect later tests.
    GoldenFiles() : carpeta_("golden") { ::unsetenv("QDX_UPDATE_GOLDEN"); }
    ~GoldenFiles() override { ::unsetenv("QDX_UPDATE_GOLDEN"); }
    qdxtest::WorkDir carpeta_;
};

TEST_F(GoldenFiles, MissingDifferingMatchingAndRewritten) {
    const fs::path golden = carpeta_.dir() / "golden" / "p1.prn";
    std::string msg = compareWithGolden("Hola\r\n", golden);
    EXPECT_NE(msg.find("p1.prn is missing (QDX_UPDATE_GOLDEN=1 writes it)"), std::string::npos) << msg;
    EXPECT_FALSE(qdxtest::matchesGolden("Hola\r\n", golden));

    ::setenv("QDX_UPDATE_GOLDEN", "1", 1);
    // With the variable set, a missing golden file is written, along with its folder, and the call
    // reports a match.
    EXPECT_TRUE(qdxtest::matchesGolden("Hola\r\n\f", golden));  // written, folder and all
    ::unsetenv("QDX_UPDATE_GOLDEN");
    std::string guardado;
    ASSERT_TRUE(readWholeFile(golden, guardado));
    EXPECT_EQ(guardado, "Hola\r\n\f");

    EXPECT_EQ(compareWithGolden("Hola\r\n\f", golden), "");
    msg = compareWithGolden("Hola\n\f", golden);
    EXPECT_NE(msg.find("bytes differ from golden file " + golden.string()), std::string::npos) << msg;
    EXPECT_NE(msg.find("first difference at offset 4 (line 1, column 5)"), std::string::npos) << msg;
    const auto r = qdxtest::matchesGolden("Hola\n\f", golden);
    EXPECT_FALSE(r);
    EXPECT_NE(std::string(r.message()).find("[0A]"), std::string::npos) << r.message();

    {
        std::ofstream("HOJA.TXT", std::ios::binary) << "Hola\r\n\f";
    }
    EXPECT_TRUE(qdxtest::fileMatchesGolden("HOJA.TXT", golden));
    // A produced file that does not exist never matches.
    EXPECT_FALSE(qdxtest::fileMatchesGolden("NOHAY.TXT", golden));
    EXPECT_TRUE(qdxtest::sameBytes("\x1B" "E", "\x1B" "E"));
    EXPECT_FALSE(qdxtest::sameBytes("\x1B" "E", "\x1B" "F"));
}

}  // namespace
