// Memory files (.MEM): named variables saved to disk and read back.  The
// settings of the program live in one (RENMEMOR.MEM).  Layout of a record:
//   0  11  name, upper case, at most 10 characters, zero-filled
//  11   1  type: C3 text, CE number, C4 date, CC logical
//  12   4  zero
//  16   2  text: length of the value including its closing zero byte (LE);
//          number: width, decimals; date and logical: 1, 0
//  18  14  zero
//  32   ..  text: characters + zero byte; number: IEEE double (LE);
//          date: double with the Julian day number (0 = empty); logical: 1 byte
// The file ends with the byte 1A.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/num.h"

namespace qdx {

struct MemVar {
    enum class Type : unsigned char { Text = 0xC3, Number = 0xCE, Date = 0xC4, Logical = 0xCC };

    std::string name;     // upper case, at most 10 characters
    Type type = Type::Text;
    std::string text;     // Text
    Num number;           // Number
    int width = 10;       // Number: display width
    int decimals = 0;     // Number: decimals
    long julian = 0;      // Date: Julian day number, 0 = empty date
    bool logical = false; // Logical

    static MemVar makeText(std::string name, std::string value);
    static MemVar makeNumber(std::string name, const Num& value, int decimals = 0);
    static MemVar makeDate(std::string name, long julian);
    static MemVar makeLogical(std::string name, bool value);

    bool operator==(const MemVar&) const = default;
};

// Reads every record of a memory file, stopping at the end byte or at the
// end of the file; a record cut short by the end of the file is dropped.
// nullopt when the file cannot be read or does not start like a memory file.
std::optional<std::vector<MemVar>> readMemFile(const std::filesystem::path& file);

// The bytes of a memory file holding these variables, end byte included.
std::string encodeMemFile(const std::vector<MemVar>& vars);
// Parses the bytes of a memory file; `damaged` tells whether anything could
// not be read (a cut record, an unknown type, no end byte).
std::vector<MemVar> decodeMemFile(const std::string& bytes, bool* damaged = nullptr);

// Writes the file anew through a temporary file renamed into place, so a
// crash never leaves a half-written memory file.  False on failure.
bool writeMemFile(const std::filesystem::path& file, const std::vector<MemVar>& vars);

// Name matching as the save pattern "MMEM*" does: letter case ignored,
// '*' any run of characters, '?' one character.
bool memNameMatches(std::string_view pattern, std::string_view name);

}  // namespace qdx
