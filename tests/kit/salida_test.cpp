// Output of template pages: F_VISU on the screen, the printer port and the
// text file, F_SALTAPAN, F_ALFAMIN, F_BAS_DE and the output run with a file
// of its own per run.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/cp850.h"
#include "support/golden_file.h"
#include "platform/headless.h"
#include "platform/text.h"
#include "kit/areas.h"
#include "kit/context.h"
#include "kit/salida.h"
#include "kit/settings.h"
#include "support/golden.h"
#include "support/kill_points.h"
#include "support/workdir.h"

namespace {

using namespace qdx;
namespace fs = std::filesystem;

// A template block "zz" appended to the delivered texts.
const std::vector<std::string> kPlantilla = {
    "TITULO DE LA PAGINA",
    "Linea uno con texto largo     :",
    "Segunda linea",
    "Tercera linea",
};

void anadePlantilla(WorkAreas& db) {
    WorkArea& t = db.area(kAreaTexto);
    for (const std::string& l : kPlantilla) {
        ASSERT_TRUE(t.appendBlank());
        t.replace({{"CLAVE", std::string("zz")}, {"TEXTO", l}});
        t.unlock();
    }
}

struct SalidaTest : ::testing::Test {
    qdxtest::WorkDir dir{"salida", true};
    HeadlessFrontend fe;
    Console con{fe};
    Qdx q{con, initialSettings()};

