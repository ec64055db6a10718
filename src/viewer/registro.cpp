#include "viewer/registro.h"

#include <memory>

#include "kit/rutinas.h"
#include "viewer/visor.h"

namespace qdx {

void registraVisor(Qdx& q) {
    // The page routines built so far; a page without its routine shows
    // only its heading.
    auto paginas = std::make_shared<PaginasVisor>();
    registraRutina(q, "ENTRAVIS", [paginas](Qdx& k) { ENTRAVIS(k, *paginas); });
}

}  // namespace qdx
