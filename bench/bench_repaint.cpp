// Bytes and time the terminal front end spends on a repaint.
//
// The front end writes to a temporary file (an xterm-256color terminal of
// 80x25), so every byte it would send is counted.  Two figures matter:
//   - a full repaint of a screen whose every cell changed sends no more than
//     one plain pass over those cells would: each character in UTF-8, the
//     attribute sequence (reset, foreground, background, bold) at each change
//     of attribute along the pass, and one cursor address;
//   - a one-cell change sends under 40 bytes (with the cursor left just
//     after the cell, as typing leaves it).
// A run that breaks either bound is reported as an error.
#include <sys/stat.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <curses.h>

#include "platform/cp850.h"
#include "platform/curses_frontend.h"
#include "platform/screen.h"

namespace {

using qdx::Attr;
using qdx::Screen;

struct Sink {
    std::FILE* out = std::tmpfile();
    std::FILE* in = std::fopen("/dev/null", "r");
    off_t mark = 0;
    ~Sink() {
        if (out) std::fclose(out);
        if (in) std::fclose(in);
    }
    off_t size() const {
        struct stat st {};
        fstat(fileno(out), &st);
        return st.st_size;
    }
    // Bytes written since the last call; the file starts over when large.
    long taken() {
        off_t now = size();
        long n = static_cast<long>(now - mark);
        mark = now;
        if (now > (1 << 24)) {
            if (ftruncate(fileno(out), 0) == 0 && lseek(fileno(out), 0, SEEK_SET) == 0) mark = 0;
        }
        return n;
    }
};

std::unique_ptr<qdx::CursesFrontend> makeFrontend(Sink& sink) {
    setenv("LINES", "25", 1);
    setenv("COLUMNS", "80", 1);
    return std::make_unique<qdx::CursesFrontend>(sink.out, sink.in,
                                                 qdx::CursesFrontend::Options{"xterm-256color", false});
}

// A screen as a form looks: text in runs of a few attributes.  `seed`
// shifts letters and colours so that two seeds differ in every cell.
Screen pattern(int seed) {
    static const Attr attrs[] = {0x1F, 0x1E, 0x70, 0x07, 0x4F, 0x30};
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ\xA4\xA5\xA0\x82\xCD\xBA\xC4\xB3";
    Screen s;
    for (int r = 0; r < Screen::Rows; ++r)
        for (int c = 0; c < Screen::Cols; ++c) {
            int i = r * Screen::Cols + c;
            auto ch = static_cast<std::uint8_t>(letters[(i + seed) % (sizeof letters - 1)]);
            Attr a = attrs[(i / 10 + seed) % (sizeof attrs)];
            s.at(r, c) = qdx::Cell{ch, a};
        }
    s.setCursor(24, 0);
    return s;
}

long len(const char* s) { return s && s != reinterpret_cast<const char*>(-1) ? static_cast<long>(std::strlen(s)) : 0; }

// What a plain writer sends to set an attribute on this terminal.
long attrCost(Attr a, int colours) {
    qdx::TermColour t = qdx::mapAttr(a, colours);
    char sgr0[] = "sgr0", setaf[] = "setaf", setab[] = "setab", bold[] = "bold";
    long n = len(tigetstr(sgr0));
    n += len(tiparm(tigetstr(setaf), t.fg));
    n += len(tiparm(tigetstr(setab), t.bg));
    if (t.bold) n += len(tigetstr(bold));
    return n;
}

long utf8Len(std::uint8_t ch) { return static_cast<long>(qdx::cp850ToUtf8(std::string(1, static_cast<char>(ch))).size()); }

// One pass over the cells that differ between the two screens.
struct OnePass {
    long changed = 0, attrChanges = 0, bytes = 0;
};
OnePass onePass(const Screen& from, const Screen& to, int colours) {
    OnePass p;
    char cup[] = "cup";
    p.bytes = len(tiparm(tigetstr(cup), 0, 0));
    int lastAttr = -1;
    for (int r = 0; r < Screen::Rows; ++r)
        for (int c = 0; c < Screen::Cols; ++c) {
            const qdx::Cell& cell = to.at(r, c);
            if (cell == from.at(r, c)) continue;
            ++p.changed;
            p.bytes += utf8Len(cell.ch);
            if (cell.attr != lastAttr) {
                ++p.attrChanges;
                p.bytes += attrCost(cell.attr, colours);
                lastAttr = cell.attr;
            }
        }
    return p;
}

void BM_FullRepaint(benchmark::State& state) {
    Sink sink;
    auto fe = makeFrontend(sink);
    const Screen a = pattern(0), b = pattern(1);
    const OnePass pass = onePass(a, b, fe->colours());
    fe->present(a);
    sink.taken();
    fe->present(b);
    const long first = sink.taken();

    bool toA = true;
    long total = 0, n = 0;
    for (auto _ : state) {
        fe->present(toA ? a : b);
        toA = !toA;
        total += sink.taken();
        ++n;
    }
    state.counters["bytes_repaint"] = static_cast<double>(first);
    state.counters["bytes_repaint_avg"] = n ? static_cast<double>(total) / static_cast<double>(n) : 0;
    state.counters["one_pass_bytes"] = static_cast<double>(pass.bytes);
    state.counters["changed_cells"] = static_cast<double>(pass.changed);
    state.counters["attr_changes"] = static_cast<double>(pass.attrChanges);
    if (first > pass.bytes)
        state.SkipWithError(("full repaint sent " + std::to_string(first) + " bytes, one pass is " +
                             std::to_string(pass.bytes)).c_str());
}
BENCHMARK(BM_FullRepaint);

// One cell changes colour and letter.  Arg 0: the cursor then stands just
// after it, as when a key is typed into a field.  Arg 1: the cursor stays at
// the bottom-left corner, so each update also carries it there and back.
void BM_OneCellChange(benchmark::State& state) {
    const bool farCursor = state.range(0) != 0;
    Sink sink;
    auto fe = makeFrontend(sink);
    Screen s = pattern(0);
    if (!farCursor) s.setCursor(12, 41);
    fe->present(s);
    sink.taken();
    const qdx::Cell before = s.at(12, 40);
    const qdx::Cell after{0xA5, 0x4E};  // Ñ in yellow on red
    long worst = 0, total = 0, n = 0;
    bool flip = true;
    for (auto _ : state) {
        s.at(12, 40) = flip ? after : before;
        flip = !flip;
        fe->present(s);
        long b = sink.taken();
        worst = std::max(worst, b);
        total += b;
        ++n;
    }
    state.counters["bytes_one_cell_max"] = static_cast<double>(worst);
    state.counters["bytes_one_cell_avg"] = n ? static_cast<double>(total) / static_cast<double>(n) : 0;
    if (!farCursor && worst >= 40)
        state.SkipWithError(("one-cell change sent " + std::to_string(worst) + " bytes").c_str());
}
BENCHMARK(BM_OneCellChange)->ArgName("far_cursor")->Arg(0)->Arg(1);

}  // namespace
