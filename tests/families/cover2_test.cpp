// Cover screen 2: children who file a return of their own get, lose and get
// back their member record; '.' skips the rest of a block; the declarant
// digits are rebuilt on every way out; a save makes a finished return that
// is not filed yet unfinished again; Esc writes nothing.
#include "cover1_fixture.h"
#include "families/cover2.h"

namespace qdx::prueba {
namespace {

using Campos = std::vector<std::pair<std::string, std::string>>;

// Screen 1 of an existing family is only shown and accepted with Enter;
// screen 2 opens in view mode and '+' starts reading its rows.
const std::string kAScreen2Edicion = "<Enter>+";
// The person window of a child whose stored data are complete.
const std::string kVentanaHijoIgual = "<Enter*6>";
// Skips the remaining children, then the relatives, leaves the other parent
// and the representative blank and saves.
const std::string kRestoYGraba = "." ".<Enter><Enter><Enter>";

class Caratula2Prueba : public Caratula1 {
protected:
    // A family without spouse (or with one), its FAMILIA and declarant's
    // records; `extra` adds fields to the FAMILIA record.
    std::uint32_t familia(int n, const Campos& extra = {}, bool conConyuge = false,
                          const Campos& extraDeclarante = {}) {
        Campos campos = {{"RENTANUM", std::to_string(n)}, {"DECLANUM", "0"}, {"PERIODO", "20141231"},
                         {"DIAS", "365"}, {"COMUNIDAD", "12"}, {"DECLACLA", "+"}, {"DECLADNI", " 12345678Z"},
                         {"DECLANOM", "GARCIA PEREZ JUAN"}, {"DECLASEX", "1"}, {"DECLANAC", "19700101"},
                         {"ELEDECLAR", " "}, {"RENIMPRES", "- "}, {"PATIMPRES", "  "}, {"CARACTER", "R "}};
        if (conConyuge)
            for (auto kv : Campos{{"CONYUCLA", "+"}, {"CONYUDNI", "       23T"}, {"CONYUNOM", "LOPEZ RUIZ ANA"},
                                  {"CONYUSEX", "2"}, {"CONYUNAC", "19720202"}})
                campos.push_back(kv);
        for (auto& kv : extra) campos.push_back(kv);
        const std::uint32_t f = agrega(campos);
        Campos declarante = {{"RENTANUM", std::to_string(n)}, {"DECLANUM", "1"}, {"DECLANOM", "GARCIA PEREZ JUAN"},
                             {"RENIMPRES", "- "}, {"PATIMPRES", "  "}};
        for (auto& kv : extraDeclarante) declarante.push_back(kv);
        agrega(declarante);
        if (conConyuge)
            agrega({{"RENTANUM", std::to_string(n)}, {"DECLANUM", "2"}, {"DECLANOM", "LOPEZ RUIZ ANA"},
                    {"RENIMPRES", "- "}, {"PATIMPRES", "  "}});
        return f;
    }

    // The fields of child `n` on the FAMILIA record.
    static Campos hijo(int n, const std::string& cla, const std::string& dni, const std::string& nom) {
        const std::string h = "HIJO" + std::to_string(n);
        return {{h + "CLA", cla}, {h + "DNI", dni}, {h + "NOM", nom}, {h + "FAM", "0"},  {h + "CON", "1"},
                {h + "SEX", "2"}, {h + "NAC", "20050301"}};
    }

    Resultado corre2(int n, std::uint32_t regislis, const std::string& keys) {
        return corre(n, regislis, keys, [](Qdx& q, Caratula& c) { DATOS11(q, c); });
    }

