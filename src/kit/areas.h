// The work areas of the run: which table each area holds, under which alias
// and with which index files.  Areas 2 to 5 are opened at start-up and stay
// open; the others are opened by the operation that needs them and closed
// when it ends.
#pragma once

#include <array>
#include <string_view>
#include <vector>

#include "platform/workarea.h"

namespace qdx {

inline constexpr int kAreaTexto = 2;     // RENTEXTO, alias TEXTO: screen texts and fixed records
inline constexpr int kAreaRenta14 = 3;   // RENTA14: return elements, three orders
inline constexpr int kAreaRentabla = 4;  // RENTABLA; RENCIRCU while a circular letter is printed
inline constexpr int kAreaLista = 5;     // LISTA14: families and members; selected in every menu
inline constexpr int kAreaAlfab = 6;     // RENALFAB, alias ALFAB: alphabetical status listings
inline constexpr int kAreaEnlace = 7;    // a link table while it is refreshed
inline constexpr int kAreaListas = 10;   // INTERREN, PAPELREN, INTERPAT: lists of written files

// The link tables that maintenance refreshes from the other program's
// exports, in the order they are refreshed.
inline constexpr std::array<std::string_view, 4> kTablasEnlace = {"EMPDN14", "EMPDS14", "EMPEM14", "AGREM14"};

// The tables opened at start-up, their areas, aliases and index files (in
// the order of each area's index list, the first one controlling).
struct AreaTabla {
    int area;
    const char* tabla;
    const char* alias;
    std::vector<IndexSpec> indices;
};
const std::array<AreaTabla, 4>& areasTablas();
// The index files of an area (none for an area without indexes).
const std::vector<IndexSpec>& indicesArea(int area);

// Opens areas 2 to 5 with their index files (missing ones are built); area
// 5 stays selected.  Throws DbfError when a table cannot be opened.
void abreTablas(WorkAreas& db);

}  // namespace qdx
