// Kills a real process at every write of a piece of work, one kill a round:
// for work that changes several records or files and must be found, after
// a kill at any instant, whole or not begun (or marked, and finished or
// undone by the next start).
//
//   int kills = qdxtest::killAtEveryWrite(
//       [&] { prepareFolder(); },                 // parent: a fresh start
//       [&] { runTheWork(); },                    // child: the work itself
//       [&](long k) { checkWholeOrNone(k); });    // parent: after each round
//
// A work that calls qdxtest::trabajoInformado() where it reports itself
// finished lets `check` tell, with qdxtest::cortadoTrasInforme(), a kill
// that came after that report (support/informe.h).
// Round k lays the folder out again, forks a child that arms
// qdx::killAtWrite(k) and runs the work, and waits for it.  A child killed
// at its k-th write leaves what a kill -9 at that instant leaves: every
// write before it and none after.  (A power cut there may leave less, only
// what was forced to disk: see platform/testhooks.h and observeForcing.)
// `check` runs after every round, the killed ones and the last,
// whole one (the child that completed), and the rounds stop there.  The
// answer is the number of kills.  A child that ends in any other way than
// completing or being killed fails the test.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <functional>

#include <gtest/gtest.h>

#include "platform/fileio.h"
#include "support/informe.h"

namespace qdxtest {

inline long killAtEveryWrite(const std::function<void()>& prepare, const std::function<void()>& work,
                             const std::function<void(long round)>& check, long maxRounds = 100000) {
    long kills = 0;
    // Where a child says it reported its work finished (support/informe.h).
    const std::string informado = "/tmp/qdx_informe_" + std::to_string(::getpid());
    for (long k = 1; k <= maxRounds; ++k) {
        prepare();
        ::unlink(informado.c_str());
        std::fflush(nullptr);
        const pid_t pid = ::fork();
        if (pid == 0) {
            informe::gFicheroMatado = informado;
            qdx::killAtWrite(k);
            try {
                work();
            } catch (const std::exception& e) {
                std::fprintf(stderr, "killed work, round %ld: %s\n", k, e.what());
                ::_exit(3);
            }
            ::_exit(0);
        }
        int st = 0;
        ::waitpid(pid, &st, 0);
        const bool killed = WIFSIGNALED(st) && WTERMSIG(st) == SIGKILL;
        const bool whole = WIFEXITED(st) && WEXITSTATUS(st) == 0;
        EXPECT_TRUE(killed || whole) << "round " << k << ": status " << st;
        if (!killed && !whole) return kills;
        informe::gTrasInforme = ::access(informado.c_str(), F_OK) == 0;
        ::unlink(informado.c_str());
        check(k);
        informe::gTrasInforme = false;
        if (whole) return kills;
        ++kills;
    }
    ADD_FAILURE() << "the work did not complete in " << maxRounds << " rounds";
    return kills;
}

}  // namespace qdxtest
