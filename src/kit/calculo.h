// The one way to calculate an income-tax return of a family.
// The section menu, finishing, the viewer, the filing batch and direct
// preparation all come here: the caller values of the calculation are set
// in one place, both steps run on the run's tables (RENTA14 in area 3,
// LISTA14 in area 5) and the work areas are left as the steps leave them.
// The results go into a CalcContext that the caller owns and reads:
//
//   CalcContext c;                  // in the operation's own state
//   calculaRenta(q, c, Declaracion::conjunta(q), "SI");
//   ... c.A_LIQUI[LQ_CUOTA_DIFERENCIAL] ...
//
// No screen is needed: a test or a benchmark calls it on a working folder.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "calc/liqui.h"
#include "kit/context.h"

namespace qdx {

// Which return of the current family is calculated.
class Declaracion {
public:
    // Declarant d's own return, d from '1' to '8'.  Throws
    // std::invalid_argument for any other digit.
    static Declaracion individual(char digito);
    // The family's joint return over every declarant who files: the
    // family's digits MMENUDECLA, less the leading "0" (the couple's
    // common items, which count through digits 1 and 2).
    static Declaracion conjunta(const FamiliaActual& f);
    static Declaracion conjunta(const Qdx& q) { return conjunta(q.familia); }

    // The digit string of the calculation: the declarant's digit, or
    // every filing digit for the joint return.  Never holds "0".
    const std::string& digitos() const { return digitos_; }
    bool esConjunta() const { return conjunta_; }

private:
    Declaracion(std::string digitos, bool conjunta) : digitos_(std::move(digitos)), conjunta_(conjunta) {}
    std::string digitos_;
    bool conjunta_;
};

// The caller values of a calculation of `d` of the family `f`, into `c`:
// the family pointed at (not copied: `f` outlives the reading of `c`);
// MCLADEC "O"; MOBLDEC "-" (so that afterwards it holds the obligation of
// this return alone); MDECLAR the declarant's digit ("0" for the joint
// return); MMAX the number of filing declarants and MPOS the declarant's
// position among them, or MMAX + 1 for the joint return; M_LLAMAACA true
// only for a declarant's own return calculated with mode "NO" (finishing).
void preparaCalculo(const FamiliaActual& f, CalcContext& c, const Declaracion& d, std::string_view modo = "SI");
// The same for the family chosen at this station (q.familia).
inline void preparaCalculo(const Qdx& q, CalcContext& c, const Declaracion& d, std::string_view modo = "SI") {
    preparaCalculo(q.familia, c, d, modo);
}

// Calculates `d` of the family `f` into the caller's `c`: the caller values
// above, then F_QDXCALRE, then `entrePasos` when one is given, then
// F_CALCUDED with `modo`.  The family is the caller's: a batch hands each
// family it writes, and the run's chosen family (q.familia) is never
// touched.  Mode "SI" (the viewer, the filing batch, direct preparation)
// takes the base reductions from this calculation; "NO" (finishing) from
// the REDULIM and REDULIQ stored on the return's record.  `entrePasos` is
// where finishing sets the first pass's activity income
// (LQ_ACT_NETA_FIN) in `c` and stores the first pass's results; what it
// writes into LISTA14 is what F_CALCUDED reads.
// Needs RENTA14 open in area 3 with its indexes and LISTA14 in area 5.
// Afterwards area 5 is selected and LISTA14 stands on the return's own
// record (the declarant's member record, the family record for the joint
// return); RENTA14 keeps its order and its record; M_LLAMAACA is false.
void calculaRenta(Qdx& q, const FamiliaActual& f, CalcContext& c, const Declaracion& d, std::string_view modo,
                  const std::function<void(CalcContext&)>& entrePasos = {});
// The same for the family chosen at this station (q.familia).
inline void calculaRenta(Qdx& q, CalcContext& c, const Declaracion& d, std::string_view modo,
                         const std::function<void(CalcContext&)>& entrePasos = {}) {
    calculaRenta(q, q.familia, c, d, modo, entrePasos);
}

// The accumulation alone (F_QDXCALRE) of `d` of the family chosen at this
// station, into the caller's `c`: the section flags A_APARTADO, the bases
// and the obligation.  With `soloApartado` (a stored section code, "J1")
// only the elements of that section are read.  Afterwards area 5 is
// selected and LISTA14 stands on the member record of the last digit;
// RENTA14 keeps its order and its record.
void acumulaRenta(Qdx& q, CalcContext& c, const Declaracion& d, std::string_view soloApartado = {});

}  // namespace qdx
