// The income-tax return viewer (family menu option 5): the choice of the
// return, its calculation, the page index with the pages that hold data
// marked, and the page prompt that shows a page, the summary or (on the
// printer) every page, on the screen, on the printer or in the text file
// VISRENTA.TXT that the viewer program opens.
//
// The pages themselves are routines looked up by name in a table that the
// page modules fill:
//   PaginasVisor paginas;
//   paginas.registra("VISURO3", [](Visor& v) {
//       v.salida.plantilla("3O");
//       F_VISU(v.salida, 1, 1, 0, 0);
//       ...
//       if (v.corta()) return;          // End pressed at a screen break
//   });
//   ENTRAVIS(q, paginas);
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "calc/liqui.h"
#include "kit/context.h"
#include "kit/paginado.h"
#include "entry/cargas.h"

namespace qdx {

struct Visor;
// Page routines by name (VISURO1 ... VISURO20, VISUROL1 ... VISUROL3).
using PaginasVisor = TablaPaginas<Visor>;
using RutinaPagina = PaginasVisor::Rutina;

// The operation's variables, seen by every page routine.
struct Visor : VisorPaginado {
    explicit Visor(Qdx& q) : VisorPaginado(q) {}

    CalcContext calculo;  // the return shown, as calculated for the index
    Ranuras ranuras;      // slot arrays of the section loaders

    std::string MMENUVAL;  // MMENUDECLA without its leading "0"
    std::string MMENUVIS;  // declarant digits of the return shown
    std::string MDECLAR;   // "0" the joint return, else the declarant's digit
    std::string MCLASE = "RO";
    int MPAGCOMP = 1;  // sheets of the page being shown
    int MPAGACTU = 1;  // sheet being shown

    // The calculation of the return shown, which every page reads: the one
    // place the pages take the liquidation arrays from.
    const CalcContext& calc() const { return calculo; }
};

// Page codes of the prompt, in printing order, without the summary.
const std::vector<std::string>& codigosPagina();
// Whether the page of a code has data to show ("1 " and "L " always).
bool paginaConDatos(const CalcContext& c, std::string_view codigo);
// Page routines of a code, in order ("L " has three).
std::vector<std::string> rutinasPagina(std::string_view codigo);
// Sets the extra page flags of the viewer: 17 for [72], 20 for [89] + [90].
void marcasPagina(CalcContext& c);

// One output run of the page prompt's answer (a page code, "L " or "00")
// in the current output mode: on the screen, on the printer port or in the
// text file, whose viewer is run at the end.  False when the printer or
// the file could not be opened.
bool corridaVisor(Visor& v, const PaginasVisor& paginas, std::string_view codigo);

// The viewer: family menu option 5, for a finished return of the current
// family.
void ENTRAVIS(Qdx& q, const PaginasVisor& paginas);

}  // namespace qdx
