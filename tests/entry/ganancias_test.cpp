// Capital gains: the update coefficients by type and date, the years
// held, the years to 1994 and the abatement, the split at 20-01-2006, the
// recalculation of "F3" and "F2", and the "F3" screen with its dates.
#include "entry/ganancias.h"

#include "framework_fixture.h"

namespace {

using namespace qdx;
using namespace qdx::test;

Date f(int d, int m, int y) { return Date::fromYmd(y, m, d); }

TEST(Coeficientes, ByTypeAndAcquisitionDate) {
    struct Caso {
        int tipo;
        Date d, t;
        const char* coef;  // nullptr: not updated
    } casos[] = {
        {1, f(1, 6, 1990), f(10, 5, 2014), "1.5272"},
        {3, f(1, 6, 1990), f(10, 5, 2014), "1.3299"},
        {1, f(1, 1, 1970), f(10, 5, 2014), "2.3130"},
        {3, f(31, 12, 1983), f(10, 5, 2014), "1.3299"},
        {1, f(1, 1, 1984), f(10, 5, 2014), "2.1003"},
        // The last day of 1994 apart from the rest of the year.
        {3, f(30, 12, 1994), f(10, 5, 2014), "1.3299"},
        {3, f(31, 12, 1994), f(10, 5, 2014), "1.4050"},
        {1, f(30, 12, 1994), f(10, 5, 2014), "1.3978"},
        {1, f(31, 12, 1994), f(10, 5, 2014), "1.3978"},
        {3, f(15, 3, 2000), f(10, 5, 2014), "1.2560"},
        // 2013 for type 3: only when its day and month reach the transfer.
        {3, f(20, 6, 2013), f(10, 5, 2014), nullptr},
        {3, f(20, 6, 2013), f(25, 6, 2014), "1.0100"},
        {3, f(20, 6, 2013), f(20, 6, 2014), "1.0100"},
        {1, f(20, 6, 2013), f(10, 5, 2014), "1.0000"},
        // 29 February of a leap year against a transfer in a common year.
        {3, f(29, 2, 2012), f(28, 2, 2014), "1.0201"},
        {3, f(1, 1, 2014), f(10, 5, 2014), nullptr},
        {1, f(1, 1, 2014), f(10, 5, 2014), "1.0000"},
        {1, f(1, 1, 2015), f(10, 5, 2015), nullptr},
        // Other types are not updated; an empty date is no year.
        {2, f(1, 6, 1990), f(10, 5, 2014), nullptr},
        {0, f(1, 6, 1990), f(10, 5, 2014), nullptr},
        {3, Date(), f(10, 5, 2014), nullptr},
        {3, f(20, 6, 2013), Date(), nullptr},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::to_string(c.tipo) + " " + c.d.text4() + " " + c.t.text4());
        auto r = coeficienteActualizacion(c.tipo, c.d, c.t);
        if (!c.coef) {
            EXPECT_FALSE(r.has_value());
        } else {
            ASSERT_TRUE(r.has_value());
            EXPECT_EQ(*r, n(c.coef));
        }
    }
}

TEST(Anios, HeldAndToNineteenNinetyFour) {
    struct Caso {
        Date d, t;
        int tenencia, hasta1994;
    } casos[] = {
        {f(15, 3, 2000), f(10, 5, 2014), 15, 0},
        {f(10, 5, 2000), f(10, 5, 2014), 14, 0},
        {f(15, 3, 1990), f(20, 1, 2014), 24, 5},
        {f(31, 12, 1994), f(10, 5, 2014), 20, 0},
        {f(30, 12, 1994), f(10, 5, 2014), 20, 1},
        {f(1, 1, 1994), f(10, 5, 2014), 21, 1},
        // Acquisition on or after the transfer: one year.
        {f(10, 5, 2014), f(10, 5, 2014), 1, 0},
        {f(11, 5, 2014), f(10, 5, 2014), 1, 0},
        // 29 February counted after 28 February in a common year.
        {f(29, 2, 2012), f(28, 2, 2014), 2, 0},
        {f(29, 2, 2012), f(1, 3, 2014), 3, 0},
        {f(29, 2, 1992), f(1, 3, 2014), 23, 3},
        // An empty date never counts as year 0.
        {Date(), f(10, 5, 2014), 0, 0},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.d.text4() + " " + c.t.text4());
        EXPECT_EQ(aniosTenencia(c.d, c.t), c.tenencia);
        EXPECT_EQ(aniosHasta1994(c.d), c.hasta1994);
    }
}

