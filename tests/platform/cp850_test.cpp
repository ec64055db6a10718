/*
 * Checks the CP850 conversions: single bytes to Unicode and back, whole strings through UTF-8, how
 * malformed or unmappable UTF-8 turns into '?', upper-casing and letter tests on bytes and
 * strings, and the partial mapping to Latin-1. The frame constants and cp() are checked against
 * box-drawing text, so a change to either table shows up here.
 */
#include "platform/cp850.h"

#include <gtest/gtest.h>

#include "platform/screen.h"

using namespace qdx;

namespace {

TEST(Cp850, EveryByteRoundTripsThroughUnicodeAndUtf8) {
    std::string all;
    for (int b = 0; b < 256; ++b) {
        char32_t u = cp850ToUnicode(static_cast<std::uint8_t>(b));
        // Each of the 256 bytes must come back unchanged, so no two bytes may share a code point.
        // The string built alongside then checks the UTF-8 path over every byte at once.
        EXPECT_EQ(unicodeToCp850(u), b) << "byte " << b;
        all += static_cast<char>(b);
    }
    EXPECT_EQ(utf8ToCp850(cp850ToUtf8(all)), all);
}

TEST(Cp850, KnownCharacters) {
    struct Case { std::uint8_t byte; char32_t unicode; };
    const Case cases[] = {
        {'A', U'A'},   {0xA4, U'ñ'}, {0xA5, U'Ñ'}, {0xA0, U'á'}, {0x82, U'é'}, {0xA1, U'í'},
        {0xA2, U'ó'},  {0xA3, U'ú'}, {0x87, U'ç'}, {0x80, U'Ç'}, {0x81, U'ü'}, {0x9A, U'Ü'},
        {0xA7, U'º'},  {0xA6, U'ª'}, {0xA8, U'¿'}, {0xAD, U'¡'}, {0xF8, U'°'}, {0xD5, U'ı'},
        {0xB0, U'░'},  {0xB1, U'▒'}, {0xB2, U'▓'}, {0xDB, U'█'}, {0xDC, U'▄'}, {0xDF, U'▀'},
        {0xC4, U'─'},  {0xB3, U'│'}, {0xDA, U'┌'}, {0xBF, U'┐'}, {0xC0, U'└'}, {0xD9, U'┘'},
        {0xCD, U'═'},  {0xBA, U'║'}, {0xC9, U'╔'}, {0xBB, U'╗'}, {0xC8, U'╚'}, {0xBC, U'╝'},
        {0xC3, U'├'},  {0xB4, U'┤'}, {0xC5, U'┼'}, {0xCC, U'╠'}, {0xB9, U'╣'}, {0xCE, U'╬'},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cp850ToUnicode(c.byte), c.unicode) << int(c.byte);
        EXPECT_EQ(unicodeToCp850(c.unicode), c.byte) << int(c.byte);
    }
    // Characters with no CP850 byte.
    for (char32_t u : {U'€', U'Ÿ', U'╒', U'╓', U'\u0100', U'\U0001F600'})
        EXPECT_EQ(unicodeToCp850(u), -1) << int(u);
}

TEST(Cp850, FramesShowAsBoxDrawing) {
    // Each frame is eight bytes read clockwise from the top-left corner: corner, top, corner,
    // right side, corner, bottom, corner, left side.
    EXPECT_EQ(cp850ToUtf8(kFrameSingle), "┌─┐│┘─└│");
    EXPECT_EQ(cp850ToUtf8(kFrameDouble), "╔═╗║╝═╚║");
    EXPECT_EQ(cp850ToUtf8(kFrameDoubleTop), "╔═╗│╝═╚│");
    EXPECT_EQ(cp850ToUtf8(kFrameDoubleSide), "╔─╗║╝─╚║");
    EXPECT_EQ(cp("╔═╗║╝═╚║"), kFrameDouble);
    EXPECT_EQ(std::string(1, box::ShadeLight), cp("░"));
}

