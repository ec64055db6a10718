// File maintenance: the whole-table locks against another station's record
// lock; index rebuilding over missing and damaged index files, refused
// while another station has a table open; deleting a family, refused while
// a live station has it chosen and done once that station is gone, found
// whole or gone (never in part, and gone once reported finished) after a
// kill or a power cut at any point, and a deletion note of the earlier
// program still finished; the link tables refreshed from their exports,
// and a refresh that a killed station left settled first.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "families/renta.h"
#include "kit/areas.h"
#include "listings/borrado.h"
#include "kit/context.h"
#include "kit/correlativo.h"
#include "kit/familia.h"
#include "kit/settings.h"
#include "listings/sustitucion.h"
#include "listings/mantenimiento.h"
#include "platform/cp850.h"
#include "platform/dbf.h"
#include "platform/text.h"
#include "platform/headless.h"
#include "support/ficheros.h"
#include "support/kill_points.h"
#include "support/power_cut.h"
#include "support/molde.h"
#include "support/oficina.h"
#include "support/scenario.h"
#include "support/sesion.h"
#include "support/station.h"
#include "support/workdir.h"

namespace {

using namespace qdx;
namespace fs = std::filesystem;

// A RENTA14 record: family, declarant, section, wealth class, value.
struct Elemento {
    int familia, declanum;
    const char* apartado;
    const char* clave;
    int valor;
};

void escribeElementos(WorkArea& r, const std::vector<Elemento>& elementos) {
    for (const Elemento& e : elementos) {
        ASSERT_TRUE(r.appendBlank());
        r.replace({{"RENTANUM", e.familia},
                   {"DECLANUM", e.declanum},
                   {"APARTADO", e.apartado},
                   {"CLAVE", e.clave},
                   {"VALOR", e.valor}});
        r.unlock();
    }
}

// Families 5 (a couple) and 12 (a couple and a child with a return), each
// with income elements, wealth items, a bank account and invoice lines; the
// family counter at 12.
struct Mantenimiento : ::testing::Test {
    qdxtest::WorkDir dir{"mantenimiento", true};
    Mantenimiento() {
        WorkAreas db;
        abreTablas(db);
        qdxtest::escribeFamilia(db.area(kAreaLista), 5, qdxtest::parejaPrueba());
        qdxtest::escribeFamilia(db.area(kAreaLista), 12,
                                {{1, "RUIZ SOTO LUIS"}, {2, "GIL MORA EVA"}, {3, "RUIZ GIL ANA"}});
        escribeElementos(db.area(kAreaRenta14), {{5, 1, "A ", "  ", 0},
                                                 {12, 1, "A ", "  ", 0},
                                                 {12, 1, "B ", "A ", 90000},
                                                 {12, 2, "  ", "D ", 12000},
                                                 {12, 0, "  ", "BA", 0},
                                                 {12, 0, "  ", "FA", 300},
                                                 {5, 0, "  ", "BA", 0}});
        WorkArea& t = db.area(kAreaTexto);
        t.go(kRegistroCorrelativo);
        EXPECT_TRUE(t.bloqueoRegistro());
        t.replace("TEXTO", conCorrelativo(t.getC("TEXTO"), 12));
        t.unlock();
    }

    // Runs ENTRAMAN for `opcion` with the keys of a scenario and its
    // expectations; `despues` runs in the same context once it returns.
    void corre(const std::string& opcion, const std::string& escenario,
               const std::function<void(Qdx&)>& despues = {}) {
        const ScenarioResult res =
            runScenario(Scenario::parse("form mantenimiento\n" + escenario, "mantenimiento.scn"), [&](Console& c) {
                Qdx q(c, initialSettings());
                q.mem.MMEMAVISO = "\x07";
                q.mem.MMEMCONFIR = "-";
                abreTablas(q.db);
                q.MOPCION = opcion;
                ENTRAMAN(q);
                if (despues) despues(q);
            });
        EXPECT_TRUE(res.ok()) << res.report();
    }

