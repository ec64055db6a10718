// F_CALCUDED, second half: income-dependent deductions, donations, shared
// limits, pending deductions, the split between the quotas and the
// differential quota, on bases set straight into the cells.
#include "calc/minimos.h"

#include <gtest/gtest.h>

#include "fixture.h"

using namespace qdx;
using namespace qdx::test;

namespace {

// A return whose general base and taxable bases are `base`, with the
// personal minimum 5151.00 and no savings.
CalcContext contexto(const char* base, int comunidad = 9, bool conjunta = false) {
    CalcContext c;
    c.MCOMUNIDAD = comunidad;
    c.MPOS = conjunta ? 2 : 1;
    c.MMAX = 1;
    auto& L = c.A_LIQUI;
    L[LQ_BASE_GENERAL] = L[LQ_BASE_LIQ_GEN] = L[LQ_BASE_LIQ_GEN_NETA] = n(base);
    L[LQ_MIN_EST_GEN] = L[LQ_MIN_AUT_GEN] = n("5151");
    return c;
}

}  // namespace

TEST(Deducciones, ViviendaYObrasSegunLaRenta) {
    struct Caso {
        const char* x;
        int base;          // OD base
        const char* valor;
        Liq celda;
    } casos[] = {
        {"17707.20", 6, "10000", LQ_DED_VIVIENDA}, {"17707.20", 6, "5000", LQ_DED_VIVIENDA},
        {"20000", 6, "10000", LQ_DED_VIVIENDA},    {"20000", 6, "5000", LQ_DED_VIVIENDA},
        {"24107.20", 6, "10000", LQ_DED_VIVIENDA}, {"33007.20", 7, "5000", LQ_DED_OBRAS_10},
        {"43007.20", 7, "5000", LQ_DED_OBRAS_10},  {"53007.20", 7, "5000", LQ_DED_OBRAS_10},
        {"60000", 8, "10000", LQ_DED_OBRAS_20},    {"50000", 8, "10000", LQ_DED_OBRAS_20},
        {"71007.20", 8, "10000", LQ_DED_OBRAS_20},
    };
    const char* esperado[] = {"908.52", "502.50", "583.04", "502.50", "0", "400",
                              "200", "0", "825.54", "1350", "0"};
    for (size_t i = 0; i < std::size(casos); ++i) {
        CalcContext c = contexto(casos[i].x);
        c.A_OD_BASE[casos[i].base] = n(casos[i].valor);
        deduccionesYCuota(c);
        EXPECT_EQ(c.A_LIQUI[casos[i].celda], n(esperado[i])) << casos[i].x << " base " << casos[i].base;
    }
}

TEST(Deducciones, DonativosYPatrimonio) {
    struct Caso {
        const char* b9;
        const char* b10;
        const char* b11;
        const char* b12;
        const char* c62;
        const char* c67;
        const char* c68;
        const char* c115;
    } casos[] = {
        {"0", "1000", "2000", "1000", "0", "0", "450", "0"},      // 11 above 15 %: nothing left
        {"0", "1000", "500", "300", "0", "20", "150", "75"},      // R 500: 300 at 25 %, 200 at 10 %
        {"2000", "0", "0", "0", "150", "0", "0", "0"},            // 15 % of 10 % of 10000
        {"500", "0", "0", "0", "75", "0", "0", "0"},
    };
    for (const Caso& k : casos) {
        CalcContext c = contexto("10000");
        c.A_OD_BASE[9] = n(k.b9);
        c.A_OD_BASE[10] = n(k.b10);
        c.A_OD_BASE[11] = n(k.b11);
        c.A_OD_BASE[12] = n(k.b12);
        deduccionesYCuota(c);
        EXPECT_EQ(c.A_LIQUI[LQ_DED_OD9], n(k.c62));
        EXPECT_EQ(c.A_LIQUI[LQ_DED_OD10], n(k.c67));
        EXPECT_EQ(c.A_LIQUI[LQ_DED_OD11], n(k.c68));
        EXPECT_EQ(c.A_LIQUI[LQ_DED_OD12], n(k.c115));
    }
}

