// Num: the one number type of the program.  Every amount, rate and count is
// an exact rational (GMP), never a binary floating-point value, so that
// rounding to cents gives the same result a person would get on paper.
#pragma once

#include <gmpxx.h>

#include <compare>
#include <optional>
#include <string>
#include <string_view>

namespace qdx {

class Num {
public:
    Num() = default;
    Num(int v) : q_(v) {}
    Num(long v) : q_(v) {}
    Num(long long v);
    Num(unsigned v) : q_(v) {}
    explicit Num(const mpq_class& q) : q_(q) { q_.canonicalize(); }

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

    const mpq_class& q() const { return q_; }

    Num operator-() const { return Num(mpq_class(-q_)); }
    Num& operator+=(const Num& o) { q_ += o.q_; return *this; }
    Num& operator-=(const Num& o) { q_ -= o.q_; return *this; }
    Num& operator*=(const Num& o) { q_ *= o.q_; return *this; }
    // Division by zero gives 0 rather than a crash: a zero divisor in a
    // return's data must not end the program.
    Num& operator/=(const Num& o);

    friend Num operator+(Num a, const Num& b) { return a += b; }
    friend Num operator-(Num a, const Num& b) { return a -= b; }
    friend Num operator*(Num a, const Num& b) { return a *= b; }
    friend Num operator/(Num a, const Num& b) { return a /= b; }

    friend bool operator==(const Num& a, const Num& b) { return a.q_ == b.q_; }
    friend std::strong_ordering operator<=>(const Num& a, const Num& b) {
        int c = cmp(a.q_, b.q_);
        return c < 0 ? std::strong_ordering::less
             : c > 0 ? std::strong_ordering::greater
                     : std::strong_ordering::equal;
    }

    int sign() const { return sgn(q_); }
    bool isZero() const { return sgn(q_) == 0; }
    bool isInteger() const { return q_.get_den() == 1; }

    // Whole part, cut toward zero (saturates at the limits of long long).
    long long toLong() const;
    double toDouble() const { return q_.get_d(); }

    // Rounded half away from zero to `decimals` places, no padding:
    // "-2.68", "1234.50", "0".
    std::string toString(int decimals = 2) const;

    // Right-aligned in `width` characters with `decimals` places, rounded;
    // a value that does not fit comes out as `width` asterisks.
    std::string str(int width, int decimals = 0) const;

private:
    mpq_class q_;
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
