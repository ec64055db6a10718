// The pages of the return viewer over whole returns: every page reads its
// template to the end whichever of its blocks are shown, the text file is
// written left to right (no bare carriage return, no form feed), and the
// values of the worked cases stand where the pages put them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/cp850.h"
#include "platform/text.h"
#include "kit/calculo.h"
#include "kit/salida.h"
#include "viewer/paginas.h"
#include "viewer/visor.h"
#include "support/familia_actual.h"
#include "support/golden.h"
#include "consumo.h"

namespace {

using namespace qdx;
using qdx::test::Familia;
namespace fs = std::filesystem;

// A 70-character TEXTO with pieces at their positions.
std::string texto(std::initializer_list<std::pair<int, const char*>> piezas) {
    std::string t(70, ' ');
    for (auto [pos, s] : piezas)
        for (std::size_t i = 0; s[i] && pos - 1 + static_cast<int>(i) < 70; ++i) t[static_cast<std::size_t>(pos - 1) + i] = s[i];
    return t;
}

// A couple filing jointly with elements in every section, more than the
// slots of every list: five work incomes (field 12 adding to 700.00), a
// dividend of 2000.00 with 2000.00 exempt, four let properties and one at
// the holders' disposal, activities of the "314" group ...
Familia parejaCompleta(int numero) {
    Familia f(numero, 9);
    f.menudecla = "012";
    f.fam()
        .set("ELEDECLAR", "C")
        .set("REGIMMAT", "G")
        .set("DECLADNI", " 12345678Z")
        .set("DECLANOM", "GARCIA LOPEZ JUAN")
        .setDate("DECLANAC", 1960, 5, 1)
        .setDate("PERIODO", 2014, 12, 31)
        .setNum("DIAS", 365)
        .set("CONYUCLA", "+")
        .set("CONYUNOM", "RUIZ PEREZ ANA")
        .setDate("CONYUNAC", 1962, 3, 4)
        .set("HIJO1CLA", "-")
        .set("HIJO1NOM", "GARCIA RUIZ LUIS")
        .setDate("HIJO1NAC", 2000, 1, 2);
    f.miembro(1).setDate("DECLANAC", 1960, 5, 1).set("DECLANOM", "GARCIA LOPEZ JUAN");
    f.miembro(2).setDate("DECLANAC", 1962, 3, 4).set("DECLANOM", "RUIZ PEREZ ANA");
    for (int i = 0; i < 5; ++i)
        f.elem(1 + i % 2, "A ", {{4, "10000"}, {2, "1000"}, {10, "600"}, {12, "140"}, {13, "100"}}, "EMPRESA " + std::to_string(i));
    f.elem(1, "C1", {{2, "2000"}, {9, "2000"}, {16, "2000"}, {10, "380"}});
    f.elem(0, "C1", {{1, "300"}, {8, "57"}});
    f.elem(1, "C2", {{1, "500"}, {8, "95"}});
    for (int i = 0; i < 4; ++i)
        f.elem(1, "B ", {{1, "3000"}, {4, "100"}, {5, "1"}, {9, "6000"}, {12, "500"}, {16, "300"}},
               texto({{1, "PISO"}, {3, "1234567AB1234C0001XY"}, {23, "CALLE MAYOR 1"}}));
    f.elem(2, "B ", {{4, "50"}, {5, "7"}, {7, "1"}}, texto({{3, "LOCAL DISPOSICION"}, {23, "AVDA SOL 2"}}));
    f.elem(0, "B ", {{4, "100"}, {5, "6"}, {6, "1"}, {23, "50"}}, texto({{3, "VIVIENDA"}, {23, "PLAZA 3"}}));
    f.elem(1, "D1", {{1, "30000"}, {5, "5000"}, {17, "300"}}, texto({{28, "659.9 "}, {60, "1"}}));
    for (int i = 0; i < 3; ++i) f.elem(2, "D2", {{1, "20000"}, {6, "4000"}, {21, "800"}}, texto({{28, "751   "}, {59, "+"}, {60, "5"}}));
    for (int i = 0; i < 3; ++i)
        f.elem(1, "D4", {{1, "1"}, {2, "2.5"}, {11, "3577.61"}, {12, "42610.08"}, {18, "1"}, {8, "1"}, {9, "1"}, {10, "1"}, {22, "30000"}},
               texto({{28, "314.1 "}}));
    for (int i = 0; i < 3; ++i) f.elem(2, "D5", {{1, "10000"}, {2, "5000"}}, texto({{28, "1"}}));
    for (int i = 0; i < 3; ++i) f.elem(1, "D6", {{1, "50"}, {2, "1000"}, {11, "200"}}, texto({{1, "COMUNIDAD"}, {28, "E12345678"}}));
    for (int i = 0; i < 3; ++i) f.elem(1, "E2", {{1, "700"}, {2, "100"}, {10, "1"}}, texto({{46, "B87654321"}}));
    for (int i = 0; i < 3; ++i) f.elem(2, "E3", {{1, "100"}, {2, "50"}, {3, "400"}}, texto({{1, "FONDO"}, {12, "GESTORA"}}));
    f.elem(1, "E4", {{1, "900"}, {2, "90"}, {3, "30"}}, texto({{1, "CESIONARIO SA"}, {31, "MADRID"}}));
    for (int i = 0; i < 3; ++i) f.elem(2, "E5", {{1, "10"}, {2, "20"}, {3, "30"}}, texto({{1, "SOCIEDAD"}, {12, "EXTRANJERA"}}));
    for (int i = 0; i < 4; ++i) f.elem(1, "F1", {{2, "150"}}, texto({{46, "A11111111"}}));
    for (int i = 0; i < 4; ++i) f.elem(2, "F1", {{4, "75"}}, texto({{46, "A22222222"}}));
    f.elem(1, "F2", {{6, "500"}, {11, "100"}, {12, "200"}, {24, "300"}});
    for (const char* tipo : {"0", "1", "8"})
        for (const char* periodo : {"1", "2"})
            for (int i = 0; i < 4; ++i)
                f.elem(1, "F3", {{1, "9000"}, {3, "8000"}, {5, "1000"}, {8, "1000"}, {17, "100"}, {18, "50"}, {19, periodo}},
                       texto({{1, "ACCIONES"}, {12, "BANCO"}, {31, tipo}, {32, "+"}}));
    for (int campo : {5, 6, 2, 3, 7})
        for (int i = 0; i < 4; ++i) f.elem(2, "F4", {{campo, "250"}}, texto({{1, "ELEMENTO"}, {12, "DIVERSO"}}));
    f.elem(1, "F5", {{1, "60"}, {2, "70"}});
    for (int i = 0; i < 3; ++i) f.elem(1, "DC", {{1, "40"}}, texto({{31, "A"}}));
    for (int i = 0; i < 8; ++i)
        f.elem(1 + i % 2, "OD", {{1, "100"}, {2, "1000"}, {5, "150"}, {6, "300"}, {8, i < 4 ? "2000" : "0"}, {7, i >= 4 ? "1500" : "0"}, {30, "7"}},
               texto({{1, "DONATARIO"}, {13, i % 2 ? "01-06-13" : "01-06-10"}, {21, "12345678"}, {31, "CUENTA VIVIENDA"}}));
    f.elem(1, "J1", {{1, "3000"}, {6, "500"}}, texto({{46, "PLAN UNO"}}));
    f.elem(2, "J1", {{1, "2000"}}, texto({{46, "PLAN DOS"}}));
    for (int i = 0; i < 4; ++i) f.elem(1, "J2", {{1, "1200"}}, texto({{1, "EX CONYUGE"}, {46, "X1234567L"}}));
    f.elem(1, "M4", {{1, "900"}, {2, "900"}}, texto({{13, "01-01-12"}, {31, "INVERSION EMPRESA"}}));
    f.elem(1, "M5", {{19, "400"}, {24, "100"}}, texto({{55, "+"}}));
    return f;
}

// A single return in a community, with its community deductions.
Familia individual(int numero, int comunidad, bool ceuta, bool exentas) {
    Familia f(numero, comunidad);
    f.fam().set("ELEDECLAR", "I").set("DECLANOM", "SOLA MARTIN EVA").setDate("DECLANAC", 1975, 1, 1);
    f.miembro(1).setDate("DECLANAC", 1975, 1, 1).set("DECLANOM", "SOLA MARTIN EVA").set("DECLACEU", ceuta ? "1" : " ");
    f.elem(1, "A ", {{4, "25000"}, {2, "3000"}, {10, "1500"}});
    std::initializer_list<std::pair<int, const char*>> campos = {
        {1, "11"}, {2, "12"}, {3, "13"}, {4, "14"}, {5, "15"}, {6, "16"}, {7, "17"}, {8, "18"}, {9, "19"},
        {10, "20"}, {11, "21"}, {12, "22"}, {13, "23"}, {14, "24"}, {15, "25"}, {16, "26"}, {17, "27"}};
    f.elem(1, "DA", campos);
    if (exentas) f.elem(1, "DC", {{9, "6000"}}, texto({{31, "B"}}));
    return f;
}

Familia vacia() {
    Familia f(4, 9);
    f.fam().set("ELEDECLAR", "I").set("DECLANOM", "VACIA");
    f.miembro(1).set("DECLANOM", "VACIA");
    return f;
}

struct PaginasTest : qdx::test::CarpetaConTablas {
    PaginasTest() : CarpetaConTablas("paginas") {
        registraPaginas(paginas);
        q.mem.MMEMDIRWIN = "true";
        // Every screen break is answered with a key that goes on.
        fe.onWait([](HeadlessFrontend& f) { f.addKeys({' '}); });
    }

