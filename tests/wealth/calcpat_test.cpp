// The wealth-tax calculation: the scales at their bracket starts, the base
// of whole returns cell by cell, the limit against income tax, deductions
// and bonuses, on tables in memory and on .DBF tables, and the call on
// the run's tables.
#include "wealth/calcpat.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "calc/fixture.h"
#include "calc/util.h"
#include "registros/renta14.h"
#include "kit/areas.h"
#include "kit/settings.h"
#include "platform/console.h"
#include "platform/headless.h"
#include "support/familia_actual.h"
#include "support/workdir.h"

namespace {

using namespace qdx;
using namespace qdx::test;

// A wealth item of declarant d.
Elemento& bien(Familia& f, int d, const char* clave, const char* valor, std::string texto = "X") {
    return f.t.addBien(f.num, d, clave, n(valor), std::move(texto));
}

// The wealth return of member d, both steps, as finishing and the viewer
// run it; the family's DECLAEXT is the caller's MDECLAEXT.
Patrimonio calcula(Familia& f, int d) {
    Patrimonio p;
    p.familia = f.actual();
    p.MDECLAR = std::to_string(d);
    const std::string ext = f.fam().text("DECLAEXT");
    f.actual_.MDECLAEXT = ext.empty() ? " " : ext;
    auto calculos = [&](CalcTables& t) {
        F_QDXCALPA(p, t, p.MDECLAR);
        F_PATINGRE(p, t, 3);
    };
    if (f.dbf) {
        TablasDbf td(f.t);
        calculos(td.tablas());
        f.listaFinal = td.lista().eof() ? 0 : static_cast<long>(td.lista().numeroRegistro());
        EXPECT_EQ(td.renta().orden(), 1);
    } else {
        calculos(f.t);
        f.listaFinal = f.t.listaActual();
    }
    return p;
}

// Every cell of A_LIQUIPAT against the listed values; all others 0.
void esperaCeldas(const Patrimonio& p, std::initializer_list<std::pair<int, const char*>> celdas) {
    Cells<Num, kCeldasPatrimonio> e;
    for (auto [k, s] : celdas) e[k] = n(s);
    for (int k = 1; k <= kCeldasPatrimonio; ++k) EXPECT_EQ(p.A_LIQUIPAT[k], e[k]) << "celda " << k;
}
void esperaClases(const Patrimonio& p, std::initializer_list<int> con) {
    Cells<int, kCeldasPatrimonio> e;
    for (int k : con) e[k] = 1;
    for (int k = 1; k <= kCeldasPatrimonio; ++k) EXPECT_EQ(p.A_CLAVE[k], e[k]) << "clase " << k;
}
void esperaPaginas(const Patrimonio& p, std::initializer_list<int> con) {
    Cells<int, kPaginasPatrimonio> e;
    for (int k : con) e[k] = 1;
    for (int k = 1; k <= kPaginasPatrimonio; ++k) EXPECT_EQ(p.A_PAGINAPA[k], e[k]) << "pagina " << k;
}

// ---------------------------------------------------------------- scales

// Each bracket as printed: its start, the stored quota up to it, its rate.
struct Tramo {
    int comunidad;
    const char* inicio;
    const char* cuota;
    const char* tipo;
};

const Tramo kEscalas[] = {
    // State (also every community without a scale of its own).
    {0, "0", "0", "0.20"}, {0, "167129.45", "334.26", "0.30"}, {0, "334252.88", "835.63", "0.50"},
    {0, "668499.75", "2506.86", "0.90"}, {0, "1336999.51", "8523.36", "1.30"},
    {0, "2673999.01", "25904.35", "1.70"}, {0, "5347998.03", "71362.33", "2.10"},
    {0, "10695996.06", "183670.29", "2.50"},
    {1, "0", "0", "0.24"}, {1, "167129.45", "401.11", "0.36"}, {1, "334252.88", "1002.75", "0.61"},
    {1, "668499.75", "3041.66", "1.09"}, {1, "1336999.51", "10328.31", "1.57"},
    {1, "2673999.01", "31319.20", "2.06"}, {1, "5347998.03", "86403.58", "2.54"},
    {1, "10695996.06", "222242.73", "3.03"},
    {3, "0", "0", "0.22"}, {3, "167129.45", "367.68", "0.33"}, {3, "334252.88", "919.19", "0.56"},
    {3, "668499.75", "2790.97", "1.02"}, {3, "1336999.51", "9609.67", "1.48"},
    {3, "2673999.01", "29397.26", "1.97"}, {3, "5347998.03", "82075.05", "2.48"},
    {3, "10695996.06", "214705.40", "3.00"},
    {4, "0", "0", "0.20"}, {4, "170472.04", "340.95", "0.30"}, {4, "340937.94", "852.34", "0.50"},
    {4, "681869.75", "2557.00", "0.90"}, {4, "1363739.51", "8693.83", "1.30"},
    {4, "2727479.00", "26422.44", "1.70"}, {4, "5454958.00", "72789.58", "2.10"},
    {4, "10909915.99", "187343.70", "2.50"},
    {9, "0", "0", "0.210"}, {9, "167129.45", "350.97", "0.315"}, {9, "334252.88", "877.41", "0.525"},
    {9, "668499.75", "2632.21", "0.945"}, {9, "1336999.51", "8949.54", "1.365"},
    {9, "2673999.01", "27199.58", "1.785"}, {9, "5347998.03", "74930.46", "2.205"},
    {9, "10695996.06", "192853.82", "2.750"},
    {10, "0", "0", "0.30"}, {10, "167129.45", "501.39", "0.45"}, {10, "334252.88", "1253.44", "0.75"},
    {10, "668499.75", "3760.30", "1.35"}, {10, "1336999.51", "12785.04", "1.95"},
    {10, "2673999.01", "38856.53", "2.55"}, {10, "5347998.03", "107043.51", "3.15"},
    {10, "10695996.06", "275505.45", "3.75"},
};

Patrimonio escala(int comunidad, const Num& base) {
    Patrimonio p;
    p.MBASLIQ = base;
    F_CUOPATRI(p, 1, comunidad);
    return p;
}

// At a bracket's start the quota is the stored one; one cent above, the
// same bracket with a rest of one cent; one cent below, the bracket before
// it, with its whole width less a cent as the rest.
TEST(Escalas, CadaTramoEnSuInicioYUnCentimoAlrededor) {
    const Num cent = n("0.01");
    for (size_t i = 0; i < std::size(kEscalas); ++i) {
        const Tramo& t = kEscalas[i];
        SCOPED_TRACE("comunidad " + std::to_string(t.comunidad) + " desde " + t.inicio);
        const Num inicio = n(t.inicio), cuota = n(t.cuota), tipo = n(t.tipo);
        Patrimonio p = escala(t.comunidad, inicio);
        EXPECT_EQ(p.MCUOINT, cuota);
        EXPECT_EQ(p.M_HASTACUO, cuota);
        EXPECT_EQ(p.M_RESTOBAS, Num());
        EXPECT_EQ(p.M_RESTOCOE, tipo);

        p = escala(t.comunidad, inicio + cent);
        EXPECT_EQ(p.M_HASTACUO, cuota);
        EXPECT_EQ(p.M_RESTOBAS, cent);
        EXPECT_EQ(p.M_RESTOCOE, tipo);
        EXPECT_EQ(p.MCUOINT, cuota + round2(cent * tipo / Num(100)));

        if (inicio.isZero()) continue;
        const Tramo& antes = kEscalas[i - 1];
        p = escala(t.comunidad, inicio - cent);
        EXPECT_EQ(p.M_HASTACUO, n(antes.cuota));
        EXPECT_EQ(p.M_RESTOBAS, inicio - cent - n(antes.inicio));
        EXPECT_EQ(p.M_RESTOCOE, n(antes.tipo));
    }
}

TEST(Escalas, LasDemasComunidadesTomanLaEstatal) {
    for (int c : {0, 2, 5, 6, 7, 8, 11, 12, 13, 16, 17}) {
        SCOPED_TRACE(c);
        EXPECT_EQ(escala(c, n("500000")).MCUOINT, n("1664.37"));
    }
}

struct CasoCuota {
    int comunidad;
    const char* base;
    const char* extranjero;
    const char* cuota;       // MCUOINT
    const char* hasta;       // M_HASTACUO
    const char* resto;       // M_RESTOBAS
    const char* cuotaResto;  // M_RESTOCUO
};

TEST(Escalas, CuotasTrabajadas) {
    const CasoCuota casos[] = {
        // Bracket 3 of the state scale.
        {0, "500000", "0", "1664.37", "835.63", "165747.12", "828.74"},
        // Exactly at a start: that bracket, nothing above it.
        {0, "167129.45", "0", "334.26", "334.26", "0", "0"},
        // Goods abroad: bracket of the whole 2,000,000; the ratio
        // 0.008571185 cut to 0.0085 applies to the net base alone.
        {0, "1000000", "1000000", "8500.00", "8523.36", "663000.49", "8619.01"},
        // Community 9's rates of three decimals: 0.315 %, not 0.32 %.
        {9, "250000", "0", "612.01", "350.97", "82870.55", "261.04"},
        {9, "1000000", "0", "5764.89", "2632.21", "331500.25", "3132.68"},
        {4, "830000.01", "0", "3890.17", "2557.00", "148130.26", "1333.17"},
        {0, "0", "0", "0", "0", "0", "0"},
    };
    for (const CasoCuota& c : casos) {
        SCOPED_TRACE(std::string(c.base) + " comunidad " + std::to_string(c.comunidad));
        Patrimonio p;
        p.MBASLIQ = n(c.base);
        p.MBIENEXTR = n(c.extranjero);
        EXPECT_TRUE(F_CUOPATRI(p, 1, c.comunidad));
        EXPECT_EQ(p.MCUOINT, n(c.cuota));
        EXPECT_EQ(p.M_HASTACUO, n(c.hasta));
        EXPECT_EQ(p.M_RESTOBAS, n(c.resto));
        EXPECT_EQ(p.M_RESTOCUO, n(c.cuotaResto));
    }
}

// Mode 2 writes the two scale lines of the viewer's liquidation page.
class Grabadora : public SalidaEscala {
public:
    std::vector<std::string> llamadas;
    void vispa(int salto, int lineas, int columna, const Num& valor) override {
        llamadas.push_back(std::to_string(salto) + "," + std::to_string(lineas) + "," + std::to_string(columna) + "," +
                           valor.toString(2));
    }
    void vispa(int salto, int lineas, int columna, std::string_view texto) override {
        llamadas.push_back(std::to_string(salto) + "," + std::to_string(lineas) + "," + std::to_string(columna) + ",\"" +
                           std::string(texto) + "\"");
    }
};

TEST(Escalas, Modo2EscribeLasLineasDeLaEscala) {
    Patrimonio p;
    p.MBASLIQ = n("250000");
    Grabadora g;
    F_CUOPATRI(p, 2, 9, &g);
    const std::vector<std::string> esperado = {"1,1,13,167129.45", "0,0,32,350.97", "1,1,13,82870.55",
                                               "0,0,27,\"0.32\"", "0,0,32,261.04"};
    EXPECT_EQ(g.llamadas, esperado);
    Grabadora nada;
    F_CUOPATRI(p, 1, 9, &nada);
    EXPECT_TRUE(nada.llamadas.empty());
}

// ---------------------------------------------------------------- whole returns

class Patrimonios : public testing::TestWithParam<bool> {};
INSTANTIATE_TEST_SUITE_P(Tablas, Patrimonios, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& i) { return i.param ? "Dbf" : "Memoria"; });

