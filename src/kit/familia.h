// The current family as every screen shows and leaves it: the family line
// of row 1 and the release of the family's reservation.
#pragma once

#include "kit/context.h"

namespace qdx {

// Row 1 emptied, then the chosen family: "Familia    : ", MNUMERO and
// MNOMBRE.
void lineaFamilia(Qdx& q);

// Frees the current family (CARACTER blank) and drops every lock.  The
// lock of the family record is waited for `segundos` (0: as long as it
// takes); when it is not had in time the mark stays and false is answered.
bool liberaFamilia(Qdx& q, double segundos = 0);

}  // namespace qdx
