// Status listings: the text files of the four listings over a folder of
// families in every status, in family-number and alphabetical order; the
// pages on paper; the candidate rules of 4.2/4.4 and the words of 4.6; a
// listing with nothing counted; the work table held by another station;
// the work table empty and its index erased after every run.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "kit/areas.h"
#include "kit/context.h"
#include "kit/settings.h"
#include "listings/listados.h"
#include "platform/cp850.h"
#include "platform/dbf.h"
#include "support/ficheros.h"
#include "support/golden_file.h"
#include "support/scenario.h"
#include "support/golden.h"
#include "support/sesion.h"
#include "support/station.h"
#include "support/workdir.h"

namespace {

using namespace qdx;
namespace fs = std::filesystem;

// One LISTA14 record of the fixture (texts UTF-8).
struct Registro {
    int familia, declanum;
    const char* nombre;
    const char* eledeclar;
    const char* renimpres;
    const char* tipdeclar;
    const char* patimpres;
};

// Families in every status: not activated (1), unfinished (2, 9 with a
// child), unfinished with a diskette number (3), joint pending (4),
// individual printed (5), separate with one member pending and one printed
// (6), individual pending whose declarant has the name of family 6's
// spouse (7), joint of the simplified class (8).
const std::vector<Registro> kFamilias = {
    {1, 0, "PEREZ GOMEZ LUIS", "0", "  ", " ", "0 "},
    {1, 1, "PEREZ GOMEZ LUIS", " ", "  ", " ", "0 "},
    {2, 0, "ALONSO RUIZ ANA", " ", "  ", " ", "  "},
    {2, 1, "ALONSO RUIZ ANA", " ", "  ", " ", "  "},
    {3, 0, "MARTIN SANZ EVA", " ", "12", " ", "0 "},
    {3, 1, "MARTIN SANZ EVA", " ", "12", " ", "0 "},
    {4, 0, "GARCIA LOPEZ JUAN", "C", "- ", "O", "+ "},
    {4, 1, "GARCIA LOPEZ JUAN", " ", "- ", "O", "+ "},
    {4, 2, "MARTIN PEREZ ANA", " ", "- ", "O", "+ "},
    {5, 0, "ZAMORA DIAZ PEDRO", "I", "  ", " ", "+ "},
    {5, 1, "ZAMORA DIAZ PEDRO", " ", "+ ", "O", "+ "},
    {6, 0, "BLANCO GIL ROSA", "S", "  ", " ", "+ "},
    {6, 1, "BLANCO GIL ROSA", " ", "- ", "O", "+ "},
    {6, 2, "LOPEZ VERA JOSE", " ", "+O", "O", "+ "},
    {7, 0, "LOPEZ VERA JOSE", "I", "  ", " ", "+ "},
    {7, 1, "LOPEZ VERA JOSE", " ", "- ", "O", "+ "},
    {8, 0, "NUÑEZ PIÑA IÑAKI", "C", "- ", "S", "+ "},
    {8, 1, "NUÑEZ PIÑA IÑAKI", " ", "- ", "S", "+ "},
    {9, 0, "ÁLVAREZ ROS MARÍA", " ", "- ", " ", "  "},
    {9, 1, "ÁLVAREZ ROS MARÍA", " ", "- ", " ", "  "},
    {9, 3, "ÁLVAREZ SOL PABLO", " ", "  ", " ", "  "},
};

void escribeFamilias(const std::vector<Registro>& registros) {
    WorkAreas db;
    abreTablas(db);
    WorkArea& l = db.area(kAreaLista);
    for (const Registro& r : registros)
        qdxtest::alta(l, r.familia, r.declanum, cp(r.nombre),
                      {{"ELEDECLAR", r.eledeclar},
                       {"RENIMPRES", r.renimpres},
                       {"TIPDECLAR", r.tipdeclar},
                       {"PATIMPRES", r.patimpres}});
}

using qdxtest::leeFichero;
using qdxtest::cuentaEn;

struct Listados : ::testing::Test {
    qdxtest::WorkDir dir{"listados", true};
    Listados() { escribeFamilias(kFamilias); }

