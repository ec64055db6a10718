#include "platform/output.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/cp850.h"
#include "platform/dospath.h"
#include "platform/process.h"
#include "platform/systemtext.h"
#include "platform/testhooks.h"

namespace qdx {

namespace fs = std::filesystem;

namespace prcode {

std::string pageLength(int lines) {
    lines = std::clamp(lines, 1, 127);
    std::string s = "\x1B" "C";
    s += static_cast<char>(lines);
    return s;
}

int printedWidth(std::string_view text) {
    int width = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        switch (c) {
        case 0x0E: case 0x0F: case 0x12: case 0x14: case 0x18:
            break;  // SO, SI, DC2, DC4, CAN
        case 0x1B:
            // ESC and its command letter; ESC "C" also takes the length byte
            // (two bytes when it is the NUL of ESC "C" NUL n).
            if (i + 1 < text.size()) {
                const char cmd = text[++i];
                if (cmd == 'C' && i + 1 < text.size()) {
                    if (text[++i] == '\0' && i + 1 < text.size()) ++i;
                }
            }
            break;
        default:
            ++width;
        }
    }
    return width;
}

}  // namespace prcode

namespace {

// The program a "|command" sink would run, found as the spawn will find it.
bool programRunnable(const std::string& program) {
    if (program.empty()) return false;
    auto runnable = [](const fs::path& p) {
        struct stat st {};
        return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(p.c_str(), X_OK) == 0;
    };
    if (program.find('/') != std::string::npos) return runnable(program);
    const char* path = std::getenv("PATH");
    std::string_view dirs = path ? path : "/usr/bin:/bin";
    while (true) {
        size_t colon = dirs.find(':');
        std::string_view dir = dirs.substr(0, colon);
        if (runnable(fs::path(dir.empty() ? "." : std::string(dir)) / program)) return true;
        if (colon == std::string_view::npos) return false;
        dirs.remove_prefix(colon + 1);
    }
}

// Writes all bytes to a pipe without letting a reader that went away kill the
// program: SIGPIPE is held back for this thread and any pending one taken.
bool writeAll(int fd, std::string_view bytes, bool isPipe, int& err) {
    sigset_t pipeSet, old;
    if (isPipe) {
        sigemptyset(&pipeSet);
        sigaddset(&pipeSet, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipeSet, &old);
    }
    bool ok = true;
    while (!bytes.empty()) {
        writePoint();
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            err = errno;
            ok = false;
            break;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    if (isPipe) {
        if (!ok && err == EPIPE) {
            const timespec zero{0, 0};
            while (sigtimedwait(&pipeSet, nullptr, &zero) > 0) {
            }
        }
        pthread_sigmask(SIG_SETMASK, &old, nullptr);
    }
    return ok;
}

// The first line a printer command wrote to its standard error, as the
// message row shows it: code page 850, control characters blanked, trimmed,
// at most a row long.  Empty when it wrote nothing.
std::string primeraLineaError(int fd) {
    char buf[1024];
    ssize_t n;
    do n = ::pread(fd, buf, sizeof buf, 0);
    while (n < 0 && errno == EINTR);
    if (n <= 0) return {};
    std::string_view texto(buf, static_cast<size_t>(n));
    // The first line with something on it.
    std::string linea;
    while (!texto.empty()) {
        const size_t fin = std::min(texto.find('\n'), texto.size());
        linea = std::string(texto.substr(0, fin));
        if (linea.find_first_not_of(" \t\r") != std::string::npos) break;
        linea.clear();
        texto.remove_prefix(std::min(fin + 1, texto.size()));
    }
    linea = systemText(linea);
    for (char& c : linea)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
    const size_t ini = linea.find_first_not_of(' ');
    if (ini == std::string::npos) return {};
    linea = linea.substr(ini, linea.find_last_not_of(' ') - ini + 1);
    if (linea.size() > 80) linea.resize(80);
    return linea;
}

}  // namespace

PrinterSink PrinterSink::fromEnvironment(const fs::path& workDir) {
    const char* lpt = std::getenv("QUOLIDAX_LPT");
    if (lpt && *lpt) return PrinterSink{lpt};
    return PrinterSink{(workDir / "LPT1.PRN").string()};
}

bool PrinterSink::ready() const {
    if (isPipe()) {
        auto words = splitWords(std::string_view(target).substr(1));
        return !words.empty() && programRunnable(words[0]);
    }
    if (target.empty()) return false;
    const fs::path p(target);
    struct stat st {};
    if (::stat(p.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return false;
        // A device answers by whether it opens now; O_NONBLOCK so a busy
        // device is not waited for, no truncation so a file is left alone.
        int fd = ::open(p.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) return false;
        ::close(fd);
        return true;
    }
    fs::path dir = p.has_parent_path() ? p.parent_path() : fs::path(".");
    return ::access(dir.c_str(), W_OK | X_OK) == 0;
}

OutputChannel::OutputChannel(Screen& screen, PrinterSink sink) : screen_(screen), sink_(std::move(sink)) {}

OutputChannel::~OutputChannel() { closePrinter(); }

void OutputChannel::setSink(PrinterSink sink) {
    closePrinter();
    sink_ = std::move(sink);
}

void OutputChannel::fail(const std::string& what, int err) {
    if (!failed_) error_ = what + ": " + systemError(err);
    failed_ = true;
}

bool OutputChannel::openFd(const fs::path& file) {
    // Opening empties the file: a write of its own.
    writePoint();
    fd_ = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd_ < 0) {
        fail("No se puede abrir " + systemText(file.string()), errno);
        return false;
    }
    return true;
}

bool OutputChannel::openPrinterJob() {
    closePrinter();
    jobActive_ = true;
    failed_ = false;
    error_.clear();
    prow_ = pcol_ = 0;
    if (!sink_.isPipe()) return openFd(sink_.target);

    auto words = splitWords(std::string_view(sink_.target).substr(1));
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        fail(cp("No se puede crear la tubería"), errno);
        return false;
    }
    // What the command says on its standard error is kept aside for the
    // message (the screen belongs to the program); its standard output,
    // such as a spooler's job number, is dropped.
    childErr_ = ::memfd_create("impresora", MFD_CLOEXEC);
    SpawnOptions options;
    options.stdinFd = fds[0];
    options.discardOutput = true;
    options.stderrFd = childErr_;
    child_ = startProcess(words, options);
    const int err = errno;
    ::close(fds[0]);
    if (child_ < 0) {
        ::close(fds[1]);
        if (childErr_ >= 0) ::close(childErr_);
        childErr_ = -1;
        fail("No se puede ejecutar " + systemText(words.empty() ? std::string() : words[0]), err);
        return false;
    }
    fd_ = fds[1];
    return true;
}

