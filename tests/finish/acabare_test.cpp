// Finishing a family's income-tax returns without a screen: small
// families written straight into LISTA14 and RENTA14 of a working folder
// laid from the deliveries, finished by the routine the finishing screen
// runs, and the results and statuses stored in LISTA14 checked.
#include <gtest/gtest.h>

#include <string>

#include "calc/familias.h"
#include "families/lista14.h"
#include "entry/entraren.h"
#include "finish/acabare.h"
#include "kit/areas.h"
#include "kit/calculo.h"
#include "kit/settings.h"
#include "platform/console.h"
#include "platform/headless.h"
#include "support/station.h"
#include "support/familia_actual.h"
#include "support/workdir.h"
#include "bloqueo_lista.h"

namespace {

using namespace qdx;
using namespace qdx::test;

struct Acabar : CarpetaConTablas {
    Acabar() : CarpetaConTablas("acabare") {}

    // A return calculated by the test, to compare with what was stored.
    CalcContext calc;

    // LISTA14 record of digit d (0 the family record) of the current family.
    WorkArea& registro(int d) {
        WorkArea& l = q.db.area(kAreaLista);
        EXPECT_TRUE(lista::buscaMiembro(l, q.familia.MREGISLIS, d)) << d;
        return l;
    }
    Num num(int d, const char* campo) { return registro(d).getN(campo); }
    std::string txt(int d, const char* campo) { return registro(d).getC(campo); }
};

// A single worker: no sum, no joint return; the stored fields are the
// hand-worked return's, and the return is marked finished and pending.
TEST_F(Acabar, UnDeclaranteIndividual) {
    Familia f = asalariado();
    elige(f);
    const Acabado a = calculaYGuardaRentas(q);
    ASSERT_EQ(a.declarantes.size(), 1u);
    EXPECT_FALSE(a.conSuma);
    EXPECT_FALSE(a.conConjunta);
    EXPECT_FALSE(a.ofreceConjunta);
    EXPECT_EQ(a.declarantes[0].cuota, n("928.39"));
    struct Campo {
        const char* campo;
        const char* valor;
    } campos[] = {
        {"CUOTA", "928.39"}, {"BASEGEN", "28095"}, {"BASEREN", "28095"}, {"RETENCION", "4500"},
        {"BASEESP", "0"},    {"GANAGEN", "0"},     {"CUOTAEFE", "0"},
    };
    for (const Campo& c : campos) EXPECT_EQ(num(1, c.campo), n(c.valor)) << c.campo;
    EXPECT_EQ(txt(1, "TIPDECLAR"), "O");
    EXPECT_EQ(txt(1, "OBLDEC"), "+");
    EXPECT_EQ(txt(1, "RENIMPRES"), "- ");
    // The family's own record holds no joint return.
    EXPECT_EQ(num(0, "CUOTA"), Num());
    EXPECT_EQ(txt(0, "RENIMPRES"), "  ");
    EXPECT_EQ(txt(0, "ELEDECLAR"), " ");
    EXPECT_EQ(q.db.current, kAreaLista);
}

// A couple with common savings and a child without a return: both
// individual returns and the joint one, the joint return hand-worked;
// each declarant's second pass is his own return, not the joint one.
TEST_F(Acabar, ParejaConConjunta) {
    Familia f = conjuntaConHijo();
    elige(f);
    q.db.area(kAreaLista).go(q.familia.MREGISLIS);
    const Acabado a = calculaYGuardaRentas(q);
    ASSERT_EQ(a.declarantes.size(), 2u);
    EXPECT_TRUE(a.conSuma);
    EXPECT_TRUE(a.conConjunta);
    EXPECT_TRUE(a.ofreceConjunta);
    EXPECT_EQ(a.conjunta.cuota, n("-1834.94"));
    EXPECT_EQ(num(0, "CUOTA"), n("-1834.94"));
    EXPECT_EQ(num(0, "BASEESP"), n("1000"));
    EXPECT_EQ(num(0, "RETENCION"), n("2190"));
    EXPECT_EQ(txt(0, "RENIMPRES"), "- ");
    EXPECT_EQ(a.sumaCuotas, a.declarantes[0].cuota + a.declarantes[1].cuota);
    for (const ResultadoRenta& r : a.declarantes) {
        SCOPED_TRACE(r.digito);
        EXPECT_EQ(num(r.digito - '0', "CUOTA"), r.cuota);
        EXPECT_EQ(txt(r.digito - '0', "RENIMPRES"), "- ");
        // The same return calculated alone now, from what was stored.
        calculaRenta(q, calc, Declaracion::individual(r.digito), "NO");
        const CalcContext& c = calc;
        EXPECT_EQ(r.cuota, c.A_LIQUI[LQ_CUOTA_DIFERENCIAL] - c.A_LIQUI[LQ_OD_V27] + c.A_LIQUI[LQ_OD_V26] -
                               c.A_LIQUI[LQ_DC26]);
        EXPECT_EQ(num(r.digito - '0', "PATGENER"), c.A_LIQUI[LQ_BASE_GENERAL] + c.A_LIQUI[LQ_BASE_AHORRO]);
        EXPECT_EQ(num(r.digito - '0', "CUOTALIQ"), c.A_LIQUI[LQ_CUOTA_LIQUIDA]);
        EXPECT_EQ(num(r.digito - '0', "CUOTAREN"), c.A_LIQUI[LQ_CUOTA_INTEGRA]);
        EXPECT_EQ(num(r.digito - '0', "TIPOMED"), c.MTIPMEDA);
        // Half the common interest in each spouse's savings base.
        EXPECT_EQ(num(r.digito - '0', "BASEESP"), n("500"));
    }
    // The spouse's only income, half the common interest (500.00), is
    // covered by her personal minimum: her result is the refund of her
    // half of the 190.00 withheld.
    EXPECT_EQ(num(2, "CUOTA"), n("-95"));
    // Each individual return is the declarant's own, not the joint one.
    EXPECT_NE(a.declarantes[0].cuota, a.conjunta.cuota);
    EXPECT_EQ(num(1, "RETENCION"), n("2095"));
}

// A child with a return of his own whose income changed since the last
// finishing: his first pass is stored before the parents' second pass,
// which then sees his new bases (the descendants' minimum goes).
TEST_F(Acabar, HijoConRentaVistoPorLosPadres) {
    Familia f = conjuntaConHijo();
    f.menudecla = "0123";
    f.fam().set("HIJO1CLA", "+").set("HIJO1CON", "0");
    f.miembro(3).setDate("DECLANAC", 2013, 5, 1).setNum("BASEGEN", 0).setNum("BASEESP", 0);
    f.elem(3, "C2", {{8, "9000"}});
    elige(f);
    // With the child's stale stored bases the declarant gets the minimum.
    calculaRenta(q, calc, Declaracion::individual('1'), "NO");
    const Num minimoAntes = calc.A_LIQUI[LQ_MIN_DESCEND];
    ASSERT_GT(minimoAntes, Num());

    const Acabado a = calculaYGuardaRentas(q);
    ASSERT_EQ(a.declarantes.size(), 3u);
    EXPECT_EQ(num(3, "BASEESP") + num(3, "BASEGEN"), n("9000"));
    calculaRenta(q, calc, Declaracion::individual('1'), "NO");
    EXPECT_EQ(calc.A_LIQUI[LQ_MIN_DESCEND], Num());
    EXPECT_EQ(num(1, "CUOTA"), a.declarantes[0].cuota);
    EXPECT_EQ(a.declarantes[0].cuota,
              calc.A_LIQUI[LQ_CUOTA_DIFERENCIAL] - calc.A_LIQUI[LQ_OD_V27] + calc.A_LIQUI[LQ_OD_V26] -
                  calc.A_LIQUI[LQ_DC26]);
}

// Who files: a spouse not resident gives no joint return and only the
// individual choice; a lone parent with children gets both.
TEST_F(Acabar, EleccionOfrecida) {
    struct Caso {
        const char* conyucla;
        bool hijo;
        bool suma, conjunta;
    } casos[] = {
        {"-", false, false, false}, {"-", true, true, false}, {" ", true, true, true}, {" ", false, false, false}};
    int numero = 10;
    for (const Caso& k : casos) {
        SCOPED_TRACE(std::string("conyucla [") + k.conyucla + "] hijo " + std::to_string(k.hijo));
        Familia f(numero++, 9);
        f.fam().set("CONYUCLA", k.conyucla);
        if (k.hijo) f.fam().set("HIJO1CLA", "-").set("HIJO1CON", "1").setDate("HIJO1NAC", 2010, 1, 1);
        f.miembro(1).setDate("DECLANAC", 1970, 1, 1);
        f.elem(1, "A ", {{4, "20000"}});
        elige(f);
        const Acabado a = calculaYGuardaRentas(q);
        EXPECT_EQ(a.conSuma, k.suma);
        EXPECT_EQ(a.conConjunta, k.conjunta);
        EXPECT_EQ(a.ofreceConjunta, k.conjunta);
        EXPECT_EQ(txt(0, "RENIMPRES"), k.conjunta ? "- " : "  ");
    }
}

// A child declarant who is not obliged to file is noted for the warning.
TEST_F(Acabar, HijoNoObligado) {
    Familia f = conjuntaConHijo();
    f.menudecla = "0123";
    f.fam().set("HIJO1CLA", "+").set("HIJO1CON", "0");
    f.miembro(3).setDate("DECLANAC", 2013, 5, 1);
    elige(f);
    const Acabado a = calculaYGuardaRentas(q);
    EXPECT_TRUE(a.hijoNoObligado);
    EXPECT_EQ(txt(3, "OBLDEC"), "-");
}

// A record another station holds locked: the failure names the family and
// the declarant, the family is left unfinished and no return is marked
// finished without its results.
TEST_F(Acabar, FalloAlGuardar) {
    Familia f = conjuntaConHijo();
    elige(f);
    {
        WorkArea& l = q.db.area(kAreaLista);
        l.go(q.familia.MREGISLIS);
        ASSERT_TRUE(l.bloqueoRegistro());
        l.replace("ELEDECLAR", "S");
        l.unlock();
    }
    const std::uint32_t conyuge = [&] {
        registro(2);
        return q.db.area(kAreaLista).numeroRegistro();
    }();
    qdxtest::Station otro(qdxtest::bloqueoLista(conyuge));
    ASSERT_EQ(otro.receive(), '1');
    try {
        calculaYGuardaRentas(q, 0.3);
        ADD_FAILURE() << "stored over a locked record";
    } catch (const ErrorAcabado& e) {
        EXPECT_EQ(e.familia, 2);
        EXPECT_EQ(e.digito, '2');
        EXPECT_NE(std::string(e.what()).find("Familia 2 Declarante 2"), std::string::npos) << e.what();
    }
    otro.send('x');
    EXPECT_EQ(otro.wait(), 0);
    EXPECT_EQ(txt(0, "ELEDECLAR"), " ");
    for (int d : {0, 1, 2}) EXPECT_NE(txt(d, "RENIMPRES"), "- ") << d;
}

// Statuses: finishing again marks a printed return pending again; the
// filing choice stored afterwards; a later save of an element makes the
// family unfinished and leaves the returns' results and marks.
TEST_F(Acabar, EstadosTrasAcabarYTrasGuardar) {
    Familia f = asalariado();
    f.miembro(1).set("RENIMPRES", "+ ");
    f.fam().set("ELEDECLAR", "I");
    elige(f);
    const Acabado a = calculaYGuardaRentas(q);
    EXPECT_EQ(a.eledeclarAnterior, "I");
    EXPECT_EQ(txt(0, "ELEDECLAR"), " ");
    EXPECT_EQ(txt(1, "RENIMPRES"), "- ");
    const FieldAssign eleccion("ELEDECLAR", "I");
    guardaEnLista(q, q.familia.MREGISLIS, '0', std::span<const FieldAssign>(&eleccion, 1));
    EXPECT_EQ(txt(0, "ELEDECLAR"), "I");
    marcaRentaInacabada(q, "1");
    EXPECT_EQ(txt(0, "ELEDECLAR"), " ");
    EXPECT_EQ(txt(1, "RENIMPRES"), "- ");
    EXPECT_EQ(num(1, "CUOTA"), n("928.39"));
}

}  // namespace
