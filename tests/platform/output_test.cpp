/*
 * Tests a channel that sends positioned text either to screen cells or, when set to the printer
 * device, to a sink that is a file or, for a target beginning with "|", a command fed through a
 * pipe. Each test gets a fresh temporary directory whose LPT1.PRN is the default sink target.
 * Printer cases open a job, apply writes, check the printer row and column counters, close the job
 * and compare the bytes read back. Other tests cover truncation per job, a text file in the
 * printer's place, failing pipes, readiness checks and choosing the sink from the environment.
 */
#include "platform/output.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <sstream>

#include "platform/dospath.h"

namespace fs = std::filesystem;
using qdx::OutputChannel;
using qdx::PrinterSink;
using Device = qdx::OutputChannel::Device;

namespace {

// Reads in binary so that CR LF pairs written to the sink reach the comparison unchanged.
std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Shows control bytes so that a failing case is readable.
std::string visible(const std::string& bytes) {
    std::string s;
    for (unsigned char c : bytes) {
        // For example "\r\n\x0C" becomes "<CR><LF><12>", and a byte above 126 such as 0xA5 becomes
        // "<165>".
        if (c == '\r') s += "<CR>";
        else if (c == '\n') s += "<LF>";
        else if (c < 32 || c > 126) s += "<" + std::to_string(c) + ">";
        else s += static_cast<char>(c);
    }
    return s;
}

class OutputTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the XXXXXX in place, so it needs the writable buffer of a non-const
        // string.
        std::string tmpl = (fs::temp_directory_path() / "qdx_output_XXXXXX").string();
        dir = fs::path(::mkdtemp(tmpl.data()));
        // The sink file lies inside the test directory, so TearDown removes it and tests can check
        // whether the printer was ever touched.
        lpt = dir / "LPT1.PRN";
    }
    void TearDown() override { fs::remove_all(dir); }

    fs::path dir, lpt;
    qdx::Screen screen;
};

// Moves and writes on paper, and the exact bytes they send.
TEST_F(OutputTest, PrinterPositioningBytes) {
    using Ops = std::function<void(OutputChannel&)>;
    // ops runs on a fresh channel; bytes is the whole expected sink content and prow/pcol the
    // counters expected afterwards. Trace of the earlier-row case: after "A" at row 3 the head is
    // at 3,1; going to row 1 ejects (FF CR, counters 0,0), then one CR LF and one blank, and "B"
    // leaves 1,2.
    struct Case {
        const char* name;
        Ops ops;
        std::string bytes;
        int prow, pcol;
    } cases[] = {
        {"text at the start", [](OutputChannel& o) { o.write(0, 0, "AB"); }, "AB", 0, 2},
        {"further down: CR LF per row, then blanks",
         [](OutputChannel& o) { o.write(2, 3, "X"); }, "\r\n\r\n   X", 2, 4},
        {"same row to the right: blanks only",
         [](OutputChannel& o) { o.write(0, 2, "A"); o.write(0, 5, "B"); }, "  A  B", 0, 6},
        {"same row, exactly where the head is",
         [](OutputChannel& o) { o.write(0, 3, "A"); o.write(0, 4, "B"); }, "   AB", 0, 5},
        {"same row to the left: CR then blanks",
         [](OutputChannel& o) { o.write(1, 5, "AB"); o.write(1, 2, "C"); }, "\r\n     AB\r  C", 1, 3},
        {"earlier row: eject, then from row 0",
         [](OutputChannel& o) { o.write(3, 0, "A"); o.write(1, 1, "B"); },
         "\r\n\r\n\r\nA\x0C\x0D\r\n B", 1, 2},
        {"explicit eject resets the counters",
         [](OutputChannel& o) { o.write(2, 0, "A"); o.eject(); o.write(0, 0, "B"); },
         "\r\n\r\nA\x0C\x0D" "B", 0, 1},
        {"bold codes do not move the column",
         [](OutputChannel& o) { o.write(0, 0, "X"); o.boldOn(); o.write(0, 1, "Y"); o.boldOff(); o.write(0, 2, "Z"); },
         "X\x1B" "EY\x1B" "FZ", 0, 3},
        {"codes embedded in a text do not move the column",
         [](OutputChannel& o) { o.write(0, 2, "\x0F\x0E" "AB\x12\x14"); o.write(0, 4, "C"); },
         "  \x0F\x0E" "AB\x12\x14" "C", 0, 5},
        {"condensed, double width and cancel helpers",
         [](OutputChannel& o) { o.cancelLine(); o.condensedOn(); o.doubleWidthOn(); o.write(0, 1, "T");
                                // The expected bytes show the helpers' codes in call order:
                                // cancel, condensed on, double width on, then after T double width
                                // off and condensed off.
                                o.doubleWidthOff(); o.condensedOff(); o.write(0, 2, "U"); },
         "\x18\x0F\x0E T\x14\x12U", 0, 3},
        {"page length: ESC C n, also when n is a control byte",
         [](OutputChannel& o) { o.setPageLength(24); o.write(0, 1, "A"); o.setPageLength(13); o.write(0, 2, "B"); },
         "\x1B" "C\x18 A\x1B" "C\x0D" "B", 0, 3},
        {"page length embedded with its length byte",
         [](OutputChannel& o) { o.write(0, 0, "\x1B" "CH" "A"); o.write(0, 1, "B"); }, "\x1B" "CHAB", 0, 2},
        {"setprc moves the counters without output",
         [](OutputChannel& o) { o.write(0, 0, "ABC"); o.setprc(0, 0); o.write(0, 0, "D"); o.setprc(5, 0); o.write(5, 2, "E"); },
         "ABCD  E", 5, 3},
        {"line ends inside a text count as columns",
         [](OutputChannel& o) { o.write(0, 0, "AB\r\n"); o.write(0, 4, "C"); o.write(0, 6, "D\r\n"); },
         "AB\r\nC D\r\n", 0, 9},
        {"bytes go out as given (code page 850)",
         [](OutputChannel& o) { o.write(0, 0, "\xA5\xA4\xB3\xC4\x80"); }, "\xA5\xA4\xB3\xC4\x80", 0, 5},
        {"move only, then text at the head",
         [](OutputChannel& o) { o.position(1, 2); o.out("A"); o.out("B"); }, "\r\n  AB", 1, 4},
        {"negative row or column counts as 0",
         [](OutputChannel& o) { o.write(0, -3, "A"); o.write(-1, 0, "B"); }, "A\rB", 0, 1},
        {"an empty text only moves the head",
         [](OutputChannel& o) { o.write(2, 1, ""); }, "\r\n\r\n ", 2, 1},
    };
    // A new channel per case, and opening the job empties the file, so no case sees another's
    // bytes or counters. The page-length case shows that length 13 goes out as a byte equal to CR
    // without resetting the column: "B" follows at column 2 with no blanks.
    for (const auto& c : cases) {
        OutputChannel ch(screen, PrinterSink{lpt.string()});
        ch.setDevice(Device::Printer);
        ASSERT_TRUE(ch.openPrinterJob()) << c.name;
        c.ops(ch);
        EXPECT_EQ(ch.prow(), c.prow) << c.name;
        EXPECT_EQ(ch.pcol(), c.pcol) << c.name;
        EXPECT_TRUE(ch.closePrinter()) << c.name;
        EXPECT_EQ(visible(slurp(lpt)), visible(c.bytes)) << c.name;
    }
}

