// The wealth link of an income element: a property, an account, a holding
// or an insurance that yields income can carry its wealth-tax data in the
// same RENTA14 record, entered once for both returns.  The section screens
// that offer it ("B ", "C1", "C2" and the imputation sections) run F_PATRI
// after the element is loaded: it shows the element's class and, in edit
// mode, lets the user choose or change the class, fill the class's
// sub-fields and the value at 31 December, or adopt a wealth item entered
// earlier without an income element (F_ASIGPATR).
//
// Usage, as the screens' link hook:
//   p.enlace = [](Qdx& q, ContextoElemento& e) { enlacePatrimonio(q, e); };
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "entry/elemento.h"

namespace qdx {

// Answers of the class prompt, two characters each: no class, the class
// table, adoption of a free item, then the form letters.
inline constexpr std::string_view kRespuestasClase = "  . + A B C1C2D E F1F2G1G2G3G4H1H2I J K L M N O P Q DE";

// How a sub-field of the link window is checked when it is left.
enum class ValidaEnlace {
    Libre,     // anything
    Borra,     // F_BORRAPAT: blank drops the class; else one of `opciones`
    Opciones,  // one of `opciones`
    Importe,   // an amount kept in TEXTO as whole units; unbinds '+'
};

// One sub-field of a class's link window, on row 11, in reading order.
struct CampoEnlace {
    int subcampo;           // 1-based sub-field of the class's TEXTO layout
    int col;
    std::string_view mascara;
    std::string_view ayuda;  // UTF-8; "" none
    ValidaEnlace valida = ValidaEnlace::Libre;
    std::string_view opciones = "";  // accepted one-character answers
};

// The link window's fields of a stored class (empty for no class).
std::vector<CampoEnlace> camposEnlace(std::string_view clave);

// The state of one run of F_PATRI: the class being chosen, its text and
// value, the last class whose window was shown and the sub-fields.
struct EnlacePatrimonio {
    std::string MCLAVEPATR = "  ";
    std::string MTEXTOPATR;
    Num MVALORPATR = 0;
    std::string MCLAVEANT = "**";
    std::vector<std::string> MC;   // text sub-fields of the class layout
    std::vector<Num> importes;     // amount sub-fields, by the same index
    std::string MBORRAPATR;        // the entry row of the sub-form
    bool borrado = false;          // F_BORRAPAT emptied the window
};

// The link of the element: the class shown (display mode, emptied element)
// or chosen; leaves e.MCLAVE, e.MTEXTO and e.MVALOR as chosen.  Esc at the
// class prompt or in the class window abandons the element pass (e.esc,
// MPASA "+").  Always true.
bool F_PATRI(Qdx& q, ContextoElemento& e);
// Adoption of a free wealth item of the same declarant, written at once.
// Always true.
bool F_ASIGPATR(Qdx& q, ContextoElemento& e);
// Validation of the first sub-field of a class window: a blank value
// empties every sub-field and the value and ends the reading.  Always true.
bool F_BORRAPAT(Qdx& q, EnlacePatrimonio& p, std::string_view x);

// A wealth item not tied to any income element of a declarant, as the
// adoption lists it.
struct BienLibre {
    std::uint32_t registro;
    std::string texto;
    Num valor;
};
// The free wealth items of a family's declarant in key order: APARTADO
// blank and a wealth class in CLAVE (bank accounts and invoice records are
// no wealth items and never listed).
std::vector<BienLibre> bienesLibres(WorkArea& renta, int familia, int declarante);
// The mask of the record-number prompt of the adoption: as wide as the
// table's record numbers, at least "9,999".
std::string mascaraRegistro(std::uint32_t registros);

// The link hook of a section's screen: F_PATRI, then the element's text
// cut again in the layout that now applies.
void enlacePatrimonio(Qdx& q, ContextoElemento& e);

}  // namespace qdx
