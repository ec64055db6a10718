/*
 * Asks a two-row range of family numbers and names each limit. preguntaRango drives the loop,
 * leeLimite reads one entry, and nombreLimite turns a number into the text shown beside it by
 * looking the family up in LISTA14.
 */
#include "families/rango.h"

#include "families/lista14.h"
#include "kit/areas.h"
#include "kit/fields.h"
#include "kit/windows.h"
#include "platform/cp850.h"

namespace qdx {

namespace {

// One limit: its entry, then the row cleared from the name's column.
FinPregunta leeLimite(Qdx& q, const RangoFamilias& r, int fila, Num& valor) {
    F_GET(q, fila, r.colCampo, valor, "999");
    FinPregunta fin = FinPregunta::Siguiente;
    // Without conVuelta the entry is read plainly and always counts as Siguiente, so preguntaRango
    // never leaves early.
    if (r.conVuelta) fin = leePregunta(q);
    else q.con.entry.read();
    q.con.screen.clear(fila, r.colNombre, fila, 78);
    return fin;
}

}  // namespace

RangoFamilias rangoClientes(int fila) {
    RangoFamilias r;
    r.fila = fila;
    r.etiquetaDesde = "Desde el Cliente : ";
    r.etiquetaHasta = "Hasta \"     \"    : ";  // the ditto marks stand under "el Cliente"
    r.colCampo = 30;
    r.colNombre = 35;
    r.textoInicial = "DESDE EL CLIENTE INICIAL";
    r.textoFinal = "HASTA EL CLIENTE FINAL";
    return r;
}

std::string nombreLimite(Qdx& q, const RangoFamilias& r, const Num& numero, bool inferior, bool* existe) {
    if (existe) *existe = true;
    // Each fixed text applies only to its own side: a lower limit of 999 or an upper one of 0 is
    // looked up like any other number.
    if (inferior && numero.isZero()) return r.textoInicial;
    if (!inferior && numero == Num(lista::kNumeroNuevo)) return r.textoFinal;
    WorkArea& l = q.db.select(kAreaLista);
    // Only a record found whose DECLANUM is zero gives a name; any other counts as no family.
    if (l.busquedaClave(numero) && l.getN("DECLANUM").isZero()) return l.getC("DECLANOM");
    if (existe) *existe = false;
    return inferior ? "LIMITE INFERIOR" : "LIMITE SUPERIOR";
}

FinPregunta preguntaRango(Qdx& q, const RangoFamilias& r, Num& desde, Num& hasta) {
    Screen& s = q.con.screen;
    const int filaError = r.filaError ? r.filaError : r.fila + 2;
    s.write(r.fila, r.colEtiqueta, r.etiquetaDesde);
    s.write(r.fila + 1, r.colEtiqueta, r.etiquetaHasta);
    for (;;) {
        if (const FinPregunta fin = leeLimite(q, r, r.fila, desde); fin != FinPregunta::Siguiente) {
            q.db.select(kAreaLista);
            return fin;
        }
        bool existe = true;
        s.write(r.fila, r.colNombre, nombreLimite(q, r, desde, true, &existe));
        if (!existe && r.avisoInferior) aviso(q);
        // With repiteInferior, a lower limit that names no family is asked again before the upper
        // one.
        if (!existe && r.repiteInferior) continue;
        switch (leeLimite(q, r, r.fila + 1, hasta)) {
            case FinPregunta::Siguiente: break;
            case FinPregunta::Atras: continue;
            case FinPregunta::Salir: q.db.select(kAreaLista); return FinPregunta::Salir;
        }
        if (desde > hasta) {
            aviso(q);
            s.write(filaError, 10, cp("¡ LIMITES NO VALIDOS !"));
            // E.g. 50 to 20: the bell, the refusal, and both limits asked again, starting from 50
            // and 20.
            continue;
        }
        s.clear(filaError, 10, filaError, 78);
        s.write(r.fila + 1, r.colNombre, nombreLimite(q, r, hasta, false));
        break;
    }
    q.db.select(kAreaLista);
    return FinPregunta::Siguiente;
}

}  // namespace qdx
