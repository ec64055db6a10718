// Scenario files: the keys to type into a program running on the headless
// front end and what the screen must show after them.  A scenario is text,
// one command a line ('#' starts a comment line):
//
//   form masks                   which form or program to run (free word)
//   keys 12,5<Enter>abc<Esc>     keys: text typed as it stands, and key
//                                names in angle brackets: <Enter> <Esc>
//                                <Up> <Down> <Left> <Right> <Home> <End>
//                                <PgUp> <PgDn> <Ins> <Del> <Backspace>
//                                <Tab> <Space> <Ctrl+W> <Ctrl+A>..<Ctrl+Z>
//                                <Lt> (a '<'), <Wait> (no key comes in a
//                                timed wait), <#65> (a code); <Right*3>
//                                repeats a key.
//   expect 5 "Importe:   12.50"  row 5 (0-24) as a whole, trailing blanks
//                                not counted
//   expect 5 10 "12.50"          the text at row 5, column 10
//   expect-cursor 5 17           cursor row and column
//   expect-shape 2               cursor shape (0 hidden, 1-4)
//   expect-bells 1               bells rung so far
//   expect-attr 5 10 enhanced    colour of a cell: standard, enhanced,
//                                unselected or a pair such as "GR+/B+"
//   expect-end                   the program has returned by itself
//   expect-printer "Hola\r\n\f"   the bytes sent to the printer LPT1 so far,
//                                exactly: one or more quoted texts put
//                                together, with the escapes \r \n \f \e
//                                (ESC) \t \" \\ and \xNN for any byte
//   expect-printer golden F.PRN  the same against a golden file, named
//                                from the scenario file's folder
//   expect-file INFORME.TXT "..."          the bytes of a file of the
//   expect-file INFORME.TXT golden F.TXT   working folder, either way
//
// The printer is where the program's printing goes from the working folder
// (QUOLIDAX_LPT, or LPT1.PRN there).  Before the program starts, the
// printer file and every file named by an expect-file are removed when they
// lie in the working folder, so that a file left by an earlier run never
// passes for this one's.  Files are read as they stand when the check is
// made: a print job still open may hold bytes not yet written.  A
// difference is reported with its first differing byte (support/golden_file.h);
// QDX_UPDATE_GOLDEN=1 rewrites a golden file instead.
//
// Every expectation is checked at the moment the program next waits for a
// key after the keys given above it (or on the final screen when the
// program returns first).  Texts are UTF-8 in the file and compared as
// code page 850.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace qdx {

struct Console;

struct Scenario {
    struct Expect {
        enum Kind { Text, Cursor, Shape, Bells, Attr, End, Printer, File } kind = Text;
        std::size_t at = 0;  // keys typed before the check
        int line = 0;        // line of the file, for messages
        int row = 0, col = -1;
        std::string text;    // CP850; for Attr the colour named; for
                             // Printer and File the bytes expected
        int number = 0;      // bells, cursor shape
        std::string file;    // File: the file of the working folder
        std::string golden;  // Printer, File: the golden file, if any
    };

    std::string name;  // file name, for messages
    std::filesystem::path dir;  // the scenario file's folder (golden files)
    std::string form;
    std::vector<int> keys;
    std::vector<Expect> expects;

    // Throws std::runtime_error naming the line of a malformed command.
    static Scenario parse(std::string_view text, std::string name = {});
    static Scenario load(const std::string& path);
};

// The key code of a name as written between angle brackets ("Enter",
// "Ctrl+W"), or -1.
int scenarioKey(std::string_view name);

struct ScenarioResult {
    // One message per expectation not met, each with the whole screen.
    std::vector<std::string> failures;
    bool returned = false;  // the program returned by itself
    bool ok() const { return failures.empty(); }
    std::string report() const;
};

using ScenarioProgram = std::function<void(Console&)>;

// Runs the program on a fresh console over the headless front end with the
// scenario's keys and checks its expectations.
ScenarioResult runScenario(const Scenario& sc, const ScenarioProgram& program);
ScenarioResult runScenarioFile(const std::string& path, const ScenarioProgram& program);

// The programs a set of scenario files may name on their `form` line.
using ScenarioForms = std::map<std::string, ScenarioProgram>;
// Runs the program the scenario's form names; a form missing from the
// table is a failure of its own.
ScenarioResult runScenario(const Scenario& sc, const ScenarioForms& forms);
// The .scn files of a folder in name order, those whose name starts with
// one of `skip` left out (they belong to another set of forms).
std::vector<std::filesystem::path> scenarioFiles(const std::filesystem::path& dir,
                                                 const std::vector<std::string>& skip = {});

}  // namespace qdx
