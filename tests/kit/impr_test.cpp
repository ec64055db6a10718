// The field writer of the agency's files and its text filters: every
// encoding as a table of cases, the write switch, and numbers that do not
// fit their field.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "kit/impr.h"
#include "platform/cp850.h"
#include "support/golden.h"

namespace {

using namespace qdx;

// One row of the filter table: the input text, then the bytes expected from F_ALFANUM and from
// F_ALFABET for it.
struct Filtrado {
    const char* entrada;  // UTF-8, passed as code page 850
    const char* alfanum;  // bytes expected (Latin-1)
    const char* alfabet;
};

// Both filters upper-case the text and keep Ñ and Ç, while other accented letters become blanks.
// Only F_ALFANUM keeps digits and : ; & . _ and only F_ALFABET keeps the acute accent; both keep
// the apostrophe. The outer blanks of the input go, but blanks left by the filter stay, so "Juan
// 2" gives "JUAN  " and "1º B" gives "   B".
TEST(Filtros, TablaDeCaracteres) {
    const std::vector<Filtrado> casos = {
        {"Peña, Andrés", "PE\xD1" "A  ANDR S", "PE\xD1" "A  ANDR S"},
        {"Muñoz-Pérez", "MU\xD1" "OZ-P REZ", "MU\xD1" "OZ-P REZ"},
        {"Juan 2", "JUAN 2", "JUAN  "},
        {"  calle: 3;a&b.c_d  ", "CALLE: 3;A&B.C_D", "CALLE    A B C D"},
        {"O'Neill", "O'NEILL", "O'NEILL"},
        {"ÑAÑA ñu", "\xD1" "A\xD1" "A \xD1" "U", "\xD1" "A\xD1" "A \xD1" "U"},
        {"Çç", "\xC7\xC7", "\xC7\xC7"},
        {"D´Ors", "D ORS", "D\xB4ORS"},
        {"áéíóúü ºª/()", "            ", "            "},
        {"1º B", "1  B", "   B"},
        {"", "", ""},
    };
    for (const auto& c : casos) {
        // The filters take code-page-850 bytes, so each UTF-8 literal is converted first.
        const std::string in = cp(c.entrada);
        EXPECT_TRUE(qdxtest::sameBytes(F_ALFANUM(in), c.alfanum)) << c.entrada;
        EXPECT_TRUE(qdxtest::sameBytes(F_ALFABET(in), c.alfabet)) << c.entrada;
    }
}

// One call of F_IMPR and what it appends.
struct Caso {
    const char* nombre;
    std::function<void(FicheroFormulario&)> llamada;
    std::string esperado;
};

// Amounts go in 13 digits of cents by default, and a negative one puts N before width-1 digits.
// Halves round away from zero, so -0.005 gives N000000000001, while -0.004 rounds to zero and
// writes no N. With another width the number is written in units (2.5 in 2 gives "03"). Text is
// cut or blank-padded to its width, dates are written as DDMMYYYY or eight blanks when empty, and
// a false write flag appends nothing.
TEST(FImpr, Codificaciones) {
    const std::vector<Caso> casos = {
        {"cero", [](auto& f) { F_IMPR(f, 1, 1, Num(0)); }, "0000000000000"},
        {"un centimo", [](auto& f) { F_IMPR(f, 1, 1, Num::ratio(1, 100)); }, "0000000000001"},
        {"menos un centimo", [](auto& f) { F_IMPR(f, 1, 1, Num::ratio(-1, 100)); }, "N000000000001"},
        {"1.23", [](auto& f) { F_IMPR(f, 1, 1, Num::ratio(123, 100)); }, "0000000000123"},
        {"-1.23", [](auto& f) { F_IMPR(f, 1, 1, Num::ratio(-123, 100)); }, "N000000000123"},
        {"ancho 13", [](auto& f) { F_IMPR(f, 1, 1, Num::ratio(123, 100), 13); }, "0000000000123"},
        {"medio centimo", [](auto& f) { F_IMPR(f, 1, 1, Num::ratio(5, 1000)); }, "0000000000001"},
        {"menos medio centimo", [](auto& f) { F_IMPR(f, 1, 1, Num::ratio(-5, 1000)); }, "N000000000001"},
        {"redondea a cero", [](auto& f) { F_IMPR(f, 1, 1, Num::ratio(-4, 1000)); }, "0000000000000"},
        {"maximo", [](auto& f) { F_IMPR(f, 1, 1, *Num::parse("99999999999.99")); }, "9999999999999"},
        {"minimo", [](auto& f) { F_IMPR(f, 1, 1, *Num::parse("-9999999999.99")); }, "N999999999999"},
        {"7 en 2", [](auto& f) { F_IMPR(f, 1, 1, Num(7), 2); }, "07"},
        {"-7 en 3", [](auto& f) { F_IMPR(f, 1, 1, Num(-7), 3); }, "N07"},
        {"2.5 en 2", [](auto& f) { F_IMPR(f, 1, 1, Num::ratio(5, 2), 2); }, "03"},
        {"-0.4 en 2", [](auto& f) { F_IMPR(f, 1, 1, Num::ratio(-2, 5), 2); }, "00"},
        {"fecha cero", [](auto& f) { F_IMPR(f, 1, 1, 0, 8); }, "00000000"},
        {"entero como importe", [](auto& f) { F_IMPR(f, 1, 1, 0); }, "0000000000000"},
        {"texto tres argumentos", [](auto& f) { F_IMPR(f, 1, 1, "A"); }, "A"},
        {"dos blancos", [](auto& f) { F_IMPR(f, 1, 1, "  "); }, "  "},
        {"texto ancho", [](auto& f) { F_IMPR(f, 1, 1, cp("Peña, Andrés"), 15); }, "PE\xD1" "A  ANDR S   "},
        {"nombre", [](auto& f) { F_IMPR(f, 1, 1, cp("Muñoz-Pérez"), 15, true, true); }, "MU\xD1" "OZ-P REZ    "},
        {"nombre con cifra", [](auto& f) { F_IMPR(f, 1, 1, "Juan 2", 6, true, true); }, "JUAN  "},
        {"texto cortado", [](auto& f) { F_IMPR(f, 1, 1, "ABCDEFG", 3); }, "ABC"},
        {"solo ajenos", [](auto& f) { F_IMPR(f, 1, 1, cp("ºª/()"), 4); }, "    "},
        {"fecha", [](auto& f) { F_IMPR(f, 1, 1, Date::fromYmd(2014, 12, 31)); }, "31122014"},
        {"fecha vacia", [](auto& f) { F_IMPR(f, 1, 1, Date()); }, "        "},
        {"sin escribir numero", [](auto& f) { F_IMPR(f, 1, 1, Num(5), 13, false); }, ""},
        {"sin escribir texto", [](auto& f) { F_IMPR(f, 1, 1, "XYZ", 3, false); }, ""},
        {"sin escribir fecha", [](auto& f) { F_IMPR(f, 1, 1, Date::fromYmd(2014, 1, 1), 8, false); }, ""},
    };
    for (const auto& c : casos) {
        FicheroFormulario f;
        // The "<T>" prefix shows that F_IMPR appends after bytes already in the file.
        f.escribe("<T>");
        c.llamada(f);
        EXPECT_TRUE(qdxtest::sameBytes(f.bytes, "<T>" + c.esperado)) << c.nombre;
        // MCOL must advance by exactly the number of bytes appended, which is zero when the write
        // flag is false.
        EXPECT_EQ(f.MCOL, static_cast<int>(3 + c.esperado.size())) << c.nombre;
    }
}

// An amount too wide for its width throws CampoNoCabe. The exception carries the row, column and
// width of the call. A width of 0 refuses even a single digit.
TEST(FImpr, NumeroQueNoCabeNoSeEscribe) {
    struct NoCabe {
        Num valor;
        int ancho;
    };
    const std::vector<NoCabe> casos = {
        {*Num::parse("100000000000"), 13},   // 13 digits of cents, then one more
        {*Num::parse("-10000000000"), 13},   // 12 digits of cents after the N
        {Num(100), 2},
        {Num(-10), 2},
        {Num(5), 0},
    };
    for (const auto& c : casos) {
        FicheroFormulario f;
        f.escribe("AB");
        try {
            F_IMPR(f, 12, 40, c.valor, c.ancho);
            ADD_FAILURE() << c.valor.toString() << " en " << c.ancho << " se ha escrito";
        } catch (const CampoNoCabe& e) {
            EXPECT_EQ(e.fila, 12);
            EXPECT_EQ(e.columna, 40);
            EXPECT_EQ(e.ancho, c.ancho);
        }
        // The refusal leaves the file untouched: the bytes written before the call and MCOL are
        // unchanged.
        EXPECT_EQ(f.bytes, "AB");
        EXPECT_EQ(f.MCOL, 2);
    }
}

// A code that is not an amount is never refused: too many digits keep the
// first ones, as a text too long for its field keeps its first characters.
TEST(FImpr, CodigoQueNoCabeSeCorta) {
    // Unlike F_IMPR with amounts, campoCodigo never throws. It pads with leading zeros, or keeps
    // the leading digits when the number is too long.
    struct C {
        Num valor;
        int ancho;
        const char* esperado;
    };
    // A negative code keeps N and the first width-1 digits, so -1234 in 3 gives "N12". Fractions
    // round first, so 2.5 in 2 gives "03".
    const std::vector<C> casos = {
        {Num(2079), 4, "2079"},  {Num(28079), 4, "2807"}, {Num(7), 5, "00007"},
        {Num(1234567), 5, "12345"}, {Num(0), 4, "0000"},  {Num(-7), 3, "N07"},
        {Num(-1234), 3, "N12"},  {Num::ratio(5, 2), 2, "03"},
    };
    for (const auto& c : casos)
        EXPECT_EQ(campoCodigo(c.valor, c.ancho), c.esperado) << c.valor.toString() << " en " << c.ancho;
}

// Each case pairs a position n with the string of digits present. The expected file code and
// screen label then follow, as in {2, "13"} giving "4" and "HIJO 1".
TEST(FPerce, CodigosYEtiquetas) {
    struct C {
        int n;
        const char* digitos;
        const char* fichero;
        const char* pantalla;
    };
    const std::vector<C> casos = {
        {1, "12", "2", "DECLAR."},  {2, "12", "3", "CONYUG."}, {3, "123", "4", "HIJO 1"},
        {4, "1234", "5", "HIJO 2"}, {1, "13", "2", "DECLAR."}, {2, "13", "4", "HIJO 1"},
        {3, "134", "5", "HIJO 2"},  {1, "2", "2", "DECLAR."},
    };
    for (const auto& c : casos) {
        // The third argument chooses the form: true gives the code written to the file, false
        // gives the label shown on screen.
        EXPECT_EQ(F_PERCE(c.n, c.digitos, true), c.fichero) << c.n << " " << c.digitos;
        EXPECT_EQ(F_PERCE(c.n, c.digitos, false), c.pantalla) << c.n << " " << c.digitos;
    }
}

}  // namespace
