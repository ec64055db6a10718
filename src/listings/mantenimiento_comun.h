// What the maintenance options share: their explanation texts, the areas
// they lock, the confirmation question and reopening the run's tables
// exclusively (to replace or rebuild files no other station may have open)
// and shared again.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>

#include "kit/areas.h"
#include "kit/context.h"
#include "listings/mantenimiento.h"

namespace qdx::mant {

// A line of an option's explanation, written at column 17 (UTF-8 text).
struct LineaTexto {
    int fila;
    const char* texto;
};

inline constexpr std::array<LineaTexto, 8> kTextoIndices = {{
    {8, "¡ ATENCION ! con esta opción se restauran"},
    {9, "             todos los ficheros Indice que"},
    {10, "             el programa necesita para un"},
    {11, "             correcto funcionamiento."},
    {13, "IMPORTANTE : esta opción es conveniente"},
    {14, "             realizarla siempre que se haya"},
    {15, "             salido del programa sin seguir"},
    {16, "             el orden de los menús."},
}};

inline constexpr std::array<LineaTexto, 6> kTextoEliminar = {{
    {8, "¡ ATENCION ! con esta opción se elimina"},
    {9, "             del fichero la Declaración"},
    {10, "             que especifique. El número"},
    {11, "             eliminado no se podrá uti-"},
    {12, "             lizar hasta el ejercicio"},
    {13, "             siguiente."},
}};

inline constexpr std::array<LineaTexto, 8> kTextoImportar = {{
    {8, "¡ ATENCION ! con esta opción se importan todos"},
    {9, "             los ficheros de enlace con otros"},
    {10, "             programas compatibles que exporten"},
    {11, "             datos de actividades económicas."},
    {13, "IMPORTANTE : esta opción es conveniente realizarla"},
    {14, "             siempre que se haya modificado alguna"},
    {15, "             actividad en el programa de origen,"},
    {16, "             antes deberá realizarse la exportación."},
}};

// The areas locked whole, in the order the locks are taken.
inline constexpr std::array<int, 4> kAreasBloqueo = {kAreaTexto, kAreaRenta14, kAreaRentabla, kAreaLista};

// The title centred on row 3 and the explanation lines at column 17.
void explicacion(Qdx& q, std::string_view titulo, std::span<const LineaTexto> lineas);

// "¿ CONTINUAR ?" on row 23, "+" or "-"; on "+" the row shows
// "PROCESANDO . . .".  False on "-".
bool confirma(Qdx& q);

// The refusal for another station's lock or open: every lock of this
// station released, the family table selected, the message (by default
// the one for another station's lock) and a key.
void otroUsuario(Qdx& q, const std::string& mensaje = mensajeOtroUsuario());

// The run's table of an area (2 to 5).
const AreaTabla& tablaDeArea(int area);

// The tables of these areas closed and opened again exclusively, without
// indexes; this station's locks go.  False when another station has one of
// them open: then all of them are open shared again, with their indexes.
bool reabreExclusivas(Qdx& q, std::span<const int> areas);
// The tables of these areas closed and opened again shared, with their
// index files (a missing one is built); the family table selected.
void reabreCompartidas(Qdx& q, std::span<const int> areas);

}  // namespace qdx::mant
