// Invoice numbers: how none is skipped and none given twice, after a kill
// at any instant or a power cut, with several stations at work.
//
// Three works give invoice numbers: the automatic numbering (6.2), a new
// invoice saved with a number in the invoice preparation, and an existing
// invoice saved there with a number (above the last, it becomes the last).
// Each goes so:
//
//   1. It takes the numbering's turn (TurnoFacturas): one byte of the
//      settings' lock file RENMEMOR.LCK, waited for, held by one station
//      of the folder at a time from the choice of the numbers until the
//      settings take them.  Saving the settings does not wait for it.
//   2. With the turn taken, the open work of stations gone (a numbering or
//      a save killed before it was confirmed) is undone first; then the
//      last number given is worked out: the highest of the settings'
//      MMEMNUMERO and of the numbers on the invoice lines of RENTA14 (not
//      deleted), its date likewise.  The invoices are the truth: the
//      setting may only be behind them, and is written up at once when it
//      is.
//   3. The numbers are chosen from it, and every record the work writes
//      (the lines numbered, the invoice saved) changes inside one
//      CambioVarios of the folder's log: confirma() makes the whole of it
//      durable at once; a kill, an error or a power cut before then leaves
//      none of it (the next station to take the log undoes it and says so).
//   4. Only then do the settings take the last number and date.  A kill or
//      a cut between 3 and 4 leaves them behind the invoices, until the
//      next turn works them out again.
//
// So a number is given exactly when an invoice durably carries it: the
// setting is never ahead of the invoices, and no number can be given while
// another station's work that may give it is under way or undone.  A
// numbering goes in changes of at most kFacturasPorCambio invoices, each
// confirmed before the next begins (the folder's log holds a change whole
// until it is confirmed): a cut leaves the first ones numbered and the rest
// still prepared, each invoice whole.  Invoices of a family chosen at
// another station are left prepared (the invoice may be open there), and
// the numbering's own families are reserved while it runs.
//
// No note is written any more.  The note an earlier version of the
// program left for a numbering cut short (FACTURAS.PEN, kind NUMERACION,
// kit/nota.h), or the plan a still earlier one kept in the settings
// (MMEMFACPEN), is still read: finished with its own numbers, as one
// change under the turn, when it fits the invoices as they stand; left
// while a family of it is chosen elsewhere (numbering then waits, and its
// numbers are never given to another invoice); and set aside as
// FACTURAS.DAN, with a plain message, when it is damaged or no longer fits.
// It never stops the start.
//
// The earlier note names its invoices by identity: each line by its record
// number in RENTA14 and what identifies its content (family, digit, key,
// concept, flags and amount: all the numbering leaves as it was).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "kit/context.h"
#include "kit/facturas.h"
#include "kit/nota.h"
#include "kit/settings.h"
#include "office/factura.h"
#include "platform/date.h"
#include "platform/dbf.h"
#include "platform/num.h"
#include "platform/workarea.h"

namespace qdx {

// Invoices numbered in one change of the folder's log, at most.
inline constexpr int kFacturasPorCambio = 100;


// The numbering's turn (see above), over RENTA14 of q's tables.
//
//   TurnoFacturas turno(q);                         // waits
//   if (!turno.tenido()) ...                        // nothing may be numbered
//   const NumeroAsignado a = turno.asigna(pedido, fecha, 1);
//   { CambioVarios c(...); ... write the invoice ...; c.confirma(); }
//   turno.registra(a.numero, a.fecha);
class TurnoFacturas {
public:
    explicit TurnoFacturas(Qdx& q);
    TurnoFacturas(const TurnoFacturas&) = delete;
    TurnoFacturas& operator=(const TurnoFacturas&) = delete;

    // False when the settings' lock file could not be opened or locked:
    // no number may be given then.
    bool tenido() const { return turno_.tenido(); }
    // Why not: the lock file and the system's reason.
    const std::string& fallo() const { return turno_.fallo(); }
    // The last number given and its date, as worked out when the turn was
    // taken (and moved by registra).
    const Num& ultimo() const { return ultimo_; }
    const Date& fecha() const { return fecha_; }
    // The numbers for up to `cantidad` invoices asked to begin at
    // `pedido`: `pedido` when it is above the last number given and above
    // any number an earlier version's numbering still holds, else the next
    // after them; as many as fit below 10000 (cantidad 0, numero 0 when
    // none does).  Their date is `fecha`, or the last date when later.
    NumeroAsignado asigna(const Num& pedido, const Date& fecha, int cantidad) const;
    // Once the invoices carrying them are confirmed: `numero` (with
    // `fecha`) becomes the last when above it, and the settings take it.
    // False when the file could not be written (the next turn works the
    // number out of the invoices again).
    bool registra(const Num& numero, const Date& fecha);

private:
    Qdx& q_;
    TurnoAjustes turno_;
    Num ultimo_, reservado_;
    Date fecha_, fechaReservada_;
};

// ---- The note of an earlier version ---------------------------------------------

struct LineaPlan {
    std::uint32_t registro = 0;  // record number in RENTA14
    std::string huella;          // huellaLineaFactura() as the plan was made
    bool operator==(const LineaPlan&) const = default;
};

struct FacturaPlan {
    int familia = 0;
    int digito = 0;
    std::vector<LineaPlan> lineas;
    bool operator==(const FacturaPlan&) const = default;
};

// Consecutive numbers from `primero`, one a invoice in the order given,
// all dated `fecha`.
struct PlanNumeracion {
    Num primero;
    Date fecha;
    std::vector<FacturaPlan> facturas;
    Num ultimo() const { return primero + Num(int(facturas.size()) - 1); }
    bool operator==(const PlanNumeracion&) const = default;
};

// What identifies an invoice line whatever number and date it carries: the
// record as it stands (RENTA14 area) without positions 1-12 and 61-70 of
// TEXTO, which the numbering writes.
std::string huellaLineaFactura(const WorkArea& r);

// The note's bytes, its check included, and their reading: false when
// they are not a whole note of this kind (`motivo` says what failed).
// Shared by the kit's note: numbers, date and invoices in its values, the
// lines as the records it names.
std::string codificaPlan(const PlanNumeracion& p);
bool descodificaPlan(std::string_view bytes, PlanNumeracion& p, std::string& motivo);

enum class EstadoPlan {
    Ausente,  // no note: no numbering pending
    Bien,     // a whole note, its writer gone
    EnCurso,  // its writer is alive and at work (only toma() tells)
    Danado,   // fails its check: never acted on
    Error,    // it could not be read (errno)
};

struct LecturaPlan {
    EstadoPlan estado = EstadoPlan::Ausente;
    PlanNumeracion plan;  // when Bien or EnCurso
    std::string motivo;   // when Danado
};

// The note of the working folder as it stands, without taking it.
LecturaPlan leePlan(const std::filesystem::path& carpeta);

// The note left in the folder, taken over by this station and held locked.
class NotaFacturas {
public:
    explicit NotaFacturas(const std::filesystem::path& carpeta);

    // Takes over the note left in the folder: Bien holds it (locked);
    // EnCurso, Danado, Ausente, Error leave it.
    LecturaPlan toma();
    // Removes the note and forces the folder.  False on an error.
    bool quita();
    // Puts the note aside as the kit sets aside a note of other work
    // (FACTURAS.DAN, FACTURAS.DA1 ... when that name is taken), for
    // whoever must look at it, and forces the folder; the name given, empty
    // when it could not be done (errno).
    std::string aparta();

    std::filesystem::path ruta() const;

private:
    NotaEnCurso nota_;  // the lock goes with it
};

}  // namespace qdx
