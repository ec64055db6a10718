// Comparing produced bytes (a printed form, a text file, a filing file) with
// the bytes they must be, and telling where they first differ in a way a
// person can act on: the offset, the line and column, and a short excerpt
// of both sides in hex and as escaped text, the differing byte bracketed.
//
//   first difference at offset 6 (line 2, column 1)
//     produced  48 6F 6C 61 0D 0A [41] 64 69 6F  "Hola\r\n[A]dio"
//     expected  48 6F 6C 61 0D 0A [42] 64 69 6F  "Hola\r\n[B]dio"
//
// A golden file holds the expected bytes.  With the environment variable
// QDX_UPDATE_GOLDEN set to 1 a comparison with a golden file rewrites it
// with the produced bytes instead of failing.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/fileio.h"

namespace qdx {

// Offset of the first byte where the two differ (where the shorter ends
// when one begins the other); npos when they are equal.
std::size_t firstDifferenceOffset(std::string_view produced, std::string_view expected);

// The report above; empty when the two are equal.
std::string firstDifference(std::string_view produced, std::string_view expected);

// Bytes as a double-quoted text, CR, LF, FF, ESC, TAB, the quote, the
// backslash and any byte outside printable ASCII written as the escapes a
// scenario file uses for them: \r \n \f \e \t \" \\ and \xNN.
std::string escapeBytes(std::string_view bytes);

// True when QDX_UPDATE_GOLDEN is "1".
bool goldenUpdateRequested();

// Compares the produced bytes with a golden file.  Empty when they match;
// otherwise a message naming the golden file, with the first-difference
// report (or saying that the golden file is missing).  When an update is
// requested the golden file (and its folder) is written with the produced
// bytes and the answer is empty.
std::string compareWithGolden(std::string_view produced, const std::filesystem::path& golden);

}  // namespace qdx
