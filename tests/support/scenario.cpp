/*
 * Turns scenario text into a Scenario of key codes and expectations, then runs a program on a
 * headless front end and checks those expectations against what it shows. Scenario::parse reads
 * the text line by line. `keys` lines append codes through parseKeys, `form` names the program,
 * and every expect line becomes an Expect stamped with how many keys were read before it.
 * runScenario hooks the front end's wait callback so that each expectation is checked once the
 * program waits with at least that many keys consumed, then checks the rest on the final screen.
 * Printer and file expectations compare bytes on disk, and those files are removed before the
 * program starts.
 */
#include "support/scenario.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "platform/console.h"
#include "platform/cp850.h"
#include "support/golden_file.h"
#include "platform/headless.h"
#include "platform/output.h"
#include "platform/text.h"

namespace qdx {

namespace {

struct KeyName {
    std::string_view name;
    int code;
};

// Searched in order by scenarioKey before the Ctrl+letter and #code forms. "Wait" maps to
// HeadlessFrontend::NoKey, and "Lt" is the only way to type '<', which parseKeys otherwise reads
// as the start of a name.
constexpr KeyName kKeyNames[] = {
    {"Enter", key::Enter}, {"Esc", key::Esc},   {"Up", key::Up},       {"Down", key::Down},
    {"Left", key::Left},   {"Right", key::Right}, {"Home", key::Home}, {"End", key::End},
    {"PgUp", key::PgUp},   {"PgDn", key::PgDn}, {"Ins", key::Ins},     {"Del", key::Del},
    {"Backspace", key::Backspace}, {"Tab", key::Tab}, {"Space", ' '}, {"Lt", '<'},
    {"Wait", HeadlessFrontend::NoKey},
    {"Ctrl+Home", key::CtrlHome}, {"Ctrl+End", key::CtrlEnd}, {"Ctrl+PgUp", key::CtrlPgUp},
    {"Ctrl+PgDn", key::CtrlPgDn},
};

// Every parse error goes through here, so its message carries the scenario name and line, as in
// "a.scn:7: unclosed quote".
[[noreturn]] void fail(const std::string& name, int line, const std::string& msg) {
    throw std::runtime_error(name + ":" + std::to_string(line) + ": " + msg);
}

// The byte an escape of an output expectation stands for (\r \n \f \e
// \t \" \\ \xNN), or -1.  `s` holds what follows the backslash; `used`
// is set to how many of its characters the escape takes.
int byteEscape(std::string_view s, size_t& used) {
    // `used` starts at 1 so an unknown escape still names the one character after the backslash;
    // callers fail on -1 before advancing.
    used = 1;
    if (s.empty()) return -1;
    switch (s[0]) {
        case 'r': return '\r';
        case 'n': return '\n';
        case 'f': return '\f';
        case 'e': return 0x1B;
        case 't': return '\t';
        case '"': return '"';
        case '\\': return '\\';
        // \x needs exactly two hex digits: "\x1B" gives 27 with used 3, while "\x1" or "\xG0" give
        // -1.
        case 'x': {
            if (s.size() < 3 || !std::isxdigit(static_cast<unsigned char>(s[1])) ||
                !std::isxdigit(static_cast<unsigned char>(s[2])))
                return -1;
            used = 3;
            return std::stoi(std::string(s.substr(1, 2)), nullptr, 16);
        }
        default: return -1;
    }
}

// Splits the rest of a command into words; a word in double quotes may hold
// blanks and the escapes \" and \\, and with `bytes` the escapes of an
// output expectation as well.  Quoted text is UTF-8 in the file and comes
// out in code page 850; an escaped byte comes out as it is.
std::vector<std::string> words(std::string_view s, const std::string& name, int line, bool bytes = false) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < s.size()) {
        if (s[i] == ' ' || s[i] == '\t') { ++i; continue; }
        // `w` holds the finished word and `literal` the UTF-8 text not yet converted, so escaped
        // bytes are appended raw and never pass through utf8ToCp850.
        std::string w, literal;
        if (s[i] == '"') {
            ++i;
            bool closed = false;
            while (i < s.size()) {
                char ch = s[i++];
                if (ch == '"') { closed = true; break; }
                // A backslash that is the last character is kept literally, and the loop then ends
                // without a closing quote, failing below.
                if (ch == '\\' && i < s.size()) {
                    if (bytes) {
                        size_t used = 0;
                        const int b = byteEscape(s.substr(i), used);
                        if (b < 0) fail(name, line, "unknown escape '\\" + std::string(s.substr(i, 1)) + "'");
                        i += used;
                        // The pending literal is converted and flushed before the raw byte to keep
                        // order: "Hola\r\n" gives cp850("Hola"), then 13, then 10.
                        w += utf8ToCp850(literal);
                        literal.clear();
                        w += static_cast<char>(b);
                        continue;
                    }
                    ch = s[i++];
                }
                literal += ch;
            }
            if (!closed) fail(name, line, "unclosed quote");
            // Scanning resumes right after the closing quote, so "ab"cd yields two words, "ab" and
            // the unquoted "cd".
            out.push_back(w + utf8ToCp850(literal));
        } else {
            while (i < s.size() && s[i] != ' ' && s[i] != '\t') w += s[i++];
            // Unquoted words are kept exactly as typed, with no code page conversion and no
            // escapes.
            out.push_back(w);
        }
    }
    return out;
}

