// F_CALCUDED, second half: income-dependent deductions, the quotas, the
// community, donation and pending deductions, the split between the state
// and the autonomous quota, double taxation and the differential quota.
#include "platform/num.h"
#include "calc/escalas.h"
#include "calc/minimos.h"

#include <algorithm>
#include <map>
#include <vector>

namespace qdx {

namespace {

// Cells of A_OD_BASE that make up each community's deductions.
struct RangoDA {
    int desde, hasta;
};
const std::map<int, std::vector<RangoDA>>& celdasComunidad() {
    static const std::map<int, std::vector<RangoDA>> m = {
        {16, {{14, 18}}},
        {4, {{14, 20}}},
        {13, {{14, 21}}},
        {6, {{14, 22}}},
        {10, {{14, 23}}},
        {9, {{14, 24}}},
        {11, {{14, 24}}},
        {12, {{14, 24}}},
        {3, {{14, 26}}},
        {1, {{14, 26}, {28, 29}}},
        {2, {{14, 26}, {28, 29}}},
        {7, {{14, 26}, {28, 29}}},
        {5, {{14, 26}, {28, 30}}},
        {8, {{14, 26}, {28, 34}}},
        {17, {{14, 26}, {28, 39}}},
    };
    return m;
}

// An income-dependent deduction on a base: nothing from `cero` of income
// X on; between `desde` and `cero` a limit that falls with X; up to
// `desde` the full limit.  The product inside the falling limit is not
// rounded.
Num deduccionDecreciente(const Num& X, const Num& base, const Num& tipo, const Num& limite, const Num& desde,
                         const Num& cero, const Num& pendiente) {
    Num r;
    if (X >= cero) {
        return r;
    } else if (X > desde) {
        Num lim = limite - (X - desde) * pendiente;
        r = base > round2(lim) ? round2(lim * tipo) : round2(base * tipo);
    } else {
        r = base > limite ? round2(limite * tipo) : round2(base * tipo);
    }
    alMenosCero(r);
    return r;
}

// Spends the rest R on a base at a rate: the whole base while it fits,
// else what is left of R.
Num gasta(const Num& base, const Num& tipo, Num& R) {
    if (base < R) {
        R -= base;
        return round2(base * tipo);
    }
    Num d = round2(R * tipo);
    R = Num();
    return d;
}

void pendientes(CalcContext& c, const Num& L, Num D) {
    auto& S = c.A_DED_SDO;
    auto& A = c.A_DED_APL;
    // The balance of cell 61 is weighed against 10 % of the limit base
    // itself; only the limits that become amounts are rounded.
    const bool alto = S[61] > L * cte("0.10");
    // Nothing applied leaves the rest as it was: most balances are 0.
    auto grupo = [&](int a, int b, const Num& limite) {
        Num queda = limite;
        for (int k = a; k <= b; ++k) {
            if (S[k].isZero() && queda.sign() >= 0) {
                if (!A[k].isZero()) A[k] = Num();
                continue;
            }
            if (S[k] <= queda) {
                A[k] = S[k];
            } else {
                A[k] = queda;
            }
            if (!A[k].isZero()) queda -= A[k];
        }
    };
    grupo(1, 41, round2(L * (alto ? cte("0.50") : cte("0.25"))));
    grupo(42, 46, round2(L * cte("0.60")));
    grupo(47, 52, round2(L * (alto ? cte("0.90") : cte("0.60"))));
    grupo(53, 53, round2(L * cte("0.50")));

    // What is applied fits in what the quota leaves, in this order.
    static const std::vector<int> orden = [] {
        std::vector<int> v = {1, 46, 2, 47};
        for (int k = 3; k <= 41; ++k) v.push_back(k);
        for (int k = 48; k <= 53; ++k) v.push_back(k);
        return v;
    }();
    if (D.sign() < 0) D = Num();
    // D stays at 0 or above, so a 0 applied stays 0.
    for (int k : orden) {
        if (A[k].isZero()) continue;
        if (D < A[k]) A[k] = D;
        if (!A[k].isZero()) D -= A[k];
    }
}

// Half of the full quota's share that `importe` has in the taxable base:
// importe x cuota / base / 2, exact.
Num parteDeCuota(const Num& importe, const Num& cuota, const Num& base) {
    Num x = importe;
    x *= cuota;
    x /= base;
    x /= Num(2);
    return x;
}

}  // namespace

void deduccionesYCuota(CalcContext& c) {
    auto& L = c.A_LIQUI;
    auto& B = c.A_OD_BASE;
    const Num X = L.suma({LQ_BASE_GENERAL, LQ_BASE_AHORRO});
    const Num T = L.suma({LQ_BASE_LIQ_GEN, LQ_BASE_LIQ_AHO});
    const bool noResidente = c.MCOMUNIDAD == 20;

    // 1..3. Main home and works.
    L[LQ_DED_VIVIENDA] =
        deduccionDecreciente(X, B[6], cte("0.1005"), Num(9040), cte("17707.20"), cte("24107.20"), cte("1.4125"));
    L[LQ_DED_OBRAS_10] =
        deduccionDecreciente(X, B[7], cte("0.10"), Num(4000), cte("33007.20"), cte("53007.20"), cte("0.200"));
    L[LQ_DED_OBRAS_20] =
        deduccionDecreciente(X, B[8], cte("0.20"), Num(6750), cte("53007.20"), cte("71007.20"), cte("0.375"));

    // 4. Quotas.
    F_CUOTAGEN(c);
    c.MPART = c.conjunta() ? Num(1) : Num::ratio(1, 2);

    // 5. Community deductions.
    L[LQ_DED_AUTONOMICAS] = Num();
    auto it = celdasComunidad().find(c.MCOMUNIDAD);
    if (it != celdasComunidad().end())
        for (const RangoDA& r : it->second)
            for (int k = r.desde; k <= r.hasta; ++k)
                if (!B[k].isZero()) L[LQ_DED_AUTONOMICAS] += round2(B[k]);

    // 6. Donations and heritage, against the taxable bases.
    {
        const Num p10 = positivo(round2(T * cte("0.10")));
        L[LQ_DED_OD9] = round2(std::min(B[9], p10) * cte("0.15"));
        const Num p15 = positivo(round2(T * cte("0.15")));
        Num R;
        if (B[11] > p15) {
            L[LQ_DED_OD11] = round2(p15 * cte("0.30"));
            R = round2(T * cte("0.10")) - p15;
        } else {
            L[LQ_DED_OD11] = round2(B[11] * cte("0.30"));
            R = round2(T * cte("0.10")) - B[11];
        }
        alMenosCero(R);
        L[LQ_DED_OD12] = gasta(B[12], cte("0.25"), R);
        L[LQ_DED_OD10] = gasta(B[10], cte("0.10"), R);
    }

    // 7. Full quota.
    L[LQ_CUOTA_INTEGRA] = L.suma({LQ_CUOTA_EST_ANU, LQ_CUOTA_EST_GEN, LQ_GRAV_BASE, LQ_CUOTA_AUT_ANU,
                                  LQ_CUOTA_AUT_GEN, LQ_CUOTA_EST_AHO, LQ_GRAV_AHO, LQ_CUOTA_AUT_AHO},
                                 {LQ_CUOTA_MIN_EST, LQ_GRAV_MIN, LQ_CUOTA_MIN_AUT});
    if (T.sign() > 0) L[LQ_DED_DC6] = round2(parteDeCuota(c.A_DC[6], L[LQ_CUOTA_INTEGRA], T));

    // 8. Other deductions with fixed limits.
    L[LQ_DED_OD1] = round2(std::min(B[1], Num(12080)) * cte("0.20"));
    {
        Num R(9040);
        L[LQ_DED_OD2] = gasta(B[2], cte("0.15"), R);
        L[LQ_DED_OD3] = gasta(B[3], cte("0.15"), R);
        L[LQ_DED_OD4] = gasta(B[4], cte("0.15"), R);
    }
    L[LQ_DED_OD5] = positivo(round2(std::min(B[5], Num(50000)) * cte("0.20")));

    // 9. Pages.
    if (L[LQ_DED_DC6].sign() > 0) c.A_PAGINA[16] = 1;
    if (!L[LQ_DED_AUT_89].isZero() || !L[LQ_DED_AUTONOMICAS].isZero()) c.A_PAGINA[20] = 1;

    // 10.
    if (c.MTIPMEDC.sign() > 0 && c.A_DC[13].sign() > 0 && c.A_DC[15].sign() > 0 && T.sign() > 0)
        L[LQ_DED_DC13] = std::min(round2(c.A_DC[13] * c.MTIPMEDC / Num(100)),
                                  round2(c.A_DC[15] * L[LQ_CUOTA_INTEGRA] / T * cte("0.8")));
    if (T.sign() > 0) L[LQ_DED_DC14] = round2(parteDeCuota(c.A_DC[14], L[LQ_CUOTA_INTEGRA], T));

    // 11. Shared deductions and the limits of the pending ones.
    L[LQ_DED_COMPARTIDAS] = L.suma({LQ_DED_OD2, LQ_DED_OD3, LQ_DED_OD4, LQ_DED_OD1});
    Num lim = L[LQ_CUOTA_INTEGRA];
    lim -= L[LQ_DED_COMPARTIDAS];
    if (lim.sign() < 0) lim = Num();
    for (Liq k : {LQ_DED_OD10, LQ_DED_OD11, LQ_DED_OD12, LQ_DED_OD9, LQ_DED_DC6, LQ_DED_DC13, LQ_DED_DC14})
        L[LQ_DED_COMPARTIDAS] += L[k];
    Num D = L[LQ_CUOTA_INTEGRA];
    D -= L[LQ_DED_COMPARTIDAS];

    // 12. Pending deductions of earlier years.
    pendientes(c, lim, D);
    L[LQ_DED_PEND_M4] = c.A_DED_APL.sum(1, 41);
    L[LQ_DED_PEND_M5] = c.A_DED_APL.sum(46, 53);
    for (Liq k : {LQ_DED_PEND_M4, LQ_DED_PEND_M5, LQ_M4_V2, LQ_DED_VIVIENDA}) L[LQ_DED_COMPARTIDAS] += L[k];

    // 13. Liquid quotas.  Shared deductions come off half and half; a
    // resident abroad has no autonomous quota, so they come off the state
    // quota whole.
    const Num H = noResidente ? L[LQ_DED_COMPARTIDAS] : round2(L[LQ_DED_COMPARTIDAS] * cte("0.50"));
    L[LQ_CUOTA_LIQ_EST] = L.suma({LQ_CUOTA_EST_ANU, LQ_CUOTA_EST_GEN, LQ_GRAV_BASE, LQ_CUOTA_EST_AHO, LQ_GRAV_AHO},
                                 {LQ_CUOTA_MIN_EST, LQ_GRAV_MIN, LQ_DED_OBRAS_10, LQ_DED_OBRAS_20, LQ_DED_OD5});
    L[LQ_CUOTA_LIQ_EST] -= H;
    L[LQ_CUOTA_LIQ_AUT] =
        L.suma({LQ_CUOTA_AUT_ANU, LQ_CUOTA_AUT_GEN, LQ_CUOTA_AUT_AHO}, {LQ_CUOTA_MIN_AUT, LQ_DED_COMPARTIDAS});
    L[LQ_CUOTA_LIQ_AUT] += H;
    alMenosCero(L[LQ_CUOTA_LIQ_EST]);
    if (c.MCOMUNIDAD == 8 && L[LQ_DED_AUTONOMICAS] > L[LQ_CUOTA_LIQ_AUT] && L[LQ_CUOTA_LIQ_AUT].sign() > 0)
        L[LQ_DED_AUTONOMICAS] = L[LQ_CUOTA_LIQ_AUT];
    alMenosCero(L[LQ_DED_AUTONOMICAS]);
    L[LQ_CUOTA_LIQ_AUT] -= L[LQ_DED_AUT_89] + L[LQ_DED_AUTONOMICAS];
    alMenosCero(L[LQ_CUOTA_LIQ_AUT]);
    L[LQ_CUOTA_LIQUIDA] = L.suma({LQ_CUOTA_LIQ_EST, LQ_CUOTA_LIQ_AUT});

    // 14. Double taxation.
    if (L[LQ_CUOTA_INTEGRA].sign() > 0) {
        const Num baseGen = L[LQ_BASE_LIQ_GEN] - L[LQ_MIN_EST_GEN];
        if (baseGen.sign() > 0) {
            Num r = positivo(round2(
                mulDiv(L.suma({LQ_CUOTA_EST_ANU, LQ_CUOTA_EST_GEN, LQ_GRAV_BASE, LQ_CUOTA_AUT_ANU, LQ_CUOTA_AUT_GEN},
                              {LQ_CUOTA_MIN_EST, LQ_GRAV_MIN, LQ_CUOTA_MIN_AUT}),
                       L[LQ_CUOTA_LIQUIDA], L[LQ_CUOTA_INTEGRA])));
            r = round2(mulDiv(r, Num(100), baseGen));
            L[LQ_DED_DOBLE_IMPOS] = std::min(round2(mulDiv(c.A_DC[3], r, Num(100))), c.A_DC[4]);
            L[LQ_DED_DOBLE_IMPOS2] = std::min(round2(mulDiv(c.A_DC[24], r, Num(100))), c.A_DC[25]);
        }
        const Num baseAho = L[LQ_BASE_LIQ_AHO] - L[LQ_MIN_EST_AHO];
        if (baseAho.sign() > 0) {
            Num r = positivo(round2(mulDiv(L.suma({LQ_CUOTA_EST_AHO, LQ_GRAV_AHO, LQ_CUOTA_AUT_AHO}),
                                           L[LQ_CUOTA_LIQUIDA], L[LQ_CUOTA_INTEGRA])));
            r = round2(mulDiv(r, Num(100), baseAho));
            L[LQ_DED_DOBLE_IMPOS] += std::min(round2(mulDiv(c.A_DC[1], r, Num(100))), c.A_DC[2]);
        }
    }

    // 15. The 400.00 deduction.
    if (X >= Num(12000))
        L[LQ_DED_400] = Num();
    else if (X > Num(8000))
        L[LQ_DED_400] = Num(400) - round2((X - Num(8000)) * cte("0.10"));
    else
        L[LQ_DED_400] = Num(400);
    const Num W = c.M_LLAMAACA
                      ? L.suma({LQ_TRAB_NETO, LQ_ACT_NETA_FIN})
                      : L.suma({LQ_TRAB_NETO, LQ_ACT_DIRECTA, LQ_ACT_MODULOS, LQ_ACT_AGRARIA, LQ_ATRIB_ACTIV});
    if (W.sign() > 0) {
        Num t;
        if (L[LQ_BASE_LIQ_GEN_NETA].sign() > 0) {
            t = round2(
                mulDiv(L.suma({LQ_CUOTA_EST_ANU, LQ_CUOTA_EST_GEN, LQ_GRAV_BASE}, {LQ_CUOTA_MIN_EST, LQ_GRAV_MIN}),
                       Num(100), L[LQ_BASE_LIQ_GEN_NETA]));
            t += round2(mulDiv(L.suma({LQ_CUOTA_AUT_ANU, LQ_CUOTA_AUT_GEN}, {LQ_CUOTA_MIN_AUT}), Num(100),
                               L[LQ_BASE_LIQ_GEN_NETA]));
            if (t.sign() < 0) t = Num();
        }
        L[LQ_DED_400] = positivo(std::min(L[LQ_DED_400], round2(mulDiv(W, t, Num(100)))));
    } else {
        L[LQ_DED_400] = Num();
    }

    // 16. Resulting and differential quota.
    L[LQ_DC7] = c.A_DC[7];
    L[LQ_DC8] = c.A_DC[8];
    L[LQ_DC20] = c.A_DC[20];
    L[LQ_DC21] = c.A_DC[21];
    L[LQ_DC22] = c.A_DC[22];
    L[LQ_DC23] = c.A_DC[23];
    L[LQ_DC11] = c.A_DC[11];
    L[LQ_DC26] = c.A_DC[26];
    L[LQ_CUOTA_RESULTANTE] =
        L.suma({LQ_CUOTA_LIQUIDA, LQ_DC20, LQ_DC21, LQ_DC7, LQ_DC8, LQ_DC22, LQ_DC23},
               {LQ_DED_DOBLE_IMPOS, LQ_DED_DOBLE_IMPOS2, LQ_IMPUT_E4_2, LQ_DED_400, LQ_DC11, LQ_C1_V25});
    if (L[LQ_CUOTA_RESULTANTE].sign() < 0) L[LQ_CUOTA_RESULTANTE] = Num();
    L[LQ_CUOTA_DIFERENCIAL] = L.suma({LQ_CUOTA_RESULTANTE}, {LQ_PAGOS_CUENTA});
}

}  // namespace qdx
