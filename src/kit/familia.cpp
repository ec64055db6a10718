#include "kit/familia.h"

#include "kit/areas.h"
#include "kit/locks.h"
#include "kit/windows.h"
#include "platform/dbf.h"
#include "platform/diario.h"

namespace qdx {

void lineaFamilia(Qdx& q) {
    Screen& s = q.con.screen;
    s.clear(1, 1, 1, 78);
    s.write(1, 4, "Familia    : ");
    s.write(1, 17, formatMask(q.familia.MNUMERO, "999"));
    s.write(1, 21, q.familia.MNOMBRE);
}

namespace {

// The open work of stations gone undone in the folder of the family table.
// A station that opened its tables before the folder had a log takes it
// now: the log may have come since, with another station's work in it.
void recuperaCarpeta(WorkArea& lista) {
    if (lista.used()) recuperaDiarios(lista.table().folder());
}

}  // namespace

void recuperaFamilias(Qdx& q) {
    recuperaCarpeta(q.db.area(kAreaLista));
    for (const std::string& a : takeAvisosDiario()) avisoTecla(q, a);
}

bool tomaReserva(WorkArea& lista, int numero) {
    // A reservation is also taken again as work ends (in destructors): an
    // undo that cannot write now is left to the next change of the folder,
    // which tries it again before it writes and fails with the reason.
    try {
        recuperaCarpeta(lista);
    } catch (const DbfError&) {
    }
    return lista.table().lockReservation(numero);
}

void sueltaReservas(WorkArea& lista) {
    if (lista.used()) lista.table().unlockReservations();
}

bool liberaFamilia(Qdx& q, double segundos) {
    WorkArea& l = q.db.select(kAreaLista);
    bool libre = true;
    // The mark is cleared only under this station's reservation of the
    // family: a family whose reservation another station holds was chosen
    // there, and its mark "R " is that station's.
    if (q.familia.MREGISLIS != 0 && l.table().holdsReservation(q.familia.numero())) {
        l.go(q.familia.MREGISLIS);
        libre = RECLOCK(q.db, q.con.keyboard, segundos);
        if (libre) l.replace("CARACTER", "  ");
    }
    // The reservation lock goes before the record's, so that a station that
    // gets the record next finds the mark and the lock agreeing.
    sueltaReservas(l);
    q.db.unlockAll();
    q.familia.MREGISLIS = 0;
    return libre;
}

}  // namespace qdx