    PaginasVisor paginas;

    // The return of `d` ("0" the joint one) of the family, calculated.
    Visor& calcula(const Familia& f, const std::string& d, bool todas) {
        elige(f);
        visor = std::make_unique<Visor>(q);
        visor->MDECLAR = d;
        visor->MMENUVIS = d == "0" ? q.familia.MMENUDECLA : d;
        visor->MNOMBREVIS = "RENTA : PRUEBA";
        calculaRenta(q, visor->calculo, d == "0" ? Declaracion::conjunta(q) : Declaracion::individual(d[0]), "SI");
        marcasPagina(visor->calculo);
        if (todas)
            for (int n = 1; n <= 20; ++n) visor->calculo.A_PAGINA[n] = 1;
        return *visor;
    }
    // A run in printer mode: into the text file ("+") or the port ("-").
    std::string imprime(const char* impwin, const char* codigo) {
        q.mem.MMEMIMPWIN = impwin;
        visor->salida.MODOSALIDA = std::string(modo::Impresora);
        visor->salida.consumos.clear();
        EXPECT_TRUE(corridaVisor(*visor, paginas, codigo));
        EXPECT_TRUE(qdxtest::consumoExacto(visor->salida)) << codigo << " " << impwin;
        const fs::path p = dir.dir() / (std::string(impwin) == "+" ? "VISRENTA.TXT" : "LPT1.PRN");
        return qdxtest::fileBytes(p);
    }
    void pantalla(const std::string& codigo) {
        visor->salida.MODOSALIDA = std::string(modo::Pantalla);
        visor->salida.consumos.clear();
        corridaVisor(*visor, paginas, codigo);
        EXPECT_FALSE(visor->cortado());
        EXPECT_TRUE(qdxtest::consumoExacto(visor->salida)) << "screen " << codigo;
    }
    // Every page in every mode.
    void todasLasPaginas() {
        for (const std::string& c : codigosPagina()) pantalla(c);
        pantalla("L ");
        for (const char* impwin : {"+", "-"}) {
            const std::string todo = imprime(impwin, "00");
            const std::string resumen = imprime(impwin, "L ");
            if (std::string(impwin) == "+") {
                for (const std::string& t : {todo, resumen}) {
                    EXPECT_EQ(t.find('\f'), std::string::npos);
                    for (std::size_t i = t.find('\r'); i != std::string::npos; i = t.find('\r', i + 1))
                        ASSERT_TRUE(i + 1 < t.size() && t[i + 1] == '\n')
                            << "bare CR at " << i << ": ..." << t.substr(i > 160 ? i - 160 : 0, 170);
                }
            }
        }
    }

