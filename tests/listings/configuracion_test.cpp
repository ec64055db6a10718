// Configuration screen: a page length other than 72 or 66 refused; the
// bell switched off and stored as an empty text; the viewer command kept
// as typed; the settings saved on accepting, with or without a revision;
// the RENSOLO1 markers for each combination of setting and files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "kit/context.h"
#include "kit/settings.h"
#include "listings/mantenimiento.h"
#include "platform/cp850.h"
#include "platform/dospath.h"
#include "support/ficheros.h"
#include "support/scenario.h"
#include "support/workdir.h"

namespace {

using namespace qdx;
namespace fs = std::filesystem;

struct PantallaConfiguracion : ::testing::Test {
    qdxtest::WorkDir dir{"configuracion", true};

    // Runs option 4 with the keys of a scenario; `despues` sees the run's
    // context once it returns.
    void corre(const std::string& escenario, const std::function<void(Qdx&)>& despues = {}) {
        const ScenarioResult res =
            runScenario(Scenario::parse("form configuracion\n" + escenario, "configuracion.scn"), [&](Console& c) {
                Qdx q(c, initialSettings());
                q.mem.MMEMAVISO = "\x07";
                q.mem.MMEMCONFIR = "-";
                q.mem.MMEMSOLO1 = "-";
                q.MLONG = 72;
                q.MCURSOR = 1;
                q.MFECHA = Date::fromYmd(2015, 2, 1);  // set at start-up
                q.MOPCION = "4";
                ENTRAMAN(q);
                if (despues) despues(q);
            });
        EXPECT_TRUE(res.ok()) << res.report();
    }

    static Settings guardados() {
        Settings s = initialSettings();
        EXPECT_EQ(restoreSettings(s, kSettingsFileName), SettingsFile::Sound);
        return s;
    }
};

// 70 is refused with the bell and the cursor kept in the field; 66 is
// taken.  The bell switched off is stored as an empty text, and the new
// viewer command keeps its letter case.
TEST_F(PantallaConfiguracion, RevisarYGuardar) {
    corre(R"(expect 12 11 "Tamaño de Página   : 72 (72/66) En Visualiz./Listados LPT1"
expect 23 4 "¿ CORRECTO ?  [ ]  [+] Revisar"
keys +<Enter><Enter><Ctrl+Y>less -R<Enter><Enter>70
expect 23 4 "¡ VALORES ADMITIDOS: 72, 66 ! Pulse una tecla"
keys <Home>
expect 23 4 "                                             "
expect-cursor 12 32
keys <Ctrl+Y>66-
expect-cursor 14 32
keys <Enter><Enter><Enter><Enter><Enter><Enter><Enter>
expect 13 32 "-"
expect 23 4 "¿ CORRECTO ?  [ ]  [+] Revisar"
keys <Space>
expect-end
)",
          [](Qdx& q) {
              EXPECT_EQ(q.mem.MMEMPAGINA, Num(66));
              EXPECT_EQ(q.MLONG, Num(66));
              EXPECT_EQ(q.mem.MMEMAVISO, "");
          });
    const Settings s = guardados();
    EXPECT_EQ(s.MMEMPAGINA, Num(66));
    EXPECT_EQ(s.MMEMAVISO, "");
    EXPECT_EQ(s.MMEMDIRWIN, "less -R" + std::string(32, ' '));
    EXPECT_FALSE(fs::exists("RENSOLO1.POS"));
}

// An emptied working date is refused and the cursor kept in the field:
// invoices, letters and listings take their date from it.  So is a date
// that is none (29-02-25).  Each refusal says why on the message row until
// a key is pressed.
TEST_F(PantallaConfiguracion, FechaDeTrabajoVaciaRechazada) {
    corre(R"(keys +<Ctrl+Y><Enter>
expect 23 4 "¡ FECHA OBLIGATORIA ! Pulse una tecla"
expect-bells 2
keys <Space>
expect 23 4 "                                     "
expect-cursor 6 32
keys 290225
expect 6 32 "29-02-25"
expect 23 4 "¡ FECHA INCORRECTA ! Pulse una tecla"
expect-bells 3
keys <Space>
expect 23 4 "                                     "
expect-cursor 6 32
keys 100315
expect-cursor 8 32
keys <PgDn><Space>
expect-end
)",
          [](Qdx& q) { EXPECT_EQ(q.MFECHA, Date::fromYmd(2015, 3, 10)); });
}

// With the bell switched off, a key a field refuses (a letter in the page
// length) is silent too; a refused answer in a "+/-" field says which it
// takes on the message row, with no bell, and leaves the value the field
// had.
TEST_F(PantallaConfiguracion, SinAvisoSonoroYRespuestaRechazada) {
    corre(R"(keys +<Enter*5>-<PgDn>
expect 13 32 "-"
expect-bells 1
keys +<Enter*4>x<Enter>
expect-cursor 13 32
expect-bells 1
keys <Up*2>x
expect 23 4 "¡ VALORES ADMITIDOS: +, - ! Pulse una tecla"
expect-bells 1
keys <Home>
expect-cursor 11 32
expect 11 32 "+"
expect 23 4 "                                           "
keys <Enter*2><PgDn><Space>
expect-bells 1
expect-end
)",
          [](Qdx& q) {
              EXPECT_EQ(q.mem.MMEMAVISO, "");
              EXPECT_EQ(q.mem.MMEMIMPRE, "+");
              EXPECT_EQ(q.MLONG, Num(72));
          });
}

// Accepting at once still saves the settings and sets the marker to match.
TEST_F(PantallaConfiguracion, AceptarSinRevisar) {
    fs::remove(kSettingsFileName);
    std::ofstream("RENSOLO1.POS") << "";
    corre("keys <Space>\nexpect-end\n");
    EXPECT_TRUE(fs::exists(kSettingsFileName));
    EXPECT_FALSE(fs::exists("RENSOLO1.POS"));
}

// RENSOLO1.POS after saving, for each setting and each state of the two
// files: made from .NEG (or empty when there is none) for "+", kept when it
// is there already, gone for "-".
TEST(MarcaSolo1, CadaCombinacion) {
    qdxtest::WorkDir dir{"solo1"};
    const DosPaths rutas = DosPaths::forWorkDir(fs::current_path());
    struct Caso {
        bool solo1, hayNeg, hayPos;
        bool quedaPos;
        const char* contenido;  // of RENSOLO1.POS afterwards
    };
    const Caso casos[] = {
        {true, true, false, true, "NEG"},  {true, false, false, true, ""},
        {true, true, true, true, "POS"},   {true, false, true, true, "POS"},
        {false, true, true, false, ""},    {false, false, true, false, ""},
        {false, true, false, false, ""},   {false, false, false, false, ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::to_string(c.solo1) + std::to_string(c.hayNeg) + std::to_string(c.hayPos));
        fs::remove("RENSOLO1.NEG");
        fs::remove("RENSOLO1.POS");
        if (c.hayNeg) std::ofstream("RENSOLO1.NEG") << "NEG";
        if (c.hayPos) std::ofstream("RENSOLO1.POS") << "POS";
        marcaSolo1(rutas, c.solo1);
        EXPECT_EQ(fs::exists("RENSOLO1.POS"), c.quedaPos);
        if (c.quedaPos) {
            EXPECT_EQ(qdxtest::leeFichero("RENSOLO1.POS"), c.contenido);
        }
        EXPECT_EQ(fs::exists("RENSOLO1.NEG"), c.hayNeg);
    }
}

}  // namespace
