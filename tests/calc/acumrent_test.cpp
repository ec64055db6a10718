// F_ACUMRENT, one row per section: which cells, arrays, flags and
// obligation values a run of elements fills.  Every cell and flag not
// named in a case must stay 0, so a field sent to the wrong cell shows.
#include "calc/calculo.h"

#include <gtest/gtest.h>

#include "support/num.h"
#include "util.h"

using namespace qdx;

namespace {

using qdx::test::n;

struct E {
    // Amounts k -> value; with `todos`, V_k = k for every k first.
    bool todos = false;
    std::vector<std::pair<int, const char*>> v = {};
    std::string texto = "X";
};

using Arr = PerDecl CalcContext::*;

// One case for one section. celdas are the expected liquidation cells and banderas the A_APARTADO
// flags expected to be 1. obliga expects MOBLDEC "+", and arrays gives expected values at slot 1.
// ganancia and profesi are the expected MGANANCIA and MPROFESI, and mul is M_MUL.
struct Caso {
    const char* nombre;
    const char* apartado;
    std::vector<E> elems;
    std::vector<std::pair<Liq, const char*>> celdas;
    std::vector<int> banderas;
    bool obliga = false;
    std::vector<std::pair<Arr, const char*>> arrays = {};
    const char* ganancia = "0";
    const char* profesi = "0";
    const char* mul = "1";
};

// A 70-character text with 'X' at column 1 and ch at column c, counted from 1. For example,
// col(60, '1') puts '1' at index 59. c = 1 would overwrite the 'X'.
std::string col(int c, char ch) {
    std::string t(70, ' ');
    t[0] = 'X';
    t[static_cast<size_t>(c - 1)] = ch;
    return t;
}

// Every per-member array the first test checks at slot 1; each is reset before a run.
const Arr kArrays[] = {&CalcContext::A_TRA_REG, &CalcContext::A_EMP,   &CalcContext::A_PLAN,
                       &CalcContext::A_PLAN0,   &CalcContext::A_PLAN1, &CalcContext::A_PLAN2,
                       &CalcContext::A_PLAN3,   &CalcContext::A_PLAN4, &CalcContext::A_PLAN5,
                       &CalcContext::A_PLAN6,   &CalcContext::A_PLAN7, &CalcContext::A_PLAN8,
                       &CalcContext::A_PLAN9,   &CalcContext::A_PLAND};

const std::vector<Caso>& casos() {
    // In "trabajo: V12 y V13 se cortan por grupo", two elements each carry V12 400 and V13 200.
    // The plain sums would be 800 and 400, but the case expects 500 and 300, with A_TRA_REG 1200.
    // In "capital C2 comun a medias", M_MUL is 0.5 while the expected cells keep 0.01.
    static const std::vector<Caso> v = {
        {"trabajo", "A ", {{true}},
         {{LQ_TRAB_DINERARIOS, "4"}, {LQ_TRAB_ESPECIE, "5"}, {LQ_TRAB_CONTRIB, "6"}, {LQ_TRAB_MINORA, "9"},
          {LQ_TRAB_GASTOS, "21"}, {LQ_TRAB_NETO, "12"}, {LQ_TRAB_REDUCCION, "13"}, {LQ_TRAB_V17, "17"},
          {LQ_TRAB_V18, "18"}, {LQ_RET_TRABAJO, "5"}},
         {1, 27}, false,
         {{&CalcContext::A_TRA_REG, "-5"}, {&CalcContext::A_PLAN1, "6"}, {&CalcContext::A_PLAND, "18"}}},
        {"trabajo: V12 y V13 se cortan por grupo", "A ",
         {{false, {{4, "1000"}, {12, "400"}, {13, "200"}}}, {false, {{4, "1000"}, {12, "400"}, {13, "200"}}}},
         {{LQ_TRAB_DINERARIOS, "2000"}, {LQ_TRAB_NETO, "500"}, {LQ_TRAB_REDUCCION, "300"}}, {1}, false,
         {{&CalcContext::A_TRA_REG, "1200"}}},
        {"inmuebles", "B ", {{true}},
         {{LQ_INMUEBLES, "1"}, {LQ_INMUEBLES_V9, "9"}, {LQ_INMUEBLES_V19, "19"}, {LQ_RET_INMUEBLES, "8"}}, {35, 2}},
        {"inmuebles sin V5", "B ", {{false, {{1, "100"}}}}, {{LQ_INMUEBLES, "100"}}, {35}},
        {"capital C1", "C1", {{true}},
         {{LQ_DIVID_EXENTOS, "16"}, {LQ_CAP_C1_INTEGRO, "76"}, {LQ_CAP_C1_NETO, "38"}, {LQ_RET_CAPITAL, "46"},
          {LQ_CAP_NEG_AHO, "20"}},
         {3}},
        {"capital C1 con V4 nulo cuenta para la obligacion", "C1", {{false, {{11, "40"}}}},
         {{LQ_CAP_C1_INTEGRO, "40"}, {LQ_CAP_C1_NETO, "40"}, {LQ_OBLIG_CAPITAL, "40"}}, {3}},
        {"capital C2", "C2", {{true}},
         {{LQ_CAP_C2_INTEGRO, "50"}, {LQ_CAP_C2_NETO, "12"}, {LQ_RET_CAPITAL, "15"}}, {13}},
        {"capital C2 comun a medias", "C2", {{false, {{8, "0.01"}}}},
         {{LQ_CAP_C2_INTEGRO, "0.01"}, {LQ_CAP_C2_NETO, "0.01"}}, {13}, false, {}, "0", "0", "0.5"},
        {"actividad D1 mercantil obliga", "D1", {{true, {}, col(60, '1')}},
         {{LQ_ACT_DIRECTA, "30"}, {LQ_RET_ACTIVIDAD, "27"}, {LQ_PAGOS_ACTIVIDAD, "28"}}, {4}, true,
         {{&CalcContext::A_EMP, "132"}}},
        {"actividad D2 profesional no obliga", "D2", {{true, {}, col(60, '3')}},
         {{LQ_ACT_DIRECTA, "30"}, {LQ_RET_ACTIVIDAD, "27"}, {LQ_PAGOS_ACTIVIDAD, "28"}}, {5}, false,
         {{&CalcContext::A_EMP, "132"}}, "0", "6"},
        {"modulos", "D4", {{true}},
         {{LQ_ACT_MODULOS, "30"}, {LQ_RET_ACTIVIDAD, "29"}, {LQ_PAGOS_ACTIVIDAD, "28"}}, {7}, true,
         {{&CalcContext::A_EMP, "80"}}},
        {"agrarias", "D5", {{true}},
         {{LQ_ACT_AGRARIA, "30"}, {LQ_ACT_AGRARIA_BRUTO, "91"}, {LQ_RET_ACTIVIDAD, "27"}, {LQ_PAGOS_ACTIVIDAD, "28"}},
         {8}, true, {{&CalcContext::A_EMP, "72"}}},
        {"atribuciones", "D6", {{true}},
         {{LQ_ATRIB_1, "4"}, {LQ_ATRIB_2, "7"}, {LQ_ATRIB_ACTIV, "10"}, {LQ_GAN_GEN, "18"}, {LQ_GAN_AHO, "32"},
          {LQ_PER_GEN, "12"}, {LQ_PER_AHO, "34"}, {LQ_GAN_NO_TRANSM, "11"}, {LQ_D6_CAPITAL, "14"},
          {LQ_CAP_NEG_AHO, "17"}, {LQ_GAN_NEG_AHO, "20"}, {LQ_D6_V27, "27"}, {LQ_PAGOS_ACTIVIDAD, "28"}},
         {9}, true, {{&CalcContext::A_EMP, "8"}}},
        {"deducciones autonomicas marcadas", "DA", {{true, {}, col(23, '+')}}, {{LQ_MARCA_DA, "1"}}, {34}},
        {"deducciones autonomicas sin marca", "DA", {{true}}, {}, {34}},
        {"imputacion E2", "E2", {{true}}, {{LQ_IMPUT_E2, "1"}, {LQ_RET_E2, "7"}}, {14}, true},
        {"imputacion E3", "E3", {{true}}, {{LQ_IMPUT_E3, "3"}}, {15}, true},
        {"imputacion E4", "E4", {{true}},
         {{LQ_IMPUT_E4_1, "1"}, {LQ_IMPUT_E4_2, "2"}, {LQ_IMPUT_E4_3, "3"}}, {16}, true},
        {"imputacion E5", "E5", {{true}}, {{LQ_IMPUT_E5, "3"}}, {17}, true},
        {"ganancias F1", "F1", {{true}},
         {{LQ_GAN_GEN, "2"}, {LQ_GAN_AHO, "4"}, {LQ_PER_GEN, "3"}, {LQ_PER_AHO, "5"}, {LQ_RET_GANANCIAS, "1"},
          {LQ_OBLIG_GANANCIAS, "6"}},
         {12, 18}, false, {}, "6"},
        {"ganancias F1 sin V1 no van a [125]", "F1", {{false, {{2, "100"}}}}, {{LQ_GAN_GEN, "100"}}, {12}, false, {},
         "100"},
        {"ganancias F2", "F2", {{true}},
         {{LQ_GAN_F2, "66"}, {LQ_GAN_NO_TRANSM, "38"}, {LQ_PER_GEN, "9"}, {LQ_RET_GANANCIAS, "25"},
          {LQ_OBLIG_CAPITAL, "23"}},
         {19}, false, {}, "104"},
        {"F3 otra clase, ahorro", "F3", {{true, {}, col(31, '1')}}, {{LQ_GAN_AHO, "13"}, {LQ_PER_AHO, "5"}}, {21},
         false, {}, "6"},
        {"F3 otra clase, general", "F3", {{false, {{13, "30"}, {5, "10"}, {19, "1"}}, col(31, '1')}},
         {{LQ_GAN_GEN, "30"}, {LQ_PER_GEN, "10"}}, {20}},
        {"F3 clase 8 con V19 2", "F3", {{false, {{5, "50"}, {19, "2"}}, col(31, '8')}},
         {{LQ_PER_AHO, "50"}, {LQ_GAN_NEG_AHO, "50"}}, {36}},
        {"F3 clase 0 general", "F3", {{false, {{13, "30"}, {5, "10"}, {19, "1"}}, col(31, '0')}},
         {{LQ_GAN_GEN, "30"}, {LQ_PER_GEN, "10"}}, {22}},
        {"F3 clase 0 ahorro", "F3", {{false, {{8, "7"}, {13, "30"}, {5, "10"}, {19, "2"}}, col(31, '0')}},
         {{LQ_GAN_AHO, "30"}, {LQ_PER_AHO, "10"}, {LQ_F3_V8, "7"}, {LQ_F3_V5, "10"}}, {25}},
        {"ganancias F4", "F4", {{true}},
         {{LQ_GAN_GEN, "12"}, {LQ_GAN_AHO, "2"}, {LQ_PER_GEN, "6"}, {LQ_PER_AHO, "7"}, {LQ_GAN_NEG_AHO, "4"},
          {LQ_F4_V11, "11"}, {LQ_F4_V12, "12"}, {LQ_F4_V13, "13"}, {LQ_F4_V14, "14"}, {LQ_PERD_ANT_1, "15"},
          {LQ_PERD_ANT_2, "16"}, {LQ_F4_V17, "17"}},
         {23, 37, 24}, true},
        {"F5 solo marca", "F5", {{true}}, {}, {26}},
        {"reducciones J1", "J1", {{true}}, {{LQ_RED_J1, "11"}}, {27}, true,
         {{&CalcContext::A_PLAN, "1"}, {&CalcContext::A_PLAN2, "2"}, {&CalcContext::A_PLAN3, "3"},
          {&CalcContext::A_PLAN4, "4"}, {&CalcContext::A_PLAN5, "5"}, {&CalcContext::A_PLAN6, "6"},
          {&CalcContext::A_PLAN7, "7"}, {&CalcContext::A_PLAN8, "8"}, {&CalcContext::A_PLAN9, "9"},
          {&CalcContext::A_PLAN0, "10"}}},
        {"J1 sin aportaciones obliga sin marca", "J1", {{false, {{11, "0"}}}}, {}, {}, true},
        {"reducciones J2", "J2", {{true}}, {{LQ_RED_J2, "3"}}, {28}},
        {"anualidades J3", "J3", {{true}}, {{LQ_ANUALIDADES, "1"}}, {29}},
        {"M4 con V2", "M4", {{false, {{2, "-5"}}}}, {}, {30}},
        {"M4 vacio", "M4", {{false}}, {}, {}},
        {"M5", "M5", {{true}}, {}, {31}},
        {"OD con bases", "OD", {{true}}, {}, {32}},
        {"OD con bases nulas", "OD", {{false, {{27, "5"}}}}, {}, {}},
        {"doble imposicion", "DC", {{true}}, {{LQ_RENTAS_EXENTAS, "9"}, {LQ_DC30, "30"}, {LQ_DC19, "19"}}, {33}},
        {"apartado desconocido", "M6", {{true}}, {}, {}},
    };
    return v;
}

}  // namespace

