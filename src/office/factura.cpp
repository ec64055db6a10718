/*
 * Reads and writes a declarant's invoice and the concept table in the fixed-column TEXTO of their
 * records, and adds up an invoice's totals. leeFactura walks the invoice's key in the patrimony
 * order, takes up to three "FA" lines and the first "FB" record, and keeps each one's record
 * number. guardaFactura uses those numbers to decide, per line, whether to append, rewrite or
 * delete. The concept functions read and replace columns 1 to 42 of RENTEXTO records and keep the
 * rest of each TEXTO as it was.
 */
#include "office/factura.h"

#include <algorithm>

#include "registros/renta14.h"
#include "kit/areas.h"
#include "kit/locks.h"
#include "kit/salida.h"
#include "platform/text.h"

namespace qdx {

namespace {

// Every TEXTO this file builds is padded to 70 columns.
constexpr int kAnchoTexto = 70;

// Positions of an invoice line's TEXTO.
constexpr int kPosNumero = 1, kPosFecha = 5, kPosConcepto = 29, kPosIva = 59, kPosRetencion = 60;
// Positions of a concept's TEXTO.
constexpr int kPosConceptoIva = 31, kPosConceptoRet = 32, kPosConceptoImporte = 33;
// Concept 30 + VAT flag 1 + withholding flag 1 + amount 10 = 42 columns, the part conConcepto
// overwrites.
constexpr int kFinConcepto = 42;

// Only an exact "+" marks a flag; a blank or any other character does not.
bool marca(const std::string& flag) { return flag == "+"; }

}  // namespace

bool LineaFactura::vacia() const { return trim(concepto).empty(); }

void LineaFactura::limpia() {
    concepto = std::string(kAnchoConcepto, ' ');
    iva = " ";
    retencion = " ";
    importe = 0;
}

TotalesFactura sumaFactura(const std::array<LineaFactura, kLineasFactura>& lineas, const Num& tipoIva,
                           const Num& tipoRetencion) {
    return sumaFactura(std::span<const LineaFactura>(lineas), tipoIva, tipoRetencion);
}

TotalesFactura sumaFactura(std::span<const LineaFactura> lineas, const Num& tipoIva, const Num& tipoRetencion) {
    TotalesFactura t;
    for (const LineaFactura& l : lineas) {
        // Each amount is rounded before it is added, so the sums match the amounts shown. Example:
        // VAT base 100.00 at rate 21 gives 21.00, withholding base 100.00 at 15 gives 15.00, and
        // the total is 100 + 21 - 15 = 106.00.
        const Num importe = round2(l.importe);
        t.MSUMA += importe;
        if (marca(l.iva)) t.MSUMIVA += importe;
        if (marca(l.retencion)) t.MSUMRET += importe;
    }
    t.iva = round2(t.MSUMIVA * tipoIva / 100);
    t.retencion = round2(t.MSUMRET * tipoRetencion / 100);
    t.MTOTAL = t.MSUMA + t.iva - t.retencion;
    return t;
}

std::string mascaraTotal(const Num& valor) {
    // 9,999,999.99; any larger value is shown with the second picture.
    static const Num kTope = Num::ratio(999999999, 100);
    return std::string(mascaraImporte(valor, kTope, "99,999,999.99", "999999,999.99"));
}

std::string textoLineaFactura(const Num& numero, const Date& fecha, const LineaFactura& l) {
    // Columns 1-4 number, 5-12 date, 13-28 blanks, 29-58 concept, 59 VAT flag, 60 withholding
    // flag, which matches the kPos constants that leeFactura reads.
    const std::string t = numero.str(4) + padRight(fecha.text(), 8) + space(16) +
                          padRight(l.concepto, kAnchoConcepto).substr(0, kAnchoConcepto) +
                          padRight(l.iva, 1).substr(0, 1) + padRight(l.retencion, 1).substr(0, 1);
    return padRight(t, kAnchoTexto);
}

Factura leeFactura(WorkArea& r, int familia, int digito) {
    Factura f;
    int n = 0;
    recorreClave(r, kOrdenPatrimonio, claveDeclaranteClase(familia, digito, kClaveLineaFactura),
                 [&](WorkArea& e) {
                     const std::string texto = e.getC("TEXTO");
                     LineaFactura& l = f.lineas[n];
                     // The number and date come from the first line only.
                     if (n == 0) {
                         f.numero = Num::val(substr1(texto, kPosNumero, 4));
                         f.fecha = Date::parse(substr1(texto, kPosFecha, 8)).value_or(Date());
                     }
                     l.registro = e.numeroRegistro();
                     l.concepto = padRight(substr1(texto, kPosConcepto, kAnchoConcepto), kAnchoConcepto);
                     l.iva = padRight(substr1(texto, kPosIva, 1), 1);
                     l.retencion = padRight(substr1(texto, kPosRetencion, 1), 1);
                     l.importe = e.getN("VALOR");
                     // Returning false ends the walk at the third line, so any further "FA"
                     // records are not read.
                     return ++n < kLineasFactura;
                 });
    recorreClave(r, kOrdenPatrimonio, claveDeclaranteClase(familia, digito, kClaveBancoFactura),
                 [&](WorkArea& e) {
                     f.registroBanco = e.numeroRegistro();
                     f.banco = padRight(substr1(e.getC("TEXTO"), 1, kAnchoBanco), kAnchoBanco);
                     // Only the first "FB" record is taken.
                     return false;
                 });
    return f;
}

void guardaFactura(Qdx& q, int familia, int digito, Factura& f) {
    WorkArea& r = q.db.select(kAreaRenta14);
    auto graba = [&](std::uint32_t& registro, bool vacio, std::string_view clave, const std::string& texto,
                     const Num* valor) {
        if (registro != 0) {
            r.go(registro);
            // An existing record is locked before it is deleted or rewritten.
            RECLOCK(q.db, q.con.keyboard, kEsperaSinLimite);
            if (vacio) {
                r.del();
                r.unlock();
                // Clearing the number makes a later save append a new record if the line gets a
                // concept again.
                registro = 0;
                return;
            }
        } else {
            // An empty line with no record stores nothing.
            if (vacio) return;
            // A new line is appended holding all it stores.
            std::vector<FieldAssign> valores = {
                {"RENTANUM", familia}, {"CLAVE", clave}, {"DECLANUM", digito}, {"TEXTO", texto}};
            if (valor) valores.emplace_back("VALOR", *valor);
            ADDREC(q.db, q.con.keyboard, valores, kEsperaSinLimite);
            // The new record number is kept so that the next save rewrites this record instead of
            // appending another.
            registro = r.numeroRegistro();
            r.unlock();
            return;
        }
        r.replace("TEXTO", texto);
        if (valor) r.replace("VALOR", *valor);
        r.unlock();
    };
    for (LineaFactura& l : f.lineas)
        graba(l.registro, l.vacia(), kClaveLineaFactura, textoLineaFactura(f.numero, f.fecha, l), &l.importe);
    // The payment record carries no VALOR.
    graba(f.registroBanco, trim(f.banco).empty(), kClaveBancoFactura, padRight(f.banco, kAnchoTexto), nullptr);
}

// ---- Concept table ----------------------------------------------------------

Concepto leeConcepto(std::string_view texto) {
    Concepto c;
    c.texto = padRight(substr1(texto, 1, kAnchoConcepto), kAnchoConcepto);
    c.iva = padRight(substr1(texto, kPosConceptoIva, 1), 1);
    c.retencion = padRight(substr1(texto, kPosConceptoRet, 1), 1);
    // The amount occupies columns 33 to 42.
    c.importe = Num::val(trim(substr1(texto, kPosConceptoImporte, 10)));
    return c;
}

std::string conConcepto(std::string_view texto, const Concepto& c) {
    std::string t = padRight(texto, kAnchoTexto);
    const std::string nuevo = padRight(c.texto, kAnchoConcepto).substr(0, kAnchoConcepto) +
                              padRight(c.iva, 1).substr(0, 1) + padRight(c.retencion, 1).substr(0, 1) +
                              c.importe.str(10, 2);
    // Columns 43 to 70 keep what the record held.
    t.replace(0, kFinConcepto, nuevo);
    return t;
}

Concepto conceptoFactura(WorkAreas& db, int n) {
    WorkArea& t = db.area(kAreaTexto);
    t.go(static_cast<std::uint32_t>(n));
    return leeConcepto(t.getC("TEXTO"));
}

std::vector<Concepto> leeConceptos(WorkAreas& db) {
    WorkArea& t = db.area(kAreaTexto);
    std::vector<Concepto> out;
    t.go(1);
    // The walk stops early at end of file; the resize then fills the rest with blank concepts, so
    // nine entries are always returned.
    for (int n = 0; n < kConceptos && !t.eof(); ++n, t.skip()) out.push_back(leeConcepto(t.getC("TEXTO")));
    out.resize(kConceptos);
    return out;
}

void guardaConceptos(Qdx& q, const std::vector<Concepto>& conceptos) {
    // select changes the current area, so the earlier one is put back at the end.
    const int anterior = q.db.current;
    WorkArea& t = q.db.select(kAreaTexto);
    t.go(1);
    // The loop ends at whichever comes first, the last entry or the end of the table.
    for (std::size_t n = 0; n < conceptos.size() && !t.eof(); ++n, t.skip()) {
        RECLOCK(q.db, q.con.keyboard, kEsperaSinLimite);  // the record is read again
        t.replace("TEXTO", conConcepto(t.getC("TEXTO"), conceptos[n]));
        t.unlock();
    }
    q.db.select(anterior);
}

}  // namespace qdx
