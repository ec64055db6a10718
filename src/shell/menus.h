// The main menu, its sub-menus, the family loop with the family menu, and
// the exit question.
#pragma once

#include "kit/context.h"
#include "kit/familia.h"
#include "kit/windows.h"

namespace qdx {

// Main menu loop; returns when the user has confirmed leaving (the
// farewell is on row 23 and the settings are saved).
void menuPrincipal(Qdx& q);

// Family prompt and family menu (main menu option 1); returns when the
// prompt is left with "-".
void bucleFamilia(Qdx& q);

// The message that refuses a family-menu answer for the FAMILIA record's
// ELEDECLAR and PATIMPRES, or empty when the answer may go on.
std::string rechazoFamilia(char opcion, std::string_view eledeclar, std::string_view patimpres);

// "¿ SEGURO ?" before leaving; true on "+".
bool confirmaSalida(Qdx& q);

}  // namespace qdx
