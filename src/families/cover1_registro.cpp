#include "families/cover1_registro.h"

namespace qdx {

void registraCaratula(Qdx& q, PantallaCaratula datos11) {
    q.rutinas["ENTRACAR"] = [datos11 = std::move(datos11)](Qdx& k) { ENTRACAR(k, datos11); };
}

}  // namespace qdx
