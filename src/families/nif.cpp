/*
 * Works out the control letter of an identity number and checks typed values against it. revisaNif
 * classifies a value without touching the field, and F_NIF then stores the completed value or
 * refuses it.
 */
#include "families/nif.h"

#include "platform/cp850.h"
#include "platform/text.h"
#include "kit/windows.h"

namespace qdx {

namespace {

constexpr std::string_view kLetras = "RWAGMYFPDXBNJZSQVHLCKET";
constexpr int kMaxCifras = 8;

bool esCifra(char c) { return c >= '0' && c <= '9'; }
bool esLetraAscii(char c) { return c >= 'A' && c <= 'Z'; }

}  // namespace

char letraNif(long long numero) {
    // The remainder picks the letter: 23 gives 0 and so 'T', and 24 gives 1 and so the table's
    // first entry.
    const long long r = numero % 23;
    return r == 0 ? 'T' : kLetras[static_cast<size_t>(r - 1)];
}

NifRevisado revisaNif(std::string_view valor) {
    using E = NifRevisado::Estado;
    const std::string v(valor);
    const std::string limpio = trim(v);
    if (limpio.empty() || cp850IsLetter(static_cast<std::uint8_t>(limpio[0]))) return {E::SinCambio, v};

    // Accepted shape: digits, then blanks, then at most one letter.
    size_t i = 0;
    while (i < limpio.size() && esCifra(limpio[i])) ++i;
    const size_t cifras = i;
    while (i < limpio.size() && limpio[i] == ' ') ++i;
    char tecleada = 0;
    // Only an uppercase ASCII letter is taken; a lowercase one stays unread, so the check below
    // refuses the value.
    if (i < limpio.size() && esLetraAscii(limpio[i])) tecleada = limpio[i++];
    if (cifras == 0 || cifras > kMaxCifras || i != limpio.size()) return {E::Invalido, v};

    const long long numero = std::stoll(limpio.substr(0, cifras));
    // Digits that are all zeros, such as "000", leave the value as typed.
    if (numero == 0) return {E::SinCambio, v};
    const char letra = letraNif(numero);
    // E.g. 1234567 becomes two blanks, the seven digits and the letter, ten characters; a longer
    // typed value keeps its length through trailing blanks.
    std::string completo = padLeft(std::to_string(numero), 9) + letra;
    completo = padRight(completo, v.size() > completo.size() ? v.size() : completo.size());
    return {tecleada == letra ? E::Completo : E::Corregido, completo};
}

bool F_NIF(Qdx& q, std::string& valor) {
    using E = NifRevisado::Estado;
    NifRevisado r = revisaNif(valor);
    switch (r.estado) {
        case E::SinCambio: return true;
        case E::Invalido: return rechazo(q, cp("¡ N.I.F. INCORRECTO ! Pulse una tecla"));
        case E::Completo: valor = r.valor; return true;
        case E::Corregido: valor = r.valor; return false;
    }
    return true;
}

}  // namespace qdx
