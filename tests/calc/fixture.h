// Small families written straight into the tables: a family record, its
// member records and elements, and the calls of a full calculation.
#pragma once

#include "calc/calculo.h"
#include "dbf_fixture.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>

#include "support/num.h"
#include "util.h"

namespace qdx::test {

struct Familia {
    MemTables t;
    int num = 1;
    long regFam = 0;
    std::string menudecla = "1";
    // Run through .DBF tables made from the delivered layouts instead of
    // the tables in memory.
    bool dbf = false;
    // The LISTA14 record the calculation left current.
    long listaFinal = -1;

    explicit Familia(int numero = 1, int comunidad = 9) : num(numero) {
        regFam = t.addLista(num, 0);
        fam().setNum("COMUNIDAD", comunidad).set("CONYUCLA", " ");
    }
    MemTables::Registro& fam() { return t.listaRec(regFam); }
    // The family as a calculation is handed it, made anew from num, regFam
    // and menudecla at each call.
    const FamiliaActual* actual() {
        actual_.limpia();
        actual_.MNUMERO = num;
        actual_.MREGISLIS = static_cast<std::uint32_t>(regFam);
        actual_.MMENUDECLA = menudecla;
        return &actual_;
    }
    FamiliaActual actual_;
    MemTables::Registro& miembro(int d) {
        long r = t.buscaMiembro(regFam, num, d);
        if (r == 0) r = t.addLista(num, d);
        return t.listaRec(r);
    }
    // An element of section `ap` for digit d with amounts k -> value.
    Elemento& elem(int d, const char* ap, std::initializer_list<std::pair<int, const char*>> v,
                   std::string texto = "X") {
        Elemento& e = t.addElemento(num, d, ap, std::move(texto));
        for (auto [k, s] : v) e.set(k, n(s));
        return e;
    }

    // The individual return of digit d, or the joint return (d = 0).
    CalcContext calcula(int d, const char* mode = "SI", bool llamaAca = false) {
        CalcContext c;
        calculaEn(c, d, mode, llamaAca);
        return c;
    }
    void calculaEn(CalcContext& c, int d, const char* mode = "SI", bool llamaAca = false) {
        c.familia = actual();
        c.MCLADEC = "O";
        c.MOBLDEC = "-";
        c.M_LLAMAACA = llamaAca;
        std::string digits;
        if (d == 0) {
            digits = menudecla[0] == '0' ? menudecla.substr(1) : menudecla;
            c.MPOS = 2;
            c.MMAX = 1;
            c.MDECLAR = "1";
        } else {
            digits = std::to_string(d);
            c.MDECLAR = digits;
            c.MPOS = 1;
            c.MMAX = 1;
        }
        if (dbf) {
            TablasDbf td(t);
            F_QDXCALRE(c, td.tablas(), digits);
            F_CALCUDED(c, td.tablas(), digits, mode);
            listaFinal = td.lista().eof() ? 0 : static_cast<long>(td.lista().numeroRegistro());
        } else {
            F_QDXCALRE(c, t, digits);
            F_CALCUDED(c, t, digits, mode);
            listaFinal = t.listaActual();
        }
    }
};

// Every cell of A_LIQUI against the listed values, written by box number
// as the figures are worked out by hand; all others must be 0.
inline void esperaCeldas(const CalcContext& c, std::initializer_list<std::pair<int, const char*>> celdas) {
    Liquidacion e;
    for (auto [k, s] : celdas) e[celdaLiq(k)] = n(s);
    for (int k = 1; k <= kCeldasLiqui; ++k) EXPECT_EQ(c.A_LIQUI[celdaLiq(k)], e[celdaLiq(k)]) << "celda " << k;
}

}  // namespace qdx::test
