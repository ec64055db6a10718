// The page writers of the form-714 file: page 1 (identification), the item
// pages 2 to 8 (one table run by F_CONTAVAR / F_IMPREVAR), the summary
// page 9, the liquidation page 10 and the payment document D.
#include <array>
#include <cmath>
#include <stdexcept>

#include "kit/areas.h"
#include "platform/text.h"
#include "registros/clases.h"
#include "registros/cuentabanco.h"
#include "registros/renta14.h"
#include "registros/texto.h"
#include "wealth/fichero714.h"

namespace qdx {

namespace {

// A default-constructed Num, written wherever the file needs a zero amount: the values of empty
// slots, the unpaid quota cells on page 10 and the zero amounts of document D.
const Num kCero;

// ---------------------------------------------------------------- item slots

// The parts of a filled slot, in file order; the value always follows.
enum class Parte {
    Texto,       // TEXTO positions desde..hasta as text of `ancho`
    Titular,     // position 1 when "U" or blank, else "P" (main homes)
    Uso,         // position 2 when "V" or "L", else "O" (other urban items)
    Referencia,  // the cadastral reference, blank when it reads "NO ..."
    Importe,     // an amount kept in TEXTO positions desde..hasta
};
// One part of a slot. desde and hasta are positions in the item's TEXTO counted from 1 (substr1),
// and ancho is the width it is written at. Referencia uses 0, 0 because it reads the text itself.
struct CampoHueco {
    Parte parte;
    int desde = 0, hasta = 0, ancho = 0;
};
// The layout of one kind of slot. Only the first n entries of campos are written, followed by the
// item value.
struct DisposicionHueco {
    std::string_view nombre;
    std::array<CampoHueco, 4> campos;
    int n;            // parts used
    int anchoVacio;   // the blanks of an empty slot before its amounts
    bool importe;     // an empty slot carries a zero amount before the value
};

// anchoVacio is the sum of the text widths, e.g. A1 is 1 + 20 + 33 = 54, so an empty slot fills
// the same columns as a filled one. For H and K the amount part is left out of that sum, and
// importe adds a separate zero in its place.
constexpr DisposicionHueco kHuecos[] = {
    {"A1", {{{Parte::Titular, 1, 1, 1}, {Parte::Referencia, 0, 0, 20}, {Parte::Texto, 23, 59, 33}}}, 3, 54, false},
    {"A",
     {{{Parte::Texto, 1, 1, 1}, {Parte::Uso, 2, 2, 1}, {Parte::Referencia, 0, 0, 20}, {Parte::Texto, 23, 59, 33}}},
     4, 55, false},
    {"B", {{{Parte::Texto, 1, 70, 58}}}, 1, 58, false},
    {"C1", {{{Parte::Texto, 28, 33, 5}, {Parte::Texto, 34, 53, 28}, {Parte::Texto, 1, 27, 26}}}, 3, 59, false},
    {"C2",
     {{{Parte::Texto, 28, 33, 5}, {Parte::Texto, 34, 34, 1}, {Parte::Texto, 35, 54, 20}, {Parte::Texto, 1, 27, 29}}},
     4, 55, false},
    {"D", {{{Parte::Texto, 1, 38, 41}, {Parte::Texto, 39, 58, 20}}}, 2, 61, false},
    {"T", {{{Parte::Texto, 1, 70, 62}}}, 1, 62, false},
    {"H", {{{Parte::Texto, 1, 40, 41}, {Parte::Texto, 41, 41, 1}, {Parte::Importe, 42, 51, 13}}}, 3, 42, true},
    {"K",
     {{{Parte::Texto, 1, 1, 1}, {Parte::Texto, 2, 21, 20}, {Parte::Texto, 22, 46, 21}, {Parte::Importe, 47, 56, 13}}},
     4, 42, true},
};

// Class keys are two characters, with a blank second one for single letters. C3 shares the C2
// layout, and every other key, such as "E1" or "F4", falls to "T": one text part of positions 1 to
// 70 at width 62.
const DisposicionHueco& huecoDe(std::string_view clase) {
    std::string_view nombre = "T";
    if (clase == "A1") nombre = "A1";
    else if (clase == "A ") nombre = "A";
    else if (clase == "B ") nombre = "B";
    else if (clase == "C1") nombre = "C1";
    else if (clase == "C2" || clase == "C3") nombre = "C2";
    else if (clase == "D ") nombre = "D";
    else if (clase == "H ") nombre = "H";
    else if (clase == "K ") nombre = "K";
    for (const DisposicionHueco& h : kHuecos)
        if (h.nombre == nombre) return h;
    // Index 6 is the "T" entry, the same layout the default name picks.
    return kHuecos[6];
}

// The text is padded to 70 so that every position the layouts read, up to 70, exists even for
// short TEXTO values.
void huecoLleno(FicheroFormulario& f, const DisposicionHueco& h, const BienPatrimonio& b) {
    const std::string t = padRight(b.texto, 70);
    for (int i = 0; i < h.n; ++i) {
        const CampoHueco& c = h.campos[static_cast<std::size_t>(i)];
        switch (c.parte) {
            case Parte::Texto:
                // The length is hasta - desde + 1. For example, positions 23..59 give 37
                // characters, which are written at width 33.
                F_IMPR(f, 0, 0, substr1(t, c.desde, c.hasta - c.desde + 1), c.ancho);
                break;
            case Parte::Titular:
                // Position 1 is kept when it is "U" or blank; any other character is written as
                // "P".
                F_IMPR(f, 0, 0, t[0] == 'U' || t[0] == ' ' ? std::string(1, t[0]) : std::string("P"), c.ancho);
                break;
            case Parte::Uso:
                F_IMPR(f, 0, 0, t[1] == 'V' || t[1] == 'L' ? std::string(1, t[1]) : std::string("O"), c.ancho);
                break;
            case Parte::Referencia:
                // substr1(t, 3, 3) is the three characters from position 3. When they read "NO ",
                // a blank reference is written. Otherwise the reference is built from the whole
                // text, with class "A " for A1 items too.
                F_IMPR(f, 0, 0, substr1(t, 3, 3) == "NO " ? std::string() : referenciaCatastral("A ", t), c.ancho);
                break;
            case Parte::Importe:
                // The amount is read from the text and written as an amount, without the ancho
                // given in the table.
                F_IMPR(f, 0, 0, textoEnImporte(substr1(t, c.desde, c.hasta - c.desde + 1)));
                break;
        }
    }
    F_IMPR(f, 0, 0, b.valor);
}

// Blanks as wide as the filled text parts, then a zero amount when the layout has one, then the
// zero value.
void huecoVacio(FicheroFormulario& f, const DisposicionHueco& h) {
    F_IMPR(f, 0, 0, std::string_view(), h.anchoVacio);
    if (h.importe) F_IMPR(f, 0, 0, kCero);
    F_IMPR(f, 0, 0, kCero);
}

// The items of a class as the file read them (bienesDeclaracion, class A
// split): every class a page asks for has its entry there.
const std::vector<BienPatrimonio>& bienesDe(HojaPatrimonio& h, std::string_view clase) {
    // bienesDeclaracion seeds every class key, and "A1" only when partirA is set. Page 2 asks for
    // "A1", so its items must have been read with the split, or this throws.
    auto it = h.bienes->find(clase);
    if (it == h.bienes->end()) throw std::logic_error("class not read: " + std::string(clase));
    return it->second;
}

// F_CONTAVAR: the larger of `hojas` and the sheets the class needs.
int F_CONTAVAR(HojaPatrimonio& h, int hojas, int huecos, std::string_view clase) {
    const int n = static_cast<int>(bienesDe(h, clase).size());
    // Ceiling division: 17 items at 8 slots need (17 + 7) / 8 = 3 sheets. A class with no items
    // needs 0, which leaves hojas unchanged.
    const int necesita = (n + huecos - 1) / huecos;
    return std::max(hojas, necesita);
}

// F_IMPREVAR: the class's slots of sheet MPAGACTU, then (main homes) their
// value and exempt part, then the total.
void F_IMPREVAR(HojaPatrimonio& h, std::string_view clase, int huecos, const Num& total) {
    const auto& bienes = bienesDe(h, clase);
    const DisposicionHueco& disp = huecoDe(clase);
    // MPAGACTU counts sheets from 1. With 8 slots, sheet 2 covers items 8 to 15, and indexes past
    // the item count give empty slots.
    const std::size_t desde = static_cast<std::size_t>((h.MPAGACTU - 1) * huecos);
    for (std::size_t i = desde; i < desde + static_cast<std::size_t>(huecos); ++i) {
        if (i < bienes.size()) huecoLleno(h.f, disp, bienes[i]);
        else huecoVacio(h.f, disp);
    }
    // Only A1 writes the two main-home sums, between its slots and its total.
    if (clase == "A1") {
        F_IMPR(h.f, 0, 0, h.d.pat.MSUMVIVHAB);
        F_IMPR(h.f, 0, 0, h.d.pat.MSUMVIVEXE);
    }
    F_IMPR(h.f, 0, 0, total);
}

// ---------------------------------------------------------------- item pages

using Importe = Num (*)(const Patrimonio&);
template <int N>
Num celda(const Patrimonio& p) {
    return p.A_LIQUIPAT[N];
}
// With homes of 200000 and an exempt part of 150000, this gives 50000. If cell 1 holds 300000,
// urbanaSinVivienda then gives 250000.
Num viviendaNoExenta(const Patrimonio& p) { return p.MSUMVIVHAB - p.MSUMVIVEXE; }
Num urbanaSinVivienda(const Patrimonio& p) { return p.A_LIQUIPAT[1] - viviendaNoExenta(p); }
Num afectos(const Patrimonio& p) { return p.A_LIQUIPAT[3] + p.A_LIQUIPAT[4]; }

// A class with its slots per sheet and its total, or (no class) an extra
// amount written in its place on every sheet.
struct EntradaPagina {
    // Empty for an entry that writes only its amount.
    std::string_view clase;
    // Slots per sheet. It is 0 where the class is empty, and such entries never reach the division
    // in F_CONTAVAR.
    int huecos;
    Importe importe;
};
// Only the first n of the five entries are used; they are written in table order.
struct PaginaBienes {
    int pagina;
    std::array<EntradaPagina, 5> entradas;
    int n;
};

// The entry order is the order of the file, so page 6 writes F6 before F5, and F6 takes cell 24.
constexpr PaginaBienes kPaginasBienes[] = {
    {2, {{{"A1", 2, viviendaNoExenta}, {"A ", 8, urbanaSinVivienda}, {"", 0, celda<1>}, {"B ", 10, celda<2>}}}, 4},
    {3, {{{"C1", 7, celda<3>}, {"C2", 5, celda<4>}, {"", 0, afectos}, {"C3", 12, celda<5>}}}, 4},
    {4, {{{"D ", 12, celda<6>}, {"E1", 10, celda<7>}, {"E2", 6, celda<8>}}}, 3},
    {5, {{{"F1", 10, celda<9>}, {"F2", 13, celda<10>}, {"F3", 4, celda<11>}}}, 3},
    {6,
     {{{"F4", 4, celda<12>}, {"F6", 3, celda<24>}, {"F5", 3, celda<13>}, {"G ", 3, celda<14>}, {"H ", 3, celda<15>}}},
     5},
    {7, {{{"I ", 8, celda<16>}, {"J ", 6, celda<17>}, {"K ", 6, celda<18>}, {"L ", 3, celda<19>}}}, 4},
    {8, {{{"M ", 3, celda<20>}, {"N ", 3, celda<21>}, {"O ", 6, celda<22>}, {"DE", 11, celda<23>}}}, 4},
};

void paginaBienes(Qdx&, HojaPatrimonio& h) {
    // MPAGINA holds the page number as text. Numbers other than 2 to 8 find no row, and the page
    // writes nothing.
    const int numero = static_cast<int>(Num::val(h.MPAGINA).toLong());
    const PaginaBienes* p = nullptr;
    for (const PaginaBienes& x : kPaginasBienes)
        if (x.pagina == numero) p = &x;
    if (!p) return;
    // hojas becomes the most sheets any class of the page needs. For example, 3 A1 items at 2
    // slots (2 sheets) and 17 A items at 8 slots (3 sheets) give 3, and "2" is written as the
    // further-sheets character.
    int hojas = 0;
    for (int i = 0; i < p->n; ++i) {
        const EntradaPagina& e = p->entradas[static_cast<std::size_t>(i)];
        if (!e.clase.empty()) hojas = F_CONTAVAR(h, hojas, e.huecos, e.clase);
    }
    // At least one sheet, so a page with no items is still written once, with empty slots.
    h.MPAGCOMP = std::max(hojas, 1);
    // The further sheets as one character: "0" for one sheet, "*" from ten on.
    const int mas = hojas - 1;
    // Written as it stands: the text filter would blank the "*".
    h.f.escribe(hojas > 1 ? (mas >= 10 ? std::string("*") : std::to_string(mas)) : std::string("0"));
    for (int i = 0; i < p->n; ++i) {
        const EntradaPagina& e = p->entradas[static_cast<std::size_t>(i)];
        if (e.clase.empty()) F_IMPR(h.f, 0, 0, e.importe(h.d.pat));
        else F_IMPREVAR(h, e.clase, e.huecos, e.importe(h.d.pat));
    }
}

// ---------------------------------------------------------------- page 1

// The fields of page 1, read from the family and the member records.
struct Identificacion {
    std::string dni, nombre, decladis, conyudni, declaext, regimmat, represdni, represnom;
    std::string codigvia, nombrvia, numervia, escalvia, pisovia, puertvia, telefono, codigpos, munic, provi,
        declapaic;
    // The member's community, or the family's when the member record holds 0.
    int comunidad = 0;
    // The quota the member record says is already paid; only its sign is used on page 1.
    Num cuotaefe;
};

// The family values, including its community, must be read before moving to the member record. The
// list area is left on the member record.
Identificacion identificacion(Qdx& q, const DeclaracionPatrimonio& d) {
    WorkArea& l = q.db.select(kAreaLista);
    Identificacion r;
    l.go(d.familia.MREGISLIS);
    // Padding first makes an empty field give one blank instead of an empty string.
    r.declaext = padRight(l.getC("DECLAEXT"), 1).substr(0, 1);
    r.regimmat = padRight(l.getC("REGIMMAT"), 1).substr(0, 1);
    r.represdni = l.getC("REPRESDNI");
    r.represnom = l.getC("REPRESNOM");
    r.codigvia = l.getC("CODIGVIA");
    r.nombrvia = left(l.getC("NOMBRVIA"), 29);  // character 30 is the change-of-address flag
    r.numervia = l.getC("NUMERVIA");
    r.escalvia = l.getC("ESCALVIA");
    r.pisovia = l.getC("PISOVIA");
    r.puertvia = l.getC("PUERTVIA");
    r.telefono = trim(l.getC("TELEFONO"));
    r.codigpos = l.getC("CODIGPOS");
    r.munic = l.getC("MUNIC");
    r.provi = l.getC("PROVI");
    const int comunidadFamilia = static_cast<int>(l.getN("COMUNIDAD").toLong());
    l.go(d.registroMiembro);
    r.dni = trim(l.getC("DECLADNI"));
    r.nombre = trim(l.getC("DECLANOM"));
    r.decladis = padRight(l.getC("DECLADIS"), 1).substr(0, 1);
    r.conyudni = trim(l.getC("CONYUDNI"));
    r.declapaic = trim(l.getC("DECLAPAIC"));
    r.cuotaefe = l.getN("CUOTAEFE");
    r.comunidad = static_cast<int>(l.getN("COMUNIDAD").toLong());
    // A member record with community 0 lives in the family's.
    if (r.comunidad == 0) r.comunidad = comunidadFamilia;
    return r;
}

// Both "+" and "1" count as non-resident, so each code has two accepted forms.
bool noResidente(std::string_view ext) { return ext == "+" || ext == "1"; }

// Street number: kind and number.
void numeroVia(FicheroFormulario& f, std::string_view numervia) {
    // A positive number gives "NUM". Text starting with "K" gives "KM " with the number read from
    // position 2 on, or else from position 3 on, whichever is positive. Text starting with "S"
    // gives "S/N" with a zero number, and anything else gives "OTR".
    const std::string n = trim(numervia);
    const Num v = Num::val(n);
    std::string tipo = "OTR";
    Num numero;
    if (v.sign() > 0) {
        tipo = "NUM";
        numero = v;
    } else if (!n.empty() && n[0] == 'K') {
        tipo = "KM ";
        const Num v2 = Num::val(substr1(n, 2));
        const Num v3 = Num::val(substr1(n, 3));
        if (v2.sign() > 0) numero = v2;
        else if (v3.sign() > 0) numero = v3;
    } else if (!n.empty() && n[0] == 'S') {
        tipo = "S/N";
    }
    // Fixed codes go as they stand (the text filter would blank the "/").
    f.escribe(tipo);
    f.escribe(campoCodigo(numero, 5));
    // The qualifier by the second-to-last character.
    std::string calif;
    // For example, "12BI" has "B" second-to-last and gives "BIS". A one-character entry gets a
    // blank qualifier.
    if (n.size() >= 2) {
        switch (n[n.size() - 2]) {
            case 'B': calif = "BIS"; break;
            case 'D': calif = "DUP"; break;
            case 'M': calif = "MOD"; break;
            case 'A': calif = "ANT"; break;
            default: break;
        }
    }
    F_IMPR(f, 0, 0, calif, 3);
}

// The municipality is cut to 17 characters and written at width 30. The province code is the value
// of the postal code's first two digits.
void domicilioNacional(FicheroFormulario& f, const Identificacion& r) {
    F_IMPR(f, 0, 0, r.codigvia, 5);
    F_IMPR(f, 0, 0, "00000", 5);
    F_IMPR(f, 0, 0, r.nombrvia, 50);
    numeroVia(f, r.numervia);
    F_IMPR(f, 0, 0, "", 6);
    F_IMPR(f, 0, 0, r.escalvia, 3);
    F_IMPR(f, 0, 0, r.pisovia, 3);
    F_IMPR(f, 0, 0, r.puertvia, 3);
    F_IMPR(f, 0, 0, "", 70);
    F_IMPR(f, 0, 0, r.codigpos, 5);
    F_IMPR(f, 0, 0, "00000", 5);
    F_IMPR(f, 0, 0, left(r.munic, 17), 30);
    F_IMPR(f, 0, 0, Num::val(left(r.codigpos, 2)), 2);
    F_IMPR(f, 0, 0, left(r.provi, 13), 20);
    // An empty phone gives 27 zeros. A number starting with "9" fills the first 9-digit field, and
    // any other number fills the second; zeros fill the rest.
    if (r.telefono.empty()) {
        F_IMPR(f, 0, 0, std::string(27, '0'), 27);
    } else if (r.telefono[0] == '9') {
        F_IMPR(f, 0, 0, r.telefono, 9);
        F_IMPR(f, 0, 0, std::string(18, '0'), 18);
    } else {
        F_IMPR(f, 0, 0, std::string(9, '0'), 9);
        F_IMPR(f, 0, 0, r.telefono, 9);
        F_IMPR(f, 0, 0, std::string(9, '0'), 9);
    }
    F_IMPR(f, 0, 0, "", 337);
}

// The national address fields are written blank or zeroed, and the foreign address goes as one
// line of its parts joined by spaces, followed by the country code.
void domicilioExtranjero(FicheroFormulario& f, const Identificacion& r) {
    F_IMPR(f, 0, 0, "", 5);
    F_IMPR(f, 0, 0, "00000", 5);
    F_IMPR(f, 0, 0, "", 53);
    F_IMPR(f, 0, 0, "00000", 5);
    F_IMPR(f, 0, 0, "", 88);
    F_IMPR(f, 0, 0, std::string(10, '0'), 10);
    F_IMPR(f, 0, 0, "", 30);
    F_IMPR(f, 0, 0, "00", 2);
    F_IMPR(f, 0, 0, "", 20);
    F_IMPR(f, 0, 0, std::string(27, '0'), 27);
    const std::string linea = trim(r.codigvia) + " " + trim(r.nombrvia) + " " + trim(r.numervia) + " " +
                              trim(r.escalvia) + " " + trim(r.pisovia) + " " + trim(r.puertvia);
    F_IMPR(f, 0, 0, linea, 50);
    F_IMPR(f, 0, 0, "", 40);
    F_IMPR(f, 0, 0, left(r.munic, 17), 30);
    F_IMPR(f, 0, 0, "", 100);
    F_IMPR(f, 0, 0, r.codigpos, 10);
    F_IMPR(f, 0, 0, left(r.provi, 13), 30);
    F_IMPR(f, 0, 0, "", 30);
    F_IMPR(f, 0, 0, r.declapaic, 2);
    F_IMPR(f, 0, 0, "", 45);
}

// Surnames and name from DECLANOM: first word, second word, the rest (the
// second word is the name when nothing follows it).
std::array<std::string, 3> partesNombre(std::string_view nombre) {
    const std::string n = trim(nombre);
    const auto b1 = n.find(' ');
    const std::string p1 = n.substr(0, b1);
    const std::string resto1 = b1 == std::string::npos ? std::string() : trimLeft(n.substr(b1 + 1));
    const auto b2 = resto1.find(' ');
    const std::string p2 = resto1.substr(0, b2);
    const std::string resto2 = b2 == std::string::npos ? std::string() : trim(resto1.substr(b2 + 1));
    if (resto2.empty()) return {p1, "", p2};
    return {p1, p2, resto2};
}

void IMPPA1(Qdx& q, HojaPatrimonio& h) {
    FicheroFormulario& f = h.f;
    const Identificacion r = identificacion(q, h.d);
    // The identity number is padded on the left with zeros to 9 characters.
    F_IMPR(f, 0, 0, padLeft(r.dni, 9, '0'), 9);
    const auto nombre = partesNombre(r.nombre);
    for (const std::string& p : nombre) F_IMPR(f, 0, 0, p, 15, true, true);
    // The code is written only for a member in one of these communities with DECLADIS "1", "2" or
    // "3": "3" gives "65", "1" and "2" give "33", and every other case gives "00".
    static constexpr int kComunidadesDiscapacidad[] = {1, 6, 9, 10, 11, 12, 17};
    bool conDiscapacidad = false;
    for (int c : kComunidadesDiscapacidad) conDiscapacidad |= c == r.comunidad;
    conDiscapacidad &= r.decladis == "1" || r.decladis == "2" || r.decladis == "3";
    F_IMPR(f, 0, 0, conDiscapacidad ? (r.decladis == "3" ? "65" : "33") : "00", 2);
    // The foreign address is used only with one of these four codes and a country code present. A
    // non-resident without a country code gets the national layout.
    const bool extranjero =
        (r.declaext == "+" || r.declaext == "1" || r.declaext == "-" || r.declaext == "2") && !r.declapaic.empty();
    if (extranjero) domicilioExtranjero(f, r);
    else domicilioNacional(f, r);
    F_IMPR(f, 0, 0, noResidente(r.declaext) ? "1" : "0", 1);
    F_IMPR(f, 0, 0, r.declaext == "-" || r.declaext == "2" ? "1" : "0", 1);
    F_IMPR(f, 0, 0, r.declaext == "3" ? "1" : "0", 1);
    // The file reference is written only when MMEMREFER is "+"; otherwise 20 blanks.
    F_IMPR(f, 0, 0, q.mem.MMEMREFER == "+" ? h.d.M_DISCO : std::string(), 20);
    F_IMPR(f, 0, 0, kCero);
    std::string regimen;
    // A regime is written only when a spouse identity exists: G gives 5, S gives 6, O gives 7, and
    // any other value is blank.
    if (!r.conyudni.empty()) {
        if (r.regimmat == "G") regimen = "5";
        else if (r.regimmat == "S") regimen = "6";
        else if (r.regimmat == "O") regimen = "7";
    }
    F_IMPR(f, 0, 0, regimen, 1);
    F_IMPR(f, 0, 0, noResidente(r.declaext) ? "00" : strZero(r.comunidad, 2), 2);
    F_IMPR(f, 0, 0, r.cuotaefe.sign() > 0 ? "1" : "0", 1);
    F_IMPR(f, 0, 0, r.represdni, 9);
    F_IMPR(f, 0, 0, r.represnom, 32);
    F_IMPR(f, 0, 0, r.munic, 20);
    const Date& fecha = q.MFECHA;
    // With no date, the day is blank and the year is written as 0.
    F_IMPR(f, 0, 0, fecha.isEmpty() ? std::string("  ") : strZero(fecha.day(), 2), 2);
    F_IMPR(f, 0, 0, fecha.monthName(), 10);
    F_IMPR(f, 0, 0, Num(fecha.isEmpty() ? 0 : fecha.year()), 4);
    F_IMPR(f, 0, 0, "", 21);
    F_IMPR(f, 0, 0, "", 13);
}

// ---------------------------------------------------------------- pages 9, 10, D

void IMPPA9(Qdx&, HojaPatrimonio& h) {
    const Patrimonio& p = h.d.pat;
    // The 0 stands for afectos (cells 3 + 4), written in its place. Cells 5, 13 and 24 follow in
    // the second list.
    static constexpr int kCeldas[] = {1, 2, 0, 6, 7, 8, 9, 10, 11, 12, 14, 15, 16, 17, 18, 19, 20, 21, 22};
    for (int c : kCeldas) F_IMPR(h.f, 0, 0, c == 0 ? afectos(p) : p.A_LIQUIPAT[c]);
    for (const Num* v : {&p.MTOTBIE, &p.A_LIQUIPAT[23], &p.MBASIMP, &p.MDEDGEN, &p.MBASLIQ, &p.MSUMVIVHAB,
                         &p.MSUMVIVEXE, &p.A_LIQUIPAT[5], &p.A_LIQUIPAT[24], &p.A_LIQUIPAT[13], &p.MBIENEXTR})
        F_IMPR(h.f, 0, 0, *v);
}

// Moves the list area to the member record and leaves it there.
Num cuotaYaPagada(Qdx& q, const DeclaracionPatrimonio& d) {
    WorkArea& l = q.db.select(kAreaLista);
    l.go(d.registroMiembro);
    return l.getN("CUOTAEFE");
}


void IMPPA10(Qdx& q, HojaPatrimonio& h) {
    const Patrimonio& p = h.d.pat;
    for (const Num* v : {&p.MCUOINT, &p.MPATGENER, &p.MPATDIVIR, &p.MBASAHORRO, &p.MLIMIRP, &p.MCUOIRP,
                         &p.MCUOAHORRO, &p.MPARINT, &p.MSUMCUO, &p.MDEDEXC, &p.MDEDLIM, &p.MCUOEFE})
        F_IMPR(h.f, 0, 0, *v);
    // The average rate in hundredths of a percent, when tax paid abroad
    // counts.
    Num tipo;
    // The zero-base test keeps the division from running. For example, a quota of 1234.56 over a
    // base of 500000 gives 0.246912, which rounds to 0.25 and is written as 25. Without tax paid
    // abroad, the default Num is written.
    if ((p.MCUOEXT.sign() > 0 || p.MPOREXT.sign() > 0) && !p.MBASLIQ.isZero())
        tipo = round2(p.MCUOEFE / p.MBASLIQ * Num(100)) * Num(100);
    F_IMPR(h.f, 0, 0, tipo, 4);
    for (const Num* v : {&p.MCUOEXT, &p.MPOREXT, &p.MDEDEXT, &p.MBASCEU, &p.MPORCEU, &p.MDEDCEU, &p.MCUOMIN,
                         &p.MCUOBONIF, &p.MCUOING})
        F_IMPR(h.f, 0, 0, *v);
    const Num pagada = cuotaYaPagada(q, h.d);
    // Only a positive paid quota writes itself and the rest of MCUOING after it, through positivo;
    // otherwise both cells get zeros.
    if (pagada.sign() > 0) {
        F_IMPR(h.f, 0, 0, pagada);
        F_IMPR(h.f, 0, 0, positivo(p.MCUOING - pagada));
    } else {
        F_IMPR(h.f, 0, 0, kCero);
        F_IMPR(h.f, 0, 0, kCero);
    }
}

void IMPPAD(Qdx& q, HojaPatrimonio& h) {
    const Patrimonio& p = h.d.pat;
    const Num pagada = positivo(cuotaYaPagada(q, h.d));
    const Num resto = positivo(p.MCUOING - pagada);
    for (const Num* v : {&p.MTOTBIE, &p.MBASIMP, &p.MBASLIQ, &p.MCUOINT, &p.MCUOING}) F_IMPR(h.f, 0, 0, *v);
    // The remaining amount is written here only when something was paid; it is written again below
    // when it is not zero.
    F_IMPR(h.f, 0, 0, pagada.sign() > 0 ? resto : kCero);
    // Nothing left to pay: a zero amount, flag "0", an all-zero account field and closing flag
    // "1".
    if (resto.isZero()) {
        F_IMPR(h.f, 0, 0, kCero);
        F_IMPR(h.f, 0, 0, "0", 1);
        F_IMPR(h.f, 0, 0, std::string(34, '0'), 34);
        F_IMPR(h.f, 0, 0, "1", 1);
        return;
    }
    F_IMPR(h.f, 0, 0, resto);
    std::string cuenta;
    if (auto c = leeCuentaBanco(q.db.area(kAreaRenta14), h.d.familia.numero(), h.d.MDECLAR)) {
        const std::string t = c->texto();
        // The account is written only when its first 22 characters are not blank; it is then
        // prefixed with "ES", and flag "3" replaces "0".
        if (!isBlank(left(t, 22))) cuenta = "ES" + left(t, 22);
    }
    F_IMPR(h.f, 0, 0, cuenta.empty() ? "0" : "3", 1);
    F_IMPR(h.f, 0, 0, cuenta, 34);
    F_IMPR(h.f, 0, 0, "0", 1);
}

}  // namespace

BienesPorClase bienesDeclaracion(Qdx& q, const DeclaracionPatrimonio& d, bool partirA) {
    BienesPorClase bienes;
    // Each known class gets an entry even when empty, so bienesDe finds every class a page asks
    // for.
    for (const ClasePatrimonio& c : clasesPatrimonio()) bienes[std::string(c.clave)];
    if (partirA) bienes["A1"];
    WorkArea& r = q.db.area(kAreaRenta14);
    // One walk per declarant over its records in class order: the common
    // items first, then the member's own, each class in record order.
    auto recorre = [&](int declarante, const Num& parte) {
        // Built with an empty class and cut to 4 characters, the prefix matches all of the
        // declarant's classes, so one walk covers all of them.
        const std::string prefijo = claveDeclaranteClase(d.familia.numero(), declarante, "").substr(0, 4);
        recorreClave(r, kOrdenPatrimonio, prefijo, [&](WorkArea& e) {
            std::string clave = e.getC("CLAVE");
            // Records of other classes are skipped; returning true keeps the walk going.
            if (!esClasePatrimonio(clave)) return true;
            const std::string texto = e.getC("TEXTO");
            // With the split, an "A " item whose text has "H" at position 2 goes to A1.
            if (partirA && clave == "A " && texto.size() > 1 && texto[1] == 'H') clave = "A1";
            bienes[clave].push_back({texto, round2(e.getN("VALOR") * parte)});
            return true;
        });
    };
    // The common items only where the calculation counted them.
    if (cuentaBienesComunes(d.familia.MMENUDECLA, d.MDECLAR)) recorre(0, Num::ratio(1, 2));
    recorre(d.MDECLAR, Num(1));
    return bienes;
}

const std::map<std::string, EscritorPatrimonio, std::less<>>& escritoresPatrimonio() {
    // Pages 2 to 8 share paginaBienes, which picks its table row from MPAGINA rather than from the
    // key.
    static const std::map<std::string, EscritorPatrimonio, std::less<>> kEscritores = {
        {"IMPPA1", IMPPA1},       {"IMPPA2", paginaBienes}, {"IMPPA3", paginaBienes}, {"IMPPA4", paginaBienes},
        {"IMPPA5", paginaBienes}, {"IMPPA6", paginaBienes}, {"IMPPA7", paginaBienes}, {"IMPPA8", paginaBienes},
        {"IMPPA9", IMPPA9},       {"IMPPA10", IMPPA10},     {"IMPPAD", IMPPAD},
    };
    return kEscritores;
}

}  // namespace qdx