    // The records of a family a fresh run sees: in LISTA14 and in RENTA14.
    static std::pair<int, int> registrosFamilia(int numero) {
        WorkAreas db;
        abreTablas(db);
        return registrosEn(db, numero);
    }
    // The same, as the tables open in `db` see them now.
    static std::pair<int, int> registrosEn(WorkAreas& db, int numero) {
        int lista = 0;
        WorkArea& l = db.area(kAreaLista);
        for (l.busquedaClave(Num(numero)); !l.eof() && l.getN("RENTANUM") == Num(numero); l.skip()) ++lista;
        GrupoRegistros g;
        WorkArea& r = db.area(kAreaRenta14);
        r.orden(1);
        const int renta = int(r.grupoClave(padLeft(std::to_string(numero), 3), g));
        return {lista, renta};
    }
    static std::string caracter(int numero) {
        WorkAreas db;
        abreTablas(db);
        WorkArea& l = db.area(kAreaLista);
        EXPECT_TRUE(l.busquedaClave(Num(numero)));
        return l.getC("CARACTER");
    }
    static void marca(int numero, const std::string& valor) {
        WorkAreas db;
        abreTablas(db);
        WorkArea& l = db.area(kAreaLista);
        ASSERT_TRUE(l.busquedaClave(Num(numero)));
        ASSERT_TRUE(l.bloqueoRegistro());
        l.replace("CARACTER", valor);
        l.unlock();
    }
};

// Another station: opens the four tables and answers commands.
//   'l' + area digit: locks the first record of that area's table;
//   'u': releases its locks;
//   'r' + family number as 3 digits: chooses the family (mark "R " and
//        its reservation lock), as the family prompt does;
//   't': '1' when it can lock all four tables whole (then releases them).
qdxtest::Station otraEstacion() {
    return qdxtest::Station([](int in, int out) {
        WorkAreas db;
        abreTablas(db);
        qdxtest::Station::answer(out, '1');
        while (char c = qdxtest::Station::next(in)) {
            bool ok = true;
            if (c == 'l') {
                WorkArea& a = db.area(qdxtest::Station::next(in) - '0');
                a.orden(0);
                a.goTop();
                ok = a.bloqueoRegistro();
            } else if (c == 'u') {
                db.unlockAll();
            } else if (c == 'r') {
                std::string n;
                for (int i = 0; i < 3; ++i) n += qdxtest::Station::next(in);
                WorkArea& l = db.area(kAreaLista);
                ok = l.busquedaClave(Num(std::stoi(n))) && l.bloqueoRegistro() &&
                     tomaReserva(l, std::stoi(n));
                if (ok) l.replace("CARACTER", "R ");
                l.unlock();
            } else if (c == 't') {
                for (int a : {kAreaTexto, kAreaRenta14, kAreaRentabla, kAreaLista}) ok = ok && db.area(a).lockTable();
                db.unlockAll();
            }
            qdxtest::Station::answer(out, ok ? '1' : '0');
        }
    });
}

// A record lock of another station in any of the four tables refuses
// options 1, 2, 3 and 5 before anything is asked, and this station keeps
// no lock afterwards.
TEST_F(Mantenimiento, UnBloqueoDeOtroPuestoRechazaLaOpcion) {
    struct Caso {
        const char* opcion;
        int area;
    };
    for (const Caso& caso : {Caso{"1", kAreaTexto}, Caso{"2", kAreaRenta14}, Caso{"3", kAreaRentabla},
                             Caso{"5", kAreaLista}, Caso{"1", kAreaLista}, Caso{"3", kAreaRenta14}}) {
        SCOPED_TRACE(std::string("opcion ") + caso.opcion + " area " + std::to_string(caso.area));
        qdxtest::Station otra = otraEstacion();
        ASSERT_EQ(otra.receive(), '1');
        ASSERT_EQ(otra.ask(std::string("l") + char('0' + caso.area)), '1');
        corre(caso.opcion, R"(expect 23 4 "¡ HAY OTRO USUARIO EN RED. NO PUEDE CONTINUAR "
keys x
expect-end
)",
              [&](Qdx&) {
                  ASSERT_EQ(otra.ask("u"), '1');
                  EXPECT_EQ(otra.ask("t"), '1');  // nothing of ours is left locked
              });
        EXPECT_EQ(otra.wait(), 0);
    }
    EXPECT_EQ(registrosFamilia(12), std::make_pair(4, 5));
}

// Index rebuilding over a missing, an empty and a damaged index file: all
// five are written anew and seeks find every family and element; every
// mark of CARACTER is cleared.
TEST_F(Mantenimiento, RestaurarIndices) {
    marca(5, "R ");
    marca(12, "IP");
    fs::remove("RENTA14.NDX");
    { std::ofstream("IMPRE14.NDX", std::ios::trunc); }
    {
        std::ofstream f("LISTA14.NDX", std::ios::binary | std::ios::trunc);
        f << std::string(4096, 'x');
    }
    corre("1", R"(expect 3 "                            5.1.- RESTAURAR INDICES"
expect 23 4 "¿ CONTINUAR ? [ ]  [+] Sí / [-] Salir"
keys +
expect-end
)",
          [](Qdx& q) {
              // Seeks in this run's areas, open again shared.
              WorkArea& l = q.db.area(kAreaLista);
              EXPECT_TRUE(l.busquedaClave(Num(12)));
              EXPECT_EQ(l.getN("DECLANUM"), Num(0));
              WorkArea& r = q.db.area(kAreaRenta14);
              EXPECT_EQ(r.orden(), 1);
              EXPECT_TRUE(r.busquedaClave(" 122  "));
              EXPECT_EQ(r.getC("CLAVE"), "D ");
              r.orden(2);
              EXPECT_TRUE(r.busquedaClave("  5A 1"));
              r.orden(3);
              EXPECT_TRUE(r.busquedaClave(" 120FA"));
              r.orden(1);
              WorkArea& t = q.db.area(kAreaTexto);
              t.goTop();
              const std::string primera = t.getC("CLAVE");
              t.goBottom();
              EXPECT_TRUE(t.busquedaClave(primera));
          });
    for (const char* f : {"RENTEXTO.NDX", "RENTA14.NDX", "IMPRE14.NDX", "PATRI14.NDX", "LISTA14.NDX"}) {
        ASSERT_TRUE(fs::exists(f)) << f;
        EXPECT_GT(fs::file_size(f), 0u) << f;
    }
    EXPECT_NE(qdxtest::leeFichero("LISTA14.NDX"), std::string(4096, 'x'));
    EXPECT_EQ(caracter(5), "  ");
    EXPECT_EQ(caracter(12), "  ");
    EXPECT_EQ(registrosFamilia(12), std::make_pair(4, 5));
    EXPECT_EQ(registrosFamilia(5), std::make_pair(3, 2));
}

