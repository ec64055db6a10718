// The screen texts: the block cursor and F_PANTA over it, the register of
// the blocks the program reads checked against the delivered RENTEXTO, and
// the merge of a new delivery into an office's own texts.
#include "kit/textos.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/cp850.h"
#include "platform/fileio.h"
#include "platform/headless.h"
#include "platform/text.h"
#include "kit/areas.h"
#include "kit/nota.h"
#include "kit/settings.h"

#include "support/kill_points.h"
#include "support/molde.h"
#include "support/power_cut.h"
#include "support/station.h"
#include "support/sustitucion.h"
#include "support/textos.h"
#include "support/workdir.h"

namespace qdx {
// A record as a failing expectation shows it.
void PrintTo(const RegistroTexto& r, std::ostream* os) {
    *os << "{\"" << r.clave << "\" \"" << r.texto << "\"" << (r.borrado ? " *" : "") << "}";
}
}  // namespace qdx

namespace {

using namespace qdx;
namespace fs = std::filesystem;
using qdxtest::escribeTextos;
using qdxtest::leeTextos;
using qdxtest::Station;

RegistroTexto R(std::string clave, std::string texto, bool borrado = false) {
    return {std::move(clave), std::move(texto), borrado};
}

// ---- The cursor and F_PANTA over a small table of their own ----------------

class Textos : public ::testing::Test {
protected:
    void SetUp() override {
        work_ = std::make_unique<qdxtest::WorkDir>("textos");
        q.carpetaTrabajo(DosPaths::fromEnvironment());  // the run works in the new folder
        std::vector<RegistroTexto> v = {R("#1", "CONTADOR"), R("AA", "TITULO AA"), R("B ", "SOLO B")};
        // Block "AA": a title and 20 lines, a deleted one among them, some
        // of its lines after records of other keys.
        for (int i = 1; i <= 12; ++i) v.push_back(R("AA", "linea " + std::to_string(i)));
        v.push_back(R("AA", "borrada", true));
        v.push_back(R("ZZ", "otra clave"));
        for (int i = 13; i <= 20; ++i) v.push_back(R("AA", "linea " + std::to_string(i)));
        escribeTextos("RENTEXTO.DBF", v);
        fs::remove("RENTEXTO.NDX");
        WorkArea& t = q.db.use(kAreaTexto, "RENTEXTO", "TEXTO");
        t.setIndexes(indicesArea(kAreaTexto));
        t.orden(1);
        q.db.select(kAreaLista);
    }
    void TearDown() override {
        q.db.closeAll();
        work_.reset();
    }
    std::string fila(int r) const { return con.screen.line(r); }

    std::unique_ptr<qdxtest::WorkDir> work_;
    HeadlessFrontend fe;
    Console con{fe};
    Qdx q{con, initialSettings()};
};

TEST_F(Textos, CursorGivesTheLinesInOrderAndSaysWhenTheBlockRunsOut) {
    CursorTexto t(q.db, "AA");
    ASSERT_TRUE(t.existe());
    EXPECT_EQ(t.lineas(), 21);  // the deleted record is hidden
    EXPECT_EQ(trimRight(t.siguiente()), "TITULO AA");
    std::vector<std::string> leidas;
    while (!t.agotado()) leidas.push_back(trimRight(t.siguiente()));
    ASSERT_EQ(leidas.size(), 20u);
    for (int i = 1; i <= 20; ++i) EXPECT_EQ(leidas[static_cast<size_t>(i - 1)], "linea " + std::to_string(i));
    EXPECT_EQ(t.siguiente(), "");
    EXPECT_TRUE(t.agotado());

    // Line n, from anywhere, and the cursor after it.
    EXPECT_EQ(trimRight(t.linea(13)), "linea 13");
    EXPECT_EQ(t.posicion(), 14);
    EXPECT_EQ(trimRight(t.siguiente()), "linea 14");
    EXPECT_EQ(trimRight(t.linea(0)), "TITULO AA");
    EXPECT_EQ(t.linea(21), "");
    EXPECT_EQ(t.linea(-1), "");
    t.linea(2);
    t.salta(3);
    EXPECT_EQ(trimRight(t.siguiente()), "linea 6");
    EXPECT_EQ(static_cast<int>(t.linea(1).size()), kAnchoLineaTexto);  // as stored
}

TEST_F(Textos, CursorOfAKeyNotThereAndOfAOneCharacterKey) {
    CursorTexto nada(q.db, "QQ");
    EXPECT_FALSE(nada.existe());
    EXPECT_TRUE(nada.agotado());
    EXPECT_EQ(nada.siguiente(), "");
    CursorTexto b(q.db, "B");
    EXPECT_EQ(b.clave(), "B ");
    EXPECT_EQ(b.lineas(), 1);
    // "A" is the key "A ", not every key that begins with A.
    EXPECT_FALSE(CursorTexto(q.db, "A").existe());
}

TEST_F(Textos, ReadingABlockLeavesTheAreasAsTheyWere) {
    WorkArea& t = q.db.area(kAreaTexto);
    t.go(3);
    CursorTexto c(q.db, "AA");
    F_PANTA(q, "AA");
    EXPECT_EQ(t.numeroRegistro(), 3u);
    EXPECT_EQ(q.db.current, kAreaLista);
}

TEST_F(Textos, ScreenPaintsTitleAndSeventeenLinesOverWhatWasThere) {
    struct Caso {
        const char* clave;
        int desde;
        const char* titulo;           // "" none written
        std::vector<std::string> filas;  // rows 5 on; the rest of 5-21 blank
    };
    std::vector<std::string> diecisiete;
    for (int i = 1; i <= 17; ++i) diecisiete.push_back("linea " + std::to_string(i));
    const Caso casos[] = {
        {"AA", 0, " TITULO AA ", diecisiete},
        // A second screen starting further on; the block runs out on row 7.
        {"AA", 18, " linea 18 ", {"linea 19", "linea 20"}},
        {"B ", 0, " SOLO B ", {}},
        {"QQ", 0, "", {}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.clave) + " " + std::to_string(c.desde));
        for (int r = 0; r < Screen::Rows; ++r) con.screen.write(r, 0, std::string(Screen::Cols, 'X'));
        EXPECT_TRUE(F_PANTA(q, c.clave, c.desde));
        if (*c.titulo) {
            const std::string tres = fila(3);
            const size_t col = tres.find(c.titulo);
            ASSERT_NE(col, std::string::npos) << tres;
            // Centred between columns 1 and 78.
            const int ancho = static_cast<int>(std::string(c.titulo).size());
            EXPECT_EQ(static_cast<int>(col), (1 + 78 - ancho) / 2);
        } else {
            EXPECT_EQ(fila(3), std::string(Screen::Cols, 'X'));
        }
        for (int r = 5; r <= 21; ++r) {
            const size_t i = static_cast<size_t>(r - 5);
            const std::string esperada = i < c.filas.size() ? c.filas[i] : "";
            EXPECT_EQ(fila(r), "X" + padRight(esperada, 78) + "X") << "row " << r;
        }
        EXPECT_EQ(fila(4), std::string(Screen::Cols, 'X'));
        EXPECT_EQ(fila(22), std::string(Screen::Cols, 'X'));
        EXPECT_EQ(fila(23), "X" + std::string(78, ' ') + "X");
    }
}

