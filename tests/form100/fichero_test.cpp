// The form-100 file frame: header, <AUX> block, page records and their
// sheets, the end record; the list tables of a run (opened at its first
// file, closed after its last or when the run is dropped, erasing only
// form-file names); a file that cannot be created or a number that does
// not fit its field, reported and never listed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fixture.h"
#include "form100/fichero.h"
#include "form100/registro.h"
#include "kit/impr.h"
#include "platform/headless.h"
#include "platform/text.h"
#include "support/golden.h"
#include "support/station.h"

namespace {

using namespace qdx;
namespace fs = std::filesystem;

// Set as the station's declarant NIF in the constructor, and expected inside the <AUX> block of
// every header built by cabecera().
const std::string kNif = "B12345674";

// Header and <AUX> block as the agency's format gives them.
std::string cabecera() {
    // Lengths: the 17-character opening tag, then "<AUX>" 5 + 70 + 4 + 4 + 9 + 213 + "</AUX>" 6 =
    // 311, which the first test checks as 17 + 311.
    return "<T100020140A0000><AUX>" + std::string(70, ' ') + "1.20" + std::string(4, ' ') + kNif +
           std::string(213, ' ') + "</AUX>";
}
// The end record closes the header's opening tag and ends with CR LF like every page record.
const std::string kFin = "</T100020140A0000>\r\n";

// A station on its own working folder "marco"; `banderas` is copied into each declaration when
// declaracion() is called, so a test must set the flags it wants before building the declaration.
struct Marco : ::testing::Test {
    qdxtest::OficinaRenta oficina{"marco"};
    HeadlessFrontend fe;
    Console con{fe};
    qdxtest::Puesto puesto{con, oficina.rutas()};
    Qdx& q = puesto.q;

    // The page flags the declarations get, as their calculation would set them.
    Cells<int, 20> banderas;

