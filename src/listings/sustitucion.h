// The notes of the maintenance works that replace files through the
// toolkit's swap (kit/sustitucion.h): the year roll-over's change of
// LISTA14 and RENTA14 with the family counter, and the refresh of a link
// table from its export; and their resumes at the start.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "kit/nota.h"
#include "kit/sustitucion.h"
#include "platform/dospath.h"
#include "platform/workarea.h"

namespace qdx {

// The note of the year roll-over's change of LISTA14 and RENTA14, and its
// kind.
inline constexpr std::string_view kNotaArrastre = "ARRASTRE.PEN";
inline constexpr std::string_view kTipoArrastre = "ARRASTRE";
// The kind of the note of a link table's refresh.
inline constexpr std::string_view kTipoImportacion = "IMPORTACION";

// The family counter as the roll-over's change carries it, read and
// written through the RENTEXTO of `db` (opened there when it is not).
ValorDelCambio contadorDeFamilias(WorkAreas& db);

// A year roll-over that a kill cut short (its note ARRASTRE.PEN in the
// working folder), as a start finds it before it opens the tables:
// finished, the family counter included, when its renames may begin; else
// what it built aside removed.  Waits for a station making one now.
Reanudado retomaArrastre(const DosPaths& rutas);

// The note of the refresh of a link table from its export: the table's
// name with the extension PEN ("EMPDN14.PEN").
std::string notaImportacion(std::string_view tabla);

// The refreshes of link tables that a kill cut short (their notes in the
// working folder), each finished or undone: every table as it was or
// wholly refreshed.  Only the tables that had a note are answered, each
// with the message the user is told.  Waits for a station refreshing one
// now.
std::vector<Reanudado> retomaImportaciones(const DosPaths& rutas);

}  // namespace qdx
