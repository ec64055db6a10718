// A return whose deductions and base reductions are typed through their
// screens, then calculated from the .DBF tables: every amount typed reaches
// the cells the calculation reads it into.
#include "kit/calculo.h"
#include "entry/comunidades.h"
#include "entry/deducciones.h"
#include "entry/reducciones.h"
#include "entry/saldos.h"
#include "framework_fixture.h"

namespace {

using namespace qdx;
using namespace qdx::test;

class CalculoEntradaTest : public MarcoTest {
protected:
    // One new element of a section typed with these keys.
    void alta(const char* apartado, const RutinaPantalla& rutina, const std::vector<int>& k) {
        e = ContextoElemento{};
        e.MAPARTADO = apartado;
        e.MDECLAR = "1";
        e.MAMBITO = claveGrupo(kFamilia, 1, apartado);
        F_PANTA(q(), apartado);
        e.MPANTAENTR = q().con.screen.save(2, 0, 24, Screen::Cols - 1);
        e.MREGIS = primerRegistroGrupo(renta(), e.MAMBITO);
        q().MPASA = " ";
        rutina(q(), e);
        fe_.addKeys(k);
        e.MREGISELE = 0;
        q().MPASA = "-";
        rutina(q(), e);
        EXPECT_EQ(fe_.position(), fe_.size()) << apartado << ": keys left over";
        EXPECT_NE(e.MREGIS, 0u) << apartado;
    }
};

TEST_F(CalculoEntradaTest, DeductionsTypedReachTheCalculationsCells) {
    lista().go(q().familia.MREGISLIS);
    ASSERT_TRUE(lista().bloqueoRegistro());
    lista().replace("COMUNIDAD", Num(9));
    lista().unlock();
    // J1: amount 1 (second field) 1000, amount 11 (last) 250.
    alta("J1", DATOSJ1, teclas({"PLAN", E, E, E, "1000", E}) + repite(E, 7) + teclas({"250", E, E}));
    // J2: amounts 1 and 2.
    alta("J2", DATOSJ2, teclas({"PENSION", E, E, "300", E, "200", E, E}));
    // M4: deposit 1000; 45 = 60, item 1 (amount 3) = 40; 5-11; accept; page 2: accept.
    alta("M4", DATOSM4, teclas({"CUENTA", E, E, E, "1000", E, "60", E, "40", E, E}) + repite(E, 7) + teclas({E, E}));
    // M5: item 46 = 5; accept; page 2: accept.
    alta("M5", DATOSM5, teclas({"SALDO", E, "5", E, E}) + repite(E, 6) + teclas({E, E}));
    // OD: base 2 = 100, maternity 50 and 75.
    alta("OD", DATOSOD, teclas({"OBRAS", E}) + repite(E, 6) + teclas({E, "100", E}) + repite(E, 10) +
                            teclas({"50", E, "75", E, E}));
    // DC: amount 7 = 12 (9th amount), amount 30 = 500 (7th).
    alta("DC", DATOSOD, teclas({"DOBLE", E, E}) + repite(E, 6) + teclas({"500", E, E, E, "12", E}) +
                            repite(E, 10) + teclas({E, E, E}));
    // DA, community 9: amounts 1 and 2.
    q().familia.MCOMUNIDAD = 9;
    alta("DA", DATOSOD, teclas({"ALQUILER", E, E, "10", E, "20", E}) + repite(E, 9) + teclas({E}));

    // The family's members as the prompt loads them: the declarant alone.
    q().familia.MNUMERO = kFamilia;
    q().familia.MMENUDECLA = "1";
    CalcContext c;
    acumulaRenta(q(), c, Declaracion::individual('1'));
    for (int k : {27, 28, 30, 31, 32, 33, 34}) EXPECT_GT(c.A_APARTADO[k], 0) << "counter " << k;
    calculaRenta(q(), c, Declaracion::individual('1'), "SI");

    struct Celda {
        const char* nombre;
        Num valor;
        const char* esperado;
    } celdas[] = {
        {"A_LIQUI[158] M4 deduction", c.A_LIQUI[LQ_M4_V2], "150"},
        {"A_DED_SDO[1] M4 item 1", c.A_DED_SDO[1], "40"},
        {"A_DED_SDO[61] M4 amount 45", c.A_DED_SDO[61], "60"},
        {"A_DED_SDO[46] M5 item 46", c.A_DED_SDO[46], "5"},
        {"A_OD_BASE[2] OD base 2", c.A_OD_BASE[2], "100"},
        {"A_LIQUI[159] OD amount 26", c.A_LIQUI[LQ_OD_V26], "50"},
        {"A_LIQUI[155] OD amount 27", c.A_LIQUI[LQ_OD_V27], "75"},
        {"A_DC[30]", c.A_DC[30], "500"},
        {"A_LIQUI[151] from A_DC[30]", c.A_LIQUI[LQ_DC30], "500"},
        {"A_DC[7]", c.A_DC[7], "12"},
        {"A_LIQUI[76] from A_DC[7]", c.A_LIQUI[LQ_DC7], "12"},
        {"A_OD_BASE[14] DA amount 1", c.A_OD_BASE[14], "10"},
        {"A_OD_BASE[15] DA amount 2", c.A_OD_BASE[15], "20"},
    };
    for (const Celda& x : celdas) EXPECT_EQ(x.valor, *Num::parse(x.esperado)) << x.nombre;
}

}  // namespace
