// Base reductions: where each section's amounts stand and are stored, the
// summary's totals at the same places, and the tax number completed by
// the identity check before it is accepted.
#include "entry/reducciones.h"

#include "families/nif.h"
#include "framework_fixture.h"

namespace {

using namespace qdx;
using namespace qdx::test;

class ReduccionesTest : public MarcoTest {
protected:
    const PantallaSeccion& de(const std::string& a) {
        return a == "J1" ? pantallaJ1() : a == "J2" ? pantallaJ2() : pantallaJ3();
    }
};

// Each section's amounts in the order they are read, with the row where
// each stands (column 67).  The keys type 1, 2, 3 ... hundreds in turn.
TEST_F(ReduccionesTest, EveryAmountIsStoredAndTotalledAtItsRow) {
    struct Caso {
        const char* apartado;
        std::vector<std::pair<int, int>> importes;  // k, row
    } casos[] = {
        {"J1", {{4, 9}, {1, 10}, {10, 11}, {8, 12}, {9, 13}, {2, 14}, {3, 15}, {5, 16}, {6, 17}, {11, 18}}},
        {"J2", {{1, 9}, {2, 11}}},
        {"J3", {{1, 10}}},
    };
    // How the amounts typed (100, 200 ... 1000) stand in the amount mask.
    const char* const mostrado[] = {"     100.00", "     200.00", "     300.00", "     400.00", "     500.00",
                                    "     600.00", "     700.00", "     800.00", "     900.00", "   1,000.00"};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.apartado);
        seccion(c.apartado);
        const PantallaSeccion& p = de(c.apartado);
        resumen(p);
        EXPECT_EQ(en(fila(5), 11, 8), " NINGUNO");
        std::vector<int> k = teclas({"PERCEPTOR", E, E});
        for (std::size_t i = 0; i < c.importes.size(); ++i) k = k + teclas({std::to_string((i + 1) * 100).c_str(), E});
        k.push_back(E);  // ¿ CORRECTO ?
        pasa(p, 0, k);
        ASSERT_NE(e.MREGIS, 0u);
        for (std::size_t i = 0; i < c.importes.size(); ++i) {
            const auto [imp, row] = c.importes[i];
            const Num v((static_cast<long>(i) + 1) * 100);
            EXPECT_EQ(valorDe(e.MREGIS, imp), v) << "VALOR" << imp;
            EXPECT_EQ(en(fila(row), 67, 11), mostrado[i]) << "row " << row;
        }
        EXPECT_EQ(en(fila(5), 11, 17), " RESUMEN DE TODOS");
        // A fresh summary pass shows the same totals.
        q().con.screen.restore(e.MPANTAENTR);
        resumen(p);
        for (auto [imp, row] : c.importes) EXPECT_EQ(e.A_SUM[static_cast<size_t>(imp - 1)], valorDe(e.MREGIS, imp));
        EXPECT_EQ(en(fila(c.importes.back().second), 67, 11), mostrado[c.importes.size() - 1]);
        EXPECT_EQ(texto(e.MREGIS).substr(0, 9), "PERCEPTOR");
    }
}

// A contribution or an annuity paid is never negative: the first amount of
// each section refuses -50 (the cursor stays) and takes 50.
TEST_F(ReduccionesTest, NegativeAmountIsRefused) {
    struct Caso {
        const char* apartado;
        int primero;  // the first amount read
        int importes;  // how many are read
    } casos[] = {{"J1", 4, 10}, {"J2", 1, 2}, {"J3", 1, 1}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.apartado);
        seccion(c.apartado);
        const PantallaSeccion& p = de(c.apartado);
        resumen(p);
        bool dicho = false;
        fe_.onWait([&](HeadlessFrontend& f) {
            dicho = dicho || f.line(23).find(cp("¡ NO SE ADMITEN VALORES NEGATIVOS ! Pulse una tecla")) != std::string::npos;
        });
        pasa(p, 0, teclas({"PERCEPTOR", E, E, "-50", E, " ", "50", E}) + repite(E, c.importes - 1) + teclas({E}));
        fe_.onWait({});
        EXPECT_TRUE(dicho) << "the refusal says why";
        ASSERT_NE(e.MREGIS, 0u);
        EXPECT_EQ(valorDe(e.MREGIS, c.primero), Num(50));
        for (int k = 1; k <= 11; ++k) {
            if (k != c.primero) {
                EXPECT_EQ(valorDe(e.MREGIS, k), Num(0)) << k;
            }
        }
    }
}

TEST_F(ReduccionesTest, OnlyTheLastAmountTypedShowsOnRow18) {
    seccion("J1");
    resumen(pantallaJ1());
    pasa(pantallaJ1(), 0, teclas({"PLAN", E, E}) + repite(E, 9) + teclas({"250", E, E}));
    EXPECT_EQ(valorDe(e.MREGIS, 11), Num(250));
    for (int k = 1; k <= 10; ++k) EXPECT_EQ(valorDe(e.MREGIS, k), Num(0)) << k;
    EXPECT_EQ(en(fila(18), 67, 11), "     250.00");
    EXPECT_EQ(en(fila(17), 67, 11), "       0.00");
}

TEST_F(ReduccionesTest, TaxNumberWithoutItsLetterIsCompletedAndConfirmed) {
    seccion("J3");
    resumen(pantallaJ3());
    int filaCursor = -1;
    // Right after the first Enter on the number the cursor is still there.
    fe_.onWait([&](HeadlessFrontend& f) {
        if (f.position() == 14) filaCursor = f.cursorRow() * 100 + f.cursorCol();
    });
    pasa(pantallaJ3(), 0, teclas({"HIJO", E, "12345678", E, E, "900", E, E}));
    EXPECT_EQ(filaCursor / 100, 5);
    EXPECT_GE(filaCursor % 100, 61);
    const NifRevisado nif = revisaNif(padRight("12345678", 10));
    ASSERT_EQ(nif.estado, NifRevisado::Estado::Corregido);
    EXPECT_EQ(texto(e.MREGIS).substr(45, 10), nif.valor);
    EXPECT_EQ(valorDe(e.MREGIS, 1), Num(900));
}

}  // namespace