// Accepts only a whole string that parses as an int within [lo, hi]. stoi's exceptions are
// swallowed, so "12x", "" and "99999999999" all reach the same message.
int number(const std::string& w, const std::string& name, int line, int lo, int hi) {
    try {
        size_t used = 0;
        int v = std::stoi(w, &used);
        if (used == w.size() && v >= lo && v <= hi) return v;
    } catch (const std::exception&) {
    }
    fail(name, line, "expected a number from " + std::to_string(lo) + " to " + std::to_string(hi) + ", got '" + w + "'");
}

void parseKeys(std::string_view text, std::vector<int>& keys, const std::string& name, int line) {
    // The whole line is converted first, so each byte of a typed character becomes one key code,
    // and '>' is searched among the bytes.
    std::string cp = utf8ToCp850(text);
    size_t i = 0;
    while (i < cp.size()) {
        if (cp[i] != '<') {
            // The unsigned char cast makes bytes above 127 give codes 128-255 rather than negative
            // numbers.
            keys.push_back(static_cast<unsigned char>(cp[i++]));
            continue;
        }
        size_t close = cp.find('>', i + 1);
        if (close == std::string::npos) fail(name, line, "'<' without '>' (write <Lt> for the character)");
        std::string tok = cp.substr(i + 1, close - i - 1);
        i = close + 1;
        int times = 1;
        // "<Right*3>" gives times 3 and token "Right". The count must be 1-1000, and the token is
        // cut at the first '*'.
        if (size_t star = tok.find('*'); star != std::string::npos) {
            times = number(tok.substr(star + 1), name, line, 1, 1000);
            tok.resize(star);
        }
        int code = scenarioKey(tok);
        // An empty token from "<>" also lands here, since scenarioKey returns -1 for it.
        if (code < 0) fail(name, line, "unknown key <" + tok + ">");
        keys.insert(keys.end(), static_cast<size_t>(times), code);
    }
}

// A path that stays inside the working folder: relative, and not climbing
// out of it.
bool inWorkingFolder(const std::filesystem::path& p) {
    // lexically_normal folds inner climbs, so "x/../../y" becomes "../y" and is refused by the
    // first-component test. Absolute paths, drive names and an empty path are refused too.
    const std::filesystem::path n = p.lexically_normal();
    return !n.empty() && n.is_relative() && !n.has_root_name() && *n.begin() != "..";
}

