/*
 * Registers the finishing routines with the shell under their names so they can be called by name.
 * ACABAPA is wrapped in a lambda that takes only the Qdx.
 */
#include "finish/registro.h"

#include "finish/acabapa.h"
#include "finish/comparativo.h"
#include "finish/entraaca.h"
#include "finish/prepaban.h"
#include "kit/rutinas.h"

namespace qdx {

void registraAcabado(Qdx& q) {
    registraRutina(q, "ENTRAACA", ENTRAACA);
    registraRutina(q, "PREPABAN", PREPABAN);
    registraRutina(q, "IMPRCOMP", IMPRCOMP);
    registraRutina(q, "ESTADRE", ESTADRE);
    registraRutina(q, "ACABAPA", [](Qdx& k) { ACABAPA(k); });
    registraRutina(q, "ESTADPA", ESTADPA);
}

}  // namespace qdx
