// The income-tax entry: section menu, data marks, declarant and element
// prompts, the element list and the family's income-tax status, on a
// working directory laid from the deliveries with the families and
// elements below written straight into the tables.  Screen behaviour is
// driven by the scenario files tests/entry/scenarios/driver-*.scn.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "../families/fixture.h"
#include "support/sesion.h"
#include "entry/entraren.h"
#include "entry/registro.h"
#include "registros/renta14.h"
#include "entry/secciones.h"
#include "entry/trabajo.h"
#include "families/lista14.h"
#include "platform/console.h"
#include "platform/cp850.h"
#include "platform/headless.h"
#include "support/scenario.h"
#include "platform/text.h"
#include "kit/windows.h"
#include "kit/settings.h"
#include "kit/areas.h"
#include "kit/textos.h"
#include "registros/clases.h"

namespace {

using namespace qdx;
using qdxtest::alta;
using qdxtest::Sesion;

// Appends an element of a declarant's section with its number, text and
// amounts (VALORk, k from 1).
void elemento(WorkArea& r, int familia, int declanum, const std::string& apartado, int numero,
              const std::string& texto, std::vector<std::pair<int, Num>> importes = {}) {
    ASSERT_TRUE(r.appendBlank());
    r.replace({{"RENTANUM", familia}, {"DECLANUM", declanum}, {"APARTADO", apartado}, {"ELEMENTO", numero},
               {"TEXTO", texto}});
    for (const auto& [k, v] : importes) r.replace(campoValor(k), v);
    r.unlock();
}

// The families of every test.
//   1 GARCIA LOPEZ JUAN, couple ("012"), income tax not activated ("0"):
//     declarant 1 work income with a pension contribution (VALOR6), the
//     couple movable capital B1 (stored "C1").
//   2 PEREZ RUIZ ANA, alone, finished ("I"): one base reduction I1 (J1).
//   3 SANZ GIL ROSA, alone, unfinished, no data.
//   4, 5, 6, 10: alone, finished, with that many work-income elements of
//     declarant 1, numbered 1.. with texts "ELEMENTO k".
void familias() {
    WorkAreas db;
    abreTablas(db);
    WorkArea& l = db.area(kAreaLista);
    WorkArea& r = db.area(kAreaRenta14);
    alta(l, 1, 0, "GARCIA LOPEZ JUAN", {{"CONYUCLA", "+"}, {"ELEDECLAR", "0"}});
    alta(l, 1, 1, "GARCIA LOPEZ JUAN");
    alta(l, 1, 2, "MARTIN PEREZ ANA");
    alta(l, 2, 0, "PEREZ RUIZ ANA", {{"ELEDECLAR", "I"}});
    alta(l, 2, 1, "PEREZ RUIZ ANA");
    alta(l, 3, 0, "SANZ GIL ROSA", {{"ELEDECLAR", " "}});
    alta(l, 3, 1, "SANZ GIL ROSA");
    for (int n : {4, 5, 6, 10}) {
        alta(l, n, 0, "FAMILIA DE " + std::to_string(n), {{"ELEDECLAR", "I"}});
        alta(l, n, 1, "FAMILIA DE " + std::to_string(n));
        for (int k = 1; k <= n; ++k) elemento(r, n, 1, "A ", k, "ELEMENTO " + std::to_string(k));
    }
    elemento(r, 1, 1, "A ", 1, "EMPRESA UNO SA", {{1, Num(20000)}, {6, Num(1500)}});
    elemento(r, 1, 0, "C1", 1, "BANCO COMUN", {{1, Num(300)}});
    elemento(r, 2, 1, "J1", 1, "PLAN DE PENSIONES", {{1, Num(2000)}});
    db.closeAll();
}

// Every section's routine is a stand-in that shows the pass it was run
// for; an element pass counts as a save.  M4's routine is missing.
RutinasPantalla pantallasDePrueba() {
    RutinasPantalla rutinas;
    for (const Seccion& s : secciones()) {
        if (s.rutina == "DATOSM4") continue;
        rutinas[std::string(s.rutina)] = [](Qdx& k, ContextoElemento& e) {
            k.con.screen.clear(20, 1, 20, 78);
            if (k.MPASA == " ") {
                k.con.screen.write(20, 2, "resumen [" + e.MAMBITO + "] regis=" + std::to_string(e.MREGIS));
                return;
            }
            k.con.screen.write(20, 2, "pasa=[" + k.MPASA + "] regisele=" + std::to_string(e.MREGISELE));
            e.MGUARDA = "+";
        };
    }
    return rutinas;
}

// ENTRAREN of one family, then what it left, a value a row from row 5:
// with the stand-in screens, or as the family menu runs it.
void entrada(Console& c, int familia, bool registrada) {
    Sesion s(c, familia);
    Qdx& q = s.q;
    q.db.select(kAreaLista);
    if (registrada) {
        registraEntrada(q);
        q.rutinas.at("ENTRAREN")(q);
    } else {
        ENTRAREN(q, pantallasDePrueba());
    }
    const std::vector<std::pair<std::string, std::string>> vals = {
        {"eledeclar", s.eledeclar()},
        {"area", std::to_string(q.db.current)},
        {"orden", std::to_string(q.db.area(kAreaRenta14).orden())},
        {"ventanas", std::to_string(q.A_VENTANA.size())},
    };
    int row = 5;
    for (const auto& [k, v] : vals) c.screen.write(row++, 2, k + "=[" + v + "]");
}

std::vector<std::filesystem::path> escenarios() {
    std::vector<std::filesystem::path> files;
    for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(QDX_TEST_DIR) / "scenarios"))
        if (e.path().extension() == ".scn" && e.path().filename().string().starts_with("driver-"))
            files.push_back(e.path());
    std::sort(files.begin(), files.end());
    return files;
}

