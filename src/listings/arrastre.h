// The roll-over to a new tax year (maintenance option 2): this year's
// family table and return-entry table replaced by last year's families,
// reset to not activated and stripped of last year's results, and by last
// year's wealth items with a value, bank accounts and real-estate elements.
//
// Both new tables are built beside the live ones, with their index files,
// and put in place together only when both are complete; the live ones are
// held exclusively meanwhile.  A failure leaves both as they were.
#pragma once

#include <string>
#include <string_view>

#include "kit/context.h"
#include "platform/dbf.h"

namespace qdx {

enum class ResultadoArrastre {
    Hecho,  // both tables replaced, the counter set
    EnUso,  // another station has LISTA14 or RENTA14 open: nothing done
    Fallo,  // last year's tables could not be read or the new ones placed: nothing done
    Pendiente,  // the new ones could be neither placed nor taken back: the
                // note is left for the next start, the two areas closed
};

// What failed: the file (a name of the folder, or last year's table) and
// the system's reason, in the program's Spanish.
struct FalloArrastre {
    std::string fichero;
    std::string razon;
};

// "¡ LISTA14.NUE: DISCO LLENO: NADA CAMBIADO ! Pulse una tecla", the
// reason in capitals without accents, losing its last words when the
// whole does not fit the message row.
std::string mensajeFalloArrastre(const FalloArrastre& f);

// The roll-over from \`carpeta`\LISTA13.DBF and RENTA13.DBF, with the
// whole-table locks of RENTEXTO and RENTABLA held by the caller; areas 3
// and 5 are open shared again afterwards (the new tables when done),
// except after Pendiente.  `fallo` receives what failed.
ResultadoArrastre arrastra(Qdx& q, std::string_view carpeta, FalloArrastre* fallo = nullptr);

// Appends to `nueva` every family and member of last year's table, fields
// matched by name, with the status and results of a new year.  Answers the
// highest family number carried (0 for none).
int arrastraFamilias(const DbfTable& lista13, DbfTable& nueva);

// Appends to `nueva` last year's wealth items with a value, bank accounts
// and real-estate elements, as they start the new year.
void arrastraElementos(const DbfTable& renta13, DbfTable& nueva);

}  // namespace qdx
