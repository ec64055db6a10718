// The set-up of one income-tax return for its file, the one way the filing
// batch and direct preparation make a DeclaracionRenta: the family it
// belongs to, the return's own values read from its LISTA14 record, and the
// calculation of that family's return.  The run's chosen family
// (Qdx::familia) is only read where the caller hands it; a batch hands the
// family it is writing and the chosen family stays as it was.
#pragma once

#include <cstdint>

#include "form100/fichero.h"
#include "kit/context.h"

namespace qdx {

// The values of return `digito` (0 the joint return, else the member's
// digit) of family `f`, whose record in LISTA14 is `registro` (the family
// record for the joint return): the family, MDECLAR, MMENUVIS (the
// family's digits for the joint return, else the digit), MNOMBREVIS
// ("  7/1.- " and the record's DECLANOM), MDNIDEC, MNOMDEC and MCLASE from
// the record.  Leaves area 5 selected on that record.
void preparaRenta(Qdx& q, const FamiliaActual& f, int digito, std::uint32_t registro, DeclaracionRenta& d);

// Calculates the return set up in `d` with mode "SI" into d.calc, for the
// family d.familia, and takes its community (MCOMUNIDAD) from it.
void calculaRenta(Qdx& q, DeclaracionRenta& d);

}  // namespace qdx
