#include "platform/num.h"

#include <gtest/gtest.h>

using qdx::Num;

namespace {

Num N(const char* s) { return *Num::parse(s); }

struct RoundCase { Num value; const char* round2; const char* trunc2; const char* trunc4; };

TEST(Num, RoundingAndTruncation) {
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
    EXPECT_EQ(N("  -12.50 "), Num::ratio(-25, 2));
    EXPECT_EQ(N(""), Num(0));
    EXPECT_EQ(N("0.1") + N("0.2"), N("0.3"));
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
    EXPECT_EQ(Num::val("12.345.678"), N("12.345"));
    EXPECT_EQ(Num::val("  -7abc"), Num(-7));
    EXPECT_EQ(Num::val("ABC"), Num(0));
    EXPECT_EQ(Num::val("12."), Num(12));
}

TEST(Num, WidthFormattingOverflowsToAsterisks) {
    EXPECT_EQ(N("1234.5").str(10, 2), "   1234.50");
    EXPECT_EQ(N("-2.675").str(6, 2), " -2.68");
    EXPECT_EQ(N("123456").str(5, 0), "*****");
    EXPECT_EQ(N("99.995").str(5, 2), "*****");  // rounds up to 100.00
    EXPECT_EQ(Num(7).str(3), "  7");
}

TEST(Num, MaskFormatting) {
    EXPECT_EQ(qdx::formatMask(N("1234567.5"), "9999,999.99"), "1234,567.50");
    EXPECT_EQ(qdx::formatMask(N("5"), "9999,999.99"), "       5.00");
    EXPECT_EQ(qdx::formatMask(N("0.5"), "99,999,999.99"), "         0.50");
    EXPECT_EQ(qdx::formatMask(N("-1234"), "99,999,999.99"), "    -1,234.00");
    EXPECT_EQ(qdx::formatMask(N("123456789"), "99,999,999.99"), "*************");
}

TEST(Num, DivisionByZeroGivesZero) {
    EXPECT_EQ(Num(5) / Num(0), Num(0));
}

}  // namespace
