// The title screen: the product name in block letters, the version line, a
// notice box and the office's own free line (MMEMDISTRI), shown at start-up
// and when leaving the program.
#pragma once

#include "kit/context.h"

namespace qdx {

// Draws the title screen.  Leaves the colour as it set it; the caller sets
// the work colour again.
void QDXTITUL(Qdx& q);

// Runs the title procedure named by MTITULVER; false when no procedure has
// that name.
bool titulo(Qdx& q);

// Edits the free line of the title at (21, 21), saves the settings
// (guardaAjustes) and shows the new text.  False when the settings could
// not be saved.
bool F_DISTRIBU(Qdx& q);

}  // namespace qdx
