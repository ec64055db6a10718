/*
 * Builds the table of page writers by name for the income-tax output and registers the three
 * output routines with the shell. Pages 2 to 19 get a lambda that runs the page interpreter over
 * that page's table. One table is built here and shared by ENTRAIMP and IMPRDIRE.
 */
#include "form100/registro.h"

#include <memory>

#include "form100/directa.h"
#include "form100/entraimp.h"
#include "form100/escritor.h"
#include "form100/paginas.h"
#include "kit/rutinas.h"

namespace qdx {

EscritoresPagina escritoresRenta() {
    EscritoresPagina w;
    w["IMPR1"] = IMPR1;
    for (int n = 2; n <= 19; ++n) {
        const Pagina& p = paginaRenta(n);
        // Page 2 is keyed "IMPR2" and every other page "IMPRRO" plus its number, so n = 7 gives
        // "IMPRRO7".
        w[n == 2 ? std::string("IMPR2") : "IMPRRO" + std::to_string(n)] = [&p](Qdx& q, HojaRenta& h) {
            Escritor e(q, h);
            e.pagina(p);
        };
    }
    w["IMPRRO20"] = IMPRRO20;
    w["IMPRD"] = IMPRD;
    return w;
}

void registraImpresion(Qdx& q) {
    // The shared pointer keeps the one table alive for as long as either registered routine holds
    // it.
    auto escritores = std::make_shared<EscritoresPagina>(escritoresRenta());
    registraRutina(q, "ENTRAIMP", [escritores](Qdx& k) { ENTRAIMP(k, *escritores); });
    registraRutina(q, "IMPRDIRE", [escritores](Qdx& k) { IMPRDIRE(k, *escritores); });
    registraRutina(q, "ENTRAERR", ENTRAERR);
}

}  // namespace qdx
