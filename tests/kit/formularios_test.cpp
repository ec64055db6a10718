// Form files of a run put in place together: nothing under a final name
// before the group is placed, everything after, each line handed over once
// its file is there, and no temporaries left however the group ends.  The
// run of one model's files, for both models and both kinds of list: the
// previous run's files erased, a refused file that leaves the run going, a
// run that stops, a fault of the caller's that is not taken for a form's.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "kit/formularios.h"
#include "platform/dbf.h"
#include "platform/dospath.h"
#include "platform/fileio.h"
#include "platform/systemtext.h"
#include "platform/text.h"
#include "platform/workarea.h"
#include "support/molde.h"
#include "support/power_cut.h"
#include "support/workdir.h"

namespace {

using namespace qdx;
namespace fs = std::filesystem;

std::string contenido(const fs::path& p) {
    std::string b;
    return readWholeFile(p, b) ? b : std::string("<none>");
}

// Files in the folder other than the ones named.
std::vector<std::string> otros(const fs::path& dir, const std::vector<std::string>& conocidos) {
    std::vector<std::string> r;
    for (const auto& e : fs::directory_iterator(dir)) {
        const std::string n = e.path().filename().string();
        if (std::find(conocidos.begin(), conocidos.end(), n) == conocidos.end()) r.push_back(n);
    }
    return r;
}

struct Pendientes : ::testing::Test {
    qdxtest::WorkDir wd{"qdx_pendientes"};
    fs::path carpeta = wd.dir() / "F";
    DosPaths rutas = DosPaths::forWorkDir(wd.dir());
    Pendientes() { fs::create_directories(carpeta); }
};

TEST_F(Pendientes, NamesAppearOnlyWhenTheGroupIsPlacedInTheOrderQueued) {
    const std::vector<std::string> nombres = {"100001_1.REN", "100002_1.REN", "100003_1.REN"};
    std::ofstream(carpeta / nombres[1]) << "ANTERIOR";
    FormulariosPendientes p;
    std::string error;
    for (std::size_t i = 0; i < nombres.size(); ++i)
        ASSERT_TRUE(p.anade(rutas, "F\\" + nombres[i], "DATOS" + std::to_string(i), "linea" + std::to_string(i), error))
            << error;
    EXPECT_EQ(p.pendientes(), 3u);
    // Queued: the old file is untouched and the new names are not there yet.
    EXPECT_FALSE(fs::exists(carpeta / nombres[0]));
    EXPECT_EQ(contenido(carpeta / nombres[1]), "ANTERIOR");
    EXPECT_FALSE(fs::exists(carpeta / nombres[2]));

    std::vector<std::string> lineas;
    std::string fallido;
    ASSERT_TRUE(p.coloca([&](const std::string& l) { lineas.push_back(l); }, fallido, error)) << error;
    EXPECT_EQ(lineas, (std::vector<std::string>{"linea0", "linea1", "linea2"}));
    for (std::size_t i = 0; i < nombres.size(); ++i) EXPECT_EQ(contenido(carpeta / nombres[i]), "DATOS" + std::to_string(i));
    EXPECT_TRUE(otros(carpeta, nombres).empty());
    EXPECT_EQ(p.pendientes(), 0u);
}

TEST_F(Pendientes, AGroupDroppedLeavesTheOldFilesAndNoTemporaries) {
    std::ofstream(carpeta / "714001_1.PAT") << "ANTERIOR";
    {
        FormulariosPendientes p;
        std::string error;
        ASSERT_TRUE(p.anade(rutas, "F\\714001_1.PAT", "NUEVO", "", error));
        ASSERT_TRUE(p.anade(rutas, "F\\714002_1.PAT", "NUEVO", "", error));
    }
    EXPECT_EQ(contenido(carpeta / "714001_1.PAT"), "ANTERIOR");
    EXPECT_TRUE(otros(carpeta, {"714001_1.PAT"}).empty());
}

// A file that cannot take its name (a folder stands there) stops the
// placing: those before it are in place and listed, it and the rest are
// gone, and the failure names it.
TEST_F(Pendientes, AFileThatCannotBePlacedStopsTheGroupAndIsNamed) {
    fs::create_directories(carpeta / "100002_1.REN" / "dentro");
    FormulariosPendientes p;
    std::string error;
    for (int i = 1; i <= 3; ++i)
        ASSERT_TRUE(p.anade(rutas, "F\\10000" + std::to_string(i) + "_1.REN", "D", std::to_string(i), error));
    std::vector<std::string> lineas;
    std::string fallido;
    EXPECT_FALSE(p.coloca([&](const std::string& l) { lineas.push_back(l); }, fallido, error));
    EXPECT_EQ(fallido, "F\\100002_1.REN");
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(lineas, std::vector<std::string>{"1"});
    EXPECT_EQ(contenido(carpeta / "100001_1.REN"), "D");
    EXPECT_FALSE(fs::exists(carpeta / "100003_1.REN"));
    EXPECT_TRUE(otros(carpeta, {"100001_1.REN", "100002_1.REN"}).empty());
    EXPECT_EQ(p.pendientes(), 0u);
}

TEST_F(Pendientes, AFileThatCannotBeWrittenIsNotQueued) {
    FormulariosPendientes p;
    std::string error;
    EXPECT_FALSE(p.anade(rutas, "NOHAY\\100001_1.REN", "D", "", error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(p.pendientes(), 0u);
}

// A file whose data cannot be forced to disk is not put in place: those
// queued before it are, and listed; it and the rest keep their old files
// (or none) and leave no temporary; the failure names it.
TEST_F(Pendientes, AFileWhoseDataCannotBeForcedIsNotPutInPlaceAndIsNamed) {
    std::ofstream(carpeta / "100002_1.REN") << "ANTERIOR";
    FormulariosPendientes p;
    std::string error;
    failForcingInGroup(2);
    for (int i = 1; i <= 3; ++i)
        ASSERT_TRUE(p.anade(rutas, "F\\10000" + std::to_string(i) + "_1.REN", "NUEVO", std::to_string(i), error));
    failForcingInGroup(0);
    std::vector<std::string> lineas;
    std::string fallido;
    EXPECT_FALSE(p.coloca([&](const std::string& l) { lineas.push_back(l); }, fallido, error));
    EXPECT_EQ(fallido, "F\\100002_1.REN");
    EXPECT_EQ(error, systemError(EIO));
    EXPECT_EQ(lineas, std::vector<std::string>{"1"});
    EXPECT_EQ(contenido(carpeta / "100001_1.REN"), "NUEVO");
    EXPECT_EQ(contenido(carpeta / "100002_1.REN"), "ANTERIOR");
    EXPECT_FALSE(fs::exists(carpeta / "100003_1.REN"));
    EXPECT_TRUE(otros(carpeta, {"100001_1.REN", "100002_1.REN"}).empty());
    EXPECT_EQ(p.pendientes(), 0u);
}

// Each file goes where DosPaths::resolve finds its DOS path at the moment
// it is queued, though the queue looks its folder up once and reads its
// names once: over a name already there in other letters (the name as
// written first, else the first of its spellings), in capitals when new,
// never through a link that leads off the drive, and not to a spelling
// that went after the names were read.
TEST_F(Pendientes, EachFileGoesWhereItsDosPathLeads) {
    for (const char* n : {"100001_1.ren", "100004_1.Ren", "100004_1.REN", "100005_1.rEN", "100005_1.ReN",
                          "100006_1.ren"})
        std::ofstream(carpeta / n) << "ANTERIOR";
    fs::create_symlink("/qdx_no_hay/fuera", carpeta / "100003_1.REN");
    const struct {
        const char* dos;
        const char* real;  // the name it takes in F, "" when refused
        std::function<void()> antes;
    } casos[] = {
        {"F\\100001_1.REN", "100001_1.ren", {}},
        {"f\\100002_1.ren", "100002_1.REN", {}},
        {"F\\100003_1.REN", "", {}},
        {"F\\100004_1.REN", "100004_1.REN", {}},
        {"F\\100005_1.REN", "100005_1.ReN", {}},
        {"F\\100006_1.REN", "100006_1.REN", [this] { fs::remove(carpeta / "100006_1.ren"); }},
    };
    std::optional<FormulariosPendientes> p;
    p.emplace();
    std::vector<std::string> esperados;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.dos);
        if (c.antes) c.antes();
        const auto donde = rutas.resolve(c.dos);
        std::string error;
        const bool puesto = p->anade(rutas, c.dos, std::string("NUEVO ") + c.dos, "", error);
        EXPECT_EQ(puesto, *c.real != 0) << error;
        if (!puesto) {
            EXPECT_FALSE(donde);
            continue;
        }
        ASSERT_TRUE(donde);
        EXPECT_EQ(*donde, carpeta / c.real);
        esperados.push_back(c.real);
    }
    std::string fallido, error;
    ASSERT_TRUE(p->coloca({}, fallido, error)) << fallido << ": " << error;
    p.reset();
    for (const auto& c : casos) {
        if (!*c.real) continue;
        EXPECT_EQ(contenido(carpeta / c.real), std::string("NUEVO ") + c.dos);
    }
    // Nothing new beside them; what they did not name is as it was.
    EXPECT_TRUE(otros(carpeta, {"100001_1.ren", "100002_1.REN", "100003_1.REN", "100004_1.Ren", "100004_1.REN",
                                "100005_1.rEN", "100005_1.ReN", "100006_1.REN"})
                    .empty());
    EXPECT_EQ(contenido(carpeta / "100004_1.Ren"), "ANTERIOR");
    EXPECT_EQ(contenido(carpeta / "100005_1.rEN"), "ANTERIOR");
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(carpeta / "100003_1.REN")));
}

