// The scales of the year at every bracket limit and one cent above, the
// savings scales, and F_CUOTAGEN on small sets of bases worked out by hand.
#include "calc/escalas.h"

#include <gtest/gtest.h>

#include <set>

#include "support/num.h"
#include "util.h"

using namespace qdx;

namespace {

using qdx::test::n;

// Both selectors are negative, so they cannot clash with a community number; the table below uses
// community 0 and up.
constexpr int kEst = -1;   // the state scale
constexpr int kGrav = -2;  // the complementary levy

// Maps a row's selector to the scale it tests. The two negative constants pick the state scale and
// the levy, and any other value goes to escalaAutonomica as a community.
const Escala& escala(int e) {
    if (e == kEst) return escalaEstatal();
    if (e == kGrav) return escalaGravamen();
    return escalaAutonomica(e);
}

// One row of kLimites: a scale, one of its bracket limits, and what aplicaEscala must return on
// the limit itself and one cent above it. Rates are percent strings, while Cuota holds them as
// fractions.
struct Limite {
    int escala;
    const char* limite;
    const char* desde;      // start of the bracket that holds the limit
    const char* tipo;       // its rate, percent
    const char* cuota;      // quota at the limit
    const char* tipoSig;    // rate of the next bracket
    // One cent at any rate listed adds under half a cent (0.01 x 25.5 % = 0.00255), so this
    // matches cuota wherever the scale's accumulated quotas are the running sum of its brackets.
    // The exceptions are the rows named above the table.
    const char* cuotaSig;   // quota one cent above the limit
};

// Quotas at each limit are the published accumulated quota of the next
// bracket, except where the published scales are not the running sum of
// their brackets: community 3 at 70000.00 (11608.31 against 11608.32),
// community 10 at 60707.20 (9610.36, then 9609.51) and community 11,
// whose 11.5 % bracket is followed by the 2124.86 of the common scale.
const Limite kLimites[] = {
        {kEst, "17707.20", "0", "12", "2124.86", "14", "2124.86"},
        {kEst, "33007.20", "17707.20", "14", "4266.86", "18.5", "4266.86"},
        {kEst, "53407.20", "33007.20", "18.5", "8040.86", "21.5", "8040.86"},
        {kEst, "120000.20", "53407.20", "21.5", "22358.36", "22.5", "22358.36"},
        {kEst, "175000.20", "120000.20", "22.5", "34733.36", "23.5", "34733.36"},
        {kGrav, "17707.20", "0", "0.75", "132.80", "2", "132.80"},
        {kGrav, "33007.20", "17707.20", "2", "438.80", "3", "438.80"},
        {kGrav, "53407.20", "33007.20", "3", "1050.80", "4", "1050.80"},
        {kGrav, "120000.20", "53407.20", "4", "3714.52", "5", "3714.52"},
        {kGrav, "175000.20", "120000.20", "5", "6464.52", "6", "6464.52"},
        {kGrav, "300000.20", "175000.20", "6", "13964.52", "7", "13964.52"},
        {0, "17707.20", "0", "12", "2124.86", "14", "2124.86"},
        {0, "33007.20", "17707.20", "14", "4266.86", "18.5", "4266.86"},
        {0, "53407.20", "33007.20", "18.5", "8040.86", "21.5", "8040.86"},
        {1, "17707.20", "0", "12", "2124.86", "14", "2124.86"},
        {1, "33007.20", "17707.20", "14", "4266.86", "18.5", "4266.86"},
        {1, "53407.20", "33007.20", "18.5", "8040.86", "21.5", "8040.86"},
        {1, "60000.00", "53407.20", "21.5", "9458.31", "23.5", "9458.31"},
        {1, "120000.00", "60000.00", "23.5", "23558.31", "25.5", "23558.31"},
        {3, "17707.20", "0", "12", "2124.86", "14", "2124.86"},
        {3, "33007.20", "17707.20", "14", "4266.86", "18.5", "4266.86"},
        {3, "53407.20", "33007.20", "18.5", "8040.86", "21.5", "8040.86"},
        {3, "70000.00", "53407.20", "21.5", "11608.31", "22.5", "11608.32"},
        {3, "90000.00", "70000.00", "22.5", "16108.32", "25", "16108.32"},
        {3, "175000.00", "90000.00", "25", "37358.32", "25.5", "37358.32"},
        {5, "17707.20", "0", "12", "2124.86", "14", "2124.86"},
        {5, "33007.20", "17707.20", "14", "4266.86", "18.5", "4266.86"},
        {5, "53407.20", "33007.20", "18.5", "8040.86", "22.58", "8040.86"},
        {6, "17707.20", "0", "11", "1947.79", "14", "1947.79"},
        {6, "33007.20", "17707.20", "14", "4089.79", "18.5", "4089.79"},
        {6, "53407.20", "33007.20", "18.5", "7863.79", "21.5", "7863.79"},
        {6, "67707.20", "53407.20", "21.5", "10938.29", "22", "10938.29"},
        {6, "80007.20", "67707.20", "22", "13644.29", "22.5", "13644.29"},
        {6, "99407.20", "80007.20", "22.5", "18009.29", "24", "18009.29"},
        {6, "120007.20", "99407.20", "24", "22953.29", "25", "22953.29"},
        {7, "17707.20", "0", "11", "1947.79", "14", "1947.79"},
        {7, "33007.20", "17707.20", "14", "4089.79", "18.5", "4089.79"},
        {7, "53407.20", "33007.20", "18.5", "7863.79", "21.5", "7863.79"},
        {9, "17707.20", "0", "12", "2124.86", "14", "2124.86"},
        {9, "33007.20", "17707.20", "14", "4266.86", "18.5", "4266.86"},
        {9, "53407.20", "33007.20", "18.5", "8040.86", "21.5", "8040.86"},
        {9, "120000.20", "53407.20", "21.5", "22358.36", "23.5", "22358.36"},
        {9, "175000.20", "120000.20", "23.5", "35283.36", "25.5", "35283.36"},
        {10, "17707.20", "0", "12", "2124.86", "14", "2124.86"},
        {10, "33007.20", "17707.20", "14", "4266.86", "18.5", "4266.86"},
        {10, "53407.20", "33007.20", "18.5", "8040.86", "21.5", "8040.86"},
        {10, "60707.20", "53407.20", "21.5", "9610.36", "22", "9609.51"},
        {10, "80007.20", "60707.20", "22", "13855.51", "22.5", "13855.51"},
        {10, "99407.20", "80007.20", "22.5", "18220.51", "23.5", "18220.51"},
        {10, "120007.20", "99407.20", "23.5", "23061.51", "24.5", "23061.51"},
        {11, "17707.20", "0", "11.5", "2036.33", "14", "2124.86"},
        {11, "33007.20", "17707.20", "14", "4266.86", "18.5", "4266.86"},
        {11, "53407.20", "33007.20", "18.5", "8040.86", "21.5", "8040.86"},
        {12, "17707.20", "0", "11.2", "1983.21", "13.3", "1983.21"},
        {12, "33007.20", "17707.20", "13.3", "4018.11", "17.9", "4018.11"},
        {12, "53407.20", "33007.20", "17.9", "7669.71", "21", "7669.71"},
        {13, "17707.20", "0", "12", "2124.86", "14", "2124.86"},
        {13, "33007.20", "17707.20", "14", "4266.86", "18.5", "4266.86"},
        {13, "53407.20", "33007.20", "18.5", "8040.86", "21.5", "8040.86"},
        {13, "120000.20", "53407.20", "21.5", "22358.36", "23.5", "22358.36"},
        {13, "175000.20", "120000.20", "23.5", "35283.36", "24.5", "35283.36"},
        {16, "17707.20", "0", "11.6", "2054.04", "13.7", "2054.04"},
        {16, "33007.20", "17707.20", "13.7", "4150.14", "18.3", "4150.14"},
        {16, "53407.20", "33007.20", "18.3", "7883.34", "21.4", "7883.34"},
        {17, "17707.20", "0", "11.9", "2107.16", "13.92", "2107.16"},
        {17, "33007.20", "17707.20", "13.92", "4236.92", "18.45", "4236.92"},
        {17, "53407.20", "33007.20", "18.45", "8000.72", "21.48", "8000.72"},
        {17, "120000.20", "53407.20", "21.48", "22304.90", "22.48", "22304.90"},
        {17, "175000.20", "120000.20", "22.48", "34668.90", "23.48", "34668.90"},
        {20, "17707.20", "0", "12", "2124.86", "14", "2124.86"},
        {20, "33007.20", "17707.20", "14", "4266.86", "18.5", "4266.86"},
        {20, "53407.20", "33007.20", "18.5", "8040.86", "21.5", "8040.86"},
};

}  // namespace