// Family 5 in community 4, a couple: a common main home and account, the
// declarant's shares, debts and exempt business assets, the spouse's
// dwelling and life insurance; records of no class and a bank account
// record count for nothing.
Familia pareja() {
    Familia f(5, 4);
    f.menudecla = "012";
    f.fam().set("CONYUCLA", "+").set("ELEDECLAR", "I");
    f.miembro(1).setNum("PATGENER", 50000).setNum("PATCUOTR", 12000);
    f.miembro(2).setNum("COMUNIDAD", 0);
    bien(f, 0, "A ", "400000", "PH");
    bien(f, 0, "D ", "100000.01");
    bien(f, 1, "F1", "1500000");
    bien(f, 1, "DE", "20000");
    bien(f, 1, "C3", "300000");
    bien(f, 1, "BA", "999");
    bien(f, 1, "  ", "5");
    f.elem(1, "A ", {{4, "1000"}});
    bien(f, 2, "A ", "120000", "PV");
    bien(f, 2, "G ", "10000");
    return f;
}

TEST_P(Patrimonios, ParejaConBienesComunesDeclarante) {
    Familia f = pareja();
    f.dbf = GetParam();
    Patrimonio p = calcula(f, 1);
    // Half the home (200,000.00, all exempt), half the account rounded
    // half away from zero.
    esperaCeldas(p, {{5, "300000"}, {6, "50000.01"}, {9, "1500000"}, {23, "20000"}});
    esperaClases(p, {1, 5, 6, 9, 23});
    esperaPaginas(p, {1, 2, 3, 4, 5, 8, 9, 10});
    EXPECT_EQ(p.MSUMVIVHAB, n("200000"));
    EXPECT_EQ(p.MSUMVIVEXE, n("200000"));
    EXPECT_EQ(p.MTOTBIE, n("1550000.01"));
    EXPECT_EQ(p.MBASIMP, n("1530000.01"));
    EXPECT_EQ(p.MDEDGEN, n("700000"));
    EXPECT_EQ(p.MBASLIQ, n("830000.01"));
    EXPECT_EQ(p.MCATALAN, 4);
    EXPECT_EQ(p.MCUOINT, n("3890.17"));
    EXPECT_EQ(p.MTIPMED, n("0.47"));
    EXPECT_EQ(p.MPARINT, n("3890.17"));
    EXPECT_EQ(p.MSUMCUO, n("15890.17"));
    EXPECT_EQ(p.MLIMIRP, n("30000"));
    EXPECT_EQ(p.MDEDEFE, Num());
    EXPECT_EQ(p.MDEDLIM, Num());
    EXPECT_EQ(p.MCUOEFE, n("3890.17"));
    EXPECT_EQ(p.MCUOING, n("3890.17"));
    EXPECT_EQ(p.MELEDECLAR, "I");
    EXPECT_EQ(p.MOBLDEC, "+");  // by the quota to pay, not by the goods
    EXPECT_EQ(f.listaFinal, f.t.buscaMiembro(f.regFam, f.num, 1));
}

