// Text fields that the deduction and base-reduction screens share: the
// first field whose blanking deletes the element, an identity number
// checked as it is left, a one-character key among options, and a date of
// the element's text kept as the date's own text.
#pragma once

#include <string>

#include "entry/elemento.h"

namespace qdx {

// Text sub-field t (from 1) at (fila, col), "@!", with its help (UTF-8)
// and F_ELIMINA as validation: the first field of an element.
void campoPrimero(Qdx& q, ContextoElemento& e, int fila, int col, int t, const char* ayudaTexto);
// Text sub-field t as an identity number (F_NIF); `mascara` "@!" edits the
// whole sub-field, a shorter template its first positions only.
void campoNif(Qdx& q, ContextoElemento& e, int fila, int col, int t, const char* ayudaTexto,
              std::string mascara = "@!");
// Text sub-field t, one character, accepted when it is one of `opciones`.
void campoClave(Qdx& q, ContextoElemento& e, int fila, int col, int t, const char* ayudaTexto,
                std::string opciones);
// Text sub-field t with a mask and a help, no check.
void campoTexto(Qdx& q, ContextoElemento& e, int fila, int col, int t, const char* ayudaTexto,
                std::string mascara = "@!");

// The date held in a text as "dd-mm-yy" ("  -  -  " or blanks: the empty
// date; a text that is no date reads as the empty date too).
Date fechaDeTexto(const std::string& texto);

}  // namespace qdx
