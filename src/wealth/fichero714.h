// The form-714 file of one member's wealth-tax return in the import format
// of the tax agency's filing program, and the list table INTERPAT of a
// run's files.
//
// The file: the declaration header, the <AUX> block with the developer's
// tax number, one record per sheet of every page with data (opening tag,
// sheet flag, the page writer's body, closing tag, CR LF) and the end
// record.  Pages 1, 9, 10 and the payment document D are always written;
// pages 2 to 8 when the calculation flags them.  The bodies come from the
// page writers (IMPPA1 ... IMPPA10, IMPPAD), looked up by name; every sheet
// body is checked against the page's fixed length before the file is put
// on disk, so a file of the wrong shape never reaches the agency's program.
//
// The file is built whole in memory and written, with the run's others, into
// \AEAT\714\ as "714NNN_d.PAT"; the list table holds its path.
//
//   CorridaPatrimonio c;              // the operation's run
//   DeclaracionPatrimonio d;          // the return, calculated
//   calculaDeclaracion(q, d);
//   std::string error;
//   if (!F_FICHEPAT(q, c, d, error)) avisoTecla(q, error);
//   terminaCorridaPatrimonio(q, c);
//   // ... the marking question ...
//   // c.lista goes with c: INTERPAT is closed however the operation ends
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "calc/patrimonio.h"
#include "kit/context.h"
#include "kit/formularios.h"
#include "kit/impr.h"

namespace qdx {

// A run of form-714 files (see CorridaFormularios): calls with MCANTIDEC
// from 0 to MCANTIDAD - 1, listed in INTERPAT.
struct CorridaPatrimonio : CorridaFormularios {};

// A sheet body whose length is not its page's: a fault of a page writer,
// found before the file reaches the agency's program.
class PaginaMalFormada : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One member's wealth return as the writers read it; set up by
// preparaPatrimonio (wealth/declaracion714.h).
struct DeclaracionPatrimonio {
    // The family whose return it is: its number and FAMILIA record for the
    // writers, handed to the calculation (never the run's chosen family as
    // such).
    FamiliaActual familia;
    int MDECLAR = 1;                  // member digit 1..8
    std::uint32_t registroMiembro = 0;  // the member's record
    std::string MNOMBREVIS;           // "  7/1.- NAME"
    std::string M_DISCO;              // set by F_FICHEPAT: the file's DOS path
    // The calculation's results for this member: the one place the writers
    // and the viewer read them from.
    Patrimonio pat;
};

// One item of a class as the form lists it.
struct BienPatrimonio {
    std::string texto;  // TEXTO as stored (70 characters)
    Num valor;          // VALOR at the item's share, to cents
};

// What a page writer gets: the file at MCOL, the return, the page and its
// sheets, and the classes' item lists read once per file.
struct HojaPatrimonio {
    Qdx& q;
    FicheroFormulario& f;
    const DeclaracionPatrimonio& d;
    std::string MPAGINA;  // "1 ", "2 " ... "10", "D "
    int MPAGACTU = 1;     // the sheet being written
    int MPAGCOMP = 1;     // sheets of the page; item pages raise it
    std::map<std::string, std::vector<BienPatrimonio>, std::less<>>* bienes = nullptr;
};
using EscritorPatrimonio = void (*)(Qdx&, HojaPatrimonio&);

// The page codes in file order (MMENUCONT).
inline constexpr std::string_view kPaginasPatrimonio714 = "1 2 3 4 5 6 7 8 9 10D ";

// The writers by name: "IMPPA1" ... "IMPPA10", "IMPPAD".
const std::map<std::string, EscritorPatrimonio, std::less<>>& escritoresPatrimonio();
// "IMPPA" + the page code without blanks.
std::string escritorPaginaPatrimonio(std::string_view pagina);
// Tag of a page's records: "01" ... "10", "11" for D.
std::string etiquetaPaginaPatrimonio(std::string_view pagina);
// The length of one sheet's body with its flag; -1 for an unknown code.
int longitudPaginaPatrimonio(std::string_view pagina);

// "\AEAT\714\714NNN_d.PAT".
std::string discoPatrimonio(int familia, int digito);
std::string discoPatrimonio(const DeclaracionPatrimonio& d);

// Every item of the member by stored class, in the form's order: for
// members 1 and 2 the couple's common items (member 0) at half value first,
// when the calculation counts them (cuentaBienesComunes, the family of
// d.pat), then the member's own; read in one walk per declarant.  Every class has
// its entry, empty when it has no items.  With `partirA` class A is split:
// "A1" is the main homes ("H" at TEXTO position 2), "A " every other class
// A item; else "A " holds all its items, as they come.
using BienesPorClase = std::map<std::string, std::vector<BienPatrimonio>, std::less<>>;
BienesPorClase bienesDeclaracion(Qdx& q, const DeclaracionPatrimonio& d, bool partirA);

// The whole file in memory (no list, no disk).  Throws CampoNoCabe for a
// number that does not fit its field and PaginaMalFormada for a sheet body
// of the wrong length (the page's code in `pagina`).
std::string ficheroPatrimonio(Qdx& q, const DeclaracionPatrimonio& d, std::string* pagina = nullptr);

// Runs the wealth calculation of member d.MDECLAR of the family d.familia
// into d.pat (both steps, as the file and the viewer need them).
void calculaDeclaracion(Qdx& q, DeclaracionPatrimonio& d);

// F_FICHEPAT: writes the member's file; true when written.  Written files
// are put in place and listed in groups (see CorridaFormularios): at the
// run's last file, when a group is full, before a member that gets no file,
// and at terminaCorridaPatrimonio.  False, with the message for row 23
// (CP850) in `error`, when it could not be written: a field that does not
// fit or a malformed page, and the run goes on with the next member; or the
// list table held elsewhere, a file not created or not put in place (no
// \AEAT\714\ on the drive), and the run stops (`detenida`): every later
// call answers false at once.  Nothing is listed for it then.
bool F_FICHEPAT(Qdx& q, CorridaPatrimonio& c, DeclaracionPatrimonio& d, std::string& error);

// Ends a run, however it ended: files still queued go in place (one that
// cannot is told on row 23).  The list stays held until the run goes.
void terminaCorridaPatrimonio(Qdx& q, CorridaPatrimonio& c);

}  // namespace qdx
