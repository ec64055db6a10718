// Notes of the toolkit's swap (kit/sustitucion.h) written by a test as a
// cut-off change leaves them: bound to the files of the folder by their
// identities as they stand when the note is made.
//
//   qdxtest::notaDeSustitucion("ARRASTRE", kColoca,
//                              {{"LISTA14.NUE", "LISTA14.DBF", "LISTA14.ANT"}},
//                              {"LISTA14.ANT"});   // where each live file stands now
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "kit/nota.h"
#include "kit/sustitucion.h"

namespace qdxtest {

// The identity of a file as a note records it (nullopt: no file).
inline std::optional<std::string> huella(const std::filesystem::path& f) {
    std::optional<std::string> h;
    EXPECT_TRUE(qdx::huellaFichero(f, h)) << f;
    return h;
}

// The bytes of a swap's note of kind `tipo` in phase `fase` for these
// replacements, each live file's identity taken from the file named in
// `vivosEn` (its copy's name when the change already set it aside; "" for
// none), each file to put in place from its aside name or, when that is
// gone, from its live name; `borrar` from the files as they are.
inline std::string notaDeSustitucion(std::string_view tipo, std::uint32_t fase,
                                     const std::vector<qdx::Reemplazo>& reemplazos,
                                     const std::vector<std::string>& vivosEn,
                                     const std::vector<std::string>& borrar = {}) {
    qdx::NotaDeSustitucion s;
    s.fase = fase;
    s.reemplazos = reemplazos;
    for (std::size_t i = 0; i < reemplazos.size(); ++i) {
        s.vivos.push_back(vivosEn[i].empty() ? std::nullopt : huella(vivosEn[i]));
        if (fase != qdx::kPrepara)
            s.apartes.push_back(std::filesystem::exists(reemplazos[i].aparte) ? huella(reemplazos[i].aparte)
                                                                              : huella(reemplazos[i].vivo));
    }
    s.borrar = borrar;
    for (const std::string& b : borrar) s.borrados.push_back(huella(b));
    return qdx::codificaNota(qdx::codificaSustitucion(tipo, s));
}

}  // namespace qdxtest
