#include "office/impreso.h"

#include "kit/windows.h"
#include "platform/cp850.h"
#include "platform/output.h"

namespace qdx {

bool impresoraDespacho(Qdx& q) {
    if (q.mem.MMEMIMPRE != "+") return true;
    while (!q.salida.printerReady())
        if (avisoTecla(q, cp("¡ IMPRESORA NO PREPARADA !  (-) No Imprimir")) == '-') return false;
    return true;
}

TrabajoImpresora::~TrabajoImpresora() {
    if (!abierto_) return;
    q_.salida.closePrinter();
    q_.salida.setDevice(OutputChannel::Device::Screen);
}

bool TrabajoImpresora::abre() {
    if (!q_.salida.openPrinterJob()) {
        avisoTecla(q_, cp("¡ NO SE PUEDE ABRIR LA IMPRESORA ! Pulse una tecla"));
        return false;
    }
    abierto_ = true;
    q_.salida.setDevice(OutputChannel::Device::Printer);
    q_.salida.setprc(0, 0);
    return true;
}

bool TrabajoImpresora::cierra() {
    if (!abierto_) return false;
    abierto_ = false;
    const bool bien = q_.salida.closePrinter();
    q_.salida.setDevice(OutputChannel::Device::Screen);
    if (!bien) avisoTecla(q_, cp("¡ ERROR AL IMPRIMIR ! ") + q_.salida.errorText() + " Pulse una tecla");
    return bien;
}

void TrabajoImpresora::escribe(int fila, int col, std::string_view texto) { q_.salida.write(fila, col, texto); }
void TrabajoImpresora::codigo(std::string_view bytes) { q_.salida.code(bytes); }
void TrabajoImpresora::salto() { q_.salida.eject(); }
int TrabajoImpresora::fila() const { return q_.salida.prow(); }
int TrabajoImpresora::columna() const { return q_.salida.pcol(); }
void TrabajoImpresora::situa(int fila, int col) { q_.salida.setprc(fila, col); }

}  // namespace qdx
