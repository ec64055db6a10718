// Year roll-over: last year's families and return data carried into this
// year's tables, from a last-year layout with one field more and one less
// than this year's; the cases of what is carried and how; the counter and
// the marker; and the failures that must leave both tables as they were.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "kit/areas.h"
#include "kit/context.h"
#include "kit/correlativo.h"
#include "kit/nota.h"
#include "kit/settings.h"
#include "listings/arrastre.h"
#include "listings/mantenimiento.h"
#include "platform/cp850.h"
#include "platform/dbf.h"
#include "platform/diario.h"
#include "platform/text.h"
#include "listings/sustitucion.h"
#include "platform/headless.h"
#include "support/ficheros.h"
#include "support/informe.h"
#include "support/kill_points.h"
#include "support/power_cut.h"
#include "support/molde.h"
#include "support/scenario.h"
#include "support/sesion.h"
#include "support/station.h"
#include "support/workdir.h"

namespace {

using namespace qdx;
namespace fs = std::filesystem;

// Last year's layout: this year's without TELEFONO and with a field of its
// own, ANTIGUO.
std::vector<DbfField> layoutAnterior(const std::string& tablaActual, const char* quita) {
    WorkAreas db;
    WorkArea& w = db.use(1, tablaActual);
    std::vector<DbfField> campos;
    for (const DbfField& f : w.table().fields())
        if (f.name != quita) campos.push_back(f);
    campos.push_back({"ANTIGUO", 'C', 5, 0, 0});
    return campos;
}

// A RENTA13 record of the fixture: what it holds and what must become of it.
struct Renta13 {
    int familia, declanum;
    const char* apartado;
    const char* clave;
    int valor;
    bool borrado;
    bool pasa;
};

// The RENTA13 cases, each with amounts VALOR1 to VALOR45 set to their own
// number (so a kept amount reads k and a zeroed one 0).
const std::vector<Renta13> kRenta13 = {
    {3, 1, "C ", "D ", 12000, false, true},  // deposit linked to movable capital
    {3, 1, "  ", "E ", 0, false, false},     // wealth item without a value
    {3, 0, "  ", "BA", 0, false, true},      // bank account
    {3, 1, "B ", "  ", 0, false, true},      // real estate
    {3, 0, "  ", "FA", 300, false, false},   // invoice line
    {3, 0, "  ", "FB", 0, false, false},     // invoice payment text
    {3, 1, "A ", "  ", 0, false, false},     // work income
    {240, 1, "  ", "D ", 500, true, false},  // deleted last year
    {240, 2, "  ", "I ", 800, false, true},  // wealth item of the spouse
};

struct Arrastre : ::testing::Test {
    qdxtest::WorkDir dir{"arrastre", true};
    Arrastre() {
        // Last year's tables in \RENTA13\ of a drive whose root is the
        // working folder.
        fs::create_directories("RENTA13");
        DbfTable::create("RENTA13/LISTA13.DBF", layoutAnterior("LISTA14", "TELEFONO"));
        DbfTable::create("RENTA13/RENTA13.DBF", layoutAnterior("RENTA14", "ELEMENTO"));
        WorkAreas db;
        WorkArea& l = db.use(1, "RENTA13/LISTA13.DBF", "LISTA13", OpenMode::Exclusive);
        for (const auto& [fam, d, nombre, borrado] :
             std::vector<std::tuple<int, int, const char*, bool>>{{3, 0, "PEREZ", false},
                                                                  {3, 1, "PEREZ", false},
                                                                  {3, 3, "PEREZ HIJO", true},
                                                                  {240, 0, "LOPEZ", false},
                                                                  {240, 1, "LOPEZ", false},
                                                                  {240, 2, "SANZ", false},
                                                                  {17, 0, "GOMEZ", false}}) {
            EXPECT_TRUE(l.appendBlank());
            l.replace({{"RENTANUM", fam},
                       {"DECLANUM", d},
                       {"DECLANOM", nombre},
                       {"MUNIC", "SORIA"},
                       {"ANTIGUO", "XX"},
                       {"ELEDECLAR", "C"},
                       {"RENIMPRES", "+ "},
                       {"PATIMPRES", "- "},
                       {"CARACTER", "R "},
                       {"REVISADO", "+"},
                       {"CUOTA", Num(1234)},
                       {"BASAHORRO", Num(99)},
                       {"DIAS", 181},
                       {"PERIODO", Date::fromYmd(2013, 6, 30)}});
            if (borrado) l.del();
        }
        WorkArea& r = db.use(2, "RENTA13/RENTA13.DBF", "RENTA13", OpenMode::Exclusive);
        for (const Renta13& e : kRenta13) {
            EXPECT_TRUE(r.appendBlank());
            r.replace({{"RENTANUM", e.familia},
                       {"DECLANUM", e.declanum},
                       {"APARTADO", e.apartado},
                       {"CLAVE", e.clave},
                       {"TEXTO", "TEXTO " + std::string(e.clave)},
                       {"VALOR", e.valor},
                       {"VALORANT", 7}});
            for (int k = 1; k <= 45; ++k) r.replace("VALOR" + std::to_string(k), Num(k));
            if (e.borrado) r.del();
        }
        db.closeAll();
        // This year's tables hold a family and an element of their own.
        WorkAreas hoy;
        abreTablas(hoy);
        qdxtest::escribeFamilia(hoy.area(kAreaLista), 500, qdxtest::parejaPrueba());
        WorkArea& r14 = hoy.area(kAreaRenta14);
        EXPECT_TRUE(r14.appendBlank());
        r14.replace({{"RENTANUM", 500}, {"DECLANUM", 1}, {"APARTADO", "A "}});
        r14.unlock();
    }

