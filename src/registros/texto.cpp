#include "registros/texto.h"

#include <algorithm>

#include "platform/text.h"

namespace qdx {

namespace {

// The TEXTO layout of every section that stores elements, sub-fields in the
// order of the section screen's working array.  A layout that lists the
// same positions under several codes is written once per code so that a
// lookup is one step.
std::vector<Disposicion> construyeSecciones() {
    const std::vector<Subcampo> entidad = {{1, 45}, {46, 10}};        // name, tax number
    const std::vector<Subcampo> ganancias = {{1, 30}, {31, 1}, {32, 1}};
    const std::vector<Subcampo> directa = {{1, 27}, {28, 6}, {34, 24}, {60, 1}, {59, 1}, {58, 1}, {61, 1}};
    const std::vector<Subcampo> cuenta = {{1, 12}, {13, 8}, {21, 10}, {31, 20}, {51, 8}, {59, 1}};
    return {
        // work income: payer, kind, second text, working-life and mobility flags
        {"A ", {{1, 30}, {31, 1}, {32, 20}, {52, 1}, {53, 1}}, 1, 0},
        // real estate: cadastral reference, description, ownership letters, NIF
        {"B ", {{3, 20}, {23, 37}, {1, 2}, {61, 10}}, 1, 3},
        {"C1", {{1, 60}}, 1, 0},
        {"C2", {{1, 60}}, 1, 0},
        // activities: text, epigraph, kept, key, criterion, kept flag, kept
        {"D1", directa, 1, 0},
        {"D2", directa, 1, 0},
        {"D4", {{1, 27}, {28, 6}, {34, 5}, {39, 5}, {44, 16}, {60, 1}, {61, 1}}, 1, 0},
        // agrarian modules: activity, class, transformation, reduction, five
        // indices, modified coefficient, criterion, two more indices, kept
        {"D5",
         {{1, 18}, {28, 5}, {33, 1}, {34, 1}, {35, 4}, {39, 4}, {43, 4}, {47, 4}, {51, 4}, {55, 5}, {60, 1},
          {20, 4}, {24, 4}, {19, 1}},
         1, 0},
        {"D6", {{1, 27}, {28, 9}, {37, 1}}, 1, 0},
        {"E2", entidad, 1, 0},
        {"E3", entidad, 1, 0},
        {"E4", {{1, 30}, {31, 30}}, 1, 0},
        {"E5", entidad, 1, 0},
        {"F1", entidad, 1, 0},
        {"F2", ganancias, 1, 0},
        {"F3", ganancias, 1, 0},
        {"F4", ganancias, 1, 0},
        {"F5", ganancias, 1, 0},
        {"J1", entidad, 1, 0},
        {"J2", entidad, 1, 0},
        {"J3", entidad, 1, 0},
        // savings account: description, date, kept, account, second date, kept
        {"M4", cuenta, 1, 0},
        // description, category, five kept characters
        {"M5", {{1, 54}, {55, 1}, {56, 1}, {57, 1}, {58, 1}, {59, 1}, {60, 1}}, 1, 0},
        // description, date, NIF, account or reference, second date, kind
        {"OD", cuenta, 1, 0},
        // description, operations, kept, code
        {"DC", {{1, 30}, {31, 1}, {32, 1}, {33, 1}}, 1, 0},
        // description, landlord NIF, third and fourth community fields
        {"DA", {{1, 20}, {21, 10}, {31, 10}, {41, 20}}, 1, 0},
    };
}

std::string codigo2(std::string_view c) { return padRight(c, 2); }

}  // namespace

std::vector<std::string> cortaTexto(const Disposicion& d, std::string_view texto) {
    std::string t = padRight(texto, kLargoTexto);
    std::vector<std::string> partes;
    partes.reserve(d.subcampos.size());
    for (const Subcampo& s : d.subcampos) partes.push_back(padRight(substr1(t, s.desde, s.ancho), s.ancho));
    return partes;
}

std::string uneTexto(const Disposicion& d, const std::vector<std::string>& partes) {
    std::string t(kLargoTexto, ' ');
    for (size_t i = 0; i < d.subcampos.size(); ++i) {
        const Subcampo& s = d.subcampos[i];
        if (s.desde < 1 || s.desde > kLargoTexto) continue;
        int ancho = std::min(s.ancho, kLargoTexto - s.desde + 1);
        std::string v = i < partes.size() ? padRight(partes[i], static_cast<size_t>(s.ancho)) : std::string(s.ancho, ' ');
        t.replace(static_cast<size_t>(s.desde - 1), static_cast<size_t>(ancho), v, 0, static_cast<size_t>(ancho));
    }
    return t;
}

void blanqueaSubcampos(const Disposicion& d, std::vector<std::string>& partes) {
    partes.resize(d.subcampos.size());
    for (size_t i = 0; i < d.subcampos.size(); ++i) partes[i] = std::string(d.subcampos[i].ancho, ' ');
}

std::string alineaIzquierda(std::string_view s) { return padRight(trimLeft(s), s.size()); }

std::string uneTextoSeccion(const Disposicion& d, std::vector<std::string>& partes) {
    partes.resize(d.subcampos.size());
    size_t k = static_cast<size_t>(d.clave - 1);
    if (k < partes.size()) {
        partes[k] = alineaIzquierda(partes[k]);
        size_t dep = static_cast<size_t>(d.vaciaConClave - 1);
        if (d.vaciaConClave > 0 && dep < partes.size() && isBlank(partes[k]))
            partes[dep] = std::string(d.subcampos[dep].ancho, ' ');
    }
    return uneTexto(d, partes);
}

bool textoAnulado(std::string_view texto) { return texto.empty() || texto[0] == ' '; }

std::string importeEnTexto(const Num& v, int ancho) {
    Num entero = roundTo(v, 0);
    if (entero.isZero()) return std::string(static_cast<size_t>(ancho), ' ');
    return entero.str(ancho, 0);
}

Num textoEnImporte(std::string_view s) { return Num::val(s); }

bool importeEnTextoCabe(const Num& v, int ancho, std::string_view mascara) {
    if (v.sign() < 0) return false;
    const Num entero = roundTo(v, 0);
    const std::string texto = importeEnTexto(v, ancho);
    if (texto.size() != static_cast<std::size_t>(ancho) || texto.find('*') != std::string::npos) return false;
    return formatMask(entero, mascara).find('*') == std::string::npos;
}

const std::vector<Disposicion>& disposicionesSecciones() {
    static const std::vector<Disposicion> kSecciones = construyeSecciones();
    return kSecciones;
}

const Disposicion* disposicionSeccion(std::string_view apartado) {
    std::string c = codigo2(apartado);
    for (const Disposicion& d : disposicionesSecciones())
        if (d.nombre == c) return &d;
    return nullptr;
}

}  // namespace qdx
