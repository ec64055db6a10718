#include "entry/registro.h"

#include "entry/entraren.h"

namespace qdx {

void registraEntrada(Qdx& q) { q.rutinas["ENTRAREN"] = [](Qdx& k) { ENTRAREN(k); }; }

}  // namespace qdx
