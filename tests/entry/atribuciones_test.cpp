// Attributed income and imputations: the row nets of "D6", F_E3's three
// cases, and the screens of "D6" and "E2" typed through.
#include "entry/atribuciones.h"

#include "framework_fixture.h"

namespace {

using namespace qdx;
using namespace qdx::test;

TEST(NetoAtribucion, TheRowOfTheFieldLeft) {
    struct Caso { int k; int neto; const char* valor; } casos[] = {
        {2, 4, "3800"}, {3, 4, "3800"}, {5, 7, "-50.50"}, {6, 7, "-50.50"}, {9, 10, "0"}, {4, 0, nullptr}, {11, 0, nullptr},
    };
    for (const Caso& c : casos) {
        std::vector<Num> a(kImportesAtribucion, Num(0));
        a[1] = 5000;
        a[2] = 1200;
        a[4] = 100;
        a[5] = n("150.50");
        a[3] = 7;  // a typed net stays when no row field is left
        EXPECT_EQ(netoAtribucion(a, c.k), c.neto) << c.k;
        if (c.valor) EXPECT_EQ(a[static_cast<std::size_t>(c.neto - 1)], n(c.valor)) << c.k;
        else EXPECT_EQ(a[3], Num(7));
    }
}

TEST(CalculaE3, ThreeCases) {
    struct Caso { int caso; int a1, a2, a7, a8; int k; const char* valor; } casos[] = {
        {3, 1000, 900, 0, 0, 3, "135"},  // 15 % of 900 exceeds 100
        {3, 1000, 500, 0, 0, 3, "500"},
        {2, 1000, 1200, 0, 0, 3, "-200"},
        {1, 0, 0, 300, 200, 9, "500"},
    };
    for (const Caso& c : casos) {
        std::vector<Num> a(kImportesImputacion, Num(0));
        a[0] = c.a1;
        a[1] = c.a2;
        a[6] = c.a7;
        a[7] = c.a8;
        calculaE3(a, c.caso);
        EXPECT_EQ(a[static_cast<std::size_t>(c.k - 1)], n(c.valor)) << c.caso;
    }
}

class AtribucionTest : public MarcoTest {};

TEST_F(AtribucionTest, D6NetFollowsItsRowAndKeepsATypedNet) {
    seccion("D6");
    const PantallaSeccion& p = *pantallaAtribucion("D6");
    resumen(p);
    auto k = teclas({"COMUNIDAD BIENES", E, E,        // name, NIF
                     E, E, "50", E, "5000", E, "1200", E}) +  // [27], [28], [1], [2], [3]
             repite(E, 17) + teclas({E});                      // the rest, ¿ CORRECTO ?
    pasa(p, 0, k);
    ASSERT_EQ(registrosVivos(), 1);
    const std::uint32_t rec = e.MREGIS;
    EXPECT_EQ(valorDe(rec, 4), Num(3800));
    EXPECT_EQ(valorDe(rec, 1), Num(50));
    // Display, "+", then the net typed over: kept.
    resumen(p);
    pasa(p, rec, teclas({"+", E, E, E, E, E, E, E, "3000", E}) + repite(E, 16) + teclas({E}));
    EXPECT_EQ(valorDe(rec, 4), Num(3000));
}

TEST_F(AtribucionTest, E2KeyOutsideOneOrTwoRefusedAndItsElevenAlwaysFour) {
    seccion("E2");
    const PantallaSeccion& p = *pantallaAtribucion("E2");
    const std::uint32_t rec = elemento(1, "SOCIEDAD", {{11, Num(9)}, {10, Num(1)}}, "E2");
    resumen(p);
    // Display, "+": name, NIF; key 3 refused, then 2; amounts; [7].
    pasa(p, rec, teclas({"+", E, E, 25, "3", E, 25, "2", E, E, E, E, E, E, "100", E, E}));
    EXPECT_EQ(valorDe(rec, 10), Num(2));
    EXPECT_EQ(valorDe(rec, 11), Num(4));
    EXPECT_EQ(valorDe(rec, 7), Num(100));
    EXPECT_EQ(valorDe(rec, 9), Num(100));
}

TEST_F(AtribucionTest, E5RaisedToFifteenPerCentOfItsSecondAmount) {
    seccion("E5");
    const PantallaSeccion& p = *pantallaAtribucion("E5");
    resumen(p);
    // A blank class at the wealth link's prompt, then the element.
    pasa(p, 0, teclas({E, "ENTIDAD", E, "1000", E, "900", E, E, E}));
    ASSERT_EQ(registrosVivos(), 1);
    EXPECT_EQ(valorDe(e.MREGIS, 3), Num(135));
}

}  // namespace
