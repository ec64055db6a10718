/*
 * Builds the "OD" and "DC" entry screens, computes the "OD" deductions and sends the shared screen
 * routine to the right screen. "OD" lays out twelve bases, each with a rate from kBases; on
 * leaving a base, F_OD stores base × rate / 100 in amount base + 13 and redraws it. Those
 * deduction cells are only shown, never read. "DC" queues its amounts by hand in kCeldasDC order,
 * so that its code field can stand among them. Each screen is built once in a function-local
 * static, and the group and totals lambdas look the screen up again only when they run.
 */
#include "entry/deducciones.h"

#include <array>

#include "entry/campos_texto.h"
#include "kit/fields.h"

namespace qdx {

namespace {

// Bases are read at column 51; their deductions are shown at column 67 on the same row.
constexpr int kColBase = 51, kColDeduccion = 67;

// Text sub-fields of "OD" (the shared savings-account layout).
constexpr int kDescripcionOD = 1, kFechaOD = 2, kNifOD = 3, kCuentaOD = 4, kFecha2OD = 5, kTipoOD = 6;

// Base k of "OD": its row, rate and help.
struct BaseOD {
    int fila;
    const char* tipo;
    const char* ayuda;
};
// Entry k - 1 describes base k; the rate is kept as text and parsed on each tipoOD call, for
// example "10.05" for base 6.
constexpr std::array<BaseOD, 12> kBases = {{
    {8, "20", ". Máximo 12.080,00"},
    {9, "15", ". Máxim. 9.040,00"},
    {10, "15", ". Máximo conjunto 9.040,00"},
    {11, "15", ". Máximo conjunto 9.040,00"},
    {12, "20", ". Máximo 50.000,00"},
    {13, "10.05", ". Límites B.Imp.<24.107,20 : 9.040,00 "},
    {14, "10", ". Límites B.Imp.<53.007,20 : 4.000,00 "},
    {15, "20", ". Límites B.Imp.<71.007,20 : 6.750,00 "},
    {17, "15", ""},
    {18, "10", ""},
    {19, "30", ""},
    {20, "25", ""},
}};
// Bases 1 to 12 map to deductions 14 to 25, all within the section's 30 amounts.
constexpr int kDesplazaDeduccion = 13;  // base k, deduction k + 13

PantallaSeccion construyeOD() {
    PantallaSeccion p = pantallaBaseDeducciones("OD");
    // Amounts 30 and 29 head the queue; neither one runs F_OD or shows a total, and 29 is held
    // between 0 and 100.
    std::vector<CampoImporte> c = {
        {.k = 30, .fila = 6, .col = 49, .minimo = Num(0), .ayuda = ". Importe pagado al Promotor/Constructor/Arrendador",
         .recalcula = false, .resumen = Resumen::Nada},
        {.k = 29, .fila = 6, .col = 68, .mascara = "999.99", .minimo = Num(0), .maximo = Num(100),
         .ayuda = ". Porcentaje: Préstamo invertido/Participación deducción", .recalcula = false,
         .resumen = Resumen::Nada},
    };
    for (int k = 1; k <= 12; ++k) {
        const BaseOD& b = kBases[static_cast<std::size_t>(k - 1)];
        c.push_back({.k = k, .fila = b.fila, .col = kColBase, .ayuda = b.ayuda});
    }
    // Amounts 26 and 27 are entered but do not run F_OD.
    c.push_back({.k = 26, .fila = 21, .col = 35, .ayuda = ". Anticipo Percibido por Maternidad", .recalcula = false});
    c.push_back({.k = 27, .fila = 21, .col = 67, .ayuda = ". Deducción por Maternidad", .recalcula = false});
    // The deductions: computed, shown beside their bases and totalled.
    for (int k = 1; k <= 12; ++k)
        c.push_back({.k = k + kDesplazaDeduccion, .fila = kBases[static_cast<std::size_t>(k - 1)].fila,
                     .col = kColDeduccion, .grupo = 0});
    // Every recalculated exit passes its amount number to F_OD, which acts only on bases 1 to 12.
    p.campos = TablaImportes(std::move(c), [](Qdx& q, ContextoElemento& e, int k) { return F_OD(q, e, k); });
    p.grupos = {[](Qdx& q, ContextoElemento& e) {
        // Both dates are loaded from their sub-fields, but only the first is offered for editing;
        // F_VALFECHA writes both back.
        e.A_FECHAS = {fechaDeTexto(e.texto(kFechaOD)), fechaDeTexto(e.texto(kFecha2OD))};
        campoPrimero(q, e, 5, 16, kDescripcionOD, "En blanco anula/Descripción/Extranjero NI");
        campoClave(q, e, 5, 50, kTipoOD, "[1] Préstamo/[3] Ref.Catastral", " 13");
        campoTexto(q, e, 5, 58, kCuentaOD, "Código de la Cuenta/Refer.Catastral");
        F_GET(q, 6, 16, e.A_FECHAS[0], {}, ayuda(1, "Viv.Habitual: Fecha Adquis./Obras/Depósito."),
              [&e](Qdx& qq) { return F_VALFECHA(qq, e); });
        campoNif(q, e, 6, 30, kNifOD, "N.I.F. del Promotor/Constructor/Arrendador/Empresa");
        // Each base is followed by its deduction, shown as it stands.
        for (int k = 1; k <= 12; ++k) pantallaOD().campos.muestra(q, e, k + kDesplazaDeduccion);
    }};
    p.totales = [](Qdx& q, ContextoElemento& e) { pantallaOD().campos.muestraSumas(q, e.A_SUM); };
    return p;
}

// Text sub-fields of "DC".
constexpr int kDescripcionDC = 1, kOperaciones = 2, kCodigo = 4;

// The amounts of "DC" row by row, column 36 before column 67; the code
// stands on row 21 before amount 26.
struct CeldaDC {
    int k, fila, col;
};
// The k values are amount numbers, not positions, so the order here alone decides the reading
// order.
constexpr std::array<CeldaDC, 20> kCeldasDC = {{
    {1, 7, kColIzq},   {2, 7, kColDer},   {3, 8, kColIzq},   {4, 8, kColDer},   {24, 9, kColIzq},
    {25, 9, kColDer},  {30, 10, kColIzq}, {19, 10, kColDer}, {6, 11, kColDer},  {7, 12, kColIzq},
    {8, 12, kColDer},  {20, 13, kColIzq}, {21, 13, kColDer}, {22, 14, kColIzq}, {23, 14, kColDer},
    {9, 15, kColDer},  {11, 16, kColDer}, {15, 17, kColDer}, {13, 18, kColDer}, {14, 19, kColDer},
}};
constexpr CeldaDC kImporte26 = {26, 21, kColDer};

PantallaSeccion construyeDC() {
    PantallaSeccion p = pantallaBaseDeducciones("DC");
    std::vector<CampoImporte> c;
    // Queued one by one below (group 0), so that the code takes its place
    // among them.
    for (const CeldaDC& d : kCeldasDC) c.push_back({.k = d.k, .fila = d.fila, .col = d.col, .grupo = 0});
    c.push_back({.k = kImporte26.k, .fila = kImporte26.fila, .col = kImporte26.col, .grupo = 0});
    // Built with no recalculation step, so leaving a "DC" amount only checks its limits and its
    // own validation.
    p.campos = TablaImportes(std::move(c));
    p.grupos = {[](Qdx& q, ContextoElemento& e) {
        const TablaImportes& t = pantallaDC().campos;
        campoPrimero(q, e, 5, 18, kDescripcionDC, "En blanco anula");
        campoTexto(q, e, 5, 76, kOperaciones, "Nº Operaciones Rég.Especial fusión entidades no residentes", "9");
        // Cells are queued in table order, then the code, then amount 26, top to bottom as they
        // appear on screen.
        for (const CeldaDC& d : kCeldasDC) t.colaCampo(q, e, d.k);
        campoClave(q, e, 21, 34, kCodigo,
                   "[1] Atrasos Traba. /[2] Sobreve.s/Guía /[3] Otras Causas /[4] Traslado UE", " 1234");
        t.colaCampo(q, e, kImporte26.k);
    }};
    p.totales = [](Qdx& q, ContextoElemento& e) { pantallaDC().campos.muestraSumas(q, e.A_SUM); };
    return p;
}

}  // namespace

PantallaSeccion pantallaBaseDeducciones(const char* apartado) {
    // Every section carries all 30 amounts, even those it lays out no cell for, so the loaded
    // record amounts are written back at their own positions.
    return pantallaSeccion(apartado, kImportesDeducciones, 78);
}

int comunidadDeclarante(const Qdx& q, const ContextoElemento& e) {
    // The spouse's community applies only to section "DA" with declarant "2"; every other case
    // uses the family's.
    const Num& c = e.MAPARTADO == "DA" && e.MDECLAR == "2" ? q.familia.MCONYUCOM : q.familia.MCOMUNIDAD;
    return static_cast<int>(c.toLong());
}

Num tipoOD(int base) {
    // Out of range gives rate 0, so deduccionOD then yields 0.
    if (base < 1 || base > 12) return Num(0);
    return *Num::parse(kBases[static_cast<std::size_t>(base - 1)].tipo);
}

// Example: base 6 with 1000 gives 1000 × 10.05 / 100 = 100.50; base 1 with 12080 gives 2416.00.
Num deduccionOD(int base, const Num& importe) { return round2(importe * tipoOD(base) / Num(100)); }

bool F_OD(Qdx& q, ContextoElemento& e, int base) {
    unbindKey(q, '+');
    // Amounts outside 1 to 12 pass unchanged.
    if (base < 1 || base > 12) return true;
    // Example: a value entered in base 2 sets amount 15 to 15 percent of it, rounded to cents.
    e.importe(base + kDesplazaDeduccion) = deduccionOD(base, e.importe(base));
    pantallaOD().campos.muestra(q, e, base + kDesplazaDeduccion);
    return true;
}

bool F_VALFECHA(Qdx&, ContextoElemento& e) {
    // With fewer than two dates, both sub-fields are left as they were.
    if (e.A_FECHAS.size() < 2) return true;
    e.texto(kFechaOD) = e.A_FECHAS[0].text();
    e.texto(kFecha2OD) = e.A_FECHAS[1].text();
    return true;
}

const PantallaSeccion& pantallaOD() {
    // Built on the first call; the group and totals lambdas reach it only through this function.
    static const PantallaSeccion p = construyeOD();
    return p;
}

const PantallaSeccion& pantallaDC() {
    static const PantallaSeccion p = construyeDC();
    return p;
}

void DATOSOD(Qdx& q, ContextoElemento& e) {
    // Any section other than "DC" or "DA" gets the "OD" screen.
    if (e.MAPARTADO == "DC") pasoPantalla(q, e, pantallaDC());
    else if (e.MAPARTADO == "DA") pasoPantalla(q, e, pantallaDA(comunidadDeclarante(q, e)));
    else pasoPantalla(q, e, pantallaOD());
}

void registraDeducciones(RutinasPantalla& rutinas) { rutinas["DATOSOD"] = DATOSOD; }

}  // namespace qdx
