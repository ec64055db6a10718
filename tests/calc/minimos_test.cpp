// F_CALCUDED, first half: personal and family minimums, work reductions,
// offsets against the general part, base reductions, and the community of
// the return.
#include <gtest/gtest.h>

#include <functional>

#include "fixture.h"

using namespace qdx;
using namespace qdx::test;

namespace {

// A couple in `comunidad`, declarant born 1970, spouse 1972, no income.
Familia pareja(int comunidad = 9) {
    // Family 1 with `comunidad` written on its record, as a couple. menudecla "012" makes the
    // joint return (d = 0) pass the digits "12" to the calculation. The leading 0 is also what
    // lets common elements of digit 0 count.
    Familia f(1, comunidad);
    f.menudecla = "012";
    // CONYUCLA "+" replaces the blank that the Familia constructor writes, so a spouse exists.
    // Both birth dates go on the family record, and each member record below gets its own DECLANAC
    // as well.
    f.fam().setDate("DECLANAC", 1970, 1, 1).set("CONYUCLA", "+").setDate("CONYUNAC", 1972, 1, 1);
    // miembro adds the record for digits 1 and 2 when buscaMiembro finds none, which it never does
    // on a fresh family.
    f.miembro(1).setDate("DECLANAC", 1970, 1, 1);
    f.miembro(2).setDate("DECLANAC", 1972, 1, 1);
    return f;
}

// Writes the HIJO<k> fields of the family record: k = 2 gives HIJO2CLA, HIJO2FAM, HIJO2CON and
// HIJO2NAC. The birth date is always 1 June of `nacido`.
void hijo(Familia& f, int k, const char* rel, const char* con, int nacido, const char* cla = "-") {
    const std::string h = "HIJO" + std::to_string(k);
    f.fam().set(h + "CLA", cla).set(h + "FAM", rel).set(h + "CON", con);
    // A year of 0 leaves HIJO<k>NAC unwritten, which the cases of a child without a birth date
    // rely on.
    if (nacido) f.fam().setDate(h + "NAC", nacido, 6, 1);
}

// One row of the table. prepara changes the couple that pareja built, and only the cells listed in
// celdas are compared; unlike esperaCeldas, every other cell goes unchecked.
struct CasoMinimos {
    const char* nombre;
    std::function<void(Familia&)> prepara;
    int declaracion;  // digit, 0 the joint return
    std::vector<std::pair<Liq, const char*>> celdas;
    int comunidad = 9;
};

}  // namespace

