#include "office/registro.h"

#include "kit/rutinas.h"
#include "office/despacho.h"
#include "office/notafacturas.h"
#include "office/prepafac.h"

namespace qdx {

void registraDespacho(Qdx& q) {
    registraRutina(q, "PREPAFAC", PREPAFAC);
    registraRutina(q, "ENTRADES", ENTRADES);
    // A numbering cut short: a note that fails its check stops the start;
    // a sound one is finished by the next numbering or invoice
    // preparation, which can wait for the families chosen elsewhere.
    q.reanudaciones.push_back([](const DosPaths& rutas) {
        std::vector<Reanudado> r;
        if (leePlan(rutas.workDir).estado == EstadoPlan::Danado)
            r.push_back({Reanudacion::Danada, std::string(kNotaFacturas), {}});
        return r;
    });
}

}  // namespace qdx
