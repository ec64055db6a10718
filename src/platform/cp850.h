// Code page 850: the byte encoding of every text the program keeps, shows
// and stores.  Conversions to Unicode (for the terminal), UTF-8 (for C++
// source literals) and Latin-1 (for files read by other programs), the
// upper-casing of CP850 letters, and the box-drawing bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qdx {

// The Unicode character a CP850 byte shows.  Bytes below 0x80 are ASCII
// and map to themselves.
char32_t cp850ToUnicode(std::uint8_t b);

// The CP850 byte showing a Unicode character, or -1 when there is none.
int unicodeToCp850(char32_t c);

std::string cp850ToUtf8(std::string_view cp850);

// UTF-8 to CP850.  A character without a CP850 byte, and any malformed
// UTF-8 sequence, becomes '?'.
std::string utf8ToCp850(std::string_view utf8);

// CP850 text from a UTF-8 literal in the source:
//   cp("Salida de QUOLIDAX-14. Gracias por su utilización")
inline std::string cp(std::string_view utf8) { return utf8ToCp850(utf8); }

// Upper case of a letter: ASCII a-z and every CP850 lower-case letter whose
// capital exists in CP850 (ñ→Ñ, á→Á, é→É, í→Í, ó→Ó, ú→Ú, ü→Ü, ç→Ç, à→À ...).
// Other bytes come back unchanged.
std::uint8_t cp850Upper(std::uint8_t b);
std::string cp850Upper(std::string_view s);

// ASCII letters and the CP850 accented and national letters.
bool cp850IsLetter(std::uint8_t b);

// The Latin-1 byte of the same character, or -1 when Latin-1 has none
// (box drawing, shading, ı, ƒ, ‗, ■).
int cp850ToLatin1(std::uint8_t b);

// Box-drawing and shading bytes.  CP850 has single and double lines but,
// unlike some other DOS code pages, no corners or tees that mix a single
// line with a double one: a mixed frame uses double corners.
namespace box {
// Single lines.
inline constexpr char H1 = '\xC4';   // ─
inline constexpr char V1 = '\xB3';   // │
inline constexpr char TL1 = '\xDA';  // ┌
inline constexpr char TR1 = '\xBF';  // ┐
inline constexpr char BL1 = '\xC0';  // └
inline constexpr char BR1 = '\xD9';  // ┘
inline constexpr char LT1 = '\xC3';  // ├
inline constexpr char RT1 = '\xB4';  // ┤
inline constexpr char TT1 = '\xC2';  // ┬
inline constexpr char BT1 = '\xC1';  // ┴
inline constexpr char X1 = '\xC5';   // ┼
// Double lines.
inline constexpr char H2 = '\xCD';   // ═
inline constexpr char V2 = '\xBA';   // ║
inline constexpr char TL2 = '\xC9';  // ╔
inline constexpr char TR2 = '\xBB';  // ╗
inline constexpr char BL2 = '\xC8';  // ╚
inline constexpr char BR2 = '\xBC';  // ╝
inline constexpr char LT2 = '\xCC';  // ╠
inline constexpr char RT2 = '\xB9';  // ╣
inline constexpr char TT2 = '\xCB';  // ╦
inline constexpr char BT2 = '\xCA';  // ╩
inline constexpr char X2 = '\xCE';   // ╬
// Shades and blocks.
inline constexpr char ShadeLight = '\xB0';   // ░
inline constexpr char ShadeMedium = '\xB1';  // ▒
inline constexpr char ShadeDark = '\xB2';    // ▓
inline constexpr char Full = '\xDB';         // █
inline constexpr char LowerHalf = '\xDC';    // ▄
inline constexpr char UpperHalf = '\xDF';    // ▀
inline constexpr char Square = '\xFE';       // ■
}  // namespace box

// Eight-character frames in the order top-left, top, top-right, right,
// bottom-right, bottom, bottom-left, left (kFrameSingle and kFrameDouble
// live in screen.h).  The mixed ones: double top and bottom with single
// sides, and single top and bottom with double sides; CP850 lacks the
// mixed corners, so their corners are those of the double frame.
inline constexpr std::string_view kFrameDoubleTop = "\xC9\xCD\xBB\xB3\xBC\xCD\xC8\xB3";
inline constexpr std::string_view kFrameDoubleSide = "\xC9\xC4\xBB\xBA\xBC\xC4\xC8\xBA";

}  // namespace qdx
