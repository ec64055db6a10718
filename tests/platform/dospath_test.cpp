#include "platform/dospath.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "platform/dbf.h"
#include "platform/fileio.h"
#include "support/power_cut.h"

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
        {"/renta13/lista13.dbf", "renta13/lista13.dbf"},  // "/" is the drive's root too
        {"/etc/passwd", "ETC/PASSWD"},                   // never this machine's root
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

// A copy that answered true is on disk: a power cut right after any
// forcing, the copy's own or a later one of the same folder (which makes
// the copy's name stay), leaves the target the old file or the whole
// copy, never a name without its bytes.
TEST_F(DosPathTest, CopyDoneSurvivesAPowerCutAfterAnyForcing) {
    const fs::path prog = root / "PROG";
    const std::string nuevo(50000, 'n');
    long cortes = qdxtest::powerCutAfterEveryForcing(
        prog,
        [&] {
            put(prog / "RENSOLO1.NEG", nuevo);
            put(prog / "RENSOLO1.POS", "viejo");
        },
        [&] {
            if (!qdx::dosCopy(paths, "RENSOLO1.NEG", "RENSOLO1.POS")) std::_Exit(4);
            // Whatever the program writes next into the folder forces it.
            qdx::syncFolderOf((prog / "RENSOLO1.POS").c_str());
        },
        [&](long k) {
            const std::string t = get(prog / "RENSOLO1.POS");
            EXPECT_TRUE(t == "viejo" || t == nuevo) << "cut after forcing " << k << ": " << t.size() << " bytes";
        });
    EXPECT_GE(cortes, 1);
    // After the last forcing the copy is there whole.
    EXPECT_EQ(get(prog / "RENSOLO1.POS"), nuevo);
}

// Symbolic links in the program's folder: some lead out of the drive (to a
// folder, to a file, to a file not made yet), some stay on it.
class DosPathLinkTest : public DosPathTest {
protected:
    void SetUp() override {
        DosPathTest::SetUp();
        std::string tmpl = (fs::temp_directory_path() / "qdx_outside_XXXXXX").string();
        outside = fs::path(::mkdtemp(tmpl.data()));
        put(outside / "SECRET.TXT", "secret");
        fs::create_directory_symlink(outside, root / "PROG" / "FUERA");
        fs::create_symlink(outside / "SECRET.TXT", root / "PROG" / "SECRETO.TXT");
        fs::create_symlink(outside / "NEW.TXT", root / "PROG" / "HUECO.TXT");
        fs::create_directory_symlink("../renta13", root / "PROG" / "ANTERIOR");
        fs::create_symlink(root / "PROG" / "Lista14.dbf", root / "PROG" / "ENLACE.DBF");
    }
    void TearDown() override {
        fs::remove_all(outside);
        DosPathTest::TearDown();
    }

    // The outside folder's names and contents, to show nothing changed there.
    std::string outsideListing() const {
        std::string all;
        for (const auto& e : fs::directory_iterator(outside))
            all += e.path().filename().string() + "=" + get(e.path()) + ";";
        return all;
    }

    fs::path outside;
};

TEST_F(DosPathLinkTest, NamesThatLeadOutThroughALinkAreRefused) {
    for (const char* dos : {"FUERA", "FUERA\\SECRET.TXT", "fuera\\secret.txt", "FUERA\\NUEVO.TXT",
                            "\\PROG\\FUERA\\SECRET.TXT", "SECRETO.TXT", "HUECO.TXT",
                            "ANTERIOR\\..\\FUERA\\SECRET.TXT"}) {
        EXPECT_FALSE(paths.resolve(dos).has_value()) << dos;
    }
}

TEST_F(DosPathLinkTest, WholeFileOperationsDoNotReachThroughALink) {
    const std::string before = outsideListing();
    EXPECT_FALSE(qdx::dosFileExists(paths, "FUERA\\SECRET.TXT"));
    EXPECT_FALSE(qdx::dosFileExists(paths, "SECRETO.TXT"));

    struct Case {
        const char* what;
        bool (*op)(const DosPaths&, std::string_view, std::string_view);
        const char* from;
        const char* to;
    } cases[] = {
        {"copy in from a linked folder", qdx::dosCopy, "FUERA\\SECRET.TXT", "COPIA.TXT"},
        {"copy in from a linked file", qdx::dosCopy, "SECRETO.TXT", "COPIA.TXT"},
        {"copy out into a linked folder", qdx::dosCopy, "LISTA14.DBF", "FUERA\\SECRET.TXT"},
        {"copy out onto a linked file", qdx::dosCopy, "LISTA14.DBF", "SECRETO.TXT"},
        {"copy out to a link's missing target", qdx::dosCopy, "LISTA14.DBF", "HUECO.TXT"},
        {"rename in from a linked folder", qdx::dosRename, "FUERA\\SECRET.TXT", "COPIA.TXT"},
        {"rename a link to a file outside", qdx::dosRename, "SECRETO.TXT", "COPIA.TXT"},
        {"rename out into a linked folder", qdx::dosRename, "LISTA14.DBF", "FUERA\\LISTA14.DBF"},
        {"rename onto a link's missing target", qdx::dosRename, "LISTA14.DBF", "HUECO.TXT"},
    };
    for (const auto& c : cases) EXPECT_FALSE(c.op(paths, c.from, c.to)) << c.what;
    EXPECT_FALSE(qdx::dosErase(paths, "FUERA\\SECRET.TXT"));
    EXPECT_FALSE(qdx::dosErase(paths, "SECRETO.TXT"));

    EXPECT_EQ(outsideListing(), before);
    EXPECT_FALSE(fs::exists(root / "PROG" / "COPIA.TXT"));
    EXPECT_EQ(get(root / "PROG" / "Lista14.dbf"), "this year");
    EXPECT_TRUE(fs::is_symlink(root / "PROG" / "SECRETO.TXT"));
}

