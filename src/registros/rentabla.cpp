/*
 * Reads RENTABLA rows by their CLAVE column, scanning from the top of the file on every call. The
 * epigraph lookup searches the first run of "3" rows. The agrarian coefficients gather every "7"
 * row in file order. coeficientesElemento picks, from two flags in the element's TEXTO, between
 * one reduced coefficient repeated and the table's coefficients.
 */
#include "registros/rentabla.h"

#include "platform/text.h"

namespace qdx {

namespace {

constexpr const char* kClaveModulos = "3";
constexpr const char* kClaveAgrario = "7";

// CLAVE's trailing blanks are trimmed so a padded "3  " equals the one-character key.
bool esFila(const WorkArea& t, const char* clave) { return trimRight(t.getC("CLAVE")) == clave; }

}  // namespace

bool epigrafeEnBlanco(std::string_view epigrafe) {
    // Example: "   .  " counts as blank, "642.3 " does not.
    return epigrafe.find_first_not_of(" .") == std::string_view::npos;
}

std::string claveEpigrafe(std::string_view epigrafe) {
    if (epigrafeEnBlanco(epigrafe)) return "";
    const std::string e = trim(epigrafe);
    // Example: "314.12" gives "314.", so every sub-epigraph of 314 finds the same row; "642.3"
    // gives "642.3 ".
    for (const char* grupo : {"314", "315", "463", "468"})
        if (e.compare(0, 3, grupo) == 0) return std::string(grupo) + ".";
    return padRight(e, 6);
}

std::optional<EpigrafeIAE> buscaEpigrafe(WorkArea& t, std::string_view epigrafe) {
    const std::string clave = claveEpigrafe(epigrafe);
    if (clave.empty()) return std::nullopt;
    t.goTop();
    while (!t.eof() && !esFila(t, kClaveModulos)) t.skip();
    for (; !t.eof() && esFila(t, kClaveModulos); t.skip()) {
        // The key's trailing blanks count: "642.3 " is not "642.31".
        if (!prefixEquals(padRight(t.getC("IAE"), clave.size()), clave)) continue;
        EpigrafeIAE r;
        r.registro = t.numeroRegistro();
        r.iae = t.getC("IAE");
        r.exceso = t.getN("EXCESO");
        for (int k = 1; k <= kModulosIAE; ++k) {
            Num y = t.getN(campoRendimientoModulo(k));
            // Zero yields are dropped, so if only modules 1 and 3 have yields the list holds k = 1
            // and k = 3 at places 0 and 1.
            if (y.isZero()) continue;
            r.modulos.push_back({k, t.getC(campoNombreModulo(k)), y});
        }
        return r;
    }
    return std::nullopt;
}

std::vector<Num> coeficientesAgrarios(WorkArea& t, bool transforma) {
    std::vector<Num> c;
    const int campo = transforma ? kCampoCoeficienteTransformado : kCampoCoeficiente;
    for (t.goTop(); !t.eof(); t.skip())
        if (esFila(t, kClaveAgrario)) c.push_back(t.getN(campo));
    return c;
}

std::vector<Num> coeficientesElemento(WorkArea& t, std::string_view texto) {
    const std::string x = padRight(texto, 70);
    // Indices 32 and 33 are positions 33 and 34; padding to 70 keeps them in range for a short
    // TEXTO.
    const bool transforma = x[32] == '+';
    std::vector<Num> c;
    if (!transforma && x[33] == '+') {
        // Positions 55-59 are read once and copied into all 17 places.
        c.assign(kCoeficientesAgrarios, Num::val(substr1(x, 55, 5)));
        return c;
    }
    c = coeficientesAgrarios(t, transforma);
    // Fewer than 17 "7" rows are padded with zeros; more than 17 are cut to the first 17.
    c.resize(kCoeficientesAgrarios, Num(0));
    return c;
}

}  // namespace qdx