    // Runs ENTRALIS for `opcion` with the keys of a scenario and its
    // expectations; `prepara` adjusts the run's context first.
    void corre(const std::string& opcion, const std::string& escenario,
               const std::function<void(Qdx&)>& prepara = {}) {
        const ScenarioResult res =
            runScenario(Scenario::parse("form listado\n" + escenario, "listado.scn"), [&](Console& c) {
                Qdx q(c, initialSettings());
                q.mem.MMEMAVISO = "\x07";
                q.mem.MMEMCONFIR = "-";
                q.mem.MMEMIMPWIN = "+";
                q.mem.MMEMDIRWIN = "touch VISTO";
                q.MFECHA = *Date::parse("15-05-15");
                abreTablas(q.db);
                if (prepara) prepara(q);
                q.MOPCION = opcion;
                ENTRALIS(q);
            });
        EXPECT_TRUE(res.ok()) << res.report();
    }

    // RENALFAB as it is on disk: its rows, and whether its index is there.
    static std::uint32_t filasAlfab() {
        WorkAreas db;
        return db.use(kAreaAlfab, "RENALFAB").recCount();
    }
    static bool indiceAlfab() { return fs::exists("RENALFAB.NDX"); }
};

// Every listing over the whole range in both orders, as text files.
TEST_F(Listados, FicherosDeTexto) {
    struct Caso {
        const char* opcion;
        const char* orden;
        const char* fichero;
        const char* golden;
    };
    const Caso casos[] = {
        {"1", "-", "LISPENDI.TXT", "inacabadas_num.txt"}, {"1", "+", "LISPENDI.TXT", "inacabadas_alf.txt"},
        {"2", "-", "LISPENDI.TXT", "pendientes_num.txt"}, {"2", "+", "LISPENDI.TXT", "pendientes_alf.txt"},
        {"4", "-", "LISIMPRE.TXT", "impresas_num.txt"},   {"4", "+", "LISIMPRE.TXT", "impresas_alf.txt"},
        {"6", "-", "LISTOTAL.TXT", "total_num.txt"},      {"6", "+", "LISTOTAL.TXT", "total_alf.txt"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.golden);
        fs::remove("VISTO");
        corre(c.opcion, std::string("keys <Enter><Enter>") + c.orden + "<Space>\nexpect-end\n");
        EXPECT_TRUE(qdxtest::fileMatchesGolden(c.fichero, qdxtest::goldenPath(c.golden)));
        EXPECT_TRUE(fs::exists("VISTO")) << "the viewer ran";
        EXPECT_EQ(filasAlfab(), 0u);
        EXPECT_FALSE(indiceAlfab());
    }
    // The last one, 4.6 in alphabetical order: two people of the same name
    // by declarant digit (family 7's declarant was written after family 6's
    // spouse); the members of an unfinished family carry its class word.
    const std::string f = leeFichero("LISTOTAL.TXT");
    EXPECT_LT(f.find("  7/1  LOPEZ VERA JOSE"), f.find("  6/2  LOPEZ VERA JOSE"));
    EXPECT_NE(f.find("  2/1  ALONSO RUIZ ANA                     SIN ACABAR"), std::string::npos);
}

// On paper every page starts with the header and holds MLONG - 14 rows; in
// the text file there is one header and no page break.
TEST_F(Listados, Paginas) {
    auto corto = [](Qdx& q) { q.MLONG = 20; };
    corre("6", "keys <Enter><Enter>-<Space>\nexpect-end\n", [&](Qdx& q) {
        corto(q);
        q.mem.MMEMIMPWIN = "-";
        q.mem.MMEMIMPRE = "-";
    });
    EXPECT_TRUE(qdxtest::fileMatchesGolden("LPT1.PRN", qdxtest::goldenPath("total_papel.prn")));
    const std::string papel = leeFichero("LPT1.PRN");
    EXPECT_EQ(cuentaEn(papel, "Fecha : "), 3);  // 18 rows, 6 a page
    EXPECT_EQ(cuentaEn(papel, "\x0C\x0D"), 3);  // between pages and after the last

    corre("6", "keys <Enter><Enter>-<Space>\nexpect-end\n", corto);
    const std::string fichero = leeFichero("LISTOTAL.TXT");
    EXPECT_EQ(cuentaEn(fichero, "Fecha : "), 1);
    EXPECT_EQ(fichero.find('\x0C'), std::string::npos);
    EXPECT_EQ(fichero.find(cp("Página")), std::string::npos);
}

// A range whose both ends are equal lists that one family; "+" at the
// confirmation asks the range again with what was typed.
TEST_F(Listados, RangoDeUnaFamiliaYRevisar) {
    corre("6", R"(keys 2<Enter>3<Enter>-
expect 3 21 " 4.6.- LISTADO TOTAL DE DECLARANTES "
expect 8 10 "Desde el Cliente :    2  ALONSO RUIZ ANA"
expect 9 10 "Hasta \"     \"    :    3  MARTIN SANZ EVA"
expect 12 10 "Orden Alfabético : - (+) Si / (-) Numérico"
expect 23 4 "¿ CORRECTO ?  [ ]  [+] Revisar / [-] Salir  ¡ PREPARE LA IMPRESORA !"
keys +
expect-cursor 8 30
expect 8 30 "  2"
expect 9 30 "  3"
expect 12 29 "-"
keys 4<Enter>4<Enter><Enter><Space>
expect-end
)");
    const std::string f = leeFichero("LISTOTAL.TXT");
    EXPECT_NE(f.find("  4/0"), std::string::npos) << f;
    EXPECT_NE(f.find("  4/2"), std::string::npos) << f;
    EXPECT_EQ(f.find("  3/"), std::string::npos) << f;
    EXPECT_EQ(f.find("  5/"), std::string::npos) << f;
}

// Nothing in the range: the message, no file, no viewer.  Listing 4.1 of a
// family with a diskette number writes its row but counts nothing: the
// message after the rows, and the viewer does not run.
TEST_F(Listados, NadaQueListar) {
    corre("4", R"(keys 1<Enter>3<Enter>-<Space>
expect 23 4 "¡ NO HAY RENTAS IMPRESAS ! "
keys x
expect-end
)");
    EXPECT_FALSE(fs::exists("LISIMPRE.TXT"));
    EXPECT_FALSE(fs::exists("VISTO"));

    corre("1", R"(keys 3<Enter>3<Enter>-<Space>
expect 23 4 "¡ NO HAY INACABADAS !"
keys x
expect-end
)");
    EXPECT_FALSE(fs::exists("VISTO"));
    const std::string f = leeFichero("LISPENDI.TXT");
    EXPECT_NE(f.find("DISCO RENTA_12"), std::string::npos) << f;
    EXPECT_EQ(f.find("TOTAL"), std::string::npos) << f;
}

// "-" at the confirmation leaves: no file, no viewer.
TEST_F(Listados, SalirEnLaConfirmacion) {
    corre("2", "keys <Enter><Enter>+-\nexpect-end\n");
    EXPECT_FALSE(fs::exists("LISPENDI.TXT"));
    EXPECT_FALSE(fs::exists("VISTO"));
}

// An individual family whose declarant record is missing contributes
// nothing: the record after it belongs to the next family and is not taken
// as its declarant.
TEST_F(Listados, IndividualSinDeclarante) {
    escribeFamilias({{10, 0, "SIN DECLARANTE", "I", "+ ", "O", "  "},
                     {11, 0, "SEPARADA FAMILIA", "S", "+ ", "O", "  "},
                     {11, 1, "MIEMBRO IMPRESO", " ", "+ ", "O", "  "}});
    corre("4", "keys 10<Enter>11<Enter>-<Space>\nexpect-end\n");
    const std::string f = leeFichero("LISIMPRE.TXT");
    EXPECT_EQ(cuentaEn(f, "SIN DECLARANTE"), 0) << f;
    EXPECT_EQ(cuentaEn(f, "SEPARADA FAMILIA"), 0) << f;
    EXPECT_EQ(cuentaEn(f, "MIEMBRO IMPRESO"), 1) << f;
    EXPECT_NE(f.find("  1     DECLARACIONES IMPRESAS"), std::string::npos) << f;
}

// A second station listing holds RENALFAB: refused with the message, and
// its rows are left alone.
TEST_F(Listados, OtraEstacionListando) {
    qdxtest::Station otra([](int in, int out) {
        WorkAreas db;
        WorkArea& a = db.use(kAreaAlfab, "RENALFAB", "ALFAB", OpenMode::Exclusive);
        if (!a.appendBlank()) throw std::runtime_error("append");
        a.replace("DECLANOM", "SUYA");
        qdxtest::Station::answer(out, '1');
        while (qdxtest::Station::next(in)) {
        }
    });
    ASSERT_EQ(otra.receive(), '1');
    corre("6", R"(keys <Enter><Enter>+<Space>
expect 23 4 "¡ HAY OTRO USUARIO EN LISTADOS. NO PUEDE CONTINUAR "
keys x
expect-end
)");
    EXPECT_FALSE(fs::exists("LISTOTAL.TXT"));
    EXPECT_FALSE(fs::exists("VISTO"));
    EXPECT_EQ(otra.wait(), 0);
    EXPECT_EQ(filasAlfab(), 1u);
}

// Rows and an index left by a run that was cut short are gone after the
// next run, also when it gives up at the printer test.
TEST_F(Listados, TablaDeTrabajoVaciaTrasCadaSalida) {
    auto ensucia = [] {
        WorkAreas db;
        WorkArea& a = db.use(kAreaAlfab, "RENALFAB", "ALFAB", OpenMode::Exclusive);
        for (const char* n : {"ZZ", "AA"}) {
            ASSERT_TRUE(a.appendBlank());
            a.replace("DECLANOM", n);
        }
        a.setIndexes({{"RENALFAB.NDX", "DECLANOM+str(DECLANUM,1)"}});
    };
    ensucia();
    ASSERT_EQ(filasAlfab(), 2u);
    ASSERT_TRUE(indiceAlfab());
    corre("2", R"(keys <Enter><Enter>+<Space>
expect 23 4 "¡ IMPRESORA NO PREPARADA !  (-) No Imprimir"
keys -
expect-end
)",
          [](Qdx& q) {
              q.mem.MMEMIMPWIN = "-";
              q.mem.MMEMIMPRE = "+";
              q.salida.setSink(PrinterSink{(fs::current_path() / "NOHAY" / "LPT1.PRN").string()});
          });
    EXPECT_EQ(filasAlfab(), 0u);
    EXPECT_FALSE(indiceAlfab());

