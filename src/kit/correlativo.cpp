#include "kit/correlativo.h"

#include <unistd.h>

#include "kit/areas.h"
#include "platform/text.h"
#include "platform/workarea.h"

namespace qdx {

namespace {
constexpr int kColumna = 61;  // first column of the counter
constexpr int kAncho = 3;
constexpr std::size_t kAnchoTexto = 70;
}  // namespace

Num correlativo(std::string_view texto) { return Num::val(substr1(texto, kColumna, kAncho)); }

std::string conCorrelativo(std::string_view texto, const Num& numero) {
    std::string t = padRight(texto, kAnchoTexto);
    t.replace(kColumna - 1, kAncho, numero.str(kAncho));
    return t;
}

bool escribeCorrelativoAparte(const DosPaths& rutas, long numero) {
    WorkAreas db;
    db.useDosPaths(&rutas);
    WorkArea& t = db.use(kAreaTexto, "RENTEXTO", "TEXTO", OpenMode::Shared);
    t.go(kRegistroCorrelativo);
    for (int intento = 0; !t.bloqueoRegistro(); ++intento) {
        if (intento >= 50) return false;
        ::usleep(100000);
    }
    t.replace("TEXTO", conCorrelativo(t.getC("TEXTO"), Num(numero)));
    t.volcado();
    t.unlock();
    return true;
}

}  // namespace qdx
