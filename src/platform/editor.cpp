/*
 * A text editor that keeps a text as wrapped lines, each ending in a hard or soft break, and edits
 * it through paragraphs. fromBytes splits file bytes into hard-broken lines and wrap joins each
 * paragraph's lines and breaks them again at the width. Editor::run loops draw, key and handler.
 * Movement keys change only the cursor, but every change to the text goes through aParrafos, an
 * edit of one paragraph string, and deParrafos, which wraps again and finds the cursor anew. run
 * copies work_ back to the caller's text only when an editing session ends with Ctrl+W.
 */
#include "platform/editor.h"

#include <algorithm>

#include "platform/console.h"

namespace qdx {

EditorText EditorText::fromBytes(std::string_view bytes, int width) {
    EditorText t;
    // A default EditorText already holds one empty line, which would otherwise come before the
    // file's first line.
    t.lines_.clear();
    std::string cur;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char ch = bytes[i];
        if (ch == '\x1A') break;
        if (ch == '\r' || ch == '\n') {
            // CR LF counts as one break, so "A\r\nB" gives two lines, not three.
            if (ch == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
            t.lines_.push_back({std::move(cur), true});
            cur.clear();
        } else if (ch == '\t') {
            // Tab stops count from the start of the unwrapped line: after 3 bytes a tab adds 5
            // blanks, reaching column 8.
            cur.append(8 - cur.size() % 8, ' ');
        } else {
            cur += ch;
        }
    }
    // The text after the last line end becomes the last line, with no hard break. "A\r\n" gives
    // "A" (hard) and "" (not hard), so toBytes writes back "A\r\n" exactly.
    t.lines_.push_back({std::move(cur), false});
    t.wrap(width);
    return t;
}

void EditorText::wrap(int width) {
    width_ = std::max(width, 1);
    const auto w = static_cast<std::size_t>(width_);
    std::vector<EditorLine> out;
    std::string para;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        para += lines_[i].text;
        const bool last = i + 1 == lines_.size();
        // Soft lines are only gathered here; a paragraph is broken once its hard line or the
        // text's last line is reached.
        if (!lines_[i].hard && !last) continue;
        // Break the paragraph into lines of at most `w` shown bytes.
        std::size_t pos = 0;
        while (para.size() - pos > w) {
            std::size_t cut = pos + w;
            // For example, at width 10 "hello world again" cuts at 10 inside "world". The last
            // blank before it is at 5, so the line is "hello ". Next the line "world " is cut at
            // 12, and "again" is left.
            if (para[cut] != ' ' && para[cut - 1] != ' ') {
                // The width falls inside a word: break after the last blank
                // of the line, or cut the word when it fills the whole line.
                const auto blank = para.rfind(' ', cut - 1);
                // The rule `blank >= pos` keeps the break inside the current line. A word longer
                // than the width finds no blank there and is cut at `w`.
                if (blank != std::string::npos && blank >= pos) cut = blank + 1;
            }
            while (cut < para.size() && para[cut] == ' ') ++cut;
            if (cut >= para.size()) break;  // only blanks left: they stay on this line
            out.push_back({para.substr(pos, cut - pos), false});
            pos = cut;
        }
        // The remainder takes the paragraph's own break, so the number of hard breaks never
        // changes.
        out.push_back({para.substr(pos), lines_[i].hard});
        para.clear();
    }
    lines_ = std::move(out);
}

std::string EditorText::toBytes(bool softAsHard) const {
    std::string out;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        out += lines_[i].text;
        const bool last = i + 1 == lines_.size();
        // With softAsHard every line but the last ends in CR LF, the text as shown on screen.
        if (lines_[i].hard || (softAsHard && !last)) out += "\r\n";
    }
    return out;
}

Editor::Editor(Console& console, EditorText& text, EditorRect rect, EditorMode mode)
    : c_(console), caller_(text), work_(text), rect_(rect), mode_(mode) {
    // work_ is a copy, so edits leave the caller's text as it was until run copies it back.
    work_.wrap(rect_.width());
}

int Editor::lastTop() const {
    return std::max(0, static_cast<int>(work_.lines().size()) - rect_.height());
}

void Editor::scrollTo(int top) { top_ = std::clamp(top, 0, lastTop()); }

