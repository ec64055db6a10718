/*
 * Reads RENTA14 records as stored invoices by fixed positions of TEXTO: number at 1-4, date at
 * 5-12, concept from 29, VAT flag at 59 and withholding flag at 60. leeFacturaGuardada walks
 * forward over the records that continue the first line's family, digit and number, then takes one
 * "FB" record right after them as the payment text. Helpers place LISTA14 on a declarant and build
 * the reference and the two address lines the printed forms use.
 */
#include "office/guardadas.h"

#include "platform/text.h"

namespace qdx {

namespace {

// The numeric field truncated to an int through toLong.
int entero(const WorkArea& r, const char* campo) { return static_cast<int>(r.getN(campo).toLong()); }

}  // namespace

bool esLineaFactura(const WorkArea& r) { return r.getC("CLAVE") == kClaveLineaFactura; }

Num numeroLineaFactura(const WorkArea& r) { return Num::val(trim(substr1(r.getC("TEXTO"), 1, 4))); }

std::string fechaLineaFactura(const WorkArea& r) { return padRight(substr1(r.getC("TEXTO"), 5, 8), 8); }

std::optional<Date> fechaFactura(const WorkArea& r) {
    const std::optional<Date> d = Date::parse(fechaLineaFactura(r));
    if (!d || d->isEmpty()) return std::nullopt;
    return d;
}

void primeraFamiliaDesde(WorkArea& r, const Num& desde) {
    if (desde <= Num(0)) {
        r.goTop();
        return;
    }
    // Tries each family key from `desde` up to 999 and stops at the first one found; for example,
    // with `desde` 5 and no families 5 or 6, two searches fail before family 7 is reached.
    for (long f = desde.toLong(); f <= 999; ++f)
        if (r.busquedaClave(strNum(f, 3))) return;
}

bool mismaFactura(const WorkArea& r, int familia, int digito, const Num& numero) {
    // eof is tested first, so the fields of an area at its end are never read.
    return !r.eof() && esLineaFactura(r) && entero(r, "RENTANUM") == familia && entero(r, "DECLANUM") == digito &&
           numeroLineaFactura(r) == numero;
}

FacturaGuardada leeFacturaGuardada(WorkArea& r, const Settings& mem) {
    FacturaGuardada f;
    f.familia = entero(r, "RENTANUM");
    f.digito = entero(r, "DECLANUM");
    // Taken before the loop, which moves the area past the invoice.
    f.primerRegistro = r.numeroRegistro();
    f.numero = numeroLineaFactura(r);
    f.fecha = fechaLineaFactura(r);
    // Stops at the first record with another key, family, digit or number, or at the end; called
    // on a record that is not an "FA" line, the invoice has no lines.
    while (mismaFactura(r, f.familia, f.digito, f.numero)) {
        const std::string texto = r.getC("TEXTO");
        LineaFactura l;
        l.registro = r.numeroRegistro();
        l.concepto = padRight(substr1(texto, 29, kAnchoConcepto), kAnchoConcepto);
        l.iva = padRight(substr1(texto, 59, 1), 1);
        l.retencion = padRight(substr1(texto, 60, 1), 1);
        l.importe = r.getN("VALOR");
        f.lineas.push_back(std::move(l));
        r.skip();
    }
    // The payment text is taken only when it directly follows the lines and has the same family
    // and digit; its number is not compared.
    if (!r.eof() && r.getC("CLAVE") == kClaveBancoFactura && entero(r, "RENTANUM") == f.familia &&
        entero(r, "DECLANUM") == f.digito) {
        f.conBanco = true;
        f.banco = padRight(substr1(r.getC("TEXTO"), 1, kAnchoBanco), kAnchoBanco);
        r.skip();
    }
    // Totals come from the lines at the settings' current VAT and withholding rates.
    f.totales = sumaFactura(f.lineas, mem.MMEMIVA, mem.MMEMRET);
    return f;
}

bool vaADeclarante(WorkArea& lista, int familia, int digito) {
    // First finds the family by its key, then scans that family's records for the digit.
    if (!lista.busquedaClave(Num(familia))) return false;
    while (!lista.eof() && entero(lista, "RENTANUM") == familia) {
        if (entero(lista, "DECLANUM") == digito) return true;
        lista.skip();
    }
    // When no record has the digit, the family is searched again so the table stands on its family
    // record.
    lista.busquedaClave(Num(familia));
    return false;
}

std::string nombreDeclarante(WorkArea& lista, int familia, int digito) {
    return vaADeclarante(lista, familia, digito) ? lista.getC("DECLANOM") : std::string();
}

std::string referenciaDeclarante(int familia, int digito) {
    return formatMask(Num(familia), "999") + "/" + formatMask(Num(digito), "9");
}

// Only the street name is trimmed; the other fields keep their stored padding before the
// 35-character cut.
std::string lineaCalle(const WorkArea& l) {
    return left(l.getC("CODIGVIA") + " " + trim(l.getC("NOMBRVIA")) + " " + l.getC("NUMERVIA") + " " +
                    l.getC("PUERTVIA"),
                35);
}

std::string lineaPoblacion(const WorkArea& l) {
    return left(l.getC("CODIGPOS") + " " + trim(l.getC("MUNIC")) + " " + trim(l.getC("PROVI")), 35);
}

}  // namespace qdx
