// The income-tax entry of a chosen family: the section menu with its data
// marks, the declarant prompt, the element prompt with the element list,
// and the family's income-tax status while the user works.
//
// ENTRAREN holds, for as long as it runs, the operation context that the
// section screen routines share (EntradaRenta).  A section's screen routine
// is found by the routine name of the section table in q.pantallasRenta;
// the subsystems that build the screens register them there.  A section
// whose routine is not registered is refused on the menu.
//
// Usage:
//   q.pantallasRenta["DATOSA"] = [](Qdx& q, EntradaRenta& e) { ... };
//   ENTRAREN(q);   // family chosen and reserved: MNUMERO, MREGISLIS ...
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/num.h"
#include "platform/screen.h"
#include "shell/context.h"

namespace qdx {

// What one visit of one declarant and section shares with the screen
// routine and the element framework.
struct EntradaRenta {
    Screen::Saved MPANTAENTR;          // the section's screen, rows 2-24
    std::string MAPARTADO;             // stored section code
    std::string MPROCE;                // the section's screen routine
    std::string MMENUVAL;              // declarant digits offered
    std::string MDECLAR = " ";         // digit chosen: "0" common items, "1".."8"
    std::string MPERCE;                // label of the declarant chosen
    std::string MAMBITO;               // group key of declarant and section
    std::uint32_t MREGIS = 0;          // group's first record, 0 none
    std::string MPASA = " ";           // " " summary, "-" new element, "+" existing one
    Num MELEMENTO;                     // answer of the element prompt
    int MNUEVOELE = 0;                 // highest element number of the group
    std::uint32_t MREGISELE = 0;       // element being edited, 0 new
    int MLISTAELE = 0;                 // elements added in this visit
    std::string MGUARDA = "-";         // "+" after any save of this declarant
    std::string MCLAVE = "  ";         // the element's wealth class
    std::string MTEXTO = std::string(70, ' ');
    Num MVALOR, MVALORANT;

    // The per-declarant values at the start of a visit.
    void iniciaDeclarante();
};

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
void ENTRAREN(Qdx& q);

// The '.' key of the section menu: accumulates the family's elements and
// writes "->" beside every section that holds data.  The menu answer is
// still being read afterwards (true).
bool F_MOSTRARE(Qdx& q);

// The element prompt without / with the import key (Ins).  They leave the
// answer in e.MELEMENTO and the record to edit in e.MREGISELE (0 new).
void F_ELEMENTO(Qdx& q, EntradaRenta& e);
void F_ELEMIMPO(Qdx& q, EntradaRenta& e);

// The element list of the current group, five to a page, in a window that
// stays open until the prompt's next answer.  Answers the text the prompt
// adds to its question: "¡ NO TIENE ! " for an empty group, else "".
std::string LOCAELEM(Qdx& q, EntradaRenta& e);

// Marks the family's income-tax return activated (ELEDECLAR "0" becomes
// " "); any other value stays.
void activaRenta(Qdx& q);

// Marks the family's income-tax return unfinished (ELEDECLAR " ") and puts
// LISTA14 back on the declarant's record.
void marcaRentaInacabada(Qdx& q, std::string_view declar);

}  // namespace qdx
