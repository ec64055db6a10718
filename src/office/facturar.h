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
    Error,      // the settings file could not be written: the rest stay unnumbered
    Pendiente,  // an earlier run cut short waits for a family in use: nothing numbered
};

// What finishing an earlier run cut short did.
struct NumeracionPendiente {
    bool habia = false;      // a note of a run not finished was there
    Num desde, hasta;        // the numbers it had taken
    int enUso = 0;           // its invoices whose family is chosen at another station
    bool pendiente = false;  // part of it is still to be written (any of the below)
    bool enCurso = false;    // it is another station's run, still at work
    bool danada = false;     // the note fails its check: left as it is
    std::string rechazo;     // why it does not fit the office now: left as it is
    bool error = false;      // a file could not be written or read
};

// The start's resume of a numbering cut short, before the start opens its
// tables: a damaged note is told as such; a sound one is finished with the
// run's tables opened for it and closed again (Terminada), refused when it
// does not fit (SinTerminar, with the reason), or left to the numbering
// and the invoice preparation while a family of it is chosen elsewhere.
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
    NumeracionPendiente anterior;  // an earlier run cut short, finished first
};

// Called for each invoice numbered: its number, family and digit.
using AlNumerar = std::function<void(const Num& numero, int familia, int digito)>;

// Finishes a numbering run cut short (killed, a power cut) after it took
// its numbers (its note FACTURAS.PEN): each invoice it had taken a number
// for gets it on every line still at number 0, unless its family is
// chosen at another station (then the run stays pending for later); the
// settings take its last number.  A note that fails its check, or a plan
// that does not fit the office as it is now (numbers outside 1-9999, a
// line that is no longer the record it names, a number of it on another
// invoice), is not acted on and stays.  Nothing to do without a note.
NumeracionPendiente terminaNumeracionPendiente(Qdx& q);

// Numbers the prepared invoices (number 0) of families desde..hasta,
// asking for `primero` and `fecha` first.  An invoice of a family that
// another live station has chosen is skipped (that station may be
// preparing it); the others' families stay reserved by this station while
// the run lasts.  Their numbers are taken as one block under the settings
// file's lock (asignaNumerosFactura) before any is written, checked against
// the last number the file holds then, so that no invoice given a number
// at another station shares one; the note FACTURAS.PEN names the lines
// each number is for, forced before the settings take the block and
// removed once the lines are on disk.  A run cut short before is finished first
// (terminaNumeracionPendiente).  Numbers stop at 9999: the invoices past
// it stay prepared.
// RENTA14 is back in its first order afterwards.
ResultadoNumeracion numeraFacturas(Qdx& q, const Num& desde, const Num& hasta, const Num& primero, const Date& fecha,
                                   const AlNumerar& alNumerar = {});

// Gives one invoice saved unnumbered at this station (its family chosen
// here) the number `pedido`, or the next free one, with its date (not
// before the last): as the numbering does, through its note, so that a
// kill or a power cut leaves the invoice numbered or still prepared, and
// its number given or not.  Numero 0 when none could be taken (`escrito`
// false: the settings or the note could not be written).
NumeroAsignado numeraFactura(Qdx& q, int familia, int digito, const Num& pedido, const Date& fecha);

// Saves a new invoice of the invoice screen under the number it asks for
// (f.numero above 0), or the next free one (numeraFactura): saved
// unnumbered first and forced to disk, then numbered through the note, so
// that a kill or a power cut leaves it numbered or prepared, never a
// number given without it.  `f` takes the number and date given; when
// none could be, it stays saved prepared (number 0).
NumeroAsignado guardaFacturaNueva(Qdx& q, int familia, int digito, Factura& f);

// FACTURAR (6.2): start number, date, family range, confirmation, then the
// numbering with its progress on rows 18 and 19.
void FACTURAR(Qdx& q);

}  // namespace qdx
