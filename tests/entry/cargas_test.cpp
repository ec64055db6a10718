// Section loaders: which elements a return takes, their shares and owner
// codes, sheets of slots with the summary, and the table left in order 1.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/headless.h"
#include "platform/text.h"
#include "kit/areas.h"
#include "kit/context.h"
#include "kit/settings.h"
#include "entry/cargas.h"
#include "registros/renta14.h"
#include "support/num.h"
#include "support/workdir.h"

namespace {

using namespace qdx;

constexpr int kFam = 12;

struct CargasTest : ::testing::Test {
    qdxtest::WorkDir dir{"cargas", true};
    HeadlessFrontend fe;
    Console con{fe};
    Qdx q{con, initialSettings()};
    Ranuras r;

    CargasTest() {
        abreTablas(q.db);
        q.familia.MNUMERO = kFam;
        q.familia.MMENUDECLA = "012";
    }
    // An element of the family: section, declarant, text, amounts 1.. in order.
    void el(const char* apartado, int declanum, const std::string& texto, std::vector<Num> v,
            int familia = kFam, const char* clave = "  ") {
        WorkArea& a = q.db.area(kAreaRenta14);
        ASSERT_TRUE(a.appendBlank());
        a.replace({{"RENTANUM", familia},
                   {"DECLANUM", declanum},
                   {"APARTADO", std::string(apartado)},
                   {"ELEMENTO", 1},
                   {"TEXTO", padRight(texto, 70)},
                   {"CLAVE", std::string(clave)}});
        for (std::size_t k = 0; k < v.size(); ++k) a.replace(campoValor(static_cast<int>(k) + 1), v[k]);
        a.unlock();
    }
    void enOrden1() { EXPECT_EQ(q.db.area(kAreaRenta14).orden(), kOrdenSeccion); }
};

using qdx::test::n;

// A common item of the couple in a spouse's own return, in the joint
// return and in a child's return.
TEST_F(CargasTest, CommonItemShareAndOwner) {
    el("C1", 0, "COMUN", {n("1000.00")});
    el("D4", 0, "MODULO", {n("1000"), 0, 0, 0, 0, 0, 0, n("80"), n("90"), n("100"), 0, 0, 0, 0, 0, 0, 0, n("18")});
    struct Caso {
        const char* decl;
        const char* modo;
        const char* duenno;
        const char* valor;
    } casos[] = {
        {"1", "2", "DECLAR", "500.00"}, {"2", "3", "DECLAR", "500.00"}, {"2", "6", "2", "500.00"},
        {"012", "2", "COMUN ", "1000.00"}, {"012", "7", "1", "1000.00"},
    };
    for (const Caso& c : casos) {
        r.MODOSALIDA = c.modo;
        F_VISULIN(q, r, c.decl, "C1", 1);
        EXPECT_EQ(r.A_DECLA[1], c.duenno) << c.decl << " " << c.modo;
        EXPECT_EQ(r.A_ELEM3[1], n(c.valor)) << c.decl;
        EXPECT_EQ(trimRight(r.A_TEXTO[1]), "COMUN");
        enOrden1();
    }
    // D4: fields 8-10 and 18 whole.
    r.MODOSALIDA = "2";
    F_IMPRLIN(q, r, "1", "D4", 2, "", "", 1);
    EXPECT_EQ(r.A_ELEM1[1], n("500"));
    EXPECT_EQ(r.A_ELEM1[8], n("80"));
    EXPECT_EQ(r.A_ELEM1[10], n("100"));
    EXPECT_EQ(r.A_ELEM1[18], n("18"));
    // A child's return never shows it.
    q.familia.MMENUDECLA = "0123";
    F_VISULIN(q, r, "3", "C1", 1);
    EXPECT_EQ(r.MLISTAELE, 0);
    EXPECT_EQ(r.A_TEXTO[1], std::string(60, ' '));
    EXPECT_TRUE(r.A_ELEM3[1].isZero());
    // Nor a declarant without a spouse in the family.
    q.familia.MMENUDECLA = "1";
    F_VISULIN(q, r, "1", "C1", 1);
    EXPECT_EQ(r.MLISTAELE, 0);
}

TEST_F(CargasTest, OwnerCodesOfEachMember) {
    q.familia.MMENUDECLA = "01234";
    for (int d : {0, 1, 2, 3, 4}) el("F2", d, "X" + std::to_string(d), {Num(d + 1)});
    struct Caso {
        const char* modo;
        std::vector<std::string> duennos;
    } casos[] = {{"2", {"COMUN ", "DECLAR", "CONYUG", "HIJO 1"}}, {"6", {"1", "2", "3", "4"}}};
    for (const Caso& c : casos) {
        r.MODOSALIDA = c.modo;
        F_VISULIN(q, r, "01234", "F2", 6);
        for (int k = 1; k <= 4; ++k) EXPECT_EQ(r.A_DECLA[k], c.duennos[static_cast<std::size_t>(k - 1)]) << c.modo;
        EXPECT_EQ(r.A_DECLA[5], c.modo[0] == '6' ? "5" : "HIJO 2");
    }
}

// Seven real-estate elements passing filter "1" in sheets of three.
TEST_F(CargasTest, SheetsOfRealEstate) {
    for (int i = 1; i <= 7; ++i) el("B ", 1, "CASA " + std::to_string(i), {Num(i * 100), 0, 0, 0, 1});
    el("B ", 1, "NO PASA", {Num(5000), 0, 0, 0, 7});  // field 5 = 7 fails filter "1"
    EXPECT_EQ(F_CONTAELE(q, r, "1", "B ", 3, "1"), 3);
    enOrden1();
    struct Caso {
        int hoja;
        std::vector<std::string> textos;
        int resto;  // A_ELEM9[1]
    } casos[] = {
        {1, {"CASA 1", "CASA 2", "CASA 3"}, 400 + 500 + 600 + 700},
        {2, {"CASA 4", "CASA 5", "CASA 6"}, 700},
        {3, {"CASA 7", "", ""}, 0},
    };
    for (const Caso& c : casos) {
        F_IMPRLIN(q, r, "1", "B ", 3, "1", "", c.hoja);
        for (int k = 1; k <= 3; ++k) EXPECT_EQ(trimRight(r.A_TEXTO[k]), c.textos[static_cast<std::size_t>(k - 1)]);
        EXPECT_EQ(r.A_ELEM9[1], Num(c.resto)) << c.hoja;
        EXPECT_EQ(r.A_REGIM[4], c.resto ? "00" : "  ");
        EXPECT_EQ(trimRight(r.A_TEXTO[4]), c.resto ? "RESUMEN DE RESTANTES" : "");
        EXPECT_EQ(r.A_DECLA[4], c.resto ? "RESUM." : "      ");
        enOrden1();
    }
    EXPECT_EQ(r.A_ELEM1[1], Num(700));
    EXPECT_TRUE(r.A_ELEM2[1].isZero());
    EXPECT_EQ(r.A_REGIM[2], "  ");
    EXPECT_EQ(F_CONTAELE(q, r, "1", "B ", 3, "2"), 0);
}

TEST_F(CargasTest, VisulinSummaries) {
    // C1 with one slot: the element's own text; two: the summary.
    el("C1", 1, "UNO", {Num(10), Num(1)});
    F_VISULIN(q, r, "1", "C1", 1);
    EXPECT_EQ(trimRight(r.A_TEXTO[1]), "UNO");
    EXPECT_EQ(r.A_ELEM3[1], Num(10));
    el("C1", 1, "DOS", {Num(20), Num(2)});
    F_VISULIN(q, r, "1", "C1", 1);
    EXPECT_EQ(trimRight(r.A_TEXTO[1]), "RESUMEN DE RESTANTES");
    EXPECT_EQ(r.A_DECLA[1], "RESUM.");
    EXPECT_EQ(r.A_REGIM[1], "00");
    EXPECT_EQ(r.A_ELEM3[1], Num(30));
    EXPECT_EQ(r.A_ELEM3[2], Num(3));

    // OD with 6 slots and 8 elements.
    for (int i = 1; i <= 8; ++i) el("OD", 1, "OD" + std::to_string(i), {Num(i)});
    F_VISULIN(q, r, "1", "OD", 6);
    for (int k = 1; k <= 5; ++k) EXPECT_EQ(r.elem(k)[1], Num(k));
    EXPECT_EQ(r.A_ELEM6[1], Num(6 + 7 + 8));
    EXPECT_EQ(trimRight(r.A_TEXTO[6]), "RESUMEN DE RESTANTES");

    // Work income with 5 elements in 4 slots.
    for (int i = 1; i <= 5; ++i) el("A ", 1, "EMPRESA" + std::to_string(i), {Num(i * 1000)});
    F_VISULIN(q, r, "1", "A ", 4);
    EXPECT_EQ(r.A_TEXTO[4], "RESUMEN DE RESTANTES" + std::string(11, ' ') + "RESUMEN DE RESTO" + std::string(13, ' '));
    EXPECT_EQ(r.A_ELEM6[1], Num(9000));
    EXPECT_EQ(r.A_ELEM3[1], Num(3000));
    enOrden1();
}

// "D" with "D1D2": all D1 before all D2, whatever their declarants, and
// no double-taxation item; the
// summary of a section that keeps slot s for its own element (E4).
TEST_F(CargasTest, OneLetterSectionAndSlotSummary) {
    el("D2", 1, "D2 DECL", {Num(1)});
    el("D1", 2, "D1 CONY", {Num(2)});
    el("D4", 1, "FUERA", {Num(4)});
    el("D1", 1, "D1 DECL", {Num(3)});
    el("D1", 1, "OTRA FAMILIA", {Num(99)}, kFam + 1);
    // Double-taxation items walk with "D" too, but are no activities.
    el("DC", 1, "DOBLE IMPOSICION", {Num(5)});
    F_IMPRLIN(q, r, "012", "D", 3, "D1D2", "", 1);
    EXPECT_EQ(trimRight(r.A_TEXTO[1]), "D1 DECL");
    EXPECT_EQ(trimRight(r.A_TEXTO[2]), "D1 CONY");
    EXPECT_EQ(trimRight(r.A_TEXTO[3]), "D2 DECL");
    EXPECT_EQ(r.MLISTAELE, 3);
    EXPECT_EQ(r.MAMBITO, " 12D");
    EXPECT_EQ(F_CONTAELE(q, r, "012", "D", 3, "D1D2"), 1);

    for (int i = 1; i <= 3; ++i) el("E4", 1, "E4 " + std::to_string(i), {Num(i)});
    F_IMPRLIN(q, r, "1", "E4", 2, "", "", 1);
    EXPECT_EQ(trimRight(r.A_TEXTO[1]), "E4 1");
    EXPECT_EQ(trimRight(r.A_TEXTO[2]), "RESUMEN DE RESTANTES");
    EXPECT_EQ(r.A_ELEM2[1], Num(2));
    EXPECT_EQ(r.A_ELEM3[1], Num(3));
    enOrden1();
}

TEST_F(CargasTest, Filters) {
    struct Caso {
        const char* apartado;
        std::string texto;
        std::vector<Num> v;
        const char* filtro;
        bool pasa;
    } casos[] = {
        {"F1", "", {0, 0, Num(5)}, "1", true},
        {"F1", "", {0, 0, Num(5)}, "2", false},
        {"F3", std::string(30, ' ') + "0", {}, "1", true},
        {"F4", "", {0, 0, 0, Num(1)}, "4", true},
        {"F4", "", {0, 0, 0, Num(1)}, "5", false},
        {"B ", "", {0, 0, 0, 0, Num(5)}, "3", true},
        {"B ", "", {0, 0, 0, 0, Num(6)}, "1", false},
    };
    int familia = 100;
    for (const Caso& c : casos) {
        q.familia.MNUMERO = ++familia;
        el(c.apartado, 1, c.texto, c.v, familia);
        EXPECT_EQ(F_CONTAELE(q, r, "1", c.apartado, 3, c.filtro), c.pasa ? 1 : 0)
            << c.apartado << " " << c.filtro;
    }
    // F3: position 31 "8" and field 19 at least 2 passes only filter "5".
    q.familia.MNUMERO = 200;
    std::vector<Num> v(19);
    v[18] = 2;
    el("F3", 1, std::string(30, ' ') + "8", v, 200);
    for (const char* f : {"1", "2", "3", "4"}) EXPECT_EQ(F_CONTAELE(q, r, "1", "F3", 3, f), 0) << f;
    EXPECT_EQ(F_CONTAELE(q, r, "1", "F3", 3, "5"), 1);
}

}  // namespace

