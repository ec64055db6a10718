// A front end shows the screen buffer and delivers key codes.  Two exist:
// the real terminal (ncurses) and a headless one driven by a key script.
#pragma once

#include <memory>
#include <string>

#include "platform/screen.h"

namespace qdx {

// Key codes as the program uses them.
namespace key {
inline constexpr int Home = 1, PgDn = 3, Right = 4, Up = 5, End = 6, Del = 7,
                     Backspace = 8, Tab = 9, Enter = 13, PgUp = 18, Left = 19,
                     Ins = 22, CtrlW = 23, Down = 24, Esc = 27;
// Keys of the text editor: Ctrl with a letter gives the letter's control
// code (Ctrl+B 2, Ctrl+T 20, Ctrl+Y 25); Ctrl with Home, PgDn and PgUp give
// the codes the editor's users know, and Ctrl+End one of its own above the
// byte range (the traditional 23 is Ctrl+W, which ends the editing).
inline constexpr int CtrlB = 2, CtrlT = 20, CtrlY = 25, CtrlHome = 29, CtrlPgDn = 30, CtrlPgUp = 31,
                     CtrlEnd = 0x117;
}

class Frontend {
public:
    virtual ~Frontend() = default;
    // Shows the buffer: only what changed since the last call is sent.
    // Sounds any bells rung since then.
    virtual void present(const Screen& screen) = 0;
    // Next key code; waits at most timeoutMs (negative: for ever).
    // Returns 0 when the time ran out.
    virtual int readKey(int timeoutMs) = 0;
    // True when a key is there to be read at once (typed ahead): a wait
    // for a key that would not wait does no work of its own first.
    virtual bool keyReady() const { return false; }
    // Hands the terminal to another program and takes it back; after
    // resume() the next present() repaints everything.
    virtual void suspend() {}
    virtual void resume() {}
    // True when no more keys can ever arrive (script exhausted, terminal
    // gone): the program must wind down.
    virtual bool closed() const { return false; }
};

}  // namespace qdx
