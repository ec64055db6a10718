/*
 * Parses the year's scales from text tables into Escala vectors, each built once on first use, and
 * works out quotas from them. tramoDe picks a base's bracket, and cuotaEscala adds the rounded
 * product for the part inside it to the bracket's accumulated quota. F_CUOTAGEN fills a return's
 * A_LIQUI cells in a fixed order: annuities, the main base, the minimum's capped quotas, folding
 * for residents abroad, the exempt-income rate, average rates and savings. Each step reads cells
 * that earlier steps wrote.
 */
#include "calc/escalas.h"
#include "platform/num.h"

#include <map>
#include <unordered_map>
#include <string_view>

namespace qdx {

namespace {

// The parse result is dereferenced unchecked, so every string given here must be a valid decimal;
// construye only passes it the table literals below.
Num dec(std::string_view s) { return *Num::parse(s); }

// One bracket as written in the scale tables: its upper limit ("" for the
// last bracket), the quota accumulated at its start, its rate in percent,
// and, where the annuity and minimum passes start from another
// accumulated quota, that quota.
struct TramoTxt {
    // An empty acumAnuMin means the bracket's own acum also serves the annuity and minimum passes.
    std::string_view hasta, acum, tipo, acumAnuMin = {};
};

struct EscalaTxt {
    int comunidad;               // 0: the default scale
    // Brackets go in ascending order of limit, and only the last is left open, as tramoDe's
    // first-match search needs.
    std::vector<TramoTxt> tramos;
};

// The first three brackets that most communities share.
#define TRES_TRAMOS_COMUNES                                                  \
    {"17707.20", "0", "12"}, {"33007.20", "2124.86", "14"},                 \
        {"53407.20", "4266.86", "18.5"}

const std::vector<TramoTxt> kEstatal = {
    {"17707.20", "0", "12"},         {"33007.20", "2124.86", "14"},
    {"53407.20", "4266.86", "18.5"}, {"120000.20", "8040.86", "21.5"},
    {"175000.20", "22358.36", "22.5"}, {"", "34733.36", "23.5"},
};

const std::vector<TramoTxt> kGravamen = {
    {"17707.20", "0", "0.75"},        {"33007.20", "132.80", "2"},
    {"53407.20", "438.80", "3"},      {"120000.20", "1050.80", "4"},
    {"175000.20", "3714.52", "5"},    {"300000.20", "6464.52", "6"},
    {"", "13964.52", "7"},
};

// Autonomous scales.  Community 3's quota at 70000.00 and community 11's
// first bracket are as the scales were published; community 10 starts the
// annuity and minimum passes from 8040.01.
const std::vector<EscalaTxt> kAutonomicas = {
    {0, {TRES_TRAMOS_COMUNES, {"", "8040.86", "21.5"}}},
    {1, {TRES_TRAMOS_COMUNES, {"60000.00", "8040.86", "21.5"},
         {"120000.00", "9458.31", "23.5"}, {"", "23558.31", "25.5"}}},
    {3, {TRES_TRAMOS_COMUNES, {"70000.00", "8040.86", "21.5"},
         {"90000.00", "11608.32", "22.5"}, {"175000.00", "16108.32", "25"},
         {"", "37358.32", "25.5"}}},
    {5, {TRES_TRAMOS_COMUNES, {"", "8040.86", "22.58"}}},
    {6, {{"17707.20", "0", "11"}, {"33007.20", "1947.79", "14"},
         {"53407.20", "4089.79", "18.5"}, {"67707.20", "7863.79", "21.5"},
         {"80007.20", "10938.29", "22"}, {"99407.20", "13644.29", "22.5"},
         {"120007.20", "18009.29", "24"}, {"", "22953.29", "25"}}},
    {7, {{"17707.20", "0", "11"}, {"33007.20", "1947.79", "14"},
         {"53407.20", "4089.79", "18.5"}, {"", "7863.79", "21.5"}}},
    {9, {TRES_TRAMOS_COMUNES, {"120000.20", "8040.86", "21.5"},
         {"175000.20", "22358.36", "23.5"}, {"", "35283.36", "25.5"}}},
    {10, {TRES_TRAMOS_COMUNES, {"60707.20", "8040.86", "21.5", "8040.01"},
          {"80007.20", "9609.51", "22"}, {"99407.20", "13855.51", "22.5"},
          {"120007.20", "18220.51", "23.5"}, {"", "23061.51", "24.5"}}},
    {11, {{"17707.20", "0", "11.5"}, {"33007.20", "2124.86", "14"},
          {"53407.20", "4266.86", "18.5"}, {"", "8040.86", "21.5"}}},
    {12, {{"17707.20", "0", "11.2"}, {"33007.20", "1983.21", "13.3"},
          {"53407.20", "4018.11", "17.9"}, {"", "7669.71", "21"}}},
    {13, {TRES_TRAMOS_COMUNES, {"120000.20", "8040.86", "21.5"},
          {"175000.20", "22358.36", "23.5"}, {"", "35283.36", "24.5"}}},
    {16, {{"17707.20", "0", "11.6"}, {"33007.20", "2054.04", "13.7"},
          {"53407.20", "4150.14", "18.3"}, {"", "7883.34", "21.4"}}},
    {17, {{"17707.20", "0", "11.9"}, {"33007.20", "2107.16", "13.92"},
          {"53407.20", "4236.92", "18.45"}, {"120000.20", "8000.72", "21.48"},
          {"175000.20", "22304.90", "22.48"}, {"", "34668.90", "23.48"}}},
    {20, {TRES_TRAMOS_COMUNES, {"", "8040.86", "21.5"}}},
};

#undef TRES_TRAMOS_COMUNES

// Each bracket starts at the previous one's limit, the first at zero, and its percent rate becomes
// a fraction ("18.5" gives 0.185).
Escala construye(const std::vector<TramoTxt>& t) {
    Escala e;
    Num desde;
    for (const auto& r : t) {
        Tramo tr;
        if (!r.hasta.empty()) tr.hasta = dec(r.hasta);
        tr.desde = desde;
        tr.acum = dec(r.acum);
        tr.acumAnuMin = r.acumAnuMin.empty() ? tr.acum : dec(r.acumAnuMin);
        tr.tipo = dec(r.tipo) / Num(100);
        e.push_back(tr);
        if (tr.hasta) desde = *tr.hasta;
    }
    return e;
}

// Keyed and sorted by community number; a community listed twice would keep its later row.
const std::map<int, Escala>& autonomicas() {
    static const std::map<int, Escala> m = [] {
        std::map<int, Escala> r;
        for (const auto& e : kAutonomicas) r[e.comunidad] = construye(e.tramos);
        return r;
    }();
    return m;
}

}  // namespace

// The cache is per thread and keyed by the pointer's address, not its text, so it suits literals,
// whose address and text stay fixed. A returned reference stays valid because unordered_map
// elements do not move on rehash.
const Num& cte(const char* s) {
    static thread_local std::unordered_map<const char*, Num> leidos;
    auto it = leidos.find(s);
    if (it == leidos.end()) it = leidos.emplace(s, *Num::parse(s)).first;
    return it->second;
}

// The quota comes from cuotaEscala, which looks the bracket up again.
Cuota aplicaEscala(const Escala& e, const Num& base, bool pasoAnuMin) {
    const Tramo* t = tramoDe(e, base);
    if (!t) return {};
    Cuota c;
    c.desde = t->desde;
    c.acum = pasoAnuMin ? t->acumAnuMin : t->acum;
    c.tipo = t->tipo;
    c.cuota = cuotaEscala(e, base, pasoAnuMin);
    return c;
}

// A base equal to a limit stays in the lower bracket: 17707.20 on the state scale falls in the
// first bracket, 17707.21 in the second. Every table here ends open, so none of them yields
// nullptr.
const Tramo* tramoDe(const Escala& e, const Num& base) {
    for (const Tramo& t : e)
        if (!t.hasta || base <= *t.hasta) return &t;
    return nullptr;
}

Num cuotaEscala(const Escala& e, const Num& base, bool pasoAnuMin) {
    const Tramo* t = tramoDe(e, base);
    if (!t) return Num();
    Num x = base;
    x -= t->desde;
    x *= t->tipo;
    // The product is rounded on its own before the accumulated quota is added.
    Num q = round2(x);
    q += pasoAnuMin ? t->acumAnuMin : t->acum;
    return q;
}

const Escala& escalaEstatal() {
    static const Escala e = construye(kEstatal);
    return e;
}

const Escala& escalaGravamen() {
    static const Escala e = construye(kGravamen);
    return e;
}

const Escala& escalaAutonomica(int comunidad) {
    const auto& m = autonomicas();
    auto it = m.find(comunidad);
    // Communities with no row of their own, such as 2, take the default scale of community 0.
    return it == m.end() ? m.at(0) : it->second;
}

std::vector<int> comunidadesConEscala() {
    std::vector<int> v;
    for (const auto& [k, e] : autonomicas()) v.push_back(k);
    return v;
}

// Community 20 is a resident abroad, who pays the autonomous half to the state as well, so its
// rates are doubled. A base at or below zero gives zero.
Num cuotaAhorroEstatal(const Num& s, int comunidad) {
    if (s.sign() <= 0) return Num();
    bool noResidente = comunidad == 20;
    Num tope(6000);
    if (s <= tope)
        return round2(s * (noResidente ? cte("0.19") : cte("0.095")));
    // Above 6000 the quota at 6000 (570, or 1140 doubled) is added to the rate on the excess.
    // 10000 gives 570 + 4000 x 0.105 = 990 for a resident and 1980 for community 20.
    return round2((noResidente ? Num(1140) : Num(570)) + (s - tope) * (noResidente ? cte("0.21") : cte("0.105")));
}

Num cuotaAhorroAutonomica(const Num& s, int comunidad) {
    // Community 20 gets no autonomous savings quota, because cuotaAhorroEstatal already charged it
    // both parts.
    if (s.sign() <= 0 || comunidad == 20) return Num();
    Num tope(6000);
    if (s <= tope) return round2(s * cte("0.095"));
    return round2(Num(570) + (s - tope) * cte("0.105"));
}

// The brackets are 2 % up to 6000 (120 at 6000), 4 % up to 24000 (120 + 18000 x 0.04 = 840) and 6
// % on the excess.
Num gravamenAhorro(const Num& s) {
    if (s.sign() <= 0) return Num();
    if (s <= Num(6000)) return round2(s * cte("0.02"));
    // Comparing below 24000.01 keeps 24000 itself in the 4 % bracket.
    if (s < cte("24000.01")) return round2(Num(120) + (s - Num(6000)) * cte("0.04"));
    return round2(Num(840) + (s - Num(24000)) * cte("0.06"));
}

namespace {

// The cells that hold a bracket: its start, the quota accumulated up to
// it and its rate.
struct CeldasTramo {
    Liq desde, acum, tipo;
};
// The annuity and main passes share the start cells LQ_TRAMO_EST_INI and LQ_TRAMO_AUT_INI. Each
// pass must therefore turn its cells into a quota before the next pass writes its own start.
constexpr CeldasTramo kCeldasEstAnualidades = {LQ_TRAMO_EST_INI, LQ_CUOTA_EST_ACUM_ANU, LQ_TIPO_EST_ANU};
constexpr CeldasTramo kCeldasAutAnualidades = {LQ_TRAMO_AUT_INI, LQ_CUOTA_AUT_ACUM_ANU, LQ_TIPO_AUT_ANU};
constexpr CeldasTramo kCeldasEst = {LQ_TRAMO_EST_INI, LQ_CUOTA_EST_ACUM, LQ_TIPO_EST};
constexpr CeldasTramo kCeldasAut = {LQ_TRAMO_AUT_INI, LQ_CUOTA_AUT_ACUM, LQ_TIPO_AUT};

// The bracket of `base` into its cells; zeros when the scale has no
// bracket for it.
void ponTramo(Liquidacion& L, const CeldasTramo& k, const Escala& e, const Num& base, bool pasoAnuMin) {
    const Tramo* t = tramoDe(e, base);
    if (!t) {
        L[k.desde] = L[k.acum] = L[k.tipo] = Num();
        return;
    }
    L[k.desde] = t->desde;
    // Only community 10's fourth bracket has a separate annuity and minimum quota (8040.01 against
    // 8040.86).
    L[k.acum] = pasoAnuMin ? t->acumAnuMin : t->acum;
    L[k.tipo] = t->tipo;
}

// acum + (base - desde) x tipo, the product rounded, from the cells.
Num cuotaDeCeldas(const Liquidacion& L, const Num& base, const CeldasTramo& k) {
    // Working from the cells rather than the Tramo keeps the quota in line with the figures the
    // cells show.
    Num x = base;
    x -= L[k.desde];
    x *= L[k.tipo];
    Num q = round2(x);
    q += L[k.acum];
    return q;
}

}  // namespace

bool F_CUOTAGEN(CalcContext& c) {
    auto& L = c.A_LIQUI;
    const Escala& est = escalaEstatal();
    const Escala& aut = escalaAutonomica(c.MCOMUNIDAD);
    const Escala& grav = escalaGravamen();
    const bool noResidente = c.MCOMUNIDAD == 20;

    // Annuities paid to children are taxed apart when they are part of a
    // larger base.
    const bool casoA = L[LQ_BASE_LIQ_GEN_NETA].sign() > 0 && L[LQ_ANUALIDADES].sign() > 0 &&
                       L[LQ_BASE_LIQ_GEN_NETA] > L[LQ_ANUALIDADES];

    // 1. Annuity pass.
    Num a = casoA ? L[LQ_ANUALIDADES] : Num();
    // No annuities taxed apart: their bracket cells and the levy are zeroed, so the main pass adds
    // its levy to zero.
    if (a.sign() <= 0) {
        L.ceros(LQ_TRAMO_EST_INI, LQ_TIPO_AUT_ANU);
        // The autonomous start cell lies outside the range just zeroed.
        L[LQ_TRAMO_AUT_INI] = Num();
        L[LQ_GRAV_BASE] = Num();
    } else {
        ponTramo(L, kCeldasEstAnualidades, est, a, true);
        ponTramo(L, kCeldasAutAnualidades, aut, a, true);
        L[LQ_GRAV_BASE] = cuotaEscala(grav, a);
        // Computed now, because the main pass overwrites the start cells.
        L[LQ_CUOTA_EST_ANU] = cuotaDeCeldas(L, a, kCeldasEstAnualidades);
        L[LQ_CUOTA_AUT_ANU] = cuotaDeCeldas(L, a, kCeldasAutAnualidades);
    }

    // 2. Main pass.
    Num b = casoA ? L[LQ_BASE_LIQ_GEN_NETA] - L[LQ_ANUALIDADES] : L[LQ_BASE_LIQ_GEN_NETA];
    // Exempt income only lifts the base into its bracket here; step 5 applies the resulting rate
    // to the taxable base alone. A net base of 30000 with 5000 of annuities taxed apart leaves b =
    // 25000 before this.
    if (L[LQ_RENTAS_EXENTAS].sign() > 0) b += L[LQ_RENTAS_EXENTAS];
    if (b.sign() <= 0) {
        L[LQ_TRAMO_EST_INI] = Num();
        L.ceros(LQ_TRAMO_AUT_INI, LQ_TIPO_AUT);
    } else {
        ponTramo(L, kCeldasEst, est, b, false);
        ponTramo(L, kCeldasAut, aut, b, false);
        // Added to the annuity pass's levy.
        L[LQ_GRAV_BASE] += cuotaEscala(grav, b);
        L[LQ_CUOTA_EST_GEN] = cuotaDeCeldas(L, b, kCeldasEst);
        L[LQ_CUOTA_AUT_GEN] = cuotaDeCeldas(L, b, kCeldasAut);
    }

    // 3. State quota on the minimum.
    Num m = L[LQ_MIN_EST_GEN] + (casoA ? Num(1600) : Num());
    // m is the state minimum plus 1600 when annuities are taxed apart; a value of zero or less
    // gives no quota and no levy.
    if (m.sign() <= 0) {
        L[LQ_CUOTA_MIN_EST] = Num();
        L[LQ_GRAV_MIN] = Num();
    } else {
        L[LQ_CUOTA_MIN_EST] = cuotaEscala(est, m, true);
        L[LQ_GRAV_MIN] = cuotaEscala(grav, m);
    }
    // Capping by both passes' quota keeps the minimum from taking off more than the scale charged;
    // the levy is capped by its own total.
    L[LQ_CUOTA_MIN_EST] = std::min(L[LQ_CUOTA_MIN_EST], L[LQ_CUOTA_EST_ANU] + L[LQ_CUOTA_EST_GEN]);
    L[LQ_GRAV_MIN] = std::min(L[LQ_GRAV_MIN], L[LQ_GRAV_BASE]);

    // 4. Autonomous quota on the minimum.
    Num m2 = L[LQ_MIN_AUT_GEN] + (casoA ? Num(1600) : Num());
    L[LQ_CUOTA_MIN_AUT] = m2.sign() <= 0 ? Num() : cuotaEscala(aut, m2, true);
    L[LQ_CUOTA_MIN_AUT] = std::min(L[LQ_CUOTA_MIN_AUT], L[LQ_CUOTA_AUT_ANU] + L[LQ_CUOTA_AUT_GEN]);

    // Residents abroad pay both parts to the state.  The autonomous quotas
    // are folded into the state cells only after the minimum's quotas have
    // been capped by their own part, so the minimum's autonomous quota
    // still comes off.
    if (noResidente) {
        // After the folding, the autonomous cells are zero, so community 20's autonomous average
        // rate comes out as zero.
        L[LQ_CUOTA_EST_ANU] += L[LQ_CUOTA_AUT_ANU]; L[LQ_CUOTA_AUT_ANU] = Num();
        L[LQ_CUOTA_EST_GEN] += L[LQ_CUOTA_AUT_GEN]; L[LQ_CUOTA_AUT_GEN] = Num();
        L[LQ_CUOTA_MIN_EST] += L[LQ_CUOTA_MIN_AUT]; L[LQ_CUOTA_MIN_AUT] = Num();
    }

    // 5. Exempt income that raises the rate.
    if (L[LQ_RENTAS_EXENTAS].sign() > 0) {
        // Example: a net base of 20000 with 10000 of exempt income gives lim 30000. A state total
        // of 6000 is then a rate of 0.2, and 20000 x 0.2 charges 4000.
        Num lim = L[LQ_BASE_LIQ_GEN_NETA] + L[LQ_RENTAS_EXENTAS];
        if (lim.sign() <= 0) {
            for (Liq k : {LQ_CUOTA_EST_ANU, LQ_CUOTA_AUT_ANU, LQ_CUOTA_EST_GEN, LQ_CUOTA_AUT_GEN, LQ_CUOTA_MIN_EST,
                          LQ_CUOTA_MIN_AUT, LQ_GRAV_BASE, LQ_GRAV_MIN})
                L[k] = Num();
        } else {
            // The state total (both passes and the levy, less the minimum's quotas) is gathered in
            // one cell, and the autonomous total in another.
            L[LQ_CUOTA_EST_GEN] =
                L.suma({LQ_CUOTA_EST_ANU, LQ_CUOTA_EST_GEN, LQ_GRAV_BASE}, {LQ_CUOTA_MIN_EST, LQ_GRAV_MIN});
            L[LQ_CUOTA_AUT_GEN] = L.suma({LQ_CUOTA_AUT_ANU, LQ_CUOTA_AUT_GEN}, {LQ_CUOTA_MIN_AUT});
            // The other cells go to zero, so step 6's sums, which still name them, count each
            // total once.
            for (Liq k : {LQ_CUOTA_EST_ANU, LQ_CUOTA_AUT_ANU, LQ_CUOTA_MIN_EST, LQ_CUOTA_MIN_AUT, LQ_GRAV_BASE,
                          LQ_GRAV_MIN})
                L[k] = Num();
            // The rate on the base with the exempt income, cut to four
            // decimals of a fraction, applied to the taxable base alone.
            L[LQ_CUOTA_EST_GEN] = round2(L[LQ_BASE_LIQ_GEN_NETA] * trunc4(L[LQ_CUOTA_EST_GEN] / lim));
            L[LQ_CUOTA_AUT_GEN] = round2(L[LQ_BASE_LIQ_GEN_NETA] * trunc4(L[LQ_CUOTA_AUT_GEN] / lim));
        }
    }

    // 6. Average rates, truncated.
    if (L[LQ_BASE_LIQ_GEN_NETA].sign() > 0) {
        const Num cien(100);
        // Each rate is quota x 100 / net base, truncated to two decimals: A is the state part with
        // the levy, B the autonomous part and C both. For 4000 on 20000, MTIPMEDA is 20.00.
        c.MTIPMEDA =
            trunc2(mulDiv(L.suma({LQ_CUOTA_EST_ANU, LQ_CUOTA_EST_GEN, LQ_GRAV_BASE}, {LQ_CUOTA_MIN_EST, LQ_GRAV_MIN}),
                          cien, L[LQ_BASE_LIQ_GEN_NETA]));
        c.MTIPMEDB = trunc2(
            mulDiv(L.suma({LQ_CUOTA_AUT_ANU, LQ_CUOTA_AUT_GEN}, {LQ_CUOTA_MIN_AUT}), cien, L[LQ_BASE_LIQ_GEN_NETA]));
        c.MTIPMEDC = trunc2(
            mulDiv(L.suma({LQ_CUOTA_EST_ANU, LQ_CUOTA_EST_GEN, LQ_CUOTA_AUT_ANU, LQ_CUOTA_AUT_GEN, LQ_GRAV_BASE},
                          {LQ_CUOTA_MIN_EST, LQ_CUOTA_MIN_AUT, LQ_GRAV_MIN}),
                   cien, L[LQ_BASE_LIQ_GEN_NETA]));
    } else {
        c.MTIPMEDA = c.MTIPMEDB = c.MTIPMEDC = Num();
    }

    // 7. Savings.
    Num s = L[LQ_BASE_LIQ_AHO] - L[LQ_MIN_EST_AHO];
    // The savings base less the state minimum feeds both the state quota and the levy; the
    // autonomous quota takes off its own minimum instead.
    L[LQ_CUOTA_EST_AHO] = cuotaAhorroEstatal(s, c.MCOMUNIDAD);
    L[LQ_GRAV_AHO] = gravamenAhorro(s);
    L[LQ_CUOTA_AUT_AHO] = cuotaAhorroAutonomica(L[LQ_BASE_LIQ_AHO] - L[LQ_MIN_AUT_AHO], c.MCOMUNIDAD);
    return true;
}

}  // namespace qdx
