#include "platform/editor.h"

#include <algorithm>

#include "platform/console.h"

namespace qdx {

EditorText EditorText::fromBytes(std::string_view bytes, int width) {
    EditorText t;
    t.lines_.clear();
    std::string cur;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char ch = bytes[i];
        if (ch == '\x1A') break;
        if (ch == '\r' || ch == '\n') {
            if (ch == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
            t.lines_.push_back({std::move(cur), true});
            cur.clear();
        } else if (ch == '\t') {
            cur.append(8 - cur.size() % 8, ' ');
        } else {
            cur += ch;
        }
    }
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
        if (!lines_[i].hard && !last) continue;
        // Break the paragraph into lines of at most `w` shown bytes.
        std::size_t pos = 0;
        while (para.size() - pos > w) {
            std::size_t cut = pos + w;
            if (para[cut] != ' ' && para[cut - 1] != ' ') {
                // The width falls inside a word: break after the last blank
                // of the line, or cut the word when it fills the whole line.
                const auto blank = para.rfind(' ', cut - 1);
                if (blank != std::string::npos && blank >= pos) cut = blank + 1;
            }
            while (cut < para.size() && para[cut] == ' ') ++cut;
            if (cut >= para.size()) break;  // only blanks left: they stay on this line
            out.push_back({para.substr(pos, cut - pos), false});
            pos = cut;
        }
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
        if (lines_[i].hard || (softAsHard && !last)) out += "\r\n";
    }
    return out;
}

Editor::Editor(Console& console, EditorText& text, EditorRect rect, EditorMode mode)
    : c_(console), caller_(text), work_(text), rect_(rect), mode_(mode) {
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
        std::string shown = i < lines.size() ? lines[i].text.substr(0, w) : std::string();
        shown.resize(w, ' ');
        s.write(rect_.top + r, rect_.left, shown, s.colours.standard);
    }
    if (mode_ == EditorMode::View) {
        s.setCursor(rect_.top, rect_.left);
    } else {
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

int Editor::run() {
    const int shape = c_.screen.cursorShape();
    // View mode shows no cursor: there is nothing to place.
    if (mode_ == EditorMode::View) c_.screen.setCursorShape(0);
    int k = 0;
    for (;;) {
        draw();
        k = c_.keyboard.wait();
        if (k == key::Esc || k == key::CtrlW) break;
        // Editing keys join here; until then an editing session moves
        // through the text as a view does.
        viewKey(k);
    }
    c_.screen.setCursorShape(shape);
    if (mode_ == EditorMode::Edit && k == key::CtrlW) caller_ = work_;
    return k;
}

int viewText(Console& console, std::string_view bytes, EditorRect rect) {
    EditorText text = EditorText::fromBytes(bytes, rect.width());
    return Editor(console, text, rect, EditorMode::View).run();
}

}  // namespace qdx
