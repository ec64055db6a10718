// A station at work on a recovery note: a child process that writes the
// note and holds it (its writer's lock) until the test lets it go, then
// removes it, as a station finishing that work would.  For the tests of a
// start that waits for another station's work.
//
//   qdxtest::EscritorDeNota arrastre(dir, "ARRASTRE.PEN", "ARRASTRE");
//   ASSERT_TRUE(arrastre.tenida());
//   ... a start here waits for it ...
//   arrastre.termina();              // the work is over: the note goes
//
// A writer the test never lets go ends by itself after `plazo`, so that a
// start that does not wait as it should fails its test instead of hanging.
#pragma once

#include <poll.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "kit/nota.h"

namespace qdxtest {

class EscritorDeNota {
public:
    EscritorDeNota(const std::filesystem::path& carpeta, const std::string& nombre, const std::string& tipo,
                   std::chrono::milliseconds plazo = std::chrono::seconds(20)) {
        int a[2], b[2];
        if (::pipe(a) != 0 || ::pipe(b) != 0) std::abort();
        std::fflush(nullptr);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(a[1]);
            ::close(b[0]);
            qdx::NotaEnCurso nota(carpeta, nombre);
            qdx::Nota n;
            n.tipo = tipo;
            const char r = nota.escribe(n) ? 'h' : 'x';
            if (::write(b[1], &r, 1) != 1) ::_exit(1);
            // Until the test closes its end, or the time is up.
            pollfd p{a[0], POLLIN, 0};
            ::poll(&p, 1, int(plazo.count()));
            nota.quita();
            ::_exit(0);
        }
        ::close(a[0]);
        ::close(b[1]);
        to_ = a[1];
        char r = 0;
        tenida_ = ::read(b[0], &r, 1) == 1 && r == 'h';
        ::close(b[0]);
    }
    ~EscritorDeNota() { termina(); }
    EscritorDeNota(const EscritorDeNota&) = delete;
    EscritorDeNota& operator=(const EscritorDeNota&) = delete;

    // Whether the note was written and is held.
    bool tenida() const { return tenida_; }

    // The work is over: the note removed, the child ended.
    void termina() {
        if (pid_ <= 0) return;
        // Closing our end wakes it (and never signals us when it has
        // ended already).
        ::close(to_);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
        to_ = -1;
    }

private:
    pid_t pid_ = -1;
    int to_ = -1;
    bool tenida_ = false;
};

}  // namespace qdxtest
