// The family prompt, the search window and the declarant prompt, driven by
// the scenario files of tests/families/scenarios over the headless front
// end, on a working directory holding the families below.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "families/declaran.h"
#include "families/lista14.h"
#include "families/renta.h"
#include "fixture.h"
#include "kit/familia.h"
#include "kit/semaforo.h"
#include "support/station.h"
#include "platform/console.h"
#include "platform/cp850.h"
#include "support/scenario.h"
#include "kit/settings.h"
#include "kit/windows.h"
#include "kit/areas.h"

namespace {

using namespace qdx;
using qdxtest::alta;
using qdxtest::elemento;

// The families every scenario works on.
//   1 GARCIA LOPEZ JUAN: spouse with community 0, children 2 and 5 with
//     returns (child 5's record created before the spouse's), child 1
//     without; elements: the couple and the spouse in section "A ", child 5
//     in "B1".
//   2 GARCIA RUIZ PEDRO: no spouse.
//   3 SANZ GIL ROSA: stored away by an earlier version (RENIMPRES "3 ").
//   4 GARCIA SOTO MARIA: reserved by another station, still running.
//   5 GARCIA VIDAL JOSE: filed ("+O"), spouse of community 9.
//   6 PEREZ GARCIA LUIS: CONYUCLA "+" but the spouse left (record marked).
//   7 ROMERO DIAZ ANTONIO: spouse with a record.
//   8 TORRES IBANEZ: selected for the income-tax batch ("I "), still running.
void familias() {
    WorkAreas db;
    abreTablas(db);
    WorkArea& l = db.area(kAreaLista);
    alta(l, 1, 0, "GARCIA LOPEZ JUAN",
         {{"COMUNIDAD", 7}, {"CONYUCLA", "+"}, {"HIJO1CLA", "-"}, {"HIJO2CLA", "+"}, {"HIJO2PAR", "HIJO "},
          {"HIJO5CLA", "+"}, {"HIJO5PAR", "HIJA "}, {"RENIMPRES", "- "}, {"CARACTER", "  "}});
    alta(l, 1, 1, "GARCIA LOPEZ JUAN", {{"COMUNIDAD", 7}});
    alta(l, 1, 7, "GARCIA MARTIN EVA");
    alta(l, 1, 2, "MARTIN PEREZ ANA", {{"COMUNIDAD", 0}});
    alta(l, 1, 4, "GARCIA MARTIN LUIS");
    alta(l, 2, 0, "GARCIA RUIZ PEDRO", {{"COMUNIDAD", 13}});
    alta(l, 2, 1, "GARCIA RUIZ PEDRO");
    alta(l, 3, 0, "SANZ GIL ROSA", {{"RENIMPRES", "3 "}});
    alta(l, 3, 1, "SANZ GIL ROSA");
    alta(l, 4, 0, "GARCIA SOTO MARIA", {{"CARACTER", "R "}});
    alta(l, 4, 1, "GARCIA SOTO MARIA");
    alta(l, 5, 0, "GARCIA VIDAL JOSE", {{"COMUNIDAD", 7}, {"CONYUCLA", "+"}, {"RENIMPRES", "+O"}});
    alta(l, 5, 1, "GARCIA VIDAL JOSE");
    alta(l, 5, 2, "LOPEZ DIAZ CARMEN", {{"COMUNIDAD", 9}});
    alta(l, 6, 0, "PEREZ GARCIA LUIS", {{"CONYUCLA", "+"}});
    alta(l, 6, 1, "PEREZ GARCIA LUIS");
    const auto ida = alta(l, 6, 2, "GARCIA ROMERO ISABEL");
    alta(l, 7, 0, "ROMERO DIAZ ANTONIO", {{"CONYUCLA", "+"}});
    alta(l, 7, 1, "ROMERO DIAZ ANTONIO");
    alta(l, 7, 2, "DIAZ SANZ LUCIA");
    alta(l, 8, 0, "TORRES IBANEZ", {{"CARACTER", "I "}});
    alta(l, 8, 1, "TORRES IBANEZ");
    l.go(ida);
    EXPECT_TRUE(l.bloqueoRegistro());
    l.del();
    WorkArea& r = db.area(kAreaRenta14);
    elemento(r, 1, 0, "A ");
    elemento(r, 1, 2, "A ");
    elemento(r, 1, 7, "B1");
    db.closeAll();
}

// What a routine left, one value a row from row 5 at column 2.
void resultados(Qdx& q, const std::vector<std::pair<std::string, std::string>>& vals) {
    int row = 5;
    for (const auto& [k, v] : vals) q.con.screen.write(row++, 2, k + "=[" + v + "]");
}

std::string recortado(const std::string& s) {
    const auto fin = s.find_last_not_of(' ');
    return fin == std::string::npos ? "" : s.substr(0, fin + 1);
}

// A Qdx over the console with the tables of the working directory open.
struct Sesion {
    explicit Sesion(Console& c) : q(c, initialSettings()) {
        q.mem.MMEMAVISO = "\x07";
        q.mem.MMEMCONFIR = "-";
        abreTablas(q.db);
        q.MOPCION = "1";
    }
    Qdx q;
};

void familia(Console& c, const char* mensaje) {
    Sesion s(c);
    Qdx& q = s.q;
    q.MMENSAJE = mensaje;
    const std::string r = F_RENTA(q);
    WorkArea& l = q.db.area(kAreaLista);
    std::string caracter;
    if (q.familia.MREGISLIS != 0) {
        l.go(q.familia.MREGISLIS);
        caracter = l.getC("CARACTER");
    }
    resultados(q, {{"ret", r},
                   {"numero", q.familia.MNUMERO.toString(0)},
                   {"regislis", std::to_string(q.familia.MREGISLIS)},
                   {"nombre", recortado(q.familia.MNOMBRE)},
                   {"comunidad", q.familia.MCOMUNIDAD.toString(0)},
                   {"conyucom", q.familia.MCONYUCOM.toString(0)},
                   {"menudecla", q.familia.MMENUDECLA},
                   {"caracter", caracter},
                   {"mensaje", q.MMENSAJE},
                   {"ventanas", std::to_string(q.A_VENTANA.size())}});
}

// The family prompt, then the declarant prompt over a section screen, with
// area 3 selected by the caller as the entry screens leave it.
void declarante(Console& c, std::string_view code, bool sinConjunta) {
    Sesion s(c);
    Qdx& q = s.q;
    q.MMENSAJE = "(+) Alta ";
    if (F_RENTA(q) != q.MOPCION) return;
    F_CENTRA(q, 3, 1, 78, " SECCION DE PRUEBA ");
    Declarantes d;
    d.MMENUVAL = q.familia.MMENUDECLA;
    if (sinConjunta && !d.MMENUVAL.empty() && d.MMENUVAL[0] == '0') d.MMENUVAL.erase(0, 1);
    d.MPANTAENTR = q.con.screen.save(2, 0, 24, 79);
    q.db.select(3);
    F_DECLARAN(q, d, code);
    const WorkArea& l = q.db.area(kAreaLista);
    resultados(q, {{"declar", d.MDECLAR},
                   {"perce", d.MPERCE},
                   {"mensaje", q.MMENSAJE},
                   {"registro", std::to_string(l.numeroRegistro())},
                   {"rentanum", l.getN("RENTANUM").toString(0)},
                   {"declanum", l.getN("DECLANUM").toString(0)},
                   {"area", std::to_string(q.db.current)},
                   {"ventanas", std::to_string(q.A_VENTANA.size())}});
}

const ScenarioForms& forms() {
    static const ScenarioForms f = {
        {"familia", [](Console& c) { familia(c, "(+) Alta "); }},
        {"familia-lote", [](Console& c) { familia(c, ""); }},
        // Row 1 still holds a longer line, as a declarant's line leaves it.
        {"familia-fila1",
         [](Console& c) {
             c.screen.write(1, 4, std::string(75, 'X'));
             familia(c, "(+) Alta ");
         }},
        {"declarante", [](Console& c) { declarante(c, "A ", false); }},
        {"declarante-xx", [](Console& c) { declarante(c, "xx", false); }},
        {"declarante-sin0", [](Console& c) { declarante(c, "xx", true); }},
    };
    return f;
}

// The cover screens' files run under the cover tests with their own forms.
std::vector<std::filesystem::path> escenarios() {
    return scenarioFiles(std::filesystem::path(QDX_TEST_DIR) / "scenarios", {"cover1-", "cover2-"});
}

TEST(FamiliasEscenarios, EveryScenarioFile) {
    const auto files = escenarios();
    ASSERT_FALSE(files.empty());
    for (const auto& p : files) {
        SCOPED_TRACE(p.filename().string());
        qdxtest::Carpeta carpeta("familias_" + p.stem().string());
        familias();
        // The station that reserved family 4 is still running, and so is
        // the income-tax batch that marked family 8.
        qdxtest::Station reserva4([](int in, int out) {
            WorkAreas db;
            abreTablas(db);
            const Semaforo lote(db.area(kAreaTexto), semaforo::kRentas);
            qdxtest::Station::answer(out, tomaReserva(db.area(kAreaLista), 4) && lote ? '1' : '0');
            qdxtest::Station::next(in);
        });
        ASSERT_EQ(reserva4.receive(), '1');
        ScenarioResult r = runScenario(Scenario::load(p.string()), forms());
        EXPECT_TRUE(r.ok()) << r.report();
    }
}

}  // namespace