    SalidaTest() {
        abreTablas(q.db);
        anadePlantilla(q.db);
    }
    // Printer output of a job that `cuerpo` writes, as bytes of LPT1.
    template <class F>
    std::string trabajo(F cuerpo) {
        EXPECT_TRUE(q.salida.openPrinterJob());
        q.salida.setDevice(OutputChannel::Device::Printer);
        cuerpo();
        EXPECT_TRUE(q.salida.closePrinter());
        q.salida.setDevice(OutputChannel::Device::Screen);
        return qdxtest::fileBytes(dir.dir() / "LPT1.PRN");
    }
};

TEST(ImporteVisu, MasksAndAsterisks) {
    struct Caso {
        const char* valor;
        const char* esperado;
    } casos[] = {
        {"1234567.89", "1234,567.89"},
        {"999.99", "     999.99"},
        {"12345678.9", "12345678.90"},
        {"9999999.99", "9999,999.99"},
        {"-999999.99", "-999,999.99"},
        {"-1000000", "***********"},
        {"100000000", "***********"},
    };
    for (const Caso& c : casos) EXPECT_EQ(importeVisu(*Num::parse(c.valor)), c.esperado) << c.valor;
}

TEST_F(SalidaTest, ScreenWritesTheTemplateLineAndTheValue) {
    Salida s(q);
    s.plantilla("zz");
    s.MLIN = 2;
    F_VISU(s, 1, 1, 0, 0);  // the title alone on row 3
    F_VISU(s, 1, 1, 15, "ABC", 1, 13);
    F_VISU(s, 0, 0, 67, *Num::parse("1234567.89"));
    F_VISU(s, 0, 0, 50, 0);        // 0 writes nothing
    F_VISU(s, 0, 0, 40, "     ");  // neither does a blank text
    EXPECT_EQ(trimRight(con.screen.line(3)).substr(1), "TITULO DE LA PAGINA");
    const std::string fila = con.screen.line(4);
    EXPECT_EQ(fila.substr(1, 14), "Linea uno con ");
    EXPECT_EQ(fila.substr(15, 3), "ABC");
    EXPECT_EQ(fila.substr(18, 13), "to largo     ");
    EXPECT_EQ(fila.substr(67, 11), "1234,567.89");
    EXPECT_EQ(s.MLIN, 4);
    EXPECT_EQ(s.leidas(), 2);
}

TEST_F(SalidaTest, TextFileRowsAreWrittenLeftToRight) {
    q.mem.MMEMIMPWIN = "+";
    const std::string bytes = trabajo([&] {
        Salida s(q, modo::Impresora);
        s.plantilla("zz");
        F_VISU(s, 1, 1, 0, 0);
        F_VISU(s, 1, 1, 15, "ABC", 1, 13);
        F_VISU(s, 0, 0, 20, cp("Ñu"), 18, 2);
    });
    EXPECT_EQ(bytes, "\r\n TITULO DE LA PAGINA\r\n Linea uno con ABCto\xD1u");
}

// Texts written anywhere on a row of the text file, right to left
// included, make one row as the screen would show it; the row goes out
// when the output moves on, before a value of F_VISU and when the run
// closes, never with a bare carriage return.
TEST_F(SalidaTest, TextFileComposesARowWrittenInAnyOrder) {
    q.mem.MMEMIMPWIN = "+";
    q.mem.MMEMDIRWIN = "true";
    Salida s(q, modo::Impresora);
    CorridaSalida run(s, "VISPATRI.TXT");
    ASSERT_TRUE(run.abre());
    s.escribe(1, 20, "DERECHA");
    s.escribe(1, 1, "IZQUIERDA");
    s.escribe(1, 5, "--");
    s.escribe(2, 3, "OTRA   ");
    s.MLIN = 2;
    F_VISU(s, 0, 1, 1, "F_VISU");
    s.escribe(4, 2, "FINAL");
    ASSERT_TRUE(run.cierraListado(false));
    EXPECT_EQ(qdxtest::fileBytes(dir.dir() / "VISPATRI.TXT"),
              "\r\n IZQU--RDA          DERECHA\r\n   OTRA\r\n F_VISU\r\n  FINAL");
}

TEST_F(SalidaTest, PrinterPortWritesTheTrimmedLine) {
    q.mem.MMEMIMPWIN = "-";
    const std::string bytes = trabajo([&] {
        Salida s(q, modo::Impresora);
        s.plantilla("zz");
        F_VISU(s, 1, 1, 0, 0);
        F_VISU(s, 1, 1, 25, "ABC", 1, 13);
    });
    // The value lands left of the line's end: the carriage goes back.
    EXPECT_EQ(bytes, "\r\n TITULO DE LA PAGINA\r\n Linea uno con texto largo     :\r                         ABC");
}

TEST_F(SalidaTest, SkippingABlock) {
    struct Caso {
        const char* modo;
        const char* impwin;
        int mlinDespues;
    } casos[] = {{"2", "+", 2}, {"3", "+", 2}, {"3", "-", 27}};
    for (const Caso& c : casos) {
        q.mem.MMEMIMPWIN = c.impwin;
        Salida s(q, c.modo);
        s.plantilla("zz");
        s.MLIN = 2;
        F_SALTAPAN(s, 25);
        EXPECT_EQ(s.MLIN, c.mlinDespues) << c.modo << c.impwin;
        EXPECT_EQ(s.leidas(), 25);
    }
}

TEST_F(SalidaTest, PortSkipMovesTheHead) {
    q.mem.MMEMIMPWIN = "-";
    const std::string bytes = trabajo([&] {
        Salida s(q, modo::Impresora);
        s.plantilla("zz");
        F_SALTAPAN(s, 2);
        F_VISU(s, 0, 1, 3, "X");
    });
    EXPECT_EQ(bytes, "\r\n\r\n \r\n   X");
}

TEST(Alfamin, ConversionTable) {
    EXPECT_EQ(F_ALFAMIN(cp("Año  ")), "A\xF1o");
    EXPECT_EQ(F_ALFAMIN("a^b"), "a b");
    EXPECT_EQ(F_ALFAMIN(cp("ÑÇçáéíóú")), "\xD1\xC7\xE7\xE1\xE9\xED\xF3\xFA");
    // Names are stored in capitals: their accents must not vanish.
    EXPECT_EQ(F_ALFAMIN(cp("GARCÍA PÉREZ ÁLVAREZ ÓSCAR ÚRSULA ARGÜELLES")),
              "GARC\xCD" "A P\xC9REZ \xC1LVAREZ \xD3SCAR \xDARSULA ARG\xDC" "ELLES");
    // The ordinal signs of Spanish addresses keep their Latin-1 bytes.
    EXPECT_EQ(F_ALFAMIN(cp("CL MAYOR 25 1º 2ª")), "CL MAYOR 25 1\xBA 2\xAA");
    // Letters the general conversion would keep are blanks here.
    EXPECT_EQ(F_ALFAMIN(cp("àü{~")), "    ");
    EXPECT_EQ(F_ALFAMIN(std::string("\x01x\x7F", 3)), " x ");
    EXPECT_EQ(F_ALFAMIN("AZ_az]"), "AZ_az]");
}

TEST(BasDe, BaseOrAmountOverRate) {
    EXPECT_EQ(F_BAS_DE(1000, 150, Num::ratio(15, 100)), Num(1000));
    EXPECT_EQ(F_BAS_DE(1000, 120, Num::ratio(15, 100)), Num(800));
    EXPECT_EQ(F_BAS_DE(1000, 100, Num::ratio(1005, 10000)), *Num::parse("995.02"));
    EXPECT_EQ(F_BAS_DE(1000, 100, 0), Num(0));
}

// The state half rounds away from zero and the rest takes what is left, so
// the two always add up to the deduction.
TEST(Mitades, HalfAndRestAddUp) {
    struct Caso {
        const char *x, *mitad, *resto;
    } casos[] = {
        {"100.00", "50.00", "50.00"}, {"100.01", "50.01", "50.00"}, {"0.01", "0.01", "0.00"},
        {"-0.01", "-0.01", "0.00"},   {"-100.03", "-50.02", "-50.01"}, {"0", "0", "0"},
    };
    for (const Caso& c : casos) {
        const Mitades m = mitades(*Num::parse(c.x));
        EXPECT_EQ(m.estatal, *Num::parse(c.mitad)) << c.x;
        EXPECT_EQ(m.autonomica, *Num::parse(c.resto)) << c.x;
    }
}

// ---- The output run ----------------------------------------------------------

// The run writes its file under the common name in a folder of its own:
// the viewer is given that name, and afterwards the file is the working
// folder's and the run's folder is gone.
TEST_F(SalidaTest, TextFileRunHasAFileOfItsOwnLeftAsTheCommonName) {
    q.mem.MMEMIMPWIN = "+";
    fs::create_directory(dir.dir() / "VISTO");
    q.mem.MMEMDIRWIN = "cp -t VISTO  ";
    Salida s(q, modo::Impresora);
    CorridaSalida run(s, "VISRENTA.TXT");
    ASSERT_TRUE(run.abre());
    const fs::path propio = run.fichero();
    EXPECT_EQ(propio.filename(), "VISRENTA.TXT");
    EXPECT_NE(fs::canonical(propio.parent_path()), fs::canonical(dir.dir()));
    F_VISU(s, 0, 1, 1, "PAGINA");
    EXPECT_TRUE(run.cierra());
    EXPECT_EQ(q.salida.device(), OutputChannel::Device::Screen);
    const std::string esperado = "\r\n PAGINA\r\n " + std::string(79, '-');
    EXPECT_EQ(qdxtest::fileBytes(dir.dir() / "VISRENTA.TXT"), esperado);
    EXPECT_EQ(qdxtest::fileBytes(dir.dir() / "VISTO" / "VISRENTA.TXT"), esperado);
    EXPECT_FALSE(fs::exists(propio.parent_path()));
}

// A run whose write fails (the disk full: a child process limited to files
// of 16 KB) says so, and leaves the last good file under the common name
// and nothing of its own; the viewer is not run on the partial file.
TEST_F(SalidaTest, FailedWriteLeavesTheLastGoodFile) {
    q.mem.MMEMIMPWIN = "+";
    struct Case {
        const char* nombre;
        bool listado;  // closed as a listing
    };
    for (const Case c : {Case{"VISRENTA.TXT", false}, Case{"LISTOTAL.TXT", true}}) {
        SCOPED_TRACE(c.nombre);
        const std::string bueno = "ULTIMA BUENA\r\n";
        std::ofstream(dir.dir() / c.nombre, std::ios::binary) << bueno;
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::signal(SIGXFSZ, SIG_IGN);
            const struct rlimit limite = {16 * 1024, 16 * 1024};
            ::setrlimit(RLIMIT_FSIZE, &limite);
            q.mem.MMEMDIRWIN = "touch VISTO";
            Salida s(q, modo::Impresora);
            CorridaSalida run(s, c.nombre);
            if (!run.abre()) ::_exit(3);
            for (int i = 0; i < 1000; ++i) F_VISU(s, 0, 1, 1, "LINEA DEMASIADO LARGA PARA EL DISCO " + std::to_string(i));
            const bool bien = c.listado ? run.cierraListado(true) : run.cierra();
            ::_exit(bien ? 0 : 1);
        }
        int st = 0;
        ASSERT_EQ(::waitpid(pid, &st, 0), pid);
        ASSERT_TRUE(WIFEXITED(st));
        EXPECT_EQ(WEXITSTATUS(st), 1) << "the failed write is reported";
        EXPECT_EQ(qdxtest::fileBytes(dir.dir() / c.nombre), bueno);
        EXPECT_FALSE(fs::exists(dir.dir() / "VISTO"));
        for (const auto& e : fs::directory_iterator(dir.dir()))
            EXPECT_EQ(e.path().filename().string().find(".~"), std::string::npos) << e.path();
    }
}

