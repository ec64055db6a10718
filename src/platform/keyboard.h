// The keyboard: the queue of keys typed ahead or pushed by the program, the
// waits for a key, the last key read, and the handlers bound to keys while a
// form is being read.
#pragma once

#include <deque>
#include <functional>
#include <map>

namespace qdx {

struct Console;
class Frontend;
class Screen;

// Thrown by a wait for a key when no key can ever arrive again (the key
// script of a test has run out, the terminal is gone), so that the program
// unwinds to whoever runs it.  Deliberately not a std::exception: a
// program's own catch of ordinary errors must not swallow it.
struct InputClosed {
    virtual ~InputClosed() = default;
    virtual const char* what() const noexcept { return "no more keys"; }
};

// A handler bound to a key: it runs in place of the key's normal action when
// the key is read during a field-entry reading.
using KeyHandler = std::function<void(Console&)>;

class Keyboard {
public:
    Keyboard(Frontend& frontend, const Screen& screen) : fe_(&frontend), screen_(&screen) {}

    // Next key: from the queue when something is there, otherwise from the
    // front end after the screen has been presented.  Waits at most
    // timeoutMs milliseconds (negative: for ever) and gives 0 when the time
    // ran out.  Every key returned becomes the last key.  A wait for ever
    // on a closed front end throws InputClosed.
    int inkey(int timeoutMs);
    int wait() { return inkey(-1); }

    // The last key read (0 before any).
    int lastKey() const { return last_; }

    // Puts a key at the end of the queue, as if typed.
    void push(int key) { queue_.push_back(key); }
    // Gives a key just read back, to be read again before any other (a
    // key that took a message away and counts as typed).
    void putBack(int key) { queue_.push_front(key); }
    bool queued() const { return !queue_.empty(); }
    void clearQueue() { queue_.clear(); }

    // Binds a handler to a key; an empty handler unbinds it.
    void setKey(int key, KeyHandler handler);
    // The handler bound to the key, or nullptr.
    const KeyHandler* handler(int key) const;
    void clearKeys() { handlers_.clear(); }
    // Every binding at once, to put back as it was after a step that may
    // not have undone its own.
    std::map<int, KeyHandler> keys() const { return handlers_; }
    void setKeys(std::map<int, KeyHandler> keys) { handlers_ = std::move(keys); }

    // Shows the screen through the front end now.
    void present();

    void setFrontend(Frontend& frontend) { fe_ = &frontend; }

private:
    Frontend* fe_;
    const Screen* screen_;
    std::deque<int> queue_;
    std::map<int, KeyHandler> handlers_;
    int last_ = 0;
};

}  // namespace qdx