    std::unique_ptr<Visor> visor;
};

// Each page with its blocks shown and passed over: an empty return, a full
// one with lists beyond their slots, single returns in two communities.
TEST_F(PaginasTest, EveryPageReadsItsTemplateExactly) {
    struct Caso {
        const char* nombre;
        Familia familia;
        const char* declarante;
    } casos[] = {
        {"empty", vacia(), "1"},
        {"joint couple", parejaCompleta(2), "0"},
        {"declarant of the couple", parejaCompleta(3), "1"},
        {"community 5", individual(5, 5, false, false), "1"},
        {"community 8 with exempt income", individual(6, 8, false, true), "1"},
        {"community 14, Ceuta", individual(7, 14, true, false), "1"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        calcula(c.familia, c.declarante, true);
        todasLasPaginas();
    }
}

// The lines of the text file that hold a text.
std::vector<std::string> lineasCon(const std::string& fichero, const std::string& que) {
    std::vector<std::string> v;
    std::size_t i = 0;
    while (i < fichero.size()) {
        std::size_t fin = fichero.find("\r\n", i);
        if (fin == std::string::npos) fin = fichero.size();
        const std::string l = fichero.substr(i, fin - i);
        if (l.find(que) != std::string::npos) v.push_back(l);
        i = fin + 2;
    }
    return v;
}

std::string latin1(std::string_view utf8) { return F_ALFAMIN(cp(utf8)); }

TEST_F(PaginasTest, WorkedCasesOfTheJointReturn) {
    calcula(parejaCompleta(2), "0", false);
    const std::string t = imprime("+", "00");
    // Page "3 ": the five work incomes' legal defence capped at 500.00, and
    // the dividends less their exempt part (at most 1500.00).
    auto defensa = lineasCon(t, latin1("  Defensa jurídica"));
    ASSERT_EQ(defensa.size(), 1u);
    EXPECT_EQ(defensa[0].substr(67), "     500.00");
    auto dividendos = lineasCon(t, "Dividendos y participaciones");
    ASSERT_EQ(dividendos.size(), 1u);
    EXPECT_EQ(dividendos[0].substr(51, 11), "   2,000.00");
    EXPECT_EQ(dividendos[0].substr(67), "     500.00");
    // Page "4 ": four let properties and one at the holders' disposal make
    // two sheets; the second numbers its disposal lines 4, 5 and 6.
    const std::string p4 = imprime("+", "4 ");
    const auto hoja2 = p4.find("PAGINA 4 /2");
    ASSERT_NE(hoja2, std::string::npos);
    const std::string s2 = p4.substr(hoja2);
    EXPECT_NE(s2.find("\r\n   004  DECLAR"), std::string::npos);
    EXPECT_NE(s2.find("\r\n   004\r\n   005\r\n   006\r\n"), std::string::npos);
    // Page "6 ": the "314.1" activity takes the modules of the "314." row.
    auto modulo = lineasCon(t, "PERS.ASALARIAD");
    ASSERT_FALSE(modulo.empty());
    EXPECT_EQ(modulo[0].substr(10, 14), "PERS.ASALARIAD");
}

TEST_F(PaginasTest, CommunityPageOfCommunity5) {
    calcula(individual(5, 5, false, false), "1", false);
    ASSERT_TRUE(paginaConDatos(visor->calculo, "20"));
    const std::string t = imprime("+", "20");
    const auto sumas = lineasCon(t, "SUMA [568]");
    ASSERT_EQ(sumas.size(), 1u);
    EXPECT_EQ(sumas[0].substr(56, 10), "SUMA [568]");
    // Field 16 at column 67, field 17 at column 50, then a blank row and
    // the sum.
    const auto f16 = lineasCon(t, "mica 16"), f17 = lineasCon(t, "mica 17");
    ASSERT_EQ(f16.size(), 1u);
    ASSERT_EQ(f17.size(), 1u);
    EXPECT_EQ(f16[0].substr(67), "      26.00");
    EXPECT_EQ(f17[0].substr(50), "      27.00");
    EXPECT_NE(t.find(f17[0] + "\r\n\r\n" + std::string(56, ' ') + "SUMA [568]"), std::string::npos);
}

TEST_F(PaginasTest, SummaryWithExemptIncomeLeavesTheScaleGroupsOut) {
    calcula(individual(6, 8, false, true), "1", false);
    ASSERT_GT(visor->calculo.A_LIQUI[LQ_RENTAS_EXENTAS].sign(), 0);
    const std::string t = imprime("+", "L ");
    EXPECT_TRUE(lineasCon(t, "Cuota escala estatal").empty());
    EXPECT_FALSE(lineasCon(t, "Cuota estatal de las anualidades").empty());
}

TEST_F(PaginasTest, RegionalLinesOfPage16) {
    struct Caso {
        int comunidad;
        bool ceuta;
        bool regionales;
    } casos[] = {{9, false, true}, {9, true, false}, {18, false, false}};
    int numero = 10;
    for (const Caso& c : casos) {
        calcula(individual(numero++, c.comunidad, c.ceuta, false), "1", true);
        const std::string t = imprime("+", "16");
        EXPECT_EQ(lineasCon(t, "DATOS DE LA COMUNIDAD").size(), c.regionales ? 1u : 0u) << c.comunidad << c.ceuta;
    }
}


// Page "17" writes the amount of the first account-saving element in width
// 6 with 2 decimals, a zero included (only page "6 " leaves zeros out):
// the spouse's own return and the couple's joint return alike.
TEST_F(PaginasTest, AccountAmountOfPage17ShowsZero) {
    struct Caso {
        const char* importe;
        const char* declarante;
        const char* visto;
    } casos[] = {{"0", "2", "  0.00"}, {"0", "0", "  0.00"}, {"12.5", "2", " 12.50"}};
    int numero = 50;
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.importe) + " in return " + c.declarante);
        Familia f(numero++, 9);
        f.menudecla = "012";
        f.fam().set("ELEDECLAR", c.declarante[0] == '0' ? "C" : "I").set("DECLANOM", "GARCIA LOPEZ JUAN");
        f.miembro(1).set("DECLANOM", "GARCIA LOPEZ JUAN");
        f.miembro(2).set("DECLANOM", "RUIZ PEREZ ANA");
        f.elem(1, "A ", {{4, "25000"}, {2, "3000"}, {10, "1500"}});
        f.elem(2, "A ", {{4, "20000"}, {2, "2000"}, {10, "1000"}});
        f.elem(2, "OD", {{2, "1000"}, {29, c.importe}}, texto({{13, "01-06-10"}, {31, "CUENTA VIVIENDA"}}));
        calcula(f, c.declarante, true);
        const auto linea = lineasCon(imprime("+", "17"), "Importe:");
        ASSERT_EQ(linea.size(), 1u);
        EXPECT_EQ(linea[0], std::string(" Importe: ") + c.visto + "  Cta.: CUENTA VIVIENDA");
    }
}

