// Cover screen 1: new families and their numbers, saves of existing
// families, the statuses a save resets, and what leaving without saving
// keeps.
#include <sys/wait.h>

#include <set>

#include "cover1_fixture.h"

namespace qdx::prueba {
namespace {

// A family with its declarant's record and, when asked, its spouse's: the
// FAMILIA record holds complete cover data so that an edit pass can be
// accepted with Enter on every field.
struct Familia {
    // Record numbers returned by agrega; conyuge stays 0 when no spouse record was added, and
    // familia is what the tests pass to corre as the family's list record.
    std::uint32_t familia = 0, declarante = 0, conyuge = 0;
};

// Fixture for tests that start from a family already on disk rather than from the new-family
// prompt.
class Existente : public Caratula1 {
protected:
    using Campos = std::vector<std::pair<std::string, std::string>>;
    // Builds family n as separate records sharing RENTANUM n: the FAMILIA record with DECLANUM 0,
    // the declarant's with DECLANUM 1, and with conConyuge the spouse's with DECLANUM 2. The pairs
    // in extra and extraDeclarante are appended after the defaults, so a field named in both
    // appears twice in the list handed to agrega.
    Familia familia(int n, bool conConyuge, const Campos& extra = {}, const Campos& extraDeclarante = {}) {
        std::vector<std::pair<std::string, std::string>> campos = {
            {"RENTANUM", std::to_string(n)}, {"DECLANUM", "0"}, {"PERIODO", "20141231"}, {"DIAS", "365"},
            {"COMUNIDAD", "12"}, {"DECLACLA", "+"}, {"DECLADNI", " 12345678Z"}, {"DECLANOM", "GARCIA PEREZ JUAN"},
            {"DECLASEX", "1"}, {"DECLANAC", "19700101"}, {"ELEDECLAR", " "}, {"RENIMPRES", "- "},
            {"PATIMPRES", "  "}, {"CARACTER", "R "}, {"DELEG", "MADRID"}, {"CODIGADM", "28600"}};
        // The spouse's cover fields go on the FAMILIA record only when a spouse is wanted, so
        // families without one keep CONYUCLA unset.
        if (conConyuge) {
            for (auto kv : std::vector<std::pair<std::string, std::string>>{{"CONYUCLA", "+"},
                                                                            {"CONYUDNI", "       23T"},
                                                                            {"CONYUNOM", "LOPEZ RUIZ ANA"},
                                                                            {"CONYUSEX", "2"},
                                                                            {"CONYUNAC", "19720202"}})
                campos.push_back(kv);
        }
        for (auto& kv : extra) campos.push_back(kv);
        Familia f;
        // The FAMILIA record is added first, so its record number is lower than the member records
        // that follow it.
        f.familia = agrega(campos);
        // The declarant's record carries RENIMPRES and PATIMPRES because the save tests decide the
        // family's statuses from these member values.
        Campos declarante = {{"RENTANUM", std::to_string(n)}, {"DECLANUM", "1"}, {"DECLANOM", "GARCIA PEREZ JUAN"},
                             {"RENIMPRES", "- "}, {"PATIMPRES", "  "}};
        for (auto& kv : extraDeclarante) declarante.push_back(kv);
        f.declarante = agrega(declarante);
        // COMUNIDAD 9 and BASEGEN 1234.56 differ from the family's data, so tests can tell whether
        // screen 2 reads the spouse record (MCOMUNCON 9) and whether a re-added spouse keeps its
        // results while its community is rewritten to 12.
        if (conConyuge)
            f.conyuge = agrega({{"RENTANUM", std::to_string(n)}, {"DECLANUM", "2"}, {"DECLANOM", "LOPEZ RUIZ ANA"},
                                {"COMUNIDAD", "9"}, {"RENIMPRES", "- "}, {"PATIMPRES", "  "},
                                {"BASEGEN", "1234.56"}});
        return f;
    }
};

// An edit pass over an existing family accepting every value: '+' at the
// question, the groups, the person windows, and Enter to save.
const std::string kGrupo1y2 = "<Enter>" "<Enter*7>" "<Enter*4>";
// The spouse part when a spouse is kept: six Enters through the spouse row, then four through the
// spouse's person window.
const std::string kConConyugeIgual = "<Enter*6>" "<Enter*4>";
// For example, with no spouse the result is "+<Enter><Enter*7><Enter*4>.<Enter><Enter>": '+' opens
// editing, the groups are accepted, '.' skips the address block, one Enter passes the empty spouse
// code and the last Enter saves.
std::string revisaYGraba(bool conConyuge) {
    return "+" + kGrupo1y2 + "." + (conConyuge ? kConConyugeIgual : std::string("<Enter>")) + "<Enter>";
}

// The counter is 41, but 42 is taken and 57 is the highest, so '+' has to give 58 rather than 42.
TEST_F(Caratula1, NuevaFamiliaConCorrelativo) {
    // The counter holds 41, family 42 was typed by hand, the highest is 57.
    correlativo(41);
    const std::string antes = textoCorrelativo();
    agrega({{"RENTANUM", "42"}, {"DECLANUM", "0"}});
    agrega({{"RENTANUM", "57"}, {"DECLANUM", "0"}});
    Resultado r = corre(999, 0, kDeclarante + kSinConyuge + "<Enter>+");
    ASSERT_TRUE(r.volvio);
    EXPECT_EQ(r.MNUMERO, Num(58));
    // Only the counter's own columns change: the first 60 characters stay as they were, 58 is
    // right-aligned in three columns and 15 spaces follow.
    EXPECT_EQ(textoCorrelativo(), antes.substr(0, 60) + " 58" + std::string(15, ' '));
    Registro f = miembro(58, 0);
    ASSERT_NE(f.recno, 0u);
    EXPECT_EQ(r.MREGISLIS, f.recno);
    EXPECT_EQ(f.c("CARACTER"), "R ");
    EXPECT_EQ(f.c("ELEDECLAR"), "0");
    EXPECT_EQ(f.c("RENIMPRES"), "- ");
    // PATIMPRES starts as "0 " on a new family while RENIMPRES starts as "- "; the save tests
    // check how these values change.
    EXPECT_EQ(f.c("PATIMPRES"), "0 ");
    EXPECT_EQ(f.c("DECLADNI"), " 12345678Z");
    EXPECT_EQ(trim(f.c("DECLANOM")), "GARCIA PEREZ JUAN");
    EXPECT_EQ(f.c("DECLACLA"), "+");
    EXPECT_EQ(f.n("COMUNIDAD"), Num(12));
    EXPECT_EQ(f.n("DIAS"), Num(365));
    EXPECT_EQ(f.c("REGIMMAT"), "G");
    EXPECT_EQ(f.c("DECLASEX"), "1");
    EXPECT_EQ(f.c("DECLABOR"), "0");
    EXPECT_EQ(f.c("CONYUCLA"), " ");
    Registro d = miembro(58, 1);
    ASSERT_NE(d.recno, 0u);
    // The declarant's record is written after the FAMILIA record, so its record number is higher.
    EXPECT_GT(d.recno, f.recno);
    EXPECT_EQ(d.c("DECLADNI"), " 12345678Z");
    EXPECT_EQ(d.n("COMUNIDAD"), Num(12));
    EXPECT_EQ(d.c("DECLASEX"), "1");
    // No spouse was typed, so there must be no member-2 record.
    EXPECT_EQ(miembro(58, 2).recno, 0u);
    EXPECT_EQ(r.MMENUDECLA, "1");
    EXPECT_EQ(trim(r.MNOMBRE), "GARCIA PEREZ JUAN");
}

// A free number typed by hand below the counter creates both records and leaves the counter text
// byte for byte as it was.
TEST_F(Caratula1, NumeroTecleadoPorDebajoDelContadorNoLoMueve) {
    correlativo(41);
    const std::string antes = textoCorrelativo();
    Resultado r = corre(999, 0, kDeclarante + kSinConyuge + "<Enter>12<Enter>");
    ASSERT_TRUE(r.volvio);
    EXPECT_EQ(r.MNUMERO, Num(12));
    EXPECT_NE(miembro(12, 0).recno, 0u);
    EXPECT_NE(miembro(12, 1).recno, 0u);
    EXPECT_EQ(textoCorrelativo(), antes);
}

// The spouse's record mirrors the family: the spouse is stored as person 1 and the declarant as
// person 2, with the family's community.
TEST_F(Caratula1, NuevaFamiliaConConyugeCreaSuRegistro) {
    Resultado r = corre(999, 0, kDeclarante + kConyuge + "<Enter>+");
    ASSERT_TRUE(r.volvio);
    EXPECT_EQ(r.MNUMERO, Num(1));
    EXPECT_EQ(r.MMENUDECLA, "012");
    Registro f = miembro(1, 0), c = miembro(1, 2);
    ASSERT_NE(c.recno, 0u);
    EXPECT_EQ(f.c("CONYUCLA"), "+");
    EXPECT_EQ(f.c("CONYUDNI"), "       23T");
    EXPECT_EQ(f.c("CONYUSEX"), "2");
    // The spouse's record holds the spouse as person 1 and the declarant as
    // person 2.
    EXPECT_EQ(c.c("DECLADNI"), "       23T");
    EXPECT_EQ(trim(c.c("DECLANOM")), "LOPEZ RUIZ ANA");
    EXPECT_EQ(c.c("DECLASEX"), "2");
    EXPECT_EQ(c.c("CONYUSEX"), "1");
    EXPECT_EQ(c.c("CONYUCLA"), "+");
    EXPECT_EQ(c.c("CONYUDNI"), " 12345678Z");
    EXPECT_EQ(c.n("COMUNIDAD"), Num(12));
}

// The allocation question: refusals, and the ways out that create nothing.
struct Asignacion {
    // Used as the instance name by the suite's name generator.
    const char* nombre;
    // Initial value written to the counter before the family prompt runs.
    int contador;
    // Family numbers added beforehand, each as a bare FAMILIA record.
    std::vector<int> existentes;
    // Keys typed at the allocation question after the declarant data and Enter.
    const char* teclas;
    const char* mensaje;  // on row 23 when the keys run out
};

class Asignaciones : public Caratula1, public ::testing::WithParamInterface<Asignacion> {};

// Each refusal must leave the run unfinished, show its message, add no record and leave the
// counter as it was.
TEST_P(Asignaciones, NoCreanNadaHastaQueSeDaUnNumeroLibre) {
    const Asignacion& a = GetParam();
    correlativo(a.contador);
    for (int n : a.existentes) agrega({{"RENTANUM", std::to_string(n)}, {"DECLANUM", "0"}});
    const std::string contador = textoCorrelativo();
    const auto antes = registros().size();
    Resultado r = corre(999, 0, kDeclarante + kSinConyuge + "<Enter>" + a.teclas);
    EXPECT_FALSE(r.volvio);
    EXPECT_NE(r.fila(23).find(a.mensaje), std::string::npos) << r.fila(23);
    EXPECT_EQ(registros().size(), antes);
    EXPECT_EQ(textoCorrelativo(), contador);
}

// In DemasiadoAlto the counter is 998, so '+' would give 999. In MasAltoExistente the counter is
// only 40, but 998 exists and '+' goes above the highest family, which again gives 999.
INSTANTIATE_TEST_SUITE_P(
    Caratula1, Asignaciones,
    ::testing::Values(Asignacion{"Existente", 0, {12}, "12<Enter>", "(-) Salir / (+) Correlativo  ¡ YA EXISTE ESTE NUMERO !"},
                      Asignacion{"DemasiadoAlto", 998, {}, "+", "  ¡ NUMERO DEMASIADO ALTO !"},
                      Asignacion{"MasAltoExistente", 40, {41, 998}, "+", "  ¡ NUMERO DEMASIADO ALTO !"},
                      // A number out of 1 to 998 typed is refused with the
                      // reason, as every family number is.
                      Asignacion{"Cero", 0, {}, "0<Enter>", "¡ VALOR ENTRE 1 Y 998 ! Pulse una tecla"},
                      Asignacion{"NovecientosNoventaYNueve", 0, {}, "999<Enter>",
                                 "¡ VALOR ENTRE 1 Y 998 ! Pulse una tecla"},
                      Asignacion{"EscNoHaceNada", 0, {}, "<Esc>", "Alta Número"}),
    [](const auto& i) { return std::string(i.param.nombre); });

// After the "already exists" refusal, Esc takes the message away and '-' leaves. The run returns
// with MNUMERO 0, only the pre-added record remains, and row 1 is blank between columns 1 and 78.
TEST_F(Caratula1, MenosEnLaPreguntaDeNumeroSaleSinCrearNada) {
    agrega({{"RENTANUM", "12"}, {"DECLANUM", "0"}});
    Resultado r = corre(999, 0, kDeclarante + kSinConyuge + "<Enter>12<Enter><Esc>-");
    ASSERT_TRUE(r.volvio);
    EXPECT_EQ(r.MNUMERO, Num(0));
    EXPECT_EQ(registros().size(), 1u);
    EXPECT_EQ(trim(r.fila(1).substr(1, 78)), "");
}

// Enter alone at the edit question only shows the family. Screen 2 is reached once, in view mode,
// and the file's bytes do not change.
TEST_F(Existente, VerYAceptarNoEscribeNadaYPasaALaPantalla2) {
    Familia f = familia(7, true);
    const std::string antes = bytes("LISTA14.DBF");
    int pantalla2 = 0;
    // corre's fourth argument is called when screen 2 would open; the counter records how many
    // times that happens.
    Resultado r = corre(7, f.familia, "<Enter>", [&](Qdx&, Caratula& c) {
        ++pantalla2;
        EXPECT_EQ(c.modo, Modo::Consulta);
        EXPECT_EQ(c.MCOMUNCON, Num(9));
    });
    ASSERT_TRUE(r.volvio);
    EXPECT_EQ(pantalla2, 1);
    EXPECT_EQ(bytes("LISTA14.DBF"), antes);
    // Row 20 shows the spouse's name from the FAMILIA record and the community " 9" from the
    // spouse's own record.
    EXPECT_EQ(r.en(20, 18, 14), "LOPEZ RUIZ ANA");
    EXPECT_EQ(r.en(20, 68, 2), " 9");
}

// Ways of leaving that must not write anything, however much was typed.
struct Salida1 {
    const char* nombre;
    const char* teclas;
};
// Reuses the Existente builder so that each exit starts from a family with a spouse.
class Salidas : public Existente, public ::testing::WithParamInterface<Salida1> {};

// For every exit path, screen 2 must never be reached and LISTA14.DBF must keep its bytes.
TEST_P(Salidas, NoEscribenNada) {
    Familia f = familia(7, true);
    const std::string antes = bytes("LISTA14.DBF");
    int pantalla2 = 0;
    Resultado r = corre(7, f.familia, GetParam().teclas, [&](Qdx&, Caratula&) { ++pantalla2; });
    ASSERT_TRUE(r.volvio);
    EXPECT_EQ(pantalla2, 0);
    EXPECT_EQ(bytes("LISTA14.DBF"), antes);
}

INSTANTIATE_TEST_SUITE_P(
    Caratula1, Salidas,
    ::testing::Values(Salida1{"EscEnElNombre", "+<Enter><Enter><Enter>OTRO NOMBRE<Esc>"},
                      Salida1{"EscEnLaVentanaDePersona", "+<Enter><Enter*7>2<Esc>"},
                      Salida1{"EscQuitandoConyuge", "+<Enter><Enter*7><Enter*4>.<Space><Esc>"},
                      Salida1{"MenosTrasRevisar", "+<Enter><Enter><Enter>OTRO NOMBRE<Enter><Enter*4><Enter*4>.<Space><Enter>-"}),
    [](const auto& i) { return std::string(i.param.nombre); });

// '.' skips the address block and Space blanks the spouse code. On saving, the spouse record is
// only marked deleted, so its name and BASEGEN survive.
TEST_F(Existente, QuitarYVolverAPonerElConyugeRecuperaSuRegistro) {
    Familia f = familia(7, true, {{"ELEDECLAR", "C"}});
    const auto total = registros().size();
    Resultado r = corre(7, f.familia, "+" + kGrupo1y2 + ".<Space><Enter><Enter>");
    ASSERT_TRUE(r.volvio);
    EXPECT_EQ(r.MMENUDECLA, "1");
    Registro c = miembro(7, 2);
    EXPECT_EQ(c.recno, f.conyuge);
    EXPECT_TRUE(c.borrado);
    EXPECT_EQ(trim(c.c("DECLANOM")), "LOPEZ RUIZ ANA");
    EXPECT_EQ(c.n("BASEGEN"), Num::val("1234.56"));
    Registro fam = miembro(7, 0);
    EXPECT_EQ(fam.c("CONYUCLA"), " ");
    EXPECT_EQ(trim(fam.c("CONYUNOM")), "");
    EXPECT_EQ(fam.c("CONYUSEX"), " ");
    // ELEDECLAR "C" went back to blank because the family's RENIMPRES "- " means finished but not
    // filed.
    EXPECT_EQ(fam.c("ELEDECLAR"), " ");  // the joint return was finished, not filed

    // The spouse comes back: the same record, unmarked, its results kept.
    r = corre(7, f.familia, "+" + kGrupo1y2 + "." + kConyuge + "<Enter>");
    ASSERT_TRUE(r.volvio);
    EXPECT_EQ(r.MMENUDECLA, "012");
    EXPECT_EQ(registros().size(), total);
    c = miembro(7, 2);
    EXPECT_EQ(c.recno, f.conyuge);
    EXPECT_FALSE(c.borrado);
    EXPECT_EQ(c.n("BASEGEN"), Num::val("1234.56"));
    EXPECT_EQ(c.n("COMUNIDAD"), Num(12));
}

// What a save does to the stored statuses.
struct EstadoTrasGrabar {
    const char* nombre;
    // Extra fields for the FAMILIA record, passed to familia as extra.
    std::vector<std::pair<std::string, std::string>> familia;     // extra FAMILIA fields
    // Extra fields for the declarant's record.
    std::vector<std::pair<std::string, std::string>> declarante;  // and the declarant's
    // ELEDECLAR expected on the FAMILIA record after the save.
    const char* eledeclar;                                     // afterwards
    // PATIMPRES expected on the FAMILIA record after the save.
    const char* patimpres;
};
class Estado : public Existente, public ::testing::WithParamInterface<EstadoTrasGrabar> {};

// The same no-spouse save is run for every case; only the stored statuses differ.
TEST_P(Estado, TrasGrabarLaCaratula) {
    const EstadoTrasGrabar& e = GetParam();
    Familia f = familia(7, false, e.familia, e.declarante);
    Resultado r = corre(7, f.familia, revisaYGraba(false));
    ASSERT_TRUE(r.volvio);
    Registro fam = miembro(7, 0);
    EXPECT_EQ(fam.c("ELEDECLAR"), e.eledeclar);
    EXPECT_EQ(fam.c("PATIMPRES"), e.patimpres);
}

// RENIMPRES "- " reopens a finished return, "+ " keeps it, and a disk number such as "3 " keeps it
// too. PATIMPRES follows the declarant: "- " on the member reopens it to blanks, while "+-" leaves
// the family's "- ".
INSTANTIATE_TEST_SUITE_P(
    Caratula1, Estado,
    ::testing::Values(
        EstadoTrasGrabar{"ConjuntaAcabadaSeReabre", {{"ELEDECLAR", "C"}, {"RENIMPRES", "- "}}, {}, " ", "  "},
        EstadoTrasGrabar{"ConjuntaPresentadaSeQueda", {{"ELEDECLAR", "C"}, {"RENIMPRES", "+ "}}, {}, "C", "  "},
        EstadoTrasGrabar{"IndividualAcabadaSeReabre", {{"ELEDECLAR", "I"}}, {}, " ", "  "},
        EstadoTrasGrabar{"IndividualPresentadaSeQueda", {{"ELEDECLAR", "I"}}, {{"RENIMPRES", "+ "}}, "I", "  "},
        EstadoTrasGrabar{"SinActivarSeQueda", {{"ELEDECLAR", "0"}}, {}, "0", "  "},
        EstadoTrasGrabar{"NumeroDeDiscoNoSeToca", {{"ELEDECLAR", "C"}, {"RENIMPRES", "3 "}}, {}, "C", "  "},
        EstadoTrasGrabar{"PatrimonioAcabadoSeReabrePorElMiembro", {{"PATIMPRES", "- "}}, {{"PATIMPRES", "- "}}, " ", "  "},
        EstadoTrasGrabar{"PatrimonioAcabadoSinMiembroAcabado", {{"PATIMPRES", "- "}}, {{"PATIMPRES", "+-"}}, " ", "- "},
        EstadoTrasGrabar{"PatrimonioSinActivarSeQueda", {{"PATIMPRES", "0 "}}, {}, " ", "0 "}),
    [](const auto& i) { return std::string(i.param.nombre); });

// The stored DECLAEXT "+" is shown as it is, but it fails validation, so the first run stops with
// the cursor at row 16, column 55. REGIMMAT "X" shows blank at row 11, column 74.
TEST_F(Existente, ValoresAntiguosDeObligacionYAsignacion) {
    Familia f = familia(7, false, {{"DECLAEXT", "+"}, {"DECLAASI", "+"}, {"REGIMMAT", "X"}});
    // Shown as stored; the edit pass stops at the obligation field.
    Resultado r = corre(7, f.familia, "+<Enter><Enter*7><Enter*4><Enter*11><Enter>");
    EXPECT_FALSE(r.volvio);
    EXPECT_EQ(r.en(16, 55, 1), "+");
    EXPECT_EQ(r.en(16, 68, 1), "1");
    EXPECT_EQ(r.en(11, 74, 1), " ");
    EXPECT_EQ(r.filaCursor, 16);
    EXPECT_EQ(r.columnaCursor, 55);
    // A valid code goes on; the allocation "+" is saved as "1".
    r = corre(7, f.familia, "+<Enter><Enter*7><Enter*4><Enter*11>3<Enter><Enter><Enter><Enter>");
    ASSERT_TRUE(r.volvio);
    EXPECT_EQ(miembro(7, 0).c("DECLAEXT"), "3");
    EXPECT_EQ(miembro(7, 0).c("DECLAASI"), "1");
    EXPECT_EQ(miembro(7, 0).c("REGIMMAT"), " ");
}

// The period typed as 300614 gives DIAS 181, which is 31+28+31+30+31+30 for January to June.
TEST_F(Existente, PeriodoMasCortoYDatosGuardados) {
    Familia f = familia(7, false, {{"NOMBRVIA", "MAYOR                        +"}});
    Resultado r = corre(7, f.familia,
                        "+300614<Enter>" "<Enter*7><Enter*4>"
                        "<Enter>MAYOR 5<Enter>3<Enter><Enter><Enter><Enter><Enter>28001<Enter>MADRID<Enter>"
                        "MADRID<Enter><Enter>2<Enter>" "<Enter><Enter>");
    ASSERT_TRUE(r.volvio);
    Registro fam = miembro(7, 0);
    EXPECT_EQ(fam.n("DIAS"), Num(181));
    // "MAYOR 5" is typed over "MAYOR", and the '+' stored in the field's last column is kept.
    EXPECT_EQ(fam.c("NOMBRVIA"), "MAYOR 5                      +");
    EXPECT_EQ(trim(fam.c("NUMERVIA")), "3");
    EXPECT_EQ(fam.c("CODIGPOS"), "28001");
    EXPECT_EQ(fam.c("DECLAASI"), "2");
    EXPECT_EQ(trim(fam.c("DELEG")), "MADRID");
    EXPECT_EQ(fam.c("CODIGADM"), "28600");
}

// The address and office fields, skipped with '.', are saved as loaded.
TEST_F(Existente, DomicilioSaltadoSeGuardaComoSeCargo) {
    // Every address and office field is given a value, so that any of them saved changed or blank
    // would fail below.
    const Campos domicilio = {{"CODIGVIA", "CALLE"}, {"NOMBRVIA", "MAYOR"}, {"NUMERVIA", "12"},
                              {"ESCALVIA", "B"},     {"PISOVIA", "3"},     {"PUERTVIA", "D"},
                              {"TELEFONO", "915551234"}, {"CODIGPOS", "28001"}, {"MUNIC", "GETAFE"},
                              {"PROVI", "MADRID"},   {"ADMIN", "CENTRO"},   {"DELEG", "MADRID"},
                              {"CODIGADM", "28600"}};
    Familia f = familia(7, false, domicilio);
    Resultado r = corre(7, f.familia, revisaYGraba(false));
    ASSERT_TRUE(r.volvio);
    Registro fam = miembro(7, 0);
    // Values are trimmed before comparing, so only the content has to match, not the padding.
    for (const auto& [campo, valor] : domicilio) EXPECT_EQ(trim(fam.c(campo.c_str())), valor) << campo;
}

// Every field of screen 1 refuses what its mask and validation refuse: the
// cursor stays in it.  The key that takes a refusal's message away counts
// as typed (Home keeps the cursor where it is); Esc only takes it away.
struct Rechazo {
    // Used as the instance name by the suite's name generator.
    const char* nombre;
    // Keys typed from the start of a new family's screen 1.
    std::string teclas;  // from the start of a new family's screen
    // Cursor row and column expected once the keys run out.
    int fila, columna;
    // When true, at least one bell must have sounded; when false, bells are not checked.
    bool campana;
};
class Rechazos : public Caratula1, public ::testing::WithParamInterface<Rechazo> {};

// Besides the cursor staying in place, a refused field must leave the family table empty.
TEST_P(Rechazos, ElCursorSeQuedaEnElCampo) {
    const Rechazo& c = GetParam();
    Resultado r = corre(999, 0, c.teclas);
    EXPECT_FALSE(r.volvio);
    EXPECT_EQ(r.filaCursor, c.fila) << r.fila(c.fila);
    EXPECT_EQ(r.columnaCursor, c.columna) << r.fila(c.fila);
    if (c.campana) {
        EXPECT_GT(r.bells, 0u);
    }
    EXPECT_TRUE(registros().empty());
}

// Two Enters pass the period and the declarant code, reaching the identity number at row 11,
// column 7.
const std::string kHastaDni = "<Enter><Enter>";
const std::string kHastaNombre = kHastaDni + "12345678Z<Enter>";
// After the name, two Enters pass the disability field (column 57) and the Ceuta field (column
// 62), reaching the community at column 68.
const std::string kHastaComunidad = kHastaNombre + "GARCIA<Enter><Enter><Enter>";
// Community 12 is typed and Enter passes the regime at column 74, opening the person window at its
// sex field, row 12, column 67.
const std::string kHastaVentana = kHastaComunidad + "12<Enter><Enter>";
// Sex 1 and birth 01011970 are typed at row 13, column 67, and two more Enters reach the address
// block.
const std::string kHastaDireccion = kHastaVentana + "1<Enter>01011970<Enter><Enter><Enter>";
// '.' skips the address block and lands on the spouse code at row 20, column 4.
const std::string kHastaConyuge = kHastaDireccion + ".";

// Periods such as 311213 belong to another year and are refused at row 5, column 20. A birth of
// 31121883 is refused at row 13, column 67. PgDn on the spouse code does not leave the screen.
INSTANTIATE_TEST_SUITE_P(
    Caratula1, Rechazos,
    ::testing::Values(
        Rechazo{"PeriodoDeOtroAno", "311213<Enter>", 5, 20, false},
        Rechazo{"PeriodoVacio", "<Del*8><Enter><Space>", 5, 20, true},
        Rechazo{"DeclaranteNoPerceptor", "<Enter>-<Enter>", 11, 4, false},
        Rechazo{"NifVacio", kHastaDni + "<Enter>", 11, 7, false},
        Rechazo{"NifConPuntos", kHastaDni + "12.345.678<Enter><Esc>", 11, 7, true},
        Rechazo{"NifDeDiezCifras", kHastaDni + "1234567890<Enter><Home>", 11, 7, true},
        Rechazo{"NombreVacio", kHastaNombre + "<Enter>", 11, 18, false},
        Rechazo{"Disminucion", kHastaNombre + "GARCIA<Enter>5<Enter>", 11, 57, true},
        Rechazo{"Ceuta", kHastaNombre + "GARCIA<Enter><Enter>3<Enter>", 11, 62, true},
        Rechazo{"Comunidad14", kHastaComunidad + "14<Enter>", 11, 68, false},
        Rechazo{"ComunidadCero", kHastaComunidad + "<Enter>", 11, 68, false},
        Rechazo{"Regimen", kHastaComunidad + "12<Enter>X<Enter>", 11, 74, true},
        Rechazo{"Sexo", kHastaVentana + "3<Enter>", 12, 67, true},
        Rechazo{"NacimientoAntesDe1884", kHastaVentana + "1<Enter>31121883<Enter>", 13, 67, false},
        Rechazo{"NacimientoVacio", kHastaVentana + "1<Enter><Enter>", 13, 67, false},
        Rechazo{"Obligacion", kHastaDireccion + "<Enter*10>4<Enter>", 16, 55, true},
        Rechazo{"Asignacion", kHastaDireccion + "<Enter*11>5<Enter>", 16, 68, true},
        Rechazo{"CodigoConyuge", kHastaConyuge + "1<Enter>", 20, 4, true},
        Rechazo{"NifConyugeVacio", kHastaConyuge + "+<Enter><Enter>", 20, 7, false},
        Rechazo{"ConyugeSinSalidaPorPgDn", kHastaConyuge + "<PgDn>", 20, 4, true}),
    [](const auto& i) { return std::string(i.param.nombre); });

// An identity number that is no number is refused with its reason on the
// message row, the bell as the setting says, and the cursor back in it.
TEST_F(Caratula1, NifQueNoEsUnNumeroDiceElMotivo) {
    // Each bad number runs a fresh screen, and its message is checked on row 23.
    for (const char* nif : {"12.345.678", "1234567890"}) {
        Resultado r = corre(999, 0, kHastaDni + nif + "<Enter>");
        EXPECT_NE(r.fila(23).find("¡ N.I.F. INCORRECTO ! Pulse una tecla"), std::string::npos) << nif << ": " << r.fila(23);
    }
}

// A spouse coded '-' may have a name without an identity number. It is stored on the FAMILIA
// record, but no member-2 record is created and the digits stay "1".
TEST_F(Caratula1, NoResidenteSinNifPeroConNombre) {
    Resultado r = corre(999, 0,
                        kHastaConyuge + "-<Enter><Enter>DUPONT MARIE<Enter><Enter><Enter>20<Enter>"
                                        "2<Enter>03031975<Enter><Enter><Enter><Enter>+");
    ASSERT_TRUE(r.volvio);
    EXPECT_EQ(miembro(1, 0).c("CONYUCLA"), "-");
    EXPECT_EQ(trim(miembro(1, 0).c("CONYUNOM")), "DUPONT MARIE");
    EXPECT_EQ(miembro(1, 2).recno, 0u);
    EXPECT_EQ(r.MMENUDECLA, "1");
}

// Two stations give new families numbers at the same time: every number
// is taken once and the counter ends at the highest.
TEST_F(Caratula1, DosPuestosNuncaTomanElMismoNumero) {
    // Each of the two child processes creates four families in a row, so eight numbers are
    // expected.
    constexpr int kPorPuesto = 4;
    std::vector<pid_t> hijos;
    for (int p = 0; p < 2; ++p) {
        pid_t pid = ::fork();
        // _exit ends the child without running exit handlers or static destructors, so only the
        // parent goes on with the test.
        if (pid == 0) {
            int ok = 0;
            for (int i = 0; i < kPorPuesto; ++i) {
                Resultado r = corre(999, 0, kDeclarante + kSinConyuge + "<Enter>+");
                // A creation counts only when the run returned with a positive family number.
                if (r.volvio && r.MNUMERO > Num(0)) ++ok;
            }
            ::_exit(ok == kPorPuesto ? 0 : 1);
        }
        hijos.push_back(pid);
    }
    for (pid_t h : hijos) {
        int st = 0;
        ASSERT_EQ(::waitpid(h, &st, 0), h);
        // A child fails the test unless it exited normally with status 0, that is, all four of its
        // creations succeeded.
        EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
    }
    // A multiset keeps duplicates, so a number given twice would make the comparison with 1 to 8
    // fail.
    std::multiset<long long> numeros;
    int declarantes = 0;
    for (auto& r : registros()) {
        if (r.n("DECLANUM") == Num(0)) numeros.insert(r.n("RENTANUM").toLong());
        if (r.n("DECLANUM") == Num(1)) ++declarantes;
    }
    EXPECT_EQ(numeros, (std::multiset<long long>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(declarantes, 2 * kPorPuesto);
    // The counter's three columns from offset 60 end at the highest number given, right-aligned as
    // "  8".
    EXPECT_EQ(textoCorrelativo().substr(60, 3), "  8");
}

}  // namespace
}  // namespace qdx::prueba
