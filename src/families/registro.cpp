/*
 * Installs F_RENTA as the shell's family hook, true unless the user left.
 */
#include "families/registro.h"

#include "families/renta.h"

namespace qdx {

void registraFamilias(Qdx& q) {
    q.F_RENTA = [](Qdx& k) { return F_RENTA(k) != "-"; };
}

}  // namespace qdx
