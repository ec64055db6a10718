// Page 20 (the autonomous communities' deductions) and the payment or
// refund document.
#include <array>

#include "form100/paginas.h"
#include "kit/areas.h"
#include "platform/text.h"

namespace qdx {

namespace {

// ---- Page 20 ----------------------------------------------------------------

// What an item of a community's block writes.
enum class Pieza : unsigned char {
    Campos,     // amounts: the "DA" totals of fields a to b
    Celda90,    // amount: cell 90 (0 in another community's block)
    Nif1,       // text 9: NIF 1
    Nif2,       // text 9: NIF 2
    Nombre,     // text 20: the name when NIF 1 is blank and field a is above 0
    Nombre2,    // text 20: the same with NIF 2
    Referencia, // text b: the reference when field a is above 0
    Marca5,     // code 1: "1" when field a is above 0 and the reference is not blank
    Municipio,  // integer 4: the dwelling's municipality code
    Ref9,       // text 9: the first nine characters of the reference
    Fecha8,     // date: the reference's first eight characters when field 8 is above 0
    Nif2Si,     // text 9: NIF 2 when field a is above 0
    Aplicado,   // amount: the part of field a applied against the base left (10 or 11)
    Aplicados,  // amount: A, the part of fields 12 to 19 applied
    Pendiente,  // amount: the rest of field a (10, 11) or of fields 12 to 19 (a = 12)
};

struct Item {
    Pieza pieza;
    int a = 0, b = 0;
};

int anchoItem(const Item& i) {
    switch (i.pieza) {
        case Pieza::Campos: return 13 * (i.b - i.a + 1);
        case Pieza::Celda90: case Pieza::Aplicado: case Pieza::Aplicados: case Pieza::Pendiente: return 13;
        case Pieza::Nif1: case Pieza::Nif2: case Pieza::Nif2Si: case Pieza::Ref9: return 9;
        case Pieza::Nombre: case Pieza::Nombre2: return 20;
        case Pieza::Referencia: return i.b;
        case Pieza::Marca5: return 1;
        case Pieza::Municipio: return 4;
        case Pieza::Fecha8: return 8;
    }
    return 0;
}

constexpr Item fc(int a, int b) { return {Pieza::Campos, a, b}; }
constexpr Item fc(int a) { return {Pieza::Campos, a, a}; }
constexpr Item c90{Pieza::Celda90};
constexpr Item n1{Pieza::Nif1}, n2{Pieza::Nif2};
constexpr Item w(int n) { return {Pieza::Nombre, n}; }

struct BloqueComunidad {
    int comunidad;
    std::vector<Item> items;
};

// The block of each community, in the order of the agency's design.
const std::vector<BloqueComunidad>& bloquesComunidades() {
    static const std::vector<BloqueComunidad> b = {
        {1, {fc(1, 3), n1, fc(4), w(4), fc(5, 9), {Pieza::Referencia, 10, 11}, fc(10), {Pieza::Referencia, 11, 11}, fc(11),
             fc(12, 15), c90}},
        {2, {fc(1, 9), n1, fc(10), w(10), fc(11, 15), c90}},
        {3, {fc(1, 4), n1, fc(5), w(5), fc(6, 13), c90}},
        {4, {fc(1, 7), c90}},
        {5, {fc(1, 12), n1, fc(16), w(16), {Pieza::Referencia, 16, 20}, {Pieza::Marca5, 16}, fc(17), fc(13), fc(14), fc(15), c90}},
        {6, {n1, fc(1), w(1), fc(2), fc(3), n2, fc(9), fc(10), fc(4, 8), c90}},
        {7, {fc(1, 12), n1, fc(13), w(13), fc(14, 15), c90}},
        {8, {fc(1, 5), n1, fc(6), w(6), fc(7), {Pieza::Fecha8}, fc(8), fc(9), fc(10), {Pieza::Aplicado, 10}, fc(11),
             {Pieza::Aplicado, 11}, fc(12, 15), {Pieza::Nif2Si, 16}, fc(16), fc(17, 18), {Pieza::Nif2Si, 19}, fc(19),
             {Pieza::Aplicados}, fc(20), c90, {Pieza::Pendiente, 10}, {Pieza::Pendiente, 11}, {Pieza::Pendiente, 12}}},
        {9, {fc(1, 3), n1, fc(4), w(4), fc(5, 11), c90}},
        {10, {fc(1, 10), c90}},
        {11, {fc(1, 5), n1, fc(6), w(6), fc(7, 11), c90}},
        {12, {fc(1, 4), n1, fc(5), w(5), fc(6, 11), c90}},
        {13, {fc(1, 8), c90}},
        {16, {fc(1, 2), {Pieza::Municipio}, fc(3, 5), c90}},
        {17, {fc(1, 12), n1, fc(13), w(13), n2, fc(14), {Pieza::Nombre2, 14}, fc(15, 23), {Pieza::Ref9}, fc(24, 25), c90}},
    };
    return b;
}

const BloqueComunidad* bloqueDe(int c) {
    for (const BloqueComunidad& b : bloquesComunidades())
        if (b.comunidad == c) return &b;
    return nullptr;
}

bool sinPagina20(int c) { return c == 14 || c == 15 || c >= 18; }

// The texts F_NIF_CA takes from the first six "DA" elements.
struct TextosDA {
    std::string nombre, nif1, nif2, referencia;
    std::string municipio;  // positions 31-40 of the element NIF 2 comes from, trimmed
};

TextosDA textosDA(Escritor& e) {
    TextosDA t;
    e.carga(entera("DA", 6));
    t.nombre = e.texto(1, 1, 20);
    for (int k = 1; k <= 6; ++k) {
        if (t.nif1.empty() && !isBlank(e.texto(k, 21, 30))) t.nif1 = nifCeros(e.texto(k, 21, 30));
        if (t.nif2.empty() && !isBlank(e.texto(k, 31, 40))) {
            t.nif2 = nifCeros(e.texto(k, 31, 40));
            t.municipio = trim(e.texto(k, 31, 40));
        }
        if (t.referencia.empty() && !isBlank(e.texto(k, 41, 60))) t.referencia = e.texto(k, 41, 60);
    }
    return t;
}

// Community 8's carry-forward: what items 10 to 19 apply against the base
// left after items 1 to 9, and what stays pending.
struct Arrastre8 {
    std::array<Num, 20> aplicado;
    Num d10, d11, d, a;
};

Arrastre8 arrastre8(const Escritor& e) {
    Arrastre8 r;
    Num m = e[LQ_DED_AUTONOMICAS];
    for (int n = 1; n <= 9; ++n) m -= e.total(n);
    alMenosCero(m);
    for (int n = 10; n <= 19; ++n) {
        const Num& fn = e.total(n);
        Num ap;
        if (fn.sign() > 0) ap = fn < m ? fn : m;
        m -= ap;
        r.aplicado[static_cast<std::size_t>(n)] = ap;
        if (ap < fn) {
            const Num resto = fn - ap;
            if (n == 10) r.d10 = resto;
            else if (n == 11) r.d11 = resto;
            else r.d += resto;
        }
    }
    Num suma;
    for (int n = 12; n <= 19; ++n) suma += e.total(n);
    r.a = suma - r.d;
    return r;
}

// The dwelling's municipality code: the number its first five characters
// read (no number, 0).  A code, not an amount: the field keeps its first
// four digits.
Num municipio(const std::string& codigo) { return Num::val(left(codigo, 5)); }

void escribeBloque(Escritor& e, const BloqueComunidad& b, bool propia, const TextosDA& t) {
    const Arrastre8 a8 = propia && b.comunidad == 8 ? arrastre8(e) : Arrastre8{};
    const auto tot = [&](int n) { return propia ? e.total(n) : Num(); };
    const auto txt = [&](const std::string& s, int ancho) { e.texto(propia ? s : std::string(), ancho); };
    for (const Item& i : b.items) {
        switch (i.pieza) {
            case Pieza::Campos:
                for (int n = i.a; n <= i.b; ++n) e.importe(tot(n));
                break;
            case Pieza::Celda90: e.importe(propia ? e[LQ_DED_AUTONOMICAS] : Num()); break;
            case Pieza::Nif1: txt(t.nif1, 9); break;
            case Pieza::Nif2: txt(t.nif2, 9); break;
            case Pieza::Nombre: txt(isBlank(t.nif1) && tot(i.a).sign() > 0 ? t.nombre : "", 20); break;
            case Pieza::Nombre2: txt(isBlank(t.nif2) && tot(i.a).sign() > 0 ? t.nombre : "", 20); break;
            case Pieza::Referencia: txt(tot(i.a).sign() > 0 ? t.referencia : "", i.b); break;
            case Pieza::Marca5:
                // A code: "0" in another community's block too, never blank.
                e.texto(propia && tot(i.a).sign() > 0 && !isBlank(t.referencia) ? "1" : "0", 1);
                break;
            case Pieza::Municipio: e.codigo(propia ? municipio(t.municipio) : Num(), 4); break;
            case Pieza::Ref9: txt(t.referencia.substr(0, std::min<std::size_t>(9, t.referencia.size())), 9); break;
            case Pieza::Fecha8:
                e.fecha(tot(8).sign() > 0 ? fechaTexto(t.referencia.substr(0, std::min<std::size_t>(8, t.referencia.size())))
                                          : Date());
                break;
            case Pieza::Nif2Si: txt(tot(i.a).sign() > 0 ? t.nif2 : "", 9); break;
            case Pieza::Aplicado: e.importe(a8.aplicado[static_cast<std::size_t>(i.a)]); break;
            case Pieza::Aplicados: e.importe(a8.a); break;
            case Pieza::Pendiente: e.importe(i.a == 10 ? a8.d10 : i.a == 11 ? a8.d11 : a8.d); break;
        }
    }
}

}  // namespace

std::vector<int> grupoComunidad(int c) {
    if (sinPagina20(c)) return {};
    if (c <= 3) return {1, 2, 3};
    if (c <= 7) return {4, 5, 6, 7};
    if (c <= 10) return {8, 9, 10};
    if (c <= 16) return {11, 12, 13, 16};
    return {17};
}

int anchoComunidad(int c) {
    const BloqueComunidad* b = bloqueDe(c);
    if (!b) return 0;
    int n = 0;
    for (const Item& i : b->items) n += anchoItem(i);
    return n;
}

void IMPRRO20(Qdx& q, HojaRenta& h) {
    Escritor e(q, h);
    const int c = h.d.MCOMUNIDAD;
    if (sinPagina20(c)) {
        // The agency's design gives these communities no deductions.
        e.entero(Num(), 1196);
        e.texto("", 18);
        return;
    }
    const TextosDA t = textosDA(e);
    e.carga(entera("DA", 1));
    for (int g : grupoComunidad(c)) escribeBloque(e, *bloqueDe(g), g == c, t);
}

// ---- The payment or refund document --------------------------------------

void IMPRD(Qdx& q, HojaRenta& h) {
    Escritor e(q, h);
    const RegistrosDeclaracion reg = registrosDeclaracion(e);
    const Num r = e[LQ_CUOTA_DIFERENCIAL] - e[LQ_OD_V27] + e[LQ_OD_V26];
    Num resultado = r;
    if (reg.compensa) {
        resultado = r + reg.cuotaOtro;
        if ((r.sign() > 0 && resultado.sign() < 0) || (r.sign() <= 0 && resultado.sign() > 0)) resultado = Num();
    }
    e.importe(resultado);
    e.texto(reg.compensa ? "1" : "0", 1);
    const bool c143 = !e[LQ_DC26].isZero();
    e.importe(c143 ? reg.cuota : Num());

    const Num p = c143 ? reg.cuota : resultado;
    const bool cuenta = !isBlank(reg.cuenta);
    const std::string iban = cuenta ? "ES" + reg.cuenta + std::string(10, ' ') : "";
    const std::string metodo = !cuenta ? "1" : h.d.MOPCION == modo::Puente ? "2" : "3";
    const bool unPago = trim(reg.fraccionar) == "-";
    struct Fila {
        std::string c4;
        Num i5;
        std::string c6, c7;
        Num i8;
        std::string c9;
        Num i10;
        std::string c11;
    } x{"00", Num(), "0", "00", Num(), "0", Num(), ""};
    if (p.sign() > 0) {
        x.c6 = metodo;
        x.c11 = iban;
        if (unPago) {
            x.c4 = "10";
            x.i5 = p;
        } else {
            x.c4 = "01";
            x.i5 = round2(p * Num::ratio(60, 100));
            x.c7 = cuenta ? "01" : "10";
            if (cuenta) x.i8 = p - x.i5;
        }
    } else if (p.sign() < 0) {
        x.c9 = unPago ? "2" : "1";
        x.i10 = -p;
        if (!unPago) x.c11 = iban;
    }
    e.texto(x.c4, 2);
    e.importe(x.i5);
    e.texto(x.c6, 1);
    e.texto(x.c7, 2);
    e.importe(x.i8);
    e.texto(x.c9, 1);
    e.importe(x.i10);
    e.texto(x.c11, 34);
}

}  // namespace qdx
