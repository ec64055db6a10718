// Hooks the finishing of a family into the shell: option 4 of the family
// menu (ENTRAACA) and the steps it calls by name: the status reviews
// (ESTADRE, ESTADPA), the wealth finishing (ACABAPA) and the bank
// accounts (PREPABAN).
#pragma once

#include "kit/context.h"

namespace qdx {

void registraAcabado(Qdx& q);

}  // namespace qdx
