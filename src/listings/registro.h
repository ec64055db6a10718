// Hooks the status listings into the shell: main-menu option 4.
#pragma once

#include "kit/context.h"

namespace qdx {

// Registers ENTRALIS in q.rutinas under the name the main menu calls.
void registraListados(Qdx& q);

}  // namespace qdx
