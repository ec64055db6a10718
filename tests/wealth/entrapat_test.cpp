// The wealth entry: the grid of a class loaded, edited and saved back, the
// class menu's marks and the declaration data.  Screen behaviour is driven
// by the scenario files tests/wealth/scenarios/*.scn over the fixtures
// below; what saving does to RENTA14 is checked record by record.
#include "wealth/entrapat.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "registros/renta14.h"
#include "registros/texto.h"
#include "families/lista14.h"
#include "kit/areas.h"
#include "platform/console.h"
#include "platform/cp850.h"
#include "platform/headless.h"
#include "support/scenario.h"
#include "platform/text.h"
#include "support/sesion.h"

namespace {

using namespace qdx;
using qdxtest::Sesion;

// A RENTA14 record of family 1 (a free wealth item unless a section is
// given).  Answers its record number.
std::uint32_t altaBien(WorkArea& r, int decl, std::string_view clave, std::string_view texto, const char* valor,
                   std::string_view apartado = "  ", int elemento = 0, const char* anterior = "0") {
    EXPECT_TRUE(r.appendBlank());
    const std::uint32_t n = r.numeroRegistro();
    r.replace({{"RENTANUM", 1},
               {"DECLANUM", decl},
               {"APARTADO", apartado},
               {"ELEMENTO", elemento},
               {"CLAVE", clave},
               {"TEXTO", padRight(texto, kLargoTexto)},
               {"VALOR", *Num::parse(valor)},
               {"VALORANT", *Num::parse(anterior)}});
    r.unlock();
    return n;
}

// The fixtures the scenarios name ("pat-NAME"), written into family 1
// (a couple, declarants 0, 1 and 2).
void fixture(const std::string& nombre) {
    WorkAreas db;
    abreTablas(db);
    WorkArea& r = db.area(kAreaRenta14);
    if (nombre == "veinticinco") {
        for (int i = 1; i <= 25; ++i)
            altaBien(r, 1, "O ", "ITEM " + std::string(i < 10 ? "0" : "") + std::to_string(i), "100");
    } else if (nombre == "mixta") {
        // A free home, a home tied to a real-estate element, an item whose
        // ownership letter is blank, and a record with an empty text.
        altaBien(r, 1, "A ", "PH11111111111111111111CALLE MAYOR 1", "1000", "  ", 0, "900");
        altaBien(r, 1, "A ", "PV22222222222222222222CALLE MENOR 2", "2000", "B ", 3);
        altaBien(r, 1, "A ", " L33333333333333333333PLAZA 3", "500");
        altaBien(r, 1, "A ", "", "7");
    } else if (nombre == "grande") {
        altaBien(r, 1, "O ", "FINCA", "6000000");
        altaBien(r, 1, "O ", "COLECCION", "6000000");
    } else if (nombre == "renta") {
        // Income-tax figures of declarant 1 and of the family.
        WorkArea& l = db.area(kAreaLista);
        l.goTop();
        l.bloqueoRegistro();
        l.replace({{"PATGENER", *Num::parse("90000")}, {"PATCUOTR", *Num::parse("20000")}});
        l.unlock();
    }
    db.closeAll();
}

std::string sinBlancosFinales(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// RENTA14's records of family 1 on rows 5 to 20, after the program: record
// number, class, text trimmed, value, and "*" for a deleted one.
void muestraTabla(Console& c) {
    WorkAreas db;
    abreTablas(db);
    WorkArea& r = db.area(kAreaRenta14);
    c.screen.clear(5, 1, 21, 78);
    int fila = 5;
    for (std::uint32_t n = 1; n <= r.recCount() && fila <= 21; ++n) {
        r.go(n);
        const std::string linea = std::to_string(n) + (r.marcaBorrado() ? "*" : "") + "[" + r.getC("CLAVE") + "|" +
                                  sinBlancosFinales(r.getC("TEXTO")) + "|" + trim(r.getN("VALOR").str(14, 2)) + "]";
        c.screen.write(fila++, 1, linea);
    }
    WorkArea& l = db.area(kAreaLista);
    l.goTop();
    c.screen.write(21, 1, "patimpres=[" + l.getC("PATIMPRES") + "]");
}

std::string leeFichero(const std::string& nombre) {
    std::ifstream f(nombre, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

TEST(EntrapatEscenarios, EveryScenarioFile) {
    const auto files = scenarioFiles(std::filesystem::path(QDX_TEST_DIR) / "scenarios");
    ASSERT_FALSE(files.empty());
    for (const auto& p : files) {
        SCOPED_TRACE(p.filename().string());
        qdxtest::CarpetaConFamilia carpeta("entrapat_" + p.stem().string());
        Scenario sc = Scenario::load(p.string());
        ASSERT_TRUE(sc.form.starts_with("pat-")) << sc.form;
        fixture(sc.form.substr(4));
        const std::string antes = leeFichero("RENTA14.DBF");
        ScenarioResult r = runScenario(sc, [](Console& c) {
            {
                Sesion s(c, qdxtest::kFamiliaPrueba);
                ENTRAPAT(s.q);
                EXPECT_EQ(s.q.db.current, kAreaLista);
                EXPECT_EQ(s.q.db.area(kAreaRenta14).orden(), kOrdenSeccion);
            }
            muestraTabla(c);
        });
        EXPECT_TRUE(r.ok()) << r.report();
        // A scenario named "...-esc" leaves RENTA14 as it found it.
        if (p.stem().string().ends_with("-esc")) {
            EXPECT_EQ(leeFichero("RENTA14.DBF"), antes);
        }
    }
}

// ---- Loading and saving without the screen ---------------------------------------

struct Grid : ::testing::Test {
    qdxtest::CarpetaConFamilia carpeta{"grid"};
    HeadlessFrontend fe;
    Console con{fe};
    std::unique_ptr<Sesion> s;

    void abre() { s = std::make_unique<Sesion>(con, qdxtest::kFamiliaPrueba); }
    EntradaPatrimonio carga(std::string_view clave, char decl = '1') {
        EntradaPatrimonio op;
        op.MCLAVE = std::string(clave);
        op.MDECLAR = std::string(1, decl);
        F_BUSCAPAT(s->q, op);
        return op;
    }
    WorkArea& renta() { return s->q.db.area(kAreaRenta14); }
};

// The fault: an item whose key is blank is loaded and shown like any other,
// and saving an unchanged grid writes nothing; the record of 70 blanks is
// not loaded.
TEST_F(Grid, LoadedRowsKeepWhatTheyHoldAndAnUnchangedSaveWritesNothing) {
    fixture("mixta");
    abre();
    EntradaPatrimonio op = carga("A ");
    ASSERT_EQ(op.rejilla.M_LEN(), 3);
    EXPECT_TRUE(op.rejilla.filas[2].cargada);
    EXPECT_EQ(op.rejilla.filas[2].textos[0], " ");
    EXPECT_EQ(op.rejilla.MTOTAL, *Num::parse("3500"));
    EXPECT_EQ(op.rejilla.filas[0].anterior, *Num::parse("900"));
    s->q.db.closeAll();
    const std::string antes = leeFichero("RENTA14.DBF");
    abreTablas(s->q.db);
    F_TRASPASA(s->q, op);
    s->q.db.closeAll();
    EXPECT_EQ(leeFichero("RENTA14.DBF"), antes);
}

// Blanking a free row deletes its record; blanking a tied row keeps record,
// text, value and section with CLAVE "  "; a new empty row stores nothing;
// a new row is a free item of the class.
TEST_F(Grid, BlankedRowsAndNewRows) {
    fixture("mixta");
    abre();
    EntradaPatrimonio op = carga("A ");
    Rejilla& g = op.rejilla;
    anulaFila(g, 1);
    anulaFila(g, 2);
    anadeFila(g);
    anadeFila(g);
    g.filas[4].textos[0] = "N";
    g.filas[4].textos[1] = "O";
    g.filas[4].textos[2] = padRight("REF9", 20);
    g.filas[4].valor = *Num::parse("123.45");
    F_TRASPASA(s->q, op);

    WorkArea& r = renta();
    r.go(1);
    EXPECT_TRUE(r.marcaBorrado());
    r.go(2);
    EXPECT_FALSE(r.marcaBorrado());
    EXPECT_EQ(r.getC("CLAVE"), "  ");
    EXPECT_EQ(trim(r.getC("TEXTO")), "PV22222222222222222222CALLE MENOR 2");
    EXPECT_EQ(r.getN("VALOR"), *Num::parse("2000"));
    EXPECT_EQ(r.getC("APARTADO"), "B ");
    EXPECT_EQ(r.recCount(), 5u);
    r.go(5);
    EXPECT_EQ(r.getC("CLAVE"), "A ");
    EXPECT_EQ(r.getN("DECLANUM"), Num(1));
    EXPECT_EQ(r.getC("APARTADO"), "  ");
    EXPECT_EQ(r.getN("ELEMENTO"), Num(0));
    EXPECT_EQ(r.getC("TEXTO"), padRight("NOREF9", kLargoTexto));
    EXPECT_EQ(r.getN("VALOR"), *Num::parse("123.45"));
    EXPECT_EQ(r.getN("VALORANT"), Num(0));
}

// Amounts of classes H and K are stored as whole numbers, right-aligned
// in 10 characters (10 blanks for 0); class A keeps positions 61-70 and
// stores position 60 blank.
TEST_F(Grid, AmountsInTheTextAndCarriedTails) {
    abre();
    WorkArea& r = renta();
    const std::uint32_t a = altaBien(r, 1, "A ", std::string("PH") + std::string(20, 'R') + std::string(37, 'S') + "X" +
                                                 "B12345678Z", "10");
    struct Caso {
        const char* clave;
        int campo;
        const char* importe;
        int desde;
        const char* esperado;
    } casos[] = {{"H ", 2, "1234.56", 42, "      1235"}, {"K ", 3, "1234.49", 47, "      1234"},
                 {"H ", 2, "0", 42, "          "}};
    std::uint32_t esperados = r.recCount();
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.clave);
        EntradaPatrimonio op = carga(c.clave);
        ASSERT_EQ(op.rejilla.M_LEN(), 1);
        FilaRejilla& f = op.rejilla.filas[0];
        f.textos[0] = c.clave[0] == 'H' ? padRight("RENTA VITALICIA", 40) : "U";
        if (c.clave[0] == 'H') f.textos[1] = "V";
        f.numeros[static_cast<std::size_t>(c.campo)] = *Num::parse(c.importe);
        F_TRASPASA(s->q, op);
        ASSERT_EQ(r.recCount(), ++esperados);
        r.go(esperados);
        EXPECT_EQ(substr1(r.getC("TEXTO"), c.desde, 10), c.esperado);
        ASSERT_TRUE(r.bloqueoRegistro());
        r.del();  // out of the next case's class
        r.unlock();
    }
    EntradaPatrimonio op = carga("A ");
    op.rejilla.filas[0].textos[3] = padRight("OTRA CALLE", 37);
    F_TRASPASA(s->q, op);
    r.go(a);
    EXPECT_EQ(substr1(r.getC("TEXTO"), 60, 11), " B12345678Z");
    EXPECT_EQ(substr1(r.getC("TEXTO"), 23, 10), "OTRA CALLE");
}

// The marks of the class menu: a class with items, and "DC" for any of
// cells 1 to 21 but not for Q, DE or H1 alone.
TEST_F(Grid, MarksOfTheClassMenu) {
    struct Caso {
        const char* clave;
        int fila, columna;
        bool dc;
    } casos[] = {{"A ", 8, 1, true}, {"D ", 13, 1, true}, {"N ", 17, 38, true},
                 {"O ", 18, 38, false}, {"DE", 19, 38, false}, {"F6", 8, 38, false}};
    abre();
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.clave);
        WorkArea& r = renta();
        const std::uint32_t n = altaBien(r, 1, c.clave, "X", "5");
        con.screen.clearAll();
        F_MOSTRAPA(s->q);
        EXPECT_EQ(con.screen.line(c.fila).substr(static_cast<std::size_t>(c.columna), 2), "->");
        EXPECT_EQ(con.screen.line(20).substr(38, 2), c.dc ? "->" : "  ");
        int marcas = 0;
        for (int fila = 0; fila < 25; ++fila) marcas += con.screen.line(fila).find("->") != std::string::npos;
        EXPECT_EQ(marcas, c.dc ? 2 : 1);
        r.go(n);
        ASSERT_TRUE(r.bloqueoRegistro());
        r.del();
        r.unlock();
    }
}