// Another station that merely has the tables open (no lock) keeps option 1
// from rewriting the index files under it.
TEST_F(Mantenimiento, RestaurarIndicesConOtroPuestoDentro) {
    fs::remove("PATRI14.NDX");
    qdxtest::Station otra = otraEstacion();  // builds PATRI14.NDX when it opens
    ASSERT_EQ(otra.receive(), '1');
    const auto antes = fs::last_write_time("LISTA14.NDX");
    marca(5, "R ");
    corre("1", R"(keys +
expect 23 4 "¡ PROGRAMA ABIERTO EN OTRO PUESTO: NO PUEDE CONTINUAR ! Pulse una tecla"
keys x
expect-end
)",
          [&](Qdx& q) {
              EXPECT_TRUE(q.db.area(kAreaLista).busquedaClave(Num(12)));  // open shared again
              EXPECT_EQ(otra.ask("t"), '1');
          });
    EXPECT_EQ(fs::last_write_time("LISTA14.NDX"), antes);
    EXPECT_EQ(caracter(5), "R ");
    EXPECT_EQ(otra.wait(), 0);
}

// Deleting family 12 hides its records in both tables; family 5 and the
// family counter stay as they were.  The answer to a number goes as soon
// as another is typed, and the question names the family it deletes.
TEST_F(Mantenimiento, EliminarUnaFamilia) {
    corre("3", R"(expect 3 "                        5.3.- ELIMINAR UNA DECLARACION"
expect 23 4 "¿ FAMILIA ?    0  (.) Buscar / (-) Salir / ELIJA DECLARACION A ELIMINAR"
keys 44<Enter>
expect 23 22 "(.) Buscar / (-) Salir /  ¡ NO EXISTE !"
keys 1
expect 23 22 "(.) Buscar / (-) Salir / ELIJA DECLARACION A ELIMINAR"
keys 2<Enter>
expect 1 4 "Familia    :  12  RUIZ SOTO LUIS"
expect 16 17 "Declaración a eliminar :  12  RUIZ SOTO LUIS"
expect 23 4 "¿ CONTINUAR ? [ ]  [+] Sí / [-] Salir"
keys +
expect-end
)");
    EXPECT_EQ(registrosFamilia(12), std::make_pair(0, 0));
    EXPECT_EQ(registrosFamilia(5), std::make_pair(3, 2));
    WorkAreas db;
    abreTablas(db);
    WorkArea& t = db.area(kAreaTexto);
    t.go(kRegistroCorrelativo);
    EXPECT_EQ(correlativo(t.getC("TEXTO")), Num(12));
    // The records are there, hidden by their deletion marks.
    db.hideDeleted = false;
    WorkArea& l = db.area(kAreaLista);
    EXPECT_TRUE(l.busquedaClave(Num(12)));
    EXPECT_TRUE(l.marcaBorrado());
}

// Family 12's invoice carries number 21 while the settings still say 20 (a
// numbering cut after its invoice was confirmed and before the settings
// took the number).  Deleting the family brings the settings up to 21
// first, with its date: the number of the invoice it takes away is never
// given again.  Before, the settings stayed at 20, and the next invoice
// was numbered 21 a second time.
TEST_F(Mantenimiento, EliminarNoDevuelveElNumeroDeSuFactura) {
    const fs::path ajustes = settingsPath(fs::current_path());
    {
        Settings s;
        restoreSettings(s, ajustes);
        s.MMEMNUMERO = 20;
        s.MMEMFECHA = Date::fromYmd(2015, 3, 1);
        ASSERT_TRUE(saveSettings(s, ajustes));
        WorkAreas db;
        abreTablas(db);
        WorkArea& r = db.area(kAreaRenta14);
        ASSERT_TRUE(r.appendBlank());
        r.replace({{"RENTANUM", 12},
                   {"DECLANUM", 1},
                   {"CLAVE", "FA"},
                   {"TEXTO", "  2110-03-15" + std::string(16, ' ') + "HONORARIOS"}});
        r.unlock();
    }
    corre("3", "keys 12<Enter>+\nexpect-end\n");
    EXPECT_EQ(registrosFamilia(12), std::make_pair(0, 0));
    Settings s;
    restoreSettings(s, ajustes);
    EXPECT_EQ(s.MMEMNUMERO, Num(21));
    EXPECT_EQ(s.MMEMFECHA, Date::fromYmd(2015, 3, 10));
}

// "+" at the family prompt (the code of a new family) and a typed 999 are
// refused with the reason on the message row; after a key the prompt
// stays as it was, not sought as a family, the number typed kept in it.
TEST_F(Mantenimiento, EliminarConMasSeRechaza) {
    corre("3", R"(keys +
expect 23 4 "¡ VALOR ENTRE 1 Y 998 ! Pulse una tecla"
keys <Space>
expect 23 22 "(.) Buscar / (-) Salir / ELIJA DECLARACION A ELIMINAR"
keys 999
expect 23 4 "¡ VALOR ENTRE 1 Y 998 ! Pulse una tecla"
keys <Space>
expect 23 4 "¿ FAMILIA ?  999  (.) Buscar / (-) Salir / ELIJA DECLARACION A ELIMINAR"
expect-cursor 23 17
keys -
expect-end
)");
    EXPECT_EQ(registrosFamilia(12), std::make_pair(4, 5));
}

