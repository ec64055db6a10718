/*
 * Builds the input screens of the activity sections "D1", "D2", "D4" and "D5", and the
 * calculations that rederive their amounts while fields are edited. Each section is a
 * PantallaSeccion built once: an amount table placing each amount index at a row, column and input
 * group, the input groups that queue text and amount fields, a recalculation hook and a totals
 * display. Editing amount k calls F_EMPRD1, F_EMPRS1 or F_EMPRD51 with k; these run
 * calculaDirecta, calculaModulos or calculaAgrario on the element's amounts and redraw only the
 * cells that k can change. State per element (the epigraph found in RENTABLA for "D4", the
 * coefficients for "D5") lives in EstadoActividad, which DATOSD recreates before each run of the
 * screen.
 */
#include "entry/actividades.h"

#include <algorithm>
#include <optional>

#include "entry/ayudas_seccion.h"
#include "entry/importar.h"
#include "platform/cp850.h"
#include "platform/text.h"
#include "kit/fields.h"
#include "kit/windows.h"

namespace qdx {

namespace {

// Masks of the activity screens besides the amount mask.
constexpr const char* kMascaraModulo = "99,999.99";
constexpr const char* kMascaraUnidades = "99999.99";
constexpr const char* kMascaraSuma = "999,999.99";
constexpr const char* kMascaraIndice = "9.99";

// Text sub-fields (A_TEXTOELE index + 1) shared by the four layouts.
constexpr int kActividad = 1, kEpigrafe = 2;
// "D1", "D2": key (position 60), criterion (59), kept flag (58).
constexpr int kClaveD = 4, kCriterioD = 5, kMarcaD = 6;
// "D4": criterion (60).
constexpr int kCriterioS = 6;
// "D5": class (28-32), transformation (33), reduction (34), modified
// coefficient (55-59), criterion (60).
constexpr int kClase = 2, kTransforma = 3, kReduccion = 4, kModificado = 10, kCriterio5 = 11;

// Kept as source text and passed through cp() each time it is shown.
const char* const kEpigrafeIncorrecto = "¡ Epigrafe del I.A.E. Incorrecto ! Pulse una tecla para continuar.";

// What a showing of a module or agrarian element found in RENTABLA.
struct EstadoActividad {
    // Set by F_EMPRS from the RENTABLA lookup and left empty when the epigraph is not found; the
    // third "D4" group and F_EMPRS1 read the module list and yields from it.
    std::optional<EpigrafeIAE> epigrafe;  // "D4": the element's modules
    // DATOSD fills it with kCoeficientesAgrarios zeros and F_EMPRD5 replaces it; calculaAgrario
    // treats a missing entry as zero.
    std::vector<Num> coeficientes;        // "D5": 17 working coefficients
};
// Reads the state that DATOSD emplaces in the element context before the screen runs.
EstadoActividad& estadoActividad(ContextoElemento& e) { return estadoPantalla<EstadoActividad>(e); }

// The activity on row 5: the first text field of every activity section.
void colaActividad(Qdx& q, ContextoElemento& e) {
    // The field's check is F_ELIMINA, so a blank activity leads to deleting the element, as the
    // help line says.
    F_GET(q, 5, 15, e.texto(kActividad), "@!", ayuda(1, "Actividad. En blanco anula"),
          [&e](Qdx& qq) { return F_ELIMINA(qq, e); });
}

// Accepts only a blank or '+' in sub-field t.
Condicion criterio(ContextoElemento& e, int t) { return opcionTexto(e, t, " +"); }
constexpr const char* kAyudaCriterio = "[+] Criterio de imputación cobros y pagos";

// ---- "D1", "D2" -------------------------------------------------------------

TablaImportes tablaDirecta(bool normal) {
    // Each entry ties amount index k to its screen cell and input group; amounts 1, 2, 3 and 31
    // are the income lines that calculaDirecta adds up.
    std::vector<CampoImporte> c = {
        {.k = 27, .fila = 7, .col = 3, .grupo = 2},   {.k = 28, .fila = 7, .col = 15, .grupo = 2},
        {.k = 1, .fila = 8, .col = 27, .grupo = 2},   {.k = 2, .fila = 9, .col = 27, .grupo = 2},
        {.k = 3, .fila = 10, .col = 27, .grupo = 2},  {.k = 31, .fila = 11, .col = 27, .grupo = 2},
    };
    // Expenses 5 to 12 go down column 27 one row per index, e.g. k = 5 on row 14 and k = 12 on row
    // 21.
    for (int k = 5; k <= 12; ++k) c.push_back({.k = k, .fila = 9 + k, .col = 27, .grupo = 3});
    // Expenses 13 to 19 go down column 68, e.g. k = 13 on row 7 and k = 19 on row 13.
    for (int k = 13; k <= 19; ++k) c.push_back({.k = k, .fila = k - 6, .col = 68, .grupo = 4});
    // "D1" asks amount 20 on row 14; "D2" instead shows amount 21 on row 15 in group 0, because
    // calculaDirecta computes it there.
    if (normal) c.push_back({.k = 20, .fila = 14, .col = 68, .grupo = 4});
    else c.push_back({.k = 21, .fila = 15, .col = 68, .grupo = 0});
    for (CampoImporte f : {CampoImporte{.k = 25, .fila = 17, .col = 51, .grupo = 5},
                           CampoImporte{.k = 26, .fila = 17, .col = 68, .grupo = 5},
                           CampoImporte{.k = 24, .fila = 18, .col = 68, .grupo = 5},
                           CampoImporte{.k = 29, .fila = 19, .col = 68, .grupo = 5},
                           CampoImporte{.k = 23, .fila = 20, .col = 68, .grupo = 5},
                           CampoImporte{.k = 30, .fila = 21, .col = 68, .grupo = 0}})
        c.push_back(f);
    // Every edit of an amount calls F_EMPRD1 with that amount's index, so the 40 % step in
    // calculaDirecta runs only when k is 25.
    return TablaImportes(std::move(c), [](Qdx& q, ContextoElemento& e, int k) { return F_EMPRD1(q, e, k); });
}

// Rows of the expense total: below the last expense of the section.
int filaGastos(std::string_view apartado) { return apartado == "D1" ? 15 : 14; }

// Shows the column sums over all elements, using the same income and expense formulas as
// calculaDirecta; e.g. income 1000 and expenses 400 give 600 on row 16 for "D1", while "D2" shows
// 600 on row 15 and 600 minus the sum of amount 21 on row 16.
void totalesDirecta(Qdx& q, ContextoElemento& e) {
    const std::vector<Num>& s = e.A_SUM;
    pantallaActividad(e.MAPARTADO)->campos.muestraSumas(q, s);
    const bool normal = e.MAPARTADO == "D1";
    const Num ingresos = importeDe(s, 1) + importeDe(s, 2) + importeDe(s, 3) + importeDe(s, 31);
    const Num gastos = sumaImportes(s, 5, 20);
    muestraImporte(q, 12, 27, ingresos);
    muestraImporte(q, filaGastos(e.MAPARTADO), 68, gastos);
    if (!normal) muestraImporte(q, 15, 56, ingresos - gastos);
    muestraImporte(q, 16, 68, ingresos - gastos - (normal ? Num(0) : importeDe(s, 21)));
}

// Any section other than "D1" gets the "D2" layout, since only "D1" is tested.
PantallaSeccion pantallaDirecta(const char* apartado) {
    PantallaSeccion p = pantallaSeccion(apartado, kImportesActividad);
    p.enlace = [](Qdx& q, ContextoElemento&) { cabeceraElemento(q); };
    p.campos = tablaDirecta(std::string_view(apartado) == "D1");
    p.grupos = {[](Qdx& q, ContextoElemento& e) {
        colaActividad(q, e);
        F_GET(q, 5, 43, e.texto(kClaveD), "9",
              ayuda(1, "Clave: [1]Mercantil /[2]Agr.Gan./[3]No merc./[4]Art.Dep./[5]O.Profes."),
              opcionTexto(e, kClaveD, "12345"));
        F_GET(q, 5, 45, e.texto(kEpigrafe), "###.##", ayuda(1, "Epígrafe I.A.E. para Mercantil y Profesional"));
        F_GET(q, 5, 52, e.texto(kCriterioD), "X", ayuda(1, kAyudaCriterio), criterio(e, kCriterioD));
    }};
    // Index 0 matches no specific step, so a full recalculation keeps amount 26 as it was typed.
    p.recalcula = [](Qdx& q, ContextoElemento& e) { F_EMPRD1(q, e, 0); };
    p.totales = totalesDirecta;
    return p;
}

// ---- "D4" -------------------------------------------------------------------

TablaImportes tablaModulos() {
    std::vector<CampoImporte> c = {
        {.k = 28, .fila = 6, .col = 6, .grupo = 2, .mascara = kMascaraSuma, .ayuda = ". Pagos Fraccionados"},
    };
    // The units and yields of the modules the epigraph has, queued by the
    // form itself (their number depends on the epigraph).
    for (int j = 1; j <= kModulosIAE; ++j) {
        // Unit j is index j and its yield is index 10 + j on the same row, e.g. j = 1 puts index 1
        // at column 27 and index 11 at column 36 of row 7.
        c.push_back({.k = j, .fila = j + 6, .col = 27, .grupo = 0, .mascara = kMascaraUnidades, .resumen = Resumen::Nada});
        c.push_back({.k = 10 + j, .fila = j + 6, .col = 36, .grupo = 0, .mascara = kMascaraModulo, .resumen = Resumen::Nada});
    }
    const std::vector<CampoImporte> resto = {
        {.k = 19, .fila = 15, .col = 35, .grupo = 4, .mascara = kMascaraSuma},
        {.k = 20, .fila = 16, .col = 35, .grupo = 4, .mascara = kMascaraSuma},
        {.k = 18, .fila = 18, .col = 6, .grupo = 5, .mascara = kMascaraIndice, .ayuda = ". Indice Especial", .resumen = Resumen::Nada},
        {.k = 8, .fila = 18, .col = 17, .grupo = 5, .mascara = kMascaraIndice, .ayuda = ". Indice Pequeña Dimensión", .resumen = Resumen::Nada},
        {.k = 9, .fila = 18, .col = 28, .grupo = 5, .mascara = kMascaraIndice, .ayuda = ". Indice Temporada", .resumen = Resumen::Nada},
        {.k = 10, .fila = 19, .col = 28, .grupo = 5, .mascara = kMascaraIndice,
         .ayuda = ". Indice Nueva Actividad, Válido : 1/0.80/0.90/0.60/0.70",
         .valida = [](Qdx&, ContextoElemento& e, int k) { return indiceNuevaActividadValido(e.importe(k)); },
         .resumen = Resumen::Nada},
        {.k = 22, .fila = 20, .col = 35, .grupo = 5, .mascara = kMascaraSuma},
        {.k = 21, .fila = 9, .col = 68, .grupo = 0},
        {.k = 31, .fila = 10, .col = 68, .grupo = 6},
        {.k = 23, .fila = 11, .col = 68, .grupo = 6},
        {.k = 27, .fila = 12, .col = 68, .grupo = 6},
        {.k = 25, .fila = 16, .col = 51, .grupo = 6},
        {.k = 26, .fila = 16, .col = 68, .grupo = 6},
        {.k = 24, .fila = 17, .col = 68, .grupo = 6},
        {.k = 30, .fila = 18, .col = 68, .grupo = 0},
        {.k = 29, .fila = 21, .col = 68, .grupo = 6},
    };
    // Appended after the module pairs, so the module fields keep their place at the head of the
    // table.
    c.insert(c.end(), resto.begin(), resto.end());
    // Every amount edit recalculates through F_EMPRS1 with the edited index.
    return TablaImportes(std::move(c), [](Qdx& q, ContextoElemento& e, int k) { return F_EMPRS1(q, e, k); });
}

// Looks the table up in the static "D4" screen, so it needs no copy of its own.
const TablaImportes& camposModulos() { return pantallaActividad("D4")->campos; }

void totalesModulos(Qdx& q, ContextoElemento& e) {
    const std::vector<Num>& s = e.A_SUM;
    camposModulos().muestraSumas(q, s);
    // Redraws the summed yield of each module row, then the total of yields 11 to 17 and that
    // total less amounts 19 and 20.
    for (int j = 1; j <= kModulosIAE; ++j) muestraImporte(q, j + 6, 34, importeDe(s, 10 + j));
    const Num total = sumaImportes(s, 11, 17);
    muestraImporte(q, 14, 35, total, kMascaraSuma);
    muestraImporte(q, 17, 35, total - importeDe(s, 19) - importeDe(s, 20), kMascaraSuma);
    muestraImporte(q, 8, 68, importeDe(s, 22));
    // Same formula as the net amount in calculaModulos before amounts 26 and 24 are taken off.
    muestraImporte(q, 13, 68, importeDe(s, 22) - importeDe(s, 21) - importeDe(s, 31) - importeDe(s, 23) + importeDe(s, 27));
}

// The epigraph of a module element: a blank one is refused while the
// element is not being deleted, since every saved epigraph must have its
// row in RENTABLA.
bool epigrafeModulos(Qdx& q, ContextoElemento& e) {
    // Accepts any non-blank epigraph, and a blank one only when the activity is blank as well;
    // e.g. activity filled and epigraph blank shows the warning and returns false.
    if (!epigrafeEnBlanco(e.texto(kEpigrafe)) || isBlank(e.texto(kActividad))) return true;
    avisoTecla(q, cp(kEpigrafeIncorrecto));
    return false;
}

PantallaSeccion pantallaModulos() {
    PantallaSeccion p = pantallaSeccion("D4", kImportesActividad);
    p.enlace = [](Qdx& q, ContextoElemento& e) {
        cabeceraElemento(q);
        // Keeps index 18 in the range (0, 1]; e.g. 1.5 or 0 both become 1, so the product in
        // calculaModulos is not scaled up or zeroed.
        if (e.importe(18) > Num(1) || e.importe(18) <= Num(0)) e.importe(18) = 1;
    };
    p.campos = tablaModulos();
    p.grupos = {
        [](Qdx& q, ContextoElemento& e) {
            colaActividad(q, e);
            F_GET(q, 5, 43, e.texto(kEpigrafe), "###.##", ayuda(1, "Epígrafe I.A.E. (---. Mejillón en batea)"),
                  [&e](Qdx& qq) { return epigrafeModulos(qq, e); });
            F_GET(q, 5, 50, e.texto(kCriterioS), "X", ayuda(1, kAyudaCriterio), criterio(e, kCriterioS));
        },
        [](Qdx& q, ContextoElemento& e) {
            // F_EMPRS returns true only when the epigraph was found in RENTABLA; the later groups
            // then run as usual.
            if (F_EMPRS(q, e)) return;
            // Not in the table: no amount is asked.  A blank epigraph of an
            // element being deleted (or only shown) goes on to the
            // confirmation; any other is reported and nothing is saved.
            e.sinMasGrupos = true;
            // Puts back the screen saved in MPANTAENTR, wiping the module rows drawn for an
            // earlier epigraph.
            q.con.screen.restore(e.MPANTAENTR);
            const bool soloConfirma = epigrafeEnBlanco(e.texto(kEpigrafe)) && (e.MELIMINA != "-" || modoConsulta(q));
            if (soloConfirma || e.esc) return;
            aviso(q);
            avisoTecla(q, cp(kEpigrafeIncorrecto));
            // Setting esc stops the element from being saved, after the warning has been
            // acknowledged.
            e.esc = true;
        },
        [](Qdx& q, ContextoElemento& e) {
            const TablaImportes& t = camposModulos();
            const EstadoActividad& st = estadoActividad(e);
            // The module count of the found epigraph, or 0 without one, so only modules that exist
            // have their unit and yield fields queued.
            const int m = st.epigrafe ? static_cast<int>(st.epigrafe->modulos.size()) : 0;
            for (int j = 1; j <= m; ++j) {
                t.colaCampo(q, e, j);
                t.colaCampo(q, e, 10 + j);
            }
        },
    };
    p.recalcula = [](Qdx& q, ContextoElemento& e) { F_EMPRS1(q, e, 0); };
    p.totales = totalesModulos;
    return p;
}

// ---- "D5" -------------------------------------------------------------------

TablaImportes tablaAgraria() {
    std::vector<CampoImporte> c = {
        {.k = 27, .fila = 6, .col = 6, .grupo = 2, .ayuda = ". Retenciones"},
        {.k = 28, .fila = 6, .col = 23, .grupo = 2, .ayuda = ". Pagos Fracc"},
    };
    // The income of group k is index k on row k + 7; calculaAgrario multiplies it by coefficient
    // k.
    for (int k = 1; k <= kGruposAgrarios; ++k)
        c.push_back({.k = k, .fila = k + 7, .col = 15, .grupo = 3, .mascara = kMascaraSuma, .ayuda = ". Ingresos",
                     .resumen = Resumen::Nada});
    const std::vector<CampoImporte> resto = {
        {.k = 18, .fila = 21, .col = 30, .grupo = 4, .resumen = Resumen::Nada},
        {.k = 24, .fila = 8, .col = 68, .grupo = 5},
        {.k = 19, .fila = 9, .col = 68, .grupo = 5},
        {.k = 20, .fila = 13, .col = 68, .grupo = 7},
        {.k = 17, .fila = 14, .col = 68, .grupo = 0},
        {.k = 23, .fila = 15, .col = 63, .grupo = 7, .mascara = "99", .ayuda = ". Reducción Ley 19/95. Válido : 0 ó 25",
         .valida = [](Qdx&, ContextoElemento& e, int k) { return e.importe(k) == Num(0) || e.importe(k) == Num(25); },
         .resumen = Resumen::Nada},
        {.k = 29, .fila = 15, .col = 68, .grupo = 7},
        {.k = 22, .fila = 16, .col = 68, .grupo = 7},
        {.k = 25, .fila = 19, .col = 48, .grupo = 7, .resumen = Resumen::Nada},
        {.k = 26, .fila = 19, .col = 68, .grupo = 7},
        {.k = 16, .fila = 20, .col = 68, .grupo = 7},
        {.k = 30, .fila = 21, .col = 68, .grupo = 0},
    };
    c.insert(c.end(), resto.begin(), resto.end());
    // Every amount edit recalculates through F_EMPRD51 with the edited index, with indice false.
    return TablaImportes(std::move(c), [](Qdx& q, ContextoElemento& e, int k) { return F_EMPRD51(q, e, k); });
}

void totalesAgrario(Qdx& q, ContextoElemento& e) {
    const std::vector<Num>& s = e.A_SUM;
    pantallaActividad("D5")->campos.muestraSumas(q, s);
    // Shows each group's summed income, then the income total on rows 21 and 6 and the summed
    // amount 18 on rows 21 and 6.
    for (int k = 1; k <= kGruposAgrarios; ++k) muestraImporte(q, k + 7, 14, importeDe(s, k), kMascaraSuma);
    const Num ingresos = sumaImportes(s, 1, kGruposAgrarios);
    muestraImporte(q, 21, 13, ingresos);
    muestraImporte(q, 6, 53, ingresos);
    muestraImporte(q, 21, 30, importeDe(s, 18), kMascaraSuma);
    muestraImporte(q, 6, 69, importeDe(s, 18), kMascaraSuma);
    // Same formula as rendimientoNeto in calculaAgrario.
    muestraImporte(q, 10, 68, importeDe(s, 18) - importeDe(s, 21) - importeDe(s, 24) - importeDe(s, 19));
    // Adds amounts 30, 26 and 16 back together, which gives the amount after reduction for any
    // element whose net was not cut to zero.
    muestraImporte(q, 17, 68, importeDe(s, 30) + importeDe(s, 26) + importeDe(s, 16));
    muestraImporte(q, 19, 47, importeDe(s, 25));
}

Num productoIndices(const ContextoElemento& e) {
    // Multiplies the index values stored in the sub-fields listed by indicesAgrarios; e.g. 0.90
    // and 0.75 with the rest at 1 give 0.675. at() throws when the element has fewer text
    // sub-fields.
    Num p = 1;
    for (const IndiceAgrario& i : indicesAgrarios())
        p *= valorIndice(e.A_TEXTOELE.at(static_cast<std::size_t>(i.subcampo - 1)));
    return p;
}

// The class digit and the modified coefficient are edited in the first
// characters of wider sub-fields; the rest of each is kept.
PantallaSeccion pantallaAgraria() {
    PantallaSeccion p = pantallaSeccion("D5", kImportesActividad);
    p.enlace = [](Qdx& q, ContextoElemento& e) {
        cabeceraElemento(q);
        // An amount 23 other than 0 or 25 is reset to 0 before editing, matching the check on its
        // field.
        if (e.importe(23) != Num(0) && e.importe(23) != Num(25)) e.importe(23) = 0;
    };
    p.campos = tablaAgraria();
    p.grupos = {
        [](Qdx& q, ContextoElemento& e) {
            colaActividad(q, e);
            F_GET(q, 5, 45, e.texto(kCriterio5), "X", ayuda(1, kAyudaCriterio), criterio(e, kCriterio5));
            F_GET(q, 5, 47, e.texto(kClase), "9", ayuda(1, "Clase Actividad : 1/2/3/4/5/6/7/8/9"),
                  opcionTexto(e, kClase, "123456789"));
            F_GET(q, 5, 50, e.texto(kTransforma), "X", ayuda(1, "[+] Transformación productos"),
                  criterio(e, kTransforma));
            F_GRUPO(q, e);
            // When transformation is marked, the reduction and modified coefficient are not asked.
            if (!isBlank(e.texto(kTransforma))) return;
            F_GET(q, 5, 52, e.texto(kReduccion), "X",
                  ayuda(1, "[+] Reducción de coeficientes por causas extraordinarias"), criterio(e, kReduccion));
            F_GRUPO(q, e);
            // The modified coefficient is asked only when the reduction flag is '+'.
            if (e.texto(kReduccion)[0] != '+') return;
            F_GET(q, 5, 54, e.texto(kModificado), kMascaraIndice, ayuda(1, "Coeficiente modificado"));
        },
        [](Qdx& q, ContextoElemento& e) { F_EMPRD5(q, e); },
        {},
        {},
        {},
        [](Qdx& q, ContextoElemento& e) {
            // Each index is edited on row 12 in its own column; the check parses the text, accepts
            // it only from the entry's list, writes it back in textoIndice form so productoIndices
            // reads it, and recalculates with the sub-field number as c and indice true.
            for (const IndiceAgrario& i : indicesAgrarios()) {
                const int t = i.subcampo;
                F_GET(q, 12, i.columna, e.texto(t), kMascaraIndice, ayuda(1, i.ayuda), [&e, t](Qdx& qq) {
                    const Num x = Num::val(trim(e.texto(t)));
                    if (!indiceAgrarioValido(t, x)) return false;
                    e.texto(t) = textoIndice(x);
                    return F_EMPRD51(qq, e, t, true);
                });
            }
        },
    };
    p.recalcula = [](Qdx& q, ContextoElemento& e) { F_EMPRD51(q, e, 0); };
    p.totales = totalesAgrario;
    return p;
}

}  // namespace

// ---- Direct estimation --------------------------------------------------------

CalculoDirecta calculaDirecta(std::vector<Num>& a, std::string_view apartado, char clave, char marca, int dejado) {
    // Income is amounts 1, 2, 3 and 31 and expenses are 5 to 20. For "D2" a positive net loses
    // amount 21, which is 10 % of the net when the key is '2' and the mark '+', and 5 % otherwise;
    // e.g. income 10000 and expenses 4000 with key '1' give 300, and 5700 before reductions. The
    // total of amounts 24, 29 and 23 is then taken off a positive net down to zero, and the result
    // goes to 30.
    CalculoDirecta r;
    r.ingresos = importeDe(a, 1) + importeDe(a, 2) + importeDe(a, 3) + importeDe(a, 31);
    r.gastos = sumaImportes(a, 5, 20);
    Num neto = r.ingresos - r.gastos;
    r.diferencia = neto;
    if (apartado == "D2") {
        if (neto > Num(0)) {
            r.tasa = clave == '2' && marca == '+' ? 10 : 5;
            importeEn(a, 21) = porcentaje(neto, r.tasa);
        } else {
            importeEn(a, 21) = 0;
        }
        // A positive amount 24 cancels amount 21, even after it has been computed above.
        if (importeDe(a, 24) > Num(0)) importeEn(a, 21) = 0;
        neto -= importeDe(a, 21);
    }
    r.antesReducciones = neto;
    // Amount 26 is recomputed as 40 % of 25 only when 25 was the field edited; otherwise its typed
    // value is used.
    if (dejado == 25) importeEn(a, 26) = porcentaje(importeDe(a, 25), 40);
    neto -= importeDe(a, 26);
    const Num reducciones = importeDe(a, 24) + importeDe(a, 29) + importeDe(a, 23);
    if (neto > Num(0) && (importeDe(a, 24) > Num(0) || importeDe(a, 29) > Num(0) || importeDe(a, 23) > Num(0)))
        neto = neto > reducciones ? neto - reducciones : Num(0);
    importeEn(a, 30) = neto;
    return r;
}

bool F_EMPRD1(Qdx& q, ContextoElemento& e, int dejado) {
    unbindKey(q, '+');
    // Both screens call this, but only "D1" and "D2" elements are computed.
    if (e.MAPARTADO != "D1" && e.MAPARTADO != "D2") return true;
    const CalculoDirecta r =
        calculaDirecta(e.A_ELEMENTO, e.MAPARTADO, e.texto(kClaveD)[0], e.texto(kMarcaD)[0], dejado);
    muestraImporte(q, 12, 27, r.ingresos);
    muestraImporte(q, filaGastos(e.MAPARTADO), 68, r.gastos);
    if (e.MAPARTADO == "D2") {
        muestraImporte(q, 15, 56, r.diferencia);
        // tasa stays 0 when the net is not positive, and then no rate text is written.
        if (r.tasa) q.con.screen.write(15, 40, r.tasa == 10 ? "10" : " 5");
        muestraImporte(q, 15, 68, e.importe(21));
    }
    muestraImporte(q, 16, 68, r.antesReducciones);
    if (dejado == 25) muestraImporte(q, 17, 68, e.importe(26));
    muestraImporte(q, 21, 68, e.importe(30));
    return true;
}

// ---- Modules --------------------------------------------------------------------

bool indiceNuevaActividadValido(const Num& x) {
    // Values are matched exactly, so e.g. 0.85 is rejected.
    for (const Num& ok : {Num(1), Num::ratio(80, 100), Num::ratio(90, 100), Num::ratio(60, 100), Num::ratio(70, 100)})
        if (x == ok) return true;
    return false;
}

// Resets indices 18, 8, 9 and 10 to 1 when they are out of range, zero or not allowed, so the
// product in calculaModulos is never zeroed by an empty index.
void corrigeIndicesModulos(std::vector<Num>& a) {
    if (importeDe(a, 18) > Num(1) || importeDe(a, 18) <= Num(0)) importeEn(a, 18) = 1;
    if (importeDe(a, 8).isZero()) importeEn(a, 8) = 1;
    if (importeDe(a, 9).isZero()) importeEn(a, 9) = 1;
    if (!indiceNuevaActividadValido(importeDe(a, 10))) importeEn(a, 10) = 1;
}

CalculoModulos calculaModulos(std::vector<Num>& a, const std::vector<Num>& rendimientos, const Num& exceso,
                              int c) {
    CalculoModulos r;
    // Amount 30 is the result, so editing it recalculates nothing.
    if (c == 30) return r;
    if (c < 21) {
        // When c is a module unit with a known yield, its yield amount c + 10 is the unit count
        // times the module's rendimiento, e.g. 2 units at 1500 give 3000.
        if (c >= 1 && c <= kModulosIAE && static_cast<std::size_t>(c) <= rendimientos.size())
            importeEn(a, c + 10) = round2(importeDe(a, c) * rendimientos[static_cast<std::size_t>(c - 1)]);
        r.suma = sumaImportes(a, 11, 17);
        r.sumaNeta = r.suma - importeDe(a, 19) - importeDe(a, 20);
        if (c > 0) {
            r.indicesAplicados = true;
            // With c 0 the sums are shown again but amount 22 is not rebuilt.
            Num y = round2(r.sumaNeta * importeDe(a, 18) * importeDe(a, 8) * importeDe(a, 9));
            // A result above the epigraph's exceso gets 30 % of the excess added, only when index
            // 8 is 1; e.g. 10000 over 8000 becomes 10600.
            if (y > exceso && importeDe(a, 8) == Num(1)) {
                r.exceso = true;
                y += porcentaje(y - exceso, 30);
            }
            // When index 9 and index 10 both differ from 1, index 10 is forced back to 1, so at
            // most one of them scales the result; nuevaForzada makes F_EMPRS1 redraw it.
            if (importeDe(a, 9) != Num(1) && importeDe(a, 10) != Num(1)) {
                importeEn(a, 10) = 1;
                r.nuevaForzada = true;
            }
            importeEn(a, 22) = round2(y * importeDe(a, 10));
        }
    }
    // Amount 21 is 5 % of a positive amount 22 and zero otherwise, e.g. 10600 gives 530; editing
    // 23 or a later index leaves it as typed.
    if (c < 23) importeEn(a, 21) = importeDe(a, 22) > Num(0) ? porcentaje(importeDe(a, 22), 5) : Num(0);
    Num neto = importeDe(a, 22) - importeDe(a, 21) - importeDe(a, 31) - importeDe(a, 23) + importeDe(a, 27);
    if (c == 25) importeEn(a, 26) = porcentaje(importeDe(a, 25), 40);
    neto -= importeDe(a, 26);
    // Amount 24 is taken off a positive net but never turns it negative.
    if (neto > Num(0)) neto = neto > importeDe(a, 24) ? neto - importeDe(a, 24) : Num(0);
    importeEn(a, 30) = neto;
    return r;
}

bool F_EMPRS(Qdx& q, ContextoElemento& e) {
    EstadoActividad& st = estadoActividad(e);
    // Each call replaces the stored epigraph, so a failed lookup also clears the module list that
    // F_EMPRS1 uses.
    st.epigrafe = buscaEpigrafe(q.db.area(kAreaRentabla), e.texto(kEpigrafe));
    if (!st.epigrafe) return false;
    Screen& s = q.con.screen;
    int fila = 7;
    // Draws each module's name, yield and an "x" from row 7 down.
    for (const ModuloIAE& m : st.epigrafe->modulos) {
        s.write(fila, 1, m.nombre);
        muestraImporte(q, fila, 17, m.rendimiento, kMascaraModulo);
        s.write(fila, 26, "x");
        ++fila;
    }
    // Clears rows left over from an epigraph that had more modules.
    if (fila <= 13) s.clear(fila, 1, 13, 44);
    muestraImporte(q, 19, 6, st.epigrafe->exceso, kMascaraModulo);
    // Units and yields of modules the epigraph lacks are zeroed so they add nothing to the sum of
    // 11 to 17.
    for (int j = static_cast<int>(st.epigrafe->modulos.size()) + 1; j <= kModulosIAE; ++j) {
        e.importe(j) = 0;
        e.importe(10 + j) = 0;
    }
    // Indices are corrected before the full recalculation so that every product term is valid.
    corrigeIndicesModulos(e.A_ELEMENTO);
    F_EMPRS1(q, e, 0);
    return true;
}

bool F_EMPRS1(Qdx& q, ContextoElemento& e, int c) {
    unbindKey(q, '+');
    unbindKey(q, '.');
    if (c == 30) return true;
    std::vector<Num> rend;
    Num exceso = 0;
    // Without a found epigraph the yield list is empty and exceso is 0, so no module yield is
    // rebuilt.
    if (const auto& ep = estadoActividad(e).epigrafe) {
        for (const ModuloIAE& m : ep->modulos) rend.push_back(m.rendimiento);
        exceso = ep->exceso;
    }
    const CalculoModulos r = calculaModulos(e.A_ELEMENTO, rend, exceso, c);
    const TablaImportes& t = camposModulos();
    Screen& s = q.con.screen;
    if (c < 21) {
        if (c >= 1 && c <= kModulosIAE) t.muestra(q, e, c + 10);
        muestraImporte(q, 14, 35, r.suma, kMascaraSuma);
        muestraImporte(q, 17, 35, r.sumaNeta, kMascaraSuma);
        if (c > 0) {
            // Shows 1.30 when the excess surcharge was applied, and blanks the cell otherwise.
            s.write(19, 17, r.exceso ? "1.30" : "    ");
            if (r.nuevaForzada) t.muestra(q, e, 10);
            t.muestra(q, e, 22);
        }
    }
    if (c < 23) {
        muestraImporte(q, 8, 68, e.importe(22));
        t.muestra(q, e, 21);
    }
    muestraImporte(q, 13, 68, e.importe(22) - e.importe(21) - e.importe(31) - e.importe(23) + e.importe(27));
    if (c == 25) t.muestra(q, e, 26);
    t.muestra(q, e, 30);
    return true;
}

// ---- Agrarian modules -----------------------------------------------------------

const std::vector<IndiceAgrario>& indicesAgrarios() {
    // Each entry gives the text sub-field, the screen column on row 12, the help line and the
    // texts accepted for the index.
    static const std::vector<IndiceAgrario> k = {
        {5, 45, "Medios Ajenos. Válido : 1/0.75", {"1.00", "0.75"}},
        {6, 50, "Personal Asalariado. Válido : 1/0.90/0.85/0.80/0.75", {"1.00", "0.90", "0.85", "0.80", "0.75"}},
        {7, 55, "Tierras arrendadas. Válido : 1/0.90", {"1.00", "0.90"}},
        {8, 60, "Piensos Adquiridos más 50%. Válido : 1/0.95/0.75", {"1.00", "0.95", "0.75"}},
        {12, 65, "Agri.Ecológica/Regadio Eléctric. Válido : 1/0.95/0.80", {"1.00", "0.95", "0.80"}},
        {9, 70, "Rend.Minorado<=9.447,91. Válido : 1/0.90", {"1.00", "0.90"}},
        {13, 75, "Determ.Activ.Forestales. Válido : 1/0.80", {"1.00", "0.80"}},
    };
    return k;
}

bool indiceAgrarioValido(int subcampo, const Num& x) {
    for (const IndiceAgrario& i : indicesAgrarios()) {
        if (i.subcampo != subcampo) continue;
        // Compares numerically, so "1" matches "1.00"; a sub-field not in the table is never
        // valid.
        return std::any_of(i.validos.begin(), i.validos.end(), [&x](const char* ok) { return Num::val(ok) == x; });
    }
    return false;
}

CalculoAgrario calculaAgrario(std::vector<Num>& a, const std::vector<Num>& coef, const Num& indices, int c,
                              bool indice) {
    // The per-group products use missing coefficients as zero; their sum is the yield and the
    // plain incomes add up to ingresos.
    CalculoAgrario r;
    Num rendimiento = 0;
    for (int k = 1; k <= kGruposAgrarios; ++k) {
        const Num ck = static_cast<std::size_t>(k) <= coef.size() ? coef[static_cast<std::size_t>(k - 1)] : Num(0);
        r.productos.push_back(round2(importeDe(a, k) * ck));
        rendimiento += r.productos.back();
        r.ingresos += importeDe(a, k);
    }
    auto cincoPorCiento = [&a] { importeEn(a, 17) = importeDe(a, 20) > Num(0) ? porcentaje(importeDe(a, 20), 5) : Num(0); };
    // With c 0 only amount 17 is rebuilt from 20, so a typed amount 20 survives a full
    // recalculation.
    if (c == 0) cincoPorCiento();
    // An income edit rewrites amount 18; index edits pass their sub-field number as c, and indice
    // keeps them from overwriting 18.
    if (!indice && c >= 1 && c <= kGruposAgrarios) importeEn(a, 18) = rendimiento;
    r.rendimientoNeto = importeDe(a, 18) - importeDe(a, 21) - importeDe(a, 24) - importeDe(a, 19);
    // Editing an income, an index or amounts 21 or 24 rebuilds amount 20 from the net yield times
    // the indices, e.g. 20000 times 0.9 gives 18000 and amount 17 becomes 900.
    if ((c < 20 || c == 21 || c == 24) && c > 0) {
        importeEn(a, 20) = round2(r.rendimientoNeto * indices);
        cincoPorCiento();
    }
    // The yield typed over: its 5 % follows it.
    if (c == 20) cincoPorCiento();
    Num resto = importeDe(a, 20) - importeDe(a, 17);
    // Amount 29 is amount 23 as a percentage of 20 less 17, e.g. 25 % of 17100 is 4275; editing
    // 22, 25 or later keeps 29 as typed.
    if (c >= 1 && c <= 24 && c != 22) importeEn(a, 29) = porcentaje(resto, importeDe(a, 23));
    resto -= importeDe(a, 29) + importeDe(a, 22);
    r.trasReduccion = resto;
    if (c == 25) importeEn(a, 26) = porcentaje(importeDe(a, 25), 40);
    Num neto = resto - importeDe(a, 26);
    // Amount 16 is taken off a positive net but never turns it negative.
    if (neto > Num(0)) neto = neto > importeDe(a, 16) ? neto - importeDe(a, 16) : Num(0);
    importeEn(a, 30) = neto;
    return r;
}

bool F_EMPRD5(Qdx& q, ContextoElemento& e) {
    EstadoActividad& st = estadoActividad(e);
    const bool transforma = e.texto(kTransforma)[0] == '+';
    // Builds a blank text of the element's length carrying only the transformation flag, reduction
    // flag and modified coefficient at the positions that coeficientesElemento reads.
    std::string texto(kLargoTexto, ' ');
    texto[32] = transforma ? '+' : ' ';
    texto[33] = e.texto(kReduccion)[0];
    texto.replace(54, 5, padRight(e.texto(kModificado), 5));
    st.coeficientes = coeficientesElemento(q.db.area(kAreaRentabla), texto);
    for (int k = 1; k <= kGruposAgrarios; ++k)
        muestraImporte(q, k + 7, 26, st.coeficientes[static_cast<std::size_t>(k - 1)], kMascaraIndice);
    for (const IndiceAgrario& i : indicesAgrarios()) {
        std::string& t = e.texto(i.subcampo);
        // Index sub-fields holding zero or blank become 1, so productoIndices does not turn the
        // yield to zero.
        if (Num::val(trim(t)).isZero()) t = textoIndice(1);
    }
    q.con.screen.write(14, 64, "5");
    // Recalculates only for an element that is being edited, not shown read-only or being deleted.
    if (!modoConsulta(q) && e.MELIMINA == "-") F_EMPRD51(q, e, 0);
    return true;
}

bool F_EMPRD51(Qdx& q, ContextoElemento& e, int c, bool indice) {
    unbindKey(q, '+');
    // Runs the calculation with the coefficients F_EMPRD5 loaded and the current product of the
    // indices.
    const CalculoAgrario r = calculaAgrario(e.A_ELEMENTO, estadoActividad(e).coeficientes, productoIndices(e), c, indice);
    const TablaImportes& t = pantallaActividad("D5")->campos;
    auto totalIngresos = [&] {
        muestraImporte(q, 21, 15, r.ingresos, kMascaraSuma);
        muestraImporte(q, 6, 53, r.ingresos);
    };
    // A full recalculation redraws every group product, the income totals and amount 17.
    if (c == 0) {
        for (int k = 1; k <= kGruposAgrarios; ++k)
            muestraImporte(q, k + 7, 30, r.productos[static_cast<std::size_t>(k - 1)], kMascaraSuma);
        totalIngresos();
        t.muestra(q, e, 17);
    }
    if (!indice && c >= 1 && c <= kGruposAgrarios) {
        muestraImporte(q, c + 7, 30, r.productos[static_cast<std::size_t>(c - 1)], kMascaraSuma);
        totalIngresos();
        t.muestra(q, e, 18);
    }
    // The same edits that rebuild amount 20 in calculaAgrario redraw it and amount 17 here.
    if (c < 20 || c == 21 || c == 24) {
        muestraImporte(q, 6, 68, e.importe(18));
        muestraImporte(q, 10, 68, r.rendimientoNeto);
        if (c > 0) {
            t.muestra(q, e, 20);
            t.muestra(q, e, 17);
        }
    }
    if (c == 20) t.muestra(q, e, 17);
    if (c >= 1 && c <= 24 && c != 22) t.muestra(q, e, 29);
    muestraImporte(q, 17, 68, r.trasReduccion);
    if (c == 25) t.muestra(q, e, 26);
    t.muestra(q, e, 30);
    return true;
}

// ---- The screen routine ----------------------------------------------------------

const PantallaSeccion* pantallaActividad(std::string_view apartado) {
    // Built once on the first call; the address of each screen stays valid for the program's
    // lifetime.
    static const PantallaSeccion d1 = pantallaDirecta("D1"), d2 = pantallaDirecta("D2"), d4 = pantallaModulos(),
                                 d5 = pantallaAgraria();
    if (apartado == "D1") return &d1;
    if (apartado == "D2") return &d2;
    if (apartado == "D4") return &d4;
    if (apartado == "D5") return &d5;
    return nullptr;
}

void DATOSD(Qdx& q, ContextoElemento& e) {
    const PantallaSeccion* p = pantallaActividad(e.MAPARTADO);
    // Sections without an activity screen return without changing the context.
    if (!p) return;
    // Replaces any earlier state, so the epigraph and coefficients of a previous element are never
    // reused.
    EstadoActividad& st = e.estadoPantalla.emplace<EstadoActividad>();
    st.coeficientes.assign(kCoeficientesAgrarios, Num(0));
    e.importa = [](Qdx& qq, ContextoElemento& ee) { return F_IMPORTAR(qq, ee); };
    pasoPantalla(q, e, *p);
}

// Makes DATOSD reachable under the name "DATOSD" in the routine table.
void registraActividades(RutinasPantalla& rutinas) { rutinas["DATOSD"] = DATOSD; }

}  // namespace qdx
