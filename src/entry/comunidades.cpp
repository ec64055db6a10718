/*
 * Builds the autonomous-community deduction layouts once, as a table keyed by community number,
 * and turns each one into a "DA" entry screen. construye gives every Comunidad its amount cells
 * (number, row, column, in reading order) and its text fields. construyePantalla wraps one
 * Comunidad in a PantallaSeccion: its single group reads the description, the text fields and,
 * when fechas is set, two dates, and its recalculation and totals call F_DA and F_DASUM with the
 * community's count n. pantallaDA keeps one screen per community in a static map and hands out a
 * fieldless one for any other number.
 */
#include "entry/comunidades.h"

#include <map>

#include "entry/campos_texto.h"
#include "entry/deducciones.h"
#include "kit/fields.h"
#include "platform/text.h"

namespace qdx {

namespace {

constexpr int kDescripcionDA = 1, kArrendador = 2, kTercero = 3, kCuarto = 4;
// Written at column 56, to the left of the sum that muestraSuma shows at column 67.
constexpr const char* kTextoSuma = "SUMA [568]";

// Amounts from..to at rows fila.. of column 67.
void columna(std::vector<CampoImporte>& c, int desde, int hasta, int fila) {
    // Rows rise by one per amount: columna(v, 5, 10, 10) places amounts 5 to 10 on rows 10 to 15.
    for (int k = desde; k <= hasta; ++k) c.push_back({.k = k, .fila = fila++, .col = kColDer});
}
void campo(std::vector<CampoImporte>& c, int k, int fila, int col) { c.push_back({.k = k, .fila = fila, .col = col}); }

// Pushed first for the communities listed below: sub-field 2 at column 40, checked as an identity
// number.
const TextoComunidad kArrendadorNif = {kArrendador, 40, "@!", "N.I.F. del arrendador", true};

std::map<int, Comunidad> construye() {
    std::map<int, Comunidad> m;
    // alta creates the entry on first use through operator[] and sets its number and amount count;
    // cells and text fields are appended afterwards.
    auto alta = [&m](int numero, int n) -> Comunidad& {
        Comunidad& c = m[numero];
        c.numero = numero;
        c.n = n;
        return c;
    };
    // Columns of 67 only.
    for (auto [numero, n] : {std::pair{1, 15}, {2, 15}, {7, 15}, {3, 13}, {4, 7}, {9, 11}, {11, 11}, {12, 11},
                             {10, 10}, {13, 8}, {16, 5}}) {
        Comunidad& c = alta(numero, n);
        // Amounts 1 to n run down column 67 from row 7, so n = 15 fills rows 7 to 21 and n = 7
        // stops at row 13.
        columna(c.importes, 1, n, 7);
    }
    {
        // Community 5 has amounts 1-13 in one column, then two rows of paired cells; on row 21 the
        // left cell (17) is queued before the right one (16), so reading order follows the screen,
        // not the number.
        Comunidad& c = alta(5, 16);
        columna(c.importes, 1, 13, 7);
        campo(c.importes, 14, 20, kColIzq);
        campo(c.importes, 15, 20, kColDer);
        campo(c.importes, 17, 21, kColIzq);
        campo(c.importes, 16, 21, kColDer);
    }
    {
        Comunidad& c = alta(6, 9);
        columna(c.importes, 1, 8, 7);
        campo(c.importes, 10, 15, kColIzq);
        campo(c.importes, 9, 15, kColDer);
    }
    {
        Comunidad& c = alta(8, 20);
        auto& v = c.importes;
        campo(v, 1, 7, kColDer);
        campo(v, 2, 8, kColDer);
        campo(v, 3, 9, kColIzq);
        campo(v, 4, 9, kColDer);
        columna(v, 5, 10, 10);
        campo(v, 11, 16, kColIzq);
        campo(v, 12, 16, kColDer);
        campo(v, 13, 17, kColDer);
        campo(v, 15, 18, kColIzq);
        campo(v, 14, 18, kColDer);
        campo(v, 16, 19, kColIzq);
        campo(v, 17, 19, kColDer);
        campo(v, 18, 20, kColIzq);
        campo(v, 19, 20, kColDer);
        campo(v, 20, 21, kColDer);
    }
    {
        Comunidad& c = alta(17, 25);
        auto& v = c.importes;
        // filas[k - 1] and cols[k - 1] give the cell of amount k; both arrays hold 25 entries, so
        // amount 1 sits at row 7 left and amount 25 at row 21 right.
        const int filas[] = {7, 7, 8, 9, 10, 10, 11, 11, 12, 13, 13, 14, 15, 15, 16, 17, 17, 18, 18, 19, 19, 20, 20, 21, 21};
        const int cols[] = {kColIzq, kColDer, kColDer, kColDer, kColIzq, kColDer, kColIzq, kColDer, kColDer,
                            kColIzq, kColDer, kColDer, kColIzq, kColDer, kColDer, kColIzq, kColDer, kColIzq,
                            kColDer, kColIzq, kColDer, kColIzq, kColDer, kColIzq, kColDer};
        for (int k = 1; k <= 25; ++k) campo(v, k, filas[k - 1], cols[k - 1]);
    }
    // Amounts entered but left out of the sum and the summary.
    for (CampoImporte& f : m[5].importes)
        if (f.k == 17) f.resumen = Resumen::Nada;
    for (CampoImporte& f : m[6].importes)
        if (f.k == 10) f.resumen = Resumen::Nada;

    // Text fields after the description.
    for (int numero : {1, 2, 3, 5, 6, 7, 8, 9, 11, 12, 17}) m[numero].textos.push_back(kArrendadorNif);
    m[1].textos.push_back({kCuarto, 52, "@!", "Código Cuenta de Cotización", false});
    m[5].textos.push_back({kCuarto, 52, "@!", "Referencia Catastral", false});
    m[6].textos.push_back({kTercero, 51, "@!", "N.I.F. constructor", true});
    m[16].textos.push_back({kTercero, 52, "!!!!!", "Código del Municipio vivienda", false});
    m[8].textos.push_back({kTercero, 51, "@!", "N.I.F. de otras deducciones", true});
    // Only community 8 sets fechas: its sub-field 4 carries two dates, which the screen reads with
    // F_GET instead of as text.
    m[8].fechas = true;
    m[17].textos.push_back({kTercero, 52, "@!", "N.I.F. del arrendador por desplazamiento", true});
    m[17].textos.push_back({kCuarto, 64, "!!!!!!!!!!", "N.I.F. del constructor", true});
    // Keeps numero equal to its key for every entry, including any created only by an m[] lookup
    // above.
    for (auto& [numero, c] : m) c.numero = numero;
    return m;
}

const std::map<int, Comunidad>& comunidades() {
    // Built on the first call and kept for the program's life; the screens hold pointers into it.
    static const std::map<int, Comunidad> m = construye();
    return m;
}

void muestraSuma(Qdx& q, int n, const Num& suma) {
    // The sum goes one row below amount n (row n + 7), so community 4 with n = 7 writes it at row
    // 14; for n of 15 or more the amounts reach row 21 and nothing is shown.
    if (n <= 0 || n >= 15) return;
    q.con.screen.write(n + 7, 56, kTextoSuma);
    muestraImporte(q, n + 7, kColDer, suma);
}

PantallaSeccion construyePantalla(const Comunidad& c) {
    PantallaSeccion p = pantallaBaseDeducciones("DA");
    const int n = c.n;
    // Every recalculated amount exit runs F_DA with this community's n, whichever amount was left.
    p.campos = TablaImportes(c.importes, [n](Qdx& q, ContextoElemento& e, int) { return F_DA(q, e, n); });
    // Points into the static table or at the static empty community, so it stays valid for as long
    // as the screen exists.
    const Comunidad* com = &c;
    p.grupos = {[com](Qdx& q, ContextoElemento& e) {
        // Positions 1-8 and 9-16 of sub-field 4 are loaded as the two dates before any field is
        // queued.
        if (com->fechas)
            e.A_FECHAS = {fechaDeTexto(substr1(e.texto(kCuarto), 1, 8)), fechaDeTexto(substr1(e.texto(kCuarto), 9, 8))};
        campoPrimero(q, e, 5, 18, kDescripcionDA, "En blanco anula /NIF extranjero /Descripción");
        // Text fields are queued in table order; nif chooses the identity-number check.
        for (const TextoComunidad& t : com->textos) {
            if (t.nif) campoNif(q, e, 5, t.col, t.t, t.ayuda, t.mascara);
            else campoTexto(q, e, 5, t.col, t.t, t.ayuda, t.mascara);
        }
        if (com->fechas) {
            // Both dates share one validation, which rebuilds sub-field 4 from both whenever
            // either one is left.
            F_GET(q, 5, 62, e.A_FECHAS[0], {}, ayuda(1, "Viv.Habitual: Fecha Visado"),
                  [&e](Qdx& qq) { return F_VALFECDA(qq, e); });
            F_GET(q, 5, 71, e.A_FECHAS[1], {}, ayuda(1, "Autoempleo: Fecha Alta"),
                  [&e](Qdx& qq) { return F_VALFECDA(qq, e); });
        }
    }};
    p.recalcula = [n](Qdx& q, ContextoElemento& e) { F_DA(q, e, n); };
    p.totales = [n](Qdx& q, ContextoElemento& e) { F_DASUM(q, e, n); };
    return p;
}

}  // namespace

const Comunidad& comunidadDA(int numero) {
    // Stands in for every number missing from the table: n = 0 and no fields.
    static const Comunidad kNinguna{};
    auto it = comunidades().find(numero);
    return it == comunidades().end() ? kNinguna : it->second;
}

bool F_DA(Qdx& q, ContextoElemento& e, int n) {
    unbindKey(q, '+');
    muestraSuma(q, n, sumaImportes(e.A_ELEMENTO, 1, n));
    return true;
}

bool F_DASUM(Qdx& q, ContextoElemento& e, int n) {
    // A community with no amounts draws no totals.
    if (n <= 0) return true;
    const int comunidad = comunidadDeclarante(q, e);
    // The table comes from the declarant's community, looked up again from the family data rather
    // than from n; cells marked Resumen::Nada are skipped.
    pantallaDA(comunidad).campos.muestraSumas(q, e.A_SUM);
    muestraSuma(q, n, sumaImportes(e.A_SUM, 1, n));
    return true;
}

bool F_VALFECDA(Qdx&, ContextoElemento& e) {
    // With fewer than two dates, sub-field 4 is left as it was.
    if (e.A_FECHAS.size() < 2) return true;
    e.texto(kCuarto) = e.A_FECHAS[0].text() + e.A_FECHAS[1].text() + "    ";
    return true;
}

const PantallaSeccion& pantallaDA(int comunidad) {
    // One screen per table entry, all built together on the first call.
    static const std::map<int, PantallaSeccion> pantallas = [] {
        std::map<int, PantallaSeccion> m;
        for (const auto& [numero, c] : comunidades()) m.emplace(numero, construyePantalla(c));
        return m;
    }();
    // Built from the empty community, so it reads only the description.
    static const PantallaSeccion sinDeducciones = construyePantalla(comunidadDA(0));
    auto it = pantallas.find(comunidad);
    return it == pantallas.end() ? sinDeducciones : it->second;
}

}  // namespace qdx
