// Movable capital: section "C1" (seven income lines with their
// withholdings, a further pair, an income to subtract, the income entitled
// to the 1,500 euro exemption and the withholdings not made but
// deductible) and section "C2" (five income lines with their withholdings),
// 25 amounts each.  Both offer the wealth link; Ins on a withholding
// computes it as 21 % of its income, typed in a small window.
#pragma once

#include <vector>

#include "entry/elemento.h"

namespace qdx {

inline constexpr int kImportesMobiliario = 25;

// The exemption of the "C1" summary: the total of [16], at most 1,500.00
// and at least 0.
Num exencionMobiliario(const Num& suma16);
// A withholding at 21 % of its income, rounded to 2 decimals.
Num retencion21(const Num& ingreso);

// The totals of an element screen (amounts at index k - 1).
struct TotalesMobiliario {
    Num retenciones;  // C1: [1..7] + [18]; C2: [1..7]
    Num ingresos;     // C1: [8..14] + [19] - [20]; C2: [8..14]
    Num neto;         // ingresos - ([23] + [24])
    Num reducido;     // neto - [15]
};
TotalesMobiliario totalesC1(const std::vector<Num>& a);
TotalesMobiliario totalesC2(const std::vector<Num>& a);
// The summaries: C1 subtracts the exemption from the income and counts
// only [23] as expenses; C2 counts only [23].
TotalesMobiliario resumenC1(const std::vector<Num>& suma);
TotalesMobiliario resumenC2(const std::vector<Num>& suma);

// The screens' field steps: the 21 % keys of a withholding, its
// computation, and the totals after a field is left (k; 0 none).
bool F_WHENMOBI(Qdx& q, ContextoElemento& e, int k);
bool F_CALCUMOB(Qdx& q, ContextoElemento& e, int k);
bool F_MOB1(Qdx& q, ContextoElemento& e, int k);
bool F_MOB2(Qdx& q, ContextoElemento& e, int k);

const PantallaSeccion& pantallaC1();
const PantallaSeccion& pantallaC2();
void DATOSC1(Qdx& q, ContextoElemento& e);
void DATOSC2(Qdx& q, ContextoElemento& e);
void registraMobiliario(RutinasPantalla& rutinas);

}  // namespace qdx
