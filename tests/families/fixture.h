// A working directory for the family tests: a fresh temporary folder with
// the delivered files (the family tables as the first start lays them) and
// helpers that write families straight into LISTA14 and elements into
// RENTA14.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>

#include "platform/workarea.h"
#include "shell/qdx.h"

namespace qdxtest {

namespace fs = std::filesystem;

// Lays the deliveries into a fresh folder and makes it the current one.
class Carpeta {
public:
    explicit Carpeta(const std::string& etiqueta) {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string nombre = etiqueta + "_" + std::to_string(::getpid());
        if (info) nombre += std::string("_") + info->name();
        dir_ = fs::temp_directory_path() / nombre;
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        for (const auto& e : fs::directory_iterator(fs::path(QDX_BINARY_DIR) / "deliveries"))
            fs::copy_file(e.path(), dir_ / e.path().filename());
        fs::rename(dir_ / "LISTA14.RES", dir_ / "LISTA14.DBF");
        fs::rename(dir_ / "RENTA14.RES", dir_ / "RENTA14.DBF");
        viejo_ = fs::current_path();
        fs::current_path(dir_);
    }
    ~Carpeta() {
        fs::current_path(viejo_);
        fs::remove_all(dir_);
    }
    Carpeta(const Carpeta&) = delete;
    Carpeta& operator=(const Carpeta&) = delete;
    const fs::path& dir() const { return dir_; }

private:
    fs::path dir_, viejo_;
};

// Appends a LISTA14 record (family, role, name, then any other fields) and
// answers its record number.
inline std::uint32_t alta(qdx::WorkArea& l, int familia, int declanum, const std::string& nombre,
                          std::initializer_list<qdx::FieldAssign> otros = {}) {
    EXPECT_TRUE(l.appendBlank());
    const std::uint32_t reg = l.numeroRegistro();
    l.replace({{"RENTANUM", familia}, {"DECLANUM", declanum}, {"DECLANOM", nombre}});
    if (otros.size() > 0) l.replace(otros);
    l.unlock();
    return reg;
}

// Appends a RENTA14 element of a declarant with a section code.
inline void elemento(qdx::WorkArea& r, int familia, int declanum, const std::string& apartado) {
    EXPECT_TRUE(r.appendBlank());
    r.replace({{"RENTANUM", familia}, {"DECLANUM", declanum}, {"APARTADO", apartado}});
    r.unlock();
}

}  // namespace qdxtest
