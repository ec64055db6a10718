#include "platform/dospath.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <sstream>

namespace fs = std::filesystem;
using qdx::DosPaths;

namespace {

// A small drive: the program's folder PROG beside last year's folder (in
// lower case, as copied from another machine) and the tax agency's folders.
class DosPathTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::unsetenv("QUOLIDAX_DRIVE");
        std::string tmpl = (fs::temp_directory_path() / "qdx_dospath_XXXXXX").string();
        root = fs::path(::mkdtemp(tmpl.data()));
        fs::create_directories(root / "PROG");
        fs::create_directories(root / "renta13");
        fs::create_directories(root / "AEAT" / "100");
        put(root / "renta13" / "lista13.dbf", "last year");
        put(root / "PROG" / "Lista14.dbf", "this year");
        paths = DosPaths::forWorkDir(root / "PROG");
    }
    void TearDown() override { fs::remove_all(root); }

    static void put(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }
    static std::string get(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    fs::path root;
    DosPaths paths;
};

TEST_F(DosPathTest, DriveRootIsParentOfWorkDirUnlessEnvironmentNamesOne) {
    EXPECT_EQ(paths.workDir, root / "PROG");
    EXPECT_EQ(paths.driveRoot, root);
    fs::create_directories(root / "other");
    ::setenv("QUOLIDAX_DRIVE", (root / "other").c_str(), 1);
    EXPECT_EQ(DosPaths::forWorkDir(root / "PROG").driveRoot, root / "other");
    ::unsetenv("QUOLIDAX_DRIVE");
}

TEST_F(DosPathTest, ResolvesNamesWhateverTheirCase) {
    struct Case {
        const char* dos;
        fs::path expected;  // relative to the drive root
    } cases[] = {
        {"LISTA14.DBF", "PROG/Lista14.dbf"},           // existing file, other case
        {"lista14.dbf", "PROG/Lista14.dbf"},
        {"RENTA14.DBF", "PROG/RENTA14.DBF"},           // new file: upper case
        {"nuevo.txt", "PROG/NUEVO.TXT"},
        {"\\RENTA13\\LISTA13.DBF", "renta13/lista13.dbf"},  // folders too
        {"C:\\RENTA13\\LISTA13.DBF", "renta13/lista13.dbf"},
        {"c:/Renta13/Lista13.DBF", "renta13/lista13.dbf"},
        {"\\AEAT\\100\\", "AEAT/100"},
        {"\\AEAT\\100\\100001_1.REN", "AEAT/100/100001_1.REN"},
        {"\\aeat\\714\\x.pat", "AEAT/714/X.PAT"},       // missing folder: upper case
        {"..\\RENTA13\\LISTA13.DBF", "renta13/lista13.dbf"},  // beside the program
        {"\\AEAT\\..\\RENTA13\\.\\LISTA13.DBF", "renta13/lista13.dbf"},
        {"C:LISTA14.DBF", "PROG/Lista14.dbf"},         // drive-relative: work dir
        {"\\", ""},
        {"\\\\AEAT\\\\100", "AEAT/100"},                // doubled separators
    };
    for (const auto& c : cases) {
        auto got = paths.resolve(c.dos);
        ASSERT_TRUE(got.has_value()) << c.dos;
        fs::path want = c.expected.empty() ? root : root / c.expected;
        EXPECT_EQ(got->lexically_normal(), want.lexically_normal()) << c.dos;
    }
}

TEST_F(DosPathTest, RefusesNamesThatLeaveTheDriveOrNameNothing) {
    for (const char* dos : {"..\\..\\etc\\passwd", "\\..\\x", "C:\\..\\X", "\\AEAT\\..\\..\\X",
                            "../../x", "..\\PROG\\..\\..\\X", ""}) {
        EXPECT_FALSE(paths.resolve(dos).has_value()) << dos;
    }
    EXPECT_FALSE(paths.resolve(std::string_view("A\0B", 3)).has_value());
}

TEST_F(DosPathTest, WorkDirOutsideTheDriveKeepsRelativeNamesInside) {
    fs::create_directories(root / "drive");
    ::setenv("QUOLIDAX_DRIVE", (root / "drive").c_str(), 1);
    DosPaths p = DosPaths::forWorkDir(root / "PROG");
    ::unsetenv("QUOLIDAX_DRIVE");
    EXPECT_EQ(*p.resolve("LISTA14.DBF"), root / "PROG" / "Lista14.dbf");
    EXPECT_EQ(*p.resolve("\\AEAT\\X"), root / "drive" / "AEAT" / "X");
    EXPECT_FALSE(p.resolve("..\\renta13\\lista13.dbf").has_value());
}

