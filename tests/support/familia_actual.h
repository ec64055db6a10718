// A run's context over a scratch working folder laid from the deliveries,
// with its tables open, and families of the hand-worked fixtures written
// into LISTA14 and RENTA14 and made current as the family prompt leaves
// them.
//
//   struct Acabar : qdx::test::CarpetaConTablas {
//       Acabar() : CarpetaConTablas("acabare") {}
//   };
//   TEST_F(Acabar, ...) { elige(asalariado()); ... }
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "calc/fixture.h"
#include "kit/areas.h"
#include "kit/context.h"
#include "kit/settings.h"
#include "platform/console.h"
#include "platform/headless.h"
#include "support/workdir.h"

namespace qdx::test {

struct CarpetaConTablas : ::testing::Test {
    explicit CarpetaConTablas(const std::string& nombre) : dir(nombre, true) { abreTablas(q.db); }

    // Appends the family's records to the tables; the record number in
    // LISTA14 of its record k is the answer + k.
    long escribe(const Familia& f) {
        WorkArea& l = q.db.area(kAreaLista);
        const long antes = static_cast<long>(l.recCount());
        copiaTablas(f.t, l, q.db.area(kAreaRenta14));
        return antes;
    }
    // The family, written at `antes`, as the family prompt leaves it current.
    void elige(const Familia& f, long antes) {
        q.familia.MNUMERO = f.num;
        q.familia.MREGISLIS = static_cast<std::uint32_t>(antes + f.regFam);
        q.familia.MMENUDECLA = f.menudecla;
    }
    // Both: the family written and made current; the answer is escribe's.
    long elige(const Familia& f) {
        const long antes = escribe(f);
        elige(f, antes);
        return antes;
    }

    qdxtest::WorkDir dir;
    HeadlessFrontend fe;
    Console con{fe};
    Qdx q{con, initialSettings()};
};

}  // namespace qdx::test
