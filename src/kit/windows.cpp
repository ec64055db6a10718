#include "kit/windows.h"

#include <algorithm>

#include "platform/cp850.h"
#include "platform/num.h"
#include "platform/text.h"
#include "kit/fields.h"

namespace qdx {

void aviso(Qdx& q) {
    if (!q.mem.MMEMAVISO.empty()) q.con.screen.bell();
}

bool conColor(const Qdx& q) { return q.mem.MMEMCOLOR == "+"; }

void setColor(Qdx& q, std::string_view colourText) {
    if (conColor(q)) q.con.screen.colours.set(colourText);
}

void colorTrabajo(Qdx& q) { setColor(q, kColorTrabajo); }
void colorMarco(Qdx& q) { setColor(q, kColorMarco); }

void limpiaMensaje(Qdx& q) { q.con.screen.clear(23, 1, 23, 78); }

bool F_ABRECUAD(Qdx& q, int top, int left, int bottom, int right, std::string_view title) {
    Screen& s = q.con.screen;
    q.A_VENTANA.push_back(s.save(top, left, bottom, right));
    std::string corners;
    for (int v : {top, left, bottom, right}) corners += static_cast<char>(v);
    q.A_MARCO.push_back(corners);

    s.clear(top, left, bottom, right);
    s.setCursor(top, left);
    colorMarco(q);
    const std::string shaded = q.MMARCO + box::ShadeLight;
    s.frame(top, left, top + 2, right, shaded);          // title band
    s.frame(bottom - 2, left, bottom, right, q.MMARCO);  // message band
    s.frame(top, left, bottom, right, q.MMARCO);         // outer frame
    colorTrabajo(q);
    F_CENTRA(q, top + 1, left + 1, right - 1, title);
    return true;
}

bool F_CIERCUAD(Qdx& q) {
    if (q.A_VENTANA.empty()) return true;
    // The saved rectangle carries the corners it was taken from, the same
    // as the window's A_MARCO entry.
    Screen::Saved saved = std::move(q.A_VENTANA.back());
    q.A_VENTANA.pop_back();
    q.A_MARCO.pop_back();
    q.con.screen.restore(saved);
    return true;
}

void cierraHasta(Qdx& q, std::size_t depth) {
    while (q.A_VENTANA.size() > depth) F_CIERCUAD(q);
}

bool F_CENTRA(Qdx& q, int row, int left, int right, std::string_view text) {
    colorMarco(q);
    // Integer division cuts toward zero, as the column rule asks; a text
    // wider than the range starts at its left edge.
    int col = (left + right - static_cast<int>(text.size())) / 2;
    col = std::max(col, left);
    q.con.screen.write(row, col, text);
    colorTrabajo(q);
    return true;
}

bool enOpciones(std::string_view value, std::string_view options) {
    const size_t w = value.size();
    if (w > 0) {
        for (size_t p = 0; p < options.size(); p += w)
            if (prefixEquals(value, options.substr(p, w))) return true;
    }
    return false;
}

bool F_MENU(Qdx& q, std::string_view value, std::string_view options) {
    if (enOpciones(value, options)) return true;
    aviso(q);
    return false;
}

bool respuestaMenu(Qdx& q, std::string& respuesta, std::string_view opciones) {
    if (F_MENU(q, respuesta, opciones)) return true;
    respuesta.assign(respuesta.size(), ' ');
    return false;
}

bool pregunta(Qdx& q, std::string_view texto, std::string_view opciones) {
    Confirmacion sinConfirmar(q);
    aviso(q);
    q.MOPCION.assign(1, ' ');
    limpiaMensaje(q);
    q.con.screen.write(23, 4, texto);
    F_GET(q, 23, 19, q.MOPCION, "#", {},
          [opts = std::string(opciones)](Qdx& k) { return respuestaMenu(k, k.MOPCION, opts); });
    q.con.entry.read();
    return q.MOPCION != "-";
}

bool F_OPCION(Qdx& q, std::string_view options) {
    return pregunta(q, cp("¿ OPCION ?    [ ]  [-] Salir") + q.MMENSAJE, options);
}

bool F_CORRECTO(Qdx& q, std::string_view options) {
    return pregunta(q, cp("¿ CORRECTO ?  [ ]  [+] Revisar / [-] Desechar Cambios"), options);
}

namespace {

constexpr std::string_view kPulse = "Pulse una tecla";

// Where a message's closing begins: the blanks before "Pulse una tecla"
// (and what follows it, " ..." and the like), and before them the "!"
// that closes the reason, with its blank and a "." or "," after it
// ("! Pulse una tecla", "!. Pulse una tecla ...", a lone "!").  The
// text's length when it has neither.
std::size_t inicioCierre(std::string_view t) {
    const std::size_t pulse = t.rfind(kPulse);
    std::size_t c = pulse == std::string_view::npos ? t.size() : pulse;
    while (c > 0 && t[c - 1] == ' ') --c;
    std::size_t k = c;
    while (k > 0 && (t[k - 1] == '.' || t[k - 1] == ',')) --k;
    if (k == 0 || t[k - 1] != '!') return pulse == std::string_view::npos ? t.size() : c;
    --k;
    while (k > 0 && t[k - 1] == ' ') --k;
    return k;
}

// The text cut to `ancho` at a word: a word the cut falls in goes whole,
// and so do the blanks and the separators (":", ",", ";") the cut leaves
// at the end.  A first word longer than `ancho` is cut where it must be.
std::string cortaEnPalabra(std::string_view t, std::size_t ancho) {
    if (t.size() > ancho) {
        std::size_t corte = ancho;
        if (t[corte] != ' ') {
            const std::size_t blanco = t.substr(0, corte).rfind(' ');
            // A blank that leaves a word before it, not only the opening
            // "¡".
            if (blanco != std::string_view::npos &&
                t.substr(0, blanco).find_first_not_of(std::string_view("\xAD :,;", 5)) != std::string_view::npos)
                corte = blanco;
        }
        t = t.substr(0, corte);
    }
    while (!t.empty() && std::string_view(" :,;").find(t.back()) != std::string_view::npos) t.remove_suffix(1);
    return std::string(t);
}

}  // namespace

std::string mensajeConRazon(std::string_view antes, std::string_view razon, std::string_view despues, int col) {
    const std::size_t ancho = static_cast<std::size_t>(std::max(0, 79 - col));
    const std::size_t fijo = antes.size() + despues.size();
    if (fijo + razon.size() <= ancho) return std::string(antes) + std::string(razon) + std::string(despues);
    // What stays whole leaves room for the start of the reason: the reason
    // loses its last words.
    if (fijo + 8 <= ancho) {
        const std::string corta = cortaEnPalabra(razon, ancho - fijo);
        if (!corta.empty()) return std::string(antes) + corta + std::string(despues);
    }
    return cortaEnPalabra(std::string(antes) + std::string(razon) + std::string(despues), ancho);
}

std::string mensajeEnFila(std::string_view texto, int col) {
    const std::size_t inicio = inicioCierre(texto);
    return mensajeConRazon({}, texto.substr(0, inicio), texto.substr(inicio), col);
}

std::string mayusculasMensaje(std::string_view texto) {
    std::string r = cp850Upper(texto);
    for (char& ch : r) {
        const char32_t u = cp850ToUnicode(static_cast<std::uint8_t>(ch));
        if (u >= 0xC0 && u <= 0xC5) ch = 'A';
        else if (u >= 0xC8 && u <= 0xCB) ch = 'E';
        else if (u >= 0xCC && u <= 0xCF) ch = 'I';
        else if (u >= 0xD2 && u <= 0xD6) ch = 'O';
        else if (u >= 0xD9 && u <= 0xDC) ch = 'U';
        else if (u == 0xDD) ch = 'Y';
    }
    return r;
}

int avisoTecla(Qdx& q, std::string_view texto, int col) {
    aviso(q);
    limpiaMensaje(q);
    q.con.screen.write(23, col, mensajeEnFila(texto, col));
    const int tecla = q.con.keyboard.wait();
    limpiaMensaje(q);
    return tecla;
}

bool rechazo(Qdx& q, std::string_view texto) {
    Screen& s = q.con.screen;
    const Screen::Saved fila = s.save(23, 1, 23, 78);
    const int fil = s.cursorRow(), col = s.cursorCol();
    const int tecla = avisoTecla(q, texto);
    s.restore(fila);
    s.setCursor(fil, col);
    // The key that took the message away counts as typed, so that a clerk
    // who types on after the bell loses nothing; Esc only takes the
    // message away, as it always has: it never leaves the element.
    if (tecla != key::Esc) q.con.keyboard.putBack(tecla);
    return false;
}

void rechazoLectura(Qdx& q, Lectura::Refusal why) {
    switch (why) {
        case Lectura::Refusal::NotADate: rechazo(q, cp("¡ FECHA INCORRECTA ! Pulse una tecla")); return;
        case Lectura::Refusal::PastLimit: rechazo(q, cp("¡ EL IMPORTE NO CABE EN EL CAMPO ! Pulse una tecla")); return;
    }
}

bool rechazoNegativo(Qdx& q, bool soloDeudas) {
    return rechazo(q, soloDeudas ? cp("¡ SOLO LAS DEUDAS ADMITEN VALORES NEGATIVOS ! Pulse una tecla")
                                 : cp("¡ NO SE ADMITEN VALORES NEGATIVOS ! Pulse una tecla"));
}

std::string cotaRechazo(Qdx& q, const Num& n, std::string_view mascara) {
    if (mascara.empty())
        if (const Entrada* e = q.con.entry.current(); e && e->var.isNumber()) mascara = e->mask;
    if (!mascara.empty()) {
        const std::string t = trim(formatMask(n, mascara));
        if (!t.empty() && t.find('*') == std::string::npos) return t;
    }
    return n.isInteger() ? n.toString(0) : n.toString(2);
}

bool rechazoEntre(Qdx& q, const Num& desde, const Num& hasta, std::string_view mascara) {
    return rechazo(q, cp("¡ VALOR ENTRE ") + cotaRechazo(q, desde, mascara) + " Y " + cotaRechazo(q, hasta, mascara) +
                          " ! Pulse una tecla");
}

bool rechazoLimite(Qdx& q, const Num& limite, std::string_view mascara) {
    return rechazo(q, cp("¡ IMPORTE SUPERIOR AL LIMITE DE ") + cotaRechazo(q, limite, mascara) + " ! Pulse una tecla");
}

bool rechazoMinimo(Qdx& q, const Num& minimo, std::string_view mascara) {
    return rechazo(q, cp("¡ VALOR MENOR DE ") + cotaRechazo(q, minimo, mascara) + " ! Pulse una tecla");
}

bool rechazoValores(Qdx& q, const std::vector<std::string>& valores) {
    std::string lista;
    for (const std::string& v : valores) {
        if (!lista.empty()) lista += ", ";
        lista += isBlank(v) ? std::string("EN BLANCO") : v;
    }
    return rechazo(q, cp("¡ VALORES ADMITIDOS: ") + lista + " ! Pulse una tecla");
}

bool rechazoLetras(Qdx& q, std::string_view opciones) {
    std::vector<std::string> valores;
    for (char c : opciones) valores.emplace_back(1, c);
    return rechazoValores(q, valores);
}

void dibujaMarco(Qdx& q) {
    Screen& s = q.con.screen;
    colorMarco(q);
    s.frame(2, 0, 4, 79, q.MMARCO + std::string(1, box::ShadeLight));
    s.frame(22, 0, 24, 79, q.MMARCO);
    s.frame(2, 0, 24, 79, q.MMARCO);
    colorTrabajo(q);
}

}  // namespace qdx