    // Records of the family table that belong to family `n`.
    std::size_t cuantos(int n) {
        std::size_t k = 0;
        for (auto& r : registros())
            if (r.n("RENTANUM") == Num(n)) ++k;
        return k;
    }
};

TEST_F(Caratula2Prueba, HijoConRentaPropiaCreaSuRegistro) {
    const std::uint32_t f = familia(4, {{"ELEDECLAR", "I"}});
    // Child 1 is typed as a filer, with the identity number's letter added
    // and confirmed, then its person window; '.' skips the other children.
    Resultado r = corre2(4, f,
                         kAScreen2Edicion + "+<Enter>23<Enter><Enter>PEREZ GARCIA LUIS<Enter>0<Enter><Enter>1<Enter>"
                                            "<Enter>" "1<Enter>01032005<Enter><Enter><Enter><Enter><Enter>" +
                             kRestoYGraba);
    ASSERT_TRUE(r.volvio) << r.fila(23);
    Registro fam = miembro(4, 0);
    EXPECT_EQ(fam.c("HIJO1CLA"), "+");
    EXPECT_EQ(fam.c("HIJO1DNI"), "       23T");
    EXPECT_EQ(trim(fam.c("HIJO1NOM")), "PEREZ GARCIA LUIS");
    EXPECT_EQ(fam.c("HIJO1SEX"), "1");
    EXPECT_EQ(fam.c("HIJO1NAC"), "20050301");
    Registro h = miembro(4, 3);
    ASSERT_NE(h.recno, 0u);
    EXPECT_FALSE(h.borrado);
    EXPECT_EQ(h.c("DECLADNI"), "       23T");
    EXPECT_EQ(trim(h.c("DECLANOM")), "PEREZ GARCIA LUIS");
    EXPECT_EQ(h.c("DECLASEX"), "1");
    EXPECT_EQ(h.c("DECLANAC"), "20050301");
    EXPECT_EQ(r.MMENUDECLA, "13");
    // A member record was created: the finished return is unfinished.
    EXPECT_EQ(fam.c("ELEDECLAR"), " ");
}

// While a child's row is read: the relation window's wording, and the
// person window alone on row 23 (the help of the field before it is gone).
TEST_F(Caratula2Prueba, VentanasDeLaFilaDeUnHijo) {
    const std::uint32_t f = familia(4, {{"ELEDECLAR", "I"}});
    const std::string fila = kAScreen2Edicion + "+<Enter>23<Enter><Enter>PEREZ GARCIA LUIS<Enter>";
    Resultado relacion = corre2(4, f, fila);
    ASSERT_FALSE(relacion.volvio);
    EXPECT_EQ(relacion.en(15, 55, 18), "3 Hijo Conviviendo");
    Resultado persona = corre2(4, f, fila + "0<Enter><Enter>1<Enter><Enter>");
    ASSERT_FALSE(persona.volvio);
    ASSERT_NE(persona.fila(8).find("DATOS COMPLEMENTARIOS"), std::string::npos) << persona.fila(8);
    EXPECT_EQ(persona.en(23, 1, 35), std::string(35, ' ')) << persona.fila(23);
}

TEST_F(Caratula2Prueba, QuintoHijoConRentaEsElMiembroSiete) {
    Campos extra;
    for (int n = 1; n <= 4; ++n)
        for (auto& kv : hijo(n, "-", "", "HIJO " + std::to_string(n))) extra.push_back(kv);
    for (auto& kv : hijo(5, "-", "       23T", "QUINTO")) extra.push_back(kv);
    const std::uint32_t f = familia(9, extra);
    // Rows 1-4 accepted as they are, row 5 turned into a filer.
    std::string fila = "<Enter*7>" + kVentanaHijoIgual;
    Resultado r = corre2(9, f,
                         kAScreen2Edicion + fila + fila + fila + fila + "+<Enter*7>" + kVentanaHijoIgual +
                             kRestoYGraba);
    ASSERT_TRUE(r.volvio) << r.fila(23);
    Registro h = miembro(9, 7);
    ASSERT_NE(h.recno, 0u);
    EXPECT_EQ(trim(h.c("DECLANOM")), "QUINTO");
    EXPECT_EQ(miembro(9, 3).recno, 0u);
    EXPECT_EQ(r.MMENUDECLA, "17");
}

TEST_F(Caratula2Prueba, HijoQueDejaDeDeclararYVuelveRecuperaSuRegistro) {
    Campos extra = hijo(2, "+", "       23T", "PEREZ GARCIA ANA");
    const std::uint32_t f = familia(5, extra);
    const std::uint32_t propio =
        agrega({{"RENTANUM", "5"}, {"DECLANUM", "4"}, {"DECLANOM", "PEREZ GARCIA ANA"}, {"BASEGEN", "321.50"},
                {"RENIMPRES", "- "}, {"PATIMPRES", "  "}});
    const std::string fila2 = "<Enter*7>" + kVentanaHijoIgual;

    // Child 2 no longer files: its record is marked deleted, data kept.
    Resultado r = corre2(5, f, kAScreen2Edicion + "<Enter>" "-<Enter*7>" + kVentanaHijoIgual + kRestoYGraba);
    ASSERT_TRUE(r.volvio) << r.fila(23);
    Registro h = miembro(5, 4);
    EXPECT_EQ(h.recno, propio);
    EXPECT_TRUE(h.borrado);
    EXPECT_EQ(h.n("BASEGEN"), Num::val("321.50"));
    EXPECT_EQ(miembro(5, 0).c("HIJO2CLA"), "-");
    EXPECT_EQ(r.MMENUDECLA, "1");

    // Back as a filer: the same record, unmarked, results intact.
    const std::size_t antes = cuantos(5);
    r = corre2(5, f, kAScreen2Edicion + "<Enter>" "+" + fila2 + kRestoYGraba);
    ASSERT_TRUE(r.volvio) << r.fila(23);
    h = miembro(5, 4);
    EXPECT_EQ(h.recno, propio);
    EXPECT_FALSE(h.borrado);
    EXPECT_EQ(h.n("BASEGEN"), Num::val("321.50"));
    EXPECT_EQ(cuantos(5), antes);
    EXPECT_EQ(r.MMENUDECLA, "14");

    // Removed altogether (blank code): the row is emptied, the record marked.
    r = corre2(5, f, kAScreen2Edicion + "<Enter>" " <Enter>" + kRestoYGraba);
    ASSERT_TRUE(r.volvio) << r.fila(23);
    Registro fam = miembro(5, 0);
    EXPECT_EQ(fam.c("HIJO2CLA"), " ");
    EXPECT_EQ(trim(fam.c("HIJO2NOM")), "");
    EXPECT_EQ(trim(fam.c("HIJO2NAC")), "");
    EXPECT_TRUE(miembro(5, 4).borrado);
    EXPECT_EQ(r.MMENUDECLA, "1");
}

TEST_F(Caratula2Prueba, PuntoSaltaLasFilasRestantesQueConservanSusDatos) {
    Campos extra = hijo(1, "-", "", "PRIMERO");
    for (auto& kv : hijo(2, "+", "       23T", "SEGUNDO")) extra.push_back(kv);
    const std::uint32_t f = familia(6, extra);
    agrega({{"RENTANUM", "6"}, {"DECLANUM", "4"}, {"DECLANOM", "SEGUNDO"}});
    // '.' at the first child: the relatives follow; relative 1 is typed.
    Resultado r = corre2(6, f,
                         kAScreen2Edicion + "." "46<Enter><Enter>MARTIN SOLA ROSA<Enter>5<Enter><Enter>1<Enter>0<Enter>"
                                            "12121940<Enter>" ".<Enter><Enter><Enter>");
    ASSERT_TRUE(r.volvio) << r.fila(23);
    Registro fam = miembro(6, 0);
    EXPECT_EQ(fam.c("HIJO1CLA"), "-");
    EXPECT_EQ(trim(fam.c("HIJO1NOM")), "PRIMERO");
    EXPECT_EQ(fam.c("HIJO2CLA"), "+");
    EXPECT_EQ(trim(fam.c("HIJO2NOM")), "SEGUNDO");
    EXPECT_FALSE(miembro(6, 4).borrado);
    EXPECT_EQ(fam.c("OTRO1DNI"), "       46T");
    EXPECT_EQ(trim(fam.c("OTRO1NOM")), "MARTIN SOLA ROSA");
    EXPECT_EQ(fam.c("OTRO1FAM"), "5");
    EXPECT_EQ(fam.c("OTRO1NAC"), "19401212");
    EXPECT_EQ(r.MMENUDECLA, "14");
}

TEST_F(Caratula2Prueba, EscNoEscribeNadaNiAbreLaVentanaPersonal) {
    const std::uint32_t f = familia(3, hijo(1, "+", "       23T", "PRIMERO"));
    agrega({{"RENTANUM", "3"}, {"DECLANUM", "3"}, {"DECLANOM", "PRIMERO"}});
    const std::string antes = bytes("LISTA14.DBF");
    // A new child typed in row 2, Esc in its name; then nothing more.
    Resultado r = corre2(3, f, kAScreen2Edicion + "<Enter*7>" + kVentanaHijoIgual + "+<Enter>46<Enter><Enter>NUE<Esc>");
    ASSERT_TRUE(r.volvio) << r.fila(23);
    EXPECT_EQ(bytes("LISTA14.DBF"), antes);
    EXPECT_EQ(r.fila(7).find("DATOS COMPLEMENTARIOS"), std::string::npos);
    // The digits come from the record as stored.
    EXPECT_EQ(r.MMENUDECLA, "13");
}

TEST_F(Caratula2Prueba, LaPantallaMuestraCadaFilaEnSuColumna) {
    Campos extra = hijo(3, "+", "       23T", "TERCERO");
    extra.push_back({"OTRO2DNI", "       46T"});
    extra.push_back({"OTRO2NOM", "MARTIN SOLA ROSA"});
    extra.push_back({"OTRO2RED", "3"});
    extra.push_back({"CUSTODNIF", " 12345678Z"});
    const std::uint32_t f = familia(8, extra);
    Resultado r = corre2(8, f, "<Enter><Enter>");
    ASSERT_TRUE(r.volvio);
    EXPECT_NE(r.fila(1).find("Familia    :   8"), std::string::npos) << r.fila(1);
    EXPECT_NE(r.fila(3).find("DATOS DE CARATULA (2/2)"), std::string::npos) << r.fila(3);
    EXPECT_EQ(r.en(9, 3, 1), "+");
    EXPECT_EQ(r.en(9, 5, 10), "       23T");
    EXPECT_EQ(r.en(9, 16, 7), "TERCERO");
    EXPECT_EQ(r.en(9, 63, 1), "1");
    EXPECT_EQ(r.en(16, 16, 16), "MARTIN SOLA ROSA");
    EXPECT_EQ(r.en(16, 68, 1), "3");
    EXPECT_EQ(r.en(20, 18, 10), " 12345678Z");
    EXPECT_NE(r.fila(20).find("Otro progenitor:"), std::string::npos);
}

// Rows skipped with '.' are saved as loaded, column by column; a stored
// disability or Ceuta/Melilla code that is none of the accepted ones comes
// back as a blank.
TEST_F(Caratula2Prueba, FilasSaltadasSeGrabanComoSeCargaron) {
    Campos extra = hijo(1, "-", "", "PRIMERO");
    for (auto kv : Campos{{"HIJO1PAR", "HIJA"}, {"HIJO1DIS", "2"}, {"HIJO1CEU", "1"}, {"HIJO2CLA", "-"},
                          {"HIJO2NOM", "SEGUNDO"}, {"HIJO2DIS", "9"}, {"HIJO2CEU", "7"},
                          {"OTRO1DNI", "       46T"}, {"OTRO1NOM", "MARTIN SOLA ROSA"}, {"OTRO1PAR", "MADRE"},
                          {"OTRO1FAM", "5"}, {"OTRO1DIS", "3"}, {"OTRO1CON", "1"}, {"OTRO1RED", "2"},
                          {"OTRO2DNI", "       23T"}, {"OTRO2NOM", "SOLA ROSA"}, {"OTRO2DIS", "X"}})
        extra.push_back(kv);
    const std::uint32_t f = familia(9, extra);
    Resultado r = corre2(9, f, kAScreen2Edicion + kRestoYGraba);
    ASSERT_TRUE(r.volvio) << r.fila(23);
    Registro fam = miembro(9, 0);
    const std::pair<const char*, const char*> esperados[] = {
        {"HIJO1CLA", "-"},     {"HIJO1NOM", "PRIMERO"}, {"HIJO1PAR", "HIJA"},    {"HIJO1FAM", "0"},
        {"HIJO1DIS", "2"},     {"HIJO1CON", "1"},       {"HIJO1CEU", "1"},       {"HIJO2NOM", "SEGUNDO"},
        {"HIJO2DIS", ""},      {"HIJO2CEU", ""},        {"OTRO1DNI", "46T"},     {"OTRO1NOM", "MARTIN SOLA ROSA"},
        {"OTRO1PAR", "MADRE"}, {"OTRO1FAM", "5"},       {"OTRO1DIS", "3"},       {"OTRO1CON", "1"},
        {"OTRO2NOM", "SOLA ROSA"}, {"OTRO2DIS", ""},
    };
    for (const auto& [campo, valor] : esperados) EXPECT_EQ(trim(fam.c(campo)), valor) << campo;
    EXPECT_EQ(fam.n("OTRO1RED"), Num(2));
}

// Every way out of screen 2 leaves the declarant digits of the family as
// stored, also when screen 2 was only looked at.
struct Salida2 {
    const char* nombre;
    const char* teclas;
    friend void PrintTo(const Salida2& s, std::ostream* os) { *os << s.nombre; }
};
class Salidas2 : public Caratula2Prueba, public ::testing::WithParamInterface<Salida2> {};

TEST_P(Salidas2, DejanLosDigitosComoEstanGrabados) {
    Campos extra = hijo(3, "+", "       23T", "TERCERO");
    const std::uint32_t f = familia(8, extra, true);
    agrega({{"RENTANUM", "8"}, {"DECLANUM", "5"}, {"DECLANOM", "TERCERO"}});
    const std::string antes = bytes("LISTA14.DBF");
    Resultado r = corre2(8, f, GetParam().teclas);
    ASSERT_TRUE(r.volvio) << r.fila(23);
    EXPECT_EQ(r.MMENUDECLA, "0125");
    EXPECT_EQ(bytes("LISTA14.DBF"), antes);
}

INSTANTIATE_TEST_SUITE_P(Caratula2, Salidas2,
                         ::testing::Values(Salida2{"VistaYAceptada", "<Enter><Enter>"},
                                           Salida2{"Descartada", "<Enter>-"},
                                           Salida2{"RevisadaYDescartada", "<Enter>+...<Enter>-"},
                                           Salida2{"EscEnLaPrimeraFila", "<Enter>+<Esc>"}),
                         [](const auto& i) { return std::string(i.param.nombre); });

// A save of screen 2 makes a finished return unfinished while it is not
// filed; a filed one, or a family whose return went to an old disk, keeps
// its status.
struct Estado2 {
    const char* nombre;
    const char* eledeclar;
    const char* renimpresFamilia;
    const char* renimpresDeclarante;
    bool conConyuge;
    const char* esperado;
    friend void PrintTo(const Estado2& e, std::ostream* os) { *os << e.nombre; }
};
class Estados : public Caratula2Prueba, public ::testing::WithParamInterface<Estado2> {};

TEST_P(Estados, AlGrabar) {
    const Estado2& e = GetParam();
    const std::uint32_t f = familia(2, {{"ELEDECLAR", e.eledeclar}, {"RENIMPRES", e.renimpresFamilia}},
                                    e.conConyuge, {{"RENIMPRES", e.renimpresDeclarante}});
    Resultado r = corre2(2, f, kAScreen2Edicion + kRestoYGraba);
    ASSERT_TRUE(r.volvio) << r.fila(23);
    EXPECT_EQ(miembro(2, 0).c("ELEDECLAR"), e.esperado);
}

INSTANTIATE_TEST_SUITE_P(
    Caratula2, Estados,
    ::testing::Values(Estado2{"IndividualSinPresentar", "I", "- ", "- ", false, " "},
                      Estado2{"SeparadaSinPresentar", "S", "- ", "- ", true, " "},
                      Estado2{"ConjuntaSinPresentar", "C", "- ", "+ ", true, " "},
                      Estado2{"IndividualPresentada", "I", "- ", "+ ", false, "I"},
                      Estado2{"ConjuntaPresentada", "C", "+ ", "- ", true, "C"},
                      Estado2{"DiscoAntiguo", "I", " 3", "- ", false, "I"},
                      Estado2{"SinActivar", "0", "- ", "- ", false, "0"}),
    [](const auto& i) { return std::string(i.param.nombre); });

// What the rows refuse: the bell, and the cursor stays in the field.
struct Rechazo2 {
    const char* nombre;
    bool conConyuge;
    const char* teclas;  // after '+' at screen 2's question
    int fila, columna;
    friend void PrintTo(const Rechazo2& r, std::ostream* os) { *os << r.nombre; }
};
class RechazosCaratula2 : public Caratula2Prueba, public ::testing::WithParamInterface<Rechazo2> {};

// Child 1 typed up to its living-with code.
#define HIJO1 "+<Enter>23<Enter><Enter>NOMBRE<Enter>0<Enter><Enter>"

TEST_P(RechazosCaratula2, ElCursorSeQuedaEnElCampo) {
    const Rechazo2& c = GetParam();
    const std::uint32_t f = familia(2, {}, c.conConyuge);
    const std::string antes = bytes("LISTA14.DBF");
    Resultado r = corre2(2, f, kAScreen2Edicion + c.teclas);
    EXPECT_FALSE(r.volvio);
    EXPECT_GT(r.bells, 0u);
    EXPECT_EQ(r.filaCursor, c.fila) << r.fila(23);
    EXPECT_EQ(r.columnaCursor, c.columna) << r.fila(23);
    EXPECT_EQ(bytes("LISTA14.DBF"), antes);
}

INSTANTIATE_TEST_SUITE_P(
    Caratula2, RechazosCaratula2,
    ::testing::Values(Rechazo2{"AvPagEnFilaVacia", false, "<PgDn>", 7, 3},
                      Rechazo2{"RePagEnFamiliarVacio", false, ".<PgUp>", 15, 5},
                      Rechazo2{"CodigoDeHijo", false, "1<Enter>", 7, 3},
                      Rechazo2{"AscendienteNoEsHijo", false, "+<Enter>23<Enter><Enter>NOMBRE<Enter>5<Enter>", 7, 52},
                      Rechazo2{"ConvivenciaMatrimonioSinConyuge", false, HIJO1 "0<Enter>", 7, 63},
                      Rechazo2{"ConvivenciaEnBlanco", true, HIJO1 "<Enter>", 7, 63},
                      Rechazo2{"NacidoEn1883", false, HIJO1 "1<Enter><Enter>1<Enter>31121883<Enter>", 13, 67},
                      Rechazo2{"FallecidoEl31DeDiciembre", false,
                              HIJO1 "1<Enter><Enter>1<Enter>01012005<Enter><Enter>31122014<Enter>", 15, 67}),
    [](const auto& i) { return std::string(i.param.nombre); });

#undef HIJO1

TEST_F(Caratula2Prueba, FilaDeFamiliarSinNifNoSePuedeRellenar) {
    const std::uint32_t f = familia(1, {{"OTRO1NOM", "RESTO"}, {"OTRO1FAM", "5"}});
    // Enter on the blank identity number of relative 1 goes straight to
    // relative 2, and the row is saved empty.
    Resultado r = corre2(1, f, kAScreen2Edicion + "." "<Enter>" "." "<Enter><Enter><Enter>");
    ASSERT_TRUE(r.volvio) << r.fila(23);
    EXPECT_EQ(trim(miembro(1, 0).c("OTRO1NOM")), "");
}

// Both cover screens of a family after the program's start-up (its key
// wait takes the first key) as the family menu runs them: 999 creates a
// new family.
void entraCaratula(Console& c, int familia, std::uint32_t regislis) {
    Qdx q(c, initialSettings());
    arranque(q);
    q.familia.MNUMERO = familia;
    q.familia.MREGISLIS = regislis;
    if (regislis != 0) {  // the name the family prompt leaves
        WorkArea& l = q.db.area(kAreaLista);
        l.go(regislis);
        q.familia.MNOMBRE = l.getC("DECLANOM");
    }
    ENTRACAR(q, [](Qdx& k, Caratula& car) { DATOS11(k, car); });
}

// The scenario files of the cover screens (cover1-*, cover2-*; the
// identity-number ones run under a form of their own), each on a fresh
// working directory holding family 8: form "caratula-nueva" creates a
// family, "caratula-8" shows family 8.
TEST_F(Caratula2Prueba, Escenarios) {
    int vistos = 0;
    for (const auto& p : scenarioFiles(fs::path(QDX_TEST_DIR) / "scenarios", {"cover1-nif"})) {
        const std::string nombre = p.filename().string();
        if (!nombre.starts_with("cover1-") && !nombre.starts_with("cover2-")) continue;
        SCOPED_TRACE(nombre);
        ++vistos;
        qdxtest::WorkDir carpeta("caratula_" + p.stem().string());
        actualizaFicheros(DosPaths::forWorkDir(carpeta.dir()));
        const std::uint32_t f8 = familia(8);
        const ScenarioForms formas = {
            {"caratula-nueva", [](Console& c) { entraCaratula(c, 999, 0); }},
            {"caratula-8", [f8](Console& c) { entraCaratula(c, 8, f8); }},
        };
        ScenarioResult r = runScenario(Scenario::load(p.string()), formas);
        EXPECT_TRUE(r.ok()) << r.report();
    }
    EXPECT_GT(vistos, 0);
}

}  // namespace
}  // namespace qdx::prueba
