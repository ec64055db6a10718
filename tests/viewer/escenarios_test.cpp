// Scenario files of the return viewer: ENTRAVIS of family 1 (a couple with
// seven properties of one kind) as the family menu runs it, with stand-in
// page routines: page "1 " writes one line, page "4 " lists the properties
// three to a sheet as the real-estate page does.  Form "conjunta" is the
// joint return, "declarante" the declarants' own returns.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/scenario.h"
#include "platform/text.h"
#include "kit/areas.h"
#include "kit/salida.h"
#include "entry/cargas.h"
#include "registros/renta14.h"
#include "viewer/visor.h"
#include "support/sesion.h"

namespace {

using namespace qdx;

// Page "1 " writes one line and cuts. Page "4 " raises MPAGCOMP to the largest sheet count
// F_CONTAELE gives for section "B " at three per sheet, fills the slots for MPAGACTU, then writes
// three slot lines and a "RESTO" line.
PaginasVisor paginasDePrueba() {
    PaginasVisor p;
    p.registra("VISURO1", [](Visor& v) {
        F_VISU(v.salida, 0, 1, 5, "PAGINA UNO");
        v.corta();
    });
    p.registra("VISURO3", [](Visor& v) {
        Qdx& q = v.q;
        q.db.select(kAreaRenta14);
        v.MPAGCOMP = std::max(v.MPAGCOMP, F_CONTAELE(q, v.ranuras, v.MMENUVIS, "B ", 3, "1"));
        F_IMPRLIN(q, v.ranuras, v.MMENUVIS, "B ", 3, "1", "", v.MPAGACTU);
        for (int k = 1; k <= 3; ++k) {
            F_VISU(v.salida, 0, 1, 5, v.ranuras.A_DECLA[k] + " " + v.ranuras.A_TEXTO[k].substr(0, 20));
            F_VISU(v.salida, 0, 0, 40, v.ranuras.elem(k)[1]);
        }
        F_VISU(v.salida, 0, 1, 5, "RESTO");
        F_VISU(v.salida, 0, 0, 40, v.ranuras.A_ELEM9[1]);
        v.corta();
    });
    return p;
}

// Writes the test family with the given ELEDECLAR and seven "B " elements; DECLANUM is i % 3, so i
// = 1..7 gives declarants 1,2,0,1,2,0,1: three elements for 1, two for 2 and two for 0.
void familia(const std::string& eledeclar) {
    WorkAreas db;
    abreTablas(db);
    qdxtest::escribeFamilia(db.area(kAreaLista), qdxtest::kFamiliaPrueba, qdxtest::parejaPrueba(),
                            {{"ELEDECLAR", eledeclar}, {"TIPDECLAR", std::string("O")}});
    WorkArea& r = db.area(kAreaRenta14);
    for (int i = 1; i <= 7; ++i) {
        r.appendBlank();
        r.replace({{"RENTANUM", qdxtest::kFamiliaPrueba}, {"DECLANUM", i % 3}, {"APARTADO", std::string("B ")},
                   {"ELEMENTO", i}, {"TEXTO", padRight("VIVIENDA " + std::to_string(i), 70)}});
        // Field 1 grows with the element number (1000, 2000, … 7000), so each property's value
        // shows which one was placed.
        r.replace(campoValor(1), Num(1000 * i));
        r.replace(campoValor(5), Num(1));
        r.unlock();
    }
}

// Each .scn file runs in its own installed folder, sorted so the order is stable; form "conjunta"
// maps to ELEDECLAR "C", "declarante" to "S".
TEST(VisorEscenarios, EveryScenarioFile) {
    std::vector<std::filesystem::path> files;
    for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(QDX_TEST_DIR) / "scenarios"))
        if (e.path().extension() == ".scn") files.push_back(e.path());
    std::sort(files.begin(), files.end());
    // Stops the test from passing with no scenarios run.
    ASSERT_FALSE(files.empty());
    for (const auto& p : files) {
        SCOPED_TRACE(p.filename().string());
        // Install renames the delivered LISTA14 and RENTA14 tables to .DBF, so familia() finds
        // live tables to write into.
        qdxtest::WorkDir carpeta("visor_" + p.stem().string(), true);
        Scenario sc = Scenario::load(p.string());
        ASSERT_TRUE(sc.form == "conjunta" || sc.form == "declarante") << sc.form;
        familia(sc.form == "conjunta" ? "C" : "S");
        ScenarioResult r = runScenario(sc, [](Console& c) {
            qdxtest::Sesion s(c, qdxtest::kFamiliaPrueba);
            // "+" sends printer output to the text file rather than the port.
            s.q.mem.MMEMIMPWIN = "+";
            s.q.mem.MMEMDIRWIN = "true";
            ENTRAVIS(s.q, paginasDePrueba());
        });
        EXPECT_TRUE(r.ok()) << r.report();
    }
}

}  // namespace
