// Runs every scenario file of tests/platform/scenarios against the small
// forms defined here; each file names its form with "form NAME".
#include "platform/scenario_suite.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/cp850.h"
#include "platform/output.h"
#include "platform/text.h"
#include "support/workdir.h"

namespace {

using namespace qdx;

// The values a form read, one per row from row 15, so that the scenario can
// check what was stored.
void results(Console& c, const std::vector<std::pair<std::string, Binding>>& vars) {
    int row = 15;
    for (const auto& [label, var] : vars) {
        std::string v;
        switch (var.type()) {
            case FieldType::Text: v = *var.text(); break;
            case FieldType::Number: v = var.number()->toString(2); break;
            case FieldType::Date: v = var.date()->text(); break;
            case FieldType::Logical: v = *var.logical() ? "S" : "N"; break;
        }
        c.screen.write(row++, 0, label + "=[" + v + "]");
    }
    c.screen.write(row, 0, "tecla=" + std::to_string(c.entry.exitKey()));
}

void masks(Console& c) {
    std::string nombre(10, ' '), codigo = "   ", libre = "abc   ";
    Num unidades = 7, importe = *Num::parse("1234.5"), tipo = 0;
    Date fecha = *Date::parse("01-02-14");
    c.screen.write(2, 0, "Nombre   :");
    c.entry.get(2, 11, nombre, "@!");
    c.screen.write(3, 0, cp("Código   :"));
    c.entry.get(3, 11, codigo, "!!9");
    c.screen.write(4, 0, "Libre    :");
    c.entry.get(4, 11, libre, "XXXXXX");
    c.screen.write(5, 0, "Unidades :");
    c.entry.get(5, 11, unidades, "999");
    c.screen.write(6, 0, "Importe  :");
    c.entry.get(6, 11, importe, "9,999.99");
    c.screen.write(7, 0, "Tipo     :");
    c.entry.get(7, 11, tipo, "###.##");
    c.screen.write(8, 0, "Fecha    :");
    c.entry.get(8, 11, fecha);
    c.entry.read();
    results(c, {{"nombre", nombre}, {"codigo", codigo}, {"libre", libre}, {"unidades", unidades},
                {"importe", importe}, {"tipo", tipo}, {"fecha", fecha}});
}

void insertForm(Console& c) {
    std::string texto = "ABCDEF  ";
    Num cifra = 123;
    c.entry.get(2, 10, texto);
    c.entry.get(3, 10, cifra, "99999");
    c.entry.read();
    results(c, {{"texto", texto}, {"cifra", cifra}});
}

void confirmForm(Console& c, bool confirm) {
    c.entry.confirm = confirm;
    std::string letras = "  ";
    Num dos = 0;
    std::string opcion = " ";
    c.entry.get(2, 10, letras, "!!");
    c.entry.get(3, 10, dos, "99");
    c.entry.get(4, 10, opcion, "#");
    c.entry.read();
    results(c, {{"letras", letras}, {"dos", dos}, {"opcion", opcion}});
}

// The first amount must be 10 or more; the last entry's validation leaves a
// mark when it runs.
void validForm(Console& c) {
    Num importe = 0, otro = 0, ultimo = 0;
    c.entry.get(2, 10, importe, "9,999.99").valid([&](Console& k) {
        if (importe >= 10) {
            k.screen.clear(23, 1, 23, 78);
            return true;
        }
        k.screen.bell();
        k.screen.write(23, 4, cp("¡ IMPORTE NO VÁLIDO !"));
        return false;
    });
    c.entry.get(3, 10, otro, "999");
    c.entry.get(4, 10, ultimo, "999").valid([](Console& k) {
        k.screen.write(22, 4, cp("validación del último"));
        return true;
    });
    c.entry.read();
    results(c, {{"importe", importe}, {"otro", otro}, {"ultimo", ultimo}});
}

// The spouse's name is only reached when the answer is "S"; its
// pre-condition writes the help on row 23.
void whenForm(Console& c) {
    std::string casado = "N", conyuge(8, ' '), hijos = " ";
    auto help = [](Console& k, const char* text) {
        k.screen.clear(23, 1, 23, 78);
        k.screen.write(23, 4, cp(text));
    };
    c.entry.get(2, 10, casado, "!").when([&](Console& k) { help(k, "Casado [S/N]"); return true; });
    c.entry.get(3, 10, conyuge, "@!").when([&](Console& k) {
        help(k, "Nombre del cónyuge");
        return casado == "S";
    });
    c.entry.get(4, 10, hijos, "9").when([&](Console& k) { help(k, "Número de hijos"); return true; });
    c.entry.read();
    results(c, {{"casado", casado}, {"conyuge", conyuge}, {"hijos", hijos}});
}

// '+', '-' and Ins write an action code into the entry being read and end
// the reading; Esc ends it without saving anything.
void handlerForm(Console& c) {
    Num familia = 12;
    std::string nombre = "PEREZ     ";
    std::string pasa = "-";
    auto setmenu = [](Console& k) {
        Entrada* e = k.entry.current();
        int key = k.keyboard.lastKey();
        if (Num* n = e->var.number())
            *n = key == '+' ? Num(999) : key == '-' ? Num(-1) : Num(9999);
        else
            *e->var.text() = key == '+' ? "+" : key == '-' ? "-" : "I";
        k.entry.clearGets();
    };
    for (int k : {int('+'), int('-'), key::Ins}) c.keyboard.setKey(k, setmenu);
    c.keyboard.setKey(key::Esc, [&](Console& k) {
        pasa = "+";
        k.entry.clearGets();
    });
    c.entry.get(2, 10, familia, "999").valid([](Console&) { return true; });
    c.entry.get(3, 10, nombre, "@!").valid([&](Console& k) {
        k.screen.write(22, 4, cp("validación del nombre"));
        return true;
    });
    c.entry.read();
    c.keyboard.clearKeys();
    results(c, {{"familia", familia}, {"nombre", nombre}, {"pasa", pasa}});
}

// '+' in the amount opens a small adding window with a reading of its own
// and writes the sum into the amount being read.
void nestedForm(Console& c) {
    Num importe = 0, otro = 0;
    c.keyboard.setKey('+', [](Console& k) {
        Entrada* outer = k.entry.current();
        if (!outer || !outer->var.isNumber()) return;
        Binding target = outer->var;
        Num a = *target.number(), b = 0;
        Screen::Saved under = k.screen.save(10, 0, 14, 30);
        k.screen.frame(10, 0, 14, 30, kFrameDouble, k.screen.colours.standard);
        k.screen.write(11, 2, "Sumando 1:");
        k.entry.get(11, 13, a, "999,999.99");
        k.screen.write(12, 2, "Sumando 2:");
        k.entry.get(12, 13, b, "999,999.99");
        k.entry.read();
        if (k.keyboard.lastKey() != key::Esc) *target.number() = a + b;
        k.screen.restore(under);
    });
    c.entry.get(2, 10, importe, "999,999.99");
    c.entry.get(3, 10, otro, "999");
    c.entry.read();
    c.keyboard.clearKeys();
    results(c, {{"importe", importe}, {"otro", otro}});
}

// An amount, a whole number and a text, as a data screen lays them.
void amountForm(Console& c) {
    Num importe = 0, entero = 0;
    std::string nota(8, ' ');
    c.screen.write(2, 0, "Importe :");
    c.entry.get(2, 10, importe, "9,999,999.99");
    c.screen.write(3, 0, "Entero  :");
    c.entry.get(3, 10, entero, "99999");
    c.screen.write(4, 0, "Nota    :");
    c.entry.get(4, 10, nota);
    c.entry.read();
    results(c, {{"importe", importe}, {"entero", entero}, {"nota", nota}});
}

// A filled date in "dd-mm-yyyy" form, followed by an amount.
void datesForm(Console& c) {
    c.entry.centuryDates = true;
    Date fecha = Date::fromYmd(2014, 12, 31);
    Num importe = 0;
    c.screen.write(2, 0, "Fecha   :");
    c.entry.get(2, 10, fecha);
    c.screen.write(3, 0, "Importe :");
    c.entry.get(3, 10, importe, "9,999.99");
    c.entry.read();
    results(c, {{"fecha", fecha}, {"importe", importe}});
    c.screen.write(20, 0, fecha.isEmpty() ? "fecha vacia" : "fecha con valor");
}

// A name is read and printed on LPT1 in bold, two rows down and five
// columns in, and the page ejected; then the name goes into the text file
// HOJA.TXT.  "impreso" on row 4 and a key wait when both went well.
void printForm(Console& c) {
    std::string nombre(10, ' ');
    c.screen.write(2, 0, "Nombre:");
    c.entry.get(2, 8, nombre, "@!");
    c.entry.read();
    OutputChannel salida(c.screen, PrinterSink::fromEnvironment(std::filesystem::current_path()));
    salida.setDevice(OutputChannel::Device::Printer);
    salida.boldOn();
    salida.write(2, 5, trimRight(nombre));
    salida.boldOff();
    salida.eject();
    bool ok = salida.closePrinter();
    ok = salida.openPrinterFile("HOJA.TXT") && ok;
    salida.write(0, 0, "Nombre: " + trimRight(nombre));
    salida.write(1, 0, "");
    ok = salida.closePrinter() && ok;
    c.screen.write(4, 0, ok ? "impreso" : "fallo");
    c.keyboard.wait();
}

const ScenarioForms& forms() {
    static const ScenarioForms f = {
        {"print", printForm},
        {"masks", masks},
        {"insert", insertForm},
        {"confirm-off", [](Console& c) { confirmForm(c, false); }},
        {"confirm-on", [](Console& c) { confirmForm(c, true); }},
        {"valid", validForm},
        {"when", whenForm},
        {"handler", handlerForm},
        {"nested", nestedForm},
        {"amount", amountForm},
        {"amount-confirm",
         [](Console& c) {
             c.entry.confirm = true;
             amountForm(c);
         }},
        {"dates", datesForm},
    };
    return f;
}

// The scenarios run in a folder of their own: the printing forms leave
// their files there.  The printer is the default LPT1.PRN of that folder.
class ScenarioFolder : public ::testing::Test {
protected:
    ScenarioFolder() : carpeta_("escenarios") {
        if (const char* lpt = std::getenv("QUOLIDAX_LPT")) lpt_ = lpt;
        ::unsetenv("QUOLIDAX_LPT");
    }
    ~ScenarioFolder() override {
        if (!lpt_.empty()) ::setenv("QUOLIDAX_LPT", lpt_.c_str(), 1);
    }
    static ScenarioResult run(std::string_view text) { return runScenario(Scenario::parse(text, "prueba.scn"), forms()); }
    qdxtest::WorkDir carpeta_;
    std::string lpt_;
};

TEST_F(ScenarioFolder, PlatformFieldEntry) {
    test::expectScenarios(std::filesystem::path(QDX_TEST_DIR) / "scenarios", forms());
}

// A printer expectation not met names the printer file and the first
// differing byte, without the screen.
TEST_F(ScenarioFolder, PrinterBytesNotMetAreReportedByTheirFirstDifference) {
    const ScenarioResult r = run("form print\nkeys ana<Enter>\nexpect-printer \"\\eE\\r\\n\\r\\n     ANO\\eF\\f\\r\"\n");
    ASSERT_EQ(r.failures.size(), 1u) << r.report();
    const std::string& f = r.failures[0];
    EXPECT_NE(f.find("prueba.scn:3: the printer (LPT1.PRN) holds \"\\eE\\r\\n\\r\\n     ANA\\eF\\f\\r\""), std::string::npos) << f;
    EXPECT_NE(f.find("first difference at offset 13 (line 3, column 8)"), std::string::npos) << f;
    EXPECT_NE(f.find("[41]"), std::string::npos) << f;
    EXPECT_NE(f.find("[4F]"), std::string::npos) << f;
    EXPECT_EQ(f.find(" 0|"), std::string::npos) << "no screen dump: " << f;
}

// Files left by an earlier run are removed first: a program that prints
// nothing never passes on an old file's bytes.
TEST_F(ScenarioFolder, FilesOfAnEarlierRunDoNotPass) {
    std::ofstream("LPT1.PRN", std::ios::binary) << "viejo";
    std::ofstream("HOJA.TXT", std::ios::binary) << "viejo";
    const ScenarioResult r = run("form masks\nkeys <PgDn>\nexpect-printer \"viejo\"\nexpect-file HOJA.TXT \"viejo\"\n");
    ASSERT_EQ(r.failures.size(), 2u) << r.report();
    EXPECT_NE(r.failures[0].find("the printer (LPT1.PRN), never written, holds \"\""), std::string::npos) << r.report();
    EXPECT_NE(r.failures[1].find("HOJA.TXT, never written, holds \"\""), std::string::npos) << r.report();
    EXPECT_FALSE(std::filesystem::exists("LPT1.PRN"));
}

TEST(ScenarioOutputParse, BytesAndFilesAsWritten) {
    const Scenario sc = Scenario::parse(
        "expect-printer \"\\e@Jos\u00e9\" \"\\x1b\\r\\n\\f\\t\\\"\\\\\"\n"
        "expect-file sub/HOJA.TXT \"a b\"\n"
        "expect-file HOJA.TXT golden hoja.txt\n"
        "expect-printer golden p.prn\n");
    ASSERT_EQ(sc.expects.size(), 4u);
    EXPECT_EQ(sc.expects[0].kind, Scenario::Expect::Printer);
    EXPECT_EQ(sc.expects[0].text, "\x1B@Jos\x82\x1B\r\n\f\t\"\\");
    EXPECT_EQ(sc.expects[1].kind, Scenario::Expect::File);
    EXPECT_EQ(sc.expects[1].file, "sub/HOJA.TXT");
    EXPECT_EQ(sc.expects[1].text, "a b");
    EXPECT_EQ(sc.expects[2].golden, "hoja.txt");
    EXPECT_EQ(sc.expects[3].golden, "p.prn");
}

TEST(ScenarioOutputParse, MalformedLinesAreRefused) {
    for (const char* linea : {
             "expect-printer Hola",              // bytes must be quoted
             "expect-printer",                   // nothing expected
             "expect-printer \"\\q\"",           // unknown escape
             "expect-printer \"\\x4\"",          // short hex
             "expect-printer golden",            // no golden file
             "expect-printer golden a b",        // one file only
             "expect-file HOJA.TXT",             // no bytes
             "expect-file \"a\"",                // no file name
             "expect-file ../HOJA.TXT \"a\"",     // outside the working folder
             "expect-file /tmp/HOJA.TXT \"a\"",   // outside the working folder
             "expect-file a/../../HOJA.TXT \"a\"",
         }) {
        SCOPED_TRACE(linea);
        EXPECT_THROW(Scenario::parse(linea, "mal.scn"), std::runtime_error);
    }
}

}  // namespace
