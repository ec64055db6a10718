/*
 * Loads the elements of one section of RENTA14 into the slot arrays of a page. elementosDe reads
 * and caches the records of a family and section. recorre walks those records, keeps the elements
 * whose declarants were chosen and that pasaFiltro accepts, numbers each one and sets its share in
 * M_MUL; each loader's body then places the element. F_IMPRLIN fills one sheet and sums the later
 * elements, F_CONTAELE only counts, and F_VISULIN fills the first slots and sums the rest.
 */
#include "entry/cargas.h"

#include <algorithm>
#include <unordered_map>

#include "platform/text.h"
#include "kit/areas.h"
#include "registros/renta14.h"

namespace qdx {

// Maps k to one of the nine named arrays. Any k outside 1 to 9 throws std::out_of_range.
Cells<Num, 31>& Ranuras::elem(int k) {
    Cells<Num, 31>* const a[] = {&A_ELEM1, &A_ELEM2, &A_ELEM3, &A_ELEM4, &A_ELEM5,
                                 &A_ELEM6, &A_ELEM7, &A_ELEM8, &A_ELEM9};
    if (k < 1 || k > 9) throw std::out_of_range("A_ELEM fuera de rango");
    return *a[k - 1];
}

const Cells<Num, 31>& Ranuras::elem(int k) const { return const_cast<Ranuras*>(this)->elem(k); }

std::string textoResumen(std::string_view apartado) {
    // For "A ", the 60-character text keeps the first 31 characters of the padded label and ends
    // with "RESUMEN DE RESTO" padded to 29. Every other code gets the padded label alone.
    const std::string resto = padRight(kResumen, 60);
    if (apartado == "A ") return resto.substr(0, 31) + padRight("RESUMEN DE RESTO", 29);
    return resto;
}

namespace {

constexpr int kCampos = 31;  // amounts VALOR1..VALOR31 reach a slot

enum class Cargador { Imprlin, Contaele, Visulin };

bool modoFicheroRenta(const Ranuras& r) { return r.MODOSALIDA == modo::Internet || r.MODOSALIDA == modo::Puente; }

bool en(std::string_view apartado, std::initializer_list<std::string_view> lista) {
    return std::find(lista.begin(), lista.end(), apartado) != lista.end();
}

// One element as the loaders see it.
struct Elemento {
    std::string apartado;
    int declanum = 0;
    std::string texto;
    std::string clave;
    std::array<Num, kCampos + 1> campo;  // 1-based
    const Num& v(int i) const { return campo[static_cast<std::size_t>(i)]; }
};

// An element from a record's bytes, the fields found by name and
// position in the table's layout.
void leeRegistro(const DbfTable& t, std::string_view rec, Elemento& e) {
    e.apartado = readChar(t.field("APARTADO"), rec);
    e.declanum = static_cast<int>(readNumeric(t.field("DECLANUM"), rec).toLong());
    e.texto = readChar(t.field("TEXTO"), rec);
    e.clave = readChar(t.field("CLAVE"), rec);
    for (int i = 1; i <= kCampos; ++i) e.campo[static_cast<std::size_t>(i)] = readNumeric(t.field(campoValor(i) - 1), rec);
}

// The elements under one key of the second order (a family and a section),
// read in one pass over the index and the table at every load, and made
// into elements again only when their records are not byte for byte those
// of the last load of the same key: the pages of a declaration load the
// same sections over and over.
const std::vector<Elemento>& elementosDe(WorkArea& a, std::string_view clave) {
    struct Lectura {
        std::string bytes;
        std::vector<std::uint32_t> recnos;
        std::vector<Elemento> elementos;
    };
    // One cache per thread, keyed by table path, record length and key. When it holds 512 keys, a
    // new key empties the whole cache, so a returned reference is valid only until a later call.
    thread_local std::unordered_map<std::string, Lectura> lecturas;
    thread_local GrupoRegistros g;
    {
        OrdenRenta14 orden(a, kOrdenImpresion);
        a.grupoClave(clave, g);
    }
    const DbfTable& t = a.table();
    std::string k = t.path();
    k += '\n';
    k += std::to_string(t.recordLength());
    k += '\n';
    k += clave;
    if (lecturas.size() >= 512 && !lecturas.count(k)) lecturas.clear();
    Lectura& l = lecturas[k];
    // A cached reading is reused only when both the record bytes and the record numbers equal the
    // cached ones.
    if (l.bytes != g.bytes || l.recnos != g.recnos) {
        l.bytes.clear();  // a failure half way leaves no reading to match
        l.elementos.resize(g.size());
        for (std::size_t i = 0; i < g.size(); ++i) leeRegistro(t, g.record(i), l.elementos[i]);
        l.recnos = g.recnos;
        l.bytes = g.bytes;
    }
    return l.elementos;
}

char posicion(const Elemento& e, int p) {
    return p >= 1 && p <= static_cast<int>(e.texto.size()) ? e.texto[static_cast<std::size_t>(p - 1)] : ' ';
}

// Whether the element passes the section's filter.
bool pasaFiltro(Cargador c, int ranuras, std::string_view filtro, std::string_view extra, const Elemento& e) {
    const std::string_view ap = e.apartado;
    const Num cero;
    // For "B " in the viewer with several slots, `extra` selects on field 2: "0" takes field 2 at
    // or below 0, "1" takes it at or above 1, and any other value takes every element.
    if (ap == "B " && c == Cargador::Visulin && ranuras > 1) {
        if (extra == "0") return e.v(2) <= cero;
        if (extra == "1") return e.v(2) >= 1;
        return true;
    }
    // The counter, and the sheet loader with several slots, select "B " elements by the code in
    // field 5. For example, filter "1" drops codes 0, 6 and 7.
    if (ap == "B " && (c == Cargador::Contaele || (c == Cargador::Imprlin && ranuras > 1))) {
        const Num& f5 = e.v(5);
        if (filtro == "1") return !(f5 == 0 || f5 == 6 || f5 == 7);
        if (filtro == "2") return !e.v(6).isZero();
        if (filtro == "3") return f5 >= 4 && f5 <= 6;
        if (filtro == "4") return f5 == 7;
        return true;
    }
    if (ap == "F1") {
        if (filtro == "1") return !e.v(2).isZero() || !e.v(3).isZero();
        if (filtro == "2") return !e.v(4).isZero() || !e.v(5).isZero();
        return true;
    }
    if (ap == "F3") {
        const char p31 = posicion(e, 31);
        // F3 combines TEXTO position 31 ('0', '8' or another character) with field 19, split into
        // up to 1 and 2 or more.
        const bool hasta1 = e.v(19) <= 1, desde2 = e.v(19) >= 2;
        if (filtro == "1") return p31 == '0' && hasta1;
        if (filtro == "2") return p31 != '0' && hasta1;
        if (filtro == "3") return p31 == '0' && desde2;
        if (filtro == "4") return p31 != '0' && p31 != '8' && desde2;
        if (filtro == "5") return p31 == '8' && desde2;
        return true;
    }
    if (ap == "F4") {
        if (filtro == "1") return !e.v(5).isZero();
        if (filtro == "2") return !e.v(6).isZero();
        if (filtro == "3") return !e.v(2).isZero();
        if (filtro == "4") return !e.v(3).isZero() || !e.v(4).isZero();
        if (filtro == "5") return !e.v(7).isZero();
        return true;
    }
    // The DC codes "1" and "2"; a list of section codes (the "D" walk of the
    // activities with "D1D2") does not take double-taxation items.
    if (ap == "DC" && c != Cargador::Visulin && filtro.size() <= 1) {
        if (filtro == "1") return posicion(e, 31) != ' ';
        if (filtro == "2") return posicion(e, 32) != ' ';
        return true;
    }
    if (ap == "D6" && c == Cargador::Visulin) return prefixEquals(std::string(1, posicion(e, 37)), extra);
    // Every other section: a list of section codes; no list takes all.
    return filtro.empty() || filtro.find(ap) != std::string_view::npos;
}

// Fields of a section taken whole, not multiplied by the share.
bool campoEntero(Cargador c, int ranuras, std::string_view ap, int i) {
    // Example: in "D4", fields 8, 9, 10 and 18 keep their full value even when a common element is
    // taken at half.
    if (ap == "D4") return i == 8 || i == 9 || i == 10 || i == 18;
    if (ap == "E2") return i >= 10 && i <= 13;
    if (ap == "E3") return i == 10;
    if (ap == "F3") return i >= 17 && i <= 19;
    if (ap == "F4") return i == 9;
    if (ap == "D6") return c == Cargador::Imprlin && i == 1;
    if (ap == "B ") return c == Cargador::Imprlin && ranuras > 1 && (i == 3 || (i >= 5 && i <= 7) || i == 20 || i == 21);
    if (ap == "OD") return c == Cargador::Visulin && i == 24;
    return false;
}

// The owner code of an element.
std::string propietario(const Ranuras& r, int digitos, int declanum) {
    const bool fichero = modoFicheroRenta(r);
    // With a single declarant digit or declanum 1 the code is "2"/"DECLAR"; 0 gives "1"/"COMUN "
    // and 2 gives "3"/"CONYUG". Higher numbers, such as 4, give "5" in file mode and "HIJO 2"
    // otherwise.
    if (digitos == 1 || declanum == 1) return fichero ? "2" : "DECLAR";
    if (declanum == 0) return fichero ? "1" : "COMUN ";
    if (declanum == 2) return fichero ? "3" : "CONYUG";
    return fichero ? std::to_string(declanum + 1) : "HIJO " + std::to_string(declanum - 2);
}

// The walk shared by the three loaders: the selection, with the body run
// for each element taken (its number n from 1, its share set in r.M_MUL).
template <class F>
void recorre(Qdx& q, Ranuras& r, Cargador c, std::string_view declarantes, std::string_view seccion, int ranuras,
             std::string_view filtro, std::string_view extra, F&& cuerpo) {
    const FamiliaActual& f = r.familia ? *r.familia : q.familia;
    r.MAMBITO = strNum(f.numero(), 3) + std::string(seccion);
    r.M_MAX = static_cast<int>(declarantes.size());
    r.M_MENU = std::string(declarantes);
    // A spouse's own return takes the couple's common items too.
    if ((declarantes == "1" || declarantes == "2") && f.MMENUDECLA.starts_with("0")) r.M_MENU = "0" + r.M_MENU;
    r.MLISTAELE = 0;
    r.MNUM = 0;
    const Num mitad = Num::ratio(1, 2);
    WorkArea& a = q.db.area(kAreaRenta14);
    for (const Elemento& e : elementosDe(a, r.MAMBITO)) {
        const int d = e.declanum;
        if (d < 0 || d > 9 || r.M_MENU.find(static_cast<char>('0' + d)) == std::string::npos) continue;
        if (!pasaFiltro(c, ranuras, filtro, extra, e)) continue;
        ++r.MLISTAELE;
        r.MNUM = r.MLISTAELE;
        r.M_MULANT = r.M_MUL;
        // A common element (declanum 0) taken for a single declarant digit counts at half; every
        // other element counts in full. M_MAX is the length of the argument, measured before any
        // "0" is added.
        r.M_MUL = d == 0 && r.M_MAX == 1 ? mitad : Num(1);
        cuerpo(e, r.MLISTAELE, d);
    }
}

// Field i of the element times its share, rounded, unless taken whole.
Num importe(Cargador c, int ranuras, const Elemento& e, int i, const Num& parte) {
    // Example: at a share of 1/2, an amount of 1000.50 becomes 500.25. At share 1 the amount is
    // returned unrounded.
    if (parte == 1 || campoEntero(c, ranuras, e.apartado, i)) return e.v(i);
    return round2(e.v(i) * parte);
}

void vacia(Ranuras& r, int hastaElem) {
    r.A_REGIM.fill("  ");
    r.A_DECLA.fill(modoFicheroRenta(r) ? "0" : std::string(6, ' '));
    r.A_TEXTO.fill(std::string(60, ' '));
    r.A_CLAVE.fill("  ");
    for (int k = 1; k <= hastaElem; ++k) r.elem(k).ceros();
}

void slotResumen(Ranuras& r, int k, std::string_view apartado) {
    r.A_REGIM[k] = "00";
    r.A_DECLA[k] = modoFicheroRenta(r) ? "0" : "RESUM.";
    r.A_TEXTO[k] = textoResumen(apartado);
    r.A_CLAVE[k] = "  ";
}

void slotElemento(Ranuras& r, int k, const Elemento& e, int digitos) {
    r.A_REGIM[k] = e.apartado;
    r.A_DECLA[k] = propietario(r, digitos, e.declanum);
    r.A_TEXTO[k] = e.texto;
    r.A_CLAVE[k] = padRight(e.clave, 2);
}

}  // namespace

bool F_IMPRLIN(Qdx& q, Ranuras& r, std::string_view declarantes, std::string_view seccion, int ranuras,
               std::string_view filtro, std::string_view extra, int hoja) {
    vacia(r, 9);
    const int s = ranuras, p = hoja;
    recorre(q, r, Cargador::Imprlin, declarantes, seccion, ranuras, filtro, extra, [&](const Elemento& e, int n, int) {
        // With s slots per sheet, sheet p holds elements s(p-1)+1 to sp. For s = 3 and p = 2,
        // elements 1 to 3 are skipped, 4 to 6 go to slots 1 to 3, and 7 onward are summed.
        if (n <= s * (p - 1)) return;
        if (n <= s * p) {
            const int k = n - s * (p - 1);
            slotElemento(r, k, e, r.M_MAX);
            Cells<Num, 31>& dest = r.elem(k);
            for (int i = 1; i <= kCampos; ++i) dest[i] = importe(Cargador::Imprlin, s, e, i, r.M_MUL);
            return;
        }
        const std::string_view ap = e.apartado;
        const bool aparte = en(ap, {"B ", "D1", "D2", "D4", "D5", "D6", "E2", "E3", "E5", "F1", "F3", "F4", "DC"});
        // The summary label goes to slot s + 1 for the sections in this list and to slot s for any
        // other section.
        slotResumen(r, aparte ? s + 1 : s, ap);
        const bool nueve = ap == "F1" || (ap == "B " && s > 1);
        const bool seis = en(ap, {"A ", "D1", "D2", "D4", "D5", "D6", "E2", "E3", "E5", "F3", "F4", "DC"});
        // Summed amounts go to A_ELEM9 for F1 and for "B " with several slots, to A_ELEM6 for the
        // sections of the second list, and to A_ELEM3 otherwise.
        Cells<Num, 31>& dest = r.elem(nueve ? 9 : seis ? 6 : 3);
        for (int i = 1; i <= kCampos; ++i) dest[i] += importe(Cargador::Imprlin, s, e, i, r.M_MUL);
    });
    return true;
}

int F_CONTAELE(Qdx& q, Ranuras& r, std::string_view declarantes, std::string_view seccion, int ranuras,
               std::string_view filtro, std::string_view extra) {
    recorre(q, r, Cargador::Contaele, declarantes, seccion, ranuras, filtro, extra, [](const Elemento&, int, int) {});
    // Example: 7 elements over 3 slots give (7 + 2) / 3 = 3 sheets, and ranuras below 1 gives 0.
    // The walk still sets MLISTAELE and the other M fields.
    if (ranuras < 1) return 0;
    return (r.MLISTAELE + ranuras - 1) / ranuras;
}

bool F_VISULIN(Qdx& q, Ranuras& r, std::string_view declarantes, std::string_view seccion, int ranuras,
               std::string_view filtro, std::string_view extra) {
    vacia(r, 6);
    const int s = ranuras;
    recorre(q, r, Cargador::Visulin, declarantes, seccion, ranuras, filtro, extra, [&](const Elemento& e, int n, int) {
        const std::string_view ap = e.apartado;
        // Element s keeps its own labels, but its amounts are summed, and any later element
        // relabels slot s as the summary. With s = 1, as for "C1", every element goes into
        // A_ELEM3.
        if (n > s)
            slotResumen(r, s, ap);
        else
            slotElemento(r, n, e, r.M_MAX);
        if (n < s) {
            Cells<Num, 31>& dest = r.elem(n);
            for (int i = 1; i <= kCampos; ++i) dest[i] = importe(Cargador::Visulin, s, e, i, r.M_MUL);
            return;
        }
        const bool casas = ap == "B " && s > 1;
        int k = 3;
        // A_ELEM6 receives the sum for "A " or six slots. "B " with several slots uses A_ELEM6 in
        // file mode and A_ELEM4 otherwise; every other case uses A_ELEM3.
        if (ap == "A " || s == 6) k = 6;
        else if (casas) k = modoFicheroRenta(r) ? 6 : 4;
        Cells<Num, 31>& dest = r.elem(k);
        for (int i = 1; i <= kCampos; ++i) dest[i] += importe(Cargador::Visulin, s, e, i, r.M_MUL);
        // Once more than s "B " elements have been taken, field 4 of the sum is set to zero after
        // each addition.
        if (casas && n > s) dest[4] = Num();
    });
    return true;
}

}  // namespace qdx
