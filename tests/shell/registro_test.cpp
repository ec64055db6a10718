#include "registro.h"

#include <gtest/gtest.h>

#include "platform/console.h"
#include "platform/headless.h"

namespace {

// The program reaches the family prompt, both cover screens and the return
// entry, the wealth entry and the finishing of a family (with its wealth
// returns and status reviews) through the routines every subsystem
// registers.
TEST(Registro, EveryBuiltRoutineIsReachableFromTheMenus) {
    qdx::HeadlessFrontend fe;
    qdx::Console con(fe);
    qdx::Qdx q(con, qdx::initialSettings());
    EXPECT_FALSE(q.F_RENTA);
    qdx::registraSubsistemas(q);
    EXPECT_TRUE(q.F_RENTA);
    for (const char* r : {"ENTRACAR", "ENTRAREN", "ENTRAIMP", "ENTRAACA", "PREPABAN", "PREPAFAC", "ENTRAVIS",
                          "ENTRALIS", "ENTRAPAT", "ACABAPA", "ESTADPA", "ESTADRE"}) {
        ASSERT_TRUE(q.rutinas.count(r)) << r;
        EXPECT_TRUE(q.rutinas.at(r)) << r;
    }
}

}  // namespace
