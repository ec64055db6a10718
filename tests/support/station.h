// A child process standing for another station: tests of locks,
// reservations and number allocation run every station as a process of its
// own on one working folder, as the workstations of an office would.
//
//   Station other([](int in, int out) {          // runs in the child
//       WorkAreas db;
//       db.use(1, "T");
//       while (char c = Station::next(in))       // commands from the parent
//           Station::answer(out, c == 'l' && db.area(1).bloqueoRegistro() ? '1' : '0');
//   });
//   EXPECT_EQ(other.ask("l"), '1');              // one step, one answer
//   EXPECT_EQ(other.wait(), 0);                  // ends it: its exit status
//
// An exception escaping the child's function ends it with status 2.  A
// child shares the open files the parent had when it was made (and with
// them their locks): make the stations before the parent takes a lock that
// it means to drop by closing a file.
#pragma once

#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>

namespace qdxtest {

// `fn` runs in the child with a pipe pair: it reads commands from `in` and
// answers on `out`, one byte each, so that the parent can step it through a
// scenario.
class Station {
public:
    explicit Station(const std::function<void(int in, int out)>& fn) {
        int a[2], b[2];
        if (::pipe(a) != 0 || ::pipe(b) != 0) std::abort();
        std::fflush(nullptr);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(a[1]);
            ::close(b[0]);
            try {
                fn(a[0], b[1]);
            } catch (const std::exception& e) {
                std::fprintf(stderr, "station %d: %s\n", int(::getpid()), e.what());
                ::_exit(2);
            }
            ::_exit(0);
        }
        ::close(a[0]);
        ::close(b[1]);
        to_ = a[1];
        from_ = b[0];
    }
    ~Station() {
        if (to_ >= 0) ::close(to_);
        if (from_ >= 0) ::close(from_);
        if (pid_ > 0) {
            int st;
            ::waitpid(pid_, &st, 0);
        }
    }
    // Sends a command (one or more bytes) and waits for the one-byte answer.
    char ask(const std::string& c) {
        if (::write(to_, c.data(), c.size()) != ssize_t(c.size())) return 0;
        char r = 0;
        if (::read(from_, &r, 1) != 1) return 0;
        return r;
    }
    // The two halves of ask(), for starting several stations at once.
    void send(char c) {
        if (::write(to_, &c, 1) != 1) return;
    }
    char receive() {
        char r = 0;
        return ::read(from_, &r, 1) == 1 ? r : 0;
    }
    // Waits for the child and returns its exit status.
    int wait() {
        ::close(to_);
        to_ = -1;
        int st = 0;
        ::waitpid(pid_, &st, 0);
        pid_ = -1;
        return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    }
    // Ends the child at once with SIGKILL, as a power cut or a killed
    // terminal would, and waits until it is gone: every lock it held has
    // been dropped when this returns.
    void kill() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    pid_t pid() const { return pid_; }

    // Stations that take operations of a fixed shape (a struct of plain
    // bytes, well under a pipe's atomic size): sends `orden` and waits for
    // the answer; none when the child died first.
    template <class Respuesta, class Orden>
    std::optional<Respuesta> pide(const Orden& orden) {
        static_assert(std::is_trivially_copyable_v<Orden> && std::is_trivially_copyable_v<Respuesta>);
        if (::write(to_, &orden, sizeof orden) != ssize_t(sizeof orden)) return std::nullopt;
        Respuesta r;
        if (::read(from_, &r, sizeof r) != ssize_t(sizeof r)) return std::nullopt;
        return r;
    }
    // The child's side of it: the next operation (false once the parent
    // has closed its end), and the answer.
    template <class T>
    static bool lee(int in, T& v) {
        return ::read(in, &v, sizeof v) == ssize_t(sizeof v);
    }
    template <class T>
    static void responde(int out, const T& v) {
        if (::write(out, &v, sizeof v) != ssize_t(sizeof v)) ::_exit(3);
    }

    // Child side helpers.
    static char next(int in) {
        char c = 0;
        return ::read(in, &c, 1) == 1 ? c : 0;
    }
    static void answer(int out, char c) {
        if (::write(out, &c, 1) != 1) ::_exit(3);
    }

private:
    pid_t pid_ = -1;
    int to_ = -1, from_ = -1;
};

}  // namespace qdxtest
