// Runs every scenario file of tests/platform/scenarios against the small
// forms defined here; each file names its form with "form NAME".
#include "platform/scenario_suite.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "platform/console.h"
#include "platform/cp850.h"
#include "platform/text.h"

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

const ScenarioForms& forms() {
    static const ScenarioForms f = {
        {"masks", masks},
        {"insert", insertForm},
        {"confirm-off", [](Console& c) { confirmForm(c, false); }},
        {"confirm-on", [](Console& c) { confirmForm(c, true); }},
        {"valid", validForm},
        {"when", whenForm},
        {"handler", handlerForm},
        {"nested", nestedForm},
        {"amount", amountForm},
        {"dates", datesForm},
    };
    return f;
}

TEST(Scenarios, PlatformFieldEntry) {
    test::expectScenarios(std::filesystem::path(QDX_TEST_DIR) / "scenarios", forms());
}

}  // namespace
