// Invoice preparation at the end of finishing: for each declarant chosen,
// the fee invoice is shown or begun, numbered, dated, given its payment
// text and up to three concept lines (typed or taken from the concept
// table, which can be edited from here), totalled and saved.
#pragma once

#include "kit/context.h"

namespace qdx {

// PREPAFAC: needs the current family (MNUMERO, MREGISLIS, MMENUDECLA).
// Returns when the user leaves the declarant prompt, with RENTA14 in its
// first order and the family table selected.
void PREPAFAC(Qdx& q);

}  // namespace qdx
