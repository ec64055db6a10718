// RENTA14 as the program sees it: the three index orders and their keys,
// the kinds of record the table holds, the walk over one declarant's
// section, element numbering, and the guard that puts the table back in
// its first order on every way out of a routine that switched it.
//
// Usage:
//   WorkArea& r = q.db.select(kAreaRenta14);
//   std::string ambito = claveGrupo(7, 1, "A ");          // "  71A"
//   std::uint32_t primero = recorreGrupo(r, ambito, [&](WorkArea& e) {
//       total += e.getN(campoValor(2));
//       return true;                                        // go on
//   });
//   {
//       OrdenRenta14 guard(r, kOrdenPatrimonio);            // order 3 here
//       ...                                                 // throws or returns
//   }                                                       // order 1 again
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/workarea.h"
#include "kit/areas.h"

namespace qdx {


// Index orders.
inline constexpr int kOrdenSeccion = 1;     // RENTA14.NDX: family, declarant, section
inline constexpr int kOrdenImpresion = 2;   // IMPRE14.NDX: family, section, declarant
inline constexpr int kOrdenPatrimonio = 3;  // PATRI14.NDX: family, declarant, class

// The three index files with their key expressions, order 1 first: the
// list the table is opened with.
const std::vector<IndexSpec>& indicesRenta14();

// Amount k of an element (VALOR1 .. VALOR45) is field number 10 + k.
inline constexpr int kPrimerImporte = 10;
inline constexpr int kMaxImportes = 45;
inline constexpr int campoValor(int k) { return kPrimerImporte + k; }

// Amounts 1..n of the current record: what an element screen edits.
std::vector<Num> leeImportes(const WorkArea& r, int n);

// Element numbers run from 1 to 998 inside one declarant's section.
inline constexpr int kMaxElemento = 998;

// str(n, w): the number right-aligned in w characters with leading blanks.
std::string strNum(long long n, int w);

// Full keys of a record in each order.
std::string claveOrden1(int familia, int declarante, std::string_view apartado);
std::string claveOrden2(int familia, std::string_view apartado, int declarante);
std::string claveOrden3(int familia, int declarante, std::string_view clave);

// Group key MAMBITO of one declarant's section: family in 3 characters,
// the declarant digit and the section code without trailing blanks
// ("  71A" for family 7, declarant 1, section "A ").  No stored code is a
// prefix of another, so the shortened key selects exactly one section.
std::string claveGrupo(int familia, int declarante, std::string_view apartado);
// Prefix of a family's records of one section in order 2.
std::string claveFamiliaSeccion(int familia, std::string_view apartado);
// Prefix of a declarant's records of one class ("BA", "FA", "FB" or a
// wealth class) in order 3.
std::string claveDeclaranteClase(int familia, int declarante, std::string_view clave);

// What a record is; a record may be two kinds at once (an income element
// that carries a wealth class).
struct TiposRegistro {
    bool elemento = false;      // ELEMENTORENTA: APARTADO not blank
    bool bien = false;          // BIENPATRIMONIO: CLAVE holds a wealth class
    bool cuentaBanco = false;   // CLAVE "BA"
    bool lineaFactura = false;  // CLAVE "FA"
    bool bancoFactura = false;  // CLAVE "FB"
    // A wealth item that belongs to no income element.
    bool bienLibre() const { return bien && !elemento; }
};
TiposRegistro tiposRegistro(std::string_view apartado, std::string_view clave);
TiposRegistro tiposRegistro(const WorkArea& r);

// Puts RENTA14's area in an order for as long as it lives and back in
// order 1 when it goes, whether the routine returns or throws.  Every
// routine but those that hold one of these relies on order 1.
class OrdenRenta14 {
public:
    OrdenRenta14(WorkArea& area, int orden) : area_(area) { area_.orden(orden); }
    ~OrdenRenta14() { area_.orden(kOrdenSeccion); }
    OrdenRenta14(const OrdenRenta14&) = delete;
    OrdenRenta14& operator=(const OrdenRenta14&) = delete;

private:
    WorkArea& area_;
};

// Walks, in the given order, the records whose key begins with `prefijo`,
// from the first one; `cuerpo` returns false to stop.  The order is
// switched for the walk and set back to 1 afterwards, on every way out.
// Returns the record number of the first record found (0 when none).
std::uint32_t recorreClave(WorkArea& r, int orden, std::string_view prefijo,
                           const std::function<bool(WorkArea&)>& cuerpo);

// The walk over one declarant's section (order 1, key MAMBITO); returns
// the group's first record MREGIS (0 for an empty group).
std::uint32_t recorreGrupo(WorkArea& r, std::string_view ambito,
                           const std::function<bool(WorkArea&)>& cuerpo);

// The group's first record in order 1 (0 when the group is empty), found
// again by a seek: what a deletion of the first record needs.  Leaves the
// table there.
std::uint32_t primerRegistroGrupo(WorkArea& r, std::string_view ambito);

// Highest ELEMENTO of the group (0 for an empty group): MNUEVOELE.
int mayorElemento(WorkArea& r, std::string_view ambito);

// Number of the next new element of a group whose highest number is
// `mayor`: mayor + 1, never reusing a number below a higher one; 0 when
// the group has reached the last number (998) and can take no more.
int siguienteElemento(int mayor);

}  // namespace qdx
