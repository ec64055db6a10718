// The comparison report and element list that end finishing: COMPARA.TXT
// of a joint family and of an individual one, the printer stream with a page
// break inside the element list, the section letters, the question and the
// runs of two stations.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "finish/comparativo.h"
#include "kit/areas.h"
#include "kit/context.h"
#include "kit/settings.h"
#include "platform/cp850.h"
#include "platform/dbf.h"
#include "platform/fileio.h"
#include "support/ficheros.h"
#include "support/golden_file.h"
#include "support/scenario.h"
#include "support/golden.h"
#include "support/sesion.h"
#include "support/workdir.h"

namespace {

using namespace qdx;
namespace fs = std::filesystem;

using qdxtest::leeFichero;
using qdxtest::cuentaEn;

// One RENTA14 record of the fixture.
void elemento(WorkArea& r, int familia, int digito, int numero, const char* apartado, const char* clave,
              const char* texto) {
    ASSERT_TRUE(r.appendBlank());
    r.replace({{"RENTANUM", familia},
               {"DECLANUM", digito},
               {"ELEMENTO", numero},
               {"APARTADO", apartado},
               {"CLAVE", clave},
               {"TEXTO", cp(texto)}});
    r.unlock();
}

struct Comparativo : ::testing::Test {
    qdxtest::WorkDir dir{"comparativo", true};
    std::uint32_t conjunta = 0, individual = 0;

    Comparativo() {
        WorkAreas db;
        abreTablas(db);
        WorkArea& l = db.area(kAreaLista);
        // Family 7: a couple and a child under a joint return, the spouse
        // with no quota; the child's header label "HIJO".
        conjunta = qdxtest::alta(l, 7, 0, cp("NUÑEZ PIÑA IÑAKI"),
                                 {{"ELEDECLAR", "C"},
                                  {"CUOTA", Num::ratio(-123456, 100)},
                                  {"TIPDECLAR", "O"},
                                  {"OBLDEC", "+"},
                                  {"RENIMPRES", "- "},
                                  {"HIJO1PAR", "HIJO"}});
        qdxtest::alta(l, 7, 1, cp("NUÑEZ PIÑA IÑAKI"),
                      {{"CUOTA", Num::ratio(150000, 100)}, {"TIPDECLAR", "O"}, {"OBLDEC", "+"}, {"RENIMPRES", "- "}});
        qdxtest::alta(l, 7, 2, cp("ÁLVAREZ ROS MARÍA"), {{"TIPDECLAR", "S"}, {"OBLDEC", "-"}, {"RENIMPRES", "+ "}});
        qdxtest::alta(l, 7, 3, "NUNEZ ALVAREZ PABLO",
                      {{"CUOTA", Num::ratio(-2500, 100)}, {"TIPDECLAR", " "}, {"RENIMPRES", "  "}});
        // Family 8: an individual return.
        individual = qdxtest::alta(l, 8, 0, "ZAMORA DIAZ PEDRO", {{"ELEDECLAR", "I"}});
        qdxtest::alta(l, 8, 1, "ZAMORA DIAZ PEDRO",
                      {{"CUOTA", Num::ratio(1234567890, 100)}, {"TIPDECLAR", "S"}, {"OBLDEC", "+"}, {"RENIMPRES", "+ "}});

        WorkArea& r = db.area(kAreaRenta14);
        elemento(r, 7, 1, 1, "A ", "  ", "EMPRESA DE TRANSPORTES SA");
        elemento(r, 7, 1, 1, "B ", "A ", "PISO CALLE MAYOR 3 MADRID");
        elemento(r, 7, 1, 1, "F1", "  ", "GANANCIA FONDO");
        elemento(r, 7, 1, 1, "J2", "  ", "APORTACION PLAN");
        elemento(r, 7, 1, 1, "OD", "  ", "DONATIVO");
        elemento(r, 7, 1, 1, "  ", "BA", "CUENTA NÓMINA");
        elemento(r, 7, 1, 1, "  ", "FA", "HONORARIOS");
        elemento(r, 7, 1, 2, "  ", "FB", "PAGO EN EFECTIVO");
        elemento(r, 7, 2, 1, "C1", "  ", "DEPÓSITO BANCO");
        elemento(r, 7, 2, 1, "  ", "K ", "COCHE");
        elemento(r, 7, 3, 1, "A ", "  ", "BECA");
        elemento(r, 8, 1, 1, "A ", "  ", "PENSION");
    }

