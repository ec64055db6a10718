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
