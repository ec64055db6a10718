// What the handler of faults in mapped views promises (fileio.h): a view
// of a file cut shorter answers false; a fault that is not a view's
// reaches the disposition the process had before the first view.  Each
// case runs in a child process of its own, since the handler is installed
// once for the process and gives up its place at a foreign fault.
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "platform/fileio.h"
#include "support/workdir.h"

namespace {

// Runs case `n` of ChildCase in a fresh process of this test program (a
// fork would inherit whatever handler the tests before had installed) and
// answers how it ended: its exit status, or 1000 + the signal that ended
// it.
int enProcesoNuevo(int n, const std::string& folder) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setenv("QDX_VISTA_CASO", std::to_string(n).c_str(), 1);
        ::setenv("QDX_VISTA_CARPETA", folder.c_str(), 1);
        // In the sanitizer build the address sanitizer's handler of SIGBUS
        // would be the disposition found before the first view, and the
        // foreign fault would end in its report: the case is run with the
        // default disposition, as the program runs.
        const char* asan = std::getenv("ASAN_OPTIONS");
        ::setenv("ASAN_OPTIONS", (std::string(asan ? asan : "") + ":handle_sigbus=0").c_str(), 1);
        ::execl("/proc/self/exe", "/proc/self/exe", "--gtest_filter=SharedViewFaults.ChildCase", nullptr);
        ::_exit(99);
    }
    int st = 0;
    ::waitpid(pid, &st, 0);
    if (WIFSIGNALED(st)) return 1000 + WTERMSIG(st);
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

// A file of two pages, mapped as a view, cut to nothing.
struct CutFile {
    int fd = -1;
    qdx::SharedView view;
    explicit CutFile(const std::string& path) {
        fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0 || ::ftruncate(fd, 8192) != 0 || !view.map(fd, 8192)) std::_Exit(90);
        if (::ftruncate(fd, 0) != 0) std::_Exit(91);
    }
};

// A fault of something else than a view: a mapping of the test's own, of
// a file cut to nothing, touched.
void foreignFault(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || ::ftruncate(fd, 4096) != 0) std::_Exit(92);
    auto* p = static_cast<volatile char*>(::mmap(nullptr, 4096, PROT_READ, MAP_SHARED, fd, 0));
    if (p == MAP_FAILED || ::ftruncate(fd, 0) != 0) std::_Exit(93);
    (void)p[10];
}

volatile sig_atomic_t gFase = 0;
extern "C" void alSalir(int) { ::_exit(40 + gFase); }

void instalaPropio() {
    struct sigaction sa {};
    sa.sa_handler = alSalir;
    sigemptyset(&sa.sa_mask);
    ::sigaction(SIGBUS, &sa, nullptr);
}

// One case, in a process of its own; skipped when the test runs as usual.
TEST(SharedViewFaults, ChildCase) {
    const char* caso = std::getenv("QDX_VISTA_CASO");
    if (!caso) GTEST_SKIP() << "run by ViewOfACutFile...";
    const std::string a = std::string(std::getenv("QDX_VISTA_CARPETA")) + "/A.BIN";
    const std::string b = std::string(std::getenv("QDX_VISTA_CARPETA")) + "/B.BIN";
    char x;
    switch (std::atoi(caso)) {
        case 1: {  // a view of a file cut shorter: false, and the process goes on
            CutFile c(a);
            std::_Exit(c.view.copy(&x, 5000, 1) ? 1 : 0);
        }
        case 2: {  // a foreign fault, no handler before: the default
            CutFile c(a);
            foreignFault(b);
            std::_Exit(0);
        }
        case 3: {  // a handler from before the first view gets a foreign fault
            instalaPropio();
            CutFile c(a);
            gFase = 1;
            if (c.view.copy(&x, 5000, 1)) std::_Exit(1);
            gFase = 2;
            foreignFault(b);
            std::_Exit(0);
        }
        case 4: {  // a handler installed after the first view takes its faults
            CutFile c(a);
            instalaPropio();
            gFase = 1;
            (void)c.view.copy(&x, 5000, 1);
            std::_Exit(0);
        }
    }
    std::_Exit(98);
}

TEST(SharedViewFaults, ViewOfACutFileAnswersFalseAndOtherFaultsKeepTheirDisposition) {
    qdxtest::WorkDir dir("sharedview");
    const std::string carpeta = dir.dir().string();
    EXPECT_EQ(enProcesoNuevo(1, carpeta), 0);
    EXPECT_EQ(enProcesoNuevo(2, carpeta), 1000 + SIGBUS);
    EXPECT_EQ(enProcesoNuevo(3, carpeta), 42);
    EXPECT_EQ(enProcesoNuevo(4, carpeta), 41);
}

}  // namespace
