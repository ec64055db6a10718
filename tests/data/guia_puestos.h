// The office's guide, driven: a guide scenario (tests/data/guia/*.guia) is
// a procedure of docs/guide.md typed at one or more stations, each the
// whole program in a process of its own on one working folder, as the
// workstations of an office are.  The stations move in lockstep: a station
// runs until it waits for a key with none left to take, shows its screen
// to the test and waits there for the next keys; so a scenario reads as
// the clerk's steps, station by station, in the order the guide gives.
//
//   section 5 7                  the guide's sections the procedure belongs
//                                to (its quoted messages are claimed there)
//   pending "reason"             the behaviour is not built yet: the
//                                scenario still claims its messages, but is
//                                not run (the test says why)
//   office                       a working folder with the delivered files
//                                and a drive of its own (UNIDAD, with
//                                AEAT/100 and AEAT/714); always first
//   finished-families            the form-100 fixture's families (finished
//                                returns, ready for filing)
//   family 3 "PEREZ RUIZ ANA"    a family of one declarant
//   field 3 0 ELEDECLAR "0"      a field of family 3's record (DECLANUM 0,
//                                the family's own)
//   setting MMEMIMPRE "+"        a setting of RENMEMOR.MEM
//   invoice 1 1 10-03-15 "HONORARIOS" 100.00
//                                an invoice line prepared without a number
//                                (family, declarant, date, concept, amount)
//   last-invoice 25 01-03-2015   the last invoice number given and its date
//   env NAME "value"             for the stations started after it
//   mkdir DIR / remove FILE / write FILE "text" / copy FROM TO /
//   cut FILE BYTES
//                                files of the working folder (a path
//                                beginning UNIDAD/ is in the drive)
//   write-lines FILE "l1" "l2"   a file of those lines, each ended
//   hold NOTE.PEN KIND           another station at work: a process that
//                                writes the recovery note of that kind and
//                                holds it as its writer does
//   let-go NOTE.PEN              that work over: the note removed
//   backup / restore             the whole working folder copied aside,
//                                and copied back over it in place (as cp
//                                does: the open files see the new bytes)
//   backup UNIDAD/COPIA          the same, the copy also written into that
//                                folder
//   remove-not-in-backup "*.PEN" every file of the working folder that
//                                matches a pattern and that the backup
//                                does not hold removed
//   same-as-backup RENTA14.DBF   each table named holds the backup's
//                                records byte for byte (its header's
//                                count and lengths, and all from the field
//                                descriptors on)
//   flip ARRASTRE.PEN 20         that byte of the file changed (damage)
//   record-disk                  the folder as on disk now; from here, the
//                                stations started record every forcing
//                                they make (support/power_cut.h)
//   power-cut                    every station dies at once, and the
//                                folder is laid out as a power cut leaves
//                                it: each file as its last forcing since
//                                record-disk left it, its names as the
//                                folder's last forcing; the stations
//                                started after it come up after another
//                                boot
//   outside-reads RENTA14.DBF "text" / outside-lacks RENTA14.DBF "text"
//                                another program (python3-dbfread, raw)
//                                reads the table with, or without, a
//                                record holding the text
//   repairs RENTA14.DBF 0        the table's header bytes 12-13 (the count
//                                of repairs an outside tool sees) hold
//                                that number
//   A mount nfs "rw,nolock"      the working folder as station A's mount
//                                table shows it (for A started after it):
//                                a mount of that file system with those
//                                options, over the root's ext4
//   A start                      station A starts the program (title)
//   A start-terminal 79 24       the built program on a terminal of 79
//                                columns and 24 rows; it must end by itself
//   A keys 1<Enter>              keys as in support/scenario.h
//   A keys-cut 4 +               the same, the station killed (SIGKILL) at
//                                its 4th write from here
//   A sees 23 "text"             row 23 of A's screen holds the text
//   A sees "text"                some row of A's screen holds it
//   A lacks "text"               no row holds it
//   A ends 1 "text"              A's program has ended with that exit
//                                status; the line it left on the terminal
//                                holds the text (the farewell, or
//                                "QUOLIDAX: " and the fault)
//   A kill                       A is killed at once (a closed terminal)
//
// Texts are UTF-8, compared with the screen turned into UTF-8.
#pragma once

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include "kit/settings.h"
#include "platform/console.h"
#include "platform/cp850.h"
#include "platform/fileio.h"
#include "platform/headless.h"
#include "platform/mounts.h"
#include "platform/systemtext.h"
#include "registro.h"
#include "shell/qdx.h"
#include "support/power_cut.h"