// Each case starts from a fresh couple in its own community, so nothing one case writes reaches
// the next.
TEST(Minimos, Casos) {
    const CasoMinimos casos[] = {
        {"hijo de ambos en la declaracion del declarante", [](Familia& f) { hijo(f, 1, "0", "0", 2010); }, 1,
         {{LQ_MIN_PERSONAL, "5151"}, {LQ_MIN_DESCEND, "918"}, {LQ_MIN_DESCEND_AUT, "918"}, {LQ_RED_CONJUNTA, "0"}}},
        {"lo mismo en la comunidad 6", [](Familia& f) { hijo(f, 1, "0", "0", 2010); }, 1,
         {{LQ_MIN_DESCEND, "918"}, {LQ_MIN_DESCEND_AUT, "1000"}}, 6},
        {"lo mismo en la comunidad 7", [](Familia& f) { hijo(f, 1, "0", "0", 2010); }, 1,
         {{LQ_MIN_DESCEND, "918"}, {LQ_MIN_DESCEND_AUT, "964.40"}}, 7},
        {"hijo de ambos en la conjunta", [](Familia& f) { hijo(f, 1, "0", "0", 2010); }, 0,
         {{LQ_MIN_PERSONAL, "5151"}, {LQ_MIN_DESCEND, "1836"}, {LQ_MIN_DESCEND_AUT, "1836"},
          {LQ_RED_CONJUNTA, "3400"}}},
        {"gemelos, uno con el declarante y otro con ambos",
         [](Familia& f) {
             // Both twins have the same birth year and differ only in who they live with: "1" with
             // the declarant, "0" with both.
             hijo(f, 1, "0", "1", 2010);
             hijo(f, 2, "0", "0", 2010);
         },
         1, {{LQ_MIN_DESCEND, "2856"}, {LQ_MIN_DESCEND_AUT, "2856"}}},
        {"el hijo que vive con el conyuge no cuenta en la del declarante",
         [](Familia& f) { hijo(f, 1, "0", "2", 2010); }, 1, {{LQ_MIN_DESCEND, "0"}}},
        {"custodia compartida en conjunta con bases propias de 2000",
         [](Familia& f) {
             // Relation "6" with CLA "+" and an adult child. The member record of digit 3 carries
             // the child's own base, and 2000 against 1800 decides between 1836 and 918 in the
             // joint return.
             hijo(f, 1, "6", "0", 1996, "+");
             f.miembro(3).setNum("BASEGEN", 2000);
         },
         0, {{LQ_MIN_DESCEND, "1836"}}},
        {"custodia compartida en conjunta con bases de 1800",
         [](Familia& f) {
             hijo(f, 1, "6", "0", 1996, "+");
             f.miembro(3).setNum("BASEGEN", 1800);
         },
         0, {{LQ_MIN_DESCEND, "918"}}},
        {"hijo obligado a declarar: nada en la individual",
         [](Familia& f) {
             hijo(f, 1, "0", "0", 1996, "+");
             // With OBLDEC "+" on the child's record, the expected minimum is 0 in the individual
             // return but 1836 in the joint one.
             f.miembro(3).setNum("BASEGEN", 1000).set("OBLDEC", "+");
         },
         1, {{LQ_MIN_DESCEND, "0"}}},
        {"hijo obligado a declarar: si en la conjunta",
         [](Familia& f) {
             hijo(f, 1, "0", "0", 1996, "+");
             f.miembro(3).setNum("BASEGEN", 1000).set("OBLDEC", "+");
         },
         0, {{LQ_MIN_DESCEND, "1836"}}},
        {"hijo con rentas de mas de 8000",
         [](Familia& f) {
             hijo(f, 1, "0", "0", 1996, "+");
             // One cent above 8000 is enough for the descendant minimum to drop to 0.
             f.miembro(3).setNum("BASEGEN", n("8000.01"));
         },
         0, {{LQ_MIN_DESCEND, "0"}}},
        {"monoparental con hijo de pareja de hecho",
         [](Familia& f) {
             // A blank CONYUCLA removes the spouse that pareja set, while menudecla stays "012".
             // Relation "3" here against "0" in the next case changes LQ_MIN_DESCEND from 918 to
             // 1836 and LQ_RED_CONJUNTA from 0 to 2150.
             f.fam().set("CONYUCLA", " ");
             hijo(f, 1, "3", "1", 2005);
         },
         0, {{LQ_RED_CONJUNTA, "0"}, {LQ_MIN_DESCEND, "918"}}},  // shared relation: half below 1800 of income
        {"monoparental con hijo",
         [](Familia& f) {
             f.fam().set("CONYUCLA", " ");
             hijo(f, 1, "0", "1", 2005);
         },
         0, {{LQ_RED_CONJUNTA, "2150"}, {LQ_MIN_DESCEND, "1836"}}},
        {"nacido en 2013", [](Familia& f) { hijo(f, 1, "0", "1", 2013); }, 1,
         {{LQ_MIN_DESCEND, "4080"}, {LQ_MIN_DESCEND_AUT, "4080"}}},
        {"nacido en 2013, comunidad 6", [](Familia& f) { hijo(f, 1, "0", "1", 2013); }, 1,
         {{LQ_MIN_DESCEND, "4080"}, {LQ_MIN_DESCEND_AUT, "4400"}}, 6},
        {"nacido en 2013, comunidad 7", [](Familia& f) { hijo(f, 1, "0", "1", 2013); }, 1,
         {{LQ_MIN_DESCEND, "4080"}, {LQ_MIN_DESCEND_AUT, "4285"}}, 7},
        {"adoptado en 2012", [](Familia& f) {
             // Born 2004 but adopted in 2012, the child gets the same 4080 as one born in 2013.
             hijo(f, 1, "0", "1", 2004);
             f.fam().setDate("HIJO1ADO", 2012, 3, 3);
         }, 1, {{LQ_MIN_DESCEND, "4080"}}},
        {"orden por nacimiento", [](Familia& f) {
             // The children are entered out of birth order. 7548 is 1836 + 2040 + 3672, matching
             // the ranking by birth date that the case name calls for, not the HIJO numbers.
             hijo(f, 1, "0", "1", 2005);
             hijo(f, 2, "0", "1", 1995);
             hijo(f, 3, "0", "1", 2010);
         }, 1, {{LQ_MIN_DESCEND, "7548"}, {LQ_MIN_DESCEND_AUT, "7548"}}},
        {"cuarto descendiente", [](Familia& f) {
             hijo(f, 1, "0", "1", 2005);
             hijo(f, 2, "0", "1", 1995);
             hijo(f, 3, "0", "1", 2010);
             // The fourth child adds 11730 - 7548 = 4182.
             hijo(f, 4, "0", "1", 2011);
         }, 1, {{LQ_MIN_DESCEND, "11730"}, {LQ_MIN_DESCEND_AUT, "11730"}}},
        {"cuarto descendiente, comunidad 12", [](Familia& f) {
             hijo(f, 1, "0", "1", 2005);
             hijo(f, 2, "0", "1", 1995);
             hijo(f, 3, "0", "1", 2010);
             hijo(f, 4, "0", "1", 2011);
         }, 1, {{LQ_MIN_DESCEND, "11730"}, {LQ_MIN_DESCEND_AUT, "12515.40"}}, 12},
        {"hijo fallecido en el ano", [](Familia& f) {
             hijo(f, 1, "0", "1", 2005);
             hijo(f, 2, "0", "1", 2008);
             // HIJO1FAL marks the first child's death within the year, and the expected total for
             // the two children is 3672.
             f.fam().setDate("HIJO1FAL", 2014, 4, 4);
         }, 1, {{LQ_MIN_DESCEND, "3672"}}},
        {"hijo sin fecha de nacimiento", [](Familia& f) { hijo(f, 1, "0", "1", 0); }, 1, {{LQ_MIN_DESCEND, "0"}}},
        {"hijo discapacitado sin fecha de nacimiento", [](Familia& f) {
             hijo(f, 1, "0", "1", 0);
             // Disability "3" makes a child without a birth date count for 1836, where the
             // previous case gives 0, plus 9354 of disability minimum.
             f.fam().set("HIJO1DIS", "3");
         }, 1, {{LQ_MIN_DESCEND, "1836"}, {LQ_MIN_DISCAP, "9354"}, {LQ_MIN_DISCAP_AUT, "9354"}}},
        {"hijo mayor discapacitado, comunidad 6", [](Familia& f) {
             hijo(f, 1, "0", "1", 1980);
             f.fam().set("HIJO1DIS", "1");
         }, 1, {{LQ_MIN_DESCEND, "1836"}, {LQ_MIN_DESCEND_AUT, "2000"}, {LQ_MIN_DISCAP, "2316"},
                {LQ_MIN_DISCAP_AUT, "2400"}}, 6},
        {"ascendiente mayor de 75 con otro contribuyente", [](Familia& f) {
             f.fam().set("OTRO1DNI", "12345678Z").set("OTRO1FAM", "5").set("OTRO1CON", "1").setNum("OTRO1RED", 1);
             f.fam().setDate("OTRO1NAC", 1935, 1, 1);
         }, 1, {{LQ_MIN_ASCEND, "1020"}, {LQ_MIN_ASCEND_AUT, "1020"}}},
        {"lo mismo en la comunidad 6", [](Familia& f) {
             f.fam().set("OTRO1DNI", "12345678Z").set("OTRO1FAM", "5").set("OTRO1CON", "1").setNum("OTRO1RED", 1);
             f.fam().setDate("OTRO1NAC", 1935, 1, 1);
         }, 1, {{LQ_MIN_ASCEND, "1020"}, {LQ_MIN_ASCEND_AUT, "1085"}}, 6},
        {"convivientes negativos cuentan como 0", [](Familia& f) {
             f.fam().set("OTRO1DNI", "12345678Z").set("OTRO1FAM", "5").set("OTRO1CON", "1").set("OTRO1RED", "-3");
             f.fam().setDate("OTRO1NAC", 1945, 1, 1);
         }, 1, {{LQ_MIN_ASCEND, "918"}}},
        {"ascendiente sin fecha ni discapacidad", [](Familia& f) {
             // An ascendant with neither a birth date nor a disability gives no minimum.
             // Disability "2" alone, in the next case, gives 918 plus 4632.
             f.fam().set("OTRO1DNI", "12345678Z").set("OTRO1FAM", "5").set("OTRO1CON", "1");
         }, 1, {{LQ_MIN_ASCEND, "0"}}},
        {"ascendiente discapacitado sin fecha", [](Familia& f) {
             f.fam().set("OTRO1DNI", "12345678Z").set("OTRO1FAM", "5").set("OTRO1CON", "1").set("OTRO1DIS", "2");
         }, 1, {{LQ_MIN_ASCEND, "918"}, {LQ_MIN_DISCAP, "4632"}}},
        {"nieto con la pareja en la individual", [](Familia& f) {
             // A relative with OTRO1FAM "1" living with both spouses counts as a descendant, for
             // 918, in the individual return.
             f.fam().set("OTRO1DNI", "12345678Z").set("OTRO1FAM", "1").set("OTRO1CON", "0");
             f.fam().setDate("OTRO1NAC", 2000, 1, 1);
         }, 1, {{LQ_MIN_DESCEND, "918"}}},
        {"declarante nacido en 1949", [](Familia& f) { f.miembro(1).setDate("DECLANAC", 1949, 12, 31); }, 1,
         {{LQ_MIN_PERSONAL, "6069"}}},
        {"declarante nacido en 1939", [](Familia& f) { f.miembro(1).setDate("DECLANAC", 1939, 12, 31); }, 1,
         {{LQ_MIN_PERSONAL, "7191"}}},
        {"declarante nacido en 1950", [](Familia& f) { f.miembro(1).setDate("DECLANAC", 1950, 1, 1); }, 1,
         {{LQ_MIN_PERSONAL, "5151"}}},
        {"declarante sin fecha de nacimiento", [](Familia& f) { f.miembro(1).set("DECLANAC", "        "); }, 1,
         {{LQ_MIN_PERSONAL, "5151"}}},
        {"conyuge sin fecha en la conjunta", [](Familia& f) { f.fam().set("CONYUNAC", ""); }, 0,
         {{LQ_MIN_PERSONAL, "5151"}}},
        {"discapacidad 3 del declarante, comunidad 6", [](Familia& f) { f.miembro(1).set("DECLADIS", "3"); }, 1,
         {{LQ_MIN_DISCAP, "9354"}, {LQ_MIN_DISCAP_AUT, "9600"}}, 6},
        {"discapacidad de ambos en la conjunta", [](Familia& f) {
             // 6948 is 2316 for disability "1" plus 4632 for disability "2", the amounts the
             // single cases expect.
             f.fam().set("DECLADIS", "1").set("CONYUDIS", "2");
         }, 0, {{LQ_MIN_DISCAP, "6948"}, {LQ_MIN_DISCAP_AUT, "6948"}, {LQ_RED_CONJUNTA, "3400"}}},
        {"declaracion propia del hijo", [](Familia& f) {
             // menudecla "0123" adds digit 3, so calcula(3) passes "3" as the digits. The child's
             // own return gets personal and disability minimums but no descendant minimum for the
             // younger sibling and no joint reduction.
             f.menudecla = "0123";
             hijo(f, 1, "0", "0", 2000, "+");
             hijo(f, 2, "0", "0", 2005);
             f.miembro(3).setDate("DECLANAC", 2000, 6, 1).set("DECLADIS", "1");
         }, 3, {{LQ_MIN_PERSONAL, "5151"}, {LQ_MIN_DISCAP, "2316"}, {LQ_MIN_DESCEND, "0"}, {LQ_RED_CONJUNTA, "0"}}},
    };
    for (const CasoMinimos& k : casos) {
        // SCOPED_TRACE adds the case name to every failure reported inside the loop.
        SCOPED_TRACE(k.nombre);
        Familia f = pareja(k.comunidad);
        k.prepara(f);
        CalcContext c = f.calcula(k.declaracion);
        for (auto [celda, v] : k.celdas) EXPECT_EQ(c.A_LIQUI[celda], n(v)) << "celda " << celda;
    }
}

