// Income received through an entity or a special regime: DATOSD6 (section
// "D6", income attributed by entities, n = 30) with its row nets F_ATRIB,
// and DATOSE (n = 13) for the special imputation regimes "E2", "E3",
// "E4", "E5" and the gains per entity "F1", with F_E3.
#pragma once

#include <string_view>
#include <vector>

#include "entry/elemento.h"

namespace qdx {

inline constexpr int kImportesAtribucion = 30;
inline constexpr int kImportesImputacion = 13;

// The net of the D6 row whose income or expenses amount k is: [4], [7]
// or [10] set to income - expenses; 0 when k is none of them, else the
// amount set.
int netoAtribucion(std::vector<Num>& a, int k);

// F_E3's arithmetic: 1 [9] = [7] + [8]; 2 [3] = [1] - [2]; 3 the same
// raised to 15 % of [2] when below it.
void calculaE3(std::vector<Num>& a, int caso);
bool F_E3(Qdx& q, ContextoElemento& e, int caso);
bool F_ATRIB(Qdx& q, ContextoElemento& e, int k);

const PantallaSeccion* pantallaAtribucion(std::string_view apartado);
void DATOSD6(Qdx& q, ContextoElemento& e);
void DATOSE(Qdx& q, ContextoElemento& e);
void registraAtribuciones(RutinasPantalla& rutinas);

}  // namespace qdx
