// The identity-number check (DNI/NIF) of every identity field: a number of
// up to eight digits gets its control letter and is stored right-aligned in
// nine characters followed by the letter.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "kit/context.h"

namespace qdx {

// The control letter of an identity number: "T" for multiples of 23,
// otherwise the rest of the division by 23 picks it from the letter table.
char letraNif(long long numero);

// What the check makes of a typed value.
struct NifRevisado {
    enum class Estado {
        SinCambio,   // blank, or starting with a letter (another kind of number)
        Completo,    // number and letter as typed were already right
        Corregido,   // the letter was missing or wrong: the value was completed
        Invalido,    // not a number of up to eight digits and a final letter
    };
    Estado estado;
    std::string valor;  // the value to store (as typed unless completed)
};
NifRevisado revisaNif(std::string_view valor);

// Validation of an identity field: completes the value in place.  False
// (cursor stays) when the letter had to be added or mended, so the user sees
// the completed value and accepts it with a second Enter; false with the
// bell, the value as typed, when it is not a number of up to eight digits
// with an optional final letter.  True for blank values and values that
// start with a letter, which are left as they are.
bool F_NIF(Qdx& q, std::string& valor);

}  // namespace qdx