TEST(Minimos, ReduccionesDelTrabajo) {
    // neto is V4 of a work element, red the expected reduction, and queda neto minus red. basegen
    // and baseesp go on the member record and stay 0 unless a row sets them.
    struct R {
        const char* neto;
        const char* red;
        const char* queda;
        const char* basegen = "0";
        const char* baseesp = "0";
    } casos[] = {
        {"9180", "4080", "5100"},
        {"10180", "3730", "6450"},
        {"13260", "2652", "10608"},
        {"13260.01", "2652", "10608.01"},
        {"5000", "4080", "920"},
        {"3000", "3000", "0"},
        {"9000", "2652", "6348", "9000", "6500.01"},   // other income above 6500
        {"9000", "4080", "4920", "9000", "6500"},
    };
    // Traced rows: 10180 is 1000 over 9180, so 4080 - 1000 × 0.35 = 3730. At 5000 the whole 4080
    // applies, leaving 920. At 3000 the reduction stops at the net, leaving 0. A baseesp of
    // 6500.01 drops the reduction to 2652, the amount of the high bands.
    for (const R& k : casos) {
        Familia f;
        f.miembro(1).setNum("BASEGEN", n(k.basegen)).setNum("BASEESP", n(k.baseesp));
        f.elem(1, "A ", {{4, k.neto}});
        CalcContext c = f.calcula(1);
        EXPECT_EQ(c.A_LIQUI[LQ_TRAB_REDUCCION], n(k.red)) << k.neto;
        EXPECT_EQ(c.A_LIQUI[LQ_TRAB_NETO], n(k.queda)) << k.neto;
        // With no other general income, the general balance equals the net work income.
        EXPECT_EQ(c.A_LIQUI[LQ_SALDO_REND_GEN], n(k.queda)) << k.neto;
    }
}

