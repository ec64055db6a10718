// Activities: the direct-estimation recalculation, the module computation
// over RENTABLA (units, indices, excess, the 5 %), the agrarian
// computation, and the screens of the four sections typed through.
#include "entry/actividades.h"

#include "framework_fixture.h"

namespace {

using namespace qdx;
using namespace qdx::test;

std::vector<Num> importes(std::initializer_list<std::pair<int, Num>> v) {
    std::vector<Num> a(kImportesActividad, Num(0));
    for (const auto& [k, x] : v) a[static_cast<std::size_t>(k - 1)] = x;
    return a;
}

TEST(CalculaDirecta, ProvisionReductionsAndNet) {
    struct Caso {
        const char* apartado;
        std::vector<Num> a;
        char clave, marca;
        int dejado;
        const char* provision;  // [21]
        const char* neto;       // [30]
        const char* red40;      // [26]
    } casos[] = {
        {"D2", importes({{1, 20000}, {5, 12000}}), '1', ' ', 0, "400", "7600", "0"},
        // Key 2 with the flag of position 58: 10 %.
        {"D2", importes({{1, 20000}, {5, 12000}}), '2', '+', 0, "800", "7200", "0"},
        {"D2", importes({{1, 20000}, {5, 12000}}), '2', ' ', 0, "400", "7600", "0"},
        // A first reduction takes the provision away and is subtracted.
        {"D2", importes({{1, 20000}, {5, 12000}, {24, 100}}), '1', ' ', 0, "0", "7900", "0"},
        // A loss: no provision, no reductions.
        {"D2", importes({{1, 1000}, {5, 3000}, {24, 100}, {29, 50}}), '1', ' ', 0, "0", "-2000", "0"},
        // The 40 % of [25] when [25] is left, subtracted from the net.
        {"D1", importes({{1, 5000}, {25, 1000}}), '1', ' ', 25, "0", "4600", "400"},
        // Not left: [26] as stored.
        {"D1", importes({{1, 5000}, {25, 1000}, {26, 10}}), '1', ' ', 0, "0", "4990", "10"},
        // Reductions above a positive net leave 0.
        {"D1", importes({{1, 5000}, {5, 4000}, {23, 600}, {29, 500}}), '1', ' ', 0, "0", "0", "0"},
        // [20] counts as an expense; [31] as an income.
        {"D1", importes({{31, 3000}, {20, 1000}}), '1', ' ', 0, "0", "2000", "0"},
    };
    for (Caso& c : casos) {
        SCOPED_TRACE(std::string(c.apartado) + " " + c.neto);
        CalculoDirecta r = calculaDirecta(c.a, c.apartado, c.clave, c.marca, c.dejado);
        EXPECT_EQ(c.a[20], n(c.provision));
        EXPECT_EQ(c.a[29], n(c.neto));
        EXPECT_EQ(c.a[25], n(c.red40));
        EXPECT_EQ(r.ingresos - r.gastos, r.diferencia);
    }
}

TEST(CalculaModulos, UnitsIndicesExcessAndTheFivePerCent) {
    const std::vector<Num> rend = {Num(1000), Num(500)};
    struct Caso {
        std::vector<Num> a;
        int dejado;
        Num exceso;
        const char* y22;
        const char* y21;
        bool excesoAplicado;
        const char* indiceNueva;
    } casos[] = {
        // Units 2 and 4: yields 2,000 and 2,000; all indices 1.
        {importes({{1, 2}, {2, 4}, {12, 2000}, {18, 1}, {8, 1}, {9, 1}, {10, 1}}), 1, Num(5000), "4000", "200", false, "1"},
        // Above the threshold with small-size index 1: 30 % of the excess.
        {importes({{1, 2}, {2, 4}, {12, 2000}, {18, 1}, {8, 1}, {9, 1}, {10, 1}}), 1, Num(3000), "4300", "215", true, "1"},
        // Small-size index below 1: no excess addition.
        {importes({{1, 2}, {2, 4}, {12, 2000}, {18, 1}, {8, n("0.9")}, {9, 1}, {10, 1}}), 1, Num(3000), "3600", "180", false, "1"},
        // Season index 0.80 with new-activity 0.90: the latter set to 1.
        {importes({{11, 4000}, {18, 1}, {8, 1}, {9, n("0.8")}, {10, n("0.9")}}), 11, Num(9000), "3200", "160", false, "1"},
        // New-activity index with season 1: applied.
        {importes({{11, 4000}, {18, 1}, {8, 1}, {9, 1}, {10, n("0.6")}}), 11, Num(9000), "2400", "120", false, "0.6"},
        // Amounts subtracted from the modules' yield.
        {importes({{11, 4000}, {19, 500}, {20, 500}, {18, 1}, {8, 1}, {9, 1}, {10, 1}}), 19, Num(9000), "3000", "150", false, "1"},
        // [22] typed over: only the 5 % follows.
        {importes({{11, 4000}, {22, 1000}, {18, 1}, {8, 1}, {9, 1}, {10, 1}}), 22, Num(9000), "1000", "50", false, "1"},
    };
    for (Caso& c : casos) {
        SCOPED_TRACE(c.y22);
        CalculoModulos r = calculaModulos(c.a, rend, c.exceso, c.dejado);
        EXPECT_EQ(c.a[21], n(c.y22));
        EXPECT_EQ(c.a[20], n(c.y21));
        EXPECT_EQ(r.exceso, c.excesoAplicado);
        EXPECT_EQ(c.a[9], n(c.indiceNueva));
    }
    // Leaving the units of module 1 sets its yield.
    std::vector<Num> a = importes({{1, n("2.5")}, {18, 1}, {8, 1}, {9, 1}, {10, 1}});
    calculaModulos(a, rend, Num(99999), 1);
    EXPECT_EQ(a[10], Num(2500));
    // Net: [22] - [21] - [31] - [23] + [27] - [26], then [24] when smaller.
    std::vector<Num> b = importes({{22, 10000}, {31, 100}, {23, 200}, {27, 300}, {25, 1000}, {24, 50}});
    calculaModulos(b, rend, Num(99999), 25);
    EXPECT_EQ(b[25], Num(400));
    // [21] is left as it was when the field left is [23] or beyond.
    EXPECT_EQ(b[29], n("9550"));  // 10000 - 0 - 100 - 200 + 300 - 400 - 50
    std::vector<Num> c = importes({{22, 100}, {24, 5000}});
    calculaModulos(c, rend, Num(99999), 24);
    EXPECT_EQ(c[29], Num(0));
}

TEST(CorrigeIndices, ForcedToTheirAllowedValues) {
    std::vector<Num> a = importes({{18, n("1.5")}, {8, 0}, {9, 0}, {10, n("0.85")}});
    corrigeIndicesModulos(a);
    EXPECT_EQ(a[17], Num(1));
    EXPECT_EQ(a[7], Num(1));
    EXPECT_EQ(a[8], Num(1));
    EXPECT_EQ(a[9], Num(1));
    std::vector<Num> b = importes({{18, n("0.5")}, {8, n("0.9")}, {9, n("0.8")}, {10, n("0.7")}});
    corrigeIndicesModulos(b);
    EXPECT_EQ(b[17], n("0.5"));
    EXPECT_EQ(b[9], n("0.7"));
    std::vector<Num> c = importes({{18, 0}});
    corrigeIndicesModulos(c);
    EXPECT_EQ(c[17], Num(1));
}

TEST(CalculaAgrario, YieldIndicesFivePerCentAndReductions) {
    std::vector<Num> coef(17, Num(0));
    coef[0] = n("0.26");
    coef[2] = n("0.37");
    // Income 10,000 in group 1, all indices 1: [18] = [20] = 2,600; [17] 130.
    std::vector<Num> a = importes({{1, 10000}});
    CalculoAgrario r = calculaAgrario(a, coef, Num(1), 1);
    EXPECT_EQ(a[17], Num(2600));
    EXPECT_EQ(a[19], Num(2600));
    EXPECT_EQ(a[16], Num(130));
    EXPECT_EQ(r.ingresos, Num(10000));
    EXPECT_EQ(r.productos[0], Num(2600));
    // Percentage 25 with [20] - [17] = 2,470: [29] = 617.50.
    a[22] = 25;
    calculaAgrario(a, coef, Num(1), 23);
    EXPECT_EQ(a[28], n("617.50"));
    EXPECT_EQ(a[29], n("1852.50"));
    // Each product rounded before the sum.
    std::vector<Num> b = importes({{1, n("0.03")}, {3, n("0.03")}});
    calculaAgrario(b, coef, Num(1), 3);
    EXPECT_EQ(b[17], n("0.02"));  // 0.0078 -> 0.01, 0.0111 -> 0.01
    // The indices multiply [18] - [21] - [24] - [19].
    std::vector<Num> c = importes({{1, 10000}, {24, 600}});
    calculaAgrario(c, coef, n("0.75") * n("0.9"), 1);
    EXPECT_EQ(c[19], n("1350"));  // 2000 x 0.675
    // An index left (its sub-field number): [20] follows, [18] is kept.
    std::vector<Num> d = importes({{1, 10000}, {18, 1000}});
    calculaAgrario(d, coef, n("0.5"), 5, true);
    EXPECT_EQ(d[17], Num(1000));
    EXPECT_EQ(d[19], Num(500));
    EXPECT_EQ(d[16], Num(25));
}

// Overwriting the yield after indices recomputes its 5 % reduction, so the
// saved reduction and net rest on the typed yield.
TEST(CalculaAgrario, YieldTypedOverRecomputesTheFivePerCent) {
    std::vector<Num> coef(17, Num(0));
    std::vector<Num> a = importes({{18, 2600}, {20, 2600}, {17, 130}});
    a[19] = 4000;
    calculaAgrario(a, coef, Num(1), 20);
    EXPECT_EQ(a[16], Num(200));
    EXPECT_EQ(a[29], Num(3800));
}

TEST(IndicesAgrarios, AllowedValues) {
    struct Caso { int sub; const char* v; bool ok; } casos[] = {
        {5, "1", true},     {5, "0.75", true},  {5, "0.9", false}, {6, "0.85", true}, {6, "0.7", false},
        {7, "0.90", true},  {8, "0.95", true},  {12, "0.80", true}, {9, "0.9", true}, {13, "0.8", true},
        {13, "0.75", false}, {10, "1", false},
    };
    for (const Caso& c : casos) EXPECT_EQ(indiceAgrarioValido(c.sub, n(c.v)), c.ok) << c.sub << " " << c.v;
    EXPECT_TRUE(indiceNuevaActividadValido(n("0.60")));
    EXPECT_FALSE(indiceNuevaActividadValido(n("0.50")));
}

// ---- The screens ------------------------------------------------------------

class ActividadTest : public MarcoTest {
protected:
    void seccion(const char* apartado) {
        MarcoTest::seccion(apartado);
        p = pantallaActividad(apartado);
        ASSERT_NE(p, nullptr);
    }
    void pasaD(std::uint32_t recno, const std::vector<int>& k) { pasaRutina(DATOSD, recno, k); }
    void resumenD() { resumenRutina(DATOSD); }
    const PantallaSeccion* p = nullptr;
};

TEST_F(ActividadTest, SimplifiedDirectEstimationTypedThrough) {
    seccion("D2");
    resumenD();
    auto k = teclas({"TIENDA", E, "1", E, E, E,                // texts
                     E, E, "20000", E, E, E, E,                // group 1
                     "12000", E}) + repite(E, 7) +             // expenses 1-8
             repite(E, 7) +                                    // expenses 9-15
             repite(E, 5) + teclas({E});                       // reductions, ¿ CORRECTO ?
    pasaD(0, k);
    ASSERT_EQ(registrosVivos(), 1);
    EXPECT_EQ(valorDe(e.MREGIS, 21), Num(400));
    EXPECT_EQ(valorDe(e.MREGIS, 30), Num(7600));
    EXPECT_EQ(texto(e.MREGIS).substr(59, 1), "1");
    EXPECT_EQ(en(fila(5), 11, 17), " RESUMEN DE TODOS");
    EXPECT_EQ(en(fila(15), 68, 11), "     400.00");
    EXPECT_EQ(en(fila(16), 68, 11), "   7,600.00");
}

TEST_F(ActividadTest, KeyOutsideOneToFiveKeepsTheCursor) {
    seccion("D1");
    resumenD();
    // Key 6 refused, then 3 taken; Esc leaves without saving.
    pasaD(0, teclas({"TALLER", E, "6", E, key::Backspace, "3", E, key::Esc}));
    EXPECT_EQ(registrosVivos(), 0);
}

class ModulosTest : public ActividadTest {
protected:
    void SetUp() override {
        ActividadTest::SetUp();
        seccion("D4");
    }
};

TEST_F(ModulosTest, ModuleElementComputedFromItsEpigraph) {
    resumenD();
    // 642.3 has five modules; units of module 1 = 1 (2,355.68 a unit).
    auto k = teclas({"CARNICERIA", E, "6423", E, E,  // texts
                     E,                                // [28]
                     "1", E}) + repite(E, 9) +         // module units and yields
             repite(E, 2) +                            // [19], [20]
             repite(E, 5) +                            // indices, [22]
             repite(E, 7) + teclas({E});               // last group, ¿ CORRECTO ?
    pasaD(0, k);
    ASSERT_EQ(registrosVivos(), 1);
    const std::uint32_t rec = e.MREGIS;
    EXPECT_EQ(valorDe(rec, 1), Num(1));
    EXPECT_EQ(valorDe(rec, 11), n("2355.68"));
    EXPECT_EQ(valorDe(rec, 22), n("2355.68"));
    EXPECT_EQ(valorDe(rec, 21), n("117.78"));
    EXPECT_EQ(valorDe(rec, 18), Num(1));
    EXPECT_EQ(valorDe(rec, 30), n("2237.90"));
}

// The modules an epigraph found belong to the entry that looked it up: a
// second entry in the same process (another station's) that looked up none
// computes its units with no yield, and the first keeps its own.
TEST_F(ModulosTest, EpigraphFoundStaysWithItsOwnEntry) {
    resumenD();
    auto k = teclas({"CARNICERIA", E, "6423", E, E, E, "1", E}) + repite(E, 9) + repite(E, 2) + repite(E, 5) +
             repite(E, 7) + teclas({E});
    pasaD(0, k);
    ASSERT_EQ(registrosVivos(), 1);
    ASSERT_EQ(e.A_ELEMENTO.size(), 31u);

    ContextoElemento otra;
    otra.MAPARTADO = e.MAPARTADO;
    otra.A_ELEMENTO.assign(e.A_ELEMENTO.size(), Num(0));
    otra.A_TEXTOELE = e.A_TEXTOELE;
    otra.importe(1) = 1;
    F_EMPRS1(q(), otra, 1);
    EXPECT_TRUE(otra.importe(11).isZero()) << otra.importe(11).str(12, 2);

    e.importe(1) = 2;
    F_EMPRS1(q(), e, 1);
    EXPECT_EQ(e.importe(11), n("4711.36"));
}

TEST_F(ModulosTest, EpigraphNotInTheTableIsReportedAndNotSaved) {
    resumenD();
    pasaD(0, teclas({"ACTIVIDAD", E, "9999", E, E, ' '}));
    EXPECT_EQ(registrosVivos(), 0);
    EXPECT_EQ(en(fila(5), 11, 8), " NINGUNO");
}

// A module element cannot be saved with a blank epigraph: the form
// writer relies on every saved epigraph having its row.
TEST_F(ModulosTest, BlankEpigraphRefusedUnlessDeleting) {
    resumenD();
    pasaD(0, teclas({"ACTIVIDAD", E, E, ' ', key::Esc}));
    EXPECT_EQ(registrosVivos(), 0);
    // An old element with a blank epigraph can still be deleted.
    const std::uint32_t rec = elemento(1, "VIEJA", {}, "D4");
    resumenD();
    pasaD(rec, teclas({"+", 25, E, E}));
    EXPECT_TRUE(borrado(rec));
}

}  // namespace

