// The 70-character TEXTO of a RENTA14 record, cut into sub-fields and joined
// back by a layout description: where each sub-field starts and how wide it
// is.  One cut and one join serve every section and every wealth class; the
// layouts themselves are data (the section layouts here, the wealth-class
// layouts in registros/clases.h).
//
// The join works at fixed widths: every sub-field is padded or cut to its
// own width and written at its own position, whatever its length in the
// working array.  A sub-field that an entry screen shortened (one blank
// instead of a blanked field) therefore never moves the ones after it.
// Positions that no sub-field covers are stored blank.
//
// Usage:
//   const Disposicion& d = *disposicionSeccion("A ");
//   std::vector<std::string> A_TEXTOELE = cortaTexto(d, MTEXTO);  // [0] is sub-field 1
//   A_TEXTOELE[2] = "SEGUNDO TEXTO";
//   MTEXTO = uneTexto(d, A_TEXTOELE);                              // 70 bytes
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/num.h"

namespace qdx {

// Length of the TEXTO field.
inline constexpr int kLargoTexto = 70;

// What a sub-field holds.  An amount is a whole number right-aligned in the
// sub-field's width, blank when 0 (wealth classes H and K).
enum class TipoSubcampo { Texto, Importe };

// One sub-field: 1-based first position in TEXTO and width.
struct Subcampo {
    int desde = 1;
    int ancho = 1;
    TipoSubcampo tipo = TipoSubcampo::Texto;
};

// A layout of TEXTO.  Sub-field k of the working array (A_TEXTOELE[k],
// index k - 1 here) is subcampos[k - 1].
struct Disposicion {
    std::string nombre;               // section code or layout name
    std::vector<Subcampo> subcampos;  // in the order of the working array
    // 1-based index of the key sub-field: the one whose blanking deletes
    // the element or item.
    int clave = 1;
    // 1-based index of a sub-field that the join blanks when the key
    // sub-field is blank (section "B ": the ownership letters in positions
    // 1-2 follow the cadastral reference); 0 none.
    int vaciaConClave = 0;
    // 1-based index of the sub-field that holds a property's cadastral
    // reference; 0 none.
    int referencia = 0;
};

// TEXTO cut into the layout's sub-fields, each exactly its width (a text
// shorter than 70 bytes counts as padded with blanks).
std::vector<std::string> cortaTexto(const Disposicion& d, std::string_view texto);

// The sub-fields joined into 70 bytes at their positions and widths.
// Missing trailing sub-fields count as blank; extra ones are ignored.
std::string uneTexto(const Disposicion& d, const std::vector<std::string>& partes);

// Every sub-field blanked to its full width (what deleting an element does
// to its text fields before the emptied element is shown and saved).
void blanqueaSubcampos(const Disposicion& d, std::vector<std::string>& partes);

// A text with its leading blanks moved to the end, same length: the first
// text field of an element is stored left-aligned so that its first
// position says whether the element exists.
std::string alineaIzquierda(std::string_view s);

// The join an entry screen does on accepting an element: the key sub-field
// left-aligned (keeping its length), the dependent sub-field blanked when
// the key is blank, then the fixed-width join.  Used only for a section's
// own text, never for a linked wealth item's text (whose class layout
// decides).
std::string uneTextoSeccion(const Disposicion& d, std::vector<std::string>& partes);

// The element's text marks a deleted element: its first position is blank.
bool textoAnulado(std::string_view texto);

// Amounts kept inside TEXTO: the value rounded half away from zero to a
// whole number, right-aligned in `ancho` characters; `ancho` blanks when
// that whole number is 0.  Read back as the numeric value of the
// characters, so cents are not kept.
std::string importeEnTexto(const Num& v, int ancho = 10);
Num textoEnImporte(std::string_view s);
// True when such an amount is kept as typed and reads back as a value that
// `mascara` shows: not below 0, and its whole units fit in `ancho`
// characters and in the mask (99,999,999.99 would be kept as 100,000,000,
// which "99,999,999.99" shows as asterisks).
bool importeEnTextoCabe(const Num& v, int ancho, std::string_view mascara);

// The TEXTO layout of a stored section code ("A ", "C1", "D5" ...); null
// for a code that has none.  Codes of one character are read as padded
// with a blank.
const Disposicion* disposicionSeccion(std::string_view apartado);
// Every section layout, in the order of the section table.
const std::vector<Disposicion>& disposicionesSecciones();

}  // namespace qdx
