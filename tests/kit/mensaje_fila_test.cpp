// The message row holds every message inside the frame: a long reason
// loses whole words, never the frame, and the closing "!" and " Pulse una
// tecla" stay whole.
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
        cp("¡ ERROR AL IMPRIMIR ! estado 1: lp: The printer or class does not exist. Pulse una tecla");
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
        // A word the cut falls in goes whole; the status before the
        // command's words stays.
        {largo, 4, cp("¡ ERROR AL IMPRIMIR ! estado 1: lp: The printer or class Pulse una tecla")},
        // From column 2 the row holds 77.
        {std::string(80, 'R') + " Pulse una tecla", 2, std::string(61, 'R') + " Pulse una tecla"},
        // Without the closing words the text is cut at the row's end.
        {std::string(90, 'T'), 4, std::string(75, 'T')},
        // The "!" that closes the reason stays with the closing words, and
        // the reason loses whole words.
        {cp("¡ NO SE PUEDE GRABAR LA CONFIGURACION: QUEDA SOLO PREPARADA ! Pulse una tecla"), 4,
         cp("¡ NO SE PUEDE GRABAR LA CONFIGURACION: QUEDA SOLO ! Pulse una tecla")},
        {cp("¡ NOTA ARRASTRE.PEN SIN TERMINAR: NO QUEDA ESPACIO EN EL DISCO ! Pulse una tecla"), 4,
         cp("¡ NOTA ARRASTRE.PEN SIN TERMINAR: NO QUEDA ESPACIO EN EL ! Pulse una tecla")},
        // A separator the cut leaves at the end goes with the cut words.
        {cp("¡ NOTA FACTURAS.PEN SIN TERMINAR: REGISTRO NUMERO 12345: CAMBIADO ! Pulse una tecla"), 4,
         cp("¡ NOTA FACTURAS.PEN SIN TERMINAR: REGISTRO NUMERO 12345 ! Pulse una tecla")},
        // The closing of the listings' notices.
        {cp("¡ NO HAY DECLARANTES CON ESTAS CONDICIONES NI CON OTRAS PARECIDAS !, Pulse una tecla ..."), 4,
         cp("¡ NO HAY DECLARANTES CON ESTAS CONDICIONES NI CON !, Pulse una tecla ...")},
        // A "!" alone closes a message without the closing words.
        {cp("¡ HAY OTRO USUARIO EN RED TRABAJANDO CON LAS FAMILIAS Y LAS FACTURAS DEL DESPACHO !"), 4,
         cp("¡ HAY OTRO USUARIO EN RED TRABAJANDO CON LAS FAMILIAS Y LAS FACTURAS DEL !")},
        // Without a closing the text loses whole words too.
        {cp("EL PROCESO HA TERMINADO PERO QUEDAN FACTURAS SIN NUMERAR EN LAS FAMILIAS DEL RANGO"), 4,
         cp("EL PROCESO HA TERMINADO PERO QUEDAN FACTURAS SIN NUMERAR EN LAS FAMILIAS")},
    };
    for (const C& c : casos) {
        const std::string r = mensajeEnFila(c.texto, c.col);
        EXPECT_EQ(r, c.esperado) << c.texto;
        EXPECT_LE(static_cast<int>(r.size()), 79 - c.col) << c.texto;
    }
}

// What comes before and after the reason stays whole: the reason loses its
// last words.
TEST(MensajeConRazon, OnlyTheReasonIsCut) {
    const std::string antes = cp("¡ LISTA14.NUE: ");
    const std::string despues = ": NADA CAMBIADO ! Pulse una tecla";
    EXPECT_EQ(mensajeConRazon(antes, "DISCO LLENO", despues), cp("¡ LISTA14.NUE: DISCO LLENO: NADA CAMBIADO ! Pulse una tecla"));
    EXPECT_EQ(mensajeConRazon(antes, "FICHERO DE RED YA NO VALIDO TRAS RECONECTAR", despues),
              cp("¡ LISTA14.NUE: FICHERO DE RED YA NO VALIDO: NADA CAMBIADO ! Pulse una tecla"));
    // No room for the reason: the whole text loses its last words.
    EXPECT_EQ(mensajeConRazon(std::string(60, 'A') + " ", "RAZON", " B C D E F G H I J K L M"), std::string(60, 'A') + " RAZON B C D E");
}

TEST(MayusculasMensaje, CapitalsWithoutAccents) {
    EXPECT_EQ(mayusculasMensaje(cp("disco de sólo lectura")), cp("DISCO DE SOLO LECTURA"));
    EXPECT_EQ(mayusculasMensaje(cp("la carpeta no está vacía")), cp("LA CARPETA NO ESTA VACIA"));
    EXPECT_EQ(mayusculasMensaje(cp("ÁÉÍÓÚÜàèìòù")), "AEIOUUAEIOU");
    // Ñ and Ç are letters of their own, not accented ones.
    EXPECT_EQ(mayusculasMensaje(cp("tabla dañada, façade")), cp("TABLA DAÑADA, FAÇADE"));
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
