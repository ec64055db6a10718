/*
 * Exercises Num, an exact number type, against fixed expectations and against GMP rationals. The
 * tests cover rounding and truncation to 2 and 4 places, strict parsing with parse versus
 * leading-number reading with val, and width and mask formatting that turns to asterisks on
 * overflow. Division by zero gives zero. The NumForms tests convert every result through toMpq and
 * compare canonical GMP strings, so one check holds whichever form a value is held in.
 */
#include "platform/num.h"
#include "platform/num_gmp.h"

#include <gtest/gtest.h>

using qdx::Num;

namespace {

// Dereferences parse's result unchecked, so it is only called with texts the tests expect to
// parse.
Num N(const char* s) { return *Num::parse(s); }

// Expected texts for round2 and trunc2 printed at 2 places, and for trunc4 printed at 4.
struct RoundCase { Num value; const char* round2; const char* trunc2; const char* trunc4; };

TEST(Num, RoundingAndTruncation) {
    // Example: 1836/7 is 262.285714..., so it rounds to 262.29, truncates to 262.28 and to
    // 262.2857. For 0.5*0.03 = 0.015, the half rounds away from zero to 0.02. -0.004 rounds to a
    // zero printed without a sign, while trunc4 keeps -0.0040.
    const RoundCase cases[] = {
        {N("2.675"), "2.68", "2.67", "2.6750"},
        {N("-2.675"), "-2.68", "-2.67", "-2.6750"},
        {Num::ratio(1836, 7), "262.29", "262.28", "262.2857"},
        {N("0.5") * N("0.03"), "0.02", "0.01", "0.0150"},
        {N("0.005"), "0.01", "0.00", "0.0050"},
        {N("-0.004"), "0.00", "0.00", "-0.0040"},
        {N("1.99999"), "2.00", "1.99", "1.9999"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(qdx::round2(c.value).toString(2), c.round2) << c.value.toString(6);
        EXPECT_EQ(qdx::trunc2(c.value).toString(2), c.trunc2) << c.value.toString(6);
        EXPECT_EQ(qdx::trunc4(c.value).toString(4), c.trunc4) << c.value.toString(6);
    }
}

TEST(Num, ParseIsExactAndStrict) {
    // Surrounding blanks are accepted, trailing zeros are exact (-12.50 is -25/2), and an empty
    // text parses as zero.
    EXPECT_EQ(N("  -12.50 "), Num::ratio(-25, 2));
    EXPECT_EQ(N(""), Num(0));
    EXPECT_EQ(N("0.1") + N("0.2"), N("0.3"));
    // Leading zeros are decimal, never octal.
    EXPECT_EQ(N("0.25"), Num::ratio(1, 4));
    EXPECT_EQ(N("0.08"), Num::ratio(2, 25));
    EXPECT_EQ(N("010"), Num(10));
    // parse rejects any text that is not wholly a number; val, tested below, reads only the
    // leading number instead.
    EXPECT_FALSE(Num::parse("12a").has_value());
    EXPECT_FALSE(Num::parse("1.2.3").has_value());
    EXPECT_FALSE(Num::parse(".").has_value());
}

// Leading zeros are decimal digits like any other ("0.50" is a half, not an
// octal 40 hundredths).
TEST(Num, LeadingZerosReadAsDecimal) {
    EXPECT_EQ(N("0.50"), Num::ratio(1, 2));
    EXPECT_EQ(N("012"), Num(12));
    EXPECT_EQ(N("00999999"), Num(999999));
    EXPECT_EQ(Num::val(" 010.25"), Num::ratio(41, 4));
}

TEST(Num, LeadingNumberReading) {
    // val stops at the second point and keeps 12.345. Letters end the number, a text with no
    // number gives zero, and a bare trailing point adds nothing.
    EXPECT_EQ(Num::val("12.345.678"), N("12.345"));
    EXPECT_EQ(Num::val("  -7abc"), Num(-7));
    EXPECT_EQ(Num::val("ABC"), Num(0));
    EXPECT_EQ(Num::val("12."), Num(12));
}

TEST(Num, WidthFormattingOverflowsToAsterisks) {
    // str(width, decimals) right-aligns, so 1234.50 is padded with three blanks to width 10.
    EXPECT_EQ(N("1234.5").str(10, 2), "   1234.50");
    EXPECT_EQ(N("-2.675").str(6, 2), " -2.68");
    EXPECT_EQ(N("123456").str(5, 0), "*****");
    // Rounding comes before the width check: 99.995 becomes 100.00, six characters in a width of
    // 5.
    EXPECT_EQ(N("99.995").str(5, 2), "*****");  // rounds up to 100.00
    EXPECT_EQ(Num(7).str(3), "  7");
}

TEST(Num, MaskFormatting) {
    EXPECT_EQ(qdx::formatMask(N("1234567.5"), "9999,999.99"), "1234,567.50");
    EXPECT_EQ(qdx::formatMask(N("5"), "9999,999.99"), "       5.00");
    EXPECT_EQ(qdx::formatMask(N("0.5"), "99,999,999.99"), "         0.50");
    EXPECT_EQ(qdx::formatMask(N("-1234"), "99,999,999.99"), "    -1,234.00");
    // Nine integer digits exceed the mask's eight, and every position of the mask turns to an
    // asterisk.
    EXPECT_EQ(qdx::formatMask(N("123456789"), "99,999,999.99"), "*************");
    // The sign closes up with the digits, over a separator if need be.
    EXPECT_EQ(qdx::formatMask(N("-750"), "9,999.99"), " -750.00");
    EXPECT_EQ(qdx::formatMask(N("-750"), "99,999,999.99"), "      -750.00");
    EXPECT_EQ(qdx::formatMask(N("-0.5"), "9,999.99"), "   -0.50");
    // In " -750.00" the sign takes the separator's slot. -1234 would need a slot before the first
    // 9, so there is no room and the result is asterisks, as with -123 in three digit places.
    EXPECT_EQ(qdx::formatMask(N("-1234"), "9,999.99"), "********");
    EXPECT_EQ(qdx::formatMask(N("-123"), "999.99"), "******");
}

TEST(Num, DivisionByZeroGivesZero) {
    EXPECT_EQ(Num(5) / Num(0), Num(0));
}

}  // namespace

namespace {

// Values are held as two machine integers while they fit and as GMP
// rationals beyond; every operation must agree with exact GMP arithmetic on
// both sides of that limit and across it.
mpq_class ref(const Num& x) { return qdx::toMpq(x); }

// Canonicalizing first makes equal rationals print the same, for example 2/4 as "1/2".
std::string text(mpq_class q) {
    q.canonicalize();
    return q.get_str();
}

TEST(NumForms, OperationsAgreeWithExactArithmetic) {
    const long long big = LLONG_MAX;
    // The samples straddle the 64-bit limit. 2^32 squared is 2^64, and 3037000499 squared is just
    // under LLONG_MAX, so their products and sums cross it.
    const Num samples[] = {
        Num(0), Num(1), Num(-1), Num(7), Num::ratio(1, 2), Num::ratio(-1, 3), Num::ratio(2, 25),
        Num::ratio(123456789, 100), Num::ratio(-98765, 7), Num(big), Num(-big), Num(big - 1),
        Num::ratio(big, 3), Num::ratio(1, big), Num::ratio(-5, big - 2), Num(LLONG_MIN),
        Num(big) + Num(1), Num(big) * Num(big), Num::ratio(1, big) / Num(big),
        *Num::parse("123456789012345678901234.5678"), *Num::parse("-0.0000000000000000000001"),
        Num::ratio(4294967296LL, 4294967295LL), Num::ratio(3037000499LL, 3037000493LL),
    };
    for (const Num& a : samples) {
        for (const Num& b : samples) {
            const mpq_class qa = ref(a), qb = ref(b);
            const std::string ctx = text(qa) + " , " + text(qb);
            EXPECT_EQ(text(ref(a + b)), text(mpq_class(qa + qb))) << ctx;
            EXPECT_EQ(text(ref(a - b)), text(mpq_class(qa - qb))) << ctx;
            EXPECT_EQ(text(ref(a * b)), text(mpq_class(qa * qb))) << ctx;
            // The GMP reference cannot divide by zero, so zero divisors are left to
            // DivisionByZeroGivesZero.
            if (sgn(qb) != 0) {
                EXPECT_EQ(text(ref(a / b)), text(mpq_class(qa / qb))) << ctx;
            }
            const int c = cmp(qa, qb);
            EXPECT_EQ(a == b, c == 0) << ctx;
            EXPECT_EQ(a < b, c < 0) << ctx;
            EXPECT_EQ(a > b, c > 0) << ctx;
            // Equal values compare equal whatever the path that made them.
            EXPECT_EQ((a + b) - b, a) << ctx;
        }
        const mpq_class qa = ref(a);
        EXPECT_EQ(text(ref(-a)), text(mpq_class(-qa)));
        EXPECT_EQ(a.sign(), sgn(qa) > 0 ? 1 : sgn(qa) < 0 ? -1 : 0);
        EXPECT_EQ(a.isInteger(), qa.get_den() == 1);
        // A value converted to GMP and back through numFromMpq comes out unchanged.
        EXPECT_EQ(text(ref(qdx::numFromMpq(qa))), text(qa));
    }
}

TEST(NumForms, RoundingAgreesOnBothSidesOfTheLimit) {
    const long long big = LLONG_MAX;
    const Num samples[] = {
        Num::ratio(big, 1000), Num::ratio(-big, 1000), Num::ratio(big, 7), Num(big) * Num(100),
        Num(big) + Num::ratio(1, 2), -(Num(big) + Num::ratio(5, 1000)), Num::ratio(-25, 1000),
        Num::ratio(1, 3), Num::ratio(big - 1, big),
    };
    for (const Num& x : samples) {
        const mpq_class q = ref(x);
        for (int d : {0, 2, 4, 18, 20}) {
            mpz_class p;
            // p is 10^d. t truncates |s| toward zero, and r is floor((2m+den)/(2den)), which
            // rounds halves away from zero; the sign is put back afterward. Example: -0.025 at d=2
            // gives s=-5/2, m=5, t=2, r=12/4=3, so -0.02 and -0.03.
            mpz_ui_pow_ui(p.get_mpz_t(), 10, static_cast<unsigned long>(d));
            mpq_class s = q * p;
            mpz_class m = abs(s.get_num());
            mpz_class t = m / s.get_den();
            mpz_class r = (2 * m + s.get_den()) / (2 * s.get_den());
            if (sgn(s) < 0) {
                t = -t;
                r = -r;
            }
            EXPECT_EQ(text(ref(qdx::truncTo(x, d))), text(mpq_class(t, p))) << text(q) << " d=" << d;
            EXPECT_EQ(text(ref(qdx::roundTo(x, d))), text(mpq_class(r, p))) << text(q) << " d=" << d;
        }
        // toString(0) and toLong agree with the exact value.
        mpz_class whole = q.get_num() / q.get_den();
        // toLong is compared only where the whole part fits a long.
        if (whole.fits_slong_p()) {
            EXPECT_EQ(x.toLong(), whole.get_si());
        }
    }
    EXPECT_EQ((Num(big) + Num::ratio(1, 2)).toString(1), "9223372036854775807.5");
    EXPECT_EQ((-(Num(big) * Num(10))).toString(0), "-92233720368547758070");
    // Beyond the range of long, toLong saturates at LLONG_MAX or LLONG_MIN.
    EXPECT_EQ((Num(big) * Num(10)).toLong(), LLONG_MAX);
    EXPECT_EQ((Num(big) * Num(-10)).toLong(), LLONG_MIN);
}

TEST(NumForms, LimitValuesAndLongTexts) {
    EXPECT_EQ(Num(LLONG_MIN).toString(0), "-9223372036854775808");
    EXPECT_EQ(Num(LLONG_MIN) + Num(1), Num(-LLONG_MAX));
    // A negative denominator moves its sign to the numerator: LLONG_MIN/-2 becomes 2^62, and 3/-6
    // becomes -1/2.
    EXPECT_EQ(Num::ratio(LLONG_MIN, -2), Num(4611686018427387904LL));
    EXPECT_EQ(Num::ratio(3, -6), Num::ratio(-1, 2));
    EXPECT_EQ(*Num::parse("-9223372036854775808"), Num(LLONG_MIN));
    EXPECT_EQ(Num::parse("12345678901234567890.25")->toString(2), "12345678901234567890.25");
    EXPECT_EQ(Num::parse("0.0000000000000000001")->toString(19), "0.0000000000000000001");
    // 1/4 ends after two places and 1/8 needs three, while 1/3 never terminates.
    EXPECT_TRUE(Num::ratio(1, 4).hasDecimalsAtMost(2));
    EXPECT_FALSE(Num::ratio(1, 8).hasDecimalsAtMost(2));
    EXPECT_FALSE(Num::ratio(1, 3).hasDecimalsAtMost(18));
    EXPECT_TRUE((Num(LLONG_MAX) * Num(10) + Num::ratio(1, 4)).hasDecimalsAtMost(2));
    // A copy of a large value is independent of the original.
    Num a = Num(LLONG_MAX) * Num(3);
    Num b = a;
    a += Num(1);
    EXPECT_EQ(b, Num(LLONG_MAX) * Num(3));
    EXPECT_EQ(a - b, Num(1));
    b = a;
    // Move-assignment straight after a copy-assignment must leave b holding a's value.
    b = std::move(a);
    EXPECT_EQ(b - Num(1), Num(LLONG_MAX) * Num(3));
    Num self = Num(LLONG_MAX) * Num(2);
    // Subtracting a value from itself, with both operands the same object, gives zero.
    self -= self;
    EXPECT_EQ(self, Num(0));
}

}  // namespace
