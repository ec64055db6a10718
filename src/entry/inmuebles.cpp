/*
 * Entry screen of section "B " (properties). It lays out amounts with rows, columns, masks and
 * hooks, and adds key windows for situation, use and dwelling, a NIF window, an imputation
 * calculator and the element's net computation. pantallaInmuebles builds the screen once for
 * pasoPantalla. Its recalculation goes through F_INMO2, which runs calculaInmueble over the
 * working amounts, then redraws the computed fields and the three net rows 13, 16 and 21. Keys 5
 * and 6 chain into F_VALINM4 when their window closes. Amounts [1] and [14] bind Ins and + to
 * F_CALCUINM, which writes an imputation back into the amount that called it.
 */
#include "entry/inmuebles.h"

#include <algorithm>

#include "entry/enlace.h"
#include "entry/ventana.h"
#include "families/nif.h"
#include "platform/cp850.h"
#include "platform/text.h"
#include "kit/calculator.h"
#include "kit/fields.h"
#include "kit/windows.h"
#include "registros/clases.h"

namespace qdx {

namespace {

// Text sub-fields of the section layout: reference, description,
// ownership letters, NIF.
constexpr int kReferencia = 1, kDescripcionB = 2, kTitularidad = 3, kNifB = 4;
constexpr const char* kMascaraPorcentaje = "999.99";

// Amounts are numbered from 1; at() throws std::out_of_range for a k past the vector's size.
Num& ref(std::vector<Num>& a, int k) { return a.at(static_cast<std::size_t>(k - 1)); }

// A key window: its corners, title, first row of its lines and the lines.
struct VentanaClaves {
    int top, left, bottom, right;
    const char* titulo;
    int primera;
    std::vector<const char*> lineas;  // UTF-8
    const char* ayuda;
    int maximo;  // keys 0 (1 for the cadastral one) to maximo
    int minimo;
};

const VentanaClaves kSituacion{13, 46, 24, 79, " CLAVES SITUACION REF.CAT. ", 17,
                               {"[1] En España excepto [2]", "[2] En País Vasco o Navarra",
                                "[3] Sin referencia catastral", "[4] Situado en el extranjero"},
                               "Claves de Situación Catastral", 4, 1};
const VentanaClaves kUso{12, 46, 24, 79, " CLAVES DE USO ", 15,
                         {"[0] Vivienda habitual", "[1] Arrendado", "[2] A disposición",
                          "[3] Arrendado+A disposición", "[4] Arrendado+Afec.activ.econ.",
                          "[5] A disposición+Afec.act.eco.", "[6] Afec.actividades económicas",
                          "[7] Arrend.Entidad atrib.rentas", "[8] Viv.hijos/cónyuge separado"},
                         "Claves de Uso", 8, 0};
const VentanaClaves kVivienda{13, 46, 24, 79, " CLAVES VIVIENDA HABITUAL ", 16,
                              {"[0] No es vivienda habitual", "[1] Vivienda o garaje propiedad",
                               "[2]    \"     \"   \"    usufructo", "[3] Vivienda en arrendamiento",
                               "[4] Otras situaciones"},
                              "Claves de Vivienda Habitual", 4, 0};

// Key 7 is situation and key 5 is use; anything else, in practice key 6, gets the dwelling window.
const VentanaClaves& ventanaDe(int k) { return k == 7 ? kSituacion : k == 5 ? kUso : kVivienda; }

// Writes the window's help on row 23, then its lines one per row from row primera at column 47,
// inside the window's frame.
bool abreClaves(Qdx& q, ContextoElemento&, int k) {
    const VentanaClaves& w = ventanaDe(k);
    limpiaMensaje(q);
    q.con.screen.write(23, 4, cp(w.ayuda));
    F_ABRECUAD(q, w.top, w.left, w.bottom, w.right, w.titulo);
    int fila = w.primera;
    for (const char* l : w.lineas) q.con.screen.write(fila++, 47, cp(l));
    return true;
}

bool claveEnRango(const Num& x, int minimo, int maximo) {
    // Whole numbers only: 1.5 is refused because rounding it to no decimals changes its value.
    return x >= Num(minimo) && x <= Num(maximo) && x == roundTo(x, 0);
}

// The key in range closes its window (and, for use and dwelling, runs the
// NIF window); out of range the cursor stays with the window open, and the
// message row says which keys there are.
bool cierraClaves(Qdx& q, ContextoElemento& e, int k) {
    const VentanaClaves& w = ventanaDe(k);
    if (!claveEnRango(e.importe(k), w.minimo, w.maximo)) return rechazoEntre(q, Num(w.minimo), Num(w.maximo));
    F_CIERCUAD(q);
    // Use (key 5) asks for an entity NIF, as type 1; dwelling (key 6) asks for a landlord NIF, as
    // type 2. F_VALINM4 opens the window only for use 7 or dwelling 3.
    if (k == 5) F_VALINM4(q, e, 1);
    if (k == 6) F_VALINM4(q, e, 2);
    return true;
}

// [1] and [14]: the imputation window on Ins.
bool F_WHENINMO(Qdx& q, ContextoElemento& e, int k) {
    limpiaMensaje(q);
    q.con.screen.write(23, 4, cp("(+) Calculadora / (Insert) Cálculo Imputación"));
    // One handler serves both keys; F_CALCUINM checks the last key to choose between the
    // calculator and the imputation window.
    auto h = [&q, &e, k](Console&) { F_CALCUINM(q, e, k); };
    q.con.keyboard.setKey('+', h);
    q.con.keyboard.setKey(key::Ins, h);
    return true;
}

// The NIF note of row 9 (use key 7) or 10 (dwelling key 3).
void notaNif(Qdx& q, ContextoElemento& e, int fila) {
    // The NIF is padded and then cut to exactly ten characters, so a longer stored text cannot
    // overrun the window edge.
    q.con.screen.write(fila, 63, "NIF: " + padRight(e.texto(kNifB), 10).substr(0, 10));
}

TablaImportes tablaInmuebles() {
    auto inmo2 = [](Qdx& q, ContextoElemento& e, int k) { return F_INMO2(q, e, k); };
    // Nature [21] takes only 1 or 2, as the help line shows.
    auto naturaleza = [](Qdx&, ContextoElemento& e, int k) { return claveEnRango(e.importe(k), 1, 2); };
    return TablaImportes(
        {
            {.k = 4, .fila = 7, .col = 23, .mascara = kMascaraPorcentaje, .minimo = Num(0), .maximo = Num(100),
             .ayuda = " /[0.00] Sin propiedad", .recalcula = false, .resumen = Resumen::Nada},
            {.k = 23, .fila = 7, .col = 41, .mascara = kMascaraPorcentaje, .minimo = Num(0), .maximo = Num(100),
             .ayuda = " /[0.00] Sin usufructo", .recalcula = false, .resumen = Resumen::Nada},
            {.k = 7, .fila = 8, .col = 56, .mascara = "9", .cuando = abreClaves, .valida = cierraClaves,
             .recalcula = false, .resumen = Resumen::Nada},
            {.k = 21, .fila = 8, .col = 77, .mascara = "9",
             .cuando = [](Qdx& q, ContextoElemento&, int) {
                 return ayuda(1, "Naturaleza del Inmueble: [1] Urbana / [2] Rústica")(q);
             },
             .valida = naturaleza, .recalcula = false, .resumen = Resumen::Nada},
            {.k = 5, .fila = 9, .col = 56, .mascara = "9", .cuando = abreClaves, .valida = cierraClaves,
             .recalcula = false, .resumen = Resumen::Nada},
            {.k = 6, .fila = 10, .col = 56, .mascara = "9", .cuando = abreClaves, .valida = cierraClaves,
             .recalcula = false, .resumen = Resumen::Nada},
            {.k = 1, .fila = 11, .col = 67, .cuando = F_WHENINMO},
            {.k = 8, .fila = 12, .col = 51, .grupo = 2},
            {.k = 9, .fila = 12, .col = 67, .grupo = 2},
            {.k = 22, .fila = 13, .col = 27, .grupo = 2},
            {.k = 10, .fila = 13, .col = 44, .grupo = 2},
            {.k = 13, .fila = 15, .col = 67, .grupo = 2},
            {.k = 16, .fila = 17, .col = 67, .grupo = 3},
            {.k = 17, .fila = 18, .col = 44, .grupo = 3},
            {.k = 18, .fila = 18, .col = 67, .grupo = 3},
            {.k = 14, .fila = 19, .col = 44, .grupo = 3, .cuando = F_WHENINMO},
            {.k = 15, .fila = 19, .col = 67, .grupo = 3},
            // Computed: shown by the recalculation, totalled by the summary.
            {.k = 11, .fila = 14, .col = 44, .grupo = 0},
            {.k = 19, .fila = 20, .col = 67, .grupo = 0},
        },
        inmo2);
}

void dibujaNeto(Qdx& q, const NetoInmueble& n) {
    muestraImporte(q, 13, 67, n.fila13);
    muestraImporte(q, 16, 67, n.fila16);
    muestraImporte(q, 21, 67, n.fila21);
}

// The wealth link; a property without class owns its text (ownership
// letter "P"), a linked one takes its nature from its class.
void enlaceInmueble(Qdx& q, ContextoElemento& e) {
    enlacePatrimonio(q, e);
    if (e.conClase) {
        const std::string clave = F_ADAPPA(e.MCLAVE);
        // The nature is set only when entry went on normally, with no Esc and both MPASA and
        // MELIMINA still "-". The class key "B " gives 2 and any other key gives 1.
        if (e.esc || q.MPASA != "-" || e.MELIMINA != "-") return;
        e.importe(21) = clave == "B " ? 2 : 1;
        // A property whose cadastral reference is blank is deleted, linked
        // or not: its text is emptied and the element goes through the
        // deletion dialogue (shown emptied, then "¿ CORRECTO ?").
        const Disposicion* d = disposicionClase(clave);
        if (d && d->referencia > 0 && isBlank(referenciaCatastral(clave, e.MTEXTO))) {
            e.MTEXTO.assign(kLargoTexto, ' ');
            cortaElemento(e);
            F_ELIMINA(q, e);
        }
        return;
    }
    // An unlinked property has its ownership letters forced to "P " at each link step.
    e.texto(kTitularidad) = "P ";
}

void textosInmueble(Qdx& q, ContextoElemento& e) {
    if (e.conClase) return;
    q.con.screen.clear(5, 18, 5, 78);
    // The reference's validation is F_ELIMINA, so leaving it blank starts the deletion, as the
    // help line warns.
    F_GET(q, 5, 18, e.texto(kReferencia), "@!", ayuda(1, "Referencia catastral. En blanco anula"),
          [&e](Qdx& qq) { return F_ELIMINA(qq, e); });
    F_GET(q, 5, 40, e.texto(kDescripcionB), "@!", ayuda(1, "Descripción/NI extranjero: Entidad/Arrendador"));
}

PantallaSeccion construyePantallaInmuebles() {
    PantallaSeccion p = pantallaSeccion("B ", kImportesInmuebles);
    p.campos = tablaInmuebles();
    p.nuevo = [](Qdx&, ContextoElemento& e) { nuevoInmueble(e); };
    p.enlace = enlaceInmueble;
    p.grupos = {textosInmueble};
    p.recalcula = [](Qdx& q, ContextoElemento& e) {
        // Passing k = 0 keeps [18] as stored; it is recomputed from [17] only when [17] is the
        // amount left.
        F_INMO2(q, e, 0);
        // Use 7 takes precedence: the dwelling note on row 10 is shown only when use is not 7.
        if (e.importe(5) == Num(7)) notaNif(q, e, 9);
        else if (e.importe(6) == Num(3)) notaNif(q, e, 10);
    };
    p.totales = [](Qdx& q, ContextoElemento& e) {
        // The sums are padded to the full amount count, so importeDe reads 0 for amounts never
        // summed.
        std::vector<Num> s = e.A_SUM;
        s.resize(kImportesInmuebles, Num(0));
        pantallaInmuebles().campos.muestraSumas(q, s);
        // Net rows from the column sums. Row 13 uses the same min as calculaInmueble. Row 16
        // subtracts that min and [13] from [9], and row 21 adds [1] and [19].
        const Num menor = std::min(importeDe(s, 22) + importeDe(s, 12), importeDe(s, 9));
        dibujaNeto(q, {menor, importeDe(s, 9) - menor - importeDe(s, 13), importeDe(s, 1) + importeDe(s, 19)});
    };
    return p;
}

}  // namespace

// Defaults: 100% ownership, no usufruct, situation 1, nature 1, use and dwelling 0. The calculator
// starts from [20] = 100% and [3] = 365 days.
void nuevoInmueble(ContextoElemento& e) {
    e.A_ELEMENTO.resize(kImportesInmuebles, Num(0));
    e.importe(4) = 100;
    e.importe(23) = 0;
    e.importe(7) = 1;
    e.importe(21) = 1;
    e.importe(5) = 0;
    e.importe(6) = 0;
    e.importe(1) = 0;
    e.importe(2) = 0;
    e.importe(20) = 100;
    e.importe(3) = 365;
}

// Percentage parte and days scale the yearly rate. Key 1, value 10000, 100%, 73 days: 10000 * 100
// * 0.02 / 100 = 200, then 200 * 73 / 365 = 40. Key 3 halves the value first, giving 55 a year for
// the same value and share. Any other key returns 0 without the days factor.
Num imputacionInmueble(int clave, const Num& valor, const Num& parte, const Num& dias) {
    Num a;
    switch (clave) {
        case 1: a = round2(valor * parte * Num::val("0.02") / Num(100)); break;
        case 2: a = round2(valor * parte * Num::val("0.011") / Num(100)); break;
        case 3: {
            const Num b = round2(valor * parte * Num::val("0.50"));
            a = round2(b * Num::val("0.011") / Num(100));
            break;
        }
        default: return Num(0);
    }
    return round2(a * dias / Num(365));
}

// Example: [9]=1000, [22]=200, [10]=500, [13]=0. Then w=800, [12]=500 fits, [11]=0, row 13 =
// min(700, 1000) = 700 and row 16 = 300. With [16]=100 and [18]=0, w=200; [14]=250 exceeds it, so
// [15]=50 and [19]=250. [22] above [9] zeroes w and [12], which leaves all of [10] in [11].
NetoInmueble calculaInmueble(std::vector<Num>& a, bool dejado17) {
    a.resize(kImportesInmuebles, Num(0));
    NetoInmueble n;
    Num w = importeDe(a, 9);
    ref(a, 12) = importeDe(a, 10);
    if (importeDe(a, 22) > importeDe(a, 9)) {
        w = 0;
        ref(a, 12) = 0;
    } else {
        w -= importeDe(a, 22);
        if (importeDe(a, 12) > w) ref(a, 12) = w;
    }
    ref(a, 11) = importeDe(a, 10) - importeDe(a, 12);
    n.fila13 = std::min(importeDe(a, 22) + importeDe(a, 12), importeDe(a, 9));
    w -= importeDe(a, 12) + importeDe(a, 13);
    n.fila16 = w;
    if (dejado17) ref(a, 18) = round2(importeDe(a, 17) * Num(40) / Num(100));
    w -= importeDe(a, 16) + importeDe(a, 18);
    // [15] is the part of [14] above w; adding it back makes [19] at least [14] whenever [14] is
    // positive.
    ref(a, 15) = importeDe(a, 14) > Num(0) && importeDe(a, 14) > w ? importeDe(a, 14) - w : Num(0);
    w += importeDe(a, 15);
    ref(a, 19) = w;
    n.fila21 = importeDe(a, 1) + importeDe(a, 19);
    return n;
}

bool F_INMO2(Qdx& q, ContextoElemento& e, int k) {
    // Drops the Ins and + bindings that F_WHENINMO set, so they do not outlive the imputation
    // fields.
    unbindKey(q, key::Ins);
    unbindKey(q, '+');
    unbindKey(q, '.');
    const NetoInmueble n = calculaInmueble(e.A_ELEMENTO, k == 17);
    const TablaImportes& campos = pantallaInmuebles().campos;
    // Only the computed amounts are redrawn; the edited ones are already on screen.
    for (int c : {11, 18, 15, 19}) campos.muestra(q, e, c);
    dibujaNeto(q, n);
    return true;
}

bool F_VALINM4(Qdx& q, ContextoElemento& e, int tipo) {
    const bool aplica = tipo == 1 ? e.importe(5) == Num(7) : e.importe(6) == Num(3);
    const int fila = tipo == 1 ? 9 : 10;
    // Without the key that needs a NIF, the note area of that row is cleared, so a NIF shown
    // earlier disappears.
    if (!aplica) {
        q.con.screen.clear(fila, 63, fila, 78);
        return true;
    }
    TeclasGuardadas guarda(q, {'+', key::Ins});
    F_ABRECUAD(q, 6, 61, 14, 79, tipo == 1 ? " NIF ENTIDAD " : " NIF ARRENDADOR ");
    q.con.screen.write(9, 63, "NIF:");
    q.con.screen.write(10, 63, "si es residente");
    std::string nif = padRight(e.texto(kNifB), 10);
    F_GET(q, 9, 68, nif, "@!", {}, [&nif](Qdx& qq) { return F_NIF(qq, nif); });
    // F_NIF validates the typed NIF, and it is stored only when the window is accepted; otherwise
    // the old text stays.
    if (leeVentana(q)) e.texto(kNifB) = nif;
    F_CIERCUAD(q);
    notaNif(q, e, fila);
    return true;
}

bool F_CALCUINM(Qdx& q, ContextoElemento& e, int k) {
    // + goes straight to the calculator; only Ins opens the imputation window.
    if (q.con.keyboard.lastKey() == '+') return F_CALCULA(q);
    Screen& s = q.con.screen;
    {
        TeclasGuardadas guarda(q, {'+', key::Ins, '-'});
        unbindKey(q, key::Ins);
        unbindKey(q, '-');
        bindKey(q, '+', F_CALCULA);
        F_ABRECUAD(q, 3, 43, 17, 79, " CALCULO DE LA IMPUTACION ");
        s.write(6, 48, "Valor IPPF");
        s.write(7, 48, "Parte Computable          %");
        s.write(8, 48, cp("Días Computables"));
        s.write(9, 48, "Clave del Valor");
        s.write(10, 48, "Tabla de Claves");
        s.write(11, 45, cp("[0] Viv.habitual : Sin Imputación"));
        s.write(12, 45, "[1] Valor Catastral 1-1-94 x 2%");
        s.write(13, 45, "[2]   \"   Catast.revisado  x 1,1%");
        s.write(14, 45, "[3]   \"   Compra    x 0.50 x 1,1%");
        // The window starts from the element's value, percentage [20], days [3] and key [2]; [20]
        // and [3] default to 100 and 365 on a new element.
        Num valor = e.MVALOR, parte = e.importe(20), dias = e.importe(3), clave = e.importe(2);
        F_GET(q, 6, 67, valor, kMascaraImporte);
        F_GET(q, 7, 67, parte, kMascaraPorcentaje, {}, [&parte](Qdx&) { return parte >= Num(0) && parte <= Num(100); });
        F_GET(q, 8, 67, dias, "999", {}, [&dias](Qdx&) { return claveEnRango(dias, 0, 365); });
        F_GET(q, 9, 67, clave, "9", {}, [&clave](Qdx&) { return claveEnRango(clave, 0, 3); });
        const bool aceptado = leeVentana(q);
        F_CIERCUAD(q);
        if (aceptado) {
            e.MVALOR = valor;
            e.importe(20) = parte;
            e.importe(3) = dias;
            e.importe(2) = clave;
            // The imputation goes to whichever amount opened the window, [1] or [14].
            e.importe(k == 1 ? 1 : 14) = imputacionInmueble(static_cast<int>(clave.toLong()), valor, parte, dias);
        }
    }
    // Rebinds + and Ins for the field, since the window unbound them.
    F_WHENINMO(q, e, k);
    return true;
}

const PantallaSeccion& pantallaInmuebles() {
    // Built on the first call and shared by F_INMO2, F_VALINM4's callers and the totals, which all
    // read pantallaInmuebles().campos.
    static const PantallaSeccion kPantalla = construyePantallaInmuebles();
    return kPantalla;
}

void DATOSB(Qdx& q, ContextoElemento& e) { pasoPantalla(q, e, pantallaInmuebles()); }

void registraInmuebles(RutinasPantalla& rutinas) { rutinas["DATOSB"] = DATOSB; }

}  // namespace qdx
