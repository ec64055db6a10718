// The editing of a circular's text on the screen (option 6.3): the key
// help in column 1, a frame around the editor's rectangle of 60 columns,
// and the text written back with the lines as wrapped on the screen.
#include "office/circular.h"

#include <string>

#include "kit/context.h"
#include "kit/windows.h"
#include "platform/cp850.h"
#include "platform/editor.h"

namespace qdx {

namespace {

constexpr EditorRect kRectCircular{7, 16, 22, 75};

// The help column, rows 6 to 21.
constexpr const char* kAyudaEditor[] = {
    "MOVIM.CURSOR", "------------", "^ = \"Ctrl+\"",  "Flechas",     "Ini/Fin Lin.", "^Ini/Fín Tex",
    "Re/Av Págin.", "^Re Pág.Inic", "^Av Pág.Fín.",   "COMANDOS",    "--------",     "Esc:No usar",
    "^W Acabar",    "^Y Borr.Lin.", "^T  \"   Pal.",  "^B Reformat.",
};

}  // namespace

// Edits the circular's bytes (CP850, as the file holds them) until Ctrl+W;
// the bytes become the lines as wrapped (soft breaks written as CR LF),
// each ended by CR LF, and the end-of-file byte.  True when it ended with
// the new text.
bool editaCircular(Qdx& q, std::string& bytes, const std::string& titulo) {
    Screen& s = q.con.screen;
    s.clear(0, 0, Screen::Rows - 1, Screen::Cols - 1);
    s.restore(q.MPANTAMENU);
    F_CENTRA(q, 3, 1, 78, titulo);
    int fila = 6;
    for (const char* a : kAyudaEditor) s.write(fila++, 1, cp(a));
    colorMarco(q);
    s.frame(6, 15, 23, 76, q.MMARCO);
    EditorText texto = EditorText::fromBytes(bytes, kRectCircular.width());
    const int fin = Editor(q.con, texto, kRectCircular, EditorMode::Edit).run();
    colorTrabajo(q);
    if (fin != key::CtrlW) return false;
    std::string nuevo = texto.toBytes(true);
    if (!nuevo.empty() && !nuevo.ends_with("\r\n")) nuevo += "\r\n";
    bytes = nuevo + '\x1A';
    return true;
}

}  // namespace qdx
