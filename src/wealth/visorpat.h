// The wealth-tax return viewer (family menu option 6): a member's return
// recalculated and shown page by page in the layout of form 714, on the
// screen, on the printer or in the text file VISPATRI.TXT that the viewer
// program opens.  Page 1 is the identification, pages 2 to 8 list the items
// class by class, page 9 is the summary and page 10 the liquidation.
//
// The pages are routines looked up by name ("VISPA2" ... "VISPA10"; page 1
// is written by VISPA9) that write through the toolkit's output primitive
// F_VISU over a RENTEXTO template, with the view's amounts and whole rows:
//   VisorPatrimonio v(q);
//   v.d = ...; calculaDeclaracion(q, v.d);     // the member's return
//   corridaPatrimonio(v, "9 ");                // pages 1, 9 and 10
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/num.h"
#include "kit/context.h"
#include "kit/paginado.h"
#include "kit/salida.h"
#include "wealth/fichero714.h"

namespace qdx {

// An amount as the view writes it: "99,999,999.99", or "999999,999.99"
// above 99,999,999.99.
std::string importeVispa(const Num& valor);

// The operation's variables, seen by every page routine.  Its output writes
// amounts through importeVispa and whole rows (Salida::filasEnteras).
struct VisorPatrimonio : VisorPaginado {
    explicit VisorPatrimonio(Qdx& q) : VisorPaginado(q) {
        salida.importe = importeVispa;
        salida.filasEnteras = true;
    }

    DeclaracionPatrimonio d;    // the member's return, as calculated
    BienesPorClase bienes;      // items by class, read once

    std::string MMENSAJE;       // name of the run: "TODAS LAS PAGINAS", "PAGINA 3 " ...
    int MLINMAX = 10;           // lines per screen, or per printed page
    CorridaSalida* corrida = nullptr;  // the printer run while one is open

    // What LISTAVAR lists: the stored class, its total and its printed
    // column heading.
    std::string MTEXTO;
    Num MTOTAL;
    std::string MCABECERA;
};

// The printed column heading of a stored class.
std::string cabeceraClase(std::string_view clave);

// LISTAVAR: lists class v.MTEXTO (items, and its total v.MTOTAL) on the
// current output.
void LISTAVAR(VisorPatrimonio& v);

// The page routines by name: "VISPA2" ... "VISPA10" ("VISPA9" writes page 1
// and, unless the answer is "1 ", page 9).
const TablaPaginas<VisorPatrimonio>& paginasVisorPatrimonio();

// The pages of an answer in their order: "00" the first nine answers of
// the printer list ("9 ", "10", "2 " ... "8 "), "9 " pages "9 " and "10",
// any other answer that page alone.
std::vector<std::string> paginasRespuesta(std::string_view respuesta);

// The output run of one answer in the current output mode: on the screen,
// on the printer port or in the text file, whose viewer is run at the
// end.  False when the printer or the file could not be opened.
bool corridaPatrimonio(VisorPatrimonio& v, std::string_view respuesta);

// Family menu option 6, for a finished wealth return of the current family.
void ENTVISPA(Qdx& q);

}  // namespace qdx
