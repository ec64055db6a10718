// Several files of the working folder replaced as one change: files built
// aside (under names of their own) put in place of the live ones so that a
// kill or a power cut at any instant leaves, for the next start, either
// every live file as it was or every one replaced, never a mix.
//
// The change is written into a note (a small file of the folder) before
// anything is built, and again, as begun, before the first live file is
// touched; the note goes when the change is whole.  The next start reads a
// note it finds (retomaSustitucion): one written before the renames means
// nothing was touched, and what was built aside goes; one written for the
// renames is finished, or undone when a rename cannot be made.  The writer
// holds a lock on the note while it works, so that a station starting
// meanwhile waits for it instead of finishing a change still under way.
//
//   Sustitucion s(carpeta, "ARRASTRE.PEN");
//   if (!s.prepara({{"LISTA14.NUE", "LISTA14.DBF", "LISTA14.ANT"},
//                   {"LISTA14.NUX", "LISTA14.NDX", "LISTA14.ANX"}}))
//       return;
//   ... build LISTA14.NUE and LISTA14.NUX ...
//   s.coloca(mayor, ponCorrelativo);   // or s.abandona() when building failed
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dospath.h"

namespace qdx {

// The note of the year roll-over's change of LISTA14 and RENTA14.
inline constexpr std::string_view kNotaArrastre = "ARRASTRE.PEN";

// A file built aside, the live file it replaces and the name the live one
// is kept under until the change is whole: names in the folder.
struct Reemplazo {
    std::string aparte;
    std::string vivo;
    std::string copia;
};

// Writes the family-number counter a change carries, once its files are in
// place; false when it cannot.
using PonCorrelativo = std::function<bool(long numero)>;

class Sustitucion {
public:
    Sustitucion(std::filesystem::path carpeta, std::string nota);
    // A change prepared and neither placed nor abandoned is abandoned.
    ~Sustitucion();
    Sustitucion(const Sustitucion&) = delete;
    Sustitucion& operator=(const Sustitucion&) = delete;

    // The note says which files are about to be built; whatever the aside
    // names hold goes.  False when the note cannot be written (nothing is
    // changed).
    bool prepara(std::vector<Reemplazo> reemplazos);
    // Every aside file built: they are forced to disk, the note says the
    // change has begun, each live file is set aside as its backup and its
    // new one takes its name, the folder is forced to
    // disk, `pon` writes `correlativo` when there is one, and the backups
    // and the note go.  False when a rename or the note fails: the change
    // is undone then, every live file as it was.
    bool coloca(std::optional<long> correlativo = std::nullopt, const PonCorrelativo& pon = {});
    // What was built aside goes, and the note with it.
    void abandona();

private:
    bool escribeNota(const std::string& contenido);
    void quitaNota();

    std::filesystem::path carpeta_;
    std::string nota_;
    std::vector<Reemplazo> reemplazos_;
    int fd_ = -1;  // the note as written last, locked
};

// What a start found of a change.
enum class Retomada {
    Ninguna,    // no note: nothing to do
    Deshecha,   // it had not begun, or could not be finished: every live file as it was
    Terminada,  // it had begun: every file now in place
};

// Finishes or undoes the change noted in `nota` of `carpeta`, waiting for
// a station that is making it now.  `pon` writes the counter of a change
// that carries one, once its files are in place.
Retomada retomaSustitucion(const std::filesystem::path& carpeta, const std::string& nota, const PonCorrelativo& pon);

}  // namespace qdx

namespace qdx {

// A year roll-over that a kill cut short (its note ARRASTRE.PEN in the
// working folder), as a start finds it before it opens the tables:
// finished, the family counter included, when its renames had begun; else
// what it built aside removed.  Waits for a station making one now.
Retomada retomaArrastre(const DosPaths& rutas);

// The note of the refresh of a link table from its export: the table's
// name with the extension PEN ("EMPDN14.PEN").
std::string notaImportacion(std::string_view tabla);

// What a start found of the refresh of one link table.
struct ImportacionRetomada {
    std::string_view tabla;
    Retomada retomada;
};

// The refreshes of link tables that a kill cut short (their notes in the
// working folder), each finished or undone: every table as it was or
// wholly refreshed.  Only the tables that had a note are answered.  Waits
// for a station refreshing one now.
std::vector<ImportacionRetomada> retomaImportaciones(const DosPaths& rutas);

// What the user is told of a refresh finished or undone (code page 850).
std::string mensajeImportacionRetomada(const ImportacionRetomada& r);

}  // namespace qdx
