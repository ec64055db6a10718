// A change of several files that cannot be finished: a rename refused
// half-way undoes what was renamed, in the run and at the next start.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "kit/sustitucion.h"
#include "support/ficheros.h"
#include "support/workdir.h"

namespace {

using namespace qdx;
namespace fs = std::filesystem;

void escribe(const std::string& nombre, const std::string& texto) {
    std::ofstream(nombre, std::ios::binary | std::ios::trunc) << texto;
}

// X and Y replaced together; Y's backup name is taken by a folder that is
// not empty, so that setting Y aside is refused after X is in place.
struct CambioImposible : ::testing::Test {
    qdxtest::WorkDir dir{"sustitucion"};
    const std::vector<Reemplazo> reemplazos = {{"X.NUE", "X.DBF", "X.ANT"}, {"Y.NUE", "Y.DBF", "Y.ANT"}};
    CambioImposible() {
        escribe("X.DBF", "x viejo");
        escribe("Y.DBF", "y viejo");
        fs::create_directories("Y.ANT/dentro");
    }
    void iguales() {
        EXPECT_EQ(qdxtest::leeFichero("X.DBF"), "x viejo");
        EXPECT_EQ(qdxtest::leeFichero("Y.DBF"), "y viejo");
        for (const char* n : {"X.NUE", "Y.NUE", "X.ANT", "CAMBIO.PEN"}) EXPECT_FALSE(fs::exists(n)) << n;
    }
};

TEST_F(CambioImposible, EnLaMismaCorridaSeDeshace) {
    Sustitucion s(dir.dir(), "CAMBIO.PEN");
    ASSERT_TRUE(s.prepara(reemplazos));
    escribe("X.NUE", "x nuevo");
    escribe("Y.NUE", "y nuevo");
    EXPECT_FALSE(s.coloca());
    iguales();
}

TEST_F(CambioImposible, AlArrancarSeDeshace) {
    // The note of a change cut after X was put in place.
    escribe("CAMBIO.PEN", "COLOCA\nX.NUE X.DBF X.ANT\nY.NUE Y.DBF Y.ANT\n");
    fs::rename("X.DBF", "X.ANT");
    escribe("X.DBF", "x nuevo");
    escribe("Y.NUE", "y nuevo");
    EXPECT_EQ(retomaSustitucion(dir.dir(), "CAMBIO.PEN", {}), Retomada::Deshecha);
    iguales();
}

}  // namespace