// ---- The register and its checker ---------------------------------------------

TEST(RegistroTextos, EachKeyOnceWithTwoCharactersAndAScreenHasItsEighteenLines) {
    std::set<std::string_view> claves;
    for (const BloqueRegistrado& b : bloquesRegistrados()) {
        SCOPED_TRACE(std::string(b.clave));
        EXPECT_EQ(b.clave.size(), 2u);
        EXPECT_NE(b.clave[0], '#');  // the fixed records' keys
        EXPECT_TRUE(claves.insert(b.clave).second) << "registered twice";
        EXPECT_FALSE(b.lector.empty());
        if (b.tipo == TipoBloque::Pantalla) EXPECT_GE(b.lineas, kLineasPantalla);
        else EXPECT_GE(b.lineas, 1);
        EXPECT_EQ(bloqueRegistrado(b.clave), &b);
    }
    EXPECT_EQ(bloqueRegistrado("zz"), nullptr);
}

// Every block the program reads is in the delivered texts with the lines
// its reader takes.
TEST(RegistroTextos, DeliveredTextsHoldEveryRegisteredBlock) {
    qdxtest::WorkDir dir("textos_entregados", true);
    WorkAreas db;
    abreTablas(db);
    for (const FaltaBloque& f : compruebaBloques(db)) ADD_FAILURE() << describeFalta(f);
    db.closeAll();
}

// The checker finds each missing, short or (for a template) long block and
// says which.
TEST(RegistroTextos, CheckerReportsEachMissingShortOrLongBlock) {
    qdxtest::WorkDir dir("textos_faltas", true);
    std::vector<RegistroTexto> v;
    int menu = 0;
    for (const RegistroTexto& r : leeTextos("RENTEXTO.DBF")) {
        if (r.clave == "A ") continue;                  // missing
        if (r.clave == "0 " && ++menu > 12) continue;  // 12 of its 18
        v.push_back(r);
    }
    v.push_back(R("ca", "UNA LINEA DE MAS"));  // 191 where exactly 190 are read
    v.push_back(R("p0", "UNA LINEA DE MAS"));  // a screen may have more
    escribeTextos("RENTEXTO.DBF", v);
    fs::remove("RENTEXTO.NDX");
    WorkAreas db;
    abreTablas(db);
    const std::vector<FaltaBloque> faltas = compruebaBloques(db);
    db.closeAll();
    std::vector<std::string> dichas;
    for (const FaltaBloque& f : faltas) dichas.push_back(describeFalta(f));
    EXPECT_EQ(dichas, (std::vector<std::string>{
                          "block \"0 \" (ENTRAREN (section menu)): 12 records, needs at least 18",
                          "block \"A \" (DATOSA (work income)): missing, needs at least 18",
                          "block \"ca\" (F_PANTACOM (community deduction lines)): 191 records, needs exactly 190",
                      }));
}

// ---- The merge rule ------------------------------------------------------------

struct CasoMezcla {
    const char* nombre;
    std::vector<RegistroTexto> entrega, viva;
    bool conAnterior;
    std::vector<RegistroTexto> anterior, esperado;
};

