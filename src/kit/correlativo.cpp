/*
 * Reads and writes the family-number counter in columns 61 to 63 of RENTEXTO record 1. The two
 * readers and the writer open the table shared in its area when it is not open, and the writer
 * changes only those three columns of the record's TEXTO.
 */
#include "kit/correlativo.h"

#include <unistd.h>

#include "kit/areas.h"
#include "platform/text.h"
#include "platform/workarea.h"

namespace qdx {

namespace {
// The column is 1-based, as substr1 takes it; the string replace below uses kColumna - 1 for the
// same place.
constexpr int kColumna = 61;  // first column of the counter
constexpr int kAncho = 3;
constexpr std::size_t kAnchoTexto = 70;
}  // namespace

Num correlativo(std::string_view texto) { return Num::val(substr1(texto, kColumna, kAncho)); }

std::string conCorrelativo(std::string_view texto, const Num& numero) {
    // Padded to 70 first, so that replacing 3 characters at index 60 stays in range even when the
    // stored text is short or blank.
    std::string t = padRight(texto, kAnchoTexto);
    t.replace(kColumna - 1, kAncho, numero.str(kAncho));
    return t;
}

long leeCorrelativo(WorkAreas& db) {
    WorkArea& t = db.area(kAreaTexto);
    if (!t.used()) db.use(kAreaTexto, "RENTEXTO", "TEXTO", OpenMode::Shared);
    t.go(kRegistroCorrelativo);
    return correlativo(t.getC("TEXTO")).toLong();
}

bool escribeCorrelativo(WorkAreas& db, long numero, double segundos) {
    WorkArea& t = db.area(kAreaTexto);
    if (!t.used()) db.use(kAreaTexto, "RENTEXTO", "TEXTO", OpenMode::Shared);
    t.go(kRegistroCorrelativo);
    // Remembers whether the lock was already held here, so that only a lock taken by this call is
    // taken and dropped.
    const bool tenido = t.table().holdsLock(kRegistroCorrelativo);
    if (!tenido)
        for (int intento = 0; !t.bloqueoRegistro(); ++intento) {
            // One attempt every tenth of a second: with segundos 5 the 51st failed attempt answers
            // false after about 5 s; with segundos 0, one attempt only.
            if (intento >= segundos * 10) return false;
            ::usleep(100000);
        }
    t.replace("TEXTO", conCorrelativo(t.getC("TEXTO"), Num(numero)));
    t.volcado();
    // A lock the caller held before stays held.
    if (!tenido) t.unlock();
    return true;
}

}  // namespace qdx