TEST_P(Patrimonios, ParejaConBienesComunesConyuge) {
    Familia f = pareja();
    f.dbf = GetParam();
    Patrimonio p = calcula(f, 2);
    // The spouse never sees the declarant's own items.
    esperaCeldas(p, {{1, "120000"}, {6, "50000.01"}, {14, "10000"}});
    esperaClases(p, {1, 6, 14});
    esperaPaginas(p, {1, 2, 4, 6, 9, 10});
    EXPECT_EQ(p.MTOTBIE, n("180000.01"));
    EXPECT_EQ(p.MBASLIQ, Num());
    EXPECT_EQ(p.MCUOINT, Num());
    EXPECT_EQ(p.MCATALAN, 4);  // the spouse's 0 is the family's
    EXPECT_EQ(p.MCUOING, Num());
    EXPECT_EQ(p.MOBLDEC, "-");
    EXPECT_EQ(f.listaFinal, f.t.buscaMiembro(f.regFam, f.num, 2));
}

TEST_P(Patrimonios, SinConyugeNoSeLeenLosBienesComunes) {
    Familia f(6, 2);
    f.dbf = GetParam();
    bien(f, 0, "D ", "80000");
    bien(f, 1, "D ", "1000");
    Patrimonio p = calcula(f, 1);
    esperaCeldas(p, {{6, "1000"}});
}

