#include "entry/registro.h"

#include <memory>

#include "entry/entraren.h"
#include "entry/trabajo.h"

namespace qdx {

void registraEntrada(Qdx& q) {
    // The screen routines of the sections built so far; a section missing
    // here is refused on the section menu.
    auto rutinas = std::make_shared<RutinasPantalla>();
    registraTrabajo(*rutinas);
    q.rutinas["ENTRAREN"] = [rutinas](Qdx& k) { ENTRAREN(k, *rutinas); };
}

}  // namespace qdx
