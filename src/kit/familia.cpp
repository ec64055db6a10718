#include "kit/familia.h"

#include "kit/areas.h"
#include "kit/locks.h"

namespace qdx {

void lineaFamilia(Qdx& q) {
    Screen& s = q.con.screen;
    s.clear(1, 1, 1, 78);
    s.write(1, 4, "Familia    : ");
    s.write(1, 17, formatMask(q.MNUMERO, "999"));
    s.write(1, 21, q.MNOMBRE);
}

bool liberaFamilia(Qdx& q, double segundos) {
    WorkArea& l = q.db.select(kAreaLista);
    bool libre = true;
    if (q.MREGISLIS != 0) {
        l.go(q.MREGISLIS);
        libre = RECLOCK(q.db, q.con.keyboard, segundos);
        if (libre) l.replace("CARACTER", "  ");
    }
    q.db.unlockAll();
    q.MREGISLIS = 0;
    return libre;
}

}  // namespace qdx
