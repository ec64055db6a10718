// The test switches of platform/testhooks.h: nothing of this file is in a
// build without QDX_TEST_HOOKS.
#include "platform/testhooks.h"

#ifdef QDX_TEST_HOOKS

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace qdx {

namespace {
// The offset of a write that is to fail once (-1: none); see failNextWriteAt.
std::atomic<off_t> gFailWriteAt{-1};
// Writes of data left before the disk fills (0: it never does), and
// whether it is full; see failWritesFrom.
std::atomic<long> gFullCountdown{0};
std::atomic<bool> gFull{false};
// Writes left before the one that killAtWrite() armed (0: none armed).
std::atomic<long> gKillCountdown{0};
std::atomic<bool> gAssumeNetwork{false};
std::atomic<std::size_t> gAssumedPage{0};
std::atomic<ForceObserver> gForceObserver{nullptr};
// Files started in a forcing group before the one whose forcing fails (0:
// none armed).
std::atomic<long> gForcingCountdown{0};
}  // namespace

void failForcingInGroup(long n) { gForcingCountdown.store(n < 0 ? 0 : n, std::memory_order_relaxed); }

void failNextWriteAt(off_t off) { gFailWriteAt.store(off, std::memory_order_relaxed); }

void failWritesFrom(long n) {
    gFull.store(false, std::memory_order_relaxed);
    gFullCountdown.store(n < 0 ? 0 : n, std::memory_order_relaxed);
}

bool diskFull() { return gFull.load(std::memory_order_relaxed); }

void killAtWrite(long n) { gKillCountdown.store(n < 0 ? 0 : n, std::memory_order_relaxed); }

void writePoint() {
    long n = gKillCountdown.load(std::memory_order_relaxed);
    if (n <= 0) return;
    if (n == 1) {
        ::kill(::getpid(), SIGKILL);
        for (;;) ::pause();
    }
    gKillCountdown.store(n - 1, std::memory_order_relaxed);
}

void assumeNetworkFiles(bool on) { gAssumeNetwork.store(on, std::memory_order_relaxed); }

void assumePageSize(std::size_t bytes) { gAssumedPage.store(bytes, std::memory_order_relaxed); }

void observeForcing(ForceObserver fn) { gForceObserver.store(fn, std::memory_order_relaxed); }

namespace hooks {

bool writeFails(off_t off) {
    off_t armed = off;
    if (gFailWriteAt.load(std::memory_order_relaxed) == off &&
        gFailWriteAt.compare_exchange_strong(armed, -1, std::memory_order_relaxed)) {
        errno = EIO;
        return true;
    }
    if (!gFull.load(std::memory_order_relaxed)) {
        const long n = gFullCountdown.load(std::memory_order_relaxed);
        if (n <= 0) return false;
        gFullCountdown.store(n - 1, std::memory_order_relaxed);
        if (n > 1) return false;
        gFull.store(true, std::memory_order_relaxed);
    }
    errno = ENOSPC;
    return true;
}

bool forcingFails() {
    const long n = gForcingCountdown.load(std::memory_order_relaxed);
    if (n <= 0) return false;
    gForcingCountdown.store(n - 1, std::memory_order_relaxed);
    return n == 1;
}

bool networkAssumed() { return gAssumeNetwork.load(std::memory_order_relaxed); }

std::size_t pageAssumed() { return gAssumedPage.load(std::memory_order_relaxed); }

void forced(const int* fds, std::size_t n) {
    if (ForceObserver seen = gForceObserver.load(std::memory_order_relaxed); seen && n > 0) seen(fds, n);
}

}  // namespace hooks

}  // namespace qdx

#endif
