// Stored invoices as the numbering, the invoice list, the invoice form and
// the circulars by invoice find them in RENTA14's third order (family,
// declarant digit, key): an invoice is its first "FA" line and the "FA"
// records right after it of the same family, digit and number; its payment
// text is the "FB" record of that family and digit that follows them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kit/context.h"
#include "office/factura.h"
#include "platform/date.h"
#include "platform/num.h"
#include "platform/workarea.h"

namespace qdx {

// The current record of a RENTA14 area read as an invoice line.
bool esLineaFactura(const WorkArea& r);
Num numeroLineaFactura(const WorkArea& r);     // positions 1-4
std::string fechaLineaFactura(const WorkArea& r);  // positions 5-12 as stored
// The stored date; nullopt when it is blank or not a date.
std::optional<Date> fechaFactura(const WorkArea& r);

struct FacturaGuardada {
    int familia = 0;
    int digito = 0;
    std::uint32_t primerRegistro = 0;
    Num numero;
    std::string fecha;                  // "dd-mm-yy" as stored
    std::vector<LineaFactura> lineas;   // with their record numbers
    bool conBanco = false;
    std::string banco;                  // payment text, 60 characters
    TotalesFactura totales;
};

// The area (order 3) on the first record whose family is at least
// `desde`, or at its end when there is none; on the first record for
// `desde` 0 or less.
void primeraFamiliaDesde(WorkArea& r, const Num& desde);

// The invoice whose first line is the current record of `r` (an "FA"
// record; order 3).  Leaves `r` on the record after the last one read:
// after the payment record when it follows, else after the last line.
// Totals at the settings' rates.
FacturaGuardada leeFacturaGuardada(WorkArea& r, const Settings& mem);

// The same declarant's line: family, digit and number as the first line's.
bool mismaFactura(const WorkArea& r, int familia, int digito, const Num& numero);

// LISTA14 on the declarant's record: the family record for digit 0, else
// the member record with that digit.  False (and the table left on the
// family record, or at its end) when there is none.
bool vaADeclarante(WorkArea& lista, int familia, int digito);
// DECLANOM of the declarant's record ("" when there is none); the table
// moves.
std::string nombreDeclarante(WorkArea& lista, int familia, int digito);

// STR(family, 3) + "/" + STR(digit, 1): the reference of a declarant on
// the lists, forms, letters and labels.
std::string referenciaDeclarante(int familia, int digito);

// The two address lines of a family record, each cut to 35 characters:
// street type, name, number and door; postcode, town and province.
std::string lineaCalle(const WorkArea& lista);
std::string lineaPoblacion(const WorkArea& lista);

}  // namespace qdx
