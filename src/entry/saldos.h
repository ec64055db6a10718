// The two-page deduction sections: "M4" (the savings account for starting a
// business, its 15 % deduction, and the balances of deductions pending from
// earlier years, items 1 to 41) and "M5" (pending items 46 to 53 and a
// detail of amounts by category).  Each element is entered over two
// screens: the second is shown, read-only first, once the element has a
// record.
#pragma once

#include "entry/elemento.h"

namespace qdx {

inline constexpr int kImportesM4 = 45;
inline constexpr int kImportesM5 = 30;

// The largest deposit of the year in the savings account, and the
// deduction a deposit gives (15 %, rounded to 2 decimals).
Num depositoMaximoM4();
Num deduccionCuentaAhorro(const Num& deposito);

// The screens' validations.  F_DEDUM1_1: amount 1 of "M4", refused above
// the largest deposit, else its deduction set in amount 2 and shown.  The
// others redraw their screen's sums.  All unbind '+'.
bool F_DEDUM1_1(Qdx& q, ContextoElemento& e);
bool F_DEDUM1_2(Qdx& q, ContextoElemento& e);
bool F_DEDUM2_2(Qdx& q, ContextoElemento& e);
bool F_DEDUM5_2(Qdx& q, ContextoElemento& e);
bool F_DEDUM7_2(Qdx& q, ContextoElemento& e);

// Screens 1 and 2 of "M4" and of "M5" as the element framework runs them
// (the first page leads to the second).
const PantallaSeccion& pantallaM4();   // F_DEDUM1
const PantallaSeccion& pantallaM4b();  // F_DEDUM2
const PantallaSeccion& pantallaM5();   // F_DEDUM5
const PantallaSeccion& pantallaM5b();  // F_DEDUM7

// The screen routines.
void DATOSM4(Qdx& q, ContextoElemento& e);
void DATOSM5(Qdx& q, ContextoElemento& e);
// Adds DATOSM4 and DATOSM5 to the screen routines run by name.
void registraSaldos(RutinasPantalla& rutinas);

}  // namespace qdx
