// The message row holds every message inside the frame: a long reason is
// cut, never the frame, and the closing " Pulse una tecla" stays whole.
#include <gtest/gtest.h>

#include <string>

#include "kit/windows.h"
#include "platform/cp850.h"
#include "platform/text.h"
#include "support/consola.h"

namespace {

using namespace qdx;

struct FilaMensaje : qdxtest::Consola {};

TEST(MensajeEnFila, CutsTheReasonAndKeepsTheClosingWords) {
    const std::string largo =
        cp("¡ ERROR AL IMPRIMIR ! lp: The printer or class does not exist. (estado 1) Pulse una tecla");
    struct C {
        std::string texto;
        int col;
        std::string esperado;
    };
    const C casos[] = {
        // Fits: as it is.
        {cp("¡ NO CABEN MAS ! Pulse una tecla"), 4, cp("¡ NO CABEN MAS ! Pulse una tecla")},
        // Exactly the row from column 4 (75 characters).
        {std::string(59, 'R') + " Pulse una tecla", 4, std::string(59, 'R') + " Pulse una tecla"},
        // One more: the reason loses its last character.
        {std::string(60, 'R') + " Pulse una tecla", 4, std::string(59, 'R') + " Pulse una tecla"},
        // A cut that ends on blanks does not leave them before the closing.
        {std::string(55, 'R') + "    XXXXXXX Pulse una tecla", 4, std::string(55, 'R') + " Pulse una tecla"},
        // A word the cut falls in goes whole.
        {largo, 4, cp("¡ ERROR AL IMPRIMIR ! lp: The printer or class does not Pulse una tecla")},
        // From column 2 the row holds 77.
        {std::string(80, 'R') + " Pulse una tecla", 2, std::string(61, 'R') + " Pulse una tecla"},
        // Without the closing words the text is cut at the row's end.
        {std::string(90, 'T'), 4, std::string(75, 'T')},
    };
    for (const C& c : casos) {
        const std::string r = mensajeEnFila(c.texto, c.col);
        EXPECT_EQ(r, c.esperado) << c.texto;
        EXPECT_LE(static_cast<int>(r.size()), 79 - c.col) << c.texto;
    }
}

// The print error of a command with a long reason, on the main frame: the
// right border of row 23 stays, and the clerk reads what to do.
TEST_F(FilaMensaje, ALongPrintErrorLeavesTheFrameWhole) {
    dibujaMarco(q);
    const Cell borde = con.screen.at(23, 79);
    std::string mostrado;
    Cell bordeMostrado{};
    fe.onWait([&](HeadlessFrontend& f) {
        mostrado = f.line(23);
        bordeMostrado = f.cell(23, 79);
    });
    keys({'k'});
    avisoTecla(q, cp("¡ ERROR AL IMPRIMIR ! /usr/bin/lp -d OFICINA -o media=A4 -o fit-to-page terminó con "
                     "estado 1 Pulse una tecla"));
    EXPECT_EQ(bordeMostrado.ch, borde.ch);
    ASSERT_EQ(mostrado.size(), 80u);
    // The reason loses its last words; the closing words follow it whole.
    EXPECT_EQ(mostrado.substr(4, 75),
              padRight(cp("¡ ERROR AL IMPRIMIR ! /usr/bin/lp -d OFICINA -o media=A4 -o Pulse una tecla"), 75));
}

}  // namespace