    Marco() {
        q.mem.MMEMNIFDES = kNif;
        // Page 1 is flagged in every test, so every file holds the record pair 01/02.
        banderas[1] = 1;
    }
    // A declaration of family `numero`.
    DeclaracionRenta declaracion(int numero, const char* digito, const char* clase = "O") {
        DeclaracionRenta d;
        d.familia.MNUMERO = numero;
        d.calc.A_PAGINA = banderas;
        d.MDECLAR = digito;
        d.MCLASE = clase;
        // For family 1 and digit "1" this gives "001/1.- PRUEBA", whose leading "001/1" is what
        // the overflow test expects at the start of its error.
        d.MNOMBREVIS = strZero(numero, 3) + "/" + digito + ".- PRUEBA";
        return d;
    }
    // The texts of the list table's records.
    static std::vector<std::string> lista(const std::string& tabla) {
        WorkAreas db;
        db.use(1, tabla);
        std::vector<std::string> v;
        // Reads every record of the table in order, with trailing blanks removed, so list contents
        // compare as plain paths.
        for (WorkArea& a = db.area(1); !a.eof(); a.skip()) v.push_back(trimRight(a.getC("TEXTO")));
        return v;
    }
    // Seeds a list table with entries as an earlier run would have left them, before the run under
    // test opens it.
    static void anadeALista(const std::string& tabla, const std::vector<std::string>& textos) {
        WorkAreas db;
        WorkArea& a = db.use(1, tabla);
        for (const auto& t : textos) {
            ASSERT_TRUE(a.appendBlank());
            a.replace("TEXTO", t);
            a.unlock();
        }
    }
    // One file of a run of `cantidad` in Internet mode.
    bool escribe(CorridaRenta& c, DeclaracionRenta d, const EscritoresPagina& w = {}) {
        std::string error;
        const bool ok = F_FICHEREN(q, c, d, w, error);
        ultimoError = error;
        ++c.MCANTIDEC;
        return ok;
    }
    std::string ultimoError;
};

// With only page 1 flagged and no writers, both page-1 records come out with empty bodies,
// followed by the D record and the end record.
TEST_F(Marco, SoloLaPaginaUnoDaCabeceraAuxRegistrosYFin) {
    CorridaRenta c;
    c.MCANTIDAD = 1;
    ASSERT_TRUE(escribe(c, declaracion(1, "1"))) << ultimoError;
    const std::string bytes = qdxtest::Oficina::lee(oficina.agencia() / "100001_1.REN");
    EXPECT_TRUE(qdxtest::sameBytes(bytes, cabecera() + "<T10001> </T10002>\r\n<T10026> </T10026>\r\n" + kFin));
    EXPECT_EQ(cabecera().size(), 17u + 311u);
}

// Page 3's writer asks for three sheets on its first sheet and writes the sheet number at 1,1 with
// width 2; each sheet is tagged 04 (page + 1), with flag ' ' on the first and 'C' on the others,
// so the body of the second reads "C02". Page 19's writer asks for two sheets and writes nothing,
// giving two empty <T10020> records.
TEST_F(Marco, HojasDeUnaPaginaYEtiquetas) {
    banderas[3] = 1;
    banderas[19] = 1;
    EscritoresPagina w;
    w["IMPRRO3"] = [](Qdx&, HojaRenta& h) {
        if (h.MPAGACTU == 1) h.MPAGCOMP = 3;
        F_IMPR(h.f, 1, 1, Num(h.MPAGACTU), 2);
    };
    w["IMPRRO19"] = [](Qdx&, HojaRenta& h) { h.MPAGCOMP = 2; };
    const std::string bytes = ficheroRenta(q, declaracion(1, "1"), w);
    EXPECT_TRUE(qdxtest::sameBytes(bytes, cabecera() + "<T10001> </T10002>\r\n" +
                                              "<T10004> 01</T10004>\r\n<T10004>C02</T10004>\r\n"
                                              "<T10004>C03</T10004>\r\n" +
                                              "<T10020> </T10020>\r\n<T10020> </T10020>\r\n" +
                                              "<T10026> </T10026>\r\n" + kFin));
}

// Page 20's tag and body length go by community group: 1 and 3 give "21"/707, 4 and 7 give
// "22"/806, and so on. Community 14 shares tag "24" with 11 and 16 but has length 1214, not 569.
TEST_F(Marco, EtiquetaDeLaPaginaVeintePorComunidad) {
    struct C {
        int comunidad;
        const char* etiqueta;
        int longitud;
    };
    const std::vector<C> casos = {{1, "21", 707},  {3, "21", 707},  {4, "22", 806},  {7, "22", 806},
                                  {8, "23", 734},  {10, "23", 734}, {11, "24", 569}, {14, "24", 1214},
                                  {16, "24", 569}, {17, "25", 405}, {19, "25", 1214}, {20, "25", 1214}};
    banderas[20] = 1;
    for (const auto& c : casos) {
        DeclaracionRenta d = declaracion(1, "1");
        d.MCOMUNIDAD = c.comunidad;
        const std::string bytes = ficheroRenta(q, d, {});
        EXPECT_NE(bytes.find(std::string("<T100") + c.etiqueta + "> </T100" + c.etiqueta + ">\r\n"),
                  std::string::npos)
            << c.comunidad;
        // The writers are empty here, so the record design's length is checked through
        // longitudPagina itself rather than through the bytes.
        EXPECT_EQ(longitudPagina("20", c.comunidad), c.longitud) << c.comunidad;
    }
}

// Every page of the list is framed by its own tags, in list order; a page
// with a writer gets the body length the agency's record design gives it,
// on every sheet, and a page without one an empty body.  Page 20's tag and
// length go by the community's group.
TEST_F(Marco, EtiquetasYLongitudDeCadaPagina) {
    struct Pagina {
        const char* codigo;
        const char* escritor;
        const char* abre;
        const char* cierra;
        int longitud;
    };
    // Page 1's length spans both records: 1788 for record 01, the inner "</T10001>" (9), CR LF
    // (2), "<T10002> " (9) and 1205 for record 02, 3013 in all. Page 20 has null tags and length
    // because they are taken from the community row.
    const std::vector<Pagina> paginas = {
        {"1 ", "IMPR1", "01", "02", 1788 + 9 + 2 + 9 + 1205},  // record 01, "</T10001>" CR LF "<T10002> ", record 02
        {"2 ", "IMPR2", "03", "03", 585},       {"3 ", "IMPRRO3", "04", "04", 832},
        {"4 ", "IMPRRO4", "05", "05", 1224},    {"5 ", "IMPRRO5", "06", "06", 1022},
        {"6 ", "IMPRRO6", "07", "07", 1164},    {"7 ", "IMPRRO7", "08", "08", 1203},
        {"8 ", "IMPRRO8", "09", "09", 1055},    {"9 ", "IMPRRO9", "10", "10", 1324},
        {"10", "IMPRRO10", "11", "11", 516},    {"11", "IMPRRO11", "12", "12", 390},
        {"12", "IMPRRO12", "13", "13", 690},    {"13", "IMPRRO13", "14", "14", 480},
        {"14", "IMPRRO14", "15", "15", 762},    {"15", "IMPRRO15", "16", "16", 424},
        {"16", "IMPRRO16", "17", "17", 508},    {"17", "IMPRRO17", "18", "18", 669},
        {"18", "IMPRRO18", "19", "19", 1599},   {"19", "IMPRRO19", "20", "20", 351},
        {"20", "IMPRRO20", nullptr, nullptr, 0}, {"D ", "IMPRD", "26", "26", 106},
    };
    struct Comunidad {
        int comunidad;
        const char* etiqueta20;
        int longitud20;
    };
    // Community 14 is listed beside 16 to show that one tag can carry two different lengths.
    const std::vector<Comunidad> comunidades = {{3, "21", 707},  {7, "22", 806},  {10, "23", 734},
                                                {16, "24", 569}, {17, "25", 405}, {14, "24", 1214}};
    const EscritoresPagina w = escritoresRenta();
    // Every page from 1 to 20 is flagged, so each page of the table must appear.
    for (int k = 1; k <= 20; ++k) banderas[k] = 1;
    for (const Comunidad& c : comunidades) {
        DeclaracionRenta d = declaracion(1, "1");
        d.MCOMUNIDAD = c.comunidad;
        const std::string bytes = ficheroRenta(q, d, w);
        std::size_t desde = 0;
        for (const Pagina& p : paginas) {
            SCOPED_TRACE(std::string(p.codigo) + " comunidad " + std::to_string(c.comunidad));
            const std::string abre = std::string("<T100") + (p.abre ? p.abre : c.etiqueta20) + ">";
            const std::string cierra = std::string("</T100") + (p.cierra ? p.cierra : c.etiqueta20) + ">";
            const int longitud = p.abre ? p.longitud : c.longitud20;
            // Searching from the previous close tag forces the pages to appear in table order.
            const std::size_t a = bytes.find(abre, desde);
            ASSERT_NE(a, std::string::npos);
            const std::size_t b = bytes.find(cierra, a);
            ASSERT_NE(b, std::string::npos);
            desde = b;
            // The +1 skips the sheet flag after the opening tag: in "<T10004> 01</T10004>", a = 0,
            // the tag is 8 long, b = 11, so the body is 11 - 9 = 2.
            const std::size_t cuerpo = b - (a + abre.size() + 1);
            // A page with no writer in escritoresRenta must still be framed, but with an empty
            // body.
            if (w.count(p.escritor))
                EXPECT_EQ(static_cast<int>(cuerpo), longitud);
            else
                EXPECT_EQ(cuerpo, 0u);
        }
        // After the loop `desde` points at the D record's close tag, so all that may follow is
        // that tag and the end record.
        EXPECT_EQ(bytes.substr(desde), "</T10026>\r\n" + kFin);
    }
}

// In a run of two, class "S" is rewritten to "O" and the file is held under another name until the
// next file of the run decides its place.
TEST_F(Marco, ClaseSSeEscribeComoOYClaseCSeRechaza) {
    CorridaRenta c;
    c.MCANTIDAD = 2;
    DeclaracionRenta d = declaracion(7, "1", "S");
    std::string error;
    ASSERT_TRUE(F_FICHEREN(q, c, d, {}, error)) << error;
    EXPECT_EQ(d.MCLASE, "O");
    // Written and queued: not under its name until its group is placed.
    EXPECT_FALSE(fs::exists(oficina.agencia() / "100007_1.REN"));
    // MCANTIDEC is set by hand because F_FICHEREN is called directly here, not through escribe().
    c.MCANTIDEC = 1;
    DeclaracionRenta conjunta = declaracion(8, "0", "C");
    EXPECT_FALSE(F_FICHEREN(q, c, conjunta, {}, error));
    EXPECT_NE(error.find("CLASE SIN IMPRESO"), std::string::npos) << error;
    EXPECT_TRUE(error.starts_with(cp("¡ "))) << error;
    EXPECT_FALSE(fs::exists(oficina.agencia() / "100008_0.REN"));
    // The refused declaration put the file queued before it in place.
    EXPECT_TRUE(fs::exists(oficina.agencia() / "100007_1.REN"));
    EXPECT_EQ(c.escritos, 1);
    // Resetting the run's list handle closes the tables so lista() can open INTERREN again.
    c.lista.reset();
    EXPECT_EQ(lista("INTERREN"), std::vector<std::string>{"\\AEAT\\100\\100007_1.REN"});
}

TEST_F(Marco, BorrarLasAnterioresSoloBorraNombresDeFormulario) {
    fs::create_directories(oficina.dir() / "UNIDAD" / "DATOS");
    for (const char* f : {"100009_1.REN", "NOMINA.REN", "100009_2.PAT"}) std::ofstream(oficina.agencia() / f) << "x";
    std::ofstream(oficina.dir() / "UNIDAD" / "DATOS" / "100009_1.REN") << "x";
    anadeALista("INTERREN", {"\\AEAT\\100\\100009_1.REN", "\\AEAT\\100\\NOMINA.REN", "\\AEAT\\100\\100009_2.PAT",
                             "\\DATOS\\\\\\100009_1.REN", "\\AEAT\\100\\LISTA14.DBF"});
    CorridaRenta c;
    c.MCANTIDAD = 1;
    c.M_COPIA = "+";
    ASSERT_TRUE(escribe(c, declaracion(1, "1"))) << ultimoError;
    EXPECT_FALSE(fs::exists(oficina.agencia() / "100009_1.REN"));
    EXPECT_TRUE(fs::exists(oficina.agencia() / "NOMINA.REN"));
    EXPECT_TRUE(fs::exists(oficina.agencia() / "100009_2.PAT"));
    EXPECT_TRUE(fs::exists(oficina.dir() / "UNIDAD" / "DATOS" / "100009_1.REN"));
    EXPECT_TRUE(fs::exists(oficina.dir() / "LISTA14.DBF"));
    c.lista.reset();
    EXPECT_EQ(lista("INTERREN"), std::vector<std::string>{"\\AEAT\\100\\100001_1.REN"});
}

TEST_F(Marco, SinBorrarSeAnadeALaListaYSoloLaPrimeraBorra) {
    std::ofstream(oficina.agencia() / "100009_1.REN") << "x";
    anadeALista("INTERREN", {"\\AEAT\\100\\100009_1.REN"});
    CorridaRenta c;
    c.MCANTIDAD = 2;
    ASSERT_TRUE(escribe(c, declaracion(1, "1"))) << ultimoError;
    // The list tables stay open after the first file, and the current work area is put back on
    // LISTA.
    EXPECT_TRUE(q.db.area(kAreaListas).used());
    EXPECT_EQ(q.db.current, kAreaLista);
    // M_COPIA is set only for the second file, so nothing may be erased: the earlier entry stays
    // ahead of both new ones.
    c.M_COPIA = "+";  // only the first file of a run erases
    ASSERT_TRUE(escribe(c, declaracion(3, "2"))) << ultimoError;
    // Held after the last file, until the run goes (after the caller's
    // marking question).
    EXPECT_TRUE(q.db.area(kAreaListas).used());
    c.lista.reset();
    EXPECT_FALSE(q.db.area(kAreaListas).used());
    EXPECT_TRUE(fs::exists(oficina.agencia() / "100009_1.REN"));
    EXPECT_EQ(lista("INTERREN"), (std::vector<std::string>{"\\AEAT\\100\\100009_1.REN", "\\AEAT\\100\\100001_1.REN",
                                                           "\\AEAT\\100\\100003_2.REN"}));
}

// Bridge mode (MINTERNET "-") writes into the working folder and replaces the earlier batch entry;
// M_COPIA_P "S" and language "C" become the batch line's last two arguments, "N S C".
TEST_F(Marco, PuenteDeUnaDeclaracion) {
    std::ofstream(oficina.dir() / "100009_1.REN") << "x";
    anadeALista("PAPELREN", {"if exist 100009_1.REN call hextravo 100 100009_1 N N E"});
    CorridaRenta c;
    c.MINTERNET = "-";
    c.MCANTIDAD = 1;
    c.M_COPIA_P = "S";
    q.mem.MMEMLENGU = "C";
    ASSERT_TRUE(escribe(c, declaracion(12, "3"))) << ultimoError;
    EXPECT_FALSE(fs::exists(oficina.dir() / "100009_1.REN"));
    EXPECT_TRUE(fs::exists(oficina.dir() / "100012_3.REN"));
    // The batch is exported at the last file; the list is held until the
    // run goes.
    EXPECT_TRUE(q.db.area(kAreaListas).used());
    c.lista.reset();
    const std::string linea = "if exist 100012_3.REN call hextravo 100 100012_3 N S C";
    // The batch line is 54 characters, exported with CR LF; PAPELREN.BAN is checked to exist with
    // no records.
    EXPECT_EQ(linea.size(), 54u);
    EXPECT_TRUE(qdxtest::sameBytes(qdxtest::Oficina::lee(oficina.dir() / "PAPELREN.BAT"), linea + "\r\n"));
    EXPECT_TRUE(fs::exists(oficina.dir() / "PAPELREN.BAN"));
    WorkAreas db;
    db.use(1, "PAPELREN.BAN");
    EXPECT_EQ(db.area(1).recCount(), 0u);
}

TEST_F(Marco, FicheroQueNoSePuedeCrearSeDiceYNoSeLista) {
    fs::remove_all(oficina.agencia());
    CorridaRenta c;
    c.MCANTIDAD = 2;
    EXPECT_FALSE(escribe(c, declaracion(1, "1")));
    EXPECT_NE(ultimoError.find("\\AEAT\\100\\100001_1.REN"), std::string::npos) << ultimoError;
    EXPECT_TRUE(q.db.area(kAreaListas).used());
    c.lista.reset();  // the run dropped after the failure
    EXPECT_FALSE(q.db.area(kAreaListas).used());
    EXPECT_TRUE(lista("INTERREN").empty());
}

TEST_F(Marco, ListaAbiertaEnOtraEstacion) {
    // A second process opens INTERREN and answers '1' once it holds it, so the table is in use
    // while the run tries to open it.
    qdxtest::Station otra([](int in, int out) {
        WorkAreas db;
        db.use(1, "INTERREN");
        qdxtest::Station::answer(out, '1');
        qdxtest::Station::next(in);
    });
    ASSERT_EQ(otra.receive(), '1');
    CorridaRenta c;
    c.MCANTIDAD = 1;
    // Failing to open the list leaves no file behind, does not keep the list area open, and
    // restores LISTA as the current area.
    EXPECT_FALSE(escribe(c, declaracion(1, "1")));
    EXPECT_EQ(ultimoError, cp("¡ NO SE PUEDE ABRIR INTERREN (EN USO) ! Pulse una tecla"));
    EXPECT_FALSE(fs::exists(oficina.agencia() / "100001_1.REN"));
    EXPECT_FALSE(q.db.area(kAreaListas).used());
    EXPECT_EQ(q.db.current, kAreaLista);
    EXPECT_EQ(otra.wait(), 0);
}

// The first number fits; 123456789012.50 at 7,40 does not, and the error names the declaration
// "001/1", the page and that field, in at most 75 characters, with no file written and nothing
// listed.
TEST_F(Marco, NumeroQueNoCabeNoDejaFicheroYNombraElCampo) {
    banderas[2] = 1;
    EscritoresPagina w;
    w["IMPR2"] = [](Qdx&, HojaRenta& h) {
        F_IMPR(h.f, 7, 20, Num(5));
        F_IMPR(h.f, 7, 40, *Num::parse("123456789012.50"));
    };
    CorridaRenta c;
    c.MCANTIDAD = 1;
    EXPECT_FALSE(escribe(c, declaracion(1, "1"), w));
    EXPECT_TRUE(ultimoError.starts_with(cp("¡ 001/1"))) << ultimoError;
    EXPECT_NE(ultimoError.find("PAGINA 2 "), std::string::npos) << ultimoError;
    EXPECT_NE(ultimoError.find("7,40"), std::string::npos) << ultimoError;
    EXPECT_LE(ultimoError.size(), 75u) << ultimoError;
    EXPECT_FALSE(fs::exists(oficina.agencia() / "100001_1.REN"));
    c.lista.reset();
    EXPECT_TRUE(lista("INTERREN").empty());
}

}  // namespace
