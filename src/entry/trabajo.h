// Work income (section "A "): one element per job, pension or other work
// income of a declarant, 18 amounts.  The screen keeps two derived amounts
// (income in kind, the reduction) and three totals current as the user
// leaves each field; the summary caps the two limited expenses.
#pragma once

#include "entry/elemento.h"

namespace qdx {

// Amounts of the section.
inline constexpr int kImportesTrabajo = 18;
// Limits of the two capped expenses, per element and in the summary.
Num limiteGasto12();  // 500.00
Num limiteGasto13();  // 300.00

// What the three totals of the screen are made of.
struct TotalesTrabajo {
    Num ingresos;  // [4] + [5] + [6] + [18] + [17] - [9]
    Num gastos;    // [10] + [11] + [12] + [13]
    Num neto;      // ingresos - gastos
};
// Totals of one element's amounts (A_ELEMENTO, 1-based k at index k - 1).
TotalesTrabajo totalesTrabajo(const std::vector<Num>& a);
// Totals of the summary: [12] and [13] counted at most at their limits.
TotalesTrabajo totalesResumenTrabajo(const std::vector<Num>& suma);

// The field F_TRAB is run for: an amount k (1..18), a text sub-field t
// given as -t, or 0 for none (the totals drawn once in display mode).
bool F_TRAB(Qdx& q, ContextoElemento& e, int campo);

// The section's screen as the element framework runs it.
const PantallaSeccion& pantallaTrabajo();
// The screen routine: one pass of the protocol (summary or element).
void DATOSA(Qdx& q, ContextoElemento& e);
// Adds DATOSA to the screen routines run by name.
void registraTrabajo(RutinasPantalla& rutinas);

}  // namespace qdx
