// Direct preparation for the PDF step through the whole program, each run a
// process of its own (a station): the exit status 2, the batch of the
// step, the settings and the family released on the way out; a second
// station's bridge run refused while the first one's batch is pending; and
// the launcher that runs the batch.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "form100/fixture.h"
#include "kit/settings.h"
#include "platform/console.h"
#include "platform/cp850.h"
#include "platform/headless.h"
#include "registro.h"
#include "shell/qdx.h"
#include "support/commands.h"
#include "support/station.h"

namespace {

using namespace qdx;
namespace fs = std::filesystem;

// A station's run ended while the refusal of a pending batch was on row 23
// adds this to its exit status.
constexpr int kRechazada = 100;

class PasoPdf : public ::testing::Test {
public:
    PasoPdf() {
        // Family 8: declarant, spouse and a child, each with a return of
        // their own, finished.
        WorkAreas db;
        abreTablas(db);
        WorkArea& l = db.area(kAreaLista);
        WorkArea& r = db.area(kAreaRenta14);
        const auto f = qdxtest::familia(
            l, 8, {{1, "ROJO PINO LUIS"}, {2, "SOTO GIL ANA"}, {3, "ROJO SOTO PEDRO"}}, "I");
        for (std::uint32_t m = 1; m <= 3; ++m) qdxtest::acabada(l, f + m, "O", "  ", 100);
        qdxtest::trabajo(r, 8, 1, 30000, 4000);
        qdxtest::trabajo(r, 8, 2, 15000, 1500);
        qdxtest::trabajo(r, 8, 3, 6000, 200);
        db.closeAll();
    }

    // The whole program in a process of its own: the title's key, main
    // menu 1, the family, family option 8, income tax, bridge files, filed;
    // then leaving the family menu and the prompt if the program is still
    // running.  Answers its exit status (plus kRechazada).
    int estacion(int familia) {
        const std::string unidad = (oficina.dir() / "UNIDAD").string();
        qdxtest::Station s([&](int, int) {
            ::setenv("QUOLIDAX_DRIVE", unidad.c_str(), 1);
            HeadlessFrontend fe;
            fe.addText(" 1" + std::to_string(familia) + "\r81B +---");
            bool rechazada = false;
            fe.onWait([&](HeadlessFrontend& f) {
                rechazada = rechazada || f.line(23).find("PASO PDF PENDIENTE") != std::string::npos;
            });
            Console con(fe);
            Qdx q(con, initialSettings());
            registraSubsistemas(q);
            const int e = QDX(q);
            ::_exit(e + (rechazada ? kRechazada : 0));
        });
        return s.wait();
    }

    std::string lee(const std::string& nombre) const { return qdxtest::Oficina::lee(oficina.dir() / nombre); }
    bool hay(const std::string& nombre) const { return fs::exists(oficina.dir() / nombre); }
    fs::path pdf(const std::string& raiz) const { return oficina.dir() / "UNIDAD" / "RENTA14" / "PDF" / (raiz + ".PDF"); }

    // The launcher on the working folder with `programa` in place of the
    // program; answers its exit status.
    int lanzador(const std::string& programa) {
        int estado = -1;
        qdxtest::run("cd " + qdxtest::shellQuote(oficina.dir().string()) + " && QUOLIDAX_DRIVE=" +
                         qdxtest::shellQuote((oficina.dir() / "UNIDAD").string()) + " " +
                         qdxtest::shellQuote(std::string(QDX_SOURCE_DIR) + "/tools/lanzador") + " " + programa +
                         " </dev/null 2>/dev/null",
                     &estado);
        return estado;
    }

    // The PDF step on one file of the working folder; answers its status.
    int hextravo(const std::string& raiz) {
        int estado = -1;
        qdxtest::run("cd " + qdxtest::shellQuote(oficina.dir().string()) + " && QUOLIDAX_DRIVE=" +
                         qdxtest::shellQuote((oficina.dir() / "UNIDAD").string()) + " " +
                         qdxtest::shellQuote(std::string(QDX_SOURCE_DIR) + "/tools/hextravo") + " 100 " + raiz +
                         " N N E",
                     &estado);
        return estado;
    }

    static std::string linea(const std::string& raiz) {
        return "if exist " + raiz + ".REN call hextravo 100 " + raiz + " N N E\r\n";
    }

