/*
 * Converts between CP850 bytes and Unicode, UTF-8 and Latin-1, and answers case and letter
 * questions about CP850 bytes. The 128-entry kHigh map is the single source: makeTables builds
 * from it, at compile time, the upper-case map, the letter flags and the reverse map for
 * U+0080..U+00FF. Decoding reads kHigh directly, while encoding uses the reverse map or a linear
 * search of kHigh. The UTF-8 functions build on these and turn anything they cannot map into '?'.
 */
#include "platform/cp850.h"

#include <array>
#include <utility>

namespace qdx {

namespace {

// Unicode of the bytes 0x80-0xFF.
constexpr std::array<char16_t, 128> kHigh = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x00D7, 0x0192,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x00AE, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2, 0x00C0,  // B0
    0x00A9, 0x2563, 0x2551, 0x2557, 0x255D, 0x00A2, 0x00A5, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x00E3, 0x00C3,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x00A4,  // C8
    0x00F0, 0x00D0, 0x00CA, 0x00CB, 0x00C8, 0x0131, 0x00CD, 0x00CE,  // D0
    0x00CF, 0x2518, 0x250C, 0x2588, 0x2584, 0x00A6, 0x00CC, 0x2580,  // D8
    0x00D3, 0x00DF, 0x00D4, 0x00D2, 0x00F5, 0x00D5, 0x00B5, 0x00FE,  // E0
    0x00DE, 0x00DA, 0x00DB, 0x00D9, 0x00FD, 0x00DD, 0x00AF, 0x00B4,  // E8
    0x00AD, 0x00B1, 0x2017, 0x00BE, 0x00B6, 0x00A7, 0x00F7, 0x00B8,  // F0
    0x00B0, 0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2, 0x25A0, 0x00A0,  // F8
};

// Lower-case letter → its capital, for the bytes above 0x7F.
constexpr std::pair<std::uint8_t, std::uint8_t> kUpperPairs[] = {
    {0x81, 0x9A}, {0x82, 0x90}, {0x83, 0xB6}, {0x84, 0x8E}, {0x85, 0xB7},  // ü é â ä à
    {0x86, 0x8F}, {0x87, 0x80}, {0x88, 0xD2}, {0x89, 0xD3}, {0x8A, 0xD4},  // å ç ê ë è
    {0x8B, 0xD8}, {0x8C, 0xD7}, {0x8D, 0xDE}, {0x91, 0x92}, {0x93, 0xE2},  // ï î ì æ ô
    {0x94, 0x99}, {0x95, 0xE3}, {0x96, 0xEA}, {0x97, 0xEB}, {0x9B, 0x9D},  // ö ò û ù ø
    {0xA0, 0xB5}, {0xA1, 0xD6}, {0xA2, 0xE0}, {0xA3, 0xE9}, {0xA4, 0xA5},  // á í ó ú ñ
    {0xC6, 0xC7}, {0xD0, 0xD1}, {0xD5, 0x49}, {0xE4, 0xE5}, {0xE7, 0xE8},  // ã ð ı õ þ
    {0xEC, 0xED},                                                          // ý
};

// Letters above 0x7F with no capital in CP850.
constexpr std::uint8_t kCaselessLetters[] = {0x98, 0x9F, 0xE1};  // ÿ ƒ ß

// upper maps every byte to itself except lower-case letters; fromLatin1 holds -1 where no CP850
// byte shows that character.
struct Tables {
    std::array<std::uint8_t, 256> upper{};
    std::array<bool, 256> letter{};
    // Reverse map for U+0080..U+00FF; the few characters above come from
    // a search of kHigh.
    std::array<std::int16_t, 128> fromLatin1{};
};

// The identity map is filled first so that the ASCII and kUpperPairs steps only override letters;
// kTables being constexpr makes this run at compile time.
constexpr Tables makeTables() {
    Tables t;
    for (int i = 0; i < 256; ++i) t.upper[i] = static_cast<std::uint8_t>(i);
    for (int c = 'a'; c <= 'z'; ++c) {
        t.upper[c] = static_cast<std::uint8_t>(c - 'a' + 'A');
        t.letter[c] = t.letter[c - 'a' + 'A'] = true;
    }
    // Each pair marks both its lower-case and capital byte as letters, so capitals need no list of
    // their own.
    for (auto [lo, up] : kUpperPairs) {
        t.upper[lo] = up;
        t.letter[lo] = t.letter[up] = true;
    }
    for (auto b : kCaselessLetters) t.letter[b] = true;
    // Starting at -1 makes unicodeToCp850 report "no byte" for Latin-1 characters that kHigh never
    // names.
    for (auto& v : t.fromLatin1) v = -1;
    for (int i = 0; i < 128; ++i) {
        char16_t u = kHigh[static_cast<size_t>(i)];
        // Only kHigh values inside 0x80..0xFF get a reverse entry; the box and other higher
        // characters are found by the search in unicodeToCp850.
        if (u >= 0x80 && u <= 0xFF) t.fromLatin1[u - 0x80] = static_cast<std::int16_t>(0x80 + i);
    }
    return t;
}

constexpr Tables kTables = makeTables();

// Writes at most three bytes, which is enough here because its only caller passes values from
// cp850ToUnicode, all below 0x10000; for example c = 0x100 gives 0xC4 0x80.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace

char32_t cp850ToUnicode(std::uint8_t b) {
    return b < 0x80 ? char32_t{b} : char32_t{kHigh[b - 0x80u]};
}

int unicodeToCp850(char32_t c) {
    if (c < 0x80) return static_cast<int>(c);
    if (c <= 0xFF) return kTables.fromLatin1[c - 0x80];
    for (size_t i = 0; i < kHigh.size(); ++i)
        if (kHigh[i] == c) return static_cast<int>(0x80 + i);
    return -1;
}

std::string cp850ToUtf8(std::string_view cp850) {
    std::string out;
    // Reserving two bytes per input byte is only an estimate: three-byte characters can still make
    // the string grow.
    out.reserve(cp850.size() * 2);
    for (char ch : cp850) appendUtf8(out, cp850ToUnicode(static_cast<std::uint8_t>(ch)));
    return out;
}

std::string utf8ToCp850(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    size_t i = 0;
    const size_t n = utf8.size();
    while (i < n) {
        auto b = static_cast<unsigned char>(utf8[i]);
        char32_t c;
        size_t len;
        char32_t min;
        // Each lead byte sets its payload bits, the sequence length and the smallest value that
        // length may encode, which is used below to reject overlong forms.
        if (b < 0x80) { c = b; len = 1; min = 0; }
        else if ((b & 0xE0) == 0xC0) { c = b & 0x1Fu; len = 2; min = 0x80; }
        else if ((b & 0xF0) == 0xE0) { c = b & 0x0Fu; len = 3; min = 0x800; }
        else if ((b & 0xF8) == 0xF0) { c = b & 0x07u; len = 4; min = 0x10000; }
        else { out += '?'; ++i; continue; }  // stray continuation or bad lead byte
        // k counts the bytes taken, and the loop stops early at the end of input or at a byte that
        // is not a continuation.
        size_t k = 1;
        for (; k < len && i + k < n; ++k) {
            auto cb = static_cast<unsigned char>(utf8[i + k]);
            if ((cb & 0xC0) != 0x80) break;
            c = (c << 6) | (cb & 0x3Fu);
        }
        // For input "\xC3" followed by 'A', k is 1, so one '?' is written and 'A' is read normally
        // on the next pass.
        if (k < len) {  // truncated sequence: one '?' for the bytes read
            out += '?';
            i += k;
            continue;
        }
        i += len;
        // An overlong C0 80 decodes to 0, which is below min 0x80, so it becomes '?' instead of a
        // NUL.
        int m = (c < min || c > 0x10FFFF) ? -1 : unicodeToCp850(c);
        out += m < 0 ? '?' : static_cast<char>(m);
    }
    return out;
}

std::uint8_t cp850Upper(std::uint8_t b) { return kTables.upper[b]; }

// Maps byte by byte, so the result always has the input's length.
std::string cp850Upper(std::string_view s) {
    std::string out(s);
    for (char& ch : out) ch = static_cast<char>(kTables.upper[static_cast<std::uint8_t>(ch)]);
    return out;
}

bool cp850IsLetter(std::uint8_t b) { return kTables.letter[b]; }

// Works through Unicode: a byte whose character lies above U+00FF has no Latin-1 byte and gives
// -1.
int cp850ToLatin1(std::uint8_t b) {
    char32_t u = cp850ToUnicode(b);
    return u <= 0xFF ? static_cast<int>(u) : -1;
}

}  // namespace qdx
