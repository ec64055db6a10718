// The wealth-tax return viewer: a whole "00" run in the text file against a
// golden file, a class listed on the screen ten rows at a time, the couple's
// common items at half value, the pages of each answer, the printer port's
// sheets, and the operation driven from the keyboard.
#include "wealth/visorpat.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "kit/areas.h"
#include "kit/settings.h"
#include "platform/console.h"
#include "platform/cp850.h"
#include "platform/frontend.h"
#include "platform/headless.h"
#include "platform/text.h"
#include "support/golden.h"
#include "support/golden_file.h"
#include "support/sesion.h"
#include "support/workdir.h"

namespace {

using namespace qdx;
namespace fs = std::filesystem;

// Family 7, a couple; declarant 1's return is shown.
struct VisorPat : ::testing::Test {
    qdxtest::WorkDir dir{"vispa", true};
    HeadlessFrontend fe;
    Console con{fe};
    Qdx q{con, initialSettings()};
    std::uint32_t familia = 0;

    VisorPat() {
        abreTablas(q.db);
        q.mem.MMEMDIRWIN = "true";
        q.MLONG = 66;
        WorkArea& l = q.db.area(kAreaLista);
        familia = qdxtest::escribeFamilia(
            l, 7, {{1, "GARCIA LOPEZ JUAN"}, {2, "MARTIN PEREZ ANA"}},
            {{"CODIGVIA", "CL"}, {"NOMBRVIA", "MAYOR"}, {"NUMERVIA", "25"}, {"CODIGPOS", "28001"},
             {"MUNIC", "MADRID"}, {"PROVI", "MADRID"}, {"COMUNIDAD", 8}, {"DECLAEXT", " "}, {"REGIMMAT", "G"},
             {"ELEDECLAR", "S"}, {"PATIMPRES", "- "}, {"PERIODO", Date::fromYmd(2014, 12, 31)}, {"DIAS", 365},
             {"DELEG", "MADRID"}, {"ADMIN", "CENTRO"}, {"CODIGADM", "28001"}});
        l.go(familia + 1);
        EXPECT_TRUE(l.bloqueoRegistro());
        l.replace({{"DECLADNI", " 12345678Z"}, {"DECLAANO", 1960}, {"PATGENER", 100000}, {"PATOBLIG", "+"},
                   {"PATIMPRES", "- "}});
        l.unlock();
        q.familia.MNUMERO = Num(7);
        q.familia.MREGISLIS = familia;
        q.familia.MMENUDECLA = "012";
        q.familia.MDECLAEXT = " ";
    }
    void bien(int declarante, const char* clave, const std::string& texto, long long centimos) {
        WorkArea& r = q.db.area(kAreaRenta14);
        ASSERT_TRUE(r.appendBlank());
        r.replace({{"RENTANUM", 7}, {"DECLANUM", declarante}, {"CLAVE", clave}, {"TEXTO", texto},
                   {"VALOR", Num::ratio(centimos, 100)}});
        r.unlock();
    }
    // Declarant `digito`'s return, calculated, in a viewer.
    void calcula(VisorPatrimonio& v, int digito = 1) {
        v.d.familia = q.familia;
        v.d.MDECLAR = digito;
        v.d.registroMiembro = familia + static_cast<std::uint32_t>(digito);
        v.MNOMBREVIS = "PATRIMONIO :   7/ 1.- DECLAR. GARCIA LOPEZ JUAN";
        calculaDeclaracion(q, v.d);
    }
    std::string imprime(VisorPatrimonio& v, const char* impwin, const char* respuesta) {
        q.mem.MMEMIMPWIN = impwin;
        v.salida.MODOSALIDA = std::string(modo::Impresora);
        EXPECT_TRUE(corridaPatrimonio(v, respuesta));
        return qdxtest::fileBytes(dir.dir() / (std::string(impwin) == "+" ? "VISPATRI.TXT" : "LPT1.PRN"));
    }
};

TEST(PaginasVisorPat, PagesOfEachAnswer) {
    EXPECT_EQ(paginasRespuesta("00"),
              (std::vector<std::string>{"9 ", "10", "2 ", "3 ", "4 ", "5 ", "6 ", "7 ", "8 "}));
    EXPECT_EQ(paginasRespuesta("9 "), (std::vector<std::string>{"9 ", "10"}));
    EXPECT_EQ(paginasRespuesta("1 "), (std::vector<std::string>{"1 "}));
    EXPECT_EQ(paginasRespuesta("10"), (std::vector<std::string>{"10"}));
    EXPECT_EQ(importeVispa(Num(50000)), "    50,000.00");
    EXPECT_EQ(importeVispa(Num::ratio(12345678901LL, 100)), "123456,789.01");
    EXPECT_EQ(cabeceraClase("F5"), cabeceraClase("F1"));
    EXPECT_NE(cabeceraClase("E1").find("DESCRIPCION"), std::string::npos);
}

// A couple's common urban item, a main home, an account and a debt: every
// page of the return in the text file.  Key values worked by hand: the
// common item of 100,000.00 counts 50,000.00 for declarant 1; the main home
// of 200,000.00 is exempt whole, so cell 1 is 50,000.00 and class A's total
// before the exemption 250,000.00; goods 1,050,000.00, base 1,040,000.00,
// less the exempt minimum of 700,000.00 gives 340,000.00; on the state
// scale 835.63 up to 334,252.88 and 0.50 % of the rest 5,747.12 (28.74):
// full quota 864.37.
TEST_F(VisorPat, TodasLasPaginasEnElFichero) {
    bien(0, "A ", "UV" + padRight("1234567AB1234C0001XY", 20) + padRight("CL MAYOR 25 COMUN", 37), 10000000);
    bien(1, "A ", "PH" + padRight("NO TIENE", 20) + padRight("CL SOL 3", 37), 20000000);
    bien(1, "D ", padRight("BANCO DE PRUEBA", 38) + padRight("00491234561234567890", 20), 100000000);
    bien(1, "DE", "PRESTAMO HIPOTECARIO", 1000000);
    VisorPatrimonio v(q);
    calcula(v);
    const Patrimonio& p = v.d.pat;
    EXPECT_EQ(p.A_LIQUIPAT[1], Num(50000));
    EXPECT_EQ(p.MSUMVIVEXE, Num(200000));
    EXPECT_EQ(p.MTOTBIE, Num(1050000));
    EXPECT_EQ(p.MBASIMP, Num(1040000));
    EXPECT_EQ(p.MBASLIQ, Num(340000));
    EXPECT_EQ(p.MCUOINT, Num::ratio(86437, 100));

    const std::string b = imprime(v, "+", "00");
    // Pages 1 and 9, 10, then the item pages 2, 4 and 8 that hold data.
    const auto pos = [&](const std::string& t) { return b.find(t); };
    const std::string cabecera = "PATRIMONIO :   7/ 1.- DECLAR. GARCIA LOPEZ JUAN  TODAS LAS PAGINAS";
    EXPECT_EQ(b.rfind(" " + cabecera, 0), 0u);
    EXPECT_LT(pos("DECLARANTE:  12345678Z GARCIA"), pos("A.- BIENES INMUEBLES"));
    EXPECT_LT(pos("A.- BIENES INMUEBLES"), pos("E.- CUENTAS CORRIENTES"));
    EXPECT_LT(pos("E.- CUENTAS CORRIENTES"), pos("DE.- DEUDAS"));
    EXPECT_EQ(pos("C1.-"), std::string::npos);
    EXPECT_NE(pos("PERIODO DEL  : 01-01-14"), std::string::npos);
    EXPECT_NE(pos("REGIM.MATRIM.: GANANCIALES"), std::string::npos);
    EXPECT_NE(pos("DECLARACION  :          - SEPARADA"), std::string::npos);
    // The common item at half value, the total before the exemption and
    // the exempt part with the non-exempt total.
    EXPECT_NE(pos(" U V 1234567AB1234C0001XY CL MAYOR 25 COMUN"), std::string::npos);
    EXPECT_NE(pos("    50,000.00\r\n"), std::string::npos);
    EXPECT_NE(pos("S U M A . . .[  ]    250,000.00"), std::string::npos);
    EXPECT_NE(pos(" EXENCION VIV.HABITUAL [   200,000.00]  TOTAL NO EXENTOS. .[01]     50,000.00"),
              std::string::npos);
    EXPECT_NE(pos("T O T A L . .[05]  1,000,000.00"), std::string::npos);
    EXPECT_NE(pos("TOTAL BIENES Y DERECHOS . .[23]  1,050,000.00"), std::string::npos);
    EXPECT_NE(pos("  1,040,000.00"), std::string::npos);
    EXPECT_NE(pos("   340,000.00"), std::string::npos);
    EXPECT_NE(pos("       864.37\r\n"), std::string::npos);
    EXPECT_TRUE(qdxtest::matchesGolden(b, qdxtest::goldenPath("VISPATRI_00.TXT")));
}

// 25 items of a class on the screen: 10, 10 and 5 rows, with "Continua
// esta clave ..." after the first two screens.
// The ordinal signs of an address ("1º", "2ª") keep their Latin-1 bytes in
// the text file.
TEST_F(VisorPat, OrdinalesDeLaDireccionEnElFichero) {
    WorkArea& l = q.db.area(kAreaLista);
    l.go(familia);
    ASSERT_TRUE(l.bloqueoRegistro());
    l.replace({{"PISOVIA", cp("1º")}, {"PUERTVIA", cp("2ª")}});
    l.unlock();
    VisorPatrimonio v(q);
    calcula(v);
    const std::string b = imprime(v, "+", "1 ");
    EXPECT_NE(b.find(" 1\xBA 2\xAA\r\n"), std::string::npos) << b;
}

TEST_F(VisorPat, VeinticincoBienesEnTresPantallas) {
    for (int i = 1; i <= 25; ++i)
        bien(1, "B ", "P" + padRight("R" + std::to_string(i), 20) + padRight("TOLEDO", 11), 100 * i);
    VisorPatrimonio v(q);
    calcula(v);
    struct Espera {
        std::vector<std::string> filas;  // rows 8 to 17
        std::string fila19;
    };
    std::vector<Espera> esperas;
    fe.onWait([&](HeadlessFrontend& f) {
        Espera e;
        for (int r = 8; r <= 17; ++r) e.filas.push_back(f.line(r));
        e.fila19 = f.line(19);
        esperas.push_back(e);
    });
    fe.addKeys({'x', 'x', 'x'});
    ASSERT_TRUE(corridaPatrimonio(v, "2 "));
    ASSERT_EQ(esperas.size(), 3u);
    const int filas[] = {10, 10, 5};
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        int llenas = 0;
        for (const std::string& f : esperas[k].filas) llenas += f.find("TOLEDO") != std::string::npos;
        EXPECT_EQ(llenas, filas[k]);
        EXPECT_NE(esperas[k].filas[0].find(" R" + std::to_string(10 * k + 1) + " "), std::string::npos)
            << esperas[k].filas[0];
        EXPECT_EQ(esperas[k].fila19.find("Continua esta clave ...") != std::string::npos, k < 2) << esperas[k].fila19;
    }
    EXPECT_FALSE(v.cortado());

