// Terminal check: draws a double frame, a coloured line and the Spanish
// letters, then shows the code of every key it reads.  The terminal test
// drives it inside a terminal multiplexer; it is also handy by hand.
//
//   termdemo [status-file]
//
// 'R' hands the terminal away for a moment (as running another program
// does) and takes it back.  The status file holds "preparado PID" once the
// screen is up; when the terminal closes, or after 30 seconds without a key,
// the program ends and writes there how it ended.
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include <unistd.h>

#include "platform/cp850.h"
#include "platform/curses_frontend.h"
#include "platform/screen.h"

namespace {

void writeStatus(const char* path, const char* text) {
    if (!path) return;
    if (std::FILE* f = std::fopen(path, "w")) {
        std::fputs(text, f);
        std::fclose(f);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const char* statusPath = argc > 1 ? argv[1] : nullptr;
    auto fe = qdx::openTerminalOrExit();

    qdx::Screen s;
    s.colours.set("W/N,N/W");
    s.clearAll();
    s.frame(0, 0, 24, 79, qdx::kFrameDouble);
    s.write(2, 3, qdx::cp("QUOLIDAX - prueba del terminal"));
    s.write(4, 3, qdx::cp(" Línea en color "), 0x1E);  // bright yellow on blue
    s.write(6, 3, qdx::cp("Letras: ñÑáé"));
    s.write(8, 3, qdx::cp("Pulse teclas; la R suspende y recupera la pantalla."));
    s.write(22, 3, qdx::cp("Preparado"));
    s.setCursor(22, 13);
    fe->present(s);
    writeStatus(statusPath, ("preparado " + std::to_string(getpid()) + "\n").c_str());

    int count = 0;
    for (;;) {
        int k = fe->readKey(30000);
        if (fe->closed()) {
            writeStatus(statusPath, "cerrado\n");
            return 0;
        }
        if (k == 0) {
            writeStatus(statusPath, "sin teclas\n");
            return 3;
        }
        ++count;
        if (k == 'R') {
            fe->suspend();
            // What another program might leave on the screen.
            const char junk[] = "\x1b[2J\x1b[Hfuera de QUOLIDAX\r\n";
            if (write(STDOUT_FILENO, junk, sizeof junk - 1) < 0) return 4;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            fe->resume();
        }
        std::string line = qdx::cp("Pulsaciones: ") + std::to_string(count) +
                           qdx::cp("  Código: ") + std::to_string(k);
        s.write(10, 3, line + std::string(40, ' '));
        s.setCursor(10, 3 + static_cast<int>(line.size()));
        fe->present(s);
    }
}
