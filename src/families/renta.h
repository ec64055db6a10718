// The family prompt and the search window: choosing a family by number (or
// finding it by the first letters of a member's name), refusing one that
// does not exist, was stored away by an earlier version or is held by
// another station, reserving the chosen one by the mark "R " in its FAMILIA
// record and loading the family context every later screen uses.
#pragma once

#include <string>

#include "kit/context.h"
#include "kit/familia.h"

namespace qdx {

// The family prompt on row 23, asked until it can return.  Answers "-" when
// the user left (MNUMERO 0, MMENSAJE empty), "+" when he asked for a new
// family (MNUMERO 999), otherwise MOPCION as the caller left it, with the
// family chosen, reserved and loaded: MNUMERO, MREGISLIS, MNOMBRE,
// MCOMUNIDAD, MCONYUCOM, MMENUDECLA, and the family line on row 1.
// When MMENSAJE begins with "(+)" the refusals keep the "(+) Alta " hint.
std::string F_RENTA(Qdx& q);

// The search window: the first letters of a member's name, then the
// matching members five to a page.  The window stays open; the caller's next
// prompt closes it.  MNOMBRE holds the typed letters afterwards.
bool F_LOCA(Qdx& q);

}  // namespace qdx
