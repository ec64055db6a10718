// The main menu, its sub-menus, the family loop with the family menu, and
// the exit question.
#pragma once

#include "shell/context.h"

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

// Frees the current family (CARACTER blank) and drops every lock.  The
// lock of the family record is waited for `segundos` (0: as long as it
// takes); when it is not had in time the mark stays and false is answered.
bool liberaFamilia(Qdx& q, double segundos = 0);

// "¿ SEGURO ?" before leaving; true on "+".
bool confirmaSalida(Qdx& q);

// The shaded title band and the frames of the main frame, in the frame
// colour, then the work colour.
void dibujaMarco(Qdx& q);

}  // namespace qdx
