/*
 * Holds the fixed table of the 26 input sections and answers lookups on it. Each row pairs the
 * code typed on the section menu with the section's own code, the name of the screen routine that
 * runs it, its number of amounts and its title. Lookups scan the table in order and return the
 * first match. Codes are padded to two characters, so "A" matches "A ". An unknown code gives
 * nullptr or an empty string.
 */
#include "entry/secciones.h"

#include <array>

#include "platform/text.h"

namespace qdx {

namespace {

// Menu and section codes differ for most rows; menu "B1" runs section "C1", for example. Several
// sections share one routine, such as DATOSD, DATOSE or DATOSOD.
constexpr std::array<Seccion, 26> kSecciones = {{
    {"A ", "A ", "DATOSA", 18, false, "Rendimientos del trabajo"},
    {"B1", "C1", "DATOSC1", 25, true, "Capital mobiliario (1)"},
    {"B2", "C2", "DATOSC2", 25, true, "Capital mobiliario (2)"},
    {"C ", "B ", "DATOSB", 23, true, "Capital inmobiliario"},
    {"E1", "D1", "DATOSD", 31, false, "Estimación directa normal"},
    {"E2", "D2", "DATOSD", 31, false, "Estimación directa simplificada"},
    {"E4", "D4", "DATOSD", 31, false, "Estimación objetiva"},
    {"E5", "D5", "DATOSD", 31, false, "Estimación objetiva agraria"},
    {"E6", "D6", "DATOSD6", 30, false, "Atribución de rentas"},
    {"F1", "E2", "DATOSE", 13, true, "Imputaciones F1"},
    {"F2", "E3", "DATOSE", 13, true, "Imputaciones F2"},
    {"F3", "E4", "DATOSE", 13, false, "Imputaciones F3 (cesionario y empleador)"},
    {"F4", "E5", "DATOSE", 13, true, "Imputaciones F4"},
    {"G1", "F2", "DATOSH", 28, false, "Ganancias y pérdidas G1"},
    {"G2", "F1", "DATOSE", 13, true, "Ganancias y pérdidas G2"},
    {"G3", "F3", "DATOSH", 28, false, "Transmisiones de elementos patrimoniales"},
    {"G4", "F4", "DATOSH", 28, false, "Ganancias y pérdidas G4"},
    {"G5", "F5", "DATOSH", 28, false, "Ganancias y pérdidas G5"},
    {"I1", "J1", "DATOSJ1", 11, false, "Reducciones de la base (1)"},
    {"I2", "J2", "DATOSJ2", 5, false, "Reducciones de la base (2)"},
    {"I3", "J3", "DATOSJ2", 5, false, "Reducciones de la base (3)"},
    {"M4", "M4", "DATOSM4", 45, false, "Deducciones (M4)"},
    {"M5", "M5", "DATOSM5", 30, false, "Deducciones (M5)"},
    {"OD", "OD", "DATOSOD", 30, false, "Otras deducciones"},
    {"DC", "DC", "DATOSOD", 30, false, "Doble imposición y otros datos"},
    {"DA", "DA", "DATOSOD", 30, false, "Deducciones autonómicas"},
}};

}  // namespace

std::span<const Seccion> secciones() { return kSecciones; }

const Seccion* seccionPorMenu(std::string_view menu) {
    // For example, "A" becomes "A ", matching the first row's menu code.
    std::string c = padRight(menu, 2);
    for (const Seccion& s : kSecciones)
        if (s.menu == c) return &s;
    return nullptr;
}

const Seccion* seccionPorApartado(std::string_view apartado) {
    std::string c = padRight(apartado, 2);
    for (const Seccion& s : kSecciones)
        if (s.apartado == c) return &s;
    return nullptr;
}

std::string apartadoDeMenu(std::string_view menu) {
    const Seccion* s = seccionPorMenu(menu);
    // An unknown menu code gives an empty string.
    return s ? std::string(s->apartado) : std::string();
}

std::string menuDeApartado(std::string_view apartado) {
    const Seccion* s = seccionPorApartado(apartado);
    return s ? std::string(s->menu) : std::string();
}

std::string respuestasMenuSecciones() {
    // The result is "- " followed by each menu code, two characters each, in table order: "- A
    // B1B2C E1…".
    std::string r = "- ";
    for (const Seccion& s : kSecciones) r += s.menu;
    return r;
}

}  // namespace qdx
