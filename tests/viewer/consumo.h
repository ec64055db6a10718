// Whether the page routines of a run read their templates exactly: every
// block a page placed was passed line for line to its end, whichever of
// its guards held (a block shown or skipped must move the template by the
// same number of lines).
//
//   corridaVisor(v, paginas, "4 ");
//   EXPECT_TRUE(consumoExacto(v.salida));
#pragma once

#include <gtest/gtest.h>

#include "kit/salida.h"

namespace qdxtest {

inline ::testing::AssertionResult consumoExacto(const qdx::Salida& s) {
    for (const qdx::Salida::Consumo& c : s.consumos)
        if (c.leidas != c.lineas)
            return ::testing::AssertionFailure()
                   << "block \"" << c.clave << "\": " << c.leidas << " lines read of " << c.lineas;
    return ::testing::AssertionSuccess();
}

}  // namespace qdxtest