// "-" at the confirmation deletes nothing; a family stored on a diskette
// by an earlier version cannot be deleted.  What was shown of a number
// goes when the next is looked up.
TEST_F(Mantenimiento, EliminarSalirYGuardada) {
    {
        WorkAreas db;
        abreTablas(db);
        WorkArea& l = db.area(kAreaLista);
        ASSERT_TRUE(l.busquedaClave(Num(5)));
        ASSERT_TRUE(l.bloqueoRegistro());
        l.replace("RENIMPRES", " 3");
        l.unlock();
    }
    corre("3", R"(keys 5<Enter>
expect 23 22 "(.) Buscar / (-) Salir /  ¡ ESTA GUARDADA !"
expect 19 18 "Está en el disquete con A:RENTA_3.DBF"
keys 44<Enter>
expect 23 22 "(.) Buscar / (-) Salir /  ¡ NO EXISTE !"
expect 1 ""
expect 19 ""
keys 12<Enter>
expect 16 17 "Declaración a eliminar :  12  RUIZ SOTO LUIS"
keys -
expect-end
)");
    EXPECT_EQ(registrosFamilia(12), std::make_pair(4, 5));
    EXPECT_EQ(registrosFamilia(5), std::make_pair(3, 2));
}

// A family that a live station has chosen is not deleted; once that station
// is gone, its mark left behind does not stop the deletion.
TEST_F(Mantenimiento, EliminarUnaFamiliaReservada) {
    qdxtest::Station otra = otraEstacion();
    ASSERT_EQ(otra.receive(), '1');
    ASSERT_EQ(otra.ask("r012"), '1');
    corre("3", R"(keys 12<Enter>
expect 23 22 "(.) Buscar / (-) Salir /  ¡ DECLARACION RESERVADA !"
keys -
expect-end
)");
    EXPECT_EQ(registrosFamilia(12), std::make_pair(4, 5));
    otra.kill();
    EXPECT_EQ(caracter(12), "R ");
    corre("3", "keys 12<Enter>+\nexpect-end\n");
    EXPECT_EQ(registrosFamilia(12), std::make_pair(0, 0));
}

constexpr std::pair<int, int> kEntera{4, 5};  // family 12's records: LISTA14, RENTA14
constexpr std::pair<int, int> kBorrada{0, 0};
const char* const kDoceDeshecha = "¡ ELIMINACION DE LA FAMILIA 12 INTERRUMPIDA: DESHECHA ! Pulse una tecla";

// The station goes on after the deletion: family 5 chosen (its mark "R ")
// and the change forced, as a save with the safe-writing setting does.
void eligeYFuerza(Qdx& q, int numero) {
    WorkArea& l = q.db.area(kAreaLista);
    ASSERT_TRUE(l.busquedaClave(Num(numero)));
    ASSERT_TRUE(l.bloqueoRegistro());
    l.replace("CARACTER", "R ");
    l.volcado();
    l.unlock();
}

// Another station (a Station's work), running while a deletion runs
// elsewhere.  At any command it takes family 12 with the family prompt's
// steps (tomaFamilia), a key for each thing it is told, and answers three
// bytes: what became of the family ('E' taken, 'N' no such family, 'M'
// under maintenance, 'R' reserved), '0' + the times it was told of the
// deletion undone, and what its tables then held of family 12 ('W' whole,
// 'G' gone, 'H' part).
void eligeLaDoce(int in, int out) {
    HeadlessFrontend fe;
    int dichos = 0;
    fe.onWait([&](HeadlessFrontend& f) {
        if (f.position() == f.size() && f.lineUtf8(23).find(kDoceDeshecha) != std::string::npos) {
            ++dichos;
            f.addText(" ");
        }
    });
    Console c(fe);
    qdxtest::Puesto p(c, DosPaths::forWorkDir(fs::current_path()));
    qdxtest::Station::answer(out, '1');
    qdxtest::Station::next(in);
    const Eleccion e = tomaFamilia(p.q, Num(12));
    const auto doce = Mantenimiento::registrosEn(p.q.db, 12);
    qdxtest::Station::answer(out, e == Eleccion::Elegida     ? 'E'
                                  : e == Eleccion::NoExiste  ? 'N'
                                  : e == Eleccion::Reservada ? 'R'
                                  : e == Eleccion::Mantenimiento ? 'M'
                                                                 : '?');
    qdxtest::Station::answer(out, char('0' + dichos));
    qdxtest::Station::answer(out, doce == kEntera ? 'W' : doce == kBorrada ? 'G' : 'H');
}

// The pipe of a deleting station stopped at the forcing that confirms the
// deletion, every record of the family marked: the one forcing of the work
// made outside the log's lock, which a write holds only while it lasts
// (see EliminarRetieneLaFamiliaMientrasDura).
int gParadaEntrada = -1, gParadaSalida = -1;
void paraEnElBorrado(const int*, std::size_t) {
    if (gParadaSalida < 0 || qdxtest::marcadosEnFichero("LISTA14.DBF") < kEntera.first) return;
    qdxtest::Station::answer(gParadaSalida, 'w');
    qdxtest::Station::next(gParadaEntrada);
    gParadaSalida = -1;
}

