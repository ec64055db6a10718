/*
 * Gives the office print job its user messages: a readiness wait that the user may abandon with
 * "-", and notices when opening the LPT1 run or closing it fails.
 */
#include "office/impreso.h"

#include "kit/windows.h"
#include "platform/cp850.h"

namespace qdx {

bool impresoraDespacho(Qdx& q) {
    if (q.mem.MMEMIMPRE != "+") return true;
    while (!q.salida.printerReady())
        if (avisoTecla(q, cp("¡ IMPRESORA NO PREPARADA !  (-) No Imprimir")) == '-') return false;
    return true;
}

bool TrabajoImpresora::abre() {
    if (corrida_.abreImpresora()) return true;
    avisoTecla(q_, cp("¡ NO SE PUEDE ABRIR LA IMPRESORA ! Pulse una tecla"));
    return false;
}

bool TrabajoImpresora::cierra() {
    if (corrida_.cierraImpresora()) return true;
    avisoErrorImpresion(q_);
    return false;
}

}  // namespace qdx
