/*
 * Sets up one income-tax return and calculates it. preparaRenta must run first because
 * calculaRenta reads the MDECLAR and familia that preparaRenta stores.
 */
#include "form100/declaracion.h"

#include <string>

#include "kit/areas.h"
#include "kit/calculo.h"
#include "platform/text.h"

namespace qdx {

void preparaRenta(Qdx& q, const FamiliaActual& f, int digito, std::uint32_t registro, DeclaracionRenta& d) {
    d.familia = f;
    d.MDECLAR = std::to_string(digito);
    d.MMENUVIS = digito == 0 ? f.MMENUDECLA : d.MDECLAR;
    WorkArea& l = q.db.select(kAreaLista);
    l.go(registro);
    d.MNOMBREVIS = formatMask(f.MNUMERO, "999") + "/" + d.MDECLAR + ".- " + l.getC("DECLANOM");
    d.MDNIDEC = l.getC("DECLADNI");
    d.MNOMDEC = l.getC("DECLANOM");
    // Padding to one character makes a blank TIPDECLAR give " " rather than an empty class.
    d.MCLASE = padRight(l.getC("TIPDECLAR"), 1).substr(0, 1);
}

void calculaRenta(Qdx& q, DeclaracionRenta& d) {
    // MDECLAR "0" selects the family's joint return. Any other value selects the individual return
    // of its first character, and an empty MDECLAR counts as '0'.
    const Declaracion cual = d.MDECLAR == "0" ? Declaracion::conjunta(d.familia)
                                              : Declaracion::individual(d.MDECLAR.empty() ? '0' : d.MDECLAR[0]);
    calculaRenta(q, d.familia, d.calc, cual, "SI");
    d.MCOMUNIDAD = d.calc.MCOMUNIDAD;
}

}  // namespace qdx
