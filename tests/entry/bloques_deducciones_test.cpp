// The screen texts that the deduction and base-reduction screens paint are
// delivered: each block a title and the 17 lines of rows 5 to 21.
#include "framework_fixture.h"

namespace {

using namespace qdx;
using namespace qdx::test;

TEST_F(MarcoTest, DeductionScreenBlocksHoldATitleAnd17Lines) {
    WorkArea& t = q().db.select(kAreaTexto);
    for (const char* clave : {"J1", "J2", "J3", "M4", "M5", "M1", "M2", "M6", "M9", "OD", "DC", "DA"}) {
        ASSERT_TRUE(t.busquedaClave(clave)) << clave;
        int lineas = 0;
        for (; !t.eof() && t.getC("CLAVE") == clave; t.skip()) ++lineas;
        EXPECT_EQ(lineas, 18) << clave;
    }
}

}  // namespace

#include "entry/deducciones.h"
#include "entry/reducciones.h"
#include "entry/saldos.h"

namespace {

// Every amount field of a screen stands on a blank stretch of its block's
// row, so that no label runs into a value.
TEST_F(MarcoTest, DeductionScreenLabelsLeaveTheAmountFieldsFree) {
    struct Caso {
        const char* bloque;
        const PantallaSeccion* p;
    } casos[] = {
        {"J1", &pantallaJ1()}, {"J2", &pantallaJ2()}, {"J3", &pantallaJ3()}, {"OD", &pantallaOD()},
        {"DC", &pantallaDC()}, {"M1", &pantallaM4()}, {"M2", &pantallaM4b()}, {"M6", &pantallaM5()},
        {"M9", &pantallaM5b()},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.bloque);
        q().con.screen.clear(5, 0, 21, 79);
        F_PANTA(q(), c.bloque);
        for (const CampoImporte& f : c.p->campos.campos()) {
            const std::string tramo = fila(f.fila).substr(static_cast<size_t>(f.col), f.mascara.size());
            EXPECT_EQ(trimRight(tramo), "") << "k " << f.k << " at " << f.fila << "," << f.col;
        }
    }
}

}  // namespace
