/*
 * Builds the three base-reduction screens with one builder. Each screen has a name field, a
 * tax-number field and a single column of amounts at column 67, none below 0. "J1" has eleven
 * amounts; "J2" and "J3" have five, with fewer shown. The summary view draws the column's sums.
 * DATOSJ2 serves both "J2" and "J3".
 */
#include "entry/reducciones.h"

#include <utility>

#include "entry/campos_texto.h"

namespace qdx {

namespace {

constexpr int kColImporteJ = 67;

// The screen of one section: the amounts on rows from 9 down, in the
// order given (0: a row without a field).
PantallaSeccion construye(const char* apartado, int importes, const char* ayudaNombre, const char* ayudaNif,
                          std::initializer_list<int> filas) {
    PantallaSeccion p = pantallaSeccion(apartado, importes, 78);
    std::vector<CampoImporte> campos;
    // For example, "J2" with {1, 0, 2} puts amount 1 on row 9, leaves row 10 empty and puts amount
    // 2 on row 11.
    int fila = 9;
    for (int k : filas) {
        // Contributions and annuities paid: never below 0.
        if (k > 0) campos.push_back({.k = k, .fila = fila, .col = kColImporteJ, .minimo = Num(0)});
        ++fila;
    }
    p.campos = TablaImportes(std::move(campos));
    p.grupos = {[ayudaNombre, ayudaNif](Qdx& q, ContextoElemento& e) {
        campoPrimero(q, e, 5, 15, 1, ayudaNombre);
        campoNif(q, e, 5, 61, 2, ayudaNif);
    }};
    // The code is copied into a std::string so that the comparison below is by content. The screen
    // is looked up when the lambda runs, once its static exists.
    const std::string codigo = apartado;
    p.totales = [codigo](Qdx& q, ContextoElemento& e) {
        const PantallaSeccion& s =
            codigo == "J1" ? pantallaJ1() : codigo == "J2" ? pantallaJ2() : pantallaJ3();
        s.campos.muestraSumas(q, e.A_SUM);
    };
    return p;
}

constexpr const char* kAyudaNombreJ2 = "En blanco anula. Nombre del Perceptor/Extranjero NI";
constexpr const char* kAyudaNifJ2 = "Cálculo Automático del N.I.F., si tiene";

}  // namespace

const PantallaSeccion& pantallaJ1() {
    static const PantallaSeccion p =
        construye("J1", 11, "En blanco anula.", "N.I.F. del minusválido, en su caso", {4, 1, 10, 8, 9, 2, 3, 5, 6, 11});
    return p;
}

const PantallaSeccion& pantallaJ2() {
    static const PantallaSeccion p = construye("J2", 5, kAyudaNombreJ2, kAyudaNifJ2, {1, 0, 2});
    return p;
}

const PantallaSeccion& pantallaJ3() {
    static const PantallaSeccion p = construye("J3", 5, kAyudaNombreJ2, kAyudaNifJ2, {0, 1});
    return p;
}

void DATOSJ1(Qdx& q, ContextoElemento& e) { pasoPantalla(q, e, pantallaJ1()); }

void DATOSJ2(Qdx& q, ContextoElemento& e) {
    // Any section code other than "J3" gets the "J2" screen.
    pasoPantalla(q, e, e.MAPARTADO == "J3" ? pantallaJ3() : pantallaJ2());
}

void registraReducciones(RutinasPantalla& rutinas) {
    rutinas["DATOSJ1"] = DATOSJ1;
    rutinas["DATOSJ2"] = DATOSJ2;
}

}  // namespace qdx
