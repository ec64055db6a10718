// Stations are processes: two of them choosing the same family, the
// reservation mark outliving the record lock, the reservation of a station
// that died taken over (and never that of a live one), and the family loop
// of the whole program reserving and freeing a family.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "families/lista14.h"
#include "families/registro.h"
#include "families/renta.h"
#include "cover1_fixture.h"
#include "fixture.h"
#include "kit/familia.h"
#include "kit/semaforo.h"
#include "support/station.h"
#include "platform/console.h"
#include "platform/cp850.h"
#include "platform/headless.h"
#include "shell/menus.h"
#include "shell/qdx.h"
#include "kit/settings.h"
#include "kit/areas.h"

namespace {

using namespace qdx;
using qdxtest::alta;
using qdxtest::Station;

// How a station's family prompt ended (its answer, as a digit).
enum Salida { Elegida = 0, Reservada = 2, Otra = 3 };

std::string caracterEnDisco(int familia) {
    WorkAreas db;
    abreTablas(db);
    WorkArea& l = db.area(kAreaLista);
    EXPECT_TRUE(l.busquedaClave(Num(familia)));
    return l.getC("CARACTER");
}

void ponCaracter(int familia, const char* valor) {
    WorkAreas db;
    abreTablas(db);
    WorkArea& l = db.area(kAreaLista);
    ASSERT_TRUE(l.busquedaClave(Num(familia)));
    ASSERT_TRUE(l.bloqueoRegistro());
    l.replace("CARACTER", valor);
}

// Another station, serving the parent's commands on the working folder and
// keeping whatever it reserved while it runs:
//   'e' + digit  the family prompt with that number typed (and "-" when
//                refused); answers Elegida, Reservada or Otra
//   'u'          drops its record locks, as its next lock elsewhere in the
//                table would; answers '1'
//   'l'          leaves the family menu (liberaFamilia); answers '1'
//   'r' + digit  only takes that family's reservation lock; '1' or '0'
//   's' + digit  takes and holds a batch's semaphore ('2' income tax, '3'
//                wealth tax), as a running batch does; '1' or '0'
void estacion(int in, int out) {
    std::vector<Semaforo> semaforos;
    HeadlessFrontend fe;
    Console con(fe);
    Qdx q(con, initialSettings());
    abreTablas(q.db);
    for (char c; (c = Station::next(in)) != 0;) {
        switch (c) {
            case 'e': {
                const int familia = Station::next(in) - '0';
                fe.addText(std::to_string(familia) + "\r");
                bool rechazada = false;
                fe.onWait([&](HeadlessFrontend& f) {
                    // Refused: "-" leaves the prompt.
                    if (!rechazada && f.line(23).find(cp(" ¡ DECLARACION RESERVADA !")) != std::string::npos) {
                        rechazada = true;
                        f.addText("-");
                    }
                });
                q.MOPCION = "1";
                q.MMENSAJE.clear();
                const std::string r = F_RENTA(q);
                fe.onWait({});
                int status = Otra;
                if (r == "1" && q.familia.MNUMERO == Num(familia)) status = Elegida;
                else if (r == "-" && rechazada) status = Reservada;
                Station::answer(out, char('0' + status));
                break;
            }
            case 'u': q.db.unlockAll(); Station::answer(out, '1'); break;
            case 'l': liberaFamilia(q); Station::answer(out, '1'); break;
            case 'r': Station::answer(out, tomaReserva(q.db.area(kAreaLista), Station::next(in) - '0') ? '1' : '0'); break;
            case 's': {
                const std::uint32_t registro =
                    Station::next(in) == '2' ? semaforo::kRentas : semaforo::kPatrimonios;
                semaforos.emplace_back(q.db.area(kAreaTexto), registro);
                Station::answer(out, semaforos.back() ? '1' : '0');
                break;
            }
            default: Station::answer(out, '?');
        }
    }
}

// The answer of a station's family prompt as a Salida.
int elige(Station& s, int familia) { return s.ask("e" + std::to_string(familia)) - '0'; }

int espera(pid_t pid) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class Estaciones : public ::testing::Test {
protected:
    Estaciones() : carpeta_("estaciones") {
        WorkAreas db;
        abreTablas(db);
        WorkArea& l = db.area(kAreaLista);
        alta(l, 1, 0, "GARCIA LOPEZ JUAN", {{"CARACTER", "  "}, {"RENIMPRES", "- "}});
        alta(l, 1, 1, "GARCIA LOPEZ JUAN");
        alta(l, 2, 0, "SANZ GIL ROSA", {{"CARACTER", "  "}});
        db.closeAll();
    }
    qdxtest::Carpeta carpeta_;
};

TEST_F(Estaciones, TwoStationsChoosingOneFamilyOnlyTheFirstGetsIt) {
    for (int vuelta = 0; vuelta < 5; ++vuelta) {
        // Free, or left reserved by a station that is gone: the same race.
        const char* marca = vuelta % 2 == 0 ? "  " : "R ";
        SCOPED_TRACE(std::to_string(vuelta) + " [" + marca + "]");
        ponCaracter(1, marca);
        Station a(estacion), b(estacion);
        // Both are waiting for the command: they start at once, and both
        // stay running while the outcome is read.
        for (Station* s : {&a, &b}) {
            s->send('e');
            s->send('1');
        }
        std::vector<int> salidas = {a.receive() - '0', b.receive() - '0'};
        std::sort(salidas.begin(), salidas.end());
        EXPECT_EQ(salidas, (std::vector<int>{Elegida, Reservada}));
        EXPECT_EQ(caracterEnDisco(1), "R ");
    }
    EXPECT_EQ(caracterEnDisco(2), "  ");  // the other family untouched
}

// A station that holds the FAMILIA record's lock at that moment, before any
// mark is written: the prompt's single lock attempt refuses the family.
TEST_F(Estaciones, FamilyLockedByAnotherStationAtThatMomentIsRefused) {
    int listo[2], fin[2];
    ASSERT_EQ(::pipe(listo), 0);
    ASSERT_EQ(::pipe(fin), 0);
    const pid_t otra = ::fork();
    if (otra == 0) {
        ::close(listo[0]);
        ::close(fin[1]);
        WorkAreas db;
        abreTablas(db);
        WorkArea& l = db.area(kAreaLista);
        const bool ok = l.busquedaClave(Num(1)) && l.bloqueoRegistro();
        const char c = ok ? 'y' : 'n';
        (void)!::write(listo[1], &c, 1);
        char x;
        while (::read(fin[0], &x, 1) > 0) {
        }
        ::_exit(0);
    }
    ::close(listo[1]);
    ::close(fin[0]);
    char c = 0;
    ASSERT_EQ(::read(listo[0], &c, 1), 1);
    ASSERT_EQ(c, 'y');

    HeadlessFrontend fe;
    fe.addText("1\r-");
    std::string fila23;
    fe.onWait([&](HeadlessFrontend& f) {
        if (f.position() == 2) fila23 = cp850ToUtf8(f.line(23));
    });
    Console con(fe);
    Qdx q(con, initialSettings());
    abreTablas(q.db);
    EXPECT_EQ(F_RENTA(q), "-");
    EXPECT_NE(fila23.find("(-) Salir /  ¡ DECLARACION RESERVADA !"), std::string::npos) << fila23;
    EXPECT_EQ(q.familia.MREGISLIS, 0u);
    q.db.closeAll();
    ::close(fin[1]);
    ::close(listo[0]);
    EXPECT_EQ(espera(otra), 0);
    EXPECT_EQ(caracterEnDisco(1), "  ");  // nothing was written
}

TEST_F(Estaciones, TheMarkKeepsTheFamilyUntilTheFamilyMenuIsLeft) {
    Station otra(estacion);
    HeadlessFrontend fe;
    fe.addText("1\r");
    Console con(fe);
    Qdx q(con, initialSettings());
    abreTablas(q.db);
    q.MOPCION = "1";
    ASSERT_EQ(F_RENTA(q), "1");
    // The record lock is gone: the mark alone keeps the other station out.
    q.db.unlockAll();
    EXPECT_EQ(elige(otra, 1), Reservada);
    // Leaving the family menu frees it for the others at once.
    liberaFamilia(q);
    EXPECT_EQ(caracterEnDisco(1), "  ");
    EXPECT_EQ(q.familia.MREGISLIS, 0u);
    EXPECT_EQ(elige(otra, 1), Elegida);
    q.db.closeAll();
}

// A station that chose a family and died without freeing it (killed, a
// power cut, a terminal closed without a hang-up) leaves the mark "R "
// behind.  While it runs nobody else gets the family; once it is gone the
// next station to ask takes the family, and holds it as its own.
TEST_F(Estaciones, ReservationOfAKilledStationIsTakenOverNeverThatOfALiveOne) {
    Station muere(estacion), otra(estacion), tercera(estacion);
    ASSERT_EQ(elige(muere, 1), Elegida);
    ASSERT_EQ(muere.ask("u"), '1');  // it works on: only the mark and its reservation stay
    EXPECT_EQ(elige(otra, 1), Reservada);
    EXPECT_EQ(elige(otra, 1), Reservada);

    muere.kill();
    EXPECT_EQ(caracterEnDisco(1), "R ");  // the mark outlives it
    EXPECT_EQ(elige(otra, 1), Elegida);
    EXPECT_EQ(caracterEnDisco(1), "R ");
    ASSERT_EQ(otra.ask("u"), '1');
    EXPECT_EQ(elige(tercera, 1), Reservada);  // now held by the one that took it over

    ASSERT_EQ(otra.ask("l"), '1');
    EXPECT_EQ(caracterEnDisco(1), "  ");
    EXPECT_EQ(elige(tercera, 1), Elegida);
}

// Marks met with no station running behind them (no reservation lock, no
// batch holding its semaphore) are taken over; a mark the program does not
// write keeps the family out.
TEST_F(Estaciones, MarksWithNoStationBehindThemAreTakenOver) {
    const struct {
        const char* marca;
        Salida salida;
    } casos[] = {
        {"  ", Elegida},
        {"R ", Elegida},  // written by a station that is gone
        {"I ", Elegida},  // selected by an income-tax batch that is gone
        {" P", Elegida},  // selected by a wealth-tax batch that is gone
        {"IP", Elegida},
        {"X ", Reservada},
        {" X", Reservada},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.marca);
        ponCaracter(1, caso.marca);
        Station s(estacion);
        EXPECT_EQ(elige(s, 1), caso.salida);
        EXPECT_EQ(caracterEnDisco(1), caso.salida == Elegida ? "R " : caso.marca);
    }
}

