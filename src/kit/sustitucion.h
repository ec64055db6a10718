// The one swap of files: files built aside (or delivered beside the live
// ones) put in place of live files as one change, so that a kill or a
// power cut at any instant leaves, for the next start, every live file as
// it was or every one replaced, never a mix.  Every work that replaces
// files of the working folder goes through it: the year roll-over, the
// import of a link table, the upgrade of the family tables' layout at the
// start, the merge of the delivered screen texts.
//
// The change is kept in a recovery note (kit/nota.h) of its owner's kind
// and name, which says in its phase how far it went:
//   PREPARA  the files are being built aside: nothing live touched.  The
//            next start removes what the change was building.
//   COLOCA   the files are whole on disk and may be put in place: the next
//            start finishes the change.  Each live file is set aside under
//            its copy's name, the new one takes its name, the value the
//            change carries (the family counter) is written, the copies
//            that are not kept and the files the change erases go, the
//            note goes.
//   DESHACE  a step of COLOCA was refused: every live file goes back as it
//            was (and the value); the next start carries the undo on.
// Before the note is first written, and again before it says COLOCA, the
// folder's log of changes is emptied (diario.h): a change it held of a
// table about to be replaced is never replayed into the new file.
//
// The note is bound to the very files it was written for: it records the
// identity (huellaFichero: size and a check of the content) of every live
// file it will set aside, of every file it will put in place, and of
// every file it will erase, and the value it found before.  A start acts
// on the note only where every file it names holds what the note says it
// may hold at some step of the change; a note copied from another folder,
// or restored from a backup over files that have changed since, acts on
// nothing.  Such a note is set aside by name (NotaEnCurso::aparta,
// ARRASTRE.PEN -> ARRASTRE.AJE) and the start goes on, when its change
// cannot be half done here: no file shows it put in place (a file it made
// under a live name, a live file under its copy's name) while another shows
// it not (a file it made still aside, a live file it would replace still
// there, a live name empty).  Otherwise the start stops with the note and
// every file as they are ("FICHEROS CAMBIADOS").
//
//   Sustitucion s(carpeta, "ARRASTRE.PEN", "ARRASTRE", contador);
//   if (!s.prepara({{"LISTA14.NUE", "LISTA14.DBF", "LISTA14.ANT"}})) return;
//   ... build LISTA14.NUE ...
//   if (!s.coloca({}, mayor)) ... s.pendiente() ? the note is left : nothing changed
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/nota.h"

namespace qdx {

// A file put in place of a live one (names of the folder): `aparte` takes
// the name `vivo`; the live file, when there is one, keeps the name
// `copia` until the change is whole, and then goes, or stays as a backup
// when `guardaCopia`.  `aparteNuevo`: the change makes the aside file (it
// goes when the change is undone); else it was there before the change (a
// delivered table) and an undo puts it back under its name.
struct Reemplazo {
    std::string aparte;
    std::string vivo;
    std::string copia;
    bool guardaCopia = false;
    bool aparteNuevo = true;
    bool operator==(const Reemplazo&) const = default;
};

// A whole number outside the files (the family counter) that the change
// sets together with them: how to read it, how to write it forced to disk,
// and the file it lives in (for messages).  `pon` answers false when
// another station holds it; either may throw the table's own fault
// (DbfError), which the change gives as its reason.
struct ValorDelCambio {
    std::function<std::optional<long>()> lee;
    std::function<bool(long)> pon;
    std::string fichero;
};

// The phases of a swap, as its note says them.
enum FaseSustitucion : std::uint32_t { kPrepara = 0, kColoca = 1, kDeshace = 2 };

// What the note of a swap holds.  Identities are those of huellaFichero;
// nullopt: no file.
struct NotaDeSustitucion {
    std::uint32_t fase = kPrepara;
    std::vector<Reemplazo> reemplazos;
    std::vector<std::optional<std::string>> vivos;    // each live file before the change
    std::vector<std::optional<std::string>> apartes;  // each file to put in place (COLOCA on)
    std::vector<std::string> borrar;                  // files the change erases once in place
    std::vector<std::optional<std::string>> borrados;
    std::optional<long> valor, valorAntes;            // the value to write, and the one found
};

// The note of kind `tipo` holding `s`, and the swap a note holds (nullopt
// when it holds none: a note of another form).
Nota codificaSustitucion(std::string_view tipo, const NotaDeSustitucion& s);
std::optional<NotaDeSustitucion> leeSustitucion(const Nota& n);

class Sustitucion {
public:
    Sustitucion(std::filesystem::path carpeta, std::string nota, std::string_view tipo, ValorDelCambio valor = {});
    // A change prepared and neither placed nor abandoned is abandoned.
    ~Sustitucion();
    Sustitucion(const Sustitucion&) = delete;
    Sustitucion& operator=(const Sustitucion&) = delete;

    // The log emptied, the note written naming the files about to be
    // built and the live files as they are; whatever the aside names the
    // change makes hold goes.  False when any of it cannot be done:
    // nothing is changed (error() tells why).
    bool prepara(std::vector<Reemplazo> reemplazos);
    // Every aside file that is there put in place (one not built is left
    // out of the change), `borrar` erased and `valor` written, as one
    // change: the aside files forced, the log emptied, the note saying
    // COLOCA with the identities of every file, then the value, the
    // renames, the folder forced, the copies not kept and `borrar` gone,
    // the note gone.  True when the change is whole.  False when a step
    // failed (error() and fichero() tell why and where): nothing changed
    // when pendiente() is false; else its note is left and the files may
    // be a mix that only the next start's resume may touch.
    bool coloca(std::vector<std::string> borrar = {}, std::optional<long> valor = std::nullopt);
    // What the change was building goes, and the note with it.
    void abandona();

    int error() const { return error_; }
    const std::string& fichero() const { return fichero_; }
    // Why, in the program's Spanish, without the file's name: the system's
    // reason, or the value's file's own ("en uso", "tabla dañada").
    const std::string& razon() const { return razon_; }
    bool pendiente() const { return pendiente_; }

private:
    bool falla(int error, std::string fichero, std::string razon = {});
    bool deshazColocada(std::vector<int>& estados);
    std::filesystem::path carpeta_;
    std::string tipo_;
    ValorDelCambio valor_;
    NotaEnCurso nota_;
    NotaDeSustitucion escrita_;
    bool preparada_ = false;
    bool pendiente_ = false;
    int error_ = 0;
    std::string fichero_;
    std::string razon_;
};

// Finishes or undoes the swap noted in `nota` (of kind `tipo`) of
// `carpeta`, waiting for a station that is making it now.  A note naming a
// file that `propio` does not own is damaged.  `valor` reads and writes
// the value of a change that carries one.  `que` says what was done:
// Apartada (with its message) for a note that does not belong to the
// files, SinTerminar with the reason when the change can be neither
// finished nor undone; Terminada and Deshecha are left without a message
// for the caller to word.
Reanudado retomaSustitucion(const std::filesystem::path& carpeta, const std::string& nota, std::string_view tipo,
                            const std::function<bool(const std::string&)>& propio, const ValorDelCambio& valor = {});

}  // namespace qdx
