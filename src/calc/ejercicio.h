// The fixed values of the tax year the program prepares, beside its scales:
// the year, its dates and the wealth-tax thresholds.  A new year changes
// them here and nowhere else.
#pragma once

#include "platform/date.h"
#include "platform/num.h"

namespace qdx {

inline constexpr int kAnoFiscal = 2014;

struct Ejercicio {
    Date inicio;  // MRENPERINI: the day before the year starts (31-12-2013)
    Date fin;     // MRENPERFIN: the year's last day (31-12-2014)

    // Wealth tax.
    Num obligacionBienes;         // MPATOBLBIE: goods above which the return is due
    Num minimoExento;             // MPATDEDGEN: the general exempt minimum, also
                                  // that of a non-resident or real obligation
    Num minimoExentoComunidad9;   // the exempt minimum of community 9
    Num minimoExentoComunidad10;  // that of community 10 ...
    Num minimoExentoDiscapacidad10;  // ... and there with a disabled member
};

const Ejercicio& ejercicio();

}  // namespace qdx