namespace guia {

// What a station tells the test: its screen when it waits for a key, or
// that its program has ended.
struct Marco {
    char tipo = 0;  // 'S' waiting for a key, 'X' ended
    int estado = 0;
    char pantalla[qdx::Screen::Rows][qdx::Screen::Cols] = {};
    char linea[400] = {};  // 'X': what the program left on the terminal
};

inline bool escribeTodo(int fd, const void* p, std::size_t n) {
    const char* c = static_cast<const char*>(p);
    while (n > 0) {
        const ssize_t w = ::write(fd, c, n);
        if (w <= 0) return false;
        c += w;
        n -= std::size_t(w);
    }
    return true;
}

inline bool leeTodo(int fd, void* p, std::size_t n) {
    char* c = static_cast<char*>(p);
    while (n > 0) {
        const ssize_t r = ::read(fd, c, n);
        if (r <= 0) return false;
        c += r;
        n -= std::size_t(r);
    }
    return true;
}

// The headless front end of a station: with no key left, a wait shows the
// screen to the test and takes the next keys from it (a poll for a key,
// which waits for nothing, just finds none).  The test's keys come as a
// count and the codes; a count of -1 arms a kill at the write given next.
class FrentePuesto : public qdx::HeadlessFrontend {
public:
    FrentePuesto(int in, int out) : in_(in), out_(out) {}
    int readKey(int timeoutMs) override {
        if (position() >= size() && timeoutMs != 0) {
            Marco m;
            m.tipo = 'S';
            copiaPantalla(m);
            if (!escribeTodo(out_, &m, sizeof m)) ::_exit(3);
            for (;;) {
                int n = 0;
                if (!leeTodo(in_, &n, sizeof n)) throw qdx::ScriptEnded();
                if (n == -1) {
                    long k = 0;
                    if (!leeTodo(in_, &k, sizeof k)) throw qdx::ScriptEnded();
                    qdx::killAtWrite(k);
                    continue;
                }
                std::vector<int> teclas(std::size_t(n > 0 ? n : 0));
                if (n > 0 && !leeTodo(in_, teclas.data(), teclas.size() * sizeof(int))) throw qdx::ScriptEnded();
                addKeys(teclas);
                break;
            }
        }
        if (position() >= size() && timeoutMs == 0) return NoKey;
        return HeadlessFrontend::readKey(timeoutMs);
    }
    void copiaPantalla(Marco& m) const {
        for (int r = 0; r < qdx::Screen::Rows; ++r) {
            const std::string l = line(r);
            std::memcpy(m.pantalla[r], l.data(), std::min<std::size_t>(l.size(), qdx::Screen::Cols));
        }
    }

private:
    int in_, out_;
};

// The child's side: the whole program, as main() runs it, on a
// FrentePuesto; its end is told as main() would tell it on the terminal.
[[noreturn]] inline void correPuesto(int in, int out) {
    ::signal(SIGPIPE, SIG_IGN);
    Marco fin;
    fin.tipo = 'X';
    std::string linea;
    FrentePuesto fe(in, out);
    try {
        qdx::Console consola(fe);
        qdx::Qdx q(consola, qdx::initialSettings());
        qdx::registraSubsistemas(q);
        try {
            fin.estado = qdx::QDX(q);
            linea = qdx::cp850ToUtf8(q.despedida);
        } catch (const qdx::InputClosed&) {
            ::_exit(0);
        } catch (const std::exception& e) {
            fin.estado = 1;
            linea = "QUOLIDAX: " + qdx::cp850ToUtf8(qdx::exceptionMessage(e));
        }
    } catch (const std::exception& e) {
        fin.estado = 1;
        linea = "QUOLIDAX: " + qdx::cp850ToUtf8(qdx::exceptionMessage(e));
    }
    fe.copiaPantalla(fin);
    std::strncpy(fin.linea, linea.c_str(), sizeof fin.linea - 1);
    escribeTodo(out, &fin, sizeof fin);
    ::_exit(0);
}

// A mount table (as /proc/self/mountinfo writes it) that shows `folder` on
// a mount of file system `tipo` with `opciones`.
inline std::string tablaMontajes(const std::filesystem::path& folder, const std::string& tipo,
                                 const std::string& opciones) {
    std::string punto;
    for (char c : std::filesystem::canonical(folder).string()) {
        if (c == ' ') punto += "\\040";
        else punto += c;
    }
    return "1 0 8:1 / / rw,relatime - ext4 /dev/sda1 rw\n"
           "2 1 0:40 / " + punto + " rw,relatime - " + tipo + " servidor:/oficina " +
           (opciones.empty() ? std::string("rw") : opciones) + "\n";
}

// The test's side of one station.
class Puesto {
public:
    // The whole program in a process of its own; `montajes`, when not
    // empty, is the mount table it reads instead of the system's;
    // `forzados`, when not empty, the record (support/power_cut.h) to which
    // it appends every forcing of a file of the working folder, or of the
    // folder itself.
    explicit Puesto(const std::string& montajes = "", const std::string& forzados = "") {
        int a[2], b[2];
        if (::pipe(a) != 0 || ::pipe(b) != 0) std::abort();
        std::fflush(nullptr);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(a[1]);
            ::close(b[0]);
            if (!montajes.empty()) qdx::assumeMountTable(montajes);
            if (!forzados.empty() && !qdxtest::power_cut::recordForcings(forzados, ".")) ::_exit(4);
            correPuesto(a[0], b[1]);
        }
        ::close(a[0]);
        ::close(b[1]);
        to_ = a[1];
        from_ = b[0];
    }
    // The built program itself on a terminal of `cols` x `rows` (a
    // pseudo-terminal of that size), in the working folder: for what it
    // does before it takes the screen.  It must end within ten seconds;
    // what it wrote on the terminal is its last line.
    Puesto(int cols, int rows) {
        winsize w{};
        w.ws_col = static_cast<unsigned short>(cols);
        w.ws_row = static_cast<unsigned short>(rows);
        int maestro = -1;
        std::fflush(nullptr);
        pid_ = ::forkpty(&maestro, nullptr, nullptr, &w);
        if (pid_ == 0) {
            ::setenv("TERM", "xterm", 1);
            ::unsetenv("LINES");
            ::unsetenv("COLUMNS");
            ::execl(QDX_PROGRAM, QDX_PROGRAM, static_cast<char*>(nullptr));
            ::_exit(127);
        }
        std::string salida;
        char buf[512];
        for (int espera = 0; espera < 100;) {
            pollfd p{maestro, POLLIN, 0};
            const int r = ::poll(&p, 1, 100);
            if (r > 0) {
                const ssize_t n = ::read(maestro, buf, sizeof buf);
                if (n <= 0) break;  // the program has ended: the terminal hangs up
                salida.append(buf, std::size_t(n));
            } else {
                ++espera;
            }
        }
        ::close(maestro);
        int st = 0;
        pid_t fin = 0;
        for (int i = 0; i < 50 && (fin = ::waitpid(pid_, &st, WNOHANG)) == 0; ++i) ::usleep(100000);
        if (fin != pid_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
            st = -1;
        }
        pid_ = -1;
        muerto_ = true;
        ultimo_.tipo = 'X';
        ultimo_.estado = st >= 0 && WIFEXITED(st) ? WEXITSTATUS(st) : -1;
        std::strncpy(ultimo_.linea, salida.c_str(), sizeof ultimo_.linea - 1);
    }
    ~Puesto() { mata(); }
    Puesto(const Puesto&) = delete;
    Puesto& operator=(const Puesto&) = delete;

