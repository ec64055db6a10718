// Whole small returns: families and elements written into the tables,
// both calls, and every cell of the result against figures worked out by
// hand (the working is in the comments).
#include <gtest/gtest.h>

#include "familias.h"

using namespace qdx;
using namespace qdx::test;

// A single worker in community 9: 30000.00 gross, 1905.00 social
// security, 4500.00 withheld.
//   N = 28095.00 > 13260 -> reduction 2652.00; base 25443.00
//   state 2124.86 + 7735.80 x 14 % (1083.01) = 3207.87, autonomous the same
//   levy 132.80 + 154.72 = 287.52; minimum 5151.00: 618.12, levy 38.63
//   full quota 3207.87 - 618.12 + 287.52 - 38.63 + 3207.87 - 618.12 = 5428.39
class Declaraciones : public testing::TestWithParam<bool> {};
INSTANTIATE_TEST_SUITE_P(Tablas, Declaraciones, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& i) { return i.param ? "Dbf" : "Memoria"; });

TEST_P(Declaraciones, AsalariadoIndividual) {
    Familia f = asalariado();
    f.dbf = GetParam();
    CalcContext c = f.calcula(1);
    esperaCeldas(c, {{1, "30000"},     {5, "1905"},      {6, "25443"},     {7, "2652"},      {25, "25443"},
                     {26, "618.12"},   {28, "25443"},    {33, "25443"},    {34, "25443"},    {36, "618.12"},
                     {40, "5151"},     {50, "5428.39"},  {53, "3207.87"},  {54, "3207.87"},  {74, "5428.39"},
                     {78, "5428.39"},  {79, "4500"},     {87, "4500"},     {88, "928.39"},   {96, "17707.20"},
                     {106, "17707.20"}, {107, "2124.86"}, {108, "2124.86"}, {109, "0.14"},   {110, "0.14"},
                     {118, "5151"},    {133, "2589.75"}, {134, "2838.64"}, {177, "5151"},    {179, "287.52"},
                     {180, "38.63"}});
    EXPECT_EQ(c.MOBLDEC, "+");  // work income above 22000.00
    EXPECT_EQ(c.MTIPMEDA, n("11.15"));
    EXPECT_EQ(c.MTIPMEDB, n("10.17"));
    EXPECT_EQ(c.MTIPMEDC, n("21.33"));
    EXPECT_EQ(c.MCOMUNIDAD, 9);
    EXPECT_EQ(c.MPART, n("0.5"));
    for (int p = 1; p <= 20; ++p)
        EXPECT_EQ(c.A_PAGINA[p], (p == 1 || p == 2 || (p >= 10 && p <= 15)) ? 1 : 0) << "pagina " << p;
    EXPECT_EQ(f.listaFinal, f.t.buscaMiembro(f.regFam, 1, 1));
}

// The joint return of a couple in community 6 with a child born in 2013
// and a common savings account.
//   declarant: 20000.00 gross, 1000.00 social security, 2000.00 withheld
//   common C1: 1000.00 interest, 190.00 withheld (half at each spouse)
//   minimum 5151 + 918 (declarant, 1949) + 918 + 1122 (spouse, 1938) = 8109
//   child: 1836 + 2244 state, 2000 + 2400 community 6
//   N = 19000 -> 2652; [28] 16348; joint reduction 3400 -> [33] 12948
//   state 12948 x 12 % = 1553.76, autonomous 11 % = 1424.28, levy 97.11
//   minimum state 12189 x 12 % = 1462.68, levy 91.42; autonomous 12509 x 11 % = 1375.99
//   savings 1000: 95.00 + 95.00, levy 20.00
TEST_P(Declaraciones, ConjuntaConHijoYCuentaComun) {
    Familia f = conjuntaConHijo();
    f.dbf = GetParam();
    CalcContext c = f.calcula(0);
    esperaCeldas(c, {{1, "20000"},    {5, "1000"},     {6, "16348"},    {7, "2652"},     {10, "1000"},
                     {11, "1000"},    {25, "16348"},   {26, "1462.68"}, {28, "16348"},   {29, "3400"},
                     {33, "12948"},   {34, "12948"},   {36, "1375.99"}, {37, "1000"},    {39, "1000"},
                     {40, "8109"},    {41, "4080"},    {42, "3400"},    {50, "355.06"},  {53, "1553.76"},
                     {54, "1424.28"}, {55, "95"},      {56, "95"},      {74, "355.06"},  {78, "355.06"},
                     {79, "2000"},    {80, "190"},     {87, "2190"},    {88, "-1834.94"}, {109, "0.12"},
                     {110, "0.11"},   {118, "12189"},  {133, "143.29"}, {134, "211.77"}, {176, "4400"},
                     {177, "12509"},  {179, "97.11"},  {180, "91.42"},  {181, "20"}});
    EXPECT_EQ(c.MOBLDEC, "-");
    EXPECT_EQ(c.MTIPMEDA, n("0.74"));
    EXPECT_EQ(c.MTIPMEDB, n("0.37"));
    EXPECT_EQ(c.MTIPMEDC, n("1.12"));
    EXPECT_EQ(c.MPART, Num(1));
    EXPECT_EQ(c.A_TRA_REG.size(), 2);
    EXPECT_EQ(c.A_TRA_REG[1], n("19000"));
    EXPECT_EQ(f.listaFinal, f.regFam);
}

// A resident abroad (community 20) with a pension-scheme contribution and
// a donation.
//   N = 37500 -> 2652; [28] 34848; contribution 5000 (aged 50: 12500 and
//   half of 37500 allow it all) -> [33] 29848
//   state 2124.86 + 12140.80 x 14 % (1699.71) = 3824.57, and the same again
//   for the autonomous part, both in the state cell: 7649.14
//   minimum 618.12 twice: 1236.24; levy 132.80 + 242.82 = 375.62, minimum's 38.63
//   full quota 7649.14 - 1236.24 + 375.62 - 38.63 = 6749.89
//   donation 30 % of 1000 = 300.00, off the state quota whole: 6449.89
TEST_P(Declaraciones, NoResidenteConPlanYDonativo) {
    Familia f = noResidente();
    f.dbf = GetParam();
    CalcContext c = f.calcula(1);
    esperaCeldas(c, {{1, "40000"},     {5, "2500"},      {6, "34848"},     {7, "2652"},      {25, "34848"},
                     {26, "1236.24"},  {28, "34848"},    {30, "5000"},     {33, "29848"},    {34, "29848"},
                     {40, "5151"},     {50, "6749.89"},  {53, "7649.14"},  {68, "300"},      {73, "300"},
                     {74, "6449.89"},  {78, "6449.89"},  {79, "1000"},     {87, "1000"},     {88, "5449.89"},
                     {96, "17707.20"}, {106, "17707.20"}, {107, "2124.86"}, {108, "2124.86"}, {109, "0.14"},
                     {110, "0.14"},    {118, "5151"},    {134, "6449.89"}, {177, "5151"},    {179, "375.62"},
                     {180, "38.63"}});
    EXPECT_EQ(c.MOBLDEC, "+");
    EXPECT_EQ(c.MTIPMEDA, n("22.61"));
    EXPECT_EQ(c.MTIPMEDB, Num());
    EXPECT_EQ(c.MTIPMEDC, n("22.61"));
    EXPECT_EQ(c.A_DEDU[1], n("5000"));
    for (int p = 1; p <= 20; ++p)
        EXPECT_EQ(c.A_PAGINA[p], (p <= 2 || (p >= 10 && p <= 17)) ? 1 : 0) << "pagina " << p;
}
