/*
 * Registers ENTRACAR as a routine whose closure owns `datos11`, so later runs still reach screen
 * 2.
 */
#include "families/cover1_registro.h"

#include "kit/rutinas.h"

namespace qdx {

void registraCaratula(Qdx& q, PantallaCaratula datos11) {
    registraRutina(q, "ENTRACAR", [datos11 = std::move(datos11)](Qdx& k) { ENTRACAR(k, datos11); });
}

}  // namespace qdx
