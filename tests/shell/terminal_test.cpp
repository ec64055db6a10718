// The real program on a real terminal: the built binary started inside a
// private tmux server, in a fresh working directory laid out the way
// ./run.sh lays it (the delivered files and nothing else).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "platform/dbf.h"
#include "platform/memfile.h"

#include "support/commands.h"

namespace {

using qdxtest::lines;
using qdxtest::run;
using qdxtest::shellQuote;
using qdxtest::waitFor;

namespace fs = std::filesystem;

bool haveTmux() {
    int st = 0;
    run("tmux -V >/dev/null 2>&1", &st);
    return st == 0 && fs::exists(QDX_PROGRAM);
}

// The program in an 80x25 pane of a tmux server of our own (private socket,
// no user configuration).  The pane's shell writes the program's exit status
// to a file once it has ended, also when the terminal hangs up.
class ProgramInTmux {
public:
    // `alternateScreen`: the terminal keeps its own screen apart from the
    // program's and shows it again when the program ends (xterm's default).
    explicit ProgramInTmux(bool alternateScreen = false) {
        dir_ = fs::temp_directory_path() / ("qdx-prog-" + std::to_string(::getpid()) + "-" +
                                            std::to_string(counter_++));
        fs::remove_all(dir_);
        work_ = dir_ / "work";
        fs::create_directories(work_);
        for (const auto& e : fs::directory_iterator(fs::path(QDX_BINARY_DIR) / "deliveries"))
            fs::copy_file(e.path(), work_ / e.path().filename());
        std::ofstream(dir_ / "tmux.conf") << "set -g default-terminal xterm-256color\n"
                                             "set -g status off\n"
                                             "set -g remain-on-exit on\n"
                                          << (alternateScreen ? "" : "set -g alternate-screen off\n");
        socket_ = dir_.filename().string();
        base_ = "env -u LINES -u COLUMNS -u QUOLIDAX_DRIVE -u QUOLIDAX_LPT TERM=xterm-256color LC_ALL=C.UTF-8 "
                "tmux -L " + socket_ + " -f " + shellQuote((dir_ / "tmux.conf").string());
    }
    ~ProgramInTmux() {
        run(base_ + " kill-server >/dev/null 2>&1");
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    // The working directory, to be prepared before start().
    const fs::path& work() const { return work_; }

    bool start() {
        // The shell survives the hang-up long enough to record the status:
        // a trap with a command is not inherited by the program.
        const std::string inPane = "trap : HUP; cd " + shellQuote(work_.string()) + " && " +
                                   shellQuote(QDX_PROGRAM) + "; s=$?; echo $s >" +
                                   shellQuote((dir_ / "exit").string()) +
                                   // tmux may drop what a pane wrote just before it died
                                   "; sleep 2";
        int st = 0;
        run(base_ + " new-session -d -s qdx -x 80 -y 25 " + shellQuote(inPane) + " </dev/null 2>&1", &st);
        return st == 0;
    }
    std::string capture() { return run(base_ + " capture-pane -p -t qdx 2>/dev/null"); }
    bool shows(const std::string& text, int ms = 10000) {
        return waitFor([&] { return capture().find(text) != std::string::npos; }, ms);
    }
    void send(const std::string& keys) { run(base_ + " send-keys -t qdx " + keys + " 2>/dev/null"); }
    void killServer() { run(base_ + " kill-server >/dev/null 2>&1"); }
    // The program's process id: the child of the pane's shell.
    pid_t programPid() {
        const std::string shell = run(base_ + " display -p -t qdx '#{pane_pid}' 2>/dev/null");
        std::ifstream f("/proc/" + std::to_string(std::atoi(shell.c_str())) + "/task/" +
                        std::to_string(std::atoi(shell.c_str())) + "/children");
        pid_t pid = 0;
        f >> pid;
        return pid;
    }
    // The program's exit status once it has ended, "" on time-out.
    std::string exitStatus(int ms = 10000) {
        std::string st;
        waitFor([&] {
            std::ifstream f(dir_ / "exit");
            std::getline(f, st);
            return !st.empty();
        }, ms);
        return st;
    }

private:
    static inline int counter_ = 0;
    fs::path dir_, work_;
    std::string socket_, base_;
};

// No station holds any of the tables: each opens exclusively.
void expectTablesFree(const fs::path& work) {
    for (const char* t : {"LISTA14.DBF", "RENTA14.DBF", "RENTEXTO.DBF", "RENTABLA.DBF"}) {
        EXPECT_NO_THROW(qdx::DbfTable::open((work / t).string(), qdx::OpenMode::Exclusive)) << t;
    }
}

// From the key wait to the main menu and out: the farewell stays in sight
// after the program ends, also on a terminal that gives back its own screen
// then (xterm's alternate screen).
TEST(RealProgram, ReachesTheMainMenuAndLeavesWithAFarewell) {
    if (!haveTmux()) GTEST_SKIP() << "tmux or the program not available";
    for (bool alternateScreen : {false, true}) {
        SCOPED_TRACE(alternateScreen ? "alternate screen" : "one screen");
        ProgramInTmux p(alternateScreen);
        ASSERT_TRUE(p.start());
        ASSERT_TRUE(p.shows("Pulse cualquier tecla para continuar")) << p.capture();
        p.send("Space");
        ASSERT_TRUE(p.shows("MENU DE QUOLIDAX-14")) << p.capture();
        EXPECT_NE(p.capture().find("[6] Utilidades Despacho"), std::string::npos) << p.capture();
        p.send("-");
        ASSERT_TRUE(p.shows("¿ SEGURO ?")) << p.capture();
        p.send("+");
        EXPECT_EQ(p.exitStatus(), "0") << p.capture();
        EXPECT_TRUE(p.shows("Salida de QUOLIDAX-14. Gracias por su utilización")) << p.capture();
        // On the terminal's own screen the program's is gone.
        if (alternateScreen) {
            EXPECT_EQ(p.capture().find("MENU DE QUOLIDAX-14"), std::string::npos) << p.capture();
        }
        // The first start made the tables live and built their indexes.
        EXPECT_TRUE(fs::exists(p.work() / "LISTA14.DBF"));
        EXPECT_TRUE(fs::exists(p.work() / "LISTA14.NDX"));
        expectTablesFree(p.work());
    }
}

// The terminal hangs up (the tmux server goes: SIGHUP) or the program is
// told to end (SIGTERM) at a menu: it leaves the way leaving would.
TEST(RealProgram, HangUpOrTerminationLeavesTheWayLeavingWould) {
    if (!haveTmux()) GTEST_SKIP() << "tmux or the program not available";
    for (bool hangUp : {true, false}) {
        SCOPED_TRACE(hangUp ? "SIGHUP" : "SIGTERM");
        ProgramInTmux p;
        // The settings file is replaced whole by every save: a new file
        // under its name says the leaving saved them.
        const fs::path mem = p.work() / "RENMEMOR.MEM";
        auto vars = qdx::readMemFile(mem);
        ASSERT_TRUE(vars);
        ASSERT_TRUE(qdx::writeMemFile(mem, *vars));
        struct stat antes {};
        ASSERT_EQ(::stat(mem.c_str(), &antes), 0);

        ASSERT_TRUE(p.start());
        ASSERT_TRUE(p.shows("Pulse cualquier tecla para continuar")) << p.capture();
        p.send("Space");
        ASSERT_TRUE(p.shows("MENU DE QUOLIDAX-14")) << p.capture();
        p.send("5");
        ASSERT_TRUE(p.shows("MANTENIMIENTO DE FICHEROS")) << p.capture();

        if (hangUp) {
            p.killServer();
        } else {
            const pid_t pid = p.programPid();
            ASSERT_GT(pid, 0);
            ASSERT_EQ(::kill(pid, SIGTERM), 0);
        }
        EXPECT_EQ(p.exitStatus(), "0");  // neither killed by the signal nor a core dump

        auto saved = qdx::readMemFile(mem);
        ASSERT_TRUE(saved);
        struct stat despues {};
        ASSERT_EQ(::stat(mem.c_str(), &despues), 0);
        EXPECT_NE(despues.st_ino, antes.st_ino);
        expectTablesFree(p.work());
        EXPECT_FALSE(fs::exists(p.work() / "core"));
    }
}

}  // namespace
