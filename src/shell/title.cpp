#include "shell/title.h"

#include <array>
#include <map>
#include <string_view>

#include "platform/cp850.h"
#include "platform/text.h"
#include "kit/fields.h"
#include "kit/settings.h"
#include "kit/windows.h"

namespace qdx {

namespace {

// Block letters of the product name, seven rows high and seven columns
// wide: '#' full block, 'u' lower half, 'n' upper half, blank the shaded
// background.
using Letra = std::array<std::string_view, 7>;
const std::map<char, Letra> kLetras = {
    {'Q', {"u#####u", "##   ##", "##   ##", "##   ##", "## u ##", "##  n#u", "n####nn"}},
    {'U', {"##   ##", "##   ##", "##   ##", "##   ##", "##   ##", "##   ##", "n#####n"}},
    {'O', {"u#####u", "##   ##", "##   ##", "##   ##", "##   ##", "##   ##", "n#####n"}},
    {'L', {"##     ", "##     ", "##     ", "##     ", "##     ", "##     ", "#######"}},
    {'I', {"#######", "  ###  ", "  ###  ", "  ###  ", "  ###  ", "  ###  ", "#######"}},
    {'D', {"#####u ", "##   ##", "##   ##", "##   ##", "##   ##", "##   ##", "#####n "}},
    {'A', {"u#####u", "##   ##", "##   ##", "#######", "##   ##", "##   ##", "##   ##"}},
    {'X', {"##   ##", "n## ##n", " n###n ", "  ###  ", " u###u ", "u## ##u", "##   ##"}},
};
constexpr int kLetraAncho = 7;
constexpr int kLetraHueco = 1;
constexpr int kLetrasFila = 7;   // first row of the block letters
constexpr int kLetrasCol = 8;    // first column (the letters end at 70)

// The three lines of the notice box (rows 18 to 20, columns 21 to 58).
constexpr std::string_view kAviso[] = {
    "Programa de ayuda para la confección",
    "de las declaraciones de Renta y de",
    "Patrimonio. Revise siempre sus datos.",
};
constexpr int kAvisoIzq = 21, kAvisoDer = 58;

char bloque(char c) {
    switch (c) {
        case '#': return box::Full;
        case 'u': return box::LowerHalf;
        case 'n': return box::UpperHalf;
        default: return box::ShadeLight;
    }
}

// The free line shown as an entry field (not read).
void muestraDistri(Qdx& q) {
    Entrada e(21, 21, Binding(q.mem.MMEMDISTRI));
    q.con.entry.display(e, q.con.screen.colours.unselected);
}

}  // namespace

void QDXTITUL(Qdx& q) {
    Screen& s = q.con.screen;
    colorMarco(q);
    s.clearAll();
    s.setCursor(0, 0);

    const std::string v(1, box::V2);
    const std::string sombra = v + std::string(78, box::ShadeLight);
    s.write(2, 0, std::string(1, box::TL2) + std::string(78, box::H2));
    for (int r = 3; r <= 21; ++r) s.write(r, 0, sombra);
    // The product name in block letters on rows 7 to 13.
    int col = kLetrasCol;
    for (char ch : q.MVERSION) {
        auto it = kLetras.find(ch);
        if (it == kLetras.end()) continue;
        for (int r = 0; r < 7; ++r) {
            std::string fila;
            for (char x : it->second[static_cast<size_t>(r)]) fila += bloque(x);
            s.write(kLetrasFila + r, col, fila);
        }
        col += kLetraAncho + kLetraHueco;
    }
    s.write(15, 27, " Vs. 1.2w64 Ficheros PDF ");
    s.write(22, 0, v + std::string(78, box::H2));
    s.write(23, 0, v + std::string(78, ' '));
    s.write(24, 0, std::string(1, box::BL2) + std::string(78, box::H2));
    s.frame(22, 0, 24, 79, q.MMARCO);
    s.frame(2, 0, 24, 79, q.MMARCO);

    setColor(q, kColorAviso);
    s.clear(18, kAvisoIzq, 20, kAvisoDer);
    const int ancho = kAvisoDer - kAvisoIzq + 1;
    for (int i = 0; i < 3; ++i) s.write(18 + i, kAvisoIzq, padCenter(cp(kAviso[i]), static_cast<size_t>(ancho)));

    if (!isBlank(q.mem.MMEMDISTRI)) muestraDistri(q);
}

bool titulo(Qdx& q) {
    // The title procedures the program knows, by name.
    static const std::map<std::string, void (*)(Qdx&)> kTitulos = {{"QDXTITUL", QDXTITUL}};
    auto it = kTitulos.find(cp850Upper(trim(q.MTITULVER)));
    if (it == kTitulos.end()) return false;
    it->second(q);
    return true;
}

bool F_DISTRIBU(Qdx& q) {
    // An empty free line still gets the width the settings file delivers.
    if (q.mem.MMEMDISTRI.empty()) q.mem.MMEMDISTRI = std::string(50, ' ');
    F_GET(q, 21, 21, q.mem.MMEMDISTRI);
    q.con.entry.read();
    const bool guardado = guardaAjustes(q);
    muestraDistri(q);
    return guardado;
}

}  // namespace qdx
