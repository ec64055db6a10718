// Deleting a family with all its records (maintenance option 3) so that a
// kill or a power cut at any instant leaves the family whole or deleted
// for the next start.
//
// A recovery note (BORRADO.PEN, kit/nota.h) names, before the first record
// is marked, every record the deletion marks: its table, its number and
// the identity of its content.  Its RENTA14 records are marked deleted,
// then its LISTA14 records, both tables are forced to disk, and the note
// goes.  A note found later is a deletion cut short: the next start, or
// the next entry to maintenance, marks what it names, and only a record
// whose content is still the one noted, so that a new family that took the
// freed number (or a record number given again) is never touched.  Both
// work under the whole-table locks of RENTA14 and LISTA14, so two stations
// never meet in one deletion.
#pragma once

#include <string_view>
#include <vector>

#include "kit/familia.h"
#include "kit/nota.h"
#include "platform/dospath.h"
#include "platform/workarea.h"

namespace qdx {

inline constexpr std::string_view kNotaBorrado = "BORRADO.PEN";
inline constexpr std::string_view kTipoBorrado = "BORRADO";

// Deletes family `numero` (areas 3 and 5 of `db`, which the caller holds
// locked whole).  False when the note cannot be written: nothing deleted.
bool borraFamilia(WorkAreas& db, const DosPaths& rutas, int numero);

// Drops this station's reservation locks of the family table when it goes,
// whatever way the work that took them ends.
struct SueltaReservas {
    WorkArea& lista;
    ~SueltaReservas() { sueltaReservas(lista); }
};

// What became of a deletion cut short.
struct BorradoPendiente {
    Reanudacion que = Reanudacion::Nada;  // Nada: none, or left pending
    int familia = 0;                       // the family it was deleting
    std::string motivo;                    // SinTerminar: the reason
};

// Finishes a deletion cut short, when the note of one is there.  With
// `tomaBloqueos` the whole-table locks of RENTA14 and LISTA14 are taken
// (one attempt each) and released afterwards; without it the caller holds
// them.  A deletion stays pending (Nada) when its writer is still at it,
// when the locks are not had, or while a live station has the family
// chosen (it chose it after the cut: the deletion would pull its records
// from under it).  A damaged note is left as it is (Danada).
BorradoPendiente terminaBorrado(WorkAreas& db, const DosPaths& rutas, bool tomaBloqueos);

// The message of a deletion finished.
std::string mensajeBorradoTerminado(int familia);

// The start's resume: RENTA14 and LISTA14 opened apart (with their index
// files), the deletion finished, and the tables closed again.
std::vector<Reanudado> retomaBorrado(const DosPaths& rutas);

}  // namespace qdx
