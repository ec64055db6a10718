// String helpers over CP850 byte strings: the program's prefix equality,
// padding, trimming and 1-based substrings that never throw.
#pragma once

#include <climits>
#include <cstddef>
#include <string>
#include <string_view>

namespace qdx {

// The program's string "=": a equals b when a begins with b.  An empty b
// equals anything; "ABC" = "AB" holds, "AB" = "ABC" does not.  Use it only
// where the program compares that way; elsewhere compare with ==.
bool prefixEquals(std::string_view a, std::string_view b);

// Padded with `fill` to `width` bytes: text on the left, on the right, or
// centred (an odd leftover goes to the right).  A longer text is cut to
// its first `width` bytes.
std::string padRight(std::string_view s, std::size_t width, char fill = ' ');
std::string padLeft(std::string_view s, std::size_t width, char fill = ' ');
std::string padCenter(std::string_view s, std::size_t width, char fill = ' ');

// Blanks (spaces) removed from the right, the left or both ends.
std::string trimRight(std::string_view s);
std::string trimLeft(std::string_view s);
std::string trim(std::string_view s);

// Substring from the 1-based position start1, at most len bytes.  A start
// of 0 counts as 1; a negative start counts from the end (-1 is the last
// byte).  A start past the end or a len below 1 gives "".
std::string substr1(std::string_view s, int start1, int len = INT_MAX);

// The first / last n bytes (the whole text when shorter; "" for n < 1).
std::string left(std::string_view s, int n);
std::string right(std::string_view s, int n);

// s repeated n times; n blanks ("" for n < 1).
std::string replicate(std::string_view s, int n);
std::string space(int n);

// The integer right-aligned in `width` with leading zeros after any sign:
// strZero(7, 3) = "007", strZero(-7, 4) = "-007".  A value that does not
// fit gives `width` asterisks.
std::string strZero(long long v, int width);

// True when empty or made only of blanks (space, tab, CR, LF).
bool isBlank(std::string_view s);

// The first character of a text, a blank for an empty one: what a one-letter
// code or answer stored in a text field is read as.
inline char firstChar(std::string_view s) { return s.empty() ? ' ' : s[0]; }

// ASCII letters a-z in upper case, everything else as it is: names of
// files, fields and variables.
inline char asciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
std::string asciiUpper(std::string_view s);

}  // namespace qdx
