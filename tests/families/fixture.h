// A working directory for the family tests: a fresh temporary folder with
// the delivered files (the family tables as the first start lays them) and
// helpers that write families straight into LISTA14 (support/sesion.h) and
// elements into RENTA14.
#pragma once

#include "support/sesion.h"
#include "support/workdir.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>

#include "platform/workarea.h"
#include "kit/areas.h"

namespace qdxtest {

namespace fs = std::filesystem;

// Lays the deliveries into a fresh folder and makes it the current one.
// A working directory with the live tables installed.
class Carpeta : public WorkDir {
public:
    explicit Carpeta(const std::string& etiqueta) : WorkDir(etiqueta, true) {}
};

// Appends a RENTA14 element of a declarant with a section code.
inline void elemento(qdx::WorkArea& r, int familia, int declanum, const std::string& apartado) {
    EXPECT_TRUE(r.appendBlank());
    r.replace({{"RENTANUM", familia}, {"DECLANUM", declanum}, {"APARTADO", apartado}});
    r.unlock();
}

}  // namespace qdxtest