// V15 and V16 set to 1 with disability "2". Each later reduction is limited to what the earlier
// ones left: 10000 - 3793 - 3793 = 2414 for mobility, and 0 for disability and net.
TEST(Minimos, ProlongacionMovilidadYDiscapacidadSeAjustanAlNeto) {
    Familia f;
    f.miembro(1).set("DECLADIS", "2");
    f.elem(1, "A ", {{4, "10000"}, {15, "1"}, {16, "1"}});
    CalcContext c = f.calcula(1);
    auto& L = c.A_LIQUI;
    EXPECT_EQ(L[LQ_TRAB_REDUCCION], n("3793"));    // 4080 - 820 x 0.35
    EXPECT_EQ(L[LQ_RED_PROLONGACION], n("3793"));
    EXPECT_EQ(L[LQ_RED_MOVILIDAD], n("2414"));  // what is left of 10000
    EXPECT_EQ(L[LQ_RED_TRAB_DISCAP], Num());
    EXPECT_EQ(L[LQ_TRAB_NETO], Num());

    Familia g;
    g.miembro(1).set("DECLADIS", "2");
    g.elem(1, "A ", {{4, "20000"}});
    // A pension (kind "2") is no active work: no reduction for it.
    g.elem(1, "A ", {{4, "5000"}}, std::string(30, 'X') + "2");
    CalcContext d = g.calcula(1);
    EXPECT_EQ(d.A_LIQUI[LQ_RED_TRAB_DISCAP], n("7242"));
    EXPECT_EQ(d.A_LIQUI[LQ_TRAB_NETO], n("15106"));  // 25000 - 2652 - 7242
}

