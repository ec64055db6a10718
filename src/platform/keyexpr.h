// Index key expressions.  An index orders a table by a key computed from
// each record: a character field, a numeric field alone (a numeric index,
// ordered by value), or a concatenation of field bytes, literals and the
// functions str(), dtos(), upper() and substr().  The expression is compiled
// once against the table's field layout and then evaluated on the raw bytes
// of each record; it never needs the table code itself.
//
//   KeyExpr e = KeyExpr::compile("str(RENTANUM,3)+str(DECLANUM,1)+APARTADO",
//                                fields);
//   std::string key = e.eval(recordBytes);   // always e.width() bytes
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/num.h"

namespace qdx {

// One field of a table's record as the key expression sees it.  `offset` is
// counted from the first byte of the record (the deletion mark is byte 0, so
// the first field normally starts at 1).
struct FieldDesc {
    std::string name;    // any letter case; matched case-insensitively
    char type = 'C';     // 'C' character, 'N' numeric, 'D' date, 'L' logical
    std::size_t offset = 0;
    std::size_t length = 0;
    int decimals = 0;
};

// A key is ordered as bytes.  A character key is the bytes the expression
// builds; a numeric key is the value encoded so that byte order is numeric
// order (see KeyExpr::numericKey).
enum class KeyType : char { Character = 'C', Numeric = 'N' };

// An expression that names an unknown field or function, has the wrong
// arguments, or cannot be read.  The message is meant for the user.
class KeyExprError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class KeyExpr {
public:
    // Longest key an index accepts, in bytes.
    static constexpr std::size_t kMaxWidth = 240;

    // Compiles `text` against the field layout.  Function and field names
    // are case-insensitive.  Throws KeyExprError.
    static KeyExpr compile(std::string_view text, std::span<const FieldDesc> fields);

    KeyExpr();
    KeyExpr(const KeyExpr&);
    KeyExpr(KeyExpr&&) noexcept;
    KeyExpr& operator=(const KeyExpr&);
    KeyExpr& operator=(KeyExpr&&) noexcept;
    ~KeyExpr();

    // The expression as written by the caller.
    const std::string& text() const { return text_; }
    KeyType type() const { return type_; }
    // Every key of this expression has exactly this many bytes.
    std::size_t width() const { return width_; }

    // The key of a record (the whole record, deletion mark included).  A
    // record shorter than the layout reads as blanks where it is missing.
    std::string eval(std::string_view record) const;
    // The key's first `n` bytes at least (the whole key when shorter) into
    // `out`, whose storage is reused: the parts past them are not worked
    // out.  For checking which records a key prefix still holds.
    void evalPrefix(std::string_view record, std::size_t n, std::string& out) const;
    // How many bytes from the start of a record the expression reads: a
    // record cut after them has the same key.
    std::size_t recordBytes() const;

    // For a numeric index: the key of a value, as a seek wants it.  For a
    // character index this throws KeyExprError.
    std::string numericKey(const Num& value) const;

    // The value a numeric key stands for (the inverse of numericKey).
    Num numericValue(std::string_view key) const;

    struct Node;  // compiled form, private to keyexpr.cpp

private:
    std::string text_;
    KeyType type_ = KeyType::Character;
    std::size_t width_ = 0;
    int numDecimals_ = 0;     // numeric index: decimals of the field
    std::size_t numDigits_ = 0;  // numeric index: digits kept in the key
    std::vector<Node> nodes_;  // concatenated parts, in order
};

}  // namespace qdx