std::vector<CasoMezcla> casosMezcla() {
    // The new delivery: two fixed records, then blocks "A " and "B ".
    const std::vector<RegistroTexto> nueva = {R("#1", "CONCEPTO 1   0"), R("#2", "CONCEPTO 2"), R("A ", "TITULO A"),
                                              R("A ", "a1 nueva"),     R("A ", "a2 nueva"),   R("B ", "TITULO B")};
    // The delivery before it: no block "B ", "A " one line shorter.
    const std::vector<RegistroTexto> vieja = {R("#1", "CONCEPTO 1   0"), R("#2", "CONCEPTO 2"), R("A ", "TITULO A"),
                                              R("A ", "a1 vieja"),     R("X ", "quitada")};
    auto oficina = vieja;  // as the office has it: counter and concept 2 edited
    oficina[0].texto = "CONCEPTO 1  42";
    oficina[1].texto = "HONORARIOS";
    return {
        {"fixed records are the office's, blocks come from the delivery when nothing says otherwise",
         nueva, oficina, false, {},
         {R("#1", "CONCEPTO 1  42"), R("#2", "HONORARIOS"), R("A ", "TITULO A"), R("A ", "a1 nueva"),
          R("A ", "a2 nueva"), R("B ", "TITULO B")}},
        {"a line the office left as delivered follows the new delivery; a dropped block goes",
         nueva, oficina, true, vieja,
         {R("#1", "CONCEPTO 1  42"), R("#2", "HONORARIOS"), R("A ", "TITULO A"), R("A ", "a1 nueva"),
          R("A ", "a2 nueva"), R("B ", "TITULO B")}},
        {"a line the office edited stays, in its place",
         nueva,
         {R("#1", "CONCEPTO 1   0"), R("#2", "CONCEPTO 2"), R("A ", "MI TITULO"), R("A ", "a1 vieja"), R("X ", "quitada")},
         true, vieja,
         {R("#1", "CONCEPTO 1   0"), R("#2", "CONCEPTO 2"), R("A ", "MI TITULO"), R("A ", "a1 nueva"),
          R("A ", "a2 nueva"), R("B ", "TITULO B")}},
        {"lines and blocks the office added stay, after the delivered ones",
         nueva,
         {R("#1", "CONCEPTO 1   0"), R("#2", "CONCEPTO 2"), R("A ", "TITULO A"), R("A ", "a1 vieja"),
          R("X ", "quitada"), R("A ", "mia 1"), R("A ", "mia 2"), R("M ", "mi bloque")},
         true, vieja,
         {R("#1", "CONCEPTO 1   0"), R("#2", "CONCEPTO 2"), R("A ", "TITULO A"), R("A ", "a1 nueva"),
          R("A ", "a2 nueva"), R("B ", "TITULO B"), R("A ", "mia 1"), R("A ", "mia 2"), R("M ", "mi bloque")}},
        {"deletion marks: a fixed record keeps the office's, a delivered line deleted by the office stays deleted",
         nueva,
         {R("#1", "CONCEPTO 1   0"), R("#2", "CONCEPTO 2", true), R("A ", "TITULO A"), R("A ", "a1 vieja", true),
          R("X ", "quitada")},
         true, vieja,
         {R("#1", "CONCEPTO 1   0"), R("#2", "CONCEPTO 2", true), R("A ", "TITULO A"), R("A ", "a1 vieja", true),
          R("A ", "a2 nueva"), R("B ", "TITULO B")}},
        {"a fixed record new in the delivery comes from it; a block line in its place does not stand for it",
         nueva, {R("#1", "CONTADOR  7"), R("A ", "TITULO A")}, false, {},
         {R("#1", "CONTADOR  7"), R("#2", "CONCEPTO 2"), R("A ", "TITULO A"), R("A ", "a1 nueva"),
          R("A ", "a2 nueva"), R("B ", "TITULO B")}},
    };
}

TEST(MezclaTextos, OfficeRecordsKeptDeliveredTextsTaken) {
    for (const CasoMezcla& c : casosMezcla()) {
        SCOPED_TRACE(c.nombre);
        const auto mezcla = mezclaTextos(c.entrega, c.viva, c.conAnterior ? &c.anterior : nullptr);
        ASSERT_EQ(mezcla.size(), c.esperado.size());
        for (size_t i = 0; i < mezcla.size(); ++i) {
            EXPECT_EQ(mezcla[i].clave, c.esperado[i].clave) << i;
            EXPECT_EQ(mezcla[i].texto, c.esperado[i].texto) << i;
            EXPECT_EQ(mezcla[i].borrado, c.esperado[i].borrado) << i;
        }
        // Merging the result again with the same delivery changes nothing:
        // an interrupted refresh may be run again.
        EXPECT_EQ(mezclaTextos(c.entrega, mezcla, c.conAnterior ? &c.anterior : nullptr), mezcla);
    }
}

// ---- The refresh in a working folder ---------------------------------------------

class Renovacion : public ::testing::Test {
protected:
    void SetUp() override {
        work_ = std::make_unique<qdxtest::WorkDir>("renovacion", true);
        dir_ = work_->dir();
        paths_ = DosPaths::forWorkDir(dir_);
        antiguos_ = qdxtest::textosAntiguos({"A ", "ca"});
        escribeTextos(dir_ / "RENTEXTO.DBF", antiguos_);
        indexa();
        fs::copy_file(qdxtest::textosEntregados(), dir_ / "RENTEXTO.RES");
    }
    void TearDown() override { work_.reset(); }

