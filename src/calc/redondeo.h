// Rounding to cents inside the calculation.  Most values the calculation
// rounds already have two decimals or fewer; those are returned as they
// are, without the exact division a real rounding needs.
#pragma once

#include "platform/num.h"

namespace qdx {

inline Num redondea(const Num& x) {
    if (x.hasDecimalsAtMost(2)) return x;
    return round2(x);
}

}  // namespace qdx
