/*
 * Stands in for a terminal in tests: present() keeps a copy of the screen and the bell count it
 * carries, and readKey() hands out the script's keys in order. A NoKey entry ends a timed wait
 * with 0 and is skipped by a wait for ever. Once the script runs out, timed waits sleep for real
 * until idleLimitMs_ is used up, and the next wait throws ScriptEnded. addKeys() reopens an ended
 * script.
 */
#include "platform/headless.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include "platform/cp850.h"

namespace qdx {

HeadlessFrontend::HeadlessFrontend(std::vector<int> keys) : keys_(std::move(keys)) {}

void HeadlessFrontend::present(const Screen& screen) {
    shown_ = screen;
    bells_ = screen.bells();
    ++presents_;
}

int HeadlessFrontend::readKey(int timeoutMs) {
    // The hook runs before any key is taken, so it can look at the screen just presented and
    // append keys through addKeys() in time for this very wait.
    if (hook_) hook_(*this);
    while (pos_ < keys_.size()) {
        int k = keys_[pos_++];
        if (k != NoKey) return k;
        // A timed wait consumes the NoKey entry and reports a timeout; a wait for ever keeps
        // looping to the next entry.
        if (timeoutMs >= 0) return 0;
    }
    // With the default limit of 5000 and timed waits of 1000, five waits each sleep and return 0
    // (idleMs_ reaches 5000); the sixth finds 6000 > 5000 and ends the script.
    if (timeoutMs >= 0 && idleMs_ + timeoutMs <= idleLimitMs_) {
        idleMs_ += timeoutMs;
        std::this_thread::sleep_for(std::chrono::milliseconds(timeoutMs));
        return 0;
    }
    closed_ = true;
    throw ScriptEnded();
}

void HeadlessFrontend::addKeys(const std::vector<int>& keys) {
    keys_.insert(keys_.end(), keys.begin(), keys.end());
    // New keys revive a script that had ended, and the idle allowance starts again from nothing.
    closed_ = false;
    idleMs_ = 0;
}

void HeadlessFrontend::addText(std::string_view cp850) {
    std::vector<int> k;
    for (unsigned char c : cp850) k.push_back(c);
    addKeys(k);
}

std::string HeadlessFrontend::lineUtf8(int row) const { return cp850ToUtf8(shown_.line(row)); }

std::vector<std::string> HeadlessFrontend::lines() const {
    std::vector<std::string> v;
    for (int r = 0; r < Screen::Rows; ++r) v.push_back(shown_.line(r));
    return v;
}

std::string HeadlessFrontend::dump() const {
    std::string s;
    for (int r = 0; r < Screen::Rows; ++r) {
        char num[8];
        // Row numbers are padded to two columns so that the '|' marks line up in the dump.
        std::snprintf(num, sizeof num, "%2d|", r);
        s += num;
        s += lineUtf8(r);
        s += "|\n";
    }
    s += "cursor " + std::to_string(shown_.cursorRow()) + "," + std::to_string(shown_.cursorCol()) +
         " shape " + std::to_string(shown_.cursorShape()) + ", bells " + std::to_string(bells_) + "\n";
    return s;
}

}  // namespace qdx