namespace {

class AgrariaTest : public ActividadTest {
protected:
    void SetUp() override {
        ActividadTest::SetUp();
        seccion("D5");
    }
};

TEST_F(AgrariaTest, AgrarianElementTypedThroughSavesItsIndicesAndYield) {
    resumenD();
    // Group 1 of the delivered table: coefficient 0.13.
    auto k = teclas({"FINCA", E, E, "1", E, E, E,      // texts, reduction
                     E, E, "10000", E}) + repite(E, 12) +  // [27], [28], incomes
             teclas({E, E, E}) +                        // [18]; [24], [19]
             repite(E, 7) +                             // indices
             repite(E, 7) + teclas({E});                // last group, ¿ CORRECTO ?
    pasaD(0, k);
    ASSERT_EQ(registrosVivos(), 1);
    const std::uint32_t rec = e.MREGIS;
    EXPECT_EQ(valorDe(rec, 18), Num(1300));
    EXPECT_EQ(valorDe(rec, 20), Num(1300));
    EXPECT_EQ(valorDe(rec, 17), Num(65));
    EXPECT_EQ(valorDe(rec, 30), Num(1235));
    // A blank index is saved as "1.00"; the class digit in position 28.
    const std::string t = texto(rec);
    for (int pos : {35, 39, 43, 47, 51, 20, 24}) EXPECT_EQ(t.substr(static_cast<size_t>(pos - 1), 4), "1.00") << pos;
    EXPECT_EQ(t.substr(27, 1), "1");
}

TEST_F(AgrariaTest, ModifiedCoefficientReplacesEveryCoefficient) {
    resumenD();
    auto k = teclas({"FINCA", E, E, "1", E, E, "+", E, "020", E,  // reduction "+", coefficient 0.20
                     E, E, "10000", E}) + repite(E, 12) +
             teclas({E, E, E}) + repite(E, 7) + repite(E, 7) + teclas({E});
    pasaD(0, k);
    ASSERT_EQ(registrosVivos(), 1);
    EXPECT_EQ(valorDe(e.MREGIS, 18), Num(2000));
    EXPECT_EQ(texto(e.MREGIS).substr(54, 4), "0.20");
}

}  // namespace
