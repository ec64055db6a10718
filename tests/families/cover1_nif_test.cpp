// The identity-number check: letters, completion in place, values left
// alone, and values refused as they stand.
#include <gtest/gtest.h>

#include <filesystem>

#include "families/nif.h"
#include "platform/console.h"
#include "platform/cp850.h"
#include "support/scenario.h"
#include "kit/fields.h"
#include "kit/settings.h"

namespace qdx {
namespace {

struct CasoNif {
    const char* tecleado;
    NifRevisado::Estado estado;
    const char* guardado;
};

class Nif : public ::testing::TestWithParam<CasoNif> {};

TEST_P(Nif, CompletaOLoDejaComoEsta) {
    const CasoNif& c = GetParam();
    NifRevisado r = revisaNif(c.tecleado);
    EXPECT_EQ(r.estado, c.estado) << c.tecleado;
    EXPECT_EQ(r.valor, c.guardado) << c.tecleado;
}

using E = NifRevisado::Estado;
INSTANTIATE_TEST_SUITE_P(
    Tabla, Nif,
    ::testing::Values(
        CasoNif{"12345678  ", E::Corregido, " 12345678Z"},    // letter added
        CasoNif{" 12345678Z", E::Completo, " 12345678Z"},     // stored form accepted
        CasoNif{"12345678Z ", E::Completo, " 12345678Z"},     // typed from the left
        CasoNif{"12345678 Z", E::Completo, " 12345678Z"},
        CasoNif{"12345678A ", E::Corregido, " 12345678Z"},    // wrong letter mended
        CasoNif{"23        ", E::Corregido, "       23T"},     // multiple of 23
        CasoNif{"46T       ", E::Completo, "       46T"},
        CasoNif{"1         ", E::Corregido, "        1R"},     // rest 1: first letter
        CasoNif{"22        ", E::Corregido, "       22E"},     // rest 22: last letter
        CasoNif{"99999999  ", E::Corregido, " 99999999R"},    // eight digits
        CasoNif{"00012345  ", E::Corregido, "    12345V"},     // leading zeros dropped
        CasoNif{"          ", E::SinCambio, "          "},
        CasoNif{"X1234567L ", E::SinCambio, "X1234567L "},    // other kinds of number
        CasoNif{"B12345678 ", E::SinCambio, "B12345678 "},
        CasoNif{"0         ", E::SinCambio, "0         "},
        CasoNif{"12.345.678", E::Invalido, "12.345.678"},     // not read as 12
        CasoNif{"1234567890", E::Invalido, "1234567890"},     // ten digits
        CasoNif{"123456789Z", E::Invalido, "123456789Z"},     // nine digits
        CasoNif{"12345678ZZ", E::Invalido, "12345678ZZ"},     // two letters
        CasoNif{"1234 5678 ", E::Invalido, "1234 5678 "},     // a blank inside the number
        CasoNif{"12345-678 ", E::Invalido, "12345-678 "},
        CasoNif{"-12345678 ", E::Invalido, "-12345678 "}));

TEST(NifLetras, TablaDeRestos) {
    // The rest of the division by 23 picks the letter, 0 giving T.
    const std::string letras = "TRWAGMYFPDXBNJZSQVHLCKE";
    for (int r = 0; r < 23; ++r) {
        EXPECT_EQ(letraNif(r), letras[static_cast<size_t>(r)]) << r;
        EXPECT_EQ(letraNif(23 * 1000 + r), letras[static_cast<size_t>(r)]) << r;
    }
}

// One identity field validated by F_NIF; what it holds afterwards is
// written on row 2.
void formaNif(Console& c) {
    Qdx q(c, initialSettings());
    q.mem.MMEMAVISO = "\x07";
    q.con.entry.confirm = true;
    std::string dni(10, ' ');
    std::string nombre(10, ' ');
    q.con.screen.write(0, 0, "N.I.F.:");
    F_GET(q, 0, 10, dni, "!!!!!!!!!!", {}, [&dni](Qdx& k) { return F_NIF(k, dni); });
    q.con.screen.write(1, 0, "Nombre:");
    F_GET(q, 1, 10, nombre, "!!!!!!!!!!");
    leerGrupo(q, Modo::Edicion);
    q.con.screen.write(2, 0, "dni=[" + dni + "]");
}

TEST(NifPantalla, Escenarios) {
    int vistos = 0;
    for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(QDX_TEST_DIR) / "scenarios")) {
        const std::string nombre = e.path().filename().string();
        if (!nombre.starts_with("cover1-nif")) continue;
        ++vistos;
        ScenarioResult r = runScenarioFile(e.path().string(), formaNif);
        EXPECT_TRUE(r.ok()) << nombre << "\n" << r.report();
    }
    EXPECT_GT(vistos, 0);
}

}  // namespace
}  // namespace qdx
