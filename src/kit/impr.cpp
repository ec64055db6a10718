/*
 * Encodes numbers, texts and dates as fixed-width fields and appends them to a FicheroFormulario
 * through the F_IMPR overloads. Each overload hands one encoding to anade, which appends its text
 * and rethrows any CampoNoCabe with the field's row and column. Text goes through filtra byte by
 * byte, and whole numbers go through entero and ceros, which pad with zeros or throw.
 * cabeceraFormulario and finFormulario write the frame around the fields, both using
 * kCabeceraFormulario.
 */
#include "kit/impr.h"

#include <algorithm>
#include <cstdint>

#include "platform/text.h"

namespace qdx {

namespace {

// The agency's filters, character by character (code page 850 in).
enum class Filtro { Alfanum, Alfabet };

// The checks run in order, so a character not kept by the chosen filter ends as a blank: '7' gives
// ' ' under Alfabet but '7' under Alfanum.
char filtra(unsigned char c, Filtro f) {
    if (c >= 'A' && c <= 'Z') return static_cast<char>(c);
    if (c == ' ' || c == '\'' || c == '-') return static_cast<char>(c);
    if (c == 0xA4 || c == 0xA5) return '\xD1';  // ñ Ñ
    if (c == 0x80 || c == 0x87) return '\xC7';  // Ç ç
    if (f == Filtro::Alfanum) {
        if (c >= '0' && c <= '9') return static_cast<char>(c);
        switch (c) {
            case ':': case ';': case '&': case '.': case '_': return static_cast<char>(c);
            default: break;
        }
        return ' ';
    }
    if (c == 0xEF) return '\xB4';  // the acute accent, kept in names
    return ' ';
}

std::string filtro(std::string_view text, Filtro f) {
    // Trimming and capitals come first, so lower-case letters reach filtra as capitals; each byte
    // is then replaced in place, keeping the length.
    std::string s = asciiUpper(trim(text));
    for (char& c : s) c = filtra(static_cast<unsigned char>(c), f);
    return s;
}

// Digits of a whole non-negative value, zero-padded to `ancho`, or nothing
// when they do not fit.
bool ceros(const Num& entero, int ancho, std::string& out) {
    // With 123 in width 5 the result is "00123"; with 123456 it returns false and leaves the
    // unpadded digits in out.
    out = entero.toString(0);
    if (static_cast<int>(out.size()) > ancho) return false;
    out.insert(0, static_cast<std::size_t>(ancho) - out.size(), '0');
    return true;
}

// A whole value (already rounded) in `ancho` characters: "N" and the
// digits when negative.
std::string entero(const Num& v, int ancho) {
    // The "N" takes one position, so -7 in width 3 gives "N07"; row and column are 0 here until
    // anade fills them in.
    const bool negativo = v.sign() < 0;
    std::string digitos;
    if (ancho < 1 || !ceros(abs(v), negativo ? ancho - 1 : ancho, digitos))
        throw CampoNoCabe(0, 0, ancho, (negativo ? "-" : "") + abs(v).toString(0));
    return negativo ? "N" + digitos : digitos;
}

// Runs an encoding and appends its text; a number that does not fit is
// reported with the field's place on the form.
template <class F>
bool anade(FicheroFormulario& f, int fila, int col, F&& codifica) {
    // Only CampoNoCabe is caught and rethrown with the field's place; any other exception passes
    // through unchanged.
    try {
        f.escribe(codifica());
    } catch (const CampoNoCabe& e) {
        throw CampoNoCabe(fila, col, e.ancho, e.valor);
    }
    return true;
}

}  // namespace

CampoNoCabe::CampoNoCabe(int fila_, int columna_, int ancho_, const std::string& valor_)
    : std::runtime_error("campo de " + std::to_string(ancho_) + " posiciones sin cabida para " + valor_),
      fila(fila_), columna(columna_), ancho(ancho_), valor(valor_) {}

std::string F_ALFANUM(std::string_view text) { return filtro(text, Filtro::Alfanum); }
std::string F_ALFABET(std::string_view text) { return filtro(text, Filtro::Alfabet); }

// Amounts are written in whole cents: 1.23 becomes 123, "0000000000123"; -1.23 gives "N" and 12
// digits.
std::string campoImporte(const Num& v) { return entero(roundTo(v * Num(100), 0), 13); }

std::string campoNumero(const Num& v, int ancho) {
    // Width 13 is always taken as an amount, so the value is multiplied by 100 there.
    if (ancho == 13) return campoImporte(v);
    return entero(roundTo(v, 0), ancho);
}

std::string campoCodigo(const Num& v, int ancho) {
    const Num entero = roundTo(v, 0);
    const bool negativo = entero.sign() < 0;
    // A width of 0 or less leaves no room, giving an empty string without "N". Extra digits are
    // cut from the right: 12345 in width 3 gives "123".
    const std::size_t sitio = static_cast<std::size_t>(std::max(0, negativo ? ancho - 1 : ancho));
    std::string digitos = abs(entero).toString(0);
    if (digitos.size() > sitio) digitos.resize(sitio);
    else digitos.insert(0, sitio - digitos.size(), '0');
    return negativo && ancho > 0 ? "N" + digitos : digitos;
}

std::string campoTexto(std::string_view text, int ancho, bool letras) {
    // The filtered text is trimmed again, since blanked characters at the ends become blanks. A
    // negative width counts as 0.
    return padRight(trim(letras ? F_ALFABET(text) : F_ALFANUM(text)), static_cast<std::size_t>(ancho < 0 ? 0 : ancho));
}

std::string campoFecha(const Date& d) {
    // 5 March 2014 gives "05032014".
    if (d.isEmpty()) return std::string(8, ' ');
    return strZero(d.day(), 2) + strZero(d.month(), 2) + strZero(d.year(), 4);
}

bool F_IMPR(FicheroFormulario& f, int fila, int col, const Num& v) {
    return anade(f, fila, col, [&] { return campoImporte(v); });
}

bool F_IMPR(FicheroFormulario& f, int fila, int col, const Num& v, int ancho, bool escribe) {
    if (!escribe) return true;
    return anade(f, fila, col, [&] { return campoNumero(v, ancho); });
}

bool F_IMPR(FicheroFormulario& f, int fila, int col, std::string_view text) {
    // The width is the raw text's length before trimming, so trimmed leading blanks come back as
    // trailing ones.
    return anade(f, fila, col, [&] { return campoTexto(text, static_cast<int>(text.size())); });
}

bool F_IMPR(FicheroFormulario& f, int fila, int col, std::string_view text, int ancho, bool escribe,
            bool letras) {
    if (!escribe) return true;
    return anade(f, fila, col, [&] { return campoTexto(text, ancho, letras); });
}

bool F_IMPR(FicheroFormulario& f, int fila, int col, const Date& d, int ancho, bool escribe) {
    (void)ancho;  // a date is always 8 wide
    if (!escribe) return true;
    return anade(f, fila, col, [&] { return campoFecha(d); });
}

namespace {
constexpr std::string_view kCabeceraFormulario = "020140A0000>";  // "0", 2014, period "0A", "0000"
}  // namespace

int numeroPaginaFormulario(std::string_view codigo) { return static_cast<int>(Num::val(codigo).toLong()); }

void cabeceraFormulario(FicheroFormulario& f, std::string_view modelo, std::string_view lengua,
                        std::string_view version, std::string_view nifDesarrollador) {
    f.escribe("<T" + std::string(modelo) + std::string(kCabeceraFormulario));
    f.escribe("<AUX>");
    // Each value is cut by left and padded by padRight, so the block is 5+30+1+39+4+4+9+213+6 =
    // 311 characters whatever the inputs.
    f.escribe(space(30));
    f.escribe(padRight(left(lengua, 1), 1));
    f.escribe(space(39));
    f.escribe(padRight(left(version, 4), 4));
    f.escribe(space(4));
    f.escribe(padRight(left(nifDesarrollador, 9), 9));
    f.escribe(space(213));
    f.escribe("</AUX>");
}

void finFormulario(FicheroFormulario& f, std::string_view modelo) {
    f.escribe("</T" + std::string(modelo) + std::string(kCabeceraFormulario) + "\r\n");
}

std::string F_PERCE(int n, std::string_view digitos, bool fichero) {
    // With no "2" in digitos there is no spouse, so n = 2 (the first child) counts as 3.
    if (n > 1 && digitos.find('2') == std::string_view::npos) ++n;
    // In a file n = 1 gives "2" and n = 3 gives "4"; at n = 9 the digit wraps to "0".
    if (fichero) return std::string(1, static_cast<char>('0' + (n + 1) % 10));
    if (n == 1) return "DECLAR.";
    if (n == 2) return "CONYUG.";
    return "HIJO " + std::string(1, static_cast<char>('0' + (n - 2) % 10));
}

}  // namespace qdx
