// The office utilities' routines, registered by name for the menus and for
// the finishing (PREPAFAC).
#pragma once

#include "kit/context.h"

namespace qdx {

void registraDespacho(Qdx& q);

}  // namespace qdx