    // RENTEXTO.NDX built for the table as it stands.
    void indexa() {
        WorkAreas db;
        fs::remove(dir_ / "RENTEXTO.NDX");
        db.use(kAreaTexto, (dir_ / "RENTEXTO.DBF").string(), "TEXTO").setIndexes(indicesArea(kAreaTexto));
        db.closeAll();
    }
    bool has(const char* n) const { return fs::exists(dir_ / n); }
    std::vector<RegistroTexto> vivos() const { return leeTextos(dir_ / "RENTEXTO.DBF"); }
    // No file of the refresh's own is left behind: no copy, no merged
    // table aside, no note, no temporary file.
    void sinRestos() const {
        EXPECT_FALSE(has("RENTEXTO.ENT"));
        EXPECT_FALSE(has("RENTEXTO.TMP"));
        EXPECT_FALSE(has("RENTEXTO.PEN"));
        for (const auto& e : fs::directory_iterator(dir_))
            EXPECT_EQ(e.path().filename().string().find(".~"), std::string::npos) << e.path();
    }
    // A delivery merged whole: the live texts `vivas`, the office's table
    // before the first merge in RENTEXTO.DB1, the delivery recorded as
    // merged and gone, nothing left aside.
    void quedaMezclada(const std::vector<RegistroTexto>& vivas, const std::vector<RegistroTexto>& primeros,
                       const std::vector<RegistroTexto>& entrega) const {
        EXPECT_EQ(vivos(), vivas);
        EXPECT_EQ(leeTextos(dir_ / "RENTEXTO.DB1"), primeros);
        EXPECT_EQ(leeTextos(dir_ / "RENTEXTO.ORI"), entrega);
        EXPECT_FALSE(has("RENTEXTO.RES"));
        sinRestos();
    }
    // What the next start does with the texts before it opens them: the
    // temporaries of killed writers removed, the resume of a merge cut
    // short, then the merge of the delivery.  The resume is quiet.
    RenovacionTextos siguienteArranque() {
        removeStaleTemps(dir_);
        const Reanudado r = retomaTextos(paths_);
        EXPECT_TRUE(r.que == Reanudacion::Nada || r.que == Reanudacion::Terminada || r.que == Reanudacion::Deshecha)
            << int(r.que) << " " << r.mensaje;
        EXPECT_EQ(r.mensaje, "");
        terminadas_ += r.que == Reanudacion::Terminada;
        deshechas_ += r.que == Reanudacion::Deshecha;
        const RenovacionTextos m = renuevaTextos(paths_);
        EXPECT_TRUE(m == RenovacionTextos::Renovada || m == RenovacionTextos::Nada || m == RenovacionTextos::AlDia)
            << int(m);
        return m;
    }

    std::unique_ptr<qdxtest::WorkDir> work_;
    fs::path dir_;
    DosPaths paths_;
    std::vector<RegistroTexto> antiguos_;
    int terminadas_ = 0, deshechas_ = 0;
};

TEST_F(Renovacion, NewDeliveryMergedOnceThenRecognised) {
    ASSERT_EQ(renuevaTextos(paths_), RenovacionTextos::Renovada);
    const auto entregados = leeTextos(qdxtest::textosEntregados());
    const auto v = vivos();
    ASSERT_EQ(v.size(), entregados.size());
    for (size_t i = 0; i < v.size(); ++i) {
        const bool fijo = i < 16;
        EXPECT_EQ(v[i], fijo ? antiguos_[i] : entregados[i]) << "record " << i + 1;
    }
    EXPECT_EQ(leeTextos(dir_ / "RENTEXTO.DB1"), antiguos_);
    EXPECT_EQ(leeTextos(dir_ / "RENTEXTO.ORI"), entregados);
    EXPECT_FALSE(has("RENTEXTO.RES"));
    EXPECT_FALSE(has("RENTEXTO.NDX"));  // built by the opening
    sinRestos();

    // The same delivery laid again: recognised, nothing rewritten.
    indexa();
    const auto antes = fs::last_write_time(dir_ / "RENTEXTO.DBF");
    fs::remove(dir_ / "RENTEXTO.DB1");
    fs::copy_file(qdxtest::textosEntregados(), dir_ / "RENTEXTO.RES");
    EXPECT_EQ(renuevaTextos(paths_), RenovacionTextos::AlDia);
    EXPECT_EQ(fs::last_write_time(dir_ / "RENTEXTO.DBF"), antes);
    EXPECT_FALSE(has("RENTEXTO.DB1"));
    EXPECT_TRUE(has("RENTEXTO.NDX"));
    EXPECT_FALSE(has("RENTEXTO.RES"));
    sinRestos();
    EXPECT_EQ(renuevaTextos(paths_), RenovacionTextos::Nada);
}

// Every station's user must still be able to write the family counter in
// the table that replaced the old one.
TEST_F(Renovacion, MergedTableKeepsThePermissionsOfTheOldOne) {
    const auto modo = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                      fs::perms::group_write;
    fs::permissions(dir_ / "RENTEXTO.DBF", modo);
    ASSERT_EQ(renuevaTextos(paths_), RenovacionTextos::Renovada);
    EXPECT_EQ(fs::status(dir_ / "RENTEXTO.DBF").permissions(), modo);
}

