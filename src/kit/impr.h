// The field writer of the tax agency's import files (forms 100 and 714)
// and its text encodings.
//
// A form file is one long row of fixed-width fields: every field is
// appended at the column counter MCOL, which then grows by the field's
// width.  The file is built in memory (FicheroFormulario) and put on disk
// whole once every field has been written, so that a field that cannot be
// written leaves no file behind.
//
// Encodings:
//   amount (three arguments, or width 13): cents, 13 digits with leading
//     zeros; negative "N" and 12 digits;
//   number of another width: the value rounded to a whole number, digits
//     with leading zeros; negative "N" and width - 1 digits;
//   text: F_ALFANUM (or F_ALFABET for names), trimmed, blanks to the width,
//     cut at the width; with three arguments the width is the text's length;
//   date: DDMMYYYY from the date's parts; the empty date 8 blanks.
// The sign is that of the value as written, after rounding: a value that
// rounds to zero is a positive zero.  A number whose digits do not fit its
// width is never cut nor written as asterisks (the agency's import takes
// neither, and a cut amount is a wrong return): F_IMPR throws CampoNoCabe,
// and the caller gives up the file and tells the user which field it was.
// A code that is not an amount (a municipality code, a street number) is
// written by campoCodigo instead, which keeps the first digits that fit.
//
//   FicheroFormulario f;
//   F_IMPR(f, 5, 10, Num::ratio(123, 100));        // "0000000000123"
//   F_IMPR(f, 5, 30, Num(7), 2);                   // "07"
//   F_IMPR(f, 6, 10, cp("Muñoz-Pérez"), 15, true, true);
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/date.h"
#include "platform/num.h"

namespace qdx {

// Text filters from code page 850 to the characters the agency's files
// allow, in Latin-1: the text trimmed, a-z in capitals, then each character
// kept, mapped (Ñ ñ to D1, Ç ç to C7, and for names the acute accent to B4)
// or blanked.  F_ALFANUM keeps A-Z, digits, blank and : ; & ' - . _;
// F_ALFABET (surnames and names) keeps A-Z, blank, ' and -.  Every
// character keeps its place.
std::string F_ALFANUM(std::string_view text);
std::string F_ALFABET(std::string_view text);

// A number that does not fit its field.
class CampoNoCabe : public std::runtime_error {
public:
    CampoNoCabe(int fila, int columna, int ancho, const std::string& valor);
    int fila, columna;  // the field's place on the printed form
    int ancho;          // its width in the file
    std::string valor;  // the value as it would have been written
};

// The encodings, one field at a time (what F_IMPR appends).  The number
// ones throw CampoNoCabe with row and column 0.
std::string campoImporte(const Num& v);               // width 13, cents
std::string campoNumero(const Num& v, int ancho);     // whole number
// A code or count that is not an amount, as a whole number in `ancho`
// (negative "N" and ancho - 1 digits); one with more digits than the width
// keeps its first digits, as a text too long for its field does.  Never
// throws.
std::string campoCodigo(const Num& v, int ancho);
std::string campoTexto(std::string_view text, int ancho, bool letras = false);
std::string campoFecha(const Date& d);                // DDMMYYYY or 8 blanks

// The form file being written: its bytes and the column counter.
struct FicheroFormulario {
    std::string bytes;
    int MCOL = 0;

    // Appends text as it stands (the frame's tags and line ends).
    void escribe(std::string_view text) {
        bytes.append(text);
        MCOL += static_cast<int>(text.size());
    }
    void reinicia() {
        bytes.clear();
        MCOL = 0;
    }
};

// F_IMPR(row, col, value[, width[, write[, letters]]]): one field appended
// at MCOL.  `row` and `col` are the field's place on the printed form and
// serve only to name it when it does not fit.  A false `write` writes
// nothing and leaves MCOL as it was.  Always true.
bool F_IMPR(FicheroFormulario& f, int fila, int col, const Num& v);
bool F_IMPR(FicheroFormulario& f, int fila, int col, const Num& v, int ancho, bool escribe = true);
bool F_IMPR(FicheroFormulario& f, int fila, int col, std::string_view text);
bool F_IMPR(FicheroFormulario& f, int fila, int col, std::string_view text, int ancho, bool escribe = true,
            bool letras = false);
bool F_IMPR(FicheroFormulario& f, int fila, int col, const Date& d, int ancho = 8, bool escribe = true);
// A whole number written in the source (the empty date's 0 in width 8):
// the same as the number.
inline bool F_IMPR(FicheroFormulario& f, int fila, int col, int v) { return F_IMPR(f, fila, col, Num(v)); }
inline bool F_IMPR(FicheroFormulario& f, int fila, int col, int v, int ancho, bool escribe = true) {
    return F_IMPR(f, fila, col, Num(v), ancho, escribe);
}

// ---- The frame of a form file ----------------------------------------------
//
// Both forms' files are framed alike: the declaration header "<T" + model +
// "020140A0000>", the <AUX> block, one record per sheet of each page
// ("<T" + model + tag + ">", the sheet flag and the body, "</T" + model +
// tag + ">" and CR LF) and the end record.

// The number of a page code ("3 " 3, "10" 10; 0 for "D ").
int numeroPaginaFormulario(std::string_view codigo);

// The declaration header and the <AUX> block (17 + 311 characters): the
// language letter (a blank where the form has none), the program version
// and the developer's tax number.
void cabeceraFormulario(FicheroFormulario& f, std::string_view modelo, std::string_view lengua,
                        std::string_view version, std::string_view nifDesarrollador);
// The end record and its line end.
void finFormulario(FicheroFormulario& f, std::string_view modelo);

// The owner code of a base-reduction line for the person at position n of
// the return's digit string (1 declarant, 2 the spouse when `digitos`, the
// return's declarant digits MMENUVIS, hold "2", then the children).  In a
// form file the digit n + 1 ("2" declarant, "3" spouse, "4" first child);
// on the screen "DECLAR.", "CONYUG." or "HIJO " and the child's number.
// Without a spouse, n from 2 on counts as n + 1.
std::string F_PERCE(int n, std::string_view digitos, bool fichero);

}  // namespace qdx