// A station killed in the middle of a filing batch: while it runs, the
// families its batch marked are refused to everybody; once it is gone (its
// semaphore with it), the next station takes them.  Each batch's mark
// answers to its own semaphore.
TEST_F(Estaciones, BatchMarksOfAKilledStationAreTakenOver) {
    const struct {
        const char* marca;
        char semaforo;  // the batch the station runs: '2' income, '3' wealth
    } casos[] = {
        {"I ", '2'},
        {" P", '3'},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.marca);
        ponCaracter(1, "  ");
        ponCaracter(2, "  ");
        Station lote(estacion), otra(estacion);
        ASSERT_EQ(lote.ask(std::string("s") + caso.semaforo), '1');
        // The batch's count marks the families of its range.
        ponCaracter(1, caso.marca);
        EXPECT_EQ(elige(otra, 1), Reservada);
        EXPECT_EQ(caracterEnDisco(1), caso.marca);
        // The other batch's semaphore says nothing about this mark.
        ponCaracter(2, caso.semaforo == '2' ? " P" : "I ");
        EXPECT_EQ(elige(otra, 2), Elegida);
        ASSERT_EQ(otra.ask("l"), '1');

        lote.kill();
        EXPECT_EQ(caracterEnDisco(1), caso.marca);  // the mark outlives it
        EXPECT_EQ(elige(otra, 1), Elegida);
        EXPECT_EQ(caracterEnDisco(1), "R ");
    }
}

