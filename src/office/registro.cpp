#include "office/registro.h"

#include "kit/rutinas.h"
#include "office/despacho.h"
#include "office/prepafac.h"

namespace qdx {

void registraDespacho(Qdx& q) {
    registraRutina(q, "PREPAFAC", PREPAFAC);
    registraRutina(q, "ENTRADES", ENTRADES);
}

}  // namespace qdx
