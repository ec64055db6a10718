// Registers the cover-data screens as the routine of option 1 of the family
// menu (and of '+' at the family prompt).
#pragma once

#include "families/cover1.h"
#include "kit/context.h"

namespace qdx {

// q.rutinas["ENTRACAR"] runs the cover screens; `datos11` is cover screen 2,
// once it exists.
void registraCaratula(Qdx& q, PantallaCaratula datos11 = {});

}  // namespace qdx
