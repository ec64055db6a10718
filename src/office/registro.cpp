#include "office/registro.h"

#include "kit/rutinas.h"
#include "office/despacho.h"
#include "office/facturar.h"
#include "office/prepafac.h"

namespace qdx {

void registraDespacho(Qdx& q) {
    registraRutina(q, "PREPAFAC", PREPAFAC);
    registraRutina(q, "ENTRADES", ENTRADES);
    // A numbering cut short, finished (or refused) by the start.
    q.reanudaciones.push_back([&q](const DosPaths&) { return retomaNumeracion(q); });
}

}  // namespace qdx
