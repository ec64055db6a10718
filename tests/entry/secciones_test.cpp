// The section table: menu codes, stored codes, screen routines, amounts.
#include "entry/secciones.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "registros/texto.h"

namespace {

using namespace qdx;

// Each section must map its menu code to its stored code through apartadoDeMenu and back through
// menuDeApartado. Neither code may occur twice in the table. Its amount count must lie between 1
// and 45, and disposicionSeccion must find a TEXTO layout for its stored code.
TEST(Secciones, MenuCodeToStoredCodeAndBackForEverySection) {
    std::set<std::string> menus, apartados;
    for (const Seccion& s : secciones()) {
        SCOPED_TRACE(std::string(s.menu));
        EXPECT_TRUE(menus.insert(std::string(s.menu)).second) << "menu code twice";
        EXPECT_TRUE(apartados.insert(std::string(s.apartado)).second) << "stored code twice";
        std::string apartado = apartadoDeMenu(s.menu);
        EXPECT_EQ(apartado, s.apartado);
        EXPECT_EQ(menuDeApartado(apartado), s.menu);
        EXPECT_GE(s.importes, 1);
        EXPECT_LE(s.importes, 45);
        EXPECT_NE(disposicionSeccion(s.apartado), nullptr) << "no TEXTO layout";
    }
    // The two-way mapping above holds only if the table has exactly 26 distinct menu codes.
    EXPECT_EQ(menus.size(), 26u);
}

// The stored codes are shortened to their first character in group keys
// ("A " becomes "A"); that only selects one section because no stored code
// is a prefix of another.
TEST(Secciones, NoShortenedStoredCodeIsPrefixOfAnother) {
    // Every ordered pair of distinct sections is checked, so both directions of a prefix are
    // caught, for example "A" against "B " and "B" against "A ".
    for (const Seccion& a : secciones())
        for (const Seccion& b : secciones()) {
            if (&a == &b) continue;
            std::string corto(a.apartado);
            while (!corto.empty() && corto.back() == ' ') corto.pop_back();
            // rfind with start position 0 only matches at the very beginning, so a result of 0
            // means b's stored code starts with a's stripped code.
            EXPECT_NE(std::string(b.apartado).rfind(corto, 0), 0u) << a.apartado << " / " << b.apartado;
        }
}

// Menu and stored codes differ for most of these sections, and some swap outright: menu "B1"
// stores "C1" while menu "C" stores "B ". Menus F1 and G2 share routine DATOSE with 13 amounts, so
// the routine alone does not identify a section.
TEST(Secciones, CodesThatSwapOrDifferAreMappedAsStored) {
    struct Caso {
        const char* menu;
        const char* apartado;
        const char* rutina;
        int n;
    };
    const Caso casos[] = {
        {"A", "A ", "DATOSA", 18},  {"B1", "C1", "DATOSC1", 25}, {"C", "B ", "DATOSB", 23},
        {"E6", "D6", "DATOSD6", 30}, {"F1", "E2", "DATOSE", 13},  {"G1", "F2", "DATOSH", 28},
        {"G2", "F1", "DATOSE", 13},  {"I1", "J1", "DATOSJ1", 11}, {"I3", "J3", "DATOSJ2", 5},
        {"M4", "M4", "DATOSM4", 45}, {"DA", "DA", "DATOSOD", 30},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.menu);
        const Seccion* s = seccionPorMenu(c.menu);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->apartado, c.apartado);
        EXPECT_EQ(s->rutina, c.rutina);
        EXPECT_EQ(s->importes, c.n);
    }
    // Unknown codes give nothing. Menu E3 and stored E1 have no section, an all-blank stored code
    // finds none, and apartadoDeMenu answers an empty string for an unknown menu.
    EXPECT_EQ(seccionPorMenu("E3"), nullptr);
    EXPECT_EQ(seccionPorApartado("E1"), nullptr);
    EXPECT_EQ(seccionPorApartado("  "), nullptr);
    EXPECT_EQ(apartadoDeMenu("ZZ"), "");
}

TEST(Secciones, WealthLinkOnlyWhereTheScreensOfferIt) {
    std::set<std::string> conEnlace;
    for (const Seccion& s : secciones())
        if (s.enlacePatrimonio) conEnlace.insert(std::string(s.apartado));
    // Exactly these seven stored codes carry the wealth link; a flag set or dropped on any other
    // section fails here.
    EXPECT_EQ(conEnlace, (std::set<std::string>{"B ", "C1", "C2", "E2", "E3", "E5", "F1"}));
}

TEST(Secciones, MenuAnswersAreTwoCharacterSlices) {
    // The answers are read two characters at a time. An odd length would leave a half answer, so
    // it is asserted first. Equal counts of slices and distinct slices prove no answer repeats.
    std::string r = respuestasMenuSecciones();
    ASSERT_EQ(r.size() % 2, 0u);
    EXPECT_EQ(r.substr(0, 6), "- A B1");
    std::set<std::string> trozos;
    for (size_t i = 0; i < r.size(); i += 2) trozos.insert(r.substr(i, 2));
    EXPECT_EQ(trozos.size(), r.size() / 2) << "an answer stands twice";
    for (const Seccion& s : secciones()) EXPECT_TRUE(trozos.count(std::string(s.menu)));
}

}  // namespace
