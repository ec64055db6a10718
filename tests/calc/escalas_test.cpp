#include "calc/escalas.h"

#include <gtest/gtest.h>

using namespace qdx;
namespace { Num n(const char* s) { return *Num::parse(s); } }

TEST(Escalas, Placeholder) { EXPECT_EQ(aplicaEscala(escalaEstatal(), n("17707.20")).cuota, n("2124.86")); }