// A kill at every write of a text-file run reaches the rename that makes
// its file the common name: one kill leaves the run's own file whole
// beside the last good one, which is still there; every kill leaves the
// common name the last good file or the new one.
TEST_F(SalidaTest, KillAtEveryWriteOfATextFileRunReachesItsRename) {
    q.mem.MMEMIMPWIN = "+";
    const fs::path comun = dir.dir() / "LISTOTAL.TXT";
    const std::string bueno = "ULTIMA BUENA\r\n";
    const std::string nuevo = "\r\n NUEVA";
    auto propios = [&] {
        std::vector<fs::path> v;
        for (const auto& e : fs::directory_iterator(dir.dir()))
            if (e.path().filename().string().rfind("LISTOTAL.TXT.~", 0) == 0) v.push_back(e.path());
        return v;
    };
    bool antesDelNombre = false;
    const long muertes = qdxtest::killAtEveryWrite(
        [&] {
            for (const fs::path& p : propios()) fs::remove_all(p);
            std::ofstream(comun, std::ios::binary | std::ios::trunc) << bueno;
        },
        [&] {
            Salida s(q, modo::Impresora);
            CorridaSalida run(s, "LISTOTAL.TXT");
            if (!run.abre()) throw std::runtime_error("not opened");
            F_VISU(s, 0, 1, 1, "NUEVA");
            if (!run.cierraListado(false)) throw std::runtime_error("not written");
        },
        [&](long ronda) {
            const std::string ahora = qdxtest::fileBytes(comun);
            EXPECT_TRUE(ahora == bueno || ahora == nuevo) << "round " << ronda;
            std::string suyo;
            for (const fs::path& p : propios())
                antesDelNombre |= ahora == bueno && readWholeFile(p / "LISTOTAL.TXT", suyo) && suyo == nuevo;
        });
    EXPECT_GT(muertes, 0);
    EXPECT_TRUE(antesDelNombre);
    EXPECT_EQ(qdxtest::fileBytes(comun), nuevo);
}

