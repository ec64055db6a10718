// The console: the one context every screen routine receives by reference.
// It holds the screen buffer, the keyboard, the front end that shows the
// one and feeds the other, and the state of field entry.
#pragma once

#include "platform/frontend.h"
#include "platform/keyboard.h"
#include "platform/lectura.h"
#include "platform/screen.h"

namespace qdx {

struct Console {
    explicit Console(Frontend& fe) : frontend(&fe), keyboard(fe, screen), entry(*this) {}
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    void setFrontend(Frontend& fe) {
        frontend = &fe;
        keyboard.setFrontend(fe);
    }

    Frontend* frontend;
    Screen screen;
    Keyboard keyboard;
    Lectura entry;
};

}  // namespace qdx
