/*
 * Pop-up calculator over a numeric field. F_CALCULA reads one operand after another. Each operator
 * key ends a reading through F_SETVALID, which clears the pending gets. The pending operator is
 * then applied to the running total and the new key becomes the pending operator. Operands are
 * rounded to two decimals before each step. On exit F_ESCAPE is left bound to Esc.
 */
#include "kit/calculator.h"

#include <algorithm>

#include "platform/cp850.h"
#include "kit/fields.h"
#include "kit/windows.h"

namespace qdx {

namespace {

constexpr std::string_view kMascara = "999,999,999.99";
// A total above this after any step is an error: the mask has nine integer digits.
const Num kMaximo = 999999999;

// The key chart below the operand, row by row.
const struct {
    int row, col;
    const char* text;
} kTeclado[] = {
    {18, 1, "═════════════════"},
    {19, 2, "[%] [/] [*] [-]"},
    {20, 2, "[7] [8] [9]"},
    {21, 2, "[4] [5] [6] [+]"},
    {22, 2, "[1] [2] [3]"},
    {23, 2, "[  0  ] [.] [=]"},
};

constexpr int kOperadores[] = {'+', '-', '*', '/', '%'};

// A value as the calculator keeps it: written with 2 decimals and read back.
Num dos(const Num& x) { return round2(x); }

// Any operator other than the four returns a, rounded.
Num opera(const Num& a, const std::string& op, const Num& b) {
    Num x = dos(a), y = dos(b);
    if (op == "+") return x + y;
    if (op == "-") return x - y;
    if (op == "*") return x * y;
    if (op == "/") return x / y;
    return x;
}

}  // namespace

bool F_SETVALID(Qdx& q) {
    q.con.entry.clearGets();
    return true;
}

bool F_ESCAPE(Qdx& q) {
    q.MPASA = "+";
    q.con.entry.clearGets();
    for (int k : {int('+'), int('-'), int('.'), key::PgDn, key::PgUp, key::Home, key::End, key::Ins, key::Del, key::Up,
                  key::Down, key::Right, key::Left, key::Esc})
        unbindKey(q, k);
    q.MOPCION = "-";
    return true;
}

bool F_CALCULA(Qdx& q) {
    Console& c = q.con;
    Entrada* campo = c.entry.current();
    // Without a current field, or outside a numeric one, it returns true and changes nothing.
    if (!campo || !campo->var.isNumber()) return true;
    Screen& s = c.screen;

    unbindKey(q, '+');
    Calculadora cal;
    // The binding is copied here; the write on Enter goes through it to the field's variable.
    const Binding destino = campo->var;  // the field being read (VARIABLELECTURA)
    cal.MCAMPOGET = campo->name;
    cal.MOPERANDO = *destino.number();   // the value typed so far
    cal.MOPERADOR = "+";
    cal.MTOTAL_CAL = 0;

    F_ABRECUAD(q, 13, 0, 24, 18, "");
    s.write(14, 3, " CALCULADORA ");
    s.clear(22, 1, 22, 17);
    colorMarco(q);
    for (const auto& t : kTeclado) s.write(t.row, t.col, cp(t.text));
    colorTrabajo(q);

    Confirmacion confirmada(q, true);
    bindKey(q, key::Esc, F_SETVALID);
    for (int k : kOperadores) bindKey(q, k, F_SETVALID);

    // Beeps, shows "E" beside the operator, and starts again from total 0 with "+".
    auto error = [&] {
        aviso(q);
        s.write(16, 17, "E");
        cal.MTOTAL_CAL = 0;
        cal.MOPERANDO = 0;
        cal.MOPERADOR = "+";
    };

    for (;;) {
        s.write(16, 2, formatMask(cal.MTOTAL_CAL, kMascara));
        s.write(16, 16, cal.MOPERADOR);
        c.entry.get(17, 2, cal.MOPERANDO, std::string(kMascara));
        c.entry.read();
        s.write(16, 17, " ");
        int k = c.keyboard.lastKey();
        // Any other key that ends the reading (Down, Ctrl+W, a key bound
        // by the screen below) asks for the result, as Enter does: it is
        // no operator to keep pending.
        const bool operador = std::find(std::begin(kOperadores), std::end(kOperadores), k) != std::end(kOperadores);
        // PgDn and PgUp are kept as they are, because they also finish the calculation.
        if (!operador && k != key::Esc && k != key::PgDn && k != key::PgUp) k = key::Enter;

        if (k == key::Esc) break;
        // A pending "/" with operand 0 is rejected before opera runs.
        if (cal.MOPERADOR == "/" && cal.MOPERANDO.isZero()) {
            error();
            continue;
        }
        const std::string tecla(1, static_cast<char>(k));
        // Example: total 200, "*", operand 15, then '%'. The operand becomes 3000/100 = 30 and the
        // total stays 200, since the operator was "*". Enter then resets the total and gives 30;
        // '+' instead gives 200 + 30 = 230.
        if (k == '%') {
            // A second '%' in a row works from a zero total: operand 30 becomes 0.3.
            if (cal.MOPERADOR == "%") {
                cal.MTOTAL_CAL = 0;
                cal.MOPERADOR = "+";
            }
            cal.MOPERANDO = opera(cal.MTOTAL_CAL, cal.MOPERADOR, cal.MOPERANDO) / 100;
            if (cal.MOPERADOR != "*") cal.MTOTAL_CAL = 0;
            cal.MOPERADOR = "%";
            continue;
        }
        if (cal.MOPERADOR == "%") {
            if (k == '+' || k == '-') {
                cal.MOPERANDO = opera(cal.MTOTAL_CAL, tecla, cal.MOPERANDO);
                cal.MTOTAL_CAL = 0;
                cal.MOPERADOR = "+";
                continue;
            }
            cal.MTOTAL_CAL = 0;
            cal.MOPERADOR = "+";
        }
        // Example: total 5, "-", operand 2, key '*' gives total 3, operand 0 and pending "*".
        cal.MTOTAL_CAL = opera(cal.MTOTAL_CAL, cal.MOPERADOR, cal.MOPERANDO);
        cal.MOPERANDO = 0;
        cal.MOPERADOR = tecla;
        if (cal.MTOTAL_CAL > kMaximo) {
            error();
            continue;
        }
        if (k == key::Enter || k == key::PgDn || k == key::PgUp) {
            *destino.number() = round2(cal.MTOTAL_CAL);
            break;
        }
    }

    F_CIERCUAD(q);
    // After closing, Esc stays on F_ESCAPE and '+' opens the calculator again. The other operator
    // keys are released.
    bindKey(q, key::Esc, F_ESCAPE);
    bindKey(q, '+', F_CALCULA);
    for (int k : {int('-'), int('*'), int('/'), int('%')}) unbindKey(q, k);
    return true;
}

}  // namespace qdx
