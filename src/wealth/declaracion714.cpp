/*
 * Fills a DeclaracionPatrimonio for one member from the family, the digit and the member's record,
 * with its display label built from that record's name.
 */
#include "wealth/declaracion714.h"

#include <string>

#include "kit/areas.h"
#include "platform/num.h"

namespace qdx {

void preparaPatrimonio(Qdx& q, const FamiliaActual& f, int digito, std::uint32_t registroMiembro,
                       DeclaracionPatrimonio& d) {
    d.familia = f;
    d.MDECLAR = digito;
    d.registroMiembro = registroMiembro;
    WorkArea& l = q.db.select(kAreaLista);
    // Positioning must come first: getC below reads DECLANOM from the area's current record.
    l.go(registroMiembro);
    d.MNOMBREVIS = formatMask(f.MNUMERO, "999") + "/" + std::to_string(digito) + ".- " + l.getC("DECLANOM");
}

}  // namespace qdx