    // A stale index is not trusted: the rows of this run are ordered anew.
    ensucia();
    corre("2", "keys <Enter><Enter>+<Space>\nexpect-end\n");
    EXPECT_TRUE(qdxtest::fileMatchesGolden("LISPENDI.TXT", qdxtest::goldenPath("pendientes_alf.txt")));
    EXPECT_EQ(filasAlfab(), 0u);
    EXPECT_FALSE(indiceAlfab());
}

// A missing work table is made again with LISTA14's field definitions.
TEST_F(Listados, TablaDeTrabajoQueFalta) {
    fs::remove("RENALFAB.DBF");
    corre("6", "keys <Enter><Enter>+<Space>\nexpect-end\n");
    EXPECT_TRUE(qdxtest::fileMatchesGolden("LISTOTAL.TXT", qdxtest::goldenPath("total_alf.txt")));
    WorkAreas db;
    WorkArea& a = db.use(kAreaAlfab, "RENALFAB");
    EXPECT_EQ(a.fieldCount(), 10);
    EXPECT_EQ(a.field("DECLANOM").length, 35);
    EXPECT_EQ(a.field("PATIMPRES0").length, 2);
}

// ---- Rules ----------------------------------------------------------------------

TEST(ReglasListados, CandidatosDeUnaFamiliaAcabada) {
    EXPECT_EQ(candidatosFamilia("C"), Candidatos::Familia);
    EXPECT_EQ(candidatosFamilia("I"), Candidatos::Declarante);
    EXPECT_EQ(candidatosFamilia("S"), Candidatos::Miembros);
    for (const char* e : {" ", "0", "X", ""}) EXPECT_FALSE(candidatosFamilia(e)) << e;
}

