/*
 * Interprets the line maps of the viewer pages. PaginaVisor::mapa hands each line to linea, which
 * splits it into blank-separated items, keeping quoted text whole. Each item is cut at its last
 * '@' into an expression and a column list. The column list is parsed by columnas; the expression
 * is evaluated once per column by Lector, a recursive-descent reader over the calculation cells
 * and the slots. Every value goes out through escribe to F_VISU: the first value of a line
 * advances the template and the later ones share its row. Any badly formed map text throws
 * std::logic_error through malMapa, quoting the text.
 */
#include "viewer/mapa.h"

#include <cctype>
#include <stdexcept>
#include <vector>

#include "platform/text.h"

namespace qdx {

// A zero gives an empty text so that blank cells stay blank; any other value is formatted by
// Num::str with the given width and decimals.
std::string textoAncho(const Num& x, int ancho, int dec) {
    if (x.isZero()) return {};
    return x.str(ancho, dec);
}

PaginaVisor::PaginaVisor(Visor& v, std::string_view clave) : v(v), s(v.salida), r(v.ranuras), c(v.calc()) {
    s.plantilla(clave);
}

bool PaginaVisor::pantalla() const { return s.enPantalla(); }

// Moves the output past the block lines not yet read: in a 30-line block with 12 read, it advances
// 18. Nothing happens when the block is already read to its end.
void PaginaVisor::termina() {
    const int resto = s.lineasBloque() - s.leidas();
    if (resto > 0) s.avanza(resto);
}

// A skip of 1 makes F_VISU advance the template a line before writing; 0 writes on the current
// row. x.texto chooses between the text and the amount overload.
void PaginaVisor::escribe(bool nuevaLinea, int col, const ValorMapa& x, int txtcol, int txtlen) {
    const int salto = nuevaLinea ? 1 : 0;
    if (x.texto)
        F_VISU(s, salto, salto, col, x.s, txtcol, txtlen);
    else
        F_VISU(s, salto, salto, col, x.n, txtcol, txtlen);
}

// ---- The expressions ------------------------------------------------------------

namespace {

[[noreturn]] void malMapa(std::string_view expr, std::string_view que) {
    throw std::logic_error("line map: " + std::string(que) + " in \"" + std::string(expr) + "\"");
}

// Reads one expression: i_ is the read position and k_ the slot that stands for `k`. Every error
// throws through malMapa, so an expression either yields a value or stops the page.
class Lector {
public:
    Lector(const PaginaVisor& p, std::string_view e, int k) : p_(p), e_(e), k_(k) {}

    // The whole text must be used up; for example "[1] 2" stops at the blank and throws.
    ValorMapa todo() {
        ValorMapa x = suma();
        if (i_ != e_.size()) malMapa(e_, "unexpected text");
        return x;
    }

private:
    char mira() const { return i_ < e_.size() ? e_[i_] : '\0'; }
    bool toma(char ch) {
        if (mira() != ch) return false;
        ++i_;
        return true;
    }
    void pide(char ch) {
        if (!toma(ch)) malMapa(e_, std::string("missing '") + ch + "'");
    }
    int entero() {
        const std::size_t ini = i_;
        while (std::isdigit(static_cast<unsigned char>(mira()))) ++i_;
        if (ini == i_) malMapa(e_, "number expected");
        return std::stoi(std::string(e_.substr(ini, i_ - ini)));
    }
    // A slot number: a digit, or `k` for the caller's slot.
    int ranura() {
        if (toma('k')) return k_;
        const char ch = mira();
        if (ch < '1' || ch > '9') malMapa(e_, "slot expected");
        ++i_;
        return ch - '0';
    }
    Num numero(const ValorMapa& x) const {
        if (x.texto) malMapa(e_, "amount expected");
        return x.n;
    }
    static ValorMapa importe(Num n) { return ValorMapa{false, std::move(n), {}}; }
    static ValorMapa texto(std::string s) { return ValorMapa{true, Num(), std::move(s)}; }

    // Left to right, so "1.2-1.3+1.4" is (1.2-1.3)+1.4. A lone term keeps its kind, so a text may
    // stand alone, but a text on either side of + or - throws "amount expected".
    ValorMapa suma() {
        ValorMapa x = termino();
        while (mira() == '+' || mira() == '-') {
            const bool mas = e_[i_++] == '+';
            const ValorMapa y = termino();
            Num n = numero(x);
            if (mas) n += numero(y);
            else n -= numero(y);
            x = importe(std::move(n));
        }
        return x;
    }