// The limit itself belongs to the lower bracket, so desde is the previous limit. One cent above,
// the next bracket must start exactly at the limit. tipo is scaled by 100 to compare with the
// percent strings.
TEST(Escalas, CadaLimiteYUnCentimoMas) {
    for (const Limite& l : kLimites) {
        // The loop covers every row, so the trace names the scale and limit of a failing check.
        SCOPED_TRACE(testing::Message() << "escala " << l.escala << " limite " << l.limite);
        const Escala& e = escala(l.escala);
        Cuota en = aplicaEscala(e, n(l.limite));
        EXPECT_EQ(en.desde, n(l.desde));
        EXPECT_EQ(en.tipo * Num(100), n(l.tipo));
        EXPECT_EQ(en.cuota, n(l.cuota));
        Cuota sig = aplicaEscala(e, n(l.limite) + n("0.01"));
        EXPECT_EQ(sig.desde, n(l.limite));
        EXPECT_EQ(sig.tipo * Num(100), n(l.tipoSig));
        EXPECT_EQ(sig.cuota, n(l.cuotaSig));
    }
}

// Adding a community to comunidadesConEscala without rows in kLimites fails here. The negative
// selectors also enter the set, which does no harm.
TEST(Escalas, TodasLasComunidadesTienenSusLimitesEnLaTabla) {
    std::set<int> probadas;
    for (const Limite& l : kLimites) probadas.insert(l.escala);
    for (int c : comunidadesConEscala()) EXPECT_TRUE(probadas.count(c)) << "comunidad " << c;
}

