// F_ACUMRENT: one row per stored section code says which amounts go into
// which cells, per-declarant arrays and obligation values, which section
// flags a run sets and whether it obliges the return.  The few steps that
// are no plain sums (work income, activity keys, capital-gain kinds, the
// DC totals) are small functions named in their rows.
#include "platform/num.h"
#include "calc/calculo.h"
#include "calc/recorrido.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <optional>
#include <utility>

namespace qdx {

namespace {

using Campos = std::vector<int>;

using Condicion = bool (*)(const Elemento&);

Campos rango(int from, int to) {
    Campos v;
    for (int k = from; k <= to; ++k) v.push_back(k);
    return v;
}

long long suma(const Elemento& e, std::span<const int> campos) {
    long long s = 0;
    for (int k : campos) s += e.C(k);
    return s;
}

// target += M_MUL x (sum of `mas` - sum of `menos`) of each element,
// rounded per element; with a cap, the run's sum is cut to it first.
struct Suma {
    std::optional<Liq> celda;
    PerDecl CalcContext::*arr = nullptr;
    Num CalcContext::*var = nullptr;
    Campos mas;
    Campos menos = {};
    Condicion cuando = nullptr;
    long long tope = -1;         // cents; -1 none
};

Suma celda(Liq k, Campos mas, Campos menos = {}, Condicion cuando = nullptr) {
    Suma s;
    s.celda = k;
    s.mas = std::move(mas);
    s.menos = std::move(menos);
    s.cuando = cuando;
    return s;
}
Suma celdaTope(Liq k, Campos mas, long long tope) {
    Suma s = celda(k, std::move(mas));
    s.tope = tope;
    return s;
}
Suma arr(PerDecl CalcContext::*a, Campos mas) {
    Suma s;
    s.arr = a;
    s.mas = std::move(mas);
    return s;
}
Suma var(Num CalcContext::*v, Campos mas, Condicion cuando = nullptr) {
    Suma s;
    s.var = v;
    s.mas = std::move(mas);
    s.cuando = cuando;
    return s;
}

enum class Modo {
    Siempre,           // the run exists
    SumaPositiva,      // the run's sum of the fields is above 0
    SumaNoCero,        // the run's sum of the fields is not 0
    ElementoPositivo,  // some element's sum of the fields is above 0
};

struct Bandera {
    int celda;
    Modo modo;
    Campos campos = {};
};

using Extra = void (*)(CalcContext&, const RegistroLista&, std::span<const Elemento>);

struct FilaApartado {
    std::string_view codigo;
    std::vector<Suma> sumas;
    std::vector<Bandera> banderas;
    bool obliga = false;
    Extra extra = nullptr;
};

long long mulRound(const CalcContext& c, long long x) { return mulRound(c, parte(c), x); }

Num euros(long long cents) { return Num::ratio(cents, 100); }

long long sumaRun(const CalcContext& c, std::span<const Elemento> run, std::span<const int> mas,
                  std::span<const int> menos = {}, Condicion cuando = nullptr) {
    long long s = 0;
    const Parte k = parte(c);
    for (const Elemento& e : run) {
        if (cuando && !cuando(e)) continue;
        s += mulRound(c, k, suma(e, mas) - suma(e, menos));
    }
    return s;
}

// The same for fields written in place: {12}, {17, 18}.
long long sumaRun(const CalcContext& c, std::span<const Elemento> run, std::initializer_list<int> mas,
                  Condicion cuando = nullptr) {
    return sumaRun(c, run, std::span<const int>(mas.begin(), mas.size()), {}, cuando);
}

void anoMiembro(const RegistroLista& m, AnoNac& out) {
    out.leido = true;
    out.ano = m.year("DECLANAC");
}

// Work income: caps of V12 and V13 per run, the declarant's net work
// income for the contribution limits, the pension and payer counts of the
// obligation test.
void extraTrabajo(CalcContext& c, const RegistroLista& m, std::span<const Elemento> run) {
    const int p = c.M_POS;
    long long v12 = std::min(sumaRun(c, run, {12}), 50000LL);
    long long v13 = std::min(sumaRun(c, run, {13}), 30000LL);
    // V17+V18 of each element, then the run's amounts as the cells take
    // them, each rounded by itself at the element's share.
    c.A_TRA_REG[p] += euros(sumaRun(c, run, {17, 18}) + sumaRun(c, run, {4}) + sumaRun(c, run, {5}) +
                            sumaRun(c, run, {6}) - sumaRun(c, run, {9}) - sumaRun(c, run, {10, 11}) - v12 - v13);
    long long v6 = sumaRun(c, run, {6});
    c.A_PLAN1[p] += euros(v6);
    c.A_PLAND[p] += euros(sumaRun(c, run, {18}));
    anoMiembro(m, c.A_PLA_NAC.at(static_cast<size_t>(p - 1)));
    if (v6 != 0) c.A_APARTADO[27] = 1;
    long long pensiones = sumaRun(c, run, {4}, [](const Elemento& e) {
        char k = e.col(31);
        return k == '2' || k == '3' || k == '4';
    });
    if (pensiones != 0) c.MPENSION = "+";
    // The largest payer's income of the run against the largest so far.
    const Parte k = parte(c);
    long long mayor = 0;
    for (const Elemento& e : run) {
        ++c.MTRABAJOS;
        const long long x = mulRound(c, k, e.C(4) + e.C(5) + e.C(6) + e.C(18));
        if (&e == &run.front() || x > mayor) mayor = x;
    }
    if (!run.empty()) {
        const Num x = euros(mayor);
        if (x > c.MTRABAUNO) c.MTRABAUNO = x;
    }
}

// Activities in direct estimation: key "3" (professional) counts for the
// obligation test by its income; every other key obliges.
void extraActividad(CalcContext& c, const RegistroLista&, std::span<const Elemento> run) {
    for (const Elemento& e : run) {
        if (e.col(60) == '3')
            c.MPROFESI += euros(mulRound(c, e.C(1) + e.C(2) + e.C(3)));
        else
            c.MOBLDEC = "+";
    }
}

void extraDA(CalcContext& c, const RegistroLista&, std::span<const Elemento> run) {
    for (const Elemento& e : run)
        if (e.col(23) == '+') c.A_LIQUI[LQ_MARCA_DA] = Num(1);
}

// Capital gains of section F3: the kind (TEXTO column 31) and the holding
// key V19 send each element to the general or the savings part.
// The amounts are added in cents over the run and go into their cells
// once it is over.
void extraF3(CalcContext& c, const RegistroLista&, std::span<const Elemento> run) {
    auto& L = c.A_LIQUI;
    const Parte p = parte(c);
    long long ganancia = 0;
    long long ganGen = 0, ganAho = 0, perGen = 0, perAho = 0, negAho = 0, v8Cero = 0, v5Cero = 0;
    for (const Elemento& e : run) {
        const char kind = e.col(31);
        const bool general = e.C(19) < 200;
        ganancia += mulRound(c, p, e.C(6));
        const long long v13 = mulRound(c, p, e.C(13));
        const long long v5 = mulRound(c, p, e.C(5));
        if (general) {
            ganGen += v13;
            perGen += v5;
        } else {
            ganAho += v13;
            perAho += v5;
        }
        const bool ocho = kind == '8' && e.C(19) > 100;
        if (ocho) negAho += v5;
        if (kind == '0' && !general) {
            v8Cero += mulRound(c, p, e.C(8));
            v5Cero += v5;
        }
        if (kind == '0')
            c.A_APARTADO[general ? 22 : 25] = 1;
        else if (ocho)
            c.A_APARTADO[36] = 1;
        else
            c.A_APARTADO[general ? 20 : 21] = 1;
    }
    if (ganancia != 0) c.MGANANCIA += euros(ganancia);
    const std::pair<Liq, long long> sumas[] = {{LQ_GAN_GEN, ganGen}, {LQ_GAN_AHO, ganAho}, {LQ_PER_GEN, perGen},
                                               {LQ_PER_AHO, perAho}, {LQ_GAN_NEG_AHO, negAho},
                                               {LQ_F3_V8, v8Cero},  {LQ_F3_V5, v5Cero}};
    for (auto [k, v] : sumas)
        if (v != 0) L[k] += euros(v);
}

void extraJ1(CalcContext& c, const RegistroLista& m, std::span<const Elemento>) {
    anoMiembro(m, c.A_PLA_NAC.at(static_cast<size_t>(c.M_POS - 1)));
}

// Double taxation and other data: every amount into A_DC; the cells that
// read A_DC take the running totals.
void extraDC(CalcContext& c, const RegistroLista&, std::span<const Elemento> run) {
    std::array<long long, 31> dc{};
    for (const Elemento& e : run)
        for (int k = 1; k <= 30; ++k) dc[static_cast<size_t>(k)] += mulRound(c, e.C(k));
    for (int k = 1; k <= 30; ++k)
        if (dc[static_cast<size_t>(k)] != 0) c.A_DC[k] += euros(dc[static_cast<size_t>(k)]);
    c.A_LIQUI[LQ_RENTAS_EXENTAS] = c.A_DC[9];
    c.A_LIQUI[LQ_DC30] = c.A_DC[30];
    c.A_LIQUI[LQ_DC19] = c.A_DC[19];
}

bool c1SinV4(const Elemento& e) { return e.C(4) == 0; }
bool f1ConEntidad(const Elemento& e) { return e.C(1) != 0 && e.C(2) + e.C(4) > 0; }

const std::vector<FilaApartado>& tabla() {
    static const std::vector<FilaApartado> t = {
        {"A ",
         {celda(LQ_TRAB_DINERARIOS, {4}), celda(LQ_TRAB_ESPECIE, {5}), celda(LQ_TRAB_CONTRIB, {6}),
          celda(LQ_TRAB_MINORA, {9}), celda(LQ_TRAB_GASTOS, {10, 11}), celdaTope(LQ_TRAB_NETO, {12}, 50000),
          celdaTope(LQ_TRAB_REDUCCION, {13}, 30000), celda(LQ_TRAB_V17, {17}), celda(LQ_TRAB_V18, {18}),
          celda(LQ_RET_TRABAJO, {2, 3})},
         {{1, Modo::Siempre}},
         false,
         extraTrabajo},
        {"B ",
         {celda(LQ_INMUEBLES, {1}), celda(LQ_INMUEBLES_V9, {9}), celda(LQ_INMUEBLES_V19, {19}),
          celda(LQ_RET_INMUEBLES, {8})},
         {{35, Modo::Siempre}, {2, Modo::ElementoPositivo, {5}}}},
        {"C1",
         {celda(LQ_DIVID_EXENTOS, {16}), celda(LQ_CAP_C1_INTEGRO, {8, 9, 10, 11, 12, 13, 14, 19}, {20}),
          celda(LQ_CAP_C1_NETO, {8, 9, 10, 11, 12, 13, 14, 19}, {20, 23, 15}),
          celda(LQ_RET_CAPITAL, {1, 2, 3, 4, 5, 6, 7, 18}), celda(LQ_CAP_NEG_AHO, {20}),
          celda(LQ_OBLIG_CAPITAL, {11}, {}, c1SinV4)},
         {{3, Modo::Siempre}}},
        {"C2",
         {celda(LQ_CAP_C2_INTEGRO, {8, 9, 10, 11, 12}), celda(LQ_CAP_C2_NETO, {8, 9, 10, 11, 12}, {23, 15}),
          celda(LQ_RET_CAPITAL, {1, 2, 3, 4, 5})},
         {{13, Modo::Siempre}}},
        {"D1",
         {celda(LQ_ACT_DIRECTA, {30}), celda(LQ_RET_ACTIVIDAD, {27}), celda(LQ_PAGOS_ACTIVIDAD, {28}),
          arr(&CalcContext::A_EMP, {30, 26, 24, 29, 23})},
         {{4, Modo::Siempre}},
         false,
         extraActividad},
        {"D2",
         {celda(LQ_ACT_DIRECTA, {30}), celda(LQ_RET_ACTIVIDAD, {27}), celda(LQ_PAGOS_ACTIVIDAD, {28}),
          arr(&CalcContext::A_EMP, {30, 26, 24, 29, 23})},
         {{5, Modo::Siempre}},
         false,
         extraActividad},
        {"D4",
         {celda(LQ_ACT_MODULOS, {30}), celda(LQ_RET_ACTIVIDAD, {29}), celda(LQ_PAGOS_ACTIVIDAD, {28}),
          arr(&CalcContext::A_EMP, {30, 26, 24})},
         {{7, Modo::Siempre}},
         true},
        {"D5",
         {celda(LQ_ACT_AGRARIA, {30}), celda(LQ_ACT_AGRARIA_BRUTO, rango(1, 13)), celda(LQ_RET_ACTIVIDAD, {27}),
          celda(LQ_PAGOS_ACTIVIDAD, {28}), arr(&CalcContext::A_EMP, {30, 26, 16})},
         {{8, Modo::Siempre}},
         true},
        {"D6",
         {celda(LQ_ATRIB_1, {4}), celda(LQ_ATRIB_2, {7}), celda(LQ_ATRIB_ACTIV, {10}), celda(LQ_GAN_GEN, {18}),
          celda(LQ_GAN_AHO, {13, 19}), celda(LQ_PER_GEN, {12}), celda(LQ_PER_AHO, {14, 20}),
          celda(LQ_GAN_NO_TRANSM, {11}), celda(LQ_D6_CAPITAL, {15, 16}, {17}), celda(LQ_CAP_NEG_AHO, {17}),
          celda(LQ_GAN_NEG_AHO, {20}), celda(LQ_D6_V27, {27}), celda(LQ_PAGOS_ACTIVIDAD, {28}),
          arr(&CalcContext::A_EMP, {8})},
         {{9, Modo::Siempre}},
         true},
        {"DA", {}, {{34, Modo::Siempre}}, false, extraDA},
        {"E2", {celda(LQ_IMPUT_E2, {1}), celda(LQ_RET_E2, {7})}, {{14, Modo::Siempre}}, true},
        {"E3", {celda(LQ_IMPUT_E3, {3})}, {{15, Modo::Siempre}}, true},
        {"E4",
         {celda(LQ_IMPUT_E4_1, {1}), celda(LQ_IMPUT_E4_2, {2}), celda(LQ_IMPUT_E4_3, {3})},
         {{16, Modo::Siempre}},
         true},
        {"E5", {celda(LQ_IMPUT_E5, {3})}, {{17, Modo::Siempre}}, true},
        {"F1",
         {celda(LQ_GAN_GEN, {2}), celda(LQ_GAN_AHO, {4}), celda(LQ_PER_GEN, {3}), celda(LQ_PER_AHO, {5}),
          celda(LQ_RET_GANANCIAS, {1}), var(&CalcContext::MGANANCIA, {2, 4}),
          celda(LQ_OBLIG_GANANCIAS, {2, 4}, {}, f1ConEntidad)},
         {{12, Modo::SumaPositiva, {2, 3}}, {18, Modo::SumaPositiva, {4, 5}}}},
        {"F2",
         {celda(LQ_GAN_F2, {24, 19, 23}), celda(LQ_GAN_NO_TRANSM, {6, 7, 8, 17}), celda(LQ_PER_GEN, {9}),
          celda(LQ_RET_GANANCIAS, {11, 14}), celda(LQ_OBLIG_CAPITAL, {6, 17}),
          var(&CalcContext::MGANANCIA, {24, 19, 23, 6, 7, 8, 17})},
         {{19, Modo::Siempre}}},
        {"F3", {}, {}, false, extraF3},
        {"F4",
         {celda(LQ_GAN_GEN, {7, 5}), celda(LQ_GAN_AHO, {2}), celda(LQ_PER_GEN, {6}), celda(LQ_PER_AHO, {3, 4}),
          celda(LQ_GAN_NEG_AHO, {4}), celda(LQ_F4_V11, {11}), celda(LQ_F4_V12, {12}), celda(LQ_F4_V13, {13}),
          celda(LQ_F4_V14, {14}), celda(LQ_PERD_ANT_1, {15}), celda(LQ_PERD_ANT_2, {16}), celda(LQ_F4_V17, {17})},
         {{23, Modo::ElementoPositivo, {2, 3, 4}},
          {37, Modo::ElementoPositivo, {5, 6}},
          {24, Modo::ElementoPositivo, {7}}},
         true},
        {"F5", {}, {{26, Modo::Siempre}}},
        {"J1",
         {celda(LQ_RED_J1, {11}), arr(&CalcContext::A_PLAN, {1}), arr(&CalcContext::A_PLAN2, {2}),
          arr(&CalcContext::A_PLAN3, {3}), arr(&CalcContext::A_PLAN4, {4}), arr(&CalcContext::A_PLAN5, {5}),
          arr(&CalcContext::A_PLAN6, {6}), arr(&CalcContext::A_PLAN7, {7}), arr(&CalcContext::A_PLAN8, {8}),
          arr(&CalcContext::A_PLAN9, {9}), arr(&CalcContext::A_PLAN0, {10})},
         {{27, Modo::SumaPositiva, rango(1, 10)}},
         true,
         extraJ1},
        {"J2", {celda(LQ_RED_J2, {1, 2})}, {{28, Modo::Siempre}}},
        {"J3", {celda(LQ_ANUALIDADES, {1})}, {{29, Modo::Siempre}}},
        {"M4", {}, {{30, Modo::SumaNoCero, {2}}, {30, Modo::SumaNoCero, rango(3, 43)}}},
        {"M5", {}, {{31, Modo::Siempre}}},
        {"OD", {}, {{32, Modo::SumaNoCero, rango(1, 12)}}},
        {"DC", {}, {{33, Modo::Siempre}}, false, extraDC},
    };
    return t;
}

// Every code of the table has two characters; the search compares them
// directly, as it runs for every run of elements.
const FilaApartado* fila(std::string_view apartado) {
    if (apartado.size() != 2) return nullptr;
    for (const auto& f : tabla())
        if (f.codigo[0] == apartado[0] && f.codigo[1] == apartado[1]) return &f;
    return nullptr;
}

bool bandera(const Bandera& b, std::span<const Elemento> run) {
    switch (b.modo) {
    case Modo::Siempre:
        return !run.empty();
    case Modo::SumaPositiva:
    case Modo::SumaNoCero: {
        long long s = 0;
        for (const Elemento& e : run) s += suma(e, b.campos);
        return b.modo == Modo::SumaPositiva ? s > 0 : s != 0;
    }
    case Modo::ElementoPositivo:
        return std::any_of(run.begin(), run.end(), [&](const Elemento& e) { return suma(e, b.campos) > 0; });
    }
    return false;
}

}  // namespace

bool apartadoConocido(std::string_view apartado) { return fila(apartado) != nullptr; }

bool F_ACUMRENT(CalcContext& c, const RegistroLista& miembro, std::span<const Elemento> run) {
    if (run.empty()) return true;
    c.MAPARTADO = run.front().apartado;
    c.MREGISCALC = run.front().recno;
    c.MAMBITO = numeroAmbito(c.fam().numero());
    c.MAMBITO += std::to_string(run.front().declanum);
    c.MAMBITO += c.MAPARTADO;
    const FilaApartado* f = fila(c.MAPARTADO);
    if (!f) return true;
    for (const Suma& s : f->sumas) {
        long long cts = sumaRun(c, run, s.mas, s.menos, s.cuando);
        if (s.tope >= 0) cts = std::min(cts, s.tope);
        if (cts == 0) continue;
        const Num v = euros(cts);
        if (s.celda) c.A_LIQUI[*s.celda] += v;
        if (s.arr) (c.*s.arr)[c.M_POS] += v;
        if (s.var) c.*s.var += v;
    }
    for (const Bandera& b : f->banderas)
        if (bandera(b, run)) c.A_APARTADO[b.celda] = 1;
    if (f->obliga) c.MOBLDEC = "+";
    if (f->extra) f->extra(c, miembro, run);
    return true;
}

}  // namespace qdx
