// Import of an activity element from the link tables: another program
// exports, per client, the figures of its business activities; menu 5.5
// loads them into EMPDN14 ("D1"), EMPDS14 ("D2"), EMPEM14 ("D4") and
// AGREM14 ("D5").  Ins at the element prompt of those sections opens a new
// element filled from the record of a client number; the user reviews it
// on the section's screen and saves it like any other.
//
// Usage (DATOSD sets the framework's import hook):
//   e.importa = [](Qdx& q, ContextoElemento& e) { return F_IMPORTAR(q, e); };
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "entry/elemento.h"

namespace qdx {

inline constexpr int kImportesEnlace = 31;
inline constexpr int kAnchoImporteEnlace = 13;

// The link table of a stored section code ("EMPDN14.DBF" ...); "" for a
// section that has none.
std::string tablaEnlace(std::string_view apartado);

// The 31 amounts of the link record the area stands on: 13 characters
// each, 1-10 in VALOR1, 11-20 in VALOR2, 21-31 in VALOR3; a slice of
// blanks is 0.
std::vector<Num> importesEnlace(const WorkArea& enlace);

// The first record, in file order, whose NUMERO has this numeric value;
// the area stands on it.  0 when none.
std::uint32_t buscaEnlace(WorkArea& enlace, long numero);

// The text of an imported element, MTEXTO as the section keeps it: for
// "D1", "D2", "D4" the epigraph of positions 28-33 left-aligned and given
// its point after the third character; for "D5" position 19 blanked.
std::string textoImportado(std::string_view apartado, std::string_view textoEnlace);

// The first amount (k from 1) that RENTA14's VALORk field cannot hold;
// 0 when all fit.
int importeQueNoCabe(const WorkArea& renta, const std::vector<Num>& importes);

// F_IMPORTAR: called by F_INICIELE when the element prompt answered Ins.
// True when an element was imported into the working variables; false
// when the element opens new and empty.  Leaves area 3 selected.
bool F_IMPORTAR(Qdx& q, ContextoElemento& e);

}  // namespace qdx
