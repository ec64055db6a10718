// F_QDXCALRE: clears the settlement, accumulates the return's elements and
// derives the bases, the contribution reductions, the savings offsets, the
// payments on account, the obligation to file and the pages with data.
#include "platform/num.h"
#include "calc/calculo.h"
#include "calc/recorrido.h"

#include <algorithm>

namespace qdx {

namespace {

constexpr int kAnoFiscal = 2014;

// A declarant counts as aged 50 when born in 1964 or earlier, and also
// when no element gave a birth year; an empty birth date is no age.
bool mayor50(const AnoNac& a) {
    if (!a.leido) return true;
    return a.ano && kAnoFiscal - *a.ano >= 50;
}

void limitesPlanes(CalcContext& c) {
    for (int p = 1; p <= c.A_DEDU.size(); ++p) {
        const bool m50 = mayor50(c.A_PLA_NAC[static_cast<size_t>(p - 1)]);
        const Num w = c.A_TRA_REG[p] + c.A_EMP[p];
        Num& dedu = c.A_DEDU[p];
        dedu = std::min(c.A_PLAN[p] + c.A_PLAN4[p] + c.A_PLAN1[p] + c.A_PLAN7[p], Num(m50 ? 12500 : 10000));
        c.A_PLAND[p] = std::min(c.A_PLAND[p], Num(5000));
        dedu += c.A_PLAND[p];
        if (w.sign() < 0)
            dedu = Num();
        else
            dedu = std::min(dedu, round2(w * (m50 ? Num::ratio(1, 2) : Num::ratio(3, 10))));
        c.A_PLAN2[p] = std::min(c.A_PLAN2[p], Num(24250));
        c.A_PLAN3[p] = std::min(c.A_PLAN3[p], Num(10000));
        c.A_PLAN5[p] = std::min(c.A_PLAN5[p], Num(2000));
        c.A_PLAN6[p] = w.sign() < 0 ? Num() : std::min(c.A_PLAN6[p], w);
    }
}

// Offset of `fuente` against the rest `resto`: nothing when the rest is
// used up, otherwise the smaller of the two; the rest shrinks by it.
Num compensa(const Num& fuente, Num& resto) {
    if (resto.sign() <= 0) return Num();
    Num o = std::min(fuente, resto);
    resta(resto, o);
    return o;
}

void paginas(CalcContext& c) {
    auto& A = c.A_APARTADO;
    auto& P = c.A_PAGINA;
    auto alguna = [&](std::initializer_list<int> fl) {
        int s = 0;
        for (int k : fl) s += A[k];
        return s > 0 ? 1 : 0;
    };
    P[1] = 1;
    P[2] = alguna({1, 3, 13});
    P[3] = alguna({2});
    P[4] = alguna({4, 5});
    P[5] = alguna({7});
    P[6] = alguna({8});
    P[7] = alguna({9, 14, 15, 16, 17});
    P[8] = alguna({19, 12, 22, 20});
    P[9] = alguna({18, 25, 36, 21});
    for (int k = 10; k <= 15; ++k) P[k] = 1;
    P[16] = alguna({32});
    P[17] = alguna({32, 30, 31});
    P[18] = alguna({30});
    P[19] = alguna({30, 31});
    P[20] = alguna({34});
}

}  // namespace

Num PerDecl::sum() const {
    Num s;
    for (const Num& x : v_)
        if (!x.isZero()) s += round2(x);
    return s;
}

bool F_QDXCALRE(CalcContext& c, CalcTables& t, std::string_view digits) {
    auto& L = c.A_LIQUI;

    t.inicio(true);

    // 1. Clear.
    L.ceros();
    c.A_DC.ceros();
    c.A_APARTADO.fill(0);
    c.A_PAGINA.fill(0);
    const int n = static_cast<int>(digits.size());
    for (PerDecl* a : {&c.A_TRA_REG, &c.A_EMP, &c.A_PLAN, &c.A_PLAN0, &c.A_PLAN1, &c.A_PLAN2, &c.A_PLAN3,
                       &c.A_PLAN4, &c.A_PLAN5, &c.A_PLAN6, &c.A_PLAN7, &c.A_PLAN8, &c.A_PLAN9, &c.A_PLAND,
                       &c.A_DEDU})
        a->reset(n);
    c.A_PLA_NAC.assign(static_cast<size_t>(n), AnoNac{});
    c.MTRABAJOS = 0;
    c.MTRABAUNO = Num();
    c.MPENSION = "-";
    c.MPROFESI = Num();
    c.MGANANCIA = Num();
    c.MTIPMEDA = c.MTIPMEDB = c.MTIPMEDC = Num();

    // 2. Walk, each run of one section through F_ACUMRENT.
    long ultimo = 0;
    recorreElementos(c, t, digits, [&](int, long rec, const std::vector<Elemento>& g) {
        ultimo = rec;
        const RegistroLista& miembro = t.lista(rec);
        size_t i = 0;
        while (i < g.size()) {
            size_t j = i + 1;
            while (j < g.size() && g[j].apartado == g[i].apartado) ++j;
            if (g[i].apartado != "  ")
                F_ACUMRENT(c, miembro, std::span<const Elemento>(g.data() + i, j - i));
            i = j;
        }
    });

    // 3. Exempt dividends.
    L[9] = std::clamp(L[9], Num(0), Num(1500));
    resta(L[10], L[9]);
    resta(L[11], L[9]);

    // 4. Work income.
    L[6] = std::min(L[6], Num(500));
    L[7] = std::min(L[7], Num(300));
    L[5] += L[6];
    L[5] += L[7];
    L[6] = L.suma({1, 2, 3, 167, 166}, {4, 5});
    L[7] = Num();

    // 5, 6. General balances and base.
    L[25] = L.suma({6, 13, 101, 103, 15, 16, 17, 18, 20, 22, 23, 120, 111, 114});
    L[27] = L.suma({91, 92, 182}, {94});
    L[28] = L.suma({25, 27});

    // 7. Contribution reductions per declarant.
    limitesPlanes(c);

    // 8. Totals.
    L[165] = std::min(c.A_PLAN0.sum() + c.A_PLAN8.sum(), Num(10000));
    L[30] = c.A_DEDU.sum();
    L[31] = c.A_PLAN9.sum() + c.A_PLAN2.sum() + c.A_PLAN3.sum();
    L[148] = c.A_PLAN5.sum();
    L[149] = std::min(c.A_PLAN6.sum(), Num(24250));

    // 9. Savings gains balance.
    const Num saldoAho = L[93] - L[95];
    L[35] = positivo(saldoAho);
    L[184] = saldoAho.sign() < 0 ? std::min(L[184], -saldoAho) : Num();

    // 10. Offsets on the savings side: G is the rest of the gains
    // balance, K the rest of the savings capital income.
    const Num capital = L.suma({11, 161});
    Num G = L[35];
    Num K = capital;
    L[147] = compensa(L[147], G);
    L[187] = compensa(L[185], G);
    resta(L[185], L[187]);
    L[183] = capital.sign() < 0 ? std::min(L[183], -capital) : Num();
    L[174] = compensa(L[174], K);
    L[188] = compensa(L[186], K);
    resta(L[186], L[188]);
    L[189] = compensa(L[186], G);
    resta(L[186], L[189]);
    L[190] = compensa(L[185], K);
    resta(L[185], L[190]);
    L[191] = compensa(L[183], G);
    L[192] = compensa(L[184], K);

    // 11. Savings base.
    L[37] = L.suma({35}, {147, 187, 189, 191});
    if (capital.sign() > 0) {
        L[37] += capital;
        L[37] -= L.suma({174, 188, 190, 192});
    }

    // 12. Payments on account.
    L[87] = L.suma({79, 80, 81, 82, 83, 84, 85, 113, 151, 171, 160});

    // 13. Obligation to file.
    const Num T = L.suma({1, 2, 3, 167});
    bool obliga = T > Num(22000);
    obliga = obliga || (T > Num(11200) && (c.MPENSION == "+" ||
                                          (c.MTRABAJOS > 1 && T - c.MTRABAUNO > Num(1500))));
    obliga = obliga || L[101] + L[123] > Num(1000);
    obliga = obliga || L[10] + L[12] + L[91] + L[125] > Num(1600);
    obliga = obliga || ((L[102].sign() > 0 || c.MPROFESI.sign() > 0 || (c.MGANANCIA - L[125]).sign() > 0) &&
                        T + L[10] + L[101] + c.MPROFESI + c.MGANANCIA > Num(1000));
    if (obliga) c.MOBLDEC = "+";

    // 14. Pages with data.
    paginas(c);

    // 15. LISTA14 stays on the member record of the last digit.
    c.A_PLA_NAC.clear();
    t.situaLista(ultimo);
    return true;
}

}  // namespace qdx
