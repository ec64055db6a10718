// The declarant prompt inside a chosen family: which return to work on (0
// the couple's joint return and common items, 1 the declarant, 2 the
// spouse, 3-8 a child with its own return), the table of the family's
// declarants that marks who already holds data of a section or wealth
// class, and the declarant line on row 1.
#pragma once

#include <functional>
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

// A member's line of an option's declarant list: its digit, ".- " and its
// DECLANOM (from the record current in `l`) at column 2 of row `fila`.
void lineaDeclarante(Qdx& q, int fila, char digito, const WorkArea& l);

// The declarant list of an option's screen: each digit of `digitos` whose
// member is in the chosen family, on row `primeraFila` plus the digit's
// place in `digitos` (lineaDeclarante); `resto` then writes the row's other
// columns with `l` (LISTA14) on the member's record.
void listaDeclarantes(Qdx& q, WorkArea& l, std::string_view digitos, int primeraFila,
                      const std::function<void(int fila, char digito)>& resto);

// The declarant prompt of a viewer, asked again and again until "-": with
// no marks (F_DECLARAN "xx") over `digitos`, from the screen as it stands
// now; `elegido` runs for each member chosen, with its record current in
// area 5.  The message line is left empty.
void preguntaDeclarantes(Qdx& q, std::string_view digitos, const std::function<void(const Declarantes&)>& elegido);

}  // namespace qdx