void Editor::draw() {
    auto& s = c_.screen;
    const auto& lines = work_.lines();
    const auto w = static_cast<std::size_t>(rect_.width());
    for (int r = 0; r < rect_.height(); ++r) {
        const auto i = static_cast<std::size_t>(top_ + r);
        // Blanks past the width at the end of a wrapped line are not drawn.
        std::string shown = i < lines.size() ? lines[i].text.substr(0, w) : std::string();
        shown.resize(w, ' ');
        s.write(rect_.top + r, rect_.left, shown, s.colours.standard);
    }
    if (mode_ == EditorMode::View) {
        s.setCursor(rect_.top, rect_.left);
    } else {
        // The column is clamped because the cursor may stand after trailing blanks that lie past
        // the width.
        s.setCursor(rect_.top + line_ - top_, rect_.left + std::min(col_, rect_.width() - 1));
    }
    s.touch();
}

bool Editor::viewKey(int k) {
    switch (k) {
        case key::Up: scrollTo(top_ - 1); return true;
        case key::Down: scrollTo(top_ + 1); return true;
        case key::PgUp: scrollTo(top_ - rect_.height()); return true;
        case key::PgDn: scrollTo(top_ + rect_.height()); return true;
        case key::Home: scrollTo(0); return true;
        case key::End: scrollTo(lastTop()); return true;
        default: return false;
    }
}

namespace {

// The text as paragraphs (the lines up to each hard break joined), with the
// cursor's line and column turned into a paragraph and an offset in it.
struct Parrafos {
    // One string per paragraph, each the concatenation of its lines.
    std::vector<std::string> texto;
    // p is the index of the cursor's paragraph and off the cursor's byte offset within it.
    std::size_t p = 0;
    std::size_t off = 0;
};

Parrafos aParrafos(const EditorText& t, int linea, int col) {
    Parrafos r;
    r.texto.emplace_back();
    const auto& ls = t.lines();
    for (std::size_t i = 0; i < ls.size(); ++i) {
        if (static_cast<int>(i) == linea) {
            r.p = r.texto.size() - 1;
            // The offset is the bytes of the paragraph's earlier lines plus the column, clamped to
            // the line's length.
            r.off = r.texto.back().size() + std::min<std::size_t>(static_cast<std::size_t>(std::max(col, 0)),
                                                                 ls[i].text.size());
        }
        r.texto.back() += ls[i].text;
        // A new paragraph starts after each hard break except on the last line, so the count of
        // paragraphs equals the hard breaks plus one.
        if (ls[i].hard && i + 1 < ls.size()) r.texto.emplace_back();
    }
    return r;
}

// The paragraphs back into the text, wrapped; answers the cursor's line
// and column for the paragraph and offset (at the end of a soft line the
// cursor goes to the start of the next one).
void deParrafos(EditorText& t, const Parrafos& r, int width, int& linea, int& col) {
    auto& ls = t.lines();
    ls.clear();
    // Every paragraph but the last gets a hard break, so the last line never ends in one.
    for (std::size_t i = 0; i < r.texto.size(); ++i) ls.push_back({r.texto[i], i + 1 < r.texto.size()});
    t.wrap(width);
    std::size_t i = 0;
    // Skips the lines of earlier paragraphs by counting their hard breaks.
    for (std::size_t p = 0; p < r.p && i < ls.size(); ++i)
        if (ls[i].hard) ++p;
    std::size_t cum = 0;
    for (; i < ls.size(); ++i) {
        const std::size_t len = ls[i].text.size();
        const bool ultima = ls[i].hard || i + 1 == ls.size();
        // An offset equal to the end of a soft line does not match, so it falls to the next line
        // at column 0. The paragraph's last line takes any offset left.
        if (r.off < cum + len || ultima) {
            linea = static_cast<int>(i);
            col = static_cast<int>(std::min(r.off - std::min(r.off, cum), len));
            return;
        }
        cum += len;
    }
    linea = static_cast<int>(ls.size()) - 1;
    col = 0;
}

bool imprimible(int k) { return k >= 32 && k <= 255 && k != 127; }

}  // namespace

void Editor::keepVisible() {
    const int n = static_cast<int>(work_.lines().size());
    // The text is never empty, so n - 1 is at least 0. After Up or Down the column is clamped here
    // to the new line's length.
    line_ = std::clamp(line_, 0, n - 1);
    col_ = std::clamp(col_, 0, static_cast<int>(work_.lines()[static_cast<std::size_t>(line_)].text.size()));
    if (line_ < top_) top_ = line_;
    if (line_ >= top_ + rect_.height()) top_ = line_ - rect_.height() + 1;
}

