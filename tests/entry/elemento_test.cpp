// The element framework on a small screen of its own (one text field on the
// key sub-field, one amount) and on the painters of RENTEXTO screens:
// deletion, dropped new elements, Esc, display mode, totals after each
// outcome, the family's wealth status, and linked wealth-class texts.
#include "entry/elemento.h"

#include "framework_fixture.h"
#include "kit/fields.h"
#include "registros/clases.h"

namespace {

using namespace qdx;
using namespace qdx::test;

// A section screen reduced to what the framework needs: the key text
// sub-field (first field, F_ELIMINA) and amount 1.
PantallaSeccion pantallaPrueba(const char* apartado, int n) {
    PantallaSeccion p;
    p.apartado = apartado;
    p.importes = n;
    p.filaNumero = 5;
    p.colNumero = 2;
    p.grupos = {[](Qdx& q, ContextoElemento& e) {
        const std::size_t k = static_cast<std::size_t>(e.disposicion->clave - 1);
        F_GET(q, 8, 3, e.A_TEXTOELE[k], "", {}, [&e](Qdx& qq) { return F_ELIMINA(qq, e); });
        F_GET(q, 10, 20, e.A_ELEMENTO[0], "9999,999.99");
    }};
    return p;
}

class ElementoTest : public MarcoTest {
protected:
    void SetUp() override {
        MarcoTest::SetUp();
        pantalla("A ");
    }
    void estadoPatrimonio(const char* estado) {
        lista().go(q().familia.MREGISLIS);
        ASSERT_TRUE(lista().bloqueoRegistro());
        lista().replace("PATIMPRES", estado);
        lista().unlock();
    }
    const PantallaSeccion p = pantallaPrueba("A ", 18);
};

// Keys that blank the first field of an existing element shown in display
// mode: "+" revises, Del empties the field, Enter leaves it.
std::vector<int> vaciaPrimero() { return teclas({"+"}) + repite(key::Del, 30) + teclas({E}); }

TEST_F(ElementoTest, NewElementWithBlankFirstTextIsNeverWritten) {
    struct Caso {
        const char* respuesta;
    } casos[] = {{" "}, {"-"}};
    for (const Caso& c : casos) {
        resumen(p);
        // The blank first field empties the element, which is shown once,
        // then "¿ CORRECTO ?" is asked.
        pasa(p, 0, teclas({E, c.respuesta}));
        EXPECT_EQ(registrosVivos(), 0) << c.respuesta;
        EXPECT_EQ(e.MGUARDA, "-");
        EXPECT_EQ(e.A_SUM[0], Num(0));
        EXPECT_EQ(estadoFamilia("PATIMPRES"), "0 ");
    }
}

TEST_F(ElementoTest, DeletingTheGroupsFirstElementSubtractsItAndMovesTheFirstRecord) {
    estadoPatrimonio("- ");
    const std::uint32_t primero = elemento(3, "PRIMERO", {{1, Num(100)}});
    const std::uint32_t segundo = elemento(5, "SEGUNDO", {{1, Num(40)}});
    resumen(p);
    ASSERT_EQ(e.MREGIS, primero);
    EXPECT_EQ(e.A_SUM[0], Num(140));
    pasa(p, primero, vaciaPrimero() + teclas({E}));
    EXPECT_TRUE(borrado(primero));
    EXPECT_EQ(texto(primero), std::string(70, ' ')) << "the emptied fields are written before the mark";
    EXPECT_EQ(e.MREGIS, segundo);
    EXPECT_EQ(e.A_SUM[0], Num(40));
    EXPECT_EQ(e.MGUARDA, "+");
    EXPECT_EQ(estadoFamilia("PATIMPRES"), "  ");
    EXPECT_EQ(estadoFamilia("ELEDECLAR"), "S");

    // A new element takes the highest number plus one, and the last
    // deletion leaves an empty group.
    pasa(p, 0, teclas({"NUEVO", E, "7", E, E}));
    EXPECT_EQ(e.MELEMENTO, Num(6));
    EXPECT_EQ(e.A_SUM[0], Num(47));
    const std::uint32_t nuevo = e.MREGISELE;
    pasa(p, segundo, vaciaPrimero() + teclas({E}));
    pasa(p, nuevo, vaciaPrimero() + teclas({E}));
    EXPECT_EQ(e.MREGIS, 0u);
    EXPECT_EQ(e.A_SUM[0], Num(0));
    EXPECT_EQ(fila(5).substr(2, 8), " NINGUNO");
}

// A new element is appended whole, its amounts with it: one write of
// RENTA14, never the append followed by one write per amount (18 here),
// between which another station saw the record without its amounts.
TEST_F(ElementoTest, NewElementIsAppendedWholeInOneWrite) {
    resumen(p);
    const std::uint64_t antes = DbfTable::writeGeneration();
    pasa(p, 0, teclas({"NUEVO", E, "7", E, E}));
    const std::uint64_t escrituras = DbfTable::writeGeneration() - antes;
    ASSERT_NE(e.MREGISELE, 0u);
    EXPECT_EQ(trimRight(texto(e.MREGISELE)), "NUEVO");
    EXPECT_EQ(valorDe(e.MREGISELE, 1), Num(7));
    // The append, and the family's wealth status in LISTA14.
    EXPECT_LE(escrituras, 2u);
}

TEST_F(ElementoTest, DiscardOrDisplayOnlyWritesNothing) {
    const std::uint32_t rec = elemento(1, "GUARDADO", {{1, Num(100)}});
    struct Caso {
        const char* nombre;
        std::vector<int> teclas;
    } casos[] = {
        {"display, blank answer", teclas({E})},
        {"display, discard", teclas({"-"})},
        {"deletion discarded", vaciaPrimero() + teclas({"-"})},
        {"Esc while editing", teclas({"+", "CAMBIO", E, "999", key::Esc})},
    };
    for (const Caso& c : casos) {
        resumen(p);
        pasa(p, rec, c.teclas);
        EXPECT_FALSE(borrado(rec)) << c.nombre;
        EXPECT_EQ(trimRight(texto(rec)), "GUARDADO") << c.nombre;
        EXPECT_EQ(valorDe(rec, 1), Num(100)) << c.nombre;
        EXPECT_EQ(e.A_SUM[0], Num(100)) << c.nombre;
        EXPECT_EQ(e.MGUARDA, "-") << c.nombre;
        EXPECT_EQ(estadoFamilia("PATIMPRES"), "0 ") << c.nombre;
    }
}

TEST_F(ElementoTest, RevisedFromDisplayUpdatesTotalsByTheDifference) {
    const std::uint32_t rec = elemento(1, "UNO", {{1, Num(100)}});
    elemento(2, "DOS", {{1, Num(10)}});
    resumen(p);
    pasa(p, rec, teclas({"+", E, "250", E, E}));
    EXPECT_EQ(valorDe(rec, 1), Num(250));
    EXPECT_EQ(e.A_SUM[0], Num(260));
}

TEST_F(ElementoTest, WealthStatusAfterASave) {
    const ClasePatrimonio& clase = clasesPatrimonio()[0];
    struct Caso {
        const char* antes;
        bool conClase;
        const char* despues;
    } casos[] = {
        {"0 ", false, "0 "},
        {"0 ", true, "  "},
        {"- ", false, "  "},
        {"+A", false, "  "},
    };
    for (const Caso& c : casos) {
        estadoPatrimonio(c.antes);
        const Disposicion& d = *disposicionClase(clase.clave);
        std::vector<std::string> partes(d.subcampos.size(), "X");
        const std::string t = c.conClase ? uneTexto(d, partes) : std::string("ELEMENTO");
        const std::uint32_t rec = elemento(1, t, {}, "A ", c.conClase ? std::string(clase.clave).c_str() : "  ");
        resumen(p);
        pasa(p, rec, teclas({"+", E, E, E}));
        EXPECT_EQ(estadoFamilia("PATIMPRES"), c.despues) << c.antes << " " << c.conClase;
        renta().go(rec);
        EXPECT_EQ(renta().getC("CLAVE"), c.conClase ? std::string(clase.clave) : "  ");
    }
}

// A class whose layout leaves position 1 to a sub-field that may be blank.
const ClasePatrimonio* claseDeDisposicion(std::string_view nombre) {
    for (const ClasePatrimonio& c : clasesPatrimonio())
        if (c.disposicion == nombre) return &c;
    return nullptr;
}

TEST_F(ElementoTest, LinkedWealthTextKeepsItsClassLayout) {
    const ClasePatrimonio* clase = claseDeDisposicion("C1");
    ASSERT_NE(clase, nullptr);
    const Disposicion& d = *disposicionClase(clase->clave);
    ASSERT_EQ(d.clave, 2);
    // Positions 1-27 blank, the key sub-field at 28: a section's rules would
    // left-trim it and take the blank position 1 for a deletion.
    const std::string t = uneTexto(d, {" ", "ABC123", "ENTIDAD", " "});
    e.MAPARTADO = "C1";
    e.MAMBITO = claveGrupo(kFamilia, 1, "C1");
    const PantallaSeccion c1 = pantallaPrueba("C1", 25);
    const std::uint32_t rec = elemento(1, t, {{1, Num(80)}}, "C1", std::string(clase->clave).c_str());
    resumen(c1);
    pasa(c1, rec, teclas({"+", E, "90", E, E}));
    EXPECT_FALSE(borrado(rec));
    EXPECT_EQ(texto(rec), t);
    EXPECT_EQ(valorDe(rec, 1), Num(90));
    EXPECT_EQ(e.A_SUM[0], Num(90));

    // Blanking the class's key sub-field deletes the item.
    pasa(c1, rec, vaciaPrimero() + teclas({E}));
    EXPECT_TRUE(borrado(rec));
    EXPECT_EQ(e.A_SUM[0], Num(0));
}

TEST_F(ElementoTest, CommunityLinesAndTheRowsTheyClear) {
    struct Caso {
        int comunidad;
        const char* declarante;
        int ultimaEscrita;  // last row written; 0 none
        int limpiasHasta;   // rows after it cleared up to here
    } casos[] = {
        {14, "1", 0, 17},
        {4, "1", 13, 17},
        {10, "1", 16, 21},
        {17, "1", 21, 21},
        {4, "2", 21, 21},  // the spouse's community (17 here) decides
    };
    for (const Caso& c : casos) {
        q().familia.MCOMUNIDAD = c.comunidad;
        q().familia.MCONYUCOM = 17;
        e.MDECLAR = c.declarante;
        for (int r = 6; r <= 21; ++r) q().con.screen.write(r, 0, std::string(80, 'X'));
        F_PANTACOM(q(), e);
        if (c.ultimaEscrita) {
            EXPECT_NE(fila(6).find("DEDUCCIONES AUTONOMICAS"), std::string::npos) << c.comunidad;
            EXPECT_EQ(fila(6).substr(46, 33), std::string(33, 'X')) << "only 45 characters of the heading";
            EXPECT_NE(fila(c.ultimaEscrita).substr(1, 78), std::string(78, ' ')) << c.comunidad;
        } else {
            EXPECT_EQ(fila(6), std::string(80, 'X'));
        }
        const int desde = std::max(c.ultimaEscrita, 6) + 1;
        for (int r = desde; r <= c.limpiasHasta; ++r)
            EXPECT_EQ(fila(r).substr(1, 78), std::string(78, ' ')) << c.comunidad << " row " << r;
        EXPECT_EQ(e.MPANTAENTR.top, 2);
    }
}

// The work-income screen: title centred on row 3, labels on rows 5-21,
// every field of the screen on blank cells.  (That its block holds the
// lines the screen reads is checked with every other block, in the kit's
// register of screen texts.)
TEST_F(ElementoTest, WorkIncomeScreenLeavesEveryFieldOnBlankCells) {
    F_PANTA(q(), "A ");
    EXPECT_NE(fila(3).find(" RENDIMIENTOS DEL TRABAJO "), std::string::npos);
    struct Campo {
        int fila, col, ancho;
    } campos[] = {{8, 3, 30}, {8, 36, 1}, {8, 42, 1}, {8, 47, 1}, {8, 51, 11}, {8, 67, 11}, {10, 6, 20},
                  {10, 27, 11}, {10, 39, 11}, {10, 51, 11}, {10, 67, 11}, {11, 67, 11}, {12, 67, 11},
                  {13, 67, 11}, {14, 30, 11}, {14, 55, 2}, {14, 67, 11}, {15, 67, 11}, {16, 55, 11},
                  {17, 55, 11}, {18, 55, 11}, {19, 55, 11}, {20, 67, 11}, {21, 67, 11}, {5, 12, 16}};
    for (const Campo& c : campos)
        EXPECT_EQ(fila(c.fila).substr(static_cast<size_t>(c.col), static_cast<size_t>(c.ancho)),
                  std::string(static_cast<size_t>(c.ancho), ' '))
            << "row " << c.fila << " col " << c.col;
}

}  // namespace

