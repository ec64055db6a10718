// Hooks the income-tax return viewer into the shell: option 5 of the
// family menu.
#pragma once

#include "kit/context.h"

namespace qdx {

// Registers ENTRAVIS in q.rutinas, with the table of the viewer's page
// routines.
void registraVisor(Qdx& q);

}  // namespace qdx