    std::vector<ValorMapa> argumentos() {
        std::vector<ValorMapa> a;
        pide('(');
        a.push_back(suma());
        while (toma(',')) a.push_back(suma());
        pide(')');
        return a;
    }

    // The arguments are read before the name is checked, and each must be an amount. arg(n) throws
    // when fewer are given; extra ones are ignored. Since '#' takes no sign, a negative literal is
    // written N(#5), which gives -5; P of that gives 0. W(#1,[3]) gives cell 3, while W(#0,[3])
    // gives 0.
    ValorMapa funcion(std::string_view nombre) {
        const std::vector<ValorMapa> a = argumentos();
        auto arg = [&](std::size_t n) {
            if (a.size() <= n) malMapa(e_, "argument missing");
            return numero(a[n]);
        };
        if (nombre == "H") return importe(mitades(arg(0)).estatal);
        if (nombre == "R") return importe(mitades(arg(0)).autonomica);
        if (nombre == "P") return importe(arg(0).sign() > 0 ? arg(0) : Num());
        if (nombre == "N") return importe(-arg(0));
        if (nombre == "MIN") return importe(arg(0) < arg(1) ? arg(0) : arg(1));
        if (nombre == "W") return importe(arg(0).sign() > 0 ? arg(1) : Num());
        if (nombre == "Z") return importe(arg(0).sign() <= 0 ? arg(1) : Num());
        if (nombre == "p2") return texto(arg(0).sign() > 0 ? arg(0).str(6, 2) : std::string());
        if (nombre == "p1") return texto(arg(0).sign() > 0 ? arg(0).str(1, 0) : std::string());
        if (nombre == "F")
            return texto(textoAncho(arg(0), static_cast<int>(arg(1).toLong()), static_cast<int>(arg(2).toLong())));
        if (nombre == "STR") return texto(arg(0).str(static_cast<int>(arg(1).toLong()), static_cast<int>(arg(2).toLong())));
        if (nombre == "BAS") return importe(F_BAS_DE(arg(0), arg(1), arg(2)));
        // The rate is scaled by 100 before it is formatted, so 0.15 is written as 15 with two
        // decimals.
        if (nombre == "TASA") return texto((arg(0) * Num(100)).str(5, 2));
        malMapa(e_, "unknown function " + std::string(nombre));
    }

    // The tests are in order. A term starting with a digit is a slot field. 'k' counts as a slot
    // only when a '.' follows; 'O' is an owner code only before `k` or a digit; 'T' is a text
    // range only with ':' two places on. Anything else, such as TA, TB or a function, falls
    // through to the name branch.
    ValorMapa termino() {
        const char ch = mira();
        if (ch == '(') {
            ++i_;
            ValorMapa x = suma();
            pide(')');
            return x;
        }
        if (ch == '[') {
            ++i_;
            const int n = entero();
            pide(']');
            // "[20]" reads the A_LIQUI cell that celdaLiq gives for 20.
            return importe(p_.c.A_LIQUI[celdaLiq(n)]);
        }
        if (ch == '#') {
            ++i_;
            const std::size_t ini = i_;
            while (std::isdigit(static_cast<unsigned char>(mira())) || mira() == '.') ++i_;
            return importe(Num::val(e_.substr(ini, i_ - ini)));
        }
        if (ch == '"') {
            ++i_;
            // There is no escape: the text ends at the next quote, and "" gives an empty text.
            const std::size_t fin = e_.find('"', i_);
            if (fin == std::string_view::npos) malMapa(e_, "unterminated text");
            std::string t(e_.substr(i_, fin - i_));
            i_ = fin + 1;
            return texto(std::move(t));
        }
        // "1.12" reads field 12 of slot 1; "k.12" reads field 12 of the caller's slot.
        if ((ch >= '1' && ch <= '9') || (ch == 'k' && i_ + 1 < e_.size() && e_[i_ + 1] == '.')) {
            const int k = ranura();
            pide('.');
            const int f = entero();
            return importe(p_.r.elem(k)[f]);
        }
        if (ch == 'O' && i_ + 1 < e_.size() && (e_[i_ + 1] == 'k' || std::isdigit(static_cast<unsigned char>(e_[i_ + 1])))) {
            ++i_;
            return texto(p_.r.A_DECLA[ranura()]);
        }
        // "T2:28-33" takes characters 28 to 33 of A_TEXTO[2], a length of 33-28+1 = 6. The ':'
        // test at i_+2 allows one slot character only.
        if (ch == 'T' && i_ + 2 < e_.size() && e_[i_ + 2] == ':') {
            ++i_;
            const int k = ranura();
            pide(':');
            const int a = entero();
            pide('-');
            const int b = entero();
            return texto(substr1(p_.r.A_TEXTO[k], a, b - a + 1));
        }
        // A name: TA, TB or a function.
        const std::size_t ini = i_;
        while (std::isalnum(static_cast<unsigned char>(mira()))) ++i_;
        const std::string_view nombre = e_.substr(ini, i_ - ini);
        if (nombre.empty()) malMapa(e_, "term expected");
        if (mira() == '(') return funcion(nombre);
        if (nombre == "TA") return importe(p_.c.MTIPMEDA);
        if (nombre == "TB") return importe(p_.c.MTIPMEDB);
        malMapa(e_, "unknown name " + std::string(nombre));
    }

