// Num and GMP rationals, for the few places that need one (reading a binary
// double exactly, checking Num against GMP in tests).  Kept apart from
// platform/num.h so that only these pay for parsing gmpxx.h.
#pragma once

#include "platform/num.h"

#include <gmpxx.h>

namespace qdx {

// The value as a GMP rational.
mpq_class toMpq(const Num& x);

// Any GMP rational as a Num (reduced first, so every value keeps its one
// representation).
Num numFromMpq(const mpq_class& q);

}  // namespace qdx