// The bytes of an output expectation: `golden FILE`, or one or more quoted
// texts put together.
void parseOutput(std::string_view rest, Scenario::Expect& e, const std::string& name, int line) {
    const std::string r = trim(rest);
    if (r.starts_with("golden ") || r.starts_with("golden\t")) {
        // substr(6) skips "golden" and trim drops the blank after it. A name containing blanks
        // fails below.
        e.golden = trim(std::string_view(r).substr(6));
        if (e.golden.empty() || e.golden.find_first_of(" \t") != std::string::npos)
            fail(name, line, "golden takes one file name");
        return;
    }
    // The text must open with a quote. All words are joined into one byte string, so "ab" "\x00"
    // expects three bytes.
    if (r.empty() || r[0] != '"') fail(name, line, "expected the bytes in quotes, or golden FILE");
    for (const std::string& w : words(r, name, line, true)) e.text += w;
}

}  // namespace

// Table names come first, then Ctrl+A to Ctrl+Z as 1 to 26 (Ctrl+W is 23), then #N with decimal
// digits only.
int scenarioKey(std::string_view n) {
    for (const auto& k : kKeyNames)
        if (k.name == n) return k.code;
    if (n.size() == 6 && n.substr(0, 5) == "Ctrl+" && n[5] >= 'A' && n[5] <= 'Z') return n[5] - 'A' + 1;
    if (n.size() > 1 && n[0] == '#') {
        int v = 0;
        for (char ch : n.substr(1)) {
            // v is checked before each multiply, so the largest value accepted is 100000*10+9 =
            // 1000009, and int never overflows.
            if (ch < '0' || ch > '9' || v > 100000) return -1;
            v = v * 10 + (ch - '0');
        }
        return v;
    }
    return -1;
}

Scenario Scenario::parse(std::string_view text, std::string name) {
    Scenario sc;
    sc.name = std::move(name);
    std::istringstream in{std::string(text)};
    std::string raw;
    int line = 0;
    while (std::getline(in, raw)) {
        ++line;
        // A trailing CR is stripped so that files with CRLF line ends parse the same way.
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        std::string l = trimRight(raw);
        size_t start = l.find_first_not_of(" \t");
        // Only lines whose first non-blank is '#' are comments; a '#' later on a line stays part
        // of the command.
        if (start == std::string::npos || l[start] == '#') continue;
        l = l.substr(start);
        // The command ends at the first space only. With "keys\tabc", the tab stays inside `cmd`,
        // which then fails as an unknown command.
        size_t sp = l.find(' ');
        std::string cmd = l.substr(0, sp);
        std::string rest = sp == std::string::npos ? std::string{} : l.substr(sp + 1);
        if (cmd == "keys") {
            // Keys from successive lines accumulate into one sequence, and a keys line adds no
            // expectation.
            parseKeys(rest, sc.keys, sc.name, line);
            continue;
        }
        if (cmd == "form") {
            // A later form line replaces an earlier one.
            sc.form = trim(rest);
            continue;
        }
        Expect e;
        // After "keys ab" and "keys <Enter>", `at` is 3: the check runs at the first wait once at
        // least 3 keys have been consumed.
        e.at = sc.keys.size();
        e.line = line;
        if (cmd == "expect-printer") {
            e.kind = Expect::Printer;
            parseOutput(rest, e, sc.name, line);
            sc.expects.push_back(std::move(e));
            continue;
        }
        if (cmd == "expect-file") {
            e.kind = Expect::File;
            const std::string r = trim(rest);
            const size_t end = r.find_first_of(" \t");
            e.file = r.substr(0, end);
            // The name must be unquoted and inside the working folder. A leading quote means the
            // name was left out and the bytes came first.
            if (e.file.empty() || e.file[0] == '"' || !inWorkingFolder(e.file))
                fail(sc.name, line, "expect-file NAME: a file of the working folder, then its bytes");
            // The text after the name keeps its leading blank, which parseOutput trims. An empty
            // remainder fails there.
            parseOutput(end == std::string::npos ? std::string_view{} : std::string_view(r).substr(end), e, sc.name,
                        line);
            sc.expects.push_back(std::move(e));
            continue;
        }
        std::vector<std::string> w = words(rest, sc.name, line);
        if (cmd == "expect") {
            e.kind = Expect::Text;
            // With two words, `col` stays -1, which check reads as a comparison of the whole row.
            if (w.size() == 2) {
                e.row = number(w[0], sc.name, line, 0, 24);
                e.text = w[1];
            } else if (w.size() == 3) {
                e.row = number(w[0], sc.name, line, 0, 24);
                e.col = number(w[1], sc.name, line, 0, 79);
                e.text = w[2];
            } else {
                fail(sc.name, line, "expect ROW [COL] \"text\"");
            }
        } else if (cmd == "expect-cursor") {
            if (w.size() != 2) fail(sc.name, line, "expect-cursor ROW COL");
            e.kind = Expect::Cursor;
            e.row = number(w[0], sc.name, line, 0, 24);
            e.col = number(w[1], sc.name, line, 0, 79);
        } else if (cmd == "expect-shape") {
            if (w.size() != 1) fail(sc.name, line, "expect-shape N");
            e.kind = Expect::Shape;
            e.number = number(w[0], sc.name, line, 0, 4);
        } else if (cmd == "expect-bells") {
            if (w.size() != 1) fail(sc.name, line, "expect-bells N");
            e.kind = Expect::Bells;
            e.number = number(w[0], sc.name, line, 0, 1000000);
        } else if (cmd == "expect-attr") {
            if (w.size() != 3) fail(sc.name, line, "expect-attr ROW COL colour");
            e.kind = Expect::Attr;
            e.row = number(w[0], sc.name, line, 0, 24);
            e.col = number(w[1], sc.name, line, 0, 79);
            e.text = w[2];
            Attr a;
            // The colour is validated here so that a bad name fails at parse time. The parsed Attr
            // is discarded, and check resolves it again.
            if (e.text != "standard" && e.text != "enhanced" && e.text != "unselected" && !parseColourPair(e.text, a))
                fail(sc.name, line, "unknown colour '" + e.text + "'");
        } else if (cmd == "expect-end") {
            if (!w.empty()) fail(sc.name, line, "expect-end takes nothing");
            e.kind = Expect::End;
        } else {
            fail(sc.name, line, "unknown command '" + cmd + "'");
        }
        sc.expects.push_back(std::move(e));
    }
    return sc;
}

