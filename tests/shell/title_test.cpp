// Tests of the title screen and its free line.
#include <gtest/gtest.h>

#include "platform/console.h"
#include "platform/cp850.h"
#include "platform/headless.h"
#include "platform/text.h"
#include "kit/context.h"
#include "kit/settings.h"
#include "shell/title.h"
#include "support/consola.h"

namespace {

using namespace qdx;

using Shell = qdxtest::Consola;

// With colour off, every cell of the title must have attribute 0x07.
TEST_F(Shell, TitleWithoutColourIsInPlainColours) {
    q.mem.MMEMCOLOR = "-";
    // A free line of blanks counts as empty, which the row 21 check below relies on.
    q.mem.MMEMDISTRI = std::string(50, ' ');
    ASSERT_TRUE(titulo(q));
    for (int r = 0; r < Screen::Rows; ++r)
        for (int c = 0; c < Screen::Cols; ++c) ASSERT_EQ(con.screen.at(r, c).attr, 0x07) << r << "," << c;
    // An empty free line leaves row 21 as drawn.
    EXPECT_EQ(con.screen.line(21), cp("║") + std::string(78, box::ShadeLight) + cp("║"));
    // The name in block letters within columns 7 to 72 of rows 7 to 13.
    for (int r = 7; r <= 13; ++r) {
        const std::string line = con.screen.line(r);
        EXPECT_NE(line.find(box::Full), std::string::npos) << r;
        // Between the frame and the name there is nothing but shade.
        EXPECT_EQ(line.find_first_not_of(cp("║░")), line.find_first_of(cp("█▄▀")));
        EXPECT_GE(static_cast<int>(line.find_first_of(cp("█▄▀"))), 7);
        EXPECT_LE(static_cast<int>(line.find_last_of(cp("█▄▀"))), 72);
    }
    // A different MTITULVER makes `titulo` report false.
    q.MTITULVER = "OTRO";
    EXPECT_FALSE(titulo(q));
}

TEST_F(Shell, TitleInColour) {
    q.mem.MMEMCOLOR = "+";
    QDXTITUL(q);
    Attr marco, aviso;
    ASSERT_TRUE(parseColourPair("B/W", marco));
    ASSERT_TRUE(parseColourPair("R/W", aviso));
    EXPECT_EQ(con.screen.at(2, 0).attr, marco);
    EXPECT_EQ(con.screen.at(10, 40).attr, marco);
    // The warning of row 19 takes R/W from column 21 to 58; column 59 is back in the frame's
    // colour.
    EXPECT_EQ(con.screen.at(19, 21).attr, aviso);
    EXPECT_EQ(con.screen.at(19, 58).attr, aviso);
    EXPECT_EQ(con.screen.at(19, 59).attr, marco);
}

TEST_F(Shell, FreeLineOfTheTitleIsSavedAfterItsEdit) {
    q.mem.MMEMDISTRI.clear();
    bool guardado = false;
    // The saved line is checked inside the save itself, so the value must be in place before
    // `guardarMemoria` is called.
    q.guardarMemoria = [&](Qdx& k) {
        guardado = trimRight(k.mem.MMEMDISTRI) == "DESPACHO SOL";
        return true;
    };
    text("DESPACHO SOL");
    keys({key::Enter});
    EXPECT_TRUE(F_DISTRIBU(q));
    EXPECT_TRUE(guardado);
    // The typed line shows in row 21 from column 21 on.
    EXPECT_EQ(con.screen.line(21).substr(21, 12), "DESPACHO SOL");

    // A failing save makes `F_DISTRIBU` fail too, even when Enter leaves the line unchanged.
    q.guardarMemoria = [](Qdx&) { return false; };
    keys({key::Enter});
    EXPECT_FALSE(F_DISTRIBU(q));
}

}  // namespace
