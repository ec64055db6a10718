// The print job of the office utilities: the invoice list, the invoice
// forms, the circular letters and the labels always go to the printer LPT1
// (never to the text file the listings may use), at fixed rows and
// columns of the head, with the printer's own codes.  It is the output run
// of kit/salida.h opened on the printer alone, with the office's messages.
//
//   TrabajoImpresora t(q);
//   if (!t.abre()) ...                 // told already
//   t.codigo(prcode::pageLength(24));
//   t.escribe(t.fila() + 1, 10, "...");
//   t.salto();                         // page eject
//   t.cierra();
#pragma once

#include <string>
#include <string_view>

#include "kit/context.h"
#include "kit/salida.h"

namespace qdx {

// The readiness test of the office's printing (only when MMEMIMPRE asks
// for it): "¡ IMPRESORA NO PREPARADA !  (-) No Imprimir" until the printer
// is ready; false when the user gives up with "-".
bool impresoraDespacho(Qdx& q);

class TrabajoImpresora {
public:
    explicit TrabajoImpresora(Qdx& q) : q_(q), salida_(q, modo::Impresora), corrida_(salida_, "LPT1") {}
    TrabajoImpresora(const TrabajoImpresora&) = delete;
    TrabajoImpresora& operator=(const TrabajoImpresora&) = delete;

    // Opens the job on LPT1 with the head at 0,0 and output to the
    // printer; false, with the user told, when it cannot be opened.
    bool abre();
    // Ends the job and sends output to the screen again; false, with the
    // user told, when a write failed.
    bool cierra();

    // Head moved to (fila, col) and the text written (codes inside it do
    // not move the column).
    void escribe(int fila, int col, std::string_view texto) { corrida_.escribe(fila, col, texto); }
    // Bytes sent as they are: codes, or a LF CR that the counters do not see.
    void codigo(std::string_view bytes) { corrida_.codigo(bytes); }
    // Page eject: the head back to 0,0.
    void salto() { corrida_.saltoPagina(); }
    // The head's counters, and setting them without output.
    int fila() const { return corrida_.filaCabezal(); }
    int columna() const { return corrida_.columnaCabezal(); }
    void situa(int fila, int col) { corrida_.cabezal(fila, col); }

private:
    Qdx& q_;
    Salida salida_;
    CorridaSalida corrida_;  // closed, if still open, when it goes
};

}  // namespace qdx
