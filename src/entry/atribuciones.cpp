/*
 * Builds the entry screens of section "D6" and of the imputation sections "E2" to "E5" and "F1",
 * and recomputes their derived amounts. Each screen combines a table of amount fields, text-field
 * groups, a header hook and a totals hook. All six screens are built once, on the first call to
 * pantallaAtribucion. When an amount is edited, the table's step runs F_ATRIB for "D6" or F_E3
 * with a case number, which rewrites the dependent amount and redraws it. DATOSD6 and DATOSE are
 * registered by name and run the screen that matches the element's section code.
 */
#include "entry/atribuciones.h"

#include "entry/enlace.h"
#include "entry/secciones.h"

#include "entry/ayudas_seccion.h"
#include "platform/text.h"
#include "kit/fields.h"

namespace qdx {

namespace {

constexpr int kColImporte = 67;
constexpr const char* kAyudaRazon = "En blanco anula. Razón social";

// The three rows of "D6": income, expenses and net amounts.
struct FilaAtribucion {
    int ingreso, gasto, neto;
};
// Amount numbers, counted from 1, of each D6 row. netoAtribucion matches an edited amount against
// the first two numbers and writes the third.
constexpr FilaAtribucion kFilasD6[] = {{2, 3, 4}, {5, 6, 7}, {8, 9, 10}};

// The D6 step forwards the number k of the amount just edited, so F_ATRIB knows which row to net.
PasoImporte atrib() {
    return [](Qdx& q, ContextoElemento& e, int k) { return F_ATRIB(q, e, k); };
}

TablaImportes tablaD6() {
    // Fields with recalcula = false do not run the step when edited; these include the nets [4],
    // [7] and [10], which F_ATRIB writes. [1] accepts only values from 0 to 100 with two decimals.
    std::vector<CampoImporte> c = {
        {.k = 27, .fila = 7, .col = 3, .grupo = 2, .recalcula = false},
        {.k = 28, .fila = 7, .col = 15, .grupo = 2, .recalcula = false},
        {.k = 1, .fila = 7, .col = 29, .grupo = 2, .mascara = "999.99", .minimo = Num(0), .maximo = Num(100),
         .recalcula = false, .resumen = Resumen::Nada},
        {.k = 2, .fila = 8, .col = 39, .grupo = 2},
        {.k = 3, .fila = 8, .col = 51, .grupo = 2},
        {.k = 4, .fila = 8, .col = 67, .grupo = 2, .recalcula = false},
        {.k = 15, .fila = 9, .col = 67, .grupo = 2, .recalcula = false},
        {.k = 16, .fila = 10, .col = 67, .grupo = 2, .recalcula = false},
        {.k = 17, .fila = 11, .col = 67, .grupo = 2, .recalcula = false},
        {.k = 5, .fila = 12, .col = 39, .grupo = 2},
        {.k = 6, .fila = 12, .col = 51, .grupo = 2},
        {.k = 7, .fila = 12, .col = 67, .grupo = 2, .recalcula = false},
        {.k = 8, .fila = 13, .col = 39, .grupo = 2},
        {.k = 9, .fila = 13, .col = 51, .grupo = 2},
        {.k = 10, .fila = 13, .col = 67, .grupo = 2, .recalcula = false},
    };
    // The seven trailing amounts take one row each from row 14, in the listed order: [11] on row
    // 14, [18] on row 15, and so on to [20] on row 20.
    int fila = 14;
    for (int k : {11, 18, 12, 13, 19, 14, 20})
        c.push_back({.k = k, .fila = fila++, .col = kColImporte, .grupo = 2, .recalcula = false});
    return TablaImportes(std::move(c), atrib());
}

PantallaSeccion pantallaD6() {
    PantallaSeccion p = pantallaSeccion("D6", kImportesAtribucion, 78);
    p.enlace = [](Qdx& q, ContextoElemento&) { cabeceraElemento(q); };
    p.campos = tablaD6();
    p.grupos = {[](Qdx& q, ContextoElemento& e) {
        F_GET(q, 5, 15, e.texto(1), "@!", ayuda(1, "Nombre Entidad/NI Extranjero. En blanco anula"),
              [&e](Qdx& qq) { return F_ELIMINA(qq, e); });
        F_GET(q, 5, 43, e.texto(2), "!!!!!!!!!", ayuda(1, "N.I.F. Entidad Nacional/Blanco Extranjero"));
    }};
    // The lambda looks up the screen through pantallaAtribucion when it is called, because p is a
    // local being built; it reads the screen that pantallaAtribucion keeps.
    p.totales = [](Qdx& q, ContextoElemento& e) { pantallaAtribucion("D6")->campos.muestraSumas(q, e.A_SUM); };
    return p;
}

// ---- DATOSE ------------------------------------------------------------------

PasoImporte e3(int caso) {
    return [caso](Qdx& q, ContextoElemento& e, int) { return F_E3(q, e, caso); };
}

// The name (and NIF) of the entity, offered only when the element carries
// no wealth class: with one, the text is the wealth item's.
void colaEntidad(Qdx& q, ContextoElemento& e, bool conNif) {
    if (e.conClase) return;
    F_GET(q, 5, 15, e.texto(1), "@!", ayuda(1, kAyudaRazon), [&e](Qdx& qq) { return F_ELIMINA(qq, e); });
    if (conNif) F_GET(q, 5, 61, e.texto(2), "@!", ayuda(1, "N.I.F."));
}

CampoImporte claveCuentas(int fila) {
    return {.k = 10, .fila = fila, .col = 60, .grupo = 2, .mascara = "9",
            .ayuda = "[1] Aprobación cuentas /[2] Cierre ejercicio",
            .valida = [](Qdx&, ContextoElemento& e, int k) { return e.importe(k) == Num(1) || e.importe(k) == Num(2); },
            .recalcula = false, .resumen = Resumen::Nada};
}

PantallaSeccion pantallaE(const char* apartado) {
    PantallaSeccion p = pantallaSeccion(apartado, kImportesImputacion, 78);
    p.enlace = [](Qdx& q, ContextoElemento& e) {
        cabeceraElemento(q);
        // Each time an "E2" element is linked, its [11] is reset to 4, whatever it held before.
        if (e.MAPARTADO == "E2") e.importe(11) = 4;
        // The imputations of holdings and accounts carry their wealth item.
        if (const Seccion* s = seccionPorApartado(e.MAPARTADO); s && s->enlacePatrimonio) enlacePatrimonio(q, e);
    };
    p.totales = [](Qdx& q, ContextoElemento& e) { pantallaAtribucion(e.MAPARTADO)->campos.muestraSumas(q, e.A_SUM); };
    const std::string_view a = apartado;
    // Any code other than "E2", "E3", "E4" or "E5" falls through to the last branch and gets the
    // "F1" layout.
    if (a == "E2") {
        std::vector<CampoImporte> c = {claveCuentas(7), {.k = 1, .fila = 8, .col = kColImporte, .grupo = 2, .recalcula = false}};
        for (int k = 2; k <= 5; ++k)
            c.push_back({.k = k, .fila = k + 8, .col = kColImporte, .grupo = 3,
                         .ayuda = ". Ver nota (*) a pie de pantalla", .recalcula = false});
        // [7] is the only E2 amount that runs the step, so editing it recomputes [9] = [7] + [8].
        // The key [10] and amounts [1] to [5] are plain entries.
        c.push_back({.k = 7, .fila = 15, .col = kColImporte, .grupo = 4, .ayuda = ". Importe antes de aplicar los límites"});
        p.campos = TablaImportes(std::move(c), e3(1));
        p.grupos = {[](Qdx& q, ContextoElemento& e) { colaEntidad(q, e, true); }};
        p.recalcula = [](Qdx& q, ContextoElemento& e) { F_E3(q, e, 1); };
    } else if (a == "E3" || a == "E5") {
        const bool e5 = a == "E5";
        std::vector<CampoImporte> c;
        if (!e5) c.push_back(claveCuentas(8));
        c.push_back({.k = 1, .fila = 9, .col = kColImporte, .grupo = 2});
        c.push_back({.k = 2, .fila = 10, .col = kColImporte, .grupo = 2});
        // [3] is F_E3's result and sits on row 11, where F_E3 redraws it. It is in group 0 for
        // "E3" and group 2 for "E5".
        c.push_back({.k = 3, .fila = 11, .col = kColImporte, .grupo = e5 ? 2 : 0, .recalcula = false});
        p.campos = TablaImportes(std::move(c), e3(e5 ? 3 : 2));
        p.grupos = {[](Qdx& q, ContextoElemento& e) { colaEntidad(q, e, false); }};
        if (!e5) p.recalcula = [](Qdx& q, ContextoElemento& e) { F_E3(q, e, 2); };
    } else if (a == "E4") {
        std::vector<CampoImporte> c;
        for (int k = 1; k <= 3; ++k) c.push_back({.k = k, .fila = k + 9, .col = kColImporte, .grupo = 2, .recalcula = false});
        p.campos = TablaImportes(std::move(c));
        p.grupos = {
            [](Qdx& q, ContextoElemento& e) {
                F_GET(q, 5, 15, e.texto(1), "@!", ayuda(1, "En blanco anula. Identidad Cesionario"),
                      [&e](Qdx& qq) { return F_ELIMINA(qq, e); });
            },
            [](Qdx& q, ContextoElemento& e) { F_GET(q, 7, 15, e.texto(2), "@!", ayuda(1, "Identidad Empleador")); },
        };
    } else {  // "F1"
        std::vector<CampoImporte> c;
        // The row of amount k is filas[k - 1], which leaves rows 9 and 12 empty.
        const int filas[] = {8, 10, 11, 13, 14};
        for (int k = 1; k <= 5; ++k)
            c.push_back({.k = k, .fila = filas[k - 1], .col = kColImporte, .grupo = 2, .recalcula = false});
        p.campos = TablaImportes(std::move(c));
        p.grupos = {[](Qdx& q, ContextoElemento& e) { colaEntidad(q, e, true); }};
    }
    return p;
}

}  // namespace

int netoAtribucion(std::vector<Num>& a, int k) {
    for (const FilaAtribucion& f : kFilasD6) {
        if (k != f.ingreso && k != f.gasto) continue;
        if (a.size() < static_cast<std::size_t>(f.neto)) a.resize(static_cast<std::size_t>(f.neto), Num(0));
        // Example: k = 6 matches row {5, 6, 7}. With [5] = 1200.50 and [6] = 300.25, [7] becomes
        // 900.25 and 7 is returned. The vector is grown first so that index neto - 1 exists.
        a[static_cast<std::size_t>(f.neto - 1)] = round2(importeDe(a, f.ingreso) - importeDe(a, f.gasto));
        return f.neto;
    }
    return 0;
}

bool F_ATRIB(Qdx& q, ContextoElemento& e, int k) {
    // Both keys are released before the recalculation. The function always returns true.
    unbindKey(q, '+');
    unbindKey(q, '.');
    if (const int neto = netoAtribucion(e.A_ELEMENTO, k)) pantallaAtribucion("D6")->campos.muestra(q, e, neto);
    return true;
}

void calculaE3(std::vector<Num>& a, int caso) {
    if (a.size() < static_cast<std::size_t>(kImportesImputacion)) a.resize(kImportesImputacion, Num(0));
    if (caso == 1) {
        a[8] = importeDe(a, 7) + importeDe(a, 8);
        return;
    }
    a[2] = importeDe(a, 1) - importeDe(a, 2);
    // Example for case 3: [1] = 1000 and [2] = 2000 give [3] = -1000. 15 % of 2000 is 300, so [3]
    // becomes 300. Any case other than 1 and 3 stops at the difference.
    if (caso == 3) a[2] = std::max(a[2], porcentaje(importeDe(a, 2), 15));
}

bool F_E3(Qdx& q, ContextoElemento& e, int caso) {
    unbindKey(q, '+');
    calculaE3(e.A_ELEMENTO, caso);
    // Case 1 redraws nothing, since [9] has no field on the E2 screen. The other cases show [3] on
    // row 11, where E3 and E5 place it.
    if (caso != 1) muestraImporte(q, 11, kColImporte, e.importe(3));
    return true;
}

const PantallaSeccion* pantallaAtribucion(std::string_view apartado) {
    // Function-local statics: the six screens are built together on the first call and shared
    // after that. The lookup compares section codes and returns null for any other code.
    static const PantallaSeccion d6 = pantallaD6(), e2 = pantallaE("E2"), e3 = pantallaE("E3"), e4 = pantallaE("E4"),
                                 e5 = pantallaE("E5"), f1 = pantallaE("F1");
    for (const PantallaSeccion* p : {&d6, &e2, &e3, &e4, &e5, &f1})
        if (p->apartado == apartado) return p;
    return nullptr;
}

void DATOSD6(Qdx& q, ContextoElemento& e) {
    if (e.MAPARTADO == "D6") pasoPantalla(q, e, *pantallaAtribucion("D6"));
}

void DATOSE(Qdx& q, ContextoElemento& e) {
    const PantallaSeccion* p = pantallaAtribucion(e.MAPARTADO);
    // D6 is excluded because DATOSD6 runs that screen. An unknown code also gives null, and
    // nothing happens.
    if (p && e.MAPARTADO != "D6") pasoPantalla(q, e, *p);
}

void registraAtribuciones(RutinasPantalla& rutinas) {
    rutinas["DATOSD6"] = DATOSD6;
    rutinas["DATOSE"] = DATOSE;
}

}  // namespace qdx
