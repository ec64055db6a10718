// The calculation's reading of LISTA14 and RENTA14 through the work areas:
// group order, deleted records, signed amounts, members found from the
// family record, and where the work areas are left.
#include <gtest/gtest.h>

#include <functional>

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
    EXPECT_EQ(c.A_LIQUI[LQ_MIN_PERSONAL], n("5151"));  // no birth date on the empty record
    EXPECT_EQ(c.A_LIQUI[LQ_BASE_AHORRO], Num());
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
    EXPECT_EQ(c.A_LIQUI[LQ_MIN_PERSONAL], n("6069"));
    EXPECT_EQ(c.A_LIQUI[LQ_PAGOS_CUENTA], n("321"));
    EXPECT_EQ(f.listaFinal, 4);
}

// Amount fields as other programs and older stations may have left them:
// each image reads as the table engine reads it, in cents, whether or not
// it is one of the zeros that need no parsing.
TEST(TablasDbf, ImportesComoLosLeeLaTabla) {
    struct Caso {
        const char* imagen;  // 14 bytes, as stored
        long long cents;
    };
    const Caso casos[] = {
        {"          0.00", 0},        {"              ", 0},        {"         -0.00", 0},
        {"0.00          ", 0},        {"             0", 0},        {"           .00", 0},
        {"          0.01", 1},        {"         -0.01", -1},       {"    1234567.89", 123456789},
        {"-99999999999.9", -9999999999990}, {"         12.5 ", 1250}, {"           100", 10000},
        {"        +10.00", 1000},     {"       1.2e3  ", 120},      {"          0.0 ", 0},        {"         00.00", 0},
        {"         0.000", 0},        {"        abc   ", 0},
        // A third decimal rounds to the nearest cent.
        {"         0.005", 1},        {"        -0.005", -1},       {"         2.674", 267},
    };
    MemTables m;
    m.addLista(7, 0);
    m.addElemento(7, 1, "A ", "X");
    TablasDbf td(m);
    DbfTable& t = td.renta().table();
    ASSERT_LE(std::size(casos), 45u);
    ASSERT_TRUE(t.lockRecord(1));
    for (size_t k = 1; k <= std::size(casos); ++k)
        t.writeBytes(1, t.field(10 + static_cast<int>(k) - 1).offset, casos[k - 1].imagen);
    std::string rec;
    ASSERT_TRUE(t.readRecord(1, rec));
    std::vector<Elemento> g;
    td.tablas().inicio(true);
    td.tablas().grupo(7, 1, g);
    ASSERT_EQ(g.size(), 1u);
    for (size_t k = 1; k <= std::size(casos); ++k) {
        const DbfField& f = t.field(10 + static_cast<int>(k) - 1);
        SCOPED_TRACE(casos[k - 1].imagen);
        EXPECT_EQ(g[0].C(static_cast<int>(k)), casos[k - 1].cents);
        EXPECT_EQ(g[0].C(static_cast<int>(k)), aCentimos(readNumeric(f, rec)));
    }
    for (size_t k = std::size(casos) + 1; k <= 45; ++k) EXPECT_EQ(g[0].C(static_cast<int>(k)), 0);
}

// An amount set on an element is kept in cents, rounded half away from
// zero, never cut.
TEST(TablasDbf, ImporteDeUnElementoRedondeadoAlCentimo) {
    const std::pair<Num, long long> casos[] = {
        {n("0.005"), 1}, {n("-0.005"), -1}, {n("2.675"), 268}, {n("2.6749"), 267},
        {Num::ratio(1, 3), 33}, {Num::ratio(-2, 3), -67}, {n("1234.5"), 123450},
    };
    for (const auto& [valor, cents] : casos) {
        Elemento e;
        e.set(7, valor);
        EXPECT_EQ(e.C(7), cents) << valor.toString(6);
    }
}

// The groups of one calculation are read anew at the start of the next:
// a change made in between, by this station or another, is seen, and a
// group that got fewer elements keeps none of its old ones.
TEST(TablasDbf, GruposLeidosDeNuevoEnCadaCalculo) {
    MemTables m;
    m.addLista(7, 0);
    m.addElemento(7, 1, "A ", "UNO").set(4, n("10"));
    m.addElemento(7, 1, "B ", "DOS").set(4, n("20"));
    m.addElemento(7, 2, "A ", "TRES").set(4, n("30"));
    TablasDbf td(m);
    CalcTables& t = td.tablas();
    t.inicio(true);
    ASSERT_EQ(t.grupoLeido(7, 1).size(), 2u);
    ASSERT_EQ(t.grupoLeido(7, 2).size(), 1u);
    t.inicio(false);
    EXPECT_EQ(t.grupoLeido(7, 1).size(), 2u);

    WorkArea& r = td.renta();
    r.go(2);
    ASSERT_TRUE(r.bloqueoRegistro());
    r.del();
    r.go(1);
    ASSERT_TRUE(r.bloqueoRegistro());
    r.replace(14, Num(11));
    r.unlock();

    t.inicio(true);
    const std::vector<Elemento>& g2 = t.grupoLeido(7, 2);
    ASSERT_EQ(g2.size(), 1u);
    EXPECT_EQ(g2[0].C(4), 3000);
    const std::vector<Elemento>& g1 = t.grupoLeido(7, 1);
    ASSERT_EQ(g1.size(), 1u);
    EXPECT_EQ(g1[0].texto.substr(0, 3), "UNO");
    EXPECT_EQ(g1[0].C(4), 1100);
    EXPECT_EQ(t.grupoLeido(7, 3).size(), 0u);
}

