#include "wealth/registro.h"

#include "kit/rutinas.h"
#include "wealth/entrapat.h"
#include "wealth/impripat.h"

namespace qdx {

void registraPatrimonio(Qdx& q) {
    registraRutina(q, "ENTRAPAT", ENTRAPAT);
    registraRutina(q, "ENTIMPPA", ENTIMPPA);
    registraRutina(q, "IMPDIRPA", IMPDIRPA);
}

}  // namespace qdx
