// Runs every scenario file of tests/shell/scenarios against the screens
// defined here; each file names its screen with "form NAME".
#include "platform/scenario_suite.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/console.h"
#include "platform/cp850.h"
#include "kit/context.h"
#include "kit/settings.h"
#include "kit/windows.h"
#include "shell/title.h"

namespace {

using namespace qdx;

// The title screen, then Ins edits its free line as at the start-up key
// wait.
void tituloForm(Console& c) {
    Qdx q(c, initialSettings());
    q.mem.MMEMDISTRI = cp("Asesoría López");
    q.mem.MMEMDISTRI.resize(30, ' ');
    int guardados = 0;
    q.guardarMemoria = [&](Qdx&) { ++guardados; return true; };
    titulo(q);
    colorTrabajo(q);
    q.con.screen.write(23, 4, "Pulse cualquier tecla para continuar . . .");
    if (q.con.keyboard.wait() == key::Ins) F_DISTRIBU(q);
    q.con.screen.write(0, 0, "guardados=" + std::to_string(guardados));
}

const ScenarioForms& forms() {
    static const ScenarioForms f = {
        {"titulo", tituloForm},
    };
    return f;
}

TEST(Scenarios, Shell) {
    test::expectScenarios(std::filesystem::path(QDX_TEST_DIR) / "scenarios", forms());
}

}  // namespace
