// Hooks the income-tax entry into the shell: option 2 of the family menu.
#pragma once

#include "kit/context.h"

namespace qdx {

// Registers ENTRAREN in q.rutinas under the name the family menu calls.
void registraEntrada(Qdx& q);

}  // namespace qdx