// The reservation locks lie apart from the table's own locks: a station
// with a family chosen does not keep the file maintenance from locking the
// whole table (it clears every mark under it), and a whole-table lock does
// not keep a station from holding a reservation.
TEST_F(Estaciones, ReservationsAndTheWholeTableLockDoNotMeet) {
    Station elige1(estacion), reserva2(estacion);
    ASSERT_EQ(elige(elige1, 1), Elegida);
    ASSERT_EQ(elige1.ask("u"), '1');

    WorkAreas db;
    abreTablas(db);
    WorkArea& l = db.area(kAreaLista);
    ASSERT_TRUE(l.lockTable());
    EXPECT_EQ(reserva2.ask("r2"), '1');
    EXPECT_EQ(reserva2.ask("r1"), '0');  // family 1 is still held by its station
    db.unlockAll();
}

TEST_F(Estaciones, FamilyLoopOfTheProgramReservesAndFrees) {
    HeadlessFrontend fe;
    // Key wait, main menu 1, family 1, leave the family menu; the prompt
    // offers the same number again and Enter takes it; leave the menu and
    // the prompt, then the script ends the program.
    fe.addText(" 11\r-\r--");
    std::string durante, otraVez, libre, filaMenu;
    fe.onWait([&](HeadlessFrontend& f) {
        switch (f.position()) {
            case 4:  // the family menu is asking
                durante = caracterEnDisco(1);
                filaMenu = f.line(1);
                break;
            case 5: libre = caracterEnDisco(1); break;  // back at the prompt
            case 6: otraVez = caracterEnDisco(1); break;
            default: break;
        }
    });
    Console con(fe);
    Qdx q(con, initialSettings());
    registraFamilias(q);
    EXPECT_EQ(QDX(q), 0);
    EXPECT_EQ(durante, "R ");
    EXPECT_EQ(libre, "  ");
    EXPECT_EQ(otraVez, "R ");
    EXPECT_EQ(cp850ToUtf8(filaMenu).substr(0, 38), "    Familia    :   1 GARCIA LOPEZ JUAN");
    EXPECT_EQ(caracterEnDisco(1), "  ");
    // Main menu again after "-" on the prompt.
    EXPECT_NE(cp850ToUtf8(fe.line(3)).find(" MENU DE QUOLIDAX-14 "), std::string::npos) << fe.dump();
}

