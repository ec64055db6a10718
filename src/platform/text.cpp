/*
 * String helpers with xBase-style rules: 1-based positions, counts below 1 giving empty results,
 * widths that both pad and cut. Trimming removes only blanks, while isBlank also accepts tabs and
 * line ends.
 */
#include "platform/text.h"

#include <algorithm>

namespace qdx {

bool prefixEquals(std::string_view a, std::string_view b) { return a.starts_with(b); }

// Cuts to width first, then fills, so the result is always exactly width long.
std::string padRight(std::string_view s, std::size_t width, char fill) {
    std::string out(s.substr(0, width));
    out.resize(width, fill);
    return out;
}

std::string padLeft(std::string_view s, std::size_t width, char fill) {
    if (s.size() >= width) return std::string(s.substr(0, width));
    std::string out(width - s.size(), fill);
    out += s;
    return out;
}

// An odd amount of fill goes to the right: "AB" at width 5 gives " AB  ".
std::string padCenter(std::string_view s, std::size_t width, char fill) {
    if (s.size() >= width) return std::string(s.substr(0, width));
    std::size_t before = (width - s.size()) / 2;
    std::string out(before, fill);
    out += s;
    out.resize(width, fill);
    return out;
}

std::string trimRight(std::string_view s) {
    auto end = s.find_last_not_of(' ');
    return end == std::string_view::npos ? std::string() : std::string(s.substr(0, end + 1));
}

std::string trimLeft(std::string_view s) {
    auto start = s.find_first_not_of(' ');
    return start == std::string_view::npos ? std::string() : std::string(s.substr(start));
}

// Only blanks are removed; a tab at either end stays.
std::string trim(std::string_view s) {
    auto start = s.find_first_not_of(' ');
    if (start == std::string_view::npos) return {};
    auto end = s.find_last_not_of(' ');
    return std::string(s.substr(start, end - start + 1));
}

// Position 0 acts as 1, and a negative position counts from the end: "HELLO" from -3 for 3 gives
// "LLO"; -9 is held at the first character.
std::string substr1(std::string_view s, int start1, int len) {
    const long long size = static_cast<long long>(s.size());
    long long start0;
    if (start1 > 0) start0 = static_cast<long long>(start1) - 1;
    else if (start1 == 0) start0 = 0;
    else start0 = std::max(0LL, size + start1);
    if (start0 >= size || len < 1) return {};
    // substr clamps len, so a length past the end takes the rest.
    return std::string(s.substr(static_cast<std::size_t>(start0), static_cast<std::size_t>(len)));
}

std::string left(std::string_view s, int n) {
    if (n < 1) return {};
    return std::string(s.substr(0, static_cast<std::size_t>(n)));
}

std::string right(std::string_view s, int n) {
    if (n < 1) return {};
    auto k = std::min(s.size(), static_cast<std::size_t>(n));
    return std::string(s.substr(s.size() - k));
}

std::string replicate(std::string_view s, int n) {
    std::string out;
    if (n < 1 || s.empty()) return out;
    out.reserve(s.size() * static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

std::string space(int n) { return n < 1 ? std::string() : std::string(static_cast<std::size_t>(n), ' '); }

// Example: -42 at width 5 gives "-" + "00" + "42" = "-0042"; 12345 at width 3 does not fit and
// gives "***".
std::string strZero(long long v, int width) {
    if (width < 1) return {};
    // Magnitude as unsigned so that the most negative value is safe.
    unsigned long long mag = v < 0 ? 0ULL - static_cast<unsigned long long>(v)
                                   : static_cast<unsigned long long>(v);
    std::string digits = std::to_string(mag);
    std::size_t need = digits.size() + (v < 0 ? 1 : 0);
    auto w = static_cast<std::size_t>(width);
    if (need > w) return std::string(w, '*');
    std::string out = v < 0 ? "-" : "";
    out.append(w - need, '0');
    out += digits;
    return out;
}

// An empty text counts as blank.
bool isBlank(std::string_view s) {
    return std::all_of(s.begin(), s.end(),
                       [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
}

}  // namespace qdx
