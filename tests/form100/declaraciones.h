// Fixture declarations for the form-100 pages: families written straight
// into LISTA14 and RENTA14 that, between them, fill every page of form 100
// at least once, and the helpers that write a declaration's file and cut
// it into its sheets.
//
//   struct T : qdxtest::Declaraciones {};
//   TEST_F(T, ...) {
//       const std::string bytes = fichero(kCompleta, 1);   // calculated first
//       for (const qdxtest::Hoja& h : qdxtest::hojasDe(bytes)) ...
//   }
//
// The families (numbers as below):
//   kCompleta (21)   one declarant in community 8 with elements of every
//                    section: four let properties (block 1 on two sheets),
//                    seven "F4" elements of kind 3, three "DC" items, ...
//   kConjunta (22)   a couple filing jointly with six children and four
//                    ascendants, a common dwelling and a bank account.
//   kCompensa (23)   a couple filing separately with compensation between
//                    their results (SUSPENDE "+"): 300.00 and -500.00.
//   kHijo (24)       a declarant and a child with a return of its own.
//   kComunidades     families 31-37, one in each of communities 1, 5, 6, 8,
//                    9, 16 and 17, each with autonomous-community items.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "fixture.h"
#include "form100/fichero.h"
#include "form100/registro.h"
#include "kit/calculo.h"
#include "platform/headless.h"
#include "platform/text.h"

namespace qdxtest {

inline constexpr int kCompleta = 21;
inline constexpr int kConjunta = 22;
inline constexpr int kCompensa = 23;
inline constexpr int kHijo = 24;
inline constexpr int kComunidades[] = {1, 5, 6, 8, 9, 16, 17};
inline constexpr int familiaComunidad(int c) { return 30 + c; }

// A text of 70 characters with pieces at their positions (from 1).
inline std::string texto(std::initializer_list<std::pair<int, std::string>> piezas) {
    std::string t(70, ' ');
    for (const auto& [p, s] : piezas) t.replace(static_cast<std::size_t>(p - 1), s.size(), s);
    return t;
}

// One RENTA14 element: declarant digit, section, text, wealth class and
// amounts VALORk.
struct Elem {
    int decl;
    std::string apartado;
    std::string texto;
    std::vector<std::pair<int, const char*>> valores;
    std::string clave = "  ";
};

inline void elemento(qdx::WorkArea& r, int familia, const Elem& e) {
    ASSERT_TRUE(r.appendBlank());
    r.replace({{"RENTANUM", familia},
               {"DECLANUM", e.decl},
               {"APARTADO", e.apartado},
               {"ELEMENTO", 1},
               {"CLAVE", e.clave},
               {"TEXTO", e.texto}});
    for (auto [k, v] : e.valores) r.replace("VALOR" + std::to_string(k), *qdx::Num::parse(v));
    r.unlock();
}

inline void elementos(qdx::WorkArea& r, int familia, std::initializer_list<Elem> es) {
    for (const Elem& e : es) elemento(r, familia, e);
}

// The bank account of a declarant digit.
inline void cuenta(qdx::WorkArea& r, int familia, int decl, const std::string& iban22) {
    ASSERT_TRUE(r.appendBlank());
    r.replace({{"RENTANUM", familia}, {"DECLANUM", decl}, {"CLAVE", "BA"}, {"TEXTO", iban22}});
    r.unlock();
}

// Fields of a LISTA14 record.
inline void campos(qdx::WorkArea& l, std::uint32_t reg, std::initializer_list<qdx::FieldAssign> fs) {
    l.go(reg);
    ASSERT_TRUE(l.bloqueoRegistro());
    l.replace(fs);
    l.unlock();
}

void familiasDeclaraciones(qdx::WorkAreas& db);

// One sheet of a page as the file holds it.
struct Hoja {
    std::string etiqueta;  // "01" ... "26"
    std::string pagina;    // page code: "1 " for both records of page 1 ...
    int hoja = 1;          // sheet number within its page
    char marca = ' ';      // sheet flag
    std::string cuerpo;
};

// The sheets of a form-100 file, in order.
inline std::vector<Hoja> hojasDe(const std::string& b) {
    std::vector<Hoja> v;
    std::size_t p = 17 + 311;
    std::string ultima;
    int hoja = 0;
    while (b.compare(p, 5, "<T100") == 0) {
        Hoja h;
        h.etiqueta = b.substr(p + 5, 2);
        const std::string cierre = "</T100" + h.etiqueta + ">\r\n";
        h.marca = b[p + 8];
        const std::size_t fin = b.find(cierre, p + 9);
        if (fin == std::string::npos) break;
        const int tag = std::stoi(h.etiqueta);
        if (tag <= 2) {
            // Record 01 holds the end of 01 and the start of 02 inside the
            // page-1 writer's body: cut them apart.
            h.pagina = "1 ";
        } else if (tag <= 20) {
            const int n = tag - 1;
            h.pagina = n < 10 ? std::to_string(n) + " " : std::to_string(n);
        } else if (tag <= 25) {
            h.pagina = "20";
        } else {
            h.pagina = "D ";
        }
        h.cuerpo = b.substr(p + 9, fin - p - 9);
        hoja = h.etiqueta == ultima ? hoja + 1 : 1;
        ultima = h.etiqueta;
        h.hoja = hoja;
        v.push_back(h);
        p = fin + cierre.size();
    }
    return v;
}

// The working folder with the fixture families, and a station on it.
class Declaraciones : public ::testing::Test {
public:
    Declaraciones() {
        q.mem.MMEMNIFDES = "B12345674";
        q.MFECHA = qdx::Date::fromYmd(2015, 6, 15);
        q.MRENPERINI = qdx::Date::fromYmd(2013, 12, 31);
        familiasDeclaraciones(q.db);
    }

