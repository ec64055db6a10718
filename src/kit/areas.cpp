/*
 * Lists the four tables opened at start-up, with their areas, aliases and index expressions, and
 * opens them. indicesArea and abreTablas both walk this one list.
 */
#include "kit/areas.h"

namespace qdx {

const std::array<AreaTabla, 4>& areasTablas() {
    // A function-local static, built on the first call and returned by reference afterwards.
    static const std::array<AreaTabla, 4> kAreas = {{
        {kAreaTexto, "RENTEXTO", "TEXTO", {{"RENTEXTO.NDX", "CLAVE"}}},
        {kAreaRenta14, "RENTA14", "RENTA14",
         {{"RENTA14.NDX", "str(RENTANUM,3)+str(DECLANUM,1)+APARTADO"},
          {"IMPRE14.NDX", "str(RENTANUM,3)+APARTADO+str(DECLANUM,1)"},
          {"PATRI14.NDX", "str(RENTANUM,3)+str(DECLANUM,1)+CLAVE"}}},
        {kAreaRentabla, "RENTABLA", "RENTABLA", {}},
        {kAreaLista, "LISTA14", "LISTA14", {{"LISTA14.NDX", "RENTANUM"}}},
    }};
    return kAreas;
}

const std::vector<IndexSpec>& indicesArea(int area) {
    static const std::vector<IndexSpec> kNinguno;
    for (const auto& a : areasTablas())
        if (a.area == area) return a.indices;
    // An area with no entry, such as 6, gets this empty static, so the reference stays valid for
    // the caller.
    return kNinguno;
}

void abreTablas(WorkAreas& db) {
    // This is set before any table is opened, so records marked deleted are skipped from the first
    // read.
    db.hideDeleted = true;
    for (const auto& a : areasTablas()) {
        WorkArea& w = db.use(a.area, a.tabla, a.alias, OpenMode::Shared);
        if (!a.indices.empty()) {
            w.setIndexes(a.indices);
            // Order 1 is the first index in the list, for example RENTA14.NDX for area 3.
            w.orden(1);
        }
    }
    // LISTA14 is selected last, so it is current when start-up ends.
    db.select(kAreaLista);
}

}  // namespace qdx
