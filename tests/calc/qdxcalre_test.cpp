// F_QDXCALRE: exempt dividends, the obligation tests, contribution limits,
// savings offsets, pages, the couple's common items and the position it
// leaves LISTA14 on.
#include <gtest/gtest.h>

#include "fixture.h"

using namespace qdx;
using namespace qdx::test;

namespace {

CalcContext soloAcumula(Familia& f, const std::string& digits, bool conjunta = false) {
    CalcContext c;
    c.familia = f.actual();
    c.MDECLAR = digits.substr(0, 1);
    c.MPOS = conjunta ? 2 : 1;
    c.MMAX = 1;
    F_QDXCALRE(c, f.t, digits);
    return c;
}

}  // namespace

TEST(Qdxcalre, DividendosExentosEntre0y1500) {
    struct Caso {
        const char* v16;
        const char* c9;
        const char* c10;
    } casos[] = {{"1600", "1500", "1500"}, {"1500", "1500", "1500"}, {"700", "700", "2300"}, {"-20", "0", "3000"}};
    for (const Caso& k : casos) {
        Familia f;
        f.elem(1, "C1", {{8, "3000"}, {16, k.v16}});
        CalcContext c = soloAcumula(f, "1");
        EXPECT_EQ(c.A_LIQUI[LQ_DIVID_EXENTOS], n(k.c9)) << k.v16;
        EXPECT_EQ(c.A_LIQUI[LQ_CAP_C1_INTEGRO], n(k.c10)) << k.v16;
        EXPECT_EQ(c.A_LIQUI[LQ_CAP_C1_NETO], n(k.c10)) << k.v16;
    }
}

TEST(Qdxcalre, ObligacionDeDeclarar) {
    struct Caso {
        const char* nombre;
        std::vector<std::pair<const char*, std::vector<std::pair<int, const char*>>>> elems;
        bool obliga;
        std::string texto = "X";
    } casos[] = {
        {"trabajo 22000.00", {{"A ", {{4, "22000"}}}}, false},
        {"trabajo 22000.01", {{"A ", {{4, "22000.01"}}}}, true},
        {"dos pagadores, 1500.00 del segundo", {{"A ", {{4, "10000"}}}, {"A ", {{4, "1500"}}}}, false},
        {"dos pagadores, 1500.01 del segundo", {{"A ", {{4, "10000"}}}, {"A ", {{4, "1500.01"}}}}, true},
        {"dos pagadores por debajo de 11200", {{"A ", {{4, "9000"}}}, {"A ", {{4, "2200"}}}}, false},
        {"pension por encima de 11200", {{"A ", {{4, "11200.01"}}}}, true, std::string(30, 'X') + "2"},
        {"inmuebles imputados 1000.01", {{"B ", {{1, "1000.01"}}}}, true},
        {"capital 1600.00", {{"C1", {{8, "1600"}}}}, false},
        {"capital 1600.01", {{"C1", {{8, "1600.01"}}}}, true},
        {"ganancia sin retencion pequena", {{"F2", {{24, "500"}}}}, false},
        {"ganancia y trabajo sobre 1000", {{"F2", {{24, "500"}}}, {"A ", {{4, "500.01"}}}}, true},
        {"profesional que no llega", {{"D1", {{1, "900"}}}}, false, std::string(59, 'X') + "3"},
        {"profesional sobre 1000", {{"D1", {{1, "1000.01"}}}}, true, std::string(59, 'X') + "3"},
    };
    for (const Caso& k : casos) {
        Familia f;
        for (const auto& [ap, v] : k.elems) {
            Elemento& e = f.elem(1, ap, {}, k.texto);
            for (auto [i, s] : v) e.set(i, n(s));
        }
        CalcContext c = soloAcumula(f, "1");
        EXPECT_EQ(c.MOBLDEC, k.obliga ? "+" : "-") << k.nombre;
    }
}

// Contribution limits: aged 50 (born 1964 or earlier) gives 12500.00 and
// half the work income; younger 10000.00 and 30 %.
TEST(Qdxcalre, LimitesDeAportaciones) {
    struct Caso {
        int nacido;
        const char* trabajo;
        const char* aporta;
        const char* dedu;
    } casos[] = {
        {1964, "40000", "20000", "12500"},
        {1965, "40000", "20000", "10000"},
        {1964, "10000", "20000", "5000"},
        {1965, "10000", "20000", "3000"},
        {0, "10000", "20000", "3000"},     // empty birth date: no age
    };
    for (const Caso& k : casos) {
        Familia f;
        if (k.nacido)
            f.miembro(1).setDate("DECLANAC", k.nacido, 12, 31);
        else
            f.miembro(1).set("DECLANAC", "        ");
        f.elem(1, "A ", {{4, k.trabajo}});
        f.elem(1, "J1", {{1, k.aporta}});
        CalcContext c = soloAcumula(f, "1");
        EXPECT_EQ(c.A_DEDU[1], n(k.dedu)) << k.nacido << " " << k.trabajo;
        EXPECT_EQ(c.A_LIQUI[LQ_RED_PLANES], n(k.dedu));
    }
}

