// The headless front end used by the tests: keys come from a script, and the
// screen as last presented can be read back as text lines or as cells.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/frontend.h"
#include "platform/keyboard.h"
#include "platform/screen.h"

namespace qdx {

// Thrown when the program wants a key after the script has run out.
struct ScriptEnded : InputClosed {
    const char* what() const noexcept override { return "key script ended"; }
};

class HeadlessFrontend : public Frontend {
public:
    // In a script, this code stands for "no key comes in time": a timed wait
    // gives 0 there; a wait for ever passes over it.
    static constexpr int NoKey = 0;

    explicit HeadlessFrontend(std::vector<int> keys = {});

    void present(const Screen& screen) override;
    int readKey(int timeoutMs) override;
    bool closed() const override { return closed_; }
    // The script's keys are typed ahead: ready while any is left.
    bool keyReady() const override { return pos_ < keys_.size(); }

    // More keys at the end of the script; text is typed byte by byte.
    void addKeys(const std::vector<int>& keys);
    void addText(std::string_view cp850);

    // Keys taken so far and keys in the script.
    std::size_t position() const { return pos_; }
    std::size_t size() const { return keys_.size(); }

    // Called at every wait for a key, before the next key is taken; the
    // screen it sees is the one just presented.
    void onWait(std::function<void(HeadlessFrontend&)> hook) { hook_ = std::move(hook); }

    // Once the script has run out, timed waits still give 0 (waiting for
    // real, so that another process can move on) until they add up to this
    // many milliseconds; the next one ends the script like a wait for ever.
    void setIdleLimit(int ms) { idleLimitMs_ = ms; }

    // The screen as last presented.
    const Screen& shown() const { return shown_; }
    std::string line(int row) const { return shown_.line(row); }  // CP850
    std::string lineUtf8(int row) const;
    std::vector<std::string> lines() const;                     // CP850
    const Cell& cell(int row, int col) const { return shown_.at(row, col); }
    int cursorRow() const { return shown_.cursorRow(); }
    int cursorCol() const { return shown_.cursorCol(); }
    int cursorShape() const { return shown_.cursorShape(); }
    // Bells rung up to the last present.
    unsigned bells() const { return bells_; }
    unsigned presents() const { return presents_; }

    // The whole screen in UTF-8, one numbered row a line, with the cursor.
    std::string dump() const;

private:
    std::vector<int> keys_;
    std::size_t pos_ = 0;
    Screen shown_;
    unsigned bells_ = 0;
    unsigned presents_ = 0;
    bool closed_ = false;
    int idleLimitMs_ = 5000;
    long idleMs_ = 0;
    std::function<void(HeadlessFrontend&)> hook_;
};

}  // namespace qdx
