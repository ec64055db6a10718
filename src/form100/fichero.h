// The form-100 file of one declaration (the joint return or one member's
// return of a family) in the import format of the tax agency's filing
// program, and the list tables of a run's files.
//
// The file: the declaration header, the <AUX> block with the developer's
// tax number, one record per sheet of every page with data (opening tag,
// sheet flag, the page writer's body, closing tag, CR LF) and the end
// record.  The bodies come from the page writers, called by name through
// the table of writers (EscritoresPagina, filled by the form-100 pages);
// a page whose writer the table lacks gets an empty body between its tags.
//
// Two modes: Internet (MINTERNET "+"), the file in \AEAT\100\ and its path
// listed in INTERREN; PDF bridge ("-"), the file in the working directory
// and a batch line for the outside PDF step listed in PAPELREN, exported
// as PAPELREN.BAT after the run's last file.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "calc/liqui.h"
#include "kit/context.h"
#include "kit/formularios.h"
#include "kit/impr.h"

namespace qdx {

// A run of form-100 files (see CorridaFormularios): the calls with
// MCANTIDEC going from 0 to MCANTIDAD - 1, in one mode.
struct CorridaRenta : CorridaFormularios {
    std::string MINTERNET = "+";  // "+" Internet, "-" PDF bridge
    std::string M_VALIDA_P = "N"; // bridge: validation flag of the batch line
    std::string M_COPIA_P = "N";  // bridge: office-copy flag
};

// The declaration being written, as the caller and the calculation leave
// it: the family whose return it is (`familia`, handed to the calculation
// and read by the page writers; never the run's chosen family as such) and
// the calculation's results (`calc`), read by the page writers.  Set up by
// preparaRenta (form100/declaracion.h).
struct DeclaracionRenta {
    FamiliaActual familia;         // the family whose return it is
    CalcContext calc;              // the return calculated: A_LIQUI, A_PAGINA ...
    std::string MDECLAR = "0";     // "0" joint return, else the member's digit
    std::string MCLASE = "O";      // class; "S" is written as "O"
    int MCOMUNIDAD = 0;            // autonomous community (tag of page 20)
    std::string MMENUVIS;          // declarant digits of the return
    std::string MNOMBREVIS;        // "  7/1.- NAME"
    std::string MDNIDEC, MNOMDEC;  // tax number and name of the return's person
    std::string MOPCION = "6";     // "6" file for Internet filing, "7" for the PDF step
    std::string M_DISCO;           // written: the file's name or path
};

// What a page writer gets: the file at MCOL, the page and its sheets.
struct HojaRenta {
    Qdx& q;
    FicheroFormulario& f;
    const DeclaracionRenta& d;
    std::string MPAGINA;  // page code: "1 ", "2 " ... "20", "D "
    int MPAGACTU = 1;     // the sheet being written
    int MPAGCOMP = 1;     // sheets of the page; a writer may raise it
};
using EscritorPagina = std::function<void(Qdx&, HojaRenta&)>;
// Writers by name: "IMPR1", "IMPR2", "IMPRRO3" ... "IMPRRO20", "IMPRD".
using EscritoresPagina = std::map<std::string, EscritorPagina, std::less<>>;

// The page list of class "O" (MMENUCONT): 21 codes of two characters.
inline constexpr std::string_view kPaginasRenta = "1 2 3 4 5 6 7 8 9 1011121314151617181920D ";

// The writer's name of a page code.
std::string escritorDePagina(std::string_view pagina);
// Opening tag of a page ("01" for page 1, page + 1 for 2-19, by community
// for 20, "26" for D).
std::string etiquetaPagina(std::string_view pagina, int comunidad);
// The body length of one sheet of a page, as the agency's form layout
// fixes it (page 1: both records with the tags between them); -1 for an
// unknown code.
int longitudPagina(std::string_view pagina, int comunidad);

// The file's name or path (M_DISCO): "\AEAT\100\100NNN_d.REN" for
// Internet, "100NNN_d.REN" in the working directory for the PDF bridge.
std::string discoRenta(bool internet, int familia, int digito);
std::string discoRenta(const CorridaRenta& c, const DeclaracionRenta& d);

// The whole file of one declaration, in memory (no list, no disk).  Throws
// CampoNoCabe (with the page in `pagina`) for a number that does not fit.
std::string ficheroRenta(Qdx& q, const DeclaracionRenta& d, const EscritoresPagina& escritores,
                         std::string* pagina = nullptr);

// The batch of the PDF step, exported by a bridge run for the launcher that
// runs it after the program has ended.  While it is there it marks a step
// still to run: the files it names must stay as they are, so no bridge run
// starts until the launcher has run it and removed it.
inline constexpr std::string_view kLotePuente = "PAPELREN.BAT";
bool puentePendiente(const Qdx& q);
// The refusal of a bridge run while the batch is pending, saying what to do
// (leave, and start through the launcher, which runs the batch); CP850,
// within row 23 of the message band.
std::string mensajePuentePendiente();

// F_FICHEREN: writes the file of the declaration; true when it was
// written.  Written files are put in place and listed in groups (see
// CorridaFormularios): at the run's last declaration, when a group is
// full, before a declaration that gets no file, and at terminaCorrida.
// False, with the message for row 23 (CP850) in `error`, when it could not
// be written: a number too wide for its field (family, page and field
// named) or a class without a form, and the run goes on with the next
// declaration; or the list table held elsewhere, a file not created or not
// put in place (its name given), and the run stops (`detenida`): every
// later call answers false at once.  Nothing is listed for it then.  A
// bridge run whose first file finds the batch of an earlier run pending is
// refused before it erases or writes anything (`detenida`).
bool F_FICHEREN(Qdx& q, CorridaRenta& c, DeclaracionRenta& d, const EscritoresPagina& escritores,
                std::string& error);

// Ends a run after its last declaration, whether that one was written or
// not: the files still queued are put in place and, in bridge mode, the
// list is exported as PAPELREN.BAT when it lists at least one file.  The
// list stays held until the run goes.  A run whose last call wrote its
// file has done this already; then nothing happens.
void terminaCorrida(Qdx& q, CorridaRenta& c);

}  // namespace qdx
