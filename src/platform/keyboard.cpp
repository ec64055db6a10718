#include "platform/keyboard.h"

#include "platform/diario.h"
#include "platform/frontend.h"
#include "platform/screen.h"

namespace qdx {

int Keyboard::inkey(int timeoutMs) {
    int k = 0;
    if (!queue_.empty()) {
        k = queue_.front();
        queue_.pop_front();
    } else {
        fe_->present(*screen_);
        // The station is about to wait for the clerk: the time to do what
        // would otherwise fall on a change (the log's checkpoint).
        if (timeoutMs < 0 && !fe_->keyReady()) checkpointEnReposo();
        k = fe_->readKey(timeoutMs < 0 ? -1 : timeoutMs);
        // A wait for ever ignores a 0 (an unreadable sequence) and goes on
        // waiting, unless no key can come any more.
        while (k == 0 && timeoutMs < 0) {
            if (fe_->closed()) throw InputClosed();
            k = fe_->readKey(-1);
        }
    }
    if (k != 0) last_ = k;
    return k;
}

void Keyboard::setKey(int key, KeyHandler handler) {
    if (handler)
        handlers_[key] = std::move(handler);
    else
        handlers_.erase(key);
}

const KeyHandler* Keyboard::handler(int key) const {
    auto it = handlers_.find(key);
    return it == handlers_.end() ? nullptr : &it->second;
}

void Keyboard::present() { fe_->present(*screen_); }

}  // namespace qdx
