// Several files of the working folder replaced as one change: files built
// aside (under names of their own) put in place of the live ones so that a
// kill or a power cut at any instant leaves, for the next start, either
// every live file as it was or every one replaced, never a mix.
//
// The change is kept in a recovery note (kit/nota.h) of its own kind,
// which says in its phase how far it went:
//   PREPARA  the aside files are being built: nothing live touched; the
//            next start removes what was built aside;
//   COLOCA   the aside files are whole on disk and may be put in place:
//            the next start finishes the change (and writes the counter
//            it carries);
//   DESHACE  a rename was refused: every live file goes back as it was;
//            the next start carries the undo on.
// The note names, for each file, whether a live one existed before the
// change, so that an undo removes a live file only where it was new.  A
// step that fails keeps the note: the next start finds it, and tells.
//
//   Sustitucion s(carpeta, "ARRASTRE.PEN", "ARRASTRE");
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

#include "kit/nota.h"
#include "platform/dospath.h"

namespace qdx {

// The note of the year roll-over's change of LISTA14 and RENTA14, and its
// kind.
inline constexpr std::string_view kNotaArrastre = "ARRASTRE.PEN";
inline constexpr std::string_view kTipoArrastre = "ARRASTRE";
// The kind of the note of a link table's refresh.
inline constexpr std::string_view kTipoImportacion = "IMPORTACION";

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
    Sustitucion(std::filesystem::path carpeta, std::string nota, std::string_view tipo);
    // A change prepared and neither placed nor abandoned is abandoned.
    ~Sustitucion();
    Sustitucion(const Sustitucion&) = delete;
    Sustitucion& operator=(const Sustitucion&) = delete;

    // The note says which files are about to be built; whatever the aside
    // names hold goes.  False when the note cannot be written (nothing is
    // changed; error() tells why).
    bool prepara(std::vector<Reemplazo> reemplazos);
    // Every aside file built: they are forced to disk, the note says the
    // change may begin, each live file is set aside as its backup and its
    // new one takes its name, the folder is forced to disk, `pon` writes
    // `correlativo` when there is one, and the backups and the note go.
    // False when a step fails (error() tells why): the change is undone
    // then, every live file as it was, or, when the undo itself fails, its
    // note left for the next start.  A counter that cannot be written
    // keeps the note (the next start writes it) and answers true.
    bool coloca(std::optional<long> correlativo = std::nullopt, const PonCorrelativo& pon = {});
    // What was built aside goes, and the note with it.
    void abandona();
    // The system's error number of the last step that failed, and the file
    // it failed on.
    int error() const { return error_; }
    const std::string& fichero() const { return fichero_; }
    // The change failed and its note is left for the next start (an undo
    // that failed, or a counter not written): the live files may be a mix
    // until that start finishes or undoes it.
    bool pendiente() const { return pendiente_; }

private:
    std::filesystem::path carpeta_;
    std::string tipo_;
    NotaEnCurso nota_;
    Nota escrita_;  // the note as written last
    std::vector<Reemplazo> reemplazos_;
    bool preparada_ = false;
    bool pendiente_ = false;
    int error_ = 0;
    std::string fichero_;
};

// Finishes or undoes the change noted in `nota` (of kind `tipo`) of
// `carpeta`, waiting for a station that is making it now.  A note naming a
// file that `propio` does not own is damaged.  `pon` writes
// the counter of a change that carries one, once its files are in place.
// `que` says what was done; a damaged note is left as it is; a change that
// can be neither finished nor undone keeps its note and answers
// SinTerminar with the system's reason.  `mensaje` is left empty: the
// caller words it.
Reanudado retomaSustitucion(const std::filesystem::path& carpeta, const std::string& nota, std::string_view tipo,
                            const std::function<bool(const std::string&)>& propio, const PonCorrelativo& pon);

// A year roll-over that a kill cut short (its note ARRASTRE.PEN in the
// working folder), as a start finds it before it opens the tables:
// finished, the family counter included, when its renames had begun; else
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