// While a deletion runs (its station stopped at its forcing, every record
// of the family marked), another station is refused the family: the
// family prompt says it is under maintenance (not that it does not exist),
// and the family's reservation cannot be had, so that no station that
// reserves families takes it; once the deletion is over, it is gone.
TEST_F(Mantenimiento, EliminarRetieneLaFamiliaMientrasDura) {
    qdxtest::Station a([&](int in, int out) {
        gParadaEntrada = in;
        gParadaSalida = out;
        observeForcing(paraEnElBorrado);
        corre("3", "keys 12<Enter>+\nexpect-end\n");
        qdxtest::Station::answer(out, 'f');
    });
    ASSERT_EQ(a.receive(), 'w');
    qdxtest::Station b([](int, int out) {
        HeadlessFrontend fe;
        Console c(fe);
        qdxtest::Puesto p(c, DosPaths::forWorkDir(fs::current_path()));
        const Eleccion e = tomaFamilia(p.q, Num(12));
        qdxtest::Station::answer(out, e == Eleccion::Mantenimiento ? 'M' : e == Eleccion::NoExiste ? 'N' : '?');
        qdxtest::Station::answer(out, tomaReserva(p.q.db.area(kAreaLista), 12) ? 'r' : '-');
    });
    EXPECT_EQ(b.receive(), 'M') << "the family prompt, while the deletion runs";
    EXPECT_EQ(b.receive(), '-') << "the family's reservation, while the deletion runs";
    EXPECT_EQ(b.wait(), 0);
    a.send('g');
    EXPECT_EQ(a.receive(), 'f');
    EXPECT_EQ(a.wait(), 0);
    EXPECT_EQ(registrosFamilia(12), kBorrada);
}

// The deletion of family 12 killed at every write in turn, while another
// station runs; after the deletion returns to the menu (reported finished)
// the station goes on choosing family 5.  After each kill that station
// takes family 12: it finds it whole (the deletion undone at that moment,
// and it is told so once) or gone, never in part, and gone whenever the
// deletion had been reported finished; a start after it finds the same and
// tells nothing more.  No deletion note is written.
TEST_F(Mantenimiento, EliminarMatadaEnCadaEscrituraQuedaEnteraONada) {
    const qdxtest::Molde molde(dir.dir());
    std::optional<qdxtest::Station> otra;
    int enteras = 0, borradas = 0, deshechas = 0, trasInforme = 0;
    const long muertes = qdxtest::killAtEveryWrite(
        [&] {
            molde.restaura();
            otra.emplace(eligeLaDoce);
            EXPECT_EQ(otra->receive(), '1');
        },
        [&] {
            corre("3", "keys 12<Enter>+\nexpect-end\n", [&](Qdx& q) {
                qdxtest::trabajoInformado();
                eligeYFuerza(q, 5);
            });
        },
        [&](long k) {
            SCOPED_TRACE("round " + std::to_string(k));
            const bool hecha = qdxtest::cortadoTrasInforme();
            const int marcas =
                qdxtest::marcadosEnFichero("RENTA14.DBF") + qdxtest::marcadosEnFichero("LISTA14.DBF");
            const char eleccion = otra->ask("t"), dichos = otra->receive(), vista = otra->receive();
            EXPECT_EQ(otra->wait(), 0);
            otra.reset();
            EXPECT_TRUE(vista == 'W' || vista == 'G') << vista;
            EXPECT_EQ(eleccion, vista == 'W' ? 'E' : 'N');
            // Marks left in the tables: the station that undoes them says so.
            if (vista == 'W' && marcas > 0) {
                EXPECT_EQ(dichos, '1');
            }
            if (vista == 'G') {
                EXPECT_EQ(dichos, '0');
            }
            if (hecha) {
                EXPECT_EQ(vista, 'G') << "reported finished, then found whole";
                ++trasInforme;
            }
            // A start after that station finds what it found, and tells the
            // deletion undone only if nobody did: once in all.
            (void)takeAvisosDiario();
            EXPECT_EQ(registrosFamilia(12), vista == 'W' ? kEntera : kBorrada);
            int dichas = dichos - '0';
            for (const std::string& a : takeAvisosDiario()) {
                if (a.find("INTERRUMPIDA") == std::string::npos) continue;
                EXPECT_EQ(a, cp(kDoceDeshecha));
                ++dichas;
            }
            EXPECT_LE(dichas, 1);
            EXPECT_EQ(registrosFamilia(5), std::make_pair(3, 2));
            EXPECT_FALSE(fs::exists(std::string(kNotaBorrado)));
            enteras += vista == 'W';
            borradas += vista == 'G';
            deshechas += dichos == '1';
        });
    EXPECT_GT(deshechas, 0);
    EXPECT_GT(borradas, 0);
    EXPECT_GT(trasInforme, 0);
    std::printf("family deletion: %ld rounds, %ld kills; the next station found it whole %d times (told %d), gone "
                "%d (%d after it was reported)\n",
                muertes + 1, muertes, enteras, deshechas, borradas, trasInforme);
}

