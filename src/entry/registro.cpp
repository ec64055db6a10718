#include "entry/registro.h"

#include <memory>

#include "entry/actividades.h"
#include "entry/atribuciones.h"
#include "entry/deducciones.h"
#include "entry/entraren.h"
#include "entry/ganancias.h"
#include "entry/inmuebles.h"
#include "entry/movil.h"
#include "entry/reducciones.h"
#include "entry/saldos.h"
#include "entry/trabajo.h"
#include "kit/rutinas.h"

namespace qdx {

void registraEntrada(Qdx& q) {
    // The screen routines of the sections built so far; a section missing
    // here is refused on the section menu.
    auto rutinas = std::make_shared<RutinasPantalla>();
    registraTrabajo(*rutinas);
    registraInmuebles(*rutinas);
    registraMobiliario(*rutinas);
    registraActividades(*rutinas);
    registraGanancias(*rutinas);
    registraAtribuciones(*rutinas);
    registraReducciones(*rutinas);
    registraDeducciones(*rutinas);
    registraSaldos(*rutinas);
    registraRutina(q, "ENTRAREN", [rutinas](Qdx& k) { ENTRAREN(k, *rutinas); });
}

}  // namespace qdx
