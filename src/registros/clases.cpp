/*
 * Holds the 24-entry class table and the TEXTO layouts of the classes, and answers every lookup by
 * a linear walk over one or the other. Stored codes are padded to two characters before comparing,
 * so "M" and "M " look alike to clasePorClave and clasePorLetra. The cell of a class is read from
 * its place in kCeldas, not from the table's celda field. disposicionClase goes from a stored code
 * to its class and then to the layout named in it. referenciaCatastral then cuts TEXTO by that
 * layout and returns the sub-field the layout marks.
 */
#include "registros/clases.h"

#include <array>

#include "platform/text.h"

namespace qdx {

namespace {

constexpr std::string_view kDescripcion = "DESCRIPCION";

// Titles are CP850: \x9A is the capital U with diaeresis.
constexpr std::array<ClasePatrimonio, 24> kClases = {{
    {"A ", "A ", "01", 1, 2, "a ", "A", "A.- BIENES INMUEBLES DE NATURALEZA URBANA", ""},
    {"B ", "B ", "02", 2, 2, "b ", "B", "B.- BIENES INMUEBLES DE NATURALEZA RUSTICA", ""},
    {"C1", "C1", "A ", 3, 3, "c1", "C1", "C1.- BIENES AFECTOS ACTIV. EMPRES. PROFES. NO EXENTOS", ""},
    {"C2", "C2", "B ", 4, 3, "c ", "C2", "C2.- INMUEBLES AFECTOS ACTIV. EMPRES. PROFES. NO EXENTOS", ""},
    {"D ", "C3", "04", 5, 3, "c ", "C2", "D.- BIENES AFECTOS ACTIV. EMPRES. PROFES. EXENTOS", ""},
    {"E ", "D ", "05", 6, 4, "d ", "D", "E.- CUENTAS CORRIENTES, AHORRO Y PLAZO", ""},
    {"F1", "E1", "06", 7, 4, "e ", "texto", "F1.- DEUDA PUBLICA,OBLIGA.,BONOS Y TITULOS NEGOCIABLES", kDescripcion},
    {"F2", "E2", "07", 8, 4, "e ", "texto", "F2.- CERTIF.DEPOSITO,PAGARES Y TITULOS NO NEGOCIABLES", kDescripcion},
    {"G1", "F1", "08", 9, 5, "e ", "texto", "G1.- PARTICIP. EN SOCIEDADES Y FONDOS INVERS. NEGOCIABLES", kDescripcion},
    {"G2", "F2", "09", 10, 5, "e ", "texto", "G2.- PARTICIPACIONES EN OTRAS ENTIDADES NEGOCIABLES", kDescripcion},
    {"G3", "F3", "10", 11, 5, "e ", "texto", "G3.- PARTICIP. SOCIEDADES Y FONDOS INVERS. NO NEGOCIABLES", kDescripcion},
    {"G4", "F4", "11", 12, 6, "e ", "texto", "G4.- PARTICIPACIONES EN OTRAS ENTIDADES NO NEGOCIABLES", kDescripcion},
    {"H1", "F6", "12", 24, 6, "e ", "texto", "H1.- PARTICIP. EN OTRAS ENTIDADES NEGOCIABLES EXENTAS", kDescripcion},
    {"H2", "F5", "13", 13, 6, "e ", "texto", "H2.- PARTICIP. EN OTRAS ENTIDADES NO NEGOCIABLES EXENTAS", kDescripcion},
    {"I ", "G ", "14", 14, 6, "e ", "texto", "I.- SEGUROS DE VIDA", "ENTIDAD ASEGURADORA"},
    {"J ", "H ", "15", 15, 6, "h ", "H", "J.- RENTAS TEMPORALES O VITALICIAS", "ENTIDAD PAGADORA"},
    {"K ", "I ", "16", 16, 7, "e ", "texto", "K.- JOYAS,PIELES,VEHICULOS,EMBARCACIONES Y AERONAVES", kDescripcion},
    {"L ", "J ", "17", 17, 7, "e ", "texto", "L.- OBJETOS DE ARTE Y ANTIG\x9A" "EDADES", kDescripcion},
    {"M", "K ", "18", 18, 7, "k ", "K", "M.- DERECHOS REALES DE USO Y DISFRUTE", ""},
    {"N ", "L ", "19", 19, 7, "e ", "texto", "N.- CONCESIONES ADMINISTRATIVAS", kDescripcion},
    {"O ", "M ", "20", 20, 8, "e ", "texto", "O.- DERECHOS DE PROPIEDAD INTELECTUAL E INDUSTRIAL", kDescripcion},
    {"P ", "N ", "21", 21, 8, "e ", "texto", "P.- OPCIONES CONTRACTUALES", kDescripcion},
    {"Q ", "O ", "22", 22, 8, "e ", "texto", "Q.- DEMAS BIENES Y DERECHOS", kDescripcion},
    {"DE", "DE", "24", 23, 8, "e ", "texto", "DE.- DEUDAS", kDescripcion},
}};

// Stored classes two characters each, in cell order: cell = (position + 1) / 2.
constexpr std::string_view kCeldas = "A B C1C2C3D E1E2F1F2F3F4F5G H I J K L M N O DEF6";

// Built on the first call to disposicionesPatrimonio and never again. Example: layout C2's
// trailing 4 makes referenciaCatastral read sub-field 4, positions 35-54 of TEXTO.
std::vector<Disposicion> construyeDisposiciones() {
    using T = TipoSubcampo;
    // After the sub-fields: the key sub-field, the dependent one (none) and,
    // for the layouts of properties, the sub-field of the cadastral
    // reference.
    return {
        // ownership, use, cadastral reference, situation, carried tax number
        // (position 60 stays blank)
        {"A", {{1, 1}, {2, 1}, {3, 20}, {23, 37}, {61, 10}}, 1, 0, 3},
        // ownership, cadastral reference, municipality, province, irrigated
        // and dry-land hectares
        {"B", {{1, 1}, {2, 20}, {22, 11}, {33, 11}, {44, 6}, {50, 6}}, 1, 0, 2},
        // description, activity code (key), address, carried text
        {"C1", {{1, 27}, {28, 6}, {34, 20}, {54, 7}}, 2, 0},
        // description, activity code (key), urban or rural, cadastral
        // reference, carried text
        {"C2", {{1, 27}, {28, 6}, {34, 1}, {35, 20}, {55, 6}}, 2, 0, 4},
        // deposit entity, account number
        {"D", {{1, 38}, {39, 20}}, 1, 0},
        {"texto", {{1, 60}}, 1, 0},
        // description and payer, temporary or for life, annual amount
        {"H", {{1, 40}, {41, 1}, {42, 10, T::Importe}}, 1, 0},
        // kind of right, cadastral reference, description, value of the good
        {"K", {{1, 1}, {2, 20}, {22, 25}, {47, 10, T::Importe}}, 1, 0, 2},
    };
}

}  // namespace

// The span points into the namespace-scope array, so it stays valid for the whole run.
std::span<const ClasePatrimonio> clasesPatrimonio() { return kClases; }

const ClasePatrimonio* clasePorClave(std::string_view clave) {
    // Every stored clave in the table is two characters, so a one-character code like "M" matches
    // "M " here.
    std::string c = padRight(clave, 2);
    for (const ClasePatrimonio& k : kClases)
        if (k.clave == c) return &k;
    return nullptr;
}

const ClasePatrimonio* clasePorLetra(std::string_view letra) {
    std::string l = padRight(letra, 2);
    // Both sides are padded because letter M is stored as the single character "M".
    for (const ClasePatrimonio& k : kClases)
        if (padRight(k.letra, 2) == l) return &k;
    return nullptr;
}

// A blank or empty code pads to "  ", which no class stores, so it gives false.
bool esClasePatrimonio(std::string_view clave) { return clasePorClave(clave) != nullptr; }

std::string F_ADAPPA(std::string_view letra) {
    for (const ClasePatrimonio& k : kClases) {
        // Entries whose letter equals their code (A, B, C1, C2, DE) are skipped; those values fall
        // through to the last line and come back unchanged.
        if (k.letra == k.clave) continue;
        if (prefixEquals(letra, k.letra)) return std::string(k.clave);
    }
    return std::string(letra);
}

std::string F_DEVUPA(std::string_view clave) {
    // The comparison is exact, with no padding: "K " gives "M", but "K" matches no entry and is
    // returned as it is.
    for (const ClasePatrimonio& k : kClases)
        if (k.clave == clave) return std::string(k.letra);
    return std::string(clave);
}

int celdaPatrimonio(std::string_view clave) {
    // Padding lets a one-character code such as "G" find its slot "G ".
    std::string c = padRight(clave, 2);
    // Only whole two-character slots count: a match straddling two codes
    // is no class.
    for (size_t p = 0; p + 1 < kCeldas.size(); p += 2)
        if (kCeldas.substr(p, 2) == c) return static_cast<int>(p + 1 + 1) / 2;
    return 0;
}

const std::vector<Disposicion>& disposicionesPatrimonio() {
    // A function-local static is built once and is thread-safe to initialise, so the layout
    // pointers handed out stay valid for the run.
    static const std::vector<Disposicion> kDisposiciones = construyeDisposiciones();
    return kDisposiciones;
}

const Disposicion* disposicionPatrimonio(std::string_view nombre) {
    for (const Disposicion& d : disposicionesPatrimonio())
        if (d.nombre == nombre) return &d;
    return nullptr;
}

const Disposicion* disposicionClase(std::string_view clave) {
    const ClasePatrimonio* k = clasePorClave(clave);
    return k ? disposicionPatrimonio(k->disposicion) : nullptr;
}

std::string F_TITULPAT(std::string_view clave, std::string_view que) {
    const ClasePatrimonio* k = clasePorClave(clave);
    if (!k) return {};
    // `que` must be exactly "1", "2" or "3"; " 1" or "01" gives "".
    if (que == "1") return std::string(k->titulo);
    if (que == "2") return std::string(k->cabecera);
    if (que == "3") return std::string(k->codigo);
    return {};
}

std::string referenciaCatastral(std::string_view clave, std::string_view texto) {
    const Disposicion* d = isBlank(clave) ? disposicionPatrimonio("A") : disposicionClase(clave);
    if (!d || d->referencia < 1) return {};
    // cortaTexto gives one string per sub-field, and .at throws std::out_of_range if referencia
    // exceeds their count. Example: clave "C3" is class D, layout C2, referencia 4, so it returns
    // the 20 characters at positions 35-54.
    return cortaTexto(*d, texto).at(static_cast<std::size_t>(d->referencia - 1));
}

}  // namespace qdx
