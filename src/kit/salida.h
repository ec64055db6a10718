// Output of pages drawn from a template: a block of RENTEXTO lines walked
// line by line while values are written at fixed columns of the line just
// shown, on the screen, on the printer, or in a text file that the viewer
// program opens afterwards.  Shared by the return viewers, the listings and
// the comparison report.
//
//   Salida s(q);                      // on the screen (or Salida s(q, modo::Impresora))
//   s.plantilla("R1");                // cursor before the block's key record
//   F_VISU(s, 1, 1, 0, 0);            // next template line alone
//   F_VISU(s, 1, 1, 67, importe, 1, 40);   // next line, its first 40
//                                          // characters, and an amount
//   F_SALTAPAN(s, 3);                 // a block with nothing to show
//
// The output run (printer job or text file, page length, final eject,
// closing, the viewer program) is one object too, over the Salida it
// prints; it also owns what drives the printer itself (page break, head,
// control codes):
//   Salida s(q, modo::Impresora);
//   CorridaSalida run(s, "VISRENTA.TXT");
//   if (!run.abre()) ...
//   ... pages ...                     // run.saltoPagina(), run.codigo(...)
//   run.cierra();                     // eject or separator, close, viewer
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fileio.h"
#include "platform/num.h"
#include "kit/context.h"
#include "kit/textos.h"

namespace qdx {

std::string importeVisu(const Num& value);

// The state of one page output: its mode, its row counter, the key of its
// last screen break, and its template cursor.  One per output operation
// (a viewer, a listing, a report): nothing of it is shared with another.
class Salida {
public:
    explicit Salida(Qdx& q, std::string_view modoSalida = modo::Pantalla) : q(q), MODOSALIDA(modoSalida) {}

    Qdx& q;
    // Where the output goes: modo::Pantalla or modo::Impresora (the printer
    // port, or the text file when MMEMIMPWIN is "+").
    std::string MODOSALIDA;
    int MLIN = 0;     // row of the line last written
    int MCORTAR = 0;  // key read by the last screen break (F_CORTAR) or key wait of a page
    // The text file keeps the texts as they are, in code page 850
    // (COMPARA.TXT); otherwise they are turned into Latin-1 (F_ALFAMIN).
    bool ficheroCp850 = false;
    // How F_VISU writes an amount of this output.
    std::string (*importe)(const Num&) = importeVisu;
    // Whole rows (the wealth viewer's pages): a template line covers the
    // whole width of its screen row, so that nothing of a page before stays
    // beside it, and F_VISU writes through escribe(), so that in the text
    // file the template line and the values laid over it make one row.
    bool filasEnteras = false;

    bool enPantalla() const { return MODOSALIDA == modo::Pantalla; }
    // Whether the user ended the output with End at its last screen break
    // or key wait.
    bool cortada() const;
    // Printer mode into the text file (MMEMIMPWIN "+").
    bool enFichero() const;
    // Printer mode on the printer port (not a text file).
    bool enPuerto() const;

    // Places the template cursor before the block of `clave` (its key
    // record is reached by the first advance of 1).
    void plantilla(std::string_view clave);
    // Moves the template cursor n lines on and answers the line it stands
    // on then ("" past the end of the block, or with no block placed).
    std::string avanza(int n);
    // Lines of the placed block the cursor has passed (its key record
    // included): what a page read from it.
    int leidas() const { return pos_ + 1; }
    // Records of the placed block (0 with none).
    int lineasBloque() const { return cursor_ ? cursor_->lineas() : 0; }
    const std::string& clave() const;

    // The blocks placed so far and the lines read from each: a page reads
    // every line of its template, or the lines after it are out of step.
    struct Consumo {
        std::string clave;
        int leidas;  // lines passed, the key record included
        int lineas;  // lines of the block
    };
    std::vector<Consumo> consumos;
    // Notes the block placed in `consumos` and leaves none placed.
    void terminaPlantilla();