// A run that replaces the files of the run before, over more than one full
// group: the former files its names take the place of are written anew as
// its later files, and a power cut after any forcing finds under every name
// its former file or its new one, whole, never another file's bytes.
TEST_F(Pendientes, FormerFilesWrittenAnewLeaveEachNameOldOrNewWhole) {
    const int n = int(FormulariosPendientes::kMaximo) + 3;
    auto nombre = [](int i) { return nombreFormulario("100", i, 1, "REN"); };
    auto viejo = [](int i) { return "VIEJO " + std::to_string(i); };
    auto nuevo = [](int i) { return "NUEVO " + std::to_string(i) + std::string(std::size_t(i % 7) * 100, 'n'); };
    for (int i = 1; i <= n; ++i) std::ofstream(carpeta / nombre(i)) << viejo(i);
    std::set<std::uint64_t> inodos;
    for (const auto& [nombreViejo, inodo] : qdxtest::power_cut::namesOf(carpeta)) inodos.insert(inodo);
    const qdxtest::Molde molde(carpeta);
    auto corre = [&] {
        FormulariosPendientes p;
        std::string error, fallido;
        for (int i = 1; i <= n; ++i) {
            if (!p.anade(rutas, "F\\" + nombre(i), nuevo(i), "", error)) throw std::runtime_error(error);
            if ((p.lleno() || i == n) && !p.coloca({}, fallido, error)) throw std::runtime_error(fallido + error);
        }
    };
    corre();
    // The last files took former files' places: no new file was made.
    const auto nombres = qdxtest::power_cut::namesOf(carpeta);
    EXPECT_TRUE(inodos.contains(nombres.at(nombre(n)))) << "the last file was not written into a former one";
    for (int i = 1; i <= n; ++i) EXPECT_EQ(contenido(carpeta / nombre(i)), nuevo(i)) << i;
    int nuevos = 0;
    qdxtest::powerCutAfterEveryForcing(carpeta, [&] { molde.restaura(); }, corre, [&](long) {
        for (int i = 1; i <= n; ++i) {
            const std::string c = contenido(carpeta / nombre(i));
            EXPECT_TRUE(c == viejo(i) || c == nuevo(i)) << nombre(i) << " holds \"" << c.substr(0, 20) << "\"";
        }
        nuevos += contenido(carpeta / nombre(n)) == nuevo(n);
    });
    EXPECT_GT(nuevos, 0);
}

