// Starting a station: ./run.sh starts the program through the launcher, in
// a build folder of its own, from a copy put in place whole; the launcher
// tells the clerk what it refused before the program's screen covers it.
// run.sh is run in a scratch copy of the checkout where the installer of
// packages and CMake are stand-ins, and the program is a small script.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "support/commands.h"

namespace {

namespace fs = std::filesystem;
using qdxtest::run;
using qdxtest::shellQuote;

std::string leePuesto(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void guionPuesto(const fs::path& p, const std::string& cuerpo) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << "#!/bin/bash\n" << cuerpo << "\n";
    fs::permissions(p, fs::perms::owner_all);
}

class Puesto : public ::testing::Test {
protected:
    Puesto() {
        raiz_ = fs::temp_directory_path() / ("qdx-puesto-" + std::to_string(::getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(raiz_);
        fs::create_directories(raiz_ / "tools");
        const fs::path fuente = QDX_SOURCE_DIR;
        for (const char* f : {"run.sh", "tools/lanzador", "tools/instala", "tools/hextravo"})
            if (fs::exists(fuente / f)) fs::copy_file(fuente / f, raiz_ / f);
    }
    ~Puesto() override {
        std::error_code ec;
        fs::remove_all(raiz_, ec);
    }
    bool hay(const fs::path& p) const { return fs::exists(raiz_ / p); }

    fs::path raiz_;
};

// A program standing in for QUOLIDAX: its first run leaves a bridge file
// and its batch and ends with 2, as direct preparation does; the next
// one ends with 0.
constexpr const char* kProgramaPuente =
    "echo x >> ARRANQUES.TXT\n"
    "if [ ! -f VEZ ]; then touch VEZ\n"
    "  printf '<T100020140A0000><AUX>...</T10026>\\r\\n</T100020140A0000>\\r\\n' > 100008_1.REN\n"
    "  printf 'if exist 100008_1.REN call hextravo 100 100008_1 N N E\\r\\n' > PAPELREN.BAT\n"
    "  exit 2\n"
    "fi\n"
    "exit 0";

// The README's command: the PDF step the program leaves runs, and the
// program starts again; the build is not ./test.sh's folder.
TEST_F(Puesto, RunShStartsTheStationThroughTheLauncher) {
    guionPuesto(raiz_ / "tools/deps.sh", "exit 0");
    guionPuesto(raiz_ / "programa", kProgramaPuente);
    // CMake: records how it was called; a build leaves the program and a
    // delivered file in the build folder.
    guionPuesto(raiz_ / "falso/cmake",
                 "echo \"$*\" >> " + shellQuote((raiz_ / "CMAKE.TXT").string()) +
                     "\nif [ \"$1\" = --build ]; then mkdir -p \"$2/src\" \"$2/deliveries\"; cp " +
                     shellQuote((raiz_ / "programa").string()) +
                     " \"$2/src/quolidax\"; echo e > \"$2/deliveries/LISTA14.RES\"; fi\nexit 0");
    int estado = -1;
    run("cd " + shellQuote(raiz_.string()) + " && env -u QDX_RUN_BUILD_DIR PATH=" +
            shellQuote((raiz_ / "falso").string()) + ":\"$PATH\" QUOLIDAX_DRIVE=" +
            shellQuote((raiz_ / "UNIDAD").string()) + " ./run.sh </dev/null >/dev/null 2>&1",
        &estado);
    EXPECT_EQ(estado, 0);
    EXPECT_EQ(leePuesto(raiz_ / "work/ARRANQUES.TXT"), "x\nx\n");
    EXPECT_TRUE(hay("UNIDAD/RENTA14/PDF/100008_1.PDF"));
    EXPECT_FALSE(hay("work/PAPELREN.BAT"));
    EXPECT_TRUE(hay("work/LISTA14.RES"));
    // The station ran the copy put in place, not the build's own file.
    EXPECT_EQ(leePuesto(raiz_ / "bin/quolidax"), leePuesto(raiz_ / "programa"));
    // Configured without the tests, never in ./test.sh's build/.
    const std::string llamadas = leePuesto(raiz_ / "CMAKE.TXT");
    EXPECT_NE(llamadas.find("-DQDX_TESTS=OFF"), std::string::npos) << llamadas;
    EXPECT_EQ(llamadas.find("-B build "), std::string::npos) << llamadas;
    EXPECT_EQ(llamadas.find("--build build "), std::string::npos) << llamadas;
}

// The copy the stations run is replaced whole: a station that has it open
// keeps reading the old program, the new one appears under the name at
// once and runnable, nothing is left aside, and the same bytes again
// replace nothing.
TEST_F(Puesto, TheStationsProgramIsReplacedWhole) {
    guionPuesto(raiz_ / "viejo", "echo viejo");
    guionPuesto(raiz_ / "nuevo", "echo nuevo; : " + std::string(200000, 'n'));
    const fs::path destino = raiz_ / "bin/quolidax";
    auto instala = [&](const char* de) {
        int estado = -1;
        run(shellQuote((raiz_ / "tools/instala").string()) + " " + shellQuote((raiz_ / de).string()) + " " +
                shellQuote(destino.string()),
            &estado);
        return estado;
    };
    auto inodo = [&] {
        struct stat st {};
        ::stat(destino.c_str(), &st);
        return st.st_ino;
    };
    ASSERT_EQ(instala("viejo"), 0);
    std::ifstream abierto(destino, std::ios::binary);  // a station running it
    const auto antes = inodo();
    ASSERT_EQ(instala("nuevo"), 0);
    std::stringstream leido;
    leido << abierto.rdbuf();
    EXPECT_EQ(leido.str(), leePuesto(raiz_ / "viejo"));
    EXPECT_NE(inodo(), antes);
    EXPECT_EQ(leePuesto(destino), leePuesto(raiz_ / "nuevo"));
    EXPECT_EQ(::access(destino.c_str(), X_OK), 0);
    EXPECT_EQ(std::distance(fs::directory_iterator(raiz_ / "bin"), fs::directory_iterator()), 1);
    const auto nuevo = inodo();
    ASSERT_EQ(instala("nuevo"), 0);
    EXPECT_EQ(inodo(), nuevo);
}

// A pane of a tmux server of our own, 80x25.
class Panel {
public:
    explicit Panel(const fs::path& dir) : base_("env -u TMUX TERM=xterm-256color tmux -L " + dir.filename().string() + " -f /dev/null") {}
    ~Panel() { run(base_ + " kill-server >/dev/null 2>&1"); }
    bool arranca(const std::string& orden) {
        int estado = -1;
        run(base_ + " new-session -d -x 80 -y 25 " + shellQuote(orden) + " </dev/null >/dev/null 2>&1", &estado);
        return estado == 0;
    }
    std::string pantalla() { return run(base_ + " capture-pane -p 2>/dev/null"); }
    void teclas(const std::string& k) { run(base_ + " send-keys " + k + " >/dev/null 2>&1"); }

private:
    std::string base_;
};

// A batch line the launcher refuses is told on the terminal, and the
// program, whose screen would cover it, waits for the clerk's Enter.
TEST_F(Puesto, TheLaunchersRefusalIsReadBeforeTheProgramsScreen) {
    int st = 0;
    run("tmux -V >/dev/null 2>&1", &st);
    if (st != 0) GTEST_SKIP() << "sin tmux";
    fs::create_directories(raiz_ / "work");
    std::ofstream(raiz_ / "work/PAPELREN.BAT", std::ios::binary) << "echo x > PIRATA.TXT\r\n";
    guionPuesto(raiz_ / "programa",
                 "printf '\\033[?1049h\\033[H\\033[2JPANTALLA DEL PROGRAMA\\n'; touch ARRANCADO; sleep 60");
    Panel panel(raiz_);
    ASSERT_TRUE(panel.arranca("cd " + shellQuote((raiz_ / "work").string()) + " && " +
                              shellQuote((raiz_ / "tools/lanzador").string()) + " " +
                              shellQuote((raiz_ / "programa").string()) + "; sleep 60"));
    EXPECT_TRUE(qdxtest::waitFor([&] { return panel.pantalla().find("pulse Intro para seguir") != std::string::npos; }))
        << panel.pantalla();
    const std::string vista = panel.pantalla();
    EXPECT_NE(vista.find("lanzador: linea de PAPELREN.BAT no valida, no se ejecuta: echo x > PIRATA.TXT"),
              std::string::npos)
        << vista;
    EXPECT_FALSE(hay("work/ARRANCADO"));
    EXPECT_FALSE(hay("work/PIRATA.TXT"));
    panel.teclas("Enter");
    EXPECT_TRUE(qdxtest::waitFor([&] { return hay("work/ARRANCADO"); }));
    EXPECT_FALSE(hay("work/PAPELREN.BAT"));
}

// Without a terminal nobody is waited for.
TEST_F(Puesto, WithoutATerminalTheLauncherDoesNotWait) {
    fs::create_directories(raiz_ / "work");
    std::ofstream(raiz_ / "work/PAPELREN.BAT", std::ios::binary) << "echo x > PIRATA.TXT\r\n";
    int estado = -1;
    const std::string dicho =
        run("cd " + shellQuote((raiz_ / "work").string()) + " && " + shellQuote((raiz_ / "tools/lanzador").string()) +
                " true </dev/null 2>&1",
            &estado);
    EXPECT_EQ(estado, 0);
    EXPECT_NE(dicho.find("no valida"), std::string::npos) << dicho;
    EXPECT_EQ(dicho.find("Intro"), std::string::npos) << dicho;
}

}  // namespace
