// The families of the whole returns worked out by hand: the same data is
// calculated straight on the tables and through the toolkit's call.
#pragma once

#include "fixture.h"

namespace qdx::test {

// Family 1 in community 9: a single worker, 30000.00 gross, 1905.00
// social security, 4500.00 withheld.
inline Familia asalariado() {
    Familia f(1, 9);
    f.miembro(1)
        .setDate("DECLANAC", 1970, 3, 10)
        .setNum("BASEESP", 0)
        .setNum("RETENCION", n("4500"))
        .setNum("BASEGEN", n("25443"));
    f.elem(1, "A ", {{4, "30000"}, {2, "4500"}, {10, "1905"}});
    return f;
}

// Family 2 in community 6: a couple with a child born in 2013 and a
// common savings account; the declarant has 20000.00 gross, 1000.00
// social security and 2000.00 withheld; the account 1000.00 interest and
// 190.00 withheld.
inline Familia conjuntaConHijo() {
    Familia f(2, 6);
    f.menudecla = "012";
    f.fam()
        .setDate("DECLANAC", 1949, 6, 1)
        .set("CONYUCLA", "+")
        .setDate("CONYUNAC", 1938, 2, 2)
        .set("HIJO1CLA", "-")
        .set("HIJO1FAM", "0")
        .set("HIJO1CON", "0")
        .setDate("HIJO1NAC", 2013, 5, 1)
        .setNum("BASEESP", n("1000"))
        .setNum("RETENCION", n("2190"));
    f.miembro(1).setDate("DECLANAC", 1949, 6, 1);
    f.miembro(2).setDate("DECLANAC", 1938, 2, 2);
    f.elem(1, "A ", {{4, "20000"}, {2, "2000"}, {10, "1000"}});
    f.elem(0, "C1", {{8, "1000"}, {1, "190"}});
    return f;
}

// Family 3, a resident abroad (community 20) with a pension-scheme
// contribution of 5000.00 and a donation of 1000.00.
inline Familia noResidente() {
    Familia f(3, 20);
    f.miembro(1).setDate("DECLANAC", 1960, 7, 7).setNum("RETENCION", 1000);
    f.elem(1, "A ", {{4, "40000"}, {2, "1000"}, {10, "2500"}});
    f.elem(1, "J1", {{1, "5000"}});
    f.elem(1, "OD", {{11, "1000"}});
    return f;
}

}  // namespace qdx::test
