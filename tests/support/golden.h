// Golden files in tests: produced bytes (a printed form, a text file, a
// filing file) compared byte for byte with a file kept under tests/, a
// difference reported by its first differing byte: offset, line and column,
// and an excerpt of both sides in hex and escaped text.
//
//   EXPECT_TRUE(qdxtest::matchesGolden(bytes, qdxtest::goldenPath("forms/p1.prn")));
//   EXPECT_TRUE(qdxtest::fileMatchesGolden("VISRENTA.TXT", qdxtest::goldenPath("visor/p1.txt")));
//
// Run the tests with QDX_UPDATE_GOLDEN=1 to write (or rewrite) the golden
// files from what is produced; look at the change before committing it.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "support/golden_file.h"

namespace qdxtest {

// A golden file of the test folder being built (tests/<folder>/golden/...).
inline std::filesystem::path goldenPath(const std::string& name) {
    return std::filesystem::path(QDX_TEST_DIR) / "golden" / name;
}

inline ::testing::AssertionResult matchesGolden(std::string_view produced, const std::filesystem::path& golden) {
    const std::string msg = qdx::compareWithGolden(produced, golden);
    if (msg.empty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << msg;
}

// The same for a produced file; a file that cannot be read fails.
inline ::testing::AssertionResult fileMatchesGolden(const std::filesystem::path& produced,
                                                    const std::filesystem::path& golden) {
    std::string bytes;
    if (!qdx::readWholeFile(produced, bytes))
        return ::testing::AssertionFailure() << produced.string() << " cannot be read";
    return matchesGolden(bytes, golden);
}

// The bytes of a produced file; a file that cannot be read fails the test
// and gives "".
inline std::string fileBytes(const std::filesystem::path& p) {
    std::string bytes;
    EXPECT_TRUE(qdx::readWholeFile(p, bytes)) << p;
    return bytes;
}

// Two byte strings, for an expected value written in the test itself.
inline ::testing::AssertionResult sameBytes(std::string_view produced, std::string_view expected) {
    const std::string diff = qdx::firstDifference(produced, expected);
    if (diff.empty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << diff;
}

}  // namespace qdxtest
