// A fresh working directory for a test: a temporary folder holding the
// delivered files, made the current directory while the object lives.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace qdxtest {

class WorkDir {
public:
    // `label` names the folder (with the process and the test); `install`
    // turns the delivered empty tables into the live ones, as the first
    // start would.
    explicit WorkDir(const std::string& label, bool install = false) {
        namespace fs = std::filesystem;
        std::string name = label + "_" + std::to_string(::getpid());
        if (const auto* info = ::testing::UnitTest::GetInstance()->current_test_info())
            name += std::string("_") + info->name();
        dir_ = fs::temp_directory_path() / name;
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        for (const auto& e : fs::directory_iterator(fs::path(QDX_BINARY_DIR) / "deliveries"))
            fs::copy_file(e.path(), dir_ / e.path().filename());
        if (install) {
            fs::rename(dir_ / "LISTA14.RES", dir_ / "LISTA14.DBF");
            fs::rename(dir_ / "RENTA14.RES", dir_ / "RENTA14.DBF");
        }
        old_ = fs::current_path();
        fs::current_path(dir_);
    }
    ~WorkDir() {
        std::error_code ec;
        std::filesystem::current_path(old_, ec);
        std::filesystem::remove_all(dir_, ec);
    }
    WorkDir(const WorkDir&) = delete;
    WorkDir& operator=(const WorkDir&) = delete;

    const std::filesystem::path& dir() const { return dir_; }

private:
    std::filesystem::path dir_, old_;
};

}  // namespace qdxtest
