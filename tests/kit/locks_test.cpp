#include "kit/locks.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <signal.h>

#include <chrono>
#include <filesystem>

#include "platform/console.h"
#include "platform/headless.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point t) {
    return std::chrono::duration<double>(Clock::now() - t).count();
}

class LockHelpers : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("qdx_locks_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        table_ = (dir_ / "RENTEXTO.DBF").string();
        qdx::DbfTable::create(table_, {{"CLAVE", 'C', 2, 0, 0}, {"TEXTO", 'C', 20, 0, 0}});
        qdx::WorkAreas db;
        db.use(2, table_);
        ASSERT_TRUE(db.selected().appendBlank());
        db.selected().replace("TEXTO", std::string("uno"));
        db.closeAll();
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Another station: locks record 1, tells the parent, holds it for
    // `holdMs`, then ends.
    pid_t holdRecordLock(int holdMs) {
        int fds[2];
        EXPECT_EQ(::pipe(fds), 0);
        pid_t pid = ::fork();
        if (pid == 0) {
            ::close(fds[0]);
            qdx::WorkAreas db;
            db.use(2, table_);
            db.selected().goTop();
            bool ok = db.selected().bloqueoRegistro();
            char c = ok ? 'y' : 'n';
            (void)!::write(fds[1], &c, 1);
            ::usleep(static_cast<useconds_t>(holdMs) * 1000);
            db.closeAll();
            ::_exit(ok ? 0 : 1);
        }
        ::close(fds[1]);
        char c = 0;
        EXPECT_EQ(::read(fds[0], &c, 1), 1);
        EXPECT_EQ(c, 'y');
        ::close(fds[0]);
        return pid;
    }

    fs::path dir_;
    std::string table_;
};

TEST_F(LockHelpers, GivesUpAfterItsLimitAndWaitsForEverWithZero) {
    pid_t other = holdRecordLock(2000);
    qdx::HeadlessFrontend fe({'x'});
    qdx::Console con(fe);
    qdx::WorkAreas db;
    db.use(2, table_);
    db.selected().goTop();

    auto t0 = Clock::now();
    EXPECT_FALSE(qdx::RECLOCK(db, con.keyboard, 1));
    double limited = secondsSince(t0);
    EXPECT_GE(limited, 0.45);  // the key shortened one wait only
    EXPECT_LT(limited, 1.9);
    EXPECT_EQ(fe.position(), 1u);  // the key was consumed by the wait

    EXPECT_TRUE(qdx::RECLOCK(db, con.keyboard, 0));
    EXPECT_GE(secondsSince(t0), 1.5);  // only once the other station let go
    int status = 0;
    ::waitpid(other, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// A terminal that has gone: every timed wait answers at once with no key.
class GoneTerminal : public qdx::Frontend {
public:
    void present(const qdx::Screen&) override {}
    int readKey(int) override {
        ++reads;
        return 0;
    }
    bool closed() const override { return true; }
    int reads = 0;
};

TEST_F(LockHelpers, WaitsItsHalfSecondsEvenWhenTheTerminalHasGone) {
    pid_t other = holdRecordLock(3000);
    GoneTerminal fe;
    qdx::Console con(fe);
    qdx::WorkAreas db;
    db.use(2, table_);
    db.selected().goTop();
    auto t0 = Clock::now();
    EXPECT_FALSE(qdx::RECLOCK(db, con.keyboard, 1));
    EXPECT_GE(secondsSince(t0), 0.9);  // not a busy loop of attempts
    EXPECT_LE(fe.reads, 2);
    ::kill(other, SIGKILL);
    ::waitpid(other, nullptr, 0);
}

TEST_F(LockHelpers, AddrecLeavesTheNewRecordCurrentAndLocked) {
    qdx::HeadlessFrontend fe;
    qdx::Console con(fe);
    qdx::WorkAreas db;
    db.use(2, table_);
    ASSERT_TRUE(qdx::ADDREC(db, con.keyboard, 0));
    EXPECT_EQ(db.selected().numeroRegistro(), 2u);
    db.selected().replace("CLAVE", std::string("ZZ"));

    // Another station cannot lock it while we hold it.
    pid_t pid = ::fork();
    if (pid == 0) {
        qdx::WorkAreas other;
        other.use(2, table_);
        other.selected().go(2);
        ::_exit(other.selected().bloqueoRegistro() ? 1 : 0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
