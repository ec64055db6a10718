/*
 * Builds the year's fixed values once, on the first call, and returns that same constant to every
 * caller; the start date is the previous year's last day.
 */
#include "calc/ejercicio.h"

namespace qdx {

const Ejercicio& ejercicio() {
    static const Ejercicio e{
        .inicio = Date::fromYmd(kAnoFiscal - 1, 12, 31),
        .fin = Date::fromYmd(kAnoFiscal, 12, 31),
        .obligacionBienes = Num(2000000),
        .minimoExento = Num(700000),
        .minimoExentoComunidad9 = Num(500000),
        .minimoExentoComunidad10 = Num(700000),
        .minimoExentoDiscapacidad10 = Num(800000),
    };
    return e;
}

}  // namespace qdx