// The screen is the device until setDevice says otherwise: cells change, the printer counters stay
// 0 and no sink file is created.
TEST_F(OutputTest, ScreenDeviceWritesCellsAndLeavesPrinterAlone) {
    OutputChannel ch(screen, PrinterSink{lpt.string()});
    ch.write(5, 10, "HOLA");
    ch.position(6, 2);
    ch.out("X");
    EXPECT_EQ(screen.line(5).substr(10, 4), "HOLA");
    EXPECT_EQ(screen.line(6).substr(2, 1), "X");
    EXPECT_EQ(ch.prow(), 0);
    EXPECT_EQ(ch.pcol(), 0);
    EXPECT_FALSE(ch.printerOpen());
    EXPECT_FALSE(fs::exists(lpt));
}

TEST_F(OutputTest, EachJobCreatesTheSinkAnew) {
    // Older content longer than either job shows that each job starts from an empty file, not an
    // overwrite of the start.
    std::ofstream(lpt) << "old job with many many bytes";
    OutputChannel ch(screen, PrinterSink{lpt.string()});
    ch.setDevice(Device::Printer);
    ch.write(0, 0, "first");  // printer output without an open job starts one
    EXPECT_TRUE(ch.printerOpen());
    EXPECT_TRUE(ch.closePrinter());
    EXPECT_EQ(slurp(lpt), "first");
    ASSERT_TRUE(ch.openPrinterJob());
    ch.write(0, 0, "2nd");
    EXPECT_TRUE(ch.closePrinter());
    EXPECT_EQ(slurp(lpt), "2nd");
}

// setprc(7,7) before opening shows that opening the file resets both counters to 0. The existing
// lowercase file is the one written for the name given in capitals.
TEST_F(OutputTest, TextFileInThePrintersPlace) {
    fs::create_directories(dir / "PROG");
    std::ofstream(dir / "PROG" / "visrenta.txt") << "last run, longer than this one";
    ::unsetenv("QUOLIDAX_DRIVE");
    qdx::DosPaths paths = qdx::DosPaths::forWorkDir(dir / "PROG");
    OutputChannel ch(screen, PrinterSink{lpt.string()});
    ch.setDevice(Device::Printer);
    ch.setprc(7, 7);
    ASSERT_TRUE(ch.openPrinterFile(paths, "VISRENTA.TXT"));
    EXPECT_EQ(ch.prow(), 0);
    EXPECT_EQ(ch.pcol(), 0);
    ch.write(1, 2, "RENTA");
    EXPECT_TRUE(ch.closePrinter());
    EXPECT_EQ(slurp(dir / "PROG" / "visrenta.txt"), "\r\n  RENTA");
    EXPECT_FALSE(fs::exists(lpt));
    // A name climbing above the drive fails to open and sets errorText; closePrinter then returns
    // false because no job is open.
    EXPECT_FALSE(ch.openPrinterFile(paths, "..\\..\\..\\X.TXT"));
    EXPECT_FALSE(ch.errorText().empty());
    EXPECT_FALSE(ch.closePrinter());
}

