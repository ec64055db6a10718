// The wealth-tax calculation of one member's return.  F_QDXCALPA adds up
// the member's items class by class (half of the couple's common items for
// declarants 1 and 2), takes the exempt part of the main home off and
// gives the total of goods, the taxable base, the obligation, the exempt
// minimum and the net base, and ends with the full quota on the scale
// (F_CUOPATRI).  F_PATINGRE then takes the full quota to the quota to pay:
// the joint limit with income tax, the deductions for tax paid abroad and
// for Ceuta and Melilla, and the community's bonus.
//
// Call contract: F_QDXCALPA(p, t, digits) then F_PATINGRE(p, t), with
// p.familia pointing at the family (its MNUMERO, MREGISLIS, MMENUDECLA and
// MDECLAEXT are read there) and p.MDECLAR set; the tax year's thresholds
// (the goods above which the return is due, the exempt minimum) are read
// from the year's table (calc/ejercicio.h).  The program's subsystems
// calculate through calculaPatrimonio / basePatrimonio, which set them for
// the family they are handed into a Patrimonio of the caller's own.
#pragma once

#include "calc/patrimonio.h"
#include "calc/source.h"
#include "kit/context.h"

#include <array>
#include <functional>
#include <span>
#include <string_view>

namespace qdx {

// A scale of the wealth tax: eight brackets, each its start (the base from
// which it applies), the quota of the base up to that start and the rate
// in percent on the rest.
struct TramoPatrimonio {
    Num inicio, cuota, tipo;
};
using EscalaPatrimonio = std::array<TramoPatrimonio, 8>;

// The scale of a community (MCATALAN): 1, 3, 4, 9 and 10 have their own,
// every other code the state's.
const EscalaPatrimonio& escalaPatrimonio(int comunidad);

// Where F_CUOPATRI's mode 2 writes the scale lines: the wealth viewer's
// output (F_VISU).  `salto` > 0 moves the screen-text cursor that many
// template lines on and writes that line after adding `lineas` to the line
// counter; then the value goes at `columna` (nothing for a 0 or an empty
// text).
class SalidaEscala {
public:
    virtual ~SalidaEscala() = default;
    virtual void vispa(int salto, int lineas, int columna, const Num& valor) = 0;
    virtual void vispa(int salto, int lineas, int columna, std::string_view texto) = 0;
};

// Adds one class of one declarant: `run` holds the items of class
// p.MCLAVE, each taken at the share p.M_MUL and rounded to cents; main
// homes (class "A " with "H" at TEXTO position 2) also go to MSUMVIVHAB.
// A class with a cell adds its sum there and sets its flag, whatever the
// sum; a value that is no class ("BA", "FA", "FB") adds nothing.
bool F_ACUMPATR(Patrimonio& p, std::span<const Elemento> run);

// The base of the return of `digits` (each "1" to "8"; "0" is never
// passed: the common items count through 1 and 2).  With several digits
// the cells add up every digit's items while the goods abroad, the
// community and the disability flag are the last digit's.  Afterwards
// LISTA14 stands on the last digit's member record.  Always true.
bool F_QDXCALPA(Patrimonio& p, CalcTables& t, std::string_view digits);

// The full quota MCUOINT of MBASLIQ on the scale of `comunidad`, the goods
// abroad MBIENEXTR raising the rate.  Mode 2 also writes the scale lines
// through `salida`.  Always true.
bool F_CUOPATRI(Patrimonio& p, int modo, int comunidad, SalidaEscala* salida = nullptr);

// From the full quota to the quota to pay, for the member p.MDECLAR; reads
// the member's and the family's LISTA14 records and leaves LISTA14 on the
// member's.  The mode is not used (callers pass 3).  Always true.
bool F_PATINGRE(Patrimonio& p, CalcTables& t, int modo = 3);

// The wealth return of member `digito` ('1' to '8') of the family `f`,
// into the caller's `p`: the caller values (the family pointed at, its
// MDECLAEXT read anew from its record; the tax year's thresholds),
// RENTA14's items read by its class order (from that index: the area's
// order and position do not move for it), F_QDXCALPA, then `entrePasos`
// when one is given, then F_PATINGRE.  The family is the caller's: a batch
// hands each family it writes, and the run's chosen family (q.familia) is
// never touched.  `entrePasos` is where finishing stores the first pass's
// base and quota and puts the stored ones back in `p` for F_PATINGRE; when
// it runs, LISTA14 stands on the member's record, and what it writes into
// LISTA14 is what F_PATINGRE reads.  Afterwards area 5 is selected, LISTA14
// stands on the member's record and RENTA14's area is in its first order.
// Throws std::invalid_argument for any other digit.
void calculaPatrimonio(Qdx& q, FamiliaActual& f, Patrimonio& p, char digito,
                       const std::function<void(Patrimonio&)>& entrePasos = {});
// The same for the family chosen at this station (q.familia).
inline void calculaPatrimonio(Qdx& q, Patrimonio& p, char digito,
                              const std::function<void(Patrimonio&)>& entrePasos = {}) {
    calculaPatrimonio(q, q.familia, p, digito, entrePasos);
}

// F_QDXCALPA alone over `digitos` of the family `f` into the caller's `p`
// (the class menu's marks over every declarant of the family).
void basePatrimonio(Qdx& q, FamiliaActual& f, Patrimonio& p, std::string_view digitos);
inline void basePatrimonio(Qdx& q, Patrimonio& p, std::string_view digitos) {
    basePatrimonio(q, q.familia, p, digitos);
}

}  // namespace qdx
