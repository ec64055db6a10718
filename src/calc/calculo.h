// The income-tax calculation of one return: F_QDXCALRE accumulates the
// return's elements and derives the bases, F_CALCUDED computes minimums,
// reductions, quotas, deductions and the differential quota.  Both leave
// their results in the CalcContext.
//
// Call contract: point `familia` at the family (its MNUMERO, MREGISLIS and
// MMENUDECLA are read there), set MCLADEC "O", MOBLDEC
// ("-" to read the obligation afterwards), M_LLAMAACA; for an individual
// return of digit d pass digits = d, MDECLAR = d and MPOS <= MMAX; for the
// joint return pass the family's digits without the leading "0" and
// MPOS > MMAX.
// The digit string never holds "0": the couple's common items are reached
// through digits 1 and 2, each at half.  The program's subsystems do not
// call these steps themselves: they calculate through kit/calculo.h,
// which sets the caller values and the work areas.
#pragma once

#include "calc/liqui.h"
#include "calc/source.h"

#include <span>
#include <string>
#include <string_view>

namespace qdx {

// First step.  Afterwards LISTA14 stands on the member record of the last
// digit of `digits`.  Always true.
bool F_QDXCALRE(CalcContext& c, CalcTables& t, std::string_view digits);

// Second step, right after F_QDXCALRE with the same digits.  A mode of
// "SI" takes the base reductions from this calculation's cells; any other
// mode (finishing passes "NO") from the stored REDULIM and REDULIQ.
// Afterwards LISTA14 stands on the return's own record.
void F_CALCUDED(CalcContext& c, CalcTables& t, std::string_view digits, std::string_view mode = "NO");

// Adds one run of elements of the same section (one declarant digit, own
// or common items) into the settlement, with share c.M_MUL and the
// declarant's position c.M_POS; `miembro` is the declarant's LISTA14
// record.  Sections it does not know are passed over.  Always true.
bool F_ACUMRENT(CalcContext& c, const RegistroLista& miembro, std::span<const Elemento> run);

// The autonomous community of the return of `digits`: COMUNIDAD of the
// family record; the spouse's own return (digits exactly "2") takes the
// spouse's record's instead, whose 0 means the family's.  Children's
// records carry no community: their returns take the family's.  Both
// calculations, income tax and wealth tax, resolve it here.
int comunidadDeclaracion(CalcTables& t, long regislis, int family, std::string_view digits);

// Whether F_ACUMRENT has a row for the stored section code.
bool apartadoConocido(std::string_view apartado);

}  // namespace qdx