TEST_F(OutputTest, PipeSinkFeedsACommandWithoutAShell) {
    fs::path copy = dir / "copia.prn";
    // tee copies what the pipe receives into a file the test can read; page length 66 goes out as
    // the byte 'B'.
    OutputChannel ch(screen, PrinterSink{"|tee " + copy.string()});
    EXPECT_TRUE(ch.printerReady());
    ch.setDevice(Device::Printer);
    ASSERT_TRUE(ch.openPrinterJob());
    ch.setPageLength(66);
    ch.write(1, 3, "LISTADO");
    ch.eject();
    EXPECT_TRUE(ch.closePrinter()) << ch.errorText();
    EXPECT_EQ(visible(slurp(copy)), visible("\x1B" "CB\r\n   LISTADO\x0C\x0D"));
}

TEST_F(OutputTest, PipeCommandThatFailsOrGoesAwayIsReported) {
    {
        // The command reads everything and exits with status 3; closePrinter reports failure and
        // errorText carries that status.
        OutputChannel ch(screen, PrinterSink{"|/bin/sh -c \"cat >/dev/null; exit 3\""});
        ch.setDevice(Device::Printer);
        ASSERT_TRUE(ch.openPrinterJob());
        ch.write(0, 0, "x");
        EXPECT_FALSE(ch.closePrinter());
        EXPECT_NE(ch.errorText().find("3"), std::string::npos) << ch.errorText();
    }
    {
        // The reader ends at once: writing must not kill the program.
        OutputChannel ch(screen, PrinterSink{"|true"});
        ch.setDevice(Device::Printer);
        ASSERT_TRUE(ch.openPrinterJob());
        const std::string line(200, 'x');
        // 2000 rows of 200 bytes keep writing after the reader has exited; the channel must end in
        // failed() rather than the process dying.
        for (int r = 0; r < 2000; ++r) ch.write(r, 0, line);
        EXPECT_FALSE(ch.closePrinter());
        EXPECT_TRUE(ch.failed());
    }
    {
        // A command that cannot be started is not ready and its job does not open; later writes
        // are dropped.
        OutputChannel ch(screen, PrinterSink{"|qdx-no-such-spooler -d lp0"});
        EXPECT_FALSE(ch.printerReady());
        ch.setDevice(Device::Printer);
        EXPECT_FALSE(ch.openPrinterJob());
        ch.write(0, 0, "lost");  // no crash, no second attempt inside the job
        EXPECT_FALSE(ch.closePrinter());
    }
}

TEST_F(OutputTest, ReadinessAsksWithoutTouchingTheSink) {
    // A file that does not exist yet counts as ready when its folder exists.
    EXPECT_TRUE(PrinterSink{lpt.string()}.ready());
    EXPECT_FALSE(fs::exists(lpt));  // asking creates nothing
    std::ofstream(lpt) << "keep";
    EXPECT_TRUE(PrinterSink{lpt.string()}.ready());
    EXPECT_EQ(slurp(lpt), "keep");  // nor truncates
    EXPECT_FALSE(PrinterSink{(dir / "missing" / "LPT1.PRN").string()}.ready());
    EXPECT_FALSE(PrinterSink{dir.string()}.ready());  // a folder is no printer
    EXPECT_FALSE(PrinterSink{""}.ready());
    EXPECT_TRUE(PrinterSink{"|cat"}.ready());
    EXPECT_FALSE(PrinterSink{"|"}.ready());
    // Root ignores permission bits, so the read-only case is checked only for other users.
    if (::geteuid() != 0) {
        ::chmod(lpt.c_str(), 0444);
        EXPECT_FALSE(PrinterSink{lpt.string()}.ready());
    }
}

TEST_F(OutputTest, SinkFromEnvironment) {
    ::unsetenv("QUOLIDAX_LPT");
    // Without QUOLIDAX_LPT the target is LPT1.PRN in the given directory; a set value is used
    // verbatim, and its leading "|" makes it a pipe.
    EXPECT_EQ(PrinterSink::fromEnvironment(dir).target, (dir / "LPT1.PRN").string());
    ::setenv("QUOLIDAX_LPT", "|lp -d oficina", 1);
    PrinterSink s = PrinterSink::fromEnvironment(dir);
    EXPECT_EQ(s.target, "|lp -d oficina");
    EXPECT_TRUE(s.isPipe());
    ::unsetenv("QUOLIDAX_LPT");
}

}  // namespace
