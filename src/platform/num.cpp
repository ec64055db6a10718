#include "platform/num.h"

#include <climits>

namespace qdx {

namespace {

mpz_class pow10(int n) {
    mpz_class r;
    mpz_ui_pow_ui(r.get_mpz_t(), 10, static_cast<unsigned long>(n < 0 ? 0 : n));
    return r;
}

// x * 10^d rounded half away from zero, as an integer.
mpz_class scaledRound(const mpq_class& x, int d) {
    mpq_class s = x * mpq_class(pow10(d));
    mpz_class num = s.get_num();
    mpz_class den = s.get_den();
    bool neg = num < 0;
    if (neg) num = -num;
    // floor((2*num + den) / (2*den))
    mpz_class r = (2 * num + den) / (2 * den);
    return neg ? mpz_class(-r) : r;
}

mpz_class scaledTrunc(const mpq_class& x, int d) {
    mpq_class s = x * mpq_class(pow10(d));
    mpz_class r;
    mpz_tdiv_q(r.get_mpz_t(), s.get_num_mpz_t(), s.get_den_mpz_t());
    return r;
}

std::string digitsWithPoint(const mpz_class& scaled, int d) {
    bool neg = scaled < 0;
    mpz_class a = neg ? mpz_class(-scaled) : scaled;
    std::string s = a.get_str();
    if (d > 0) {
        if (static_cast<int>(s.size()) <= d) s.insert(0, static_cast<size_t>(d) - s.size() + 1, '0');
        s.insert(s.size() - static_cast<size_t>(d), 1, '.');
    }
    if (neg && a != 0) s.insert(0, 1, '-');
    return s;
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

Num::Num(long long v) {
    if (v >= LONG_MIN && v <= LONG_MAX) {
        q_ = static_cast<long>(v);
    } else {
        q_ = mpq_class(std::to_string(v));
    }
}

Num Num::ratio(long long num, long long den) {
    if (den == 0) return Num();
    // The usual case, both in the range of long: one rational set and
    // reduced in place, without the temporaries of a division.
    if (num >= LONG_MIN && num <= LONG_MAX && den > 0 && den <= LONG_MAX) {
        Num r;
        mpq_set_si(r.q_.get_mpq_t(), static_cast<long>(num), static_cast<unsigned long>(den));
        r.q_.canonicalize();
        return r;
    }
    return Num(num) / Num(den);
}

std::optional<Num> Num::parse(std::string_view t) {
    size_t i = 0, n = t.size();
    while (i < n && isBlank(t[i])) ++i;
    while (n > i && isBlank(t[n - 1])) --n;
    if (i == n) return Num();
    bool neg = false;
    if (t[i] == '+' || t[i] == '-') {
        neg = t[i] == '-';
        ++i;
        while (i < n && isBlank(t[i])) ++i;  // dBASE writes "-  12" in some widths
    }
    std::string digits;
    int decimals = 0;
    bool point = false, any = false;
    for (; i < n; ++i) {
        char c = t[i];
        if (c >= '0' && c <= '9') {
            digits += c;
            any = true;
            if (point) ++decimals;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            return std::nullopt;
        }
    }
    if (!any) return point ? std::nullopt : std::optional<Num>(Num());
    mpq_class q(mpz_class(digits, 10), pow10(decimals));
    q.canonicalize();
    if (neg) q = -q;
    return Num(q);
}

Num Num::val(std::string_view t) {
    size_t i = 0;
    while (i < t.size() && isBlank(t[i])) ++i;
    size_t start = i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    bool point = false;
    while (i < t.size()) {
        char c = t[i];
        if (c >= '0' && c <= '9') {
            ++i;
        } else if (c == '.' && !point) {
            point = true;
            ++i;
        } else {
            break;
        }
    }
    std::string_view lead = t.substr(start, i - start);
    if (!lead.empty() && lead.back() == '.') lead.remove_suffix(1);
    auto r = parse(lead);
    return r ? *r : Num();
}

Num& Num::operator/=(const Num& o) {
    if (sgn(o.q_) == 0) {
        q_ = 0;
    } else {
        q_ /= o.q_;
    }
    return *this;
}

long long Num::toLong() const {
    mpz_class r;
    mpz_tdiv_q(r.get_mpz_t(), q_.get_num_mpz_t(), q_.get_den_mpz_t());
    if (r.fits_slong_p()) return r.get_si();
    return r < 0 ? LLONG_MIN : LLONG_MAX;
}

std::string Num::toString(int decimals) const {
    return digitsWithPoint(scaledRound(q_, decimals), decimals);
}

std::string Num::str(int width, int decimals) const {
    std::string s = toString(decimals);
    if (width <= 0) return s;
    if (static_cast<int>(s.size()) > width) return std::string(static_cast<size_t>(width), '*');
    return std::string(static_cast<size_t>(width) - s.size(), ' ') + s;
}

Num roundTo(const Num& x, int d) {
    return Num(mpq_class(scaledRound(x.q(), d), pow10(d)));
}

Num truncTo(const Num& x, int d) {
    return Num(mpq_class(scaledTrunc(x.q(), d), pow10(d)));
}

Num abs(const Num& x) { return x.sign() < 0 ? -x : x; }

std::string formatMask(const Num& x, std::string_view mask) {
    size_t pointPos = mask.find('.');
    int decimals = 0;
    if (pointPos != std::string_view::npos) {
        for (size_t i = pointPos + 1; i < mask.size(); ++i)
            if (mask[i] == '9' || mask[i] == '#') ++decimals;
    }
    mpz_class scaled = scaledRound(x.q(), decimals);
    bool neg = scaled < 0;
    if (neg) scaled = -scaled;
    std::string digits = scaled.get_str();
    if (static_cast<int>(digits.size()) < decimals + 1)
        digits.insert(0, static_cast<size_t>(decimals + 1) - digits.size(), '0');
    std::string intDigits = digits.substr(0, digits.size() - static_cast<size_t>(decimals));
    std::string decDigits = digits.substr(digits.size() - static_cast<size_t>(decimals));

    std::string out(mask.size(), ' ');
    // Decimal part, left to right.
    size_t di = 0;
    if (pointPos != std::string_view::npos) {
        out[pointPos] = '.';
        for (size_t i = pointPos + 1; i < mask.size(); ++i) {
            char m = mask[i];
            out[i] = (m == '9' || m == '#') ? decDigits[di++] : m;
        }
    }
    // Integer part, right to left.  A zero integer part shows one "0".
    size_t intEnd = pointPos == std::string_view::npos ? mask.size() : pointPos;
    std::string need = intDigits;
    if (neg) need.insert(0, 1, '-');
    size_t k = need.size();  // characters still to place
    bool overflow = false;
    for (size_t i = intEnd; i-- > 0;) {
        char m = mask[i];
        if (m == '9' || m == '#') {
            if (k > 0) out[i] = need[--k];
        } else if (m == ',') {
            // A separator only stands between two digits.
            out[i] = (k > 0 && need[k - 1] != '-') ? ',' : ' ';
        } else {
            out[i] = m;
        }
    }
    if (k > 0) overflow = true;
    if (overflow) {
        for (size_t i = 0; i < mask.size(); ++i) out[i] = '*';
    }
    return out;
}

}  // namespace qdx