// Once a delivery has been merged, a later one keeps the lines the office
// changed since.
TEST_F(Renovacion, LaterDeliveryKeepsTheLinesTheOfficeEdited) {
    ASSERT_EQ(renuevaTextos(paths_), RenovacionTextos::Renovada);
    auto v = vivos();
    const auto titulo = std::find_if(v.begin(), v.end(), [](const auto& r) { return r.clave == "A "; });
    ASSERT_NE(titulo, v.end());
    titulo->texto = "RENDIMIENTOS DEL TRABAJO (DESPACHO)";
    v.push_back(R("A ", "nota del despacho"));
    escribeTextos(dir_ / "RENTEXTO.DBF", v);

    // The next delivery changes the section menu's title.
    auto nueva = leeTextos(qdxtest::textosEntregados());
    const auto menu = std::find_if(nueva.begin(), nueva.end(), [](const auto& r) { return r.clave == "0 "; });
    menu->texto = "DATOS DE RENTA 2014";
    escribeTextos(dir_ / "RENTEXTO.RES", nueva);
    ASSERT_EQ(renuevaTextos(paths_), RenovacionTextos::Renovada);

    const auto w = vivos();
    EXPECT_EQ(qdxtest::bloque(w, "0 ").front().texto, "DATOS DE RENTA 2014");
    const auto a = qdxtest::bloque(w, "A ");
    ASSERT_EQ(a.size(), 19u);
    EXPECT_EQ(a.front().texto, "RENDIMIENTOS DEL TRABAJO (DESPACHO)");
    EXPECT_EQ(a.back().texto, "nota del despacho");
    EXPECT_EQ(w[0].texto.substr(60, 3), " 42");
    // The office's table from before the first merge is still there as it
    // was: the second merge did not write over it.
    EXPECT_EQ(leeTextos(dir_ / "RENTEXTO.DB1"), antiguos_);
}

// Two stations started together after an update, many times over: one
// merges, the other waits and finds the delivery merged; neither touches a
// file of the other's, and nothing is lost.  QDX_RONDAS_MEZCLA asks for
// more rounds than the quick run's.
TEST_F(Renovacion, TwoStationsStartingTogetherMergeOnceAndLoseNothing) {
    const char* pedidas = std::getenv("QDX_RONDAS_MEZCLA");
    const int rondas = pedidas ? std::max(1, std::atoi(pedidas)) : 12;
    // What one station alone makes of this folder.
    ASSERT_EQ(renuevaTextos(paths_), RenovacionTextos::Renovada);
    const auto esperado = vivos();
    const auto entregados = leeTextos(qdxtest::textosEntregados());

    int mezclas = 0, perdidos = 0;
    for (int ronda = 0; ronda < rondas; ++ronda) {
        SCOPED_TRACE("round " + std::to_string(ronda));
        for (const char* f : {"RENTEXTO.ORI", "RENTEXTO.DB1", "RENTEXTO.NDX"}) fs::remove(dir_ / f);
        escribeTextos(dir_ / "RENTEXTO.DBF", antiguos_);
        fs::copy_file(qdxtest::textosEntregados(), dir_ / "RENTEXTO.RES");
        const DosPaths paths = paths_;
        auto estacion = [paths](int in, int out) {
            Station::next(in);
            Station::answer(out, char('0' + int(renuevaTextos(paths))));
        };
        Station a(estacion), b(estacion);
        a.send('g');
        b.send('g');
        std::multiset<int> r = {a.receive() - '0', b.receive() - '0'};
        EXPECT_EQ(a.wait(), 0);
        EXPECT_EQ(b.wait(), 0);
        const std::multiset<int> unaMezcla = {int(RenovacionTextos::Nada), int(RenovacionTextos::Renovada)};
        EXPECT_EQ(r, unaMezcla);
        if (r == unaMezcla) ++mezclas;
        // Every file where it belongs, whole.
        const bool bien = has("RENTEXTO.DBF") && vivos() == esperado && has("RENTEXTO.ORI") &&
                          leeTextos(dir_ / "RENTEXTO.ORI") == entregados && has("RENTEXTO.DB1") &&
                          leeTextos(dir_ / "RENTEXTO.DB1") == antiguos_ && !has("RENTEXTO.RES");
        EXPECT_TRUE(bien);
        if (!bien) ++perdidos;
        sinRestos();
    }
    std::printf("two stations starting together: %d rounds, merges completed %d, files lost %d\n", rondas, mezclas,
                perdidos);
}

// Another station has the texts open: nothing is touched until a start
// finds it alone.
TEST_F(Renovacion, PostponedWhileAnotherStationHasTheTextsOpen) {
    qdxtest::OtraEstacion otra([this](WorkAreas& db) {
        db.use(kAreaTexto, (dir_ / "RENTEXTO.DBF").string(), "TEXTO");
    });
    ASSERT_TRUE(otra.abierta());
    const auto antes = fs::last_write_time(dir_ / "RENTEXTO.DBF");

    EXPECT_EQ(renuevaTextos(paths_), RenovacionTextos::Aplazada);
    EXPECT_EQ(vivos(), antiguos_);
    EXPECT_EQ(fs::last_write_time(dir_ / "RENTEXTO.DBF"), antes);
    EXPECT_TRUE(has("RENTEXTO.RES"));
    EXPECT_TRUE(has("RENTEXTO.NDX"));
    EXPECT_FALSE(has("RENTEXTO.ORI"));
    sinRestos();

    EXPECT_TRUE(otra.termina());
    EXPECT_EQ(renuevaTextos(paths_), RenovacionTextos::Renovada);
    EXPECT_EQ(qdxtest::bloque(vivos(), "ca").size(), 190u);
}