TEST_F(SalidaTest, PortRunSetsThePageLengthAndEjectsAtTheEnd) {
    q.mem.MMEMIMPWIN = "-";
    q.MLONG = 66;
    Salida s(q, modo::Impresora);
    CorridaSalida run(s, "VISRENTA.TXT");
    ASSERT_TRUE(run.abre());
    F_VISU(s, 0, 1, 1, "A");
    run.separa();
    EXPECT_EQ(s.MLIN, 0);
    F_VISU(s, 0, 1, 1, "B");
    EXPECT_TRUE(run.cierra());
    EXPECT_EQ(qdxtest::fileBytes(dir.dir() / "LPT1.PRN"), "\x1B" "C\x42\r\n A\x0C\r\r\n B\x0C\r");
    EXPECT_FALSE(fs::exists(dir.dir() / "VISRENTA.TXT"));
}

// A listing's page break and printer codes reach the paper only: the text
// file gets neither, and its lines run on.
TEST_F(SalidaTest, ListingPageBreakAndCodesOnPaperOnly) {
    q.MLONG = 66;
    struct Caso {
        const char* impwin;
        const char* fichero;
        std::string bytes;
        int mlin;  // MLIN after the second line
    } casos[] = {
        {"-", "LPT1.PRN", "\x1B" "C\x42" "\r" "\r\n A" "\x0C\r" "\r\n B" "\x0C\r", 1},
        {"+", "LISTA.TXT", "\r\n A\r\n B", 2},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.impwin);
        q.mem.MMEMIMPWIN = c.impwin;
        Salida s(q, modo::Impresora);
        CorridaSalida run(s, "LISTA.TXT");
        ASSERT_TRUE(run.abre());
        run.codigo("\r");
        F_VISU(s, 0, 1, 1, "A");
        run.saltoPagina();
        F_VISU(s, 0, 1, 1, "B");
        EXPECT_EQ(s.MLIN, c.mlin);
        EXPECT_TRUE(run.cierraListado(false));
        EXPECT_EQ(qdxtest::fileBytes(dir.dir() / c.fichero), c.bytes);
    }
}

