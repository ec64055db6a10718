// Reading what a run wrote: a whole file, with a test failure when it
// cannot be read, and the count of a piece of text in it.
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

}  // namespace qdxtest
