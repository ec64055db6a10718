// The form-714 file: the frame (header, <AUX>, page records and sheets, end
// record, every body at its page's length), the item pages' slots and
// sheets, page 1's identification fields, pages 9, 10 and D; the list
// table of a run and a file that cannot be written.
#include "wealth/fichero714.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "kit/areas.h"
#include "kit/settings.h"
#include "platform/console.h"
#include "platform/dbf.h"
#include "platform/headless.h"
#include "platform/text.h"
#include "support/golden.h"
#include "support/sesion.h"
#include "support/workdir.h"

namespace {

using namespace qdx;
namespace fs = std::filesystem;

const std::string kNif = "B12345674";

// One record of the file: its tag and its body (flag included).
struct Registro {
    std::string tag, cuerpo;
};

// The page records of a file, after checking the header, the <AUX> block
// and the end record.
std::vector<Registro> registros(const std::string& b) {
    std::vector<Registro> v;
    EXPECT_EQ(b.substr(0, 17), "<T714020140A0000>");
    const std::string aux = b.substr(17, 311);
    EXPECT_EQ(aux.substr(0, 5), "<AUX>");
    EXPECT_EQ(aux.substr(35, 1), "E");
    EXPECT_EQ(aux.substr(75, 4), "1.00");
    EXPECT_EQ(aux.substr(83, 9), kNif);
    EXPECT_EQ(aux.substr(305), "</AUX>");
    std::size_t p = 17 + 311;
    const std::string fin = "</T714020140A0000>\r\n";
    while (p < b.size() && b.compare(p, fin.size(), fin) != 0) {
        EXPECT_EQ(b.substr(p, 5), "<T714");
        const std::string tag = b.substr(p + 5, 2);
        const std::string cierre = "</T714" + tag + ">\r\n";
        const std::size_t e = b.find(cierre, p);
        if (e == std::string::npos) {
            ADD_FAILURE() << "registro sin cierre en " << p;
            break;
        }
        v.push_back({tag, b.substr(p + 8, e - p - 8)});
        p = e + cierre.size();
    }
    EXPECT_EQ(b.substr(p), fin);
    return v;
}

std::string importe(long long centimos) { return strZero(centimos, 13); }

struct Fichero714 : ::testing::Test {
    qdxtest::WorkDir dir{"f714", true};
    HeadlessFrontend fe;
    Console con{fe};
    Qdx q{con, initialSettings()};
    std::uint32_t familia = 0;

    Fichero714() {
        fs::create_directories(agencia());
        q.carpetaTrabajo(rutas());
        abreTablas(q.db);
        q.mem.MMEMNIFDES = kNif;
        q.mem.MMEMLENGU = "E";
        q.mem.MMEMREFER = "-";
        q.MFECHA = Date::fromYmd(2015, 6, 5);
        WorkArea& l = q.db.area(kAreaLista);
        familia = qdxtest::escribeFamilia(l, 7, {{1, "GARCIA LOPEZ JUAN"}, {2, "MARTIN PEREZ ANA"}},
                                          {{"CODIGVIA", "CL"}, {"NOMBRVIA", "MAYOR"}, {"NUMERVIA", "25"},
                                           {"CODIGPOS", "28001"}, {"MUNIC", "MADRID"}, {"PROVI", "MADRID"},
                                           {"TELEFONO", "915551234"}, {"COMUNIDAD", 8}, {"DECLAEXT", " "},
                                           {"REGIMMAT", "G"}});
        miembro(1, {{"DECLADNI", " 12345678Z"}, {"CONYUDNI", " 87654321X"}});
        q.db.select(kAreaLista);
        // The couple has common items.
        q.familia.MNUMERO = Num(7);
        q.familia.MREGISLIS = familia;
        q.familia.MMENUDECLA = "012";
        q.familia.MDECLAEXT = " ";
    }
    fs::path agencia() const { return dir.dir() / "UNIDAD" / "AEAT" / "714"; }
    DosPaths rutas() const { return DosPaths{dir.dir(), dir.dir() / "UNIDAD"}; }