    // Waits for the station's next screen or its end; false (with `error`
    // set) when it died or kept silent for a minute.
    bool espera(std::string& error) {
        pollfd p{from_, POLLIN, 0};
        if (::poll(&p, 1, 60000) <= 0) {
            error = "the station did not wait for a key within a minute";
            return false;
        }
        Marco m;
        if (!leeTodo(from_, &m, sizeof m)) {
            int st = 0;
            ::waitpid(pid_, &st, 0);
            pid_ = -1;
            muerto_ = true;
            if (WIFSIGNALED(st) && WTERMSIG(st) == SIGKILL) return true;  // the kill asked for
            error = "the station died (status " + std::to_string(st) + ")";
            return false;
        }
        ultimo_ = m;
        return true;
    }
    bool teclas(const std::vector<int>& k, std::string& error) {
        if (acabado() || muerto_) {
            error = "the station is not running";
            return false;
        }
        const int n = int(k.size());
        if (!escribeTodo(to_, &n, sizeof n) || (n > 0 && !escribeTodo(to_, k.data(), k.size() * sizeof(int)))) {
            error = "the station does not take keys";
            return false;
        }
        return espera(error);
    }
    bool armaCorte(long k) {
        const int marca = -1;
        return escribeTodo(to_, &marca, sizeof marca) && escribeTodo(to_, &k, sizeof k);
    }
    void mata() {
        if (to_ >= 0) ::close(to_);
        if (from_ >= 0) ::close(from_);
        to_ = from_ = -1;
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
        muerto_ = true;
    }
    bool acabado() const { return ultimo_.tipo == 'X'; }
    bool muerto() const { return muerto_; }
    const Marco& ultimo() const { return ultimo_; }
    std::string fila(int r) const {
        return qdx::cp850ToUtf8(std::string(ultimo_.pantalla[r], qdx::Screen::Cols));
    }
    std::string volcado() const {
        std::string s;
        for (int r = 0; r < qdx::Screen::Rows; ++r) {
            char num[8];
            std::snprintf(num, sizeof num, "%2d|", r);
            s += num + fila(r) + "|\n";
        }
        if (acabado()) s += "ended with status " + std::to_string(ultimo_.estado) + ": " + ultimo_.linea + "\n";
        return s;
    }

private:
    pid_t pid_ = -1;
    int to_ = -1, from_ = -1;
    bool muerto_ = false;
    Marco ultimo_;
};

}  // namespace guia
