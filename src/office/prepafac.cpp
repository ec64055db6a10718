/*
 * Runs the invoice preparation for the chosen family. PREPAFAC sets RENTA14's order for the whole
 * operation through SalidaPreparacion, then Preparacion::run finishes any numbering an earlier
 * version left pending, takes the numbering's turn only long enough to undo work of stations gone
 * and bring the settings up to the invoices, and reads the last number and date from the settings.
 * For each declarant digit picked, factura loads the invoice, shows it or edits it (number and
 * date, payment text, then the lines, with the totals worked out again after each line), asks for
 * confirmation and hands it to guarda. Keys bound with atrapa stay bound until suelta releases
 * them, so each reading pairs the two.
 */
#include "office/prepafac.h"

#include <algorithm>
#include <initializer_list>
#include <string>

#include "entry/elemento.h"
#include "registros/renta14.h"
#include "families/declaran.h"
#include "kit/areas.h"
#include "kit/calculator.h"
#include "kit/fields.h"
#include "kit/textos.h"
#include "kit/windows.h"
#include "office/factura.h"
#include "office/facturar.h"
#include "office/notafacturas.h"
#include "platform/cp850.h"
#include "platform/diario.h"
#include "platform/text.h"

namespace qdx {

namespace {

constexpr std::string_view kPantalla = "fa";
constexpr char kMarco[] = "\xDA\xC4\xBF\xB3\xD9\xC4\xC0\xB3";  // single frame
constexpr int kFilaNumero = 6, kColNumero = 19, kColFecha = 34, kColEstado = 49;
constexpr int kFilaBanco = 8, kColBanco = 19;
constexpr int kFilaLinea = 12;  // line n stands on row 12 + n
constexpr int kFilaBlanca = 14;
constexpr int kColConcepto = 2, kColIva = 53, kColRetencion = 60, kColImporte = 65;
constexpr int kFilaIva = 17, kFilaRetencion = 18, kFilaTotal = 19, kColTipo = 39, kColBase = 50, kColCuota = 65;
constexpr std::string_view kMascaraImporte = "99,999,999.99";
// The key kept in M_ULTIMA_T when a concept was copied from the table: the
// line is read again.
constexpr int kReleer = 18;

// The keys trapped while a line's concept is read.
constexpr std::initializer_list<int> kTeclasConcepto = {'+', '-', '.', key::Up, key::Down};

// Binds each key in `teclas` to F_SETKEY for the readings that follow; without a matching suelta
// the keys stay bound in later readings.
void atrapa(Qdx& q, std::initializer_list<int> teclas) {
    for (int k : teclas) bindKey(q, k, F_SETKEY);
}
void suelta(Qdx& q, std::initializer_list<int> teclas) {
    for (int k : teclas) unbindKey(q, k);
}

// RENTA14 in its third order while the invoices are prepared; its first
// order again, the message emptied and the family table selected however
// the operation is left.
class SalidaPreparacion {
public:
    // `orden_` is built from the RENTA14 area and kOrdenPatrimonio, so that order holds for this
    // object's life.
    explicit SalidaPreparacion(Qdx& q) : q_(q), orden_(q.db.area(kAreaRenta14), kOrdenPatrimonio) {}
    // The destructor's body runs before `orden_` is destroyed, so the message is emptied and the
    // family table selected before RENTA14's order is given back.
    ~SalidaPreparacion() {
        q_.MMENSAJE.clear();
        q_.db.select(kAreaLista);
    }
    SalidaPreparacion(const SalidaPreparacion&) = delete;
    SalidaPreparacion& operator=(const SalidaPreparacion&) = delete;

private:
    Qdx& q_;
    OrdenRenta14 orden_;
};

// State of one preparation: the family, the digit of the invoice at hand, the invoice read into
// `f_`, and the last number and date this station knows of (MNUMEROFAC, MFECHAFAC), which a new
// invoice must follow.
class Preparacion {
public:
    explicit Preparacion(Qdx& q) : q_(q), s_(q.con.screen) {}