// Table opens map their DOS names through the same resolver.
TEST_F(DosPathLinkTest, TablesAreNotOpenedOrCreatedThroughALinkOut) {
    qdx::DbfTable::create((outside / "T.DBF").string(), {{"NOMBRE", 'C', 4}});
    qdx::DbfTable::create((root / "renta13" / "T13.DBF").string(), {{"NOMBRE", 'C', 4}});
    fs::create_symlink(outside / "T.DBF", root / "PROG" / "ENLTABLA.DBF");
    const std::string before = outsideListing();
    const fs::path old = fs::current_path();
    fs::current_path(root / "PROG");
    for (const char* dos : {"FUERA\\T.DBF", "ENLTABLA.DBF"}) {
        try {
            qdx::DbfTable::open(dos, qdx::OpenMode::Shared);
            ADD_FAILURE() << dos << " opened";
        } catch (const qdx::DbfError& e) {
            EXPECT_EQ(e.code(), qdx::DbfErrc::Missing) << dos;
        }
    }
    EXPECT_THROW(qdx::DbfTable::create("FUERA\\NUEVA.DBF", {{"NOMBRE", 'C', 4}}), qdx::DbfError);
    // A link that stays on the drive is followed.
    EXPECT_NO_THROW(qdx::DbfTable::open("ANTERIOR\\T13.DBF", qdx::OpenMode::Shared));
    fs::current_path(old);
    EXPECT_EQ(outsideListing(), before);
}

TEST_F(DosPathLinkTest, LinksThatStayOnTheDriveWork) {
    EXPECT_EQ(*paths.resolve("anterior\\LISTA13.DBF"), root / "PROG" / "ANTERIOR" / "lista13.dbf");
    EXPECT_TRUE(qdx::dosFileExists(paths, "ANTERIOR\\LISTA13.DBF"));
    EXPECT_TRUE(qdx::dosFileExists(paths, "ENLACE.DBF"));
    ASSERT_TRUE(qdx::dosCopy(paths, "ENLACE.DBF", "COPIA.DBF"));
    EXPECT_EQ(get(root / "PROG" / "COPIA.DBF"), "this year");
    ASSERT_TRUE(qdx::dosCopy(paths, "COPIA.DBF", "ANTERIOR\\COPIA.DBF"));
    EXPECT_EQ(get(root / "renta13" / "COPIA.DBF"), "this year");
    ASSERT_TRUE(qdx::dosRename(paths, "ANTERIOR\\COPIA.DBF", "ANTERIOR\\OTRA.DBF"));
    EXPECT_EQ(get(root / "renta13" / "OTRA.DBF"), "this year");
    ASSERT_TRUE(qdx::dosErase(paths, "ANTERIOR\\OTRA.DBF"));
    EXPECT_FALSE(fs::exists(root / "renta13" / "OTRA.DBF"));
    // Erasing a link takes the name away, not the file it leads to.
    ASSERT_TRUE(qdx::dosErase(paths, "ENLACE.DBF"));
    EXPECT_EQ(get(root / "PROG" / "Lista14.dbf"), "this year");
}

// A rename onto the file a link leads to is a rename onto an existing file,
// not the same file under another case: refused, the file kept.
TEST_F(DosPathLinkTest, RenameOfALinkOntoItsTargetKeepsTheTarget) {
    EXPECT_FALSE(qdx::dosRename(paths, "ENLACE.DBF", "LISTA14.DBF"));
    EXPECT_FALSE(fs::is_symlink(root / "PROG" / "Lista14.dbf"));
    EXPECT_EQ(get(root / "PROG" / "Lista14.dbf"), "this year");
}

// The drive itself reached through a link (as /tmp standing for /private/tmp):
// names are compared where they really lead.
TEST_F(DosPathLinkTest, DriveReachedThroughALink) {
    fs::create_directory_symlink(root, outside / "alias");
    DosPaths viaLink = DosPaths::forWorkDir(outside / "alias" / "PROG");
    EXPECT_EQ(*viaLink.resolve("LISTA14.DBF"), outside / "alias" / "PROG" / "Lista14.dbf");
    EXPECT_EQ(*viaLink.resolve("ANTERIOR\\LISTA13.DBF"), outside / "alias" / "PROG" / "ANTERIOR" / "lista13.dbf");
    EXPECT_EQ(*viaLink.resolve("\\AEAT\\100\\X"), outside / "alias" / "AEAT" / "100" / "X");
    EXPECT_FALSE(viaLink.resolve("FUERA\\SECRET.TXT").has_value());
    EXPECT_FALSE(viaLink.resolve("SECRETO.TXT").has_value());

    // A program folder that is a link to elsewhere keeps its own files.
    fs::create_directory_symlink(outside, root / "OTROPROG");
    DosPaths linkedWork = DosPaths::forWorkDir(root / "OTROPROG");
    EXPECT_EQ(*linkedWork.resolve("secret.txt"), root / "OTROPROG" / "SECRET.TXT");
    EXPECT_EQ(*linkedWork.resolve("\\RENTA13\\LISTA13.DBF"), root / "renta13" / "lista13.dbf");
}

}  // namespace