// A child's record carries no community: the return takes the family's,
// with its scale, its exempt minimum and its bonus.
TEST_P(Patrimonios, HijoEnLaComunidad12) {
    Familia f(7, 12);
    f.dbf = GetParam();
    f.menudecla = "0123";
    f.miembro(3);
    bien(f, 3, "O ", "1000000");
    bien(f, 0, "O ", "5000000");  // the couple's, not the child's
    Patrimonio p = calcula(f, 3);
    esperaCeldas(p, {{22, "1000000"}});
    EXPECT_EQ(p.MCATALAN, 12);
    EXPECT_EQ(p.MBASLIQ, n("300000"));
    EXPECT_EQ(p.MCUOINT, n("732.87"));
    EXPECT_EQ(p.MCUOMIN, n("732.87"));
    EXPECT_EQ(p.MCUOBONIF, n("732.87"));
    EXPECT_EQ(p.MCUOING, Num());
    EXPECT_EQ(p.MOBLDEC, "-");
}

TEST_P(Patrimonios, HijoDiscapacitadoEnLaComunidad10) {
    Familia f(8, 10);
    f.dbf = GetParam();
    f.menudecla = "13";
    f.miembro(3).set("DECLADIS", "2");
    bien(f, 3, "O ", "1000000");
    Patrimonio p = calcula(f, 3);
    EXPECT_EQ(p.MCATALAN, 10);
    EXPECT_EQ(p.MDEDGEN, n("800000"));
    EXPECT_EQ(p.MBASLIQ, n("200000"));
    EXPECT_EQ(p.MCUOINT, n("649.31"));
    EXPECT_EQ(p.MCUOBONIF, Num());
    EXPECT_EQ(p.MCUOING, n("649.31"));  // income return unfinished: no limit
}

