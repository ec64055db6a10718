// Split of the base reductions between the first two persons of a return.
#include <gtest/gtest.h>

#include <vector>

#include "calc/liqui.h"
#include "calc/reparto.h"
#include "support/num.h"

namespace {

using namespace qdx;

using qdx::test::n;

// Resizes the array to one person per value and writes v[0] to cell 1, v[1] to cell 2 and so on,
// so the cells are 1-based; {0, 300, 100} leaves person 1 at zero.
void pon(PerDecl& a, std::vector<Num> v) {
    a.reset(static_cast<int>(v.size()));
    for (std::size_t i = 0; i < v.size(); ++i) a[static_cast<int>(i) + 1] = v[i];
}

// Resets every contribution array to the same person count, so that any array a case does not fill
// reads as empty for each person.
void poneTodos(CalcContext& c, int personas) {
    for (PerDecl* a : {&c.A_PLAN, &c.A_PLAN0, &c.A_PLAN1, &c.A_PLAN2, &c.A_PLAN3, &c.A_PLAN4, &c.A_PLAN6,
                       &c.A_PLAN8, &c.A_PLAN9, &c.A_PLAND, &c.A_DEDU})
        a->reset(personas);
}

// The parts follow the contributions 1:2. A total of 1.00 gives 0.33 and 0.67, which still add up
// to the total. A total of 3.00 equals their sum, so the parts are the contributions themselves.
TEST(Reparto, ProRataWithAnOddCent) {
    const auto [a, b] = prorrata(n("1.00"), n("2.00"), n("1.00"));
    EXPECT_EQ(a, n("0.33"));
    EXPECT_EQ(b, n("0.67"));
    const auto [c, d] = prorrata(n("1.00"), n("2.00"), n("3.00"));
    EXPECT_EQ(c, n("1.00"));
    EXPECT_EQ(d, n("2.00"));
}

// Persons 2 and 3 give 300.00 and 100.00. A total of 200.00 halves each: 300 × 200 / 400 = 150 and
// 100 × 200 / 400 = 50. In both cases cell 2 is 300 minus cell 1 and cell 4 is 100 minus cell 3.
TEST(Reparto, OneTierDependants) {
    struct Caso {
        const char* total;
        std::vector<const char*> esperado;  // cells 1-4
    } casos[] = {
        {"200.00", {"150.00", "150.00", "50.00", "50.00"}},
        {"400.00", {"300.00", "0", "100.00", "0"}},
    };
    for (const Caso& k : casos) {
        CalcContext c;
        poneTodos(c, 3);
        pon(c.A_PLAN6, {0, n("300.00"), n("100.00")});
        c.A_LIQUI[LQ_RED_PLAN6] = n(k.total);
        Reparto r;
        // Cell 5 starts non-zero so that the zero check at the end of the loop proves the routine
        // clears it.
        r.A_PROV[5] = 7;  // every cell is set again
        F_PLANDEP(c, r);
        EXPECT_EQ(r.M_NN1, 2);
        EXPECT_EQ(r.M_NN2, 3);
        for (int i = 1; i <= 4; ++i) EXPECT_EQ(r.A_PROV[i], n(k.esperado[static_cast<std::size_t>(i - 1)])) << k.total << i;
        EXPECT_TRUE(r.A_PROV[5].isZero());
    }
}

// Each routine on one return: the contributions per person, the reduction
// granted in its liquidation cell, and the cells of the split expected
// (cells not listed are not checked, except where the case says zero).
TEST(Reparto, SplitOfEachReduction) {
    using Aportes = std::vector<std::pair<PerDecl CalcContext::*, std::vector<const char*>>>;
    // reparte is the routine under test; each entry in aportes names the array it fills through a
    // pointer to a CalcContext member.
    struct Caso {
        const char* nombre;
        bool (*reparte)(const CalcContext&, Reparto&);
        int personas;
        Aportes aportes;
        Liq celda;
        const char* reduccion;
        std::pair<int, int> nn;                      // M_NN1, M_NN2; {-1, -1}: not checked
        std::vector<std::pair<int, const char*>> prov;  // A_PROV cell, value
    } casos[] = {
        {"two tiers fit whole", F_PATRMIN, 2,
         {{&CalcContext::A_PLAN0, {"200.00", "0"}}, {&CalcContext::A_PLAN8, {"50.00", "100.00"}}},
         LQ_RED_PLAN0_8, "350.00", {-1, -1},
         {{1, "250.00"}, {2, "0"}, {3, "100.00"}, {4, "0"}}},
        {"two tiers, one person short", F_PLANMIN, 1,
         {{&CalcContext::A_PLAN9, {"100.00"}}, {&CalcContext::A_PLAN2, {"80.00"}},
          {&CalcContext::A_PLAN3, {"20.00"}}},
         LQ_RED_PLANES_OTROS, "150.00", {1, 0},
         {{1, "150.00"}, {2, "50.00"}}},
        {"three tiers within the limit", F_PLANGEN, 1,
         {{&CalcContext::A_PLAN4, {"200.00"}}, {&CalcContext::A_PLAN, {"900.00"}},
          {&CalcContext::A_PLAND, {"300.00"}}, {&CalcContext::A_DEDU, {"1000.00"}}},
         LQ_RED_PLANES, "1000.00", {-1, -1},
         {{1, "200.00"}, {2, "800.00"}, {5, "0"}}},
        {"three persons, only the first two split", F_PLANGEN, 3,
         {{&CalcContext::A_PLAN4, {"100.00", "100.00", "100.00"}},
          {&CalcContext::A_DEDU, {"1000.00", "1000.00", "1000.00"}}},
         LQ_RED_PLANES, "100.00", {1, 2},
         {{1, "50.00"}, {3, "50.00"}}},
    };
    // Each case starts from a fresh context and Reparto, so nothing carries over from the previous
    // case.
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.nombre);
        CalcContext c;
        poneTodos(c, k.personas);
        for (const auto& [arr, v] : k.aportes) {
            std::vector<Num> nums;
            for (const char* x : v) nums.push_back(n(x));
            pon(c.*arr, nums);
        }
        // The reduction goes in the liquidation cell the routine reads it from.
        c.A_LIQUI[k.celda] = n(k.reduccion);
        Reparto r;
        k.reparte(c, r);
        // A negative first count marks cases whose person numbers are not checked.
        if (k.nn.first >= 0) {
            EXPECT_EQ(r.M_NN1, k.nn.first);
            EXPECT_EQ(r.M_NN2, k.nn.second);
        }
        for (const auto& [i, v] : k.prov) EXPECT_EQ(r.A_PROV[i], n(v)) << "A_PROV[" << i << "]";
    }
}

// No array holds any contribution. One Reparto serves all four routines, so the first must clear
// the preset cell 1, and each later routine starts from the previous one's output.
TEST(Reparto, NobodyWithContributions) {
    CalcContext c;
    poneTodos(c, 2);
    Reparto r;
    r.A_PROV[1] = 5;
    for (auto f : {F_PLANGEN, F_PLANMIN, F_PATRMIN, F_PLANDEP}) {
        f(c, r);
        EXPECT_EQ(r.M_NN1, 0);
        EXPECT_EQ(r.M_NN2, 0);
        for (int i = 1; i <= 6; ++i) EXPECT_TRUE(r.A_PROV[i].isZero());
    }
}

}  // namespace