// Each community here must get the very Escala object of community 0, checked by address,
// including 0 itself and the out-of-range 99. On 100000 it gives 46592.80 x 21.5 % = 10017.452,
// which rounds to 10017.45.
TEST(Escalas, ComunidadesSinEscalaPropiaTomanLaComun) {
    for (int c : {2, 4, 8, 18, 19, 0, 99}) {
        const Escala& e = escalaAutonomica(c);
        EXPECT_EQ(&e, &escalaAutonomica(0)) << c;
        EXPECT_EQ(aplicaEscala(e, n("100000")).cuota, n("18058.31"));  // 8040.86 + 10017.45
    }
}

// The state scale and the complementary levy of 2014 on whole bases, as a
// person computes them from the law's brackets.
TEST(Escalas, EstatalYGravamenDe2014) {
    // Whole bases with the expected state quota and levy. The comments beside each case split them
    // into the accumulated quota of the bracket and the part above it.
    struct Caso {
        const char* base;
        const char* cuota;
        const char* gravamen;
    } casos[] = {
        {"10000", "1200.00", "75.00"},
        {"25000", "3145.85", "278.66"},       // 2124.86 + 1020.99; 132.80 + 145.86
        {"60000", "9458.31", "1314.51"},      // 8040.86 + 1417.45; 1050.80 + 263.71
        {"150000", "29108.32", "5214.51"},    // 22358.36 + 6749.96; 3714.52 + 1499.99
        {"250000", "52358.31", "10964.51"},   // 34733.36 + 17624.95; 6464.52 + 4499.99
        {"400000", "87608.31", "20964.51"},   // 34733.36 + 52874.95; 13964.52 + 6999.99
    };
    // Example: 25000 is 7292.80 above 17707.20. That gives 1020.992 at 14 %, rounded to 1020.99,
    // and 145.856 at 2 % for the levy, rounded to 145.86.
    for (const Caso& k : casos) {
        EXPECT_EQ(aplicaEscala(escalaEstatal(), n(k.base)).cuota, n(k.cuota)) << k.base;
        EXPECT_EQ(aplicaEscala(escalaGravamen(), n(k.base)).cuota, n(k.gravamen)) << k.base;
    }
}