// The blocks whose passing over or whose values were out of step: the C2
// block keeps its wording without C1, the E3 sum is written once (cell
// 120 when the calculation has it), and the 10 % works deduction shows
// its own base.
TEST_F(PaginasTest, BlocksThatKeepInStep) {
    Familia f(20, 9);
    f.fam().set("ELEDECLAR", "I").set("DECLANOM", "SOLA MARTIN EVA").setDate("DECLANAC", 1975, 1, 1);
    f.miembro(1).setDate("DECLANAC", 1975, 1, 1).set("DECLANOM", "SOLA MARTIN EVA");
    f.elem(1, "A ", {{4, "25000"}, {2, "3000"}, {10, "1500"}});
    f.elem(1, "C2", {{1, "500"}, {8, "95"}});
    f.elem(1, "E3", {{1, "100"}, {3, "400"}}, texto({{1, "FONDO"}}));
    f.elem(1, "OD", {{7, "1500"}, {30, "7"}}, texto({{13, "01-06-13"}, {21, "12345678"}}));
    calcula(f, "1", true);
    const std::string t = imprime("+", "00");

    const auto c2 = lineasCon(t, "Propiedad intelectual o industrial");
    ASSERT_EQ(c2.size(), 1u);
    EXPECT_EQ(c2[0].substr(51, 11), "     500.00");
    EXPECT_EQ(c2[0].substr(67), "      95.00");

    const auto e3 = lineasCon(t, "Renta imputada");
    ASSERT_FALSE(e3.empty());
    const Num c120 = visor->calculo.A_LIQUI[LQ_IMPUT_E3];
    EXPECT_EQ(e3.back().substr(67), importeVisu(c120.isZero() ? Num(400) : c120));

    ASSERT_FALSE(visor->calculo.A_LIQUI[LQ_DED_OBRAS_10].isZero());
    EXPECT_EQ(visor->calculo.A_LIQUI[LQ_DED_OBRAS_10], Num(150));
    const auto obras = lineasCon(t, "Obras desde 2011");
    ASSERT_EQ(obras.size(), 1u);
    EXPECT_EQ(obras[0].substr(49, 11), "   1,500.00");
    EXPECT_EQ(obras[0].substr(66), "     150.00");
}

