/*
 * Builds the viewer's page table once and registers ENTRAVIS as a routine that reuses that table
 * on every call.
 */
#include "viewer/registro.h"

#include <memory>

#include "kit/rutinas.h"
#include "viewer/paginas.h"
#include "viewer/visor.h"

namespace qdx {

void registraVisor(Qdx& q) {
    auto paginas = std::make_shared<PaginasVisor>();
    registraPaginas(*paginas);
    registraRutina(q, "ENTRAVIS", [paginas](Qdx& k) { ENTRAVIS(k, *paginas); });
}

}  // namespace qdx
