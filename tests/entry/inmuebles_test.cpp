// Real estate over the element framework: the imputation and the rental's
// net income as tables, a new element's defaults as saved, the refused key
// values, the imputation window, and the screen's block.
#include "entry/inmuebles.h"

#include "framework_fixture.h"
#include "registros/clases.h"

namespace {

using namespace qdx;
using namespace qdx::test;

class InmueblesTest : public MarcoTest {
protected:
    void SetUp() override {
        MarcoTest::SetUp();
        seccion("B ");
    }
    const PantallaSeccion& p = pantallaInmuebles();
};

TEST(Inmuebles, ImputationByKey) {
    const struct {
        int clave;
        const char *valor, *parte, *dias, *resultado;
    } casos[] = {
        {2, "60000", "100", "365", "660"},
        {2, "60000", "100", "73", "132"},
        {3, "60000", "50", "365", "165"},
        {3, "60000", "100", "365", "330"},  // half of key 2's
        {1, "60000", "100", "365", "1200"},
        {1, "33333.33", "50", "100", "91.32"},  // 333.33 x 100 / 365, each step rounded
        {0, "60000", "100", "365", "0"},
    };
    for (const auto& c : casos)
        EXPECT_EQ(imputacionInmueble(c.clave, n(c.valor), n(c.parte), n(c.dias)), n(c.resultado))
            << c.clave << " " << c.valor << " " << c.parte << " " << c.dias;
}

TEST(Inmuebles, NetIncomeOfTheRental) {
    const struct {
        std::vector<std::pair<int, const char*>> importes;
        bool dejado17;
        const char *r12, *r11, *fila13, *fila16, *r15, *r19;
    } casos[] = {
        // The limited expenses stop at the income left after the first one.
        {{{9, "1000"}, {22, "300"}, {10, "900"}}, false, "700", "200", "1000", "0", "0", "0"},
        // A first expense above the income: nothing of [10] this year and the
        // net starts from 0, so other expenses make it negative.
        {{{9, "1000"}, {22, "1200"}, {10, "900"}, {13, "50"}}, false, "0", "900", "1000", "-50", "0", "-50"},
        // A minimum income lifts the net.
        {{{9, "200"}, {14, "500"}}, false, "0", "0", "0", "200", "300", "500"},
        // [18] is 40 % of [17] only when [17] is left.
        {{{9, "1000"}, {17, "1000"}}, true, "0", "0", "0", "1000", "0", "600"},
        {{{9, "1000"}, {17, "1000"}, {18, "7"}}, false, "0", "0", "0", "1000", "0", "993"},
    };
    for (const auto& c : casos) {
        std::vector<Num> a(kImportesInmuebles, Num(0));
        for (auto [k, x] : c.importes) a[static_cast<size_t>(k - 1)] = n(x);
        const NetoInmueble r = calculaInmueble(a, c.dejado17);
        EXPECT_EQ(a[11], n(c.r12));
        EXPECT_EQ(a[10], n(c.r11));
        EXPECT_EQ(r.fila13, n(c.fila13));
        EXPECT_EQ(r.fila16, n(c.fila16));
        EXPECT_EQ(a[14], n(c.r15));
        EXPECT_EQ(a[18], n(c.r19));
        EXPECT_EQ(r.fila21, a[0] + a[18]);
    }
}

// Keys of a new element without class: class prompt blank, reference,
// description, then every field left as it stands, and accept.
std::vector<int> nuevoSinClase(const char* referencia, const std::vector<int>& importe1 = {E}) {
    return teclas({E, referencia, E, "PISO CENTRO", E}) + repite(E, 6) + importe1 + repite(E, 10) + teclas({E});
}

TEST_F(InmueblesTest, NewElementIsSavedWithItsDefaults) {
    resumen(p);
    pasa(p, 0, nuevoSinClase("1234567AB1234N0001XY"));
    ASSERT_EQ(registrosVivos(), 1);
    const std::uint32_t rec = e.MREGIS;
    const struct {
        int k;
        int v;
    } casos[] = {{4, 100}, {23, 0}, {7, 1}, {21, 1}, {5, 0}, {6, 0}, {1, 0}, {2, 0}, {20, 100}, {3, 365}};
    for (const auto& c : casos) EXPECT_EQ(valorDe(rec, c.k), Num(c.v)) << "VALOR" << c.k;
    // Ownership letter "P", the reference at 3-22, the description at 23.
    const std::string t = texto(rec);
    EXPECT_EQ(t.substr(0, 22), "P 1234567AB1234N0001XY");
    EXPECT_EQ(t.substr(22, 11), "PISO CENTRO");
    EXPECT_EQ(referenciaCatastral("  ", t), "1234567AB1234N0001XY");
    renta().go(rec);
    EXPECT_EQ(renta().getC("CLAVE"), "  ");
}

TEST_F(InmueblesTest, ImputationWindowFillsTheImputedIncome) {
    resumen(p);
    // Ins on [1]: value 60,000.00, part and days as they are, key 2.
    pasa(p, 0, nuevoSinClase("REF", teclas({key::Ins, "60000", E, E, E, "2", E, E})));
    ASSERT_EQ(registrosVivos(), 1);
    const std::uint32_t rec = e.MREGIS;
    EXPECT_EQ(valorDe(rec, 1), Num(660));
    EXPECT_EQ(valorDe(rec, 2), Num(2));
    renta().go(rec);
    EXPECT_EQ(renta().getN("VALOR"), Num(60000));
}

TEST_F(InmueblesTest, EscInTheImputationWindowComputesNothing) {
    resumen(p);
    pasa(p, 0, nuevoSinClase("REF", teclas({key::Ins, "60000", E, key::Esc, "5", E})));
    const std::uint32_t rec = e.MREGIS;
    EXPECT_EQ(valorDe(rec, 1), Num(5));
    EXPECT_EQ(valorDe(rec, 2), Num(0));
    renta().go(rec);
    EXPECT_EQ(renta().getN("VALOR"), Num(0));
}

TEST_F(InmueblesTest, KeysOutOfRangeKeepTheCursor) {
    const struct {
        int pasos;  // Enters after the description to reach the field
        const char* valor;
        int fila;
    } casos[] = {{2, "5", 8}, {3, "3", 8}, {4, "9", 9}, {5, "5", 10}, {2, "0", 8},
                 // Ownership and usufruct shares outside 0 to 100.
                 {0, "-5", 7}, {0, "250", 7}, {1, "-5", 7}, {1, "100.01", 7}};
    for (const auto& c : casos) {
        resumen(p);
        int filaCursor = -1;
        fe_.onWait([&](HeadlessFrontend& f) {
            if (f.position() + 1 == f.size()) filaCursor = f.cursorRow();
        });
        pasa(p, 0, teclas({E, "REF", E, E}) + repite(E, c.pasos) + teclas({c.valor, E, " ", key::Esc}));
        fe_.onWait({});
        EXPECT_EQ(filaCursor, c.fila) << c.valor;
        EXPECT_EQ(registrosVivos(), 0);
    }
}

TEST_F(InmueblesTest, LinkedToClassBTheElementIsRustic) {
    resumen(p);
    // Class B; ownership, reference, municipality, province, hectares,
    // value; accept the window, then the element.
    auto k = teclas({"B", E, "P", E, "41900A00100001", E, "CARMONA", E, "SEVILLA", E, E, E, "1000", E, E}) +
             repite(E, 7) + repite(E, 10) + teclas({E});
    pasa(p, 0, k);
    ASSERT_EQ(registrosVivos(), 1);
    const std::uint32_t rec = e.MREGIS;
    renta().go(rec);
    EXPECT_EQ(renta().getC("CLAVE"), "B ");
    EXPECT_EQ(renta().getN("VALOR"), Num(1000));
    EXPECT_EQ(valorDe(rec, 21), Num(2));
    EXPECT_EQ(referenciaCatastral("B ", texto(rec)), padRight("41900A00100001", 20));
    EXPECT_EQ(estadoFamilia("PATIMPRES"), "  ");
}

TEST_F(InmueblesTest, ScreenBlockLeavesEveryFieldBlank) {
    F_PANTA(q(), "B ");
    EXPECT_NE(fila(3).find(" RENDIMIENTOS DEL CAPITAL INMOBILIARIO "), std::string::npos);
    const struct {
        int fila, col, ancho;
    } campos[] = {{5, 11, 17}, {5, 18, 61}, {7, 23, 6},  {7, 41, 6},  {8, 56, 1},  {8, 77, 1},  {9, 56, 1},
                  {10, 56, 1}, {9, 63, 16}, {10, 63, 16}, {11, 67, 11}, {12, 51, 11}, {12, 67, 11}, {13, 27, 11},
                  {13, 44, 11}, {13, 67, 11}, {14, 44, 11}, {15, 67, 11}, {16, 67, 11}, {17, 67, 11}, {18, 44, 11},
                  {18, 67, 11}, {19, 44, 11}, {19, 67, 11}, {20, 67, 11}, {21, 67, 11}};
    for (const auto& c : campos)
        EXPECT_EQ(fila(c.fila).substr(static_cast<size_t>(c.col), static_cast<size_t>(c.ancho)),
                  std::string(static_cast<size_t>(c.ancho), ' '))
            << "row " << c.fila << " col " << c.col;
    // And every amount of the screen's table, as it stands there.
    for (const CampoImporte& f : p.campos.campos())
        EXPECT_EQ(trimRight(fila(f.fila).substr(static_cast<size_t>(f.col), f.mascara.size())), "") << "k " << f.k;
}

TEST_F(InmueblesTest, LinkedPropertyWithItsReferenceBlankedIsDeleted) {
    const Disposicion& a = *disposicionClase("A ");
    const std::uint32_t rec =
        elemento(1, uneTexto(a, {"P", "H", "9872023VH5797S0001WX", "C/ MAYOR 1"}), {{9, Num(1000)}}, "B ", "A ");
    resumen(p);
    // Revise; the letter A; ownership and use as they are, the reference
    // emptied, the rest accepted: the element is shown emptied, then
    // accepted and deleted.
    pasa(p, rec, teclas({"+", E, E, E}) + repite(key::Del, 20) + teclas({E, E, E, E, E}));
    EXPECT_TRUE(borrado(rec));
    EXPECT_EQ(registrosVivos(), 0);
    EXPECT_EQ(e.A_SUM[8], Num(0));
}

TEST_F(InmueblesTest, LinkedPropertyWithoutClassReferenceKeepsItsText) {
    // Class D (an account) holds no cadastral reference: nothing is deleted.
    const Disposicion& d = *disposicionClase("D ");
    const std::string t = uneTexto(d, {"BANCO", "ES00"});
    const std::uint32_t rec = elemento(1, t, {{7, Num(1)}, {9, Num(1000)}}, "B ", "D ");
    resumen(p);
    pasa(p, rec, teclas({"+", E, E, E, E, E}) + repite(E, 6) + teclas({key::PgDn, key::PgDn, key::PgDn, E}));
    EXPECT_FALSE(borrado(rec));
    EXPECT_EQ(texto(rec), t);
    EXPECT_EQ(valorDe(rec, 21), Num(1));
}

}  // namespace
