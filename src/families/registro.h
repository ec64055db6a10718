// Hooks the families subsystem into the shell: the family prompt of the
// family loop.
#pragma once

#include "kit/context.h"

namespace qdx {

// Sets q.F_RENTA (the family prompt the main menu's option 1 asks).
void registraFamilias(Qdx& q);

}  // namespace qdx
