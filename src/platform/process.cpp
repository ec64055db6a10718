#include "platform/process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/cp850.h"
#include "platform/dospath.h"
#include "platform/fileio.h"
#include "platform/frontend.h"

extern char** environ;

namespace qdx {

std::vector<std::string> splitWords(std::string_view text) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false, quoted = false;
    for (char c : text) {
        if (c == '"') {
            quoted = !quoted;
            inWord = true;  // "" is an empty word
        } else if (!quoted && (c == ' ' || c == '\t' || c == '\n' || c == '\r')) {
            if (inWord) words.push_back(std::move(word));
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord) words.push_back(std::move(word));
    return words;
}

namespace {

// The signals a child starts with in their default disposition, even while
// this program ignores SIGPIPE or SIGINT around it.
constexpr int kSenalesPorDefecto[] = {SIGPIPE, SIGINT, SIGQUIT, SIGHUP, SIGTERM, SIGTSTP, SIGTTIN, SIGTTOU, SIGCHLD};

// The paths a program name may stand for, in the order the shell tries
// them: the name itself when it holds a "/", else each folder of PATH.
std::vector<std::string> candidatos(const std::string& programa) {
    if (programa.find('/') != std::string::npos) return {programa};
    const char* path = std::getenv("PATH");
    const std::string_view carpetas = path && *path ? path : "/bin:/usr/bin";
    std::vector<std::string> v;
    std::size_t i = 0;
    for (;;) {
        const std::size_t fin = std::min(carpetas.find(':', i), carpetas.size());
        const std::string_view carpeta = carpetas.substr(i, fin - i);
        v.push_back((carpeta.empty() ? std::string(".") : std::string(carpeta)) + "/" + programa);
        if (fin == carpetas.size()) break;
        i = fin + 1;
    }
    return v;
}

// startProcess for a child that must end with this process.  The parent's
// death signal can only be asked for inside the child, so it is forked by
// hand: everything is prepared before the fork, and the child makes only
// system calls.  A failed exec is told back through a pipe closed on exec,
// so that a program that cannot start answers -1 as posix_spawn does.
pid_t arrancaLigado(char* const* args, const SpawnOptions& options) {
    const std::vector<std::string> rutas = candidatos(args[0]);
    int aviso[2];
    if (::pipe2(aviso, O_CLOEXEC) != 0) return -1;
    const pid_t padre = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0) {
        const int e = errno;
        ::close(aviso[0]);
        ::close(aviso[1]);
        errno = e;
        return -1;
    }
    if (pid == 0) {
        ::close(aviso[0]);
        ::prctl(PR_SET_PDEATHSIG, SIGHUP);
        // The parent may have died before the request was made.
        if (::getppid() != padre) ::_exit(127);
        if (options.stdinFd >= 0 && options.stdinFd != STDIN_FILENO) ::dup2(options.stdinFd, STDIN_FILENO);
        if (options.discardOutput) {
            const int nulo = ::open("/dev/null", O_WRONLY);
            if (nulo >= 0) {
                ::dup2(nulo, STDOUT_FILENO);
                ::dup2(nulo, STDERR_FILENO);
                if (nulo > STDERR_FILENO) ::close(nulo);
            }
        }
        if (options.stderrFd >= 0 && options.stderrFd != STDERR_FILENO) ::dup2(options.stderrFd, STDERR_FILENO);
        struct sigaction def {};
        def.sa_handler = SIG_DFL;
        sigemptyset(&def.sa_mask);
        for (int sig : kSenalesPorDefecto) ::sigaction(sig, &def, nullptr);
        sigset_t nada;
        sigemptyset(&nada);
        ::sigprocmask(SIG_SETMASK, &nada, nullptr);
        int error = ENOENT;
        for (const std::string& r : rutas) {
            ::execve(r.c_str(), args, environ);
            // A folder of PATH without the program is passed over; any
            // other reason is the one told (as the shell does).
            if (errno != ENOENT && errno != ENOTDIR) error = errno;
        }
        ssize_t n;
        do n = ::write(aviso[1], &error, sizeof error);
        while (n < 0 && errno == EINTR);
        ::_exit(127);
    }
    ::close(aviso[1]);
    int error = 0;
    ssize_t n;
    do n = ::read(aviso[0], &error, sizeof error);
    while (n < 0 && errno == EINTR);
    ::close(aviso[0]);
    if (n == static_cast<ssize_t>(sizeof error)) {
        int st;
        while (::waitpid(pid, &st, 0) < 0 && errno == EINTR) {
        }
        errno = error;
        return -1;
    }
    return pid;
}

}  // namespace

