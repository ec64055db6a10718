// Helpers shared by the calculation's tests.
#pragma once

#include "platform/num.h"

#include <ostream>

namespace qdx {
// Amounts show as decimals in test failures.
inline void PrintTo(const Num& x, std::ostream* os) { *os << x.toString(4); }
}  // namespace qdx
