// The current family as every screen shows and leaves it: the family line
// of row 1, the family's reservation lock and the release of the family.
//
// A chosen family is reserved by the mark "R " in its CARACTER, which other
// programs and the filing batches read.  The mark alone would outlive a
// station that dies (killed, a power cut, a terminal closed without a
// hang-up), leaving the family reserved for good.  So the station also holds
// a reservation lock while the family is chosen: a lock on one byte of
// LISTA14 per family number, in a range of its own apart from the table's
// record and table locks (a whole-table lock does not see it, nor it the
// whole-table lock).  It goes with the station's process however that ends:
// a station that finds the mark "R " and can take the family's reservation
// lock knows that the station that wrote the mark is gone.
//
// The lock is held on the work area's open of LISTA14: it lasts while the
// area keeps the table open.
//
// A family is never read or taken half changed: work over several records
// (a family deletion) that a station gone left open in the folder's log is
// undone before (recuperaFamilias, tomaReserva), so that the family is
// whole again; while its station lives, it holds the family's reservation
// and the tables whole, and the family is refused.
#pragma once

#include "kit/context.h"
#include "kit/locks.h"

namespace qdx {

// Row 1 emptied, then the chosen family: "Familia    : ", MNUMERO and
// MNOMBRE.
void lineaFamilia(Qdx& q);

// Before a family typed at a prompt is read: the work over several
// records that stations gone left open in the folder of the family table
// is undone (the family whole again), and what the folder's log has to say
// is told on row 23, each a key.
void recuperaFamilias(Qdx& q);

// One attempt at the reservation lock of family `numero` (1-998) in the
// family table open in `lista`, once the open work of stations gone is
// undone (the message waits for the next prompt or menu).  True when this
// station holds it (also when it held it already); false when another
// station holds it.
bool tomaReserva(WorkArea& lista, int numero);

// Drops every reservation lock this station holds in that table.
void sueltaReservas(WorkArea& lista);

// Frees the current family (CARACTER blank), drops its reservation lock and
// every lock.  Only a family whose reservation lock this station holds has
// its mark cleared: any other mark is another station's (or a batch's) and
// stays.  The lock of the family record is waited for `segundos`
// (kEsperaSinLimite: as long as it takes); when it is not had in time the
// mark stays and false is answered, and the reservation lock goes all the
// same, so that the mark left behind can be taken over.
bool liberaFamilia(Qdx& q, double segundos = kEsperaSinLimite);

}  // namespace qdx
