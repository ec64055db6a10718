// Finishing a family's income-tax returns without a screen: every
// declarant's return in two passes and then the family's joint return,
// with their results and statuses stored in LISTA14.  The finishing
// screen runs the same routine and then asks how the family files; a test
// or a benchmark finishes a family with it alone.
//
//   Acabado a = calculaYGuardaRentas(q);       // the current family
//   for (const ResultadoRenta& r : a.declarantes) ... r.cuota ...
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "kit/context.h"
#include "kit/locks.h"

namespace qdx {

// What one return came to.
struct ResultadoRenta {
    char digito = '0';         // '0' the joint return
    std::string nombre;        // DECLANOM of its record
    std::uint32_t registro = 0;  // its LISTA14 record
    bool obligado = false;     // OBLDEC "+"
    Num cuota;                 // CUOTA stored
};

// The family's returns after finishing.
struct Acabado {
    std::vector<ResultadoRenta> declarantes;  // in the order of MMENUDECLA
    bool conSuma = false;      // the sum of the individual results is shown
    Num sumaCuotas;
    bool conConjunta = false;  // the joint return was computed and stored
    ResultadoRenta conjunta;
    // A child declarant (digit above 2) not obliged to file.
    bool hijoNoObligado = false;
    // The family record's ELEDECLAR before finishing (kept to offer it).
    std::string eledeclarAnterior = " ";
    // The filing choice offers separate and joint filing (a spouse with a
    // return, or no spouse and children); otherwise only individual.
    bool ofreceConjunta = false;
};

// A store that failed: a record lock not had in time, a full disk, a
// value too wide for its field.  The message names the family and the
// declarant ('0' the joint return).
class ErrorAcabado : public std::runtime_error {
public:
    ErrorAcabado(int familia, char digito, const std::string& causa);
    int familia;
    char digito;
};

// How long a store waits for a record lock held by another station.
inline constexpr double kEsperaBloqueoAcabado = 10;

// Computes and stores every return of the current family (MNUMERO,
// MREGISLIS, MMENUDECLA): the first pass of every declarant, then the
// second pass of every declarant, then the joint return on the family
// record when the family has a spouse with a return ("+"), or no spouse
// (" ") and children.  The family record's ELEDECLAR is blank (unfinished)
// from the first store on; a return's RENIMPRES is "- " (finished, not
// printed) only once both passes are stored on it, and "  " in between.
// So a failure (ErrorAcabado) leaves the family unfinished and no return
// marked finished without its results.  LISTA14 is selected afterwards.
Acabado calculaYGuardaRentas(Qdx& q, double esperaBloqueo = kEsperaBloqueoAcabado);

// Writes fields of LISTA14 record `registro` in one write under its
// record lock, waited for `espera` seconds; LISTA14 stays on that record.
// Throws ErrorAcabado naming the current family and `digito`.
void guardaEnLista(Qdx& q, std::uint32_t registro, char digito, std::span<const FieldAssign> campos,
                   double espera = kEsperaBloqueoAcabado);

// True when the family record under the cursor has a child (one of its six
// HIJOnCLA not blank).
bool tieneHijos(const WorkArea& familia);

}  // namespace qdx
