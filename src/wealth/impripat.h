// Wealth-tax returns to form-714 files: the filing batch of main-menu
// option 3 (ENTIMPPA) over a range of families, and the direct preparation
// of every member of the current family (IMPDIRPA).  Both write one file
// per member through F_FICHEPAT and then ask whether to mark the returns
// filed; a file that cannot be written stops the operation before that
// question, so no return is marked filed without its file.
#pragma once

#include <string>

#include "families/lote.h"
#include "kit/context.h"
#include "wealth/fichero714.h"

namespace qdx {

// IMPPACON: one member's return of the batch: set up for its family (the
// station's own family stays as it is), the wealth tax calculated and the
// file written.  When the file was not written the user has been told why,
// and the answer says whether the run goes on.
Escritura IMPPACON(Qdx& q, CorridaPatrimonio& c, const FamiliaLote& f, const DeclaracionLote& dl);

// The batch's rules for families/lote.h: semaphore 13, mark "P" in
// character 2 of CARACTER, member returns only.
Lote lotePatrimonios(CorridaPatrimonio& corrida);

// Main-menu option 3.
void ENTIMPPA(Qdx& q);

// Direct preparation of the current family's wealth returns.
void IMPDIRPA(Qdx& q);

// The wealth obligation ("SI"/"NO") and print state ("IMPRESA",
// "PENDIENTE") of the member whose record is current in `l`, at columns 51
// and 62 of row `fila`: a line of the declarant lists of direct
// preparation and of the viewer.
void obligacionEstado(Qdx& q, const WorkArea& l, int fila);

}  // namespace qdx
