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

namespace qdx {

// Record of RENTEXTO that carries the counter.
inline constexpr std::uint32_t kRegistroCorrelativo = 1;

// The counter held in a TEXTO of that record (0 when blank).
Num correlativo(std::string_view texto);

// The TEXTO with the counter set to `numero` (three characters, right-
// aligned); every other column as it was.
std::string conCorrelativo(std::string_view texto, const Num& numero);

// The counter set to `numero` by a process that has not opened the tables
// (a start finishing a change cut short): RENTEXTO of the working folder
// opened apart, the record locked (another station's lock waited for a
// few seconds), written and forced to disk.  False when the lock is not
// had in time.
bool escribeCorrelativoAparte(const DosPaths& rutas, long numero);

}  // namespace qdx
