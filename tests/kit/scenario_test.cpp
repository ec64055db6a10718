// Runs every scenario file of tests/kit/scenarios against the small
// screens defined here; each file names its screen with "form NAME".
#include "platform/scenario_suite.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "platform/console.h"
#include "platform/cp850.h"
#include "kit/calculator.h"
#include "kit/context.h"
#include "kit/fields.h"
#include "kit/settings.h"
#include "kit/windows.h"

namespace {

using namespace qdx;

// What the screen stored, from row 2 at column 40, so that a scenario can
// check it.
void resultados(Qdx& q, const std::vector<std::pair<std::string, std::string>>& vals) {
    int row = 2;
    for (const auto& [k, v] : vals) q.con.screen.write(row++, 40, k + "=[" + v + "]");
}

// An amount with the calculator in its help and a text field that has
// none; Esc leaves through whatever handler the calculator left bound.
void calcForm(Console& c) {
    Qdx q(c, initialSettings());
    Num importe = 0;
    std::string nombre = "ABC  ";
    q.con.screen.write(2, 0, "Importe:");
    F_GET(q, 2, 10, importe, "999,999.99", [](Qdx& k) { return F_WHEN(k, 4, " Importe del gasto"); });
    q.con.screen.write(3, 0, "Nombre :");
    F_GET(q, 3, 10, nombre, "@!", [](Qdx& k) { return F_WHEN(k, 0, ""); });
    leerGrupo(q, Modo::Edicion);
    q.con.keyboard.clearKeys();
    resultados(q, {{"importe", importe.toString(2)}, {"nombre", nombre}, {"pasa", q.MPASA}, {"opcion", q.MOPCION}});
}

// The main menu's question and the listings menu's accepted answers.
void opcionForm(Console& c) {
    Qdx q(c, initialSettings());
    q.MMENSAJE = " (+) Alta ";
    bool r = F_OPCION(q, "1246-");
    resultados(q, {{"opcion", q.MOPCION}, {"sigue", r ? "S" : "N"}});
}

void correctoForm(Console& c) {
    Qdx q(c, initialSettings());
    bool r = F_CORRECTO(q, " +-");
    resultados(q, {{"opcion", q.MOPCION}, {"sigue", r ? "S" : "N"}});
}

const ScenarioForms& forms() {
    static const ScenarioForms f = {
        {"calc", calcForm},
        {"opcion", opcionForm},
        {"correcto", correctoForm},
    };
    return f;
}

TEST(Scenarios, Toolkit) {
    test::expectScenarios(std::filesystem::path(QDX_TEST_DIR) / "scenarios", forms());
}

}  // namespace
