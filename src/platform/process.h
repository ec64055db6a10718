// Running other programs and ending this one.
//
// Commands are never given to a shell: the command text is split into words
// and the first word is the program, found on PATH when it holds no "/".
// The file the command works on is one more word, so nothing in a file name
// can change what runs.
#pragma once

#include <sys/types.h>

#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace qdx {

class Frontend;
struct DosPaths;

// Splits a command text into words.  Blanks and tabs separate words; a
// double-quoted stretch belongs to one word (so "C:\Archivos de programa\X"
// stays whole).  Backslashes are plain characters: they separate DOS folders.
std::vector<std::string> splitWords(std::string_view text);

// What runCommand answers when the program could not be started at all.
inline constexpr int kCommandNotStarted = -1;

// Runs the command text with the file as its last argument and waits for it.
// The terminal is handed over (frontend->suspend()) for the run and taken
// back afterwards (frontend->resume(), which repaints); frontend may be null.
// The command ends with this program when this one is killed.
// A program named by a DOS path that does not exist on this machine (the
// default viewer "C:\WINDOWS\NOTEPAD") is replaced by the user's $PAGER, or
// by "less" when PAGER is unset, on the same file (on a UTF-8 copy of it,
// made in a temporary folder of the working directory, which the next
// start removes if this program is killed meanwhile).  A DOS file name is
// mapped through the drive as every other file of the program; a file of the
// working directory is passed as "./NAME", so it never starts with "-".
// Answer: the exit status 0-255, 128 + the signal number when the program was
// killed, kCommandNotStarted when the text is empty, the file name leaves the
// drive or the program cannot be started.
// The pager is shown a UTF-8 copy of the file, decoded from `codigo`.
enum class CodigoTexto {
    Latin1,  // the text files meant for Windows programs
    Cp850,   // a file written as the program keeps its texts (COMPARA.TXT)
};
int runCommand(std::string_view commandText, std::string_view fileArg, Frontend* frontend);
int runCommand(std::string_view commandText, std::string_view fileArg, Frontend* frontend,
               const DosPaths& paths, CodigoTexto codigo = CodigoTexto::Latin1);

// The building blocks, also used by the printer pipe.
struct SpawnOptions {
    int stdinFd = -1;            // becomes the child's standard input when >= 0
    bool discardOutput = false;  // standard output and error to /dev/null
    // Standard error to this descriptor instead (with discardOutput or
    // without), so that what the command says is kept for the user and
    // never written over the screen.
    int stderrFd = -1;
    // The child gets SIGHUP when this process ends, killed or not: a command
    // that was handed the terminal never outlives the station that ran it.
    bool endsWithParent = false;
};
// Starts argv (argv[0] searched on PATH when it has no "/") with the default
// signal dispositions.  Returns the child's pid, or -1 with errno set.
pid_t startProcess(const std::vector<std::string>& argv, const SpawnOptions& options = {});
// Waits for the child; the answer is coded as runCommand's.
int waitProcess(pid_t pid);

// Cleanup run before the program ends: close tables, release locks, restore
// the terminal.  Hooks run once each, the last registered first.
class ExitHooks {
public:
    using Id = unsigned;
    Id add(std::function<void()> hook);
    void remove(Id id);
    // Runs and forgets every hook; a hook that throws does not stop the rest.
    void runAll();

private:
    std::mutex mutex_;
    std::vector<std::pair<Id, std::function<void()>>> hooks_;
    Id next_ = 1;
};

// The process's registry (ending the program is process-wide by nature).
ExitHooks& exitHooks();

// Runs the exit hooks and ends the program with the given status.
[[noreturn]] void endProgram(int status);

}  // namespace qdx
