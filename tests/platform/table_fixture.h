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

#include "support/station.h"

namespace qdx::test {

// Each test runs in its own new directory under /tmp, made current so that relative names such as
// "T.DBF" land there; TearDown returns to the previous directory before removing the tree.
class TempDirTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the six X's in place, so the template must be a writable array.
        char tmpl[] = "/tmp/qdxtabXXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        old_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_);
    }
    void TearDown() override {
        std::filesystem::current_path(old_);
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing out of TearDown.
        std::filesystem::remove_all(dir_, ec);
    }

    static std::string slurp(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        // Gives the whole file as bytes; a file that cannot be opened gives an empty string.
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
        // A command killed by a signal reports -1; if popen fails, *rc is left as it was and the
        // output is empty.
        if (rc) *rc = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
        return out;
    }

    std::string dir_;
    std::filesystem::path old_;
};

using qdxtest::Station;

}  // namespace qdx::test