// Page "1 " takes a dwelling's cadastral reference where its stored wealth
// class keeps it (class D is stored as "C3").
TEST_F(PaginasTest, DwellingReferenceByItsClass) {
    struct Caso {
        const char* clase;
        int posicion;
    } casos[] = {{"  ", 3}, {"A ", 3}, {"B ", 2}, {"K ", 2}, {"C2", 35}, {"C3", 35}};
    int numero = 30;
    for (const Caso& c : casos) {
        Familia f(numero++, 9);
        f.fam().set("ELEDECLAR", "I").set("DECLANOM", "SOLA MARTIN EVA");
        f.miembro(1).set("DECLANOM", "SOLA MARTIN EVA");
        std::string t(70, '.');
        t.replace(static_cast<std::size_t>(c.posicion - 1), 20, "9872023VH5797S0001WX");
        f.elem(1, "B ", {{4, "100"}, {5, "8"}, {6, "1"}}, t).clave = c.clase;
        calcula(f, "1", false);
        const auto vivienda = lineasCon(imprime("+", "1 "), "Vivienda 1");
        ASSERT_EQ(vivienda.size(), 1u);
        ASSERT_GE(vivienda[0].size(), 59u) << c.clase << vivienda[0];
        EXPECT_EQ(vivienda[0].substr(59), "9872023VH5797S0001WX") << c.clase;
    }
}