// ---- The run of one model's files --------------------------------------

// The kinds of run: each model's Internet list, and the bridge list.
struct Tipo {
    const char* nombre;
    TipoCorrida tipo;
};
void PrintTo(const Tipo& t, std::ostream* os) { *os << t.nombre; }
const Tipo kTipos[] = {
    {"renta", {"100", "REN", "INTERREN", 11, "\\AEAT\\100\\", "", ""}},
    {"patrimonio", {"714", "PAT", "INTERPAT", 11, "\\AEAT\\714\\", "", ""}},
    {"puente", {"100", "REN", "PAPELREN", 10, "", "PAPELREN.BAN", "PAPELREN.BAT"}},
};

struct Corrida : ::testing::TestWithParam<Tipo> {
    qdxtest::WorkDir wd{"qdx_corrida"};
    DosPaths rutas{wd.dir(), wd.dir() / "UNIDAD"};
    WorkAreas db;
    const TipoCorrida& t = GetParam().tipo;

    Corrida() {
        for (const char* m : {"100", "714"}) fs::create_directories(wd.dir() / "UNIDAD" / "AEAT" / m);
    }
    // The real folder of the run's files.
    fs::path carpeta() const {
        return t.carpeta.empty() ? wd.dir() : wd.dir() / "UNIDAD" / "AEAT" / t.modelo;
    }
    std::string nombre(int familia) const { return nombreFormulario(t.modelo, familia, 1, t.extension); }
    std::string disco(int familia) const { return t.carpeta + nombre(familia); }
    // What the list records for a file: its path, or a batch line.
    std::string linea(int familia) const {
        return t.puente() ? "if exist " + nombre(familia) + " call hextravo" : disco(familia);
    }
    bool escribe(CorridaFormularios& c, int familia, const ContenidoFormulario& contenido, std::string& error) {
        return c.escribe(db, rutas, t, disco(familia), linea(familia), contenido, error);
    }
    static bool bien(std::string& bytes, std::string&) {
        bytes = "DATOS";
        return true;
    }
    std::vector<std::string> listados() {
        WorkAreas otra;
        WorkArea& a = otra.use(1, t.tabla, "", OpenMode::Exclusive);
        std::vector<std::string> v;
        for (a.goTop(); !a.eof(); a.skip()) v.push_back(trimRight(a.getC("TEXTO")));
        return v;
    }
};

