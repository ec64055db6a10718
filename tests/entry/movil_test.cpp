// Movable capital over the element framework: the 21 % window on each kind
// of field, the exemption of the summary, the totals of both screens, and
// the screens' blocks.
#include "entry/movil.h"

#include <array>

#include "framework_fixture.h"

namespace {

using namespace qdx;
using namespace qdx::test;

class MovilTest : public MarcoTest {};

TEST(Movil, ExemptionIsCappedBothWays) {
    const struct {
        const char *suma, *exencion;
    } casos[] = {{"-250", "0"}, {"0", "0"}, {"1000", "1000"}, {"1500", "1500"}, {"2000", "1500"}};
    for (const auto& c : casos) EXPECT_EQ(exencionMobiliario(n(c.suma)), n(c.exencion)) << c.suma;
    EXPECT_EQ(retencion21(n("1000")), n("210"));
    EXPECT_EQ(retencion21(n("0.05")), n("0.01"));
}

TEST(Movil, TotalsOfTheElementAndOfTheSummary) {
    std::vector<Num> a(kImportesMobiliario, Num(0));
    for (int k = 1; k <= 25; ++k) a[static_cast<size_t>(k - 1)] = Num(k);
    TotalesMobiliario c1 = totalesC1(a);
    EXPECT_EQ(c1.retenciones, Num(1 + 2 + 3 + 4 + 5 + 6 + 7 + 18));
    EXPECT_EQ(c1.ingresos, Num(8 + 9 + 10 + 11 + 12 + 13 + 14 + 19 - 20));
    EXPECT_EQ(c1.neto, c1.ingresos - Num(23 + 24));
    EXPECT_EQ(c1.reducido, c1.neto - Num(15));
    TotalesMobiliario c2 = totalesC2(a);
    EXPECT_EQ(c2.retenciones, Num(28));
    EXPECT_EQ(c2.ingresos, Num(77));
    EXPECT_EQ(c2.neto, Num(77 - 47));
    // The summary: the exemption (at most 1,500.00) off the income, [23]
    // alone as expenses; a negative total of [16] subtracts nothing.
    a[15] = Num(2000);
    EXPECT_EQ(resumenC1(a).ingresos, Num(8 + 9 + 10 + 11 + 12 + 13 + 14 + 19 - 20 - 1500));
    EXPECT_EQ(resumenC1(a).neto, resumenC1(a).ingresos - Num(23));
    a[15] = Num(-300);
    EXPECT_EQ(resumenC1(a).ingresos, Num(8 + 9 + 10 + 11 + 12 + 13 + 14 + 19 - 20));
    EXPECT_EQ(resumenC2(a).neto, Num(77 - 23));
}

// The keys of a new "C1" element: no class, a description, then the keys
// given for the first group, PgDn for the rest, and accept.
std::vector<int> nuevoC1(const std::vector<int>& grupo1) {
    return teclas({E, "CUENTA", E}) + grupo1 + teclas({key::PgDn, key::PgDn, E});
}

TEST_F(MovilTest, InsOnAWithholdingComputesItFromItsIncome) {
    seccion("C1");
    const struct {
        std::vector<int> teclas;  // from the first amount [1]
        std::vector<std::pair<int, const char*>> esperado;
    } casos[] = {
        // [1]: the window edits [8]; [1] = 21 %.
        {{key::Ins, '1', '0', '0', '0', E}, {{1, "210"}, {8, "1000"}}},
        // [2] (after [1], [8], [25], [3], [10], [16]): the window edits [9].
        {repite(E, 6) + teclas({key::Ins, "500", E}), {{2, "105"}, {9, "500"}}},
        // [18] (the 17th field): nothing is asked or computed.
        {repite(E, 16) + teclas({"7", key::Ins, E}), {{18, "7"}, {19, "0"}}},
        // Esc in the window: withholding and income as they were.
        {teclas({"3", key::Ins, "1000", key::Esc}), {{1, "3"}, {8, "0"}}},
    };
    for (const auto& c : casos) {
        resumen(pantallaC1());
        const int antes = registrosVivos();
        pasa(pantallaC1(), 0, nuevoC1(c.teclas));
        ASSERT_EQ(registrosVivos(), antes + 1);
        std::uint32_t rec = 0;
        recorreGrupo(renta(), e.MAMBITO, [&](WorkArea& r) {
            if (r.getN("ELEMENTO") == Num(e.MNUEVOELE)) rec = r.numeroRegistro();
            return true;
        });
        ASSERT_NE(rec, 0u);
        for (auto [k, v] : c.esperado) EXPECT_EQ(valorDe(rec, k), n(v)) << "VALOR" << k;
    }
}

TEST_F(MovilTest, ExemptIncomeIsCopiedAndTheSummarySubtractsItsCap) {
    seccion("C1");
    resumen(pantallaC1());
    // [16] is the sixth field.
    pasa(pantallaC1(), 0, nuevoC1(repite(E, 5) + teclas({"2000", E})));
    ASSERT_EQ(registrosVivos(), 1);
    EXPECT_EQ(valorDe(e.MREGIS, 9), Num(2000));
    EXPECT_EQ(valorDe(e.MREGIS, 16), Num(2000));
    // The summary after the pass: row 9 shows Σ[9] less 1,500.00.
    EXPECT_EQ(en(fila(9), 39, 11), "   2,000.00");
    EXPECT_EQ(en(fila(9), 67, 11), "     500.00");
    EXPECT_EQ(en(fila(16), 67, 11), "     500.00");
    EXPECT_EQ(en(fila(5), 11, 17), " RESUMEN DE TODOS");
}

TEST_F(MovilTest, SecondScreenTotalsAndItsSummary) {
    seccion("C2");
    elemento(1, "BONOS", {{1, Num(21)}, {8, Num(100)}, {12, Num(50)}, {23, Num(30)}, {15, Num(5)}}, "C2");
    resumen(pantallaC2());
    EXPECT_EQ(en(fila(12), 51, 11), "      21.00");
    EXPECT_EQ(en(fila(12), 67, 11), "     150.00");
    EXPECT_EQ(en(fila(13), 67, 11), std::string(11, ' ')) << "the expenses' total goes a row lower";
    EXPECT_EQ(en(fila(14), 67, 11), "      30.00");
    EXPECT_EQ(en(fila(15), 67, 11), "     120.00");
    EXPECT_EQ(en(fila(16), 67, 11), "       5.00");
    EXPECT_EQ(en(fila(17), 67, 11), "     115.00");
}

TEST_F(MovilTest, ScreenBlocksLeaveEveryFieldBlank) {
    const struct {
        const char* clave;
        const char* titulo;
        std::vector<std::array<int, 3>> campos;
    } casos[] = {
        {"C1", " RENDIMIENTOS DEL CAPITAL MOBILIARIO (1) ",
         {{5, 11, 17}, {5, 18, 61}, {7, 51, 11}, {7, 67, 11}, {8, 39, 11}, {8, 51, 11}, {8, 67, 11}, {9, 39, 11},
          {9, 51, 11}, {9, 67, 11}, {10, 51, 11}, {11, 67, 11}, {13, 51, 11}, {14, 51, 11}, {14, 67, 11},
          {15, 67, 11}, {16, 51, 11}, {16, 67, 11}, {18, 67, 11}, {19, 67, 11}, {20, 67, 11}, {21, 67, 11}}},
        {"C2", " RENDIMIENTOS DEL CAPITAL MOBILIARIO (2) ",
         {{5, 11, 17}, {5, 18, 61}, {7, 51, 11}, {7, 67, 11}, {11, 51, 11}, {11, 67, 11}, {12, 51, 11},
          {12, 67, 11}, {13, 67, 11}, {14, 67, 11}, {15, 67, 11}, {16, 67, 11}, {17, 67, 11}}},
    };
    for (const auto& c : casos) {
        F_PANTA(q(), c.clave);
        EXPECT_NE(fila(3).find(c.titulo), std::string::npos) << c.clave;
        for (const auto& [r, col, ancho] : c.campos)
            EXPECT_EQ(fila(r).substr(static_cast<size_t>(col), static_cast<size_t>(ancho)),
                      std::string(static_cast<size_t>(ancho), ' '))
                << c.clave << " row " << r << " col " << col;
        const PantallaSeccion& p = std::string_view(c.clave) == "C1" ? pantallaC1() : pantallaC2();
        for (const CampoImporte& f : p.campos.campos())
            EXPECT_EQ(trimRight(fila(f.fila).substr(static_cast<size_t>(f.col), f.mascara.size())), "")
                << c.clave << " k " << f.k;
    }
}

}  // namespace
