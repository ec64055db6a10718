// A family as its returns are worked on: the one a station chose at the
// family prompt (or just added) and reserved, which every screen reads
// (Qdx::familia, the run's only one), or a family a batch writes, which the
// batch's declarations carry.  Every calculation is handed the family whose
// return it works out (a pointer in its context); it never reaches for the
// station's own.  `limpia` is the one way back to "no family".
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

#include "platform/num.h"

namespace qdx {

struct FamiliaActual {
    // The family number 1-998; 0 none, 999 a new family being added.  It is
    // also the family prompt's field, which offers the number it holds.
    Num MNUMERO = 0;
    std::string MNOMBRE = std::string(35, ' ');  // the family's DECLANOM
    std::uint32_t MREGISLIS = 0;                 // its FAMILIA record in LISTA14
    // The declarant digits of the family, "0" first when the couple has
    // common items ("012", "1"); one blank with no family.
    std::string MMENUDECLA = " ";
    Num MCOMUNIDAD = 0;                          // the family's community
    Num MCONYUCOM = 0;                           // the spouse's community
    // The family's DECLAEXT: set only by the wealth calculation, its one
    // reader, from the family's record as it stands when it runs.
    std::string MDECLAEXT = " ";

    // No family: every value back to its start.
    void limpia() { *this = FamiliaActual{}; }
    bool hayFamilia() const { return MREGISLIS != 0; }
    // The family number as an integer (group keys, record searches).
    int numero() const { return static_cast<int>(MNUMERO.toLong()); }
};

// The family a calculation was handed; a calculation started without one
// is a fault of its caller.
inline const FamiliaActual& familiaDelCalculo(const FamiliaActual* f) {
    if (f == nullptr) throw std::logic_error("calculo sin familia");
    return *f;
}

}  // namespace qdx
