#include "kit/locks.h"

#include <chrono>
#include <functional>
#include <thread>

namespace qdx {

namespace {

constexpr int kRetryMs = 500;

// One attempt, then one more after each half-second wait while time
// remains (or for ever when the limit is 0).
bool retry(Keyboard& keyboard, double seconds, const std::function<bool()>& attempt) {
    if (attempt()) return true;
    const bool forever = seconds == 0;
    double left = seconds;
    while (forever || left > 0) {
        // A key only shortens the wait.  A keyboard that answers at once
        // without one (the terminal has gone) must not turn the wait into a
        // busy loop: the rest of the half second is slept.
        const auto start = std::chrono::steady_clock::now();
        if (keyboard.inkey(kRetryMs) == 0)
            std::this_thread::sleep_until(start + std::chrono::milliseconds(kRetryMs));
        left -= kRetryMs / 1000.0;
        if (attempt()) return true;
    }
    return false;
}

}  // namespace

bool RECLOCK(WorkAreas& db, Keyboard& keyboard, double seconds) {
    WorkArea& area = db.selected();
    return retry(keyboard, seconds, [&] { return area.bloqueoRegistro(); });
}

bool ADDREC(WorkAreas& db, Keyboard& keyboard, double seconds) {
    WorkArea& area = db.selected();
    return retry(keyboard, seconds, [&] { return area.appendBlank(); });
}

bool ADDREC(WorkAreas& db, Keyboard& keyboard, std::span<const FieldAssign> values, double seconds) {
    WorkArea& area = db.selected();
    return retry(keyboard, seconds, [&] { return area.appendFilled(values); });
}

bool ADDREC(WorkAreas& db, Keyboard& keyboard, std::initializer_list<FieldAssign> values, double seconds) {
    return ADDREC(db, keyboard, std::span<const FieldAssign>(values.begin(), values.size()), seconds);
}

}  // namespace qdx
