// Base reductions (sections "J1", "J2" and "J3", typed I1, I2 and I3 on the
// section menu): one element per scheme, beneficiary or payee, with a name,
// a tax number and up to eleven amounts in one column.
#pragma once

#include "entry/elemento.h"

namespace qdx {

// The screens as the element framework runs them.
const PantallaSeccion& pantallaJ1();
const PantallaSeccion& pantallaJ2();
const PantallaSeccion& pantallaJ3();
// The screen routines: "J1" / "J2" and "J3" (told apart by MAPARTADO).
void DATOSJ1(Qdx& q, ContextoElemento& e);
void DATOSJ2(Qdx& q, ContextoElemento& e);
// Adds DATOSJ1 and DATOSJ2 to the screen routines run by name.
void registraReducciones(RutinasPantalla& rutinas);

}  // namespace qdx
