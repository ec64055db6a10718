// Import of an activity element from the link tables: the 13-character
// amounts, the epigraph fix of the text, the record of a client number
// (the first of two), a missing table, an absent number and a record
// whose amounts RENTA14 cannot hold.
#include "entry/importar.h"

#include "entry/actividades.h"

#include <filesystem>

#include "framework_fixture.h"
#include "kit/windows.h"

namespace {

using namespace qdx;
using namespace qdx::test;

// 31 amounts as the export writes them: 13 characters each.
struct Importes {
    std::string v1 = std::string(130, ' '), v2 = std::string(130, ' '), v3 = std::string(143, ' ');
    Importes& pon(int k, const std::string& trozo) {
        std::string& f = k <= 10 ? v1 : k <= 20 ? v2 : v3;
        const int primero = k <= 10 ? 1 : k <= 20 ? 11 : 21;
        f.replace(static_cast<size_t>((k - primero) * kAnchoImporteEnlace), kAnchoImporteEnlace, padLeft(trozo, 13));
        return *this;
    }
};

TEST(TextoImportado, EpigraphGetsItsPoint) {
    auto texto = [](const std::string& epigrafe) {
        return padRight(padRight("TIENDA DE ROPA", 27) + epigrafe + "ABCDEFG", 60) + std::string(10, ' ');
    };
    struct Caso { const char* apartado; std::string epigrafe; std::string esperado; } casos[] = {
        {"D1", "6594  ", "659.4 "},
        {"D4", "  6594", "659.4 "},
        {"D2", "659.4 ", "659.4 "},
        {"D1", "642.31", "642.31"},
    };
    for (const Caso& c : casos) {
        const std::string t = textoImportado(c.apartado, texto(c.epigrafe));
        ASSERT_EQ(t.size(), 70u);
        EXPECT_EQ(t.substr(0, 27), padRight("TIENDA DE ROPA", 27));
        EXPECT_EQ(t.substr(27, 6), c.esperado) << c.epigrafe;
    }
    // Already with its point: positions 34-40 kept, the rest blank.
    EXPECT_EQ(textoImportado("D1", texto("659.4 ")).substr(33, 7), "ABCDEFG");
    EXPECT_EQ(textoImportado("D1", texto("659.4 ")).substr(40), std::string(30, ' '));
    // "D5": position 19 blanked, the rest as exported.
    std::string agr = padRight("FINCA", 18) + "X" + "1.00" + padRight("", 37) + std::string(10, ' ');
    std::string t5 = textoImportado("D5", agr);
    EXPECT_EQ(t5[18], ' ');
    EXPECT_EQ(t5.substr(19, 4), "1.00");
}

class ImportarTest : public MarcoTest {
protected:
    void SetUp() override {
        MarcoTest::SetUp();
        e.MAPARTADO = "D1";
        e.MAMBITO = claveGrupo(kFamilia, 1, "D1");
        e.MNUEVOELE = 4;
        e.A_ELEMENTO.assign(31, Num(0));
    }
    void enlace(const std::string& numero, const std::string& texto, const Importes& v) {
        WorkArea& t = q().db.use(kAreaEnlace, "EMPDN14.DBF");
        ASSERT_TRUE(t.appendBlank());
        t.replace({{"NUMERO", numero}, {"TEXTO", texto}, {"VALOR1", v.v1}, {"VALOR2", v.v2}, {"VALOR3", v.v3}});
        t.unlock();
        t.close();
    }
    bool importa(const std::vector<int>& k) {
        fe_.addKeys(k);
        const std::size_t ventanas = q().A_VENTANA.size();
        const bool r = F_IMPORTAR(q(), e);
        EXPECT_EQ(fe_.position(), fe_.size()) << "keys left over";
        EXPECT_EQ(q().A_VENTANA.size(), ventanas) << "window left open";
        EXPECT_EQ(q().db.current, kAreaRenta14);
        EXPECT_FALSE(q().db.area(kAreaEnlace).used());
        return r;
    }
};

TEST_F(ImportarTest, FirstRecordOfTheNumberTakenWithItsAmounts) {
    enlace("  12", "SEGUNDO", Importes().pon(1, "1"));
    enlace("0012", padRight("PRIMERO", 27) + "6594", Importes().pon(1, "1500.25").pon(2, "-30.5").pon(31, "7"));
    // The record of 12 in file order is the first one written.
    enlace("7", padRight("SIETE", 27) + "6594", Importes().pon(1, "1500.25").pon(2, "-30.5").pon(11, "").pon(31, "7"));
    ASSERT_TRUE(importa(teclas({"7", E})));
    EXPECT_EQ(e.MELEMENTO, Num(5));
    EXPECT_EQ(e.MTEXTO.substr(0, 5), "SIETE");
    EXPECT_EQ(e.MTEXTO.substr(27, 6), "659.4 ");
    ASSERT_EQ(e.A_ELEMENTO.size(), 31u);
    EXPECT_EQ(e.A_ELEMENTO[0], n("1500.25"));
    EXPECT_EQ(e.A_ELEMENTO[1], n("-30.5"));
    EXPECT_EQ(e.A_ELEMENTO[10], Num(0));
    EXPECT_EQ(e.A_ELEMENTO[30], Num(7));
    EXPECT_EQ(e.A_ELEANTE, e.A_ELEMENTO);
    EXPECT_EQ(e.MCLAVE, "  ");

    ASSERT_TRUE(importa(teclas({"12", E})));
    EXPECT_EQ(e.MTEXTO.substr(0, 7), "SEGUNDO");
}

TEST_F(ImportarTest, AbsentNumberAskedAgainAndMinusLeaves) {
    enlace("12", "DOCE", Importes());
    // 0 and 9999 keep the cursor in the field; 5 is not there.
    EXPECT_FALSE(importa(teclas({"0", E, "9999", E, 25, "5", E, "-"})));
    EXPECT_EQ(e.MELEMENTO, Num(0));
}

// The prompt fits inside the window: its right border stands beside it.
TEST_F(ImportarTest, PromptStandsInsideTheWindow) {
    enlace("12", "DOCE", Importes());
    std::string prompt, lado;
    fe_.onWait([&](HeadlessFrontend& f) {
        if (prompt.empty()) {
            prompt = f.line(15);
            lado = f.line(10);
        }
    });
    EXPECT_FALSE(importa(teclas({"-"})));
    fe_.onWait({});
    ASSERT_GT(prompt.size(), 54u);
    EXPECT_EQ(prompt.substr(28, 26), cp("¿ NUMERO ?    0  (-) Salir"));
    EXPECT_NE(lado[54], ' ');
    EXPECT_EQ(prompt[54], lado[54]) << "the right border";
}

TEST_F(ImportarTest, MissingTableTellsAndOpensAnEmptyElement) {
    std::filesystem::remove("EMPDN14.DBF");
    EXPECT_FALSE(importa(teclas({' '})));
}

// An amount that VALORk of RENTA14 cannot hold would stop the save of the
// element: the record is refused, named by its number.
TEST_F(ImportarTest, RecordWhoseAmountsDoNotFitIsRefused) {
    enlace("12", "DEMASIADO", Importes().pon(3, "9999999999999"));
    fe_.addKeys(teclas({"12", E}));
    fe_.addKeys(teclas({' ', "-"}));
    EXPECT_FALSE(F_IMPORTAR(q(), e));
    EXPECT_EQ(fe_.position(), fe_.size());
    std::vector<Num> grande(31, Num(0));
    grande[2] = n("9999999999999");
    EXPECT_EQ(importeQueNoCabe(renta(), grande), 3);
    grande[2] = n("-99999999999.99");
    EXPECT_EQ(importeQueNoCabe(renta(), grande), 3);
    grande[2] = n("-9999999999.99");
    EXPECT_EQ(importeQueNoCabe(renta(), grande), 0);
}

// Ins at the element prompt: the section's screen opens on the imported
// element, and accepting it writes it as a new element.
TEST_F(ImportarTest, ImportedElementReviewedAndSaved) {
    enlace("12", padRight("IMPORTADA", 27) + "6594", Importes().pon(1, "20000").pon(5, "12000").pon(27, "150"));
    pantalla("D1");
    e.MNUEVOELE = 0;
    e.MREGIS = 0;
    e.MREGISELE = 0;
    e.MELEMENTO = 9999;
    q().MPASA = "-";
    // The export leaves the key blank: it must be given before going on.
    fe_.addKeys(teclas({"12", E, E, "1", E, E, E}) + repite(E, 27) + teclas({E}));
    DATOSD(q(), e);
    EXPECT_EQ(fe_.position(), fe_.size());
    ASSERT_EQ(registrosVivos(), 1);
    const std::uint32_t rec = e.MREGIS;
    EXPECT_EQ(valorDe(rec, 1), Num(20000));
    EXPECT_EQ(valorDe(rec, 27), Num(150));
    EXPECT_EQ(valorDe(rec, 30), Num(8000));
    EXPECT_EQ(texto(rec).substr(0, 9), "IMPORTADA");
    EXPECT_EQ(texto(rec).substr(27, 6), "659.4 ");
    renta().go(rec);
    EXPECT_EQ(renta().getN("ELEMENTO"), Num(1));
}

}  // namespace
