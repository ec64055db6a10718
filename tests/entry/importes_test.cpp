// The amount fields of a section screen as a table: which fields a group
// queues and where, what leaving a field checks and recalculates, how the
// summary shows each total, and a whole element read group by group
// through the framework with the table's groups after the screen's texts.
#include <string>
#include <utility>
#include <vector>

#include "entry/elemento.h"
#include "framework_fixture.h"
#include "kit/calculator.h"
#include "kit/fields.h"

namespace {

using namespace qdx;
using namespace qdx::test;

class ImportesTest : public MarcoTest {
protected:
    void SetUp() override {
        MarcoTest::SetUp();
        e.A_ELEMENTO.assign(6, Num(0));
        e.A_TEXTOELE = {std::string(30, ' ')};
    }

    // Amounts 1-5 of a small screen; [3] is a percentage, [4] is limited,
    // [5] is computed ([1] + [2]) and never read; [6] has no field.  The
    // recalculation notes every field it runs for.
    TablaImportes tabla() {
        return TablaImportes(
            {
                {.k = 2, .fila = 10, .col = 30},
                {.k = 1, .fila = 10, .col = 50, .ayuda = " / Ingresos"},
                {.k = 3, .fila = 12, .col = 30, .grupo = 2, .mascara = "99", .resumen = Resumen::Nada},
                {.k = 4, .fila = 12, .col = 50, .grupo = 2, .limite = Num(500), .resumen = Resumen::HastaLimite},
                {.k = 5, .fila = 14, .col = 50, .grupo = 0},
            },
            [this](Qdx& q, ContextoElemento& el, int k) {
                recalculados.push_back(k);
                el.importe(5) = el.importe(1) + el.importe(2);
                campos.muestra(q, el, 5);
                return respuestaRecalculo;
            });
    }

