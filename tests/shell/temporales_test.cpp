// Temporary files and folders of stations killed while writing (the
// settings file, a form file in \AEAT\100\, a listing's folder) are removed
// at the next start; those of stations still writing are left alone.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "platform/dospath.h"
#include "platform/fileio.h"
#include "platform/process.h"
#include "shell/qdx.h"
#include "support/station.h"

namespace {

using namespace qdx;
using qdxtest::Station;
namespace fs = std::filesystem;

class Temporales : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/qdxtmpXXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        raiz_ = tmpl;
        fs::create_directories(raiz_ / "PROG");
        fs::create_directories(raiz_ / "AEAT" / "100");
        fs::create_directories(raiz_ / "AEAT" / "714");
        paths_.workDir = raiz_ / "PROG";
        paths_.driveRoot = raiz_;
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(raiz_, ec);
    }

    // A station writing its temporaries: a file beside RENMEMOR.MEM, a form
    // file beside \AEAT\100\100001_1.REN and a listing's folder; it answers
    // once they are made and keeps them until it ends.
    Station escritor() const {
        const fs::path raiz = raiz_;
        return Station([raiz](int in, int out) {
            std::string tmp;
            std::vector<int> abiertos;
            abiertos.push_back(createBeside((raiz / "PROG" / "RENMEMOR.MEM").string(), tmp));
            abiertos.push_back(createBeside((raiz / "AEAT" / "100" / "100001_1.REN").string(), tmp));
            abiertos.push_back(createBeside((raiz / "AEAT" / "714" / "714001_1.PAT").string(), tmp));
            TempFolder carpeta;
            const bool ok = carpeta.create((raiz / "PROG" / "LISTOTAL.TXT").string());
            for (int fd : abiertos)
                if (fd < 0) Station::answer(out, '0');
            Station::answer(out, ok ? '1' : '0');
            Station::next(in);
            // Ends normally only when told: the temporaries are its own to
            // remove then (nothing here removes them, as a kill would not).
            ::_exit(0);
        });
    }

    // Temporary names in the three folders.
    std::set<std::string> temporales() const {
        std::set<std::string> nombres;
        for (const fs::path& d : {raiz_ / "PROG", raiz_ / "AEAT" / "100", raiz_ / "AEAT" / "714"})
            for (const auto& e : fs::directory_iterator(d))
                if (e.path().filename().string().find(".~") != std::string::npos)
                    nombres.insert(e.path().filename().string());
        return nombres;
    }

    fs::path raiz_;
    DosPaths paths_;
};

TEST_F(Temporales, KilledStationsTemporariesGoAtTheNextStartLiveOnesStay) {
    Station muerta = escritor();
    ASSERT_EQ(muerta.receive(), '1');
    const std::set<std::string> deMuerta = temporales();
    ASSERT_EQ(deMuerta.size(), 4u);
    muerta.kill();

    Station viva = escritor();
    ASSERT_EQ(viva.receive(), '1');
    std::set<std::string> deViva = temporales();
    for (const auto& n : deMuerta) deViva.erase(n);
    ASSERT_EQ(deViva.size(), 4u);
    // Files of other names are never touched.
    for (const char* otro : {"PROG/RENMEMOR.MEM", "PROG/VIB3E7EZ.TXT", "AEAT/100/100001_1.REN", "PROG/A.~abcdef"})
        std::ofstream(raiz_ / otro) << "x";

    EXPECT_EQ(limpiaTemporales(paths_), 4);
    std::set<std::string> quedan = deViva;
    quedan.insert("A.~abcdef");
    EXPECT_EQ(temporales(), quedan);
    for (const char* otro : {"PROG/RENMEMOR.MEM", "PROG/VIB3E7EZ.TXT", "AEAT/100/100001_1.REN"})
        EXPECT_TRUE(fs::exists(raiz_ / otro)) << otro;

    viva.kill();
    EXPECT_EQ(limpiaTemporales(paths_), 4);
    EXPECT_EQ(temporales(), std::set<std::string>{"A.~abcdef"});
}

// Whether a process is still running (a zombie waiting for its parent to
// collect it is not).
bool enMarcha(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string linea;
    if (!std::getline(stat, linea)) return false;
    const auto cierre = linea.rfind(')');
    return cierre != std::string::npos && cierre + 2 < linea.size() && linea[cierre + 2] != 'Z';
}

