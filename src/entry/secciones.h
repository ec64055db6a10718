// The sections of an income-tax return: what the user types on the section
// menu, the code stored in RENTA14's APARTADO, the screen routine that
// enters the section (run by its name) and how many amounts VALOR1..VALORn
// the element framework loads and saves.  One table; every other piece of
// the program stores and computes with the stored codes.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace qdx {

struct Seccion {
    std::string_view menu;      // code typed on the section menu: "A ", "B1" ...
    std::string_view apartado;  // stored APARTADO: "A ", "C1" ...
    std::string_view rutina;    // screen routine: "DATOSA" ...
    int importes;               // n: VALOR1 .. VALORn
    bool enlacePatrimonio;      // the screen offers the link to a wealth class
    std::string_view titulo;    // what the section holds (UTF-8)
};

// Every section, in the order of the section menu.
std::span<const Seccion> secciones();

// The section of a menu code or of a stored code; null when there is none.
// A one-character code counts as padded with a blank ("A" is "A ").
const Seccion* seccionPorMenu(std::string_view menu);
const Seccion* seccionPorApartado(std::string_view apartado);

// Menu code to stored code and back; "" for a code that is no section.
std::string apartadoDeMenu(std::string_view menu);
std::string menuDeApartado(std::string_view apartado);

// The accepted answers of the section menu, two characters each, "- "
// (leave) first: "- A B1B2C E1...".
std::string respuestasMenuSecciones();

}  // namespace qdx
