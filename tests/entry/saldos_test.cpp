// The two-page deduction sections: the deposit's limit and deduction, the
// second page shown only once the element has a record and first
// read-only, the summaries, and the differences of the category detail
// redrawn after every amount that changes them.
#include "entry/saldos.h"

#include "framework_fixture.h"

namespace {

using namespace qdx;
using namespace qdx::test;

constexpr int kCtrlY = 25;

class SaldosTest : public MarcoTest {};

TEST_F(SaldosTest, DepositGivesFifteenPercentUpToItsLimit) {
    struct Caso {
        const char* deposito;
        bool aceptado;
        const char* deduccion;
    } casos[] = {
        {"1234.50", true, "185.18"}, {"9000", true, "1350"}, {"9000.01", false, "0"},
        {"0", true, "0"},            {"0.03", true, "0"},    {"99999", false, "0"},
    };
    seccion("M4");
    for (const Caso& c : casos) {
        e.A_ELEMENTO.assign(kImportesM4, Num(0));
        e.importe(1) = *Num::parse(c.deposito);
        EXPECT_EQ(F_DEDUM1_1(q(), e), c.aceptado) << c.deposito;
        EXPECT_EQ(e.importe(2), *Num::parse(c.deduccion)) << c.deposito;
    }
}

TEST_F(SaldosTest, DepositAboveTheLimitKeepsTheCursorThenExactLimitIsSaved) {
    seccion("M4");
    resumen(pantallaM4());
    EXPECT_EQ(en(fila(5), 11, 8), " NINGUNO");
    int cursor = -1;
    // "CUENTA" Enter, date Enter, account Enter, "9000.01" Enter: the key
    // after is taken with the cursor still on the deposit.
    const std::size_t tras = 6 + 3 + 7 + 1;
    fe_.onWait([&](HeadlessFrontend& f) {
        if (f.position() == tras) cursor = f.cursorRow() * 100 + f.cursorCol();
    });
    // Then 9000.00; 45, 3, 4; 5 to 11; accept; page 2 shown: accept as is.
    auto k = teclas({"CUENTA", E, E, E, "9000.01", E, key::Home, kCtrlY, "9000", E}) + repite(E, 3) + repite(E, 7) +
             teclas({E, E});
    pasa(pantallaM4(), 0, k);
    EXPECT_EQ(cursor / 100, 7);
    ASSERT_NE(e.MREGIS, 0u);
    EXPECT_EQ(valorDe(e.MREGIS, 1), Num(9000));
    EXPECT_EQ(valorDe(e.MREGIS, 2), Num(1350));
    EXPECT_EQ(texto(e.MREGIS).substr(12, 8), "  -  -  ");
    EXPECT_EQ(en(fila(7), 67, 11), importe("1350"));
}

// A negative deposit has no meaning (it would give a negative deduction):
// it is refused and the cursor stays on it.
TEST_F(SaldosTest, NegativeDepositIsRefused) {
    seccion("M4");
    resumen(pantallaM4());
    int cursor = -1;
    const std::size_t tras = 6 + 3 + 5 + 1;
    std::string aviso;
    fe_.onWait([&](HeadlessFrontend& f) {
        if (f.position() == tras) aviso = f.line(23);
        if (f.position() == tras + 1) cursor = f.cursorRow() * 100 + f.cursorCol();
    });
    auto k = teclas({"CUENTA", E, E, E, "-5000", E, " ", "5000", E}) + repite(E, 3) + repite(E, 7) + teclas({E, E});
    pasa(pantallaM4(), 0, k);
    EXPECT_EQ(cursor, 7 * 100 + 51);
    EXPECT_NE(aviso.find(cp("¡ NO SE ADMITEN VALORES NEGATIVOS ! Pulse una tecla")), std::string::npos) << aviso;
    ASSERT_NE(e.MREGIS, 0u);
    EXPECT_EQ(valorDe(e.MREGIS, 1), Num(5000));
    EXPECT_EQ(valorDe(e.MREGIS, 2), Num(750));
}

TEST_F(SaldosTest, NewElementLeftWithEscOnPageOneGetsNoPageTwo) {
    seccion("M4");
    resumen(pantallaM4());
    bool pagina2 = false;
    fe_.onWait([&](HeadlessFrontend& f) {
        if (cp850ToUtf8(f.line(3)).find("2/2") != std::string::npos) pagina2 = true;
    });
    pasa(pantallaM4(), 0, teclas({"CUENTA", E, E, E, "100", E, key::Esc}));
    EXPECT_FALSE(pagina2);
    EXPECT_EQ(registrosVivos(), 0);
    EXPECT_EQ(e.MGUARDA, "-");
}

TEST_F(SaldosTest, PageTwoIsShownFirstAndMinusKeepsItUnchanged) {
    seccion("M4");
    const std::uint32_t rec = elemento(1, "GUARDADA", {{1, Num(1000)}, {2, Num(150)}, {12, Num(10)}, {43, Num(5)}}, "M4");
    resumen(pantallaM4());
    std::string titulo2, fila19;
    fe_.onWait([&](HeadlessFrontend& f) {
        if (f.position() == 1) {
            titulo2 = cp850ToUtf8(f.line(3));
            fila19 = en(f.line(19), 67, 11);
        }
    });
    // Page 1 shown: accept it as it is; page 2 shown: "-".
    pasa(pantallaM4(), rec, teclas({E, "-"}));
    EXPECT_NE(titulo2.find("2/2"), std::string::npos);
    EXPECT_EQ(fila19, importe("15")) << "page 2's sums drawn in display mode";
    EXPECT_EQ(valorDe(rec, 12), Num(10));
    EXPECT_EQ(e.MGUARDA, "-");
}

TEST_F(SaldosTest, RaisingTheDepositRaisesTheSummaryByItsDeduction) {
    seccion("M4");
    const std::uint32_t rec = elemento(1, "CUENTA", {{1, Num(1000)}, {2, Num(150)}}, "M4");
    elemento(2, "OTRA", {{1, Num(500)}, {2, Num(75)}, {3, Num(1)}, {4, Num(2)}, {5, Num(10)}, {20, Num(20)}, {44, Num(4)}},
             "M4");
    resumen(pantallaM4());
    EXPECT_EQ(en(fila(7), 67, 11), importe("225"));
    EXPECT_EQ(en(fila(9), 67, 11), importe("3"));
    EXPECT_EQ(en(fila(10), 67, 11), importe("34"));
    EXPECT_EQ(en(fila(11), 67, 11), importe("37")) << "row 10 plus row 9";
    // Revise page 1: description, date, account, deposit 2000; accept; page 2
    // shown: accept.
    pasa(pantallaM4(), rec, teclas({"+", E, E, E, key::Home, kCtrlY, "2000", key::PgDn, key::PgDn, key::PgDn, E, E}));
    EXPECT_EQ(valorDe(rec, 2), Num(300));
    EXPECT_EQ(en(fila(7), 67, 11), importe("375"));
}

TEST_F(SaldosTest, PageTwoAmountsAreEnteredAfterRevising) {
    seccion("M4");
    const std::uint32_t rec = elemento(1, "CUENTA", {{5, Num(1)}}, "M4");
    resumen(pantallaM4());
    // Page 1: accept; page 2: revise, 12 = 100, 23 = 200 (skipping the rest
    // of the first column), 34 = 300; accept.
    auto k = teclas({E, "+", "100", key::PgDn}) + teclas({"200", key::PgDn, "300", key::PgDn, E});
    pasa(pantallaM4(), rec, k);
    EXPECT_EQ(valorDe(rec, 12), Num(100));
    EXPECT_EQ(valorDe(rec, 23), Num(200));
    EXPECT_EQ(valorDe(rec, 34), Num(300));
    EXPECT_EQ(en(fila(10), 67, 11), importe("601"));
}

TEST_F(SaldosTest, M5SummaryAndPageOneSums) {
    seccion("M5");
    resumen(pantallaM5());
    std::string suma19;
    auto k = teclas({"SALDOS", E, "10", E, "20", E, "1", E}) + repite(E, 5) + teclas({E});
    fe_.onWait([&](HeadlessFrontend& f) {
        if (f.position() == k.size() - 1) suma19 = en(f.line(19), 67, 11);
    });
    // Page 2 then shown: accept.
    pasa(pantallaM5(), 0, k + teclas({E}));
    EXPECT_EQ(suma19, importe("31"));
    EXPECT_EQ(en(fila(7), 67, 11), importe("30"));
    EXPECT_EQ(en(fila(8), 67, 11), importe("1"));
    EXPECT_EQ(en(fila(9), 67, 11), importe("31"));
}

// Each amount of the detail left: the differences on screen are those of
// the amounts as they now stand.
TEST_F(SaldosTest, DifferencesAreRedrawnAfterEveryAmountThatChangesThem) {
    seccion("M5");
    const std::uint32_t rec = elemento(1, "DETALLE", {}, "M5");
    resumen(pantallaM5());
    // Queue order on page 2: 19, 24, category, 20, 25, 21, 26, 22, 27, 23, 28, 29.
    struct Caso {
        int indice;  // field index in the queue order
        int fila;    // difference row that it changes
        const char* valor;
        const char* diferencia;
    } casos[] = {
        {3, 9, "50", "50"}, {4, 9, "20", "30"},  {5, 10, "7", "7"},  {6, 10, "9", "-2"},
        {7, 11, "5", "5"},  {8, 11, "8", "-3"},  {9, 12, "40", "40"}, {10, 12, "15", "25"},
    };
    std::vector<int> k = teclas({E, "+"});  // page 1 accepted, page 2 revised
    std::vector<std::pair<std::size_t, const Caso*>> tomas;
    int campo = 0;
    for (const Caso& c : casos) {
        for (; campo < c.indice; ++campo) k.push_back(E);
        k = k + teclas({c.valor, E});
        ++campo;
        tomas.emplace_back(k.size(), &c);
    }
    std::vector<std::string> vistas(tomas.size());
    fe_.onWait([&](HeadlessFrontend& f) {
        for (std::size_t i = 0; i < tomas.size(); ++i)
            if (f.position() == tomas[i].first) vistas[i] = en(f.line(tomas[i].second->fila), 67, 11);
    });
    pasa(pantallaM5(), rec, k + teclas({E, E}));  // 29, then accept
    for (std::size_t i = 0; i < tomas.size(); ++i)
        EXPECT_EQ(vistas[i], importe(tomas[i].second->diferencia)) << "field " << tomas[i].second->indice;
    EXPECT_EQ(valorDe(rec, 23), Num(40));
    EXPECT_EQ(valorDe(rec, 28), Num(15));
}

TEST_F(SaldosTest, CategoryAcceptsOnlyItsKeys) {
    seccion("M5");
    const std::uint32_t rec = elemento(1, "DETALLE", {}, "M5");
    resumen(pantallaM5());
    int cursor = -1;
    // Page 1 accepted; page 2 revised; 19, 24, category "9" refused.
    const std::size_t tras = 2 + 2 + 2;
    fe_.onWait([&](HeadlessFrontend& f) {
        if (f.position() == tras) cursor = f.cursorRow() * 100 + f.cursorCol();
    });
    pasa(pantallaM5(), rec, teclas({E, "+", E, E, "9", E, key::Esc}));
    EXPECT_EQ(cursor, 8 * 100 + 63);
    EXPECT_EQ(texto(rec)[54], ' ');
}

}  // namespace

namespace {

// Blanking the description of an existing element: the emptied element is
// shown on its own page (not over the section's summary) before the
// deletion is confirmed, and the deletion leaves no second page.
TEST_F(SaldosTest, EmptiedElementIsShownOnItsOwnPageThenDeleted) {
    seccion("M5");
    const std::uint32_t rec = elemento(1, "SALDO", {{1, Num(5)}, {20, Num(9)}}, "M5");
    resumen(pantallaM5());
    std::string titulo;
    auto k = teclas({"+"}) + repite(key::Del, 10) + teclas({E});
    fe_.onWait([&](HeadlessFrontend& f) {
        if (f.position() == k.size()) titulo = cp850ToUtf8(f.line(3));
    });
    pasa(pantallaM5(), rec, k + teclas({E}));
    EXPECT_NE(titulo.find("PANTALLA 1/2"), std::string::npos) << titulo;
    EXPECT_TRUE(borrado(rec));
    EXPECT_EQ(e.A_SUM[0], Num(0));
    EXPECT_EQ(en(fila(5), 11, 8), " NINGUNO");
}

}  // namespace
