/*
 * Turns page tables into written fields. Valor and Campo values are plain data built by the small
 * builder functions, and Escritor interprets them. A load fills the slots through F_IMPRLIN or
 * F_VISULIN and fixes which arrays total() sums. bloque runs a load, then the per-slot fields for
 * each slot, then the fields after the slots. pagina first counts the sheets, on sheet 1 only.
 * Every write passes through escribe, which numbers the fields in order. The last helpers read the
 * declaration's LISTA14 records and turn texts into dates and tax numbers.
 */
#include "form100/escritor.h"

#include <algorithm>

#include "registros/cuentabanco.h"
#include "families/lista14.h"
#include "kit/areas.h"
#include "kit/salida.h"
#include "platform/text.h"

namespace qdx {

// ---- Values ------------------------------------------------------------

Valor Valor::operator-() const {
    Valor v = *this;
    // Negation flips every term's sign but keeps max0, the cap and the factor, so the result still
    // counts as adjusted.
    for (Termino& t : v.terminos) t.signo = -t.signo;
    return v;
}

namespace {

// A value with adjustments becomes one term of a sum only as itself:
// sums of adjusted values do not occur in the page tables.
void sinAjuste(const Valor& v) {
    // Adjustments act on a whole sum, so appending the terms of an adjusted value to another would
    // silently drop or misapply them.
    if (v.max0 || v.tope || v.factor != 1) throw std::logic_error("suma de un valor ajustado");
}

Valor unTermino(Termino t) {
    Valor v;
    v.terminos.push_back(t);
    return v;
}

}  // namespace

// A sum is the two term lists joined in order; valor() later adds them term by term and skips
// zeros.
Valor operator+(Valor a, const Valor& b) {
    sinAjuste(a);
    sinAjuste(b);
    a.terminos.insert(a.terminos.end(), b.terminos.begin(), b.terminos.end());
    return a;
}

// Negating b keeps its adjustments, so the check inside operator+ still rejects an adjusted b.
Valor operator-(Valor a, const Valor& b) { return std::move(a) + (-b); }

Valor celda(Liq c) {
    Termino t;
    t.fuente = Termino::Celda;
    t.celda = c;
    return unTermino(t);
}

Valor celdas(std::initializer_list<Liq> mas) {
    Valor v;
    // The start is an empty Valor with no adjustments, so every step passes sinAjuste; celdas({})
    // evaluates to zero.
    for (Liq c : mas) v = std::move(v) + celda(c);
    return v;
}

Valor campo(int n) {
    Termino t;
    t.fuente = Termino::Campo;
    t.n = n;
    return unTermino(t);
}

Valor campos(std::initializer_list<int> ns) {
    Valor v;
    for (int n : ns) v = std::move(v) + campo(n);
    return v;
}

Valor total(int n) {
    Termino t;
    t.fuente = Termino::Total;
    t.n = n;
    return unTermino(t);
}

// The amount is kept in cents and divided by 100 on evaluation: fijo(150) is 1.50.
Valor fijo(long centimos) {
    Termino t;
    t.fuente = Termino::Fijo;
    t.centimos = centimos;
    return unTermino(t);
}

Valor max0(Valor v) {
    v.max0 = true;
    return v;
}

Valor hasta(Valor v, long centimos) {
    v.tope = true;
    v.topeCentimos = centimos;
    return v;
}

// The factor is applied after max0 and the cap, so 0.25 is written as 25.
Valor por100(Valor v) {
    v.factor = 100;
    return v;
}

// ---- Fields ------------------------------------------------------------

Campo A(Valor v) {
    Campo c;
    c.tipo = Campo::Importe;
    c.valor = std::move(v);
    return c;
}

Campo I(int ancho, Valor v) {
    Campo c;
    c.tipo = Campo::Entero;
    c.ancho = ancho;
    c.valor = std::move(v);
    return c;
}

// H and R store the same value; the split into halves happens only when the field is written.
Campo H(Valor v) {
    Campo c = A(std::move(v));
    c.tipo = Campo::Mitad;
    return c;
}

Campo R(Valor v) {
    Campo c = A(std::move(v));
    c.tipo = Campo::Resto;
    return c;
}

Campo L(std::string texto) {
    Campo c;
    c.tipo = Campo::Literal;
    // A literal's width is its text length, so anchoCampos counts it like any other field.
    c.ancho = static_cast<int>(texto.size());
    c.texto = std::move(texto);
    return c;
}

Campo O() {
    Campo c;
    c.tipo = Campo::Dueno;
    c.ancho = 1;
    return c;
}

Campo P(int ancho, int desde, int hasta) {
    Campo c;
    c.tipo = Campo::Posiciones;
    c.ancho = ancho;
    c.desde = desde;
    c.hasta = hasta;
    return c;
}

Campo C(int ancho, CodigoCampo f) {
    Campo c;
    c.tipo = Campo::Codigo;
    c.ancho = ancho;
    c.codigo = std::move(f);
    return c;
}

Campo H1(Campo c) {
    c.hoja1 = true;
    return c;
}

std::vector<Campo> importes(std::initializer_list<Liq> cs) {
    std::vector<Campo> v;
    for (Liq c : cs) v.push_back(A(celda(c)));
    return v;
}

std::vector<Campo> totales(std::initializer_list<int> ns) {
    std::vector<Campo> v;
    for (int n : ns) v.push_back(A(total(n)));
    return v;
}

std::vector<Campo> camposRanura(std::initializer_list<int> ns) {
    std::vector<Campo> v;
    for (int n : ns) v.push_back(A(campo(n)));
    return v;
}

std::vector<Campo> mitadYResto(Valor v) { return {H(v), R(v)}; }

std::vector<Campo> une(std::initializer_list<std::vector<Campo>> partes) {
    std::vector<Campo> v;
    for (const auto& p : partes) v.insert(v.end(), p.begin(), p.end());
    return v;
}

// ---- The writer of one sheet -------------------------------------------

Escritor::Escritor(Qdx& q_, HojaRenta& h_) : q(q_), h(h_) {
    // The loaders give the file's owner codes, and read the declaration's
    // family.
    r.MODOSALIDA = h.d.MOPCION;
    // The slots point into the sheet's declaration, so this writer must not outlive the HojaRenta
    // it was built on.
    r.familia = &h.d.familia;
}

const CalcContext& Escritor::calc() const { return h.d.calc; }

void Escritor::cuentaHojas(std::span<const Carga> listas) {
    // Starting at 1 keeps at least one sheet when every list is empty; each list's F_CONTAELE
    // result can only raise it.
    int n = 1;
    for (const Carga& c : listas)
        n = std::max(n, F_CONTAELE(q, r, digitos(), c.seccion, c.ranuras, c.filtro.empty() ? c.seccion : c.filtro));
    h.MPAGCOMP = n;
}

// Only sheet 1 writes the number of further sheets. With MPAGCOMP 3 it writes 2, and sheets 2 and
// 3 write 0, as does a one-sheet page.
void Escritor::complementarias(int ancho) { entero(Num(hoja1() && h.MPAGCOMP > 1 ? h.MPAGCOMP - 1 : 0), ancho); }

void Escritor::carga(const Carga& c) {
    carga_ = c;
    const std::string filtro = c.filtro.empty() ? c.seccion : c.filtro;
    // The renta table is selected before the loaders run, and the totals list is rebuilt, so no
    // array of the previous load is summed.
    q.db.select(kAreaRenta14);
    arraysTotal_.clear();
    const int s = c.ranuras;
    const std::string_view ap = c.seccion;
    if (c.enHojas) {
        F_IMPRLIN(q, r, digitos(), c.seccion, s, filtro, "", h.MPAGACTU);
        // On a sheet, totals sum slots 1 to s plus the section's summary array, which on sheet 1
        // covers the whole section.
        for (int k = 1; k <= s; ++k) arraysTotal_.push_back(k);
        // The summary array of the section (a one-letter section walks
        // every section beginning with it: "D" is D1 and D2).
        int resumen = 3;
        // "F1", or "B " with more than one slot, sums array 9. "B " with one slot keeps 3.
        if (ap == "F1" || (ap == "B " && s > 1)) resumen = 9;
        else if (ap == "A " || ap == "D" || ap == "D1" || ap == "D2" || ap == "D4" || ap == "D5" || ap == "D6" ||
                 ap == "E2" || ap == "E3" || ap == "E5" || ap == "F3" || ap == "F4" || ap == "DC")
            resumen = 6;
        // The summary array is added only when it is not already one of the slots; a 6-slot "A "
        // load would otherwise count array 6 twice.
        if (std::find(arraysTotal_.begin(), arraysTotal_.end(), resumen) == arraysTotal_.end())
            arraysTotal_.push_back(resumen);
    } else {
        F_VISULIN(q, r, digitos(), c.seccion, s, filtro);
        // A whole load sums slots 1 to s-1, and the summary array takes the place of slot s. With
        // 6 slots that is array 6 itself, so 1 to 6 are summed.
        for (int k = 1; k < s; ++k) arraysTotal_.push_back(k);
        int resumen = 3;
        if (ap == "A " || s == 6 || (ap == "B " && s > 1)) resumen = 6;
        arraysTotal_.push_back(resumen);
    }
}

// Positions a to b are 1-based and inclusive, padded to b-a+1. For "ABC" with 2-5 the result is
// "BC  ". A start past the text gives blanks.
std::string Escritor::texto(int k, int a, int b) const {
    const std::string& t = r.A_TEXTO[k];
    if (a < 1 || a > static_cast<int>(t.size())) return std::string(static_cast<std::size_t>(b - a + 1), ' ');
    return padRight(t.substr(static_cast<std::size_t>(a - 1), static_cast<std::size_t>(b - a + 1)),
                    static_cast<std::size_t>(b - a + 1));
}

char Escritor::posicion(int k, int p) const {
    const std::string& t = r.A_TEXTO[k];
    return p >= 1 && p <= static_cast<int>(t.size()) ? t[static_cast<std::size_t>(p - 1)] : ' ';
}

Num Escritor::total(int n) const {
    Num s;
    for (int k : arraysTotal_) {
        const Num& x = r.elem(k)[n];
        // Zero elements are skipped, so an untouched array adds nothing.
        if (!x.isZero()) s += x;
    }
    return s;
}

template <class F>
void Escritor::escribe(F&& f) {
    // The counter rises before the write, so the first field of a sheet is number 1 and each
    // field, code fields included, takes one number.
    ++numero_;
    f(numero_, ranura_);
}

void Escritor::importe(const Num& v) {
    escribe([&](int n, int k) { F_IMPR(h.f, n, k, v); });
}

void Escritor::entero(const Num& v, int ancho) {
    escribe([&](int n, int k) { F_IMPR(h.f, n, k, v, ancho); });
}

void Escritor::codigo(const Num& v, int ancho) {
    // Codes go straight into the file with no field number or slot, but they still use up a
    // number.
    escribe([&](int, int) { h.f.escribe(campoCodigo(v, ancho)); });
}

void Escritor::texto(std::string_view t, int ancho, bool letras) {
    escribe([&](int n, int k) { F_IMPR(h.f, n, k, t, ancho, true, letras); });
}

void Escritor::literal(std::string_view t) {
    escribe([&](int, int) { h.f.escribe(t); });
}

void Escritor::fecha(const Date& d) {
    // The empty date is 8 zeros, the same width as DDMMYYYY, so positions stay aligned.
    if (d.isEmpty())
        entero(Num(0), 8);
    else
        escribe([&](int n, int k) { F_IMPR(h.f, n, k, d); });
}

void Escritor::mitades(const Num& x) {
    const Mitades m = qdx::mitades(x);
    importe(m.estatal);
    importe(m.autonomica);
}

Num Escritor::valor(const Valor& v, int k) const {
    Num s;
    for (const Termino& t : v.terminos) {
        Num x;
        switch (t.fuente) {
            case Termino::Celda: x = liq()[t.celda]; break;
            // Slot 0, as used for fields after the slots, reads every slot field as zero.
            case Termino::Campo: x = k > 0 ? campo(k, t.n) : Num(); break;
            case Termino::Total: x = total(t.n); break;
            case Termino::Fijo: x = Num::ratio(t.centimos, 100); break;
        }
        if (x.isZero()) continue;
        if (t.signo < 0)
            s -= x;
        else
            s += x;
    }
    // The order is sum, then max0, then the cap, then the factor. A sum of 12.00 under hasta(…,
    // 1000) with por100 is written as 1000.
    if (v.max0) alMenosCero(s);
    if (v.tope) {
        const Num tope = Num::ratio(v.topeCentimos, 100);
        if (s > tope) s = tope;
    }
    if (v.factor != 1) s *= Num(v.factor);
    return s;
}

void Escritor::campoTabla(const Campo& c, int k) {
    // On later sheets a sheet-1 field still takes its width, as zero or blank, so the fields after
    // it keep their places.
    const bool vacio = c.hoja1 && !hoja1();
    switch (c.tipo) {
        case Campo::Importe: importe(vacio ? Num() : valor(c.valor, k)); break;
        case Campo::Entero: entero(vacio ? Num() : valor(c.valor, k), c.ancho); break;
        case Campo::Mitad: importe(vacio ? Num() : qdx::mitades(valor(c.valor, k)).estatal); break;
        case Campo::Resto: importe(vacio ? Num() : qdx::mitades(valor(c.valor, k)).autonomica); break;
        case Campo::Literal: literal(c.texto); break;
        case Campo::Dueno: texto(vacio ? "0" : dueno(k), 1); break;
        case Campo::Posiciones: texto(vacio ? "" : texto(k, c.desde, c.hasta), c.ancho); break;
        case Campo::Codigo: {
            // The code decides itself what it writes on further sheets.
            const int antes = h.f.MCOL;
            c.codigo(*this, k);
            if (h.f.MCOL - antes != c.ancho)
                throw std::logic_error("campo de codigo de " + std::to_string(c.ancho) + " posiciones escribe " +
                                       std::to_string(h.f.MCOL - antes));
            break;
        }
    }
}

void Escritor::campos(std::span<const Campo> cs, int k) {
    // The current slot is set for the fields and then restored, so a call with slot 0 for the
    // closing fields does not leave a slot behind.
    const int antes = ranura_;
    ranura_ = k;
    for (const Campo& c : cs) campoTabla(c, k);
    ranura_ = antes;
}

void Escritor::bloque(const Bloque& b) {
    // A block with no section reuses the previous load, both its slots and its totals list.
    if (!b.carga.seccion.empty()) carga(b.carga);
    // A block's own slot count wins over the load's when it is above 0.
    const int n = b.ranuras > 0 ? b.ranuras : b.carga.ranuras;
    for (int k = 1; k <= n; ++k) campos(b.porRanura, k);
    campos(b.despues);
}

void Escritor::pagina(const Pagina& p) {
    // The sheets are counted on sheet 1; the frame keeps MPAGCOMP for the
    // further sheets, and the table does not change while the file is
    // written.
    if (!p.listas.empty() && hoja1()) {
        q.db.select(kAreaRenta14);
        cuentaHojas(p.listas);
    }
    if (p.complementarias > 0) complementarias(p.complementarias);
    for (const Bloque& b : p.bloques) bloque(b);
}

int anchoCampos(std::span<const Campo> cs) {
    int n = 0;
    for (const Campo& c : cs) n += c.ancho;
    return n;
}

int anchoBloque(const Bloque& b) {
    // The width is slots times the per-slot width, plus the fields after. Three slots of two
    // amounts plus one amount after gives 3*26+13 = 91.
    return (b.ranuras > 0 ? b.ranuras : b.carga.ranuras) * anchoCampos(b.porRanura) + anchoCampos(b.despues);
}

int anchoPagina(const Pagina& p) {
    int n = p.complementarias;
    for (const Bloque& b : p.bloques) n += anchoBloque(b);
    return n;
}

// ---- Helpers -----------------------------------------------------------

Date Escritor::fechaDia(const Num& dias) const { return q.MRENPERINI + 1 + dias.toLong(); }

RegistrosDeclaracion registrosDeclaracion(Escritor& e) {
    RegistrosDeclaracion r;
    Qdx& q = e.q;
    const std::string& md = e.d().MDECLAR;
    WorkArea& l = q.db.area(kAreaLista);
    l.go(e.d().familia.MREGISLIS);
    // SUSPENDE is read on the family record, before any move to a member's record.
    const bool suspende = trim(l.getC("SUSPENDE")) == "+";
    // For an individual declaration the member digit picks the record; the joint return "0" stays
    // on the family record.
    if (md != "0") lista::buscaMiembro(l, e.d().familia.MREGISLIS, md[0] - '0');
    r.cuota = l.getN("CUOTA");
    r.fraccionar = l.getC("FRACCIONAR");
    r.declaceu = l.getC("DECLACEU");
    // Compensation applies only to members 1 and 2. The other spouse is 2 for 1 and 1 for 2, and
    // cuotaOtro stays zero when that record is not found.
    r.compensa = (md == "1" || md == "2") && suspende;
    if (r.compensa && lista::buscaMiembro(l, e.d().familia.MREGISLIS, md == "1" ? 2 : 1)) r.cuotaOtro = l.getN("CUOTA");
    // The lista area is put back on the family record after the member lookups.
    l.go(e.d().familia.MREGISLIS);
    // The account comes from the renta table by family and member digit; a missing or empty
    // account leaves cuenta "".
    if (auto c = leeCuentaBanco(q.db.area(kAreaRenta14), e.d().familia.numero(), md[0] - '0'))
        if (!c->vacia()) r.cuenta = c->texto();
    return r;
}

Date fechaTexto(std::string_view t) {
    // A blank or unreadable text gives the empty date, which fecha() writes as zeros.
    if (isBlank(t)) return Date();
    const auto d = Date::parse(t);
    return d ? *d : Date();
}

std::string nifCeros(std::string_view t) {
    const std::string s = trim(t);
    if (s.empty()) return std::string(9, ' ');
    // "1234567X" becomes "01234567X"; a text longer than 9 keeps its first 9 characters.
    return s.size() >= 9 ? s.substr(0, 9) : std::string(9 - s.size(), '0') + s;
}

}  // namespace qdx