// A station killed while the pager that stands in for the viewer program
// shows a listing: the pager ends with it, and the UTF-8 copy the pager was
// given goes at the next start with the station's other temporaries.
TEST_F(Temporales, KilledStationsPagerEndsAndItsCopyGoesAtTheNextStart) {
    const fs::path visto = raiz_ / "visto.out";
    const fs::path pager = raiz_ / "pager";
    std::ofstream(pager) << "#!/bin/sh\necho \"$$ $1\" > '" << visto.string() << ".~'\nmv '" << visto.string()
                         << ".~' '" << visto.string() << "'\nexec sleep 60\n";
    fs::permissions(pager, fs::perms::owner_all);
    const DosPaths paths = paths_;
    Station estacion([&](int, int out) {
        ::setenv("PAGER", pager.c_str(), 1);
        // The listing as a printer run leaves it: in a folder of the run's
        // own, Latin-1, handed to the viewer program.
        TempFolder corrida;
        if (!corrida.create((paths.workDir / "LISTOTAL.TXT").string())) ::_exit(2);
        std::ofstream(corrida.path() / "LISTOTAL.TXT", std::ios::binary) << "GARC\xCD" "A L\xD3PEZ\r\n";
        Station::answer(out, '1');
        runCommand("C:\\WINDOWS\\NOTEPAD", corrida.path().filename().string() + "\\LISTOTAL.TXT", nullptr, paths);
        ::_exit(0);
    });
    ASSERT_EQ(estacion.receive(), '1');
    for (int i = 0; i < 500 && !fs::exists(visto); ++i) ::usleep(10000);
    ASSERT_TRUE(fs::exists(visto)) << "the pager did not start";
    pid_t paginador = 0;
    std::string copia;
    std::ifstream(visto) >> paginador >> copia;
    ASSERT_GT(paginador, 0);
    ASSERT_TRUE(fs::exists(copia)) << copia;
    EXPECT_NE(copia.find("LISTOTAL.TXT"), std::string::npos) << copia;
    estacion.kill();

    bool vivo = true;
    for (int i = 0; i < 300 && (vivo = enMarcha(paginador)); ++i) ::usleep(10000);
    EXPECT_FALSE(vivo) << "the pager outlives its station";
    if (vivo) ::kill(paginador, SIGKILL);
    limpiaTemporales(paths_);
    EXPECT_FALSE(fs::exists(copia)) << copia;
    EXPECT_TRUE(temporales().empty());
    // The copy's folder, wherever it was, is not left for ever.
    std::error_code ec;
    if (fs::exists(copia, ec)) fs::remove_all(fs::path(copia).parent_path(), ec);
}

// Stations killed at random moments while they save the settings and
// write form files, over and over: after each kill a start leaves no
// temporary behind, and the files in place are always whole.
// QDX_MATANZAS asks for more kills than the quick run's.
TEST_F(Temporales, RandomKillsWhileWritingLeaveNothingAfterTheNextStart) {
    const char* pedidas = std::getenv("QDX_MATANZAS");
    const int matanzas = pedidas ? std::max(1, std::atoi(pedidas)) : 40;
    const fs::path ajustes = raiz_ / "PROG" / "RENMEMOR.MEM";
    const fs::path formulario = raiz_ / "AEAT" / "100" / "100001_1.REN";
    const std::string contenido(3000, 'F');
    std::minstd_rand azar(12345);
    int operaciones = 0, restos = 0, rotos = 0;
    for (int i = 0; i < matanzas; ++i) {
        Station escribe([&](int, int out) {
            Station::answer(out, '1');
            for (;;) {
                std::string tmp;
                for (const fs::path& destino : {ajustes, formulario}) {
                    const int fd = createBeside(destino.string(), tmp);
                    if (fd < 0) ::_exit(2);
                    if (!pwriteFull(fd, contenido.data(), contenido.size(), 0) ||
                        !renameIntoPlace(fd, tmp.c_str(), destino.c_str()))
                        ::_exit(3);
                    ::close(fd);
                }
            }
        });
        ASSERT_EQ(escribe.receive(), '1');
        ::usleep(static_cast<useconds_t>(azar() % 20000));
        escribe.kill();
        ++operaciones;
        limpiaTemporales(paths_);
        if (!temporales().empty()) ++restos;
        for (const fs::path& f : {ajustes, formulario}) {
            std::error_code ec;
            if (fs::exists(f, ec) && fs::file_size(f) != contenido.size()) ++rotos;
        }
    }
    EXPECT_EQ(restos, 0);
    EXPECT_EQ(rotos, 0);
    std::printf("writers killed %d times: temporaries left after the next start %d, files not whole %d\n",
                operaciones, restos, rotos);
}

}  // namespace
