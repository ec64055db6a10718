#include "listings/registro.h"

#include "kit/rutinas.h"
#include "listings/listados.h"

namespace qdx {

void registraListados(Qdx& q) { registraRutina(q, "ENTRALIS", ENTRALIS); }

}  // namespace qdx
