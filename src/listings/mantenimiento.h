// File maintenance, main-menu option 5: rebuilding the index files and
// freeing every family (1), the roll-over from last year's tables (2),
// deleting a family (3), the configuration screen (4) and refreshing the
// link tables from the other program's exports (5).
//
// Options 1, 2, 3 and 5 first lock the four shared tables whole (RENTEXTO,
// RENTA14, RENTABLA, LISTA14, in that order) and give up when another
// station holds a lock in any of them; the locks are released however the
// option ends.  Option 1 and the roll-over also need every other station
// out of the tables: they reopen them exclusively before they change a
// byte, and give up the same way when that is refused.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "kit/context.h"

namespace qdx {

// The maintenance option in MOPCION ("1" to "5").
void ENTRAMAN(Qdx& q);

// The pieces of ENTRAMAN, each with its screen, called with the whole-table
// locks held (the configuration screen without them).
void restauraIndices(Qdx& q);   // option 1
void recuperaCabeceras(Qdx& q); // option 2
void eliminaDeclaracion(Qdx& q); // option 3
void configuraciones(Qdx& q);   // option 4
void importaFicheros(Qdx& q);   // option 5

// Option 1 without its screen: the four tables reopened exclusively, the
// five index files built anew, every mark of CARACTER cleared (but a
// reservation whose station still holds its lock), the tables open shared
// again.  False, nothing done, when another station has a table open.
bool reconstruyeIndices(Qdx& q);

// The marker RENSOLO1.POS that tells the PDF step's launcher to handle one
// return at a time, made or removed to match the setting: made as a copy
// of RENSOLO1.NEG, or empty when there is none; removed for "-".
void marcaSolo1(const DosPaths& rutas, bool solo1);

// The message of a refusal for another station's lock.
std::string mensajeOtroUsuario();
// The message of a refusal because another station has the tables open
// (what rebuilding the indexes and the roll-over need closed everywhere).
std::string mensajeProgramaAbierto();

// A fixed-width text export is whole: it ends with a line end (a DOS
// end-of-file byte after it is allowed).  An empty file is whole (nothing
// exported).  False as well when it cannot be read.
bool exportacionCompleta(const std::filesystem::path& fichero);

}  // namespace qdx
