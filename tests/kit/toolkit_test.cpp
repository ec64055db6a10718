// Direct tests of the windows, questions and field-entry helpers of the
// shell.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "platform/console.h"
#include "platform/cp850.h"
#include "platform/dbf.h"
#include "platform/workarea.h"
#include "platform/headless.h"
#include "platform/text.h"
#include "kit/calculator.h"
#include "kit/context.h"
#include "kit/fields.h"
#include "kit/rejilla.h"
#include "kit/rutinas.h"
#include "kit/salida.h"
#include "kit/settings.h"
#include "kit/windows.h"
#include "support/consola.h"
#include "support/scenario.h"
#include "support/workdir.h"

namespace {

using namespace qdx;

// A console over the headless front end with the keys given, and the
// shell's context on it.
struct Shell : qdxtest::Consola {
    std::vector<Cell> cells() const {
        std::vector<Cell> v;
        for (int r = 0; r < Screen::Rows; ++r)
            for (int c = 0; c < Screen::Cols; ++c) v.push_back(con.screen.at(r, c));
        return v;
    }
    // A screen where every cell differs from its neighbours.
    void pattern() {
        for (int r = 0; r < Screen::Rows; ++r)
            for (int c = 0; c < Screen::Cols; ++c)
                con.screen.at(r, c) = Cell{static_cast<std::uint8_t>('A' + (r * 7 + c) % 26), static_cast<Attr>(r + c)};
    }
    bool bound(int k) const { return con.keyboard.handler(k) != nullptr; }
};

TEST_F(Shell, NestedWindowsRestoreExactlyWhatTheyCovered) {
    q.mem.MMEMCOLOR = "+";
    pattern();
    const auto before = cells();
    F_ABRECUAD(q, 5, 10, 15, 60, " PRIMERA ");
    const auto withFirst = cells();
    F_ABRECUAD(q, 8, 30, 20, 70, " SEGUNDA ");
    EXPECT_EQ(q.A_VENTANA.size(), 2u);
    EXPECT_EQ(q.A_MARCO.back(), std::string({8, 30, 20, 70}));
    F_CIERCUAD(q);
    EXPECT_EQ(cells(), withFirst);
    F_CIERCUAD(q);
    EXPECT_EQ(cells(), before);
    // One close too many changes nothing.
    F_CIERCUAD(q);
    EXPECT_EQ(cells(), before);
    EXPECT_TRUE(q.A_VENTANA.empty());
    EXPECT_TRUE(q.A_MARCO.empty());
}

TEST_F(Shell, WindowHasShadedTitleBandMessageBandAndCentredTitle) {
    F_ABRECUAD(q, 13, 0, 24, 18, " X ");
    const std::string top = con.screen.line(13), band = con.screen.line(14), msg = con.screen.line(22);
    EXPECT_EQ(top.substr(0, 19), cp("╔═════════════════╗"));
    EXPECT_EQ(band.substr(0, 19), cp("║░░░░░░ X ░░░░░░░░║"));
    EXPECT_EQ(msg.substr(0, 19), cp("║═════════════════║"));
    EXPECT_EQ(con.screen.line(24).substr(0, 19), cp("╚═════════════════╝"));
    EXPECT_EQ(con.screen.line(18).substr(0, 19), cp("║                 ║"));
}

TEST_F(Shell, CentredTitleColumn) {
    struct Case {
        int left, right;
        std::string text;
        int col;
    } cases[] = {
        {1, 78, std::string(21, 'M'), 29},   // the main-menu title
        {1, 78, std::string(20, 'M'), 29},
        {1, 17, "CALCULADORA", 3},
        {10, 20, std::string(30, 'L'), 10},  // wider than its range: starts at its left edge
        {0, 0, "AB", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.size());
        con.screen.clearAll();
        F_CENTRA(q, 3, c.left, c.right, c.text);
        const std::string line = con.screen.line(3);
        EXPECT_EQ(static_cast<int>(line.find_first_not_of(' ')), c.col);
    }
}

TEST_F(Shell, MenuAcceptsSlicesOfTheAnswersWidth) {
    const std::string seccion = "- A B1B2C E1E2E4E5E6F1F2F3F4E5G1G2G3G4G5I1I2I3M4M5ODDCDA";
    struct Case {
        std::string value, options;
        bool ok;
    } cases[] = {
        {"3", "1246-", false},  {"-", "1246-", true},   {"6", "1246-", true},
        {" ", " +-", true},     {"+", " +-", true},     {"x", " +-", false},
        {"B1", seccion, true},  {"A ", seccion, true},  {"DA", seccion, true},
        {"1B", seccion, false},  // "1B" stands in the text but across two slices
        {"- ", seccion, true},  {"DC", seccion, true},  {"CD", seccion, false},
        {"12", "12345", true},  {"5 ", "12345", true},  // the last slice is shorter
        {"", "12345689-", false},  // an empty answer is refused
        {"", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("'" + c.value + "' in '" + c.options + "'");
        const unsigned bells = con.screen.bells();
        EXPECT_EQ(F_MENU(q, c.value, c.options), c.ok);
        EXPECT_EQ(con.screen.bells() - bells, c.ok ? 0u : 1u);
    }
}

// The grid gives back the caller's Esc, whether it was left with '-' or
// with Esc.
TEST_F(Shell, GridGivesBackTheCallersEsc) {
    for (int salida : {int('-'), int(key::Esc)}) {
        SCOPED_TRACE(salida);
        keys({salida});
        int delLlamante = 0;
        con.keyboard.setKey(key::Esc, [&](Console&) { ++delLlamante; });
        Rejilla r;
        ColumnaRejilla c;
        c.ancho = 10;
        r.columnas = {c};
        r.vacia.textos = {std::string(10, ' ')};
        r.vacia.numeros = {Num()};
        q.MPASA = "+";
        EXPECT_EQ(editaRejilla(q, r), salida == '-');
        const KeyHandler* h = con.keyboard.handler(key::Esc);
        ASSERT_NE(h, nullptr);
        (*h)(con);
        EXPECT_EQ(delLlamante, 1);
    }
}

TEST_F(Shell, NoBellWhenTheSettingsSilenceIt) {
    q.mem.MMEMAVISO.clear();
    EXPECT_FALSE(F_MENU(q, "3", "1246-"));
    EXPECT_EQ(con.screen.bells(), 0u);
}

TEST_F(Shell, QuestionLeavesConfirmModeAsTheSettingsSay) {
    q.mem.MMEMCONFIR = "+";
    keys({'1'});  // with confirmation off one acceptable key ends the question
    EXPECT_TRUE(F_OPCION(q, "123456-"));
    EXPECT_EQ(q.MOPCION, "1");
    EXPECT_TRUE(con.entry.confirm);
    q.mem.MMEMCONFIR = "-";
    keys({'+'});
    EXPECT_TRUE(F_CORRECTO(q, " +-"));
    EXPECT_EQ(q.MOPCION, "+");
    EXPECT_FALSE(con.entry.confirm);
}

// However a question or the calculator is left, confirmation ends as the
// settings say, also when the keys run out in the middle of the reading
// (the headless front end then throws ScriptEnded through it).
TEST_F(Shell, ConfirmationComesBackWhenTheInputClosesMidReading) {
    struct Case {
        const char* nombre;
        const char* confir;
        bool antes;  // confirmation when the reading starts
        std::function<void(Qdx&)> lee;
    } cases[] = {
        {"F_OPCION", "+", true, [](Qdx& k) { F_OPCION(k, "123-"); }},
        {"F_CORRECTO", "+", true, [](Qdx& k) { F_CORRECTO(k, " +-"); }},
        {"pregunta", "+", true, [](Qdx& k) { pregunta(k, "X [ ]", "+-"); }},
        {"calculadora", "-", false,
         [](Qdx& k) {
             static Num importe;
             F_GET(k, 2, 10, importe, "9999.99", [](Qdx& kk) { return F_WHEN(kk, 4, ""); });
             k.con.keyboard.push('+');  // the calculator opens and waits for a key
             leerGrupo(k, Modo::Edicion);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nombre);
        q.mem.MMEMCONFIR = c.confir;
        con.entry.confirm = c.antes;
        con.keyboard.clearKeys();
        EXPECT_THROW(c.lee(q), ScriptEnded);
        EXPECT_EQ(con.entry.confirm, c.antes);
        con.entry.clearGets();
        q.A_VENTANA.clear();
        q.A_MARCO.clear();
    }
}

TEST_F(Shell, ConfirmationGuardHoldsItsValueAndRestoresTheSettings) {
    for (const char* confir : {"+", "-"}) {
        q.mem.MMEMCONFIR = confir;
        for (bool activa : {false, true}) {
            con.entry.confirm = !activa;
            {
                Confirmacion guarda(q, activa);
                EXPECT_EQ(con.entry.confirm, activa);
            }
            EXPECT_EQ(con.entry.confirm, std::string(confir) == "+") << confir << activa;
        }
    }
}

// A refused answer goes back to blanks (the brackets show the blank after
// the bell); an accepted one stays as typed.
TEST_F(Shell, RefusedAnswerIsBlankedAcceptedOneKept) {
    struct Case {
        std::string respuesta, opciones, queda;
        bool ok;
    } cases[] = {
        {"7", "123456-", " ", false},
        {"3", "123456-", "3", true},
        {"ZZ", "- A B1", "  ", false},
        {"B1", "- A B1", "B1", true},
        {" ", " +-", " ", true},
    };
    for (auto c : cases) {
        const unsigned bells = con.screen.bells();
        EXPECT_EQ(respuestaMenu(q, c.respuesta, c.opciones), c.ok) << c.opciones;
        EXPECT_EQ(c.respuesta, c.queda);
        EXPECT_EQ(con.screen.bells() - bells, c.ok ? 0u : 1u);
    }
}

// The notice stays on row 23 with the bell until a key comes, then the row
// is empty again; the key is answered.
TEST_F(Shell, NoticeWaitsForAKeyAndClearsItsRow) {
    for (int c = 0; c < Screen::Cols; ++c) con.screen.at(23, c) = Cell{'x', 0};
    std::string mostrado;
    fe.onWait([&](HeadlessFrontend& f) { mostrado = f.lineUtf8(23); });
    keys({'k'});
    const unsigned bells = con.screen.bells();
    EXPECT_EQ(avisoTecla(q, cp("¡ NO CABEN MAS ! Pulse una tecla")), 'k');
    EXPECT_EQ(mostrado, "x   ¡ NO CABEN MAS ! Pulse una tecla" + std::string(43, ' ') + "x");
    EXPECT_EQ(con.screen.bells() - bells, 1u);
    EXPECT_EQ(con.screen.line(23), "x" + std::string(78, ' ') + "x");
    // From another column: the error of a routine.
    keys({'k'});
    avisoTecla(q, "ERROR", 2);
    EXPECT_EQ(mostrado.substr(0, 8), "x ERROR ");
}

// The key that takes a refusal's message away counts as typed: a clerk
// who types on after the bell loses nothing ("12" is 12, not 2), whether
// the validation refused the value or it was no date.  Esc only takes the
// message away: the element is not left.
TEST_F(Shell, KeyThatTakesARefusalAwayCountsAsTyped) {
    struct Case {
        const char* keys;
        const char* stored;
        int escapes;  // runs of the Esc handler
    } cases[] = {
        {"999<Enter>12<Enter>", "12", 0},
        {"999<Enter><Esc>12<Enter>", "12", 0},
    };
    for (const auto& cs : cases) {
        SCOPED_TRACE(cs.keys);
        fe.addKeys(Scenario::parse(std::string("keys ") + cs.keys).keys);
        int escapes = 0;
        con.keyboard.setKey(key::Esc, [&](Console& c) {
            ++escapes;
            c.entry.clearGets();
        });
        con.entry.confirm = true;
        Num familia = 0;
        F_GET(q, 5, 10, familia, "999", {}, entre(familia, Num(1), Num(998)));
        con.entry.read();
        con.keyboard.clearKeys();
        EXPECT_EQ(familia.toString(0), cs.stored);
        EXPECT_EQ(escapes, cs.escapes);
        EXPECT_EQ(con.screen.line(23).substr(1, 78), std::string(78, ' '));
        EXPECT_FALSE(con.keyboard.queued());
    }
    // A date that is no date: the first digit typed after the message is
    // the date's first.
    fe.addKeys(Scenario::parse("keys 290225<Enter>010325<Enter>").keys);
    Date fecha;
    F_GET(q, 6, 10, fecha);
    con.entry.read();
    EXPECT_EQ(fecha, Date::fromYmd(2025, 3, 1));
}

// The run's tables come from the run's folder, the one its form files and
// printer use, even when the current directory holds others of the name.
TEST(Contexto, TablesOpenInTheRunsFolder) {
    namespace fs = std::filesystem;
    qdxtest::WorkDir dir("contexto_rutas");
    fs::create_directories(dir.dir() / "OTRA");
    const std::vector<DbfField> campos = {{"NOMBRE", 'C', 4}};
    DbfTable::create((dir.dir() / "PRUEBA.DBF").string(), campos);
    DbfTable::create((dir.dir() / "OTRA" / "PRUEBA.DBF").string(), campos);
    HeadlessFrontend fe;
    Console con{fe};
    Qdx q{con, initialSettings()};
    q.carpetaTrabajo(DosPaths::forWorkDir(dir.dir() / "OTRA"));
    WorkArea& a = q.db.use(9, "PRUEBA");
    EXPECT_EQ(a.table().path(), (dir.dir() / "OTRA" / "PRUEBA.DBF").string());
    ASSERT_TRUE(a.appendBlank());
    a.replace("NOMBRE", "ALLI");
    q.db.closeAll();
    WorkAreas aqui;
    EXPECT_EQ(aqui.use(1, "PRUEBA").recCount(), 0u);
}

TEST_F(Shell, PageBreakOfScreenListings) {
    Salida papel(q, "3");  // printer: no pause, no key read
    q.MOPCION = "2";       // the last answer does not choose the output
    EXPECT_EQ(F_CORTAR(papel), "NO");
    EXPECT_EQ(fe.position(), 0u);

    Salida s(q, "2");
    q.MOPCION = "3";
    for (int r = 0; r < 25; ++r) con.screen.write(r, 0, std::string(80, 'x'));
    con.screen.setCursor(10, 5);
    s.MLIN = 40;
    keys({'a'});
    EXPECT_EQ(F_CORTAR(s), "NO");
    EXPECT_EQ(s.MLIN, 2);
    EXPECT_EQ(s.MCORTAR, 'a');
    EXPECT_EQ(con.screen.line(10), std::string(80, 'x'));
    EXPECT_EQ(con.screen.line(11), "x" + std::string(78, ' ') + "x");
    EXPECT_EQ(con.screen.line(21), "x" + std::string(78, ' ') + "x");
    EXPECT_EQ(con.screen.line(22), std::string(80, 'x'));

    for (int r = 0; r < 25; ++r) con.screen.write(r, 0, std::string(80, 'x'));
    con.screen.setCursor(21, 0);  // on row 21 or below nothing is cleared
    keys({key::End});
    EXPECT_EQ(F_CORTAR(s), "SI");
    EXPECT_EQ(con.screen.line(21), std::string(80, 'x'));
}

// F_SETMENU bound to its keys over a 3-digit number whose validation only
// takes 1 to 998, and a one-character text.
TEST_F(Shell, ActionCodesEndTheReadingWithoutValidation) {
    struct Case {
        int k;
        int numero;
        std::string texto;
    } cases[] = {{'+', 999, "+"}, {'-', -1, "-"}, {'.', 0, "."}, {key::Ins, 9999, "I"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.k);
        for (int k : {int('+'), int('-'), int('.'), key::Ins, key::PgDn, key::PgUp}) bindKey(q, k, F_SETMENU);
        Num familia = 12;
        int validaciones = 0;
        F_GET(q, 2, 10, familia, "999", {}, [&](Qdx&) { ++validaciones; return familia >= 1 && familia <= 998; });
        keys({'4', c.k});
        leerGrupo(q, Modo::Edicion);
        EXPECT_EQ(familia, Num(c.numero));
        EXPECT_EQ(validaciones, 0);

        std::string opcion = " ";
        F_GET(q, 3, 10, opcion, "X");
        keys({c.k});
        leerGrupo(q, Modo::Edicion);
        EXPECT_EQ(opcion, c.texto);
        con.keyboard.clearKeys();
    }
}

TEST_F(Shell, PageKeysUnderActionCodesRingAndStay) {
    bindKey(q, key::PgDn, F_SETMENU);
    bindKey(q, key::PgUp, F_SETMENU);
    Num familia = 0, otro = 0;
    F_GET(q, 2, 10, familia, "999");
    F_GET(q, 3, 10, otro, "999");
    keys({'5', key::PgDn, key::PgUp, '7', key::Enter});
    fe.onWait([&](HeadlessFrontend& f) {
        if (f.position() == 3) {  // after PgDn and PgUp: still in the first field
            EXPECT_EQ(con.entry.currentIndex(), 0);
            EXPECT_EQ(con.screen.bells(), 2u);
        }
    });
    keys({key::Enter});
    leerGrupo(q, Modo::Edicion);
    EXPECT_EQ(familia, Num(57));
    EXPECT_EQ(fe.position(), fe.size());
}

TEST_F(Shell, HelpKindsWriteTheirTextAndBindTheirKeys) {
    struct Case {
        int kind;
        std::string text;
        std::string shown;  // row 23 from column 4, trailing blanks dropped
        bool dot, plus;
    } cases[] = {
        {0, "Ayuda", "", false, false},
        {1, "Nombre del hijo", "Nombre del hijo", false, false},
        {1, "Nombre [.] Salto", "Nombre [.] Salto", true, false},
        {2, " Hijos", "En blanco no hay. [.] Salto Hijos", true, false},
        {3, " NIF", "Dato obligatorio NIF", false, false},
        {3, " NIF [.] Salto", "Dato obligatorio NIF [.] Salto", true, false},
        {4, " Importe", "(+) Calculadora Importe", false, true},
        {5, "", "[ ] Borra Línea /[+] Avanza /[-] Retrocede /[.] Acaba Pantalla", false, false},
        {9, "Nada", "previo", false, false},  // any other kind leaves the row alone
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        con.keyboard.clearKeys();
        con.screen.clearAll();
        con.screen.write(23, 4, "previo");
        EXPECT_TRUE(F_WHEN(q, c.kind, cp(c.text)));
        std::string row = con.screen.line(23).substr(4);
        row.erase(row.find_last_not_of(' ') + 1);
        EXPECT_EQ(row, cp(c.shown));
        EXPECT_EQ(bound('.'), c.dot);
        EXPECT_EQ(bound('+'), c.plus);
    }
}

TEST_F(Shell, DotWithoutJumpInTheHelpTypesAPoint) {
    Num importe = 0;
    std::string resto = "  ";
    F_GET(q, 2, 10, importe, "9999.99", [](Qdx& k) { return F_WHEN(k, 1, "Importe"); });
    F_GET(q, 3, 10, resto, "XX");
    keys({'1', '.', '5', key::Enter, key::Enter});
    leerGrupo(q, Modo::Edicion);
    EXPECT_EQ(importe, *Num::parse("1.5"));
    EXPECT_EQ(q.M_SALTO, "-");
}

TEST_F(Shell, JumpEndsTheGroupAndUnbindsTheDot) {
    std::string hijo(10, ' '), resto(5, ' ');
    F_GET(q, 2, 10, hijo, "@!", [](Qdx& k) { return F_WHEN(k, 2, ""); });
    F_GET(q, 3, 10, resto);
    keys({'A', '.'});
    leerGrupo(q, Modo::Edicion);
    EXPECT_EQ(q.M_SALTO, "+");
    EXPECT_FALSE(bound('.'));
    EXPECT_EQ(hijo.substr(0, 1), "A");
    EXPECT_EQ(fe.position(), fe.size());
}

TEST_F(Shell, NadaUnbindsTheKeysItsTextNames) {
    for (int k : {int('.'), int('+'), int('-')}) bindKey(q, k, F_SETMENU);
    F_NADA(q, "[.] y [-]");
    EXPECT_FALSE(bound('.'));
    EXPECT_TRUE(bound('+'));
    EXPECT_FALSE(bound('-'));
}

// An optional row of three fields whose first field carries F_NULO.
TEST_F(Shell, BlankFirstFieldOfAnOptionalRowClearsTheRowAndEndsIt) {
    std::string nombre(10, ' '), nif = "12345678Z";
    Num edad = 9;
    auto fila = [&] {
        F_GET(q, 5, 2, nombre, "@!", {}, [&](Qdx& k) { return F_NULO(k, nombre, 5, 1, 5, 78); });
        F_GET(q, 5, 20, nif, "@!");
        F_GET(q, 5, 40, edad, "99");
    };
    fila();
    EXPECT_EQ(con.screen.line(5).substr(20, 9), "12345678Z");
    bindKey(q, '.', F_SALTO);
    keys({key::Enter});
    leerGrupo(q, Modo::Edicion);
    EXPECT_EQ(con.screen.line(5), std::string(80, ' '));
    EXPECT_FALSE(bound('.'));
    EXPECT_EQ(nif, "12345678Z");

    // A name: nothing cleared, the row goes on to its last field.
    fila();
    keys({'A', key::Enter, key::Enter, '3', '0'});
    leerGrupo(q, Modo::Edicion);
    EXPECT_EQ(nombre.substr(0, 1), "A");
    EXPECT_EQ(edad, Num(30));
    EXPECT_EQ(con.screen.line(5).substr(20, 9), "12345678Z");
}

TEST_F(Shell, EmptyValues) {
    std::string blanco = "   ", texto = " a ";
    Num cero = 0, uno = 1;
    Date vacia, dia = Date::fromYmd(2014, 1, 1);
    bool no = false, si = true;
    EXPECT_TRUE(vacio(blanco));
    EXPECT_FALSE(vacio(texto));
    EXPECT_TRUE(vacio(cero));
    EXPECT_FALSE(vacio(uno));
    EXPECT_TRUE(vacio(vacia));
    EXPECT_FALSE(vacio(dia));
    EXPECT_TRUE(vacio(no));
    EXPECT_FALSE(vacio(si));
}

// A code window opened by a field's pre-condition and closed by its
// validation: Esc through F_ESCAREN ends the reading in between, and the
// window must not stay on the screen.
TEST_F(Shell, EscClosesTheWindowsOpenedDuringTheReading) {
    pattern();
    const auto before = cells();
    F_ABRECUAD(q, 1, 1, 6, 30, " FICHA ");  // the screen's own window stays
    const auto withScreen = cells();
    std::string codigo = "  ";
    bindKey(q, key::Esc, F_ESCAREN);
    F_GET(q, 3, 5, codigo, "99",
          [](Qdx& k) { return F_ABRECUAD(k, 8, 40, 20, 75, " CODIGOS ") && F_WHEN(k, 1, "Código"); },
          [](Qdx& k) { return F_CIERCUAD(k); });
    keys({'1', key::Esc});
    leerGrupo(q, Modo::Edicion);
    EXPECT_EQ(q.MPASA, "+");
    EXPECT_EQ(q.A_VENTANA.size(), 1u);
    // The code window's rectangle shows again what was under it.
    auto now = cells();
    for (int r = 8; r <= 20; ++r)
        for (int c = 40; c <= 75; ++c) {
            size_t i = static_cast<size_t>(r * Screen::Cols + c);
            ASSERT_EQ(now[i], withScreen[i]) << r << "," << c;
        }
    F_CIERCUAD(q);
    EXPECT_EQ(cells()[static_cast<size_t>(8 * 80 + 40)], before[static_cast<size_t>(8 * 80 + 40)]);
}

TEST_F(Shell, NormalEndKeepsWindowsTheScreenLeftOpen) {
    std::string a = " ";
    F_GET(q, 3, 5, a, "X", [](Qdx& k) { return F_ABRECUAD(k, 8, 40, 20, 75, ""); });
    keys({'x'});
    leerGrupo(q, Modo::Edicion);
    EXPECT_EQ(q.A_VENTANA.size(), 1u);
}

TEST_F(Shell, SetKeyLeavesTheFieldThroughItsValidation) {
    Num cantidad = 0, otra = 0;
    bindKey(q, '-', F_SETKEY);
    bindKey(q, key::Up, F_SETKEY);
    int validaciones = 0;
    F_GET(q, 2, 10, cantidad, "999", {}, [&](Qdx&) { ++validaciones; return true; });
    F_GET(q, 3, 10, otra, "999");
    keys({'4', '2', '-', key::Enter});
    leerGrupo(q, Modo::Edicion);
    EXPECT_EQ(q.M_ULTIMA_T, '-');
    EXPECT_EQ(validaciones, 1);
    EXPECT_EQ(cantidad, Num(42));
}

TEST_F(Shell, ShowOnlyModeDisplaysWithoutReading) {
    std::string nombre = "GARCIA";
    Num importe = *Num::parse("12.5");
    F_GET(q, 4, 0, nombre, "XXXXXXXX");
    F_GET(q, 5, 0, importe, "999.99");
    EXPECT_FALSE(leerGrupo(q, Modo::Consulta));
    EXPECT_EQ(con.screen.line(4).substr(0, 8), "GARCIA  ");
    EXPECT_EQ(con.screen.line(5).substr(0, 6), " 12.50");
    EXPECT_TRUE(con.entry.pending().empty());
    EXPECT_EQ(fe.position(), 0u);
}

TEST_F(Shell, CalculatorLeavesItsKeysAsDescribed) {
    Num importe = 0;
    F_GET(q, 2, 10, importe, "9999.99", [](Qdx& k) { return F_WHEN(k, 4, ""); });
    keys({'+', '5', '*', '4', key::Enter});
    // Still in the field: Esc now leaves the screen through F_ESCAPE.
    keys({key::Esc});
    leerGrupo(q, Modo::Edicion);
    EXPECT_EQ(importe, Num(20));
    EXPECT_EQ(q.MPASA, "+");
    EXPECT_EQ(q.MOPCION, "-");
    for (int k : {int('+'), int('-'), int('*'), int('/'), int('%'), key::Esc}) EXPECT_FALSE(bound(k)) << k;
    EXPECT_TRUE(q.A_VENTANA.empty());
}

TEST_F(Shell, CalculatorRefusesTotalsAboveItsLimit) {
    Num importe = 5;
    bindKey(q, '+', F_CALCULA);
    F_GET(q, 2, 10, importe, "9999999999.99");
    // 999,999,999 + 1 passes the limit: bell, "E", the calculator restarts.
    keys({'+', '9', '9', '9', '9', '9', '9', '9', '9', '9', '+', '1', '+'});
    fe.onWait([&](HeadlessFrontend& f) {
        if (f.position() == 13) {
            EXPECT_EQ(con.screen.line(16).substr(2, 16), "          0.00+E");
            EXPECT_EQ(con.screen.bells(), 1u);
        }
    });
    keys({'3', key::Enter, key::Enter});
    leerGrupo(q, Modo::Edicion);
    EXPECT_EQ(importe, Num(3));
}

}  // namespace

namespace {

using namespace qdx;

// A routine of another library run by its name: missing, run, and failing
// with a window open and a key bound (both undone, the reason shown).
TEST_F(Shell, RoutinesCalledByName) {
    EXPECT_FALSE(existeRutina(q, "ENTRAXXX"));
    // A name nobody registered is told, and waits for a key.
    std::string noDisponible;
    fe.onWait([&](HeadlessFrontend& f) {
        if (noDisponible.empty()) noDisponible = f.lineUtf8(23);
    });
    keys({'x'});
    EXPECT_FALSE(llama(q, "ENTRAXXX"));
    EXPECT_EQ(trim(noDisponible), "¡ OPCION NO DISPONIBLE EN ESTA VERSION !");
    EXPECT_EQ(fe.position(), fe.size());
    fe.onWait({});

    int veces = 0;
    registraRutina(q, "ENTRAXXX", [&veces](Qdx&) { ++veces; });
    EXPECT_TRUE(existeRutina(q, "ENTRAXXX"));
    EXPECT_TRUE(llama(q, "ENTRAXXX"));
    EXPECT_EQ(veces, 1);

    bool pulsada = false;
    registraRutina(q, "ENTRAMAL", [&pulsada](Qdx& k) {
        F_ABRECUAD(k, 5, 10, 15, 60, " VENTANA ");
        k.con.keyboard.setKey('Z', [&pulsada](Console&) { pulsada = true; });
        throw std::runtime_error("Tabla deteriorada");
    });
    std::string aviso;
    fe.onWait([&](HeadlessFrontend& f) {
        if (aviso.empty()) aviso = f.lineUtf8(23);
    });
    keys({'x', 'Z'});
    EXPECT_TRUE(llama(q, "ENTRAMAL"));
    EXPECT_NE(aviso.find("¡ ERROR ! Tabla deteriorada"), std::string::npos) << aviso;
    EXPECT_TRUE(q.A_VENTANA.empty());
    EXPECT_EQ(con.keyboard.wait(), 'Z');
    EXPECT_FALSE(pulsada);
}

// A routine that fails while it holds a record lock leaves the record free
// for every other station.
TEST_F(Shell, FailedRoutineReleasesItsRecordLocks) {
    qdxtest::WorkDir dir("llama");
    q.carpetaTrabajo(DosPaths::fromEnvironment());  // the run works in the new folder
    DbfTable::create("T.DBF", {{"CLAVE", 'C', 2}});
    for (int i = 0; i < 2; ++i) ASSERT_NE(DbfTable::open("T.DBF")->appendRecord(" AB"), 0u);
    q.db.use(3, "T");
    registraRutina(q, "ENTRAMAL", [](Qdx& k) {
        WorkArea& t = k.db.select(3);
        t.go(2);
        if (!t.bloqueoRegistro()) return;
        throw std::runtime_error("Disco lleno");
    });
    keys({'x'});
    EXPECT_TRUE(llama(q, "ENTRAMAL"));
    EXPECT_TRUE(DbfTable::open("T.DBF")->lockRecord(2));
    q.db.closeAll();
}

}  // namespace
