/*
 * Turns colour texts into attributes and draws text, blank rectangles and frames into the 25x80
 * cell array of Screen. Each drawing call clips to the screen rather than failing, and each one
 * that reaches the cells ends with touch(), so the version a front end compares moves on. A saved
 * rectangle keeps its clipped bounds beside its cells, so restore() puts them back exactly where
 * save() read them.
 */
#include "platform/screen.h"
#include "platform/text.h"

#include <algorithm>

namespace qdx {

namespace {

// Whole-string match of an upper-cased colour name, so "B" never matches inside "BG". An empty
// name gives 0: a pair without a slash, or "W/", gets background 0.
bool colourLetters(std::string_view s, int& out) {
    static const struct { std::string_view name; int code; } names[] = {
        {"BG", 3}, {"RB", 5}, {"GR", 6}, {"N", 0}, {"B", 1},
        {"G", 2},  {"R", 4},  {"W", 7},  {"X", 0}, {"U", 1}, {"I", 0},
    };
    for (const auto& n : names) {
        if (s == n.name) { out = n.code; return true; }
    }
    if (s.empty()) { out = 0; return true; }
    return false;
}

// Drops blanks anywhere in the text, not only at the ends, so "gr + / b" reads as "GR+/B"; tabs
// are kept and make the name unknown.
std::string upperTrim(std::string_view s) {
    std::string r;
    for (char c : s) {
        if (c == ' ') continue;
        r += asciiUpper(c);
    }
    return r;
}

}  // namespace

// Example: "gr+/b" becomes fg "GR+" and bg "B"; stripping makes fg "GR", bright; the codes 6 and 1
// give (6|8) | (1<<4) = 30.
bool parseColourPair(std::string_view text, Attr& out) {
    std::string t = upperTrim(text);
    size_t slash = t.find('/');
    std::string fg = t.substr(0, slash);
    std::string bg = slash == std::string::npos ? "" : t.substr(slash + 1);
    bool fgBright = false, bgBright = false;
    // Any run of '+' or '*' at either end marks its own side bright; the two signs act alike on
    // both sides.
    auto strip = [](std::string& s, bool& bright) {
        while (!s.empty() && (s.back() == '+' || s.back() == '*')) {
            bright = true;
            s.pop_back();
        }
        while (!s.empty() && (s.front() == '+' || s.front() == '*')) {
            bright = true;
            s.erase(s.begin());
        }
    };
    strip(fg, fgBright);
    strip(bg, bgBright);
    int f = 0, b = 0;
    if (!colourLetters(fg, f) || !colourLetters(bg, b)) return false;
    out = static_cast<Attr>((f | (fgBright ? 8 : 0)) | ((b | (bgBright ? 8 : 0)) << 4));
    return true;
}

// Example: "W/B,,N/W" sets standard and border and keeps enhanced; parts past the fifth are
// ignored.
void Colours::set(std::string_view text) {
    Attr* slots[] = {&standard, &enhanced, &border, &background, &unselected};
    size_t start = 0;
    // The start <= size test lets a trailing comma yield one last empty part, which keeps its
    // slot.
    for (int i = 0; i < 5 && start <= text.size(); ++i) {
        size_t comma = text.find(',', start);
        std::string_view part = text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
        Attr a;
        // A blank part, or one parseColourPair rejects, leaves the slot as it was instead of
        // setting it to black.
        if (!upperTrim(part).empty() && parseColourPair(part, a)) *slots[i] = a;
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
}

Screen::Screen() { clearAll(); }

void Screen::write(int row, int col, std::string_view text, Attr attr) {
    // An off-screen row draws nothing and moves neither the cursor nor the version.
    if (row < 0 || row >= Rows) return;
    int c = col;
    for (unsigned char ch : text) {
        if (c >= Cols) break;
        // Columns left of 0 use up text without drawing it: "ABCD" at column -2 puts C and D in
        // columns 0 and 1.
        if (c >= 0) at(row, c) = Cell{ch, attr};
        ++c;
    }
    curRow_ = row;
    // Text running past column 79 leaves the cursor on 79.
    curCol_ = std::clamp(c, 0, Cols - 1);
    touch();
}

void Screen::clear(int top, int left, int bottom, int right) {
    top = std::max(top, 0);
    left = std::max(left, 0);
    bottom = std::min(bottom, Rows - 1);
    right = std::min(right, Cols - 1);
    for (int r = top; r <= bottom; ++r)
        for (int c = left; c <= right; ++c) at(r, c) = Cell{' ', colours.standard};
    touch();
}

void Screen::frame(int top, int left, int bottom, int right, std::string_view ch, Attr attr) {
    // Fewer than eight characters draw nothing and leave the version alone.
    if (ch.size() < 8) return;
    auto put = [&](int r, int c, char x) {
        if (r >= 0 && r < Rows && c >= 0 && c < Cols) at(r, c) = Cell{static_cast<std::uint8_t>(x), attr};
    };
    for (int c = left + 1; c < right; ++c) {
        put(top, c, ch[1]);
        put(bottom, c, ch[5]);
    }
    for (int r = top + 1; r < bottom; ++r) {
        put(r, right, ch[3]);
        put(r, left, ch[7]);
    }
    // Corners go after the edges and overwrite them; when top equals bottom, the bottom corner
    // characters are the ones left.
    put(top, left, ch[0]);
    put(top, right, ch[2]);
    put(bottom, right, ch[4]);
    put(bottom, left, ch[6]);
    if (ch.size() >= 9) {
        for (int r = top + 1; r < bottom; ++r)
            for (int c = left + 1; c < right; ++c) put(r, c, ch[8]);
    }
    touch();
}

// Bounds are clipped before being stored, so restore() writes only on-screen cells; an empty
// rectangle saves no cells.
Screen::Saved Screen::save(int top, int left, int bottom, int right) const {
    Saved s;
    s.top = std::max(top, 0);
    s.left = std::max(left, 0);
    s.bottom = std::min(bottom, Rows - 1);
    s.right = std::min(right, Cols - 1);
    for (int r = s.top; r <= s.bottom; ++r)
        for (int c = s.left; c <= s.right; ++c) s.cells.push_back(at(r, c));
    return s;
}

void Screen::restore(const Saved& s) {
    size_t i = 0;
    for (int r = s.top; r <= s.bottom; ++r)
        for (int c = s.left; c <= s.right; ++c)
            if (i < s.cells.size()) at(r, c) = s.cells[i++];
    touch();
}

void Screen::setCursor(int row, int col) {
    curRow_ = std::clamp(row, 0, Rows - 1);
    curCol_ = std::clamp(col, 0, Cols - 1);
    touch();
}

std::string Screen::line(int row) const {
    std::string s(Cols, ' ');
    for (int c = 0; c < Cols; ++c) s[static_cast<size_t>(c)] = static_cast<char>(at(row, c).ch);
    return s;
}

}  // namespace qdx