TEST_F(Estaciones, ProgramEndedInsideTheFamilyMenuFreesTheFamily) {
    HeadlessFrontend fe;
    fe.addText(" 11\r");  // the script ends while the family menu asks
    Console con(fe);
    Qdx q(con, initialSettings());
    registraFamilias(q);
    EXPECT_EQ(QDX(q), 0);
    EXPECT_EQ(caracterEnDisco(1), "  ");
}

}  // namespace

namespace qdx::prueba {
namespace {

// A new family made on the cover screens is reserved as a chosen one is:
// its mark backed by the reservation lock of the station that made it.
TEST_F(Caratula1, NewFamilyIsReservedWithTheStationsReservationLock) {
    HeadlessFrontend fe;
    fe.addText(" ");
    fe.addKeys(teclas(kDeclarante + kSinConyuge + "<Enter>+"));
    Console con(fe);
    Qdx q(con, initialSettings());
    arranque(q);
    q.familia.MNUMERO = 999;
    q.familia.MREGISLIS = 0;
    ENTRACAR(q);
    ASSERT_EQ(q.familia.MNUMERO, Num(1));
    q.db.unlockAll();
    qdxtest::Station otra([](int, int out) {
        WorkAreas db;
        abreTablas(db);
        qdxtest::Station::answer(out, tomaReserva(db.area(kAreaLista), 1) ? '1' : '0');
    });
    EXPECT_EQ(otra.receive(), '0');
    EXPECT_EQ(otra.wait(), 0);
    q.db.closeAll();
}

}  // namespace
}  // namespace qdx::prueba

namespace {

using namespace qdx;

// The shared test session leaves a family as the family prompt does: the
// context loaded, row 1 written, the family reserved against every other
// station while the session runs, and taken over by the next session once
// it has gone.
TEST(SesionCompartida, ChoosesAndReservesAsThePromptDoes) {
    qdxtest::CarpetaConFamilia carpeta("sesion");
    Station otra(estacion);
    {
        HeadlessFrontend fe;
        Console con(fe);
        qdxtest::Sesion s(con, qdxtest::kFamiliaPrueba);
        EXPECT_EQ(s.q.familia.MNUMERO, Num(qdxtest::kFamiliaPrueba));
        EXPECT_EQ(s.q.familia.MMENUDECLA, "012");
        EXPECT_EQ(padRight(s.q.familia.MNOMBRE, 17).substr(0, 17), "GARCIA LOPEZ JUAN");
        EXPECT_EQ(s.q.db.current, kAreaLista);
        EXPECT_EQ(cp850ToUtf8(con.screen.line(1)).substr(0, 38), "    Familia    :   1 GARCIA LOPEZ JUAN");
        EXPECT_EQ(caracterEnDisco(qdxtest::kFamiliaPrueba), "R ");
        s.q.db.unlockAll();
        EXPECT_EQ(elige(otra, qdxtest::kFamiliaPrueba), Reservada);
    }
    EXPECT_EQ(elige(otra, qdxtest::kFamiliaPrueba), Elegida);
}

}  // namespace
