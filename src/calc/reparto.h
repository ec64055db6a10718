// Split of the base reductions for contributions to social-welfare schemes
// between the first two persons of a return who made them: the reductions
// page shows each person's granted part and, where it has one, the rest
// left over.  They read the arrays of the return's calculation just done.
//
//   Reparto rp;
//   F_PLANDEP(v.calc(), rp);
//   rp.A_PROV[1], rp.A_PROV[3]      // granted to the first and second person
//   rp.M_NN1, rp.M_NN2              // their positions (0: nobody)
#pragma once

#include "calc/liqui.h"

namespace qdx {

struct Reparto {
    // Granted and left over per person and tier; see each routine.
    Cells<Num, 6> A_PROV;
    // Positions of the first and second person with contributions, 0 when none.
    int M_NN1 = 0, M_NN2 = 0;
    // Working amounts of the last split.
    Num MSUMA1, MSUMA2;
};

// [30] in three tiers (A_PLAN4; A_PLAN + A_PLAN1; A_PLAND), each person's
// grants within its limit A_DEDU: cells 1 and 3 tier 1, 2 and 4 tier 2, 5
// and 6 tier 3, of the first and second person.
bool F_PLANGEN(const CalcContext& c, Reparto& r);
// [31] in two tiers (A_PLAN9; A_PLAN2 + A_PLAN3): cells 1 and 3 granted,
// 2 and 4 the second tier's rest.
bool F_PLANMIN(const CalcContext& c, Reparto& r);
// [165] in two tiers (A_PLAN0; A_PLAN8), cells as F_PLANMIN.
bool F_PATRMIN(const CalcContext& c, Reparto& r);
// [149] in one tier (A_PLAN6): cells 1 and 3 granted, 2 and 4 left over.
bool F_PLANDEP(const CalcContext& c, Reparto& r);

// The pro-rata rule: when a1 + a2 exceed what is available, the first gets
// its share of it rounded to cents and the second the rest; otherwise each
// its own amount.
std::pair<Num, Num> prorrata(const Num& a1, const Num& a2, const Num& disponible);

}  // namespace qdx
