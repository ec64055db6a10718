// Deleting a family with all its records (maintenance option 3) so that a
// kill or a power cut at any instant leaves the family whole or deleted
// for the next start.
//
// The family's number is written into a note (BORRADO.PEN in the working
// folder) before its first record is marked; its RENTA14 records are
// marked deleted, then its LISTA14 records, both tables are forced to
// disk, and the note goes.  A note found later is a deletion cut short:
// the next start, or the next entry to maintenance, finishes it.  Both
// work under the whole-table locks of RENTA14 and LISTA14, so two stations
// never meet in one deletion.
#pragma once

#include <string_view>

#include "platform/dospath.h"
#include "platform/workarea.h"

namespace qdx {

inline constexpr std::string_view kNotaBorrado = "BORRADO.PEN";

// Deletes family `numero` (areas 3 and 5 of `db`, which the caller holds
// locked whole).  False when the note cannot be written: nothing deleted.
bool borraFamilia(WorkAreas& db, const DosPaths& rutas, int numero);

// What became of a deletion cut short.
struct BorradoPendiente {
    int familia = 0;        // the family it was deleting (0: none pending)
    bool terminado = false; // finished now
};

// Finishes a deletion cut short, when the note of one is there.  With
// `tomaBloqueos` the whole-table locks of RENTA14 and LISTA14 are taken
// (one attempt each) and released afterwards; without it the caller holds
// them.  A deletion stays pending (terminado false) when the locks are not
// had, or while a live station has the family chosen (it chose it after
// the cut: the deletion would pull its records from under it).
BorradoPendiente terminaBorrado(WorkAreas& db, const DosPaths& rutas, bool tomaBloqueos);

}  // namespace qdx