TEST(Abatimiento, ByTypeAndYears) {
    struct Caso { int tipo; int anios; const char* abate; } casos[] = {
        {5, 5, "714.00"}, {7, 6, "856.80"}, {8, 7, "1000"}, {0, 3, "750"}, {6, 4, "1000"},
        {3, 8, "888.80"}, {4, 9, "1000"}, {1, 5, "0"},    {2, 10, "0"},  {5, 0, "0"},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(abatimiento(c.tipo, Num(1000), c.anios), n(c.abate)) << c.tipo << " " << c.anios;
}

// The amounts of an "F3" element: [1] transfer, [2] acquisition.
std::vector<Num> f3(Num transmision, Num adquisicion, Num patrimonio = 0) {
    std::vector<Num> a(kImportesGanancias, Num(0));
    a[0] = transmision;
    a[1] = adquisicion;
    a[27] = patrimonio;
    return a;
}

TEST(CalculaIncre, TransfersOfAssets) {
    // Type 3 bought 15-03-2000 for 100,000, sold 10-05-2014 for 150,000.
    std::vector<Num> a = f3(150000, 100000);
    ASSERT_TRUE(calculaIncre(a, "F3", 3, f(15, 3, 2000), f(10, 5, 2014), OrigenIncre::Fecha, 0, true));
    EXPECT_EQ(a[2], n("125600"));
    EXPECT_EQ(a[5], n("24400"));
    EXPECT_EQ(a[18], Num(15));
    EXPECT_EQ(a[19], Num(0));
    EXPECT_EQ(a[6], Num(0));
    EXPECT_EQ(a[7], n("24400"));
    EXPECT_EQ(a[12], n("24400"));
    EXPECT_EQ(a[14], n("24400"));
    EXPECT_EQ(a[16], Num(f(15, 3, 2000) - f(1, 1, 2014)));
    EXPECT_EQ(a[17], Num(129));

    // Type 5 bought 15-03-1990 for 10,000, sold 20-01-2014 for 30,000.
    std::vector<Num> b = f3(30000, 10000);
    ASSERT_TRUE(calculaIncre(b, "F3", 5, f(15, 3, 1990), f(20, 1, 2014), OrigenIncre::Fecha, 0, true));
    EXPECT_EQ(b[19], Num(5));
    const Num parte = round2(Num(20000) * Num(f(19, 1, 2006) - f(15, 3, 1990)) / Num(f(20, 1, 2014) - f(15, 3, 1990)));
    EXPECT_EQ(b[6], parte);
    EXPECT_EQ(b[7], Num(20000) - round2(parte * n("71.40") / Num(100)));

    // Type 0 with a 2005 wealth value below the transfer value.
    std::vector<Num> c = f3(30000, 10000, 25000);
    ASSERT_TRUE(calculaIncre(c, "F3", 0, f(15, 3, 1990), f(20, 1, 2014), OrigenIncre::Fecha, 0, true));
    EXPECT_EQ(c[6], Num(15000));

    // A loss: [5] takes it, the gain fields are zero.
    std::vector<Num> d = f3(80000, 100000);
    d[6] = 5;
    ASSERT_TRUE(calculaIncre(d, "F3", 7, f(15, 3, 2000), f(10, 5, 2014), OrigenIncre::Importe, 1, true));
    EXPECT_EQ(d[3], Num(20000));
    EXPECT_EQ(d[4], Num(20000));
    EXPECT_EQ(d[21], Num(20000));
    EXPECT_EQ(d[5], Num(0));
    EXPECT_EQ(d[6], Num(0));
    EXPECT_EQ(d[12], Num(0));

    // [7] typed above the gain is refused.
    std::vector<Num> g = f3(150000, 100000);
    calculaIncre(g, "F3", 7, f(15, 3, 2000), f(10, 5, 2014), OrigenIncre::Importe, 1, true);
    g[6] = g[5] + Num(1);
    EXPECT_FALSE(calculaIncre(g, "F3", 7, f(15, 3, 2000), f(10, 5, 2014), OrigenIncre::Importe, 7, true));
    g[6] = 0;
    g[7] = g[5] + Num(1);
    EXPECT_FALSE(calculaIncre(g, "F3", 7, f(15, 3, 2000), f(10, 5, 2014), OrigenIncre::Importe, 8, true));
    // Amounts subtracted from [8]; [13] follows [11] unless typed.
    g[7] = 40000;
    g[8] = 1000;
    g[22] = 500;
    ASSERT_TRUE(calculaIncre(g, "F3", 7, f(15, 3, 2000), f(10, 5, 2014), OrigenIncre::Importe, 9, true));
    EXPECT_EQ(g[10], n("38500"));
    EXPECT_EQ(g[12], n("38500"));
}

// An acquisition of 1980 with its date left empty would count as year 0
// and abate the whole gain: without a date nothing is abated.
TEST(CalculaIncre, EmptyAcquisitionDateAbatesNothing) {
    std::vector<Num> a = f3(30000, 10000);
    ASSERT_TRUE(calculaIncre(a, "F3", 5, Date(), f(20, 1, 2014), OrigenIncre::Importe, 1, true));
    EXPECT_EQ(a[19], Num(0));
    EXPECT_EQ(a[7], Num(20000));
}

TEST(CalculaIncre, SmallSumsOfF2) {
    std::vector<Num> a(kImportesGanancias, Num(0));
    a[12] = 500;  // [13]
    a[13] = 300;  // [14]
    a[9] = 100;   // [10]
    a[11] = 50;   // [12]
    a[15] = 900;  // [16]
    a[19] = 70;   // [20]
    a[20] = 30;   // [21]
    a[21] = 20;   // [22]
    ASSERT_TRUE(calculaIncre(a, "F2", -1, Date(), Date(), OrigenIncre::Importe, 13, true));
    EXPECT_EQ(a[14], Num(700));
    EXPECT_EQ(a[23], Num(0));
    EXPECT_EQ(a[22], Num(80));
}

class GananciasTest : public MarcoTest {
protected:
    void SetUp() override {
        MarcoTest::SetUp();
        seccion("F3");
    }
};

TEST_F(GananciasTest, TransferTypedThroughWithAnEmptyDateRefused) {
    const PantallaSeccion& p = *pantallaGanancias("F3");
    resumen(p);
    auto k = teclas({"PISO", E, "3", E, "1", E, E,          // description, type, location key, flag
                     25, E, ' ',                             // acquisition emptied (Ctrl+Y): refused
                     "150300", E, "100514", E,               // dates
                     E, E, "150000", E, "100000", E, E,      // [19], [28], [1], [2], [3]
                     E, E, E, E, E, E,                       // [7] ... [13]
                     E});                                    // ¿ CORRECTO ?
    pasa(p, 0, k);
    ASSERT_EQ(registrosVivos(), 1);
    const std::uint32_t rec = e.MREGIS;
    EXPECT_EQ(valorDe(rec, 3), n("125600"));
    EXPECT_EQ(valorDe(rec, 19), Num(15));
    EXPECT_EQ(valorDe(rec, 13), n("24400"));
    EXPECT_EQ(valorDe(rec, 27), Num(1));
    EXPECT_EQ(texto(rec).substr(30, 1), "3");
}

// The working dates of a capital gain belong to the entry that shows it: a
// second entry in the same process (another station's) has none of them,
// and the first keeps its own.
TEST_F(GananciasTest, WorkingDatesStayWithTheirOwnEntry) {
    const PantallaSeccion& p = *pantallaGanancias("F3");
    resumen(p);
    auto k = teclas({"PISO", E, "3", E, "1", E, E, "150300", E, "100514", E, E, E, "150000", E, "100000", E, E,
                     E, E, E, E, E, E, E});
    pasa(p, 0, k);
    ASSERT_EQ(registrosVivos(), 1);

    ContextoElemento otra;
    otra.MAPARTADO = e.MAPARTADO;
    otra.A_ELEMENTO.assign(e.A_ELEMENTO.size(), Num(0));
    otra.A_TEXTOELE = e.A_TEXTOELE;
    ASSERT_TRUE(F_INCRE(q(), otra, OrigenIncre::Fecha));
    EXPECT_TRUE(otra.importe(17).isZero());
    EXPECT_TRUE(otra.importe(19).isZero());

    ASSERT_TRUE(F_INCRE(q(), e, OrigenIncre::Fecha));
    EXPECT_EQ(e.importe(19), Num(15));
    EXPECT_EQ(e.importe(17), valorDe(e.MREGIS, 17));
}

}  // namespace
