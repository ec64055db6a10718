// Business and professional activities: the screen routine DATOSD of the
// four activity sections, "D1" and "D2" (direct estimation, normal and
// simplified), "D4" (modules) and "D5" (agrarian modules), with their
// forms and recalculations.  n = 31 amounts.  The module and agrarian
// forms take their parameters from RENTABLA (registros/rentabla.h); a new
// element can be imported from the section's link table (Ins at the
// element prompt, entry/importar.h).
//
// The recalculations are also reachable alone, over an element's amounts,
// for the tests and the benchmark:
//   ContextoElemento e; e.MAPARTADO = "D4"; e.A_ELEMENTO = ...;
//   CalculoModulos c = calculaModulos(e.A_ELEMENTO, epigrafe->exceso, 1);
#pragma once

#include <string_view>
#include <vector>

#include "entry/elemento.h"
#include "registros/rentabla.h"

namespace qdx {

inline constexpr int kImportesActividad = 31;

// ---- "D1", "D2" ------------------------------------------------------------

// What F_EMPRD1 shows besides the amounts it sets ([21], [26], [30]).
struct CalculoDirecta {
    Num ingresos, gastos;
    Num diferencia;       // incomes - expenses ("D2": shown before the provision)
    int tasa = 0;         // "D2": provision rate 5 or 10 (0: no provision)
    Num antesReducciones; // net before the 40 % and the other reductions
};
// The recalculation of direct estimation over the amounts; `clave` and
// `marca` are TEXTO positions 60 and 58; `dejado` the amount left (0 none).
CalculoDirecta calculaDirecta(std::vector<Num>& a, std::string_view apartado, char clave, char marca, int dejado);
bool F_EMPRD1(Qdx& q, ContextoElemento& e, int dejado);

// ---- "D4" ------------------------------------------------------------------

struct CalculoModulos {
    Num suma, sumaNeta;          // S and S - [19] - [20]
    bool indicesAplicados = false;  // [22] recomputed from S and the indices
    bool exceso = false;         // the 30 % addition applied
    bool nuevaForzada = false;   // [10] set to 1 because [9] is not 1
};
// Index corrections of a module element: [18] to 1 when above 1 or not
// above 0, [8] and [9] 0 to 1, [10] 1 unless one of its allowed values.
void corrigeIndicesModulos(std::vector<Num>& a);
bool indiceNuevaActividadValido(const Num& v);
// F_EMPRS1's arithmetic: `rendimientos` the yield per unit of the
// element's modules in rank order, `exceso` the threshold; `dejado` the
// amount left (0 none).
CalculoModulos calculaModulos(std::vector<Num>& a, const std::vector<Num>& rendimientos, const Num& exceso,
                              int dejado);
bool F_EMPRS(Qdx& q, ContextoElemento& e);
bool F_EMPRS1(Qdx& q, ContextoElemento& e, int dejado);

// ---- "D5" ------------------------------------------------------------------

// The seven indices of an agrarian element, as text sub-fields, in the
// order they multiply, with what each accepts.
struct IndiceAgrario {
    int subcampo;
    int columna;
    const char* ayuda;        // UTF-8
    std::vector<const char*> validos;
};
const std::vector<IndiceAgrario>& indicesAgrarios();
bool indiceAgrarioValido(int subcampo, const Num& v);

// F_EMPRD51's arithmetic.  `coef` the working coefficients (13 read),
// `indices` the product of the seven indices; `dejado` the amount left, or
// an index's sub-field with `indice` true, 0 none.
struct CalculoAgrario {
    std::vector<Num> productos;  // income k x coefficient k, 13
    Num ingresos;                // incomes 1 to 13
    Num rendimientoNeto;         // [18] - [21] - [24] - [19]
    Num trasReduccion;           // [20] - [17] - [29] - [22]
};
CalculoAgrario calculaAgrario(std::vector<Num>& a, const std::vector<Num>& coef, const Num& indices, int dejado,
                              bool indice = false);
bool F_EMPRD5(Qdx& q, ContextoElemento& e);
bool F_EMPRD51(Qdx& q, ContextoElemento& e, int dejado, bool indice = false);

// ---- The screen ------------------------------------------------------------

// The screens of the four sections (null for another code).
const PantallaSeccion* pantallaActividad(std::string_view apartado);
void DATOSD(Qdx& q, ContextoElemento& e);
void registraActividades(RutinasPantalla& rutinas);

}  // namespace qdx
