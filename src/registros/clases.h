// The 24 wealth classes: the form-714 letter the user types, the class code
// stored in RENTA14's CLAVE, the class code printed on its screen, the cell
// of the wealth totals, the page of form 714, the RENTEXTO key of its entry
// form, the layout of the item's TEXTO, its title and its column heading.
// One table; the conversions between letters and stored codes and the
// TEXTO layouts of the classes are read from it.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "registros/texto.h"

namespace qdx {

struct ClasePatrimonio {
    // The letter as F_DEVUPA gives it: two characters ("D ", "C1"), except
    // the letter M, which is the single character "M".
    std::string_view letra;
    std::string_view clave;       // stored CLAVE: "C3", "D " ...
    std::string_view codigo;      // class code shown on its screen: "04", "A " ...
    int celda;                    // cell of A_LIQUIPAT and A_CLAVE (1-24)
    int pagina;                   // page of form 714
    std::string_view formulario;  // RENTEXTO key of the class's entry form
    std::string_view disposicion; // name of its TEXTO layout: A, B, C1, C2, D, texto, H, K
    std::string_view titulo;      // CP850
    std::string_view cabecera;    // column heading of the class screen; "" none
};

// The classes in the order of form 714.
std::span<const ClasePatrimonio> clasesPatrimonio();

// The class of a stored code or of a form letter ("M" or "M " for M);
// null when there is none.
const ClasePatrimonio* clasePorClave(std::string_view clave);
const ClasePatrimonio* clasePorLetra(std::string_view letra);

// True when the stored CLAVE names a wealth class (not "  ", "BA", "FA",
// "FB").
bool esClasePatrimonio(std::string_view clave);

// Form letter to stored class.  Each letter whose stored code differs is
// tested in turn, as a prefix of the value ("M" alone for the letter M, so
// "M" and "M " both give "K "); the first that matches decides; any other
// value comes back unchanged.  Meant for letters: a stored code passed here
// is converted again ("F1" gives "E1").
std::string F_ADAPPA(std::string_view letra);

// Stored class to form letter: the inverse of F_ADAPPA ("K " gives "M",
// with no blank); "A ", "B ", "C1", "C2", "DE" and any other value come
// back unchanged.
std::string F_DEVUPA(std::string_view clave);

// The cell of a stored class in the wealth totals, from its place in the
// string of cells: (position + 1) / 2; 0 for a value that is no class
// ("BA", "FA", "FB", "  ").
int celdaPatrimonio(std::string_view clave);

// The TEXTO layouts of the classes by name ("A", "B", "C1", "C2", "D",
// "texto", "H", "K"), cut and joined by cortaTexto / uneTexto.  The key
// sub-field (Disposicion::clave) is the one the wealth grid edits first and
// whose blanking deletes the item.  H's third and K's fourth sub-fields
// are amounts (importeEnTexto / textoEnImporte).  Layout A has five
// sub-fields (1, 2, 3-22, 23-59, 61-70): position 60 is no sub-field and
// always stored blank, so the wealth link's sixth text of class A is
// sub-field 5 here.
const std::vector<Disposicion>& disposicionesPatrimonio();
const Disposicion* disposicionPatrimonio(std::string_view nombre);
// The layout of a stored class; null for a value that is no class.
const Disposicion* disposicionClase(std::string_view clave);

// Title ("1"), column heading ("2") or form code ("3") of a stored class,
// read from the class table; "" for a class not in it or another `que`.
std::string F_TITULPAT(std::string_view clave, std::string_view que);

// The cadastral reference held in a property's TEXTO, from the sub-field
// that its class layout marks (Disposicion::referencia): positions 3-22
// for class A, 2-21 for B and K, 35-54 for C2 and D ("C3").  A real-estate
// element without class ("  ") keeps it where class A does.  "" for a
// class whose layout holds none.  Every reader of a property's reference
// (form writers, wealth files) takes it from here.
std::string referenciaCatastral(std::string_view clave, std::string_view texto);

}  // namespace qdx