// The limit in the individual case: the state scale on 1,000,000.00 gives
// 5,490.36; 60 % of the income bases against the income quota and the
// wealth quota.
struct CasoLimite {
    const char* nombre;
    const char* eledeclar;
    const char* patgener;
    const char* dedefe;
    const char* cuoefe;
};

TEST_P(Patrimonios, LimiteIndividual) {
    const CasoLimite casos[] = {
        // 7,490.36 over a limit of 6,000.00: 1,490.36 off.
        {"exceso", "I", "10000", "1490.36", "4000.00"},
        // The excess reaches past 80 % of the quota: 20 % stays.
        {"tope", "S", "0", "4392.29", "1098.07"},
        // The limit covers the quotas.
        {"cubre", "0", "100000", "0", "5490.36"},
        // Income return unfinished: nothing off.
        {"sin terminar", " ", "0", "0", "5490.36"},
    };
    for (const CasoLimite& c : casos) {
        SCOPED_TRACE(c.nombre);
        Familia f(9, 2);
        f.dbf = GetParam();
        f.fam().set("ELEDECLAR", c.eledeclar);
        f.miembro(1).setNum("PATGENER", n(c.patgener)).setNum("PATCUOTR", 2000);
        bien(f, 1, "O ", "1700000");
        Patrimonio p = calcula(f, 1);
        EXPECT_EQ(p.MCUOINT, n("5490.36"));
        EXPECT_EQ(p.MTIPMED, n("0.55"));
        EXPECT_EQ(p.MDEDEFE, n(c.dedefe));
        EXPECT_EQ(p.MCUOEFE, n(c.cuoefe));
        EXPECT_EQ(p.MCUOING, n(c.cuoefe));
        EXPECT_EQ(p.MOBLDEC, "+");
    }
}

// The joint income return: the family's figures, the reduction shared
// out by the member's share of the family's full quota.
TEST_P(Patrimonios, LimiteConjunto) {
    Familia f(10, 2);
    f.dbf = GetParam();
    f.fam()
        .set("ELEDECLAR", "C")
        .setNum("PATCUOTR", 3000)
        .setNum("PATGENER", 10000)
        .setNum("BASEPAT", 2000000)
        .setNum("CUOTAPAT", 10000)
        .setNum("BASENO", 40000);
    f.miembro(1).setNum("BASENO", 60000).setNum("PATGENER", 999999).setNum("PATCUOTR", 1);
    bien(f, 1, "O ", "1700000");
    Patrimonio p = calcula(f, 1);
    EXPECT_EQ(p.MCUOINT, n("5490.36"));
    EXPECT_EQ(p.MBASENO, n("100000"));
    EXPECT_EQ(p.MPARINT, n("9500"));
    EXPECT_EQ(p.MSUMCUO, n("12500"));
    EXPECT_EQ(p.MLIMIRP, n("6000"));
    EXPECT_EQ(p.MDEDEXC, n("6500"));
    EXPECT_EQ(p.MDEDLIM, n("8000"));
    EXPECT_EQ(p.MDEDEFE, n("3568.73"));
    EXPECT_EQ(p.MCUOEFE, n("1921.63"));
    EXPECT_EQ(p.MCUOING, n("1921.63"));
    EXPECT_EQ(p.MELEDECLAR, "C");
    EXPECT_EQ(f.listaFinal, f.t.buscaMiembro(f.regFam, f.num, 1));
}

