// Stations are processes: two of them choosing the same family, the
// reservation mark outliving the lock, and the family loop of the whole
// program reserving and freeing a family.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "families/lista14.h"
#include "families/registro.h"
#include "families/renta.h"
#include "fixture.h"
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

// How a station's family prompt ended (its exit status).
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

// Another station: waits until the write end of `barrera` is closed
// everywhere (`escritura`, its own copy, is closed first; -1 when the parent
// closed it already), then types the family
// number and, if refused, "-".  Exits Elegida, Reservada (refused with the
// prompt's message) or Otra.
pid_t estacion(int familia, int barrera, int escritura = -1) {
    pid_t pid = ::fork();
    if (pid != 0) return pid;
    int status = Otra;
    try {
        if (escritura >= 0) ::close(escritura);
        char c;
        while (::read(barrera, &c, 1) > 0) {
        }
        HeadlessFrontend fe;
        fe.addText(std::to_string(familia) + "\r-");
        bool rechazada = false;
        fe.onWait([&](HeadlessFrontend& f) {
            if (f.line(23).find(cp(" ¡ DECLARACION RESERVADA !")) != std::string::npos) rechazada = true;
        });
        Console con(fe);
        Qdx q(con, initialSettings());
        abreTablas(q.db);
        q.MOPCION = "1";
        const std::string r = F_RENTA(q);
        if (r == "1" && q.MNUMERO == Num(familia)) status = Elegida;
        else if (r == "-" && rechazada) status = Reservada;
        q.db.closeAll();
    } catch (...) {
    }
    ::_exit(status);
}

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
        SCOPED_TRACE(vuelta);
        ponCaracter(1, "  ");
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        const pid_t a = estacion(1, fds[0], fds[1]);
        const pid_t b = estacion(1, fds[0], fds[1]);
        ::close(fds[0]);
        ::close(fds[1]);  // both start at once
        std::vector<int> salidas = {espera(a), espera(b)};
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
    EXPECT_EQ(q.MREGISLIS, 0u);
    q.db.closeAll();
    ::close(fin[1]);
    ::close(listo[0]);
    EXPECT_EQ(espera(otra), 0);
    EXPECT_EQ(caracterEnDisco(1), "  ");  // nothing was written
}

TEST_F(Estaciones, TheMarkKeepsTheFamilyUntilTheFamilyMenuIsLeft) {
    HeadlessFrontend fe;
    fe.addText("1\r");
    Console con(fe);
    Qdx q(con, initialSettings());
    abreTablas(q.db);
    q.MOPCION = "1";
    ASSERT_EQ(F_RENTA(q), "1");
    // The lock is gone: the mark alone keeps the other station out.
    q.db.unlockAll();
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ::close(fds[1]);
    EXPECT_EQ(espera(estacion(1, fds[0])), Reservada);
    // Leaving the family menu frees it for the others at once.
    liberaFamilia(q);
    EXPECT_EQ(caracterEnDisco(1), "  ");
    EXPECT_EQ(q.MREGISLIS, 0u);
    EXPECT_EQ(espera(estacion(1, fds[0])), Elegida);
    ::close(fds[0]);
    q.db.closeAll();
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
