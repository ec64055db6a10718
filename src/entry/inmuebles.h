// Real estate (section "B "): one element per property of a declarant or
// of the couple, 23 amounts.  The screen offers the wealth link, three key
// windows (cadastral situation, use, main dwelling), a NIF window for the
// entity or landlord, the imputation of a property at the owner's disposal
// in a pop-up window, and keeps the net income of a rental current.
#pragma once

#include <vector>

#include "entry/elemento.h"

namespace qdx {

inline constexpr int kImportesInmuebles = 23;

// The defaults of a new element: ownership 100 %, usufruct 0, cadastral
// key 1, urban, use and dwelling keys 0, computable part 100 %, 365 days.
void nuevoInmueble(ContextoElemento& e);

// The imputed income of the imputation window for key 0-3, value V,
// computable part P (%) and days D, each step rounded to 2 decimals:
//   1: a = V × P × 0.02 / 100;              result a × D / 365
//   2: a = V × P × 0.011 / 100;             result a × D / 365
//   3: b = V × P × 0.50; a = b × 0.011 / 100; result a × D / 365
//   0 (or any other): 0.
Num imputacionInmueble(int clave, const Num& valor, const Num& parte, const Num& dias);

// What the recalculation shows besides the amounts it sets ([11], [12],
// [15], [18], [19]).
struct NetoInmueble {
    Num fila13;  // the smaller of [22] + [12] and [9]
    Num fila16;  // income less the first and limited expenses and [13]
    Num fila21;  // [1] + [19]
};
// The recalculation on an element's amounts (index k - 1); `dejado17`
// when the field left is [17] ([18] := 40 % of it).
NetoInmueble calculaInmueble(std::vector<Num>& a, bool dejado17);

// The recalculation of the screen for the field left (k; 0 none).
bool F_INMO2(Qdx& q, ContextoElemento& e, int k);
// The NIF window of use key 7 (kind 1) and dwelling key 3 (kind 2).
bool F_VALINM4(Qdx& q, ContextoElemento& e, int tipo);
// Handler of '+' (calculator) and Ins (imputation window) on [1] and [14].
bool F_CALCUINM(Qdx& q, ContextoElemento& e, int k);

const PantallaSeccion& pantallaInmuebles();
void DATOSB(Qdx& q, ContextoElemento& e);
void registraInmuebles(RutinasPantalla& rutinas);

}  // namespace qdx