TEST(ReglasListados, CandidatoListado) {
    struct Caso {
        bool impresas;
        const char* tipdeclar;
        const char* renimpres;
        bool listado;
    };
    const Caso casos[] = {
        {false, "O", "- ", true},  {false, "O", "  ", true},  {false, "O", "12", true},
        {false, "O", "+ ", false}, {false, "O", "+O", false}, {false, "S", "- ", false},
        {true, "O", "+ ", true},   {true, "O", "+O", true},   {true, "O", "- ", false},
        {true, "C", "+ ", false},  {true, " ", "+ ", false},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(candidatoListado(c.impresas, "O", c.tipdeclar, c.renimpres), c.listado)
            << c.impresas << " '" << c.tipdeclar << "' '" << c.renimpres << "'";
}

TEST(ReglasListados, PalabrasDelListadoTotal) {
    struct Caso {
        const char* eledeclar;
        bool familia, alfabetico;
        const char* tipdeclar;
        const char* renimpres;
        const char* clase;      // nullptr: not listed
        const char* impresion;
    };
    const Caso casos[] = {
        {"0", true, false, "O", "+ ", "SIN ACTIVAR", ""},
        {"0", false, false, "O", "+ ", "", ""},
        {"0", false, true, "O", "+ ", "SIN ACTIVAR", ""},
        {" ", true, false, "O", "- ", "SIN ACABAR", ""},
        {" ", false, false, "O", "- ", "", ""},
        {" ", false, true, "O", "- ", "SIN ACABAR", ""},
        {"C", true, false, "O", "- ", "ORDIN.", "PENDIENTE"},
        {"C", true, true, "S", "+O", "SIMPL.", "IMPRESA"},
        {"C", false, false, "O", "- ", "", ""},
        {"C", false, true, "O", "- ", "", ""},
        {"I", true, false, "O", "- ", nullptr, nullptr},
        {"S", true, true, "O", "- ", nullptr, nullptr},
        {"I", false, false, "C", "12", "104105", "RENTA_12"},
        {"S", false, true, "X", "  ", "", "RENTA_  "},
        {"S", false, false, "O", "-O", "ORDIN.", "RENTA_-O"},
        {"X", true, false, "O", "+ ", "", ""},
        {"X", false, false, "O", "+ ", "", ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.eledeclar) + (c.familia ? " familia" : " miembro") +
                     (c.alfabetico ? " alfabetico" : ""));
        const auto p = palabrasTotal(c.eledeclar, c.familia, c.alfabetico, c.tipdeclar, c.renimpres);
        if (!c.clase) {
            EXPECT_FALSE(p);
            continue;
        }
        ASSERT_TRUE(p);
        EXPECT_EQ(p->clase, c.clase);
        EXPECT_EQ(p->impresion, c.impresion);
    }
}

}  // namespace
