// Hooks the income-tax output into the shell: main-menu option 2 and
// family-menu options 8 and 9.
#pragma once

#include "form100/fichero.h"
#include "kit/context.h"

namespace qdx {

// Registers ENTRAIMP, IMPRDIRE and ENTRAERR in q.rutinas under the names
// the menus call.
void registraImpresion(Qdx& q);

// The page writers built so far, by name; a page without one gets an
// empty body between its tags.
EscritoresPagina escritoresRenta();

}  // namespace qdx