TEST(Cp850, Utf8SourceTextToCp850) {
    struct Case { const char* utf8; const char* cp850; };
    const Case cases[] = {
        {"Salida de QUOLIDAX-14. Gracias por su utilización",
         "Salida de QUOLIDAX-14. Gracias por su utilizaci\xA2n"},
        {"¿ PAGINA ?", "\xA8 PAGINA ?"},
        {"Nº 5 €", "N\xA7 5 ?"},         // no euro sign in CP850
        {"a\xC3", "a?"},                  // sequence cut short at the end
        {"a\xC3z", "a?z"},                // sequence cut short by an ASCII byte
        {"\x80x", "?x"},                  // stray continuation byte
        {"\xC0\xAF", "?"},                // overlong encoding of '/'
        {"\xED\xA0\x80", "?"},            // surrogate
        {"\xF0\x9F\x98\x80!", "?!"},      // character beyond the BMP
        {"\xFF", "?"},
    };
    // Every bad or unmappable sequence yields exactly one '?'. A byte that cuts a sequence short,
    // such as the 'z' of "a\xC3z", is read again as its own character rather than swallowed.
    for (const auto& c : cases) EXPECT_EQ(cp(c.utf8), c.cp850) << c.utf8;
}

TEST(Cp850, UpperCaseOfEveryLowerCaseLetter) {
    EXPECT_EQ(cp850Upper(cp("abcdefghijklmnopqrstuvwxyz áéíóúñçü àèìòù âêîôû äëïö åæøãõðþý ı")),
              cp("ABCDEFGHIJKLMNOPQRSTUVWXYZ ÁÉÍÓÚÑÇÜ ÀÈÌÒÙ ÂÊÎÔÛ ÄËÏÖ ÅÆØÃÕÐÞÝ I"));
    // Letters without a CP850 capital, ordinals, digits, signs and box
    // characters are left alone.
    const std::string same = cp("ÿßƒ ºª 0123456789 ¿¡?-.,@ ÑÁ ░╔═");
    EXPECT_EQ(cp850Upper(same), same);
    for (int b = 0; b < 256; ++b) {
        auto u = cp850Upper(static_cast<std::uint8_t>(b));
        // Checked over all 256 bytes: a second upper-casing changes nothing, and a byte's capital
        // is a letter exactly when the byte is.
        EXPECT_EQ(cp850Upper(u), u) << "upper-casing twice changes byte " << b;
        EXPECT_EQ(cp850IsLetter(u), cp850IsLetter(static_cast<std::uint8_t>(b))) << b;
    }
}

TEST(Cp850, Letters) {
    // ß and ƒ count as letters even though upper-casing leaves them alone; ordinals, µ and box
    // characters do not.
    for (char c : cp("aZñÑáÉüÇßƒı")) EXPECT_TRUE(cp850IsLetter(static_cast<std::uint8_t>(c))) << int(c);
    for (char c : cp("09 ºª¿¡-_@░═│µ")) EXPECT_FALSE(cp850IsLetter(static_cast<std::uint8_t>(c))) << int(c);
}

TEST(Cp850, Latin1) {
    struct Case { std::uint8_t byte; int latin1; };
    const Case cases[] = {
        {'a', 'a'},   {0xA4, 0xF1}, {0xA5, 0xD1}, {0x80, 0xC7}, {0xA2, 0xF3}, {0xA7, 0xBA},
        {0xA8, 0xBF}, {0xFF, 0xA0}, {0xC9, -1},   {0xB0, -1},   {0xD5, -1},   {0x9F, -1},
    };
    // -1 marks a CP850 byte with no Latin-1 counterpart, such as the box-drawing bytes 0xC9 and
    // 0xB0.
    for (const auto& c : cases) EXPECT_EQ(cp850ToLatin1(c.byte), c.latin1) << int(c.byte);
}

}  // namespace
