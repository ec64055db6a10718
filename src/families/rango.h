// The range of families an operation works on, asked the same way by the
// filing batches, the status listings and the office utilities: a lower
// and an upper family number on two rows (0 = from the first, 999 = to the
// last), each followed by the family's name, or "LIMITE INFERIOR" /
// "LIMITE SUPERIOR" when no family has that number, and "¡ LIMITES NO
// VALIDOS !" two rows below when the lower one is above the upper one,
// after which both are asked again.  The labels, columns and the texts for
// 0 and 999 are the caller's.
//
//   RangoFamilias r;
//   r.fila = 10;
//   r.etiquetaDesde = cp("Desde la Renta Número   : ");
//   r.etiquetaHasta = cp("Hasta \"    \"       \"    : ");
//   r.colCampo = 37; r.colNombre = 41;
//   r.textoInicial = "DESDE EL NUMERO INICIAL";
//   r.textoFinal = "HASTA EL NUMERO FINAL";
//   preguntaRango(q, r, MRENTAINI, MRENTAFIN);
#pragma once

#include <string>

#include "kit/context.h"
#include "kit/fields.h"

namespace qdx {

struct RangoFamilias {
    int fila = 10;               // row of the lower limit; the upper one below it
    int colEtiqueta = 10;
    std::string etiquetaDesde;   // CP850
    std::string etiquetaHasta;
    int colCampo = 37;           // the entries (mask "999")
    int colNombre = 41;          // the name or fixed text beside (row cleared from here)
    std::string textoInicial;    // shown for 0
    std::string textoFinal;      // shown for 999
    int filaError = 0;           // row of the refusal (0: two rows below `fila`)
    bool avisoInferior = false;  // the bell with "LIMITE INFERIOR"
    bool repiteInferior = false; // a lower limit that is no family is asked again
    bool conVuelta = false;      // Up and Esc step back and leave (preguntaRango)
};

// The range of clients of the listings and office utilities: "Desde el
// Cliente : " on row `fila` and its ditto label below it, from column 10;
// entries in column 30, names or fixed texts at column 35.
RangoFamilias rangoClientes(int fila);

// The family's name for a number of the range, as shown beside it: the
// fixed texts for 0 and 999, the DECLANOM of its family record, or
// "LIMITE INFERIOR" / "LIMITE SUPERIOR" (`inferior` tells which) when no
// family has it.  Empty `existe` set to false then.
std::string nombreLimite(Qdx& q, const RangoFamilias& r, const Num& numero, bool inferior, bool* existe = nullptr);

// Asks the range until the lower limit is not above the upper one; the
// entries start from the values passed in.  LISTA14 stays selected.  With
// `conVuelta`, as the caller's other questions: Up on the upper limit asks
// the lower one again, Up on the lower one answers Atras (the caller asks
// its question before), Esc on either answers Salir; the values typed
// stay.  Siguiente when the range was given.
FinPregunta preguntaRango(Qdx& q, const RangoFamilias& r, Num& desde, Num& hasta);

}  // namespace qdx