bool Editor::editKey(int k) {
    auto& ls = work_.lines();
    const int n = static_cast<int>(ls.size());
    auto largo = [&](int l) { return static_cast<int>(ls[static_cast<std::size_t>(l)].text.size()); };
    // Movement.
    switch (k) {
        case key::Left:
            if (col_ > 0) --col_;
            else if (line_ > 0) col_ = largo(--line_);
            return true;
        case key::Right:
            if (col_ < largo(line_)) ++col_;
            else if (line_ + 1 < n) ++line_, col_ = 0;
            return true;
        case key::Up:
            if (line_ > 0) --line_;
            return true;
        case key::Down:
            if (line_ + 1 < n) ++line_;
            return true;
        case key::Home: col_ = 0; return true;
        case key::End: col_ = largo(line_); return true;
        case key::CtrlHome:
        case key::CtrlPgUp: line_ = 0, col_ = 0; return true;
        case key::CtrlEnd:
        case key::CtrlPgDn: line_ = n - 1, col_ = largo(n - 1); return true;
        case key::PgUp:
            line_ = std::max(0, line_ - rect_.height());
            top_ = std::max(0, top_ - rect_.height());
            return true;
        case key::PgDn:
            line_ = std::min(n - 1, line_ + rect_.height());
            top_ = std::min(lastTop(), top_ + rect_.height());
            return true;
        case key::CtrlB: {
            Parrafos r = aParrafos(work_, line_, col_);
            deParrafos(work_, r, rect_.width(), line_, col_);
            return true;
        }
        case key::CtrlY: {
            // The line on screen goes; a hard break it ended stays with the
            // line before it in the same paragraph.
            const auto i = static_cast<std::size_t>(line_);
            const bool hard = ls[i].hard;
            // When the deleted line ends a paragraph, the soft line before it takes its hard
            // break, so the two paragraphs stay apart.
            if (i > 0 && !ls[i - 1].hard && hard) ls[i - 1].hard = true;
            ls.erase(ls.begin() + static_cast<long>(i));
            if (ls.empty()) ls.push_back({});
            // A deleted last line could leave a hard break at the end; the last line must end the
            // text.
            ls.back().hard = false;
            work_.wrap(rect_.width());
            col_ = 0;
            return true;
        }
        default: break;
    }
    Parrafos r = aParrafos(work_, line_, col_);
    std::string& t = r.texto[r.p];
    auto juntaSiguiente = [&] {
        if (r.p + 1 >= r.texto.size()) return;
        t += r.texto[r.p + 1];
        r.texto.erase(r.texto.begin() + static_cast<long>(r.p) + 1);
    };
    if (imprimible(k)) {
        t.insert(r.off, 1, static_cast<char>(k));
        ++r.off;
    } else if (k == key::Enter) {
        // Enter splits the paragraph at the offset, and the cursor goes to the start of the new
        // paragraph.
        r.texto.insert(r.texto.begin() + static_cast<long>(r.p) + 1, t.substr(r.off));
        r.texto[r.p].resize(r.off);
        ++r.p;
        r.off = 0;
    } else if (k == key::Backspace) {
        if (r.off > 0) {
            t.erase(--r.off, 1);
        } else if (r.p > 0) {
            --r.p;
            r.off = r.texto[r.p].size();
            r.texto[r.p] += r.texto[r.p + 1];
            r.texto.erase(r.texto.begin() + static_cast<long>(r.p) + 1);
        }
    } else if (k == key::Del) {
        if (r.off < t.size()) t.erase(r.off, 1);
        else juntaSiguiente();
    } else if (k == key::CtrlT) {
        if (r.off < t.size()) {
            std::size_t e = r.off;
            while (e < t.size() && t[e] != ' ') ++e;
            while (e < t.size() && t[e] == ' ') ++e;
            t.erase(r.off, e - r.off);
        } else {
            juntaSiguiente();
        }
    } else {
        // Keys that are not handled, Esc in editing among them, change nothing.
        return false;
    }
    deParrafos(work_, r, rect_.width(), line_, col_);
    return true;
}

int Editor::run() {
    // The shape is restored on leaving, because view mode hides the cursor.
    const int shape = c_.screen.cursorShape();
    // View mode shows no cursor: there is nothing to place.
    if (mode_ == EditorMode::View) c_.screen.setCursorShape(0);
    int k = 0;
    for (;;) {
        draw();
        k = c_.keyboard.wait();
        if (k == key::CtrlW || (k == key::Esc && mode_ == EditorMode::View)) break;
        if (mode_ == EditorMode::Edit) {
            editKey(k);
            keepVisible();
        } else {
            viewKey(k);
        }
    }
    c_.screen.setCursorShape(shape);
    // Only Ctrl+W in editing commits; Esc never reaches here in edit mode, since it does not end
    // the loop there.
    if (mode_ == EditorMode::Edit && k == key::CtrlW) caller_ = work_;
    return k;
}

int viewText(Console& console, std::string_view bytes, EditorRect rect) {
    EditorText text = EditorText::fromBytes(bytes, rect.width());
    return Editor(console, text, rect, EditorMode::View).run();
}

}  // namespace qdx
