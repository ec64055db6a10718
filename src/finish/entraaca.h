// Option 4 of the family menu: finishing every return of the current
// family.  ENTRAACA runs the income-tax finishing (ACABARE, with SUSPENDE
// for the compensation between the spouses), then the other steps of the
// sequence by name, so that each runs as soon as its subsystem registers
// it: ESTADRE, ACABAPA, ESTADPA, PREPABAN, PREPAFAC and IMPRCOMP.
#pragma once

#include <string_view>

#include "finish/acabare.h"
#include "kit/context.h"

namespace qdx {

void ENTRAACA(Qdx& q);

// The income-tax finishing screen: computes and stores every return
// (calculaYGuardaRentas), shows the results, asks the filing choice, the
// instalments or refunds, and the compensation.  False when the results
// could not be stored (the reason was shown); the family stays unfinished.
// A record lock held by another station is waited for `esperaBloqueo`
// seconds.
bool ACABARE(Qdx& q, double esperaBloqueo = kEsperaBloqueoAcabado);

// The compensation question between the spouses; writes the family
// record's SUSPENDE.
void SUSPENDE(Qdx& q);

// The finishing screens' frame: rows 2 to 24 cleared, the title band of
// rows 2 to 4 and the frame of rows 22 to 24, the title centred on row 3
// and "CALCULANDO . . ." on row 23.
void pantallaAcabado(Qdx& q, std::string_view titulo);

}  // namespace qdx
