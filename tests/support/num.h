// An amount written in a test as the decimal text it stands for.
#pragma once

#include "platform/num.h"

namespace qdx::test {

inline Num n(const char* s) { return *Num::parse(s); }

}  // namespace qdx::test
