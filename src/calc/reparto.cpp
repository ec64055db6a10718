/*
 * Splits a base reduction between the first two positions whose tier amounts do not add up to
 * zero. personas picks the two positions, concede grants one tier against what is still available,
 * and reparteSinLimite or F_PLANGEN walk the tiers in order, each tier taking from the amount that
 * the previous tiers left. The result goes into the Reparto: A_PROV holds the cells, M_NN1 and
 * M_NN2 the positions, and MSUMA1 and MSUMA2 each person's total granted.
 */
#include "calc/reparto.h"

#include <algorithm>
#include <functional>
#include <vector>

namespace qdx {

// Example: a1 300, a2 100 and 200 available give 150 and 50. The second takes the difference, so
// the two always add up to exactly what is available, with no rounding gap.
std::pair<Num, Num> prorrata(const Num& a1, const Num& a2, const Num& disponible) {
    const Num suma = a1 + a2;
    if (suma > disponible) {
        const Num p1 = round2(mulDiv(disponible, a1, suma));
        return {p1, disponible - p1};
    }
    return {a1, a2};
}

namespace {

// Amount of one tier for the person at a position.
using TramoReparto = std::function<Num(int)>;

// M_NN1, M_NN2: the first two positions whose tiers do not add up to 0.
void personas(Reparto& r, int posiciones, const std::vector<TramoReparto>& tramos) {
    // The cells are cleared even when nobody has contributions, so a Reparto that is reused never
    // keeps an earlier split.
    r.A_PROV.ceros();
    r.M_NN1 = r.M_NN2 = 0;
    // The loop stops as soon as the second person is found, so later positions are never read.
    for (int p = 1; p <= posiciones && r.M_NN2 == 0; ++p) {
        Num suma;
        for (const TramoReparto& t : tramos) suma += t(p);
        if (suma.isZero()) continue;
        (r.M_NN1 == 0 ? r.M_NN1 : r.M_NN2) = p;
    }
}

// Grants of one tier: each person's amount (already within its limit)
// against what is available.
std::pair<Num, Num> concede(const Reparto& r, const Num& x1, const Num& x2, const Num& disponible) {
    // With only one person, that person gets at most what is available and the second cell gets
    // zero.
    if (r.M_NN2 != 0) return prorrata(x1, x2, disponible);
    return {std::min(x1, disponible), Num()};
}

// One or two tiers without limits: cells 1/3 granted, 2/4 the last tier's rest.
void reparteSinLimite(Reparto& r, const Num& total, const std::vector<TramoReparto>& tramos,
                      int posiciones) {
    personas(r, posiciones, tramos);
    if (r.M_NN1 == 0) return;
    Num disponible = total;
    Num ultima1, ultima2, resto1, resto2;
    // Each tier adds to cells 1 and 3, but the rests are overwritten on every pass, so cells 2 and
    // 4 end up holding only the last tier's rest.
    for (const TramoReparto& t : tramos) {
        const Num a1 = t(r.M_NN1), a2 = r.M_NN2 ? t(r.M_NN2) : Num();
        const auto [g1, g2] = concede(r, a1, a2, disponible);
        r.A_PROV[1] += g1;
        r.A_PROV[3] += g2;
        disponible -= g1 + g2;
        resto1 = a1 - g1;
        resto2 = a2 - g2;
    }
    r.A_PROV[2] = resto1;
    r.A_PROV[4] = resto2;
    r.MSUMA1 = r.A_PROV[1];
    r.MSUMA2 = r.A_PROV[3];
}

}  // namespace

bool F_PLANDEP(const CalcContext& c, Reparto& r) {
    reparteSinLimite(r, c.A_LIQUI[LQ_RED_PLAN6], {[&](int p) { return c.A_PLAN6[p]; }}, c.A_PLAN6.size());
    return true;
}

bool F_PLANMIN(const CalcContext& c, Reparto& r) {
    reparteSinLimite(r, c.A_LIQUI[LQ_RED_PLANES_OTROS],
                     {[&](int p) { return c.A_PLAN9[p]; }, [&](int p) { return c.A_PLAN2[p] + c.A_PLAN3[p]; }},
                     c.A_PLAN9.size());
    return true;
}

bool F_PATRMIN(const CalcContext& c, Reparto& r) {
    reparteSinLimite(r, c.A_LIQUI[LQ_RED_PLAN0_8],
                     {[&](int p) { return c.A_PLAN0[p]; }, [&](int p) { return c.A_PLAN8[p]; }}, c.A_PLAN0.size());
    return true;
}

bool F_PLANGEN(const CalcContext& c, Reparto& r) {
    const std::vector<TramoReparto> tramos = {[&](int p) { return c.A_PLAN4[p]; },
                                       [&](int p) { return c.A_PLAN[p] + c.A_PLAN1[p]; },
                                       [&](int p) { return c.A_PLAND[p]; }};
    personas(r, c.A_PLAN4.size(), tramos);
    if (r.M_NN1 == 0) return true;
    const bool dos = r.M_NN2 != 0;
    // Position 0, or a position outside A_DEDU, has a limit of zero.
    const auto limite = [&](int p) { return p && p <= c.A_DEDU.size() ? c.A_DEDU[p] : Num(); };
    Num disponible = c.A_LIQUI[LQ_RED_PLANES];
    Num usado1, usado2;  // grants so far, against each person's limit
    const int celdas[3][2] = {{1, 3}, {2, 4}, {5, 6}};
    for (int t = 0; t < 3; ++t) {
        const Num a1 = tramos[static_cast<std::size_t>(t)](r.M_NN1);
        const Num a2 = dos ? tramos[static_cast<std::size_t>(t)](r.M_NN2) : Num();
        // Each tier is capped by what the person's limit still allows. Example: limit 1000, tier 1
        // of 600 and tier 2 of 700: tier 2 offers min(700, 400) = 400.
        const Num x1 = std::min(a1, limite(r.M_NN1) - usado1);
        const Num x2 = dos ? std::min(a2, limite(r.M_NN2) - usado2) : Num();
        auto [g1, g2] = concede(r, x1, x2, disponible);
        // When the remaining limit has gone negative, this keeps the grant no larger than the
        // tier's own amount.
        g1 = std::min(a1, g1);
        g2 = std::min(a2, g2);
        r.A_PROV[celdas[t][0]] = g1;
        r.A_PROV[celdas[t][1]] = g2;
        usado1 += g1;
        usado2 += g2;
        disponible -= g1 + g2;
    }
    r.MSUMA1 = usado1;
    r.MSUMA2 = usado2;
    return true;
}

}  // namespace qdx
