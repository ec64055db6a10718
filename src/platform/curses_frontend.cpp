#include "platform/curses_frontend.h"

#ifndef _XOPEN_SOURCE_EXTENDED
#define _XOPEN_SOURCE_EXTENDED 1
#endif
#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <curses.h>

#include <langinfo.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "platform/cp850.h"
#include "platform/systemtext.h"

namespace qdx {

namespace {

volatile std::sig_atomic_t gTermination = 0;

extern "C" void onTerminationSignal(int) { gTermination = 1; }

// Longest single wait inside curses: the termination flag is looked at
// between waits, so a signal that does not interrupt the read is seen soon.
constexpr int kSliceMs = 200;
// Time given to the bytes that follow an ESC of a key sequence.
constexpr int kSequenceMs = 10;
// The wait for more bytes after a lone ESC before it counts as the Esc key.
constexpr int kEscDelayMs = 25;

// PC colour numbers (blue = 1, red = 4 ...) to curses numbers (red = 1,
// blue = 4 ...).
constexpr short kPcToCurses[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                  COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// curses function keys that the program reads.
struct CursesKey {
    int curses;
    int code;
};
constexpr CursesKey kCursesKeys[] = {
    {KEY_HOME, key::Home},  {KEY_END, key::End},     {KEY_NPAGE, key::PgDn},
    {KEY_PPAGE, key::PgUp}, {KEY_RIGHT, key::Right}, {KEY_LEFT, key::Left},
    {KEY_UP, key::Up},      {KEY_DOWN, key::Down},   {KEY_DC, key::Del},
    {KEY_IC, key::Ins},     {KEY_ENTER, key::Enter}, {KEY_BACKSPACE, key::Backspace},
    // The keypad's corners, where the terminal tells them apart.
    {KEY_A1, key::Home},    {KEY_A3, key::PgUp},     {KEY_C1, key::End},
    {KEY_C3, key::PgDn},
    // Some terminals name the editing keypad's Home and End Find and Select.
    {KEY_FIND, key::Home},  {KEY_SELECT, key::End},
};

// Sequences after ESC that terminal descriptions often leave out.
struct EscapeKey {
    std::string_view seq;
    int code;
};
constexpr EscapeKey kEscapeKeys[] = {
    {"[A", key::Up},    {"[B", key::Down},  {"[C", key::Right}, {"[D", key::Left},
    {"OA", key::Up},    {"OB", key::Down},  {"OC", key::Right}, {"OD", key::Left},
    {"[H", key::Home},  {"[F", key::End},   {"OH", key::Home},  {"OF", key::End},
    {"[1~", key::Home}, {"[2~", key::Ins},  {"[3~", key::Del},  {"[4~", key::End},
    {"[5~", key::PgUp}, {"[6~", key::PgDn}, {"[7~", key::Home}, {"[8~", key::End},
    {"OM", key::Enter},
    {"[1;5H", key::CtrlHome}, {"[1;5F", key::CtrlEnd}, {"[5;5~", key::CtrlPgUp}, {"[6;5~", key::CtrlPgDn},
};

std::string toUtf8(std::string_view cp850Text) { return cp850ToUtf8(cp850Text); }

// Characters need a UTF-8 locale to reach the terminal as Unicode.  The
// user's locale is taken when it is one; otherwise (CI, a bare "C") the
// generic UTF-8 locale.
void useUtf8Locale() {
    std::setlocale(LC_CTYPE, "");
    const char* cs = nl_langinfo(CODESET);
    if (cs && std::strcmp(cs, "UTF-8") == 0) return;
    if (!std::setlocale(LC_CTYPE, "C.UTF-8")) std::setlocale(LC_CTYPE, "C.utf8");
}

}  // namespace

bool terminationRequested() { return gTermination != 0; }

void installTerminationHandlers() {
    struct sigaction sa {};
    sa.sa_handler = onTerminationSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;  // no restart: a blocked read comes back at once
    sigaction(SIGHUP, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
}

TermColour mapAttr(Attr attr, int colours) {
    const int fg = attr & 0x0F, bg = (attr >> 4) & 0x0F;
    TermColour t;
    if (colours >= 16) {
        t.fg = static_cast<short>(kPcToCurses[fg & 7] + ((fg & 8) ? 8 : 0));
        t.bg = static_cast<short>(kPcToCurses[bg & 7] + ((bg & 8) ? 8 : 0));
    } else if (colours >= 8) {
        t.fg = kPcToCurses[fg & 7];
        t.bg = kPcToCurses[bg & 7];
        t.bold = (fg & 8) != 0;
    } else {
        t.bold = (fg & 8) != 0;
        t.reverse = (bg & 7) != 0;
    }
    return t;
}

int decodeCursesKey(int keyCode) {
    for (const auto& k : kCursesKeys)
        if (k.curses == keyCode) return k.code;
    return 0;
}

int decodeChar(char32_t ch) {
    if (ch == '\n' || ch == '\r') return key::Enter;
    if (ch == 0x7F) return key::Backspace;
    if (ch < 0x80) return static_cast<int>(ch);
    int b = unicodeToCp850(ch);
    return b < 0x80 ? 0 : b;
}

int decodeEscapeSequence(std::string_view afterEsc) {
    // "[1;1A" and the like carry a modifier field; with no modifier pressed
    // (1) they are the plain key.
    std::string plain(afterEsc);
    if (plain.size() >= 4 && plain.compare(0, 4, "[1;1") == 0) plain = "[" + plain.substr(4);
    for (const auto& k : kEscapeKeys)
        if (k.seq == plain) return k.code;
    return 0;
}

struct CursesFrontend::Term {
    SCREEN* sp = nullptr;
    std::FILE* out = nullptr;
    std::FILE* in = nullptr;
};

CursesFrontend::CursesFrontend() { start(stdout, stdin, Options{}); }

CursesFrontend::CursesFrontend(std::FILE* out, std::FILE* in, Options options) {
    start(out, in, options);
}

void CursesFrontend::start(std::FILE* out, std::FILE* in, const Options& options) {
    // Before curses starts, so that it leaves SIGTERM to us.
    if (options.handleSignals) installTerminationHandlers();
    useUtf8Locale();
    term_ = std::make_unique<Term>();
    term_->out = out;
    term_->in = in;
    const char* type = options.termType.empty() ? nullptr : options.termType.c_str();
    if (!type) {
        const char* env = std::getenv("TERM");
        if (!env || !*env)
            throw std::runtime_error(toUtf8("QUOLIDAX no sabe qu\x82 terminal usa: falta la variable TERM"));
    }
    term_->sp = newterm(type, out, in);
    if (!term_->sp) {
        std::string name = type ? type : std::getenv("TERM");
        throw std::runtime_error(toUtf8("QUOLIDAX no conoce el terminal \"" + name + "\""));
    }
    set_term(term_->sp);
    raw();      // no signals, no flow control: Ctrl+C, Ctrl+S, Ctrl+V are keys
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    keypad(stdscr, TRUE);
    meta(stdscr, TRUE);
    // Ctrl with Home, End, PgUp or PgDn: a terminal description that names
    // them makes curses turn their sequences into codes it chooses now.
    static constexpr struct {
        const char* cap;
        int code;
    } kExtended[] = {{"kHOM5", key::CtrlHome}, {"kEND5", key::CtrlEnd},
                     {"kPRV5", key::CtrlPgUp}, {"kNXT5", key::CtrlPgDn}};
    for (const auto& e : kExtended) {
        const char* seq = tigetstr(const_cast<char*>(e.cap));
        if (!seq || seq == reinterpret_cast<char*>(-1)) continue;
        int code = key_defined(seq);
        if (code > 0) extendedKeys_.emplace_back(code, e.code);
    }
    scrollok(stdscr, FALSE);
    set_escdelay(kEscDelayMs);
    if (has_colors()) {
        start_color();
        colours_ = COLORS;
        maxPairs_ = COLOR_PAIRS;
        pairs_.assign(16 * 16, 0);
        // With room for every pair we draw, pair 0 is left to the
        // terminal's own colours: curses then ends each update with a short
        // reset instead of setting white on black again.
        pairZeroIsWhiteOnBlack_ = !(maxPairs_ > 16 * 16 && use_default_colors() == OK);
    }
    shown_.assign(static_cast<size_t>(Screen::Rows * Screen::Cols), Cell{});
}

CursesFrontend::~CursesFrontend() {
    if (!term_ || !term_->sp) return;
    select();
    if (!isendwin()) endwin();
    delscreen(term_->sp);
}

void CursesFrontend::select() const { set_term(term_->sp); }

int CursesFrontend::rows() const {
    select();
    return getmaxy(stdscr);
}

int CursesFrontend::cols() const {
    select();
    return getmaxx(stdscr);
}

bool CursesFrontend::closed() const { return closed_ || terminationRequested(); }

short CursesFrontend::pairFor(short fg, short bg) {
    if (colours_ == 0) return 0;
    if (pairZeroIsWhiteOnBlack_ && fg == COLOR_WHITE && bg == COLOR_BLACK) return 0;
    short& slot = pairs_[static_cast<size_t>(fg * 16 + bg)];
    if (slot == 0 && nextPair_ < maxPairs_) {
        if (init_pair(nextPair_, fg, bg) == OK) slot = nextPair_++;
    }
    return slot;
}

void CursesFrontend::drawCell(int row, int col, const Cell& cell) {
    // A control byte would move the terminal's cursor or ring: it shows as
    // a blank.
    char32_t u = (cell.ch < 0x20 || cell.ch == 0x7F) ? U' ' : cp850ToUnicode(cell.ch);
    wchar_t text[2] = {static_cast<wchar_t>(u), L'\0'};
    TermColour t = mapAttr(cell.attr, colours_);
    attr_t a = A_NORMAL;
    if (t.bold) a |= A_BOLD;
    if (t.reverse) a |= A_REVERSE;
    cchar_t cc;
    setcchar(&cc, text, a, pairFor(t.fg, t.bg), nullptr);
    // The bottom-right cell reports an error (the cursor cannot wrap) but
    // is written all the same.
    mvwadd_wch(stdscr, row, col, &cc);
}

void CursesFrontend::present(const Screen& screen) {
    if (suspended_) return;
    select();
    for (int r = 0; r < Screen::Rows; ++r) {
        for (int c = 0; c < Screen::Cols; ++c) {
            const Cell& cell = screen.at(r, c);
            Cell& shown = shown_[static_cast<size_t>(r * Screen::Cols + c)];
            if (!repaint_ && shown == cell) continue;
            drawCell(r, c, cell);
            shown = cell;
        }
    }
    repaint_ = false;

    int shape = screen.cursorShape();
    int level = shape <= 0 ? 0 : shape == 1 ? 1 : 2;
    if (level != cursorLevel_) {
        curs_set(level);
        cursorLevel_ = level;
    }
    leaveok(stdscr, level == 0 ? TRUE : FALSE);
    wmove(stdscr, std::clamp(screen.cursorRow(), 0, Screen::Rows - 1),
          std::clamp(screen.cursorCol(), 0, Screen::Cols - 1));
    wnoutrefresh(stdscr);
    doupdate();

    // A screen with fewer bells than seen before is another screen (or a
    // counter started over): its bells count from zero.
    unsigned bells = screen.bells();
    if (bells < bellsSeen_) bellsSeen_ = 0;
    for (; bellsSeen_ < bells; ++bellsSeen_) beep();
}

int CursesFrontend::nextRaw(int timeoutMs, int& value) {
    select();
    wtimeout(stdscr, timeoutMs);
    wint_t w = 0;
    int r = wget_wch(stdscr, &w);
    value = static_cast<int>(w);
    return r;
}

bool CursesFrontend::keyReady() const {
    if (!pending_.empty()) return true;
    pollfd p{};
    p.fd = fileno(term_->in);
    p.events = POLLIN;
    return p.fd >= 0 && poll(&p, 1, 0) > 0 && (p.revents & POLLIN);
}

bool CursesFrontend::inputGone() {
    pollfd p{};
    p.fd = fileno(term_->in);
    p.events = POLLIN;
    if (p.fd < 0 || poll(&p, 1, 0) < 0) return false;
    if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) return true;
    // Readable and yet nothing read: end of input.  A few in a row make
    // sure it is not a signal that cut the read short.
    if (p.revents & POLLIN) return ++earlyErrors_ >= 3;
    return false;
}

int CursesFrontend::decodeKeyCode(int cursesCode) const {
    for (const auto& [code, k] : extendedKeys_)
        if (code == cursesCode) return k;
    return decodeCursesKey(cursesCode);
}

int CursesFrontend::readEscape() {
    int v = 0;
    int r = nextRaw(kSequenceMs, v);
    if (r == ERR) return key::Esc;
    if (r == KEY_CODE_YES) {
        // Esc, then a key the terminal description knows.
        if (int code = decodeKeyCode(v)) pending_.push_back(code);
        return key::Esc;
    }
    if (v == 27) {
        // Esc pressed twice: the second one starts afresh.
        unget_wch(static_cast<wchar_t>(v));
        return key::Esc;
    }
    if (v != '[' && v != 'O') return 0;  // Alt with a key: not a program key
    std::string seq(1, static_cast<char>(v));
    // CSI: parameters and intermediates, then one final byte.  SS3: one
    // byte.  Anything else inside it makes the sequence unreadable.
    for (int n = 0; n < 16; ++n) {
        r = nextRaw(kSequenceMs, v);
        if (r == ERR) return 0;
        if (r == KEY_CODE_YES) {
            if (int code = decodeKeyCode(v)) pending_.push_back(code);
            return 0;
        }
        if (v < 0x20 || v > 0x7E) return 0;
        seq += static_cast<char>(v);
        bool final = seq[0] == 'O' || (v >= 0x40 && v <= 0x7E);
        // The Linux console's "[[A": the second '[' is not the end.
        if (final && !(seq == "[["))
            return decodeEscapeSequence(seq);
    }
    return 0;
}

int CursesFrontend::readKey(int timeoutMs) {
    if (closed()) return 0;
    if (suspended_) resume();
    if (!pending_.empty()) {
        int k = pending_.front();
        pending_.pop_front();
        return k;
    }
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    for (;;) {
        if (terminationRequested()) return 0;
        int slice = kSliceMs;
        if (timeoutMs >= 0) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            slice = static_cast<int>(std::clamp<long long>(left, 0, kSliceMs));
        }
        const auto started = Clock::now();
        int v = 0;
        int r = nextRaw(slice, v);
        if (r == ERR) {
            if (terminationRequested()) return 0;
            auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started).count();
            if (slice >= 20 && spent < slice / 2 && inputGone()) {
                closed_ = true;
                return 0;
            }
            if (timeoutMs >= 0 && Clock::now() >= deadline) return 0;
            continue;
        }
        earlyErrors_ = 0;
        int code = 0;
        if (r == KEY_CODE_YES) {
            if (v == KEY_RESIZE) {
                // The terminal was resized: draw again what it should show.
                repaint_ = true;
                clearok(curscr, TRUE);
                for (int row = 0; row < Screen::Rows; ++row)
                    for (int col = 0; col < Screen::Cols; ++col)
                        drawCell(row, col, shown_[static_cast<size_t>(row * Screen::Cols + col)]);
                wrefresh(stdscr);
                continue;
            }
            code = decodeKeyCode(v);
        } else if (v == 27) {
            code = readEscape();
        } else {
            code = decodeChar(static_cast<char32_t>(v));
        }
        if (code != 0) return code;
        if (!pending_.empty()) {
            code = pending_.front();
            pending_.pop_front();
            return code;
        }
        if (timeoutMs >= 0 && Clock::now() >= deadline) return 0;
    }
}

void CursesFrontend::suspend() {
    if (suspended_) return;
    select();
    endwin();
    suspended_ = true;
}

void CursesFrontend::resume() {
    if (!suspended_) return;
    select();
    suspended_ = false;
    // Curses takes the terminal back at its next refresh; the other program
    // left the screen in any state, so everything is drawn again.
    repaint_ = true;
    clearok(curscr, TRUE);
    wrefresh(stdscr);
}

std::unique_ptr<CursesFrontend> openTerminalOrExit() {
    std::unique_ptr<CursesFrontend> fe;
    try {
        fe = std::make_unique<CursesFrontend>();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", cp850ToUtf8(exceptionMessage(e)).c_str());
        std::exit(1);
    }
    if (!fe->fits()) {
        int r = fe->rows(), c = fe->cols();
        fe.reset();
        std::fprintf(stderr, "%s (ahora %dx%d)\n", toUtf8(kTerminalTooSmall).c_str(), c, r);
        std::exit(1);
    }
    return fe;
}

}  // namespace qdx
