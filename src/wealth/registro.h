// Hooks the wealth routines into the shell: the entry (family menu 3,
// ENTRAPAT), the filing batch (main menu 3, ENTIMPPA) and the direct
// preparation of the family's wealth files (IMPDIRPA).
#pragma once

#include "kit/context.h"

namespace qdx {

void registraPatrimonio(Qdx& q);

}  // namespace qdx