// Each slot carries its element's wealth class, so that a reader of the
// slot can find sub-fields whose place depends on the class (a property's
// cadastral reference); empty and summary slots carry none.
TEST_F(CargasTest, SlotsCarryTheElementsClass) {
    for (const char* clave : {"B ", "C2", "  ", "A "}) {
        el("B ", 1, std::string("CASA ") + clave, {n("100"), 0, 0, 0, n("1")}, kFam, clave);
    }
    F_IMPRLIN(q, r, "1", "B ", 3, "1", "", 1);
    EXPECT_EQ(r.A_CLAVE[1], "B ");
    EXPECT_EQ(r.A_CLAVE[2], "C2");
    EXPECT_EQ(r.A_CLAVE[3], "  ");
    EXPECT_EQ(r.A_CLAVE[4], "  ");  // summary of the fourth
    F_IMPRLIN(q, r, "1", "B ", 3, "1", "", 2);
    EXPECT_EQ(r.A_CLAVE[1], "A ");
    EXPECT_EQ(r.A_CLAVE[2], "  ");
    F_VISULIN(q, r, "1", "B ", 3);
    EXPECT_EQ(r.A_CLAVE[1], "B ");
    EXPECT_EQ(r.A_CLAVE[2], "C2");
    EXPECT_EQ(r.A_CLAVE[3], "  ");  // the third and later summed
    F_VISULIN(q, r, "1", "C1", 1);
    EXPECT_EQ(r.A_CLAVE[1], "  ");
}