TEST(Deducciones, LimiteCompartidoDe9040) {
    CalcContext c = contexto("30000");
    for (int b : {2, 3, 4}) c.A_OD_BASE[b] = n("5000");
    c.A_OD_BASE[1] = n("20000");
    c.A_OD_BASE[5] = n("60000");
    deduccionesYCuota(c);
    auto& L = c.A_LIQUI;
    EXPECT_EQ(L[LQ_DED_OD2], n("750"));
    EXPECT_EQ(L[LQ_DED_OD3], n("606"));
    EXPECT_EQ(L[LQ_DED_OD4], Num());
    EXPECT_EQ(L[LQ_DED_OD1], n("2416"));   // 20 % of 12080
    EXPECT_EQ(L[LQ_DED_OD5], n("10000"));   // 20 % of 50000
}

// Base 30000 in community 9: full quota 6795.49, state share 3567.76,
// autonomous share 3227.73.
TEST(Deducciones, ReparteDeduccionesEntreLasCuotas) {
    CalcContext c = contexto("30000");
    c.A_OD_BASE[9] = n("1000");      // 150.00, half from each quota
    deduccionesYCuota(c);
    auto& L = c.A_LIQUI;
    EXPECT_EQ(L[LQ_CUOTA_INTEGRA], n("6795.49"));
    EXPECT_EQ(L[LQ_DED_COMPARTIDAS], n("150"));
    EXPECT_EQ(L[LQ_CUOTA_LIQ_EST], n("3492.76"));
    EXPECT_EQ(L[LQ_CUOTA_LIQ_AUT], n("3152.73"));
    EXPECT_EQ(L[LQ_CUOTA_LIQUIDA], n("6645.49"));
    EXPECT_EQ(L[LQ_CUOTA_RESULTANTE], n("6645.49"));
    EXPECT_EQ(L[LQ_CUOTA_DIFERENCIAL], n("6645.49"));
}

// A resident abroad has no autonomous quota: the shared deductions come
// off the state quota whole instead of losing their autonomous half.
TEST(Deducciones, NoResidenteDeduceTodoDeLaCuotaEstatal) {
    CalcContext c = contexto("30000", 20);
    c.A_OD_BASE[11] = n("1000");     // 300.00
    deduccionesYCuota(c);
    auto& L = c.A_LIQUI;
    EXPECT_EQ(L[LQ_CUOTA_INTEGRA], n("6795.49"));
    EXPECT_EQ(L[LQ_DED_COMPARTIDAS], n("300"));
    EXPECT_EQ(L[LQ_CUOTA_LIQ_EST], n("6495.49"));
    EXPECT_EQ(L[LQ_CUOTA_LIQ_AUT], Num());
    EXPECT_EQ(L[LQ_CUOTA_LIQUIDA], n("6495.49"));
    EXPECT_EQ(L[LQ_DED_AUTONOMICAS], Num());
}

TEST(Deducciones, Comunidad8RecortaSusDeduccionesALaCuotaAutonomica) {
    CalcContext c = contexto("30000", 8, true);
    c.A_OD_BASE[14] = n("5000");
    deduccionesYCuota(c);
    auto& L = c.A_LIQUI;
    EXPECT_EQ(L[LQ_DED_AUTONOMICAS], n("3227.73"));
    EXPECT_EQ(L[LQ_CUOTA_LIQ_AUT], Num());
    EXPECT_EQ(L[LQ_CUOTA_LIQUIDA], n("3567.76"));
    EXPECT_EQ(c.A_PAGINA[20], 1);
}

TEST(Deducciones, DeduccionesAutonomicasPorComunidad) {
    struct Caso {
        int comunidad;
        const char* total;
    } casos[] = {{16, "5"}, {4, "7"}, {13, "8"}, {6, "9"}, {10, "10"}, {12, "11"}, {3, "13"},
                 {7, "15"}, {5, "16"}, {8, "20"}, {17, "25"}, {18, "0"}, {20, "0"}};
    for (const Caso& k : casos) {
        CalcContext c = contexto("100000", k.comunidad);
        for (int i = 1; i <= 39; ++i) c.A_OD_BASE[i] = i >= 14 ? Num(1) : Num();
        c.A_OD_BASE[27] = Num(1000);  // never a community's cell
        deduccionesYCuota(c);
        EXPECT_EQ(c.A_LIQUI[LQ_DED_AUTONOMICAS], n(k.total)) << k.comunidad;
    }
}

