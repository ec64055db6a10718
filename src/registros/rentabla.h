// RENTABLA, the year's parameters of objective estimation, as the entry,
// the viewer and the form writers read it: the modules of an activity
// epigraph (MODULOIAE rows, CLAVE "3") and the coefficients of the
// agrarian product groups (INDICEAGRARIO rows, CLAVE "7").  The table is
// only read; fields 4-17 are reached by position, the others by name.
//
// Usage:
//   WorkArea& t = q.db.area(kAreaRentabla);
//   if (auto ep = buscaEpigrafe(t, "642.3")) {
//       for (const ModuloIAE& m : ep->modulos) ...   // numbered 1.. on screen
//       Num umbral = ep->exceso;
//   }
//   std::vector<Num> c = coeficientesElemento(t, MTEXTO);   // 17, "D5"
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/num.h"
#include "platform/workarea.h"

namespace qdx {

inline constexpr int kModulosIAE = 7;           // modules 1-7 of an epigraph row
inline constexpr int kCoeficientesAgrarios = 17; // "7" rows
inline constexpr int kGruposAgrarios = 13;       // product groups entered in "D5"

// Field positions of module k (1-7): its name and its yield per unit.
inline constexpr int campoNombreModulo(int k) { return 3 + k; }
inline constexpr int campoRendimientoModulo(int k) { return 10 + k; }
// Fields of an agrarian row: the coefficient, and the one with
// transformation of the products.
inline constexpr int kCampoCoeficiente = 11;
inline constexpr int kCampoCoeficienteTransformado = 12;

// A module the epigraph has (a non-zero yield per unit).
struct ModuloIAE {
    int campo = 0;       // k of the row: name in field 3 + k, yield in 10 + k
    std::string nombre;  // as stored, 15 characters
    Num rendimiento;     // yield per unit
};

// What the epigraph lookup finds: the row's excess threshold and its
// modules in order 1 to 7, those with yield 0 left out (so a module's
// number on screen is its place in this list plus 1).
struct EpigrafeIAE {
    std::uint32_t registro = 0;
    std::string iae;
    Num exceso;
    std::vector<ModuloIAE> modulos;
};

// The lookup key of an epigraph as the element stores it (TEXTO 28-33):
// without surrounding blanks, left-aligned in 6; the groups 314, 315, 463
// and 468 by their three digits and a point.  "" for a blank epigraph.
std::string claveEpigrafe(std::string_view epigrafe);
// An epigraph of blanks, or of blanks and the point that the entry mask
// "###.##" leaves in an untyped field.
bool epigrafeEnBlanco(std::string_view epigrafe);

// The first "3" row whose IAE begins with the epigraph's key, searched
// from the first "3" row of the file while the rows stay "3".  Nothing for
// a blank epigraph or one the table does not hold.  The area's position
// is left where the search stopped.
std::optional<EpigrafeIAE> buscaEpigrafe(WorkArea& tabla, std::string_view epigrafe);

// The coefficient of every "7" row, in file order: field 12 when the
// products are transformed, else field 11.
std::vector<Num> coeficientesAgrarios(WorkArea& tabla, bool transforma);

// The 17 working coefficients of an agrarian element from its TEXTO:
// position 33 "+" transforms the products; without it, position 34 "+"
// (reduction for extraordinary causes) puts the modified coefficient of
// positions 55-59 in every place.  Rows missing from the table count 0.
std::vector<Num> coeficientesElemento(WorkArea& tabla, std::string_view texto);

}  // namespace qdx