// Scenario forms are "entrada-N": ENTRAREN of family N with the stand-in
// screens; "menu-N": the routine the family menu calls.
TEST(EntradaRentaEscenarios, EveryScenarioFile) {
    const auto files = escenarios();
    ASSERT_FALSE(files.empty());
    for (const auto& p : files) {
        SCOPED_TRACE(p.filename().string());
        qdxtest::Carpeta carpeta("entraren_" + p.stem().string());
        familias();
        Scenario sc = Scenario::load(p.string());
        const bool registrada = sc.form.starts_with("menu-");
        ASSERT_TRUE(registrada || sc.form.starts_with("entrada-")) << sc.form;
        const int familia = std::stoi(sc.form.substr(sc.form.find('-') + 1));
        ScenarioResult r = runScenario(sc, [familia, registrada](Console& c) { entrada(c, familia, registrada); });
        EXPECT_TRUE(r.ok()) << r.report();
    }
}

// Confirmation is off while the prompts of the entry read their answer and
// comes back as the settings say when the keys run out in the middle of one.
TEST(EntradaRentaConfirmacion, ComesBackWhenTheInputClosesInAPrompt) {
    qdxtest::Carpeta carpeta("entraren_confirmacion");
    familias();
    const std::pair<const char*, const char*> casos[] = {
        {"menu de apartados", ""},
        {"declarante", "A<Enter>"},
        {"elemento", "A<Enter>1"},
        {"continuar de la lista", "A<Enter>1."},
    };
    for (const auto& [donde, teclas] : casos) {
        SCOPED_TRACE(donde);
        HeadlessFrontend fe;
        fe.addKeys(Scenario::parse(std::string("keys ") + teclas).keys);
        Console c(fe);
        Sesion s(c, 6);
        s.q.mem.MMEMCONFIR = "+";
        c.entry.confirm = true;
        bool dentro = false;
        fe.onWait([&](HeadlessFrontend& f) {
            if (f.position() == f.size()) dentro = !c.entry.confirm;
        });
        EXPECT_THROW(ENTRAREN(s.q, pantallasDePrueba()), ScriptEnded);
        EXPECT_TRUE(dentro) << "confirmation was on while the prompt read";
        EXPECT_TRUE(c.entry.confirm);
    }
}

