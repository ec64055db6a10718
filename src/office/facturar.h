// Automatic numbering of the invoices prepared without a number (option
// 6.2): consecutive numbers and one date, in order of family and declarant
// digit, over a range of families.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "kit/context.h"
#include "kit/nota.h"
#include "office/factura.h"
#include "platform/date.h"
#include "platform/num.h"

namespace qdx {

// How a numbering run ended.
enum class FinNumeracion {
    Terminada,  // every prepared invoice of the range that could be numbered was
    Nada,       // the range holds no prepared invoice
    Limite,     // the next number would pass 9999: the rest stay unnumbered
    Error,      // the settings' lock file could not be had: the rest stay unnumbered
    Pendiente,  // an earlier version's numbering waits for a family in use: nothing numbered
};

// What became of a numbering that an earlier version of the program left
// unfinished (its note FACTURAS.PEN, or its plan in the settings).
struct NumeracionPendiente {
    bool habia = false;      // one was there, and it is finished now
    Num desde, hasta;        // the numbers it had taken
    int enUso = 0;           // its invoices whose family is chosen at another station
    int familiaEnUso = 0;    // the first of those families
    bool pendiente = false;  // it is still to be finished (enUso, enCurso or error)
    bool enCurso = false;    // a station of that version is at it
    bool apartada = false;   // damaged, or no longer fitting: set aside, not acted on
    bool danada = false;     // set aside for failing its check
    std::string motivo;      // why it was set aside, in the program's words
    std::string aparte;      // the name it was set aside under
    bool error = false;      // the settings' lock file or the note could not be had
    std::string fallo;       // when `error`: the file that failed, and why
};

// The start's look at such a numbering, before the start opens its
// tables: finished with the run's tables opened for it and closed again,
// or set aside; each told.  Never stops the start: while a family of it is
// chosen at another station it is left to the numbering and the invoice
// preparation, which tell.
std::vector<Reanudado> retomaNumeracion(Qdx& q);

// What the user is told of it on row 23 (CP850, "... ! Pulse una tecla");
// empty when there is nothing to tell.
std::string mensajeNumeracionPendiente(const NumeracionPendiente& p);

struct ResultadoNumeracion {
    FinNumeracion fin = FinNumeracion::Nada;
    int numeradas = 0;
    // Invoices left unnumbered because their family is chosen at another
    // station, which may be preparing that very invoice.
    int enUso = 0;
    Num ultimo;  // last number given
    Date fecha;  // its date
    std::string fallo;  // Error: the file that failed, and why
    NumeracionPendiente anterior;  // an earlier version's numbering, finished first
};

// Called for each invoice numbered, before its change is confirmed: its
// number, family and digit.
using AlNumerar = std::function<void(const Num& numero, int familia, int digito)>;

// Finishes the numbering an earlier version of the program left (see
// office/notafacturas.h): under the numbering's turn and as one change,
// each invoice it had taken a number for gets it on every line still at
// number 0, and the settings take its last number; the note (or the plan
// in the settings) goes.  A family of it chosen at another station leaves
// it all pending for later.  A note that fails its check, or a plan that
// no longer fits the invoices (numbers outside 1-9999, a line that is no
// longer the record it names, a number of it on another invoice), is set
// aside as FACTURAS.DAN (a plan in the settings is emptied) without acting
// on it.  Nothing to do without one.
NumeracionPendiente terminaNumeracionPendiente(Qdx& q);

// Numbers the prepared invoices (number 0) of families desde..hasta from
// `primero` (or the next free number), dated `fecha` (or the last date
// given, if later), in order of family and digit, under the numbering's
// turn and in changes of at most kFacturasPorCambio invoices, each
// confirmed before the settings take its last number (see
// office/notafacturas.h).  An invoice of a family that another live
// station has chosen is skipped (that station may be preparing it); the
// others' families stay reserved by this station while the run lasts.  An
// earlier version's numbering is finished first; while it waits for a
// family in use, nothing is numbered.  Numbers stop at 9999: the invoices
// past it stay prepared.  RENTA14 is back in its first order afterwards.
// A table or the log that cannot be written throws; what was confirmed
// before stays numbered, the change under way is undone.
ResultadoNumeracion numeraFacturas(Qdx& q, const Num& desde, const Num& hasta, const Num& primero, const Date& fecha,
                                   const AlNumerar& alNumerar = {});

// Saves a new invoice of the invoice screen (F_TRASPFAC and the number)
// under the number it asks for (f.numero above 0) when no invoice has it
// or a later one, else the next free one, with its date (not before the
// last): the invoice and its number as one change under the numbering's
// turn, so that a kill or a power cut leaves it saved and numbered, or not
// saved at all.  `f` takes the number and date given.  When none can be
// given (past 9999, or the settings' lock file cannot be had: `escrito`
// false) it is saved prepared (number 0), and numero 0 is answered.
NumeroAsignado guardaFacturaNueva(Qdx& q, int familia, int digito, Factura& f);

// Saves an invoice of the invoice screen as it stands (an existing one, or
// a new one saved prepared), as one change: the lines, deletions and the
// payment text all or none.  When it has or had a number, under the
// numbering's turn, and its number, when above the last, becomes the last.
// False when that turn could not be had (nothing is saved then; `fallo`,
// when given, says which file failed and why).
bool guardaFacturaEntera(Qdx& q, int familia, int digito, Factura& f, std::string* fallo = nullptr);

// FACTURAR (6.2): start number, date, family range, confirmation, then the
// numbering with its progress on rows 18 and 19.
void FACTURAR(Qdx& q);

}  // namespace qdx
