// Hooks the income-tax output into the shell: main-menu option 2.
#pragma once

#include "form100/fichero.h"
#include "kit/context.h"

namespace qdx {

// Registers ENTRAIMP in q.rutinas under the name the main menu calls.
void registraImpresion(Qdx& q);

// The page writers built so far, by name; a page without one gets an
// empty body between its tags.
EscritoresPagina escritoresRenta();

}  // namespace qdx