// The previous run's files erased at the first file (a bridge run always,
// an Internet run when asked), refused files left out while the run goes
// on, the list held to the end and, for a bridge, its batch exported.
TEST_P(Corrida, BorraLaAnteriorSigueTrasUnRechazoYRetieneLaLista) {
    std::ofstream(carpeta() / nombre(9)) << "VIEJO";
    {
        WorkArea& a = db.use(1, t.tabla);
        ASSERT_TRUE(a.appendFilled({{"TEXTO", linea(9)}}));
        db.closeAll();
    }
    CorridaFormularios c;
    c.MCANTIDAD = 3;
    c.M_COPIA = "+";
    std::string error;
    ASSERT_TRUE(escribe(c, 1, bien, error)) << error;
    EXPECT_FALSE(fs::exists(carpeta() / nombre(9)));
    ++c.MCANTIDEC;
    auto rechaza = [](std::string&, std::string& rechazo) {
        rechazo = "NO CABE";
        return false;
    };
    EXPECT_FALSE(escribe(c, 2, rechaza, error));
    EXPECT_EQ(error, "NO CABE");
    EXPECT_FALSE(c.detenida);
    ++c.MCANTIDEC;
    ASSERT_TRUE(escribe(c, 3, bien, error)) << error;
    EXPECT_EQ(contenido(carpeta() / nombre(1)), "DATOS");
    EXPECT_FALSE(fs::exists(carpeta() / nombre(2)));
    EXPECT_EQ(contenido(carpeta() / nombre(3)), "DATOS");
    EXPECT_EQ(c.escritos, 2);
    // Held after the last file: another station is told it is busy.
    EXPECT_THROW(listados(), DbfError);
    EXPECT_EQ(fs::exists(wd.dir() / "PAPELREN.BAT"), t.puente());
    EXPECT_EQ(fs::exists(wd.dir() / "PAPELREN.BAN"), t.puente());
    c.lista.reset();
    EXPECT_EQ(listados(), (std::vector<std::string>{linea(1), linea(3)}));
}

