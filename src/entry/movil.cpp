/*
 * Builds the two movable-capital screens, "C1" and "C2", and keeps their totals current while
 * amounts are typed. Each screen is a table of amount fields. Entering a withholding field runs
 * F_WHENMOBI, which binds '+' and Ins to F_CALCUMOB for that field. Leaving a field runs F_MOB1 or
 * F_MOB2, which unbind both keys and redraw the four totals. The summary view draws column sums
 * and then the summary totals. Each screen is built on its first use and kept for the rest of the
 * run.
 */
#include "entry/movil.h"

#include <algorithm>

#include "entry/enlace.h"
#include "entry/ventana.h"
#include "platform/cp850.h"
#include "platform/text.h"
#include "kit/calculator.h"
#include "kit/fields.h"
#include "kit/windows.h"

namespace qdx {

namespace {

// Only "C1" selects the first screen; any other section code falls through to "C2".
bool esC1(const ContextoElemento& e) { return e.MAPARTADO == "C1"; }

const PantallaSeccion& pantallaDe(const ContextoElemento& e) { return esC1(e) ? pantallaC1() : pantallaC2(); }

// The same four totals are drawn in two layouts. C2 has fewer amount rows, so its totals stand
// four rows higher: 12 to 17 instead of 16 to 21.
void dibuja(Qdx& q, const TotalesMobiliario& t, bool c1) {
    if (c1) {
        muestraImporte(q, 16, 51, t.retenciones);
        muestraImporte(q, 16, 67, t.ingresos);
        muestraImporte(q, 19, 67, t.neto);
        muestraImporte(q, 21, 67, t.reducido);
    } else {
        muestraImporte(q, 12, 51, t.retenciones);
        muestraImporte(q, 12, 67, t.ingresos);
        muestraImporte(q, 15, 67, t.neto);
        muestraImporte(q, 17, 67, t.reducido);
    }
}

// Wraps F_WHENMOBI as the step run when a field is entered, so each table entry can share one
// value.
PasoImporte whenMobi() {
    return [](Qdx& q, ContextoElemento& e, int k) { return F_WHENMOBI(q, e, k); };
}
// Each entry places amount k at row `fila` and column `col`. Entries with `cuando` bind the 21 %
// keys on entry. F_MOB1 is the step run when any field is left.
TablaImportes tablaC1() {
    const PasoImporte w = whenMobi();
    return TablaImportes(
        {
            {.k = 1, .fila = 7, .col = 51, .cuando = w},
            {.k = 8, .fila = 7, .col = 67},
            {.k = 25, .fila = 8, .col = 39, .ayuda = " / Retenciones no practicadas deducibles", .recalcula = false},
            {.k = 3, .fila = 8, .col = 51, .ayuda = " / Retenciones efectivamente soportadas", .recalcula = false},
            {.k = 10, .fila = 8, .col = 67},
            {.k = 16, .fila = 9, .col = 39, .ayuda = " / Rendimientos con derecho a exención 1.500 euros"},
            {.k = 2, .fila = 9, .col = 51, .cuando = w},
            // The summary shows it less the exemption.
            {.k = 9, .fila = 9, .col = 67, .cuando = w, .resumen = Resumen::Nada},
            {.k = 4, .fila = 10, .col = 51, .cuando = w},
            {.k = 11, .fila = 10, .col = 67},
            {.k = 5, .fila = 11, .col = 51, .cuando = w},
            {.k = 12, .fila = 11, .col = 67},
            {.k = 6, .fila = 12, .col = 51, .cuando = w},
            {.k = 13, .fila = 12, .col = 67},
            {.k = 7, .fila = 13, .col = 51, .cuando = w},
            {.k = 14, .fila = 13, .col = 67},
            {.k = 18, .fila = 14, .col = 51, .cuando = w},
            {.k = 19, .fila = 14, .col = 67},
            {.k = 20, .fila = 15, .col = 67},
            {.k = 23, .fila = 18, .col = 67, .grupo = 2},
            {.k = 15, .fila = 20, .col = 67, .grupo = 2},
        },
        [](Qdx& q, ContextoElemento& e, int k) { return F_MOB1(q, e, k); });
}

// In this layout a withholding k (1 to 5) and its income k + 7 share a row.
TablaImportes tablaC2() {
    const PasoImporte w = whenMobi();
    return TablaImportes(
        {
            {.k = 1, .fila = 7, .col = 51, .cuando = w},
            {.k = 8, .fila = 7, .col = 67},
            {.k = 2, .fila = 8, .col = 51, .cuando = w},
            {.k = 9, .fila = 8, .col = 67},
            {.k = 3, .fila = 9, .col = 51, .cuando = w},
            {.k = 10, .fila = 9, .col = 67},
            {.k = 4, .fila = 10, .col = 51, .cuando = w},
            {.k = 11, .fila = 10, .col = 67},
            {.k = 5, .fila = 11, .col = 51, .cuando = w},
            {.k = 12, .fila = 11, .col = 67},
            // The summary shows its total a row lower.
            {.k = 23, .fila = 13, .col = 67, .grupo = 2, .resumen = Resumen::Nada},
            {.k = 15, .fila = 16, .col = 67, .grupo = 2},
        },
        [](Qdx& q, ContextoElemento& e, int k) { return F_MOB2(q, e, k); });
}

// The description, offered only to an element without wealth class.
void descripcion(Qdx& q, ContextoElemento& e) {
    // An element with a wealth class gets no description field; blanking the text triggers
    // F_ELIMINA.
    if (e.conClase) return;
    F_GET(q, 5, 18, e.texto(1), "@!", ayuda(1, "En blanco anula"), [&e](Qdx& qq) { return F_ELIMINA(qq, e); });
}

// Row 5 from column 11 cleared, then the summary's label again.
void rotuloResumen(Qdx& q, const ContextoElemento& e) {
    q.con.screen.clear(5, 11, 5, 78);
    q.con.screen.write(5, 11, e.MREGIS == 0 ? " NINGUNO" : " RESUMEN DE TODOS");
}

// Both screens share the wealth link and the description group. They differ in field table,
// recalculation and summary drawing.
PantallaSeccion construye(bool c1) {
    PantallaSeccion p = pantallaSeccion(c1 ? "C1" : "C2", kImportesMobiliario);
    p.campos = c1 ? tablaC1() : tablaC2();
    p.enlace = enlacePatrimonio;
    p.grupos = {descripcion};
    if (c1) {
        p.recalcula = [](Qdx& q, ContextoElemento& e) { F_MOB1(q, e, 0); };
        // The lambdas call pantallaC1() only when run, after the static is built, so construction
        // never re-enters itself.
        p.totales = [](Qdx& q, ContextoElemento& e) {
            rotuloResumen(q, e);
            pantallaC1().campos.muestraSumas(q, e.A_SUM);
            // For example, with [9] totalling 2,000.00 and [16] totalling 1,800.00, the exemption
            // is capped at 1,500.00, so row 9 shows 500.00.
            muestraImporte(q, 9, 67, importeDe(e.A_SUM, 9) - exencionMobiliario(importeDe(e.A_SUM, 16)));
            dibuja(q, resumenC1(e.A_SUM), true);
        };
    } else {
        p.recalcula = [](Qdx& q, ContextoElemento& e) { F_MOB2(q, e, 0); };
        p.totales = [](Qdx& q, ContextoElemento& e) {
            rotuloResumen(q, e);
            pantallaC2().campos.muestraSumas(q, e.A_SUM);
            muestraImporte(q, 14, 67, importeDe(e.A_SUM, 23));
            dibuja(q, resumenC2(e.A_SUM), false);
        };
    }
    return p;
}

}  // namespace

// A negative total gives 0; 2,300.00 gives 1,500.00; 900.00 stays 900.00.
Num exencionMobiliario(const Num& suma16) { return std::clamp(suma16, Num(0), Num(1500)); }

// For example, an income of 1,234.56 gives 259.2576, rounded to 259.26.
Num retencion21(const Num& ingreso) { return round2(ingreso * Num(21) / Num(100)); }

// For example, [8..14] = 1,000, [19] = 0, [20] = 100, [23] = 50, [24] = 0 and [15] = 0 give
// ingresos 900, neto 850 and reducido 850.
TotalesMobiliario totalesC1(const std::vector<Num>& a) {
    TotalesMobiliario t;
    t.retenciones = sumaImportes(a, 1, 7) + importeDe(a, 18);
    t.ingresos = sumaImportes(a, 8, 14) + importeDe(a, 19) - importeDe(a, 20);
    t.neto = t.ingresos - (importeDe(a, 23) + importeDe(a, 24));
    t.reducido = t.neto - importeDe(a, 15);
    return t;
}

TotalesMobiliario totalesC2(const std::vector<Num>& a) {
    TotalesMobiliario t;
    t.retenciones = sumaImportes(a, 1, 7);
    t.ingresos = sumaImportes(a, 8, 14);
    t.neto = t.ingresos - (importeDe(a, 23) + importeDe(a, 24));
    t.reducido = t.neto - importeDe(a, 15);
    return t;
}

// Unlike the element totals, the summary takes the exemption off the income and subtracts only
// [23], not [24].
TotalesMobiliario resumenC1(const std::vector<Num>& s) {
    TotalesMobiliario t;
    t.retenciones = sumaImportes(s, 1, 7) + importeDe(s, 18);
    t.ingresos = sumaImportes(s, 8, 14) + importeDe(s, 19) - importeDe(s, 20) - exencionMobiliario(importeDe(s, 16));
    t.neto = t.ingresos - importeDe(s, 23);
    t.reducido = t.neto - importeDe(s, 15);
    return t;
}

TotalesMobiliario resumenC2(const std::vector<Num>& s) {
    TotalesMobiliario t;
    t.retenciones = sumaImportes(s, 1, 7);
    t.ingresos = sumaImportes(s, 8, 14);
    t.neto = t.ingresos - importeDe(s, 23);
    t.reducido = t.neto - importeDe(s, 15);
    return t;
}

// The hint is shown only on withholding fields (k below 8). Both keys share one handler that
// captures k, so the handler knows which field it serves.
bool F_WHENMOBI(Qdx& q, ContextoElemento& e, int k) {
    limpiaMensaje(q);
    if (k < 8) q.con.screen.write(23, 4, cp("(+) Calculadora / (Insert) Cálculo 21% s/Ingreso"));
    auto h = [&q, &e, k](Console&) { F_CALCUMOB(q, e, k); };
    q.con.keyboard.setKey('+', h);
    q.con.keyboard.setKey(key::Ins, h);
    return true;
}

// '+' always opens the calculator. Ins opens the income window only for k below 8; for any other
// field it only redraws.
bool F_CALCUMOB(Qdx& q, ContextoElemento& e, int k) {
    if (q.con.keyboard.lastKey() == '+') return F_CALCULA(q);
    if (k < 8) {
        TeclasGuardadas guarda(q, {'+', key::Ins});
        unbindKey(q, key::Ins);
        bindKey(q, '+', F_CALCULA);
        F_ABRECUAD(q, 5, 63, 11, 79, " INGRESOS ");
        q.con.screen.write(10, 70, "x  21% =");
        // The income of withholding k is amount k + 7; for example, withholding 3 pairs with
        // income 10. A copy is edited, so a cancelled window changes neither amount.
        Num ingreso = e.importe(k + 7);
        F_GET(q, 8, 67, ingreso, kMascaraImporte);
        const bool aceptado = leeVentana(q);
        F_CIERCUAD(q);
        if (aceptado) {
            e.importe(k + 7) = ingreso;
            // For example, an accepted income of 1,000.00 sets the withholding to 210.00.
            e.importe(k) = retencion21(ingreso);
            pantallaDe(e).campos.muestra(q, e, k + 7);
        }
    }
    // Redrawn whether or not the window was accepted. The keys are bound again afterwards, so Ins
    // keeps working on this field.
    dibuja(q, esC1(e) ? totalesC1(e.A_ELEMENTO) : totalesC2(e.A_ELEMENTO), esC1(e));
    F_WHENMOBI(q, e, k);
    return true;
}

// Unbinding here stops the 21 % keys from acting on a field that is not a withholding. With k = 0
// (the screen's recalculation) nothing is copied.
bool F_MOB1(Qdx& q, ContextoElemento& e, int k) {
    unbindKey(q, '+');
    unbindKey(q, key::Ins);
    if (k == 16) {
        // An income entitled to the exemption, typed in [16], is also carried into [9] and shown
        // there.
        e.importe(9) = e.importe(16);
        pantallaC1().campos.muestra(q, e, 9);
    }
    dibuja(q, totalesC1(e.A_ELEMENTO), true);
    return true;
}

// The field left is ignored; C2 has no amount derived from another.
bool F_MOB2(Qdx& q, ContextoElemento& e, int) {
    unbindKey(q, '+');
    unbindKey(q, key::Ins);
    dibuja(q, totalesC2(e.A_ELEMENTO), false);
    return true;
}

const PantallaSeccion& pantallaC1() {
    static const PantallaSeccion kPantalla = construye(true);
    return kPantalla;
}

const PantallaSeccion& pantallaC2() {
    static const PantallaSeccion kPantalla = construye(false);
    return kPantalla;
}

// These routine names are the ones the section table gives for "C1" and "C2".
void DATOSC1(Qdx& q, ContextoElemento& e) { pasoPantalla(q, e, pantallaC1()); }
void DATOSC2(Qdx& q, ContextoElemento& e) { pasoPantalla(q, e, pantallaC2()); }

void registraMobiliario(RutinasPantalla& rutinas) {
    rutinas["DATOSC1"] = DATOSC1;
    rutinas["DATOSC2"] = DATOSC2;
}

}  // namespace qdx
