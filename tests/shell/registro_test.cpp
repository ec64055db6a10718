#include "registro.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <string>

#include "platform/console.h"
#include "platform/headless.h"
#include "kit/rutinas.h"

namespace {

namespace fs = std::filesystem;

// The program reaches the family prompt, both cover screens and the return
// entry, the wealth entry and the finishing of a family (with its wealth
// returns and status reviews) through the routines every subsystem
// registers.
TEST(Registro, EveryBuiltRoutineIsReachableFromTheMenus) {
    qdx::HeadlessFrontend fe;
    qdx::Console con(fe);
    qdx::Qdx q(con, qdx::initialSettings());
    EXPECT_FALSE(q.F_RENTA);
    qdx::registraSubsistemas(q);
    EXPECT_TRUE(q.F_RENTA);
    for (const char* r : {"ENTRACAR", "ENTRAREN", "ENTRAIMP", "ENTRAACA", "PREPABAN", "PREPAFAC", "ENTRAVIS",
                          "ENTRALIS", "ENTRAMAN", "ENTRAPAT", "ACABAPA", "ESTADPA", "ESTADRE", "IMPRCOMP", "ENTIMPPA",
                          "IMPDIRPA", "IMPRDIRE", "ENTRAERR"}) {
        ASSERT_TRUE(q.rutinas.count(r)) << r;
        EXPECT_TRUE(q.rutinas.at(r)) << r;
    }
}

// Routines the program calls by name that are not built yet, each with
// what it does.  A routine leaves this list in the change that registers
// it; when the last one lands the list is empty.
const std::map<std::string, std::string> kPorConstruir = {
};

std::string leeFichero(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every name the sources call a routine by: the literal of each llama()
// call, and the names of the menus' tables, which call through a variable.
// A call through a variable anywhere else is reported in `sinNombre`, so
// that a new kind of call cannot slip past this list.
std::set<std::string> nombresLlamados(std::vector<std::string>& sinNombre) {
    const std::regex llamada(R"(\bllama\(\s*\w+\s*,\s*([^)]*)\))");
    const std::regex literal(R"re(^"([A-Z0-9_]+)"$)re");
    // The menus' tables: {'1', "ENTRACAR"} and subMenu(q, kX, "ENTRALIS", ...).
    const std::regex tablaFamilia(R"re(\{'.',\s*"([A-Z0-9_]+)"(?:,\s*(?:true|false))?\})re");
    const std::regex subMenu(R"re(subMenu\(\s*\w+\s*,\s*\w+\s*,\s*"([A-Z0-9_]+)")re");
    std::set<std::string> nombres;
    for (const auto& e : fs::recursive_directory_iterator(fs::path(QDX_SOURCE_DIR) / "src")) {
        const std::string ext = e.path().extension().string();
        if (ext != ".cpp" && ext != ".h") continue;
        const std::string texto = leeFichero(e.path());
        const bool menus = e.path().filename() == "menus.cpp";
        for (std::sregex_iterator it(texto.begin(), texto.end(), llamada), fin; it != fin; ++it) {
            const std::string arg = (*it)[1];
            std::smatch m;
            if (std::regex_match(arg, m, literal)) nombres.insert(m[1]);
            else if (!menus && e.path().filename() != "rutinas.h" && e.path().filename() != "rutinas.cpp")
                sinNombre.push_back(e.path().filename().string() + ": llama(q, " + arg + ")");
        }
        if (!menus) continue;
        for (const std::regex* r : {&tablaFamilia, &subMenu})
            for (std::sregex_iterator it(texto.begin(), texto.end(), *r), fin; it != fin; ++it)
                nombres.insert((*it)[1]);
    }
    return nombres;
}

// Every routine the program calls by name is registered, or listed above
// as not built yet; and nothing listed there is registered already.
TEST(Registro, EveryNameCalledIsRegisteredOrListedAsNotBuilt) {
    qdx::HeadlessFrontend fe;
    qdx::Console con(fe);
    qdx::Qdx q(con, qdx::initialSettings());
    qdx::registraSubsistemas(q);

    std::vector<std::string> sinNombre;
    const std::set<std::string> llamados = nombresLlamados(sinNombre);
    EXPECT_TRUE(sinNombre.empty()) << "a call by a name this test cannot see: " << sinNombre.front();
    // The scan finds the calls it is meant to find.
    for (const char* n : {"ENTRACAR", "ENTRAIMP", "ENTRALIS", "PREPABAN", "ENTRAVIS"})
        EXPECT_TRUE(llamados.count(n)) << n;

    for (const std::string& n : llamados) {
        const bool registrada = qdx::existeRutina(q, n);
        const bool listada = kPorConstruir.count(n) != 0;
        EXPECT_TRUE(registrada || listada) << n << " is called but neither registered nor listed as not built";
        EXPECT_FALSE(registrada && listada) << n << " is registered now: take it off the list";
    }
    for (const auto& [n, para] : kPorConstruir)
        EXPECT_TRUE(llamados.count(n)) << n << " (" << para << ") is listed but no longer called";
}

}  // namespace
