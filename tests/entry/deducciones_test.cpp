// Other deductions ("OD"), double taxation and other data ("DC") and the
// community deductions ("DA") through their shared screen routine: the
// deductions computed beside their bases, the refused keys and codes, the
// dates written as texts, the fixed layout of "DC", each community's
// amounts and sums, and the summaries.
#include "entry/comunidades.h"
#include "entry/deducciones.h"

#include <set>

#include "framework_fixture.h"

namespace {

using namespace qdx;
using namespace qdx::test;

// Fixture for the OD, DC and DA tests, all run through the one routine DATOSOD; it also records
// where the cursor stands at a chosen key of a script.
class DeduccionesTest : public MarcoTest {
protected:
    // Sets the element context and paints the section's screen. Only the first character of declar
    // is used for the group key, so "2" gives declarant 2; for that case a list row of the family
    // with DECLANUM 2 is appended first.
    void seccion(const char* apartado, const char* declar = "1") {
        e.MAPARTADO = apartado;
        e.MDECLAR = declar;
        if (std::string(declar) == "2") {
            WorkArea& l = q().db.select(kAreaLista);
            EXPECT_TRUE(l.appendBlank());
            l.replace({{"RENTANUM", kFamilia}, {"DECLANUM", 2}});
            l.unlock();
        }
        e.MAMBITO = claveGrupo(kFamilia, declar[0] - '0', apartado);
        pantalla(apartado);
    }
    // The routine as the driver runs it.
    void resumenOD() { resumenRutina(DATOSOD); }
    // A recno of 0 makes the routine add a new element; a record number revises that element.
    void pasaOD(std::uint32_t recno, const std::vector<int>& k) { pasaRutina(DATOSOD, recno, k); }
    // Cursor (row * 100 + column) when the key at `indice` of the script
    // is about to be taken.
    int* cursorEn(std::size_t indice) {
        // The callback runs at each wait for a key and stores row * 100 + column when the script
        // position equals indice, so row 5, column 50 is kept as 550.
        fe_.onWait([this, indice](HeadlessFrontend& f) {
            if (f.position() == indice) cursor_ = f.cursorRow() * 100 + f.cursorCol();
        });
        return &cursor_;
    }
    // Stays -1 if the script never reaches the watched key.
    int cursor_ = -1;
};

// ---- OD --------------------------------------------------------------------

TEST_F(DeduccionesTest, EachBaseGivesItsDeductionAtItsRow) {
    // The deduction is stored 13 amounts after its base and painted at column 67, 11 wide, on the
    // given row: base 6 of 1000 gives 100.50 in amount 19, and 33.33 gives 3.35.
    struct Caso {
        int base;
        const char* importe;
        const char* deduccion;
        int fila;
    } casos[] = {
        {1, "100", "20", 8},       {2, "100", "15", 9},     {5, "1000", "200", 12},
        {6, "1000", "100.50", 13}, {6, "33.33", "3.35", 13}, {8, "10", "2", 15},
        {9, "100", "15", 17},      {11, "100", "30", 19},   {12, "0.02", "0.01", 20},
        {1, "99999", "19999.80", 8},  // above the hinted maximum: taken as typed
    };
    seccion("OD");
    // Thirty zero amounts leave room for base 12's deduction at amount 25.
    e.A_ELEMENTO.assign(30, Num(0));
    // All cases share one element, so bases set by earlier cases stay in it.
    for (const Caso& c : casos) {
        e.importe(c.base) = *Num::parse(c.importe);
        EXPECT_TRUE(F_OD(q(), e, c.base));
        EXPECT_EQ(e.importe(c.base + 13), *Num::parse(c.deduccion)) << "base " << c.base;
        EXPECT_EQ(en(fila(c.fila), 67, 11), importe(c.deduccion)) << "base " << c.base;
    }
}

TEST_F(DeduccionesTest, NewOdElementStoresBaseDeductionAndEmptyDates) {
    seccion("OD");
    resumenOD();
    // With no elements the summary names none.
    EXPECT_EQ(en(fila(5), 11, 8), " NINGUNO");
    // Description, kind, account, date (left empty), tax number, 30, 29,
    // bases 1-5, base 6, bases 7-12, 26, 27; then accept.
    auto k = teclas({"ALQUILER", E}) + repite(E, 6) + repite(E, 5) + teclas({"1000", E}) + repite(E, 6) +
             teclas({"50", E, "75", E, E});
    pasaOD(0, k);
    ASSERT_NE(e.MREGIS, 0u);
    const std::uint32_t rec = e.MREGIS;
    // Base 6 of 1000 was typed; amount 19 holds its computed deduction.
    EXPECT_EQ(valorDe(rec, 6), Num(1000));
    EXPECT_EQ(valorDe(rec, 19), *Num::parse("100.50"));
    EXPECT_EQ(valorDe(rec, 26), Num(50));
    EXPECT_EQ(valorDe(rec, 27), Num(75));
    const std::string t = texto(rec);
    EXPECT_EQ(t.substr(0, 12), "ALQUILER    ");
    // Offsets 12 and 50 of the text are the two date positions; left empty, each holds only the
    // separators.
    EXPECT_EQ(t.substr(12, 8), "  -  -  ");
    EXPECT_EQ(t.substr(50, 8), "  -  -  ");
    // The summary after the pass: base and deduction totals at their rows.
    EXPECT_EQ(en(fila(13), 51, 11), importe("1000"));
    EXPECT_EQ(en(fila(13), 67, 11), importe("100.50"));
    EXPECT_EQ(en(fila(21), 35, 11), importe("50"));
    EXPECT_EQ(en(fila(21), 67, 11), importe("75"));
}

TEST_F(DeduccionesTest, DateTypedIsWrittenIntoBothDatePositions) {
    seccion("OD");
    resumenOD();
    // "150314" typed in the date field is stored as "15-03-14" at offset 12; offset 50 stays
    // empty.
    auto k = teclas({"VIVIENDA", E, E, E, "150314", E}) + repite(E, 17) + teclas({E});
    pasaOD(0, k);
    const std::string t = texto(e.MREGIS);
    EXPECT_EQ(t.substr(12, 8), "15-03-14");
    EXPECT_EQ(t.substr(50, 8), "  -  -  ");
}

TEST_F(DeduccionesTest, KindTwoIsRefusedAndEscWritesNothing) {
    seccion("OD");
    resumenOD();
    int* c = cursorEn(3);  // "X", Enter, "2", Enter: the key after
    pasaOD(0, teclas({"X", E, "2", E, key::Esc}));
    // The cursor is still at row 5, column 50 when the last key is taken, so kind 2 was not
    // accepted; Esc then leaves with no record written.
    EXPECT_EQ(*c, 5 * 100 + 50);
    EXPECT_EQ(registrosVivos(), 0);
}

// Two elements give the "all" summary: base 2 totals 100 + 300 = 400 and amount 15 totals 15 + 45
// = 60.
TEST_F(DeduccionesTest, OdSummaryOfTwoElements) {
    seccion("OD");
    elemento(1, "UNO", {{2, Num(100)}, {15, Num(15)}}, "OD");
    elemento(2, "DOS", {{2, Num(300)}, {15, Num(45)}, {29, Num(50)}}, "OD");
    resumenOD();
    EXPECT_EQ(en(fila(5), 11, 17), " RESUMEN DE TODOS");
    EXPECT_EQ(en(fila(9), 51, 11), importe("400"));
    EXPECT_EQ(en(fila(9), 67, 11), importe("60"));
    // Amount 29 is set in only one element, yet no total is painted at its place.
    EXPECT_EQ(en(fila(6), 68, 6), std::string(6, ' ')) << "no total of the percentage";
}

// ---- DC --------------------------------------------------------------------

TEST_F(DeduccionesTest, DcAmountThirtyStandsAtRowTenColumn36) {
    seccion("DC");
    resumenOD();
    // Description, operations, amounts 1 2 3 4 24 25, amount 30, then 19 6 7
    // 8 20 21 22 23 9 11 15 13 14, the code, amount 26; accept.
    auto k = teclas({"DOBLE", E, E}) + repite(E, 6) + teclas({"500", E}) + repite(E, 13) + teclas({E, E, E});
    pasaOD(0, k);
    ASSERT_NE(e.MREGIS, 0u);
    EXPECT_EQ(valorDe(e.MREGIS, 30), Num(500));
    EXPECT_EQ(en(fila(10), 36, 11), importe("500"));
    // Restoring the saved entry screen and painting the summary again shows that the summary
    // itself puts amount 30 at row 10, column 36.
    q().con.screen.restore(e.MPANTAENTR);
    resumenOD();
    EXPECT_EQ(en(fila(10), 36, 11), importe("500"));
}

TEST_F(DeduccionesTest, DcCodeFiveIsRefusedBlankAccepted) {
    seccion("DC");
    resumenOD();
    // 2 texts + 20 amounts before the code: the code is the 23rd field.
    auto antes = teclas({"D", E, E}) + repite(E, 20);
    // The watched key is the Esc after "5" and Enter; a cursor still on the code field at row 21,
    // column 34 means code 5 was refused.
    int* c = cursorEn(antes.size() + 2);
    pasaOD(0, antes + teclas({"5", E, key::Esc}));
    EXPECT_EQ(*c, 21 * 100 + 34);
    EXPECT_EQ(registrosVivos(), 0);
    pasaOD(0, antes + teclas({E, E, E}));
    EXPECT_EQ(registrosVivos(), 1);
    // The code is stored at offset 32 of the text; a blank code is accepted and stays blank.
    EXPECT_EQ(texto(e.MREGIS)[32], ' ');
}

TEST_F(DeduccionesTest, DcAmountsWithoutFieldAreKeptOnEdit) {
    seccion("DC");
    std::vector<std::pair<int, Num>> sinCampo;
    // Each of these amounts gets k * 10 so a lost or moved value shows which one it was.
    for (int k : {5, 10, 12, 16, 17, 18, 27, 28, 29}) sinCampo.push_back({k, Num(k * 10)});
    sinCampo.push_back({1, Num(7)});
    const std::uint32_t rec = elemento(1, "GUARDADO", sinCampo, "DC");
    resumenOD();
    // Display, revise, change amount 1 and accept.
    pasaOD(rec, teclas({"+", E, E, "8", key::PgDn, E}));
    EXPECT_EQ(valorDe(rec, 1), Num(8));
    for (int k : {5, 10, 12, 16, 17, 18, 27, 28, 29}) EXPECT_EQ(valorDe(rec, k), Num(k * 10)) << "VALOR" << k;
}

// ---- DA --------------------------------------------------------------------

// Every community's amount table: the count the sums use, the amounts it
// enters, no two on one place, all within the rows of the screen.
TEST_F(DeduccionesTest, EachCommunityHasItsAmountTable) {
    // n is the count the sums use and campos the number of screen fields; they differ for
    // communities 5 and 6, where a field lies outside the sum, as community 6's amount 10.
    struct Caso {
        int comunidad, n, campos;
        std::vector<std::tuple<int, int, int>> muestras;  // k, row, col
    } casos[] = {
        {1, 15, 15, {{1, 7, 67}, {15, 21, 67}}},
        {2, 15, 15, {{8, 14, 67}}},
        {3, 13, 13, {{13, 19, 67}}},
        {4, 7, 7, {{7, 13, 67}}},
        {5, 16, 17, {{13, 19, 67}, {14, 20, 36}, {15, 20, 67}, {17, 21, 36}, {16, 21, 67}}},
        {6, 9, 10, {{8, 14, 67}, {10, 15, 36}, {9, 15, 67}}},
        {7, 15, 15, {{15, 21, 67}}},
        {8, 20, 20, {{3, 9, 36}, {10, 15, 67}, {11, 16, 36}, {15, 18, 36}, {14, 18, 67}, {20, 21, 67}}},
        {9, 11, 11, {{11, 17, 67}}},
        {10, 10, 10, {{10, 16, 67}}},
        {11, 11, 11, {{1, 7, 67}}},
        {12, 11, 11, {{11, 17, 67}}},
        {13, 8, 8, {{8, 14, 67}}},
        {16, 5, 5, {{5, 11, 67}}},
        {17, 25, 25, {{1, 7, 36}, {2, 7, 67}, {3, 8, 67}, {10, 13, 36}, {16, 17, 36}, {25, 21, 67}}},
        {14, 0, 0, {}}, {15, 0, 0, {}}, {18, 0, 0, {}}, {19, 0, 0, {}}, {20, 0, 0, {}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.comunidad);
        const Comunidad& com = comunidadDA(c.comunidad);
        EXPECT_EQ(com.n, c.n);
        const TablaImportes& t = pantallaDA(c.comunidad).campos;
        EXPECT_EQ(t.campos().size(), static_cast<size_t>(c.campos));
        // Each field must have its own row and column and its own amount number, with rows 7 to 21
        // and amounts 1 to 25.
        std::set<std::pair<int, int>> sitios;
        std::set<int> ks;
        for (const CampoImporte& f : t.campos()) {
            EXPECT_TRUE(sitios.insert({f.fila, f.col}).second) << "k " << f.k;
            EXPECT_TRUE(ks.insert(f.k).second) << "k " << f.k;
            EXPECT_GE(f.fila, 7);
            EXPECT_LE(f.fila, 21);
            EXPECT_GE(f.k, 1);
            EXPECT_LE(f.k, 25);
        }
        for (auto [k, row, col] : c.muestras) {
            const CampoImporte* f = t.campo(k);
            ASSERT_NE(f, nullptr) << "k " << k;
            EXPECT_EQ(std::make_pair(f->fila, f->col), std::make_pair(row, col)) << "k " << k;
        }
    }
}

// Community 4 has amounts 1 to 7 on rows 7 to 13, so its sum stands on row 14: 100 + 100 = 200.
TEST_F(DeduccionesTest, CommunityFourShowsItsSumUnderTheAmounts) {
    q().familia.MCOMUNIDAD = 4;
    seccion("DA");
    F_PANTACOM(q(), e);
    resumenOD();
    // Description, amounts 1 and 2 typed, 3 to 7 left; accept.
    pasaOD(0, teclas({"GUARDERIA", E, "100", E, "100", E}) + repite(E, 5) + teclas({E}));
    EXPECT_EQ(en(fila(14), 56, 10), "SUMA [568]");
    EXPECT_EQ(en(fila(14), 67, 11), importe("200"));
    EXPECT_EQ(valorDe(e.MREGIS, 2), Num(100));
}

// No row from 6 to 22 may carry a "SUMA" label for community 1.
TEST_F(DeduccionesTest, CommunityOneHasNoSumRow) {
    q().familia.MCOMUNIDAD = 1;
    seccion("DA");
    F_PANTACOM(q(), e);
    resumenOD();
    pasaOD(0, teclas({"NACIMIENTO", E, E, E, "100", E}) + repite(E, 14) + teclas({E}));
    for (int r = 6; r <= 22; ++r) EXPECT_EQ(fila(r).find("SUMA"), std::string::npos) << "row " << r;
    EXPECT_EQ(en(fila(7), 67, 11), importe("100"));
}

// Amount 1 is 10, amount 10 is 500 and amount 9 is 20, so the sum on row 16 is 10 + 20 = 30 and
// 500 appears on no total of row 15.
TEST_F(DeduccionesTest, CommunitySixStoresAmountTenOutsideTheSum) {
    q().familia.MCOMUNIDAD = 6;
    seccion("DA");
    F_PANTACOM(q(), e);
    resumenOD();
    // Description, landlord, builder, amounts 1-8, 10, 9; accept.
    pasaOD(0, teclas({"AUTOEMPLEO", E, E, E, "10", E}) + repite(E, 7) + teclas({"500", E, "20", E, E}));
    ASSERT_NE(e.MREGIS, 0u);
    EXPECT_EQ(valorDe(e.MREGIS, 10), Num(500));
    EXPECT_EQ(valorDe(e.MREGIS, 9), Num(20));
    EXPECT_EQ(en(fila(16), 56, 10), "SUMA [568]");
    EXPECT_EQ(en(fila(16), 67, 11), importe("30"));
    EXPECT_EQ(fila(15).find(importe("500")), std::string::npos) << "no total of amount 10";
    EXPECT_EQ(en(fila(15), 67, 11), importe("20"));
    // The routine's A_SUM array still holds the 500 at index 9.
    EXPECT_EQ(e.A_SUM[9], Num(500));
}

// The family is in community 4 but the spouse in 8, so the spouse's screen is built for community
// 8 and its header row names it.
TEST_F(DeduccionesTest, SpouseOfAnotherCommunityGetsItsFields) {
    q().familia.MCOMUNIDAD = 4;
    q().familia.MCONYUCOM = 8;
    seccion("DA", "2");
    EXPECT_EQ(comunidadDeclarante(q(), e), 8);
    F_PANTACOM(q(), e);
    EXPECT_NE(cp850ToUtf8(fila(6)).find("CASTILLA Y LEON"), std::string::npos);
    resumenOD();
    // Description, landlord, other NIF, the two dates, amounts 1 2 and 3.
    pasaOD(0, teclas({"VISADO", E, E, E, "010214", E, "020314", E, E, E, "300", E}) + repite(E, 17) + teclas({E}));
    ASSERT_NE(e.MREGIS, 0u);
    EXPECT_EQ(valorDe(e.MREGIS, 3), Num(300));
    // The two typed dates are written one after the other from offset 40: "01-02-14" then
    // "02-03-14".
    EXPECT_EQ(texto(e.MREGIS).substr(40, 20), "01-02-1402-03-14    ");
    EXPECT_EQ(en(fila(9), 36, 11), importe("300"));
    renta().go(e.MREGIS);
    // The new record belongs to the spouse, declarant 2.
    EXPECT_EQ(renta().getN("DECLANUM"), Num(2));
}

// Community 18 has no amount fields, so two texts and accept write a record and rows 7 to 21 stay
// blank.
TEST_F(DeduccionesTest, CommunityWithoutDeductionsHasOnlyTexts) {
    q().familia.MCOMUNIDAD = 18;
    seccion("DA");
    F_PANTACOM(q(), e);
    resumenOD();
    pasaOD(0, teclas({"SOLO TEXTO", E, E}));
    EXPECT_EQ(registrosVivos(), 1);
    for (int r = 7; r <= 21; ++r) EXPECT_EQ(trimRight(fila(r)), "") << "row " << r;
}

}  // namespace

namespace {

// The community lines leave every amount field of their community free,
// so that what the user types is not mixed with a line's words.
TEST_F(DeduccionesTest, CommunityLinesLeaveTheAmountFieldsFree) {
    // Rows 5 to 21 are cleared before each community's lines are painted, so only those lines can
    // fill a field's place.
    seccion("DA");
    for (const LineasComunidad& l : lineasComunidades()) {
        SCOPED_TRACE(l.comunidad);
        q().familia.MCOMUNIDAD = l.comunidad;
        q().con.screen.clear(5, 0, 21, 79);
        F_PANTACOM(q(), e);
        // The check spans one column before the field and its 11 columns, so a word touching the
        // field's left edge also fails.
        for (const CampoImporte& f : pantallaDA(l.comunidad).campos.campos())
            EXPECT_EQ(trimRight(en(fila(f.fila), f.col - 1, 12)), "") << "k " << f.k << " row " << f.fila;
    }
}

}  // namespace
