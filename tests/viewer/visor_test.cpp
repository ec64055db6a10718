// The return viewer's driver: pages offered, output runs on the printer
// port and in the text file (sheets, separators, headings), the stop of a
// screen view, and the page prompt of a joint and of a declarant's return.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/cp850.h"
#include "support/golden_file.h"
#include "platform/headless.h"
#include "platform/keyboard.h"
#include "platform/text.h"
#include "kit/areas.h"
#include "kit/context.h"
#include "kit/familia.h"
#include "kit/settings.h"
#include "kit/windows.h"
#include "families/renta.h"
#include "viewer/visor.h"
#include "support/golden.h"
#include "support/sesion.h"
#include "support/workdir.h"
#include "consumo.h"

namespace {

using namespace qdx;
namespace fs = std::filesystem;

TEST(PaginasVisor, PagesOfferedByTheirFlags) {
    struct Caso {
        std::vector<int> flags;
        const char* codigo;
        bool ofrecida;
    } casos[] = {
        {{}, "1 ", true},    {{}, "L ", true},    {{}, "3 ", false},  {{2}, "3 ", true},
        {{17}, "18", true},  {{18}, "19", true},  {{19}, "19", true}, {{}, "19", false},
        {{20}, "20", true},  {{19}, "20", false}, {{1}, "2 ", false},
    };
    for (const Caso& c : casos) {
        CalcContext calc;
        for (int f : c.flags) calc.A_PAGINA[f] = 1;
        EXPECT_EQ(paginaConDatos(calc, c.codigo), c.ofrecida) << c.codigo;
    }
    CalcContext calc;
    calc.A_LIQUI[LQ_DED_AUTONOMICAS] = Num::ratio(1, 100);
    marcasPagina(calc);
    EXPECT_TRUE(paginaConDatos(calc, "20"));
    EXPECT_EQ(rutinasPagina("4 "), std::vector<std::string>{"VISURO3"});
    EXPECT_EQ(rutinasPagina("19"), std::vector<std::string>{"VISURO18"});
    EXPECT_EQ(rutinasPagina("20"), std::vector<std::string>{"VISURO20"});
}

// Output runs with stand-in page routines.
struct CorridaTest : ::testing::Test {
    qdxtest::WorkDir dir{"visor", true};
    HeadlessFrontend fe;
    Console con{fe};
    Qdx q{con, initialSettings()};
    Visor v{q};
    PaginasVisor paginas;
    std::vector<std::string> llamadas;