struct CasoDeduccion {
    const char* nombre;
    int comunidad;
    const char* cuoint;
    const char* declaext;
    std::vector<std::pair<const char*, const char*>> miembro;
    const char* dedext;
    const char* dedceu;
    const char* bonif;
    const char* cuoing;
};

// A net base of 1,000,000.00 (on the state scale 5,490.36, at an average
// rate of 0.55 %) and the income return unfinished, so that the limit
// takes nothing off.
TEST_P(Patrimonios, DeduccionesYBonificaciones) {
    const CasoDeduccion casos[] = {
        {"extranjero: 5000 contra 3000", 2, "5490.36", " ", {{"CUOTAEXT", "5000"}, {"BASEEXT", "545454.55"}}, "3000", "0", "0",
         "2490.36"},
        {"Ceuta hasta el 75 %", 2, "5490.36", " ", {{"BASECEU", "500000"}}, "0", "2058.89", "0", "3431.47"},
        {"comunidad 17, todo bonificado", 17, "5490.36", " ", {{"BIENVAL", "1700000"}}, "0", "0", "5489.81", "0.55"},
        // Community 3's own scale: 2,790.97 + 331,500.25 x 1.02 %.
        {"comunidad 3, mitad", 3, "6172.27", " ", {{"BIENCAT", "850000"}}, "0", "0", "3055.28", "3116.99"},
        {"no residente", 20, "5490.36", "1", {{"CUOTAEXT", "5000"}, {"BASEEXT", "545454.55"}, {"BASECEU", "500000"}}, "0", "0",
         "0", "5490.36"},
    };
    for (const CasoDeduccion& c : casos) {
        SCOPED_TRACE(c.nombre);
        Familia f(11, c.comunidad);
        f.dbf = GetParam();
        f.fam().set("DECLAEXT", c.declaext).set("ELEDECLAR", " ");
        MemTables::Registro& m = f.miembro(1);
        for (auto [campo, valor] : c.miembro) m.setNum(campo, n(valor));
        bien(f, 1, "O ", "1700000");
        Patrimonio p = calcula(f, 1);
        EXPECT_EQ(p.MCUOINT, n(c.cuoint));
        EXPECT_EQ(p.MDEDEXT, n(c.dedext));
        EXPECT_EQ(p.MDEDCEU, n(c.dedceu));
        EXPECT_EQ(p.MCUOBONIF, n(c.bonif));
        EXPECT_EQ(p.MCUOING, n(c.cuoing));
        EXPECT_EQ(p.MOBLDEC, "+");
    }
}

// Community 9: its scale, its exempt minimum of 500,000.00 and its bonus
// of 99 % of the share of the bonus goods.
TEST_P(Patrimonios, Comunidad9) {
    Familia f(12, 9);
    f.dbf = GetParam();
    f.fam().set("ELEDECLAR", " ");
    f.miembro(1).setNum("BIENCAT", 500000);
    bien(f, 1, "E1", "1500000");
    Patrimonio p = calcula(f, 1);
    esperaCeldas(p, {{7, "1500000"}});
    EXPECT_EQ(p.MDEDGEN, n("500000"));
    EXPECT_EQ(p.MCUOINT, n("5764.89"));
    EXPECT_EQ(p.MCUOBONIF, n("1902.41"));
    EXPECT_EQ(p.MCUOING, n("3862.48"));
}

