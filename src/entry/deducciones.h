// Other deductions ("OD"), double taxation and other data ("DC") and the
// autonomous-community deductions ("DA"): three sections entered through
// one screen routine, DATOSOD, which chooses the screen by the section
// being entered (and, for "DA", by the declarant's community).
#pragma once

#include "entry/elemento.h"

namespace qdx {

// Amounts of the three sections.
inline constexpr int kImportesDeducciones = 30;

// The two amount columns of the "DC" and "DA" screens.
inline constexpr int kColIzq = 36, kColDer = 67;

// The frame the three sections share: n amounts, the element number at
// row 5 column 11, its row cleared up to column 78 in the summary.
PantallaSeccion pantallaBaseDeducciones(const char* apartado);

// The community whose deductions the declarant enters: the family's, or the
// spouse's own for declarant "2" in section "DA".
int comunidadDeclarante(const Qdx& q, const ContextoElemento& e);

// The deduction rate (percent) of base k (1-12) of "OD" and the deduction
// it gives: base times rate / 100, rounded to 2 decimals.
Num tipoOD(int base);
Num deduccionOD(int base, const Num& importe);

// Validation of bases 1 to 12 of "OD": the deduction of base k is set in
// amount k + 13 and shown beside it.  Always true.
bool F_OD(Qdx& q, ContextoElemento& e, int base);
// Validation of the date of "OD" (and of "M4"): both dates of the text
// (positions 13-20 and 51-58) written back as date texts.  Always true.
bool F_VALFECHA(Qdx& q, ContextoElemento& e);

// The screens as the element framework runs them.
const PantallaSeccion& pantallaOD();
const PantallaSeccion& pantallaDC();
// The screen of section "DA" for a community (communities without
// deductions get one with text fields only).
const PantallaSeccion& pantallaDA(int comunidad);

// The screen routine of "OD", "DC" and "DA".
void DATOSOD(Qdx& q, ContextoElemento& e);
// Adds DATOSOD to the screen routines run by name.
void registraDeducciones(RutinasPantalla& rutinas);

}  // namespace qdx
