// Deleting a family with all its records (maintenance option 3) so that a
// kill or a power cut at any instant leaves the family whole or deleted
// for every station.
//
// The deletion is one change of the folder's log (CambioVarios,
// platform/diario.h): its RENTA14 records are marked deleted, then its
// LISTA14 records, and the change is confirmed (forced) at the end.  A
// station killed before that leaves work that the next station to take
// the log, or to take a family, undoes whole ("ELIMINACION DE LA FAMILIA
// n INTERRUMPIDA: DESHECHA"); a power cut before it leaves none of it, and
// after it all of it.  While it runs, its station holds the whole-table
// locks of the four shared tables and the family's reservation, so that
// no other station reads or takes the family half deleted.
//
// The earlier program guarded the deletion with a recovery note
// (BORRADO.PEN, kit/nota.h) naming every record it marks; no note is
// written now, but one it left is still finished (terminaBorrado,
// retomaBorrado): what it names is marked, and only a record whose content
// is still the one noted, so that a new family that took the freed number
// (or a record number given again) is never touched.
#pragma once

#include <string_view>
#include <vector>

#include "kit/context.h"
#include "kit/familia.h"
#include "kit/nota.h"
#include "platform/dospath.h"
#include "platform/workarea.h"

namespace qdx {

inline constexpr std::string_view kNotaBorrado = "BORRADO.PEN";
inline constexpr std::string_view kTipoBorrado = "BORRADO";

// Deletes family `numero` (areas 3 and 5 of q's tables, which the caller
// holds locked whole, with the family's reservation) as one change of the
// folder's log, once the settings hold the last invoice number of the
// invoices (kit/facturas.h).  False when the change cannot begin (the
// settings or the log cannot be written): nothing deleted.  A write that
// fails later throws DbfError, and what was marked is undone before it
// goes up.
bool borraFamilia(Qdx& q, int numero);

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

// Finishes a deletion of the earlier program cut short, when its note is
// there.  With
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