pid_t startProcess(const std::vector<std::string>& argv, const SpawnOptions& options) {
    if (argv.empty() || argv[0].empty()) {
        errno = ENOENT;
        return -1;
    }
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    if (options.endsWithParent) return arrancaLigado(args.data(), options);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
    if (options.stdinFd >= 0 && options.stdinFd != STDIN_FILENO)
        posix_spawn_file_actions_adddup2(&actions, options.stdinFd, STDIN_FILENO);
    if (options.discardOutput) {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        if (options.stderrFd < 0) posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    }
    if (options.stderrFd >= 0 && options.stderrFd != STDERR_FILENO)
        posix_spawn_file_actions_adddup2(&actions, options.stderrFd, STDERR_FILENO);
    // The child starts with default signal handling and nothing blocked.
    sigset_t defaults, empty;
    sigemptyset(&defaults);
    for (int s : kSenalesPorDefecto) sigaddset(&defaults, s);
    sigemptyset(&empty);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setsigmask(&attr, &empty);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    pid_t pid = -1;
    int rc = posix_spawnp(&pid, args[0], &actions, &attr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) {
        errno = rc;
        return -1;
    }
    return pid;
}

int waitProcess(pid_t pid) {
    if (pid <= 0) return kCommandNotStarted;
    int status = 0;
    for (;;) {
        if (::waitpid(pid, &status, 0) == pid) break;
        if (errno != EINTR) return kCommandNotStarted;
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return kCommandNotStarted;
}

namespace {

bool isExecutableFile(const std::filesystem::path& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(p.c_str(), X_OK) == 0;
}

std::vector<std::string> pagerWords() {
    const char* pager = std::getenv("PAGER");
    std::vector<std::string> words = splitWords(pager ? pager : "");
    if (words.empty()) words.push_back("less");
    return words;
}

// The file argument as the command should see it: a DOS name mapped onto
// this machine, given as "./NAME" when it lies in the working directory (so
// that a name such as "-RF" is never read as an option), else by its full
// path; nullopt for a name that leaves the drive.
std::optional<std::string> fileWord(std::string_view fileArg, const DosPaths& paths) {
    auto p = paths.resolve(fileArg);
    if (!p) return std::nullopt;
    if (p->parent_path() == paths.workDir) return "./" + p->filename().string();
    return p->string();
}

// Ignores the terminal's interrupt keys in this program while a command
// owns the terminal, as a shell does, so that Ctrl+C ends only the command.
class IgnoreInterrupts {
public:
    IgnoreInterrupts() {
        struct sigaction ign {};
        ign.sa_handler = SIG_IGN;
        sigemptyset(&ign.sa_mask);
        ::sigaction(SIGINT, &ign, &oldInt_);
        ::sigaction(SIGQUIT, &ign, &oldQuit_);
    }
    ~IgnoreInterrupts() {
        ::sigaction(SIGINT, &oldInt_, nullptr);
        ::sigaction(SIGQUIT, &oldQuit_, nullptr);
    }
    IgnoreInterrupts(const IgnoreInterrupts&) = delete;
    IgnoreInterrupts& operator=(const IgnoreInterrupts&) = delete;

private:
    struct sigaction oldInt_ {}, oldQuit_ {};
};

// A UTF-8 copy of a Latin-1 (or code page 850) text file, for the pager
// that stands in for the Windows viewer: the program drives the terminal in UTF-8, where the
// file's accented letters would show as odd bytes.  The copy lies under the
// file's own name in a temporary folder of the working directory, held
// while this object lives and removed with it; a station killed meanwhile
// leaves it to the next start's cleaning of that folder.  No copy is made
// for a file of plain ASCII or one that cannot be read, nor when the
// working directory takes no folder: then the file itself is shown.
class CopiaUtf8 {
public:
    CopiaUtf8(const std::filesystem::path& original, const std::filesystem::path& workDir, CodigoTexto codigo) {
        std::string bytes;
        if (!readWholeFile(original, bytes)) return;
        bool ascii = true;
        for (unsigned char c : bytes) ascii = ascii && c < 0x80;
        if (ascii) return;
        std::string utf8;
        if (codigo == CodigoTexto::Cp850) {
            utf8 = cp850ToUtf8(bytes);
        } else {
            utf8.reserve(bytes.size() + bytes.size() / 8);
            for (unsigned char c : bytes) {
                if (c < 0x80) {
                    utf8 += static_cast<char>(c);
                } else {
                    utf8 += static_cast<char>(0xC0 | (c >> 6));
                    utf8 += static_cast<char>(0x80 | (c & 0x3F));
                }
            }
        }
        if (!carpeta_.create((workDir / original.filename()).string())) return;
        const std::filesystem::path copia = carpeta_.path() / original.filename();
        std::FILE* out = std::fopen(copia.c_str(), "wbe");
        if (!out) return;
        writePoint();
        const bool escrito = std::fwrite(utf8.data(), 1, utf8.size(), out) == utf8.size();
        if (std::fclose(out) == 0 && escrito) copia_ = copia;
    }
    CopiaUtf8(const CopiaUtf8&) = delete;
    CopiaUtf8& operator=(const CopiaUtf8&) = delete;
    // The copy, or empty when the file is to be shown as it is.
    const std::filesystem::path& copia() const { return copia_; }

private:
    TempFolder carpeta_;
    std::filesystem::path copia_;
};

}  // namespace

int runCommand(std::string_view commandText, std::string_view fileArg, Frontend* frontend,
               const DosPaths& paths, CodigoTexto codigo) {
    std::vector<std::string> argv = splitWords(commandText);
    if (argv.empty()) return kCommandNotStarted;
    bool paginador = false;
    if (looksLikeDosPath(argv[0])) {
        auto program = paths.resolve(argv[0]);
        if (program && isExecutableFile(*program)) {
            argv[0] = program->string();
        } else {
            // The DOS viewer is not here: show the file in the user's pager.
            argv = pagerWords();
            paginador = true;
        }
    }
    std::optional<CopiaUtf8> copia;
    if (!fileArg.empty()) {
        auto file = fileWord(fileArg, paths);
        if (!file) return kCommandNotStarted;
        if (paginador) {
            copia.emplace(*paths.resolve(fileArg), paths.workDir, codigo);
            if (!copia->copia().empty()) file = copia->copia().string();
        }
        argv.push_back(std::move(*file));
    }

    if (frontend) frontend->suspend();
    std::fflush(stdout);
    std::fflush(stderr);
    int result;
    {
        IgnoreInterrupts guard;
        SpawnOptions ligado;
        ligado.endsWithParent = true;
        result = waitProcess(startProcess(argv, ligado));
    }
    if (frontend) frontend->resume();
    return result;
}

int runCommand(std::string_view commandText, std::string_view fileArg, Frontend* frontend) {
    return runCommand(commandText, fileArg, frontend, DosPaths::fromEnvironment());
}

ExitHooks::Id ExitHooks::add(std::function<void()> hook) {
    std::lock_guard lock(mutex_);
    hooks_.emplace_back(next_, std::move(hook));
    return next_++;
}

void ExitHooks::remove(Id id) {
    std::lock_guard lock(mutex_);
    std::erase_if(hooks_, [id](const auto& h) { return h.first == id; });
}

void ExitHooks::runAll() {
    for (;;) {
        std::function<void()> hook;
        {
            std::lock_guard lock(mutex_);
            if (hooks_.empty()) return;
            hook = std::move(hooks_.back().second);
            hooks_.pop_back();
        }
        try {
            if (hook) hook();
        } catch (...) {
            // The program is ending; the other hooks must still run.
        }
    }
}

ExitHooks& exitHooks() {
    static ExitHooks hooks;
    return hooks;
}

void endProgram(int status) {
    exitHooks().runAll();
    std::fflush(nullptr);
    std::exit(status);
}

}  // namespace qdx