// Two stations printing to the text file at the same time: each viewer
// shows its own station's text only.
TEST(CorridaDosEstaciones, EachViewerSeesItsOwnRun) {
    qdxtest::WorkDir dir("salida2", true);
    std::vector<pid_t> hijos;
    for (int estacion = 1; estacion <= 2; ++estacion) {
        fs::create_directory(dir.dir() / ("VISTO" + std::to_string(estacion)));
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            int estado = 1;
            {
                HeadlessFrontend fe;
                Console con{fe};
                Qdx q{con, initialSettings()};
                q.mem.MMEMIMPWIN = "+";
                q.mem.MMEMDIRWIN = "cp --backup=numbered -t VISTO" + std::to_string(estacion);
                            for (int vuelta = 0; vuelta < 20; ++vuelta) {
                    Salida s(q, modo::Impresora);
                    CorridaSalida run(s, "VISRENTA.TXT");
                    if (!run.abre()) break;
                    for (int i = 0; i < 200; ++i) F_VISU(s, 0, 1, 1, "FAMILIA " + std::to_string(estacion));
                    if (!run.cierra()) break;
                    if (vuelta == 19) estado = 0;
                }
            }
            ::_exit(estado);
        }
        hijos.push_back(pid);
    }
    for (pid_t h : hijos) {
        int st = 0;
        ASSERT_EQ(::waitpid(h, &st, 0), h);
        EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
    }
    for (int estacion = 1; estacion <= 2; ++estacion) {
        int vistos = 0;
        for (const auto& e : fs::directory_iterator(dir.dir() / ("VISTO" + std::to_string(estacion)))) {
            ++vistos;
            const std::string texto = qdxtest::fileBytes(e.path());
            EXPECT_EQ(texto.find("FAMILIA " + std::to_string(3 - estacion)), std::string::npos);
            EXPECT_NE(texto.find("FAMILIA " + std::to_string(estacion)), std::string::npos);
        }
        EXPECT_EQ(vistos, 20);
    }
    EXPECT_TRUE(fs::exists(dir.dir() / "VISRENTA.TXT"));
}

}  // namespace
