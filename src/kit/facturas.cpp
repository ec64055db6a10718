/*
 * Finds the highest invoice number on RENTA14's invoice lines by scanning only the leading bytes
 * of each record in blocks. Then it brings the settings file and the in-memory settings up to the
 * highest of the file's, memory's and the table's number. The table scan takes the date of the
 * line that holds that number.
 */
#include "kit/facturas.h"

#include <algorithm>
#include <string>

namespace qdx {

UltimaFactura ultimaFacturaEnTabla(const DbfTable& t) {
    UltimaFactura u;
    const DbfField& clave = t.field("CLAVE");
    const DbfField& texto = t.field("TEXTO");
    // Fields too short for the two-character key or a 4-digit number plus an 8-character date:
    // answers 0 and the empty date.
    if (clave.length < 2 || texto.length < 12) return u;
    // Only the bytes up to the number and date of TEXTO are read.
    const std::size_t cabeza = std::size_t(std::max(clave.offset + 2, texto.offset + 12));
    constexpr std::uint32_t kBloque = 4096;
    std::string buf;
    long mayor = 0;
    std::string fecha;
    const std::uint32_t cuenta = t.recordCount();
    // Blocks of 4096 heads: with 5000 records, 4096 are read from record 1, then 904 from record
    // 4097.
    for (std::uint32_t desde = 1; desde <= cuenta; desde += kBloque) {
        const std::uint32_t n = t.readRecordHeads(desde, std::min(kBloque, cuenta - desde + 1), cabeza, buf);
        for (std::uint32_t i = 0; i < n; ++i) {
            const std::string_view rec(buf.data() + std::size_t(i) * cabeza, cabeza);
            // A first byte of '*' marks a deleted dBase record; deleted lines and lines with
            // another CLAVE are skipped.
            if (rec[0] == '*' || rec.substr(std::size_t(clave.offset), 2) != kClaveLineaFactura) continue;
            const std::string_view num = rec.substr(std::size_t(texto.offset), 4);
            long v = 0;
            bool digitos = false;
            // Leading blanks are allowed; any other character, or a blank after a digit, rejects
            // the line: "  42" gives 42, "4 2" and "12a4" are skipped.
            for (char c : num) {
                if (c >= '0' && c <= '9') {
                    v = v * 10 + (c - '0');
                    digitos = true;
                } else if (c != ' ' || digitos) {
                    digitos = false;
                    v = 0;
                    break;
                }
            }
            // Only a strictly higher number replaces the kept one, so for equal numbers the date
            // of the first line read stays.
            if (!digitos || v <= mayor) continue;
            mayor = v;
            fecha.assign(rec.substr(std::size_t(texto.offset) + 4, 8));
        }
        if (n == 0) break;
    }
    u.numero = Num(mayor);
    // A date that does not parse becomes the empty Date.
    if (mayor > 0) u.fecha = Date::parse(fecha).value_or(Date());
    return u;
}

UltimaFactura ajustesAlDiaDeFacturas(Settings& mem, const std::filesystem::path& fichero, const DbfTable& renta14,
                                     bool* escrito) {
    // True unless a write is tried and fails.
    if (escrito) *escrito = true;
    Settings f;
    restoreSettings(f, fichero);
    // Starts from the higher of the file's and memory's values, whether or not anything is
    // written.
    UltimaFactura u{std::max(f.MMEMNUMERO, mem.MMEMNUMERO), std::max(f.MMEMFECHA, mem.MMEMFECHA)};
    const UltimaFactura enTabla = ultimaFacturaEnTabla(renta14);
    // Only a file behind the table is written; `mem` being behind alone causes no write.
    if (enTabla.numero > f.MMEMNUMERO) {
        u.numero = std::max(u.numero, enTabla.numero);
        u.fecha = std::max(u.fecha, enTabla.fecha);
        const bool bien = actualizaSettings(mem, fichero, [&](Settings& s) {
            // Takes the maximum against the values in `s` rather than overwriting them, so a
            // higher number already there is kept.
            s.MMEMNUMERO = std::max(s.MMEMNUMERO, u.numero);
            s.MMEMFECHA = std::max(s.MMEMFECHA, u.fecha);
        });
        if (escrito) *escrito = bien;
    }
    return u;
}

}  // namespace qdx