    CorridaTest() {
        abreTablas(q.db);
        q.mem.MMEMDIRWIN = "true";
        v.MNOMBREVIS = "RENTA : X";
        // Page "4 " in three sheets; every other page one line.
        paginas.registra("VISURO3", [this](Visor& w) {
            w.MPAGCOMP = 3;
            F_VISU(w.salida, 0, 1, 5, "HOJA " + std::to_string(w.MPAGACTU));
            llamadas.push_back("VISURO3");
        });
        for (const char* r : {"VISURO1", "VISURO18", "VISUROL1", "VISUROL2", "VISUROL3"})
            paginas.registra(r, [this, r](Visor& w) {
                F_VISU(w.salida, 0, 1, 5, r);
                llamadas.push_back(r);
                w.corta();
            });
    }
    std::string imprime(const char* impwin, const char* codigo) {
        q.mem.MMEMIMPWIN = impwin;
        v.salida.MODOSALIDA = std::string(modo::Impresora);
        EXPECT_TRUE(corridaVisor(v, paginas, codigo));
        return qdxtest::fileBytes(dir.dir() / (std::string(impwin) == "+" ? "VISRENTA.TXT" : "LPT1.PRN"));
    }
};

TEST_F(CorridaTest, SheetsOnThePrinterPortKeepTheirHeadings) {
    q.MLONG = 72;
    const std::string esperado = std::string("\x1B" "C\x48") +
                                 "\r\n RENTA : X  PAGINA 4 \r\n     HOJA 1\x0C\r"
                                 "\r\n RENTA : X  PAGINA 4 /2\r\n     HOJA 2\x0C\r"
                                 "\r\n RENTA : X  PAGINA 4 /3\r\n     HOJA 3\x0C\r";
    EXPECT_EQ(imprime("-", "4 "), esperado);
}

TEST_F(CorridaTest, SheetsInTheTextFileAreSeparatedByALine) {
    const std::string linea = "\r\n " + std::string(79, '-');
    // Texts go through F_ALFAMIN there, which drops trailing blanks.
    const std::string esperado = "\r\n RENTA : X  PAGINA 4\r\n     HOJA 1" + linea +
                                 "\r\n RENTA : X  PAGINA 4 /2\r\n     HOJA 2" + linea +
                                 "\r\n RENTA : X  PAGINA 4 /3\r\n     HOJA 3" + linea;
    EXPECT_EQ(imprime("+", "4 "), esperado);
    // Nothing is left under a name of the run's own.
    int ficheros = 0;
    for (const auto& e : fs::directory_iterator(dir.dir()))
        if (e.path().extension() == ".TXT") ++ficheros;
    EXPECT_EQ(ficheros, 1);
}

TEST_F(CorridaTest, AllPagesWithDataAndTheSummary) {
    v.calculo.A_PAGINA[18] = 1;
    const std::string todas = imprime("+", "00");
    const auto pos1 = todas.find("PAGINA 1\r"), pos19 = todas.find("PAGINA 19");
    EXPECT_NE(pos1, std::string::npos);
    EXPECT_NE(pos19, std::string::npos);
    EXPECT_LT(pos1, pos19);
    EXPECT_EQ(todas.find("PAGINA 4"), std::string::npos);
    EXPECT_EQ(todas.find("PAGINA L"), std::string::npos);
    EXPECT_EQ(llamadas, (std::vector<std::string>{"VISURO1", "VISURO18"}));

    llamadas.clear();
    const std::string resumen = imprime("+", "L ");
    EXPECT_EQ(llamadas, (std::vector<std::string>{"VISUROL1", "VISUROL2", "VISUROL3"}));
    for (const char* h : {"RENTA : X  PAGINA L1", "RENTA : X  PAGINA L2", "RENTA : X  PAGINA L3"})
        EXPECT_NE(resumen.find(h), std::string::npos) << h;
}

// End on the screen stops the view; a later printer run is not cut short.
TEST_F(CorridaTest, EndOnScreenStopsOnlyThatView) {
    v.salida.MODOSALIDA = std::string(modo::Pantalla);
    fe.addKeys({key::End});
    EXPECT_TRUE(corridaVisor(v, paginas, "L "));
    EXPECT_EQ(llamadas, std::vector<std::string>{"VISUROL1"});
    EXPECT_TRUE(v.cortado());

    llamadas.clear();
    imprime("+", "L ");
    EXPECT_EQ(llamadas, (std::vector<std::string>{"VISUROL1", "VISUROL2", "VISUROL3"}));
}

// A page that shows a block under a guard and skips it otherwise reads its
// template to the end either way; one that skips a line too few does not.
TEST_F(CorridaTest, TemplateReadExactlyWhateverTheGuards) {
    struct Caso {
        bool guarda;
        int salto;
        bool exacto;
    } casos[] = {{true, 10, true}, {false, 10, true}, {false, 9, false}};
    for (const Caso& c : casos) {
        PaginasVisor p;
        p.registra("VISURO1", [&c](Visor& w) {
            w.salida.plantilla("RO");
            F_VISU(w.salida, 1, 1, 0, 0);
            F_VISU(w.salida, 1, 1, 0, 0);
            F_VISU(w.salida, 1, 1, 0, 0);
            if (c.guarda)
                for (int i = 0; i < 10; ++i) F_VISU(w.salida, 1, 1, 60, 1, 1, 40);
            else
                F_SALTAPAN(w.salida, c.salto);
        });
        Visor w(q);
        q.mem.MMEMIMPWIN = "+";
        w.salida.MODOSALIDA = std::string(modo::Impresora);
        corridaVisor(w, p, "1 ");
        ASSERT_EQ(w.salida.consumos.size(), 1u);
        EXPECT_EQ(static_cast<bool>(qdxtest::consumoExacto(w.salida)), c.exacto) << c.guarda << c.salto;
    }
}

// A printer that cannot be opened: told on the message row, nothing run.
TEST_F(CorridaTest, PrinterThatCannotBeOpened) {
    q.mem.MMEMIMPWIN = "-";
    v.salida.MODOSALIDA = std::string(modo::Impresora);
    q.salida.setSink(PrinterSink{(dir.dir() / "NOHAY" / "LPT1.PRN").string()});
    fe.addKeys({'x'});
    EXPECT_FALSE(corridaVisor(v, paginas, "L "));
    EXPECT_TRUE(llamadas.empty());
    EXPECT_EQ(q.salida.device(), OutputChannel::Device::Screen);
    EXPECT_EQ(fe.position(), fe.size());
}

// ---- The operation, through the keyboard --------------------------------------

struct ENTRAVISTest : ::testing::Test {
    qdxtest::WorkDir dir{"entravis", true};
    HeadlessFrontend fe;
    Console con{fe};
    PaginasVisor paginas;
    std::vector<std::string> pantallas;  // row 23 at each wait for a key

