// Reading what a run wrote: a whole file, with a test failure when it
// cannot be read, the count of a piece of text in it, and the records of a
// table file marked deleted.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/fileio.h"

namespace qdxtest {

inline std::string leeFichero(const std::filesystem::path& p) {
    std::string bytes;
    EXPECT_TRUE(qdx::readWholeFile(p, bytes)) << p;
    return bytes;
}

// How many times `que` stands in `en` (overlapping ones counted).
inline int cuentaEn(const std::string& en, const std::string& que) {
    int n = 0;
    for (auto p = en.find(que); p != std::string::npos; p = en.find(que, p + 1)) ++n;
    return n;
}

// The records of a table marked deleted, read from its file: for a test
// that must look without opening the table (an open takes the folder's
// log over, and may undo the work it looks at).  -1 when it cannot be read.
inline int marcadosEnFichero(const std::filesystem::path& tabla) {
    std::string b;
    if (!qdx::readWholeFile(tabla, b) || b.size() < 32) return -1;
    const auto* p = reinterpret_cast<const unsigned char*>(b.data());
    const std::size_t cuenta = p[4] | p[5] << 8 | p[6] << 16 | std::size_t(p[7]) << 24;
    const std::size_t cabecera = p[8] | p[9] << 8, largo = p[10] | p[11] << 8;
    int n = 0;
    for (std::size_t i = 0; i < cuenta && cabecera + i * largo < b.size(); ++i) n += b[cabecera + i * largo] == '*';
    return n;
}

}  // namespace qdxtest
