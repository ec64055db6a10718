// The line maps of the viewer's pages: one text per template line, saying
// which values stand on it, at which columns, and which piece of the
// template line goes before each of them in the text file.  A page routine
// keeps its guards, loads and sheets in code and hands each block's lines
// to PaginaVisor::mapa, the one interpreter of them.
//
// A line is a list of items separated by blanks:
//   "-"                        the template line alone
//   "[1]@67"                   A_LIQUI cell 1 at column 67
//   "1.12+2.12@27(1,24)"       field 12 of A_ELEM1 plus A_ELEM2 at column 27,
//                              after template columns 1-24 in the text file
//   "k.1@28(1,27)/40"          one value per slot: slot 1 at 28 (after the
//                              piece 1-27), slot 2 at 40
//   "... |"                    a screen break after the line
// The first item advances the template one line and shows it; the others
// add to the same row, left to right.
//
// Terms of an expression (joined by + and -):
//   [n]        cell n of A_LIQUI          k.f  field f of the slot k
//   3.f        field f of A_ELEM3         #500 a number
//   Ok         owner code of slot k       Tk:a-b characters a-b of its text
//   "text"     a text                     TA, TB  the average rates
//   (x)        grouping
// Functions: H(x) the state half of a deduction, R(x) the rest x - H(x),
// P(x) x when it is above 0, N(x) -x, MIN(x,y), W(c,x) x when c > 0,
// Z(c,x) x when c <= 0, p2(x) / p1(x) a width-6 text with 2 decimals / a
// one-digit text when x > 0, F(x,w,d) a text of width w with d decimals
// (nothing for 0), STR(x,w,d) the same with 0 written, BAS(b,x,rate) the
// deduction base F_BAS_DE, TASA(x) the rate x as a percentage of width 5.
// Where an item has one column, `k` is the slot the caller names.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

#include "platform/num.h"
#include "calc/liqui.h"
#include "viewer/visor.h"

namespace qdx {

// A value of a map: an amount, or a text.
struct ValorMapa {
    bool texto = false;
    Num n;
    std::string s;
};
// A text and an amount as values of a map.
inline ValorMapa valorTexto(std::string s) { return ValorMapa{true, Num(), std::move(s)}; }
inline ValorMapa valorImporte(Num n) { return ValorMapa{false, std::move(n), {}}; }

// One run of a page routine over its template block.
class PaginaVisor {
public:
    // Places the cursor before the block of `clave`.
    PaginaVisor(Visor& v, std::string_view clave);

    Visor& v;
    Salida& s;
    Ranuras& r;
    const CalcContext& c;

    // Runs the lines of a map; false when the user ended the view at one
    // of its screen breaks.  `k` is the slot of one-column items.
    bool mapa(std::initializer_list<std::string_view> lineas, int k = 0);
    // One line of a map (see above).
    bool linea(std::string_view linea, int k = 0);
    // Value of an expression of a map.
    ValorMapa valor(std::string_view expr, int k = 0) const;

    // A block with nothing to show: the template moves n lines (F_SALTAPAN).
    void salta(int n) { F_SALTAPAN(s, n); }
    // The rest of the block passed without output: the page ends early.
    void termina();
    // The screen break; true when the user ended the view.
    bool corta() { return v.corta(); }
    // Writes one value (template line with skip 1, or on the same row).
    void escribe(bool nuevaLinea, int col, const ValorMapa& x, int txtcol = 0, int txtlen = 0);
    // The current sheet.
    int hoja() const { return v.MPAGACTU; }
    bool pantalla() const;
};

// The value as a text of `ancho` characters with `dec` decimals, or "" when
// it is 0 ("" too for the one-digit and width-6 texts of a value not above 0).
std::string textoAncho(const Num& x, int ancho, int dec);

}  // namespace qdx