    // The file of declaration `digito` (0 the joint return) of family
    // `familia`, calculated first as the filing batch does.
    std::string fichero(int familia, int digito) { return escribe(familia, digito, true); }

    // The same with the calculation's results as the test left them in
    // `calc` (its cells and page flags), not calculated.
    std::string sinCalcular(int familia, int digito) { return escribe(familia, digito, false); }

    std::string escribe(int familia, int digito, bool calcula) {
        qdx::WorkArea& l = q.db.area(qdx::kAreaLista);
        l.orden(1);
        EXPECT_TRUE(l.busquedaClave(qdx::Num(familia)));
        const std::uint32_t reg = l.numeroRegistro();
        q.familia.MNUMERO = familia;
        q.familia.MREGISLIS = reg;
        q.familia.MMENUDECLA = qdx::lista::digitosDeclarantes(l);
        qdx::DeclaracionRenta d;
        d.familia = q.familia;
        d.MDECLAR = std::to_string(digito);
        d.MMENUVIS = digito == 0 ? q.familia.MMENUDECLA : d.MDECLAR;
        d.M_DISCO = qdx::nombreFormulario("100", familia, digito, "REN");
        if (calcula) {
            qdx::calculaRenta(q, d.familia, d.calc,
                              digito == 0 ? qdx::Declaracion::conjunta(d.familia)
                                          : qdx::Declaracion::individual(static_cast<char>('0' + digito)),
                              "SI");
            d.MCOMUNIDAD = d.calc.MCOMUNIDAD;
        } else {
            d.calc = calc;
            l.go(reg);
            d.MCOMUNIDAD = static_cast<int>(l.getN("COMUNIDAD").toLong());
        }
        return qdx::ficheroRenta(q, d, escritores);
    }

    // Every fixture declaration's file, by its file name.
    // The liquidation a declaration written without calculating gets.
    qdx::CalcContext calc;

    std::vector<std::pair<std::string, std::string>> ficheros() {
        std::vector<std::pair<std::string, std::string>> v;
        const auto una = [&](int f, int d) { v.emplace_back(qdx::nombreFormulario("100", f, d, "REN"), fichero(f, d)); };
        una(kCompleta, 1);
        una(kConjunta, 0);
        una(kCompensa, 1);
        una(kCompensa, 2);
        una(kHijo, 3);
        for (int c : kComunidades) una(familiaComunidad(c), 1);
        return v;
    }

    OficinaRenta oficina{"declaraciones"};
    qdx::HeadlessFrontend fe;
    qdx::Console con{fe};
    Puesto puesto{con, oficina.rutas()};
    qdx::Qdx& q = puesto.q;
    qdx::EscritoresPagina escritores = qdx::escritoresRenta();
};

}  // namespace qdxtest
