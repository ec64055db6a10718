// The invoice numbers the office gives, as every subsystem that keeps or
// takes away invoices must know them: the key of an invoice line in
// RENTA14, the last number the invoices carry, and the settings brought up
// to it.  How numbers are given: office/notafacturas.h.
//
// The invoices are the truth and the settings' MMEMNUMERO may only be
// behind them (a station cut after its invoices were confirmed and before
// the settings took the number).  Work that takes numbered invoices away
// (a family deleted) brings the settings up to the invoices first, so that
// the number of an invoice it removes is never given again.
#pragma once

#include <filesystem>
#include <string_view>

#include "kit/settings.h"
#include "platform/date.h"
#include "platform/dbf.h"
#include "platform/num.h"

namespace qdx {

// CLAVE of an invoice line in RENTA14.
inline constexpr std::string_view kClaveLineaFactura = "FA";

// The highest number on an invoice line of RENTA14 (records not deleted)
// and the date that line carries; 0 and the empty date when none has one.
struct UltimaFactura {
    Num numero;
    Date fecha;
};
UltimaFactura ultimaFacturaEnTabla(const DbfTable& renta14);

// The last number given and its date: the highest of the settings file's,
// of `mem`'s and of the invoices'.  When the file is behind the invoices it
// is written up (forced) and `mem` takes it; `escrito` false when that
// write failed (the file and `mem` unchanged).
UltimaFactura ajustesAlDiaDeFacturas(Settings& mem, const std::filesystem::path& fichero, const DbfTable& renta14,
                                     bool* escrito = nullptr);

}  // namespace qdx
