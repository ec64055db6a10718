// Status listings of main-menu option 4: the families whose income-tax data
// are unfinished (4.1), the finished ordinary returns not yet printed (4.2)
// or already printed (4.4), and every family and member with the class and
// print state of its return (4.6), over a range of family numbers, in
// family-number or alphabetical order, on the printer or in a text file
// that the viewer program opens.
//
// The alphabetical order goes through the work table RENALFAB (area 6,
// alias ALFAB): the rows are appended to it, indexed on name and declarant
// digit in RENALFAB.NDX and written in that order; the index is erased and
// the table emptied on every way out.  The table is held open exclusively
// for the whole listing, which keeps a second station from listing at the
// same time.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "kit/context.h"

namespace qdx {

// The listing of the sub-option in q.MOPCION ("1", "2", "4" or "6"): range,
// order, confirmation, the work table, the printer test and the listing.
void ENTRALIS(Qdx& q);

// ---- The rules of the listings, for their tests ---------------------------------

// Which records of a finished family are the candidates of 4.2 and 4.4, by
// its ELEDECLAR: "C" the family record (the joint return), "I" the record
// after it (the declarant), "S" every member record.  None for any other.
enum class Candidatos { Familia, Declarante, Miembros };
std::optional<Candidatos> candidatosFamilia(std::string_view eledeclar);

// A candidate of 4.2 (`impresas` false) or 4.4 (true) is listed when its
// class is `clase` and its print state does (4.4) or does not (4.2) begin
// with "+".
bool candidatoListado(bool impresas, std::string_view clase, std::string_view tipdeclar,
                      std::string_view renimpres);

// The class and print words of a row of 4.6, from the ELEDECLAR of its
// family, whether the row is the family record, whether the rows come from
// the alphabetical pass, and the row's TIPDECLAR and RENIMPRES.  None when
// the row is not listed (the family record of an individual or separate
// family).
struct PalabrasTotal {
    std::string clase, impresion;
};
std::optional<PalabrasTotal> palabrasTotal(std::string_view eledeclarFamilia, bool registroFamilia, bool alfabetico,
                                           std::string_view tipdeclar, std::string_view renimpres);

}  // namespace qdx
