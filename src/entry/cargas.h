// Section loaders: the elements of one section of RENTA14 laid into the
// slots of a page (three properties side by side, two entities ...), for
// the return viewer and the form-100 page writers alike.
//
//   Ranuras r;                                    // made by the output operation
//   int hojas = F_CONTAELE(q, r, "1", "B ", 3, "1");
//   for (int h = 1; h <= hojas; ++h) {
//       F_IMPRLIN(q, r, "1", "B ", 3, "1", "", h);
//       ... r.A_ELEM1[4], r.A_TEXTO[2], r.A_ELEM9[4] (rest of the section)
//   }
//   F_VISULIN(q, r, "012", "C1", 1);              // r.A_ELEM3: the section total
//
// The loaders read the family MNUMERO and its declarant digits MMENUDECLA
// from the family the operation hands in Ranuras::familia (the family
// chosen at this station when it hands none), and the output mode from
// Ranuras::MODOSALIDA: the form-100 file modes ("6", "7") give the file's
// owner codes, any other mode the texts shown on screen and paper.  They only read RENTA14: the family's
// section in its second order, in one pass over the index and the table, leaving the area in its first
// order and on the record it stood on.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/num.h"
#include "calc/liqui.h"
#include "kit/context.h"

namespace qdx {

// The slot arrays of one output operation and what the last load left.
// What the loaders of one operation have read of RENTA14 (cargas.cpp).
struct LecturasElementos;

struct Ranuras {
    // The output mode of the operation (modo::Internet and modo::Puente: the
    // form-100 file's owner codes; any other: the texts shown).
    std::string MODOSALIDA = std::string(modo::Pantalla);
    // The family whose elements are loaded: a form file's declaration's own;
    // null for the family chosen at this station (the viewer's).
    const FamiliaActual* familia = nullptr;
    Cells<std::string, 9> A_REGIM;   // section code of slot k; "00" the summary slot
    Cells<std::string, 9> A_DECLA;   // owner code of slot k
    Cells<std::string, 9> A_TEXTO;   // TEXTO of slot k, or the summary text
    Cells<std::string, 9> A_CLAVE;   // wealth class (CLAVE) of the element in slot k;
                                     // 2 blanks when empty and in the summary slot
    Cells<Num, 31> A_ELEM1, A_ELEM2, A_ELEM3, A_ELEM4, A_ELEM5, A_ELEM6, A_ELEM7, A_ELEM8, A_ELEM9;
    // A_ELEMk by its number k (1-9).
    Cells<Num, 31>& elem(int k);
    const Cells<Num, 31>& elem(int k) const;

    // Left by the last load.
    std::string MAMBITO;   // family in 3 characters and the section argument
    int M_MAX = 0;         // digits of the declarants argument
    std::string M_MENU;    // digits actually selected
    int MLISTAELE = 0;     // elements that passed the selection
    Num M_MUL;             // share of the last element
    Num M_MULANT;          // share of the element before it
    int MNUM = 0;          // number of the last element taken

    // The sections this operation's loaders have read, by key, so that
    // the pages of one declaration, which load the same sections over and
    // over, make elements of a section's records only when they changed.
    std::shared_ptr<LecturasElementos> lecturas;
};

// Texts of the summary slot.
inline constexpr std::string_view kResumen = "RESUMEN DE RESTANTES";
std::string textoResumen(std::string_view apartado);

// Loads sheet `hoja` (from 1) of a section: its elements into slots 1 to
// `ranuras` (1-7), the elements after the sheet summed into the summary
// slot.  `seccion` is a stored code or one letter for every section
// beginning with it; `filtro` the section's filter code or a list of codes.
bool F_IMPRLIN(Qdx& q, Ranuras& r, std::string_view declarantes, std::string_view seccion, int ranuras,
               std::string_view filtro, std::string_view extra, int hoja);

// Sheets the same selection needs: the elements taken, divided by
// `ranuras`, rounded up (0 when none).  Touches no slot array.
int F_CONTAELE(Qdx& q, Ranuras& r, std::string_view declarantes, std::string_view seccion, int ranuras,
               std::string_view filtro = "", std::string_view extra = "");

// Loads a section without sheets (`ranuras` 1-6): the first elements into
// slots, the last slot and everything after it summed.
bool F_VISULIN(Qdx& q, Ranuras& r, std::string_view declarantes, std::string_view seccion, int ranuras,
               std::string_view filtro = "", std::string_view extra = "");

}  // namespace qdx