// With the third argument true, the bracket from 53407.20 starts from 8040.01 instead of 8040.86.
// So 60000 gives 8040.01 + 6592.80 x 21.5 % = 9457.46, which is 0.85 below the main pass. From
// 80007.20 up, both passes share 13855.51: 90000 adds 9992.80 x 22.5 %, giving 16103.89.
TEST(Escalas, Comunidad10ArrancaDe804001EnAnualidadesYMinimo) {
    const Escala& e = escalaAutonomica(10);
    EXPECT_EQ(aplicaEscala(e, n("60000")).cuota, n("9458.31"));
    EXPECT_EQ(aplicaEscala(e, n("60000"), true).cuota, n("9457.46"));
    // Other brackets are the same in every pass.
    EXPECT_EQ(aplicaEscala(e, n("90000"), true).cuota, n("16103.89"));
}

// Community 9 splits each savings rate in halves. 6000 at 9.5 % gives 570.00 per quota, and 24000
// adds 18000 at 10.5 %, for 2460.00. Community 20 puts both halves in the state quota and none in
// the autonomous one: 1140 + 4000 x 21 % = 1980. The levy is 2 % up to 6000, 4 % up to 24000 and 6
// % above, so 24100 gives 840 + 6.
TEST(Escalas, Ahorro) {
    struct Caso {
        const char* s;
        int comunidad;
        const char* estatal;
        const char* autonomica;
        const char* gravamen;
    } casos[] = {
        {"6000", 9, "570.00", "570.00", "120.00"},
        {"6000.01", 9, "570.00", "570.00", "120.00"},
        {"6000", 20, "1140.00", "0", "120.00"},
        {"10000", 20, "1980.00", "0", "280.00"},
        {"24000", 9, "2460.00", "2460.00", "840.00"},
        {"24000.01", 9, "2460.00", "2460.00", "840.00"},
        {"24100", 9, "2470.50", "2470.50", "846.00"},
        {"1000.05", 9, "95.00", "95.00", "20.00"},  // 95.00475 and 20.001
        {"0", 9, "0", "0", "0"},
        {"-50", 9, "0", "0", "0"},
    };
    // The cases a cent past a limit and at 1000.05 show results rounded to cents. Zero and
    // negative bases give zero in all three functions.
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.s);
        EXPECT_EQ(cuotaAhorroEstatal(n(k.s), k.comunidad), n(k.estatal));
        EXPECT_EQ(cuotaAhorroAutonomica(n(k.s), k.comunidad), n(k.autonomica));
        EXPECT_EQ(gravamenAhorro(n(k.s)), n(k.gravamen));
    }
}

// F_CUOTAGEN on bases set straight into the cells.
namespace {

// Fields are named after the cells they fill, and all but the first two default to "0".
// Initialisation is positional, so the seventh value of a case lands in c39, the savings base.
struct Bases {
    int comunidad;
    const char* c34;
    const char* c24 = "0";
    const char* c105 = "0";
    const char* c118 = "0";
    const char* c177 = "0";
    const char* c39 = "0";
    const char* c119 = "0";
    const char* c178 = "0";
};

// Sets only the A_LIQUI cells F_CUOTAGEN reads, leaving the rest at their defaults, then runs it
// once and returns the context for the checks.
CalcContext cuotas(const Bases& b) {
    CalcContext c;
    c.MCOMUNIDAD = b.comunidad;
    auto& L = c.A_LIQUI;
    L[LQ_BASE_LIQ_GEN_NETA] = n(b.c34);
    L[LQ_ANUALIDADES] = n(b.c24);
    L[LQ_RENTAS_EXENTAS] = n(b.c105);
    L[LQ_MIN_EST_GEN] = n(b.c118);
    L[LQ_MIN_AUT_GEN] = n(b.c177);
    L[LQ_BASE_LIQ_AHO] = n(b.c39);
    L[LQ_MIN_EST_AHO] = n(b.c119);
    L[LQ_MIN_AUT_AHO] = n(b.c178);
    F_CUOTAGEN(c);
    return c;
}

}  // namespace

