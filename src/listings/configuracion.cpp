#include "kit/windows.h"
#include "listings/mantenimiento.h"
#include "platform/cp850.h"

namespace qdx {

void configuraciones(Qdx& q) { avisoTecla(q, cp("¡ OPCION NO DISPONIBLE EN ESTA VERSION !")); }

}  // namespace qdx