TEST_F(DosPathTest, FindCaseInsensitivePrefersExactAndIsStable) {
    put(root / "PROG" / "a.txt", "1");
    put(root / "PROG" / "A.TXT", "2");
    put(root / "PROG" / "a.Txt", "3");
    EXPECT_EQ(*qdx::findCaseInsensitive(root / "PROG", "a.Txt"), root / "PROG" / "a.Txt");
    EXPECT_EQ(*qdx::findCaseInsensitive(root / "PROG", "A.txt"), root / "PROG" / "A.TXT");
    EXPECT_FALSE(qdx::findCaseInsensitive(root / "PROG", "B.TXT").has_value());
    EXPECT_FALSE(qdx::findCaseInsensitive(root / "missing", "A.TXT").has_value());
}

TEST_F(DosPathTest, LooksLikeDosPath) {
    EXPECT_TRUE(qdx::looksLikeDosPath("C:\\WINDOWS\\NOTEPAD"));
    EXPECT_TRUE(qdx::looksLikeDosPath("\\AEAT\\100\\"));
    EXPECT_TRUE(qdx::looksLikeDosPath("c:notepad"));
    EXPECT_FALSE(qdx::looksLikeDosPath("less"));
    EXPECT_FALSE(qdx::looksLikeDosPath("/usr/bin/less"));
}

TEST_F(DosPathTest, ExistsEraseRenameOnDosNames) {
    EXPECT_TRUE(qdx::dosFileExists(paths, "LISTA14.DBF"));
    EXPECT_TRUE(qdx::dosFileExists(paths, "\\RENTA13\\LISTA13.DBF"));
    EXPECT_FALSE(qdx::dosFileExists(paths, "\\AEAT\\100"));  // a folder is not a file
    EXPECT_FALSE(qdx::dosFileExists(paths, "LISTA14.DB1"));

    // The upgrade's chain of renames: DBF -> DB1, then a new DBF in place.
    ASSERT_TRUE(qdx::dosRename(paths, "LISTA14.DBF", "LISTA14.DB1"));
    EXPECT_FALSE(qdx::dosFileExists(paths, "LISTA14.DBF"));
    EXPECT_EQ(get(root / "PROG" / "LISTA14.DB1"), "this year");
    put(root / "PROG" / "LISTA14.RES", "new layout");
    ASSERT_TRUE(qdx::dosRename(paths, "lista14.res", "LISTA14.DBF"));
    EXPECT_EQ(get(root / "PROG" / "LISTA14.DBF"), "new layout");

    // A rename never overwrites, and a missing source is reported.
    put(root / "PROG" / "OTRO.DBF", "other");
    EXPECT_FALSE(qdx::dosRename(paths, "OTRO.DBF", "LISTA14.DB1"));
    EXPECT_EQ(get(root / "PROG" / "LISTA14.DB1"), "this year");
    EXPECT_FALSE(qdx::dosRename(paths, "NADA.DBF", "NADA2.DBF"));

    EXPECT_TRUE(qdx::dosErase(paths, "lista14.db1"));
    EXPECT_FALSE(qdx::dosFileExists(paths, "LISTA14.DB1"));
    EXPECT_FALSE(qdx::dosErase(paths, "LISTA14.DB1"));
    EXPECT_FALSE(qdx::dosErase(paths, "\\AEAT\\100"));  // folders are never erased
    EXPECT_TRUE(fs::is_directory(root / "AEAT" / "100"));
}

TEST_F(DosPathTest, CopyReplacesTargetWholeAndKeepsItOnFailure) {
    put(root / "PROG" / "RENSOLO1.NEG", std::string(100000, 'x'));
    ASSERT_TRUE(qdx::dosCopy(paths, "RENSOLO1.NEG", "RENSOLO1.POS"));
    EXPECT_EQ(get(root / "PROG" / "RENSOLO1.POS"), std::string(100000, 'x'));
    put(root / "PROG" / "RENSOLO1.NEG", "short");
    ASSERT_TRUE(qdx::dosCopy(paths, "rensolo1.neg", "rensolo1.pos"));
    EXPECT_EQ(get(root / "PROG" / "RENSOLO1.POS"), "short");
    // Copy across folders of the drive.
    ASSERT_TRUE(qdx::dosCopy(paths, "\\RENTA13\\LISTA13.DBF", "LISTA13.DBF"));
    EXPECT_EQ(get(root / "PROG" / "LISTA13.DBF"), "last year");

    EXPECT_FALSE(qdx::dosCopy(paths, "NADA.NEG", "RENSOLO1.POS"));
    EXPECT_EQ(get(root / "PROG" / "RENSOLO1.POS"), "short");
    EXPECT_FALSE(qdx::dosCopy(paths, "RENSOLO1.POS", "rensolo1.pos"));  // onto itself
    EXPECT_EQ(get(root / "PROG" / "RENSOLO1.POS"), "short");
    for (const auto& e : fs::directory_iterator(root / "PROG"))
        EXPECT_EQ(e.path().filename().string().find(".~"), std::string::npos) << e.path();
}

}  // namespace