TEST(Qdxcalre, SinElementosCuentaComoMayorDe50) {
    // Digit 2 has no A or J1 element: its limits are those of aged 50, and
    // only its activity income counts.
    Familia f;
    f.menudecla = "012";
    f.elem(2, "D1", {{30, "10000"}});
    CalcContext c = soloAcumula(f, "2");
    EXPECT_EQ(c.A_EMP[1], n("10000"));
    EXPECT_EQ(c.A_DEDU[1], Num());
}

// The declarant's net work income takes each amount of a common element
// at half, rounded by itself: V17+V18 as one amount, then V4, V5 and V6
// each, so five amounts of 0.01 give 0.01 + 3 x 0.01, not half of 0.05.
TEST(Qdxcalre, TrabajoNetoRedondeaCadaImporteDelElementoComun) {
    Familia f;
    f.menudecla = "012";
    f.fam().set("CONYUCLA", "+");
    f.miembro(1);
    f.miembro(2);
    f.elem(0, "A ", {{4, "0.01"}, {5, "0.01"}, {6, "0.01"}, {17, "0.01"}, {18, "0.01"}});
    CalcContext c = soloAcumula(f, "1");
    EXPECT_EQ(c.A_TRA_REG[1], n("0.04"));
    EXPECT_EQ(c.A_PLAN1[1], n("0.01"));
    EXPECT_EQ(c.A_PLAND[1], n("0.01"));
}

TEST(Qdxcalre, TrabajoNegativoAnulaReducciones) {
    Familia f;
    f.elem(1, "A ", {{4, "100"}, {10, "500"}});
    f.elem(1, "J1", {{1, "1000"}, {6, "3000"}});
    CalcContext c = soloAcumula(f, "1");
    EXPECT_EQ(c.A_DEDU[1], Num());
    EXPECT_EQ(c.A_PLAN6[1], Num());
    EXPECT_EQ(c.A_LIQUI[LQ_RED_PLAN6], Num());
}

TEST(Qdxcalre, CompensacionesDelAhorro) {
    Familia f;
    f.elem(1, "F4", {{2, "1000"}, {11, "300"}, {12, "900"}});
    CalcContext c = soloAcumula(f, "1");
    auto& L = c.A_LIQUI;
    EXPECT_EQ(L[LQ_SALDO_GAN_AHO], n("1000"));
    EXPECT_EQ(L[LQ_F4_V11], n("300"));
    EXPECT_EQ(L[LQ_COMP_AHO_187], n("700"));
    EXPECT_EQ(L[LQ_F4_V12], n("200"));
    EXPECT_EQ(L[LQ_COMP_AHO_190], Num());  // no capital income left to offset
    EXPECT_EQ(L[LQ_BASE_AHORRO], Num());
}

TEST(Qdxcalre, PerdidasDelAhorroContraCapital) {
    Familia f;
    // Capital income 800.00; losses of earlier years 500.00 ([186]) and a
    // savings loss balance of 300.00 limited into [184].
    f.elem(1, "C1", {{8, "800"}});
    f.elem(1, "F4", {{3, "300"}, {4, "300"}, {14, "500"}});
    CalcContext c = soloAcumula(f, "1");
    auto& L = c.A_LIQUI;
    EXPECT_EQ(L[LQ_SALDO_GAN_AHO], Num());
    EXPECT_EQ(L[LQ_GAN_NEG_AHO], n("300"));       // min(300, 600)
    EXPECT_EQ(L[LQ_COMP_AHO_188], n("500"));
    EXPECT_EQ(L[LQ_COMP_AHO_192], n("300"));
    EXPECT_EQ(L[LQ_BASE_AHORRO], Num());           // 800 - 500 - 300
}

TEST(Qdxcalre, SoloDeduccionAutonomicaDaLasPaginasFijasY20) {
    Familia f;
    f.elem(1, "DA", {{1, "100"}});
    CalcContext c = soloAcumula(f, "1");
    for (int p = 1; p <= 20; ++p)
        EXPECT_EQ(c.A_PAGINA[p], (p == 1 || (p >= 10 && p <= 15) || p == 20) ? 1 : 0) << p;
}

class Comunes : public testing::TestWithParam<bool> {};
INSTANTIATE_TEST_SUITE_P(Tablas, Comunes, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& i) { return i.param ? "Dbf" : "Memoria"; });

