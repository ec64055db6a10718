// Option 3 of the family menu: the wealth-tax data of the current family.
// The user picks a wealth class (or "DC", the declaration data) and a
// declarant, and edits that declarant's items of the class in the row grid
// (kit/rejilla.h), one item per row with a total underneath; accepting
// writes the items back to RENTA14 and makes the family's wealth return
// unfinished again.  "DC" edits the declarant's figures that are no items
// (income-tax figures of the joint limit, tax paid abroad, bonus goods),
// kept in the member's LISTA14 record.
//
// Every piece works on the operation's own state (EntradaPatrimonio), so a
// test or a benchmark can load, edit and save a class without the menus:
//   EntradaPatrimonio op;
//   op.MCLAVE = "A "; op.MDECLAR = "1";
//   F_BUSCAPAT(q, op);            // the grid of the class
//   ... op.rejilla.filas ...
//   F_TRASPASA(q, op);            // written back
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "kit/context.h"
#include "kit/rejilla.h"

namespace qdx {

// The grid's columns of a stored class, from its TEXTO layout: the key
// column first; empty for a value that is no class.
std::vector<ColumnaRejilla> columnasClase(std::string_view clave);

// What a loaded row's record was: the income element it is tied to (if
// any) and the TEXTO and VALOR it held.
struct RegistroBien {
    std::string apartado = "  ";  // A_APAR
    int elemento = 0;             // A_ELEM
    std::string texto;
    Num valor;
};

// The declaration data of one declarant (screen "dc"), in the order of
// camposDeclaracion().
inline constexpr int kCamposDeclaracion = 13;
struct DatosDeclaracion {
    std::string MELEDECLAR = " ";                  // the family's ELEDECLAR
    std::array<Num, kCamposDeclaracion> valores;   // MBASEIMP, MCUOTAREN, MPATDIVIR ...
};

// One field of the declaration data: where it is and which member field
// holds it; `renta` marks the income-tax figures, editable only while the
// family has no finished income return.
struct CampoDeclaracion {
    int fila, columna;
    std::string_view campo;
    bool renta = false;
};
const std::array<CampoDeclaracion, kCamposDeclaracion>& camposDeclaracion();

// The state of one run of the wealth entry.
struct EntradaPatrimonio {
    std::string MCLAVE = "  ";   // stored class, or "DC"
    std::string MDECLAR = " ";   // declarant digit
    std::string MAMBITO;         // family (3) + declarant + class
    Rejilla rejilla;             // the grid of the class
    std::map<std::uint32_t, RegistroBien> registros;  // loaded rows by record
    DatosDeclaracion dc;
};

// ENTRAPAT: the menu entry (family menu option 3).
void ENTRAPAT(Qdx& q);

// Loads the grid of class op.MCLAVE and declarant op.MDECLAR of the
// current family: one row per item (a TEXTO of 70 blanks is skipped), one
// blank row when there is none (MPASA "-": the class opens in editing).
// The grid's columns, empty row and total are set too.
void F_BUSCAPAT(Qdx& q, EntradaPatrimonio& op);

// Writes the grid back: new rows appended (nothing for an empty one), a
// blanked free item deleted, a blanked item tied to an income element left
// with CLAVE "  ", every other row's TEXTO and VALOR rewritten when they
// changed.  Last year's value is never written.
void F_TRASPASA(Qdx& q, EntradaPatrimonio& op);

// The grid editor of the class (F_DATOSPAT): false after Esc.
bool F_DATOSPAT(Qdx& q, EntradaPatrimonio& op);

// The '.' key of the class menu: "->" beside every class with items and
// beside "DC" when any of cells 1 to 21 has one.
bool F_MOSTRAPA(Qdx& q);

// The declaration-data screen: MPASA "+" loads and shows, "-" edits.
// False when the reading was left with Esc.
bool F_PATRIDC(Qdx& q, EntradaPatrimonio& op);
// Saves the declaration data of op.MDECLAR (the income-tax figures only
// while the family has no finished income return).
void guardaDeclaracion(Qdx& q, EntradaPatrimonio& op);

// Any save of the wealth entry: the family's wealth return unfinished.
void patrimonioInacabado(Qdx& q);

}  // namespace qdx
