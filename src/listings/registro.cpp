#include "listings/registro.h"

#include "kit/rutinas.h"
#include "listings/listados.h"
#include "listings/borrado.h"
#include "listings/mantenimiento.h"
#include "listings/sustitucion.h"

namespace qdx {

void registraListados(Qdx& q) { registraRutina(q, "ENTRALIS", ENTRALIS); }

void registraMantenimiento(Qdx& q) {
    registraRutina(q, "ENTRAMAN", ENTRAMAN);
    // What maintenance leaves noted when cut short, finished or undone by
    // the start in this order: the roll-over's swap of the family tables,
    // the refreshes of the link tables, a family's deletion.
    q.reanudaciones.push_back([](const DosPaths& rutas) { return std::vector<Reanudado>{retomaArrastre(rutas)}; });
    q.reanudaciones.push_back(retomaImportaciones);
    q.reanudaciones.push_back(retomaBorrado);
}

}  // namespace qdx