// The Ceuta deduction cut to 75 % of the quota left after the limit.
TEST_P(Patrimonios, CeutaRecortadaTrasElLimite) {
    Familia f(13, 2);
    f.dbf = GetParam();
    f.fam().set("ELEDECLAR", "I");
    f.miembro(1).setNum("PATCUOTR", 2000).setNum("BASECEU", 500000);
    bien(f, 1, "O ", "1700000");
    Patrimonio p = calcula(f, 1);
    EXPECT_EQ(p.MPORCEU, n("2745.18"));
    EXPECT_EQ(p.MCUOEFE, n("1098.07"));
    EXPECT_EQ(p.MDEDCEU, n("823.55"));
    EXPECT_EQ(p.MCUOING, n("274.52"));
}

TEST_P(Patrimonios, DosViviendasHabitualesYObligacionPorLosBienes) {
    Familia f(14, 12);
    f.dbf = GetParam();
    bien(f, 1, "A ", "200000", "PH");
    bien(f, 1, "A ", "150000", "NH");
    bien(f, 1, "A ", "10000", "PL");
    bien(f, 1, "O ", "1840000");
    Patrimonio p = calcula(f, 1);
    esperaCeldas(p, {{1, "60000"}, {22, "1840000"}});
    EXPECT_EQ(p.MSUMVIVHAB, n("350000"));
    EXPECT_EQ(p.MSUMVIVEXE, n("300000"));
    // 1,900,000.00 of goods and 300,000.00 exempt: above 2,000,000.00,
    // obliged although community 12 leaves nothing to pay.
    EXPECT_EQ(p.MTOTBIE, n("1900000"));
    EXPECT_EQ(p.MCUOING, Num());
    EXPECT_EQ(p.MOBLDEC, "+");
}

TEST_P(Patrimonios, DeudasMayoresQueLosBienes) {
    Familia f(15, 2);
    f.dbf = GetParam();
    bien(f, 1, "D ", "1000");
    bien(f, 1, "DE", "5000.50");
    Patrimonio p = calcula(f, 1);
    EXPECT_EQ(p.MBASIMP, n("-4000.50"));
    EXPECT_EQ(p.MBASLIQ, Num());
    EXPECT_EQ(p.MCUOINT, Num());
    EXPECT_EQ(p.MTIPMED, Num());
    EXPECT_EQ(p.MCUOING, Num());
    EXPECT_EQ(p.MOBLDEC, "-");
}

// Exempt classes show their class and page but add nothing to the total;
// an item of value 0 still shows; records that are no class, and deleted
// items, count for nothing.
TEST_P(Patrimonios, ExentosValorCeroYRegistrosSinClase) {
    Familia f(16, 2);
    f.dbf = GetParam();
    bien(f, 1, "C3", "1000");
    bien(f, 1, "F5", "2000");
    bien(f, 1, "F6", "3000");
    bien(f, 1, "K ", "0");
    bien(f, 1, "FA", "4000");
    bien(f, 1, "FB", "5000");
    const long borrado = bien(f, 1, "N ", "6000").recno;
    f.t.borraElemento(borrado);
    Patrimonio p = calcula(f, 1);
    esperaCeldas(p, {{5, "1000"}, {13, "2000"}, {24, "3000"}});
    esperaClases(p, {5, 13, 18, 24});
    esperaPaginas(p, {1, 3, 6, 7, 9, 10});
    EXPECT_EQ(p.MTOTBIE, Num());
}

struct CasoMinimo {
    int comunidad;
    const char* declaext;
    const char* decladis;
    const char* minimo;
};

TEST_P(Patrimonios, MinimoExento) {
    const CasoMinimo casos[] = {
        {10, " ", "2", "800000"}, {10, " ", "3", "800000"}, {10, " ", " ", "700000"}, {10, "1", "2", "700000"},
        {9, " ", " ", "500000"},  {9, "+", " ", "700000"},  {9, "3", " ", "700000"},  {9, "2", " ", "500000"},
        {2, " ", "3", "700000"},  {20, " ", " ", "700000"},
    };
    for (const CasoMinimo& c : casos) {
        SCOPED_TRACE(std::to_string(c.comunidad) + " [" + c.declaext + "][" + c.decladis + "]");
        Familia f(17, c.comunidad);
        f.dbf = GetParam();
        f.fam().set("DECLAEXT", c.declaext);
        f.miembro(1).set("DECLADIS", c.decladis);
        bien(f, 1, "D ", "1");
        EXPECT_EQ(calcula(f, 1).MDEDGEN, n(c.minimo));
    }
}