// A group that cannot be put in place stops the run: the later files are
// refused at once, with no message of their own, and nothing is listed for
// them.
TEST_P(Corrida, UnGrupoQueNoSeColocaDetieneLaCorrida) {
    fs::create_directories(carpeta() / nombre(2) / "dentro");
    CorridaFormularios c;
    c.MCANTIDAD = 3;
    std::string error;
    ASSERT_TRUE(escribe(c, 1, bien, error)) << error;
    ++c.MCANTIDEC;
    // Queued until the last file; the group is placed there.
    c.MCANTIDAD = 2;
    EXPECT_FALSE(escribe(c, 2, bien, error));
    EXPECT_NE(error.find(nombre(2)), std::string::npos) << error;
    EXPECT_TRUE(c.detenida);
    ++c.MCANTIDEC;
    bool llamado = false;
    EXPECT_FALSE(escribe(c, 3, [&](std::string& b, std::string& r) { llamado = true; return bien(b, r); }, error));
    EXPECT_TRUE(error.empty()) << error;
    EXPECT_FALSE(llamado);
    EXPECT_FALSE(fs::exists(carpeta() / nombre(3)));
    c.lista.reset();
    EXPECT_EQ(listados(), std::vector<std::string>{linea(1)});
}

// A list held by another station stops the run before anything is erased.
TEST_P(Corrida, UnaListaOcupadaDetieneLaCorridaSinBorrar) {
    std::ofstream(carpeta() / nombre(9)) << "VIEJO";
    WorkAreas otra;
    otra.use(1, t.tabla, "", OpenMode::Exclusive);
    CorridaFormularios c;
    c.MCANTIDAD = 1;
    c.M_COPIA = "+";
    std::string error;
    EXPECT_FALSE(escribe(c, 1, bien, error));
    EXPECT_NE(error.find("(EN USO)"), std::string::npos) << error;
    EXPECT_TRUE(c.detenida);
    EXPECT_EQ(contenido(carpeta() / nombre(9)), "VIEJO");
    EXPECT_FALSE(fs::exists(carpeta() / nombre(1)));
}

// A fault of the caller's own (an index out of range) is not a form's
// fault: it goes up as it is, and the run writes nothing for it.
TEST_P(Corrida, UnErrorDeProgramaNoSeTomaPorUnFormulario) {
    CorridaFormularios c;
    c.MCANTIDAD = 1;
    std::string error;
    auto falla = [](std::string&, std::string&) -> bool { return std::string("x").at(5) == 'y'; };
    EXPECT_THROW(escribe(c, 1, falla, error), std::out_of_range);
    EXPECT_FALSE(fs::exists(carpeta() / nombre(1)));
    EXPECT_EQ(c.pendientes.pendientes(), 0u);
}

// A list whose forcing fails as it goes (a run left by an error, the disk
// gone): the failure stays inside, so that the run's own error reaches
// the program's end, which releases the family and saves the settings,
// instead of ending the program on the spot.
TEST_P(Corrida, UnaListaQueNoSePuedeVolcarAlCerrarNoTerminaElPrograma) {
    EXPECT_EXIT(
        {
            try {
                ListaFicheros lista(db, t.tabla, 10);
                lista.anade(linea(1));
                ::close(lista.area().table().descriptor());
                throw std::runtime_error("fallo de la corrida");
            } catch (const std::runtime_error&) {
                std::exit(7);
            }
        },
        ::testing::ExitedWithCode(7), "");
}

INSTANTIATE_TEST_SUITE_P(Tipos, Corrida, ::testing::ValuesIn(kTipos),
                         [](const ::testing::TestParamInfo<Tipo>& i) { return std::string(i.param.nombre); });

// The bridge run copies its emptied list as PAPELREN.BAN; a copy that
// cannot be made stops the run before any file.
TEST(CorridaPuente, UnaCopiaQueNoSeHaceDetieneLaCorrida) {
    qdxtest::WorkDir wd{"qdx_corrida_ban"};
    DosPaths rutas{wd.dir(), wd.dir() / "UNIDAD"};
    fs::create_directories(wd.dir() / "PAPELREN.BAN" / "dentro");
    WorkAreas db;
    const TipoCorrida& t = kTipos[2].tipo;
    CorridaFormularios c;
    c.MCANTIDAD = 1;
    std::string error;
    EXPECT_FALSE(c.escribe(db, rutas, t, "100001_1.REN", "if exist 100001_1.REN",
                           [](std::string& b, std::string&) { b = "D"; return true; }, error));
    EXPECT_NE(error.find("PAPELREN.BAN"), std::string::npos) << error;
    EXPECT_TRUE(c.detenida);
    EXPECT_FALSE(fs::exists(wd.dir() / "100001_1.REN"));
}

}  // namespace
