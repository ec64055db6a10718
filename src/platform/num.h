// Num: the one number type of the program.  Every amount, rate and count is
// an exact rational, never a binary floating-point value, so that rounding
// to cents gives the same result a person would get on paper.
//
// A value whose numerator and denominator both fit in 64 bits (nearly every
// amount a return holds) is kept as two machine integers and computed with
// 128-bit intermediates; anything larger moves to a GMP rational and comes
// back to the small form as soon as it fits again.  Both forms are always
// reduced, so a value has exactly one representation.
//
// The GMP part stays behind this header (num.cpp): the small form and its
// fast paths are inline here, the large form is an opaque pointer.  Code
// that needs a GMP rational itself includes platform/num_gmp.h.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qdx {

class Num {
public:
    Num() = default;
    Num(int v) : n_(v) {}
    Num(long v) : Num(static_cast<long long>(v)) {}
    Num(long long v) {
        if (v != kMin) n_ = v; else setMin();
    }
    Num(unsigned v) : n_(v) {}

    Num(const Num& o) : n_(o.n_), d_(o.d_), big_(o.big_ ? cloneBig(*o.big_) : nullptr) {}
    Num(Num&& o) noexcept : n_(o.n_), d_(o.d_), big_(o.big_) { o.big_ = nullptr; }
    Num& operator=(const Num& o) {
        if (this != &o) {
            if (o.big_) {
                assignBig(*o.big_);
            } else {
                dropLarge();
            }
            n_ = o.n_;
            d_ = o.d_;
        }
        return *this;
    }
    Num& operator=(Num&& o) noexcept {
        if (this != &o) {
            if (big_) freeBig(big_);
            n_ = o.n_;
            d_ = o.d_;
            big_ = o.big_;
            o.big_ = nullptr;
        }
        return *this;
    }
    ~Num() {
        if (big_) freeBig(big_);
    }

    // num / den, exact.
    static Num ratio(long long num, long long den);

    // Exact decimal text: optional blanks, optional sign, digits with at most
    // one decimal point, optional blanks.  "" and blanks only read as 0.
    // Anything else gives nullopt.
    static std::optional<Num> parse(std::string_view text);

    // The leading-number reading of a text: leading blanks, an optional sign,
    // digits and at most one point; it stops at the first other character.
    // "12.345.678" reads 12.345; "ABC" reads 0.
    static Num val(std::string_view text);

    // True when the value is written exactly with at most `decimals`
    // decimal places (its denominator divides 10^decimals).
    bool hasDecimalsAtMost(int decimals) const;

    Num operator-() const;
    Num& operator+=(const Num& o) {
        long long r;
        if (!big_ && !o.big_ && d_ == 1 && o.d_ == 1 && !__builtin_add_overflow(n_, o.n_, &r) && r != kMin) {
            n_ = r;
            return *this;
        }
        add(o, false);
        return *this;
    }
    Num& operator-=(const Num& o) {
        long long r;
        if (!big_ && !o.big_ && d_ == 1 && o.d_ == 1 && !__builtin_sub_overflow(n_, o.n_, &r) && r != kMin) {
            n_ = r;
            return *this;
        }
        add(o, true);
        return *this;
    }
    Num& operator*=(const Num& o) {
        long long r;
        if (!big_ && !o.big_ && d_ == 1 && o.d_ == 1 && !__builtin_mul_overflow(n_, o.n_, &r) && r != kMin) {
            n_ = r;
            return *this;
        }
        mul(o);
        return *this;
    }
    // Division by zero gives 0 rather than a crash: a zero divisor in a
    // return's data must not end the program.
    Num& operator/=(const Num& o);

    friend Num operator+(Num a, const Num& b) { return a += b; }
    friend Num operator-(Num a, const Num& b) { return a -= b; }
    friend Num operator*(Num a, const Num& b) { return a *= b; }
    friend Num operator/(Num a, const Num& b) { return a /= b; }

    friend bool operator==(const Num& a, const Num& b) {
        if (!a.big_ && !b.big_) return a.n_ == b.n_ && a.d_ == b.d_;
        // A large value never fits the small form, so the two forms never
        // hold the same value.
        if (!a.big_ || !b.big_) return false;
        return bigEqual(*a.big_, *b.big_);
    }
    friend std::strong_ordering operator<=>(const Num& a, const Num& b) {
        int c = compare(a, b);
        return c < 0 ? std::strong_ordering::less
             : c > 0 ? std::strong_ordering::greater
                     : std::strong_ordering::equal;
    }

    int sign() const { return big_ ? bigSign(*big_) : (n_ > 0) - (n_ < 0); }
    bool isZero() const { return !big_ && n_ == 0; }
    bool isInteger() const { return big_ ? bigIsInteger(*big_) : d_ == 1; }

    // Whole part, cut toward zero (saturates at the limits of long long).
    long long toLong() const;
    double toDouble() const;

    // Rounded half away from zero to `decimals` places, no padding:
    // "-2.68", "1234.50", "0".
    std::string toString(int decimals = 2) const;

    // Right-aligned in `width` characters with `decimals` places, rounded;
    // a value that does not fit comes out as `width` asterisks.
    std::string str(int width, int decimals = 0) const;

private:
    // The GMP side of the class (num.cpp): the large form's rational and
    // the operations that work on it.
    struct Big;
    friend struct NumGmp;
    friend Num roundTo(const Num& x, int decimals);
    friend Num truncTo(const Num& x, int decimals);

    static constexpr long long kMin = INT64_MIN;

    static int compare(const Num& a, const Num& b);
    // x rounded half away from zero (or cut toward zero) to `decimals`
    // places.
    static Num cutTo(const Num& x, int decimals, bool round);
    // The value times 10^decimals, rounded half away from zero or cut
    // toward zero, as a 128-bit integer; false when the value is large or
    // the product would not fit.
    bool scaledSmall(int decimals, bool round, __int128& out) const;
    void add(const Num& o, bool subtract);
    void mul(const Num& o);
    // Stores num/den (den > 0, already reduced), in the small form when
    // both fit.
    void setReduced(__int128 num, __int128 den);
    // Stores INT64_MIN, the one 64-bit integer the small form leaves out.
    void setMin();
    void dropLarge() {
        if (big_) freeBig(big_);
        big_ = nullptr;
    }
    void assignBig(const Big& b);
    static Big* cloneBig(const Big& b);
    static void freeBig(Big* b);
    static bool bigEqual(const Big& a, const Big& b);
    static int bigSign(const Big& b);
    static bool bigIsInteger(const Big& b);

    // Small form: n_/d_, d_ > 0, reduced, n_ never INT64_MIN.  Large form:
    // big_ holds the value, n_ = 0 and d_ = 1.
    long long n_ = 0;
    long long d_ = 1;
    Big* big_ = nullptr;
};

// Rounding half away from zero and truncation toward zero to a number of
// decimal places.
Num roundTo(const Num& x, int decimals);
Num truncTo(const Num& x, int decimals);
inline Num round2(const Num& x) { return roundTo(x, 2); }
inline Num trunc2(const Num& x) { return truncTo(x, 2); }
inline Num trunc4(const Num& x) { return truncTo(x, 4); }

Num abs(const Num& x);

// A value laid into a numeric display mask such as "9999,999.99" or
// "99,999,999.99": '9' and '#' are digit positions, ',' a thousands
// separator shown only between digits, '.' the decimal point.  The sign
// takes a digit position.  A value that does not fit gives asterisks in
// every position of the mask.
std::string formatMask(const Num& x, std::string_view mask);

}  // namespace qdx
