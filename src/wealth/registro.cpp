#include "wealth/registro.h"

#include "kit/rutinas.h"
#include "wealth/entrapat.h"

namespace qdx {

void registraPatrimonio(Qdx& q) { registraRutina(q, "ENTRAPAT", ENTRAPAT); }

}  // namespace qdx