    // End at the first "Continua" stops the page.
    esperas.clear();
    fe.addKeys({key::End});
    ASSERT_TRUE(corridaPatrimonio(v, "2 "));
    EXPECT_EQ(esperas.size(), 1u);
    EXPECT_TRUE(v.cortado());
    EXPECT_EQ(fe.position(), fe.size());
}

// The couple's common item of 100,000.00 is shown at 50,000.00 to each
// spouse, first in the class.
TEST_F(VisorPat, BienComunAMitadDeValor) {
    bien(0, "E1", "DEUDA DEL ESTADO", 10000000);
    bien(1, "E1", "BONOS PROPIOS", 100000);
    struct Caso {
        int digito;
        std::vector<std::string> filas;
    } casos[] = {
        {1, {"DEUDA DEL ESTADO", "BONOS PROPIOS"}},
        {2, {"DEUDA DEL ESTADO"}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.digito);
        VisorPatrimonio v(q);
        calcula(v, c.digito);
        std::vector<std::string> filas;
        fe.onWait([&](HeadlessFrontend& f) {
            for (int r = 8; r < 8 + static_cast<int>(c.filas.size()); ++r) filas.push_back(f.line(r));
        });
        fe.addKeys({'x'});
        ASSERT_TRUE(corridaPatrimonio(v, "4 "));
        ASSERT_EQ(filas.size(), c.filas.size());
        EXPECT_NE(filas[0].find(c.filas[0]), std::string::npos) << filas[0];
        EXPECT_EQ(filas[0].substr(65, 13), "    50,000.00") << filas[0];
    }
}