TEST(Acumrent, CadaApartado) {
    for (const Caso& k : casos()) {
        SCOPED_TRACE(k.nombre);
        // Every case starts from a fresh context, so nothing filled by one case reaches the next.
        CalcContext c;
        const FamiliaActual familia;
        c.familia = &familia;
        for (Arr a : kArrays) (c.*a).reset(1);
        c.A_PLA_NAC.assign(1, AnoNac{});
        // M_POS 1 makes the run write slot 1 of each array, the only slot left by reset(1).
        c.M_POS = 1;
        c.M_MUL = n(k.mul);
        std::vector<Elemento> run;
        for (const E& e : k.elems) {
            Elemento el;
            el.apartado = k.apartado;
            el.texto = e.texto;
            // Texts are padded to 70 characters, matching the width that col builds.
            el.texto.resize(70, ' ');
            if (e.todos)
                for (int i = 1; i <= 45; ++i) el.set(i, Num(i));
            for (auto [i, s] : e.v) el.set(i, n(s));
            run.push_back(el);
        }
        MemTables::Registro miembro;
        EXPECT_TRUE(F_ACUMRENT(c, miembro, run));

        Liquidacion esperado;
        for (auto [i, s] : k.celdas) esperado[i] = n(s);
        // Every liquidation cell is compared, so a cell not named in the case must stay at its
        // default.
        for (int i = 1; i <= kCeldasLiqui; ++i)
            EXPECT_EQ(c.A_LIQUI[celdaLiq(i)], esperado[celdaLiq(i)]) << "celda " << i;
        Cells<int, 37> banderas;
        for (int b : k.banderas) banderas[b] = 1;
        // Flags 1 to 37 are all checked: named flags must be 1 and the rest 0.
        for (int i = 1; i <= 37; ++i) EXPECT_EQ(c.A_APARTADO[i], banderas[i]) << "apartado " << i;
        EXPECT_EQ(c.MOBLDEC, k.obliga ? "+" : "-");
        for (Arr a : kArrays) {
            Num esp;
            for (auto [arr, s] : k.arrays)
                if (arr == a) esp = n(s);
            // The array is identified in failure output by its index in kArrays.
            EXPECT_EQ((c.*a)[1], esp) << "array " << (&a - kArrays);
        }
        EXPECT_EQ(c.MGANANCIA, n(k.ganancia));
        EXPECT_EQ(c.MPROFESI, n(k.profesi));
    }
}

