// Hooks the finishing of a family into the shell: option 4 of the family
// menu (ENTRAACA) and the bank-account step it calls by name (PREPABAN).
#pragma once

#include "kit/context.h"

namespace qdx {

void registraAcabado(Qdx& q);

}  // namespace qdx