// 30000 in community 9 gives 12292.80 above 17707.20 at 14 %. The minimum of 5151 costs 12 % in
// each quota, 618.12, and 0.75 % in the levy, 38.6325, shown as 38.63.
TEST(Cuotagen, BaseGeneralYMinimo) {
    CalcContext c = cuotas({9, "30000", "0", "0", "5151", "5151"});
    auto& L = c.A_LIQUI;
    EXPECT_EQ(L[LQ_CUOTA_EST_GEN], n("3845.85"));   // 2124.86 + 12292.80 x 14 %
    EXPECT_EQ(L[LQ_CUOTA_AUT_GEN], n("3845.85"));
    EXPECT_EQ(L[LQ_GRAV_BASE], n("378.66"));   // 132.80 + 245.86
    EXPECT_EQ(L[LQ_CUOTA_MIN_EST], n("618.12"));
    EXPECT_EQ(L[LQ_CUOTA_MIN_AUT], n("618.12"));
    EXPECT_EQ(L[LQ_GRAV_MIN], n("38.63"));
    // The state bracket that holds the base: its start, the accumulated quota there, and its rate
    // as a fraction. The annuity quota is zero because c24 is zero.
    EXPECT_EQ(L[LQ_TRAMO_EST_INI], n("17707.20"));
    EXPECT_EQ(L[LQ_CUOTA_EST_ACUM], n("2124.86"));
    EXPECT_EQ(L[LQ_TIPO_EST], n("0.14"));
    EXPECT_EQ(L[LQ_CUOTA_EST_ANU], Num());
    // The average rates are percents cut to two decimals, not rounded: 10.7591 gives 10.75.
    EXPECT_EQ(c.MTIPMEDA, n("11.89"));  // 3567.76 / 30000 = 11.8925 %
    EXPECT_EQ(c.MTIPMEDB, n("10.75"));  // 3227.73 / 30000 = 10.7591 %
    EXPECT_EQ(c.MTIPMEDC, n("22.65"));  // 6795.49 / 30000 = 22.6516 %
}

// The 5000 of annuities leave the general base, which becomes 25000, and are taxed at the first
// rate: 12 % state, 11 % autonomous, 0.75 % levy (37.50). The minimum grows by 1600 to 6751:
// 810.12 at 12 %, 742.61 at 11 %, and 50.63 for the levy.
TEST(Cuotagen, AnualidadesAparteYMinimoCon1600) {
    CalcContext c = cuotas({6, "30000", "5000", "0", "5151", "5151"});
    auto& L = c.A_LIQUI;
    EXPECT_EQ(L[LQ_CUOTA_EST_ANU], n("600.00"));
    EXPECT_EQ(L[LQ_CUOTA_AUT_ANU], n("550.00"));     // 11 % in community 6
    EXPECT_EQ(L[LQ_CUOTA_EST_GEN], n("3145.85"));    // on 25000
    EXPECT_EQ(L[LQ_CUOTA_AUT_GEN], n("2968.78"));    // 1947.79 + 1020.99
    EXPECT_EQ(L[LQ_GRAV_BASE], n("316.16"));    // 37.50 + 278.66
    EXPECT_EQ(L[LQ_CUOTA_MIN_EST], n("810.12"));     // on 6751
    EXPECT_EQ(L[LQ_CUOTA_MIN_AUT], n("742.61"));
    EXPECT_EQ(L[LQ_GRAV_MIN], n("50.63"));
}

// Annuities of 5000 exceed the base of 4000, so the whole 4000 stays general at 12 %. The minimum
// of 3000 gives 360.00 with no 1600 added.
TEST(Cuotagen, AnualidadesMayoresQueLaBaseNoSeSeparan) {
    CalcContext c = cuotas({9, "4000", "5000", "0", "3000", "3000"});
    auto& L = c.A_LIQUI;
    EXPECT_EQ(L[LQ_CUOTA_EST_ANU], Num());
    EXPECT_EQ(L[LQ_CUOTA_EST_GEN], n("480.00"));
    EXPECT_EQ(L[LQ_CUOTA_MIN_EST], n("360.00"));     // no 1600 added
}

// The main pass on 90000 gives 16103.89. The 60000 of annuities and the 56600 minimum (55000 +
// 1600) use the autonomous scale that starts from 8040.01: 8040.01 + 3192.80 x 21.5 % = 8726.46.
// The state scale gives 8727.31 from 8040.86.
TEST(Cuotagen, Comunidad10EnElPasoDelMinimo) {
    CalcContext c = cuotas({10, "150000", "60000", "0", "55000", "55000"});
    auto& L = c.A_LIQUI;
    EXPECT_EQ(L[LQ_CUOTA_AUT_ANU], n("9457.46"));    // annuities from 8040.01
    EXPECT_EQ(L[LQ_CUOTA_AUT_GEN], n("16103.89"));   // 90000 in the main pass
    EXPECT_EQ(L[LQ_CUOTA_MIN_AUT], n("8726.46"));    // 56600 from 8040.01
    EXPECT_EQ(L[LQ_CUOTA_MIN_EST], n("8727.31"));    // the state scale from 8040.86
}