// A refresh cut off after the new table took its place but before the
// delivery was recorded as merged is done again at the next start, with
// the same result.
TEST_F(Renovacion, InterruptedRefreshDoneAgainGivesTheSameTable) {
    ASSERT_EQ(renuevaTextos(paths_), RenovacionTextos::Renovada);
    const auto v = vivos();
    fs::remove(dir_ / "RENTEXTO.ORI");
    fs::copy_file(qdxtest::textosEntregados(), dir_ / "RENTEXTO.RES");
    EXPECT_EQ(renuevaTextos(paths_), RenovacionTextos::Renovada);
    EXPECT_EQ(vivos(), v);
}

// A kill at every write of the merge, each followed by the next start
// (its resume, then its merge): the live texts are the old ones or the
// merged ones, whole, right after the kill; after the next start they are
// the merged ones, the office's counter and edits kept, the office's first
// table in RENTEXTO.DB1, the delivery recorded as merged and gone, nothing
// left aside.  The same folder as the kill left it, with a newer delivery
// laid by the installer before the next start (it lays one whenever the
// built texts differ from RENTEXTO.ORI), gets the newer texts over the
// office's: a merge cut after the merged table took the live name is
// finished before the newer one is merged, so that the lines the office
// never edited are not taken for its own.  A kill reaches the renames:
// one after the live table was set aside and before the merged table took
// its name (right after the kill only the live texts that are there are
// read: the next start finds the rest by the note), another after it took
// it and before the delivery is recorded.  Tables of a few records keep
// the rounds few.
struct CasoCorte {
    const char* nombre;
    std::vector<RegistroTexto> antes;      // the live texts
    bool conAnterior;                      // a delivery merged before (RENTEXTO.ORI, .DB1)
    std::vector<RegistroTexto> anterior;   // RENTEXTO.ORI
    std::vector<RegistroTexto> primeros;   // RENTEXTO.DB1
};

TEST_F(Renovacion, KillAtEveryWriteReachesTheRenamesOfTheMerge) {
    const std::vector<RegistroTexto> entrega = {R("#1", "CONTADOR"), R("AA", "TITULO"), R("AA", "linea nueva"),
                                                R("BB", "otra")};
    const std::vector<RegistroTexto> masNueva = {R("#1", "CONTADOR"), R("AA", "TITULO"), R("AA", "linea 3"),
                                                 R("BB", "otra")};
    const CasoCorte casos[] = {
        {"the first merge", {R("#1", "CONTADOR 7"), R("AA", "TITULO"), R("AA", "linea vieja")}, false, {}, {}},
        {"a later merge, the office's title edited",
         {R("#1", "CONTADOR 7"), R("AA", "TITULO DESPACHO"), R("AA", "linea vieja")},
         true,
         {R("#1", "CONTADOR"), R("AA", "TITULO"), R("AA", "linea vieja")},
         {R("#1", "CONTADOR 3"), R("AA", "TITULO"), R("AA", "linea primera")}},
    };
    for (const CasoCorte& c : casos) {
        SCOPED_TRACE(c.nombre);
        auto lay = [&] {
            for (const auto& e : fs::directory_iterator(dir_))
                if (e.path().filename().string().rfind("RENTEXTO.", 0) == 0 && e.path().extension() != ".LCK")
                    fs::remove_all(e.path());
            escribeTextos(dir_ / "RENTEXTO.DBF", c.antes);
            indexa();
            if (c.conAnterior) {
                escribeTextos(dir_ / "RENTEXTO.ORI", c.anterior);
                escribeTextos(dir_ / "RENTEXTO.DB1", c.primeros);
            }
            escribeTextos(dir_ / "RENTEXTO.RES", entrega);
        };
        // What whole merges make of this folder: the delivery, then the
        // newer one after it.
        lay();
        ASSERT_EQ(renuevaTextos(paths_), RenovacionTextos::Renovada);
        const auto mezclados = vivos();
        ASSERT_NE(mezclados, c.antes);
        escribeTextos(dir_ / "RENTEXTO.RES", masNueva);
        ASSERT_EQ(renuevaTextos(paths_), RenovacionTextos::Renovada);
        const auto conLaNueva = vivos();
        ASSERT_EQ(qdxtest::bloque(conLaNueva, "AA").back().texto, "linea 3");
        const auto primeros = c.conAnterior ? c.primeros : c.antes;

        bool antesDelNombre = false, antesDeRecordarla = false;
        terminadas_ = deshechas_ = 0;
        const long muertes = qdxtest::killAtEveryWrite(
            lay, [&] { renuevaTextos(paths_); },
            [&](long ronda) {
                SCOPED_TRACE("round " + std::to_string(ronda));
                if (!has("RENTEXTO.DBF")) {
                    // The live table set aside, the merged one not yet in
                    // its place: the next start finds both by the note.
                    antesDelNombre |= has("RENTEXTO.TMP") && has("RENTEXTO.PEN");
                } else {
                    const auto v = vivos();
                    EXPECT_TRUE(v == c.antes || v == mezclados);
                    antesDeRecordarla |= v == mezclados && has("RENTEXTO.ENT");
                }
                const qdxtest::Molde trasLaMuerte(dir_);

                siguienteArranque();
                quedaMezclada(mezclados, primeros, entrega);

                trasLaMuerte.restaura();
                escribeTextos(dir_ / "RENTEXTO.RES", masNueva);
                siguienteArranque();
                quedaMezclada(conLaNueva, primeros, masNueva);
            });
        EXPECT_GT(muertes, 0);
        EXPECT_TRUE(antesDelNombre);
        EXPECT_TRUE(antesDeRecordarla);
        std::printf("screen-text merge, %s: %ld rounds, %ld kills; the next start finished %d and undid %d "
                    "(twice each: with the same delivery and with a newer one)\n",
                    c.nombre, muertes + 1, muertes, terminadas_, deshechas_);
    }
}

