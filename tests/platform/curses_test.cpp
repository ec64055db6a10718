// The terminal front end: key decoding and colour mapping alone, the front
// end on plain streams (bytes it sends, keys it decodes from raw input), and
// the real thing inside tmux.
#include "platform/curses_frontend.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/cp850.h"
#include "platform/keyboard.h"

#include "support/commands.h"

namespace {

using qdxtest::lines;
using qdxtest::run;
using qdxtest::shellQuote;
using qdxtest::waitFor;

using qdx::CursesFrontend;
using qdx::Screen;
namespace key = qdx::key;

// ---------------------------------------------------------------- decoding

TEST(KeyDecoding, EscapeSequences) {
    // Each row pairs the bytes after ESC with the code decodeEscapeSequence must return, and 0
    // means the sequence is dropped. "[1;1A" carries modifier 1 and still counts as Up, while
    // "[1;5A" and "[1;2D" carry real modifiers and give 0. So do a lone "[" and the empty string.
    const struct {
        const char* afterEsc;
        int code;
    } cases[] = {
        {"[A", key::Up},     {"[B", key::Down},   {"[C", key::Right},  {"[D", key::Left},
        {"OA", key::Up},     {"OD", key::Left},   {"[H", key::Home},   {"OF", key::End},
        {"[1~", key::Home},  {"[4~", key::End},   {"[2~", key::Ins},   {"[3~", key::Del},
        {"[5~", key::PgUp},  {"[6~", key::PgDn},  {"OM", key::Enter},  {"[1;1A", key::Up},
        // Modified or unknown keys are not the program's: ignored.
        {"[1;5A", 0},        {"[1;2D", 0},        {"[15~", 0},         {"[99~", 0},
        {"OP", 0},           {"[", 0},            {"", 0},             {"[200~", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(qdx::decodeEscapeSequence(c.afterEsc), c.code) << "ESC " << c.afterEsc;
}

// Printable ASCII passes through unchanged, and both CR and LF give 13. DEL and 8 both give
// Backspace. Control codes 3, 19 and 22 stay as they are, but 23 becomes key::CtrlW. Letters come
// back as their CP850 byte (ñ is 0xA4, é is 0x82). Characters with no CP850 byte, and 0 itself,
// give 0.
TEST(KeyDecoding, Characters) {
    const struct {
        char32_t ch;
        int code;
    } cases[] = {
        {U'a', 'a'},   {U'Z', 'Z'},       {U' ', ' '},       {U'~', '~'},
        {U'\r', 13},   {U'\n', 13},       {0x7F, key::Backspace}, {8, key::Backspace},
        {3, 3},        {19, 19},          {22, 22},          {23, key::CtrlW},
        {U'ñ', 0xA4},  {U'Ñ', 0xA5},      {U'á', 0xA0},      {U'é', 0x82},
        {U'€', 0},     {U'中', 0},        {0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(qdx::decodeChar(c.ch), c.code) << "U+" << std::hex << static_cast<unsigned>(c.ch);
}

// The attribute's low nibble is the foreground, its high nibble the background, and 8 in a nibble
// marks bright. Tracing 0x1E with 256 colours: the background of 1 maps to curses blue 4, and the
// foreground 0xE is bright 6, giving yellow 3 plus 8, which is 11. With only 8 colours the
// brightness moves to the third field instead. With no colours, a light background such as 0x70
// sets the fourth field, reverse video.
TEST(ColourMapping, PcAttributesToTerminalColours) {
    // curses numbers: black 0, red 1, green 2, yellow 3, blue 4, magenta 5,
    // cyan 6, white 7; +8 bright.
    const struct {
        qdx::Attr attr;
        int colours;
        qdx::TermColour want;
    } cases[] = {
        {0x07, 256, {7, 0, false, false}},
        {0x1E, 256, {11, 4, false, false}},   // bright yellow on blue
        {0x1E, 8, {3, 4, true, false}},       // bright as bold
        {0x4F, 16, {15, 1, false, false}},    // bright white on red
        {0x31, 8, {4, 6, false, false}},      // blue on cyan
        {0xF0, 256, {0, 15, false, false}},   // black on bright white
        {0xF0, 8, {0, 7, false, false}},      // bright background dropped
        {0x70, 0, {7, 0, false, true}},       // no colours: reverse video
        {0x0F, 0, {7, 0, true, false}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(qdx::mapAttr(c.attr, c.colours), c.want)
            << "attr " << std::hex << int(c.attr) << " colours " << std::dec << c.colours;
}

// ------------------------------------------------- front end on streams

// The front end writing to a temporary file and reading from a pipe.
class StreamFrontend : public ::testing::Test {
protected:
    void SetUp() override {
        // Not a terminal: curses takes the size from these.
        setenv("LINES", "25", 1);
        setenv("COLUMNS", "80", 1);
        // Terminal output goes to a temporary file rather than a terminal, so sent() can read it
        // back by offset.
        out_ = std::tmpfile();
        ASSERT_NE(out_, nullptr);
        // The read end of the pipe becomes the front end's input; the write end stays here so
        // type() can feed raw bytes and a test can close it to make the terminal go away.
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        in_ = fdopen(fds[0], "r");
        writeFd_ = fds[1];
        fe_ = std::make_unique<CursesFrontend>(out_, in_, CursesFrontend::Options{"xterm-256color", false});
        // Resetting taken_ and draining once makes each test see only the bytes its own present()
        // calls produce, not the start-up output.
        taken_ = 0;
        sent();  // whatever starting the terminal wrote
    }
    // fe_ is reset before the streams it was built on are closed. writeFd_ is checked because some
    // tests close it themselves and set it to -1.
    void TearDown() override {
        fe_.reset();
        unsetenv("LINES");
        unsetenv("COLUMNS");
        if (writeFd_ >= 0) close(writeFd_);
        if (in_) std::fclose(in_);
        if (out_) std::fclose(out_);
    }
    // Bytes sent to the terminal since the last call.
    std::string sent() {
        std::fflush(out_);
        int fd = fileno(out_);
        struct stat st {};
        fstat(fd, &st);
        std::string s(static_cast<size_t>(st.st_size) - taken_, '\0');
        if (!s.empty()) {
            ssize_t n = pread(fd, s.data(), s.size(), static_cast<off_t>(taken_));
            s.resize(n > 0 ? static_cast<size_t>(n) : 0);
        }
        taken_ = static_cast<size_t>(st.st_size);
        return s;
    }
    void type(const std::string& bytes) {
        ASSERT_EQ(write(writeFd_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    // Every key the front end decodes until it has nothing more.
    std::vector<int> keys() {
        std::vector<int> got;
        for (int k; (k = fe_->readKey(150)) != 0 && got.size() < 64;) got.push_back(k);
        return got;
    }

    std::FILE* out_ = nullptr;
    std::FILE* in_ = nullptr;
    int writeFd_ = -1;
    size_t taken_ = 0;
    std::unique_ptr<CursesFrontend> fe_;
};

// The first present must send the double top-left corner (U+2554) and the CP850 letters re-encoded
// as UTF-8. An unchanged second present may send only a few bytes. Changing a single cell must
// cost well under 40 bytes.
TEST_F(StreamFrontend, SendsOnlyWhatChanged) {
    ASSERT_TRUE(fe_->fits());
    Screen s;
    s.frame(0, 0, 24, 79, qdx::kFrameDouble);
    s.write(5, 10, "\xA4\xA5\xA0\x82", 0x1E);  // ñÑáé
    fe_->present(s);
    std::string first = sent();
    EXPECT_NE(first.find("\xE2\x95\x94"), std::string::npos) << "top-left double corner";
    EXPECT_NE(first.find("\xC3\xB1\xC3\x91\xC3\xA1\xC3\xA9"), std::string::npos) << "ñÑáé in UTF-8";

    fe_->present(s);
    EXPECT_LE(sent().size(), 12u) << "nothing changed: at most a cursor move";

    s.write(12, 40, "Q");
    fe_->present(s);
    std::string one = sent();
    EXPECT_NE(one.find('Q'), std::string::npos);
    EXPECT_LT(one.size(), 40u);
}

// Each case presents once and looks for its xterm sequence, so a change of cursor shape alone must
// produce output. Shapes 2 and 3 expect the same very-visible sequence. The second 0 checks that
// the cursor is hidden again after being shown.
TEST_F(StreamFrontend, CursorShape) {
    // xterm: hidden, normal, very visible.
    const struct {
        int shape;
        const char* sequence;
    } cases[] = {
        {0, "\x1b[?25l"}, {1, "\x1b[?25h"}, {3, "\x1b[?12;25h"}, {0, "\x1b[?25l"}, {2, "\x1b[?12;25h"},
    };
    Screen s;
    for (const auto& c : cases) {
        s.setCursorShape(c.shape);
        fe_->present(s);
        std::string out = sent();
        EXPECT_NE(out.find(c.sequence), std::string::npos) << "shape " << c.shape << ": " << ::testing::PrintToString(out);
    }
}

// The seven bytes hold A, five control bytes and Z. Each control byte must show as one blank,
// giving "A     Z" with five spaces, and no BEL may leak out.
TEST_F(StreamFrontend, ControlBytesNeverReachTheTerminalAsControls) {
    Screen s;
    s.write(3, 3, std::string("A\x07\x1B\x0D\x0A\x08Z", 7));
    fe_->present(s);
    std::string out = sent();
    EXPECT_EQ(out.find('\x07'), std::string::npos);
    EXPECT_NE(out.find("A     Z"), std::string::npos) << out;
}

// Two bell() calls give two BELs on the next present. Presenting the same Screen again gives none,
// so pending bells are cleared once they have been sent.
TEST_F(StreamFrontend, EachBellSoundsOnce) {
    Screen s;
    fe_->present(s);
    sent();
    s.bell();
    s.bell();
    fe_->present(s);
    std::string out = sent();
    EXPECT_EQ(std::count(out.begin(), out.end(), '\x07'), 2);
    fe_->present(s);
    out = sent();
    EXPECT_EQ(std::count(out.begin(), out.end(), '\x07'), 0);
}

// After suspend and resume, present must resend the whole unchanged screen rather than only the
// differences. The check allows all but one cell.
TEST_F(StreamFrontend, ResumeRepaintsEverything) {
    Screen s;
    for (int r = 0; r < Screen::Rows; ++r) s.write(r, 0, std::string(Screen::Cols, 'X'));
    fe_->present(s);
    sent();
    fe_->suspend();
    fe_->resume();
    fe_->present(s);
    std::string out = sent();
    EXPECT_GE(std::count(out.begin(), out.end(), 'X'), Screen::Rows * Screen::Cols - 1);
}

// Each case is typed and then fully drained by keys(), so a byte left behind would spoil the next
// case. The literal is split after "\xAC" because 'b' is a hex digit and would otherwise join that
// escape. A lone ESC is reported as Esc once the wait ends, and "ESC ESC [A" gives Esc then Up.
TEST_F(StreamFrontend, DecodesRawInput) {
    const struct {
        std::string bytes;
        std::vector<int> codes;
    } cases[] = {
        // Sequences of the terminal description and ones it lacks.
        {"\x1bOA\x1b[A\x1b[B\x1bOC\x1b[D", {key::Up, key::Up, key::Down, key::Right, key::Left}},
        {"\x1b[1~\x1b[4~\x1bOH\x1bOF", {key::Home, key::End, key::Home, key::End}},
        {"\x1b[5~\x1b[6~\x1b[2~\x1b[3~", {key::PgUp, key::PgDn, key::Ins, key::Del}},
        // Ctrl with Home, End, PgUp and PgDn (the editor's moves to the
        // start and end of the text), which the terminal description names
        // as extended keys of its own.
        {"\x1b[1;5H\x1b[1;5F\x1b[5;5~\x1b[6;5~", {key::CtrlHome, key::CtrlEnd, key::CtrlPgUp, key::CtrlPgDn}},
        {"\r\n\x7f\x08", {key::Enter, key::Enter, key::Backspace, key::Backspace}},
        // Control keys arrive as their codes.
        {"\x03\x13\x16\x17", {3, 19, 22, 23}},
        // UTF-8 letters as CP850; a character CP850 lacks is dropped.
        {"a\xC3\xB1\xC3\x91\xE2\x82\xAC" "b", {'a', 0xA4, 0xA5, 'b'}},
        // Unreadable sequences vanish without taking the next key along.
        {"\x1b[99~x\x1b[1;5Ay\x1b[15~z", {'x', 'y', 'z'}},
        {"\x1bq" "w", {'w'}},  // Alt+q is no program key
        {"\x1b", {key::Esc}},
        {"\x1b\x1b[A", {key::Esc, key::Up}},
    };
    for (const auto& c : cases) {
        type(c.bytes);
        EXPECT_EQ(keys(), c.codes) << "input " << ::testing::PrintToString(c.bytes);
    }
}

// With nothing typed, readKey(120) must return 0 after roughly that wait, within 100 ms to 2 s.
// Once the write end is closed, the key already buffered still comes first. After that, every call
// returns 0 at once, even with -1 or 1000, and closed() is true.
TEST_F(StreamFrontend, TimeoutAndClosedInput) {
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(fe_->readKey(120), 0);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_GE(ms, 100);
    EXPECT_LT(ms, 2000);
    EXPECT_FALSE(fe_->closed());

    type("k");
    close(writeFd_);
    writeFd_ = -1;
    EXPECT_EQ(fe_->readKey(-1), 'k');
    EXPECT_EQ(fe_->readKey(-1), 0);
    EXPECT_TRUE(fe_->closed());
    t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(fe_->readKey(-1), 0);
    EXPECT_EQ(fe_->readKey(1000), 0);
    ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_LT(ms, 500) << "a closed terminal answers at once";
}

// Keyboard::wait returns decoded keys while input lasts. Once the pipe is closed it throws
// InputClosed instead of blocking or returning 0.
TEST_F(StreamFrontend, KeyboardWaitEndsWhenTheTerminalGoes) {
    Screen s;
    qdx::Keyboard kb(*fe_, s);
    type("\x1b[6~");
    EXPECT_EQ(kb.wait(), key::PgDn);
    close(writeFd_);
    writeFd_ = -1;
    EXPECT_THROW(kb.wait(), qdx::InputClosed);
}

// ---------------------------------------------------------------- tmux

// A tmux server of our own (private socket, no user configuration) with one
// session running termdemo at the given size.
class Tmux {
public:
    // The directory name combines the pid with a per-process counter, so concurrent runs and
    // several Tmux objects never share a socket or files. remain-on-exit keeps the pane's text
    // after termdemo exits, which TooSmallTerminalIsRefused reads. LINES and COLUMNS are unset so
    // termdemo takes its size from the pane, not from the values StreamFrontend sets.
    Tmux(int cols, int rows) {
        dir_ = std::filesystem::temp_directory_path() /
               ("qdx-term-" + std::to_string(getpid()) + "-" + std::to_string(counter_++));
        std::filesystem::create_directories(dir_);
        std::ofstream(dir_ / "tmux.conf") << "set -g default-terminal xterm-256color\n"
                                             "set -g status off\n"
                                             "set -g remain-on-exit on\n"
                                             "set -g alternate-screen off\n";
        socket_ = dir_.filename().string();
        base_ = "env -u LINES -u COLUMNS TERM=xterm-256color LC_ALL=C.UTF-8 tmux -L " + socket_ + " -f " +
                shellQuote((dir_ / "tmux.conf").string());
        std::string demo = std::string(QDX_BINARY_DIR) + "/tools/termdemo";
        int st = 0;
        // The command is quoted twice: once word by word for the pane's shell, and once more as a
        // single new-session argument. After termdemo ends, that shell writes its exit code to
        // exitPath().
        run(base_ + " new-session -d -s qdx -x " + std::to_string(cols) + " -y " + std::to_string(rows) +
                " " + shellQuote(shellQuote(demo) + " " + shellQuote(statusPath()) + "; echo $? >" +
                                 shellQuote(exitPath())) +
                " </dev/null 2>&1",
            &st);
        // This records only whether tmux itself started the session, not whether termdemo is
        // running.
        started_ = st == 0;
    }
    // Errors during cleanup are swallowed through error_code, so a vanished directory cannot throw
    // from the destructor.
    ~Tmux() {
        run(base_ + " kill-server >/dev/null 2>&1");
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    bool started() const { return started_; }
    std::string tmux(const std::string& args) { return run(base_ + " " + args + " 2>/dev/null"); }
    // With -e, tmux keeps the colour escape sequences in the capture.
    std::string capture(bool colours = false) {
        return tmux(std::string("capture-pane -p -t qdx") + (colours ? " -e" : ""));
    }
    void send(const std::string& keys) { tmux("send-keys -t qdx " + keys); }
    void killServer() { tmux("kill-server"); }
    // The exit status of termdemo once it has ended (the shell in the pane
    // writes it), "" on time-out.
    std::string exitStatus() {
        std::string st;
        waitFor([&] {
            std::ifstream f(dir_ / "exit");
            std::getline(f, st);
            return !st.empty();
        }, 5000);
        return st;
    }
    std::string exitPath() const { return (dir_ / "exit").string(); }
    std::string statusPath() const { return (dir_ / "status").string(); }
    // Only the first line of the status file is read. The tests expect termdemo to write
    // "preparado <pid>" there when ready and "cerrado" when it leaves.
    std::string status() const {
        std::ifstream f(statusPath());
        std::string s;
        std::getline(f, s);
        return s;
    }

private:
    // Being inline and static, the counter increments across every Tmux in the process.
    static inline int counter_ = 0;
    std::filesystem::path dir_;
    std::string socket_, base_;
    bool started_ = false;
};

// Both tmux and the built termdemo must exist, or the RealTerminal tests skip.
bool haveTmux() {
    int st = 0;
    run("tmux -V >/dev/null 2>&1", &st);
    return st == 0 && std::filesystem::exists(std::string(QDX_BINARY_DIR) + "/tools/termdemo");
}

TEST(RealTerminal, DrawsFramesColoursLettersAndDecodesKeys) {
    if (!haveTmux()) GTEST_SKIP() << "tmux or termdemo not available";
    Tmux t(80, 25);
    ASSERT_TRUE(t.started());
    ASSERT_TRUE(waitFor([&] { return t.capture().find("Preparado") != std::string::npos; }))
        << t.capture();

    auto screen = lines(t.capture());
    ASSERT_GE(screen.size(), 25u);
    // The top row is ╔, then 78 ═, then ╗, which makes 80 columns. Box characters are three bytes
    // in UTF-8, hence substr(0, 3) on the later rows.
    EXPECT_EQ(screen[0], "╔" + [] { std::string s; for (int i = 0; i < 78; ++i) s += "═"; return s; }() + "╗");
    EXPECT_EQ(screen[24].substr(0, 3), "╚");
    EXPECT_EQ(screen[12].substr(0, 3), "║");
    EXPECT_NE(screen[6].find("Letras: ñÑáé"), std::string::npos) << screen[6];
    EXPECT_NE(screen[4].find("Línea en color"), std::string::npos) << screen[4];

    // Bright yellow (93) on blue (44) around the coloured line.
    std::string coloured = lines(t.capture(true))[4];
    auto at = coloured.find("Línea");
    ASSERT_NE(at, std::string::npos) << coloured;
    std::string before = coloured.substr(0, at);
    EXPECT_NE(before.find("93"), std::string::npos) << before;
    EXPECT_NE(before.find("44"), std::string::npos) << before;

    // Each press raises termdemo's counter, and the test waits up to 5 s for the matching count
    // and code. "-l ñ" makes tmux send the character literally.
    const struct {
        const char* keys;  // send-keys arguments
        int code;
    } presses[] = {
        {"Up", key::Up},       {"Down", key::Down},    {"Right", key::Right}, {"Left", key::Left},
        {"Home", key::Home},   {"End", key::End},      {"PPage", key::PgUp},  {"NPage", key::PgDn},
        {"IC", key::Ins},      {"DC", key::Del},       {"Escape", key::Esc},  {"a", 'a'},
        {"C-w", key::CtrlW},   {"C-c", 3},             {"C-s", 19},           {"C-v", 22},
        {"-l ñ", 0xA4},        {"Enter", key::Enter},  {"BSpace", key::Backspace},
    };
    int count = 0;
    for (const auto& p : presses) {
        ++count;
        t.send(p.keys);
        // The trailing space stops a shorter code from matching a longer one, so code 1 cannot
        // match 13.
        std::string want = "Pulsaciones: " + std::to_string(count) + "  Código: " + std::to_string(p.code) + " ";
        EXPECT_TRUE(waitFor([&] { return t.capture().find(want) != std::string::npos; }, 5000))
            << "key " << p.keys << ": " << lines(t.capture())[10];
    }
    // The cursor stands where the screen put it: just after that line.
    std::string last = qdx::utf8ToCp850("Pulsaciones: " + std::to_string(count) + "  Código: 8");
    EXPECT_EQ(t.tmux("display -p -t qdx '#{cursor_x},#{cursor_y}'"), std::to_string(3 + last.size()) + ",10\n");

    // Handing the terminal away and back: what the other program drew is
    // gone and the whole screen is back.
    t.send("R");
    ++count;
    ASSERT_TRUE(waitFor([&] {
        return t.capture().find("Pulsaciones: " + std::to_string(count) + " ") != std::string::npos;
    }));
    std::string after = t.capture();
    EXPECT_EQ(after.find("fuera de QUOLIDAX"), std::string::npos) << after;
    EXPECT_EQ(lines(after)[0].substr(0, 3), "╔");
    EXPECT_NE(after.find("Letras: ñÑáé"), std::string::npos) << after;

    // The terminal closes (SIGHUP): the program leaves by its own path.
    t.killServer();
    EXPECT_TRUE(waitFor([&] { return t.status() == "cerrado"; }, 5000)) << t.status();
}

TEST(RealTerminal, TerminationSignalEndsCleanly) {
    if (!haveTmux()) GTEST_SKIP() << "tmux or termdemo not available";
    Tmux t(80, 25);
    ASSERT_TRUE(t.started());
    ASSERT_TRUE(waitFor([&] { return t.status().rfind("preparado ", 0) == 0; })) << t.capture();
    std::string ready = t.status();
    ASSERT_EQ(ready.rfind("preparado ", 0), 0u) << ready;
    // Offset 10 skips "preparado " and reaches the pid.
    pid_t pid = static_cast<pid_t>(std::atoi(ready.c_str() + 10));
    ASSERT_GT(pid, 0);
    // On SIGTERM termdemo must still exit with 0 and leave "cerrado" in the status file.
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    EXPECT_EQ(t.exitStatus(), "0") << t.capture();
    EXPECT_EQ(t.status(), "cerrado");
}

// A 60x20 pane is below 80x25, so termdemo must exit with 1. Its message stays readable because
// the pane remains after exit.
TEST(RealTerminal, TooSmallTerminalIsRefused) {
    if (!haveTmux()) GTEST_SKIP() << "tmux or termdemo not available";
    Tmux t(60, 20);
    ASSERT_TRUE(t.started());
    EXPECT_EQ(t.exitStatus(), "1") << t.capture();
    EXPECT_NE(t.capture().find("QUOLIDAX necesita una pantalla de 80x25 como mínimo"), std::string::npos)
        << t.capture();
}

}  // namespace