    // Runs IMPRCOMP for the family at `registro` with the keys and
    // expectations of a scenario; `prepara` adjusts the context first.
    void corre(int familia, std::uint32_t registro, const std::string& menudecla, const std::string& escenario,
               const std::function<void(Qdx&)>& prepara = {}) {
        const ScenarioResult res =
            runScenario(Scenario::parse("form comparativo\n" + escenario, "comparativo.scn"), [&](Console& c) {
                Qdx q(c, initialSettings());
                q.mem.MMEMAVISO = "\x07";
                q.mem.MMEMIMPWIN = "+";
                q.mem.MMEMDIRWIN = "touch VISTO";
                q.MFECHA = *Date::parse("15-05-15");
                abreTablas(q.db);
                q.MPANTAMENU = q.con.screen.save(0, 0, Screen::Rows - 1, Screen::Cols - 1);
                if (prepara) prepara(q);
                WorkArea& l = q.db.select(kAreaLista);
                l.go(registro);
                q.familia.MNUMERO = familia;
                q.familia.MNOMBRE = l.getC("DECLANOM");
                q.familia.MREGISLIS = registro;
                q.familia.MMENUDECLA = menudecla;
                IMPRCOMP(q);
            });
        EXPECT_TRUE(res.ok()) << res.report();
    }
};

// The joint family into COMPARA.TXT: the screen, the per-declarant lines,
// their sum and the joint line, then every element but the invoice
// records, the names converted for the viewer; the viewer runs.
TEST_F(Comparativo, ConjuntaEnFichero) {
    corre(7, conjunta, "0123", R"(keys
expect 3 13 " 1.4.- IMPRESION DE INFORME COMPARATIVO Y ELEMENTOS "
expect 8 17 "¡ ATENCION ! con esta opción se listará"
expect 23 4 "¿ IMPRIMIR ?  [ ]  [-] No   ¡ PREPARE LA IMPRESORA !"
keys <Space>
expect-end
)");
    EXPECT_TRUE(fs::exists("VISTO"));
    EXPECT_TRUE(qdxtest::fileMatchesGolden("COMPARA.TXT", qdxtest::goldenPath("compara_conjunta.txt")));
    const std::string f = leeFichero("COMPARA.TXT");
    // Sum of the individual quotas: 1,500.00 + 0 - 25.00.
    EXPECT_NE(f.find("  Suman las cuotas individuales . . . . .    1,475.00\r\n"), std::string::npos) << f;
    // A zero quota leaves its column empty.
    const auto conyuge = f.find("  2.- ");
    ASSERT_NE(conyuge, std::string::npos) << f;
    const std::string linea = f.substr(conyuge, f.find('\r', conyuge) - conyuge);
    EXPECT_EQ(linea.substr(56), "SIMPL.   NO     SI") << linea;
    EXPECT_EQ(linea.find('.', 6), 61u) << "no amount before the class: " << linea;
    EXPECT_NE(f.find("  DECLARACION CONJUNTA  . . . . . . . . .   -1,234.56   ORDIN.   SI     NO\r\n"), std::string::npos)
        << f;
    // Section letters of the menu, the wealth letter, the bank account with
    // no section letter.
    EXPECT_NE(f.find("    1  C     A    PISO CALLE MAYOR 3 MADRID\r\n"), std::string::npos) << f;
    EXPECT_NE(f.find("    1  G2         GANANCIA FONDO\r\n"), std::string::npos) << f;
    EXPECT_NE(f.find("    1  I2         APORTACION PLAN\r\n"), std::string::npos) << f;
    EXPECT_NE(f.find("    1  OD         DONATIVO\r\n"), std::string::npos) << f;
    EXPECT_NE(f.find("    1        BA   CUENTA N"), std::string::npos) << f;
    EXPECT_EQ(f.find("HONORARIOS"), std::string::npos);
    EXPECT_EQ(f.find("PAGO EN EFECTIVO"), std::string::npos);
    EXPECT_NE(f.find("ELEMENTOS DE :   7/ 3.- HIJO  1 NUNEZ ALVAREZ PABLO"), std::string::npos) << f;
    // The names as the program keeps them, in code page 850.
    EXPECT_NE(f.find("  1.- " + cp("NUÑEZ PIÑA IÑAKI")), std::string::npos) << f;
    EXPECT_NE(f.find("  2.- " + cp("ÁLVAREZ ROS MARÍA")), std::string::npos) << f;
    EXPECT_EQ(f.find('\x0C'), std::string::npos);
    for (std::size_t p = f.find('\r'); p != std::string::npos; p = f.find('\r', p + 1))
        EXPECT_EQ(f[p + 1], '\n') << "a CR without LF at " << p;
}

// With the Windows viewer absent the pager shows COMPARA.TXT: its UTF-8
// copy is decoded from code page 850, so the names read right.
TEST_F(Comparativo, ElPaginadorLeeElInformeEnSuPaginaDeCodigos) {
    const fs::path visto = fs::current_path() / "VISTO.UTF8";
    const fs::path guion = fs::current_path() / "paginador.sh";
    std::ofstream(guion) << "#!/bin/sh\ncp \"$1\" '" + visto.string() + "'\n";
    fs::permissions(guion, fs::perms::owner_all);
    const char* antes = std::getenv("PAGER");
    const std::string anterior = antes ? antes : "";
    ::setenv("PAGER", guion.c_str(), 1);
    corre(7, conjunta, "0123", "keys <Space>\nexpect-end\n",
          [](Qdx& q) { q.mem.MMEMDIRWIN = "C:\\WINDOWS\\NOTEPAD"; });
    if (antes) ::setenv("PAGER", anterior.c_str(), 1);
    else ::unsetenv("PAGER");
    const std::string v = leeFichero(visto.string());
    EXPECT_NE(v.find("NUÑEZ PIÑA IÑAKI"), std::string::npos) << v;
    EXPECT_NE(v.find("ÁLVAREZ ROS MARÍA"), std::string::npos) << v;
}

// An individual family: one return line, from the declarant's record.
TEST_F(Comparativo, Individual) {
    corre(8, individual, "01", "keys <Space>\nexpect-end\n");
    const std::string f = leeFichero("COMPARA.TXT");
    EXPECT_NE(f.find("  DECLARACION INDIVIDUAL  . . . . . . . . 12345678.90   SIMPL.   SI     SI\r\n"),
              std::string::npos)
        << f;
    EXPECT_EQ(f.find("CONJUNTA"), std::string::npos);
    EXPECT_EQ(f.find("Suman"), std::string::npos);
}

// On the printer, a short page breaks the element list: the page header,
// the block line and the column heading again; the names stay in code
// page 850.
TEST_F(Comparativo, SaltoDePaginaEnImpresora) {
    corre(7, conjunta, "0123", "keys <Space>\nexpect-end\n", [](Qdx& q) {
        q.mem.MMEMIMPWIN = "-";
        q.mem.MMEMIMPRE = "-";
        q.MLONG = 30;
    });
    EXPECT_FALSE(fs::exists("VISTO"));
    EXPECT_TRUE(qdxtest::fileMatchesGolden("LPT1.PRN", qdxtest::goldenPath("compara_papel.prn")));
    const std::string p = leeFichero("LPT1.PRN");
    EXPECT_EQ(p.rfind("\x1B" "C\x1E", 0), 0u) << "page length first";
    EXPECT_EQ(cuentaEn(p, cp("Página : ")), 1);
    EXPECT_NE(p.find(cp("Página :  2")), std::string::npos);
    EXPECT_EQ(cuentaEn(p, "ELEMENTOS DE :   7/ 2"), 2) << "the block line again after the break";
    EXPECT_EQ(cuentaEn(p, "*NUM*RENTA*PATRI*DESCRIPCION"), 4);
    EXPECT_NE(p.find(cp("NUÑEZ PIÑA IÑAKI")), std::string::npos);
}

// "-" at the question writes nothing.
TEST_F(Comparativo, NoImprimir) {
    corre(7, conjunta, "0123", "keys -\nexpect-end\n");
    EXPECT_FALSE(fs::exists("COMPARA.TXT"));
    EXPECT_FALSE(fs::exists("VISTO"));
}

TEST(LetraApartado, DelCodigoGuardado) {
    const std::pair<const char*, const char*> casos[] = {
        {"A ", "A "}, {"C1", "B1"}, {"C2", "B2"}, {"B ", "C "}, {"D1", "E1"}, {"D6", "E6"},
        {"E2", "F1"}, {"E5", "F4"}, {"F1", "G2"}, {"F2", "G1"}, {"F5", "G5"}, {"J1", "I1"},
        {"J2", "I2"}, {"J3", "I3"}, {"OD", "OD"}, {"M4", "M4"}, {"DA", "DA"}, {"  ", "  "},
        {"D3", "D3"},
    };
    for (auto [guardado, letra] : casos) EXPECT_EQ(letraApartado(guardado), letra) << guardado;
}

}  // namespace
