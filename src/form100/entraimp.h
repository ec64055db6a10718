// Main-menu option 2: the income-tax filing batch.  Its option menu offers
// only "[6] Preparar Declaraciones para Internet"; a run takes the
// finished, not yet filed returns of a range of families, calculates each
// and writes its form-100 file into \AEAT\100\, listed in INTERREN, and
// then marks the returns it processed.
#pragma once

#include <string>

#include "families/lote.h"
#include "form100/fichero.h"
#include "kit/context.h"

namespace qdx {

// The option menu until "-".
void ENTRAIMP(Qdx& q, const EscritoresPagina& escritores);

// The batch of option 6 for a run: its families, returns, texts, writing
// and marking.  `corrida` holds the run's form-file values and list table;
// `ultimaClase` the class of the last return written (for the marks).
Lote loteRentas(const EscritoresPagina& escritores, CorridaRenta& corrida, std::string& ultimaClase);

// IMPRCONT: one return of the family `f` (the joint return when its record
// is the family's): set up for that family (the station's own family stays
// as it is), "CALCULANDO : " and the return's name on row 23, the
// calculation, then F_FICHEREN.  When the file was not written the user has
// been told why, and the answer says whether the run goes on.
Escritura IMPRCONT(Qdx& q, CorridaRenta& corrida, const FamiliaLote& f, const DeclaracionLote& d,
              const EscritoresPagina& escritores, std::string& ultimaClase);

}  // namespace qdx
