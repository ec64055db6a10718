// The text editor: word wrap with soft and hard line breaks kept apart, and
// the view-only session over a rectangle of the screen.
#include "platform/editor.h"

#include <gtest/gtest.h>

#include "platform/console.h"
#include "platform/frontend.h"
#include "platform/headless.h"

namespace {

using namespace qdx;

struct EditorBench {
    HeadlessFrontend fe;
    Console c;
    explicit EditorBench(std::vector<int> keys) : fe(std::move(keys)), c(fe) {}
};

std::vector<std::string> texts(const EditorText& t) {
    std::vector<std::string> out;
    for (const auto& l : t.lines()) out.push_back(l.text + (l.hard ? "|" : ""));
    return out;
}

TEST(EditorText, WrapsAtTheWidthKeepingEveryByte) {
    struct Case {
        const char* bytes;
        int width;
        std::vector<std::string> lines;  // "|" marks a hard break
    };
    const Case cases[] = {
        {"uno dos tres", 7, {"uno dos ", "tres"}},
        {"uno dos tres", 8, {"uno dos ", "tres"}},
        {"abcdefghij xy", 4, {"abcd", "efgh", "ij ", "xy"}},  // a word longer than the width is cut
        {"ab   \r\ncd", 2, {"ab   |", "cd"}},             // trailing blanks stay on their line
        {"a\r\n\r\nb\nc\rd", 10, {"a|", "|", "b|", "c|", "d"}},
        {"fin\r\n", 10, {"fin|", ""}},
        {"x\ty\x1A basura", 10, {"x       y"}},
        {"", 10, {""}},
    };
    for (const auto& k : cases) {
        const auto t = EditorText::fromBytes(k.bytes, k.width);
        EXPECT_EQ(texts(t), k.lines) << k.bytes << " @" << k.width;
        for (const auto& l : t.lines()) {
            auto shown = l.text;
            while (!shown.empty() && shown.back() == ' ') shown.pop_back();
            EXPECT_LE(static_cast<int>(shown.size()), k.width) << k.bytes;
        }
    }
}

TEST(EditorText, SoftBreaksJoinOrBecomeHard) {
    const std::string bytes = "primera linea larga\r\nsegunda";
    auto t = EditorText::fromBytes(bytes, 8);
    EXPECT_EQ(t.toBytes(), bytes);
    EXPECT_EQ(t.toBytes(true), "primera \r\nlinea \r\nlarga\r\nsegunda");
    t.wrap(40);  // wrapped again at another width: the same text
    EXPECT_EQ(texts(t), (std::vector<std::string>{"primera linea larga|", "segunda"}));
    EXPECT_EQ(t.toBytes(), bytes);
}

TEST(Editor, ViewShowsTheRectangleAndScrollsUntilEsc) {
    std::string bytes;
    for (int i = 1; i <= 30; ++i) bytes += "linea " + std::to_string(i) + "\r\n";
    // Down twice, PgDn (a window of 4), End, PgUp, then Esc.
    EditorBench b({key::Down, key::Down, key::PgDn, key::End, key::PgUp, key::Esc});
    b.c.screen.write(3, 0, "fuera del marco");
    std::vector<int> tops;
    b.fe.onWait([&](HeadlessFrontend& fe) { tops.push_back(std::stoi(fe.line(5).substr(16, 3))); });
    EXPECT_EQ(viewText(b.c, bytes, {5, 10, 8, 20}), key::Esc);
    // The text's 31 lines (the last one empty) end the last window at 31.
    EXPECT_EQ(tops, (std::vector<int>{1, 2, 3, 7, 28, 24}));
    EXPECT_EQ(b.fe.line(5).substr(8, 15), "  linea 24     ");
    EXPECT_EQ(b.fe.line(8).substr(10, 11), "linea 27   ");
    EXPECT_EQ(b.fe.line(3).substr(0, 15), "fuera del marco");
}

TEST(Editor, AViewChangesNothingAndEscDoesNothingWhileEditing) {
    auto text = EditorText::fromBytes("hola\r\nmundo", 20);
    const auto before = text.toBytes();
    {
        EditorBench b({key::Down, key::Esc});
        EXPECT_EQ(Editor(b.c, text, {1, 1, 5, 8}, EditorMode::View).run(), key::Esc);
        EXPECT_EQ(text.toBytes(), before);
        EXPECT_EQ(text.width(), 20);
    }
    EditorBench b({key::CtrlW});
    EXPECT_EQ(Editor(b.c, text, {1, 1, 5, 4}, EditorMode::View).run(), key::CtrlW);
    EXPECT_EQ(text.width(), 20);  // a view never touches the caller's text

    // Editing: Esc is no way out (a key pressed by habit loses nothing),
    // and what was typed reaches the caller only through Ctrl+W.
    {
        EditorBench e({'x', key::Esc});
        EXPECT_THROW(Editor(e.c, text, {1, 1, 5, 8}, EditorMode::Edit).run(), InputClosed);
        EXPECT_EQ(text.toBytes(), before);
    }
    EditorBench e({'x', key::Esc, key::CtrlW});
    EXPECT_EQ(Editor(e.c, text, {1, 1, 5, 8}, EditorMode::Edit).run(), key::CtrlW);
    EXPECT_EQ(text.toBytes(), "xhola\r\nmundo");
}

// Each editing key on a text in a rectangle of 10 columns: the lines as
// wrapped after it (a "|" for a hard break) and the cursor (line, column).
TEST(Editor, EditingKeys) {
    struct Caso {
        const char* nombre;
        const char* bytes;
        std::vector<int> teclas;
        const char* lineas;
        int linea, col;
    } casos[] = {
        {"typing wraps the word", "", {'a', 'b', 'c', ' ', 'd', 'e', 'f', 'g', 'h', ' ', 'i', 'j', 'k'},
         "abc defgh /ijk", 1, 3},
        {"enter breaks hard", "abcdef", {key::Right, key::Right, key::Enter}, "ab|/cdef", 1, 0},
        {"backspace at a line start joins", "ab\r\ncd", {key::Down, key::Backspace}, "abcd", 0, 2},
        {"del at a line end joins", "ab\r\ncd", {key::End, key::Del}, "abcd", 0, 2},
        {"ctrl+t deletes the word and its blanks", "uno dos tres", {key::Right, key::Right, key::Right, key::Right,
                                                                     key::CtrlT}, "uno tres", 0, 4},
        {"ctrl+y deletes the line on screen", "uno\r\ndos\r\ntres", {key::Down, key::CtrlY}, "uno|/tres", 1, 0},
        {"ctrl+y keeps the paragraph's hard break", "aaaa bbbb cccc\r\nzz", {key::Down, key::CtrlY},
         "aaaa bbbb |/zz", 1, 0},
        {"ctrl+end goes to the text's end", "uno\r\ndos", {key::CtrlEnd}, "uno|/dos", 1, 3},
        {"ctrl+pgup", "uno\r\ndos", {key::Down, key::End, key::CtrlPgUp}, "uno|/dos", 0, 0},
        {"right past a line's end goes down", "ab\r\ncd", {key::End, key::Right}, "ab|/cd", 1, 0},
        {"ctrl+b wraps again", "uno dos", {key::CtrlB}, "uno dos", 0, 0},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        auto text = EditorText::fromBytes(c.bytes, 10);
        std::vector<int> teclas = c.teclas;
        teclas.push_back(key::CtrlW);
        EditorBench b(teclas);
        Editor ed(b.c, text, {1, 1, 5, 10}, EditorMode::Edit);
        EXPECT_EQ(ed.run(), key::CtrlW);
        std::string lineas;
        for (const auto& l : text.lines()) {
            if (!lineas.empty()) lineas += "/";
            lineas += l.text + (l.hard ? "|" : "");
        }
        EXPECT_EQ(lineas, c.lineas);
        EXPECT_EQ(ed.line(), c.linea);
        EXPECT_EQ(ed.column(), c.col);
    }
}

}  // namespace
