// The tax scales of the year: the state scale with its complementary
// levy, the autonomous scale of each community and the savings scales,
// held as data, and F_CUOTAGEN, which applies them to a return's bases.
#pragma once

#include "calc/liqui.h"

#include <optional>
#include <vector>

namespace qdx {

// A decimal constant written in the calculation's code ("0.095"), parsed
// once and kept by the address of its literal.
const Num& cte(const char* s);

struct Tramo {
    std::optional<Num> hasta;    // upper limit; none for the last bracket
    Num desde;                   // start: the previous limit
    Num acum;                    // quota accumulated up to the start
    Num acumAnuMin;              // the same for the annuity and minimum passes
    Num tipo;                    // rate as a fraction (0.12 for 12 %)
};
using Escala = std::vector<Tramo>;

// Bracket of a base and the quota it gives.
struct Cuota {
    Num desde, acum, tipo, cuota;
};

// The base's bracket is the first whose upper limit the base does not
// exceed; the quota is acum + (base - desde) x tipo, the product rounded.
// `pasoAnuMin` picks the accumulated quotas of the annuity and minimum
// passes.
Cuota aplicaEscala(const Escala& e, const Num& base, bool pasoAnuMin = false);
// The same bracket without copies (nullptr for a scale with no open last
// bracket), and the quota alone.
const Tramo* tramoDe(const Escala& e, const Num& base);
Num cuotaEscala(const Escala& e, const Num& base, bool pasoAnuMin = false);

const Escala& escalaEstatal();
const Escala& escalaGravamen();          // the complementary levy
const Escala& escalaAutonomica(int comunidad);
// Communities that have a scale of their own (the rest take the default).
std::vector<int> comunidadesConEscala();

// Savings scales, each amount rounded as a whole.
Num cuotaAhorroEstatal(const Num& s, int comunidad);
Num cuotaAhorroAutonomica(const Num& s, int comunidad);
Num gravamenAhorro(const Num& s);

// Applies the scales to the bases of the return in `c` (one step of
// F_CALCUDED).  Always true.
bool F_CUOTAGEN(CalcContext& c);

}  // namespace qdx
