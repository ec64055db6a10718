// The shell's context: everything that lives for the whole run of the
// program and that every screen routine may read or change.  One object of
// it is made at start-up and passed by reference; there are no loose
// globals.  The state of one operation (its slots, page counters, invoice
// lines) is that operation's own, never kept here.
#pragma once

#include <functional>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console.h"
#include "platform/date.h"
#include "platform/dospath.h"
#include "calc/familiaactual.h"
#include "platform/output.h"
#include "platform/workarea.h"
#include "platform/lectura.h"
#include "platform/num.h"
#include "platform/screen.h"
#include "kit/nota.h"
#include "kit/settings.h"

namespace qdx {

// Colour texts of the program (used only when MMEMCOLOR is "+").
inline constexpr std::string_view kColorTrabajo = "N/W,GR+/B+,,,W/B";  // work colour
inline constexpr std::string_view kColorMarco = "B/W,GR+/B+,,,W/B";    // frames and titles
inline constexpr std::string_view kColorAviso = "R/W,GR+/B+,,,W/R";    // notice box of the title

// How an entry screen treats a group of queued fields: shown only
// (MODOCONSULTA) or read (MODOEDICION).
enum class Modo { Consulta, Edicion };

// Output modes of the viewers, listings and form writers.
namespace modo {
inline constexpr std::string_view Pantalla = "2";      // screen
inline constexpr std::string_view Impresora = "3";     // printer, or a text file for the viewer
inline constexpr std::string_view Patrimonio = "4";    // form-714 file for Internet filing
inline constexpr std::string_view Internet = "6";      // form-100 file for Internet filing
inline constexpr std::string_view Puente = "7";        // form-100 file for the PDF step
}  // namespace modo

// Thrown by an operation that ends the program for an outside step that
// runs after it (the PDF step of the income-tax files): it unwinds to the
// main routine, which leaves through its closing path (family released,
// locks dropped, settings saved, tables closed) and answers `estado` as the
// program's exit status.  Not a std::exception, so that no catch of
// ordinary failures on the way (llama) stops it.
struct FinPrograma {
    int estado = 0;
};

struct Qdx {
    // The drive mapping and the printer start from the current directory
    // and the environment (QUOLIDAX_DRIVE, QUOLIDAX_LPT).
    Qdx(Console& console, Settings settings);
    Qdx(const Qdx&) = delete;
    Qdx& operator=(const Qdx&) = delete;
    // The field entry's refusals are told on the message row while the
    // context lives (see rechazo(), kit/windows.h).
    ~Qdx();

    // ---- Console and settings -------------------------------------------
    Console& con;
    Settings mem;
    // Stands in for the saving of the settings file (tests count or fail
    // saves with it); unset, guardaAjustes writes the file.  Only
    // guardaAjustes calls it.
    std::function<bool(Qdx&)> guardarMemoria;

    // ---- Window stack ----------------------------------------------------
    // Per open window, what it covered and its corners (four characters
    // whose codes are top row, left column, bottom row, right column).  The
    // last element is the window on top.
    std::vector<Screen::Saved> A_VENTANA;
    std::vector<std::string> A_MARCO;

    // ---- Product and title ----------------------------------------------
    std::string MVERSION = "QUOLIDAX";
    std::string MTITULVER = "QDXTITUL";  // the title procedure, called by name

    // ---- Files and output ---------------------------------------------------
    // The working folder and what a DOS path ("\AEAT\100\") stands for;
    // made at start-up.
    DosPaths rutas;
    // Where the viewers, listings and form pages write: the screen, LPT1 or
    // a text file in its place.
    // An operation's output mode, row counter and screen-break key live in
    // its own Salida (kit/salida.h), never here.
    OutputChannel salida;
    // Points the drive mapping and the printer at a working folder (the
    // printer as QUOLIDAX_LPT says, else LPT1.PRN there).
    void carpetaTrabajo(const DosPaths& paths);

    // ---- Questions and screens ------------------------------------------
    std::string MOPCION = " ";   // answer of the last question
    std::string MMENU;           // accepted answers of the current menu
    std::string MMENSAJE;        // text added to the "¿ OPCION ?" question
    std::string MMARCO = "\xC9\xCD\xBB\xBA\xBC\xCD\xC8\xBA";  // ╔═╗║╝═╚║
    std::string MBORRAR = std::string(9, ' ');              // clears a rectangle
    std::string MPASA = "-";     // "+": the screen was left with Esc, nothing saved
    std::string M_SALTO = "-";   // "+": the user jumped out of a group with '.'
    int M_ULTIMA_T = 0;          // key kept by F_SETKEY
    // The farewell of a confirmed exit, written again on the terminal once
    // the program's screen is gone.
    std::string despedida;

    // ---- Working values ---------------------------------------------------
    Date MFECHA;                 // working date
    Num MLONG = 72;              // printer page length
    Num MCURSOR = 1;             // cursor shape

    // ---- Tables -------------------------------------------------------------
    // Areas 2 RENTEXTO (TEXTO), 3 RENTA14, 4 RENTABLA, 5 LISTA14, opened at
    // start-up in the working directory; area 5 selected in every menu.  Its
    // names resolve through `rutas`, like every other file of the run.
    WorkAreas db;
    // False when the display cannot show colours (the scheme is then off).
    bool pantallaColor = true;
    // The empty main frame, restored by every menu.
    Screen::Saved MPANTAMENU;

    // ---- Current family -------------------------------------------------------
    // The family chosen at the prompt and reserved by this station; none
    // (MREGISLIS 0) outside the family menu.  Only the family prompt and the
    // family loop change it: a batch, a numbering run or a list works on
    // families of its own and leaves it as it is.
    FamiliaActual familia;

    // ---- Tax-year constants ---------------------------------------------------
    // The year's dates, from its table (calc/ejercicio.h) at start-up.  The
    // other constants of the year are read from that table where they are
    // used.
    Date MRENPERINI;                         // the day before the year starts
    Date MRENPERFIN;                         // the year's last day

    // ---- Routines of the subsystems ---------------------------------------------
    // The operations the menus call, by the routine's name (ENTRAIMP,
    // ENTRALIS, ENTRACAR ...), registered by src/registro.h; a name without
    // a routine shows "¡ OPCION NO DISPONIBLE EN ESTA VERSION !" (llama).
    std::map<std::string, std::function<void(Qdx&)>> rutinas;
    // The resumes of work that recovery notes guard (kit/nota.h), each
    // registered by the subsystem that owns the work (src/registro.h); the
    // start runs them in this order before it opens any table.
    std::vector<Reanuda> reanudaciones;
    // The family prompt: false when it was left with "-"; otherwise the
    // chosen family is current (q.familia) and reserved.
    std::function<bool(Qdx&)> F_RENTA;
};

}  // namespace qdx
