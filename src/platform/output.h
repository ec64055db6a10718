// The output channel: positioned writes go to the screen or to the printer.
//
// The printer is LPT1 or a text file created anew in its place.  LPT1 is a
// byte sink named by the environment variable QUOLIDAX_LPT: a path (a device
// or a spool file), or "|command words" to pipe each job into that command
// (run without a shell).  By default it is the file LPT1.PRN in the working
// directory.  Each print job creates the sink anew.
//
// The print head is tracked by a row and a column counter.  Moving it:
//  - to a row further down: one CR LF per row, then blanks up to the column;
//  - on the same row, left of the current column: CR, then blanks;
//  - to an earlier row: a page eject (FF CR) first, then as from row 0.
// Text bytes go out exactly as given (code page 850, no conversion) and move
// the column by their number, except the printer's own control codes (bold,
// condensed, double width, cancel, page length), which never move it.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/screen.h"

namespace qdx {

struct DosPaths;

// The printer's control codes (Epson ESC/P).
namespace prcode {
inline constexpr std::string_view BoldOn = "\x1B" "E";
inline constexpr std::string_view BoldOff = "\x1B" "F";
inline constexpr std::string_view CondensedOn = "\x0F";     // SI
inline constexpr std::string_view CondensedOff = "\x12";    // DC2
inline constexpr std::string_view DoubleWidthOn = "\x0E";   // SO, for one line
inline constexpr std::string_view DoubleWidthOff = "\x14";  // DC4
inline constexpr std::string_view Cancel = "\x18";          // CAN: drop the line buffer
inline constexpr std::string_view FormFeed = "\x0C\x0D";    // page eject as sent
// ESC "C" n: page length of n lines (1-127).
std::string pageLength(int lines);
// How many columns the text takes on paper: every byte counts except the
// control codes above, which may also be embedded in a text.
int printedWidth(std::string_view text);
}  // namespace prcode

// Where LPT1 goes.
struct PrinterSink {
    std::string target;  // a path, or "|command words"

    // QUOLIDAX_LPT when set and not empty, else workDir/LPT1.PRN.
    static PrinterSink fromEnvironment(const std::filesystem::path& workDir);
    bool isPipe() const { return !target.empty() && target[0] == '|'; }
    // Ready when the sink can be opened: the file can be written (or created
    // in its folder), or the pipe's program can be found and run.  Nothing is
    // created or truncated by asking.
    bool ready() const;
};

class OutputChannel {
public:
    enum class Device { Screen, Printer };

    OutputChannel(Screen& screen, PrinterSink sink);
    ~OutputChannel();  // an open job is closed
    OutputChannel(const OutputChannel&) = delete;
    OutputChannel& operator=(const OutputChannel&) = delete;

    // Where positioned writes go.  The printer-only operations below (eject,
    // codes, page length) always go to the printer.
    void setDevice(Device device) { device_ = device; }
    Device device() const { return device_; }

    // --- the printer target -------------------------------------------------
    bool printerReady() const { return sink_.ready(); }
    const PrinterSink& sink() const { return sink_; }
    // Points LPT1 elsewhere; an open job is closed first.
    void setSink(PrinterSink sink);
    // Starts a print job on LPT1: the sink is created anew, counters 0,0.
    bool openPrinterJob();
    // Sends the printer to a text file instead, created anew; counters 0,0.
    bool openPrinterFile(const std::filesystem::path& file);
    bool openPrinterFile(const DosPaths& paths, std::string_view dosName);
    // Ends the job or the file: everything is written out, a pipe's command
    // is waited for.  False when any write failed, the file could not be
    // closed or the command did not end with status 0.  Printer output after
    // this opens a new LPT1 job.
    // A command that fails is told by its own words: the first line it
    // wrote to its standard error (which is kept, never written over the
    // screen) and its status, "<line> (estado N)", or "<command> terminó con
    // estado N" when it said nothing; whatever writing to it met first (a
    // command that ends at once breaks the pipe: that is a consequence of
    // its failure, not the reason).
    bool closePrinter();
    bool printerOpen() const { return fd_ >= 0; }
    // A write to the printer failed in the current job (the rest of the job
    // is dropped); errorText() says why, in plain Spanish words and in code
    // page 850, ready for the message row.
    bool failed() const { return failed_; }
    const std::string& errorText() const { return error_; }

    // --- positioned output --------------------------------------------------
    // Moves to (row, col) and writes the text there.
    void write(int row, int col, std::string_view text);
    // Moves only (on paper: the bytes that move the head).
    void position(int row, int col);
    // Writes at the current position.
    void out(std::string_view text);

    // The printer head's counters, and setting them without output.
    int prow() const { return prow_; }
    int pcol() const { return pcol_; }
    void setprc(int row, int col);

    // Page eject: FF CR, counters back to 0,0.
    void eject();
    // Sends ESC "C" n.
    void setPageLength(int lines);
    int pageLength() const { return pageLength_; }

    // Control codes pass through as given and never move the counters.
    void code(std::string_view bytes);
    void boldOn() { code(prcode::BoldOn); }
    void boldOff() { code(prcode::BoldOff); }
    void condensedOn() { code(prcode::CondensedOn); }
    void condensedOff() { code(prcode::CondensedOff); }
    void doubleWidthOn() { code(prcode::DoubleWidthOn); }
    void doubleWidthOff() { code(prcode::DoubleWidthOff); }
    void cancelLine() { code(prcode::Cancel); }

private:
    bool toPrinter() const { return device_ == Device::Printer; }
    bool ensureOpen();
    bool openFd(const std::filesystem::path& file);
    void movePrinter(int row, int col);
    void emit(std::string_view bytes);
    void flush();
    void fail(const std::string& what, int err);

    Screen& screen_;
    PrinterSink sink_;
    Device device_ = Device::Screen;
    int prow_ = 0, pcol_ = 0;
    int pageLength_ = 66;
    int fd_ = -1;
    pid_t child_ = -1;  // the command a pipe job feeds
    int childErr_ = -1;  // where that command's standard error is kept
    bool jobActive_ = false;  // a job was opened (maybe unsuccessfully) and not closed
    bool failed_ = false;
    std::string error_;
    std::string buffer_;
};

}  // namespace qdx