    std::vector<int> recalculados;
    bool respuestaRecalculo = true;
    TablaImportes campos = tabla();
};

TEST_F(ImportesTest, AGroupQueuesItsFieldsInTableOrderAndShowsThem) {
    e.importe(2) = *Num::parse("1234.5");
    e.importe(1) = 7;
    campos.colaGrupo(q(), e, 1);
    const std::vector<Entrada>& cola = q().con.entry.pending();
    ASSERT_EQ(cola.size(), 2u);
    EXPECT_EQ(cola[0].row, 10);
    EXPECT_EQ(cola[0].col, 30);
    EXPECT_EQ(cola[0].mask, kMascaraImporte);
    EXPECT_TRUE(cola[0].var == Binding(e.importe(2)));
    EXPECT_EQ(cola[1].col, 50);
    EXPECT_TRUE(cola[1].var == Binding(e.importe(1)));
    EXPECT_EQ(en(fila(10), 30, 11), "   1,234.50");
    EXPECT_EQ(en(fila(10), 50, 11), "       7.00");
    q().con.entry.clearGets();

    campos.colaGrupo(q(), e, 2);
    ASSERT_EQ(q().con.entry.pending().size(), 2u);
    EXPECT_EQ(q().con.entry.pending()[0].mask, "99");
    q().con.entry.clearGets();

    // A computed field is never queued.
    campos.colaGrupo(q(), e, 0);
    EXPECT_TRUE(q().con.entry.pending().empty());
    EXPECT_EQ(campos.grupos(), 2);
    EXPECT_EQ(campos.campo(6), nullptr);
}

TEST_F(ImportesTest, LeavingAFieldChecksItThenRecalculates) {
    struct Caso {
        const char* nombre;
        int k;
        int valor;
        bool respuesta;          // the recalculation's answer
        bool ok;
        std::vector<int> recalculados;
        const char* aviso = "";  // the message row while the refusal waits
    } casos[] = {
        {"importe", 1, 300, true, true, {1}},
        {"en el limite", 4, 500, true, true, {4}},
        {"por encima del limite", 4, 501, true, false, {}, "¡ IMPORTE SUPERIOR AL LIMITE DE 500.00 ! Pulse una tecla"},
        {"el recalculo lo rechaza", 2, 10, false, false, {2}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        // A refusal says why on the message row until a key is pressed.
        std::string aviso;
        fe_.onWait([&](HeadlessFrontend& f) { aviso = f.line(23); });
        if (*c.aviso) fe_.addKeys({' '});
        recalculados.clear();
        respuestaRecalculo = c.respuesta;
        bindKey(q(), '+', F_CALCULA);
        e.importe(c.k) = c.valor;
        EXPECT_EQ(campos.alSalir(q(), e, c.k), c.ok);
        EXPECT_EQ(recalculados, c.recalculados);
        EXPECT_EQ(trim(aviso), *c.aviso ? cp(c.aviso) : "");
        // The calculator of the help stays while the field keeps the cursor.
        const bool refusedBeforeRecalc = !c.ok && c.recalculados.empty();
        EXPECT_EQ(q().con.keyboard.handler('+') != nullptr, refusedBeforeRecalc);
    }
}

// A refusal names its bounds as the screen writes the field's amounts.
TEST_F(ImportesTest, BoundsAreWrittenAsTheFieldWritesAmounts) {
    TablaImportes t(
        {
            {.k = 1, .fila = 10, .col = 50, .limite = *Num::parse("99999.5")},
            {.k = 2, .fila = 11, .col = 50, .mascara = "999.99", .minimo = Num(0), .maximo = Num(100)},
            {.k = 3, .fila = 12, .col = 50, .minimo = Num(1000)},
        },
        {});
    struct Caso {
        int k;
        const char* valor;
        const char* aviso;
    } casos[] = {
        {1, "99999.51", "¡ IMPORTE SUPERIOR AL LIMITE DE 99,999.50 ! Pulse una tecla"},
        {2, "100.01", "¡ VALOR ENTRE 0.00 Y 100.00 ! Pulse una tecla"},
        {3, "999.99", "¡ VALOR MENOR DE 1,000.00 ! Pulse una tecla"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.aviso);
        std::string aviso;
        fe_.onWait([&](HeadlessFrontend& f) { aviso = f.line(23); });
        fe_.addKeys({key::Esc});  // takes the message away, and nothing else
        e.importe(c.k) = *Num::parse(c.valor);
        EXPECT_FALSE(t.alSalir(q(), e, c.k));
        EXPECT_EQ(trim(aviso), cp(c.aviso));
    }
}

TEST_F(ImportesTest, OwnCheckRunsFirstAndAFieldMayGoWithoutTheRecalculation) {
    int vistos = 0;
    TablaImportes t(
        {
            {.k = 1, .fila = 10, .col = 50,
             .valida = [&vistos](Qdx&, ContextoElemento& el, int k) {
                 ++vistos;
                 return k == 1 && el.importe(1) <= Num(9);
             }},
            {.k = 2, .fila = 10, .col = 30, .recalcula = false},
        },
        [this](Qdx&, ContextoElemento&, int k) {
            recalculados.push_back(k);
            return true;
        });
    e.importe(1) = 10;
    EXPECT_FALSE(t.alSalir(q(), e, 1));
    e.importe(1) = 9;
    EXPECT_TRUE(t.alSalir(q(), e, 1));
    EXPECT_EQ(vistos, 2);
    bindKey(q(), '+', F_CALCULA);
    EXPECT_TRUE(t.alSalir(q(), e, 2));
    EXPECT_EQ(recalculados, std::vector<int>{1});
    EXPECT_EQ(q().con.keyboard.handler('+'), nullptr) << "the calculator of the help is unbound";
}

TEST_F(ImportesTest, SummaryShowsEachTotalAsItsFieldSays) {
    const std::vector<Num> suma = {Num(100), Num(20), Num(45), Num(800), Num(120)};
    for (int r : {10, 12, 14}) q().con.screen.write(r, 0, std::string(80, '.'));
    campos.muestraSumas(q(), suma);
    EXPECT_EQ(en(fila(10), 30, 11), "      20.00");
    EXPECT_EQ(en(fila(10), 50, 11), "     100.00");
    EXPECT_EQ(en(fila(12), 30, 2), "..") << "a percentage's total is not shown";
    EXPECT_EQ(en(fila(12), 50, 11), "     500.00") << "at most the limit";
    EXPECT_EQ(en(fila(14), 50, 11), "     120.00") << "a computed field is totalled";
    // Totals past the end of the list count as 0.
    campos.muestraSumas(q(), {Num(1)});
    EXPECT_EQ(en(fila(14), 50, 11), "       0.00");
}

// A screen whose first group is its text followed by the table's group 1,
// then the table's group 2 alone: the help of an amount offers the
// calculator with the field's own text, leaving [1] shows the computed [5],
// and the element is written with every amount.
TEST_F(ImportesTest, FrameworkReadsTheTablesGroupsAfterTheScreensTexts) {
    PantallaSeccion p;
    p.apartado = "A ";
    p.importes = 6;
    p.filaNumero = 5;
    p.colNumero = 2;
    p.grupos = {[](Qdx& q, ContextoElemento& el) {
        F_GET(q, 8, 3, el.texto(1), "", {}, [&el](Qdx& qq) { return F_ELIMINA(qq, el); });
    }};
    p.campos = campos;
    pantalla("A ");
    resumen(p);
    std::string ayuda;
    fe_.onWait([&](HeadlessFrontend& f) {
        if (f.cursorRow() == 10 && f.cursorCol() == 50) ayuda = f.lineUtf8(23);
    });
    pasa(p, 0, teclas({"NUEVO", E, "20", E, "100", E,  // group 1: text, [2], [1]
                       "15", E, "400", E,               // group 2: [3], [4]
                       E}));                            // ¿ CORRECTO ?
    EXPECT_NE(ayuda.find("(+) Calculadora / Ingresos"), std::string::npos) << ayuda;
    EXPECT_EQ(recalculados, (std::vector<int>{2, 1, 3, 4}));
    ASSERT_EQ(registrosVivos(), 1);
    struct Caso {
        int k;
        int v;
    } casos[] = {{1, 100}, {2, 20}, {3, 15}, {4, 400}, {5, 120}};
    for (const Caso& c : casos) EXPECT_EQ(valorDe(e.MREGIS, c.k), Num(c.v)) << "VALOR" << c.k;
}

}  // namespace