// With several digits (the class menu's marks) the cells add up every
// digit's items.
TEST(Base, VariosDeclarantes) {
    Familia f = pareja();
    Patrimonio p;
    p.familia = f.actual();
    F_QDXCALPA(p, f.t, "12");
    esperaClases(p, {1, 5, 6, 9, 14, 23});
    EXPECT_EQ(p.A_LIQUIPAT[6], n("100000.02"));
    EXPECT_EQ(p.MSUMVIVHAB, n("400000"));
    EXPECT_EQ(f.t.listaActual(), f.t.buscaMiembro(f.regFam, f.num, 2));
}

// ---------------------------------------------------------------- the run's call

struct Carpeta : CarpetaConTablas {
    Carpeta() : CarpetaConTablas("calcpat") {}
};

TEST_F(Carpeta, CalculaPatrimonioSobreLasTablasDelPrograma) {
    Familia otra(4, 9);
    bien(otra, 1, "O ", "9000000");
    elige(otra);
    Familia f = pareja();
    f.fam().set("DECLAEXT", "3");
    elige(f);
    WorkArea& r = q.db.area(kAreaRenta14);
    r.orden(kOrdenPatrimonio);
    q.db.select(kAreaTexto);
    Patrimonio p;
    calculaPatrimonio(q, p, '1');
    const Patrimonio esperado = calcula(f, 1);
    for (int k = 1; k <= kCeldasPatrimonio; ++k) EXPECT_EQ(p.A_LIQUIPAT[k], esperado.A_LIQUIPAT[k]) << k;
    EXPECT_EQ(q.familia.MDECLAEXT, "3");
    EXPECT_EQ(p.MCUOINT, n("3890.17"));
    EXPECT_EQ(p.MCUOING, esperado.MCUOING);
    EXPECT_EQ(p.MCUOING, n("3890.17"));  // real obligation: nothing off
    EXPECT_EQ(r.orden(), kOrdenSeccion);
    EXPECT_EQ(q.db.current, kAreaLista);
    WorkArea& l = q.db.area(kAreaLista);
    EXPECT_EQ(l.getN("RENTANUM"), Num(5));
    EXPECT_EQ(l.getN("DECLANUM"), Num(1));

    Patrimonio base;
    basePatrimonio(q, base, "12");
    EXPECT_EQ(base.A_CLAVE[14], 1);
    EXPECT_EQ(l.getN("DECLANUM"), Num(2));
    EXPECT_THROW(calculaPatrimonio(q, p, '0'), std::invalid_argument);
}

// Finishing's second pass: the base and full quota put back between the
// steps, and the income figures it wrote into LISTA14, are what the limit
// works on.
TEST_F(Carpeta, EntrePasosLoQueLeeElLimite) {
    Familia f(9, 2);
    f.fam().set("ELEDECLAR", "I");
    f.miembro(1).setNum("PATCUOTR", 2000);
    bien(f, 1, "O ", "100");
    elige(f);
    Patrimonio p;
    calculaPatrimonio(q, p, '1', [this](Patrimonio& p) {
        p.MBASLIQ = n("1000000");
        p.MBASIMP = n("1700000");
        p.MCUOINT = n("5490.36");
        WorkArea& l = q.db.area(kAreaLista);
        ASSERT_TRUE(l.bloqueoRegistro());
        l.replace("PATGENER", n("10000"));
        l.unlock();
    });
    EXPECT_EQ(p.MPATGENER, n("10000"));
    EXPECT_EQ(p.MDEDEFE, n("1490.36"));
    EXPECT_EQ(p.MCUOING, n("4000.00"));
}

}  // namespace