// A declarant's items by class are read again at each calculation: a new
// value, text, class or deletion made since the last reading is seen, the
// group untouched reads as before, and a group read after another one of
// the same records gives its own items.
TEST(TablasDbf, BienesPorClaseLeidosDeNuevo) {
    MemTables m;
    m.addLista(7, 0);
    m.addBien(7, 1, "B ", n("20"), "PV");
    m.addBien(7, 1, "A ", n("10"), "PH");
    m.addBien(7, 0, "A ", n("30"), "PH");
    m.addBien(7, 1, "C1", n("5"), "X");
    TablasDbf td(m);
    CalcTables& t = td.tablas();
    auto resumen = [&](int digito) {
        std::string s;
        for (const Elemento& e : t.grupoClasesLeido(7, digito))
            s += e.clave + e.texto.substr(0, 2) + std::to_string(e.valor) + ";";
        return s;
    };
    t.inicio(true);
    EXPECT_EQ(resumen(1), "A PH1000;B PV2000;C1X 500;");
    EXPECT_EQ(resumen(0), "A PH3000;");
    t.inicio(true);
    EXPECT_EQ(resumen(1), "A PH1000;B PV2000;C1X 500;");

    WorkArea& r = td.renta();
    auto cambia = [&](std::uint32_t recno, const std::function<void()>& f) {
        r.go(recno);
        ASSERT_TRUE(r.bloqueoRegistro());
        f();
        r.unlock();
    };
    cambia(1, [&] { r.replace("VALOR", n("21.5")); });
    t.inicio(true);
    EXPECT_EQ(resumen(1), "A PH1000;B PV2150;C1X 500;");
    cambia(2, [&] { r.replace("TEXTO", "PV"); });
    t.inicio(true);
    EXPECT_EQ(resumen(1), "A PV1000;B PV2150;C1X 500;");
    cambia(4, [&] { r.replace("CLAVE", "A "); });
    t.inicio(true);
    EXPECT_EQ(resumen(0), "A PH3000;");
    EXPECT_EQ(resumen(1), "A PV1000;A X 500;B PV2150;");
    cambia(2, [&] { r.del(); });
    t.inicio(true);
    EXPECT_EQ(resumen(1), "A X 500;B PV2150;");
    std::vector<Elemento> copia;
    t.grupoClases(7, 1, copia);
    ASSERT_EQ(copia.size(), 2u);
    EXPECT_EQ(copia[1].valor, 2150);
    EXPECT_EQ(resumen(2), "");
}

// The member record of a digit: the first visible one, in the order of
// the family-number index, from the record the search starts at, while the
// family number holds.  Members of other families may lie in between.
TEST(TablasDbf, MiembrosDesdeElRegistroDeFamilia) {
    MemTables m;
    m.addLista(4, 0);                  // 1
    m.addLista(5, 0);                  // 2
    m.addLista(4, 1);                  // 3
    m.addLista(5, 1);                  // 4
    m.borraLista(m.addLista(4, 2));    // 5, deleted
    m.addLista(4, 2);                  // 6
    m.addLista(4, 1);                  // 7, a second record of digit 1
    TablasDbf td(m);
    struct Caso {
        long desde;
        int familia, digito;
        long esperado;
    };
    const Caso casos[] = {
        {1, 4, 0, 1}, {1, 4, 1, 3}, {1, 4, 2, 6}, {1, 4, 3, 0}, {2, 5, 1, 4}, {2, 5, 0, 2},
        {3, 4, 1, 3}, {3, 4, 0, 0},  // records before the start are not met
        {6, 4, 1, 7},
        {2, 4, 1, 0},   // the start belongs to another family: nothing
        {5, 4, 2, 5},   // a deleted start record is still the start
        {5, 4, 1, 7}, {0, 4, 1, 0}, {99, 4, 1, 0},
    };
    for (bool otroPaso : {false, true}) {
        for (const Caso& c : casos) {
            SCOPED_TRACE(testing::Message() << c.desde << " " << c.familia << " " << c.digito);
            td.tablas().inicio(otroPaso);
            EXPECT_EQ(td.tablas().buscaMiembro(c.desde, c.familia, c.digito), c.esperado);
        }
    }
    // Searches of one step share what they read.
    td.tablas().inicio(true);
    EXPECT_EQ(td.tablas().buscaMiembro(1, 4, 2), 6);
    EXPECT_EQ(td.tablas().buscaMiembro(1, 4, 1), 3);
    EXPECT_EQ(td.tablas().lista(3).num("DECLANUM"), Num(1));
    EXPECT_EQ(td.tablas().lista(5).num("DECLANUM"), Num(2));  // deleted, read as stored
    EXPECT_EQ(td.tablas().lista(8).num("RENTANUM"), Num());    // past the end: the empty record
}

