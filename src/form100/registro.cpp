#include "form100/registro.h"

#include <memory>

#include "form100/entraimp.h"
#include "kit/rutinas.h"

namespace qdx {

void registraImpresion(Qdx& q) {
    // The page writers built so far, by name; a page without one gets an
    // empty body between its tags.
    auto escritores = std::make_shared<EscritoresPagina>();
    registraRutina(q, "ENTRAIMP", [escritores](Qdx& k) { ENTRAIMP(k, *escritores); });
}

}  // namespace qdx
