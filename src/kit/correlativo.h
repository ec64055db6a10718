// The family-number counter CORRELATIVO: columns 61 to 63 of record 1 of
// RENTEXTO hold the highest family number given so far.  The same record
// is invoice concept 1 (columns 1 to 42), so whoever writes one part keeps
// the other as it stands.  Every reader and writer of the counter goes
// through these two functions.
//   t.go(kRegistroCorrelativo);
//   const Num ultimo = correlativo(t.getC("TEXTO"));
//   t.replace("TEXTO", conCorrelativo(t.getC("TEXTO"), ultimo + 1));
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dospath.h"
#include "platform/num.h"
#include "platform/workarea.h"

namespace qdx {

// Record of RENTEXTO that carries the counter.
inline constexpr std::uint32_t kRegistroCorrelativo = 1;

// The counter held in a TEXTO of that record (0 when blank).
Num correlativo(std::string_view texto);

// The TEXTO with the counter set to `numero` (three characters, right-
// aligned); every other column as it was.
std::string conCorrelativo(std::string_view texto, const Num& numero);

// The counter as RENTEXTO holds it: that of area kAreaTexto of `db`,
// opened shared there when it is not open.  Throws DbfError when it cannot
// be read.
long leeCorrelativo(WorkAreas& db);

// The counter set to `numero` and forced to disk: the one writer of it
// apart from the new-family prompt (the roll-over, and a start finishing a
// roll-over cut short).  RENTEXTO is that of area kAreaTexto of `db`,
// opened shared there when it is not open.  Its record is locked unless
// this station holds it (or the whole table) already: another station's
// lock is waited for up to `segundos`, and the lock taken here is dropped
// afterwards.  False when the lock is not had in time.
bool escribeCorrelativo(WorkAreas& db, long numero, double segundos = 5);

}  // namespace qdx
