// The calculation's reading of LISTA14 and RENTA14 through the work areas:
// group order, deleted records, signed amounts, members found from the
// family record, and where the work areas are left.
#include <gtest/gtest.h>

#include "fixture.h"

using namespace qdx;
using namespace qdx::test;

TEST(TablasDbf, GrupoEnOrdenDeIndiceSinBorrados) {
    MemTables m;
    m.addLista(7, 0);
    m.addElemento(7, 1, "F2", "B").set(24, n("-12.34"));
    m.addElemento(7, 1, "A ", "A").set(4, n("99999999.99"));
    m.addElemento(7, 2, "A ", "X").set(4, n("1"));
    m.addElemento(7, 1, "C1", "C").set(8, n("0.05"));
    long borrado = m.addElemento(7, 1, "B ", "D").recno;
    m.borraElemento(borrado);
    m.addElemento(7, 1, "A ", "E").set(45, n("-0.01"));
    m.addElemento(17, 1, "A ", "Y").set(4, n("5"));
    TablasDbf td(m);
    std::vector<Elemento> g;
    td.tablas().inicio(true);
    td.tablas().grupo(7, 1, g);
    ASSERT_EQ(g.size(), 4u);
    EXPECT_EQ(g[0].texto.substr(0, 1), "A");
    EXPECT_EQ(g[1].texto.substr(0, 1), "E");
    EXPECT_EQ(g[2].apartado, "C1");
    EXPECT_EQ(g[3].apartado, "F2");
    EXPECT_EQ(g[0].V(4), n("99999999.99"));
    EXPECT_EQ(g[1].C(45), -1);
    EXPECT_EQ(g[2].C(8), 5);
    EXPECT_EQ(g[3].V(24), n("-12.34"));
    EXPECT_EQ(g[0].recno, 2);
    td.tablas().grupo(7, 3, g);
    EXPECT_TRUE(g.empty());
}

// A spouse who left the family keeps a deleted record: the spouse's
// return then reads the empty record, and its community 0 is the family's.
TEST(TablasDbf, MiembroBorradoEsElRegistroVacio) {
    Familia f(3, 6);
    f.dbf = true;
    f.menudecla = "012";
    f.fam().set("CONYUCLA", "+");
    f.miembro(1).setDate("DECLANAC", 1935, 1, 1);
    long conyuge = f.t.addLista(3, 2);
    f.t.listaRec(conyuge).setDate("DECLANAC", 1935, 1, 1).setNum("COMUNIDAD", 7).setNum("BASEESP", 999);
    f.t.borraLista(conyuge);
    CalcContext c = f.calcula(2);
    EXPECT_EQ(c.MCOMUNIDAD, 6);
    EXPECT_EQ(c.A_LIQUI[40], n("5151"));  // no birth date on the empty record
    EXPECT_EQ(c.A_LIQUI[37], Num());
    EXPECT_EQ(f.listaFinal, 0);
}

class Miembros : public testing::TestWithParam<bool> {};
INSTANTIATE_TEST_SUITE_P(Tablas, Miembros, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& i) { return i.param ? "Dbf" : "Memoria"; });

TEST_P(Miembros, TrasOtrasFamilias) {
    // Family 4's members come after another family's records in the file;
    // the index keeps them after their family record.
    Familia f(4, 9);
    f.dbf = GetParam();
    f.t.addLista(5, 0);
    f.t.addLista(5, 1);
    f.miembro(1).setDate("DECLANAC", 1940, 1, 1).setNum("RETENCION", 321);
    f.elem(1, "A ", {{4, "1000"}});
    CalcContext c = f.calcula(1);
    EXPECT_EQ(c.A_LIQUI[40], n("6069"));
    EXPECT_EQ(c.A_LIQUI[87], n("321"));
    EXPECT_EQ(f.listaFinal, 4);
}
