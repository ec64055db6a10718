// Windows, titles and one-key questions: the framed pop-up windows that
// restore what they covered, centred titles, the acceptance rule of one- or
// two-character answers, the two questions of the message row and the page
// break of listings shown on the screen.
#pragma once

#include <string>
#include <string_view>

#include "kit/context.h"

namespace qdx {

// The bell, when the settings ask for one (MMEMAVISO not empty).
void aviso(Qdx& q);

// Colour texts, set only when the colour scheme is on.
void colorTrabajo(Qdx& q);
void colorMarco(Qdx& q);
void setColor(Qdx& q, std::string_view colourText);
bool conColor(const Qdx& q);

// Row 23 cleared from column 1 to 78 (the message row).
void limpiaMensaje(Qdx& q);

// Opens a framed window over rows top..bottom, columns left..right with the
// title centred in its band; what it covers is kept on the window stack.
bool F_ABRECUAD(Qdx& q, int top, int left, int bottom, int right, std::string_view title);
// Closes the window on top of the stack, restoring what it covered; does
// nothing when no window is open.
bool F_CIERCUAD(Qdx& q);
// Closes windows until only `depth` remain open.
void cierraHasta(Qdx& q, std::size_t depth);

// Writes text centred between two columns of a row (never left of `left`).
bool F_CENTRA(Qdx& q, int row, int left, int right, std::string_view text);

// True when value is one of the options: the options are taken in slices
// as long as the value (the last may be shorter) and the value must begin
// with a whole slice.  Otherwise the bell and false.  An empty value is
// never accepted.
bool F_MENU(Qdx& q, std::string_view value, std::string_view options);

// "¿ OPCION ?" on row 23 followed by MMENSAJE; the answer stays in MOPCION.
// False when the answer is "-".
bool F_OPCION(Qdx& q, std::string_view options);
// "¿ CORRECTO ?" on row 23; blank accepts, "+" revises, "-" discards
// (false).
bool F_CORRECTO(Qdx& q, std::string_view options);

// Page break of a listing on the screen: "SI" when the user ends it with
// End, "NO" to go on (at once when the output is not the screen).
std::string F_CORTAR(Qdx& q);

// The main frame: the shaded title band and the frames of rows 2 to 24, in
// the frame colour, then the work colour.
void dibujaMarco(Qdx& q);

}  // namespace qdx
