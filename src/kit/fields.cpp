/*
 * Ties the console's field entry to the shell's context. F_GET wraps conditions that take Qdx as
 * the entry's checks. The F_ handlers bind or unbind keys, set flags on Qdx (M_SALTO, MPASA,
 * M_ULTIMA_T) and end the running read by clearing the queued gets. leePregunta and preguntaMarcar
 * run one read with key bindings of their own. ayuda, enLista, noVacio and entre build conditions
 * for F_GET.
 */
#include "kit/fields.h"

#include <stdexcept>
#include <utility>
#include <vector>

#include "platform/cp850.h"
#include "platform/text.h"
#include "kit/calculator.h"
#include "kit/windows.h"

namespace qdx {

namespace {

// An empty condition stays an empty check instead of a wrapper that would call an empty function.
// The check holds `q` by reference, so the context must outlive the queued field.
EntryCheck sobre(Qdx& q, Condicion f) {
    if (!f) return {};
    return [&q, f = std::move(f)](Console&) { return f(q); };
}

bool contiene(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

}  // namespace

Entrada& F_GET(Qdx& q, int row, int col, Binding var, std::string mask, Condicion when, Condicion valid,
               std::string nombre) {
    Entrada& e = q.con.entry.get(row, col, var, std::move(mask));
    e.when(sobre(q, std::move(when))).valid(sobre(q, std::move(valid))).named(std::move(nombre));
    return e;
}

KeyHandler manejador(Qdx& q, bool (*f)(Qdx&)) {
    // The function's answer is dropped: a key handler returns nothing.
    return [&q, f](Console&) { f(q); };
}

void bindKey(Qdx& q, int k, bool (*f)(Qdx&)) { q.con.keyboard.setKey(k, manejador(q, f)); }
void unbindKey(Qdx& q, int k) { q.con.keyboard.setKey(k, {}); }

bool F_WHEN(Qdx& q, int kind, std::string_view text) {
    // Help texts that stand before the caller's text, by kind.
    static const struct {
        int kind;
        const char* prefix;
    } kAyudas[] = {
        {0, ""},
        {1, ""},
        {2, "En blanco no hay. [.] Salto"},
        {3, "Dato obligatorio"},
        {4, "(+) Calculadora"},
        {5, "[ ] Borra Línea /[+] Avanza /[-] Retrocede /[.] Acaba Pantalla"},
    };
    // An unknown kind answers true and leaves row 23 as it is; kind 0 only clears it.
    const auto* ayuda = std::find_if(std::begin(kAyudas), std::end(kAyudas), [&](const auto& a) { return a.kind == kind; });
    if (ayuda == std::end(kAyudas)) return true;
    limpiaMensaje(q);
    if (kind == 0) return true;
    // The prefix is converted with cp here, while the caller's text is written as given (ayuda
    // converts it once beforehand).
    q.con.screen.write(23, 4, cp(ayuda->prefix) + std::string(text));
    switch (kind) {
        case 1:
        case 3:
            // Kinds 1 and 3 bind '.' only when the caller's text offers "[.] Salto"; kind 2 always
            // does, since its prefix offers it.
            if (contiene(text, "[.] Salto")) bindKey(q, '.', F_SALTO);
            break;
        case 2: bindKey(q, '.', F_SALTO); break;
        case 4: bindKey(q, '+', F_CALCULA); break;
        default: break;
    }
    return true;
}

// Unbinds each key whose bracketed marker the text shows, matching "[.]", "[+]" and "[-]"
// literally.
bool F_NADA(Qdx& q, std::string_view text) {
    if (contiene(text, "[.]")) unbindKey(q, '.');
    if (contiene(text, "[+]")) unbindKey(q, '+');
    if (contiene(text, "[-]")) unbindKey(q, '-');
    return true;
}

bool F_SALTO(Qdx& q) {
    unbindKey(q, '.');
    // Clearing the gets ends the read; M_SALTO tells the caller that the rest of the group was
    // jumped.
    q.con.entry.clearGets();
    q.M_SALTO = "+";
    return true;
}

// Blank text, zero, an empty date and false all count as empty.
bool vacio(const Binding& value) {
    switch (value.type()) {
        case FieldType::Text: return isBlank(*value.text());
        case FieldType::Number: return value.number()->isZero();
        case FieldType::Date: return value.date()->isEmpty();
        case FieldType::Logical: return !*value.logical();
    }
    return true;
}

bool F_NULO(Qdx& q, const Binding& value, int top, int left, int bottom, int right) {
    unbindKey(q, '.');
    // An empty value blanks the group's rectangle and drops its remaining fields.
    if (vacio(value)) {
        q.con.screen.frame(top, left, bottom, right, q.MBORRAR);
        q.con.entry.clearGets();
    }
    return true;
}

bool F_SETMENU(Qdx& q) {
    const int k = q.con.keyboard.lastKey();
    // The page keys only give the notice, and the read goes on.
    if (k == key::PgDn || k == key::PgUp) {
        aviso(q);
        return true;
    }
    // Action codes by key: for a numeric variable and for a text one.
    static const struct {
        int key;
        int numero;
        const char* texto;
    } kCodigos[] = {{'+', 999, "+"}, {'-', -1, "-"}, {'.', 0, "."}, {key::Ins, 9999, "I"}};
    Entrada* e = q.con.entry.current();
    for (const auto& c : kCodigos) {
        if (c.key != k) continue;
        // With no current field, a listed key still ends the read.
        if (e) {
            if (Num* n = e->var.number()) *n = c.numero;
            else if (std::string* t = e->var.text()) *t = c.texto;
        }
        q.con.entry.clearGets();
        break;
    }
    return true;
}

bool F_ESCAREN(Qdx& q) {
    q.MPASA = "+";
    q.con.entry.clearGets();
    return true;
}

bool F_SETKEY(Qdx& q) {
    q.M_ULTIMA_T = q.con.keyboard.lastKey();
    // Enter is pushed so that the field is accepted once the key is recorded.
    q.con.keyboard.push(key::Enter);
    return true;
}

FinPregunta leePregunta(Qdx& q, bool atras) {
    Keyboard& k = q.con.keyboard;
    FinPregunta fin = FinPregunta::Siguiente;
    const auto termina = [&q, &fin](FinPregunta como) {
        return [&q, &fin, como](Console&) {
            fin = como;
            q.con.entry.clearGets();
        };
    };
    std::vector<std::pair<int, KeyHandler>> antes;
    // Esc is always taken over, Up only when going back is allowed; the previous handlers are
    // saved for restoring.
    for (int t : {int(key::Esc), int(key::Up)}) {
        if (t == key::Up && !atras) continue;
        const KeyHandler* h = k.handler(t);
        // A missing handler is saved as empty, so restoring it unbinds the key.
        antes.emplace_back(t, h ? *h : KeyHandler{});
        k.setKey(t, termina(t == key::Esc ? FinPregunta::Salir : FinPregunta::Atras));
    }
    try {
        q.con.entry.read();
    } catch (...) {
        for (auto& [t, h] : antes) k.setKey(t, std::move(h));
        throw;
    }
    for (auto& [t, h] : antes) k.setKey(t, std::move(h));
    return fin;
}

bool leerGrupo(Qdx& q, Modo modo) {
    if (modo == Modo::Consulta) {
        q.con.entry.show();
        return false;
    }
    // Windows opened during the read are closed back to this depth when the read ends by a cut.
    const std::size_t depth = q.A_VENTANA.size();
    bool updated = q.con.entry.read();
    if (q.con.entry.endedByCut()) cierraHasta(q, depth);
    return updated;
}

Condicion ayuda(int tipo, std::string texto) {
    // The text is converted with cp once, when the condition is built.
    return [tipo, t = cp(texto)](Qdx& q) { return F_WHEN(q, tipo, t); };
}

Condicion enLista(std::string& v, std::string opciones) {
    return [&v, opciones](Qdx& q) { return F_MENU(q, v, opciones); };
}

Condicion noVacio(std::string& v) {
    return [&v](Qdx&) { return !isBlank(v); };
}

Condicion entre(Num& v, Num desde, Num hasta) {
    return [&v, desde, hasta](Qdx& q) {
        // Out of range, rechazoEntre's answer becomes the check's answer.
        return (v >= desde && v <= hasta) || rechazoEntre(q, desde, hasta);
    };
}

void entradaSegunAjustes(Qdx& q) {
    q.con.entry.confirm = q.mem.MMEMCONFIR == "+";
    q.con.entry.ringOnRefusal = !q.mem.MMEMAVISO.empty();
}

// Only shapes 1 to 4 are kept; 0 or 7, say, give 1.
int formaCursor(const Num& n) {
    const long v = n.toLong();
    return v >= 1 && v <= 4 ? static_cast<int>(v) : 1;
}

bool preguntaMarcar(Qdx& q, std::string_view texto, int colOpciones) {
    Screen& s = q.con.screen;
    aviso(q);
    limpiaMensaje(q);
    s.write(23, 4, cp(texto));
    s.write(23, colOpciones, cp("[ ] [+] Sí / [-] No"));
    std::string respuesta = " ";
    F_GET(q, 23, colOpciones + 1, respuesta, "#", {},
          [&respuesta](Qdx& k) { return respuestaMenu(k, respuesta, "+-"); });
    {
        // The Confirmacion object lives only for this one read.
        Confirmacion sinConfirmar(q);
        q.con.entry.read();
    }
    // Yes only for "+"; the answer is checked by respuestaMenu against "+-".
    return respuesta == "+";
}

}  // namespace qdx
