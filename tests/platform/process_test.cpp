#include "platform/process.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "platform/dospath.h"
#include "platform/frontend.h"

namespace fs = std::filesystem;
using qdx::kCommandNotStarted;
using qdx::CodigoTexto;
using qdx::runCommand;

namespace {

std::string leeSalida(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Sets an environment variable for one test and puts the old value back.
class EnvVar {
public:
    EnvVar(const char* name, const std::string& value) : name_(name) {
        if (const char* old = ::getenv(name)) old_ = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~EnvVar() {
        if (old_) ::setenv(name_, old_->c_str(), 1);
        else ::unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

// Records the hand-over of the terminal and what the command had done by
// then: nothing at suspend(), everything at resume().
class RecordingFrontend : public qdx::Frontend {
public:
    explicit RecordingFrontend(fs::path watched) : watched_(std::move(watched)) {}
    void present(const qdx::Screen&) override {}
    int readKey(int) override { return 0; }
    void suspend() override { log += fs::exists(watched_) ? "S+" : "S-"; }
    void resume() override { log += fs::exists(watched_) ? "R+" : "R-"; }
    std::string log;

private:
    fs::path watched_;
};

class ProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "qdx_process_XXXXXX").string();
        root = fs::path(::mkdtemp(tmpl.data()));
        fs::create_directories(root / "PROG");
        ::unsetenv("QUOLIDAX_DRIVE");
        paths = qdx::DosPaths::forWorkDir(root / "PROG");
        out = root / "args.out";
        // A viewer stand-in: writes its arguments, one a line.
        viewer = script("viewer", "printf '%s\\n' \"$@\" > '" + out.string() + "'\n");
    }
    void TearDown() override { fs::remove_all(root); }

    fs::path script(const std::string& name, const std::string& body, fs::path dir = {}) {
        if (dir.empty()) dir = root;
        fs::path p = dir / name;
        std::ofstream(p) << "#!/bin/sh\n" << body;
        ::chmod(p.c_str(), 0755);
        return p;
    }

    fs::path root, out, viewer;
    qdx::DosPaths paths;
};

TEST(SplitWords, BlanksSeparateQuotesGroupBackslashesStay) {
    struct Case {
        const char* text;
        std::vector<std::string> words;
    } cases[] = {
        {"C:\\WINDOWS\\NOTEPAD", {"C:\\WINDOWS\\NOTEPAD"}},
        {"  less   -R\t", {"less", "-R"}},
        {"\"C:\\Archivos de programa\\VER.EXE\" /p", {"C:\\Archivos de programa\\VER.EXE", "/p"}},
        {"a\"b c\"d e", {"ab cd", "e"}},
        {"x \"\" y", {"x", "", "y"}},
        {"echo $HOME;rm -rf *", {"echo", "$HOME;rm", "-rf", "*"}},
        {"", {}},
        {"   ", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(qdx::splitWords(c.text), c.words) << c.text;
}

TEST_F(ProcessTest, ExitStatusOfARealProgram) {
    EXPECT_EQ(runCommand("/bin/true", "", nullptr, paths), 0);
    EXPECT_EQ(runCommand("false", "", nullptr, paths), 1);  // found on PATH
    EXPECT_EQ(runCommand("/bin/sh -c \"exit 7\"", "", nullptr, paths), 7);
    EXPECT_EQ(runCommand("/bin/sh -c \"kill -TERM $$\"", "", nullptr, paths), 128 + 15);
}

TEST_F(ProcessTest, FileIsOneMoreArgumentAndNoShellSeesIt) {
    RecordingFrontend fe(out);
    std::string cmd = viewer.string() + " -a \"b c\"";
    EXPECT_EQ(runCommand(cmd, "VIS;RENTA.TXT $(x)", &fe, paths), 0);
    EXPECT_EQ(leeSalida(out), "-a\nb c\n./VIS;RENTA.TXT $(X)\n");
    EXPECT_EQ(fe.log, "S-R+");  // terminal handed over before, taken back after
}

// A file of the working directory reaches the command as "./NAME", so that
// a name beginning with "-" is never taken for one of the command's options.
TEST_F(ProcessTest, FileNameThatLooksLikeAnOptionIsNotOne) {
    std::ofstream(root / "PROG" / "-RF") << "texto";
    EXPECT_EQ(runCommand(viewer.string(), "-RF", nullptr, paths), 0);
    EXPECT_EQ(leeSalida(out), "./-RF\n");
    EnvVar pager("PAGER", viewer.string());
    EXPECT_EQ(runCommand("C:\\WINDOWS\\NOTEPAD", "-rf", nullptr, paths), 0);
    EXPECT_EQ(leeSalida(out), "./-RF\n");
}

TEST_F(ProcessTest, ProgramThatCannotStartIsReportedNotCrashed) {
    RecordingFrontend fe(out);
    EXPECT_EQ(runCommand("/nonexistent/viewer", "X.TXT", &fe, paths), kCommandNotStarted);
    EXPECT_EQ(runCommand("qdx-no-such-program-here", "X.TXT", &fe, paths), kCommandNotStarted);
    fs::path plain = root / "plain.txt";
    std::ofstream(plain) << "not a program";
    EXPECT_EQ(runCommand(plain.string(), "X.TXT", &fe, paths), kCommandNotStarted);
    EXPECT_EQ(fe.log, "S-R-S-R-S-R-");  // the screen still comes back each time
    RecordingFrontend untouched(out);
    EXPECT_EQ(runCommand("   ", "X.TXT", &untouched, paths), kCommandNotStarted);
    EXPECT_EQ(runCommand(viewer.string(), "..\\..\\..\\ETC\\PASSWD", &untouched, paths),
              kCommandNotStarted);
    EXPECT_EQ(untouched.log, "");
    EXPECT_FALSE(fs::exists(out));
}

TEST_F(ProcessTest, MissingDosViewerFallsBackToPager) {
    std::ofstream(root / "PROG" / "VISRENTA.TXT") << "texto";
    {
        EnvVar pager("PAGER", viewer.string() + " -R");
        RecordingFrontend fe(out);
        EXPECT_EQ(runCommand("C:\\WINDOWS\\NOTEPAD", "visrenta.txt", &fe, paths), 0);
        EXPECT_EQ(leeSalida(out), "-R\n./VISRENTA.TXT\n");
        EXPECT_EQ(fe.log, "S-R+");
        // A file elsewhere on the drive reaches the pager by its real path.
        fs::create_directories(root / "AEAT" / "100");
        std::ofstream(root / "AEAT" / "100" / "100001_1.ERR") << "e";
        EXPECT_EQ(runCommand("C:\\WINDOWS\\NOTEPAD", "\\AEAT\\100\\100001_1.ERR", nullptr, paths), 0);
        EXPECT_EQ(leeSalida(out), "-R\n" + (root / "AEAT" / "100" / "100001_1.ERR").string() + "\n");
    }
    {
        // No PAGER: "less" from PATH (a stand-in here).
        fs::create_directories(root / "bin");
        script("less", "printf 'less %s\\n' \"$@\" > '" + out.string() + "'\n", root / "bin");
        EnvVar pager("PAGER", "");
        EnvVar path("PATH", (root / "bin").string() + ":/usr/bin:/bin");
        EXPECT_EQ(runCommand("C:\\WINDOWS\\NOTEPAD", "VISRENTA.TXT", nullptr, paths), 0);
        EXPECT_EQ(leeSalida(out), "less ./VISRENTA.TXT\n");
    }
}

// The text files for the viewer are Latin-1 (what the Windows viewer reads);
// the pager that stands in for it shows them on this program's UTF-8
// terminal, so it is given a UTF-8 copy under the same name, removed when
// it ends.  The file itself is left as it was written.
TEST_F(ProcessTest, PagerStandingInForTheDosViewerShowsLatin1AsUtf8) {
    const std::string latin1 = "GARC\xCD" "A L\xD3PEZ \xD1" "\r\n";
    std::ofstream(root / "PROG" / "LISTOTAL.TXT", std::ios::binary) << latin1;
    fs::path copia = root / "copia.out";
    fs::path pagerScript = script("pager", "cp \"$1\" '" + copia.string() + "'\nprintf '%s\\n' \"$1\" > '" + out.string() + "'\n");
    EnvVar pager("PAGER", pagerScript.string());
    EXPECT_EQ(runCommand("C:\\WINDOWS\\NOTEPAD", "LISTOTAL.TXT", nullptr, paths), 0);
    EXPECT_EQ(leeSalida(copia), "GARC\xC3\x8D" "A L\xC3\x93PEZ \xC3\x91\r\n");
    const fs::path visto = leeSalida(out).substr(0, leeSalida(out).size() - 1);
    EXPECT_EQ(visto.filename(), "LISTOTAL.TXT");
    EXPECT_FALSE(fs::exists(visto)) << "the copy is removed";
    EXPECT_EQ(leeSalida(root / "PROG" / "LISTOTAL.TXT"), latin1);
    // A file of plain ASCII is shown as it is; a viewer that exists is
    // never given a copy.
    std::ofstream(root / "PROG" / "PLANO.TXT", std::ios::binary) << "TEXTO\r\n";
    EXPECT_EQ(runCommand("C:\\WINDOWS\\NOTEPAD", "PLANO.TXT", nullptr, paths), 0);
    EXPECT_EQ(leeSalida(out), "./PLANO.TXT\n");
    EXPECT_EQ(runCommand(viewer.string(), "LISTOTAL.TXT", nullptr, paths), 0);
    EXPECT_EQ(leeSalida(out), "./LISTOTAL.TXT\n");
}

// COMPARA.TXT keeps the program's code page 850: its copy for the pager is
// decoded from that code page, not from Latin-1.
TEST_F(ProcessTest, PagerCopyOfACodePage850File) {
    const std::string cp850 = "NU\xA5" "EZ PI\xA5" "A MAR\xD6" "A N\xE0MINA\r\n";
    std::ofstream(root / "PROG" / "COMPARA.TXT", std::ios::binary) << cp850;
    fs::path copia = root / "copia.out";
    fs::path pagerScript = script("pager", "cp \"$1\" '" + copia.string() + "'\n");
    EnvVar pager("PAGER", pagerScript.string());
    EXPECT_EQ(runCommand("C:\\WINDOWS\\NOTEPAD", "COMPARA.TXT", nullptr, paths, CodigoTexto::Cp850), 0);
    EXPECT_EQ(leeSalida(copia), "NU\xC3\x91" "EZ PI\xC3\x91" "A MAR\xC3\x8D" "A N\xC3\x93MINA\r\n");
    EXPECT_EQ(leeSalida(root / "PROG" / "COMPARA.TXT"), cp850);
}

TEST_F(ProcessTest, DosViewerThatExistsOnTheDriveRuns) {
    fs::create_directories(root / "utiles");
    script("ver", "printf 'ver %s\\n' \"$@\" > '" + out.string() + "'\n", root / "utiles");
    EnvVar pager("PAGER", "/bin/false");
    EXPECT_EQ(runCommand("C:\\UTILES\\VER", "A.TXT", nullptr, paths), 0);
    EXPECT_EQ(leeSalida(out), "ver ./A.TXT\n");
}

TEST(ExitHooks, RunLastFirstOnceEachDespiteThrowingHook) {
    qdx::ExitHooks hooks;
    std::string ran;
    hooks.add([&] { ran += "a"; });
    auto b = hooks.add([&] { ran += "b"; });
    hooks.add([&] {
        ran += "c";
        throw std::runtime_error("cleanup failed");
    });
    hooks.add([&] { ran += "d"; });
    hooks.remove(b);
    hooks.runAll();
    EXPECT_EQ(ran, "dca");
    hooks.runAll();
    EXPECT_EQ(ran, "dca");
}

TEST(EndProgram, RunsHooksThenExitsWithStatus) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            qdx::exitHooks().add([] { std::fputs("tablas cerradas\n", stderr); });
            qdx::exitHooks().add([] { std::fputs("pantalla restaurada\n", stderr); });
            qdx::endProgram(2);
        },
        ::testing::ExitedWithCode(2), "pantalla restaurada\ntablas cerradas");
}

}  // namespace