// Two work elements, the second marked '2' at column 31. MTRABAUNO is 15,500, the first element's
// V4 plus V18. The slot-2 total is 18,500, that is 15,000 + 3,000 + 500. The birth year lands in
// A_PLA_NAC[1] while the totals use A_TRA_REG[2].
TEST(Acumrent, TrabajoCuentaPagadoresYPensiones) {
    CalcContext c;
    const FamiliaActual familia;
    c.familia = &familia;
    for (Arr a : kArrays) (c.*a).reset(2);
    c.A_PLA_NAC.assign(2, AnoNac{});
    c.M_POS = 2;
    c.M_MUL = Num(1);
    Elemento a, b;
    a.apartado = b.apartado = "A ";
    a.texto = col(31, ' ');
    b.texto = col(31, '2');
    a.set(4, n("15000"));
    a.set(18, n("500"));
    b.set(4, n("3000"));
    std::vector<Elemento> run = {a, b};
    MemTables::Registro m;
    // The member's birth date supplies the year expected in A_PLA_NAC.
    m.setDate("DECLANAC", 1970, 5, 1);
    F_ACUMRENT(c, m, run);
    EXPECT_EQ(c.MTRABAJOS, 2);
    EXPECT_EQ(c.MTRABAUNO, n("15500"));
    EXPECT_EQ(c.MPENSION, "+");
    EXPECT_TRUE(c.A_PLA_NAC[1].leido);
    EXPECT_EQ(c.A_PLA_NAC[1].ano, 1970);
    EXPECT_FALSE(c.A_PLA_NAC[0].leido);
    EXPECT_EQ(c.A_TRA_REG[2], n("18500"));
    EXPECT_EQ(c.A_TRA_REG[1], Num());
}