// The merge cut by a power cut after each of its forcings, each followed
// by the next start (its resume, then its merge): the live texts end as
// the whole merge made them, the office's table before the first merge
// kept, the delivery recorded as merged and gone, nothing left aside.  (A
// kill at every write is too many rounds here: every record of the new
// table is a write.)
TEST_F(Renovacion, CorteDeLuzTrasCadaForzadoQuedaComoEntera) {
    const qdxtest::Molde molde(dir_);
    ASSERT_EQ(renuevaTextos(paths_), RenovacionTextos::Renovada);
    const auto mezclados = vivos();
    const long forzados = qdxtest::powerCutAfterEveryForcing(
        dir_, [&] { molde.restaura(); }, [&] { renuevaTextos(paths_); },
        [&](long) {
            const auto v = vivos();
            EXPECT_TRUE(v == antiguos_ || v == mezclados);
            siguienteArranque();
            quedaMezclada(mezclados, antiguos_, leeTextos(qdxtest::textosEntregados()));
        });
    EXPECT_GT(terminadas_, 0);
    EXPECT_GT(deshechas_, 0);
    std::printf("screen-text merge: %ld power cuts; the next start finished %d and undid %d\n", forzados + 1,
                terminadas_, deshechas_);
}

// The swap of a merge as a kill leaves it once the merged table and the
// delivery's copy are whole aside and the note says they may be put in
// place: the note written for the files as they are now.
std::string notaDeLaMezcla(std::uint32_t fase = kColoca) {
    return qdxtest::notaDeSustitucion("TEXTOS", fase,
                                      {{"RENTEXTO.TMP", "RENTEXTO.DBF", "RENTEXTO.DB1", true, true},
                                       {"RENTEXTO.ENT", "RENTEXTO.ORI", "RENTEXTO.ORA"}},
                                      {"RENTEXTO.DBF", ""}, {"RENTEXTO.NDX"});
}

// The files of the folder and their bytes (this process's own log of
// changes aside: it is this test's, not the merge's).
std::map<std::string, std::string> foto(const fs::path& dir) {
    std::map<std::string, std::string> f;
    for (const auto& e : fs::directory_iterator(dir)) {
        if (e.path().extension() == ".LOG") continue;
        std::ifstream in(e.path(), std::ios::binary);
        f[e.path().filename().string()].assign(std::istreambuf_iterator<char>(in), {});
    }
    return f;
}