// Residents abroad: both parts go to the state cells, and the minimum's
// autonomous quota still comes off.
TEST(Cuotagen, NoResidente) {
    // The seventh value is a savings base of 1000. State cells take both halves: 3845.85 x 2 on
    // the base, 618.12 x 2 on the minimum, and 19 % of the savings. Autonomous cells and MTIPMEDB
    // stay empty.
    CalcContext c = cuotas({20, "30000", "0", "0", "5151", "5151", "1000"});
    auto& L = c.A_LIQUI;
    EXPECT_EQ(L[LQ_CUOTA_EST_GEN], n("7691.70"));
    EXPECT_EQ(L[LQ_CUOTA_AUT_GEN], Num());
    EXPECT_EQ(L[LQ_CUOTA_MIN_EST], n("1236.24"));
    EXPECT_EQ(L[LQ_CUOTA_MIN_AUT], Num());
    EXPECT_EQ(L[LQ_CUOTA_EST_AHO], n("190.00"));
    EXPECT_EQ(L[LQ_CUOTA_AUT_AHO], Num());
    EXPECT_EQ(c.MTIPMEDB, Num());
}

// The quotas are worked out on 30000, base plus exempt income, and their average rates are then
// applied to the 20000. 0.1189 x 20000 = 2378.00 and 0.1075 x 20000 = 2150.00.
TEST(Cuotagen, RentasExentasElevanElTipo) {
    CalcContext c = cuotas({9, "20000", "0", "10000", "5151", "5151"});
    auto& L = c.A_LIQUI;
    // On 30000: state 3845.85 - 618.12 + 378.66 - 38.63 = 3567.76, rate
    // 0.1189 (cut); autonomous 3227.73, rate 0.1075.
    EXPECT_EQ(L[LQ_CUOTA_EST_GEN], n("2378.00"));
    EXPECT_EQ(L[LQ_CUOTA_AUT_GEN], n("2150.00"));
    // After the rate is applied, the annuity, minimum and levy cells are left at zero.
    for (Liq k : {LQ_CUOTA_EST_ANU, LQ_CUOTA_AUT_ANU, LQ_CUOTA_MIN_EST, LQ_CUOTA_MIN_AUT, LQ_GRAV_BASE, LQ_GRAV_MIN})
        EXPECT_EQ(L[k], Num()) << k;
    EXPECT_EQ(c.MTIPMEDA, n("11.89"));
    // MTIPMEDC is the sum of the two cut rates, 11.89 + 10.75, so it is 22.64 and not the 22.65 of
    // a direct division.
    EXPECT_EQ(c.MTIPMEDC, n("22.64"));
}

// A zero base leaves every liquidation cell zero, even with a minimum of 5151. The only exceptions
// are the two minimum cells that were set as input.
TEST(Cuotagen, BaseNulaNoDaCuotas) {
    CalcContext c = cuotas({9, "0", "0", "0", "5151", "5151"});
    // The walk covers every cell, mapping each index from 1 to kCeldasLiqui through celdaLiq.
    for (int k = 1; k <= kCeldasLiqui; ++k)
        if (celdaLiq(k) != LQ_MIN_EST_GEN && celdaLiq(k) != LQ_MIN_AUT_GEN) {
            EXPECT_EQ(c.A_LIQUI[celdaLiq(k)], Num()) << k;
        }
}

// Rates such as "0.095" are read as decimals: a leading zero once made
// the digits octal ("0.14" read 0.12, "0.09" failed).
TEST(Escalas, TiposConCeroInicialSeLeenEnDecimal) {
    // Equality with Num::ratio needs the exact decimal value. Multiplying the four-place rate by
    // 10000 must give exactly 75.
    EXPECT_EQ(n("0.14"), Num::ratio(14, 100));
    EXPECT_EQ(n("0.095"), Num::ratio(95, 1000));
    EXPECT_EQ(n("0.0075") * Num(10000), Num(75));
}
