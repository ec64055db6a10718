/*
 * Builds the capital-gains entry screens F2 to F5 and recomputes their derived amounts while the
 * user edits. DATOSH, registered under the name DATOSH, looks up the section's PantallaSeccion,
 * resets the EstadoGanancias that holds F3's working dates, and hands control to pasoPantalla.
 * Amount validations and the F3 type and date prompts call F_INCRE. F_INCRE runs calculaIncre on
 * the element's amount vector and then redisplays the amounts that changed. calculaIncre chains
 * the updated acquisition value, the gain or loss, the share before 20-01-2006, its abatement and
 * the net gain, using the coefficient, holding-period and abatement helpers.
 */
#include "entry/ganancias.h"

#include <algorithm>
#include <tuple>

#include "entry/ayudas_seccion.h"
#include "platform/cp850.h"
#include "platform/text.h"
#include "kit/fields.h"
#include "kit/windows.h"

namespace qdx {

namespace {

// Text sub-fields: description, asset type, deferred-payment flag.
constexpr int kDescripcionF = 1, kTipoF = 2, kAplazada = 3;
// Column of the amount fields, used both for blanking rows and for writing the F3 difference at
// row 14.
constexpr int kColImporteF = 67;

// Dates are kept as day offsets from the first day of the tax year.
Date baseFechas() { return Date::fromYmd(2014, 1, 1); }
// The last day whose share of a gain counts as generated before 20-01-2006.
Date corte2006() { return Date::fromYmd(2006, 1, 19); }

// Day and month, to compare two dates within a year; 29 February sits
// between 28 February and 1 March whatever the year.
std::tuple<int, int> diaMes(const Date& d) { return {d.month(), d.day()}; }

// Update coefficients by year of acquisition: type 3 and type 1; null
// where the value is not updated.  Row 1983 stands for every earlier year.
struct FilaCoeficiente {
    int anio;
    const char* tipo3;
    const char* tipo1;
};
// Rows are in ascending year order, and coeficienteActualizacion matches the row by exact year. An
// acquisition year after 2014 finds no row, so it gets no coefficient.
constexpr FilaCoeficiente kCoeficientes[] = {
    {1983, "1.3299", "2.3130"}, {1984, "1.3299", "2.1003"}, {1985, "1.3299", "1.9397"},
    {1986, "1.3299", "1.8261"}, {1987, "1.3299", "1.7396"}, {1988, "1.3299", "1.6619"},
    {1989, "1.3299", "1.5894"}, {1990, "1.3299", "1.5272"}, {1991, "1.3299", "1.4750"},
    {1992, "1.3299", "1.4423"}, {1993, "1.3299", "1.4235"}, {1994, "1.3299", "1.3978"},
    {1995, "1.4050", "1.3418"}, {1996, "1.3569", "1.2780"}, {1997, "1.3299", "1.2495"},
    {1998, "1.3041", "1.2333"}, {1999, "1.2807", "1.2247"}, {2000, "1.2560", "1.2186"},
    {2001, "1.2314", "1.1934"}, {2002, "1.2072", "1.1790"}, {2003, "1.1836", "1.1591"},
    {2004, "1.1604", "1.1480"}, {2005, "1.1376", "1.1328"}, {2006, "1.1152", "1.1105"},
    {2007, "1.0934", "1.0867"}, {2008, "1.0720", "1.0530"}, {2009, "1.0510", "1.0303"},
    {2010, "1.0406", "1.0181"}, {2011, "1.0303", "1.0181"}, {2012, "1.0201", "1.0080"},
    {2013, "1.0100", "1.0000"}, {2014, nullptr, "1.0000"},
};
// Type 3 bought on the last day of 1994 takes the next year's coefficient.
constexpr const char* kTipo3FinDe1994 = "1.4050";

// Abatement of the part before 20-01-2006: per cent a year up to a number
// of years, the whole part above it.
struct Abatimiento {
    const char* tipos;
    const char* porAnio;
    int hasta;
};
// Example for type 3: a part of 1000.00 held 5 years before 1994 loses 1000.00 × 11.11 × 5 / 100 =
// 555.50. Held 9 years, it loses the whole 1000.00.
constexpr Abatimiento kAbatimientos[] = {{"578", "14.28", 6}, {"06", "25.00", 3}, {"34", "11.11", 8}};

// What the screen keeps while a capital gain is shown.
struct EstadoGanancias {
    Date adquisicion, transmision;  // working dates of the element shown
};
// The state lives in e.estadoPantalla, which DATOSH emplaces before every pass. The dates
// therefore start empty until the F3 link hook fills them.
EstadoGanancias& estadoGanancias(ContextoElemento& e) { return estadoPantalla<EstadoGanancias>(e); }

// The first character of the type sub-field, '0' to '8', gives 0 to 8. Anything else gives -1,
// which F_VARIBIEN refuses and which matches no abatement row.
int tipoDe(const ContextoElemento& e) {
    const char t = e.A_TEXTOELE.at(kTipoF - 1)[0];
    return t >= '0' && t <= '8' ? t - '0' : -1;
}

void limpiaImportes(Qdx& q, int desde, int hasta) { q.con.screen.clear(desde, kColImporteF, hasta, 78); }

// ---- Tables of the four screens ---------------------------------------------

PasoImporte recalculoIncre() {
    // Each amount field of F2 and F3 whose table entry does not turn recalculation off passes its
    // own index k. This lets calculaIncre tell which amount the user typed and leave that one as
    // entered.
    return [](Qdx& q, ContextoElemento& e, int k) { return F_INCRE(q, e, OrigenIncre::Importe, k); };
}

TablaImportes tablaF2() {
    std::vector<CampoImporte> c = {
        {.k = 11, .fila = 7, .col = 39}, {.k = 12, .fila = 7, .col = 67}, {.k = 13, .fila = 8, .col = 27},
        {.k = 14, .fila = 8, .col = 39}, {.k = 10, .fila = 8, .col = 51}, {.k = 16, .fila = 9, .col = 67},
        {.k = 18, .fila = 12, .col = 39, .grupo = 2}, {.k = 19, .fila = 12, .col = 67, .grupo = 2},
        {.k = 20, .fila = 13, .col = 27, .grupo = 2}, {.k = 21, .fila = 13, .col = 39, .grupo = 2},
        {.k = 22, .fila = 13, .col = 51, .grupo = 2},
        {.k = 15, .fila = 8, .col = 67, .grupo = 0}, {.k = 24, .fila = 10, .col = 67, .grupo = 0},
        {.k = 23, .fila = 13, .col = 67, .grupo = 0},
    };
    // Amounts 6 to 9 go on rows 17 to 20, and amount 17 goes on row 21.
    for (int k = 6; k <= 9; ++k) c.push_back({.k = k, .fila = k + 11, .col = 67, .grupo = 3, .recalcula = false});
    c.push_back({.k = 17, .fila = 21, .col = 67, .grupo = 3, .recalcula = false});
    return TablaImportes(std::move(c), recalculoIncre());
}

TablaImportes tablaF3() {
    return TablaImportes(
        {
            {.k = 19, .fila = 8, .col = 75, .mascara = "999", .resumen = Resumen::Nada},
            {.k = 28, .fila = 9, .col = 36, .ayuda = ". Valor I. Patrimonio/05 Ac.Cotizadas y Fondos Inversión",
             .resumen = Resumen::Nada},
            {.k = 1, .fila = 9, .col = 67},
            {.k = 2, .fila = 10, .col = 36},
            {.k = 3, .fila = 10, .col = 67},
            {.k = 4, .fila = 11, .col = 67, .grupo = 0},
            {.k = 5, .fila = 12, .col = 67, .grupo = 0},
            {.k = 6, .fila = 13, .col = 67, .grupo = 0},
            {.k = 7, .fila = 14, .col = 36, .grupo = 0, .resumen = Resumen::Nada},
            {.k = 8, .fila = 15, .col = 67, .grupo = 0},
            {.k = 9, .fila = 16, .col = 67, .grupo = 0},
            {.k = 10, .fila = 17, .col = 67, .grupo = 0},
            {.k = 23, .fila = 18, .col = 67, .grupo = 0},
            {.k = 11, .fila = 19, .col = 67, .grupo = 0},
            {.k = 13, .fila = 20, .col = 67, .grupo = 0},
        },
        recalculoIncre());
}

TablaImportes tablaF4() {
    std::vector<CampoImporte> c;
    // F4 and F5 are plain lists. None of their amounts triggers F_INCRE, so only the running
    // totals change.
    for (int k = 2; k <= 7; ++k) c.push_back({.k = k, .fila = k + 6, .col = 67, .recalcula = false});
    for (int k = 11; k <= 17; ++k) c.push_back({.k = k, .fila = k + 4, .col = 67, .grupo = 2, .recalcula = false});
    return TablaImportes(std::move(c));
}

TablaImportes tablaF5() {
    std::vector<CampoImporte> c;
    for (int k = 1; k <= 5; ++k) c.push_back({.k = k, .fila = k + 7, .col = 67, .recalcula = false});
    return TablaImportes(std::move(c));
}

void colaDescripcion(Qdx& q, ContextoElemento& e) {
    // The description is read through F_ELIMINA, so a blank description removes the element.
    F_GET(q, 5, 18, e.texto(kDescripcionF), std::string(20, '!'),
          ayuda(1, "En blanco anula. Si inmueble : Referencia Catastral/ Resto : Descripción"),
          [&e](Qdx& qq) { return F_ELIMINA(qq, e); });
}

// ---- "F3": the asset type and its windows --------------------------------------

const char* const kSituaciones[] = {"EN ESPAÑA", "P.VAS/NAV", "SIN REFER", "EN EXTRAN"};

// Hook that runs before the type field is read. It sets the when-message and opens the type
// window, and F_VARIBIEN closes that window once a valid type is accepted.
bool abreTipos(Qdx& q) {
    F_WHEN(q, 1, cp("Válido [0]/[1]/[2]/[3]/[4]/[5]/[6]/[7]/[8]"));
    F_ABRECUAD(q, 9, 44, 22, 78, " CLAVE DE BIENES ");
    int fila = 12;
    // Lists the types from row 12 onward, one per line, in tiposBien order.
    for (const TipoBien& t : tiposBien()) q.con.screen.write(fila++, 46, cp(t.linea));
    return true;
}

// F_VARIBIEN: the type checked, its short name shown and, for real
// estate, the location key [27] asked in a window of its own.
bool F_VARIBIEN(Qdx& q, ContextoElemento& e) {
    const int tipo = tipoDe(e);
    if (tipo < 0) {
        aviso(q);
        return false;
    }
    // Reached only with a valid type, so the type window opened by abreTipos is closed exactly
    // once.
    F_CIERCUAD(q);
    Screen& s = q.con.screen;
    // tiposBien is indexed by type number because its entries are stored in code order 0 to 8.
    s.write(5, 57, cp(tiposBien()[static_cast<std::size_t>(tipo)].corto));
    s.clear(5, 69, 5, 78);
    limpiaMensaje(q);
    if (tipo != 1 && tipo != 3) {
        // Only types 1 and 3 are real estate, so any other type drops a location key left from an
        // earlier type.
        e.importe(27) = 0;
        return true;
    }
    F_ABRECUAD(q, 6, 47, 18, 79, " CLAVE SITUACION INMUEBLE ");
    s.write(10, 48, cp("[ ] Clave situación inmueble"));
    s.write(12, 48, cp("[1] En España excepto [2]"));
    s.write(13, 48, cp("[2] En País Vasco o Navarra"));
    s.write(14, 48, cp("[3] Sin referencia catastral"));
    s.write(15, 48, cp("[4] Situado en el extranjero"));
    s.write(17, 52, cp("Válido [1]/[2]/[3]/[4]"));
    Num& clave = e.importe(27);
    // An unset or out-of-range key starts at 1. The reader then accepts only 1 to 4, so clave - 1
    // is always a valid kSituaciones index.
    if (clave < Num(1) || clave > Num(4)) clave = 1;
    F_GET(q, 10, 49, clave, "9", {}, [&clave](Qdx&) { return clave >= Num(1) && clave <= Num(4); });
    q.con.entry.read();
    F_CIERCUAD(q);
    s.write(5, 70, cp(kSituaciones[clave.toLong() - 1]));
    return true;
}

bool F_APLABIEN(Qdx& q, ContextoElemento& e) {
    // Only '+' shows the deferred-operation label. Any other value clears its twelve columns.
    if (e.texto(kAplazada)[0] == '+') q.con.screen.write(6, 57, "OPE.APLAZADA");
    else q.con.screen.clear(6, 57, 6, 68);
    limpiaMensaje(q);
    return true;
}

// A date of the transfer: an empty one is refused, since the years held,
// the coefficient and the abatement all need it.
Condicion validaFecha(ContextoElemento& e, Date& fecha) {
    // Captures the element and the date by reference. The date is a field of the EstadoGanancias
    // inside e, so the reference stays valid while the screen runs.
    return [&e, &fecha](Qdx& q) {
        if (fecha.isEmpty()) {
            avisoTecla(q, cp("¡ FECHA OBLIGATORIA ! Pulse una tecla"));
            return false;
        }
        // An accepted date is passed on as OrigenIncre::Fecha. This recomputes the years held and
        // the stored day offsets as well as the amounts.
        return F_INCRE(q, e, OrigenIncre::Fecha);
    };
}

const TablaImportes& camposF3() { return pantallaGanancias("F3")->campos; }

// Only amounts 1 to 24 go into the running totals.
PantallaSeccion pantallaBase(const char* apartado) {
    PantallaSeccion p = pantallaSeccion(apartado, kImportesGanancias);
    p.importesSuma = 24;
    return p;
}

PantallaSeccion pantallaF3() {
    PantallaSeccion p = pantallaBase("F3");
    p.campos = tablaF3();
    // Runs after the element is loaded. It forces at least 1 year held and no negative years
    // before 1994, then rebuilds the working dates from the day offsets in [17] and [18].
    p.enlace = [](Qdx&, ContextoElemento& e) {
        if (e.importe(19) < Num(1)) e.importe(19) = 1;
        if (e.importe(20) < Num(0)) e.importe(20) = 0;
        EstadoGanancias& st = estadoGanancias(e);
        st.adquisicion = baseFechas() + e.importe(17).toLong();
        st.transmision = baseFechas() + e.importe(18).toLong();
    };
    p.grupos = {
        [](Qdx& q, ContextoElemento& e) {
            colaDescripcion(q, e);
            Screen& s = q.con.screen;
            s.write(5, 40, "Tipo de bien : ");
            // A type is accepted only if F_VARIBIEN succeeds. Only then does F_INCRE recompute
            // with the new type's coefficient and abatement.
            F_GET(q, 5, 55, e.texto(kTipoF), "#", [](Qdx& qq) { return abreTipos(qq); },
                  [&e](Qdx& qq) { return F_VARIBIEN(qq, e) && F_INCRE(qq, e, OrigenIncre::Tipo); });
            s.write(6, 40, "Impu.Temporal: ");
            F_GET(q, 6, 55, e.texto(kAplazada), "#", ayuda(1, "[+] Imputación Operación a plazos"),
                  opcionTexto(e, kAplazada, " +", [&e](Qdx& qq) { return F_APLABIEN(qq, e); }));
            EstadoGanancias& st = estadoGanancias(e);
            F_GET(q, 8, 36, st.adquisicion, "", ayuda(1, "Formato dd-mm-aa"), validaFecha(e, st.adquisicion));
            F_GET(q, 8, 54, st.transmision, "", ayuda(1, "Formato dd-mm-aa"), validaFecha(e, st.transmision));
        },
        [](Qdx& q, ContextoElemento& e) {
            const TablaImportes& t = camposF3();
            // A loss ([4] > 0) offers only amount 5. A gain offers the pre-2006 share, abated
            // gain, reductions and net amounts, in screen order.
            const std::vector<int> ks = e.importe(4) > Num(0) ? std::vector<int>{5} : std::vector<int>{7, 8, 9, 10, 23, 13};
            for (int k : ks) t.colaCampo(q, e, k);
        },
    };
    p.recalcula = [](Qdx& q, ContextoElemento& e) { F_INCRE(q, e, OrigenIncre::Ninguno); };
    p.totales = [](Qdx& q, ContextoElemento& e) {
        camposF3().muestraSumas(q, e.A_SUM);
        // [6] − [8] is the amount the abatement took off the gain. F_INCRE writes the same value
        // on row 14.
        muestraImporte(q, 14, kColImporteF, importeDe(e.A_SUM, 6) - importeDe(e.A_SUM, 8));
    };
    return p;
}

// The sums of "F2" shown beside its fields.
void combinadosF2(Qdx& q, const std::vector<Num>& a) {
    // Three derived totals of F2, each the sum of two of its amounts, written in column 39 or at
    // the amount column.
    muestraImporte(q, 10, 39, importeDe(a, 14) + importeDe(a, 11));
    muestraImporte(q, 14, 39, importeDe(a, 21) + importeDe(a, 18));
    muestraImporte(q, 14, kColImporteF, importeDe(a, 23) + importeDe(a, 19));
}

PantallaSeccion pantallaF2() {
    PantallaSeccion p = pantallaBase("F2");
    p.campos = tablaF2();
    p.grupos = {colaDescripcion};
    p.recalcula = [](Qdx& q, ContextoElemento& e) { F_INCRE(q, e, OrigenIncre::Ninguno); };
    p.totales = [](Qdx& q, ContextoElemento& e) {
        pantallaGanancias("F2")->campos.muestraSumas(q, e.A_SUM);
        combinadosF2(q, e.A_SUM);
    };
    return p;
}

PantallaSeccion pantallaLista(const char* apartado, TablaImportes t) {
    PantallaSeccion p = pantallaBase(apartado);
    p.campos = std::move(t);
    p.grupos = {colaDescripcion};
    // Looks the table up by the element's section rather than capturing it. This lets F4 and F5
    // share this hook.
    p.totales = [](Qdx& q, ContextoElemento& e) { pantallaGanancias(e.MAPARTADO)->campos.muestraSumas(q, e.A_SUM); };
    return p;
}

}  // namespace

const std::vector<TipoBien>& tiposBien() {
    // Each entry holds the code, the menu line and a 12-character short name. The short name fills
    // columns 57 to 68, just before the location name that F_VARIBIEN writes at column 70.
    static const std::vector<TipoBien> k = {
        {'0', "0 Acc./Part.negociadas en Bolsa", "ACC.EN BOLSA"}, {'1', "1 Inmuebles afectos A.E.", "INM.AFECTOS "},
        {'2', "2 Otros bienes afectos", "OTROS AFECTO"},          {'3', "3 Inmuebles no afectos", "INM.NO AFECT"},
        {'4', "4 Inmuebles de Entidades", "INM.ENTIDADE"},        {'5', "5 Acc. no cotizadas", "ACC.NO COTIZ"},
        {'6', "6 Acc.cotiz.fuera Bolsa", "ACC.NO BOLSA"},         {'7', "7 Otros elementos", "OTROS ELEMEN"},
        {'8', "8 Val.Reci.Subor./Prefe.", "VA.R.SUB.PRE"},
    };
    return k;
}

std::optional<Num> coeficienteActualizacion(int tipo, const Date& d, const Date& t) {
    // Only real estate (types 1 and 3) with a known acquisition date is updated.
    if (d.isEmpty() || (tipo != 1 && tipo != 3)) return std::nullopt;
    if (tipo == 3 && d == Date::fromYmd(1994, 12, 31)) return Num::val(kTipo3FinDe1994);
    // Years before 1983 use the 1983 row.
    const int anio = std::max(d.year(), kCoeficientes[0].anio);
    // A type 3 asset bought in 2013 is updated only if its day and month fall on or before those
    // of the transfer, that is, if a full year was held.
    if (tipo == 3 && anio == 2013 && (t.isEmpty() || diaMes(d) > diaMes(t))) return std::nullopt;
    for (const FilaCoeficiente& f : kCoeficientes) {
        if (f.anio != anio) continue;
        const char* c = tipo == 3 ? f.tipo3 : f.tipo1;
        if (!c) return std::nullopt;
        // Example for type 1 bought in 1990: the coefficient is 1.5272, so an acquisition value of
        // 10000.00 becomes 15272.00 in [3].
        return Num::val(c);
    }
    return std::nullopt;
}

// Whole years counted up to the transfer's anniversary. A transfer on or before the acquisition
// counts 1 year. Example: 15-03-2010 to 10-06-2014 gives 2014 − 2010 + 1 = 5.
int aniosTenencia(const Date& d, const Date& t) {
    if (d.isEmpty() || t.isEmpty()) return 0;
    if (!(d < t)) return 1;
    return t.year() - d.year() + (diaMes(d) < diaMes(t) ? 1 : 0);
}

int aniosHasta1994(const Date& d) {
    if (d.isEmpty()) return 0;
    // Example: 01-06-1990 gives 1994 − 1990 + 1 = 5. An acquisition on 31-12-1994 or later gives
    // 0, so there is no pre-2006 share.
    const int n = 1994 - d.year() + (diaMes(d) < std::tuple<int, int>{12, 31} ? 1 : 0);
    return std::max(n, 0);
}

Num parteAnterior2006(int tipo, const Date& d, const Date& t, std::vector<Num>& a) {
    const Num g = importeDe(a, 6);
    // Stores the years before 1994 in [20] as a side effect. calculaIncre then uses [20] as the
    // abatement's year count.
    importeEn(a, 20) = aniosHasta1994(d);
    if (importeDe(a, 20) < Num(1)) return 0;
    const Date corte = corte2006();
    // Without a transfer date, or with a transfer on or before 19-01-2006 or not after the
    // acquisition, the whole gain [6] counts as before 2006.
    if (t.isEmpty() || !(t > corte && t > d)) return g;
    if (tipo == 0 || tipo == 6) {
        // For types 0 and 6, when amount 28 is below the transfer value [1], the share is amount
        // 28 less the updated acquisition value [3], never below zero.
        if (importeDe(a, 28) < importeDe(a, 1)) return std::max(importeDe(a, 28) - importeDe(a, 3), Num(0));
        return g;
    }
    // Otherwise the gain is split by days. Example: 1000 days up to the cut of 2000 days held,
    // with a gain of 500.00, gives 250.00.
    return round2(g * Num(corte - d) / Num(t - d));
}

Num abatimiento(int tipo, const Num& parte, int anios) {
    if (anios <= 0) return 0;
    for (const Abatimiento& a : kAbatimientos) {
        // The first abatement row whose type list holds the type's digit applies. A type that no
        // row lists gets no abatement.
        if (tipo < 0 || std::string_view(a.tipos).find(static_cast<char>('0' + tipo)) == std::string_view::npos)
            continue;
        if (anios > a.hasta) return parte;
        return round2(parte * Num::val(a.porAnio) * Num(anios) / Num(100));
    }
    return 0;
}

bool calculaIncre(std::vector<Num>& a, std::string_view apartado, int tipo, const Date& d, const Date& t,
                  OrigenIncre origen, int k, bool edicion) {
    // c is the index of the amount the user typed, or 0 for any other origin. Steps with a guard
    // on c keep that typed value instead of recomputing it.
    const int c = origen == OrigenIncre::Importe ? k : 0;
    const bool actualiza = (origen == OrigenIncre::Importe && k >= 1 && k <= 3) || origen == OrigenIncre::Fecha ||
                           origen == OrigenIncre::Tipo;
    if (actualiza) {
        // If the user typed [3] directly, the typed value is kept. Otherwise [3] is taken from [2]
        // again and, in F3, multiplied by the coefficient.
        if (c != 3) {
            importeEn(a, 3) = importeDe(a, 2);
            if (apartado == "F3")
                if (auto coef = coeficienteActualizacion(tipo, d, t)) importeEn(a, 3) = round2(importeDe(a, 2) * *coef);
        }
        // Only one of loss [4] and gain [6] is non-zero. Example: [1] = 12000 and [3] = 15272 give
        // [4] = 3272 and [6] = 0.
        if (importeDe(a, 1) - importeDe(a, 3) < Num(0)) {
            importeEn(a, 4) = importeDe(a, 3) - importeDe(a, 1);
            importeEn(a, 6) = 0;
        } else {
            importeEn(a, 4) = 0;
            importeEn(a, 6) = importeDe(a, 1) - importeDe(a, 3);
        }
    }
    if (origen == OrigenIncre::Fecha) {
        importeEn(a, 19) = aniosTenencia(d, t);
        importeEn(a, 17) = d.isEmpty() ? Num(0) : Num(d - baseFechas());
        importeEn(a, 18) = t.isEmpty() ? Num(0) : Num(t - baseFechas());
    }
    // In display mode, or while the element is being deleted, the derived amounts below are left
    // as stored.
    if (!edicion) return true;
    if (apartado == "F2") {
        importeEn(a, 15) = importeDe(a, 13) + importeDe(a, 14) - importeDe(a, 10);
        importeEn(a, 24) = std::max(importeDe(a, 15) + importeDe(a, 12) - importeDe(a, 16), Num(0));
        importeEn(a, 23) = importeDe(a, 20) + importeDe(a, 21) - importeDe(a, 22);
        return true;
    }
    if (apartado != "F3") return true;
    if (importeDe(a, 4).isZero() && importeDe(a, 6).isZero()) {
        for (int z : {13, 11, 23, 10, 9, 8, 7, 5}) importeEn(a, z) = 0;
    } else if (importeDe(a, 4) > Num(0)) {
        if (c != 5) importeEn(a, 5) = importeDe(a, 4);
        for (int z : {13, 11, 23, 10, 9, 8, 7}) importeEn(a, z) = 0;
    } else {
        const bool antes = c == 19 || c == 28;
        if (c < 7 || antes) importeEn(a, 7) = parteAnterior2006(tipo, d, t, a);
        // A typed pre-2006 share larger than the gain is refused, and F_INCRE returns false to the
        // field's validation.
        if (c == 7 && importeDe(a, 7) > importeDe(a, 6)) return false;
        // The abated gain [8] is the gain less the abatement of the pre-2006 share, counted over
        // the years held before 1994 in [20].
        if (c < 8 || antes) importeEn(a, 8) = importeDe(a, 6) - abatimiento(tipo, importeDe(a, 7), static_cast<int>(importeDe(a, 20).toLong()));
        if (c == 8 && importeDe(a, 8) > importeDe(a, 6)) return false;
        // [11] and [13] are recomputed for any typed amount below 20 except 13, and for 23. A
        // typed [13] is kept.
        if (c != 13 && (c < 20 || c == 23)) {
            importeEn(a, 11) = std::max(importeDe(a, 8) - importeDe(a, 9) - importeDe(a, 10) - importeDe(a, 23), Num(0));
            importeEn(a, 13) = importeDe(a, 11);
        }
        importeEn(a, 5) = 0;
    }
    // Common to every F3 case: the gain summary [15] repeats the net gain [13], and [22] repeats
    // the loss amount [5].
    importeEn(a, 14) = 0;
    importeEn(a, 16) = 0;
    importeEn(a, 15) = importeDe(a, 13);
    importeEn(a, 22) = importeDe(a, 5);
    return true;
}

bool F_INCRE(Qdx& q, ContextoElemento& e, OrigenIncre origen, int k) {
    unbindKey(q, '+');
    const EstadoGanancias& st = estadoGanancias(e);
    // Amounts are derived only while editing an element that is not being deleted. Otherwise
    // calculaIncre stops after the base values.
    const bool edicion = !modoConsulta(q) && e.MELIMINA == "-";
    // The asset type matters only on F3. Other sections pass -1, which no coefficient or abatement
    // row matches.
    const int tipo = e.MAPARTADO == "F3" ? tipoDe(e) : -1;
    if (!calculaIncre(e.A_ELEMENTO, e.MAPARTADO, tipo, st.adquisicion, st.transmision, origen, k, edicion))
        return false;
    const PantallaSeccion* p = pantallaGanancias(e.MAPARTADO);
    if (!p) return true;
    const TablaImportes& t = p->campos;
    if (e.MAPARTADO == "F2") {
        for (int m : {15, 24, 23}) t.muestra(q, e, m);
        combinadosF2(q, e.A_ELEMENTO);
        return true;
    }
    if (e.MAPARTADO != "F3") return true;
    if (origen == OrigenIncre::Fecha) t.muestra(q, e, 19);
    t.muestra(q, e, 3);
    // Rows 11 to 20 follow the same three cases as calculaIncre. With neither gain nor loss they
    // are blank, a loss shows [4] and [5], and a gain shows its chain.
    if (e.importe(4).isZero() && e.importe(6).isZero()) {
        limpiaImportes(q, 11, 20);
    } else if (e.importe(4) > Num(0)) {
        limpiaImportes(q, 13, 20);
        t.muestra(q, e, 4);
        t.muestra(q, e, 5);
    } else {
        limpiaImportes(q, 11, 12);
        for (int m : {6, 7, 8, 9, 10, 23, 11, 13}) t.muestra(q, e, m);
        muestraImporte(q, 14, kColImporteF, e.importe(6) - e.importe(8));
    }
    return true;
}

const PantallaSeccion* pantallaGanancias(std::string_view apartado) {
    // Built once on the first call and kept for the program's life, so the returned pointers stay
    // valid.
    static const PantallaSeccion f2 = pantallaF2(), f3 = pantallaF3(), f4 = pantallaLista("F4", tablaF4()),
                                 f5 = pantallaLista("F5", tablaF5());
    if (apartado == "F2") return &f2;
    if (apartado == "F3") return &f3;
    if (apartado == "F4") return &f4;
    if (apartado == "F5") return &f5;
    // Other sections have no capital-gains screen, and DATOSH leaves such an element untouched.
    return nullptr;
}

void DATOSH(Qdx& q, ContextoElemento& e) {
    const PantallaSeccion* p = pantallaGanancias(e.MAPARTADO);
    if (!p) return;
    // A fresh state for every pass keeps one element's working dates from leaking into the next
    // element.
    e.estadoPantalla.emplace<EstadoGanancias>();
    pasoPantalla(q, e, *p);
}

// ENTRAREN finds the screen routine by this name from the section table. Without this entry, its
// sections are refused on the menu.
void registraGanancias(RutinasPantalla& rutinas) { rutinas["DATOSH"] = DATOSH; }

}  // namespace qdx
