// A declarant's elements that fill every page of form 100 (pages 3, 7, 9
// and 10 on several sheets): the same return for every benchmark that
// writes or prepares full returns.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/num.h"
#include "platform/workarea.h"

namespace qdx::bench {

// Elements of one section: how many, their text pieces and amounts.
struct SeccionLlena {
    const char* apartado;
    int cuantos;
    std::vector<std::pair<int, const char*>> texto;
    std::vector<std::pair<int, const char*>> valores;
};

inline const std::vector<SeccionLlena> kSeccionesLlenas = {
    {"A ", 5, {{1, "EMPRESA"}}, {{1, "10000"}, {2, "1500"}, {12, "124"}, {13, "50"}}},
    {"C1", 1, {{1, "BANCO"}}, {{8, "1000"}, {9, "2000"}, {16, "1600"}}},
    {"C2", 1, {{1, "SEGURO"}}, {{8, "500"}}},
    {"B ", 5, {{3, "1111111AA1111A0001AA"}}, {{1, "300"}, {4, "100"}, {5, "1"}, {6, "1"}, {7, "1"}, {9, "6000"}}},
    {"B ", 1, {{3, "6666666FF6666F0001FF"}, {23, "ARRENDADOR SL"}}, {{4, "100"}, {5, "7"}}},
    {"D1", 1, {{28, "721.2"}, {60, "1"}}, {{1, "20000"}, {5, "1000"}, {17, "500"}}},
    {"D2", 2, {{28, "651.1"}, {60, "2"}}, {{1, "8000"}, {5, "500"}}},
    {"D4", 2, {{28, "419.3"}}, {{1, "1"}, {8, "1"}, {9, "1"}, {10, "1"}, {11, "4238.96"}, {18, "1"}}},
    {"D5", 1, {{28, "1"}, {34, "+"}, {35, "1.20"}, {55, "0.32"}}, {{1, "1000"}, {18, "480"}, {20, "480"}}},
    {"D6", 1, {{1, "COMUNIDAD"}}, {{1, "50"}, {2, "1000"}}},
    {"E2", 3, {{1, "ENTIDAD"}}, {{1, "100"}, {7, "10"}}},
    {"E3", 1, {{1, "SOCIEDAD"}}, {{3, "200"}}},
    {"E4", 1, {{1, "DERECHOS"}}, {{1, "300"}}},
    {"E5", 1, {{1, "FONDO"}}, {{3, "400"}}},
    {"F1", 1, {{1, "FONDO A"}}, {{2, "1000"}}},
    {"F1", 5, {{1, "FONDO B"}}, {{4, "100"}, {5, "10"}}},
    {"F2", 1, {{1, "ACCIONES"}}, {{12, "1000"}}},
    {"F3", 2, {{1, "PREMIO"}, {31, "0"}}, {{1, "100"}, {8, "30"}, {19, "1"}}},
    {"F3", 2, {{1, "ACCIONES SA"}, {31, "4"}}, {{1, "2000"}, {5, "500"}, {19, "1"}}},
    {"F3", 2, {{1, "OBRA"}, {31, "0"}}, {{1, "700"}, {19, "2"}}},
    {"F3", 2, {{1, "TERRENO"}, {31, "5"}}, {{1, "900"}, {19, "2"}}},
    {"F4", 7, {{1, "SUBVENCION"}}, {{2, "10"}}},
    {"F5", 1, {{1, "OTRAS"}}, {{1, "1"}}},
    {"DC", 3, {{1, "DOBLE"}, {31, "2"}}, {{1, "10"}}},
    {"OD", 8, {{1, "DONATIVO"}, {13, "15-03-14"}, {21, "G12345678"}}, {{2, "100"}, {5, "100"}, {6, "10"}}},
    {"M4", 1, {{1, "INVERSION"}, {31, "ACTIVOS"}}, {{1, "1000"}, {2, "100"}}},
    {"M5", 1, {{1, "PENDIENTE"}}, {{19, "100"}}},
    {"J1", 1, {{1, "PLAN"}}, {{1, "2000"}}},
    {"J2", 3, {{1, "PENSION"}}, {{1, "500"}}},
    {"DA", 1, {{1, "ALQUILER"}, {41, "01-03-14"}}, {{1, "250"}, {10, "150"}, {12, "100"}}},
};

// A 70-character TEXTO with each piece at its 1-based position.
inline std::string textoLleno(const std::vector<std::pair<int, const char*>>& piezas) {
    std::string t(70, ' ');
    for (const auto& [p, s] : piezas) t.replace(static_cast<std::size_t>(p - 1), std::string(s).size(), s);
    return t;
}

// Appends the full set of elements for declarant `declanum` of family
// `familia` to RENTA14 (open in `r`), each record locked while written.
inline void anadeSeccionesLlenas(WorkArea& r, int familia, int declanum) {
    for (const SeccionLlena& s : kSeccionesLlenas)
        for (int i = 0; i < s.cuantos; ++i) {
            r.appendBlank();
            r.replace({{"RENTANUM", familia}, {"DECLANUM", declanum}, {"APARTADO", s.apartado},
                       {"ELEMENTO", i + 1}, {"TEXTO", textoLleno(s.texto)}});
            for (const auto& [k, v] : s.valores) r.replace("VALOR" + std::to_string(k), *Num::parse(v));
            r.unlock();
        }
}

}  // namespace qdx::bench
