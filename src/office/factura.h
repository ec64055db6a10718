// Fee invoices: the invoice-line records ("FA") and the payment-text record
// ("FB") of RENTA14, the nine-entry concept table held in records 1 to 9 of
// RENTEXTO, and the totals of an invoice.  How invoice numbers are given:
// office/notafacturas.h.
//
// A declarant's invoice is read and written whole:
//   Factura f = leeFactura(r, familia, digito);     // order 3, up to 3 lines
//   f.lineas[0].concepto = ...;
//   guardaFactura(q, familia, digito, f);           // appends, rewrites, deletes
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kit/context.h"
#include "kit/facturas.h"
#include "platform/date.h"
#include "platform/num.h"
#include "platform/workarea.h"

namespace qdx {

inline constexpr std::string_view kClaveBancoFactura = "FB";
inline constexpr int kLineasFactura = 3;
inline constexpr int kConceptos = 9;
inline constexpr int kAnchoConcepto = 30;
inline constexpr int kAnchoBanco = 60;
// Invoice numbers fit four characters.
inline constexpr int kMaxNumeroFactura = 9999;

// One line of an invoice as the form holds it (A_REGI, A_VAR1, A_VAR2,
// A_VAR3, A_VALO).
struct LineaFactura {
    std::uint32_t registro = 0;                    // its "FA" record, 0 none
    std::string concepto = std::string(kAnchoConcepto, ' ');
    std::string iva = " ";                         // "+" bears VAT
    std::string retencion = " ";                   // "+" bears withholding
    Num importe;
    bool vacia() const;
    // Concept blank, flags blank, amount 0 (the record number stays).
    void limpia();
};

// A declarant's invoice.
struct Factura {
    Num numero;                                    // MNUMFAC; 0 prepared only
    Date fecha;                                    // MFECFAC
    std::array<LineaFactura, kLineasFactura> lineas;
    std::string banco = std::string(kAnchoBanco, ' ');  // MBANCO
    std::uint32_t registroBanco = 0;               // MREGBAN
    // The invoice has records (its first line has one).
    bool existe() const { return lineas[0].registro != 0; }
};

// Totals of an invoice (F_SUMAFAC).
struct TotalesFactura {
    Num MSUMA;       // sum of the amounts
    Num MSUMIVA;     // VAT base
    Num MSUMRET;     // withholding base
    Num iva;         // VAT at the rate
    Num retencion;   // withholding at the rate
    Num MTOTAL;      // sum + VAT - withholding
};

// The totals of the lines at the VAT and withholding rates (whole
// percent); every amount rounded to 2 decimals, an empty line counting 0.
TotalesFactura sumaFactura(const std::array<LineaFactura, kLineasFactura>& lineas, const Num& tipoIva,
                           const Num& tipoRetencion);
TotalesFactura sumaFactura(std::span<const LineaFactura> lineas, const Num& tipoIva, const Num& tipoRetencion);
// Picture of a base or total: "99,999,999.99", or "999999,999.99" above
// 9,999,999.99.
std::string mascaraTotal(const Num& valor);

// TEXTO of an invoice line: number in 4, date "dd-mm-yy", 16 blanks,
// concept (30), VAT flag, withholding flag, blanks to 70.
std::string textoLineaFactura(const Num& numero, const Date& fecha, const LineaFactura& l);

// The declarant's invoice as stored (RENTA14 area; order 3 is taken for
// the reading and order 1 is left).  Without records: number 0, the empty
// date, blank lines.
Factura leeFactura(WorkArea& r, int familia, int digito);

// Writes the invoice (F_TRASPFAC) into the RENTA14 area: a line without a
// record and with a concept is appended, one with a record and an empty
// concept is deleted, one with both is rewritten; the payment record
// likewise.  Record numbers of new records are noted in `f`.  Locks are
// waited for.
void guardaFactura(Qdx& q, int familia, int digito, Factura& f);

// ---- Concept table --------------------------------------------------------

struct Concepto {
    std::string texto = std::string(kAnchoConcepto, ' ');
    std::string iva = " ";
    std::string retencion = " ";
    Num importe;
};
// Columns 1-42 of a concept record's TEXTO.
Concepto leeConcepto(std::string_view texto);
// The TEXTO with columns 1-42 holding the concept; 43-70 as they were.
std::string conConcepto(std::string_view texto, const Concepto& c);
// Entry n (1-9): record number n of RENTEXTO.
Concepto conceptoFactura(WorkAreas& db, int n);
// The nine entries walking RENTEXTO from record 1 in key order.
std::vector<Concepto> leeConceptos(WorkAreas& db);
// Writes the nine entries back in that walk, each record locked (waited
// for) and read again before its columns 1-42 are replaced.
void guardaConceptos(Qdx& q, const std::vector<Concepto>& conceptos);

// ---- Invoice numbers --------------------------------------------------------

// What giving invoice numbers gave (office/notafacturas.h, TurnoFacturas):
// the first number and its date, and how many numbers from it (a block);
// numero 0 and cantidad 0 when none could be given (`escrito` false: the
// settings' lock file could not be had, `fallo` saying so; true: past
// 9999).
struct NumeroAsignado {
    Num numero;
    Date fecha;
    bool escrito = true;
    int cantidad = 0;
    std::string fallo{};  // "RENMEMOR.LCK: es una carpeta"
};

}  // namespace qdx
