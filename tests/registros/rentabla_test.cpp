// The RENTABLA lookups over a small table of our own: the epigraph key,
// the search that stays inside the "3" rows, the modules that have a
// yield, and the working coefficients of an agrarian element.
#include "registros/rentabla.h"

#include <gtest/gtest.h>

#include "platform/text.h"
#include "support/workdir.h"

namespace {

using namespace qdx;

// One row to append: its key, its IAE epigraph, yields by module number (index 0 is module 1) and
// its excess amount.
struct Fila {
    const char* clave;
    const char* iae;
    std::vector<int> rendimientos;  // modules 1-7; agrarian: fields 11, 12
    int exceso = 0;
};

class RentablaTest : public ::testing::Test {
protected:
    // The table is emptied while held exclusively, then reopened in the default mode, so every
    // test starts from no rows.
    void SetUp() override {
        work_ = std::make_unique<qdxtest::WorkDir>("qdx_rentabla");
        db_.use(4, "RENTABLA.DBF", "RENTABLA", OpenMode::Exclusive);
        t().zap();
        db_.use(4, "RENTABLA.DBF", "RENTABLA");
    }
    WorkArea& t() { return db_.area(4); }
    // Yield k goes to module k+1, so {10, 20, 0, 0, 50} fills modules 1 to 5, leaving 3 and 4 at
    // zero. A module's name is written only when its yield is not zero. Each row is unlocked
    // before the next one is appended.
    void filas(const std::vector<Fila>& v) {
        for (const Fila& f : v) {
            ASSERT_TRUE(t().appendBlank());
            t().replace({{"CLAVE", f.clave}, {"IAE", f.iae}, {"EXCESO", f.exceso}});
            for (std::size_t k = 0; k < f.rendimientos.size(); ++k) {
                const int c = static_cast<int>(k) + 1;
                t().replace(campoRendimientoModulo(c), Num(f.rendimientos[k]));
                if (f.rendimientos[k]) t().replace(campoNombreModulo(c), "MODULO " + std::to_string(c));
            }
            t().unlock();
        }
    }
    std::unique_ptr<qdxtest::WorkDir> work_;
    WorkAreas db_;
};

// Examples from the table: " 642.3" is left-aligned to "642.3 ", "314.2 " groups to "314.", and
// all blanks or a lone dot give "".
TEST(ClaveEpigrafe, TrimmedLeftAlignedGroupsByThreeDigits) {
    struct Caso { const char* epigrafe; const char* clave; } casos[] = {
        {"642.3 ", "642.3 "}, {" 642.3", "642.3 "}, {"314.2 ", "314."}, {"315   ", "315."},
        {"463.1", "463."},    {"468.9", "468."},    {"316.2", "316.2 "}, {"      ", ""}, {"", ""}, {"   .  ", ""}, {"---.  ", "---.  "},
    };
    for (const Caso& c : casos) EXPECT_EQ(claveEpigrafe(c.epigrafe), c.clave) << '"' << c.epigrafe << '"';
}

TEST_F(RentablaTest, SearchStartsAtTheFirstModuleRowAndStopsAfterThem) {
    // Rows 2 to 4 are the "3" rows that follow the first "7". The sixth row comes after another
    // "7", so the search never reaches it.
    filas({{"7", "", {1, 2}},
           {"3", "314.", {100, 200}, 5000},
           {"3", "642.3", {10, 20, 0, 0, 50}, 3000},
           {"3", "642.3", {99}, 1},
           {"7", "", {3, 4}},
           {"3", "999.9", {1}, 1}});
    // "314.2" groups to "314.", which is the key of record 2.
    auto a = buscaEpigrafe(t(), "314.2");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->registro, 2u);
    // Modules 1, 2 and 5 have a yield: three modules, numbered by rank.
    auto b = buscaEpigrafe(t(), "642.3");
    ASSERT_TRUE(b);
    // Two rows hold "642.3"; the first of them, record 3, is the one found.
    EXPECT_EQ(b->registro, 3u);
    ASSERT_EQ(b->modulos.size(), 3u);
    EXPECT_EQ(b->modulos[0].campo, 1);
    EXPECT_EQ(b->modulos[2].campo, 5);
    EXPECT_EQ(b->modulos[2].rendimiento, Num(50));
    EXPECT_EQ(trimRight(b->modulos[2].nombre), "MODULO 5");
    EXPECT_EQ(b->exceso, Num(3000));
    // Present only after a row of another kind: not found.
    EXPECT_FALSE(buscaEpigrafe(t(), "999.9"));
    // Neither "642." nor a blank epigraph matches "314." or "642.3".
    EXPECT_FALSE(buscaEpigrafe(t(), "642."));
    EXPECT_FALSE(buscaEpigrafe(t(), " "));
}

TEST_F(RentablaTest, AgrarianCoefficientsInFileOrder) {
    filas({{"7", "", {13, 23}}, {"3", "642.3", {10}}, {"7", "", {26, 36}}});
    // Scales a list down by 100, so 20 becomes 0.20, the modified coefficient the text carries.
    auto div = [](std::vector<Num> v) {
        for (Num& x : v) x = x / Num(100);
        return v;
    };
    // Only the "7" rows count, in file order: false takes their first yield field (13, 26), true
    // their second (23, 36).
    EXPECT_EQ(coeficientesAgrarios(t(), false), (std::vector<Num>{13, 26}));
    EXPECT_EQ(coeficientesAgrarios(t(), true), (std::vector<Num>{23, 36}));

    struct Caso {
        const char* transforma;
        const char* reduccion;
        const char* modificado;
        std::vector<Num> primeros;
    } casos[] = {
        {" ", " ", "0.20", {13, 26}},
        {"+", " ", "0.20", {23, 36}},
        {"+", "+", "0.20", {23, 36}},  // transforming: the reduction does not apply
        {" ", "+", "0.20", div({20, 20})},
    };
    for (const Caso& c : casos) {
        // A 70-character element text: the transform flag sits at 32, the reduction flag at 33,
        // and the modified coefficient "0.20" fills 54 to 57.
        std::string texto(70, ' ');
        texto[32] = c.transforma[0];
        texto[33] = c.reduccion[0];
        texto.replace(54, 4, c.modificado);
        std::vector<Num> v = coeficientesElemento(t(), texto);
        ASSERT_EQ(v.size(), 17u);
        EXPECT_EQ(v[0], c.primeros[0]) << c.transforma << c.reduccion;
        EXPECT_EQ(v[1], c.primeros[1]) << c.transforma << c.reduccion;
        // Rows the table does not have count 0, unless the modified
        // coefficient stands everywhere.
        EXPECT_EQ(v[16], c.reduccion[0] == '+' && c.transforma[0] == ' ' ? Num::ratio(20, 100) : Num(0));
    }
}

}  // namespace
