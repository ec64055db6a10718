// The office utilities (main menu 6): one station at a time inside them,
// and the letterhead screen of option 6.1.
#pragma once

#include "kit/context.h"

namespace qdx {

// ENTRADES: the option in MOPCION ("1" to "7") runs under the office
// semaphore (RENTEXTO record 16), taken once without retry and held until
// the option returns; refused, the user is told and nothing runs.  The
// family table is selected afterwards.
void ENTRADES(Qdx& q);

// MODICABE (6.1): the letterhead lines, the place of issue, the letterhead
// switches of invoices and circulars and the VAT and withholding rates,
// shown, edited on "+" and saved with the settings file when accepted.
void MODICABE(Qdx& q);

}  // namespace qdx
