/*
 * Compares produced bytes with a golden file and describes where they first part.
 * `firstDifferenceOffset` finds the offset with `std::mismatch`. `firstDifference` turns that
 * offset into a line, a column and two aligned excerpts built by `excerpt`, which escapes each
 * byte through `escapeBytes`. `compareWithGolden` either rewrites the golden file, when
 * QDX_UPDATE_GOLDEN is "1", or reads it and compares. Every message-returning function gives "" on
 * a match and the message text otherwise.
 */
#include "support/golden_file.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <system_error>

namespace qdx {

namespace {

// The window spans up to 8 bytes before the difference and 8 from it on: a difference at offset 20
// shows bytes 12 to 27.
constexpr std::size_t kBefore = 8;  // bytes shown before the difference
constexpr std::size_t kAfter = 8;   // and from it on

std::string hexByte(unsigned char b) {
    char buf[4];
    std::snprintf(buf, sizeof buf, "%02X", b);
    return buf;
}

// One side of the excerpt: hex and escaped text of bytes [from, to) with
// the byte at `at` bracketed ("[]" where this side has ended).
struct Excerpt {
    std::string hex, text;
};

// Both sides get the same `from`, so their excerpts line up byte for byte. The loop runs at least
// to `at`, so the bracketed byte is shown even on the side that ended.
Excerpt excerpt(std::string_view bytes, std::size_t from, std::size_t at) {
    Excerpt e;
    const std::size_t to = std::min(bytes.size(), at + kAfter);
    if (from > 0) e.text += "...";
    for (std::size_t i = from; i < std::max(to, at + 1); ++i) {
        if (!e.hex.empty()) e.hex += ' ';
        if (i >= bytes.size()) {  // only ever at `at`: this side ended there
            e.hex += "[]";
            e.text += "[]";
            break;
        }
        const std::string h = hexByte(static_cast<unsigned char>(bytes[i]));
        std::string t = escapeBytes(bytes.substr(i, 1));
        // `escapeBytes` quotes the whole escape, so one byte's escape loses its first and last
        // character here.
        t = t.substr(1, t.size() - 2);  // without the quotes
        if (i == at) {
            e.hex += "[" + h + "]";
            e.text += "[" + t + "]";
        } else {
            e.hex += h;
            e.text += t;
        }
    }
    // Marks that this side has bytes beyond the window.
    if (to < bytes.size()) e.text += "...";
    return e;
}

}  // namespace

std::size_t firstDifferenceOffset(std::string_view produced, std::string_view expected) {
    // Comparing both ranges handles unequal lengths: when one side is a prefix of the other, `p`
    // stops at the shorter one's end, so the offset is that length.
    const auto [p, e] = std::mismatch(produced.begin(), produced.end(), expected.begin(), expected.end());
    // No difference only when both sides end together, lengths included.
    if (p == produced.end() && e == expected.end()) return std::string_view::npos;
    return static_cast<std::size_t>(p - produced.begin());
}

std::string firstDifference(std::string_view produced, std::string_view expected) {
    const std::size_t at = firstDifferenceOffset(produced, expected);
    if (at == std::string_view::npos) return {};
    // Line and column of the offset: the bytes before it are the same on
    // both sides.
    std::size_t line = 1, col = 1;
    for (std::size_t i = 0; i < at; ++i) {
        if (produced[i] == '\n') {
            ++line;
            col = 1;
        } else {
            ++col;
        }
    }
    std::string r = "first difference at offset " + std::to_string(at) + " (line " + std::to_string(line) +
                    ", column " + std::to_string(col) + ")";
    // The offset equals a side's size only when that side is a prefix of the other.
    if (at == produced.size())
        r += ": the produced bytes end there, " + std::to_string(expected.size() - at) + " more expected";
    else if (at == expected.size())
        r += ": the expected bytes end there, " + std::to_string(produced.size() - at) + " more produced";
    r += "\n";
    // Never below zero: a difference at offset 3 starts the excerpt at 0, with no leading "...".
    const std::size_t from = at - std::min(at, kBefore);
    const Excerpt p = excerpt(produced, from, at), e = excerpt(expected, from, at);
    // Pads the shorter hex column so both text columns start in the same place.
    const std::size_t width = std::max(p.hex.size(), e.hex.size());
    auto row = [&](const char* label, const Excerpt& x) {
        return std::string("  ") + label + "  " + x.hex + std::string(width - x.hex.size(), ' ') + "  \"" + x.text +
               "\"\n";
    };
    r += row("produced", p);
    r += row("expected", e);
    return r;
}

std::string escapeBytes(std::string_view bytes) {
    std::string s = "\"";
    for (unsigned char c : bytes) {
        switch (c) {
            case '\r': s += "\\r"; break;
            case '\n': s += "\\n"; break;
            case '\f': s += "\\f"; break;
            case '\t': s += "\\t"; break;
            case 0x1B: s += "\\e"; break;
            case '"': s += "\\\""; break;
            case '\\': s += "\\\\"; break;
            default:
                // Printable ASCII stays as is; any other byte becomes \x followed by two uppercase
                // hex digits.
                if (c >= 0x20 && c < 0x7F) s += static_cast<char>(c);
                else s += "\\x" + hexByte(c);
        }
    }
    return s + "\"";
}

bool goldenUpdateRequested() {
    const char* v = std::getenv("QDX_UPDATE_GOLDEN");
    // Only exactly "1" turns on rewriting; any other value, such as "true", leaves the comparison
    // in force.
    return v && std::string_view(v) == "1";
}

std::string compareWithGolden(std::string_view produced, const std::filesystem::path& golden) {
    if (goldenUpdateRequested()) {
        std::error_code ec;
        // A failure to create the folder is ignored here; it then shows as the stream's failed
        // state after close.
        if (golden.has_parent_path()) std::filesystem::create_directories(golden.parent_path(), ec);
        std::ofstream out(golden, std::ios::binary | std::ios::trunc);
        out.write(produced.data(), static_cast<std::streamsize>(produced.size()));
        out.close();
        if (!out) return "golden file " + golden.string() + " could not be written";
        return {};
    }
    std::string expected;
    if (!readWholeFile(golden, expected))
        return "golden file " + golden.string() + " is missing (QDX_UPDATE_GOLDEN=1 writes it)";
    const std::string diff = firstDifference(produced, expected);
    if (diff.empty()) return {};
    return "bytes differ from golden file " + golden.string() + " (QDX_UPDATE_GOLDEN=1 rewrites it)\n" + diff;
}

}  // namespace qdx