// A common item of 0.01 counts 0.01 in each spouse's return (0.005
// rounds away from zero) and 0.02 in the joint return.
TEST_P(Comunes, MitadParaCadaConyuge) {
    Familia f;
    f.dbf = GetParam();
    f.menudecla = "012";
    f.fam().set("CONYUCLA", "+");
    f.miembro(1);
    f.miembro(2);
    f.elem(0, "C2", {{8, "0.01"}});
    for (auto [d, esperado] : {std::pair{1, "0.01"}, std::pair{2, "0.01"}, std::pair{0, "0.02"}}) {
        CalcContext c = f.calcula(d);
        EXPECT_EQ(c.A_LIQUI[LQ_CAP_C2_INTEGRO], n(esperado)) << d;
        EXPECT_EQ(c.A_APARTADO[13], 1);
    }
}

TEST_P(Comunes, SinCeroInicialNoCuentan) {
    Familia f;
    f.dbf = GetParam();
    f.menudecla = "1";
    f.miembro(1);
    f.elem(0, "C2", {{8, "100"}});
    f.elem(1, "C2", {{8, "5"}});
    CalcContext c = f.calcula(1);
    EXPECT_EQ(c.A_LIQUI[LQ_CAP_C2_INTEGRO], n("5"));
}

TEST_P(Comunes, ElementosBorradosYSinApartadoNoCuentan) {
    Familia f;
    f.dbf = GetParam();
    f.miembro(1);
    f.elem(1, "C2", {{8, "5"}});
    long borrado = f.elem(1, "C2", {{8, "1000"}}).recno;
    f.t.borraElemento(borrado);
    f.elem(1, "  ", {{8, "7000"}});
    CalcContext c = f.calcula(1);
    EXPECT_EQ(c.A_LIQUI[LQ_CAP_C2_INTEGRO], n("5"));
}

TEST(Qdxcalre, SegundoCalculoSobrescribeElPrimero) {
    Familia f;
    f.menudecla = "012";
    f.miembro(1);
    f.miembro(2);
    f.elem(1, "A ", {{4, "30000"}});
    f.elem(2, "C2", {{8, "100"}});
    CalcContext c;
    f.calculaEn(c, 0);
    EXPECT_EQ(c.A_TRA_REG.size(), 2);
    EXPECT_EQ(c.A_APARTADO[1], 1);
    f.calculaEn(c, 2);
    EXPECT_EQ(c.A_TRA_REG.size(), 1);
    EXPECT_EQ(c.A_APARTADO[1], 0);
    EXPECT_EQ(c.A_LIQUI[LQ_TRAB_DINERARIOS], Num());
    EXPECT_EQ(c.A_LIQUI[LQ_CAP_C2_INTEGRO], n("100"));
    EXPECT_EQ(f.listaFinal, f.t.buscaMiembro(f.regFam, 1, 2));
}

// The group keys the walk leaves: after the accumulation the last run's
// (family in three characters, declarant digit, section), after the
// second step the last group's (family and digit).
TEST(Qdxcalre, ClaveDelUltimoGrupo) {
    struct Caso {
        int num;
        const char* grupo;
    };
    for (const Caso& k : {Caso{7, "  71"}, Caso{45, " 451"}, Caso{998, "9981"}, Caso{1000, "***1"}}) {
        Familia f(k.num);
        f.menudecla = "1";
        f.miembro(1);
        f.elem(1, "C2", {{8, "5"}});
        EXPECT_EQ(soloAcumula(f, "1").MAMBITO, std::string(k.grupo) + "C2") << k.num;
        EXPECT_EQ(f.calcula(1).MAMBITO, k.grupo) << k.num;
    }
}

// Tables in memory keep what a calculation read; a change between two
// calculations must show in the second.
TEST(Qdxcalre, TablasEnMemoriaRecogenLosCambios) {
    Familia f;
    f.menudecla = "1";
    f.miembro(1).setNum("BASEESP", 10);
    long uno = f.elem(1, "C2", {{8, "5"}}).recno;
    EXPECT_EQ(f.calcula(1).A_LIQUI[LQ_CAP_C2_INTEGRO], n("5"));
    f.elem(1, "C2", {{8, "7"}});
    EXPECT_EQ(f.calcula(1).A_LIQUI[LQ_CAP_C2_INTEGRO], n("12"));
    f.t.borraElemento(uno);
    EXPECT_EQ(f.calcula(1).A_LIQUI[LQ_CAP_C2_INTEGRO], n("7"));
    EXPECT_EQ(f.calcula(1).A_LIQUI[LQ_BASE_AHORRO], n("10"));
    // The member record now belongs to another digit.
    f.miembro(1).setNum("DECLANUM", 2);
    EXPECT_EQ(f.calcula(1).A_LIQUI[LQ_BASE_AHORRO], Num());
}