Scenario Scenario::load(const std::string& path) {
    std::string text;
    if (!readWholeFile(path, text)) throw std::runtime_error(path + ": cannot be read");
    const std::filesystem::path p(path);
    // `name` keeps only the file name for messages, while `dir` lets golden names resolve against
    // the scenario's folder.
    Scenario sc = parse(text, p.filename().string());
    sc.dir = p.parent_path();
    return sc;
}

std::string ScenarioResult::report() const {
    std::string s;
    for (const auto& f : failures) s += f + "\n";
    return s;
}

namespace {

// Messages convert back to UTF-8 so they show text as it was written in the scenario file.
std::string inQuotes(const std::string& cp850) { return "\"" + cp850ToUtf8(cp850) + "\""; }

// The file an output expectation reads: the printer's, or the one named;
// empty when the printer goes to a command.
std::filesystem::path outputFile(const Scenario::Expect& e) {
    if (e.kind == Scenario::Expect::File) return e.file;
    // The printer's file is found afresh from the environment and the current folder each time it
    // is asked for.
    const PrinterSink sink = PrinterSink::fromEnvironment(std::filesystem::current_path());
    if (sink.isPipe()) return {};
    return sink.target;
}

// Removes the files the output expectations read, where they lie in the
// working folder.
void removeOutputFiles(const Scenario& sc) {
    const std::filesystem::path here = std::filesystem::current_path();
    for (const auto& e : sc.expects) {
        if (e.kind != Scenario::Expect::Printer && e.kind != Scenario::Expect::File) continue;
        const std::filesystem::path f = outputFile(e);
        if (f.empty()) continue;
        // An absolute printer target is made relative to the working folder so inWorkingFolder can
        // decide. A target outside it is never removed.
        const std::filesystem::path rel = f.is_absolute() ? f.lexically_relative(here) : f;
        std::error_code ec;
        // The error_code overloads make a missing or unreadable file a skip rather than an
        // exception.
        if (inWorkingFolder(rel) && std::filesystem::is_regular_file(f, ec)) std::filesystem::remove(f, ec);
    }
}

// The failure of an output expectation, or "".
std::string checkOutput(const Scenario& sc, const Scenario::Expect& e) {
    const bool printer = e.kind == Scenario::Expect::Printer;
    const std::filesystem::path f = outputFile(e);
    if (f.empty()) return "the printer goes to a command (QUOLIDAX_LPT): there are no bytes to compare";
    std::string got;
    // The comparison runs whether or not the read succeeded; the message just adds "never
    // written".
    const bool written = readWholeFile(f, got);
    const std::string what = printer ? "the printer (" + f.filename().string() + ")" : f.string();
    if (!e.golden.empty()) {
        // An absolute golden name stays absolute, since std::filesystem's operator/ replaces the
        // left side with it.
        const std::filesystem::path golden = sc.dir / e.golden;  // an absolute name stays as it is
        std::string msg = compareWithGolden(got, golden);
        if (msg.empty()) return {};
        return what + (written ? "" : ", never written,") + ": " + msg;
    }
    const std::string diff = firstDifference(got, e.text);
    if (diff.empty()) return {};
    // Only the first 200 bytes of the file are shown, with "..." added when it holds more.
    return what + (written ? "" : ", never written,") + " holds " + escapeBytes(got.substr(0, 200)) +
           (got.size() > 200 ? "..." : "") + "\n" + diff;
}

// The failure message of an expectation against the screen shown, or "".
std::string check(const Scenario& sc, const Scenario::Expect& e, const HeadlessFrontend& fe, const Colours& colours,
                  bool returned) {
    std::string what;
    switch (e.kind) {
        case Scenario::Expect::Text: {
            std::string line = fe.line(e.row);
            // col < 0 marks the whole-row form, and trailing blanks are trimmed on both sides
            // before comparing.
            if (e.col < 0) {
                std::string got = trimRight(line);
                if (got != trimRight(e.text))
                    what = "row " + std::to_string(e.row) + " is " + inQuotes(got) + ", expected " + inQuotes(trimRight(e.text));
            } else {
                // Exactly text.size() characters are taken from `col`. A line that ends sooner
                // yields a shorter string, which then fails to match.
                std::string got = line.substr(static_cast<size_t>(e.col), e.text.size());
                if (got != e.text)
                    what = "row " + std::to_string(e.row) + " column " + std::to_string(e.col) + " has " + inQuotes(got) +
                           ", expected " + inQuotes(e.text);
            }
            break;
        }
        case Scenario::Expect::Cursor:
            if (fe.cursorRow() != e.row || fe.cursorCol() != e.col)
                what = "cursor at " + std::to_string(fe.cursorRow()) + "," + std::to_string(fe.cursorCol()) +
                       ", expected " + std::to_string(e.row) + "," + std::to_string(e.col);
            break;
        case Scenario::Expect::Shape:
            if (fe.cursorShape() != e.number)
                what = "cursor shape " + std::to_string(fe.cursorShape()) + ", expected " + std::to_string(e.number);
            break;
        case Scenario::Expect::Bells:
            if (fe.bells() != static_cast<unsigned>(e.number))
                what = std::to_string(fe.bells()) + " bells, expected " + std::to_string(e.number);
            break;
        case Scenario::Expect::Attr: {
            // Named colours come from the console's Colours as they stand when the check runs.
            Attr want = 0;
            if (e.text == "standard") want = colours.standard;
            else if (e.text == "enhanced") want = colours.enhanced;
            else if (e.text == "unselected") want = colours.unselected;
            else parseColourPair(e.text, want);
            Attr got = fe.cell(e.row, e.col).attr;
            if (got != want) {
                char buf[64];
                // A long colour name is truncated to fit the 64-byte buffer rather than growing
                // the message.
                std::snprintf(buf, sizeof buf, "colour at %d,%d is %02X, expected %s (%02X)", e.row, e.col, got,
                              e.text.c_str(), want);
                what = buf;
            }
            break;
        }
        case Scenario::Expect::End:
            if (!returned) what = "the program is still waiting for a key";
            break;
        case Scenario::Expect::Printer:
        case Scenario::Expect::File:
            // The bytes matter here, not the screen.
            what = checkOutput(sc, e);
            // Output failures return without the screen dump, since the screen plays no part in
            // them.
            if (what.empty()) return {};
            return sc.name + ":" + std::to_string(e.line) + ": " + what;
    }
    if (what.empty()) return {};
    // Screen failures append fe.dump(), so each message shows the whole screen at the moment of
    // the check.
    return sc.name + ":" + std::to_string(e.line) + ": " + what + "\n" + fe.dump();
}

}  // namespace

