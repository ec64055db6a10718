/*
 * Builds the index keys of the three orders by fixed-width concatenation: family in 3 characters,
 * declarant in 1, section or class in 2. It also sorts records into kinds from APARTADO and CLAVE.
 * Walks over a key range run under an OrdenRenta14 guard, which sets the order back to 1 on return
 * or throw. mayorElemento builds on recorreGrupo, and siguienteElemento turns its result into the
 * next element number.
 */
#include "registros/renta14.h"

#include <algorithm>

#include "platform/text.h"
#include "kit/areas.h"
#include "registros/clases.h"

namespace qdx {

const std::vector<IndexSpec>& indicesRenta14() { return indicesArea(kAreaRenta14); }

std::string strNum(long long n, int w) { return Num(n).str(w, 0); }

std::string claveOrden1(int familia, int declarante, std::string_view apartado) {
    // Example: family 7, declarant 1, section "A" gives "  71A " (blank-padded family, digit, code
    // padded to 2).
    return strNum(familia, 3) + strNum(declarante, 1) + padRight(apartado, 2);
}

std::string claveOrden2(int familia, std::string_view apartado, int declarante) {
    return strNum(familia, 3) + padRight(apartado, 2) + strNum(declarante, 1);
}

std::string claveOrden3(int familia, int declarante, std::string_view clave) {
    return strNum(familia, 3) + strNum(declarante, 1) + padRight(clave, 2);
}

std::string claveGrupo(int familia, int declarante, std::string_view apartado) {
    // Unlike claveOrden1, trailing blanks are dropped: "A " gives "  71A", usable as a seek
    // prefix.
    return strNum(familia, 3) + strNum(declarante, 1) + trimRight(apartado);
}

std::string claveFamiliaSeccion(int familia, std::string_view apartado) {
    return strNum(familia, 3) + padRight(apartado, 2);
}

std::string claveDeclaranteClase(int familia, int declarante, std::string_view clave) {
    return claveOrden3(familia, declarante, clave);
}

TiposRegistro tiposRegistro(std::string_view apartado, std::string_view clave) {
    TiposRegistro t;
    t.elemento = !isBlank(apartado);
    std::string c = padRight(clave, 2);
    t.bien = esClasePatrimonio(c);
    t.cuentaBanco = c == "BA";
    t.lineaFactura = c == "FA";
    t.bancoFactura = c == "FB";
    return t;
}

TiposRegistro tiposRegistro(const WorkArea& r) { return tiposRegistro(r.getC("APARTADO"), r.getC("CLAVE")); }

std::uint32_t recorreClave(WorkArea& r, int orden, std::string_view prefijo,
                           const std::function<bool(WorkArea&)>& cuerpo) {
    // Declared before the seek, so a failed seek, a throwing body or an early break all restore
    // order 1.
    OrdenRenta14 guard(r, orden);
    if (!r.busquedaClave(prefijo)) return 0;
    // Taken before the body runs, so the result is the first match even when the body moves the
    // area.
    std::uint32_t primero = r.numeroRegistro();
    // Keys are sorted in the active order, so all records sharing the prefix are contiguous and
    // the first mismatch ends the range.
    while (!r.eof() && prefixEquals(r.currentKey(), prefijo)) {
        // Breaking before skip leaves the area on the record where the body said stop.
        if (!cuerpo(r)) break;
        r.skip();
    }
    return primero;
}

std::uint32_t recorreGrupo(WorkArea& r, std::string_view ambito,
                           const std::function<bool(WorkArea&)>& cuerpo) {
    return recorreClave(r, kOrdenSeccion, ambito, cuerpo);
}

std::uint32_t primerRegistroGrupo(WorkArea& r, std::string_view ambito) {
    OrdenRenta14 guard(r, kOrdenSeccion);
    return r.busquedaClave(ambito) ? r.numeroRegistro() : 0;
}

int mayorElemento(WorkArea& r, std::string_view ambito) {
    long long mayor = 0;
    recorreGrupo(r, ambito, [&](WorkArea& e) {
        // An empty group never calls the body, so mayor stays 0.
        mayor = std::max(mayor, e.getN("ELEMENTO").toLong());
        return true;
    });
    return static_cast<int>(mayor);
}

std::vector<Num> leeImportes(const WorkArea& r, int n) {
    std::vector<Num> v;
    // A negative n reserves nothing, and the loop below runs zero times, giving an empty vector.
    v.reserve(static_cast<size_t>(std::max(n, 0)));
    for (int k = 1; k <= n; ++k) v.push_back(r.getN(campoValor(k)));
    return v;
}

// Examples: 0 gives 1, 997 gives 998, 998 gives 0, and a negative value gives 1.
int siguienteElemento(int mayor) { return mayor < kMaxElemento ? std::max(mayor, 0) + 1 : 0; }

}  // namespace qdx