TEST(Deducciones, PendientesDeAnosAnteriores) {
    CalcContext c = contexto("30000");
    c.A_DED_SDO[1] = n("2000");
    c.A_DED_SDO[61] = n("1000");     // above 10 % of the limit base
    c.A_DED_SDO[46] = n("5000");
    c.A_DED_SDO[47] = n("5000");
    deduccionesYCuota(c);
    auto& L = c.A_LIQUI;
    EXPECT_EQ(c.A_DED_APL[1], n("2000"));      // within 50 % of 6795.49
    EXPECT_EQ(c.A_DED_APL[46], n("4077.29"));  // 60 %
    EXPECT_EQ(c.A_DED_APL[47], n("718.20"));   // what the quota leaves
    EXPECT_EQ(L[LQ_DED_PEND_M4], n("2000"));
    EXPECT_EQ(L[LQ_DED_PEND_M5], n("4795.49"));
    EXPECT_EQ(L[LQ_CUOTA_LIQUIDA], n("170.01"));

    CalcContext d = contexto("30000");
    d.A_DED_SDO[1] = n("2000");
    deduccionesYCuota(d);
    EXPECT_EQ(d.A_DED_APL[1], n("1698.87"));   // 25 %
}

// The pending deductions of earlier years get the higher limits when the
// balance of cell 61 exceeds 10 % of the limit base itself, not that 10 %
// rounded: with a limit base of 6795.49, 679.55 is above 679.549.
TEST(Deducciones, PendientesComparanConElDiezPorCientoExacto) {
    struct Caso {
        const char* sdo61;
        const char* apl1;   // cell 1 of 2000.00: 50 % or 25 % of 6795.49
        const char* apl47;  // cell 47 of 5000.00: 90 % or 60 %, within what is left
    } casos[] = {
        {"679.55", "2000", "4795.49"},
        {"679.54", "1698.87", "4077.29"},
    };
    for (const Caso& k : casos) {
        CalcContext c = contexto("30000");
        c.A_DED_SDO[61] = n(k.sdo61);
        c.A_DED_SDO[1] = n("2000");
        c.A_DED_SDO[47] = n("5000");
        deduccionesYCuota(c);
        EXPECT_EQ(c.A_DED_APL[1], n(k.apl1)) << k.sdo61;
        EXPECT_EQ(c.A_DED_APL[47], n(k.apl47)) << k.sdo61;
    }
}

TEST(Deducciones, DobleImposicionYCuotaDiferencialNegativa) {
    CalcContext c = contexto("30000");
    c.A_DC[3] = n("1000");
    c.A_DC[4] = n("200");
    c.A_DC[6] = n("1000");
    c.A_LIQUI[LQ_PAGOS_CUENTA] = n("9000");
    deduccionesYCuota(c);
    auto& L = c.A_LIQUI;
    EXPECT_EQ(L[LQ_DED_DC6], n("113.26"));   // 1000 x 6795.49 / 30000 / 2
    EXPECT_EQ(c.A_PAGINA[16], 1);
    EXPECT_EQ(L[LQ_DED_DOBLE_IMPOS], n("200"));      // capped by A_DC 4
    EXPECT_EQ(L[LQ_CUOTA_LIQUIDA], n("6682.23"));   // 6795.49 less 113.26, half from each quota
    EXPECT_EQ(L[LQ_CUOTA_RESULTANTE], n("6482.23"));
    EXPECT_EQ(L[LQ_CUOTA_DIFERENCIAL], n("-2517.77"));
}

TEST(Deducciones, LaDe400SegunRentaYActividad) {
    struct Caso {
        const char* x;
        const char* trabajo;
        bool acabado;
        const char* actividad;
        const char* d57;
    } casos[] = {
        // On 10000: rates 6.18 % + 5.82 %; 200, cut to 1000 x 12 %.
        {"10000", "1000", false, "0", "120"},
        // On 8000: rates 4.54 % + 4.27 %.
        {"8000", "1000", false, "0", "88.10"},
        {"8000", "5000", false, "0", "400"},
        {"12000", "5000", false, "0", "0"},
        {"8000", "0", false, "0", "0"},
        {"8000", "0", true, "3000", "264.30"},   // finishing: the stored activity income
    };
    for (const Caso& k : casos) {
        CalcContext c = contexto(k.x);
        c.M_LLAMAACA = k.acabado;
        c.A_LIQUI[LQ_TRAB_NETO] = n(k.trabajo);
        c.A_LIQUI[LQ_ACT_NETA_FIN] = n(k.actividad);
        deduccionesYCuota(c);
        EXPECT_EQ(c.A_LIQUI[LQ_DED_400], n(k.d57)) << k.x << " " << k.trabajo;
    }
}
