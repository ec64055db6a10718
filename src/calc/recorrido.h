// The walk over a return's elements shared by both steps of the
// calculation: for each digit, LISTA14 on the digit's member record, the
// couple's common items first (half each for digits 1 and 2 when the
// family has a spouse), then the digit's own items in full.
#pragma once

#include "calc/liqui.h"
#include "calc/source.h"

#include <string>
#include <string_view>
#include <vector>

namespace qdx {

inline Num kMedio() { return Num::ratio(1, 2); }

// An amount in cents times the share M_MUL, rounded to cents half away
// from zero.  The shares are 1 and 0.50; any other goes the exact way.
// The share is looked at once per run of elements: comparing exact
// rationals for every amount costs more than the amount's arithmetic.
enum class Parte { Entera, Mitad, Otra };

inline Parte parte(const Num& mul) {
    if (mul == Num(1)) return Parte::Entera;
    if (mul == kMedio()) return Parte::Mitad;
    return Parte::Otra;
}
inline Parte parte(const CalcContext& c) { return parte(c.M_MUL); }

inline long long mulRound(const Num& mul, Parte k, long long x) {
    if (k == Parte::Entera) return x;
    if (k == Parte::Mitad) return x >= 0 ? (x + 1) / 2 : -((-x + 1) / 2);
    return roundTo(mul * Num(x), 0).toLong();  // x is in cents
}
inline long long mulRound(const CalcContext& c, Parte k, long long x) { return mulRound(c.M_MUL, k, x); }

// Family number in three characters, right-aligned, as it leads a group
// key ("  7", "123"); a number that does not fit reads "***".  Built
// from the integer directly: the walk sets a key for every run.
inline std::string numeroAmbito(int numero) {
    std::string s = std::to_string(numero);
    if (s.size() > 3) return "***";
    s.insert(0, 3 - s.size(), ' ');
    return s;
}

// Calls f(position, memberRecno, group) for each group of the walk, with
// c.M_MUL, c.M_POS, c.M_DEC and c.MAMBITO set for it.  The member record
// is read through the tables' record view; each step places LISTA14
// where its contract says once the walk is over.
template <class F>
void recorreElementos(CalcContext& c, CalcTables& t, std::string_view digits, F&& f) {
    c.M_MAX = static_cast<int>(digits.size());
    const FamiliaActual& fam = c.fam();
    const int numero = fam.numero();
    const long regislis = fam.MREGISLIS;
    const bool comunes = !fam.MMENUDECLA.empty() && fam.MMENUDECLA[0] == '0';
    for (int p = 1; p <= c.M_MAX; ++p) {
        const char d = digits[static_cast<size_t>(p - 1)];
        if (d < '1' || d > '8') continue;
        const int digit = d - '0';
        c.M_POS = p;
        c.M_DEC = std::string(1, d);
        const long rec = t.buscaMiembro(regislis, numero, digit);
        auto anda = [&](int g, const Num& mul) {
            c.M_MUL = mul;
            c.MAMBITO = numeroAmbito(numero);
            c.MAMBITO += static_cast<char>('0' + g);
            f(p, rec, t.grupoLeido(numero, g));
        };
        if (comunes && (digit == 1 || digit == 2)) anda(0, kMedio());
        anda(digit, Num(1));
    }
}

}  // namespace qdx
