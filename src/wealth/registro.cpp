/*
 * Registers four wealth routines with the shell through registraRutina, each under the same name
 * as its function: ENTRAPAT, ENTIMPPA, IMPDIRPA and ENTVISPA.
 */
#include "wealth/registro.h"

#include "kit/rutinas.h"
#include "wealth/entrapat.h"
#include "wealth/impripat.h"
#include "wealth/visorpat.h"

namespace qdx {

void registraPatrimonio(Qdx& q) {
    registraRutina(q, "ENTRAPAT", ENTRAPAT);
    registraRutina(q, "ENTIMPPA", ENTIMPPA);
    registraRutina(q, "IMPDIRPA", IMPDIRPA);
    registraRutina(q, "ENTVISPA", ENTVISPA);
}

}  // namespace qdx
