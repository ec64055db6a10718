// The family prompt and the search window: choosing a family by number (or
// finding it by the first letters of a member's name), refusing one that
// does not exist, was stored away by an earlier version or is held by
// another station, reserving the chosen one by the mark "R " in its FAMILIA
// record and loading the family context every later screen uses.
#pragma once

#include <string>

#include "kit/context.h"
#include "kit/familia.h"
#include "kit/fields.h"

namespace qdx {

// The family prompt on row 23, asked until it can return.  Answers "-" when
// the user left (MNUMERO 0, MMENSAJE empty), "+" when he asked for a new
// family (MNUMERO 999), otherwise MOPCION as the caller left it, with the
// family chosen, reserved and loaded: MNUMERO, MREGISLIS, MNOMBRE,
// MCOMUNIDAD, MCONYUCOM, MMENUDECLA, and the family line on row 1.
// When MMENSAJE begins with "(+)" the refusals keep the "(+) Alta " hint.
std::string F_RENTA(Qdx& q);

// The words of the family prompt on row 23 followed by MMENSAJE (a hint,
// or the answer to the number typed before, such as " ¡ NO EXISTE !"), and
// MNUMERO queued at column 17 with `valida`.  A key that changes the
// number takes that answer away, leaving `pista` in its place (and in
// MMENSAJE): the new number has not been looked up yet.  The caller reads.
Entrada& preguntaFamilia(Qdx& q, Condicion valida, std::string pista);

// What became of an attempt to take a family.
// Mantenimiento: the family table is taken whole by another station's file
// maintenance (its whole-table lock), which reserves no family: the
// family may well be free, and is refused only while that lasts.  A family
// not found meanwhile is refused so too: it may be the one a deletion is
// taking away at that moment.
enum class Eleccion { Elegida, NoExiste, Guardada, Reservada, Mantenimiento };

// The prompt's steps once a number is typed: a deletion that a station
// gone left half done is undone first (recuperaFamilias, which tells it);
// then family `numero` is sought in LISTA14 (area 5, left selected),
// refused when it does not exist or was stored away by an earlier version,
// and otherwise taken with one attempt at its FAMILIA record's lock.  It is
// free when its mark is blank, or when it is marked reserved ("R ") but the
// station that marked it is gone (its reservation lock can be had).  A
// family taken is marked "R " and held by this station's reservation lock,
// and the family context is loaded (MNUMERO, MREGISLIS, MNOMBRE,
// MCOMUNIDAD, MCONYUCOM, MMENUDECLA); row 1 is left to the caller.  The
// record stays locked until this station's next lock or release in LISTA14.
Eleccion tomaFamilia(Qdx& q, Num numero);

// The search window: the first letters of a member's name, then the
// matching members five to a page.  The window stays open; the caller's next
// prompt closes it.  MNOMBRE holds the typed letters afterwards.
bool F_LOCA(Qdx& q);

}  // namespace qdx