// ---- The declaration data ---------------------------------------------------------

// The income-tax figures are the declarant's own (individual return) or
// the family's (joint return) and cannot be changed; with no income data
// they are typed and stored; a negative amount is refused.  The other
// figures are stored in every case.
TEST(DatosDeclaracion, WhatIsShownEditedAndStored) {
    struct Caso {
        const char* ele;
        const char* pantalla;  // expectations and keys after "+" (revise)
        const char *patgener, *patcuotr;
    } casos[] = {
        {"I", R"(expect 5 65 "INDIVIDUAL"
expect 8 65 "    30,000.00"
expect 9 65 "    20,000.00"
keys +
expect-cursor 10 65
keys 100<PgDn>)",
         "30000.00", "20000.00"},
        {"C", R"(expect 5 65 "CONJUNTA"
expect 8 65 "    90,000.00"
expect 9 65 "     9,000.00"
keys +
expect-cursor 10 65
keys 100<PgDn>)",
         "30000.00", "20000.00"},
        {"0", R"(expect 5 65 "SIN DATOS"
keys +
expect-cursor 8 65
keys 45000<Enter>6000<Enter>100<PgDn>)",
         "45000.00", "6000.00"},
        {" ", R"(expect 5 65 "PENDIENTE"
keys +<Enter><Enter>-100<Enter>
expect 23 4 "¡ NO SE ADMITEN VALORES NEGATIVOS ! Pulse una tecla"
keys <Space>
expect-cursor 10 65
keys <Ctrl+Y>100<PgDn>)",
         "30000.00", "20000.00"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string("ELEDECLAR ") + c.ele);
        qdxtest::CarpetaConFamilia carpeta("dc");
        {
            WorkAreas db;
            abreTablas(db);
            WorkArea& l = db.area(kAreaLista);
            l.goTop();
            ASSERT_TRUE(l.bloqueoRegistro());
            l.replace({{"ELEDECLAR", c.ele}, {"PATGENER", *Num::parse("90000")}, {"PATCUOTR", *Num::parse("9000")}});
            l.skip();
            ASSERT_TRUE(l.bloqueoRegistro());
            l.replace({{"PATGENER", *Num::parse("30000")}, {"PATCUOTR", *Num::parse("20000")}});
            l.unlock();
        }
        const std::string texto = std::string("keys DC1\n") + c.pantalla + "\nkeys <Space>--\nexpect-end\n";
        ScenarioResult r = runScenario(Scenario::parse(texto, "dc"), [](Console& con) {
            Sesion s(con, qdxtest::kFamiliaPrueba);
            ENTRAPAT(s.q);
        });
        EXPECT_TRUE(r.ok()) << r.report();
        WorkAreas db;
        abreTablas(db);
        WorkArea& l = db.area(kAreaLista);
        l.goTop();
        EXPECT_EQ(l.getC("PATIMPRES"), "  ");
        l.skip();
        EXPECT_EQ(l.getN("DECLANUM"), Num(1));
        EXPECT_EQ(l.getN("PATGENER"), *Num::parse(c.patgener));
        EXPECT_EQ(l.getN("PATCUOTR"), *Num::parse(c.patcuotr));
        EXPECT_EQ(l.getN("PATDIVIR"), Num(100));
    }
}

}  // namespace
