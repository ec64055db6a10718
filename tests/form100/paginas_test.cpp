// The form-100 page writers: every table writes its page's length; the
// fields that carry logic of their own, checked against values worked out
// by hand; every sheet of every page of the fixture declarations has its
// page's length, and their files match the golden files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "declaraciones.h"
#include "registros/cuentabanco.h"
#include "form100/escritor.h"
#include "form100/fichero.h"
#include "form100/paginas.h"
#include "form100/registro.h"
#include "platform/headless.h"
#include "platform/text.h"
#include "support/golden.h"

namespace {

using namespace qdx;
using qdxtest::familiaComunidad;
using qdxtest::Hoja;
using qdxtest::hojasDe;
using qdxtest::kCompensa;
using qdxtest::kCompleta;
using qdxtest::kConjunta;
using qdxtest::kHijo;

std::string codigo(int n) { return n < 10 ? std::to_string(n) + " " : std::to_string(n); }

TEST(TablasPaginas, EachTableWritesItsPagesLength) {
    for (int n = 2; n <= 19; ++n) EXPECT_EQ(anchoPagina(paginaRenta(n)), longitudPagina(codigo(n), 1)) << n;
    for (int c = 1; c <= 20; ++c) {
        const std::vector<int> g = grupoComunidad(c);
        if (g.empty()) continue;
        int ancho = 0;
        for (int k : g) ancho += anchoComunidad(k);
        EXPECT_EQ(ancho, longitudPagina("20", c)) << c;
    }
}

// ---- Fields checked by hand -------------------------------------------------

struct Paginas : qdxtest::Declaraciones {};

// A field of a page body: `desde` is its first position, counted from 1.
std::string campo(const std::string& cuerpo, int desde, int ancho) {
    return cuerpo.substr(static_cast<std::size_t>(desde - 1), static_cast<std::size_t>(ancho));
}

std::string importe(const char* cents) { return std::string(13 - std::string(cents).size(), '0') + cents; }

// The sheets of one page of a file.
std::vector<Hoja> pagina(const std::string& bytes, const std::string& codigo) {
    std::vector<Hoja> v;
    for (const Hoja& h : hojasDe(bytes))
        if (h.pagina == codigo) v.push_back(h);
    return v;
}

TEST_F(Paginas, EveryPageOfEveryFixtureHasItsLength) {
    for (const auto& [nombre, bytes] : ficheros()) {
        for (const Hoja& h : hojasDe(bytes)) {
            int largo = longitudPagina(h.pagina, 0);
            if (h.etiqueta == "01") largo = 1788;
            if (h.etiqueta == "02") largo = 1205;
            if (h.pagina == "20") largo = longitudPagina("20", h.etiqueta == "21" ? 1 : h.etiqueta == "22" ? 4
                                                               : h.etiqueta == "23" ? 8 : h.etiqueta == "24" ? 11 : 17);
            EXPECT_EQ(static_cast<int>(h.cuerpo.size()), largo)
                << nombre << " tag " << h.etiqueta << " sheet " << h.hoja;
        }
    }
}

// Real estate: block 1 on two sheets; the use codes of a property of
// field 5 = 3 without rent ("5") and of field 5 = 8 ("6"); a reference of
// "NO " blanked; a property tied to class C2 takes its reference from
// where that class keeps it.
TEST_F(Paginas, RealEstateSheetsUseCodesAndReferences) {
    const std::vector<Hoja> p3 = pagina(fichero(kCompleta, 1), "3 ");
    ASSERT_EQ(p3.size(), 2u);
    const auto ranura = [](const Hoja& h, int k, int desde, int ancho) {
        return campo(h.cuerpo, 2 + (k - 1) * 185 + desde, ancho);
    };
    EXPECT_EQ(campo(p3[0].cuerpo, 1, 2), "01");
    EXPECT_EQ(campo(p3[1].cuerpo, 1, 2), "00");
    EXPECT_EQ(ranura(p3[0], 1, 13, 1), "1");
    EXPECT_EQ(ranura(p3[0], 1, 15, 20), "1111111AA1111A0001AA");
    EXPECT_EQ(ranura(p3[0], 2, 13, 1), "4");
    EXPECT_EQ(ranura(p3[0], 3, 13, 1), "5");
    EXPECT_EQ(ranura(p3[0], 3, 15, 20), std::string(20, ' '));
    EXPECT_EQ(ranura(p3[1], 1, 13, 1), "1");  // field 5 = 4 with rent
    EXPECT_EQ(ranura(p3[1], 2, 13, 1), "6");
    EXPECT_EQ(ranura(p3[1], 2, 15, 20), "5555555EE5555E0001EE");
    EXPECT_EQ(ranura(p3[1], 3, 1, 1), "0");  // empty slot
    // Cells 101 and 103 on sheet 1 only.
    EXPECT_EQ(campo(p3[1].cuerpo, 2 + 3 * 185 + 1, 26), std::string(26, '0'));
    // Block 2: the landlord named by positions 23-42, marked "1".
    const int b2 = 2 + 3 * 185 + 29;
    EXPECT_EQ(campo(p3[0].cuerpo, b2 + 1, 1), "2");
    EXPECT_EQ(campo(p3[0].cuerpo, b2 + 2, 20), "ARRENDADOR SL       ");
    EXPECT_EQ(campo(p3[0].cuerpo, b2 + 49, 1), "1");
}

// Page 2: work income field 12 adding up to 620.00 is capped at 500.00,
// field 13 of 250.00 kept; the exempt dividends subtracted at most 1500.00.
TEST_F(Paginas, WorkIncomeCapsAndExemptDividends) {
    const std::vector<Hoja> p2 = pagina(fichero(kCompleta, 1), "2 ");
    ASSERT_EQ(p2.size(), 1u);
    EXPECT_EQ(campo(p2[0].cuerpo, 1 + 13, 13), importe("5000000"));  // fields 1 (5 x 10000) of all five
    EXPECT_EQ(campo(p2[0].cuerpo, 1 + 12 * 13, 13), importe("50000"));
    EXPECT_EQ(campo(p2[0].cuerpo, 1 + 13 * 13, 13), importe("25000"));
    EXPECT_EQ(campo(p2[0].cuerpo, 1 + 23 * 13, 13), importe("50000"));
}

// Modules: group 453 written "453" and two blanks, "0130" when the reduced
// yield falls short; the names of the modules of 419.3.
TEST_F(Paginas, ModulesEpigraphNamesAndShortfallCode) {
    const std::vector<Hoja> p5 = pagina(fichero(kCompleta, 1), "5 ");
    ASSERT_EQ(p5.size(), 1u);
    const std::string& b = p5[0].cuerpo;
    EXPECT_EQ(campo(b, 2, 5), "453  ");
    EXPECT_EQ(campo(b, 2 + 379, 4), "0130");
    EXPECT_EQ(campo(b, 2 + 491, 5), "419.3");
    EXPECT_EQ(campo(b, 2 + 491 + 7, 24), "PERS.ASALARIAD          ");
    EXPECT_EQ(campo(b, 2 + 491 + 7 + 88, 24), "SUPERF. LOCAL           ");
    EXPECT_EQ(campo(b, 2 + 491 + 7 + 132, 24), std::string(24, ' '));
    EXPECT_EQ(campo(b, 2 + 491 + 379, 4), "0000");
}

// Agrarian: the reduced coefficient on every line with income, blanks on
// a line without; indices 1.20, 1.00 and 0.90.
TEST_F(Paginas, AgrarianCoefficientsAndIndices) {
    const std::vector<Hoja> p6 = pagina(fichero(kCompleta, 1), "6 ");
    ASSERT_EQ(p6.size(), 1u);
    const std::string& b = p6[0].cuerpo;
    EXPECT_EQ(campo(b, 2 + 3, 11), "00000100000");
    EXPECT_EQ(campo(b, 2 + 14, 6), "0.320 ");
    EXPECT_EQ(campo(b, 2 + 20, 11), "00000032000");
    EXPECT_EQ(campo(b, 2 + 14 + 28, 6), "      ");
    EXPECT_EQ(campo(b, 2 + 14 + 56, 6), "0.320 ");
    EXPECT_EQ(campo(b, 2 + 20 + 56, 11), "00000016000");
    EXPECT_EQ(campo(b, 2 + 422, 12), "012000000090");
}

// Gains: the kind codes of "F3" elements of kind 2 (position 31 "1" gives
// 6 with field 27 and text written; "4" gives 2), the acquisition day
// -365 as 1 January 2013.
TEST_F(Paginas, GainsKindCodesAndDates) {
    const std::vector<Hoja> p8 = pagina(fichero(kCompleta, 1), "8 ");
    ASSERT_EQ(p8.size(), 1u);
    const int f3k2 = 2 + 17 * 13 + (3 * 36 + 26) + 3 + (3 * 86 + 26) + 3;
    const std::string& b = p8[0].cuerpo;
    EXPECT_EQ(campo(b, f3k2 + 1, 1), "2");
    EXPECT_EQ(campo(b, f3k2 + 2, 1), "6");
    EXPECT_EQ(campo(b, f3k2 + 3, 1), "1");
    EXPECT_EQ(campo(b, f3k2 + 4, 20), "1234567AB1234C0001XY");
    EXPECT_EQ(campo(b, f3k2 + 24, 16), "1104201401012013");
    EXPECT_EQ(campo(b, f3k2 + 183 + 2, 1), "2");
    EXPECT_EQ(campo(b, f3k2 + 183 + 4, 20), std::string(20, ' '));
}

// Double taxation: each sheet of page 10 carries its own items, so the
// third item reaches sheet 2.
TEST_F(Paginas, DoubleTaxationItemsOnEachSheet) {
    const std::vector<Hoja> p10 = pagina(fichero(kCompleta, 1), "10");
    ASSERT_EQ(p10.size(), 3u);  // seven "F4" elements of kind 3
    const int dc = 1 + 5 * 55 + 52 + 65;
    EXPECT_EQ(campo(p10[0].cuerpo, dc + 1, 6), "202203");
    EXPECT_EQ(campo(p10[1].cuerpo, dc + 1, 6), "204000");
    EXPECT_EQ(campo(p10[2].cuerpo, dc + 1, 6), "000000");
    // Page 9 takes the sheets of the "F4" lists too, with empty lists.
    EXPECT_EQ(pagina(fichero(kCompleta, 1), "9 ").size(), 3u);
}

// Pages with cells set by hand: the liquidation as the test leaves it.
struct PaginasCeldas : Paginas {
    PaginasCeldas() {
        calc.A_LIQUI.ceros();
        calc.A_PAGINA.ceros();
        calc.A_PAGINA[1] = 1;
    }
    std::string hoja(int familia, int digito, int pag, const std::string& cod) {
        calc.A_PAGINA[pag] = 1;
        const std::vector<Hoja> v = pagina(sinCalcular(familia, digito), cod);
        return v.empty() ? std::string() : v[0].cuerpo;
    }
};

// Community 8: cell 90 = 500.00, fields 1-9 = 300.00, field 10 = 150.00,
// field 12 = 100.00: item 10 applied whole, item 12 gets 50.00: A = 50.00
// and D = 50.00; the date from the reference.
TEST_F(PaginasCeldas, CommunityEightCarryForward) {
    calc.A_LIQUI[LQ_DED_AUTONOMICAS] = Num(500);
    const std::string b = hoja(kCompleta, 1, 20, "20");
    ASSERT_EQ(b.size(), 734u);
    EXPECT_EQ(campo(b, 121, 8), "01032014");
    EXPECT_EQ(campo(b, 155, 13), importe("15000"));   // field 10
    EXPECT_EQ(campo(b, 168, 13), importe("15000"));   // A10
    EXPECT_EQ(campo(b, 329, 13), importe("5000"));    // A
    EXPECT_EQ(campo(b, 355, 13), importe("50000"));   // cell 90
    EXPECT_EQ(campo(b, 368, 13), importe("0"));       // D10
    EXPECT_EQ(campo(b, 394, 13), importe("5000"));    // D
    // Communities 9 and 10 of the group: zeros and blanks.
    EXPECT_EQ(campo(b, 407, 39), std::string(39, '0'));
}

// Works deductions: cell 65 is 10 % of its base, so the base shown is the
// whole base.
TEST_F(PaginasCeldas, WorksOfFieldSevenAtTenPercent) {
    calc.A_LIQUI[LQ_DED_OBRAS_10] = Num(150);
    const std::string b = hoja(kCompleta, 1, 17, "17");
    ASSERT_EQ(b.size(), 669u);
    EXPECT_EQ(campo(b, 293, 13), importe("15000"));   // O
    EXPECT_EQ(campo(b, 306, 13), importe("150000"));  // the base, 1500.00
    EXPECT_EQ(campo(b, 319, 13), importe("15000"));
    EXPECT_EQ(campo(b, 371, 13), importe("15000"));   // cell 65
}

// The payment document: R = 500.00 in two instalments with an account in a
// file for Internet filing; and the other cases of its table.
TEST_F(PaginasCeldas, PaymentDocumentCases) {
    struct Caso {
        const char* cuota;
        const char* fraccionar;
        bool cuenta;
        const char* esperado;  // fields 4 to 10, the account marked A or blank
    } casos[] = {
        {"500", "+", true, "01|0000000030000|3|01|0000000020000|0|0000000000000|A"},
        {"500", "-", false, "10|0000000050000|1|00|0000000000000|0|0000000000000|"},
        {"500", " ", false, "01|0000000030000|1|10|0000000000000|0|0000000000000|"},
        {"0", " ", true, "00|0000000000000|0|00|0000000000000|0|0000000000000|"},
        {"-250", "-", true, "00|0000000000000|0|00|0000000000000|2|0000000025000|"},
        {"-250", " ", true, "00|0000000000000|0|00|0000000000000|1|0000000025000|A"},
    };
    WorkArea& l = q.db.area(kAreaLista);
    l.orden(1);
    ASSERT_TRUE(l.busquedaClave(Num(kCompleta)));
    const std::uint32_t reg = l.numeroRegistro();
    for (const Caso& c : casos) {
        qdxtest::campos(l, reg + 1, {{"FRACCIONAR", c.fraccionar}});
        calc.A_LIQUI[LQ_CUOTA_DIFERENCIAL] = *Num::parse(c.cuota);
        WorkArea& r = q.db.area(kAreaRenta14);
        if (const std::uint32_t ba = buscaCuentaBanco(r, kCompleta, 1)) {
            r.go(ba);
            ASSERT_TRUE(r.bloqueoRegistro());
            r.replace("TEXTO", c.cuenta ? "2100041800020012345678" : "");
            r.unlock();
        }
        const std::string b = hoja(kCompleta, 1, 1, "D ");
        ASSERT_EQ(b.size(), 106u);
        EXPECT_EQ(campo(b, 1, 13), importe(std::string(c.cuota) == "0" ? "0" : std::string(c.cuota).starts_with('-')
                                                                                  ? "N000000025000"
                                                                                  : "50000"))
            << c.cuota;
        const std::string cuenta = campo(b, 73, 34);
        const std::string s = campo(b, 28, 2) + "|" + campo(b, 30, 13) + "|" + campo(b, 43, 1) + "|" +
                              campo(b, 44, 2) + "|" + campo(b, 46, 13) + "|" + campo(b, 59, 1) + "|" +
                              campo(b, 60, 13) + "|" + (cuenta == std::string(34, ' ') ? "" : "A");
        EXPECT_EQ(s, c.esperado) << c.cuota << " " << c.fraccionar;
        if (s.ends_with('A')) {
            EXPECT_EQ(cuenta, "ES2100041800020012345678" + std::string(10, ' '));
        }
    }
}

// Compensation between spouses: the declarant's 300.00 against the
// spouse's -500.00 leaves 0 to pay; against -100.00, 200.00.
TEST_F(PaginasCeldas, CompensationBetweenSpouses) {
    calc.A_LIQUI[LQ_CUOTA_DIFERENCIAL] = Num(300);
    std::string b = hoja(kCompensa, 1, 1, "D ");
    EXPECT_EQ(campo(b, 1, 14), importe("0") + "1");
    WorkArea& l = q.db.area(kAreaLista);
    l.orden(1);
    ASSERT_TRUE(l.busquedaClave(Num(kCompensa)));
    qdxtest::campos(l, l.numeroRegistro() + 2, {{"CUOTA", -100}});
    b = hoja(kCompensa, 1, 1, "D ");
    EXPECT_EQ(campo(b, 1, 14), importe("20000") + "1");
}

// Page 15's compensation fields: the declarant 300.00 and 0, 0, 0 with 34
// zeros; the spouse 0, 0, 300.00, -200.00 and the account.
TEST_F(PaginasCeldas, CompensationFieldsOfPageFifteen) {
    std::string b = hoja(kCompensa, 1, 15, "15");
    ASSERT_EQ(b.size(), 424u);
    EXPECT_EQ(campo(b, 26 * 13 + 1, 52), importe("30000") + importe("0") + importe("0") + importe("0"));
    EXPECT_EQ(campo(b, 30 * 13 + 1, 34), std::string(34, '0'));
    b = hoja(kCompensa, 2, 15, "15");
    EXPECT_EQ(campo(b, 26 * 13 + 1, 52), importe("0") + importe("0") + importe("30000") + "N000000020000");
    EXPECT_EQ(campo(b, 30 * 13 + 1, 34), "ES2100041800020055555555" + std::string(10, ' '));
}

// Tag 22: community 5's code at body position 323 is "1" in its own block
// (field 16 above 0 and a reference) and "0" in the block written for a
// return of community 6, never a blank.
TEST_F(PaginasCeldas, CommunityFiveCodeIsADigitInEveryBlock) {
    for (const auto& [comunidad, codigo] : {std::pair{5, "1"}, std::pair{6, "0"}}) {
        const std::string b = hoja(familiaComunidad(comunidad), 1, 20, "20");
        ASSERT_EQ(b.size(), 806u) << comunidad;
        EXPECT_EQ(campo(b, 104 + 219, 1), codigo) << comunidad;
    }
}

// Community 16: the dwelling's municipality code is a code, not an amount:
// the number its five characters read, in four digits; a longer one keeps
// its first four, and the file is written.
TEST_F(PaginasCeldas, MunicipalityCodeOfCommunitySixteen) {
    const int f = familiaComunidad(16);
    const std::string b = hoja(f, 1, 20, "20");
    ASSERT_EQ(b.size(), 569u);
    EXPECT_EQ(campo(b, 185 + 185 + 117 + 27, 4), "2079");
    struct Caso {
        const char* codigo;  // as typed at positions 31-35
        const char* campo;
    };
    for (const Caso& c : {Caso{"28079", "2807"}, Caso{"26001", "2600"}, Caso{"00123", "0123"}, Caso{"7", "0007"},
                          Caso{"ABCDE", "0000"}, Caso{"", "0000"}}) {
        WorkArea& r = q.db.area(kAreaRenta14);
        for (r.goTop(); !r.eof(); r.skip())
            if (r.getN("RENTANUM") == Num(f) && r.getC("APARTADO") == "DA") {
                ASSERT_TRUE(r.bloqueoRegistro());
                r.replace("TEXTO", qdxtest::texto({{1, "VIVIENDA RURAL"}, {31, c.codigo}}));
                r.unlock();
            }
        const std::string p = hoja(f, 1, 20, "20");
        ASSERT_EQ(p.size(), 569u) << c.codigo;
        EXPECT_EQ(campo(p, 185 + 185 + 117 + 27, 4), c.campo) << c.codigo;
    }
}

// Page 1: the joint couple's common dwelling at 100 percent gives 50.00
// to each; the kilometre number; the month of the signature date.
TEST_F(PaginasCeldas, PageOneDwellingsAddressAndSignature) {
    const std::vector<Hoja> p1 = pagina(sinCalcular(kConjunta, 0), "1 ");
    ASSERT_EQ(p1.size(), 2u);
    const std::string& b = p1[0].cuerpo;
    EXPECT_EQ(campo(b, 127, 8), "KM 00007");
    EXPECT_EQ(campo(b, 649, 12), "10500005000" + std::string("1"));
    EXPECT_EQ(campo(b, 661, 20), "7777777GG7777G0001GG");
    EXPECT_EQ(campo(b, 681, 32), "0" + std::string(11, '0') + std::string(20, ' '));
    EXPECT_EQ(campo(b, 1655, 16), "15JUNIO     2015");
    // Record 02: six children, one of them dead, and four ascendants.
    const std::string& r2 = p1[1].cuerpo;
    EXPECT_EQ(campo(r2, 1, 9), "60000001X");
    EXPECT_EQ(campo(r2, 817, 10), "0401072014");
    EXPECT_EQ(campo(r2, 947 + 58, 2), "12");  // living with the declarant, one other taxpayer
    EXPECT_EQ(campo(r2, 947 + 3 * 60, 9), "01000004Y");
    EXPECT_EQ(campo(r2, 1195, 1), "2");
}

// A street number is a code: seven digits keep their first five, and the
// file is written.
TEST_F(PaginasCeldas, LongStreetNumberKeepsItsFirstDigits) {
    WorkArea& l = q.db.area(kAreaLista);
    l.orden(1);
    ASSERT_TRUE(l.busquedaClave(Num(kConjunta)));
    qdxtest::campos(l, l.numeroRegistro(), {{"NUMERVIA", "1234567"}});
    const std::vector<Hoja> p1 = pagina(sinCalcular(kConjunta, 0), "1 ");
    ASSERT_EQ(p1.size(), 2u);
    EXPECT_EQ(campo(p1[0].cuerpo, 127, 8), "NUM12345");
}

// A child's own return: twelve empty person slots, four empty ascendants
// and 36 blanks for the children's tax numbers.
TEST_F(PaginasCeldas, ChildsReturnHasNoFamilyMembers) {
    const std::vector<Hoja> p1 = pagina(sinCalcular(kHijo, 3), "1 ");
    ASSERT_EQ(p1.size(), 2u);
    const std::string& r2 = p1[1].cuerpo;
    std::string vacias;
    for (int i = 0; i < 12; ++i) vacias += std::string(49, ' ') + std::string(17, '0') + "  ";
    EXPECT_EQ(campo(r2, 1, 816), vacias);
    EXPECT_EQ(campo(r2, 837, 36), std::string(36, ' '));
    std::string asc;
    for (int i = 0; i < 4; ++i) asc += std::string(49, ' ') + "000000000  ";
    EXPECT_EQ(campo(r2, 947, 240), asc);
}

// The files of the fixture declarations, byte for byte.
TEST_F(Paginas, FixtureFilesMatchTheirGoldenFiles) {
    for (const auto& [nombre, bytes] : ficheros())
        EXPECT_TRUE(qdxtest::matchesGolden(bytes, qdxtest::goldenPath("paginas/" + nombre))) << nombre;
}

}  // namespace