    const PaginaVisor& p_;
    std::string_view e_;
    std::size_t i_ = 0;
    int k_;
};

// One column of an item: "67" or "67(63,4)".
struct Columna {
    int col = 0, txtcol = 0, txtlen = 0;
};

// Parses "67", "67(63,4)" or a '/'-separated list such as "28(1,27)/40". txtcol and txtlen stay 0
// when there are no parentheses. A trailing '/' throws "column expected".
std::vector<Columna> columnas(std::string_view t, std::string_view item) {
    std::vector<Columna> v;
    std::size_t i = 0;
    auto entero = [&] {
        const std::size_t ini = i;
        while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) ++i;
        if (ini == i) malMapa(item, "column expected");
        return std::stoi(std::string(t.substr(ini, i - ini)));
    };
    for (;;) {
        Columna c;
        c.col = entero();
        if (i < t.size() && t[i] == '(') {
            ++i;
            c.txtcol = entero();
            if (i >= t.size() || t[i] != ',') malMapa(item, "missing ','");
            ++i;
            c.txtlen = entero();
            if (i >= t.size() || t[i] != ')') malMapa(item, "missing ')'");
            ++i;
        }
        v.push_back(c);
        if (i >= t.size()) break;
        if (t[i] != '/') malMapa(item, "unexpected text after a column");
        ++i;
    }
    return v;
}

}  // namespace

ValorMapa PaginaVisor::valor(std::string_view expr, int k) const { return Lector(*this, expr, k).todo(); }

bool PaginaVisor::linea(std::string_view texto, int k) {
    bool nueva = true;
    bool corte = false;
    std::size_t i = 0;
    while (i < texto.size()) {
        while (i < texto.size() && texto[i] == ' ') ++i;
        if (i >= texto.size()) break;
        std::size_t fin = i;
        bool comillas = false;
        // A quote toggles comillas, so blanks inside "..." do not end the item.
        while (fin < texto.size() && (comillas || texto[fin] != ' ')) {
            if (texto[fin] == '"') comillas = !comillas;
            ++fin;
        }
        const std::string_view item = texto.substr(i, fin - i);
        i = fin;
        if (item == "|") {
            corte = true;
            continue;
        }
        if (item == "-") continue;
        // The last '@' is the one that counts, so a '@' inside quoted text stays in the
        // expression.
        const std::size_t arroba = item.rfind('@');
        if (arroba == std::string_view::npos) malMapa(item, "no column");
        const std::string_view expr = item.substr(0, arroba);
        const std::vector<Columna> cols = columnas(item.substr(arroba + 1), item);
        for (std::size_t n = 0; n < cols.size(); ++n) {
            // With several columns, column n takes slot n+1: "k.1@28/40" writes slot 1 at 28 and
            // slot 2 at 40. With one column, the caller's k stands.
            const int ranura = cols.size() > 1 ? static_cast<int>(n) + 1 : k;
            escribe(nueva, cols[n].col, valor(expr, ranura), cols[n].txtcol, cols[n].txtlen);
            nueva = false;
        }
    }
    // A line that wrote no value, such as "-" or "- |", still advances the template and shows its
    // line.
    if (nueva) F_VISU(s, 1, 1, 0, 0);
    // corta is asked only when the line held "|", so a line without a break never ends the view.
    return !(corte && corta());
}

// The lines after the one where the user ended the view are not run.
bool PaginaVisor::mapa(std::initializer_list<std::string_view> lineas, int k) {
    for (std::string_view l : lineas)
        if (!linea(l, k)) return false;
    return true;
}

}  // namespace qdx
