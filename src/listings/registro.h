// Hooks subsystem 13 into the shell: the status listings (main-menu option
// 4) and the file maintenance (main-menu option 5).
#pragma once

#include "kit/context.h"

namespace qdx {

// Registers ENTRALIS in q.rutinas under the name the main menu calls.
void registraListados(Qdx& q);

// Registers ENTRAMAN, the file maintenance menu's routine, and the resumes
// of the work it leaves noted (roll-over, link-table refresh, deletion).
void registraMantenimiento(Qdx& q);

}  // namespace qdx
