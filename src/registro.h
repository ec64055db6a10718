// Every subsystem hooks its routines into the run's context here: the
// family prompt and the routines that the menus call by name.  The program
// and the tests that run it whole call this once, before QDX.
#pragma once

#include "entry/registro.h"
#include "families/cover1_registro.h"
#include "families/cover2.h"
#include "families/registro.h"
#include "finish/registro.h"
#include "form100/registro.h"
#include "kit/context.h"
#include "listings/registro.h"
#include "office/registro.h"
#include "viewer/registro.h"
#include "wealth/registro.h"

namespace qdx {

inline void registraSubsistemas(Qdx& q) {
    registraFamilias(q);
    registraCaratula(q, DATOS11);
    registraEntrada(q);
    registraPatrimonio(q);
    registraAcabado(q);
    registraImpresion(q);
    registraVisor(q);
    registraListados(q);
    registraMantenimiento(q);
    // After maintenance: the start finishes a swap of the family tables
    // before a numbering cut short writes into them.
    registraDespacho(q);
}

}  // namespace qdx
