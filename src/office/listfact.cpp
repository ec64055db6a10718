/*
 * Prints invoices chosen by number, date and family ranges, walking RENTA14 in family order.
 * LIMIFACT asks for the selection, finds the first matching invoice and opens one printer job.
 * Each invoice read by leeFacturaGuardada is then listed (LISTFACT, paged by CABEFACT through
 * filaLista), printed as a form (IMPRFACT), or handed to a circular or labels printer.
 * ListaFacturas carries the page number, the row count and the continuation state across invoices,
 * so a header printed mid-invoice can restate the invoice in progress. LISTA14 is selected again
 * on every exit once the search begins.
 */
#include "office/listfact.h"

#include <memory>
#include <optional>

#include "families/rango.h"
#include "kit/areas.h"
#include "kit/fields.h"
#include "kit/windows.h"
#include "office/circular.h"
#include "office/guardadas.h"
#include "platform/cp850.h"
#include "platform/output.h"
#include "platform/text.h"
#include "registros/renta14.h"

namespace qdx {

namespace {

// One amount picture, used by both the list and the forms.
constexpr std::string_view kMascaraLista = "999,999.99";
constexpr int kAnchoLista = 79;

// Condensed and double width are both switched on around the text and both switched off after it.
std::string resaltado(std::string_view texto) {
    return std::string(prcode::CondensedOn) + std::string(prcode::DoubleWidthOn) + std::string(texto) +
           std::string(prcode::CondensedOff) + std::string(prcode::DoubleWidthOff);
}

// A row of dashes, then LF CR: the next output lands on the line below
// while the head's row counter stays.
void lineaGuiones(TrabajoImpresora& t, int fila) {
    t.escribe(fila, 0, std::string(kAnchoLista, '-'));
    t.codigo("\n\r");
}

// Before a row: the header when the page is full, then the row counted.
// Answers whether a page was begun.
bool filaLista(Qdx& q, TrabajoImpresora& t, ListaFacturas& l) {
    // Read before CABEFACT, which resets the counter to 0 on a full page. The increment then
    // counts the current row, so the first row of a new page counts as 1.
    const bool nueva = l.MCONTALINEA >= l.MLIN;
    CABEFACT(q, t, l);
    ++l.MCONTALINEA;
    return nueva;
}

// The form's total in whole units, the leading positions of the picture
// "**,***,***" filled with asterisks.
std::string totalAsteriscos(const Num& total) {
    // Only leading blanks become asterisks, and the loop stops at the first character that is not
    // a blank. A total of 1234.56 is rounded to 1235 first, and every blank in front of its digits
    // is starred.
    std::string t = formatMask(roundTo(total, 0), "99,999,999");
    for (char& c : t) {
        if (c != ' ') break;
        c = '*';
    }
    return t;
}

std::string textoIva(const Settings& m) { return "I.V.A.   " + m.MMEMIVA.str(2) + "% S/B.I. "; }
std::string textoRetencion(const Settings& m) { return "RET.IRPF " + m.MMEMRET.str(2) + "% S/B.R. "; }

}  // namespace

void CABEFACT(Qdx& q, TrabajoImpresora& t, ListaFacturas& l) {
    // Does nothing until the row counter reaches MLIN, so filaLista can call it before every row.
    if (l.MCONTALINEA < l.MLIN) return;
    // No eject before the first page, because the job starts with the head at 0,0.
    if (l.MPAGINA > 0) t.salto();
    ++l.MPAGINA;
    l.MCONTALINEA = 0;
    int fila = t.fila() + 1;
    t.escribe(fila, 5, "Fecha : " + q.MFECHA.text());
    t.escribe(fila, 60, cp("Página : ") + Num(l.MPAGINA).str(2));
    fila += 2;
    t.escribe(fila, 13, resaltado("LISTADO DE FACTURAS"));
    fila += 2;
    t.escribe(fila, 0, cp("│ NUM.│ FECHA  │ CLIENTE"));
    t.escribe(fila, 31, cp("│   C O N C E P T O"));
    t.escribe(fila, 62, cp("│BASE │ IMPORTE  │"));
    lineaGuiones(t, fila + 1);
    // Set by LISTFACT after an invoice's first row. A page break inside an invoice restates it
    // with "Continuación", its reference and the client's name, and the name is then not printed
    // again.
    if (l.MCONTINUA == "SI") {
        t.escribe(t.fila(), 1, cp("Continuación"));
        t.escribe(t.fila(), 16, l.referencia);
        t.escribe(t.fila() + 1, 1, l.nombre);
        l.nombrePendiente = false;
    }
}

void LISTFACT(Qdx& q, TrabajoImpresora& t, ListaFacturas& l, const FacturaGuardada& f, const std::string& nombre) {
    const Settings& m = q.mem;
    const TotalesFactura& tot = f.totales;
    // Left at "NO" while the first row is being placed, so a header that this row triggers is a
    // plain one.
    l.MCONTINUA = "NO";
    l.referencia = referenciaDeclarante(f.familia, f.digito);
    l.nombre = left(nombre, 30);
    auto importe = [](const Num& n) { return formatMask(n, kMascaraLista); };
    // A row after the first: on the next line, with the client's name in
    // front of the first of them.
    auto fila = [&]() {
        filaLista(q, t, l);
        const int r = t.fila() + 1;
        if (l.nombrePendiente) {
            t.escribe(r, 1, l.nombre);
            l.nombrePendiente = false;
        }
        return r;
    };
    auto linea = [&](int r, const LineaFactura& x) {
        t.escribe(r, 32, x.concepto);
        if (x.iva == "+") t.escribe(r, 63, "I.");
        if (x.retencion == "+") t.escribe(r, 66, "R.");
        t.escribe(r, 69, importe(x.importe));
    };

    // First row, where the header or the previous invoice left the head.
    filaLista(q, t, l);
    const int r0 = t.fila();
    t.escribe(r0, 1, formatMask(f.numero, "9,999"));
    t.escribe(r0, 7, f.fecha);
    t.escribe(r0, 16, l.referencia);
    if (!f.lineas.empty()) linea(r0, f.lineas.front());
    // From here on, a page break restates this invoice, and the client's name goes at column 1 of
    // the next row.
    l.MCONTINUA = "SI";
    l.nombrePendiente = true;

    for (std::size_t i = 1; i < f.lineas.size(); ++i) linea(fila(), f.lineas[i]);
    // A VAT row is printed only when there is a VAT base, and likewise a withholding row below
    // only when there is a withholding base.
    if (!tot.MSUMIVA.isZero()) {
        const int r = fila();
        t.escribe(r, 32, textoIva(m));
        t.escribe(r, 52, importe(tot.MSUMIVA));
        t.escribe(r, 69, importe(tot.iva));
    }
    if (!tot.MSUMRET.isZero()) {
        const int r = fila();
        t.escribe(r, 32, textoRetencion(m));
        t.escribe(r, 52, importe(tot.MSUMRET));
        // Withholding is printed negated, as it is taken off the total.
        t.escribe(r, 69, importe(-tot.retencion));
    }
    {
        // The total row is printed for every invoice, even one without lines.
        const int r = fila();
        t.escribe(r, 32, "T O T A L   F A C T U R A");
        t.escribe(r, 69, importe(tot.MTOTAL));
    }
    if (f.conBanco) {
        const bool nueva = filaLista(q, t, l);
        // After a fresh header, one row is left empty before the payment text; otherwise the text
        // takes the next row.
        const int r = t.fila() + (nueva ? 2 : 1);
        t.escribe(r, 1, "PAGADERA :");
        t.escribe(r, 12, f.banco);
    }
    // A row is counted for the closing dashes, and this may begin a page first.
    filaLista(q, t, l);
    lineaGuiones(t, t.fila() + 1);
    // The invoice is finished, so a later page break does not restate it.
    l.MCONTINUA = "NO";
    l.nombrePendiente = false;
}

void IMPRFACT(Qdx& q, TrabajoImpresora& t, const FacturaGuardada& f, bool factura) {
    const Settings& m = q.mem;
    const TotalesFactura& tot = f.totales;
    WorkArea& lista = q.db.area(kAreaLista);
    // The DNI and name come from the declarant's own record; the address comes from the family
    // record (digit 0).
    vaADeclarante(lista, f.familia, f.digito);
    const std::string dni = lista.getC("DECLADNI");
    const std::string nombre = lista.getC("DECLANOM");
    vaADeclarante(lista, f.familia, 0);
    const std::string calle = lineaCalle(lista);
    const std::string poblacion = lineaPoblacion(lista);

    // Each form starts on a new page at row 0.
    t.escribe(0, 10, referenciaDeclarante(f.familia, f.digito));
    // Only invoices carry "Fra."; a receipt leaves that column blank.
    if (factura) t.escribe(2, 10, "Fra.");
    t.escribe(2, 15, formatMask(f.numero, "9,999"));
    t.escribe(2, 25, trim(m.MMEMLUGAR));
    t.escribe(2, 56, totalAsteriscos(tot.MTOTAL));
    t.escribe(4, 23, f.fecha);
    t.escribe(4, 48, "A la vista");
    int r = 6;
    // One row per line from row 6; the VAT and withholding rows follow directly below the last
    // line.
    for (const LineaFactura& x : f.lineas) {
        t.escribe(r, 15, x.concepto);
        t.escribe(r, 56, formatMask(x.importe, kMascaraLista));
        ++r;
    }
    if (!tot.MSUMIVA.isZero()) {
        t.escribe(r, 15, textoIva(m));
        t.escribe(r, 35, formatMask(tot.MSUMIVA, kMascaraLista));
        t.escribe(r, 56, formatMask(tot.iva, kMascaraLista));
        ++r;
    }
    if (!tot.MSUMRET.isZero()) {
        t.escribe(r, 15, textoRetencion(m));
        t.escribe(r, 35, formatMask(tot.MSUMRET, kMascaraLista));
        t.escribe(r, 56, formatMask(-tot.retencion, kMascaraLista));
        ++r;
    }
    // On an invoice the payment text goes on row 12 with its label; on a receipt it goes on row 13
    // without the label.
    if (f.conBanco && factura) {
        t.escribe(12, 3, "PAGADERA :");
        t.escribe(12, 15, f.banco);
    }
    if (f.conBanco && !factura) t.escribe(13, 15, f.banco);

    // The letterhead beside the client: six positions from row 13; a
    // receipt leaves the first empty and shifts the lines down one.
    const bool cabecera = m.MMEMCABFAC == "+";
    const std::string lineas[6] = {m.MMEMLINEA1, m.MMEMLINEA2, m.MMEMLINEA3,
                                   m.MMEMLINEA4, m.MMEMLINEA5, m.MMEMLINEA6};
    auto membrete = [&](int posicion) -> std::string {
        // On an invoice, position 2 gives MMEMLINEA2. On a receipt it gives MMEMLINEA1, and
        // position 1 gives empty.
        const int n = factura ? posicion : posicion - 1;
        if (n < 1) return {};
        return lineas[n - 1];
    };
    // The bold first letterhead line is written only when it is not empty, so a receipt never gets
    // it.
    if (cabecera && !membrete(1).empty())
        t.escribe(13, 50, std::string(prcode::BoldOn) + membrete(1) + std::string(prcode::BoldOff));
    if (cabecera)
        t.escribe(14, 50, std::string(prcode::CondensedOn) + membrete(2) + std::string(prcode::CondensedOff));
    // The DNI is printed on invoices only.
    if (factura) t.escribe(15, 3, dni);
    t.escribe(15, 15, nombre);
    auto condensada = [&](int fila, int posicion) {
        if (cabecera)
            t.escribe(fila, 50,
                      std::string(prcode::CondensedOn) + membrete(posicion) + std::string(prcode::CondensedOff));
    };
    condensada(15, 3);
    t.escribe(16, 15, calle);
    condensada(16, 4);
    t.escribe(17, 15, poblacion);
    condensada(17, 5);
    condensada(18, 6);
    // Ejects the page, so the next form starts at row 0.
    t.salto();
}

namespace {

// The selection's values (LIMIFACT).
struct SeleccionFacturas {
    // Defaults: the invoice number range 0 to 0 until the user types one, families 0 to 999, one
    // label per declarant, and the invoice type "+".
    Num MFACTUINI = 0, MFACTUFIN = 0;
    Date MFECHAINI, MFECHAFIN;
    Num MCLIENINI = 0, MCLIENFIN = 999;
    Num METIQNUM = 1;
    std::string MTIPOFAC = "+";

