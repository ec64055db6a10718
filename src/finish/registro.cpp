#include "finish/registro.h"

#include "finish/entraaca.h"
#include "finish/prepaban.h"
#include "kit/rutinas.h"

namespace qdx {

void registraAcabado(Qdx& q) {
    registraRutina(q, "ENTRAACA", ENTRAACA);
    registraRutina(q, "PREPABAN", PREPABAN);
}

}  // namespace qdx