// The '.' key of the section menu: which rows get "->" for each family.
TEST(EntradaRentaMarcas, SectionsWithDataAreMarked) {
    qdxtest::Carpeta carpeta("entraren_marcas");
    familias();
    struct Caso {
        int familia;
        std::set<std::pair<int, int>> marcas;  // row, column
    };
    const Caso casos[] = {
        // Work income with a pension contribution marks A, not I1.
        {1, {{8, 1}, {9, 1}}},
        // A base reduction marks I1.
        {2, {{13, 38}}},
        {3, {}},
        {4, {{8, 1}}},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE("familia " + std::to_string(caso.familia));
        HeadlessFrontend fe;
        Console c(fe);
        Sesion s(c, caso.familia);
        s.q.con.screen.restore(s.q.MPANTAMENU);
        s.q.db.select(kAreaLista);
        EXPECT_TRUE(F_MOSTRARE(s.q));
        std::set<std::pair<int, int>> vistas;
        for (const MarcaSeccion& m : marcasSecciones())
            if (c.screen.line(m.fila).substr(static_cast<size_t>(m.columna), 2) == "->")
                vistas.insert({m.fila, m.columna});
        EXPECT_EQ(vistas, caso.marcas);
        EXPECT_EQ(s.q.db.current, kAreaLista);
        EXPECT_EQ(s.q.db.area(kAreaRenta14).orden(), kOrdenSeccion);
    }
}

// Every block the entry screens read is in the register of screen texts,
// whose checker the kit's tests run against the delivered RENTEXTO: the
// section menu, the screen of every section that has a routine, the class
// forms of the wealth link, and the community lines, exactly as long as
// the last community's lines reach.
TEST(EntradaRentaTextos, EveryBlockTheEntryReadsIsRegistered) {
    RutinasPantalla rutinas;
    registraTrabajo(rutinas);
    std::vector<std::string> pantallas = {"0 ", "p0"};
    for (const Seccion& s : secciones())
        if (rutinas.find(s.rutina) != rutinas.end()) pantallas.emplace_back(s.apartado);
    for (const ClasePatrimonio& c : clasesPatrimonio()) pantallas.emplace_back(c.formulario);
    ASSERT_GE(pantallas.size(), 3u);
    for (const std::string& clave : pantallas) {
        SCOPED_TRACE(clave);
        const BloqueRegistrado* b = bloqueRegistrado(clave);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->tipo, TipoBloque::Pantalla);
        EXPECT_GE(b->lineas, kLineasPantalla);
    }
    int fin = 0;
    for (const LineasComunidad& c : lineasComunidades()) fin = std::max(fin, c.desde + c.lineas);
    const BloqueRegistrado* ca = bloqueRegistrado("ca");
    ASSERT_NE(ca, nullptr);
    EXPECT_EQ(ca->tipo, TipoBloque::Plantilla);
    EXPECT_EQ(ca->lineas, fin);
}

// The section menu text puts each section on the row of its mark and
// leaves the mark's two columns blank.
TEST(EntradaRentaTextos, MenuPlacesEachSectionOnItsMarkRow) {
    qdxtest::Carpeta carpeta("entraren_menu");
    WorkAreas db;
    abreTablas(db);
    WorkArea& t = db.select(kAreaTexto);
    ASSERT_TRUE(t.busquedaClave("0 "));
    std::vector<std::string> filas;  // screen row 5 + i
    for (t.skip(); !t.eof() && t.getC("CLAVE") == "0 "; t.skip()) filas.push_back(t.getC("TEXTO"));
    ASSERT_GE(filas.size(), 17u);
    for (const MarcaSeccion& m : marcasSecciones()) {
        SCOPED_TRACE(std::string(m.seccion));
        const std::string& linea = filas.at(static_cast<size_t>(m.fila - 5));
        // Columns are 1-based on the screen and in the line.
        EXPECT_EQ(substr1(linea, m.columna, 2), "  ");
        const std::string mitad = m.columna == 1 ? substr1(linea, 1, 37) : substr1(linea, 38);
        EXPECT_NE(mitad.find("[" + std::string(m.seccion) + "]"), std::string::npos) << linea;
    }
    // Every section of the menu has its mark.
    for (const Seccion& s : secciones()) {
        const auto marcas = marcasSecciones();
        EXPECT_TRUE(std::any_of(marcas.begin(), marcas.end(), [&](const MarcaSeccion& m) {
            return m.seccion == s.menu;
        })) << s.menu;
    }
}

}  // namespace
