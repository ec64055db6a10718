/*
 * Builds the two-page screens of "M4" and "M5" and the checks run as their amounts are left. Each
 * first page points to its second through `siguiente`. Each page has its own recalculation that
 * redraws derived cells from the element's amounts, and the first pages also draw summary totals.
 * In "M4", amount 1 is the deposit: F_DEDUM1_1 refuses it above 9,000 and otherwise sets amount 2
 * to its 15 % deduction. The other checks only release '+' and redraw. Every screen is built once,
 * on first use.
 */
#include "entry/saldos.h"

#include <array>

#include "entry/campos_texto.h"
#include "entry/deducciones.h"
#include "kit/fields.h"

namespace qdx {

namespace {

constexpr int kCol = 67;

// ---- M4 ----------------------------------------------------------------------

// A page of the two-page sections, with the RENTEXTO block painted for it.
PantallaSeccion pagina(const char* apartado, int importes, const char* bloque) {
    PantallaSeccion p = pantallaSeccion(apartado, importes);
    p.bloque = bloque;
    return p;
}

// Text sub-fields of "M4" (the savings-account layout, as "OD").
constexpr int kDescripcionM4 = 1, kCuentaM4 = 4, kFechaM4 = 2, kFecha2M4 = 5;

// Row 13 sums [3..4]; row 21 sums the pending items [5..11].
void sumasM4Pagina1(Qdx& q, const std::vector<Num>& a) {
    muestraImporte(q, 13, kCol, sumaImportes(a, 3, 4));
    muestraImporte(q, 21, kCol, sumaImportes(a, 5, 11));
}

// Row 20 adds the first page's pending items [5..11] to this page's items [12..43].
void sumasM4Pagina2(Qdx& q, const std::vector<Num>& a) {
    const Num partidas = sumaImportes(a, 12, 43);
    muestraImporte(q, 19, kCol, partidas);
    muestraImporte(q, 20, kCol, partidas + sumaImportes(a, 5, 11));
}

PantallaSeccion construyeM4() {
    PantallaSeccion p = pagina("M4", kImportesM4, "M1");
    std::vector<CampoImporte> c = {
        // F_DEDUM1_1 refuses a deposit above the largest; a deposit or an
        // amount invested is never below 0.
        {.k = 1, .fila = 7, .col = 51, .minimo = Num(0)},
        {.k = 2, .fila = 7, .col = kCol, .grupo = 0},
        {.k = 45, .fila = 9, .col = 51, .grupo = 2, .minimo = Num(0),
         .ayuda = ". Importe invertido 2013 límit. 25/50 o 60/90"},
        {.k = 3, .fila = 11, .col = kCol, .grupo = 2},
        {.k = 4, .fila = 12, .col = kCol, .grupo = 2},
    };
    // Amounts 5 to 11 fall on rows 14 to 20.
    for (int k = 5; k <= 11; ++k) c.push_back({.k = k, .fila = 9 + k, .col = kCol, .grupo = 3});
    // Leaving amount 1 may refuse the value; every other amount only redraws page 1.
    p.campos = TablaImportes(std::move(c), [](Qdx& q, ContextoElemento& e, int k) {
        return k == 1 ? F_DEDUM1_1(q, e) : F_DEDUM1_2(q, e);
    });
    p.grupos = {[](Qdx& q, ContextoElemento& e) {
        // Both dates are parsed from text sub-fields 2 and 5 before the fields are offered; only
        // the first is edited here.
        e.A_FECHAS = {fechaDeTexto(e.texto(kFechaM4)), fechaDeTexto(e.texto(kFecha2M4))};
        campoPrimero(q, e, 5, 16, kDescripcionM4, "En blanco anula");
        F_GET(q, 5, 49, e.A_FECHAS[0], {}, ayuda(1, "Fecha de Apertura Cuenta Ahorro-Empresa"),
              [&e](Qdx& qq) { return F_VALFECHA(qq, e); });
        campoTexto(q, e, 5, 58, kCuentaM4, "Código de la Cuenta Ahorro-Empresa");
    }};
    p.recalcula = [](Qdx& q, ContextoElemento& e) {
        pantallaM4().campos.muestra(q, e, 2);
        sumasM4Pagina1(q, e.A_ELEMENTO);
    };
    p.totales = [](Qdx& q, ContextoElemento& e) {
        const std::vector<Num>& s = e.A_SUM;
        // The summary counts [12..44] as pending, one amount further than page 2 sums.
        const Num pendientes = sumaImportes(s, 5, 11) + sumaImportes(s, 12, 44);
        muestraImporte(q, 7, kCol, importeDe(s, 2));
        muestraImporte(q, 9, kCol, sumaImportes(s, 3, 4));
        muestraImporte(q, 10, kCol, pendientes);
        muestraImporte(q, 11, kCol, pendientes + sumaImportes(s, 3, 4));
    };
    // Takes the address of the second page's static, which is built here if it does not yet exist.
    p.siguiente = &pantallaM4b();
    return p;
}

// The description of the element on its second page: shown, not edited.
void muestraDescripcion(Qdx& q, ContextoElemento& e) { q.con.screen.write(5, 18, e.texto(kDescripcionM4)); }

PantallaSeccion construyeM4b() {
    PantallaSeccion p = pagina("M4", kImportesM4, "M2");
    std::vector<CampoImporte> c;
    // Three columns: [12..22] on rows 8 to 18, [23..33] on rows 8 to 18, and [34..43] on rows 8 to
    // 17.
    for (int k = 12; k <= 22; ++k) c.push_back({.k = k, .fila = k - 4, .col = 14, .grupo = 1});
    for (int k = 23; k <= 33; ++k) c.push_back({.k = k, .fila = k - 15, .col = 40, .grupo = 2});
    for (int k = 34; k <= 43; ++k) c.push_back({.k = k, .fila = k - 26, .col = kCol, .grupo = 3});
    p.campos = TablaImportes(std::move(c), [](Qdx& q, ContextoElemento& e, int) { return F_DEDUM2_2(q, e); });
    p.grupos = {muestraDescripcion};
    p.recalcula = [](Qdx& q, ContextoElemento& e) { sumasM4Pagina2(q, e.A_ELEMENTO); };
    return p;
}

// ---- M5 ----------------------------------------------------------------------

constexpr int kCategoria = 2;

void sumasM5Pagina1(Qdx& q, const std::vector<Num>& a) {
    muestraImporte(q, 10, kCol, sumaImportes(a, 1, 2));
    muestraImporte(q, 18, kCol, sumaImportes(a, 3, 8));
    muestraImporte(q, 19, kCol, sumaImportes(a, 1, 8));
}

// The differences of the category detail: amount 20 - 25 ... 23 - 28 on
// rows 9 to 12.
void diferenciasM5(Qdx& q, const std::vector<Num>& a) {
    // For example, i = 0 draws [20] - [25] on row 9; i = 3 draws [23] - [28] on row 12.
    for (int i = 0; i < 4; ++i) muestraImporte(q, 9 + i, kCol, importeDe(a, 20 + i) - importeDe(a, 25 + i));
}

PantallaSeccion construyeM5() {
    PantallaSeccion p = pagina("M5", kImportesM5, "M6");
    std::vector<CampoImporte> c = {{.k = 1, .fila = 8, .col = kCol}, {.k = 2, .fila = 9, .col = kCol}};
    // Amounts 3 to 8 fall on rows 12 to 17.
    for (int k = 3; k <= 8; ++k) c.push_back({.k = k, .fila = 9 + k, .col = kCol, .grupo = 2});
    p.campos = TablaImportes(std::move(c), [](Qdx& q, ContextoElemento& e, int) { return F_DEDUM5_2(q, e); });
    p.grupos = {[](Qdx& q, ContextoElemento& e) { campoPrimero(q, e, 5, 18, kDescripcionM4, "En blanco anula"); }};
    p.recalcula = [](Qdx& q, ContextoElemento& e) { sumasM5Pagina1(q, e.A_ELEMENTO); };
    p.totales = [](Qdx& q, ContextoElemento& e) {
        muestraImporte(q, 7, kCol, sumaImportes(e.A_SUM, 1, 2));
        muestraImporte(q, 8, kCol, sumaImportes(e.A_SUM, 3, 8));
        muestraImporte(q, 9, kCol, sumaImportes(e.A_SUM, 1, 8));
    };
    p.siguiente = &pantallaM5b();
    return p;
}

// Screen 2 of "M5", row by row, left column first; the category stands
// after the first row's two amounts.
constexpr std::array<int, 11> kOrdenM5b = {19, 24, 20, 25, 21, 26, 22, 27, 23, 28, 29};

PantallaSeccion construyeM5b() {
    PantallaSeccion p = pagina("M5", kImportesM5, "M9");
    std::vector<CampoImporte> c;
    // Queued one by one below (group 0), so that the category takes its
    // place among them.
    for (int k = 19; k <= 23; ++k) c.push_back({.k = k, .fila = k - 11, .col = 37, .grupo = 0});
    for (int k = 24; k <= 28; ++k) c.push_back({.k = k, .fila = k - 16, .col = 49, .grupo = 0});
    c.push_back({.k = 29, .fila = 13, .col = 49, .grupo = 0});
    p.campos = TablaImportes(std::move(c), [](Qdx& q, ContextoElemento& e, int) { return F_DEDUM7_2(q, e); });
    p.grupos = {[](Qdx& q, ContextoElemento& e) {
        muestraDescripcion(q, e);
        const TablaImportes& t = pantallaM5b().campos;
        // The fields are queued in table order. After the second one, [24], the category key is
        // queued at row 8, column 63, so it comes after the first row's two amounts.
        for (std::size_t i = 0; i < kOrdenM5b.size(); ++i) {
            t.colaCampo(q, e, kOrdenM5b[i]);
            if (i == 1)
                campoClave(q, e, 8, 63, kCategoria,
                           "[1] A.F.Inmob./[2] Resto A.F./[3] Deuda Púb. /[4] Acc.Part. /[5] Varios", " 12345");
        }
    }};
    p.recalcula = [](Qdx& q, ContextoElemento& e) { diferenciasM5(q, e.A_ELEMENTO); };
    return p;
}

}  // namespace

Num depositoMaximoM4() { return Num(9000); }

// The rate is parsed from text so it is an exact decimal. For example, 9,000.00 gives 1,350.00,
// and 1,234.57 gives 185.1855, rounded to 185.19.
Num deduccionCuentaAhorro(const Num& deposito) { return round2(deposito * *Num::parse("0.15")); }

bool F_DEDUM1_1(Qdx& q, ContextoElemento& e) {
    unbindKey(q, '+');
    // Returning false refuses the value and leaves [2] as it was: 9,000.01 is refused, while
    // 9,000.00 passes.
    if (e.importe(1) > depositoMaximoM4()) return false;
    e.importe(2) = deduccionCuentaAhorro(e.importe(1));
    pantallaM4().campos.muestra(q, e, 2);
    return true;
}

namespace {

// The amount validations that only redraw: the calculator key is released
// and the page's computed cells are drawn again from the element.
bool redibuja(Qdx& q, const ContextoElemento& e, void (*celdas)(Qdx&, const std::vector<Num>&)) {
    unbindKey(q, '+');
    celdas(q, e.A_ELEMENTO);
    return true;
}

}  // namespace

bool F_DEDUM1_2(Qdx& q, ContextoElemento& e) { return redibuja(q, e, sumasM4Pagina1); }
bool F_DEDUM2_2(Qdx& q, ContextoElemento& e) { return redibuja(q, e, sumasM4Pagina2); }
bool F_DEDUM5_2(Qdx& q, ContextoElemento& e) { return redibuja(q, e, sumasM5Pagina1); }
// Run for every amount of the detail: each difference is redrawn after any
// of its two amounts changes.
bool F_DEDUM7_2(Qdx& q, ContextoElemento& e) { return redibuja(q, e, diferenciasM5); }

// Built on first call; the first pages' builders call these accessors for their `siguiente` pages.
const PantallaSeccion& pantallaM4() {
    static const PantallaSeccion p = construyeM4();
    return p;
}
const PantallaSeccion& pantallaM4b() {
    static const PantallaSeccion p = construyeM4b();
    return p;
}
const PantallaSeccion& pantallaM5() {
    static const PantallaSeccion p = construyeM5();
    return p;
}
const PantallaSeccion& pantallaM5b() {
    static const PantallaSeccion p = construyeM5b();
    return p;
}

// Both start at the first page; the framework moves on to the second.
void DATOSM4(Qdx& q, ContextoElemento& e) { pasoPantalla(q, e, pantallaM4()); }
void DATOSM5(Qdx& q, ContextoElemento& e) { pasoPantalla(q, e, pantallaM5()); }

void registraSaldos(RutinasPantalla& rutinas) {
    rutinas["DATOSM4"] = DATOSM4;
    rutinas["DATOSM5"] = DATOSM5;
}

}  // namespace qdx