namespace {

using namespace qdx;
using namespace qdx::test;

// A screen whose recalculation fills a computed cell even on an emptied
// element: the totals must follow what was written, not the working cells.
TEST_F(ElementoTest, TotalsFollowTheSaveNotTheWorkingCells) {
    PantallaSeccion conCalculo = pantallaPrueba("A ", 18);
    conCalculo.recalcula = [](Qdx&, ContextoElemento& e) { e.A_ELEMENTO[1] = 5; };
    const std::uint32_t rec = elemento(1, "CON CALCULO", {{1, Num(100)}, {2, Num(30)}});
    resumen(conCalculo);
    ASSERT_EQ(e.A_SUM[1], Num(30));

    // A new element emptied and dropped adds nothing.
    pasa(conCalculo, 0, teclas({key::Enter, key::Enter}));
    EXPECT_EQ(registrosVivos(), 1);
    EXPECT_EQ(e.A_SUM[0], Num(100));
    EXPECT_EQ(e.A_SUM[1], Num(30));

    // A deletion takes out exactly what the element held.
    pasa(conCalculo, rec, vaciaPrimero() + teclas({key::Enter}));
    EXPECT_TRUE(borrado(rec));
    EXPECT_EQ(e.A_SUM[0], Num(0));
    EXPECT_EQ(e.A_SUM[1], Num(0));
}

}  // namespace