// The deletion cut by a power cut right after each forcing of the station,
// which goes on choosing family 5 once the deletion is reported finished;
// then the next start.  Family 12 is whole or gone, never in part, and gone
// at every cut that may come after the report.
TEST_F(Mantenimiento, EliminarConCorteDeLuzTrasCadaForzadoQuedaEnteraONada) {
    const qdxtest::Molde molde(dir.dir());
    int enteras = 0, borradas = 0, trasInforme = 0;
    const long forzados = qdxtest::powerCutAfterEveryForcing(
        dir.dir(), [&] { molde.restaura(); },
        [&] {
            corre("3", "keys 12<Enter>+\nexpect-end\n", [](Qdx& q) {
                qdxtest::trabajoInformado();
                eligeYFuerza(q, 5);
            });
        },
        [&](long) {
            const bool hecha = qdxtest::cortadoTrasInforme();
            (void)takeAvisosDiario();
            const auto doce = registrosFamilia(12);
            const auto avisos = takeAvisosDiario();
            EXPECT_TRUE(doce == kEntera || doce == kBorrada) << doce.first << "," << doce.second;
            if (hecha) {
                EXPECT_EQ(doce, kBorrada) << "reported finished, then found as before";
                ++trasInforme;
            }
            for (const std::string& a : avisos) {
                EXPECT_EQ(a, cp(kDoceDeshecha));
                EXPECT_EQ(doce, kEntera);
            }
            EXPECT_EQ(registrosFamilia(5), std::make_pair(3, 2));
            EXPECT_FALSE(fs::exists(std::string(kNotaBorrado)));
            enteras += doce == kEntera;
            borradas += doce == kBorrada;
        });
    EXPECT_GT(enteras, 0);
    EXPECT_GT(trasInforme, 0);
    std::printf("family deletion: %ld power cuts, whole at %d, gone at %d (%d after it was reported)\n",
                forzados + 1, enteras, borradas, trasInforme);
}

// The note the earlier program wrote before it deleted family `numero`:
// every record of the family in RENTA14, then in LISTA14, each with the
// identity of its content.
Nota notaDeBorradoAntigua(int numero) {
    WorkAreas db;
    abreTablas(db);
    Nota n;
    n.tipo = std::string(kTipoBorrado);
    n.ponNumero("FAMILIA", numero);
    auto anota = [&](WorkArea& w, const char* tabla, std::uint32_t reg) {
        std::string rec;
        EXPECT_TRUE(w.table().readRecord(reg, rec));
        n.registros.push_back({tabla, reg, huellaRegistro(rec)});
    };
    WorkArea& r = db.area(kAreaRenta14);
    r.orden(1);
    GrupoRegistros g;
    r.grupoClave(padLeft(std::to_string(numero), 3), g);
    for (std::uint32_t reg : g.recnos) anota(r, "RENTA14.DBF", reg);
    WorkArea& l = db.area(kAreaLista);
    for (l.busquedaClave(Num(numero)); !l.eof() && l.getN("RENTANUM") == Num(numero); l.skip())
        anota(l, "LISTA14.DBF", l.numeroRegistro());
    return n;
}

// A deletion of the earlier program cut short after its first two marks:
// its note is still finished by the next start, which says so.
TEST_F(Mantenimiento, NotaDeBorradoAntiguaSeTermina) {
    const Nota n = notaDeBorradoAntigua(12);
    {
        WorkAreas db;
        abreTablas(db);
        WorkArea& r = db.area(kAreaRenta14);
        for (std::size_t i = 0; i < 2; ++i) {
            r.go(n.registros[i].numero);
            ASSERT_TRUE(r.bloqueoRegistro());
            r.del();
        }
        r.unlock();
    }
    std::ofstream(std::string(kNotaBorrado), std::ios::binary | std::ios::trunc) << codificaNota(n);
    const std::vector<Reanudado> r = retomaBorrado(DosPaths::forWorkDir(fs::current_path()));
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].que, Reanudacion::Terminada);
    EXPECT_EQ(r[0].mensaje, mensajeBorradoTerminado(12));
    EXPECT_EQ(registrosFamilia(12), kBorrada);
    EXPECT_EQ(registrosFamilia(5), std::make_pair(3, 2));
    EXPECT_FALSE(fs::exists(std::string(kNotaBorrado)));
}

