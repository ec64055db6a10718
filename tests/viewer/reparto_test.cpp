// Split of the base reductions between the first two persons of a return.
#include <gtest/gtest.h>

#include <vector>

#include "calc/liqui.h"
#include "viewer/reparto.h"
#include "support/num.h"

namespace {

using namespace qdx;

using qdx::test::n;

void pon(PerDecl& a, std::vector<Num> v) {
    a.reset(static_cast<int>(v.size()));
    for (std::size_t i = 0; i < v.size(); ++i) a[static_cast<int>(i) + 1] = v[i];
}

void poneTodos(CalcContext& c, int personas) {
    for (PerDecl* a : {&c.A_PLAN, &c.A_PLAN0, &c.A_PLAN1, &c.A_PLAN2, &c.A_PLAN3, &c.A_PLAN4, &c.A_PLAN6,
                       &c.A_PLAN8, &c.A_PLAN9, &c.A_PLAND, &c.A_DEDU})
        a->reset(personas);
}

TEST(Reparto, ProRataWithAnOddCent) {
    const auto [a, b] = prorrata(n("1.00"), n("2.00"), n("1.00"));
    EXPECT_EQ(a, n("0.33"));
    EXPECT_EQ(b, n("0.67"));
    const auto [c, d] = prorrata(n("1.00"), n("2.00"), n("3.00"));
    EXPECT_EQ(c, n("1.00"));
    EXPECT_EQ(d, n("2.00"));
}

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
        r.A_PROV[5] = 7;  // every cell is set again
        F_PLANDEP(c, r);
        EXPECT_EQ(r.M_NN1, 2);
        EXPECT_EQ(r.M_NN2, 3);
        // Persons 2 and 3 hold 300.00 and 100.00, so the pair is persons 2 and 3; a total of
        // 200.00 splits 3:1 into 150.00 and 50.00.
        for (int i = 1; i <= 4; ++i) EXPECT_EQ(r.A_PROV[i], n(k.esperado[static_cast<std::size_t>(i - 1)])) << k.total << i;
        EXPECT_TRUE(r.A_PROV[5].isZero());
    }
}

// Person 1's two tiers add to 250.00 and person 2's to 100.00; the 350.00 total covers both, so
// neither share is cut.
TEST(Reparto, TwoTiersFitWhole) {
    CalcContext c;
    poneTodos(c, 2);
    pon(c.A_PLAN0, {n("200.00"), 0});
    pon(c.A_PLAN8, {n("50.00"), n("100.00")});
    c.A_LIQUI[LQ_RED_PLAN0_8] = n("350.00");
    Reparto r;
    F_PATRMIN(c, r);
    EXPECT_EQ(r.A_PROV[1], n("250.00"));
    EXPECT_EQ(r.A_PROV[2], Num());
    EXPECT_EQ(r.A_PROV[3], n("100.00"));
    EXPECT_EQ(r.A_PROV[4], Num());
}

// With a single person only M_NN1 is set, and M_NN2 stays 0.
TEST(Reparto, TwoTiersOnePersonShort) {
    CalcContext c;
    poneTodos(c, 1);
    pon(c.A_PLAN9, {n("100.00")});
    pon(c.A_PLAN2, {n("80.00")});
    pon(c.A_PLAN3, {n("20.00")});
    c.A_LIQUI[LQ_RED_PLANES_OTROS] = n("150.00");
    Reparto r;
    F_PLANMIN(c, r);
    EXPECT_EQ(r.M_NN1, 1);
    EXPECT_EQ(r.M_NN2, 0);
    EXPECT_EQ(r.A_PROV[1], n("150.00"));
    EXPECT_EQ(r.A_PROV[2], n("50.00"));
}

// The first tier's 200.00 is taken whole and the second tier gives only the 800.00 left under the
// 1,000.00 total, so nothing reaches cell 5.
TEST(Reparto, ThreeTiersWithinTheLimit) {
    CalcContext c;
    poneTodos(c, 1);
    pon(c.A_PLAN4, {n("200.00")});
    pon(c.A_PLAN, {n("900.00")});
    pon(c.A_PLAND, {n("300.00")});
    pon(c.A_DEDU, {n("1000.00")});
    c.A_LIQUI[LQ_RED_PLANES] = n("1000.00");
    Reparto r;
    F_PLANGEN(c, r);
    EXPECT_EQ(r.A_PROV[1], n("200.00"));
    EXPECT_EQ(r.A_PROV[2], n("800.00"));
    EXPECT_EQ(r.A_PROV[5], Num());
}

// Three equal persons share 100.00, but only persons 1 and 2 get a part: 50.00 each, in cells 1
// and 3.
TEST(Reparto, ThreePersonsOnlyTheFirstTwoSplit) {
    CalcContext c;
    poneTodos(c, 3);
    pon(c.A_PLAN4, {n("100.00"), n("100.00"), n("100.00")});
    pon(c.A_DEDU, {n("1000.00"), n("1000.00"), n("1000.00")});
    c.A_LIQUI[LQ_RED_PLANES] = n("100.00");
    Reparto r;
    F_PLANGEN(c, r);
    EXPECT_EQ(r.M_NN1, 1);
    EXPECT_EQ(r.M_NN2, 2);
    EXPECT_EQ(r.A_PROV[1], n("50.00"));
    EXPECT_EQ(r.A_PROV[3], n("50.00"));
}

// A stale value in A_PROV[1] must be cleared by each of the four functions even when nobody has
// contributions.
TEST(Reparto, NobodyWithContributions) {
    CalcContext c;
    poneTodos(c, 2);
    Reparto r;
    r.A_PROV[1] = 5;
    // The same Reparto is reused across the calls, so each function must reset both person numbers
    // and cells 1 to 6 itself.
    for (auto f : {F_PLANGEN, F_PLANMIN, F_PATRMIN, F_PLANDEP}) {
        f(c, r);
        EXPECT_EQ(r.M_NN1, 0);
        EXPECT_EQ(r.M_NN2, 0);
        for (int i = 1; i <= 6; ++i) EXPECT_TRUE(r.A_PROV[i].isZero());
    }
}

}  // namespace
