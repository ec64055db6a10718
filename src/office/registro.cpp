#include "office/registro.h"

#include "kit/rutinas.h"
#include "office/prepafac.h"

namespace qdx {

void registraDespacho(Qdx& q) { registraRutina(q, "PREPAFAC", PREPAFAC); }

}  // namespace qdx
