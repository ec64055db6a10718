// Circular letters and address labels (options 6.3, 6.6 and 6.7): the
// circular's name, its editing with a test print, and the printing of a
// letter or of labels for each addressee chosen by declarations or by
// invoices.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "kit/context.h"
#include "office/impreso.h"

namespace qdx {

// A circular's name: 1 to 8 characters, each A to Z, a digit or "_", and
// none of the names of the files the program itself reads or writes in the
// working folder (TEXTO, the link exports, the viewer and listing files),
// which saving a circular would overwrite.  Blanks around it are ignored.
bool nombreCircularValido(std::string_view nombre);

// The lines of a circular file: CR LF (or a lone LF) ends a line, the
// end-of-file byte 1A ends the text, each line is cut to the width of
// RENCIRCU's TEXTO.
std::vector<std::string> lineasCircular(std::string_view bytes);

// The output of a run of addressees: a letter or labels for each.
class ImpresionDestinatarios {
public:
    virtual ~ImpresionDestinatarios() = default;
    // Before the job opens: false (the user told) when nothing can be
    // printed.
    virtual bool prepara() { return true; }
    // The printer codes that begin the run.
    virtual void empieza(TrabajoImpresora& t) = 0;
    // One addressee: LISTA14 stands on its record (the family record for
    // digit 0, else the member record).  LISTA14 is selected afterwards.
    virtual void imprime(TrabajoImpresora& t, int familia, int digito) = 0;
    // The end of the run.
    virtual void termina(TrabajoImpresora& t) = 0;
};

// The circular file `circular` (name with ".TXT") loaded into RENCIRCU,
// which takes RENTABLA's area while the object lives; RENTABLA is open
// there again when it goes, however the run ends.
std::unique_ptr<ImpresionDestinatarios> impresionCircular(Qdx& q, const std::string& circular);
// `porDeclarante` labels for each addressee, two to a row.
std::unique_ptr<ImpresionDestinatarios> impresionEtiquetas(Qdx& q, int porDeclarante);

// Edits the circular's bytes (CP850, as the file holds them) on the screen
// under `titulo` until Ctrl+W; the bytes become the lines as wrapped, each
// ended by CR LF, and the end-of-file byte.  True when it ended with the
// new text.
bool editaCircular(Qdx& q, std::string& bytes, const std::string& titulo);

// EDITCIRC (6.3) and LIMICIRC (6.6 and 6.7, MOPCION "6" or "7").
void EDITCIRC(Qdx& q);
void LIMICIRC(Qdx& q);

}  // namespace qdx
