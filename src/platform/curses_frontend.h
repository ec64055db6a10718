// The real-terminal front end: ncursesw draws the screen buffer (code page
// 850 shown through Unicode) and turns the terminal's keys and escape
// sequences into the program's key codes.
#pragma once

#include <cstdint>
#include <cstdio>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/frontend.h"
#include "platform/screen.h"

namespace qdx {

// True once SIGHUP or SIGTERM arrived.  The handlers only set a flag, so the
// program leaves by its normal path (files closed, terminal restored).
bool terminationRequested();
// Installs those handlers (the front end does it when it starts).
void installTerminationHandlers();

// The message shown when the terminal cannot hold the 80x25 screen (CP850).
inline constexpr std::string_view kTerminalTooSmall =
    "QUOLIDAX necesita una pantalla de 80x25 como m\xA1nimo";

// How a PC colour attribute is drawn on a terminal with `colours` colours
// (0: none, 8, 16 or more).  fg/bg are curses colour numbers; on 8 colours a
// bright foreground becomes bold; on a terminal without colours a coloured
// background becomes reverse video.
struct TermColour {
    short fg = 7, bg = 0;
    bool bold = false;
    bool reverse = false;
    bool operator==(const TermColour&) const = default;
};
TermColour mapAttr(Attr attr, int colours);

// Key decoding, apart from the terminal so that it can be checked alone.
// A curses function-key code (KEY_*) as a program key code, or 0 when the
// program has no use for it.
int decodeCursesKey(int keyCode);
// A character read from the terminal (a Unicode code point) as a program key
// code: control and ASCII bytes as they are, DEL as Backspace, LF and CR as
// Enter, other characters by their CP850 byte; 0 when CP850 lacks it.
int decodeChar(char32_t ch);
// What follows an ESC byte in a sequence the terminal description did not
// know ("[1~", "OH", "[D" ...): the key it stands for, or 0 for a sequence
// the program cannot read (it is ignored).
int decodeEscapeSequence(std::string_view afterEsc);

class CursesFrontend : public Frontend {
public:
    struct Options {
        // Terminal type; empty: the TERM variable.
        std::string termType;
        // Installs the SIGHUP/SIGTERM handlers.
        bool handleSignals = true;
    };

    // On the process's own terminal (stdout, stdin).
    CursesFrontend();
    // On any pair of streams, e.g. a file that counts the bytes sent.
    CursesFrontend(std::FILE* out, std::FILE* in, Options options);
    ~CursesFrontend() override;
    CursesFrontend(const CursesFrontend&) = delete;
    CursesFrontend& operator=(const CursesFrontend&) = delete;

    void present(const Screen& screen) override;
    // Once the terminal is gone (hung up, input closed) or SIGHUP/SIGTERM
    // arrived, gives 0 at once and closed() is true: the keyboard layer
    // then ends the program's wait for a key.  Reading while suspended
    // takes the terminal back first.
    int readKey(int timeoutMs) override;
    void suspend() override;
    void resume() override;
    bool closed() const override;
    bool keyReady() const override;

    // Size of the terminal as curses sees it.
    int rows() const;
    int cols() const;
    bool fits() const { return rows() >= Screen::Rows && cols() >= Screen::Cols; }
    // Colours the terminal offers (0 when it has none).
    int colours() const { return colours_; }

private:
    void start(std::FILE* out, std::FILE* in, const Options& options);
    void select() const;
    short pairFor(short fg, short bg);
    void drawCell(int row, int col, const Cell& cell);
    int nextRaw(int timeoutMs, int& value);
    int readEscape();
    bool inputGone();
    int decodeKeyCode(int cursesCode) const;

    struct Term;  // the curses SCREEN and its streams
    std::unique_ptr<Term> term_;
    std::vector<Cell> shown_;        // what the terminal shows now
    bool repaint_ = true;            // shown_ is not to be trusted
    unsigned bellsSeen_ = 0;
    int colours_ = 0;
    std::vector<short> pairs_;       // (fg, bg) -> pair, 0 when not yet made
    short nextPair_ = 1;
    bool pairZeroIsWhiteOnBlack_ = true;
    int maxPairs_ = 0;
    int cursorLevel_ = -1;
    std::deque<int> pending_;        // keys decoded ahead of time
    // Key codes that curses makes up at start for the terminal's extended
    // keys (Ctrl+Home and the like), with the program key each stands for.
    std::vector<std::pair<int, int>> extendedKeys_;
    int earlyErrors_ = 0;
    bool closed_ = false;
    bool suspended_ = false;
};

// Called first by the program: opens the terminal front end; a terminal
// smaller than 80x25 gets the message on stderr and the program ends with
// status 1.
std::unique_ptr<CursesFrontend> openTerminalOrExit();

}  // namespace qdx
