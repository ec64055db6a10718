// The bank-account step of finishing a family: for any declarant of the
// family, the couple's digit 0 always included, shows, creates, changes or
// deletes the account in which refunds are paid and payments charged.
#pragma once

#include "kit/context.h"

namespace qdx {

// Until the declarant prompt is left with "-".  RENTA14 is back in its
// first order and LISTA14 selected on every way out.
void PREPABAN(Qdx& q);

}  // namespace qdx
