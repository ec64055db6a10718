// Figures of the personal and family minimums and the second half of the
// calculation, shared by the parts of F_CALCUDED.
#pragma once

#include "calc/liqui.h"

#include <array>

namespace qdx {

// Amounts of the family minimums, state or autonomous figures of one
// community.
struct CifrasMinimo {
    std::array<Num, 4> descendiente;  // 1st, 2nd, 3rd, 4th and more
    Num menor3;                       // born or adopted in the last three years
    Num fallecido;                    // a descendant who died in the year
    Num ascendiente;                  // aged 65 or disabled
    Num ascendiente75;                // more, aged 75
    Num discapacidad;                 // 33 % to 65 %
    Num discapacidad65;               // 65 % or more
    Num asistencia;                   // more, with assistance or 65 %
};

const CifrasMinimo& cifrasEstatales();
const CifrasMinimo& cifrasAutonomicas(int comunidad);

// Deductions, quotas and the differential quota, run by
// F_CALCUDED after the minimums.
void deduccionesYCuota(CalcContext& c);

}  // namespace qdx
