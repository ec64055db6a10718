// The 25x80 character screen: a buffer of cells (code-page-850 byte plus a
// colour attribute).  Front ends (the real terminal, the headless one used by
// the tests) show it; nothing here talks to a terminal.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qdx {

// Colour attribute as on a PC text screen: low nibble the foreground
// (bit 3 bright), high nibble the background (bit 7 bright).
using Attr = std::uint8_t;

struct Cell {
    std::uint8_t ch = ' ';
    Attr attr = 0x07;
    bool operator==(const Cell&) const = default;
};

// One "fg/bg" pair such as "GR+/B+" or "N/W"; letters N B G BG R RB GR W,
// '+' bright, '*' bright background.  Unknown text gives nullopt-like false.
bool parseColourPair(std::string_view text, Attr& out);

// The five pairs of a colour text "standard,enhanced,border,background,
// unselected"; an empty slot keeps the pair it had.
struct Colours {
    Attr standard = 0x07;
    Attr enhanced = 0x70;
    Attr border = 0x00;
    Attr background = 0x00;
    Attr unselected = 0x70;
    void set(std::string_view colourText);
};

class Screen {
public:
    static constexpr int Rows = 25;
    static constexpr int Cols = 80;

    Screen();

    Cell& at(int row, int col) { return cells_[static_cast<size_t>(row * Cols + col)]; }
    const Cell& at(int row, int col) const { return cells_[static_cast<size_t>(row * Cols + col)]; }

    // Writes bytes from (row, col) rightwards in the given colour; what
    // passes column 79 is dropped (the screen never wraps or scrolls).
    // The cursor moves to just after the text, as on the original console.
    void write(int row, int col, std::string_view text, Attr attr);
    void write(int row, int col, std::string_view text) { write(row, col, text, colours.standard); }

    // Blanks the rectangle (inclusive bounds) in the standard colour.
    void clear(int top, int left, int bottom, int right);
    void clearAll() { clear(0, 0, Rows - 1, Cols - 1); }

    // Frame of eight characters in the order top-left, top, top-right,
    // right, bottom-right, bottom, bottom-left, left; an optional ninth
    // character fills the inside.
    void frame(int top, int left, int bottom, int right, std::string_view chars, Attr attr);
    void frame(int top, int left, int bottom, int right, std::string_view chars) {
        frame(top, left, bottom, right, chars, colours.standard);
    }

    struct Saved {
        int top = 0, left = 0, bottom = -1, right = -1;
        std::vector<Cell> cells;
    };
    Saved save(int top, int left, int bottom, int right) const;
    void restore(const Saved& s);

    void setCursor(int row, int col);
    int cursorRow() const { return curRow_; }
    int cursorCol() const { return curCol_; }
    // Cursor shape 1-4 (0 hides it).
    void setCursorShape(int shape) { cursorShape_ = shape; }
    int cursorShape() const { return cursorShape_; }

    // The bell: counted here, sounded by the front end at its next refresh.
    void bell() { ++bells_; }
    unsigned bells() const { return bells_; }

    // The row as its CP850 bytes (80 of them).
    std::string line(int row) const;

    Colours colours;

    // Raised by every change; front ends compare it to skip idle refreshes.
    std::uint64_t version() const { return version_; }
    void touch() { ++version_; }

private:
    std::array<Cell, Rows * Cols> cells_;
    int curRow_ = 0, curCol_ = 0;
    int cursorShape_ = 1;
    unsigned bells_ = 0;
    std::uint64_t version_ = 0;
};

// Box-drawing frames in code page 850.
inline constexpr std::string_view kFrameSingle = "\xDA\xC4\xBF\xB3\xD9\xC4\xC0\xB3";
inline constexpr std::string_view kFrameDouble = "\xC9\xCD\xBB\xBA\xBC\xCD\xC8\xBA";

}  // namespace qdx
