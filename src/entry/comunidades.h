// The autonomous-community deductions (section "DA"): each community has
// its own amounts, where they stand on the screen and which text fields
// its elements carry.  Communities are data: a table of amount fields and
// one of text fields per community.
#pragma once

#include <vector>

#include "entry/elemento.h"

namespace qdx {

// A text field of a community: text sub-field t of the "DA" layout
// (2: 21-30, 3: 31-40, 4: 41-60), at (5, col), with its mask and help,
// checked as an identity number or not.  Community 8 keeps two dates in
// sub-field 4 instead (see F_VALFECDA).
struct TextoComunidad {
    int t;
    int col;
    const char* mascara;
    const char* ayuda;
    bool nif;
};

// A community's fields.
struct Comunidad {
    int numero = 0;
    int n = 0;                            // amounts counted by F_DA / F_DASUM (0: none)
    std::vector<TextoComunidad> textos;   // after the description
    std::vector<CampoImporte> importes;   // in queue order
    bool fechas = false;                  // the two dates of community 8
};

// The fields of a community (one with no amounts and no text fields for a
// community without deductions).
const Comunidad& comunidadDA(int numero);

// Validation of every amount of a "DA" element: the sum of amounts 1 to n,
// shown under them with "SUMA [568]" when n is below 15.  Always true.
bool F_DA(Qdx& q, ContextoElemento& e, int n);
// The section totals for the community's count n.  Always true.
bool F_DASUM(Qdx& q, ContextoElemento& e, int n);
// Validation of the two dates of community 8: positions 41-60 become the
// two date texts and four blanks.  Always true.
bool F_VALFECDA(Qdx& q, ContextoElemento& e);

}  // namespace qdx
