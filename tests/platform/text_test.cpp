/*
 * Checks the text helpers case by case: prefix comparison, padding, trimming, a 1-based substring
 * that clamps instead of throwing, and left, right, replicate and space with zero or negative
 * counts. It also covers zero-filled numbers that turn to stars when they do not fit, and blank
 * detection.
 */
#include "platform/text.h"

#include <gtest/gtest.h>

#include <climits>

using namespace qdx;

namespace {

TEST(Text, PrefixEquality) {
    struct Case { const char* a; const char* b; bool equal; };
    const Case cases[] = {
        {"ABC", "AB", true},  {"AB", "ABC", false}, {"ABC", "", true}, {"", "", true},
        {"", "A", false},     {"ABC", "ABC", true}, {"ABC", "B", false},
        {"AB ", "AB", true},  {"AB", "AB ", false},  // trailing blanks count
    };
    // prefixEquals(a, b) holds when a begins with b, so an empty b matches anything and a blank at
    // the end of b must also be in a.
    for (const auto& c : cases) EXPECT_EQ(prefixEquals(c.a, c.b), c.equal) << c.a << " = " << c.b;
}

TEST(Text, Padding) {
    EXPECT_EQ(padRight("AB", 5), "AB   ");
    EXPECT_EQ(padRight("ABCDEF", 3), "ABC");
    EXPECT_EQ(padRight("", 3, '0'), "000");
    EXPECT_EQ(padLeft("AB", 5), "   AB");
    EXPECT_EQ(padLeft("7", 3, '0'), "007");
    EXPECT_EQ(padLeft("ABCDEF", 3), "ABC");
    EXPECT_EQ(padCenter("AB", 6), "  AB  ");
    // Odd fill goes mostly right: 5 - 2 = 3 fill characters, one before and two after.
    EXPECT_EQ(padCenter("AB", 5, '*'), "*AB**");
    EXPECT_EQ(padCenter("ABCDEF", 4), "ABCD");
    EXPECT_EQ(padRight("AB", 0), "");
}

TEST(Text, Trimming) {
    EXPECT_EQ(trimRight("  A B  "), "  A B");
    EXPECT_EQ(trimLeft("  A B  "), "A B  ");
    EXPECT_EQ(trim("  A B  "), "A B");
    for (const char* blank : {"", " ", "    "}) {
        EXPECT_EQ(trimRight(blank), "");
        EXPECT_EQ(trimLeft(blank), "");
        EXPECT_EQ(trim(blank), "");
    }
}

TEST(Text, SubstringNeverThrows) {
    struct Case { const char* s; int start; int len; const char* expected; };
    const Case cases[] = {
        {"ABCDEF", 1, 3, "ABC"},       {"ABCDEF", 4, INT_MAX, "DEF"}, {"ABCDEF", 6, 1, "F"},
        {"ABCDEF", 5, 10, "EF"},       {"ABCDEF", 7, 1, ""},           {"ABCDEF", 100, 2, ""},
        {"ABCDEF", 0, 2, "AB"},        {"ABCDEF", -2, INT_MAX, "EF"},  {"ABCDEF", -100, 2, "AB"},
        {"ABCDEF", 2, 0, ""},          {"ABCDEF", 2, -1, ""},          {"", 1, 1, ""},
        {"ABCDEF", INT_MAX, INT_MAX, ""}, {"ABCDEF", INT_MIN, 1, "A"},
    };
    // Start counts from 1, 0 acts as 1, and a negative start counts from the end (-2 gives "EF")
    // but clamps at the first character (-100, INT_MIN); an INT_MAX start or length must not
    // overflow.
    for (const auto& c : cases)
        EXPECT_EQ(substr1(c.s, c.start, c.len), c.expected) << c.s << " " << c.start << " " << c.len;
}

TEST(Text, LeftRightReplicateSpace) {
    EXPECT_EQ(left("ABCDEF", 2), "AB");
    EXPECT_EQ(left("AB", 5), "AB");
    EXPECT_EQ(left("AB", -1), "");
    EXPECT_EQ(right("ABCDEF", 2), "EF");
    EXPECT_EQ(right("AB", 5), "AB");
    EXPECT_EQ(right("AB", 0), "");
    EXPECT_EQ(replicate("-=", 3), "-=-=-=");
    EXPECT_EQ(replicate("X", 0), "");
    EXPECT_EQ(replicate("X", -4), "");
    EXPECT_EQ(space(3), "   ");
    EXPECT_EQ(space(-1), "");
}

TEST(Text, StrZero) {
    struct Case { long long v; int width; const char* expected; };
    const Case cases[] = {
        {7, 3, "007"},   {123, 3, "123"}, {1234, 3, "***"}, {0, 4, "0000"},
        {-7, 4, "-007"}, {-123, 3, "***"}, {42, 0, ""},
        {LLONG_MIN, 20, "-9223372036854775808"},
    };
    // A number too wide fills the width with stars (1234 in 3 gives "***"); the minus sign takes a
    // place of the width, and LLONG_MIN must still print.
    for (const auto& c : cases) EXPECT_EQ(strZero(c.v, c.width), c.expected) << c.v;
}

TEST(Text, Blank) {
    EXPECT_TRUE(isBlank(""));
    EXPECT_TRUE(isBlank("   "));
    EXPECT_TRUE(isBlank(" \t\r\n"));
    EXPECT_FALSE(isBlank("  .  "));
    // The string_view of length 1 passes the NUL byte itself, which does not count as blank.
    EXPECT_FALSE(isBlank(std::string_view("\0", 1)));
}

}  // namespace