    qdxtest::OficinaRenta oficina{"pasopdf"};
};

TEST_F(PasoPdf, BridgeFilesOfThreeReturnsEndTheProgramWithStatusTwo) {
    EXPECT_EQ(estacion(8), 2);
    for (const char* f : {"100008_1.REN", "100008_2.REN", "100008_3.REN"}) EXPECT_TRUE(hay(f)) << f;
    EXPECT_EQ(lee("PAPELREN.BAT"), linea("100008_1") + linea("100008_2") + linea("100008_3"));
    Settings guardados;
    restoreSettings(guardados, oficina.dir() / std::string(kSettingsFileName));
    ASSERT_TRUE(guardados.get("MMEMABANDO"));
    EXPECT_EQ(guardados.get("MMEMABANDO")->text, "-");
    EXPECT_EQ(qdxtest::campo(8, 0, "CARACTER"), "  ");
    for (int m = 1; m <= 3; ++m) EXPECT_EQ(qdxtest::campo(8, m, "RENIMPRES"), "+ ") << m;
}

TEST_F(PasoPdf, APendingBatchHoldsOtherStationsUntilTheLauncherHasRunIt) {
    ASSERT_EQ(estacion(8), 2);
    const std::string tres = linea("100008_1") + linea("100008_2") + linea("100008_3");
    ASSERT_EQ(lee("PAPELREN.BAT"), tres);
    const std::string fichero2 = lee("100008_2.REN");

    // Another station's bridge run while the batch waits: refused, and
    // the first family's files and batch stay as they were.
    EXPECT_EQ(estacion(1), kRechazada + 0);
    EXPECT_EQ(lee("PAPELREN.BAT"), tres);
    EXPECT_EQ(lee("100008_2.REN"), fichero2);
    EXPECT_FALSE(hay("100001_1.REN"));

    // Lines outside the batch's pattern, which a shell would run.
    {
        std::ofstream bat(oficina.dir() / "PAPELREN.BAT", std::ios::binary | std::ios::app);
        bat << "echo x > PIRATA1.TXT\r\n"
            << "if exist 100008_1.REN call hextravo 100 100008_1 N N E & echo x > PIRATA2.TXT\r\n"
            << "if exist 100008_1.REN call hextravo 100 100008_3 N N E\r\n"
            << "if exist 100009_1.REN call hextravo 100 100009_1 N N E & echo x > PIRATA3.TXT\r\n";
    }
    // A file named only by a refused line: not the batch's to remove.
    std::ofstream(oficina.dir() / "100009_1.REN", std::ios::binary) << "ajeno";
    // The spouse's file damaged: the step leaves an error file for it.
    std::ofstream(oficina.dir() / "100008_2.REN", std::ios::binary) << "roto";

    // The launcher started on the folder runs the batch left behind
    // (the program in its place ends at once).
    EXPECT_EQ(lanzador("true"), 0);
    EXPECT_FALSE(hay("PAPELREN.BAT"));
    EXPECT_TRUE(fs::exists(pdf("100008_1")));
    EXPECT_FALSE(fs::exists(pdf("100008_2")));
    EXPECT_TRUE(fs::exists(pdf("100008_3")));
    EXPECT_NE(lee("100008_2.ERR").find("CABECERA NO VALIDA"), std::string::npos);
    EXPECT_FALSE(hay("PIRATA1.TXT"));
    EXPECT_FALSE(hay("PIRATA2.TXT"));
    EXPECT_FALSE(hay("PIRATA3.TXT"));
    // The bridge files the batch ran go with it, refused or not; the error
    // file stays for the family menu, and a file no accepted line names
    // stays where it was.
    for (const char* f : {"100008_1.REN", "100008_2.REN", "100008_3.REN"}) EXPECT_FALSE(hay(f)) << f;
    EXPECT_TRUE(hay("100008_2.ERR"));
    EXPECT_EQ(lee("100009_1.REN"), "ajeno");

    // Now the other station's run is taken: the earlier bridge files go.
    EXPECT_EQ(estacion(1), 2);
    EXPECT_EQ(lee("PAPELREN.BAT"), linea("100001_1"));
    EXPECT_TRUE(hay("100001_1.REN"));
    EXPECT_FALSE(hay("100008_1.REN"));
    EXPECT_TRUE(hay("100008_2.ERR"));  // error files are never erased
}

// A return prepared again whose new file is malformed: its error file,
// and no PDF of the earlier file left as if it were the return's; another
// return's PDF stays.
TEST_F(PasoPdf, AMalformedFileTakesTheEarlierPdfOfItsReturnAway) {
    const std::string bueno = "<T100020140A0000><AUX>...</T10026>\r\n</T100020140A0000>\r\n";
    for (const char* raiz : {"100008_1", "100008_2"}) {
        std::ofstream(oficina.dir() / (std::string(raiz) + ".REN"), std::ios::binary) << bueno;
        ASSERT_EQ(hextravo(raiz), 0);
        ASSERT_TRUE(fs::exists(pdf(raiz))) << raiz;
    }
    std::ofstream(oficina.dir() / "100008_1.REN", std::ios::binary) << "roto";
    EXPECT_EQ(hextravo("100008_1"), 0);
    EXPECT_NE(lee("100008_1.ERR").find("CABECERA NO VALIDA"), std::string::npos);
    EXPECT_FALSE(fs::exists(pdf("100008_1")));
    EXPECT_TRUE(fs::exists(pdf("100008_2")));
    // Prepared right once more: the PDF again, and the error file goes.
    std::ofstream(oficina.dir() / "100008_1.REN", std::ios::binary) << bueno;
    EXPECT_EQ(hextravo("100008_1"), 0);
    EXPECT_TRUE(fs::exists(pdf("100008_1")));
    EXPECT_FALSE(hay("100008_1.ERR"));
}

TEST_F(PasoPdf, TheLauncherRunsTheBatchAfterStatusTwoAndStartsTheProgramAgain) {
    // A program standing in for QUOLIDAX: the first run leaves a bridge
    // file and its batch and ends with 2; the second ends with 0.
    std::ofstream(oficina.dir() / "100008_1.REN", std::ios::binary)
        << "<T100020140A0000><AUX>...</T10026>\r\n</T100020140A0000>\r\n";
    std::ofstream(oficina.dir() / "LOTE.TXT", std::ios::binary) << linea("100008_1");
    const std::string programa =
        "bash -c 'echo x >> ARRANQUES.TXT; if [ ! -f VEZ ]; then touch VEZ; cp LOTE.TXT PAPELREN.BAT; exit 2; fi; exit 0'";
    EXPECT_EQ(lanzador(programa), 0);
    EXPECT_EQ(lee("ARRANQUES.TXT"), "x\nx\n");
    EXPECT_TRUE(fs::exists(pdf("100008_1")));
    EXPECT_FALSE(hay("PAPELREN.BAT"));
    EXPECT_FALSE(hay("100008_1.ERR"));
    // The bridge file goes with its batch: it stays in no backup.
    EXPECT_FALSE(hay("100008_1.REN"));
    // Any other status ends the launcher with it.
    EXPECT_EQ(lanzador("bash -c 'exit 5'"), 5);
}

}  // namespace
