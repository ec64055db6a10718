// The pages of the income-tax return viewer: every page of the return and
// the three summary pages, each a routine of the viewer's page table.
#pragma once

#include "viewer/visor.h"

namespace qdx {

// Registers VISURO1 ... VISURO18, VISURO20 and VISUROL1 ... VISUROL3.
void registraPaginas(PaginasVisor& p);

// The pages by groups (one source file each).
void registraPaginasIdentificacion(PaginasVisor& p);  // "1 " to "5 "
void registraPaginasActividades(PaginasVisor& p);     // "6 " to "11"
void registraPaginasLiquidacion(PaginasVisor& p);     // "12" to "20", summary

}  // namespace qdx