// A deletion note of the earlier program left behind, then the two tables
// replaced whole (a backup restored, a roll-over): its record numbers now
// hold other records, families 5 and 12 among them.  The next start marks
// none of them: a record is the deletion's only while its content is the
// one noted.
TEST_F(Mantenimiento, NotaDeBorradoViejaNoTocaOtrosRegistrosConSusNumeros) {
    const std::string nota = codificaNota(notaDeBorradoAntigua(12));
    {
        WorkAreas db;
        abreTablas(db);
        db.area(kAreaLista).close();
        db.area(kAreaRenta14).close();
        for (int a : {kAreaLista, kAreaRenta14}) {
            WorkAreas ex;
            WorkArea& w = ex.use(a, a == kAreaLista ? "LISTA14" : "RENTA14", "", OpenMode::Exclusive);
            w.zap();
        }
    }
    {
        WorkAreas db;
        abreTablas(db);
        qdxtest::escribeFamilia(db.area(kAreaLista), 12, {{1, "OTRA FAMILIA"}, {2, "OTRO MIEMBRO"}, {3, "TERCERO"}});
        qdxtest::escribeFamilia(db.area(kAreaLista), 5, qdxtest::parejaPrueba());
        escribeElementos(db.area(kAreaRenta14), {{12, 1, "A ", "  ", 1},
                                                 {12, 1, "B ", "A ", 2},
                                                 {12, 2, "  ", "D ", 3},
                                                 {5, 0, "  ", "BA", 0},
                                                 {12, 0, "  ", "BA", 4},
                                                 {5, 1, "A ", "  ", 0}});
    }
    std::ofstream(std::string(kNotaBorrado), std::ios::binary | std::ios::trunc) << nota;
    const std::vector<Reanudado> r = retomaBorrado(DosPaths::forWorkDir(fs::current_path()));
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].que, Reanudacion::Terminada);
    EXPECT_EQ(registrosFamilia(12), std::make_pair(4, 4));
    EXPECT_EQ(registrosFamilia(5), std::make_pair(3, 2));
    EXPECT_FALSE(fs::exists(std::string(kNotaBorrado)));
}

// A deletion that a failing disk stops half-way (the write that marks its
// family record in LISTA14 refused, every RENTA14 record of it marked
// already): the error goes up, what was marked is undone at once, and the
// family's reservation goes with it, so that another station can take the
// family whole while this one is still running.
TEST_F(Mantenimiento, EliminarQueFallaSueltaLaReserva) {
    marca(12, "R ");
    std::uint32_t familia = 0;
    std::size_t cabecera = 0, largo = 0;
    {
        WorkAreas db;
        abreTablas(db);
        WorkArea& l = db.area(kAreaLista);
        ASSERT_TRUE(l.busquedaClave(Num(12)));
        familia = l.numeroRegistro();
        const std::string t = qdxtest::leeFichero("LISTA14.DBF");
        cabecera = get16(reinterpret_cast<const std::uint8_t*>(t.data()) + 8);
        largo = get16(reinterpret_cast<const std::uint8_t*>(t.data()) + 10);
    }
    bool lanzada = false;
    int otra = -1;
    std::pair<int, int> antes{-1, -1};
    runScenario(Scenario::parse("form mantenimiento\nkeys 12<Enter>+\n", "mantenimiento.scn"), [&](Console& c) {
        Qdx q(c, initialSettings());
        q.mem.MMEMAVISO = "\x07";
        q.mem.MMEMCONFIR = "-";
        abreTablas(q.db);
        q.MOPCION = "3";
        failNextWriteAt(off_t(cabecera + (familia - 1) * largo));
        try {
            ENTRAMAN(q);
        } catch (const std::exception&) {
            lanzada = true;
        }
        failNextWriteAt(-1);
        antes = registrosEn(q.db, 12);
        // Another station, while this one still runs, takes family 12.
        std::fflush(nullptr);
        const pid_t pid = ::fork();
        if (pid == 0) {
            WorkAreas db;
            abreTablas(db);
            const bool entera = registrosEn(db, 12) == kEntera;
            ::_exit((tomaReserva(db.area(kAreaLista), 12) ? 0 : 1) + (entera ? 0 : 2));
        }
        int st = 0;
        ::waitpid(pid, &st, 0);
        otra = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    });
    EXPECT_TRUE(lanzada);
    EXPECT_EQ(antes, kEntera) << "undone at once";
    EXPECT_EQ(otra, 0) << "1: the reservation of family 12 was kept; 2: the family was not whole";
}

// ---- Option 5 ---------------------------------------------------------------------

// One line of a link export: the client number and the activity text, the
// amounts left blank, at the table's widths.
std::string lineaEnlace(int numero, const std::string& texto) {
    return padRight(std::to_string(numero), 6) + padRight(texto, 60) + std::string(130 + 130 + 143, ' ');
}

void escribeTexto(const std::string& fichero, const std::string& contenido) {
    std::ofstream f(fichero, std::ios::binary | std::ios::trunc);
    f << contenido;
}

// The texts of a link table's records, in file order.
std::vector<std::string> textosEnlace(const std::string& tabla) {
    WorkAreas db;
    WorkArea& w = db.use(kAreaEnlace, tabla);
    std::vector<std::string> v;
    for (w.goTop(); !w.eof(); w.skip()) v.push_back(trimRight(w.getC("TEXTO")));
    return v;
}

void ponEnlace(const std::string& tabla, const std::string& texto) {
    WorkAreas db;
    WorkArea& w = db.use(kAreaEnlace, tabla, "", OpenMode::Exclusive);
    ASSERT_TRUE(w.appendBlank());
    w.replace({{"NUMERO", "1"}, {"TEXTO", texto}});
}

struct Importar : Mantenimiento {
    Importar() {
        for (std::string_view t : {"EMPDN14", "EMPDS14", "EMPEM14", "AGREM14"}) ponEnlace(std::string(t), "VIEJO");
    }
};