// The 500 of earlier-year losses fits wholly inside the 2000 gain, so none of it is offset against
// the capital income.
TEST(Minimos, PerdidasAnterioresContraGanancias) {
    Familia f;
    f.elem(1, "F2", {{24, "2000"}});
    f.elem(1, "F4", {{15, "500"}});
    f.elem(1, "C2", {{8, "4000"}});
    CalcContext c = f.calcula(1);
    auto& L = c.A_LIQUI;
    EXPECT_EQ(L[LQ_COMP_GAN_197], n("500"));
    EXPECT_EQ(L[LQ_COMP_REN_198], Num());
    EXPECT_EQ(L[LQ_PERD_ANT_1], Num());
    EXPECT_EQ(L[LQ_BASE_GENERAL], n("5500"));   // 2000 - 500 + 4000
}

// With no gains to absorb them, the 6000 of earlier losses are only used up to 1000, and 3000 is
// the 4000 of capital income minus that 1000.
TEST(Minimos, PerdidasAnterioresContraRendimientosHastaUnCuarto) {
    Familia f;
    f.elem(1, "F4", {{15, "3000"}, {16, "3000"}});
    f.elem(1, "C2", {{8, "4000"}});
    CalcContext c = f.calcula(1);
    auto& L = c.A_LIQUI;
    EXPECT_EQ(L[LQ_COMP_REN_198], n("1000"));  // 25 % of 4000
    EXPECT_EQ(L[LQ_COMP_REN_199], Num());      // the joint 25 % is used up
    EXPECT_EQ(L[LQ_BASE_GENERAL], n("3000"));
}

