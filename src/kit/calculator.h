// The pop-up calculator of amount fields: '+' in a numeric field opens a
// small adding machine in the lower left corner; Enter (PgDn, PgUp) writes
// the total, rounded to cents, into the field; Esc closes it untouched.
#pragma once

#include "kit/context.h"

namespace qdx {

// State of one use of the calculator.
struct Calculadora {
    Num MTOTAL_CAL;              // running total
    std::string MOPERADOR = "+"; // pending operator: + - * / %
    Num MOPERANDO;               // operand being typed
    std::string MCAMPOGET;       // name of the field it serves (may be empty)
};

// Key handler: the calculator over the field being read.  Outside a
// numeric field it does nothing.
bool F_CALCULA(Qdx& q);
// Handler of Esc and the operator keys while an operand is read: ends that
// reading so that the key is acted on.
bool F_SETVALID(Qdx& q);
// Esc handler left bound once the calculator has been used: leave the
// screen without saving.
bool F_ESCAPE(Qdx& q);

}  // namespace qdx
