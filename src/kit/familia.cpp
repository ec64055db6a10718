#include "kit/familia.h"

#include <fcntl.h>

#include "kit/areas.h"
#include "kit/locks.h"
#include "platform/dbf.h"
#include "platform/fileio.h"

namespace qdx {

namespace {

// The reservation bytes: one per family number from 3 GiB on.  The table
// engine's own lock bytes lie from 1 GiB (the open and append bytes) to
// just over 2 GiB (one byte per possible record, which the whole-table lock
// covers), and no table of the program holds data anywhere near them.
static_assert(sizeof(off_t) >= 8, "lock offsets above 2 GiB need a 64-bit off_t");
constexpr off_t kReservaBase = off_t{3} << 30;
constexpr off_t kReservaBytes = 1000;  // family numbers 0-999

bool reservaValida(int numero) { return numero >= 0 && numero < kReservaBytes; }

}  // namespace

void lineaFamilia(Qdx& q) {
    Screen& s = q.con.screen;
    s.clear(1, 1, 1, 78);
    s.write(1, 4, "Familia    : ");
    s.write(1, 17, formatMask(q.MNUMERO, "999"));
    s.write(1, 21, q.MNOMBRE);
}

bool tomaReserva(WorkArea& lista, int numero) {
    if (!reservaValida(numero)) return false;
    return lockRange(lista.table().fd(), F_WRLCK, kReservaBase + numero, 1, false);
}

void sueltaReservas(WorkArea& lista) {
    if (lista.used()) lockRange(lista.table().fd(), F_UNLCK, kReservaBase, kReservaBytes, false);
}

bool liberaFamilia(Qdx& q, double segundos) {
    WorkArea& l = q.db.select(kAreaLista);
    bool libre = true;
    if (q.MREGISLIS != 0) {
        l.go(q.MREGISLIS);
        libre = RECLOCK(q.db, q.con.keyboard, segundos);
        if (libre) l.replace("CARACTER", "  ");
    }
    // The reservation lock goes before the record's, so that a station that
    // gets the record next finds the mark and the lock agreeing.
    sueltaReservas(l);
    q.db.unlockAll();
    q.MREGISLIS = 0;
    return libre;
}

}  // namespace qdx