// The ordinal signs of an address ("1º", "2ª") keep their Latin-1 bytes in
// the text file.
TEST_F(PaginasTest, OrdinalsOfTheAddressInTheTextFile) {
    Familia f(45, 9);
    f.fam().set("ELEDECLAR", "I").set("DECLANOM", "SOLA MARTIN EVA").set("CODIGVIA", "CL").set("NOMBRVIA", "MAYOR")
        .set("NUMERVIA", "25").set("PISOVIA", cp("1º")).set("PUERTVIA", cp("2ª"));
    f.miembro(1).set("DECLANOM", "SOLA MARTIN EVA");
    calcula(f, "1", false);
    const auto linea = lineasCon(imprime("+", "1 "), "MAYOR");
    ASSERT_EQ(linea.size(), 1u);
    EXPECT_NE(linea[0].find(" 1\xBA 2\xAA"), std::string::npos) << linea[0];
}

// Page "1 " of a declarant's own return shows the tax period of the cover
// data, which the family record keeps: a member record written by the
// cover screens has none, and one carried over from last year keeps the
// whole year after the period was shortened on the cover.
TEST_F(PaginasTest, PeriodOfADeclarantsReturnIsTheFamilys) {
    struct Caso {
        const char* nombre;
        bool miembroConAnoEntero;
    } casos[] = {{"member record without period", false}, {"member record with the whole year", true}};
    int numero = 40;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        Familia f(numero++, 9);
        f.fam().set("ELEDECLAR", "I").set("DECLANOM", "SOLA MARTIN EVA").setDate("PERIODO", 2014, 6, 30).setNum("DIAS", 181);
        f.miembro(1).set("DECLANOM", "SOLA MARTIN EVA");
        if (c.miembroConAnoEntero) f.miembro(1).setDate("PERIODO", 2014, 12, 31).setNum("DIAS", 365);
        calcula(f, "1", false);
        const auto linea = lineasCon(imprime("+", "1 "), latin1("Período desde:"));
        ASSERT_EQ(linea.size(), 1u);
        ASSERT_GE(linea[0].size(), 75u) << linea[0];
        EXPECT_EQ(linea[0].substr(55, 8), "01-01-14") << linea[0];
        EXPECT_EQ(linea[0].substr(67, 8), "30-06-14") << linea[0];
    }
}

// The text file of every page and of the summary of three families that
// fill every page; their key values are checked above and by hand.
TEST_F(PaginasTest, GoldenTextFiles) {
    struct Caso {
        const char* nombre;
        Familia familia;
        const char* declarante;
    } casos[] = {
        {"pareja", parejaCompleta(2), "0"},
        {"comunidad5", individual(5, 5, false, false), "1"},
        {"comunidad8", individual(6, 8, false, true), "1"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        calcula(c.familia, c.declarante, false);
        EXPECT_TRUE(qdxtest::matchesGolden(imprime("+", "00"), qdxtest::goldenPath(std::string(c.nombre) + "_00.txt")));
        EXPECT_TRUE(qdxtest::matchesGolden(imprime("+", "L "), qdxtest::goldenPath(std::string(c.nombre) + "_L.txt")));
    }
}

}  // namespace