    void miembro(int d, std::initializer_list<FieldAssign> campos) {
        WorkArea& l = q.db.area(kAreaLista);
        l.go(familia + static_cast<std::uint32_t>(d));
        ASSERT_TRUE(l.bloqueoRegistro());
        l.replace(campos);
        l.unlock();
    }
    void familiaCampos(std::initializer_list<FieldAssign> campos) {
        WorkArea& l = q.db.area(kAreaLista);
        l.go(familia);
        ASSERT_TRUE(l.bloqueoRegistro());
        l.replace(campos);
        l.unlock();
    }
    void bien(int declarante, const char* clave, const std::string& texto, long long centimos) {
        WorkArea& r = q.db.area(kAreaRenta14);
        ASSERT_TRUE(r.appendBlank());
        r.replace({{"RENTANUM", 7}, {"DECLANUM", declarante}, {"CLAVE", clave}, {"TEXTO", texto},
                   {"VALOR", Num::ratio(centimos, 100)}});
        r.unlock();
    }
    void cuenta(int declarante, const std::string& texto) {
        WorkArea& r = q.db.area(kAreaRenta14);
        ASSERT_TRUE(r.appendBlank());
        r.replace({{"RENTANUM", 7}, {"DECLANUM", declarante}, {"CLAVE", "BA"}, {"TEXTO", texto}});
        r.unlock();
    }
    DeclaracionPatrimonio declaracion(int digito = 1) {
        DeclaracionPatrimonio d;
        d.familia.MNUMERO = Num(7);
        d.familia.MREGISLIS = familia;
        d.familia.MMENUDECLA = "012";
        d.MDECLAR = digito;
        d.registroMiembro = familia + static_cast<std::uint32_t>(digito);
        d.pat.familia = &q.familia;
        d.pat.A_PAGINAPA[1] = d.pat.A_PAGINAPA[9] = d.pat.A_PAGINAPA[10] = 1;
        d.M_DISCO = discoPatrimonio(d);
        return d;
    }
    std::vector<Registro> escribe(const DeclaracionPatrimonio& d) {
        const std::string b = ficheroPatrimonio(q, d);
        auto v = registros(b);
        // Each record's body with its flag, by tag, as the agency's design
        // prints it (pages 1 to 10, then D with tag 11).
        static const std::map<std::string, std::size_t> kLongitudes = {
            {"01", 790},  {"02", 1468}, {"03", 1714}, {"04", 2129}, {"05", 2066}, {"06", 1246},
            {"07", 1737}, {"08", 1779}, {"09", 391},  {"10", 304},  {"11", 128}};
        for (const Registro& r : v) {
            const auto l = kLongitudes.find(r.tag);
            if (l == kLongitudes.end()) {
                ADD_FAILURE() << "etiqueta " << r.tag;
                continue;
            }
            EXPECT_EQ(r.cuerpo.size(), l->second) << "pagina " << r.tag;
        }
        return v;
    }
    Registro pagina(const std::vector<Registro>& v, const std::string& tag, int hoja = 1) {
        for (const Registro& r : v)
            if (r.tag == tag && --hoja == 0) return r;
        ADD_FAILURE() << "no hay pagina " << tag;
        return {};
    }
};

// ------------------------------------------------------------------ frame

TEST_F(Fichero714, SinBienesSoloLasPaginasFijas) {
    DeclaracionPatrimonio d = declaracion();
    const std::string b = ficheroPatrimonio(q, d);
    const auto v = escribe(d);
    ASSERT_EQ(v.size(), 4u);
    EXPECT_EQ(v[0].tag, "01");
    EXPECT_EQ(v[1].tag, "09");
    EXPECT_EQ(v[2].tag, "10");
    EXPECT_EQ(v[3].tag, "11");
    int finales = 0;
    for (std::size_t p = b.find("\r\n"); p != std::string::npos; p = b.find("\r\n", p + 2)) ++finales;
    EXPECT_EQ(finales, 5);
    // The first record on the header's line.
    EXPECT_EQ(b.substr(328, 8), "<T71401>");
    EXPECT_TRUE(qdxtest::matchesGolden(b, qdxtest::goldenPath("714007_1_sin_bienes.PAT")));
}

TEST_F(Fichero714, NombreDelFichero) {
    DeclaracionPatrimonio d = declaracion(2);
    EXPECT_EQ(discoPatrimonio(d), "\\AEAT\\714\\714007_2.PAT");
    EXPECT_EQ(escritorPaginaPatrimonio("10"), "IMPPA10");
    EXPECT_EQ(escritorPaginaPatrimonio("D "), "IMPPAD");
    EXPECT_EQ(etiquetaPaginaPatrimonio("D "), "11");
    EXPECT_EQ(etiquetaPaginaPatrimonio("3 "), "03");
}

// ------------------------------------------------------------------ item pages

// Three common urban items at half value and seven own: two sheets of
// eight slots, the digit "1" on both, the same totals on both.
TEST_F(Fichero714, PaginaDosEnDosHojas) {
    for (int i = 1; i <= 3; ++i)
        bien(0, "A ", "UV" + padRight("REF" + std::to_string(i), 20) + padRight("COMUN " + std::to_string(i), 37),
             100000 * i);
    for (int i = 1; i <= 7; ++i)
        bien(1, "A ", "P " + padRight("NO TIENE", 20) + padRight("PROPIO " + std::to_string(i), 37), 1000 * i);
    DeclaracionPatrimonio d = declaracion();
    d.pat.A_PAGINAPA[2] = 1;
    d.pat.A_LIQUIPAT[1] = Num::ratio(3028000, 100);
    const auto v = escribe(d);
    const Registro h1 = pagina(v, "02", 1), h2 = pagina(v, "02", 2);
    EXPECT_EQ(h1.cuerpo.substr(0, 2), " 1");
    EXPECT_EQ(h2.cuerpo.substr(0, 2), "C1");
    // A slots start after the digit, two empty main-home slots and three amounts.
    const std::size_t a = 2 + 2 * 67 + 3 * 13;
    auto slot = [&](const Registro& r, int i) { return r.cuerpo.substr(a + static_cast<std::size_t>(i) * 68, 68); };
    // Common item 1: owner "U", use "V", its reference, half of 1,000.00.
    EXPECT_EQ(slot(h1, 0), "UV" + padRight("REF1", 20) + padRight("COMUN 1", 33) + importe(50000));
    EXPECT_EQ(slot(h1, 2).substr(55), importe(150000));
    // Own items: use blank written "O", "NO TIENE" written blank.
    EXPECT_EQ(slot(h1, 3), "PO" + std::string(20, ' ') + padRight("PROPIO 1", 33) + importe(1000));
    EXPECT_EQ(slot(h1, 7).substr(22, 8), "PROPIO 5");
    EXPECT_EQ(slot(h2, 0).substr(22, 8), "PROPIO 6");
    EXPECT_EQ(slot(h2, 1).substr(22, 8), "PROPIO 7");
    for (int i = 2; i < 8; ++i) EXPECT_EQ(slot(h2, i), std::string(55, ' ') + importe(0)) << i;
    // Both sheets carry the same totals after the slots.
    const std::size_t totales = a + 8 * 68;
    EXPECT_EQ(h1.cuerpo.substr(totales), h2.cuerpo.substr(totales));
    EXPECT_EQ(h1.cuerpo.substr(totales, 26), importe(3028000) + importe(3028000));
}

// The same case calculated, against its golden file.  Worked by hand: the
// common items of 1,000.00, 2,000.00 and 3,000.00 count 500.00, 1,000.00
// and 1,500.00, the own ones 10.00 to 70.00 add 280.00: cell 1 is 3,280.00,
// written as the class total and as the amount after it on both sheets;
// goods below the exempt minimum leave nothing to pay.
TEST_F(Fichero714, PaginaDosCalculadaContraSuPatron) {
    for (int i = 1; i <= 3; ++i)
        bien(0, "A ", "UV" + padRight("REF" + std::to_string(i), 20) + padRight("COMUN " + std::to_string(i), 37),
             100000 * i);
    for (int i = 1; i <= 7; ++i)
        bien(1, "A ", "P " + padRight("NO TIENE", 20) + padRight("PROPIO " + std::to_string(i), 37), 1000 * i);
    DeclaracionPatrimonio d = declaracion();
    calculaDeclaracion(q, d);
    EXPECT_EQ(d.pat.A_LIQUIPAT[1], Num::ratio(328000, 100));
    EXPECT_EQ(d.pat.MCUOING, Num());
    const auto v = escribe(d);
    const Registro h1 = pagina(v, "02", 1), h2 = pagina(v, "02", 2);
    EXPECT_EQ(h1.cuerpo.substr(0, 2), " 1");
    EXPECT_EQ(h2.cuerpo.substr(0, 2), "C1");
    const std::size_t totales = 2 + 2 * 67 + 3 * 13 + 8 * 68;
    EXPECT_EQ(h1.cuerpo.substr(totales, 26), importe(328000) + importe(328000));
    EXPECT_EQ(h1.cuerpo.substr(totales), h2.cuerpo.substr(totales));
    EXPECT_EQ(h1.cuerpo.substr(2 + 2 * 67 + 3 * 13 + 55, 13), importe(50000));
    EXPECT_TRUE(qdxtest::matchesGolden(ficheroPatrimonio(q, d), qdxtest::goldenPath("714007_1_pagina2.PAT")));
}

// A widow keeps the couple's old common items (member 0), but her family's
// digits no longer begin with "0": the calculation leaves them out, and so
// does the page, whose slots add up to its total.
TEST_F(Fichero714, ComunesDeUnaViudaNiSeCuentanNiSeListan) {
    bien(0, "A ", "UV" + padRight("REF1", 20) + padRight("COMUN DE ANTES", 37), 10000000);
    bien(1, "A ", "UV" + padRight("REF2", 20) + padRight("PROPIO", 37), 500000);
    DeclaracionPatrimonio d = declaracion();
    d.familia.MMENUDECLA = "1";
    calculaDeclaracion(q, d);
    EXPECT_EQ(d.pat.A_LIQUIPAT[1], Num(5000));
    const Registro h = pagina(escribe(d), "02");
    const std::size_t a = 2 + 2 * 67 + 3 * 13;
    EXPECT_EQ(h.cuerpo.substr(a, 68), "UV" + padRight("REF2", 20) + padRight("PROPIO", 33) + importe(500000));
    EXPECT_EQ(h.cuerpo.substr(a + 68, 68), std::string(55, ' ') + importe(0));
    EXPECT_EQ(h.cuerpo.substr(a + 8 * 68, 13), importe(500000));
}

// A main home with owner "N" is written "P"; eleven extra sheets give "*".
TEST_F(Fichero714, ViviendasEnMasDeDiezHojas) {
    for (int i = 1; i <= 22; ++i)
        bien(1, "A ", "NH" + padRight("R" + std::to_string(i), 20) + padRight("CASA", 37), 100);
    DeclaracionPatrimonio d = declaracion();
    d.pat.A_PAGINAPA[2] = 1;
    d.pat.MSUMVIVHAB = Num::ratio(2200, 100);
    d.pat.MSUMVIVEXE = Num::ratio(2200, 100);
    const auto v = escribe(d);
    int hojas = 0;
    for (const Registro& r : v) hojas += r.tag == "02";
    EXPECT_EQ(hojas, 11);
    const Registro h1 = pagina(v, "02");
    EXPECT_EQ(h1.cuerpo.substr(1, 1), "*");
    EXPECT_EQ(h1.cuerpo.substr(2, 67), "P" + padRight("R1", 20) + padRight("CASA", 33) + importe(100));
    EXPECT_EQ(h1.cuerpo.substr(2 + 134, 39), importe(2200) + importe(2200) + importe(0));
    // Main homes never reach the other urban slots.
    EXPECT_EQ(h1.cuerpo.substr(2 + 134 + 39, 55), std::string(55, ' '));
}

// H and K write the amount kept in TEXTO before the value.
TEST_F(Fichero714, ImportesDeLasClasesHyK) {
    bien(1, "H ", padRight("RENTA VITALICIA", 40) + "V" + padLeft("1235.00", 10), 500000);
    bien(1, "K ", "U" + padRight("REFK", 20) + padRight("USUFRUCTO", 25) + padLeft("90000.00", 10), 3000000);
    DeclaracionPatrimonio d = declaracion();
    d.pat.A_PAGINAPA[6] = d.pat.A_PAGINAPA[7] = 1;
    const auto v = escribe(d);
    const Registro p6 = pagina(v, "06");
    const std::size_t h = 2 + (4 * 75 + 13) + 2 * (3 * 75 + 13) + (3 * 75 + 13);
    EXPECT_EQ(p6.cuerpo.substr(h, 68), padRight("RENTA VITALICIA", 41) + "V" + importe(123500) + importe(500000));
    EXPECT_EQ(p6.cuerpo.substr(h + 68, 68), std::string(42, ' ') + importe(0) + importe(0));
    const Registro p7 = pagina(v, "07");
    const std::size_t k = 2 + (8 * 75 + 13) + (6 * 75 + 13);
    EXPECT_EQ(p7.cuerpo.substr(k, 68),
              "U" + padRight("REFK", 20) + padRight("USUFRUCTO", 21) + importe(9000000) + importe(3000000));
    EXPECT_EQ(p6.cuerpo.substr(1, 1), "0");
}

// ------------------------------------------------------------------ page 1

struct CasoPagina1 {
    const char* nombre;
    std::vector<std::pair<const char*, const char*>> familia, miembro;
    std::size_t desde;
    std::string esperado;
};

TEST_F(Fichero714, PaginaUno) {
    // Offsets in the body (flag at 0): tax number 1, names 10, 25, 40,
    // disability 55, address 57 (street number kind at 57+60), flags 639.
    const std::vector<CasoPagina1> casos = {
        {"numero KM12", {{"NUMERVIA", "KM12"}}, {}, 57 + 60, "KM 00012   "},
        {"numero K7", {{"NUMERVIA", "K7"}}, {}, 57 + 60, "KM 00007   "},
        {"sin numero", {{"NUMERVIA", "S/N"}}, {}, 57 + 60, "S/N00000   "},
        {"numero 25", {{"NUMERVIA", "25"}}, {}, 57 + 60, "NUM00025   "},
        {"dni", {}, {}, 1, "12345678Z"},
        {"tres palabras", {}, {}, 10, padRight("GARCIA", 15) + padRight("LOPEZ", 15) + padRight("JUAN", 15)},
        {"dos palabras", {}, {{"DECLANOM", "GARCIA JUAN"}}, 10, padRight("GARCIA", 45 - 15) + padRight("JUAN", 15)},
        {"telefono", {}, {}, 57 + 245 - 27, "915551234" + std::string(18, '0')},
        {"discapacidad 3 en la comunidad 10", {}, {{"COMUNIDAD", "10"}, {"DECLADIS", "3"}}, 55, "65"},
        {"discapacidad 1 en la comunidad 1", {}, {{"COMUNIDAD", "1"}, {"DECLADIS", "1"}}, 55, "33"},
        {"discapacidad en la comunidad 8", {}, {{"DECLADIS", "3"}}, 55, "00"},
        {"regimen y comunidad de la familia", {}, {}, 639 + 3 + 20 + 13, "508"},
        {"extranjero", {{"DECLAEXT", "1"}, {"NUMERVIA", "12"}, {"ESCALVIA", "B"}}, {{"DECLAPAIC", "FR"}},
         57 + 245, padRight("CL MAYOR 12 B", 50)},
        {"extranjero: obligacion real y comunidad 00", {{"DECLAEXT", "1"}}, {{"DECLAPAIC", "FR"}}, 639,
         "100" + std::string(20, ' ') + importe(0) + "5" + "00"},
        {"extranjero: pais", {{"DECLAEXT", "1"}}, {{"DECLAPAIC", "FR"}}, 57 + 582 - 47, "FR"},
        {"fecha", {}, {}, 790 - 34 - 16, "05JUNIO     2015"},
    };
    for (const CasoPagina1& c : casos) {
        SCOPED_TRACE(c.nombre);
        for (auto [k, val] : c.familia) familiaCampos({{k, val}});
        for (auto [k, val] : c.miembro) {
            if (std::string(k) == "COMUNIDAD") miembro(1, {{k, std::stoi(val)}});
            else miembro(1, {{k, val}});
        }
        DeclaracionPatrimonio d = declaracion();
        const auto v = escribe(d);
        EXPECT_EQ(pagina(v, "01").cuerpo.substr(c.desde, c.esperado.size()), c.esperado);
        // Back to the fixture's values.
        familiaCampos({{"NUMERVIA", "25"}, {"DECLAEXT", " "}, {"ESCALVIA", ""}});
        miembro(1, {{"DECLANOM", "GARCIA LOPEZ JUAN"}, {"COMUNIDAD", 0}, {"DECLADIS", ""}, {"DECLAPAIC", ""}});
    }
}

// ------------------------------------------------------------------ pages 10 and D

TEST_F(Fichero714, PaginaDiezTipoMedio) {
    DeclaracionPatrimonio d = declaracion();
    d.pat.MBASLIQ = 100000;
    d.pat.MCUOEFE = 1230;
    const std::size_t tipo = 1 + 12 * 13;
    EXPECT_EQ(pagina(escribe(d), "10").cuerpo.substr(tipo, 4), "0000");
    d.pat.MCUOEXT = 50;
    EXPECT_EQ(pagina(escribe(d), "10").cuerpo.substr(tipo, 4), "0123");
    // Tax already paid: that amount and what is left.
    d.pat.MCUOING = 1000;
    miembro(1, {{"CUOTAEFE", 400}});
    EXPECT_EQ(pagina(escribe(d), "10").cuerpo.substr(tipo + 4 + 9 * 13), importe(40000) + importe(60000));
}

TEST_F(Fichero714, DocumentoDeIngreso) {
    DeclaracionPatrimonio d = declaracion();
    const std::size_t resto = 1 + 6 * 13;
    // Nothing to pay.
    EXPECT_EQ(pagina(escribe(d), "11").cuerpo.substr(resto), importe(0) + "0" + std::string(34, '0') + "1");
    // To pay without an account.
    d.pat.MCUOING = Num::ratio(123456, 100);
    EXPECT_EQ(pagina(escribe(d), "11").cuerpo.substr(resto), importe(123456) + "0" + std::string(34, ' ') + "0");
    // With the declarant's account.
    cuenta(1, "2100041801020005XXXXXX");
    EXPECT_EQ(pagina(escribe(d), "11").cuerpo.substr(resto, 13 + 1 + 34 + 1),
              importe(123456) + "3" + padRight("ES2100041801020005XXXXXX", 34) + "0");
}

// ------------------------------------------------------------------ the run

std::vector<std::string> lista() {
    WorkAreas db;
    db.use(1, "INTERPAT");
    std::vector<std::string> v;
    for (WorkArea& a = db.area(1); !a.eof(); a.skip()) v.push_back(trimRight(a.getC("TEXTO")));
    return v;
}

TEST_F(Fichero714, CorridaListaYBorraSoloFormularios) {
    {
        WorkAreas db;
        WorkArea& a = db.use(1, "INTERPAT");
        for (const char* t : {"\\AEAT\\714\\714003_1.PAT", "\\AEAT\\714\\..\\..\\LISTA14.DBF"}) {
            ASSERT_TRUE(a.appendBlank());
            a.replace("TEXTO", t);
            a.unlock();
        }
    }
    { std::ofstream(agencia() / "714003_1.PAT") << "viejo"; }
    CorridaPatrimonio c;
    c.MCANTIDAD = 2;
    c.M_COPIA = "+";
    std::string error;
    DeclaracionPatrimonio d1 = declaracion(1);
    ASSERT_TRUE(F_FICHEPAT(q, c, d1, error)) << error;
    EXPECT_FALSE(fs::exists(agencia() / "714003_1.PAT"));
    EXPECT_TRUE(fs::exists(dir.dir() / "LISTA14.DBF"));
    // Written, and put in place with the run's last file.
    EXPECT_FALSE(fs::exists(agencia() / "714007_1.PAT"));
    EXPECT_EQ(c.pendientes.pendientes(), 1u);
    ++c.MCANTIDEC;
    // Open while the run goes on: another station cannot take it.
    EXPECT_THROW(lista(), DbfError);
    DeclaracionPatrimonio d2 = declaracion(2);
    ASSERT_TRUE(F_FICHEPAT(q, c, d2, error)) << error;
    EXPECT_TRUE(fs::exists(agencia() / "714007_1.PAT"));
    EXPECT_TRUE(fs::exists(agencia() / "714007_2.PAT"));
    EXPECT_EQ(c.escritos, 2);
    // Held after the last file, until the run goes (after the caller's
    // marking question).
    EXPECT_TRUE(c.lista);
    c.lista.reset();
    EXPECT_EQ(lista(), (std::vector<std::string>{"\\AEAT\\714\\714007_1.PAT", "\\AEAT\\714\\714007_2.PAT"}));
}

TEST_F(Fichero714, SinCarpetaNoSeEscribeNiSeLista) {
    fs::remove_all(agencia());
    CorridaPatrimonio c;
    c.MCANTIDAD = 1;
    std::string error;
    DeclaracionPatrimonio d = declaracion();
    EXPECT_FALSE(F_FICHEPAT(q, c, d, error));
    EXPECT_NE(error.find("714007_1.PAT"), std::string::npos) << error;
    c.lista.reset();
    EXPECT_TRUE(lista().empty());
}

}  // namespace
