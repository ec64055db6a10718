#include "kit/correlativo.h"

#include "platform/text.h"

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

}  // namespace qdx