namespace {

using namespace qdx;
using namespace qdx::test;

TEST_F(ElementoTest, NewLinkedWealthItemWithBlankFirstPositionIsWritten) {
    const ClasePatrimonio* clase = claseDeDisposicion("C1");
    ASSERT_NE(clase, nullptr);
    const Disposicion& d = *disposicionClase(clase->clave);
    const std::string t = uneTexto(d, {" ", "XYZ789", "BANCO", " "});
    e.MAPARTADO = "C1";
    e.MAMBITO = claveGrupo(kFamilia, 1, "C1");
    PantallaSeccion c1 = pantallaPrueba("C1", 25);
    // The element arrives linked to a wealth item, as the wealth link does.
    c1.nuevo = [&](Qdx&, ContextoElemento& el) {
        el.MCLAVE = F_DEVUPA(clase->clave);
        el.MTEXTO = t;
    };
    resumen(c1);
    pasa(c1, 0, teclas({key::Enter, "15", key::Enter, key::Enter}));
    ASSERT_NE(e.MREGIS, 0u);
    EXPECT_EQ(texto(e.MREGIS), t);
    renta().go(e.MREGIS);
    EXPECT_EQ(renta().getC("CLAVE"), std::string(clase->clave));
    EXPECT_EQ(e.A_SUM[0], Num(15));
    EXPECT_EQ(estadoFamilia("PATIMPRES"), "  ");
}

}  // namespace

namespace {

using namespace qdx;
using namespace qdx::test;

// Numbers end at 998 (999 is the code of '+' at the element prompt): a
// full group says so and writes nothing.
TEST_F(ElementoTest, GroupAtTheLastNumberTakesNoNewElement) {
    elemento(998, "ULTIMO", {{1, Num(1)}});
    resumen(p);
    pasa(p, 0, teclas({"OTRO", key::Enter, "5", key::Enter, key::Enter, key::Enter}));
    EXPECT_EQ(registrosVivos(), 1);
    EXPECT_EQ(e.A_SUM[0], Num(1));
    EXPECT_EQ(e.MGUARDA, "-");
    EXPECT_EQ(e.MELEMENTO, Num(0));
}

}  // namespace
