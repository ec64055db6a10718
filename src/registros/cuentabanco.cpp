/*
 * Converts the "BA" record's 22-column TEXTO to and from six fixed-width parts through
 * kPartesCuenta. The record itself is found by a prefix walk in order 3.
 */
#include "registros/cuentabanco.h"

#include "registros/renta14.h"
#include "platform/text.h"

namespace qdx {

CuentaBanco::CuentaBanco() {
    // Each part starts blank at its exact width, so texto() on a fresh account gives 22 blanks.
    for (std::size_t i = 0; i < partes.size(); ++i) partes[i].assign(kPartesCuenta[i].largo, ' ');
}

CuentaBanco CuentaBanco::deTexto(std::string_view texto) {
    CuentaBanco c;
    const std::string t = padRight(texto, kLargoCuenta);
    for (std::size_t i = 0; i < c.partes.size(); ++i)
        c.partes[i] = t.substr(kPartesCuenta[i].columna - 1, kPartesCuenta[i].largo);
    return c;
}

std::string CuentaBanco::texto() const {
    std::string t;
    // left then padRight forces each part to its width, so a part set too long or too short cannot
    // shift the later columns.
    for (std::size_t i = 0; i < partes.size(); ++i) t += padRight(left(partes[i], kPartesCuenta[i].largo), kPartesCuenta[i].largo);
    return t;
}

bool CuentaBanco::vacia() const { return isBlank(texto()); }

std::uint32_t buscaCuentaBanco(WorkArea& r, int familia, int digito) {
    // The body stops the walk at once; only the first matching record's number is wanted.
    return recorreClave(r, kOrdenPatrimonio, claveDeclaranteClase(familia, digito, kClaveCuentaBanco),
                        [](WorkArea&) { return false; });
}

std::optional<CuentaBanco> leeCuentaBanco(WorkArea& r, int familia, int digito) {
    if (buscaCuentaBanco(r, familia, digito) == 0) return std::nullopt;
    // Reads the area's current record, so it relies on buscaCuentaBanco having left the table on
    // the found record.
    return CuentaBanco::deTexto(r.getC("TEXTO"));
}

}  // namespace qdx