// A note of the merge that fails its check, or that is not one the merge
// writes (another kind, a file that is not the merge's, the live table to
// erase, a phase it has not, no identities of its files), is refused by
// name: the resume acts on nothing and removes nothing, and no merge
// begins over it.
TEST_F(Renovacion, DamagedNoteOfTheMergeIsRefusedByNameWithNothingChanged) {
    // A merge ready to be put in place, as a kill leaves it.
    escribeTextos(dir_ / "RENTEXTO.TMP", leeTextos(qdxtest::textosEntregados()));
    fs::copy_file(dir_ / "RENTEXTO.RES", dir_ / "RENTEXTO.ENT");
    const std::string sana = notaDeLaMezcla();
    auto cambiada = [&](auto cambia) {
        LecturaNota l = descodificaNota(sana, "TEXTOS");
        cambia(l.nota);
        return codificaNota(l.nota);
    };
    const struct {
        const char* nombre;
        std::string bytes;
    } casos[] = {
        {"empty", ""},
        {"cut", sana.substr(0, sana.size() / 2)},
        {"a flipped byte", [&] {
             std::string b = sana;
             b[20] ^= 1;
             return b;
         }()},
        {"another kind", cambiada([](Nota& n) { n.tipo = "ARRASTRE"; })},
        {"a file not the merge's", cambiada([](Nota& n) {
             n.ficheros.push_back("LISTA14.DBF");
             n.datos["BORRADOS"] += " -";
         })},
        {"the live table to erase", cambiada([](Nota& n) {
             n.ficheros.push_back("RENTEXTO.DBF");
             n.datos["BORRADOS"] += " -";
         })},
        {"a phase it has not", cambiada([](Nota& n) { n.fase = 7; })},
        {"no identities of its files", cambiada([](Nota& n) { n.datos.erase("APARTES"); })},
    };
    // The merge's lock file, as the first merge leaves it.
    { std::ofstream(dir_ / "RENTEXTO.LCK"); }
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        { std::ofstream(dir_ / "RENTEXTO.PEN", std::ios::binary | std::ios::trunc) << c.bytes; }
        const auto antes = foto(dir_);
        const Reanudado r = retomaTextos(paths_);
        EXPECT_EQ(r.que, Reanudacion::Danada);
        EXPECT_EQ(r.nota, "RENTEXTO.PEN");
        EXPECT_EQ(renuevaTextos(paths_), RenovacionTextos::Aplazada);
        EXPECT_EQ(foto(dir_), antes);
    }
    // The sound note is finished: the merged table in place, quietly.
    { std::ofstream(dir_ / "RENTEXTO.PEN", std::ios::binary | std::ios::trunc) << sana; }
    const Reanudado r = retomaTextos(paths_);
    EXPECT_EQ(r.que, Reanudacion::Terminada);
    EXPECT_EQ(r.mensaje, "");
    EXPECT_EQ(vivos(), leeTextos(qdxtest::textosEntregados()));
    EXPECT_EQ(leeTextos(dir_ / "RENTEXTO.DB1"), antiguos_);
    EXPECT_EQ(leeTextos(dir_ / "RENTEXTO.ORI"), leeTextos(qdxtest::textosEntregados()));
    EXPECT_FALSE(has("RENTEXTO.RES"));
    EXPECT_FALSE(has("RENTEXTO.NDX"));
    sinRestos();
}

// A sound note of a merge whose files are not those it was written for
// (here its merged table replaced by another file since): when no file of
// the change is in place, the note is set aside by name and the start goes
// on with the office's texts, nothing removed; when the live table is set
// aside under its copy's name, the change is half done and the note stays,
// with every file, and the reason.
TEST_F(Renovacion, NoteThatIsNotOfItsFilesIsSetAsideOrLeftWithTheReason) {
    { std::ofstream(dir_ / "RENTEXTO.LCK"); }  // the merge's lock file, as the first merge leaves it
    escribeTextos(dir_ / "RENTEXTO.TMP", leeTextos(qdxtest::textosEntregados()));
    fs::copy_file(dir_ / "RENTEXTO.RES", dir_ / "RENTEXTO.ENT");
    const std::string nota = notaDeLaMezcla();
    { std::ofstream(dir_ / "RENTEXTO.TMP", std::ios::binary | std::ios::trunc) << "no es una tabla"; }
    { std::ofstream(dir_ / "RENTEXTO.PEN", std::ios::binary) << nota; }
    auto antes = foto(dir_);
    Reanudado r = retomaTextos(paths_);
    EXPECT_EQ(r.que, Reanudacion::Apartada);
    EXPECT_EQ(r.mensaje, cp("¡ NOTA RENTEXTO.PEN AJENA: APARTADA COMO RENTEXTO.AJE ! Pulse una tecla"));
    auto despues = foto(dir_);
    EXPECT_EQ(despues["RENTEXTO.AJE"], nota);
    antes.erase("RENTEXTO.PEN");
    despues.erase("RENTEXTO.AJE");
    EXPECT_EQ(despues, antes);
    EXPECT_EQ(vivos(), antiguos_);

    // The same, with the live table set aside as the change's first step.
    fs::remove(dir_ / "RENTEXTO.AJE");
    fs::rename(dir_ / "RENTEXTO.DBF", dir_ / "RENTEXTO.DB1");
    { std::ofstream(dir_ / "RENTEXTO.PEN", std::ios::binary) << nota; }
    antes = foto(dir_);
    r = retomaTextos(paths_);
    EXPECT_EQ(r.que, Reanudacion::SinTerminar);
    EXPECT_EQ(mensajeNotaSinTerminar(r.nota, r.mensaje),
              cp("¡ RENTEXTO.PEN SIN TERMINAR: FICHEROS CAMBIADOS ! Pulse una tecla"));
    EXPECT_EQ(foto(dir_), antes);
}

TEST_F(Renovacion, UnreadableDeliveryLeavesTheTextsAlone) {
    { std::ofstream(dir_ / "RENTEXTO.RES", std::ios::trunc) << "no es una tabla"; }
    EXPECT_EQ(renuevaTextos(paths_), RenovacionTextos::Rechazada);
    EXPECT_EQ(vivos(), antiguos_);
    EXPECT_TRUE(has("RENTEXTO.NDX"));
    sinRestos();
}

TEST_F(Renovacion, WithoutLiveTextsTheDeliveryBecomesThem) {
    fs::remove(dir_ / "RENTEXTO.DBF");
    EXPECT_EQ(renuevaTextos(paths_), RenovacionTextos::Instalada);
    EXPECT_EQ(vivos(), leeTextos(qdxtest::textosEntregados()));
    EXPECT_FALSE(has("RENTEXTO.NDX"));  // the old index went with its table
    EXPECT_FALSE(has("RENTEXTO.RES"));
    EXPECT_TRUE(has("RENTEXTO.ORI"));
}

}  // namespace
