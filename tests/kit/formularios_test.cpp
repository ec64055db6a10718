// Form files of a run put in place together: nothing under a final name
// before the group is placed, everything after, each line handed over once
// its file is there, and no temporaries left however the group ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kit/formularios.h"
#include "platform/dospath.h"
#include "platform/fileio.h"
#include "support/workdir.h"

namespace {

using namespace qdx;
namespace fs = std::filesystem;

std::string contenido(const fs::path& p) {
    std::string b;
    return readWholeFile(p, b) ? b : std::string("<none>");
}

// Files in the folder other than the ones named.
std::vector<std::string> otros(const fs::path& dir, const std::vector<std::string>& conocidos) {
    std::vector<std::string> r;
    for (const auto& e : fs::directory_iterator(dir)) {
        const std::string n = e.path().filename().string();
        if (std::find(conocidos.begin(), conocidos.end(), n) == conocidos.end()) r.push_back(n);
    }
    return r;
}

struct Pendientes : ::testing::Test {
    qdxtest::WorkDir wd{"qdx_pendientes"};
    fs::path carpeta = wd.dir() / "F";
    DosPaths rutas = DosPaths::forWorkDir(wd.dir());
    Pendientes() { fs::create_directories(carpeta); }
};

TEST_F(Pendientes, NamesAppearOnlyWhenTheGroupIsPlacedInTheOrderQueued) {
    const std::vector<std::string> nombres = {"100001_1.REN", "100002_1.REN", "100003_1.REN"};
    std::ofstream(carpeta / nombres[1]) << "ANTERIOR";
    FormulariosPendientes p;
    std::string error;
    for (std::size_t i = 0; i < nombres.size(); ++i)
        ASSERT_TRUE(p.anade(rutas, "F\\" + nombres[i], "DATOS" + std::to_string(i), "linea" + std::to_string(i), error))
            << error;
    EXPECT_EQ(p.pendientes(), 3u);
    // Queued: the old file is untouched and the new names are not there yet.
    EXPECT_FALSE(fs::exists(carpeta / nombres[0]));
    EXPECT_EQ(contenido(carpeta / nombres[1]), "ANTERIOR");
    EXPECT_FALSE(fs::exists(carpeta / nombres[2]));

    std::vector<std::string> lineas;
    std::string fallido;
    ASSERT_TRUE(p.coloca([&](const std::string& l) { lineas.push_back(l); }, fallido, error)) << error;
    EXPECT_EQ(lineas, (std::vector<std::string>{"linea0", "linea1", "linea2"}));
    for (std::size_t i = 0; i < nombres.size(); ++i) EXPECT_EQ(contenido(carpeta / nombres[i]), "DATOS" + std::to_string(i));
    EXPECT_TRUE(otros(carpeta, nombres).empty());
    EXPECT_EQ(p.pendientes(), 0u);
}

TEST_F(Pendientes, AGroupDroppedLeavesTheOldFilesAndNoTemporaries) {
    std::ofstream(carpeta / "714001_1.PAT") << "ANTERIOR";
    {
        FormulariosPendientes p;
        std::string error;
        ASSERT_TRUE(p.anade(rutas, "F\\714001_1.PAT", "NUEVO", "", error));
        ASSERT_TRUE(p.anade(rutas, "F\\714002_1.PAT", "NUEVO", "", error));
    }
    EXPECT_EQ(contenido(carpeta / "714001_1.PAT"), "ANTERIOR");
    EXPECT_TRUE(otros(carpeta, {"714001_1.PAT"}).empty());
}

// A file that cannot take its name (a folder stands there) stops the
// placing: those before it are in place and listed, it and the rest are
// gone, and the failure names it.
TEST_F(Pendientes, AFileThatCannotBePlacedStopsTheGroupAndIsNamed) {
    fs::create_directories(carpeta / "100002_1.REN" / "dentro");
    FormulariosPendientes p;
    std::string error;
    for (int i = 1; i <= 3; ++i)
        ASSERT_TRUE(p.anade(rutas, "F\\10000" + std::to_string(i) + "_1.REN", "D", std::to_string(i), error));
    std::vector<std::string> lineas;
    std::string fallido;
    EXPECT_FALSE(p.coloca([&](const std::string& l) { lineas.push_back(l); }, fallido, error));
    EXPECT_EQ(fallido, "F\\100002_1.REN");
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(lineas, std::vector<std::string>{"1"});
    EXPECT_EQ(contenido(carpeta / "100001_1.REN"), "D");
    EXPECT_FALSE(fs::exists(carpeta / "100003_1.REN"));
    EXPECT_TRUE(otros(carpeta, {"100001_1.REN", "100002_1.REN"}).empty());
    EXPECT_EQ(p.pendientes(), 0u);
}

TEST_F(Pendientes, AFileThatCannotBeWrittenIsNotQueued) {
    FormulariosPendientes p;
    std::string error;
    EXPECT_FALSE(p.anade(rutas, "NOHAY\\100001_1.REN", "D", "", error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(p.pendientes(), 0u);
}

}  // namespace