// Page 1 on the screen: the rows the program writes without a template
// line show nothing of the screen they cover.
TEST_F(VisorPat, PaginaUnoEnPantallaSobreFilasLimpias) {
    VisorPatrimonio v(q);
    calcula(v);
    for (int r = 5; r <= 21; ++r) con.screen.write(r, 1, std::string(78, 'X'));
    std::vector<std::string> filas;
    fe.onWait([&](HeadlessFrontend& f) {
        for (int r = 5; r <= 21; ++r) filas.push_back(f.line(r));
    });
    fe.addKeys({'x'});
    ASSERT_TRUE(corridaPatrimonio(v, "1 "));
    ASSERT_EQ(filas.size(), 17u);
    for (const std::string& f : filas) EXPECT_EQ(f.find('X'), std::string::npos) << f;
    EXPECT_NE(filas[2].find("REGIM.MATRIM.: GANANCIALES"), std::string::npos) << filas[2];
}

// On the printer port pages 1 and 9 start the run, page 10 follows page 9
// on its sheet, and every item page starts a sheet of its own.
TEST_F(VisorPat, HojasEnElPuerto) {
    bien(1, "B ", "P" + padRight("R1", 20) + padRight("TOLEDO", 11), 100000);
    bien(1, "E1", "BONOS", 100000);
    VisorPatrimonio v(q);
    calcula(v);
    const std::string b = imprime(v, "-", "00");
    EXPECT_EQ(b.substr(0, 3), "\x1B" "CB");  // page length 66
    std::vector<std::size_t> hojas;
    for (std::size_t p = b.find('\x0C'); p != std::string::npos; p = b.find('\x0C', p + 1)) hojas.push_back(p);
    // After page 10, after page 2, after page 4 (the final eject).
    ASSERT_EQ(hojas.size(), 3u);
    const std::size_t p10 = b.find("Base liquidable");
    EXPECT_LT(b.find("RESUMEN DE LA DECLARACION"), p10);
    EXPECT_LT(p10, hojas[0]);
    EXPECT_LT(hojas[0], b.find("B.- BIENES INMUEBLES"));
    EXPECT_LT(b.find("B.- BIENES INMUEBLES"), hojas[1]);
    EXPECT_LT(hojas[1], b.find("F1.- DEUDA PUBLICA"));
    // Each item page's heading stands at the top of its sheet.
    EXPECT_EQ(b.substr(hojas[0] + 2, 11), " PATRIMONIO");
    EXPECT_EQ(b.substr(hojas[1] + 2, 11), " PATRIMONIO");
}

