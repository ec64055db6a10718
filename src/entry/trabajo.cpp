/*
 * Builds and runs the entry screen of the work-income section "A ". The TablaImportes places 16 of
 * the 18 amounts in groups 2 to 4; two text groups carry the element's name, the kind of income
 * and three one-character flags. Leaving any field runs F_TRAB, which recomputes the derived
 * amounts [5] and [9] and redraws the three totals. In the summary, totalesResumenTrabajo caps
 * [12] and [13] before the same sums are taken. pantallaTrabajo builds the screen once; DATOSA
 * hands it to pasoPantalla, and registraTrabajo makes DATOSA callable by name.
 */
#include "entry/trabajo.h"

#include "entry/ayudas_seccion.h"
#include "platform/cp850.h"
#include "platform/text.h"
#include "kit/fields.h"

namespace qdx {

namespace {

// Rows of the three totals, all at column 67.
constexpr int kColTotal = 67, kFilaIngresos = 15, kFilaGastos = 20, kFilaNeto = 21;

// Shared by F_TRAB, which draws the element's totals, and by the summary, which draws the capped
// ones, so both appear on the same three rows.
void dibujaTotales(Qdx& q, const TotalesTrabajo& t) {
    muestraImporte(q, kFilaIngresos, kColTotal, t.ingresos);
    muestraImporte(q, kFilaGastos, kColTotal, t.gastos);
    muestraImporte(q, kFilaNeto, kColTotal, t.neto);
}

// Text sub-fields of the layout (A_TEXTOELE index + 1).
constexpr int kTexto1 = 1, kTexto2 = 2, kTexto3 = 3, kTexto4 = 4, kTexto5 = 5;

// Where each amount stands and in which group it is read; [15] and [16]
// have no field (they copy the two flags of the text).  Leaving any of
// them runs F_TRAB.
TablaImportes tablaTrabajo() {
    // Each entry's k is the 1-based amount number, which the lambda passes to F_TRAB as a positive
    // field. Amounts 15 and 16 have no entry and are written only by F_TRAB.
    return TablaImportes(
        {
            {.k = 2, .fila = 8, .col = 51},
            {.k = 4, .fila = 8, .col = 67},
            {.k = 1, .fila = 10, .col = 27, .grupo = 2},
            {.k = 3, .fila = 10, .col = 39, .grupo = 2},
            {.k = 14, .fila = 10, .col = 51, .grupo = 2},
            {.k = 5, .fila = 10, .col = 67, .grupo = 2},
            {.k = 6, .fila = 11, .col = 67, .grupo = 3},
            {.k = 18, .fila = 12, .col = 67, .grupo = 3},
            {.k = 17, .fila = 13, .col = 67, .grupo = 3},
            {.k = 7, .fila = 14, .col = 30, .grupo = 3},
            // A percentage: its total adds up to nothing useful.
            {.k = 8, .fila = 14, .col = 55, .grupo = 3, .mascara = "99", .minimo = Num(0), .resumen = Resumen::Nada},
            {.k = 9, .fila = 14, .col = 67, .grupo = 3},
            {.k = 10, .fila = 16, .col = 55, .grupo = 4},
            {.k = 11, .fila = 17, .col = 55, .grupo = 4},
            {.k = 12, .fila = 18, .col = 55, .grupo = 4, .limite = limiteGasto12(), .resumen = Resumen::HastaLimite},
            {.k = 13, .fila = 19, .col = 55, .grupo = 4, .limite = limiteGasto13(), .resumen = Resumen::HastaLimite},
        },
        [](Qdx& q, ContextoElemento& e, int k) { return F_TRAB(q, e, k); });
}

// A one-character flag or key: accepted when it is one of `validos`.
Condicion marca(ContextoElemento& e, int t, std::string validos) {
    // Leaving the flag runs F_TRAB with -t. For texts 4 and 5 this copies both flags into [15] and
    // [16]; for any other text F_TRAB returns at once.
    return opcionTexto(e, t, std::move(validos), [&e, t](Qdx& q) { return F_TRAB(q, e, -t); });
}

PantallaSeccion construyePantallaTrabajo() {
    PantallaSeccion p;
    p.apartado = "A ";
    p.importes = kImportesTrabajo;
    p.filaNumero = 5;
    p.colNumero = 12;
    p.resumenSinBlanco = true;
    p.campos = tablaTrabajo();
    // The texts of groups 1 and 2; each group's amounts follow them.
    p.grupos = {
        [](Qdx& q, ContextoElemento& e) {
            // The validation deletes the element through F_ELIMINA, as the help offers for a blank
            // name.
            F_GET(q, 8, 3, e.texto(kTexto1), "@!", ayuda(1, "En blanco anula"),
                  [&e](Qdx& qq) { return F_ELIMINA(qq, e); });
            F_GET(q, 8, 36, e.texto(kTexto4), "X", ayuda(1, "[+] Prolongación vida laboral"),
                  marca(e, kTexto4, " +"));
            F_GET(q, 8, 42, e.texto(kTexto5), "X", ayuda(1, "[+] Movilidad laboral"), marca(e, kTexto5, " +"));
            F_GET(q, 8, 47, e.texto(kTexto2), "X",
                  ayuda(1, "[1] Pensión Lab./[2] P.Compensa./[3] Alimentos Padres /[4] Otros no Activos"),
                  marca(e, kTexto2, " 1234"));
        },
        [](Qdx& q, ContextoElemento& e) {
            // Text 3 is left as -kTexto3, which F_TRAB accepts without recomputing anything.
            F_GET(q, 10, 6, e.texto(kTexto3), "@!", ayuda(0, ""),
                  [&e](Qdx& qq) { return F_TRAB(qq, e, -kTexto3); });
        },
    };
    // Field 0 matches none of the derived-amount cases, so only the element's totals are drawn.
    p.recalcula = [](Qdx& q, ContextoElemento& e) { F_TRAB(q, e, 0); };
    p.totales = [](Qdx& q, ContextoElemento& e) {
        // The summary shows each amount's column sum first, then totals in which [12] and [13] are
        // capped.
        pantallaTrabajo().campos.muestraSumas(q, e.A_SUM);
        dibujaTotales(q, totalesResumenTrabajo(e.A_SUM));
    };
    return p;
}

}  // namespace

Num limiteGasto12() { return Num(500); }
Num limiteGasto13() { return Num(300); }

TotalesTrabajo totalesTrabajo(const std::vector<Num>& a) {
    // Per the header, amount k is read from index k - 1 of the vector.
    auto v = [&a](int k) { return importeDe(a, k); };
    TotalesTrabajo t;
    // Example: [4]=1000, [5]=200, [9]=50 and the rest zero give ingresos 1150. With [10]=100 as
    // the only expense, neto is 1050.
    t.ingresos = v(4) + v(5) + v(6) + v(18) + v(17) - v(9);
    t.gastos = v(10) + v(11) + v(12) + v(13);
    t.neto = t.ingresos - t.gastos;
    return t;
}

TotalesTrabajo totalesResumenTrabajo(const std::vector<Num>& suma) {
    std::vector<Num> a = suma;
    // Padding a short sum vector with zeros to 18 keeps indexes 11 and 12 (amounts [12] and [13])
    // in range.
    a.resize(kImportesTrabajo, Num(0));
    // Example: a summed [12] of 800.00 counts as 500.00; 200.00 stays 200.00.
    a[11] = std::min(a[11], limiteGasto12());
    a[12] = std::min(a[12], limiteGasto13());
    return totalesTrabajo(a);
}

bool F_TRAB(Qdx& q, ContextoElemento& e, int campoDejado) {
    // '+' is released every time any field is left.
    unbindKey(q, '+');
    if (campoDejado == -kTexto4 || campoDejado == -kTexto5) {
        // Both flags are rewritten whichever of the two was left, so [15] and [16] always match
        // the texts.
        e.importe(15) = e.texto(kTexto4) == "+" ? 1 : 0;
        e.importe(16) = e.texto(kTexto5) == "+" ? 1 : 0;
    } else if (campoDejado < 0) {
        return true;
    }
    const TablaImportes& campos = pantallaTrabajo().campos;
    if (campoDejado == 1 || campoDejado == 3 || campoDejado == 14) {
        // Example: [1]=1000, [3]=200, [14]=50 give [5]=1150. Only field 5 is redrawn.
        e.importe(5) = e.importe(1) + e.importe(3) - e.importe(14);
        campos.muestra(q, e, 5);
    }
    if (campoDejado == 7 || campoDejado == 8) {
        // Example: [7]=2000 at [8]=15 gives [9]=300.00, rounded to two decimals.
        e.importe(9) = round2(e.importe(7) * e.importe(8) / Num(100));
        campos.muestra(q, e, 9);
    }
    // The element's totals use its own uncapped amounts; the limits apply only in the summary.
    dibujaTotales(q, totalesTrabajo(e.A_ELEMENTO));
    return true;
}

const PantallaSeccion& pantallaTrabajo() {
    // Built on the first call and shared afterwards by DATOSA, F_TRAB and the summary totals.
    static const PantallaSeccion kPantalla = construyePantallaTrabajo();
    return kPantalla;
}

// Each call is a single pass; pasoPantalla decides between summary and element.
void DATOSA(Qdx& q, ContextoElemento& e) { pasoPantalla(q, e, pantallaTrabajo()); }

void registraTrabajo(RutinasPantalla& rutinas) { rutinas["DATOSA"] = DATOSA; }

}  // namespace qdx