    // Runs ENTRAMAN's option 2 with the keys of a scenario.
    void corre(const std::string& escenario, const std::function<void(Qdx&)>& prepara = {}) {
        const ScenarioResult res =
            runScenario(Scenario::parse("form arrastre\n" + escenario, "arrastre.scn"), [&](Console& c) {
                Qdx q(c, initialSettings());
                q.mem.MMEMAVISO = "\x07";
                q.mem.MMEMCONFIR = "-";
                q.carpetaTrabajo(rutas());
                abreTablas(q.db);
                if (prepara) prepara(q);
                q.MOPCION = "2";
                ENTRAMAN(q);
            });
        EXPECT_TRUE(res.ok()) << res.report();
    }

    static DosPaths rutas() {
        DosPaths rutas = DosPaths::forWorkDir(fs::current_path());
        rutas.driveRoot = fs::current_path();
        rutas.anchors.reset();
        return rutas;
    }

    // The families of LISTA14 as a fresh run sees them: number/digit.
    static std::vector<std::string> familias() {
        WorkAreas db;
        abreTablas(db);
        WorkArea& l = db.area(kAreaLista);
        std::vector<std::string> v;
        for (l.goTop(); !l.eof(); l.skip())
            v.push_back(std::to_string(l.getN("RENTANUM").toLong()) + "/" + std::to_string(l.getN("DECLANUM").toLong()));
        return v;
    }
    static int elementos() {
        WorkAreas db;
        abreTablas(db);
        WorkArea& r = db.area(kAreaRenta14);
        int n = 0;
        for (r.goTop(); !r.eof(); r.skip()) ++n;
        return n;
    }
};

TEST_F(Arrastre, FamiliasYElementos) {
    std::ofstream("RENPUENT.NEG") << "X";
    corre(R"(expect 3 "                       5.2.- RECUPERAR CABECERAS DE 2013"
expect 17 17 "             \"LISTA13.DBF\" y \"RENTA13.DBF\"."
expect 23 4 "¿ DIRECTORIO ? [RENTA13 ]  [        ] Salir"
keys <Enter>
expect 17 17 "             \"\\RENTA13\\LISTA13.DBF\" y"
expect 23 4 "¿ CONTINUAR ? [ ]  [+] Sí / [-] Salir"
keys +
expect-end
)");
    EXPECT_EQ(familias(), (std::vector<std::string>{"3/0", "3/1", "17/0", "240/0", "240/1", "240/2"}));

    WorkAreas db;
    abreTablas(db);
    WorkArea& l = db.area(kAreaLista);
    for (l.goTop(); !l.eof(); l.skip()) {
        SCOPED_TRACE(l.getC("DECLANOM"));
        EXPECT_EQ(l.getC("ELEDECLAR"), "0");
        EXPECT_EQ(l.getC("RENIMPRES"), "  ");
        EXPECT_EQ(l.getC("PATIMPRES"), "0 ");
        EXPECT_EQ(l.getC("REVISADO"), " ");
        EXPECT_EQ(l.getC("CARACTER"), "  ");
        EXPECT_EQ(l.getN("CUOTA"), Num(0));
        EXPECT_EQ(l.getN("BASAHORRO"), Num(0));
        EXPECT_EQ(l.getN("DIAS"), Num(365));
        EXPECT_EQ(l.getD("PERIODO"), Date::fromYmd(2014, 12, 31));
        EXPECT_EQ(trimRight(l.getC("MUNIC")), "SORIA");   // cover data carried
        EXPECT_EQ(trimRight(l.getC("TELEFONO")), "");     // not in last year's layout
    }
    // The counter is the highest family carried.
    WorkArea& t = db.area(kAreaTexto);
    t.goTop();
    EXPECT_EQ(t.getC("TEXTO").substr(60, 3), "240");

    // RENTA14: only the carried records, in the state each case asks.
    WorkArea& r = db.area(kAreaRenta14);
    r.orden(0);
    std::vector<const Renta13*> pasan;
    for (const Renta13& e : kRenta13)
        if (e.pasa) pasan.push_back(&e);
    ASSERT_EQ(r.recCount(), pasan.size());
    std::size_t i = 0;
    for (r.goTop(); !r.eof(); r.skip(), ++i) {
        const Renta13& e = *pasan[i];
        SCOPED_TRACE(std::string("clave ") + e.clave + " apartado " + e.apartado);
        const bool inmueble = std::string(e.apartado) == "B ";
        EXPECT_EQ(r.getN("RENTANUM"), Num(e.familia));
        EXPECT_EQ(r.getC("CLAVE"), e.clave);
        EXPECT_EQ(r.getC("APARTADO"), inmueble ? "B " : "  ");
        EXPECT_EQ(r.getN("VALORANT"), Num(e.valor));
        EXPECT_EQ(r.getN("VALOR"), Num(0));
        EXPECT_EQ(r.getC("TEXTO"), padRight(std::string("TEXTO ") + e.clave, 70));
        EXPECT_EQ(r.getN("ELEMENTO"), Num(0));  // not in last year's layout
        for (int k = 1; k <= 45; ++k) {
            const bool guarda = k >= 31 || (inmueble && ((k >= 2 && k <= 7) || k == 20 || k == 21));
            EXPECT_EQ(r.getN(10 + k), Num(guarda ? k : 0)) << "VALOR" << k;
        }
    }
    // The 12,000 deposit is found by its family's keys.
    r.orden(3);
    EXPECT_TRUE(r.busquedaClave("  31D "));
    EXPECT_EQ(r.getN("VALORANT"), Num(12000));

    for (const char* aparte : {"LISTA14.NUE", "RENTA14.NUE", "LISTA14.NUX", "RENTA14.NUX", "IMPRE14.NUX",
                               "PATRI14.NUX", "LISTA14.DBF.ANT", "RENTA14.DBF.ANT"})
        EXPECT_FALSE(fs::exists(aparte)) << aparte;
    EXPECT_TRUE(fs::exists("RENPUENT.POS"));
    EXPECT_FALSE(fs::exists("RENPUENT.NEG"));
    Settings guardados = initialSettings();
    ASSERT_EQ(restoreSettings(guardados, kSettingsFileName), SettingsFile::Sound);
    EXPECT_EQ(guardados.MMEMDIRANT, "RENTA13");
}

// A blank folder does nothing; a folder without last year's tables says so.
TEST_F(Arrastre, CarpetaEnBlancoOSinFicheros) {
    corre("keys <Ctrl+Y><Enter>\nexpect-end\n");
    corre(R"(keys <Ctrl+Y>NOHAY<Enter>
expect 23 4 "¡ NO ESTAN LOS FICHEROS EN EL DIRECTORIO \\NOHAY!"
keys x
expect-end
)");
    EXPECT_EQ(familias(), (std::vector<std::string>{"500/0", "500/1", "500/2"}));
    EXPECT_EQ(elementos(), 1);
}

// RENTA14 open on another station, or a RENTA13 that cannot be read: both
// of this year's tables stay as they were, and nothing is left aside.
TEST_F(Arrastre, FallosDejanAmbasTablas) {
    const std::string cabecera = qdxtest::leeFichero("RENTA13/RENTA13.DBF").substr(0, 40);
    for (int caso = 0; caso < 3; ++caso) {
        SCOPED_TRACE(caso);
        std::unique_ptr<qdxtest::Station> otra;
        const char* mensaje = "¡ PROGRAMA ABIERTO EN OTRO PUESTO: NO PUEDE CONTINUAR ! Pulse una tecla";
        if (caso == 0) {
            otra = std::make_unique<qdxtest::Station>([](int in, int out) {
                WorkAreas db;
                db.use(kAreaRenta14, "RENTA14");
                qdxtest::Station::answer(out, '1');
                while (qdxtest::Station::next(in)) {
                }
            });
            ASSERT_EQ(otra->receive(), '1');
        } else if (caso == 1) {
            // A RENTA13 whose last bank account holds an amount too wide for
            // this year's field: it fails after LISTA14 was built aside.
            std::vector<DbfField> campos = layoutAnterior("RENTA14", "ELEMENTO");
            for (DbfField& f : campos)
                if (f.name == "VALOR1") f.length = 20;
            fs::remove("RENTA13/RENTA13.DBF");
            DbfTable::create("RENTA13/RENTA13.DBF", campos);
            WorkAreas db;
            WorkArea& r = db.use(1, "RENTA13/RENTA13.DBF", "RENTA13", OpenMode::Exclusive);
            for (int i = 0; i < 3; ++i) {
                ASSERT_TRUE(r.appendBlank());
                r.replace({{"RENTANUM", 3}, {"CLAVE", "BA"}});
            }
            r.replace("VALOR1", *Num::parse("123456789012345.00"));
            // The failure names the file and the reason.
            mensaje = "¡ RENTA14.NUE: UN VALOR NO CABE: NADA CAMBIADO ! Pulse una tecla";
        } else {
            // A RENTA13 header that declares records the file does not hold.
            std::string datos = cabecera;
            datos[4] = '\x7F';
            datos[5] = '\x7F';
            std::ofstream("RENTA13/RENTA13.DBF", std::ios::binary | std::ios::trunc) << datos;
            mensaje = "¡ RENTA13.DBF: TABLA DAÑADA: NADA CAMBIADO ! Pulse una tecla";
        }
        corre(std::string("keys <Enter>+\nexpect 23 4 \"") + mensaje + "\"\nkeys x\nexpect-end\n");
        if (otra) {
            EXPECT_EQ(otra->wait(), 0);
        }
        EXPECT_EQ(familias(), (std::vector<std::string>{"500/0", "500/1", "500/2"}));
        EXPECT_EQ(elementos(), 1);
        EXPECT_FALSE(fs::exists("LISTA14.NUE"));
        EXPECT_FALSE(fs::exists("RENTA14.NUE"));
    }
}

// The family counter as RENTEXTO holds it.
long contador() {
    WorkAreas db;
    WorkArea& t = db.use(kAreaTexto, "RENTEXTO");
    t.go(kRegistroCorrelativo);
    return correlativo(t.getC("TEXTO")).toLong();
}

// The names in the working folder of what a roll-over builds aside or
// keeps as a backup, and its note.
std::vector<std::string> restosDeArrastre() {
    std::vector<std::string> v;
    for (const auto& e : fs::directory_iterator("."))
        for (const char* ext : {".NUE", ".NUX", ".ANT", ".ANX", ".PEN"})
            if (e.path().filename().string().ends_with(ext)) v.push_back(e.path().filename().string());
    return v;
}

// The roll-over once, whole, in this process: what it leaves.
struct TrasArrastre {
    long antes = 0, nuevo = 0;
    std::vector<std::string> nuevas;
    int nuevosElementos = 0;
    std::string lista13, renta13;
    int terminadas = 0, deshechas = 0, trasInforme = 0;
};

void arrastraEntero() {
    HeadlessFrontend fe;
    Console c(fe);
    Qdx q(c, initialSettings());
    q.carpetaTrabajo(Arrastre::rutas());
    abreTablas(q.db);
    if (arrastra(q, "RENTA13") != ResultadoArrastre::Hecho) throw std::runtime_error("not done");
    // The clerk is told it is done; the station then goes on and leaves:
    // its tables closed, its log of changes emptied.
    qdxtest::trabajoInformado();
    q.db.closeAll();
    cierraDiarios();
}

TrasArrastre arrastreDeReferencia(const qdxtest::Molde& molde) {
    TrasArrastre t;
    t.antes = contador();
    t.lista13 = qdxtest::leeFichero("RENTA13/LISTA13.DBF");
    t.renta13 = qdxtest::leeFichero("RENTA13/RENTA13.DBF");
    arrastraEntero();
    t.nuevas = Arrastre::familias();
    t.nuevosElementos = Arrastre::elementos();
    t.nuevo = contador();
    EXPECT_NE(t.nuevas, (std::vector<std::string>{"500/0", "500/1", "500/2"}));
    EXPECT_NE(t.nuevo, t.antes);
    molde.restaura();
    return t;
}

// The next start after a roll-over cut short: the two tables and the
// counter are all of this year or all carried from last year, with index
// files that agree with them, nothing is left aside, last year's tables
// are as they were, and the start says what it did.  A cut after the
// roll-over was reported finished finds it finished, and nothing left for
// the start to finish: never the tables as before.
void compruebaArrastre(TrasArrastre& t) {
    const Reanudado r = retomaArrastre(Arrastre::rutas());
    t.terminadas += r.que == Reanudacion::Terminada;
    t.deshechas += r.que == Reanudacion::Deshecha;
    EXPECT_TRUE(r.que == Reanudacion::Nada || r.que == Reanudacion::Terminada || r.que == Reanudacion::Deshecha)
        << int(r.que) << " " << r.mensaje;
    EXPECT_EQ(restosDeArrastre(), std::vector<std::string>{});
    if (qdxtest::cortadoTrasInforme()) {
        ++t.trasInforme;
        EXPECT_EQ(r.que, Reanudacion::Nada) << "reported finished, yet the next start found it cut short: "
                                            << r.mensaje;
        EXPECT_EQ(Arrastre::familias(), t.nuevas) << "reported finished, yet the tables are as before";
        EXPECT_EQ(contador(), t.nuevo);
    }
    if (Arrastre::familias() == t.nuevas) {
        EXPECT_EQ(Arrastre::elementos(), t.nuevosElementos);
        EXPECT_EQ(contador(), t.nuevo);
    } else {
        EXPECT_EQ(Arrastre::familias(), (std::vector<std::string>{"500/0", "500/1", "500/2"}));
        EXPECT_EQ(Arrastre::elementos(), 1);
        EXPECT_EQ(contador(), t.antes);
        EXPECT_NE(r.que, Reanudacion::Terminada);
    }
    // The index files agree with their tables: every family is found.
    WorkAreas db;
    abreTablas(db);
    WorkArea& l = db.area(kAreaLista);
    for (const std::string& f : Arrastre::familias())
        EXPECT_TRUE(l.busquedaClave(Num(std::stol(f.substr(0, f.find('/')))))) << f;
    EXPECT_EQ(qdxtest::leeFichero("RENTA13/LISTA13.DBF"), t.lista13);
    EXPECT_EQ(qdxtest::leeFichero("RENTA13/RENTA13.DBF"), t.renta13);
}

// The roll-over killed at every write in turn, then the next start.
TEST_F(Arrastre, MatadoEnCadaEscrituraQuedaEnteroONada) {
    const qdxtest::Molde molde(dir.dir());
    TrasArrastre t = arrastreDeReferencia(molde);
    const long muertes = qdxtest::killAtEveryWrite([&] { molde.restaura(); }, [] { arrastraEntero(); },
                                                   [&](long k) {
                                                       SCOPED_TRACE("round " + std::to_string(k));
                                                       compruebaArrastre(t);
                                                   });
    EXPECT_GT(t.terminadas, 0);
    EXPECT_GT(t.deshechas, 0);
    EXPECT_GT(t.trasInforme, 1);
    std::printf("roll-over: %ld rounds, %ld kills, %d finished and %d undone at the next start, %d after it was "
                "reported finished\n",
                muertes + 1, muertes, t.terminadas, t.deshechas, t.trasInforme);
}

// The roll-over cut by a power cut right after each of its forcings to
// disk, then the next start.
TEST_F(Arrastre, CorteDeLuzTrasCadaForzadoQuedaEnteroONada) {
    const qdxtest::Molde molde(dir.dir());
    TrasArrastre t = arrastreDeReferencia(molde);
    const long forzados = qdxtest::powerCutAfterEveryForcing(dir.dir(), [&] { molde.restaura(); },
                                                             [] { arrastraEntero(); },
                                                             [&](long) { compruebaArrastre(t); });
    EXPECT_GT(t.terminadas, 0);
    EXPECT_GT(t.deshechas, 0);
    EXPECT_GT(t.trasInforme, 1);
    std::printf("roll-over: %ld power cuts, %d finished and %d undone at the next start, %d after it was reported "
                "finished\n",
                forzados + 1, t.terminadas, t.deshechas, t.trasInforme);
}

// A roll-over's note as a kill leaves it once the new tables are whole
// aside and the note says they may be put in place, and what was built
// aside: the live tables not yet touched.
struct NotaCapturada {
    std::string nota;
    std::map<std::string, std::string> aparte;  // LISTA14.NUE ... and their bytes
};

NotaCapturada notaColocando(const qdxtest::Molde& molde) {
    NotaCapturada c;
    for (long k = 1; k < 5000; ++k) {
        molde.restaura();
        std::fflush(nullptr);
        const pid_t pid = ::fork();
        if (pid == 0) {
            killAtWrite(k);
            try {
                arrastraEntero();
            } catch (...) {
                ::_exit(3);
            }
            ::_exit(0);
        }
        int st = 0;
        ::waitpid(pid, &st, 0);
        if (!WIFSIGNALED(st)) break;
        const LecturaNota l = leeNota(fs::current_path(), "ARRASTRE.PEN", "ARRASTRE");
        if (l.estado != EstadoNota::Bien || l.nota.fase != 1 || !fs::exists("LISTA14.NUE") ||
            !fs::exists("RENTA14.NUE") || fs::exists("LISTA14.ANT"))
            continue;
        c.nota = qdxtest::leeFichero("ARRASTRE.PEN");
        for (const auto& e : fs::directory_iterator("."))
            if (e.path().extension() == ".NUE" || e.path().extension() == ".NUX")
                c.aparte[e.path().filename().string()] = qdxtest::leeFichero(e.path());
        break;
    }
    molde.restaura();
    return c;
}

// A roll-over's note copied or restored over files it was not written
// for acts on none of them: not over the tables as they were (it would set
// the family counter), not alone over tables that have moved on since (it
// would set the counter back), not with what it built aside over tables
// that have moved on (it would put last year's families in place of this
// year's work).  It is set aside by name (ARRASTRE.AJE, its bytes as they
// were), nothing is removed, the counter and the tables are as the office
// left them, and the start goes on.
TEST_F(Arrastre, NotaCopiadaNoActuaSobreFicherosQueNoSonLosSuyos) {
    const qdxtest::Molde molde(dir.dir());
    const NotaCapturada capturada = notaColocando(molde);
    ASSERT_FALSE(capturada.nota.empty());
    ASSERT_FALSE(capturada.aparte.empty());
    const struct {
        const char* nombre;
        bool sigueLaOficina;  // the office added family 600 after the note was written
        bool conLoApartado;   // what the note's roll-over built aside is there too
    } casos[] = {
        {"the note alone, over the tables as they were", false, false},
        {"the note alone, over tables that moved on", true, false},
        {"the note and what it built aside, over tables that moved on", true, true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        molde.restaura();
        if (c.sigueLaOficina) {
            WorkAreas db;
            abreTablas(db);
            qdxtest::escribeFamilia(db.area(kAreaLista), 600, {{1, "NUEVA FAMILIA"}});
            ASSERT_TRUE(escribeCorrelativo(db, 600));
            db.closeAll();
            cierraDiarios();
        }
        const std::vector<std::string> familiasAntes = familias();
        const long contadorAntes = contador();
        std::ofstream("ARRASTRE.PEN", std::ios::binary) << capturada.nota;
        if (c.conLoApartado)
            for (const auto& [nombre, bytes] : capturada.aparte) std::ofstream(nombre, std::ios::binary) << bytes;

        const Reanudado r = retomaArrastre(rutas());
        EXPECT_EQ(r.que, Reanudacion::Apartada) << r.mensaje;
        EXPECT_EQ(r.mensaje, cp("¡ NOTA ARRASTRE.PEN AJENA: APARTADA COMO ARRASTRE.AJE ! Pulse una tecla"));
        EXPECT_FALSE(fs::exists("ARRASTRE.PEN"));
        EXPECT_EQ(qdxtest::leeFichero("ARRASTRE.AJE"), capturada.nota);
        EXPECT_EQ(familias(), familiasAntes);
        EXPECT_EQ(contador(), contadorAntes);
        for (const auto& [nombre, bytes] : capturada.aparte)
            EXPECT_EQ(fs::exists(nombre), c.conLoApartado) << nombre;
    }
}

// A roll-over cut off once its note says the new tables may be put in
// place, with a family counter that cannot be written then: the start
// tells the counter's own reason (its table damaged here, not another
// station's lock), and once RENTEXTO is sound again it finishes, the
// counter written.
TEST_F(Arrastre, ContadorQueNoSeEscribeDiceSuMotivo) {
    const qdxtest::Molde molde(dir.dir());
    const NotaCapturada capturada = notaColocando(molde);
    ASSERT_FALSE(capturada.nota.empty());
    const std::optional<NotaDeSustitucion> s = leeSustitucion(descodificaNota(capturada.nota, kTipoArrastre).nota);
    ASSERT_TRUE(s && s->valor);
    const std::string rentexto = qdxtest::leeFichero("RENTEXTO.DBF");
    std::ofstream("ARRASTRE.PEN", std::ios::binary) << capturada.nota;
    for (const auto& [nombre, bytes] : capturada.aparte) std::ofstream(nombre, std::ios::binary) << bytes;
    std::ofstream("RENTEXTO.DBF", std::ios::binary | std::ios::trunc) << "no es una tabla";
    const Reanudado r = retomaArrastre(rutas());
    EXPECT_EQ(r.que, Reanudacion::SinTerminar);
    EXPECT_EQ(mensajeNotaSinTerminar(r.nota, r.mensaje),
              cp("¡ ARRASTRE.PEN SIN TERMINAR: RENTEXTO.DBF: TABLA DAÑADA ! Pulse una tecla"));
    EXPECT_TRUE(fs::exists("ARRASTRE.PEN"));
    std::ofstream("RENTEXTO.DBF", std::ios::binary | std::ios::trunc) << rentexto;
    EXPECT_EQ(retomaArrastre(rutas()).que, Reanudacion::Terminada);
    EXPECT_EQ(contador(), *s->valor);
    EXPECT_FALSE(fs::exists("ARRASTRE.PEN"));
}

// Last year's tables are read, never written: a RENTA13 whose header
// counts fewer records than the file holds (which an open for writing
// repairs) is carried as its header says and left byte for byte.
TEST_F(Arrastre, TablasDelAnoAnteriorSoloSeLeen) {
    std::string datos = qdxtest::leeFichero("RENTA13/RENTA13.DBF");
    datos[4] = static_cast<char>(datos[4] - 1);
    std::ofstream("RENTA13/RENTA13.DBF", std::ios::binary | std::ios::trunc) << datos;
    corre("keys <Enter>+\nexpect-end\n");
    EXPECT_EQ(qdxtest::leeFichero("RENTA13/RENTA13.DBF"), datos);
    EXPECT_NE(familias(), (std::vector<std::string>{"500/0", "500/1", "500/2"}));
}

// An invoice numbering that an earlier version left pending (its note, or
// its plan in the settings) names invoice lines that the roll-over takes
// away: the roll-over says so before it begins, and changes nothing.
// Before, it went on, and every start after it ended on "¡ NOTA
// FACTURAS.PEN SIN TERMINAR: REGISTRO … CAMBIADO !".
TEST_F(Arrastre, NumeracionPendienteSeDiceAntesDeEmpezar) {
    for (const bool enAjustes : {false, true}) {
        SCOPED_TRACE(enAjustes ? "plan in the settings" : "note");
        if (enAjustes) {
            fs::remove("FACTURAS.PEN");
            Settings s = initialSettings();
            restoreSettings(s, kSettingsFileName);
            ASSERT_TRUE(s.set("MMEMFACPEN", std::string("  2110-03-15  11")));
            ASSERT_TRUE(saveSettings(s, kSettingsFileName));
        } else {
            std::ofstream("FACTURAS.PEN") << "QDX NOTA";
        }
        corre("expect 23 4 \"¡ NUMERACION PENDIENTE: TERMINELA CON LA OPCION 6.2 ! Pulse una tecla\"\n"
              "keys x\nexpect-end\n");
        EXPECT_EQ(familias(), (std::vector<std::string>{"500/0", "500/1", "500/2"}));
        EXPECT_EQ(elementos(), 1);
    }
    EXPECT_FALSE(fs::exists("LISTA14.NUE"));
}

// Settings that cannot be saved (the folder of last year's tables goes
// into them first) stop the roll-over before anything changes, and say so.
TEST_F(Arrastre, AjustesQueNoSeGrabanNoCambianNada) {
    corre("keys <Enter>+\nexpect 23 4 \"¡ NO SE PUEDE GRABAR LA CONFIGURACION ! Pulse una tecla\"\nkeys x\nexpect-end\n",
          [](Qdx& q) { q.guardarMemoria = [](Qdx&) { return false; }; });
    EXPECT_EQ(familias(), (std::vector<std::string>{"500/0", "500/1", "500/2"}));
    EXPECT_EQ(elementos(), 1);
}

}  // namespace
