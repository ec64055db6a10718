// Files forced as a group while the caller goes on (ForcingGroup): the
// forcing observer hears of each file from the calling thread, in the order
// the files were started, and of no file past one whose forcing failed; a
// process killed with forcings under way has let go of its files and locks
// by the time its parent learns of its end, as a kill test needs.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/fileio.h"
#include "support/workdir.h"

namespace {

using namespace qdx;

// What the observer heard: the files, and whether from the test's thread.
std::vector<int> gOidos;
bool gOtroHilo = false;
std::thread::id gHilo;

void oye(const int* fds, std::size_t n) {
    if (std::this_thread::get_id() != gHilo) gOtroHilo = true;
    gOidos.insert(gOidos.end(), fds, fds + n);
}

struct Forzado : ::testing::Test {
    qdxtest::WorkDir dir{"forzado"};
    std::vector<int> fds;

    // `n` new files of a few KiB each, written and open.
    void ficheros(int n) {
        const std::string bytes(7000, 'x');
        for (int i = 0; i < n; ++i) {
            const std::string nombre = "F" + std::to_string(i);
            const int fd = ::open(nombre.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            ASSERT_GE(fd, 0);
            ASSERT_TRUE(pwriteFull(fd, bytes.data(), bytes.size(), 0));
            fds.push_back(fd);
        }
    }
    Forzado() {
        gOidos.clear();
        gOtroHilo = false;
        gHilo = std::this_thread::get_id();
        observeForcing(oye);
    }
    ~Forzado() override {
        observeForcing(nullptr);
        failForcingInGroup(0);
        for (int fd : fds) ::close(fd);
    }
};

TEST_F(Forzado, EachFileIsToldFromTheCallingThreadInTheOrderStarted) {
    ficheros(40);
    ForcingGroup g;
    for (int fd : fds) g.start(fd);
    EXPECT_EQ(g.size(), fds.size());
    EXPECT_TRUE(gOidos.empty()) << "told before wait()";
    EXPECT_EQ(g.wait(), fds.size());
    EXPECT_EQ(gOidos, fds);
    EXPECT_FALSE(gOtroHilo);
    EXPECT_EQ(g.size(), 0u);
    // An empty group waits for nothing and tells nothing.
    EXPECT_EQ(g.wait(), 0u);
    EXPECT_EQ(gOidos, fds);
}

// The file whose forcing fails, first, in the middle or last: wait()
// answers how many before it were forced, errno says why it was not, and
// the observer hears of those before it only.
TEST_F(Forzado, AFileThatCannotBeForcedEndsTheCountThere) {
    ficheros(6);
    for (long falla : {1L, 4L, 6L}) {
        SCOPED_TRACE("failing file " + std::to_string(falla));
        gOidos.clear();
        ForcingGroup g;
        failForcingInGroup(falla);
        for (int fd : fds) g.start(fd);
        errno = 0;
        EXPECT_EQ(g.wait(), std::size_t(falla - 1));
        EXPECT_EQ(errno, EIO);
        EXPECT_EQ(gOidos, std::vector<int>(fds.begin(), fds.begin() + (falla - 1)));
    }
}

// Files dropped: forget() waits and tells nothing, and the next wait()
// knows only the files started after it.
TEST_F(Forzado, FilesForgottenAreNeitherToldNorCounted) {
    ficheros(4);
    ForcingGroup g;
    g.start(fds[0]);
    g.start(fds[1]);
    g.forget();
    EXPECT_EQ(g.size(), 0u);
    g.start(fds[2]);
    EXPECT_EQ(g.wait(), 1u);
    EXPECT_EQ(gOidos, std::vector<int>{fds[2]});
}

// A station killed while its group's forcings are under way, holding a
// record lock on a table it has mapped: when the parent learns of its end
// the lock is free, in every round.  (A process with threads of its own
// lets go of a mapped file's locks only some time after its end is known,
// which made kill tests see a dead station's lock.)
TEST_F(Forzado, AKilledProcessHasLetGoOfItsLocksWhenItsEndIsKnown) {
    ficheros(16);
    {
        const int t = ::open("TABLA", O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ASSERT_GE(t, 0);
        ASSERT_EQ(::ftruncate(t, 1 << 16), 0);
        ::close(t);
    }
    int retenidos = 0;
    constexpr int kRondas = 40;
    for (int ronda = 0; ronda < kRondas; ++ronda) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            observeForcing(nullptr);
            const int t = ::open("TABLA", O_RDWR | O_CLOEXEC);
            SharedView v;
            if (t < 0 || !lockRange(t, F_WRLCK, 100, 1, true) || !v.map(t, 1 << 16)) ::_exit(5);
            ForcingGroup g;
            for (int fd : fds) g.start(fd);
            killAtWrite(1);
            const char c = 'x';
            pwriteFull(t, &c, 1, 0);
            ::_exit(6);
        }
        int st = 0;
        ASSERT_EQ(::waitpid(pid, &st, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(st) && WTERMSIG(st) == SIGKILL) << "status " << st;
        const int t = ::open("TABLA", O_RDWR | O_CLOEXEC);
        ASSERT_GE(t, 0);
        retenidos += lockHeldElsewhere(t, 100, 1);
        ::close(t);
    }
    EXPECT_EQ(retenidos, 0) << "of " << kRondas << " rounds";
}

}  // namespace
