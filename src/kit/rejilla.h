// The row grid: a list of items edited one row at a time in ten screen
// rows, with a total underneath.  Each row is one field-entry read over the
// row's columns (the first one the key column) and its value; the cursor
// moves with the arrows, PgDn and PgUp in the key column, and moving below
// the last row always offers a new blank row.  The wealth entry runs its
// classes through it; any other line form does the same by describing its
// columns.
//
//   Rejilla r;
//   r.columnas = {{2, 0, 1, false, "PNM ", "[P] ..."}, {4, 1, 20}};
//   r.vacia = FilaRejilla{{" ", std::string(20, ' ')}, {0, 0}};
//   r.filas = ...;                       // the items loaded
//   r.lineaVacia = screen row 8 of the empty form, columns 1-78;
//   r.lineaPie = screen row 19 of the empty form;
//   pintaRejilla(q, r, 8, 17, 1);
//   if (editaRejilla(q, r)) ...;         // left with '-': confirm and save
//   else ...;                            // Esc: discard
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "kit/context.h"

namespace qdx {

// One column of a row: where it stands, which of the row's values it
// edits, and what it accepts.
struct ColumnaRejilla {
    int columna = 2;          // screen column
    int campo = 0;            // index in FilaRejilla::textos / numeros
    int ancho = 1;            // width of a text column
    bool numero = false;      // an amount (FilaRejilla::numeros), calculator on '+'
    std::string permitidos;   // accepted first characters ("" anything); ' ' allows a blank
    std::string ayuda;        // help of row 23 (CP850); "" none
    // An amount column: the values its stored field holds as typed; any
    // other is refused with the bell as it is typed.  Empty: what the mask
    // shows.
    std::function<bool(const Num&)> cabe;
};

// One row: the values of its columns and of the value column.
struct FilaRejilla {
    std::vector<std::string> textos;  // every text of the row, shown or carried
    std::vector<Num> numeros;         // the amounts, by the same index
    Num valor;                        // value column
    Num anterior;                     // last year's value (Ins on the value)
    std::uint32_t registro = 0;       // the record it came from; 0 a new row
    // Loaded with content: shown even while its key is blank (an item
    // written by another program, or carried over from last year).
    bool cargada = false;
    // The user emptied a key that was not empty: the row is blank and its
    // item goes when the grid is saved.
    bool anulada = false;
};

struct Rejilla {
    // ---- Layout -------------------------------------------------------------
    std::vector<ColumnaRejilla> columnas;  // entry order; the first is the key column
    int columnaValor = 65;
    std::string mascaraValor = "99,999,999.99";
    bool valorNegativo = false;            // the value may be below 0 (debts)
    int primeraFila = 8;                   // screen rows primeraFila .. + visibles - 1
    int visibles = 10;
    int filaPie = 19;                      // the total, at columnaValor
    std::string lineaVacia;                // an empty grid row of the form (M_LINPATRI)
    std::string lineaPie;                  // the footer row of the form (M_LINPIEPA)
    FilaRejilla vacia;                     // what a new or blanked row holds
    // Called with the row about to be read (the footer's note on it).
    std::function<void(Qdx&, const FilaRejilla&)> alEntrar;

    // ---- State --------------------------------------------------------------
    std::vector<FilaRejilla> filas;
    int M_NUM = 1;  // current row, from 1
    int M_POS = 1;  // its screen position, 1 .. visibles
    Num MTOTAL;     // sum of the values

    int M_LEN() const { return static_cast<int>(filas.size()); }
    // The current row back to the first, shown at the top.
    void alPrincipio() { M_NUM = M_POS = 1; }
};

// True when the row's key column is empty.
bool claveVacia(const Rejilla& r, const FilaRejilla& f);

// Sum of the values, each rounded to cents, into MTOTAL.
void sumaRejilla(Rejilla& r);

// Repaints screen rows fila1 .. fila2 with the grid's rows from `indice1`
// (1-based): each screen row cleared with the empty line, then the row's
// columns and value unless it is blanked (or new with an empty key).
void pintaRejilla(Qdx& q, const Rejilla& r, int fila1, int fila2, int indice1);

// The footer restored and the total written (wider mask above
// 9,999,999.99).
void pintaTotal(Qdx& q, const Rejilla& r);

// Appends a new blank row (F_MASPATRI).
void anadeFila(Rejilla& r);

// Blanks row `indice` (1-based): columns, value and last year's value to
// the empty ones, marked blanked (F_ANULAPAT).
void anulaFila(Rejilla& r, int indice);

// The editor (F_DATOSPAT): reads rows from the current one until the user
// leaves with '-' in a key column (true: changes kept for the caller's
// confirmation) or Esc (false: the caller discards).  Keys it binds are
// unbound on both ways out, and Esc gets back the caller's binding.
bool editaRejilla(Qdx& q, Rejilla& r);

}  // namespace qdx
