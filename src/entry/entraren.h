// The income-tax entry of a chosen family: the section menu with its data
// marks, the declarant prompt, the element prompt with the element list,
// and the family's income-tax status while the user works.
//
// ENTRAREN holds, for as long as it runs, the operation context that the
// section screen routines share (ContextoElemento).  A section's screen
// routine is found by the routine name of the section table among the
// screen routines it is given; a section whose routine is not there is
// refused on the menu.
//
// Usage:
//   RutinasPantalla rutinas;
//   registraTrabajo(rutinas);          // DATOSA
//   ENTRAREN(q, rutinas);              // family chosen and reserved
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "entry/elemento.h"
#include "kit/context.h"

namespace qdx {

// The per-declarant values at the start of a visit of a section: the
// element state, the class, text and values of the element.
void iniciaDeclarante(ContextoElemento& e);

// Action codes of the element prompt.
inline constexpr int kElementoSalir = -1;
inline constexpr int kElementoBuscar = 0;
inline constexpr int kElementoAlta = 999;
inline constexpr int kElementoImporta = 9999;

// The section menu's marks: row, and at column 1 (left) or 38 (right) the
// section and the A_APARTADO counters whose sum marks it.
struct MarcaSeccion {
    int fila;
    int columna;
    std::string_view seccion;  // menu code
    int contadores[5];         // 0 ends the list
};
std::span<const MarcaSeccion> marcasSecciones();

// The income-tax entry of the current family; returns when the user
// answers "-" on the section menu.
void ENTRAREN(Qdx& q, const RutinasPantalla& rutinas);

// The '.' key of the section menu: accumulates the family's elements and
// writes "->" beside every section that holds data.  The menu answer is
// still being read afterwards (true).
bool F_MOSTRARE(Qdx& q);

// The element prompt without / with the import key (Ins).  They leave the
// answer in e.MELEMENTO and the record to edit in e.MREGISELE (0 new).
void F_ELEMENTO(Qdx& q, ContextoElemento& e);
void F_ELEMIMPO(Qdx& q, ContextoElemento& e);

// The element list of the current group, five to a page, in a window that
// stays open until the prompt's next answer.  Answers the text the prompt
// adds to its question: "¡ NO TIENE ! " for an empty group, else "".
std::string LOCAELEM(Qdx& q, ContextoElemento& e);

// Marks the family's income-tax return activated (ELEDECLAR "0" becomes
// " "); any other value stays.
void activaRenta(Qdx& q);

// Marks the family's income-tax return unfinished (ELEDECLAR " ") and puts
// LISTA14 back on the declarant's record.
void marcaRentaInacabada(Qdx& q, std::string_view declar);

}  // namespace qdx