    void familia(const char* eledeclar) {
        WorkAreas db;
        abreTablas(db);
        qdxtest::escribeFamilia(db.area(kAreaLista), 1, qdxtest::parejaPrueba(),
                                {{"ELEDECLAR", std::string(eledeclar)}, {"TIPDECLAR", std::string("O")}});
    }
    void ejecuta(const std::vector<int>& teclas) {
        qdxtest::Sesion s(con, 1);
        fe.onWait([&](HeadlessFrontend& f) { pantallas.push_back(f.line(23)); });
        const unsigned campanas = fe.bells();
        fe.addKeys(teclas);
        ENTRAVIS(s.q, paginas);
        bells = fe.bells() - campanas;
        EXPECT_EQ(fe.position(), fe.size()) << "keys left over";
        fila1 = fe.line(1);
        fila5 = fe.line(5);
    }
    unsigned bells = 0;
    std::string fila1, fila5;
};

TEST_F(ENTRAVISTest, JointReturnAsksForThePageAtOnce) {
    familia("C");
    // "00" is refused on screen; "5 " has no data; "-" leaves.
    ejecuta({'0', '0', '5', key::Enter, 'x', '-'});
    ASSERT_GE(pantallas.size(), 1u);
    EXPECT_NE(pantallas.front().find(cp("¿ PAGINA ?")), std::string::npos) << pantallas.front();
    EXPECT_NE(pantallas.front().find("/ [+ ] Por Impresora"), std::string::npos);
    bool sinDatos = false;
    for (const std::string& p : pantallas) sinDatos |= p.find(cp("¡ PAGINA SIN DATOS !. Pulse una tecla ...")) != std::string::npos;
    EXPECT_TRUE(sinDatos);
    EXPECT_NE(fila1.find("/0.- CONJUNTA : GARCIA LOPEZ JUAN"), std::string::npos) << fila1;
    EXPECT_EQ(fila5.find("DECLARANTE"), std::string::npos);
    EXPECT_GE(bells, 3u);  // the prompt, the refused "00", the page without data
}

TEST_F(ENTRAVISTest, DeclarantReturnGoesBackToTheDeclarantPromptOnScreen) {
    familia("S");
    // Declarant 1, printer mode, leave the page prompt; declarant 1 again,
    // leave the page prompt, leave the declarants.
    ejecuta({'1', '+', '-', '1', '-', '-'});
    // Waits: declarant prompt, page prompt, page prompt in printer mode,
    // declarant prompt again, page prompt on screen again, declarant prompt.
    ASSERT_EQ(pantallas.size(), 6u);
    EXPECT_NE(pantallas[1].find("/ [+ ] Por Impresora"), std::string::npos) << pantallas[1];
    EXPECT_NE(pantallas[2].find("/ [+ ] Por Pantalla / [00] Todas con \"->\""), std::string::npos) << pantallas[2];
    EXPECT_NE(pantallas[3].find(cp("¿DECLARANTE?")), std::string::npos) << pantallas[3];
    EXPECT_NE(pantallas[4].find("/ [+ ] Por Impresora"), std::string::npos) << pantallas[4];
}

}  // namespace
