// The toolkit's calculation call on a working folder laid from the
// deliveries: the families of the hand-worked returns written into
// LISTA14 and RENTA14, calculated without any screen, give the cells the
// calculation gives straight on the same data, and the work areas are
// left as the call promises.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "calc/familias.h"
#include "kit/areas.h"
#include "kit/calculo.h"
#include "kit/settings.h"
#include "platform/console.h"
#include "platform/headless.h"
#include "support/familia_actual.h"
#include "support/workdir.h"

namespace {

using namespace qdx;
using namespace qdx::test;

constexpr int kOrdenImpresion = 2;  // RENTA14 by family, section, declarant

struct Carpeta : CarpetaConTablas {
    Carpeta() : CarpetaConTablas("calculo") {}

    // The calculation the test asks for.
    CalcContext calc;

    // RENTA14 as a caller in another order may have it, away from its first
    // record, and another area selected.
    void desordena() {
        WorkArea& r = q.db.area(kAreaRenta14);
        r.orden(kOrdenImpresion);
        r.go(2);
        q.db.select(kAreaTexto);
    }
    void esperaRentaIntacta() {
        EXPECT_EQ(q.db.area(kAreaRenta14).orden(), kOrdenImpresion);
        EXPECT_EQ(q.db.area(kAreaRenta14).numeroRegistro(), 2u);
        EXPECT_EQ(q.db.current, kAreaLista);
    }
};

Declaracion declaracion(const Qdx& q, int d) {
    return d == 0 ? Declaracion::conjunta(q) : Declaracion::individual(static_cast<char>('0' + d));
}

// Everything a reader of the settlement takes from it.
void mismaLiquidacion(const CalcContext& c, const CalcContext& e) {
    for (int k = 1; k <= kCeldasLiqui; ++k) EXPECT_EQ(c.A_LIQUI[celdaLiq(k)], e.A_LIQUI[celdaLiq(k)]) << "celda " << k;
    for (int k = 1; k <= 20; ++k) EXPECT_EQ(c.A_PAGINA[k], e.A_PAGINA[k]) << "pagina " << k;
    for (int k = 1; k <= 37; ++k) EXPECT_EQ(c.A_APARTADO[k], e.A_APARTADO[k]) << "apartado " << k;
    EXPECT_EQ(c.A_DEDU.size(), e.A_DEDU.size());
    for (int p = 1; p <= c.A_DEDU.size() && p <= e.A_DEDU.size(); ++p) EXPECT_EQ(c.A_DEDU[p], e.A_DEDU[p]);
    EXPECT_EQ(c.MOBLDEC, e.MOBLDEC);
    EXPECT_EQ(c.MCOMUNIDAD, e.MCOMUNIDAD);
    EXPECT_EQ(c.MPART, e.MPART);
    EXPECT_EQ(c.MTIPMEDA, e.MTIPMEDA);
    EXPECT_EQ(c.MTIPMEDB, e.MTIPMEDB);
    EXPECT_EQ(c.MTIPMEDC, e.MTIPMEDC);
}

// Each return of the three families, written side by side into the
// tables, through the toolkit's call: the same settlement as the
// calculation straight on the family's own tables, the differential
// quota worked out by hand, and the work areas as promised.
TEST_F(Carpeta, CadaDeclaracionComoElCalculoDirecto) {
    using Hace = Familia (*)();
    const Hace familias[] = {asalariado, conjuntaConHijo, noResidente};
    long antes[3];
    for (int i = 0; i < 3; ++i) antes[i] = escribe(familias[i]());
    struct Caso {
        int familia;  // index in `familias`
        int declarante;  // 0 the joint return
        const char* modo;
        const char* diferencial;  // [88] by hand, or nullptr
    } casos[] = {
        {0, 1, "SI", "928.39"}, {0, 1, "NO", nullptr}, {1, 0, "SI", "-1834.94"}, {1, 0, "NO", nullptr},
        {1, 1, "SI", nullptr},  {1, 2, "SI", nullptr}, {2, 1, "SI", "5449.89"},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(std::to_string(k.familia) + " declarante " + std::to_string(k.declarante) + " " + k.modo);
        Familia f = familias[k.familia]();
        const bool acabando = std::string(k.modo) == "NO" && k.declarante != 0;
        const CalcContext esperado = f.calcula(k.declarante, k.modo, acabando);
        elige(f, antes[k.familia]);
        desordena();

        calculaRenta(q, calc, declaracion(q, k.declarante), k.modo);

        mismaLiquidacion(calc, esperado);
        if (k.diferencial) {
            EXPECT_EQ(calc.A_LIQUI[LQ_CUOTA_DIFERENCIAL], n(k.diferencial));
        }
        EXPECT_EQ(calc.conjunta(), k.declarante == 0);
        EXPECT_EQ(calc.MDECLAR, std::to_string(k.declarante));
        EXPECT_FALSE(calc.M_LLAMAACA);
        // LISTA14 on the return's own record: the declarant's, or the family's.
        const long propio = k.declarante == 0 ? f.regFam : f.t.buscaMiembro(f.regFam, f.num, k.declarante);
        EXPECT_EQ(q.db.area(kAreaLista).numeroRegistro(), static_cast<std::uint32_t>(antes[k.familia] + propio));
        esperaRentaIntacta();
    }
}

// The reading's storage belongs to the operation's context: a copy holds
// none of it, and two operations calculating in turn in one thread, one of
// them inside the other's calculation, each get their own returns right,
// also after the other's context is gone.
TEST_F(Carpeta, CadaOperacionConSuAlmacen) {
    const Familia a = asalariado(), b = conjuntaConHijo();
    const long antesA = escribe(a), antesB = escribe(b);
    const CalcContext esperadoA = Familia(a).calcula(1), esperadoB = Familia(b).calcula(0);
    auto actual = [](const Familia& f, long antes) {
        FamiliaActual k;
        k.MNUMERO = f.num;
        k.MREGISLIS = static_cast<std::uint32_t>(antes + f.regFam);
        k.MMENUDECLA = f.menudecla;
        return k;
    };
    const FamiliaActual fa = actual(a, antesA), fb = actual(b, antesB);
    const Declaracion da = Declaracion::individual('1'), db = Declaracion::conjunta(fb);

    EXPECT_FALSE(calc.almacen.guardado());
    calculaRenta(q, fa, calc, da, "SI");
    mismaLiquidacion(calc, esperadoA);
    EXPECT_TRUE(calc.almacen.guardado());
    EXPECT_FALSE(CalcContext(calc).almacen.guardado());
    {
        CalcContext otra;
        // B whole between A's two steps, while A's view holds A's storage.
        calculaRenta(q, fa, calc, da, "SI", [&](CalcContext&) {
            EXPECT_FALSE(calc.almacen.guardado());
            calculaRenta(q, fb, otra, db, "SI");
        });
        mismaLiquidacion(otra, esperadoB);
        mismaLiquidacion(calc, esperadoA);
        calculaRenta(q, fb, otra, db, "SI");
        mismaLiquidacion(otra, esperadoB);
        EXPECT_TRUE(otra.almacen.guardado());
    }
    calculaRenta(q, fa, calc, da, "SI");
    mismaLiquidacion(calc, esperadoA);
    CalcContext nueva;
    calculaRenta(q, fb, nueva, db, "SI");
    mismaLiquidacion(nueva, esperadoB);
}

// The accumulation alone: LISTA14 on the member record of the last digit;
// into a context of the caller's own, with only one section read when
// asked, the run's settlement untouched.
TEST_F(Carpeta, SoloAcumulacion) {
    Familia f = conjuntaConHijo();
    f.elem(2, "A ", {{4, "9000"}, {6, "800"}});  // a pension contribution
    f.elem(2, "J2", {{1, "300"}});
    const long antes = escribe(f);
    elige(f, antes);
    desordena();
    acumulaRenta(q, calc, Declaracion::conjunta(q));
    EXPECT_EQ(calc.A_LIQUI[LQ_TRAB_DINERARIOS], n("29000"));
    EXPECT_EQ(calc.A_LIQUI[LQ_CAP_C1_INTEGRO], n("1000"));
    EXPECT_EQ(calc.A_APARTADO[1], 1);
    EXPECT_EQ(calc.A_APARTADO[27], 1);  // raised by the contribution
    EXPECT_EQ(calc.A_APARTADO[28], 1);
    EXPECT_EQ(q.db.area(kAreaLista).numeroRegistro(),
              static_cast<std::uint32_t>(antes + f.t.buscaMiembro(f.regFam, f.num, 2)));
    esperaRentaIntacta();

    CalcContext c;
    desordena();
    acumulaRenta(q, c, Declaracion::conjunta(q), "J2");
    EXPECT_EQ(c.A_APARTADO[28], 1);
    EXPECT_EQ(c.A_APARTADO[1], 0);
    EXPECT_EQ(c.A_APARTADO[27], 0);
    EXPECT_EQ(c.A_LIQUI[LQ_TRAB_DINERARIOS], Num());
    EXPECT_EQ(c.A_LIQUI[LQ_RED_J2], n("300"));
    EXPECT_EQ(calc.A_LIQUI[LQ_TRAB_DINERARIOS], n("29000"));
    esperaRentaIntacta();
}

// Between the steps the accumulation is done and the rest is not; what
// the caller stores there on the return's record (as finishing stores its
// first pass) is what the second step reads.
TEST_F(Carpeta, EntrePasosLoGuardadoLoLeeElSegundoPaso) {
    Familia f = asalariado();
    const long antes = escribe(f);
    elige(f, antes);
    const long miembro = antes + f.t.buscaMiembro(f.regFam, f.num, 1);
    bool llamado = false;
    calculaRenta(q, calc, Declaracion::individual('1'), "SI", [&](CalcContext& k) {
        llamado = true;
        EXPECT_EQ(k.A_LIQUI[LQ_BASE_GENERAL], n("28095"));  // before the work-income reduction
        EXPECT_EQ(k.A_LIQUI[LQ_MIN_PERSONAL], Num());
        WorkArea& l = q.db.select(kAreaLista);
        l.go(static_cast<std::uint32_t>(miembro));
        ASSERT_TRUE(l.bloqueoRegistro());
        l.replace({{"RETENCION", Num(4000)}, {"BASEESP", Num(100)}});
        l.unlock();
    });
    EXPECT_TRUE(llamado);
    EXPECT_EQ(calc.A_LIQUI[LQ_PAGOS_CUENTA], n("4000"));
    EXPECT_EQ(calc.A_LIQUI[LQ_BASE_AHORRO], n("100"));
    EXPECT_EQ(calc.A_LIQUI[LQ_BASE_LIQ_GEN], n("25443"));
}

// Finishing's own returns (mode "NO" on a declarant) weigh the 400.00
// deduction against the activity income of the first pass, set between
// the steps; every other calculation against this one's.
TEST_F(Carpeta, AcabadoUsaLaActividadDelPrimerPaso) {
    Familia f(5, 9);
    f.miembro(1).setDate("DECLANAC", 1970, 1, 1);
    f.elem(1, "D1", {{30, "6000"}});
    elige(f, escribe(f));
    const Declaracion uno = Declaracion::individual('1');
    calculaRenta(q, calc, uno, "SI");
    const Num deduccion = calc.A_LIQUI[LQ_DED_400];
    EXPECT_GT(deduccion, Num());
    for (const char* actividad : {"0", "6000"}) {
        calculaRenta(q, calc, uno, "NO", [&](CalcContext& k) {
            EXPECT_TRUE(k.M_LLAMAACA);
            k.A_LIQUI[LQ_ACT_NETA_FIN] = n(actividad);
        });
        EXPECT_EQ(calc.A_LIQUI[LQ_DED_400], std::string(actividad) == "0" ? Num() : deduccion) << actividad;
        EXPECT_FALSE(calc.M_LLAMAACA);
    }
    // The joint return of finishing is no individual one.
    calculaRenta(q, calc, Declaracion::conjunta(q), "NO", [](CalcContext& k) { EXPECT_FALSE(k.M_LLAMAACA); });
}

// A failure between the steps still puts the work areas back.
TEST_F(Carpeta, UnFalloDejaLasAreasComoEstaban) {
    Familia f = asalariado();
    elige(f, escribe(f));
    desordena();
    EXPECT_THROW(calculaRenta(q, calc, Declaracion::individual('1'), "NO",
                              [](CalcContext&) { throw std::runtime_error("fallo"); }),
                 std::runtime_error);
    esperaRentaIntacta();
    EXPECT_FALSE(calc.M_LLAMAACA);
}

// Who the return is for: the digit string never holds "0", and a
// declarant's own return is never taken for the joint one, even for a
// digit the family menu does not list.
TEST_F(Carpeta, DeclaracionYPosicion) {
    EXPECT_THROW(Declaracion::individual('0'), std::invalid_argument);
    EXPECT_THROW(Declaracion::individual('9'), std::invalid_argument);
    q.familia.MMENUDECLA = "0123";
    EXPECT_EQ(Declaracion::conjunta(q).digitos(), "123");
    struct Caso {
        int declarante;
        int pos, max;
    } casos[] = {{0, 4, 3}, {1, 1, 3}, {3, 3, 3}, {5, 1, 3}};
    for (const Caso& k : casos) {
        CalcContext c;
        preparaCalculo(q, c, declaracion(q, k.declarante));
        EXPECT_EQ(c.MPOS, k.pos) << k.declarante;
        EXPECT_EQ(c.MMAX, k.max) << k.declarante;
        EXPECT_EQ(c.conjunta(), k.declarante == 0) << k.declarante;
    }
    q.familia.MMENUDECLA = " ";
    CalcContext c;
    preparaCalculo(q, c, Declaracion::individual('1'));
    EXPECT_FALSE(c.conjunta());
}

}  // namespace
