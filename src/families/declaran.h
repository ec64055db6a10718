// The declarant prompt inside a chosen family: which return to work on (0
// the couple's joint return and common items, 1 the declarant, 2 the
// spouse, 3-8 a child with its own return), the table of the family's
// declarants that marks who already holds data of a section or wealth
// class, and the declarant line on row 1.
#pragma once

#include <string>
#include <string_view>

#include "platform/screen.h"
#include "kit/context.h"

namespace qdx {

// The variables of the declarant prompt.  The operation that asks (income
// entry, wealth entry, viewers, invoices ...) creates one for as long as it
// runs and fills the first two before asking.
struct Declarantes {
    // The digits the caller allows (from MMENUDECLA, maybe without "0").
    std::string MMENUVAL;
    // Rows 2-24 of the caller's screen, restored before the question.
    Screen::Saved MPANTAENTR;
    // The chosen digit, "-" when the user left.
    std::string MDECLAR = " ";
    // Label of the chosen declarant: "MATRIM.", "DECLAR.", "CONYUG.", or for
    // child n its HIJOnPAR, a blank and n.
    std::string MPERCE;
};

// Asks for the declarant.  code: the 2-character section code or wealth
// class whose data the table marks (area 3 in the order the caller set),
// "xx" for no marks, empty for any data of a declarant.  On return the
// chosen member's record is current in area 5 (the FAMILIA record for 0),
// MMENSAJE holds the declarants hint and row 1 the declarant line; the
// caller's selected area is selected again.  A member whose record is not
// in the family is refused with a message and the question is asked again.
bool F_DECLARAN(Qdx& q, Declarantes& d, std::string_view code);

// The declarants table, shown when MDECLAR is "." (otherwise true at once);
// it stays open until the next answer has been read.  Leaves MDECLAR one
// blank and answers false, so that the question stays.
bool F_LOCADECL(Qdx& q, Declarantes& d, std::string_view code);

// The digits separated by "/": "012" gives "0/1/2".
std::string F_DECLA(std::string_view digits);

}  // namespace qdx