// The joint reduction of 3400 first takes the whole 1000 general base. The other 2400, and then
// the 600 of J1, come off the 5000 savings base: 5000 - 2400 - 600 = 2000.
TEST(Minimos, ReduccionesPasanALaBaseDelAhorro) {
    // Joint return: 1000.00 general base, 5000.00 savings base stored.
    Familia f = pareja();
    f.fam().setNum("BASEESP", 5000);
    f.elem(1, "C2", {{8, "1000"}});
    f.elem(1, "J1", {{11, "700"}});
    CalcContext c = f.calcula(0);
    auto& L = c.A_LIQUI;
    EXPECT_EQ(L[LQ_RED_CONJUNTA_APL], n("1000"));
    EXPECT_EQ(L[LQ_RED_CONJUNTA_AHO], n("2400"));
    EXPECT_EQ(L[LQ_RED_J1], Num());
    EXPECT_EQ(L[LQ_RED_J1_AHO], n("600"));   // J1 V11 cut to 600
    EXPECT_EQ(L[LQ_BASE_LIQ_GEN], Num());
    EXPECT_EQ(L[LQ_BASE_LIQ_AHO], n("2000"));
    EXPECT_EQ(L[LQ_MIN_EST_AHO], n("2000"));  // the minimum goes to the savings base
}

TEST(Minimos, EnElAcabadoLasReduccionesSonLasGuardadas) {
    Familia f;
    f.miembro(1).setNum("REDULIM", 1500).setNum("REDULIQ", 100).setNum("BASEESP", 1000);
    f.elem(1, "C2", {{8, "1000"}});
    // Mode "NO" is passed on to F_CALCUDED in place of the default "SI". The stored limit of 1500
    // is applied only up to the 1000 general base, and the savings base of 1000 stays untouched.
    CalcContext c = f.calcula(1, "NO");
    auto& L = c.A_LIQUI;
    EXPECT_EQ(L[LQ_RED_PLANES], n("1000"));   // the rest of 1500 is lost
    EXPECT_EQ(L[LQ_RED_PLAN6], Num());
    EXPECT_EQ(L[LQ_BASE_LIQ_AHO], n("1000"));
}

// The spouse's own return takes the community of the spouse's record; a
// 0 there means the family's.  The calculation's community never leaks
// into the next return.
TEST(Minimos, ComunidadDeLaDeclaracion) {
    Familia f = pareja(6);
    hijo(f, 1, "0", "0", 2010);
    // A COMUNIDAD of 0 on the spouse's record makes the return fall back to the family's 6.
    f.miembro(2).setNum("COMUNIDAD", 0);
    CalcContext c = f.calcula(2);
    EXPECT_EQ(c.MCOMUNIDAD, 6);
    EXPECT_EQ(c.A_LIQUI[LQ_MIN_DESCEND_AUT], n("1000"));

    f.miembro(2).setNum("COMUNIDAD", 7);
    // calculaEn reuses the same context, so the second and third calculations show that state from
    // the one before does not carry over.
    f.calculaEn(c, 2);
    EXPECT_EQ(c.MCOMUNIDAD, 7);
    EXPECT_EQ(c.A_LIQUI[LQ_MIN_DESCEND_AUT], n("964.40"));
    f.calculaEn(c, 1);
    EXPECT_EQ(c.MCOMUNIDAD, 6);
    // The family record still holds 6, and LISTA14 is left on the member record of digit 1, the
    // return calculated last.
    EXPECT_EQ(f.fam().num("COMUNIDAD"), Num(6));
    EXPECT_EQ(f.listaFinal, f.t.buscaMiembro(f.regFam, 1, 1));
}

TEST(Minimos, SinElementosHayMinimoYNoCuota) {
    Familia f;
    CalcContext c = f.calcula(1);
    // Cell 40 holds the 5151 personal minimum; esperaCeldas requires every other cell of A_LIQUI
    // to be 0.
    esperaCeldas(c, {{40, "5151"}});
}
