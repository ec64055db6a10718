// Hooks the wealth entry into the shell: option 3 of the family menu
// (ENTRAPAT).
#pragma once

#include "kit/context.h"

namespace qdx {

void registraPatrimonio(Qdx& q);

}  // namespace qdx
