// The note of an invoice numbering (FACTURAS.PEN in the working folder, a
// recovery note of kind NUMERACION, kit/nota.h):
// which invoice lines a numbering has taken numbers for and not yet
// written all.  Written whole with a check of its own bytes and forced to
// disk before the settings take the numbers; removed once every line
// carries its number and the invoice table is on disk.  A run cut short
// there (a kill, a power cut) is finished by the next run of the
// numbering or of the invoice preparation: no invoice is left split
// between two numbers, and no number taken is left without its invoice.
//
// The invoices are named by identity: each line by its record number in
// RENTA14 and what identifies its content (family, digit, key, concept,
// flags and amount: all the numbering leaves as it was), never by an
// invoice number, which may be given again.
//
//   NotaFacturas nota(q.rutas.workDir);
//   if (!nota.escribe(plan)) ...          // nothing numbered yet
//   ... number the lines, force RENTA14 ...
//   nota.quita();
//
// While its writer works the note is locked, so that another station
// finds it EnCurso and leaves it alone.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "kit/nota.h"
#include "platform/date.h"
#include "platform/num.h"
#include "platform/workarea.h"

namespace qdx {

inline constexpr std::string_view kNotaFacturas = "FACTURAS.PEN";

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
    Danado,   // fails its check: never acted on, never removed
    Error,    // it could not be read (errno)
};

struct LecturaPlan {
    EstadoPlan estado = EstadoPlan::Ausente;
    PlanNumeracion plan;  // when Bien or EnCurso
    std::string motivo;   // when Danado
};

// The note of the working folder as it stands, without taking it.
LecturaPlan leePlan(const std::filesystem::path& carpeta);

// The note written or taken over by this station, held locked.
class NotaFacturas {
public:
    explicit NotaFacturas(const std::filesystem::path& carpeta);

    // Writes the plan whole in place of the note: beside it, forced,
    // locked, renamed into place, the folder forced.  False on an error:
    // the note on disk is the one before.
    bool escribe(const PlanNumeracion& p);
    // Takes over the note left in the folder: Bien holds it (locked);
    // EnCurso, Danado, Ausente, Error leave it.
    LecturaPlan toma();
    // Removes the note and forces the folder.  False on an error.
    bool quita();

    std::filesystem::path ruta() const;

private:
    NotaEnCurso nota_;  // the lock goes with it; the note stays as last written
};

}  // namespace qdx
