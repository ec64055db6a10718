// A folder's files kept aside once and laid back at will: the same start
// for every round of a kill test (support/kill_points.h).
//
//   qdxtest::Molde molde(carpeta.dir());   // the folder as it is now
//   ...                                    // a round changes it
//   molde.restaura();                      // exactly as it was again
#pragma once

#include <filesystem>
#include <system_error>

#include "platform/diario.h"

namespace qdxtest {

class Molde {
public:
    explicit Molde(const std::filesystem::path& carpeta)
        : carpeta_(carpeta), copia_(carpeta.parent_path() / (carpeta.filename().string() + ".molde")) {
        namespace fs = std::filesystem;
        // This process's changes on disk and its log gone: a copy of a live
        // log laid back would be a log whose station is gone.
        qdx::cierraDiarios();
        fs::remove_all(copia_);
        fs::copy(carpeta_, copia_, fs::copy_options::recursive);
    }
    ~Molde() {
        std::error_code ec;
        std::filesystem::remove_all(copia_, ec);
    }
    Molde(const Molde&) = delete;
    Molde& operator=(const Molde&) = delete;

    // Whatever the folder holds now goes (the folder itself stays, so a
    // process standing in it stays there) and the kept files come back.
    void restaura() const {
        namespace fs = std::filesystem;
        qdx::cierraDiarios();
        for (const auto& e : fs::directory_iterator(carpeta_)) fs::remove_all(e.path());
        fs::copy(copia_, carpeta_, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    }

private:
    std::filesystem::path carpeta_, copia_;
};

}  // namespace qdxtest
