// Windows, titles and one-key questions: the framed pop-up windows that
// restore what they covered, centred titles, the acceptance rule of one- or
// two-character answers, the two questions of the message row and the page
// break of listings shown on the screen.
#pragma once

#include <string>
#include <string_view>
#include <vector>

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

// F_MENU's rule without the bell: true when value is one of the options.
bool enOpciones(std::string_view value, std::string_view options);

// Validation of an answer read inside the brackets of a question: F_MENU,
// and after a refusal the answer goes back to blanks, so that once the bell
// has rung the brackets show the blank again instead of the refused key.
bool respuestaMenu(Qdx& q, std::string& respuesta, std::string_view opciones);

// The one-key question of the message row: the bell, row 23 cleared, the
// text written at column 4 and the answer read into MOPCION at column 19
// (inside the text's brackets) with confirmation off, so that one accepted
// key ends it.  False when the answer is "-".
bool pregunta(Qdx& q, std::string_view texto, std::string_view opciones);

// "¿ OPCION ?" on row 23 followed by MMENSAJE; the answer stays in MOPCION.
// False when the answer is "-".
bool F_OPCION(Qdx& q, std::string_view options);
// "¿ CORRECTO ?" on row 23; blank accepts, "+" revises, "-" discards
// (false).
bool F_CORRECTO(Qdx& q, std::string_view options);

// A notice on the message row kept until a key is pressed: the bell, row
// 23 cleared, the text written from `col` (as mensajeEnFila fits it);
// after the key the row is cleared again.  Answers the key.
//   avisoTecla(q, cp("¡ APARTADO NO DISPONIBLE EN ESTA VERSION ! Pulse una tecla"));
int avisoTecla(Qdx& q, std::string_view texto, int col = 4);

// A value a field refuses, told on the message row as every refusal is:
// the bell, the text (CP850, "¡ ... ! Pulse una tecla") until a key is
// pressed, then row 23 as it was (the field's help or the question).  That
// key counts as typed (it is read again by whatever reads next), except
// Esc, which only takes the message away.  Answers false, for a validation
// to return.
//   if (v.sign() < 0) return rechazo(q, cp("¡ NO SE ADMITEN VALORES NEGATIVOS ! Pulse una tecla"));
bool rechazo(Qdx& q, std::string_view texto);
// The refusals of the field entry itself: a date that is no date, an
// amount past what its field holds.
void rechazoLectura(Qdx& q, Lectura::Refusal why);
// The refusal of a value below 0 where no negative value has a meaning,
// or (`soloDeudas`) where only a debt's value may be below 0.
bool rechazoNegativo(Qdx& q, bool soloDeudas = false);
// A bound as a refusal names it: as the screen writes the field's amounts,
// through `mascara` ("99,999,999.99", "500.00"), or the mask of the number
// field being read when none is given; a whole number without decimals
// outside a numeric field.
std::string cotaRechazo(Qdx& q, const Num& n, std::string_view mascara = {});
// The refusal of a value outside desde..hasta, of one above a limit, and
// of one below a minimum, the bounds as cotaRechazo writes them.
bool rechazoEntre(Qdx& q, const Num& desde, const Num& hasta, std::string_view mascara = {});
bool rechazoLimite(Qdx& q, const Num& limite, std::string_view mascara = {});
bool rechazoMinimo(Qdx& q, const Num& minimo, std::string_view mascara = {});
// The refusal of a value that is not one of a few: "¡ VALORES ADMITIDOS:
// +, - ! Pulse una tecla" (the values as given, a blank as "EN BLANCO").
bool rechazoValores(Qdx& q, const std::vector<std::string>& valores);
// The same for the one-character answers of `opciones` ("+-", "ECGV",
// "PNM ").
bool rechazoLetras(Qdx& q, std::string_view opciones);
// The text as it fits the message row from `col` to column 78, inside the
// frame: the one cutter of every message.  A longer one loses its last
// words, never part of one: its closing (the "!" that closes the reason
// and " Pulse una tecla", when it has them) stays whole and the cut falls
// in the reason before it, at a blank.  Only a first word longer than
// the row is cut inside.
std::string mensajeEnFila(std::string_view texto, int col = 4);

// The same for a message made of what comes before its reason, the
// reason, and what comes after it: when it does not fit, the reason loses
// its last words and the rest stays whole.
//   mensajeConRazon(cp("¡ LISTA14.NUE: "), razon, ": NADA CAMBIADO ! Pulse una tecla")
std::string mensajeConRazon(std::string_view antes, std::string_view razon, std::string_view despues, int col = 4);

// A reason as a message in capitals gives it: upper case without accents
// (code page 850; Ñ and Ç stay), as "disco de sólo lectura" becomes
// "DISCO DE SOLO LECTURA".
std::string mayusculasMensaje(std::string_view texto);

// The main frame: the shaded title band and the frames of rows 2 to 24, in
// the frame colour, then the work colour.
void dibujaMarco(Qdx& q);

}  // namespace qdx