    bool cumple(const WorkArea& r) const {
        if (!esLineaFactura(r)) return false;
        const Num n = numeroLineaFactura(r);
        // With MFACTUINI at 0, prepared invoices (number 0) are also selected.
        if (n < MFACTUINI || n > MFACTUFIN) return false;
        const std::optional<Date> d = fechaFactura(r);
        // Lines with a blank or unreadable date are never selected.
        if (!d) return false;
        // The stored "dd-mm-yy" is read in the same hundred years as the
        // limits typed, so an invoice dated today is found by today's date.
        return *d >= MFECHAINI && *d <= MFECHAFIN;
    }
};

// Reads a pair of limits (`pide` queues their fields) until the first is
// not above the second; the warning stands at row `filaAviso`, column 40,
// and goes when they are right.
template <typename T, typename Pide>
void leeLimites(Qdx& q, const T& desde, const T& hasta, int filaAviso, Pide pide) {
    Screen& p = q.con.screen;
    for (;;) {
        pide();
        leerGrupo(q, Modo::Edicion);
        // Compares with the type's own <=, so Num limits and Date limits are both handled.
        if (desde <= hasta) break;
        aviso(q);
        aviso(q);
        p.write(filaAviso, 40, cp("¡ LIMITES NO VALIDOS !"));
    }
    // Clears columns 40-78 of the warning row once the limits are accepted.
    p.clear(filaAviso, 40, filaAviso, 78);
}

// Steps 2 to 6; false when the user leaves.
bool preguntasSeleccion(Qdx& q, char opcion, SeleccionFacturas& s) {
    Screen& p = q.con.screen;
    RangoFamilias rango = rangoClientes(14);
    rango.avisoInferior = true;
    rango.repiteInferior = true;
    rango.filaError = 16;
    for (;;) {
        p.write(8, 10, cp("Desde la Número  : "));
        p.write(9, 10, "Hasta \"    \"     : ");
        leeLimites(q, s.MFACTUINI, s.MFACTUFIN, 8, [&] {
            F_GET(q, 8, 30, s.MFACTUINI, "9,999");
            F_GET(q, 9, 30, s.MFACTUFIN, "9,999");
        });
        p.write(11, 10, "Desde la Fecha   : ");
        p.write(12, 10, "Hasta la Fecha   : ");
        leeLimites(q, s.MFECHAINI, s.MFECHAFIN, 10, [&] {
            F_GET(q, 11, 30, s.MFECHAINI);
            F_GET(q, 12, 30, s.MFECHAFIN);
        });
        preguntaRango(q, rango, s.MCLIENINI, s.MCLIENFIN);
        // Only labels (option 7) ask for a count, and only forms (option 5) ask for the type.
        if (opcion == '7') {
            p.write(17, 10, "Cantid.por Decla.: ");
            F_GET(q, 17, 31, s.METIQNUM, "99", {}, entre(s.METIQNUM, Num(1), Num(99)));
            q.con.entry.read();
        }
        if (opcion == '5') {
            p.write(17, 10, "Tipo Factura     :      [+] Si / [-] Tipo Recibo");
            F_GET(q, 17, 31, s.MTIPOFAC, "X", {}, enLista(s.MTIPOFAC, "+-"));
            q.con.entry.read();
        }
        // Leaves when pregunta answers false. With "+" every question is asked again with the
        // values kept, and any other answer goes on.
        if (!pregunta(q, cp("¿ CORRECTO ?  [ ]  [+] Revisar / [-] Salir  ¡ PREPARE LA IMPRESORA !"), " +-"))
            return false;
        if (q.MOPCION != "+") return true;
    }
}

// From the current record, the first line of an invoice of the selection.
bool siguienteFactura(WorkArea& r, const SeleccionFacturas& s) {
    // Stops once the family passes MCLIENFIN, which holds because the walk runs in family order.
    for (; !r.eof() && r.getN("RENTANUM") <= s.MCLIENFIN; r.skip())
        if (s.cumple(r)) return true;
    return false;
}

}  // namespace

void LIMIFACT(Qdx& q, const std::string& circular) {
    // The option is the first character of MOPCION; an unknown option returns with only the menu
    // screen restored.
    const char opcion = q.MOPCION.empty() ? ' ' : q.MOPCION[0];
    Screen& p = q.con.screen;
    p.restore(q.MPANTAMENU);
    switch (opcion) {
        case '4': F_CENTRA(q, 3, 1, 78, " 6.4.- LISTADO DE FACTURAS "); break;
        case '5': F_CENTRA(q, 3, 1, 78, " 6.5.- IMPRIMIR FACTURAS "); break;
        case '6': F_CENTRA(q, 3, 1, 78, " 6.6.- IMPRIMIR CIRCULAR " + circular + " POR FACTURAS "); break;
        case '7': F_CENTRA(q, 3, 1, 78, " 6.7.- IMPRIMIR ETIQUETAS POR FACTURAS "); break;
        default: return;
    }
    SeleccionFacturas s;
    // Both date limits start at today's date.
    s.MFECHAINI = s.MFECHAFIN = q.MFECHA;
    q.db.select(kAreaLista);
    if (!preguntasSeleccion(q, opcion, s)) return;
    if (!impresoraDespacho(q)) return;

    limpiaMensaje(q);
    aviso(q);
    p.write(23, 4, "PROCESANDO ...");
    WorkArea& r = q.db.select(kAreaRenta14);
    OrdenRenta14 orden(r, kOrdenPatrimonio);
    // Its destructor selects LISTA14 again on every return below, including the early ones.
    struct Fin {
        Qdx& q;
        ~Fin() { q.db.select(kAreaLista); }
    } fin{q};
    primeraFamiliaDesde(r, s.MCLIENINI);
    // With no matching invoice, the message depends on the option: no invoices to list for 4 and
    // 5, and no declarants to print for 6 and 7.
    if (!siguienteFactura(r, s)) {
        avisoTecla(q, opcion == '4' || opcion == '5'
                          ? cp("¡ NO HAY FACTURAS PARA LISTAR !, Pulse una tecla ...")
                          : cp("¡ NO HAY DECLARANTES PARA IMPRIMIR !, Pulse una tecla ..."));
        return;
    }

    limpiaMensaje(q);
    p.write(23, 4, "IMPRIMIENDO ...");
    std::unique_ptr<ImpresionDestinatarios> destinatarios;
    if (opcion == '6') destinatarios = impresionCircular(q, circular);
    if (opcion == '7') destinatarios = impresionEtiquetas(q, static_cast<int>(s.METIQNUM.toLong()));
    // A circular or labels job that fails to prepare ends the run before the printer is opened.
    if (destinatarios && !destinatarios->prepara()) return;
    TrabajoImpresora t(q);
    if (!t.abre()) return;
    ListaFacturas l;
    // A list page holds MLONG minus 15 rows of invoices.
    l.MLIN = static_cast<int>(q.MLONG.toLong()) - 15;
    if (opcion == '4') t.codigo(prcode::pageLength(static_cast<int>(q.MLONG.toLong())));
    // Forms use a fixed page of 24 rows; the list uses MLONG.
    if (opcion == '5') t.codigo(prcode::pageLength(24));
    if (destinatarios) destinatarios->empieza(t);
    // A carriage return is sent, and the counters are then set to 0,0 without output.
    t.codigo("\r");
    t.situa(0, 0);

    WorkArea& lista = q.db.area(kAreaLista);
    q.db.select(kAreaRenta14);
    while (siguienteFactura(r, s)) {
        const FacturaGuardada f = leeFacturaGuardada(r, q.mem);
        // Saved before printing and reached again with go, so the walk resumes right after the
        // invoice; 0 means the invoice ended at the table's end.
        const std::uint32_t siguiente = r.eof() ? 0 : r.numeroRegistro();
        switch (opcion) {
            case '4': LISTFACT(q, t, l, f, nombreDeclarante(lista, f.familia, f.digito)); break;
            case '5': IMPRFACT(q, t, f, s.MTIPOFAC == "+"); break;
            default:
                // For circulars and labels, a declarant missing from LISTA14 is skipped.
                if (vaADeclarante(lista, f.familia, f.digito)) destinatarios->imprime(t, f.familia, f.digito);
                break;
        }
        // RENTA14 is selected again after each invoice before the walk goes on.
        q.db.select(kAreaRenta14);
        if (siguiente == 0) break;
        r.go(siguiente);
    }
    // The last list page is ejected only when a page was begun.
    if (opcion == '4' && l.MPAGINA > 0) t.salto();
    if (destinatarios) destinatarios->termina(t);
    t.cierra();
}

}  // namespace qdx
