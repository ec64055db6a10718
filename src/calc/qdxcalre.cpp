// F_QDXCALRE: clears the settlement, accumulates the return's elements and
// derives the bases, the contribution reductions, the savings offsets, the
// payments on account, the obligation to file and the pages with data.
#include "calc/ejercicio.h"
#include "platform/num.h"
#include "calc/calculo.h"
#include "calc/recorrido.h"

#include <algorithm>

namespace qdx {

namespace {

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
    L[LQ_DIVID_EXENTOS] = std::clamp(L[LQ_DIVID_EXENTOS], Num(0), Num(1500));
    resta(L[LQ_CAP_C1_INTEGRO], L[LQ_DIVID_EXENTOS]);
    resta(L[LQ_CAP_C1_NETO], L[LQ_DIVID_EXENTOS]);

    // 4. Work income.
    L[LQ_TRAB_NETO] = std::min(L[LQ_TRAB_NETO], Num(500));
    L[LQ_TRAB_REDUCCION] = std::min(L[LQ_TRAB_REDUCCION], Num(300));
    L[LQ_TRAB_GASTOS] += L[LQ_TRAB_NETO];
    L[LQ_TRAB_GASTOS] += L[LQ_TRAB_REDUCCION];
    L[LQ_TRAB_NETO] = L.suma({LQ_TRAB_DINERARIOS, LQ_TRAB_ESPECIE, LQ_TRAB_CONTRIB, LQ_TRAB_V18, LQ_TRAB_V17},
                             {LQ_TRAB_MINORA, LQ_TRAB_GASTOS});
    L[LQ_TRAB_REDUCCION] = Num();

    // 5, 6. General balances and base.
    L[LQ_SALDO_REND_GEN] = L.suma({LQ_TRAB_NETO, LQ_CAP_C2_NETO, LQ_INMUEBLES, LQ_INMUEBLES_V19, LQ_ACT_DIRECTA,
                                   LQ_ATRIB_1, LQ_ATRIB_2, LQ_ATRIB_ACTIV, LQ_ACT_MODULOS, LQ_ACT_AGRARIA,
                                   LQ_IMPUT_E2, LQ_IMPUT_E3, LQ_IMPUT_E4_1, LQ_IMPUT_E5});
    L[LQ_SALDO_GAN_GEN] = L.suma({LQ_GAN_F2, LQ_GAN_GEN, LQ_GAN_NO_TRANSM}, {LQ_PER_GEN});
    L[LQ_BASE_GENERAL] = L.suma({LQ_SALDO_REND_GEN, LQ_SALDO_GAN_GEN});

    // 7. Contribution reductions per declarant.
    limitesPlanes(c);

    // 8. Totals.
    L[LQ_RED_PLAN0_8] = std::min(c.A_PLAN0.sum() + c.A_PLAN8.sum(), Num(10000));
    L[LQ_RED_PLANES] = c.A_DEDU.sum();
    L[LQ_RED_PLANES_OTROS] = c.A_PLAN9.sum() + c.A_PLAN2.sum() + c.A_PLAN3.sum();
    L[LQ_RED_PLAN5] = c.A_PLAN5.sum();
    L[LQ_RED_PLAN6] = std::min(c.A_PLAN6.sum(), Num(24250));

    // 9. Savings gains balance.
    const Num saldoAho = L[LQ_GAN_AHO] - L[LQ_PER_AHO];
    L[LQ_SALDO_GAN_AHO] = positivo(saldoAho);
    L[LQ_GAN_NEG_AHO] = saldoAho.sign() < 0 ? std::min(L[LQ_GAN_NEG_AHO], -saldoAho) : Num();

    // 10. Offsets on the savings side: G is the rest of the gains
    // balance, K the rest of the savings capital income.
    const Num capital = L.suma({LQ_CAP_C1_NETO, LQ_D6_CAPITAL});
    Num G = L[LQ_SALDO_GAN_AHO];
    Num K = capital;
    L[LQ_F4_V11] = compensa(L[LQ_F4_V11], G);
    L[LQ_COMP_AHO_187] = compensa(L[LQ_F4_V12], G);
    resta(L[LQ_F4_V12], L[LQ_COMP_AHO_187]);
    L[LQ_CAP_NEG_AHO] = capital.sign() < 0 ? std::min(L[LQ_CAP_NEG_AHO], -capital) : Num();
    L[LQ_F4_V13] = compensa(L[LQ_F4_V13], K);
    L[LQ_COMP_AHO_188] = compensa(L[LQ_F4_V14], K);
    resta(L[LQ_F4_V14], L[LQ_COMP_AHO_188]);
    L[LQ_COMP_AHO_189] = compensa(L[LQ_F4_V14], G);
    resta(L[LQ_F4_V14], L[LQ_COMP_AHO_189]);
    L[LQ_COMP_AHO_190] = compensa(L[LQ_F4_V12], K);
    resta(L[LQ_F4_V12], L[LQ_COMP_AHO_190]);
    L[LQ_COMP_AHO_191] = compensa(L[LQ_CAP_NEG_AHO], G);
    L[LQ_COMP_AHO_192] = compensa(L[LQ_GAN_NEG_AHO], K);

    // 11. Savings base.
    L[LQ_BASE_AHORRO] = L.suma({LQ_SALDO_GAN_AHO}, {LQ_F4_V11, LQ_COMP_AHO_187, LQ_COMP_AHO_189, LQ_COMP_AHO_191});
    if (capital.sign() > 0) {
        L[LQ_BASE_AHORRO] += capital;
        L[LQ_BASE_AHORRO] -= L.suma({LQ_F4_V13, LQ_COMP_AHO_188, LQ_COMP_AHO_190, LQ_COMP_AHO_192});
    }

    // 12. Payments on account.
    L[LQ_PAGOS_CUENTA] =
        L.suma({LQ_RET_TRABAJO, LQ_RET_CAPITAL, LQ_RET_INMUEBLES, LQ_RET_ACTIVIDAD, LQ_PAGOS_ACTIVIDAD,
                LQ_RET_GANANCIAS, LQ_RET_E2, LQ_IMPUT_E4_3, LQ_DC30, LQ_DC19, LQ_D6_V27});

    // 13. Obligation to file.
    const Num T = L.suma({LQ_TRAB_DINERARIOS, LQ_TRAB_ESPECIE, LQ_TRAB_CONTRIB, LQ_TRAB_V18});
    bool obliga = T > Num(22000);
    obliga = obliga || (T > Num(11200) && (c.MPENSION == "+" ||
                                          (c.MTRABAJOS > 1 && T - c.MTRABAUNO > Num(1500))));
    obliga = obliga || L[LQ_INMUEBLES] + L[LQ_OBLIG_CAPITAL] > Num(1000);
    obliga = obliga || L[LQ_CAP_C1_INTEGRO] + L[LQ_CAP_C2_INTEGRO] + L[LQ_GAN_F2] + L[LQ_OBLIG_GANANCIAS] > Num(1600);
    obliga = obliga || ((L[LQ_INMUEBLES_V9].sign() > 0 || c.MPROFESI.sign() > 0 ||
                         (c.MGANANCIA - L[LQ_OBLIG_GANANCIAS]).sign() > 0) &&
                        T + L[LQ_CAP_C1_INTEGRO] + L[LQ_INMUEBLES] + c.MPROFESI + c.MGANANCIA > Num(1000));
    if (obliga) c.MOBLDEC = "+";

    // 14. Pages with data.
    paginas(c);

    // 15. LISTA14 stays on the member record of the last digit.
    c.A_PLA_NAC.clear();
    t.situaLista(ultimo);
    return true;
}

}  // namespace qdx