// A class longer than a sheet on the printer port goes on in a new sheet
// with the heading, "Continuación", the class title and its column heading.
TEST_F(VisorPat, ClaseLargaSigueEnOtraHoja) {
    for (int i = 1; i <= 70; ++i)
        bien(1, "B ", "P" + padRight("R" + std::to_string(i), 20) + padRight("TOLEDO", 11), 100 * i);
    VisorPatrimonio v(q);
    calcula(v);
    const std::string b = imprime(v, "-", "2 ");
    const std::size_t salto = b.find('\x0C');
    ASSERT_NE(salto, std::string::npos);
    // 66 lines a page: the break comes once line 56 is reached, after the
    // heading (line 0), the title (2), the column heading (3) and 53 items.
    const std::size_t r53 = b.find(" R53 "), r54 = b.find(" R54 ");
    EXPECT_LT(r53, salto);
    EXPECT_GT(r54, salto);
    const std::string despues = b.substr(salto, r54 - salto);
    EXPECT_NE(despues.find(" PATRIMONIO :   7/ 1.- DECLAR. GARCIA LOPEZ JUAN  PAGINA 2 "), std::string::npos) << despues;
    EXPECT_NE(despues.find(cp("Continuación")), std::string::npos);
    EXPECT_NE(despues.find("B.- BIENES INMUEBLES DE NATURALEZA RUSTICA"), std::string::npos);
    EXPECT_NE(despues.find("*C*REFERENCIA CATASTRAL* MUNICIPIO"), std::string::npos);
    EXPECT_NE(b.find("T O T A L . .[02]      2,485.00"), std::string::npos);
}

