/*
 * Converts lists of named variables (text, number, date, logical) to and from a byte layout, and
 * reads or writes such files whole. Each variable is a 32-byte header followed by its value: the
 * upper-cased name of up to ten characters, a type byte at offset 11, and sizing bytes at offsets
 * 16 and 17. The list ends with the byte 0x1A. encodeMemFile and decodeMemFile do the conversion,
 * readMemFile and writeMemFile only move the bytes, and memNameMatches tests names against '?' and
 * '*' patterns.
 */
#include "platform/memfile.h"
#include "platform/fileio.h"
#include "platform/num_gmp.h"
#include "platform/text.h"

#include <unistd.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>

namespace qdx {

namespace {

constexpr size_t kHeader = 32;
constexpr char kEnd = 0x1A;

// Names are kept upper case and cut to ten characters, so byte 10 of the header stays zero and
// terminates the name.
std::string upperName(std::string n) {
    n = asciiUpper(n);
    if (n.size() > 10) n.resize(10);
    return n;
}

// Writes the lowest byte first whatever the host's byte order; getDouble reads it back the same
// way.
void putDouble(std::string& out, double d) {
    auto bits = std::bit_cast<std::uint64_t>(d);
    for (int i = 0; i < 8; ++i) out += static_cast<char>((bits >> (8 * i)) & 0xFF);
}

double getDouble(const std::string& in, size_t at) {
    std::uint64_t bits = 0;
    for (int i = 0; i < 8; ++i)
        bits |= static_cast<std::uint64_t>(static_cast<unsigned char>(in[at + static_cast<size_t>(i)])) << (8 * i);
    return std::bit_cast<double>(bits);
}

// A double read back as the exact decimal it was meant to hold: the value
// rounded to the stored number of decimals.
Num numFromDouble(double d, int decimals) {
    if (!std::isfinite(d)) return Num();
    // The rational holds the double's exact binary value. For example, 0.1 is really
    // 0.1000000000000000055…, and rounding it to 1 decimal gives back 0.1.
    mpq_class q(d);
    return roundTo(numFromMpq(q), decimals);
}

// Counts the characters of the integer rendering, a leading minus included.
int integerDigits(const Num& v) {
    std::string s = v.toString(0);
    if (!s.empty() && s[0] == '-') return static_cast<int>(s.size());
    return static_cast<int>(s.size());
}

}  // namespace

MemVar MemVar::makeText(std::string name, std::string value) {
    MemVar v;
    v.name = upperName(std::move(name));
    v.type = Type::Text;
    v.text = std::move(value);
    return v;
}

MemVar MemVar::makeNumber(std::string name, const Num& value, int decimals) {
    MemVar v;
    v.name = upperName(std::move(name));
    v.type = Type::Number;
    v.decimals = decimals < 0 ? 0 : decimals;
    v.number = roundTo(value, v.decimals);
    // For example, 42 with 2 decimals gives 2 integer digits + 2 decimals + 1 point = width 5. A
    // value of 0 still gets at least one integer digit.
    v.width = std::max(integerDigits(v.number), 1) + (v.decimals ? v.decimals + 1 : 0);
    return v;
}

MemVar MemVar::makeDate(std::string name, long julian) {
    MemVar v;
    v.name = upperName(std::move(name));
    v.type = Type::Date;
    v.julian = julian;
    return v;
}

MemVar MemVar::makeLogical(std::string name, bool value) {
    MemVar v;
    v.name = upperName(std::move(name));
    v.type = Type::Logical;
    v.logical = value;
    return v;
}

std::string encodeMemFile(const std::vector<MemVar>& vars) {
    std::string out;
    for (const auto& v : vars) {
        std::string rec(kHeader, '\0');
        std::string name = upperName(v.name);
        std::memcpy(rec.data(), name.data(), name.size());
        rec[11] = static_cast<char>(v.type);
        switch (v.type) {
            case MemVar::Type::Text: {
                // The stored length counts a terminating NUL and must fit in bytes 16 and 17.
                // Capping the text at 65534 keeps it at most 65535, and a longer text is cut.
                size_t len = std::min<size_t>(v.text.size(), 65534);
                size_t stored = len + 1;
                rec[16] = static_cast<char>(stored & 0xFF);
                rec[17] = static_cast<char>((stored >> 8) & 0xFF);
                rec.append(v.text, 0, len);
                rec += '\0';
                break;
            }
            case MemVar::Type::Number:
                // The width and decimal count each occupy one byte, so they are clamped to 0–255.
                rec[16] = static_cast<char>(std::clamp(v.width, 0, 255));
                rec[17] = static_cast<char>(std::clamp(v.decimals, 0, 255));
                putDouble(rec, v.number.toDouble());
                break;
            case MemVar::Type::Date:
                rec[16] = 1;
                putDouble(rec, static_cast<double>(v.julian));
                break;
            case MemVar::Type::Logical:
                rec[16] = 1;
                rec += static_cast<char>(v.logical ? 1 : 0);
                break;
        }
        out += rec;
    }
    out += kEnd;
    return out;
}

std::vector<MemVar> decodeMemFile(const std::string& in, bool* damaged) {
    std::vector<MemVar> vars;
    // Stays true if the input runs out, is truncated, or has an unknown type before 0x1A is met.
    // The variables decoded up to that point are still returned.
    bool bad = true;  // until the end byte is met
    size_t at = 0;
    while (at < in.size()) {
        if (in[at] == kEnd) {
            bad = false;
            break;
        }
        if (at + kHeader > in.size()) break;
        MemVar v;
        size_t nameLen = 0;
        while (nameLen < 11 && in[at + nameLen] != '\0') ++nameLen;
        v.name = upperName(in.substr(at, std::min<size_t>(nameLen, 10)));
        auto type = static_cast<unsigned char>(in[at + 11]);
        auto b16 = static_cast<unsigned char>(in[at + 16]);
        auto b17 = static_cast<unsigned char>(in[at + 17]);
        size_t body = at + kHeader;
        size_t size;
        switch (type) {
            case 0xC3: size = b16 | (static_cast<size_t>(b17) << 8); break;
            case 0xCE: case 0xC4: size = 8; break;
            case 0xCC: size = 1; break;
            default: size = std::string::npos; break;
        }
        // A record with an unknown type byte, or a value that runs past the input, stops decoding
        // there.
        if (size == std::string::npos || body + size > in.size()) break;
        switch (type) {
            case 0xC3: {
                v.type = MemVar::Type::Text;
                std::string t = in.substr(body, size);
                // The stored length includes the terminating NUL, which is dropped here.
                if (!t.empty() && t.back() == '\0') t.pop_back();
                v.text = std::move(t);
                break;
            }
            case 0xCE:
                v.type = MemVar::Type::Number;
                v.width = b16;
                v.decimals = b17;
                v.number = numFromDouble(getDouble(in, body), v.decimals);
                break;
            case 0xC4: {
                v.type = MemVar::Type::Date;
                double d = getDouble(in, body);
                // Dates are stored as a double and rounded to the nearest day. A non-finite value
                // becomes 0.
                v.julian = std::isfinite(d) ? static_cast<long>(std::llround(d)) : 0;
                break;
            }
            case 0xCC:
                v.type = MemVar::Type::Logical;
                v.logical = in[body] != 0;
                break;
        }
        vars.push_back(std::move(v));
        at = body + size;
    }
    if (damaged) *damaged = bad;
    return vars;
}

std::optional<std::vector<MemVar>> readMemFile(const std::filesystem::path& file) {
    std::ifstream f(file, std::ios::binary);
    if (!f) return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    return decodeMemFile(bytes);
}

bool writeMemFile(const std::filesystem::path& file, const std::vector<MemVar>& vars) {
    return writeWholeFile(file, encodeMemFile(vars));
}

// A case-insensitive match where '?' stands for one character and '*' for any run. On a mismatch
// after a '*', the match retries with that star covering one more character. For example, "A*C"
// against "ABBC": the star grows over "B" and then "BB" until "C" matches, and the result is true.
bool memNameMatches(std::string_view p, std::string_view n) {
    auto up = [](char c) { return asciiUpper(c); };
    size_t pi = 0, ni = 0, star = std::string_view::npos, mark = 0;
    while (ni < n.size()) {
        if (pi < p.size() && (p[pi] == '?' || up(p[pi]) == up(n[ni]))) {
            ++pi;
            ++ni;
        } else if (pi < p.size() && p[pi] == '*') {
            star = pi++;
            mark = ni;
        } else if (star != std::string_view::npos) {
            pi = star + 1;
            ni = ++mark;
        } else {
            return false;
        }
    }
    while (pi < p.size() && p[pi] == '*') ++pi;
    return pi == p.size();
}

}  // namespace qdx
