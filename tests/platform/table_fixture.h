// A fresh temporary directory, made the working directory for the test, and
// small helpers shared by the table tests.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

namespace qdx::test {

class TempDirTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/qdxtabXXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        old_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_);
    }
    void TearDown() override {
        std::filesystem::current_path(old_);
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    static std::string slurp(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static void spit(const std::string& path, const std::string& bytes) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    // Runs a command, returning its standard output; status in *rc.
    static std::string run(const std::string& cmd, int* rc = nullptr) {
        std::string out;
        FILE* p = ::popen(cmd.c_str(), "r");
        if (!p) return out;
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        int st = ::pclose(p);
        if (rc) *rc = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
        return out;
    }

    std::string dir_;
    std::filesystem::path old_;
};

// A child process standing for another station.  `fn` runs in the child
// with a pipe pair: it reads commands from `in` and answers on `out`, one
// byte each, so that the parent can step it through a scenario.
class Station {
public:
    explicit Station(const std::function<void(int in, int out)>& fn) {
        int a[2], b[2];
        if (::pipe(a) != 0 || ::pipe(b) != 0) std::abort();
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
    pid_t pid() const { return pid_; }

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

}  // namespace qdx::test