// With only EMPDS14.TXT present, EMPDS14 is loaded from it (its old record
// gone) and the other three link tables stay as they were.
TEST_F(Importar, SoloUnFichero) {
    escribeTexto("EMPDS14.TXT", lineaEnlace(7, "TIENDA") + "\r\n" + lineaEnlace(9, "TALLER") + "\r\n");
    corre("5", R"(expect 3 "                            5.5.- IMPORTAR FICHEROS"
keys +
expect-end
)");
    EXPECT_EQ(textosEnlace("EMPDS14"), (std::vector<std::string>{"TIENDA", "TALLER"}));
    for (const char* t : {"EMPDN14", "EMPEM14", "AGREM14"})
        EXPECT_EQ(textosEnlace(t), std::vector<std::string>{"VIEJO"}) << t;
    EXPECT_FALSE(fs::exists("EMPDS14.NUE"));
}

// A text file cut in the middle of a line is not loaded: its table keeps
// what it had and the user is told; a whole file beside it is loaded.
TEST_F(Importar, FicheroCortado) {
    escribeTexto("EMPDN14.TXT", lineaEnlace(7, "TIENDA") + "\r\n" + lineaEnlace(9, "TALLER").substr(0, 40));
    escribeTexto("AGREM14.TXT", lineaEnlace(3, "HUERTA") + "\r\n");
    corre("5", R"(keys +
expect 23 4 "¡ EMPDN14.TXT INCOMPLETO. NO SE HA IMPORTADO ! Pulse una tecla"
keys x
expect-end
)");
    EXPECT_EQ(textosEnlace("EMPDN14"), std::vector<std::string>{"VIEJO"});
    EXPECT_EQ(textosEnlace("AGREM14"), std::vector<std::string>{"HUERTA"});
    EXPECT_FALSE(fs::exists("EMPDN14.NUE"));
}

// A link table that another station has open is named and left as it was;
// the others are loaded.
TEST_F(Importar, TablaAbiertaEnOtroPuesto) {
    escribeTexto("EMPDN14.TXT", lineaEnlace(7, "TIENDA") + "\r\n");
    escribeTexto("EMPEM14.TXT", lineaEnlace(8, "BAR") + "\r\n");
    qdxtest::Station otra([](int in, int out) {
        WorkAreas db;
        db.use(kAreaEnlace, "EMPDN14");
        qdxtest::Station::answer(out, '1');
        while (qdxtest::Station::next(in)) {
        }
    });
    ASSERT_EQ(otra.receive(), '1');
    corre("5", R"(keys +
expect 23 4 "¡ EMPDN14 EN USO POR OTRO USUARIO. NO SE HA IMPORTADO ! Pulse una tecla"
keys x
expect-end
)");
    EXPECT_EQ(otra.wait(), 0);
    EXPECT_EQ(textosEnlace("EMPDN14"), std::vector<std::string>{"VIEJO"});
    EXPECT_EQ(textosEnlace("EMPEM14"), std::vector<std::string>{"BAR"});
}

// A refresh that a killed station left noted (here while it built the new
// EMPDN14 aside) is settled when option 5 starts, and the user told, even
// when this run has no export for that table.
TEST_F(Importar, CambioCortadoEnOtroPuestoSeRetomaAntes) {
    escribeTexto("AGREM14.TXT", lineaEnlace(3, "HUERTA") + "\r\n");
    const pid_t pid = ::fork();
    if (pid == 0) {
        Sustitucion s(fs::current_path(), notaImportacion("EMPDN14"), kTipoImportacion);
        if (!s.prepara({{"EMPDN14.NUE", "EMPDN14.DBF", "EMPDN14.ANT"}})) ::_exit(1);
        std::error_code ec;
        fs::copy_file("EMPDS14.DBF", "EMPDN14.NUE", ec);
        ::kill(::getpid(), SIGKILL);
    }
    int st = 0;
    ::waitpid(pid, &st, 0);
    ASSERT_TRUE(WIFSIGNALED(st));
    ASSERT_TRUE(fs::exists("EMPDN14.PEN"));
    corre("5", R"(keys +
expect 23 4 "¡ IMPORTACION DE EMPDN14 INTERRUMPIDA: NADA CAMBIADO ! Pulse una tecla"
keys x
expect-end
)");
    EXPECT_EQ(textosEnlace("EMPDN14"), std::vector<std::string>{"VIEJO"});
    EXPECT_EQ(textosEnlace("AGREM14"), std::vector<std::string>{"HUERTA"});
    for (const char* f : {"EMPDN14.PEN", "EMPDN14.NUE", "EMPDN14.ANT", "AGREM14.PEN", "AGREM14.NUE", "AGREM14.ANT"})
        EXPECT_FALSE(fs::exists(f)) << f;
}

// What makes a text export whole.
TEST(ExportacionCompleta, FinDeLinea) {
    qdxtest::WorkDir dir{"exportacion"};
    const struct {
        const char* contenido;
        bool completa;
    } casos[] = {{"", true}, {"A\r\n", true}, {"A\n", true}, {"A\r\n\x1A", true}, {"A\r\nB", false}, {"A\r", false}};
    for (const auto& c : casos) {
        escribeTexto("X.TXT", c.contenido);
        EXPECT_EQ(exportacionCompleta("X.TXT"), c.completa) << c.contenido;
    }
    EXPECT_FALSE(exportacionCompleta("NOHAY.TXT"));
}

}  // namespace
