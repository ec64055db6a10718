// A station that runs one of the program's operations on a console of its
// own and stops at a chosen question until the test lets it go on: for the
// tests where another station acts while this one waits at a question.
//
//   qdxtest::Station b(qdxtest::estacionPausada(oficina.rutas(), "I+",
//                                               "¿ MARCAR", [](Qdx& q) { ... IMPDIRPA(q); }));
//   ASSERT_EQ(b.receive(), 'w');      // b waits at the question
//   ... the other station's work ...
//   qdxtest::sigue(b);                // b answers with the rest of its keys
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "kit/context.h"
#include "platform/console.h"
#include "platform/cp850.h"
#include "platform/dospath.h"
#include "platform/headless.h"
#include "support/oficina.h"
#include "support/scenario.h"
#include "support/station.h"

namespace qdxtest {

// The child's work: a station of the office at `rutas` typing `teclas` (as
// a scenario's "keys" line writes them); at the first wait for a key whose row 23 holds `parada` it
// answers 'w' and waits for the parent's next command.  When `programa`
// returns it answers 'f' ('n' if it never reached the question).
inline std::function<void(int, int)> estacionPausada(qdx::DosPaths rutas, std::string teclas, std::string parada,
                                                     std::function<void(qdx::Qdx&)> programa) {
    return [=](int in, int out) {
        qdx::HeadlessFrontend fe(qdx::Scenario::parse("keys " + teclas).keys);
        qdx::Console c(fe);
        bool parada_ = false;
        const std::string texto = qdx::cp(parada);
        fe.onWait([&](qdx::HeadlessFrontend& f) {
            if (parada_ || f.line(23).find(texto) == std::string::npos) return;
            parada_ = true;
            Station::answer(out, 'w');
            Station::next(in);
        });
        Puesto p(c, rutas);
        programa(p.q);
        Station::answer(out, parada_ ? 'f' : 'n');
    };
}

// Lets a station stopped at its question go on with the rest of its keys,
// and waits until its operation has returned and its process has ended.
inline void sigue(Station& s) {
    s.send('g');
    EXPECT_EQ(s.receive(), 'f');
    EXPECT_EQ(s.wait(), 0);
}

}  // namespace qdxtest
