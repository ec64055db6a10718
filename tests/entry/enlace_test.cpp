// The wealth link of an income element: the free items offered for
// adoption, adopting one into a new or an existing element, unlinking, last
// year's value, the prompt of wide record numbers and the class windows.
#include "entry/enlace.h"

#include "entry/movil.h"
#include "framework_fixture.h"
#include "registros/clases.h"

namespace {

using namespace qdx;
using namespace qdx::test;

class EnlaceTest : public MarcoTest {
protected:
    void SetUp() override {
        MarcoTest::SetUp();
        seccion("C1");
    }
    // A record that is no income element: a free wealth item, a bank
    // account, an invoice line ...
    std::uint32_t libre(const char* clave, const std::string& texto, Num valor = 0, Num anterior = 0,
                        int declarante = 1) {
        WorkArea& r = q().db.select(kAreaRenta14);
        EXPECT_TRUE(r.appendBlank());
        r.replace({{"RENTANUM", kFamilia},
                   {"DECLANUM", declarante},
                   {"APARTADO", "  "},
                   {"ELEMENTO", 0},
                   {"CLAVE", clave},
                   {"TEXTO", padRight(texto, 70)},
                   {"VALOR", valor},
                   {"VALORANT", anterior}});
        r.unlock();
        return r.numeroRegistro();
    }
    std::string campo(std::uint32_t rec, const char* nombre) {
        renta().go(rec);
        return renta().getC(nombre);
    }
    Num numero(std::uint32_t rec, const char* nombre) {
        renta().go(rec);
        return renta().getN(nombre);
    }
    // Whether row 21 showed a text at some wait.
    void miraFila21(std::string texto) {
        fe_.onWait([this, texto = std::move(texto)](HeadlessFrontend& f) {
            if (f.line(21).find(texto) != std::string::npos) visto_ = true;
        });
    }
    bool visto_ = false;
    const PantallaSeccion& p = pantallaC1();
};

// Accepting a class window as it stands (class "E1": description, value).
std::vector<int> aceptaVentanaTexto() { return teclas({E, E, E}); }
// The rest of a "C1" element after its link: both groups, then accept.
std::vector<int> restoC1() { return teclas({key::PgDn, key::PgDn, E}); }

TEST(Enlace, FreeItemsAreWealthClassesOnly) {
    // Checked on a table of its own below; here the mask of the prompt.
    const struct {
        std::uint32_t registros;
        const char* mascara;
    } casos[] = {{0, "9,999"}, {120, "9,999"}, {9999, "9,999"}, {10000, "99,999"}, {123456, "999,999"},
                 {1234567, "9,999,999"}};
    for (const auto& c : casos) EXPECT_EQ(mascaraRegistro(c.registros), c.mascara) << c.registros;
    EXPECT_EQ(formatMask(Num(12345), mascaraRegistro(12345)), "12,345");
}

TEST_F(EnlaceTest, OnlyFreeWealthItemsOfTheDeclarantAreListed) {
    const std::uint32_t a = libre("A ", "PISO");
    libre("BA", "CUENTA DE DOMICILIACION");
    libre("FA", "HONORARIOS");
    libre("FB", "PAGO");
    libre("A ", "DEL CONYUGE", 0, 0, 2);
    elemento(1, "ELEMENTO CON CLASE", {}, "C1", "D ");
    const std::uint32_t f = libre("E1", "BONOS");
    const std::vector<BienLibre> l = bienesLibres(renta(), kFamilia, 1);
    ASSERT_EQ(l.size(), 2u);
    EXPECT_EQ(l[0].registro, a);
    EXPECT_EQ(l[1].registro, f);
}

TEST_F(EnlaceTest, BankAccountIsNeverAcceptedNorDeleted) {
    const std::uint32_t ba = libre("BA", "CUENTA");
    const std::uint32_t otro = libre("E1", "DEL CONYUGE", 0, 0, 2);
    resumen(p);
    miraFila21(cp("¡ NO HAY LIBRES !"));
    // "+", the account's number, then the spouse's item, then leave; then
    // no class and a description.
    pasa(p, 0,
         teclas({"+", std::to_string(ba).c_str(), E, std::to_string(otro).c_str(), E, "-", E, "DEP", E}) +
             restoC1());
    EXPECT_FALSE(borrado(ba));
    EXPECT_EQ(campo(ba, "APARTADO"), "  ");
    EXPECT_FALSE(borrado(otro));
    EXPECT_EQ(campo(otro, "APARTADO"), "  ");
    EXPECT_TRUE(visto_);
    ASSERT_EQ(registrosVivos(), 1);
    EXPECT_EQ(campo(e.MREGIS, "CLAVE"), "  ");
}

TEST_F(EnlaceTest, RefusedNumberSaysNotValid) {
    const std::uint32_t mio = libre("E1", "BONOS");
    const std::uint32_t otro = libre("E1", "DEL CONYUGE", 0, 0, 2);
    resumen(p);
    miraFila21(cp("¡ NO VALIDO !"));
    pasa(p, 0, teclas({"+", std::to_string(otro).c_str(), E, "-", key::Esc}));
    EXPECT_TRUE(visto_);
    EXPECT_EQ(campo(mio, "APARTADO"), "  ");
    EXPECT_EQ(registrosVivos(), 0);
}

TEST_F(EnlaceTest, AdoptedIntoANewElementTheItemBecomesTheElement) {
    elemento(3, "OTRO", {}, "C1");
    const std::uint32_t r = libre("E1", "BONOS DEL ESTADO", Num(5000), Num(4000));
    resumen(p);
    ASSERT_EQ(e.MNUEVOELE, 3);
    // Adopt, then Enter on the letter F1 the prompt now shows: the class
    // window with the item's text and value; accept it and the element.
    pasa(p, 0, teclas({"+", std::to_string(r).c_str(), E, E}) + aceptaVentanaTexto() + restoC1());
    EXPECT_FALSE(borrado(r));
    EXPECT_EQ(campo(r, "APARTADO"), "C1");
    EXPECT_EQ(numero(r, "ELEMENTO"), Num(4));
    EXPECT_EQ(campo(r, "CLAVE"), "E1");
    EXPECT_EQ(campo(r, "TEXTO").substr(0, 16), "BONOS DEL ESTADO");
    EXPECT_EQ(numero(r, "VALOR"), Num(5000));
    EXPECT_EQ(numero(r, "VALORANT"), Num(4000));
    EXPECT_EQ(registrosVivos(), 2);
    EXPECT_EQ(e.MLISTAELE, 1);
    EXPECT_EQ(estadoFamilia("PATIMPRES"), "  ");
}

TEST_F(EnlaceTest, DiscardedElementKeepsTheAdoptedItem) {
    const std::uint32_t r = libre("E1", "BONOS");
    resumen(p);
    pasa(p, 0, teclas({"+", std::to_string(r).c_str(), E, key::Esc}));
    EXPECT_EQ(campo(r, "APARTADO"), "C1");
    EXPECT_EQ(numero(r, "ELEMENTO"), Num(1));
    EXPECT_FALSE(borrado(r));
}

TEST_F(EnlaceTest, AdoptedIntoAnExistingElementLastYearsValueGoesWithIt) {
    const std::uint32_t el = elemento(1, "DEPOSITO", {{8, Num(100)}}, "C1");
    const std::uint32_t r = libre("E2", "PAGARES", Num(7000), Num(6500));
    resumen(p);
    // Revise, adopt, then Ins on the value: last year's value accepted.
    pasa(p, el,
         teclas({"+", "+", std::to_string(r).c_str(), E, E, E, key::Ins, E, E, E}) + restoC1());
    EXPECT_TRUE(borrado(r));
    EXPECT_FALSE(borrado(el));
    EXPECT_EQ(campo(el, "CLAVE"), "E2");
    EXPECT_EQ(campo(el, "TEXTO").substr(0, 7), "PAGARES");
    EXPECT_EQ(numero(el, "VALORANT"), Num(6500));
    EXPECT_EQ(numero(el, "VALOR"), Num(6500));
    EXPECT_EQ(valorDe(el, 8), Num(100));
}

TEST_F(EnlaceTest, BlankingTheFirstSubFieldUnlinks) {
    const Disposicion& d = *disposicionClase("D ");
    const std::uint32_t el = elemento(1, uneTexto(d, {"BANCO", "ES00 1234"}), {{8, Num(100)}}, "C1", "D ");
    renta().go(el);
    ASSERT_TRUE(renta().bloqueoRegistro());
    renta().replace("VALOR", Num(900));
    renta().unlock();
    resumen(p);
    // Revise; Enter on the letter E; blank the entity: the window ends;
    // accept it; then a description of the element's own and accept.
    pasa(p, el,
         teclas({"+", E}) + repite(key::Del, 38) + teclas({E, E, "DEPOSITO", E}) + restoC1());
    EXPECT_FALSE(borrado(el));
    EXPECT_EQ(campo(el, "CLAVE"), "  ");
    EXPECT_EQ(campo(el, "TEXTO"), padRight("DEPOSITO", 70));
    EXPECT_EQ(numero(el, "VALOR"), Num(0));
}

TEST_F(EnlaceTest, ChangingTheClassRecutsTheText) {
    const Disposicion& c1 = *disposicionClase("C1");
    const std::string t = uneTexto(c1, {"MAQUINARIA", "123456"});
    const std::uint32_t el = elemento(1, t, {}, "C1", "C1");
    resumen(p);
    // Revise, type C2 over C1: the C2 window cuts the same text in its
    // layout (two letters fill the prompt); accept it unchanged.
    pasa(p, el, teclas({"+", "C2", E, E, E, E, E, E}) + restoC1());
    EXPECT_EQ(campo(el, "CLAVE"), "C2");
    const Disposicion& c2 = *disposicionClase("C2");
    const std::vector<std::string> partes = cortaTexto(c2, campo(el, "TEXTO"));
    EXPECT_EQ(partes[1], "123456");
    EXPECT_EQ(partes[0], padRight("MAQUINARIA", 27));
}

TEST_F(EnlaceTest, AnnuityAmountOfTheWindowIsKeptInWholeUnits) {
    resumen(p);
    pasa(p, 0, teclas({"J", E, "RENTA VITALICIA", E, "V", E, "1234.50", E, "20000", E, E}) + restoC1());
    ASSERT_EQ(registrosVivos(), 1);
    EXPECT_EQ(campo(e.MREGIS, "CLAVE"), "H ");
    EXPECT_EQ(campo(e.MREGIS, "TEXTO").substr(40, 11), "V      1235");
    EXPECT_EQ(numero(e.MREGIS, "VALOR"), Num(20000));
}

// An annuity amount that would be kept as 100,000,000 (shown as asterisks)
// is refused as it is typed: the decimal that rounds it up rings the bell.
TEST_F(EnlaceTest, AnnuityAmountPastTheMaskIsRefused) {
    resumen(p);
    pasa(p, 0, teclas({"J", E, "RENTA VITALICIA", E, "V", E, "99999999.99", E, "20000", E, E}) + restoC1());
    ASSERT_EQ(registrosVivos(), 1);
    EXPECT_EQ(campo(e.MREGIS, "TEXTO").substr(40, 11), "V  99999999");
    EXPECT_EQ(numero(e.MREGIS, "VALOR"), Num(20000));
}

// An account's value below 0 is refused and the cursor stays on it; a
// debt's is taken.
TEST_F(EnlaceTest, NegativeValueOnlyForADebt) {
    resumen(p);
    pasa(p, 0, teclas({"E", E, "BANCO", E, E, "-30000", E, " ", "30000", E, E}) + restoC1());
    ASSERT_EQ(registrosVivos(), 1);
    EXPECT_EQ(campo(e.MREGIS, "CLAVE"), "D ");
    EXPECT_EQ(numero(e.MREGIS, "VALOR"), Num(30000));
}

TEST_F(EnlaceTest, DebtMayBeBelowZero) {
    resumen(p);
    pasa(p, 0, teclas({"DE", "PRESTAMO", E, "-500", E, E}) + restoC1());
    ASSERT_EQ(registrosVivos(), 1);
    EXPECT_EQ(campo(e.MREGIS, "CLAVE"), "DE");
    EXPECT_EQ(numero(e.MREGIS, "VALOR"), Num(-500));
}

TEST_F(EnlaceTest, ClassTableStaysUntilTheNextAnswer) {
    resumen(p);
    std::string tabla;
    fe_.onWait([&](HeadlessFrontend& f) {
        if (f.line(9).find("[A ]") != std::string::npos) tabla = f.line(9);
    });
    pasa(p, 0, teclas({".", key::Esc}));
    EXPECT_NE(tabla.find("[H1]"), std::string::npos) << tabla;
    EXPECT_TRUE(q().A_VENTANA.empty());
    EXPECT_EQ(registrosVivos(), 0);
}

TEST_F(EnlaceTest, ItemBeyondRecordNineThousandNineHundredNinetyNineIsAdopted) {
    // Fill the table past record 9,999 with another family's records.
    WorkArea& r = q().db.select(kAreaRenta14);
    for (int i = 0; i < 10000; ++i) {
        ASSERT_TRUE(r.appendBlank());
        r.replace({{"RENTANUM", 900}, {"DECLANUM", 1}, {"APARTADO", "A "}});
        r.unlock();
    }
    const std::uint32_t alto = libre("E1", "BONOS");
    ASSERT_GT(alto, 9999u);
    resumen(p);
    std::string lista;
    fe_.onWait([&](HeadlessFrontend& f) {
        if (f.line(9).find("BONOS") != std::string::npos) lista = f.line(9);
    });
    pasa(p, 0, teclas({"+", std::to_string(alto).c_str(), E, E}) + aceptaVentanaTexto() + restoC1());
    EXPECT_EQ(lista.substr(1, 6), "10,001") << lista;
    EXPECT_EQ(campo(alto, "APARTADO"), "C1");
}

TEST_F(EnlaceTest, EscInTheClassWindowAbandonsTheElement) {
    const std::uint32_t el = elemento(1, "DEPOSITO", {{8, Num(100)}}, "C1");
    resumen(p);
    const struct {
        std::uint32_t recno;
        std::vector<int> teclas;
    } casos[] = {
        {0, teclas({"E", E, "BANCO", key::Esc})},           // a new element: nothing written
        {el, teclas({"+", "E", E, "BANCO", key::Esc})},     // an existing one: kept as it was
    };
    for (const auto& c : casos) {
        pasa(p, c.recno, c.teclas);
        EXPECT_TRUE(q().A_VENTANA.empty());
        EXPECT_EQ(registrosVivos(), 1);
        EXPECT_EQ(campo(el, "CLAVE"), "  ");
        EXPECT_EQ(campo(el, "TEXTO"), padRight("DEPOSITO", 70));
        EXPECT_EQ(e.MGUARDA, "-");
    }
}

}  // namespace
