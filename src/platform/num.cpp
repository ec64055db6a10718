/*
 * Implements Num's out-of-line work: exact parsing, arithmetic, comparison, rounding and decimal
 * formatting. Each operation first tries the small form, using 128-bit intermediates, and falls
 * back to GMP rationals through NumGmp when an operand is large or a fast path can't apply. Most
 * results are stored through setReduced or NumGmp::setLarge, which choose the small form whenever
 * the value fits and otherwise reuse or allocate big_. Rounding, printing and masks share
 * scaledSmall and NumGmp::scaled, which produce the value times 10^d as an integer that the
 * callers then lay out around a decimal point.
 */
#include "platform/num.h"
#include "platform/num_gmp.h"

#include <climits>
#include <numeric>

namespace qdx {

namespace {

using i128 = __int128;
using u128 = unsigned __int128;

// Bounds checked in setReduced; testing -kMax..kMax leaves out INT64_MIN, keeping the small-form
// rule that n_ never holds it.
constexpr long long kMax = LLONG_MAX;

// Powers of ten from 10^0 to 10^18, all of which fit in 64 bits; callers index it by a decimal
// count that they must first keep within 0..18.
constexpr std::uint64_t kPow10[19] = {
    1ULL,
    10ULL,
    100ULL,
    1000ULL,
    10000ULL,
    100000ULL,
    1000000ULL,
    10000000ULL,
    100000000ULL,
    1000000000ULL,
    10000000000ULL,
    100000000000ULL,
    1000000000000ULL,
    10000000000000ULL,
    100000000000000ULL,
    1000000000000000ULL,
    10000000000000000ULL,
    100000000000000000ULL,
    1000000000000000000ULL,
};

// A negative count is treated as 0, so the result is 1.
mpz_class pow10(int n) {
    mpz_class r;
    mpz_ui_pow_ui(r.get_mpz_t(), 10, static_cast<unsigned long>(n < 0 ? 0 : n));
    return r;
}

// Absolute value as unsigned, so gcd and rounding work on non-negative values.
u128 magnitude(i128 v) { return v < 0 ? static_cast<u128>(-v) : static_cast<u128>(v); }

// gcd of a 128-bit magnitude and a positive 64-bit value.
std::uint64_t gcdWide(u128 a, std::uint64_t b) {
    // gcd(a, b) equals gcd(a mod b, b), and a mod b fits 64 bits; e.g. a=30, b=4 gives gcd(2,4)=2.
    // A zero a gives b, and b must not be zero.
    return std::gcd(static_cast<std::uint64_t>(a % b), b);
}

mpz_class toMpz(i128 v) {
    const u128 m = magnitude(v);
    // Low word first: order -1 tells mpz_import that the least significant word comes first, with
    // native byte order inside each word.
    const std::uint64_t limbs[2] = {static_cast<std::uint64_t>(m), static_cast<std::uint64_t>(m >> 64)};
    mpz_class r;
    mpz_import(r.get_mpz_t(), 2, -1, sizeof(std::uint64_t), 0, 0, limbs);
    if (v < 0) r = -r;
    return r;
}

std::string decimalDigits(u128 v) {
    // Filled from the right; 40 characters cover the 39 digits of the largest 128-bit value, and
    // the do-while makes 0 print as "0".
    char buf[40];
    size_t i = sizeof buf;
    do {
        buf[--i] = static_cast<char>('0' + static_cast<int>(v % 10));
        v /= 10;
    } while (v != 0);
    return std::string(buf + i, sizeof buf - i);
}

// The digits of a scaled integer with the point put in `d` places from the
// right: 268 with 2 gives "2.68", -5 with 2 gives "-0.05".
std::string digitsWithPoint(bool neg, std::string s, int d) {
    if (d > 0) {
        // Pads so that one digit stays before the point: "5" with d=2 becomes "005", then "0.05".
        if (static_cast<int>(s.size()) <= d) s.insert(0, static_cast<size_t>(d) - s.size() + 1, '0');
        s.insert(s.size() - static_cast<size_t>(d), 1, '.');
    }
    if (neg) s.insert(0, 1, '-');
    return s;
}

std::string digitsWithPoint(const mpz_class& scaled, int d) {
    const bool neg = scaled < 0;
    // The sign is taken off here so the shared overload above gets bare digits.
    mpz_class a = neg ? mpz_class(-scaled) : scaled;
    return digitsWithPoint(neg, a.get_str(), d);
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

struct Num::Big {
    mpq_class q;
};

// What works on the large form, with GMP types in its signatures.
struct NumGmp {
    // Stores a canonical rational, in the small form when it fits.
    static void setLarge(Num& x, mpq_class&& q) {
        // The small form is used only when numerator and denominator both fit a long; anything
        // else keeps the rational in big_.
        if (q.get_num().fits_slong_p() && q.get_den().fits_slong_p()) {
            const long n = q.get_num().get_si();
            // The minimum long is refused so that the small form never holds a numerator it cannot
            // negate.
            if (n != LONG_MIN) {
                x.dropLarge();
                x.n_ = n;
                x.d_ = q.get_den().get_si();
                return;
            }
        }
        // Large form convention: n_=0, d_=1, and an existing Big allocation is reused rather than
        // replaced.
        x.n_ = 0;
        x.d_ = 1;
        if (x.big_) x.big_->q = std::move(q); else x.big_ = new Num::Big{std::move(q)};
    }

    static mpq_class toMpq(const Num& x) {
        if (x.big_) return x.big_->q;
        mpq_class q;
        // d_ is always positive in the small form, so the cast to unsigned long keeps its value.
        mpq_set_si(q.get_mpq_t(), static_cast<long>(x.n_), static_cast<unsigned long>(x.d_));
        return q;
    }

    static Num fromMpq(const mpq_class& q) {
        mpq_class c(q);
        // setLarge expects a canonical rational, so the copy is reduced and its sign normalised
        // first.
        c.canonicalize();
        Num r;
        setLarge(r, std::move(c));
        return r;
    }

    // The value times 10^decimals, rounded half away from zero or cut
    // toward zero, as a GMP integer.
    static mpz_class scaled(const Num& x, int decimals, bool round);
};

mpq_class toMpq(const Num& x) { return NumGmp::toMpq(x); }

Num numFromMpq(const mpq_class& q) { return NumGmp::fromMpq(q); }

// Built from decimal text so it never passes through a long; setLarge then keeps it in the large
// form.
void Num::setMin() { NumGmp::setLarge(*this, mpq_class(mpz_class(std::to_string(kMin)))); }

void Num::assignBig(const Big& b) {
    if (big_) big_->q = b.q; else big_ = new Big(b);
}

Num::Big* Num::cloneBig(const Big& b) { return new Big(b); }

void Num::freeBig(Big* b) { delete b; }

bool Num::bigEqual(const Big& a, const Big& b) { return a.q == b.q; }

int Num::bigSign(const Big& b) { return sgn(b.q); }

bool Num::bigIsInteger(const Big& b) { return b.q.get_den() == 1; }

double Num::toDouble() const { return NumGmp::toMpq(*this).get_d(); }

void Num::setReduced(i128 num, i128 den) {
    // Only the upper bound of den is tested because callers pass den > 0. Example: 2^63/3 exceeds
    // kMax and goes to GMP.
    if (num >= -kMax && num <= kMax && den <= kMax) {
        dropLarge();
        n_ = static_cast<long long>(num);
        d_ = static_cast<long long>(den);
        return;
    }
    mpq_class q;
    q.get_num() = toMpz(num);
    q.get_den() = toMpz(den);
    n_ = 0;
    d_ = 1;
    if (big_) big_->q = std::move(q); else big_ = new Big{std::move(q)};
}

bool Num::hasDecimalsAtMost(int decimals) const {
    if (decimals < 0) decimals = 0;
    // Small form: exact in d places when d_ divides 10^d; d_=4 with 2 places gives 100%4==0, true,
    // while d_=3 gives false.
    if (!big_ && decimals <= 18) return kPow10[decimals] % static_cast<std::uint64_t>(d_) == 0;
    const mpq_class q = NumGmp::toMpq(*this);
    return mpz_divisible_p(pow10(decimals).get_mpz_t(), q.get_den_mpz_t()) != 0;
}

Num Num::ratio(long long num, long long den) {
    // A zero denominator gives 0, as operator/= does.
    if (den == 0) return Num();
    // LLONG_MIN cannot be negated, so such inputs go through the constructor (setMin) and GMP
    // division. std::gcd is non-negative: -6/4 gives g=2, so -3/2; 0/5 gives g=5, so 0/1.
    if (num != LLONG_MIN && den != LLONG_MIN) {
        if (den < 0) {
            num = -num;
            den = -den;
        }
        const long long g = std::gcd(num, den);
        Num r;
        r.n_ = num / g;
        r.d_ = den / g;
        return r;
    }
    return Num(num) / Num(den);
}

std::optional<Num> Num::parse(std::string_view t) {
    size_t i = 0, n = t.size();
    while (i < n && isBlank(t[i])) ++i;
    while (n > i && isBlank(t[n - 1])) --n;
    // Empty or blank-only text reads as 0.
    if (i == n) return Num();
    bool neg = false;
    if (t[i] == '+' || t[i] == '-') {
        neg = t[i] == '-';
        ++i;
        while (i < n && isBlank(t[i])) ++i;  // dBASE writes "-  12" in some widths
    }
    // First pass: check the text and read it as a whole number of units of
    // its last decimal place while it fits.
    std::uint64_t v = 0;
    // digits counts every digit, including leading zeros; decimals counts those after the point.
    int digits = 0, decimals = 0;
    bool point = false;
    for (size_t j = i; j < n; ++j) {
        const char c = t[j];
        if (c >= '0' && c <= '9') {
            // Only the first 18 digits are accumulated, since 18 nines fit 64 bits; longer text is
            // reread through GMP below.
            if (++digits <= 18) v = v * 10 + static_cast<unsigned>(c - '0');
            if (point) ++decimals;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            // Any other character rejects the text, including a second point or a sign after the
            // first one.
            return std::nullopt;
        }
    }
    // "." and "-." are rejected, while "-" alone reads as 0.
    if (digits == 0) return point ? std::nullopt : std::optional<Num>(Num());
    Num r;
    if (digits <= 18) {
        // "12.50" gives v=1250 and den=100; g=50 leaves 25/2. The sign is applied after reduction.
        const std::uint64_t den = kPow10[decimals];
        const std::uint64_t g = std::gcd(v, den);
        const long long num = static_cast<long long>(v / g);
        r.n_ = neg ? -num : num;
        r.d_ = static_cast<long long>(den / g);
        return r;
    }
    std::string all;
    for (size_t j = i; j < n; ++j)
        if (t[j] != '.') all += t[j];
    // Every digit without the point, over 10^decimals; canonicalize reduces it before the sign is
    // applied.
    mpq_class q(mpz_class(all, 10), pow10(decimals));
    q.canonicalize();
    if (neg) q = -q;
    NumGmp::setLarge(r, std::move(q));
    return r;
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
    // Dropping a trailing point makes "." and "-." read as 0 instead of failing parse. A blank
    // after the sign ends the lead, so "- 12" reads 0.
    if (!lead.empty() && lead.back() == '.') lead.remove_suffix(1);
    auto r = parse(lead);
    return r ? *r : Num();
}

Num Num::operator-() const {
    Num r;
    if (big_) {
        NumGmp::setLarge(r, mpq_class(-big_->q));
    } else {
        // Safe because n_ is never INT64_MIN, and negation keeps the fraction reduced.
        r.n_ = -n_;
        r.d_ = d_;
    }
    return r;
}

void Num::add(const Num& o, bool subtract) {
    if (!big_ && !o.big_) {
        // Read both operands first: `o` may be this very value.
        const long long n1 = n_, d1 = d_;
        const long long n2 = subtract ? -o.n_ : o.n_, d2 = o.d_;
        if (d1 == d2) {
            // Equal denominators: add the numerators, then reduce by their gcd with d1; 1/6 + 1/6
            // gives 2, g=2, so 1/3.
            const i128 num = static_cast<i128>(n1) + n2;
            if (d1 == 1) return setReduced(num, 1);
            const std::uint64_t g = gcdWide(magnitude(num), static_cast<std::uint64_t>(d1));
            return setReduced(num / static_cast<i128>(g), d1 / static_cast<long long>(g));
        }
        // With gcd(n2,d2)=1, n1*d2+n2 shares no factor with d2, so the sum is already reduced.
        if (d1 == 1) return setReduced(static_cast<i128>(n1) * d2 + n2, d2);
        if (d2 == 1) return setReduced(static_cast<i128>(n2) * d1 + n1, d1);
        const long long g = std::gcd(d1, d2);
        if (g == 1)
            return setReduced(static_cast<i128>(n1) * d2 + static_cast<i128>(n2) * d1, static_cast<i128>(d1) * d2);
        // Only factors of g can be shared with s. Example 1/6 + 1/10: g=2, a=3, b=5, s=8, g2=2,
        // result 4/15.
        const long long a = d1 / g, b = d2 / g;
        const i128 s = static_cast<i128>(n1) * b + static_cast<i128>(n2) * a;
        const long long g2 = static_cast<long long>(gcdWide(magnitude(s), static_cast<std::uint64_t>(g)));
        return setReduced(s / g2, static_cast<i128>(a) * (d2 / g2));
    }
    // GMP results are canonical, and setLarge brings them back to the small form if they fit.
    const mpq_class a = NumGmp::toMpq(*this), b = NumGmp::toMpq(o);
    NumGmp::setLarge(*this, subtract ? mpq_class(a - b) : mpq_class(a + b));
}

void Num::mul(const Num& o) {
    if (!big_ && !o.big_) {
        const long long n1 = n_, d1 = d_, n2 = o.n_, d2 = o.d_;
        // A zero factor gives 0/1 whatever the other denominator is.
        if (n1 == 0 || n2 == 0) return setReduced(0, 1);
        // Cross-cancelling leaves the product reduced: 2/3 * 9/4 has g1=2 and g2=3, giving 3/2.
        const long long g1 = std::gcd(n1, d2), g2 = std::gcd(n2, d1);
        return setReduced(static_cast<i128>(n1 / g1) * (n2 / g2), static_cast<i128>(d1 / g2) * (d2 / g1));
    }
    NumGmp::setLarge(*this, mpq_class(NumGmp::toMpq(*this) * NumGmp::toMpq(o)));
}

Num& Num::operator/=(const Num& o) {
    if (o.isZero()) {
        setReduced(0, 1);
    } else if (!o.big_) {
        Num inv;
        // The reciprocal swaps the parts and moves the sign to the numerator, so it stays reduced:
        // -2/3 becomes -3/2.
        inv.n_ = o.n_ < 0 ? -o.d_ : o.d_;
        inv.d_ = o.n_ < 0 ? -o.n_ : o.n_;
        mul(inv);
    } else {
        NumGmp::setLarge(*this, mpq_class(NumGmp::toMpq(*this) / NumGmp::toMpq(o)));
    }
    return *this;
}

int Num::compare(const Num& a, const Num& b) {
    if (!a.big_ && !b.big_) {
        if (a.d_ == b.d_) return (a.n_ > b.n_) - (a.n_ < b.n_);
        // Cross products in 128 bits cannot overflow, and positive denominators keep the order.
        const i128 l = static_cast<i128>(a.n_) * b.d_, r = static_cast<i128>(b.n_) * a.d_;
        return (l > r) - (l < r);
    }
    const int c = cmp(NumGmp::toMpq(a), NumGmp::toMpq(b));
    return (c > 0) - (c < 0);
}

long long Num::toLong() const {
    // Integer division in C++ truncates toward zero.
    if (!big_) return n_ / d_;
    mpz_class r;
    mpz_tdiv_q(r.get_mpz_t(), big_->q.get_num_mpz_t(), big_->q.get_den_mpz_t());
    if (r.fits_slong_p()) return r.get_si();
    return r < 0 ? LLONG_MIN : LLONG_MAX;
}

bool Num::scaledSmall(int decimals, bool round, i128& out) const {
    // More than 18 places has no kPow10 entry, so GMP handles it. Otherwise n_ times at most 10^18
    // fits 128 bits.
    if (big_ || decimals > 18) return false;
    if (decimals < 0) decimals = 0;
    const i128 s = static_cast<i128>(n_) * static_cast<i128>(kPow10[decimals]);
    if (d_ == 1) {
        out = s;
        return true;
    }
    const u128 m = magnitude(s), d = static_cast<u128>(d_);
    // Half away from zero: floor((2m + d) / 2d).
    const u128 q = round ? (2 * m + d) / (2 * d) : m / d;
    // Rounding the magnitude and then restoring the sign makes it symmetric: -1/8 gives -13.
    out = s < 0 ? -static_cast<i128>(q) : static_cast<i128>(q);
    return true;
}

mpz_class NumGmp::scaled(const Num& x, int decimals, bool round) {
    i128 v;
    if (x.scaledSmall(decimals, round, v)) return toMpz(v);
    const mpq_class s = toMpq(x) * mpq_class(pow10(decimals));
    if (!round) {
        mpz_class r;
        // mpz_tdiv_q truncates toward zero, matching scaledSmall's cut.
        mpz_tdiv_q(r.get_mpz_t(), s.get_num_mpz_t(), s.get_den_mpz_t());
        return r;
    }
    mpz_class num = s.get_num();
    const mpz_class& den = s.get_den();
    const bool neg = num < 0;
    if (neg) num = -num;
    // The same half-away formula as scaledSmall, applied to the magnitude; the denominator is
    // positive.
    mpz_class r = (2 * num + den) / (2 * den);
    return neg ? mpz_class(-r) : r;
}

std::string Num::toString(int decimals) const {
    i128 v;
    if (scaledSmall(decimals, true, v)) return digitsWithPoint(v < 0, decimalDigits(magnitude(v)), decimals);
    return digitsWithPoint(NumGmp::scaled(*this, decimals, true), decimals);
}

std::string Num::str(int width, int decimals) const {
    std::string s = toString(decimals);
    if (width <= 0) return s;
    // 1234.5 at width 6 with 2 decimals is "1234.50", 7 characters, so it becomes "******".
    if (static_cast<int>(s.size()) > width) return std::string(static_cast<size_t>(width), '*');
    return std::string(static_cast<size_t>(width) - s.size(), ' ') + s;
}

Num Num::cutTo(const Num& x, int d, bool round) {
    if (d < 0) d = 0;
    // A value that is already exact is returned as is, without rescaling.
    if (x.hasDecimalsAtMost(d)) return x;
    i128 v;
    if (x.scaledSmall(d, round, v)) {
        Num r;
        const std::uint64_t p = kPow10[d];
        const std::uint64_t g = gcdWide(magnitude(v), p);
        // The scaled integer over 10^d, reduced: 2/3 at 2 places gives v=67, g=1, so 67/100.
        r.setReduced(v / static_cast<i128>(g), static_cast<i128>(p / g));
        return r;
    }
    return NumGmp::fromMpq(mpq_class(NumGmp::scaled(x, d, round), pow10(d)));
}

Num roundTo(const Num& x, int d) { return Num::cutTo(x, d, true); }

Num truncTo(const Num& x, int d) { return Num::cutTo(x, d, false); }

Num abs(const Num& x) { return x.sign() < 0 ? -x : x; }

std::string formatMask(const Num& x, std::string_view mask) {
    // Only digit positions after the first point count as decimals; other characters there are
    // copied through.
    size_t pointPos = mask.find('.');
    int decimals = 0;
    if (pointPos != std::string_view::npos) {
        for (size_t i = pointPos + 1; i < mask.size(); ++i)
            if (mask[i] == '9' || mask[i] == '#') ++decimals;
    }
    mpz_class scaled = NumGmp::scaled(x, decimals, true);
    bool neg = scaled < 0;
    if (neg) scaled = -scaled;
    std::string digits = scaled.get_str();
    // Pads to at least one integer digit: 0.05 with two decimals scales to 5 and becomes "005", so
    // "0" and "05".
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
    size_t k = intDigits.size();  // digits still to place
    size_t leftmost = intEnd;      // position of the leftmost digit placed
    // Walks leftward from the point, taking integer digits from the right; digit positions left
    // over once the digits run out stay blank.
    for (size_t i = intEnd; i-- > 0;) {
        char m = mask[i];
        if (m == '9' || m == '#') {
            if (k > 0) {
                out[i] = intDigits[--k];
                leftmost = i;
            }
        } else if (m == ',') {
            // A separator only stands between two digits.
            out[i] = k > 0 ? ',' : ' ';
        } else {
            out[i] = m;
        }
    }
    // Digits left unplaced mean the value does not fit the mask.
    bool overflow = k > 0;
    // The sign stands just before the first digit, over a separator if one
    // is there, so that it never stands apart from the digits.
    if (neg && !overflow) {
        // -5 in "999" places 5 at position 2, so the sign goes to position 1, giving " -5". In "9"
        // there is no position left, so the result is "*".
        char m = leftmost > 0 ? mask[leftmost - 1] : '\0';
        if (m == '9' || m == '#' || m == ',')
            out[leftmost - 1] = '-';
        else
            overflow = true;
    }
    // Every position becomes an asterisk, the point and literal characters included.
    if (overflow) {
        for (size_t i = 0; i < mask.size(); ++i) out[i] = '*';
    }
    return out;
}

}  // namespace qdx
