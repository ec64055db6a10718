// The main routine: start-up (settings, title, upgrade of the data files,
// the four tables in their areas), the key wait, the main frame, then the
// main menu until the user leaves.
#pragma once

#include <array>
#include <vector>

#include <filesystem>

#include "platform/dospath.h"
#include "kit/areas.h"
#include "kit/context.h"

namespace qdx {

// What the upgrade of the data files did at this start.
enum class Actualizacion {
    Nada,          // nothing delivered
    Migracion,     // families carried into the new layout, backups rotated
    Instalacion,   // first installation: the delivered tables became live
    Sustitucion,   // old layout set aside as .PDF, new empty tables live
    Descarte,      // deliveries of the current layout discarded
    Aplazada,      // another station has the tables open: left for next start
    CopiasBloqueadas,  // a family backup (DB1 to DB3) cannot be moved: left for
                       // next start, and the start says so
    SinTerminar,   // neither whole nor as before: its note is left, and the
                   // start opens no table until retomaActualizacion has
                   // finished or undone it
};

// Removes the temporary files and folders that stations killed while
// writing left in the working folder and in the form folders of the drive
// (\AEAT\100\ and \AEAT\714\); those still held by a running station
// stay.  Answers how many went.
int limpiaTemporales(const DosPaths& paths);

// Runs the resumes registered in q.reanudaciones, in order, and shows what
// each finished or undid.  Work another station is doing on the folder's
// files is waited for first, for as long as it lasts, the message row
// saying which ("ESPERANDO A OTRO PUESTO: ..."); a damaged note of a
// deletion, a numbering or the screen-text merge is set aside and told.
// False, after showing which note and why, when a note of other work is
// damaged or of an earlier version, its work can be neither finished nor
// undone, or a key ended a wait: the start then ends (exit status 1)
// without opening any table.
bool reanudaNotas(Qdx& q);

// An upgrade step of the family tables that a kill, a power cut or an
// error cut short (its note ACTUALIZ.PEN, kit/sustitucion.h): what it was
// preparing removed, or the delivered tables put in place and what the
// step erases erased, or every file put back.  Run by reanudaNotas before
// any other resume, and by a start whose own upgrade was left so.
Reanudado retomaActualizacion(const DosPaths& paths);

// The data-file upgrade in the working directory.  Reports nothing on the
// screen; files that are not there are skipped.
Actualizacion actualizaFicheros(const DosPaths& paths);

// Says, one message each, the tables that an open of this station has
// repaired by dropping records since the last call (a power cut, a copy
// put over a table): which table, how many records, and to restore the
// backup.  The start-up calls it once its tables are open, the main menu
// each time it comes back.
void avisaReparaciones(Qdx& q);

// Start-up steps up to the key wait and the main frame (saved into
// MPANTAMENU); the working directory is the current one.
void arranque(Qdx& q);

// The whole run: start-up, then the main menu until the user leaves or the
// terminal goes, or until an operation ends the run for an outside step
// (FinPrograma).  Every way ends with the settings saved, the family
// released and the tables closed.  Answers the exit status: 0, or the one
// the operation asked for (2 for the PDF step), or 1 when the start found
// a recovery note it cannot trust or carry out (reanudaNotas); throws when
// the settings could not be saved.
int QDX(Qdx& q);

// Seconds that leaving waits for the lock of the current family's record
// before it goes on without freeing it.
inline constexpr double kEsperaCierre = 3;

// What leaving does, whichever way: the current family is released, locks
// dropped, settings saved and every table closed.  Throws std::runtime_error
// (after closing the tables) when the settings file could not be written.
void cierraPrograma(Qdx& q);

}  // namespace qdx