ScenarioResult runScenario(const Scenario& sc, const ScenarioProgram& program) {
    ScenarioResult res;
    HeadlessFrontend fe(sc.keys);
    Console console(fe);
    // `done` ensures each expectation is checked once: at its first qualifying wait, or at the
    // end.
    std::vector<bool> done(sc.expects.size(), false);

    // With final false, only expectations with at ≤ pos are checked. With final true, every one
    // left is checked on the closing screen.
    auto checkUpTo = [&](size_t pos, bool final) {
        for (size_t i = 0; i < sc.expects.size(); ++i) {
            const auto& e = sc.expects[i];
            if (done[i] || (!final && e.at > pos)) continue;
            // End is skipped until the final pass, since `returned` is only known after the
            // program finishes.
            if (e.kind == Scenario::Expect::End && !final) continue;  // only known at the end
            done[i] = true;
            std::string msg = check(sc, e, fe, console.screen.colours, res.returned);
            if (!msg.empty()) res.failures.push_back(std::move(msg));
        }
    };
    // Each time the program waits for a key, the expectations due at the front end's current
    // position are checked.
    fe.onWait([&](HeadlessFrontend& f) { checkUpTo(f.position(), false); });

    // Removal runs before the program starts so that bytes left by an earlier run cannot pass for
    // this one's.
    removeOutputFiles(sc);
    // ScriptEnded is caught silently and leaves `returned` false. Any other std::exception adds a
    // failure. The final checks run in every case.
    try {
        program(console);
        res.returned = true;
    } catch (const ScriptEnded&) {
    } catch (const std::exception& ex) {
        res.failures.push_back(sc.name + ": the program failed: " + ex.what());
    }
    // The callback is cleared before the final present, so the end checks run once, from here
    // only.
    fe.onWait({});
    // Presenting first makes the final checks see the console's last drawing.
    fe.present(console.screen);
    checkUpTo(sc.keys.size(), true);
    // Returning with keys left over is a failure: with 10 keys and position 7, the message reads
    // "3 keys unread".
    if (res.returned && fe.position() < fe.size())
        res.failures.push_back(sc.name + ": the program returned with " + std::to_string(fe.size() - fe.position()) +
                               " keys unread\n" + fe.dump());
    return res;
}

ScenarioResult runScenarioFile(const std::string& path, const ScenarioProgram& program) {
    Scenario sc = Scenario::load(path);
    return runScenario(sc, program);
}

ScenarioResult runScenario(const Scenario& sc, const ScenarioForms& forms) {
    auto it = forms.find(sc.form);
    // An unknown form gives a result with one failure and `returned` false, and no program is run.
    if (it == forms.end()) {
        ScenarioResult r;
        r.failures.push_back("no form named '" + sc.form + "'");
        return r;
    }
    return runScenario(sc, it->second);
}

std::vector<std::filesystem::path> scenarioFiles(const std::filesystem::path& dir,
                                                 const std::vector<std::string>& skip) {
    std::vector<std::filesystem::path> files;
    // directory_iterator yields entries in no set order, hence the sort below.
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        if (e.path().extension() != ".scn") continue;
        std::string name = e.path().filename().string();
        bool skipped = false;
        // Skips work by name prefix: "visor" leaves out both "visor.scn" and "visor2.scn".
        for (const auto& s : skip) skipped = skipped || name.starts_with(s);
        if (!skipped) files.push_back(e.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace qdx
