#include "kit/context.h"

namespace qdx {

Qdx::Qdx(Console& console, Settings settings)
    : con(console),
      mem(std::move(settings)),
      rutas(DosPaths::fromEnvironment()),
      salida(console.screen, PrinterSink::fromEnvironment(rutas.workDir)) {
    // Tables, indexes and text files are found in the run's folder, the one
    // form files and the printer use.
    db.usaRutas(&rutas);
}

void Qdx::carpetaTrabajo(const DosPaths& paths) {
    rutas = paths;
    salida.setSink(PrinterSink::fromEnvironment(rutas.workDir));
}

}  // namespace qdx
