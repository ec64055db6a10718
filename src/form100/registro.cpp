#include "form100/registro.h"

#include <memory>

#include "form100/entraimp.h"
#include "kit/rutinas.h"

namespace qdx {

EscritoresPagina escritoresRenta() { return {}; }

void registraImpresion(Qdx& q) {
    auto escritores = std::make_shared<EscritoresPagina>(escritoresRenta());
    registraRutina(q, "ENTRAIMP", [escritores](Qdx& k) { ENTRAIMP(k, *escritores); });
}

}  // namespace qdx
