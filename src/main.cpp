// QUOLIDAX entry point: the real terminal, the working directory, the shell.
#include <cstdio>
#include <exception>

#include "platform/console.h"
#include "platform/curses_frontend.h"
#include "registro.h"
#include "shell/qdx.h"
#include "kit/settings.h"

int main() {
    auto fe = qdx::openTerminalOrExit();
    int status = 1;
    {
        qdx::Console consola(*fe);
        qdx::Qdx q(consola, qdx::initialSettings());
        q.pantallaColor = fe->colours() > 0;
        qdx::registraSubsistemas(q);
        try {
            status = qdx::QDX(q);
        } catch (const std::exception& e) {
            fe.reset();
            std::fprintf(stderr, "QUOLIDAX: %s\n", e.what());
            return 1;
        }
    }
    fe.reset();
    return status;
}
