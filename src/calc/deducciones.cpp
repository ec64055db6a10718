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
    const Num X = L.suma({28, 37});
    const Num T = L.suma({33, 39});
    const bool noResidente = c.MCOMUNIDAD == 20;

    // 1..3. Main home and works.
    L[48] = deduccionDecreciente(X, B[6], cte("0.1005"), Num(9040), cte("17707.20"), cte("24107.20"), cte("1.4125"));
    L[65] = deduccionDecreciente(X, B[7], cte("0.10"), Num(4000), cte("33007.20"), cte("53007.20"), cte("0.200"));
    L[61] = deduccionDecreciente(X, B[8], cte("0.20"), Num(6750), cte("53007.20"), cte("71007.20"), cte("0.375"));

    // 4. Quotas.
    F_CUOTAGEN(c);
    c.MPART = c.conjunta() ? Num(1) : Num::ratio(1, 2);

    // 5. Community deductions.
    L[90] = Num();
    auto it = celdasComunidad().find(c.MCOMUNIDAD);
    if (it != celdasComunidad().end())
        for (const RangoDA& r : it->second)
            for (int k = r.desde; k <= r.hasta; ++k)
                if (!B[k].isZero()) L[90] += round2(B[k]);

    // 6. Donations and heritage, against the taxable bases.
    {
        const Num p10 = positivo(round2(T * cte("0.10")));
        L[62] = round2(std::min(B[9], p10) * cte("0.15"));
        const Num p15 = positivo(round2(T * cte("0.15")));
        Num R;
        if (B[11] > p15) {
            L[68] = round2(p15 * cte("0.30"));
            R = round2(T * cte("0.10")) - p15;
        } else {
            L[68] = round2(B[11] * cte("0.30"));
            R = round2(T * cte("0.10")) - B[11];
        }
        alMenosCero(R);
        L[115] = gasta(B[12], cte("0.25"), R);
        L[67] = gasta(B[10], cte("0.10"), R);
    }

    // 7. Full quota.
    L[50] = L.suma({51, 53, 179, 52, 54, 55, 181, 56}, {26, 180, 36});
    if (T.sign() > 0) L[72] = round2(parteDeCuota(c.A_DC[6], L[50], T));

    // 8. Other deductions with fixed limits.
    L[135] = round2(std::min(B[1], Num(12080)) * cte("0.20"));
    {
        Num R(9040);
        L[122] = gasta(B[2], cte("0.15"), R);
        L[124] = gasta(B[3], cte("0.15"), R);
        L[59] = gasta(B[4], cte("0.15"), R);
    }
    L[60] = positivo(round2(std::min(B[5], Num(50000)) * cte("0.20")));

    // 9. Pages.
    if (L[72].sign() > 0) c.A_PAGINA[16] = 1;
    if (!L[89].isZero() || !L[90].isZero()) c.A_PAGINA[20] = 1;

    // 10.
    if (c.MTIPMEDC.sign() > 0 && c.A_DC[13].sign() > 0 && c.A_DC[15].sign() > 0 && T.sign() > 0)
        L[116] = std::min(round2(c.A_DC[13] * c.MTIPMEDC / Num(100)),
                          round2(c.A_DC[15] * L[50] / T * cte("0.8")));
    if (T.sign() > 0) L[117] = round2(parteDeCuota(c.A_DC[14], L[50], T));

    // 11. Shared deductions and the limits of the pending ones.
    L[73] = L.suma({122, 124, 59, 135});
    Num lim = L[50];
    lim -= L[73];
    if (lim.sign() < 0) lim = Num();
    for (int k : {67, 68, 115, 62, 72, 116, 117}) L[73] += L[k];
    Num D = L[50];
    D -= L[73];

    // 12. Pending deductions of earlier years.
    pendientes(c, lim, D);
    L[63] = c.A_DED_APL.sum(1, 41);
    L[64] = c.A_DED_APL.sum(46, 53);
    for (int k : {63, 64, 158, 48}) L[73] += L[k];

    // 13. Liquid quotas.  Shared deductions come off half and half; a
    // resident abroad has no autonomous quota, so they come off the state
    // quota whole.
    const Num H = noResidente ? L[73] : round2(L[73] * cte("0.50"));
    L[134] = L.suma({51, 53, 179, 55, 181}, {26, 180, 65, 61, 60});
    L[134] -= H;
    L[133] = L.suma({52, 54, 56}, {36, 73});
    L[133] += H;
    alMenosCero(L[134]);
    if (c.MCOMUNIDAD == 8 && L[90] > L[133] && L[133].sign() > 0) L[90] = L[133];
    alMenosCero(L[90]);
    L[133] -= L[89] + L[90];
    alMenosCero(L[133]);
    L[74] = L.suma({134, 133});

    // 14. Double taxation.
    if (L[50].sign() > 0) {
        const Num baseGen = L[33] - L[118];
        if (baseGen.sign() > 0) {
            Num r = positivo(round2(mulDiv(L.suma({51, 53, 179, 52, 54}, {26, 180, 36}), L[74], L[50])));
            r = round2(mulDiv(r, Num(100), baseGen));
            L[75] = std::min(round2(mulDiv(c.A_DC[3], r, Num(100))), c.A_DC[4]);
            L[140] = std::min(round2(mulDiv(c.A_DC[24], r, Num(100))), c.A_DC[25]);
        }
        const Num baseAho = L[39] - L[119];
        if (baseAho.sign() > 0) {
            Num r = positivo(round2(mulDiv(L.suma({55, 181, 56}), L[74], L[50])));
            r = round2(mulDiv(r, Num(100), baseAho));
            L[75] += std::min(round2(mulDiv(c.A_DC[1], r, Num(100))), c.A_DC[2]);
        }
    }

    // 15. The 400.00 deduction.
    if (X >= Num(12000))
        L[57] = Num();
    else if (X > Num(8000))
        L[57] = Num(400) - round2((X - Num(8000)) * cte("0.10"));
    else
        L[57] = Num(400);
    const Num W = c.M_LLAMAACA ? L.suma({6, 175}) : L.suma({6, 15, 20, 22, 18});
    if (W.sign() > 0) {
        Num t;
        if (L[34].sign() > 0) {
            t = round2(mulDiv(L.suma({51, 53, 179}, {26, 180}), Num(100), L[34]));
            t += round2(mulDiv(L.suma({52, 54}, {36}), Num(100), L[34]));
            if (t.sign() < 0) t = Num();
        }
        L[57] = positivo(std::min(L[57], round2(mulDiv(W, t, Num(100)))));
    } else {
        L[57] = Num();
    }

    // 16. Resulting and differential quota.
    L[76] = c.A_DC[7];
    L[77] = c.A_DC[8];
    for (int k = 0; k < 4; ++k) L[136 + k] = c.A_DC[20 + k];
    L[172] = c.A_DC[11];
    L[143] = c.A_DC[26];
    L[78] = L.suma({74, 136, 137, 76, 77, 138, 139}, {75, 140, 112, 57, 172, 168});
    if (L[78].sign() < 0) L[78] = Num();
    L[88] = L.suma({78}, {87});
}

}  // namespace qdx
