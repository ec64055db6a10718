// Finishing the wealth-tax returns of the current family, and the two
// status reviews of the finishing sequence (ENTRAACA calls all three by
// name):
//   ACABAPA  every member's wealth return in two passes, the results stored
//            in LISTA14, then "¿ ACABAR ?" marks the family finished;
//   ESTADRE  the print status of the income returns (the joint one, or each
//            declarant's), marked printed or pending;
//   ESTADPA  the same for each member's wealth return.
//
// The computing and storing runs without a screen as well:
//   AcabadoPatrimonio a = calculaYGuardaPatrimonio(q);   // the current family
//   for (const ResultadoPatrimonio& r : a.declarantes) ... r.cuota ...
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "finish/acabare.h"
#include "kit/context.h"

namespace qdx {

// What one member's wealth return came to.
struct ResultadoPatrimonio {
    char digito = '1';
    std::string nombre;           // DECLANOM
    std::uint32_t registro = 0;   // its LISTA14 record
    Num base, cuotaIntegra, imponible;  // BASEPAT, CUOTAPAT, IMPOPAT stored
    bool obligadoBase = false;    // PATOBLIG "+" (by the value of the goods)
    Num cuota;                    // quota to pay (MCUOING)
    // Shown as obliged: PATOBLIG "+" or a quota to pay.
    bool obligado() const { return obligadoBase || cuota.sign() > 0; }
};

struct AcabadoPatrimonio {
    std::vector<ResultadoPatrimonio> declarantes;  // in the order of MMENUDECLA, "0" left out
    Num sumaBases, sumaCuotasIntegras, sumaImponibles;  // stored on the family record
    Num sumaCuotas;                                     // sum of the quotas to pay
};

// Computes and stores every member's wealth return of the current family:
// the family record's PATIMPRES "  " (unfinished) first; the first pass of
// every member (base, obligation, full quota and taxable wealth, its
// PATIMPRES "  "), the family's sums, then the second pass of every member
// from its stored values (the joint limit reads the family's sums) and its
// PATIMPRES "- ".  A store that fails throws ErrorAcabado naming the family
// and the declarant; what was stored stays, the family unfinished and no
// member marked before both its passes.  LISTA14 is selected afterwards.
AcabadoPatrimonio calculaYGuardaPatrimonio(Qdx& q, double esperaBloqueo = kEsperaBloqueoAcabado);

// The finishing screen of the wealth tax.  False when a store failed (the
// reason was shown).
bool ACABAPA(Qdx& q, double esperaBloqueo = kEsperaBloqueoAcabado);

// The status reviews.
void ESTADRE(Qdx& q);
void ESTADPA(Qdx& q);

}  // namespace qdx
