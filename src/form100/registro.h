// Hooks the income-tax output into the shell: main-menu option 2.
#pragma once

#include "kit/context.h"

namespace qdx {

// Registers ENTRAIMP in q.rutinas under the name the main menu calls.
void registraImpresion(Qdx& q);

}  // namespace qdx
