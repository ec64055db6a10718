#include "kit/context.h"

#include "kit/windows.h"

namespace qdx {

Qdx::Qdx(Console& console, Settings settings)
    : con(console),
      mem(std::move(settings)),
      rutas(DosPaths::fromEnvironment()),
      salida(console.screen, PrinterSink::fromEnvironment(rutas.workDir)) {
    // Tables, indexes and text files are found in the run's folder, the one
    // form files and the printer use.
    db.useDosPaths(&rutas);
    con.entry.explainRefusal = [this](Lectura::Refusal why) { rechazoLectura(*this, why); };
}

Qdx::~Qdx() { con.entry.explainRefusal = {}; }

void Qdx::carpetaTrabajo(const DosPaths& paths) {
    rutas = paths;
    salida.setSink(PrinterSink::fromEnvironment(rutas.workDir));
}

}  // namespace qdx