// ---- The operation, through the keyboard ------------------------------------

TEST_F(VisorPat, IndiceYPreguntaDePagina) {
    bien(1, "B ", "P" + padRight("R1", 20) + padRight("TOLEDO", 11), 100000);
    q.db.closeAll();
    std::vector<std::string> filas23;
    std::vector<std::string> indice;
    {
        qdxtest::Sesion s(con, 7);
        s.q.mem.MMEMIMPWIN = "+";
        s.q.mem.MMEMDIRWIN = "true";
        fe.onWait([&](HeadlessFrontend& f) {
            filas23.push_back(f.line(23));
            if (indice.empty() && f.line(23).find(cp("¿ PAGINA ?")) != std::string::npos)
                for (int r = 13; r <= 17; ++r) indice.push_back(f.line(r));
        });
        // Declarant 1; "00" refused on the screen; page 3 has no data; "+"
        // to the printer; "1 " into the text file; leave twice.
        fe.addKeys({'1', '0', '0', '3', key::Enter, 'x', '+', '1', key::Enter, '-', '-'});
        ENTVISPA(s.q);
        EXPECT_EQ(fe.position(), fe.size()) << "keys left over";
    }
    ASSERT_EQ(indice.size(), 5u);
    // Pages 1 and 2 at column 1, 9 and 10 at column 38.
    EXPECT_EQ(indice[0].substr(1, 2), "->");
    EXPECT_EQ(indice[1].substr(1, 2), "->");
    EXPECT_NE(indice[2].substr(1, 2), "->");
    EXPECT_NE(indice[0].substr(38, 2), "->");
    EXPECT_EQ(indice[3].substr(38, 2), "->");
    EXPECT_EQ(indice[4].substr(38, 2), "->");
    // A mark stands apart from the text on its left and the page it marks.
    for (const std::string& fila : indice) {
        EXPECT_EQ(fila[37], ' ') << fila;
        EXPECT_EQ(fila.substr(40, 2), " [") << fila;
    }
    bool sinDatos = false;
    for (const std::string& f : filas23) sinDatos |= f.find(cp("¡ PAGINA SIN DATOS !. Pulse una tecla ...")) != std::string::npos;
    EXPECT_TRUE(sinDatos);
    // Page 1 alone went into the text file.
    const std::string t = qdxtest::fileBytes(dir.dir() / "VISPATRI.TXT");
    EXPECT_NE(t.find("PATRIMONIO :   7/ 1.- DECLAR. GARCIA LOPEZ JUAN  PAGINA 1"), std::string::npos) << t;
    EXPECT_NE(t.find("DELEGACION     : MADRID"), std::string::npos);
    EXPECT_EQ(t.find("RESUMEN DE LA DECLARACION"), std::string::npos);
    // After "-" the declarant prompt comes back.
    ASSERT_GE(filas23.size(), 2u);
    EXPECT_NE(filas23.back().find(cp("¿DECLARANTE?")), std::string::npos) << filas23.back();
}

}  // namespace
