/*
 * Checks the 25-row, 80-column text screen: writes clip at the right edge and ignore rows off the
 * screen, a frame is undone by restoring the region saved under it, colour texts become attribute
 * bytes, and clearing fills with the standard colour.
 */
#include "platform/screen.h"

#include <gtest/gtest.h>

namespace {

using qdx::Attr;
using qdx::Screen;

TEST(Screen, WritesClipAtTheRightEdgeAndNeverScroll) {
    Screen s;
    // Only five of the eight letters fit, in columns 75 to 79, and the cursor stops on the last
    // column instead of wrapping.
    s.write(24, 75, "ABCDEFGH");
    EXPECT_EQ(s.line(24).substr(75), "ABCDE");
    EXPECT_EQ(s.line(23), std::string(80, ' '));
    EXPECT_EQ(s.cursorRow(), 24);
    EXPECT_EQ(s.cursorCol(), 79);
    s.write(25, 0, "X");  // off the screen: nothing happens
    s.write(-1, 0, "X");
    EXPECT_EQ(s.line(0), std::string(80, ' '));
}

TEST(Screen, FrameSaveAndRestore) {
    Screen s;
    s.write(5, 10, "debajo");
    auto before = s.save(0, 0, 24, 79);
    auto under = s.save(4, 8, 8, 20);
    // The character after the frame's own ones fills its inside.
    s.frame(4, 8, 8, 20, std::string(qdx::kFrameDouble) + "\xB0");
    EXPECT_EQ(static_cast<unsigned char>(s.at(4, 8).ch), 0xC9);
    EXPECT_EQ(static_cast<unsigned char>(s.at(4, 20).ch), 0xBB);
    EXPECT_EQ(static_cast<unsigned char>(s.at(8, 8).ch), 0xC8);
    EXPECT_EQ(static_cast<unsigned char>(s.at(8, 20).ch), 0xBC);
    EXPECT_EQ(static_cast<unsigned char>(s.at(6, 8).ch), 0xBA);
    EXPECT_EQ(static_cast<unsigned char>(s.at(4, 9).ch), 0xCD);
    EXPECT_EQ(static_cast<unsigned char>(s.at(5, 10).ch), 0xB0);  // filled
    s.restore(under);
    auto after = s.save(0, 0, 24, 79);
    // Restoring only the framed region gives back every cell of the whole screen.
    EXPECT_EQ(after.cells, before.cells);
}

TEST(Screen, ColourTexts) {
    struct Case { const char* pair; Attr attr; };
    // Background goes in the high nibble and foreground in the low one; "W/B" is 0x17, and the
    // bright bits in "GR+/B+" make 0x9E.
    const Case cases[] = {
        {"N/W", 0x70}, {"GR+/B+", 0x9E}, {"W/B", 0x17}, {"B/W", 0x71},
        {"w+/n", 0x0F}, {"BG/RB", 0x53}, {"R/G*", 0xA4},
    };
    for (const auto& c : cases) {
        Attr a = 0;
        ASSERT_TRUE(qdx::parseColourPair(c.pair, a)) << c.pair;
        EXPECT_EQ(a, c.attr) << c.pair;
    }
    Attr a;
    EXPECT_FALSE(qdx::parseColourPair("Q/W", a));

    qdx::Colours col;
    col.set("N/W,GR+/B+,,,W/B");
    EXPECT_EQ(col.standard, 0x70);
    EXPECT_EQ(col.enhanced, 0x9E);
    EXPECT_EQ(col.border, 0x00);  // empty slots keep what they had
    EXPECT_EQ(col.unselected, 0x17);
}

TEST(Screen, ClearUsesTheStandardColour) {
    Screen s;
    s.colours.set("N/W");
    s.write(3, 3, "texto", 0x1E);
    // The 0x1E written before gives way to 0x70 from "N/W".
    s.clear(3, 0, 3, 79);
    EXPECT_EQ(s.line(3), std::string(80, ' '));
    EXPECT_EQ(s.at(3, 4).attr, 0x70);
}

}  // namespace
