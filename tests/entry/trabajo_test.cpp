// Work income over the element framework: a new element typed in full, the
// derived amounts, the capped expenses of the summary, the refused limit,
// and deleting then revising an element.
#include "entry/trabajo.h"

#include "framework_fixture.h"
#include "registros/clases.h"

namespace {

using namespace qdx;
using namespace qdx::test;

// Every test opens section "A " before it starts, and p is the work-income screen that resumen and
// pasa drive.
class TrabajoTest : public MarcoTest {
protected:
    void SetUp() override {
        MarcoTest::SetUp();
        pantalla("A ");
    }
    const PantallaSeccion& p = pantallaTrabajo();
};

TEST_F(TrabajoTest, NewElementTypedInFullIsWrittenWithItsDerivedAmounts) {
    resumen(p);
    // With no elements yet, row 5 of the summary reads "NINGUNO".
    EXPECT_EQ(en(fila(5), 12, 7), "NINGUNO");
    // E is Enter. A lone E accepts a field as it stands, and the final E answers the confirmation.
    auto k = teclas({"EMPRESA SA", E, "+", E, E, "1", E, "100", E, "2000", E,   // group 1
                     "OFICINA", E, "500", E, "100", E, "30", E, E,             // group 2
                     E, E, E, "1000", E, "40", E, E,                            // group 3
                     E, E, "400", E, "250", E,                                  // group 4
                     E});                                                       // ¿ CORRECTO ?
    pasa(p, 0, k);
    ASSERT_EQ(registrosVivos(), 1);
    const std::uint32_t rec = e.MREGIS;
    ASSERT_NE(rec, 0u);
    const Disposicion& d = *disposicionSeccion("A ");
    // The stored text joins the five sub-fields: name, the one-character field, the second text,
    // the "+" flag and a blank flag.
    EXPECT_EQ(texto(rec), uneTexto(d, {"EMPRESA SA", "1", "OFICINA", "+", " "}));
    // The typed amounts come back with the derived ones. Amount 5 is 1 + 3 - 14 (500 + 100 - 30 =
    // 570). Amount 9 is 8 percent of 7 (40% of 1000 = 400). Amounts 15 and 16 copy the text flags
    // "+" and blank as 1 and 0.
    struct Caso { int k; const char* v; } casos[] = {
        {2, "100"}, {4, "2000"}, {1, "500"}, {3, "100"}, {14, "30"}, {5, "570"},
        {7, "1000"}, {8, "40"}, {9, "400"}, {12, "400"}, {13, "250"}, {15, "1"}, {16, "0"}};
    for (const Caso& c : casos) EXPECT_EQ(valorDe(rec, c.k), *Num::parse(c.v)) << "VALOR" << c.k;
    renta().go(rec);
    EXPECT_EQ(renta().getN("ELEMENTO"), Num(1));
    EXPECT_EQ(renta().getN("DECLANUM"), Num(1));
    EXPECT_EQ(renta().getC("APARTADO"), "A ");
    // The totals now hold the element; the income falls by the reduction.
    EXPECT_EQ(e.A_SUM[4], Num(570));
    EXPECT_EQ(en(fila(5), 12, 16), "RESUMEN DE TODOS");
    EXPECT_EQ(en(fila(15), 67, 11), "   2,170.00");  // 2000 + 570 - 400
    // Row 20 is 400 + 250 of amounts 12 and 13, none of them over its cap, and row 21 is 2,170 -
    // 650.
    EXPECT_EQ(en(fila(20), 67, 11), "     650.00");
    EXPECT_EQ(en(fila(21), 67, 11), "   1,520.00");
    EXPECT_EQ(e.MGUARDA, "+");
    EXPECT_EQ(e.MLISTAELE, 1);
    // No wealth class: the wealth return stays not activated; the income
    // status belongs to the driver.
    EXPECT_EQ(estadoFamilia("PATIMPRES"), "0 ");
    EXPECT_EQ(estadoFamilia("ELEDECLAR"), "S");
}

TEST_F(TrabajoTest, SummaryCapsTheLimitedExpensesOfTwoElements) {
    elemento(1, "PRIMERA", {{4, Num(1000)}, {10, Num(100)}, {12, Num(400)}, {13, Num(250)}});
    elemento(2, "SEGUNDA", {{4, Num(3000)}, {11, Num(50)}, {12, Num(400)}, {13, Num(250)}});
    resumen(p);
    // A_SUM is 0-based, so entries 11 and 12 total amounts 12 and 13: 400 + 400 and 250 + 250.
    // Rows 18 and 19 then show those totals capped at 500 and 300.
    EXPECT_EQ(e.A_SUM[11], Num(800));
    EXPECT_EQ(e.A_SUM[12], Num(500));
    EXPECT_EQ(e.MNUEVOELE, 2);
    EXPECT_EQ(en(fila(18), 55, 11), "     500.00");
    EXPECT_EQ(en(fila(19), 55, 11), "     300.00");
    // Row 15 is 1000 + 3000, since neither element has amount 5 or amount 9.
    EXPECT_EQ(en(fila(15), 67, 11), "   4,000.00");
    EXPECT_EQ(en(fila(20), 67, 11), "     950.00");  // 100 + 50 + 500 + 300
    EXPECT_EQ(en(fila(21), 67, 11), "   3,050.00");
    TotalesTrabajo t = totalesResumenTrabajo(e.A_SUM);
    EXPECT_EQ(t.gastos, Num(950));
}

TEST_F(TrabajoTest, DerivedAmountsFollowTheFieldLeft) {
    struct Caso {
        int campo;
        std::vector<std::pair<int, int>> antes;
        int k;
        const char* esperado;
    } casos[] = {
        {1, {{1, 500}, {3, 100}, {14, 30}}, 5, "570"},
        {14, {{1, 500}, {3, 100}, {14, 30}, {5, 1}}, 5, "570"},
        {6, {{1, 500}, {5, 7}}, 5, "7"},          // another field leaves [5] as typed
        {8, {{7, 1000}, {8, 40}}, 9, "400"},
        {7, {{7, 333}, {8, 15}}, 9, "49.95"},
        {0, {{7, 1000}, {8, 40}, {9, 12}}, 9, "12"},  // display: stored value kept
    };
    for (const Caso& c : casos) {
        // Each case starts from 18 zero amounts and a text cut from "X". F_TRAB is given the field
        // just left and recomputes only the amount that field feeds. For example, 333 at 15% gives
        // 49.95, while field 6 and display (field 0) keep the stored value.
        e.A_ELEMENTO.assign(18, Num(0));
        e.A_TEXTOELE = cortaTexto(*disposicionSeccion("A "), "X");
        for (auto [k, v] : c.antes) e.A_ELEMENTO[static_cast<size_t>(k - 1)] = v;
        EXPECT_TRUE(F_TRAB(q(), e, c.campo));
        EXPECT_EQ(e.A_ELEMENTO[static_cast<size_t>(c.k - 1)], *Num::parse(c.esperado)) << "campo " << c.campo;
    }
}

TEST_F(TrabajoTest, FlagsOfTheTextAreCopiedIntoTheirAmounts) {
    e.A_ELEMENTO.assign(18, Num(0));
    e.A_TEXTOELE = cortaTexto(*disposicionSeccion("A "), "X");
    e.A_TEXTOELE[3] = "+";
    // A negative field number copies the flag of that text sub-field into its amount: sub-field 4
    // (index 3) goes to amount 15 (index 14) and sub-field 5 to amount 16. "+" gives 1 and a blank
    // 0.
    F_TRAB(q(), e, -4);
    EXPECT_EQ(e.A_ELEMENTO[14], Num(1));
    EXPECT_EQ(e.A_ELEMENTO[15], Num(0));
    e.A_TEXTOELE[3] = " ";
    e.A_TEXTOELE[4] = "+";
    F_TRAB(q(), e, -5);
    EXPECT_EQ(e.A_ELEMENTO[14], Num(0));
    EXPECT_EQ(e.A_ELEMENTO[15], Num(1));
}

TEST_F(TrabajoTest, ExpenseAboveItsLimitKeepsTheCursorAndEscWritesNothing) {
    resumen(p);
    int filaCursor = -1;
    // The hook runs at each key wait. When only the last key remains, the cursor is recorded
    // there, just before Esc is read.
    fe_.onWait([&](HeadlessFrontend& f) {
        if (f.position() + 1 == f.size()) filaCursor = f.cursorRow();
    });
    // 500.01 is a cent above the 500 limit, so the amount is refused and the cursor stays on row
    // 18. The blank and Esc then leave without writing any record.
    auto k = teclas({"EMPRESA", E, E, E, E, E, E, E, E, E, E, E, E, E, E, E, E, E, E, E, "500.01", E,
                     " ", key::Esc});
    pasa(p, 0, k);
    EXPECT_EQ(filaCursor, 18);
    EXPECT_EQ(registrosVivos(), 0);
    EXPECT_EQ(e.MGUARDA, "-");
    EXPECT_EQ(e.MELEMENTO, Num(0));
    EXPECT_EQ(estadoFamilia("PATIMPRES"), "0 ");
}

// A reduction percentage below 0 has no meaning: the cursor stays on it.
TEST_F(TrabajoTest, NegativeReductionPercentageKeepsTheCursor) {
    resumen(p);
    int cursor = -1;
    fe_.onWait([&](HeadlessFrontend& f) {
        // Row and column are packed as row * 100 + column, so 14 * 100 + 55 means row 14, column
        // 55.
        if (f.position() + 1 == f.size()) cursor = f.cursorRow() * 100 + f.cursorCol();
    });
    auto k = teclas({"EMPRESA SA", E, "+", E, E, "1", E, "100", E, "2000", E, "OFICINA", E, "500", E, "100", E,
                     "30", E, E, E, E, E, "1000", E, "-5", E, " ", key::Esc});
    pasa(p, 0, k);
    EXPECT_EQ(cursor, 14 * 100 + 55);
    EXPECT_EQ(registrosVivos(), 0);
}

TEST_F(TrabajoTest, DeleteReviseAcceptKeepsEveryTextAtItsPosition) {
    const Disposicion& d = *disposicionSeccion("A ");
    const std::uint32_t rec = elemento(1, uneTexto(d, {"EMPRESA", "2", "SEGUNDO TEXTO", "+", "+"}),
                                       {{4, Num(1000)}, {15, Num(1)}, {16, Num(1)}});
    resumen(p);
    // Display, revise, blank the first text: the element is emptied and
    // shown; revise again, type two texts and accept.
    auto k = teclas({"+"}) + repite(key::Del, 30) +
             teclas({E, "+", "NUEVO", E, E, E, E, E, E, "OTRO", key::PgDn, key::PgDn, key::PgDn, E});
    pasa(p, rec, k);
    EXPECT_FALSE(borrado(rec));
    EXPECT_EQ(texto(rec), uneTexto(d, {"NUEVO", " ", "OTRO", " ", " "}));
    EXPECT_EQ(texto(rec).size(), 70u);
    // The emptied element loses its amounts, so amount 4 is 0 in the record and in A_SUM[3], which
    // is 0-based.
    EXPECT_EQ(valorDe(rec, 4), Num(0));
    EXPECT_EQ(valorDe(rec, 15), Num(0)) << "the emptied flag was left blank";
    EXPECT_EQ(e.A_SUM[3], Num(0));
}

}  // namespace
