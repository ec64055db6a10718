#include "listings/registro.h"

#include "kit/rutinas.h"
#include "listings/listados.h"
#include "listings/mantenimiento.h"

namespace qdx {

void registraListados(Qdx& q) { registraRutina(q, "ENTRALIS", ENTRALIS); }

void registraMantenimiento(Qdx& q) { registraRutina(q, "ENTRAMAN", ENTRAMAN); }

}  // namespace qdx