    void run();

private:
    void pantalla();
    void factura(int digito);
    void carga();                  // F_LOCAFACT
    bool formulario();             // F_DATOSFAC: false after Esc
    bool leeNumero();              // false after Esc; `fin_` after "-" or 0
    void leeLinea();
    void sayLineas(int desde, int hasta);  // F_SAYFACTU
    void suma();                   // F_SUMAFAC
    bool whenNumero();             // F_WHENUMFA
    bool validNumero();            // F_VALNUMFA
    bool validFecha();             // F_VALFECFA
    bool whenConcepto();           // F_WHEVAR1F
    bool validConcepto();          // F_VALVAR1F
    void tablaConceptos();
    void editorConceptos();        // F_MODICONC
    void guarda();                 // F_TRASPFAC and the numbering

    Qdx& q_;
    Screen& s_;
    int familia_ = 0;
    int digito_ = 0;
    // Taken from the settings in run() and raised by each save, so the next new invoice is
    // proposed one above the highest this station has saved.
    Num MNUMEROFAC;
    Date MFECHAFAC;
    Factura f_;
    // True for a new invoice, and also for an invoice that exists but carries number 0 (only
    // prepared): both get the proposed number and the ALTA checks.
    bool MALTA = false;
    std::string MESTADO;
    TotalesFactura totales_;
    int MNUM = 1;
    // The blank row kFilaBlanca saved once by pantalla(); its top and bottom are moved to a line's
    // row and restored there to blank that row before the line is drawn.
    Screen::Saved M_LINFACTU;
    bool tablaAbierta_ = false;
    bool fin_ = false;             // the form ends (after "-" or number 0)
};

void Preparacion::pantalla() {
    s_.restore(q_.MPANTAMENU);
    F_PANTA(q_, kPantalla);
    M_LINFACTU = s_.save(kFilaBlanca, 1, kFilaBlanca, 78);
    s_.write(kFilaIva, kColTipo, formatMask(q_.mem.MMEMIVA, "99"));
    s_.write(kFilaRetencion, kColTipo, formatMask(q_.mem.MMEMRET, "99"));
}

// Example: with MNUMEROFAC at 57, a new invoice is proposed as 58, dated with the last invoice
// date, or with the working date when none has been given yet.
void Preparacion::carga() {
    // Work of a station gone that may have touched the invoice (a
    // numbering killed half way) is undone before it is read.
    recuperaCambiosVarios(q_.db.area(kAreaRenta14).table().folder());
    f_ = leeFactura(q_.db.area(kAreaRenta14), familia_, digito_);
    if (f_.existe() && f_.numero > Num(0)) {
        MALTA = false;
        MESTADO = "MODIFICACION";
    } else {
        f_.numero = MNUMEROFAC + 1;
        // The office's first invoice has no last date to follow: the
        // working date is proposed.
        f_.fecha = MFECHAFAC.isEmpty() ? q_.MFECHA : MFECHAFAC;
        MALTA = true;
        MESTADO = "ALTA";
    }
}

// Each row is blanked from M_LINFACTU first, so an emptied line leaves nothing of its earlier text
// on screen.
void Preparacion::sayLineas(int desde, int hasta) {
    for (int n = desde; n <= hasta; ++n) {
        const LineaFactura& l = f_.lineas[n - 1];
        const int fila = kFilaLinea + n;
        M_LINFACTU.top = M_LINFACTU.bottom = fila;
        s_.restore(M_LINFACTU);
        if (l.vacia()) continue;
        s_.write(fila, kColConcepto, l.concepto);
        s_.write(fila, kColIva, l.iva);
        s_.write(fila, kColRetencion, l.retencion);
        s_.write(fila, kColImporte, formatMask(l.importe, kMascaraImporte));
    }
}

// The totals come from every line and the settings' VAT and retention rates; the retention amount
// is shown negated, as it is taken off the total.
void Preparacion::suma() {
    totales_ = sumaFactura(f_.lineas, q_.mem.MMEMIVA, q_.mem.MMEMRET);
    const TotalesFactura& t = totales_;
    s_.write(kFilaIva, kColBase, formatMask(t.MSUMIVA, mascaraTotal(t.MSUMIVA)));
    s_.write(kFilaIva, kColCuota, formatMask(t.iva, kMascaraImporte));
    s_.write(kFilaRetencion, kColBase, formatMask(t.MSUMRET, mascaraTotal(t.MSUMRET)));
    s_.write(kFilaRetencion, kColCuota, formatMask(-t.retencion, kMascaraImporte));
    s_.write(kFilaTotal, kColCuota, formatMask(t.MTOTAL, mascaraTotal(t.MTOTAL)));
}

// A number of 0 clears the date's place, and '-' is bound here so that it can end the form from
// the number field.
bool Preparacion::whenNumero() {
    if (f_.numero.isZero()) s_.clear(kFilaNumero, kColFecha, kFilaNumero, 48);
    s_.write(kFilaNumero, kColEstado, padRight(MESTADO, 12));
    limpiaMensaje(q_);
    s_.write(23, 4, cp("(0) Sólo Preparar / (-) Salir "));
    atrapa(q_, {'-'});
    return true;
}

// `salir` is read before rechaza can reset M_ULTIMA_T. Checks in order: a negative number is
// refused without a message, one above kMaxNumeroFactura is refused, 0 ends the reading as only
// prepared (the date is not asked), and a new invoice at or below MNUMEROFAC is refused (with 57
// as the last, 57 is refused and 58 accepted). An existing invoice takes any number from 1 to the
// maximum.
bool Preparacion::validNumero() {
    s_.clear(23, 35, 23, 78);
    const bool salir = q_.M_ULTIMA_T == '-';
    auto rechaza = [&](const std::string& texto) {
        aviso(q_);
        if (!texto.empty()) s_.write(23, 35, texto);
        q_.M_ULTIMA_T = 0;  // a refused number cancels a "-" pressed with it
        return false;
    };
    if (f_.numero < Num(0)) return rechaza({});
    if (f_.numero > Num(kMaxNumeroFactura)) return rechaza(cp("¡ NUMERO DEMASIADO ALTO !"));
    if (f_.numero.isZero()) {
        s_.clear(kFilaNumero, kColFecha, kFilaNumero, 48);
        s_.write(kFilaNumero, kColFecha, "SOLO PREPARAR");
        suelta(q_, {'-'});
        limpiaMensaje(q_);
        q_.con.entry.clearGets();
        return true;
    }
    if (MALTA && f_.numero <= MNUMEROFAC)
        return rechaza(cp("¡ ALTA ANTERIOR : ") + MNUMEROFAC.str(4) + " !");
    suelta(q_, {'-'});
    limpiaMensaje(q_);
    if (salir) q_.con.entry.clearGets();
    return true;
}

// An empty date passes when the number is 0; a new invoice may not be dated before the last
// invoice date.
bool Preparacion::validFecha() {
    limpiaMensaje(q_);
    // A numbered invoice must carry its date.
    if (f_.numero > Num(0) && f_.fecha.isEmpty()) {
        aviso(q_);
        s_.write(23, 4, cp("¡ FECHA NO VALIDA !"));
        return false;
    }
    if (MALTA && f_.fecha < MFECHAFAC) {
        aviso(q_);
        s_.write(23, 4, cp("¡ ALTA ANTERIOR : ") + MFECHAFAC.text() + " !");
        return false;
    }
    return true;
}

// MPASA goes to "+" when the reading is left with Esc, and then false is returned.
bool Preparacion::leeNumero() {
    q_.M_ULTIMA_T = 0;
    q_.MPASA = "-";
    {
        EscLigado esc(q_);
        F_GET(q_, kFilaNumero, kColNumero, f_.numero, "9,999", [this](Qdx&) { return whenNumero(); },
              [this](Qdx&) { return validNumero(); });
        F_GET(q_, kFilaNumero, kColFecha, f_.fecha, {}, {}, [this](Qdx&) { return validFecha(); });
        leerGrupo(q_, Modo::Edicion);
    }
    suelta(q_, {'-'});
    if (q_.MPASA == "+") return false;
    // A reading ended from the number (PgDn, "-") skips the date's check:
    // a numbered invoice without a date has its date asked for again.
    while (f_.numero > Num(0) && f_.fecha.isEmpty()) {
        const int tecla = q_.M_ULTIMA_T;
        aviso(q_);
        s_.write(23, 4, cp("¡ FECHA NO VALIDA !"));
        EscLigado esc(q_);
        F_GET(q_, kFilaNumero, kColFecha, f_.fecha, {}, {}, [this](Qdx&) { return validFecha(); });
        leerGrupo(q_, Modo::Edicion);
        if (q_.MPASA == "+") return false;
        q_.M_ULTIMA_T = tecla;
    }
    // A reading ended from the number leaves it as typed: shown again in
    // its picture.
    s_.write(kFilaNumero, kColNumero, formatMask(f_.numero, "9,999"));
    // `fin_` becomes true only when the reading ended on "-"; a number of 0 without it goes on to
    // the payment text and the lines.
    if (q_.M_ULTIMA_T == '-' || f_.numero.isZero()) fin_ = q_.M_ULTIMA_T == '-';
    return true;
}

// Traps '+', '-', '.' and the arrows for the concept; validConcepto releases them unless it keeps
// the field open.
bool Preparacion::whenConcepto() {
    s_.write(21, 4, "Movimiento Pantalla : [Flechas Arr./Aba.]");
    limpiaMensaje(q_);
    s_.write(23, 4, "Blanco borra. Tabla: [1-9] Asignar /[.] Mostrar /[+] Modificar /[-] Salir");
    atrapa(q_, kTeclasConcepto);
    return true;
}

void Preparacion::tablaConceptos() {
    F_ABRECUAD(q_, 7, 33, 22, 79, " TABLA DE CONCEPTOS ");
    aviso(q_);
    tablaAbierta_ = true;
    const std::vector<Concepto> cs = leeConceptos(q_.db);
    for (int n = 1; n <= kConceptos; ++n) {
        const Concepto& c = cs[n - 1];
        s_.write(9 + n, 34, std::to_string(n) + ":" + c.texto + " " + c.iva + " " + c.retencion);
        s_.write(9 + n, 70, formatMask(c.importe, "99,999.99"));
    }
}

// An open concept table is closed first. '.' shows the table and '+' opens the editor, and both
// return false so the concept is read again with the keys still trapped. "-", an arrow or an empty
// line end the line's reading. A first character from 1 to 9 copies that concept from the table:
// typing "3" fills the line with concept 3's text, flags and amount and sets kReleer, so
// formulario reads the same line again.
bool Preparacion::validConcepto() {
    LineaFactura& l = f_.lineas[MNUM - 1];
    if (tablaAbierta_) {
        F_CIERCUAD(q_);
        tablaAbierta_ = false;
    }
    const int k = q_.M_ULTIMA_T;
    if (k == '.') {
        q_.M_ULTIMA_T = 0;
        tablaConceptos();
        return false;
    }
    if (k == '+') {
        q_.M_ULTIMA_T = 0;
        editorConceptos();
        q_.M_ULTIMA_T = 0;  // the editor's own keys do not steer the line
        return false;
    }
    const char primero = l.concepto.empty() ? ' ' : l.concepto[0];
    if (k == '-' || k == key::Up || k == key::Down || l.vacia()) {
        q_.con.entry.clearGets();
    } else if (primero >= '1' && primero <= '9') {
        const Concepto c = conceptoFactura(q_.db, primero - '0');
        l.concepto = c.texto;
        l.iva = c.iva;
        l.retencion = c.retencion;
        l.importe = c.importe;
        q_.con.entry.clearGets();
        q_.M_ULTIMA_T = kReleer;
    }
    suelta(q_, kTeclasConcepto);
    s_.clear(21, 1, 21, 78);
    limpiaMensaje(q_);
    return true;
}

// The concept traps '+' with F_SETKEY and validConcepto releases it; only then does the amount's
// `when` bind '+' to the calculator, unbound again by its `valid`.
void Preparacion::leeLinea() {
    LineaFactura& l = f_.lineas[MNUM - 1];
    const int fila = kFilaLinea + MNUM;
    q_.M_ULTIMA_T = 0;  // a key left by another reading never steers this line
    M_LINFACTU.top = M_LINFACTU.bottom = fila;
    s_.restore(M_LINFACTU);
    auto ayudaMarca = [this](std::string texto) {
        return [this, texto](Qdx&) {
            limpiaMensaje(q_);
            s_.write(23, 4, cp(texto) + " : [+] Sujeto / [-] No sujeto");
            return true;
        };
    };
    F_GET(q_, fila, kColConcepto, l.concepto, "@!", [this](Qdx&) { return whenConcepto(); },
          [this](Qdx&) { return validConcepto(); });
    F_GET(q_, fila, kColIva, l.iva, "!", ayudaMarca("I.V.A. "), enLista(l.iva, "+-"));
    F_GET(q_, fila, kColRetencion, l.retencion, "!", ayudaMarca("Ret.IRPF "), enLista(l.retencion, "+-"));
    F_GET(q_, fila, kColImporte, l.importe, std::string(kMascaraImporte),
          [this](Qdx&) {
              limpiaMensaje(q_);
              s_.write(23, 4, "Importe a Facturar  / [+] Calculadora");
              bindKey(q_, '+', F_CALCULA);
              return true;
          },
          [this](Qdx&) {
              unbindKey(q_, '+');
              return true;
          });
    EscLigado esc(q_);
    leerGrupo(q_, Modo::Edicion);
}

bool Preparacion::formulario() {
    fin_ = false;
    if (!leeNumero()) return false;
    if (fin_) return true;
    // Payment text.
    q_.MPASA = "-";
    {
        EscLigado esc(q_);
        F_GET(q_, kFilaBanco, kColBanco, f_.banco, "@!", ayuda(0, ""));
        leerGrupo(q_, Modo::Edicion);
    }
    if (q_.MPASA == "+") return false;
    if (trim(f_.banco).empty()) s_.clear(kFilaBanco, kColBanco, kFilaBanco, 78);
    // The lines.
    MNUM = 1;
    for (;;) {
        leeLinea();
        LineaFactura& l = f_.lineas[MNUM - 1];
        if (q_.MPASA == "+") {
            suelta(q_, kTeclasConcepto);
            return false;
        }
        // A line judged empty is cleared whole before it is drawn and summed.
        if (l.vacia()) l.limpia();
        sayLineas(MNUM, MNUM);
        suma();
        const int k = q_.M_ULTIMA_T;
        if (k == kReleer) continue;
        if (k == '-') break;
        if (k == key::Down) {
            MNUM = std::min(MNUM + 1, kLineasFactura);
        } else if (k == key::Up) {
            MNUM = std::max(MNUM - 1, 1);
        } else {
            if (MNUM == kLineasFactura) break;
            ++MNUM;
        }
    }
    return true;
}

// '+' and '.' are released so they can be typed into the concepts. The count of windows open is
// kept so cierraHasta closes just what the editor opened. Esc on any row leaves without writing.
// At the confirmation, blank writes the table, "+" goes over every row again and "-" drops the
// changes.
void Preparacion::editorConceptos() {
    suelta(q_, {'+', '.'});
    std::vector<Concepto> cs = leeConceptos(q_.db);
    const std::size_t ventanas = q_.A_VENTANA.size();
    F_ABRECUAD(q_, 9, 33, 24, 79, " MODIFICACION DE CONCEPTOS ");
    auto muestra = [&](int n) {
        const Concepto& c = cs[n - 1];
        s_.write(11 + n, 34, std::to_string(n) + ":" + c.texto + " " + c.iva + " " + c.retencion);
        s_.write(11 + n, 71, formatMask(c.importe, "99999.99"));
    };
    for (int n = 1; n <= kConceptos; ++n) muestra(n);
    bool escribir = false;
    for (bool revisar = true; revisar;) {
        revisar = false;
        bool esc = false;
        for (int n = 1; n <= kConceptos;) {
            Concepto& c = cs[n - 1];
            const int fila = 11 + n;
            q_.M_ULTIMA_T = 0;
            q_.MPASA = "-";
            auto ayudaFila = [this](std::string texto) {
                return [this, texto](Qdx&) {
                    s_.clear(23, 34, 23, 78);
                    s_.write(23, 36, texto);
                    return true;
                };
            };
            F_GET(q_, fila, 36, c.texto, "@!",
                  [this](Qdx&) {
                      s_.clear(23, 34, 23, 78);
                      s_.write(23, 36, "[Flechas Arr./Aba.] / [-] Salir");
                      atrapa(q_, {'-', key::Up, key::Down});
                      return true;
                  },
                  [this](Qdx&) {
                      suelta(q_, {'-', key::Up, key::Down});
                      s_.clear(23, 34, 23, 78);
                      const int k = q_.M_ULTIMA_T;
                      if (k == '-' || k == key::Up || k == key::Down) q_.con.entry.clearGets();
                      return true;
                  });
            F_GET(q_, fila, 67, c.iva, "!", ayudaFila("I.V.A. : [+] Sujeto /[-] No sujeto"), enLista(c.iva, "+-"));
            F_GET(q_, fila, 69, c.retencion, "!", ayudaFila("Ret.IRPF : [+] Sujeto /[-] No sujeto"),
                  enLista(c.retencion, "+-"));
            F_GET(q_, fila, 71, c.importe, "99999.99", ayudaFila("Importe a Facturar"));
            {
                EscLigado e(q_);
                leerGrupo(q_, Modo::Edicion);
            }
            suelta(q_, {'-', key::Up, key::Down});
            if (q_.MPASA == "+") {
                esc = true;
                break;
            }
            muestra(n);
            const int k = q_.M_ULTIMA_T;
            if (k == '-') break;
            if (k == key::Down) n = std::min(n + 1, kConceptos);
            else if (k == key::Up) n = std::max(n - 1, 1);
            else if (n == kConceptos) break;
            else ++n;
        }
        if (esc) {
            q_.MPASA = "-";  // the invoice form stays in editing mode
            break;
        }
        // Confirmation.
        Confirmacion sinConfirmar(q_);
        aviso(q_);
        s_.clear(23, 34, 23, 78);
        s_.write(23, 35, cp("¿CORRECTO?  [ ]  [+] Revisar / [-] Desechar"));
        std::string respuesta = " ";
        F_GET(q_, 23, 48, respuesta, "#", {}, [&respuesta](Qdx& k) { return respuestaMenu(k, respuesta, " +-"); });
        q_.con.entry.read();
        if (respuesta == "+") revisar = true;
        else escribir = respuesta == " ";
    }
    // The concept keys are trapped again, as validConcepto returns false and the line's concept is
    // read once more.
    if (escribir) guardaConceptos(q_, cs);
    q_.db.select(kAreaRenta14);
    cierraHasta(q_, ventanas);
    s_.clear(23, 34, 23, 78);
    atrapa(q_, kTeclasConcepto);
}

// A new invoice with no lines gets number 0 and is saved through the second branch as only
// prepared.
void Preparacion::guarda() {
    limpiaMensaje(q_);
    s_.write(23, 4, "GUARDANDO . . . ");
    // A new invoice without a line has nothing to carry a number: none is
    // taken for it.
    if (MALTA && std::all_of(f_.lineas.begin(), f_.lineas.end(), [](const LineaFactura& l) { return l.vacia(); }))
        f_.numero = 0;
    if (MALTA && f_.numero > Num(0)) {
        const Num pedido = f_.numero;
        const Date fecha = f_.fecha;
        const NumeroAsignado a = guardaFacturaNueva(q_, familia_, digito_, f_);
        // A returned number of 0 means none was given: with `escrito` set the invoice stays saved
        // as prepared (number too high), otherwise the reason is shown.
        if (a.numero.isZero()) {
            avisoTecla(q_, a.escrito ? cp("¡ NUMERO DE FACTURA MAYOR DE 9999: QUEDA SOLO PREPARADA ! Pulse una tecla")
                                     : mensajeConRazon(cp("¡ QUEDA SOLO PREPARADA: "), mayusculasMensaje(a.fallo),
                                                       cp(" ! Pulse una tecla")));
            q_.db.select(kAreaRenta14);
            return;
        }
        // The number or date given may differ from those asked when another station gave that
        // number, or a later date, meanwhile; MNUMEROFAC and MFECHAFAC follow what was given.
        const bool otro = a.numero != pedido || a.fecha != fecha;
        MNUMEROFAC = std::max(MNUMEROFAC, a.numero);
        MFECHAFAC = std::max(MFECHAFAC, a.fecha);
        // Another station gave that number (or a later date) meanwhile.
        if (otro)
            avisoTecla(q_, cp("¡ GUARDADA COMO FACTURA ") + f_.numero.str(4) + " DE " + f_.fecha.text() +
                               cp(" ! Pulse una tecla"));
    } else {
        // An existing invoice given a number above the last one: that number
        // becomes the last, so that no new invoice gets it again.  Saved
        // whole, and durable once saved.
        std::string fallo;
        // Existing invoices, and new ones with number 0, are saved whole; on failure the message
        // carries the reason and MNUMEROFAC is left as it was.
        if (!guardaFacturaEntera(q_, familia_, digito_, f_, &fallo)) {
            avisoTecla(q_, mensajeConRazon(cp("¡ NO SE GUARDA: "), mayusculasMensaje(fallo), cp(" ! Pulse una tecla")));
            return;
        }
        MNUMEROFAC = std::max(MNUMEROFAC, f_.numero);
    }
    q_.db.select(kAreaRenta14);
    limpiaMensaje(q_);
}

// A new invoice opens in editing; an existing one is shown read-only first. At the confirmation
// "+" edits and asks again, "-" leaves without saving, and anything else saves, but only after an
// edit: an existing invoice confirmed without "+" is not written.
void Preparacion::factura(int digito) {
    digito_ = digito;
    totales_ = {};
    carga();
    bool editar = !f_.existe();
    s_.write(kFilaNumero, kColEstado, padRight(MESTADO, 12));
    sayLineas(1, kLineasFactura);
    suma();
    for (;;) {
        if (editar) {
            if (!formulario()) return;
        } else {
            F_GET(q_, kFilaNumero, kColNumero, f_.numero, "9,999");
            if (!f_.numero.isZero()) F_GET(q_, kFilaNumero, kColFecha, f_.fecha);
            F_GET(q_, kFilaBanco, kColBanco, f_.banco, "@!");
            leerGrupo(q_, Modo::Consulta);
            if (f_.numero.isZero()) s_.write(kFilaNumero, kColFecha, "SOLO PREPARAR");
        }
        F_CORRECTO(q_, " +-");
        if (q_.MOPCION == "+") {
            editar = true;
            continue;
        }
        if (q_.MOPCION == "-") return;
        break;
    }
    if (editar) guarda();
}

// The pending numbering is finished before the turn is taken, so its invoices keep the numbers it
// gave. The braces end the turn at once, so it is held for the recovery and not while the form is
// open. The settings are read only after that, so the last number reflects any settings brought up
// to date.
void Preparacion::run() {
    familia_ = q_.familia.numero();
    // An earlier version's numbering is finished first, so that an invoice
    // of it gets here the number it was given there; what stays pending is
    // told (its numbers are never given to another invoice meanwhile).
    const NumeracionPendiente pendiente = terminaNumeracionPendiente(q_);
    if (const std::string m = mensajeNumeracionPendiente(pendiente); !m.empty()) avisoTecla(q_, m);
    // A run cut short elsewhere is undone (and told), and settings left
    // behind the invoices are put right, before the last number is read.
    { TurnoFacturas turno(q_); }
    for (const std::string& a : takeAvisosDiario()) avisoTecla(q_, a);
    MNUMEROFAC = q_.mem.MMEMNUMERO;
    MFECHAFAC = q_.mem.MMEMFECHA;
    Declarantes d;
    d.MMENUVAL = trim(q_.familia.MMENUDECLA);
    pantalla();
    d.MPANTAENTR = s_.save(2, 0, 24, 79);
    for (;;) {
        q_.MMENSAJE = "/ [" + F_DECLA(d.MMENUVAL) + "] Declarantes";
        d.MDECLAR = " ";
        q_.db.select(kAreaRenta14);
        F_DECLARAN(q_, d, "xx");
        // The loop ends on "-", an empty answer, or any first character outside 0 to 8; a digit
        // selects the declarant whose invoice is prepared.
        if (d.MDECLAR == "-" || d.MDECLAR.empty() || d.MDECLAR[0] < '0' || d.MDECLAR[0] > '8') break;
        q_.db.select(kAreaRenta14);
        factura(d.MDECLAR[0] - '0');
        suelta(q_, kTeclasConcepto);
        limpiaMensaje(q_);
    }
    // Every invoice saved has already written the last number and date.
}

}  // namespace

// `salida` is built before the preparation runs, so its destructor restores the message, area and
// order however run() is left.
void PREPAFAC(Qdx& q) {
    SalidaPreparacion salida(q);
    Preparacion(q).run();
}

}  // namespace qdx