    // Writes a text at row `fila`, column `col` of the output.  The screen
    // and the printer port take it at once.  The text file cannot go back
    // on a row, so there the row is composed (texts laid over one another
    // where they stand, as on the screen) and written whole, without
    // trailing blanks, when a write goes to another row or the row is
    // flushed: by vaciaFila(), by F_VISU and by the output run before
    // anything of their own.
    void escribe(int fila, int col, std::string_view texto);
    // The row being composed for the text file, written out.
    void vaciaFila();

private:
    std::optional<CursorTexto> cursor_;
    int pos_ = -1;
    std::string actual_;
    int filaPendiente_ = -1;
    std::string lineaPendiente_;
};

// F_VISU: lines added to MLIN; with skip > 0 the template moves skip lines
// and its line is written at column 1 (full width on screen, without
// trailing blanks on the printer port, converted by F_ALFAMIN in the text
// file, or only its characters txtcol .. txtcol + txtlen - 1 there when
// they are given); then the value at column col, an amount as the output's
// `importe` writes it (0 and blank texts write nothing).
bool F_VISU(Salida& s, int skip, int lines, int col, const Num& value, int txtcol = 0, int txtlen = 0);
bool F_VISU(Salida& s, int skip, int lines, int col, std::string_view value, int txtcol = 0, int txtlen = 0);
inline bool F_VISU(Salida& s, int skip, int lines, int col, int value, int txtcol = 0, int txtlen = 0) {
    return F_VISU(s, skip, lines, col, Num(value), txtcol, txtlen);
}
inline bool F_VISU(Salida& s, int skip, int lines, int col, const char* value, int txtcol = 0, int txtlen = 0) {
    return F_VISU(s, skip, lines, col, std::string_view(value), txtcol, txtlen);
}

// Page break of an output on the screen: the rows below the cursor cleared
// and a key awaited (kept in the output's MCORTAR); "SI" when the user ends
// it with End, else MLIN := 2 and "NO" to go on ("NO" at once when the
// output is not the screen).
std::string F_CORTAR(Salida& salida);

// The mask an amount is written in: `ancha` above `tope`, else `mascara`.
// A column of totals keeps its width for a total that outgrows the usual
// mask by giving up a thousands separator for the digit.
std::string_view mascaraImporte(const Num& valor, const Num& tope, std::string_view mascara, std::string_view ancha);

// An amount as F_VISU writes it: "9999,999.99", or "99999999.99" above
// 9999999.99; asterisks when it does not fit.
std::string importeVisu(const Num& value);

// F_SALTAPAN: the template moves n lines; on the printer port MLIN grows by
// n too and the head goes to row MLIN, so that the page keeps its height.
bool F_SALTAPAN(Salida& s, int n);

// F_ALFAMIN: trailing blanks removed, then each code-page-850 character
// turned into its Latin-1 byte for the letters a Spanish text needs (ñ Ñ Ç
// ç á é í ó ú Á É Í Ó Ú Ü, and the ordinal signs º ª), kept for 32-93, 95
// and 97-122, and a blank otherwise.
std::string F_ALFAMIN(std::string_view text);

// F_BAS_DE: the base when base x rate rounds to the amount, else the
// amount / rate rounded to 2 decimals (0 for a rate of 0).
Num F_BAS_DE(const Num& base, const Num& amount, const Num& rate);

// A deduction split between the state and the autonomous part: the state
// half, x x 0.50 rounded to cents, and the autonomous rest, x less that
// half, so that the two always add up to x (an odd cent goes to the state
// half, rounded away from zero).  The viewer's pages and the form-100 writers both
// show deductions this way.
struct Mitades {
    Num estatal;     // half(x)
    Num autonomica;  // rest(x)
};
Mitades mitades(const Num& x);

// ---- One output run -------------------------------------------------------

// A line of 79 "-": the separator of pages in the text file.
inline constexpr int kAnchoSeparador = 79;

// A printer run of a viewer, listing or report, writing the pages of a
// Salida in printer mode.  On the printer port: a print job with the page
// length MLONG.  In text-file mode: the file under
// its common name (VISRENTA.TXT ...) in a folder of the run's own (never
// shared with another station printing at the same time), which closing
// hands to the viewer program and then moves into the working folder; a run
// whose write failed leaves the last good file there and removes its own.
// Output goes to the printer while the run is open, and to the screen again
// after it.
class CorridaSalida {
public:
    CorridaSalida(Salida& s, std::string_view nombreFichero);
    ~CorridaSalida();  // an open run is closed without the viewer
    CorridaSalida(const CorridaSalida&) = delete;
    CorridaSalida& operator=(const CorridaSalida&) = delete;

    // Opens the job or the file; MLIN := 0 and the head at 0,0.  False when
    // the file cannot be made.
    bool abre();
    // Opens a job on the printer port whatever MMEMIMPWIN says (the office's
    // invoices, letters and labels never go to the text file), with no page
    // length sent: the caller sends the one its paper needs.  MLIN := 0 and
    // the head at 0,0.  False when the job cannot be opened.
    bool abreImpresora();
    // Between pages: a page eject on the port (MLIN := 0), a separator line
    // in the file.
    void separa();
    // Ends the run: a final eject or separator, the job or file closed,
    // output to the screen; in text-file mode the viewer program runs on
    // the run's file, which then becomes the common name.  False when a
    // write failed.
    bool cierra();
    // Ends the run of a listing: on the port a page eject only when the head
    // is not on row 0, nothing more in the file; the job or file closed,
    // output to the screen; the viewer program runs on the file only when
    // `conVisor` (a listing with nothing counted is not shown), and the
    // file then becomes the common name either way.  False when a write
    // failed.
    bool cierraListado(bool conVisor);
    // Ends a run opened by abreImpresora(): the job closed as it stands (no
    // eject of its own), output to the screen.  False when a write failed.
    bool cierraImpresora();
    bool abierta() const { return abierta_; }

    // What drives the printer itself, so that no page writes to the channel
    // directly.  The page break of a listing or report on paper: a page
    // eject, the head and MLIN back to row 0.  Nothing in the text file,
    // whose lines run on.
    void saltoPagina();
    // The head's row and column counters set without output, and MLIN to
    // that row: where the next lines count from.
    void cabezal(int fila, int col);
    // Printer control codes on paper (they never move the head); nothing in
    // the text file.
    void codigo(std::string_view bytes);
    // The row the printer head stands on.
    int filaCabezal() const;
    int columnaCabezal() const;
    // A text written at (fila, col) of the printer head (codes inside it do
    // not move the column); MLIN follows the head's row.
    void escribe(int fila, int col, std::string_view texto);
    // The file of this run (text-file mode, while open or until closed).
    const std::filesystem::path& fichero() const { return fichero_; }

private:
    bool termina();
    bool entregaFichero(bool conVisor, bool bien);
    bool enFichero() const;  // the text file, unless opened on the printer alone

    Salida& s_;
    Qdx& q_;
    std::string nombre_;
    TempFolder carpeta_;
    std::filesystem::path fichero_;
    bool abierta_ = false;
    bool soloImpresora_ = false;
};

// The separator line of the text file, written on the next row.
void lineaSeparadora(Salida& s);

// The readiness test of the printer port before a run (only when printer
// output goes to the port and MMEMIMPRE asks for it): "¡ IMPRESORA NO PREPARADA !  (-)
// No Imprimir" until it is ready; false when the user gives up with "-".
bool impresoraPreparada(Qdx& q);

}  // namespace qdx
