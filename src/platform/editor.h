// The multi-line text editor inside a rectangle of the screen (EDITOR).
//
// The text is a list of lines.  Each line ends either in a hard break (a
// line end of the text itself) or in a soft one (word wrap at the width of
// the rectangle); the last line ends the text.  The soft breaks are the
// editor's alone: joining the lines of a paragraph (the lines up to a hard
// break) gives its text back byte for byte, so wrapping again at another
// width, or saving with the soft breaks joined, never loses a character.
//
// Two modes: view only (the keys move the window over the text, Esc or
// Ctrl+W leaves) and editing (the keys change the text, Ctrl+W ends with the
// new text; Esc does nothing, so that a key pressed by habit never loses
// the text typed).
//
// The keys of editing: printable characters are inserted at the cursor;
// Enter breaks the line (a hard break); Backspace and Del delete the
// character before or at the cursor, joining lines at a line's start or
// end; the arrows move; Home and End go to the line's start and end,
// Ctrl+Home and Ctrl+End to the text's; PgUp and PgDn move a window's
// height, Ctrl+PgUp and Ctrl+PgDn to the first and last line; Ctrl+Y
// deletes the line on screen, Ctrl+T the word at the cursor and the blanks
// after it; Ctrl+B wraps the text again.  Every change wraps the paragraph
// again at the width, the cursor staying by its character.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qdx {

struct Console;

struct EditorLine {
    std::string text;   // CP850 bytes, no line-end bytes
    bool hard = false;  // a hard break follows (false: soft, or end of text)
    bool operator==(const EditorLine&) const = default;
};

class EditorText {
public:
    EditorText() : lines_(1) {}

    // From the bytes of a file: CR LF, a lone LF or a lone CR end a line
    // (hard break); a tab becomes blanks up to the next multiple of 8; an
    // end-of-file byte (1A) and whatever follows it are dropped.  Then
    // wrapped at `width`.
    static EditorText fromBytes(std::string_view bytes, int width);

    // Breaks every paragraph again at `width` (at least 1): a line takes as
    // many bytes as fit, then the blanks that follow it (which stand past the
    // width and are not shown); a word cut by the width goes whole to the
    // next line, unless it is longer than the width, when it is cut there.
    void wrap(int width);

    // The bytes: hard breaks as CR LF; soft breaks joined, or written as
    // CR LF too when `softAsHard` (the lines as wrapped on the screen).
    std::string toBytes(bool softAsHard = false) const;

    std::vector<EditorLine>& lines() { return lines_; }
    const std::vector<EditorLine>& lines() const { return lines_; }
    int width() const { return width_; }

private:
    std::vector<EditorLine> lines_;  // never empty
    int width_ = 80;
};

enum class EditorMode { View, Edit };

// The rectangle of the screen the editor works in (inclusive bounds).
struct EditorRect {
    int top = 0, left = 0, bottom = 0, right = 0;
    int height() const { return bottom - top + 1; }
    int width() const { return right - left + 1; }
};

// One editing session over a text: it wraps the text at the rectangle's
// width, shows it in the screen's standard colour and reads keys until the
// user leaves.  The caller's text is changed only by an editing session
// ended with Ctrl+W.
class Editor {
public:
    Editor(Console& console, EditorText& text, EditorRect rect, EditorMode mode);

    // Reads keys until the session ends; answers the key that ended it
    // (27 Esc in view mode, 23 Ctrl+W).
    int run();

    // Draws the lines from `top()` in the rectangle.
    void draw();

    // First line shown; cursor line and column (0-based, in the text).
    int top() const { return top_; }
    int line() const { return line_; }
    int column() const { return col_; }
    EditorMode mode() const { return mode_; }
    const EditorText& text() const { return work_; }

private:
    // The keys of view mode: Up, Down, PgUp, PgDn move the window by a line
    // or a window's height; Home and End go to the first and last window.
    // False when the key is not one of them.
    bool viewKey(int key);
    // The keys of editing; false when the key is not one of them.
    bool editKey(int key);
    // The first line shown moved so that the cursor's line is in the window.
    void keepVisible();
    void scrollTo(int top);
    int lastTop() const;

    Console& c_;
    EditorText& caller_;
    EditorText work_;
    EditorRect rect_;
    EditorMode mode_;
    int top_ = 0;
    int line_ = 0;
    int col_ = 0;
};

// Shows the text (the bytes of a file) view only in the rectangle until Esc
// or Ctrl+W; answers the key that ended it.
int viewText(Console& console, std::string_view bytes, EditorRect rect);

}  // namespace qdx
