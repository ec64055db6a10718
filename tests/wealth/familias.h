// The wealth batch's families, for the tests of the wealth batch and of
// the suite both batches share.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "kit/areas.h"
#include "platform/workarea.h"
#include "support/sesion.h"

namespace qdxtest {

// PATIMPRES of the family record and of each member, and one rural item of
// each member.
inline void familiaPatrimonio(qdx::WorkArea& l, qdx::WorkArea& r, int n, const std::vector<Miembro>& m,
                              const char* estado, const std::vector<const char*>& miembros,
                              const char* caracter = "  ") {
    const std::uint32_t reg = escribeFamilia(l, n, m, {{"PATIMPRES", estado}, {"CARACTER", caracter},
                                                       {"DECLAEXT", " "}, {"COMUNIDAD", 8}});
    for (std::size_t i = 0; i < miembros.size(); ++i) {
        l.go(reg + 1 + static_cast<std::uint32_t>(i));
        ASSERT_TRUE(l.bloqueoRegistro());
        l.replace({{"PATIMPRES", miembros[i]}, {"PATOBLIG", "+"}});
        l.unlock();
        ASSERT_TRUE(r.appendBlank());
        r.replace({{"RENTANUM", n}, {"DECLANUM", m[i].declanum}, {"CLAVE", "B "}, {"TEXTO", "FINCA"},
                   {"VALOR", 1000 * n}});
        r.unlock();
    }
}

// 1 alone, finished; 2 three members, finished; 3 unfinished; 4 not
// activated; 5 reserved; 6 filed.
inline void familiasPatrimonio() {
    qdx::WorkAreas db;
    qdx::abreTablas(db);
    qdx::WorkArea& l = db.area(qdx::kAreaLista);
    qdx::WorkArea& r = db.area(qdx::kAreaRenta14);
    familiaPatrimonio(l, r, 1, {{1, "PEREZ RUIZ ANA"}}, "- ", {"- "});
    familiaPatrimonio(l, r, 2, {{1, "SANZ GIL LUIS"}, {2, "DIAZ MORA EVA"}, {3, "SANZ DIAZ PABLO"}}, "- ",
                      {"- ", "- ", "- "});
    familiaPatrimonio(l, r, 3, {{1, "MORA PAZ JUANA"}}, "  ", {"  "});
    familiaPatrimonio(l, r, 4, {{1, "VERA LUZ"}}, "0 ", {"0 "});
    familiaPatrimonio(l, r, 5, {{1, "VIDAL CANO ROSA"}}, "- ", {"- "}, "R ");
    familiaPatrimonio(l, r, 6, {{1, "ROMERO SAEZ LUZ"}}, "+ ", {"+ "});
}

}  // namespace qdxtest