bool OutputChannel::openPrinterFile(const fs::path& file) {
    closePrinter();
    jobActive_ = true;
    failed_ = false;
    error_.clear();
    prow_ = pcol_ = 0;
    return openFd(file);
}

bool OutputChannel::openPrinterFile(const DosPaths& paths, std::string_view dosName) {
    auto file = paths.resolve(dosName);
    if (!file) {
        closePrinter();
        jobActive_ = true;
        failed_ = true;
        error_ = cp("Nombre de fichero no válido: ") + std::string(dosName);
        return false;
    }
    return openPrinterFile(*file);
}

bool OutputChannel::closePrinter() {
    jobActive_ = false;
    if (fd_ < 0 && child_ < 0) return !failed_;
    flush();
    if (fd_ >= 0 && ::close(fd_) != 0) fail("Al cerrar", errno);
    fd_ = -1;
    if (child_ > 0) {
        int status = waitProcess(child_);
        child_ = -1;
        if (status != 0) {
            // The command's failure is the reason, also when writing to it
            // failed first: one that ends at once leaves a broken pipe.
            // The status comes first: a message too long for its row is cut
            // at its end, so the cut falls in the command's words.
            failed_ = true;
            const std::string linea = childErr_ >= 0 ? primeraLineaError(childErr_) : std::string();
            if (linea.empty())
                error_ = systemText(sink_.target.substr(1)) + cp(" terminó con estado ") + std::to_string(status);
            else
                error_ = "estado " + std::to_string(status) + ": " + linea;
        }
    }
    if (childErr_ >= 0) ::close(childErr_);
    childErr_ = -1;
    buffer_.clear();
    return !failed_;
}

bool OutputChannel::ensureOpen() {
    if (fd_ >= 0) return true;
    if (jobActive_) return false;  // the job's target could not be opened
    return openPrinterJob();
}

void OutputChannel::flush() {
    if (buffer_.empty() || fd_ < 0) return;
    if (!failed_) {
        int err = 0;
        if (!writeAll(fd_, buffer_, child_ > 0, err)) fail("Al escribir", err);
    }
    buffer_.clear();
}

void OutputChannel::emit(std::string_view bytes) {
    if (!ensureOpen()) return;
    buffer_.append(bytes);
    if (buffer_.size() >= 64 * 1024) flush();
}

void OutputChannel::movePrinter(int row, int col) {
    row = std::max(row, 0);
    col = std::max(col, 0);
    if (row < prow_) eject();
    std::string bytes;
    if (row > prow_) {
        for (int r = prow_; r < row; ++r) bytes += "\r\n";
        prow_ = row;
        pcol_ = 0;
    } else if (col < pcol_) {
        bytes += '\r';
        pcol_ = 0;
    }
    bytes.append(static_cast<size_t>(col - pcol_), ' ');
    pcol_ = col;
    if (!bytes.empty()) emit(bytes);
}

void OutputChannel::position(int row, int col) {
    if (toPrinter())
        movePrinter(row, col);
    else
        screen_.setCursor(row, col);
}

void OutputChannel::out(std::string_view text) {
    if (toPrinter()) {
        emit(text);
        pcol_ += prcode::printedWidth(text);
    } else {
        screen_.write(screen_.cursorRow(), screen_.cursorCol(), text);
    }
}

void OutputChannel::write(int row, int col, std::string_view text) {
    if (toPrinter()) {
        movePrinter(row, col);
        out(text);
    } else {
        screen_.write(row, col, text);
    }
}

void OutputChannel::setprc(int row, int col) {
    prow_ = std::max(row, 0);
    pcol_ = std::max(col, 0);
}

void OutputChannel::eject() {
    emit(prcode::FormFeed);
    prow_ = pcol_ = 0;
}

void OutputChannel::setPageLength(int lines) {
    pageLength_ = std::clamp(lines, 1, 127);
    code(prcode::pageLength(pageLength_));
}

void OutputChannel::code(std::string_view bytes) { emit(bytes); }

}  // namespace qdx