// The wealth items of a declarant by class, records of one class in
// record order, with their class, values and text, whichever order the
// RENTA14 area stood in; deleted records and other declarants' left out.
TEST_P(Miembros, GrupoPorClases) {
    MemTables m;
    m.addLista(7, 0);
    m.addBien(7, 1, "F1", n("-12.34"), "B");
    m.addBien(7, 1, "A ", n("99999999.99"), "A").valorant = 5;
    m.addBien(7, 2, "A ", n("1"), "X");
    m.addElemento(7, 1, "C1", "S");  // an income element with no class
    m.addBien(7, 1, "A ", n("0.01"), "E");
    const long borrado = m.addBien(7, 1, "BA", n("3"), "D").recno;
    m.borraElemento(borrado);
    m.addBien(17, 1, "A ", n("5"), "Y");
    std::vector<Elemento> g;
    auto comprueba = [&](CalcTables& t) {
        t.inicio(true);
        t.grupoClases(7, 1, g);
        ASSERT_EQ(g.size(), 4u);
        EXPECT_EQ(g[0].clave, "  ");
        EXPECT_EQ(g[0].col(1), 'S');
        EXPECT_EQ(g[1].clave, "A ");
        EXPECT_EQ(g[1].col(1), 'A');
        EXPECT_EQ(g[1].valor, 9999999999LL);
        EXPECT_EQ(g[1].valorant, 5);
        EXPECT_EQ(g[1].recno, 2);
        EXPECT_EQ(g[2].col(1), 'E');
        EXPECT_EQ(g[2].valorNum(), n("0.01"));
        EXPECT_EQ(g[3].clave, "F1");
        EXPECT_EQ(g[3].valorNum(), n("-12.34"));
        t.grupoClases(7, 3, g);
        EXPECT_TRUE(g.empty());
    };
    if (GetParam()) {
        TablasDbf td(m);
        td.renta().go(3);
        comprueba(td.tablas());
        // Read under the class order and put back in the first.
        EXPECT_EQ(td.renta().orden(), 1);
        EXPECT_EQ(td.renta().numeroRegistro(), 3u);
        td.renta().orden(3);
        comprueba(td.tablas());
        EXPECT_EQ(td.renta().orden(), 3);
    } else {
        comprueba(m);
    }
}

// A family's records are read once for all its declarants: every digit's
// group, in the order of the groups and under the class order, is the
// group the tables in memory give, whatever digits the family has and in
// whatever order they are asked for; neighbouring families and deleted
// records stay out.
TEST(TablasDbf, TodosLosGruposDeUnaFamiliaDeUnaLectura) {
    MemTables m;
    m.addLista(6, 0);
    m.addLista(7, 0);
    m.addLista(8, 0);
    const char* const aps[] = {"F2", "A ", "C1", "B ", "J1"};
    const char* const cls[] = {"BA", "  ", "A ", "F1"};
    int k = 0;
    for (int fam : {6, 7, 8, 7, 6, 7})
        for (int d : {3, 0, 1, 3, 1}) {
            Elemento& e = m.addElemento(fam, d, aps[k % 5], "T" + std::to_string(k));
            e.clave = cls[k % 4];
            e.valor = 100 * k;
            e.set(1 + k % 45, Num(k));
            if (++k % 7 == 0) m.borraElemento(e.recno);
        }
    TablasDbf td(m);
    CalcTables& t = td.tablas();
    auto igual = [](const std::vector<Elemento>& a, const std::vector<Elemento>& b, bool importes) {
        ASSERT_EQ(a.size(), b.size());
        for (size_t i = 0; i < a.size(); ++i) {
            EXPECT_EQ(a[i].recno, b[i].recno);
            EXPECT_EQ(a[i].declanum, b[i].declanum);
            EXPECT_EQ(a[i].apartado, b[i].apartado);
            EXPECT_EQ(a[i].clave, b[i].clave);
            EXPECT_EQ(a[i].texto, b[i].texto);
            EXPECT_EQ(a[i].valor, b[i].valor);
            if (importes) {
                EXPECT_EQ(a[i].cents, b[i].cents);
            }
        }
    };
    for (const std::vector<int>& pedidos : {std::vector<int>{0, 1, 2, 3}, {3, 1, 0}, {2}}) {
        t.inicio(true);
        m.inicio(true);
        for (int d : pedidos) {
            SCOPED_TRACE("digito " + std::to_string(d));
            {
                SCOPED_TRACE("grupos");
                igual(t.grupoLeido(7, d), m.grupoLeido(7, d), true);
            }
            std::vector<Elemento> a, b;
            t.grupoClases(7, d, a);
            m.grupoClases(7, d, b);
            SCOPED_TRACE("clases");
            igual(a, b, false);
        }
        EXPECT_EQ(td.renta().orden(), 1);
    }
}
