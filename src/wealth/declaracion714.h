// The set-up of one member's wealth-tax return, the one way the filing
// batch, direct preparation and the viewer make a DeclaracionPatrimonio:
// the family it belongs to and the member's values read from its LISTA14
// record.  The run's chosen family (Qdx::familia) is only read where the
// caller hands it; a batch hands the family it is writing and the chosen
// family stays as it was.
#pragma once

#include <cstdint>

#include "kit/context.h"
#include "wealth/fichero714.h"

namespace qdx {

// Member `digito` (1 to 8) of family `f`, whose member record in LISTA14 is
// `registroMiembro`: the family, MDECLAR, the record and MNOMBREVIS
// ("  7/1.- " and the member's DECLANOM).  Leaves area 5 selected on the
// member's record.  The calculation is calculaDeclaracion's.
void preparaPatrimonio(Qdx& q, const FamiliaActual& f, int digito, std::uint32_t registroMiembro,
                       DeclaracionPatrimonio& d);

}  // namespace qdx
