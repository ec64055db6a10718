// QUOLIDAX entry point: the real terminal, the working directory, the shell.
#include <cstdio>
#include <exception>
#include <string>

#include "platform/console.h"
#include "platform/cp850.h"
#include "platform/curses_frontend.h"
#include "platform/textosistema.h"
#include "registro.h"
#include "shell/qdx.h"
#include "kit/settings.h"

int main() {
    auto fe = qdx::openTerminalOrExit();
    int status = 1;
    std::string despedida;
    {
        qdx::Console consola(*fe);
        qdx::Qdx q(consola, qdx::initialSettings());
        q.pantallaColor = fe->colours() > 0;
        qdx::registraSubsistemas(q);
        try {
            status = qdx::QDX(q);
            despedida = q.despedida;
        } catch (const std::exception& e) {
            fe.reset();
            std::fprintf(stderr, "QUOLIDAX: %s\n", qdx::cp850ToUtf8(qdx::exceptionMessage(e)).c_str());
            return 1;
        }
    }
    // The terminal's own screen comes back when the program's goes: the
    // farewell is written there too, so that it stays in sight.
    fe.reset();
    // What the terminal library left in the buffer (the switch back to the
    // terminal's screen) goes out first.
    std::fflush(stdout);
    if (!despedida.empty()) {
        std::printf("%s\n", qdx::cp850ToUtf8(despedida).c_str());
        std::fflush(stdout);
    }
    return status;
}
