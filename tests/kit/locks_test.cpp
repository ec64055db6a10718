#include "kit/locks.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <signal.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "kit/areas.h"
#include "kit/semaforo.h"
#include "kit/settings.h"
#include "platform/console.h"
#include "platform/cp850.h"
#include "platform/headless.h"
#include "platform/text.h"
#include "support/station.h"
#include "support/workdir.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point t) {
    return std::chrono::duration<double>(Clock::now() - t).count();
}

class LockHelpers : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("qdx_locks_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        table_ = (dir_ / "RENTEXTO.DBF").string();
        qdx::DbfTable::create(table_, {{"CLAVE", 'C', 2, 0, 0}, {"TEXTO", 'C', 20, 0, 0}});
        qdx::WorkAreas db;
        db.use(2, table_);
        ASSERT_TRUE(db.selected().appendBlank());
        db.selected().replace("TEXTO", std::string("uno"));
        db.closeAll();
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Another station: locks record 1, tells the parent, holds it for
    // `holdMs`, then ends.
    pid_t holdRecordLock(int holdMs) {
        int fds[2];
        EXPECT_EQ(::pipe(fds), 0);
        pid_t pid = ::fork();
        if (pid == 0) {
            ::close(fds[0]);
            qdx::WorkAreas db;
            db.use(2, table_);
            db.selected().goTop();
            bool ok = db.selected().bloqueoRegistro();
            char c = ok ? 'y' : 'n';
            (void)!::write(fds[1], &c, 1);
            ::usleep(static_cast<useconds_t>(holdMs) * 1000);
            db.closeAll();
            ::_exit(ok ? 0 : 1);
        }
        ::close(fds[1]);
        char c = 0;
        EXPECT_EQ(::read(fds[0], &c, 1), 1);
        EXPECT_EQ(c, 'y');
        ::close(fds[0]);
        return pid;
    }

    fs::path dir_;
    std::string table_;
};

TEST_F(LockHelpers, GivesUpAfterItsLimitAndWaitsForEverWithZero) {
    pid_t other = holdRecordLock(2000);
    qdx::HeadlessFrontend fe({'x'});
    qdx::Console con(fe);
    qdx::WorkAreas db;
    db.use(2, table_);
    db.selected().goTop();

    auto t0 = Clock::now();
    EXPECT_FALSE(qdx::RECLOCK(db, con.keyboard, 1));
    double limited = secondsSince(t0);
    EXPECT_GE(limited, 0.45);  // the key shortened one wait only
    EXPECT_LT(limited, 1.9);
    EXPECT_EQ(fe.position(), 1u);  // the key was consumed by the wait

    EXPECT_TRUE(qdx::RECLOCK(db, con.keyboard, 0));
    EXPECT_GE(secondsSince(t0), 1.5);  // only once the other station let go
    int status = 0;
    ::waitpid(other, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// A terminal that has gone: every timed wait answers at once with no key.
class GoneTerminal : public qdx::Frontend {
public:
    void present(const qdx::Screen&) override {}
    int readKey(int) override {
        ++reads;
        return 0;
    }
    bool closed() const override { return true; }
    int reads = 0;
};

TEST_F(LockHelpers, WaitsItsHalfSecondsEvenWhenTheTerminalHasGone) {
    pid_t other = holdRecordLock(3000);
    GoneTerminal fe;
    qdx::Console con(fe);
    qdx::WorkAreas db;
    db.use(2, table_);
    db.selected().goTop();
    auto t0 = Clock::now();
    EXPECT_FALSE(qdx::RECLOCK(db, con.keyboard, 1));
    EXPECT_GE(secondsSince(t0), 0.9);  // not a busy loop of attempts
    EXPECT_LE(fe.reads, 2);
    ::kill(other, SIGKILL);
    ::waitpid(other, nullptr, 0);
}

TEST_F(LockHelpers, AddrecLeavesTheNewRecordCurrentAndLocked) {
    qdx::HeadlessFrontend fe;
    qdx::Console con(fe);
    qdx::WorkAreas db;
    db.use(2, table_);
    ASSERT_TRUE(qdx::ADDREC(db, con.keyboard, 0));
    EXPECT_EQ(db.selected().numeroRegistro(), 2u);
    db.selected().replace("CLAVE", std::string("ZZ"));

    // Another station cannot lock it while we hold it.
    pid_t pid = ::fork();
    if (pid == 0) {
        qdx::WorkAreas other;
        other.use(2, table_);
        other.selected().go(2);
        ::_exit(other.selected().bloqueoRegistro() ? 1 : 0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// A record whose values are known before it is appended: while another
// station holds the table lock nothing is appended; once it is free the
// record appears holding its values, current and locked.
TEST_F(LockHelpers, AddrecWithValuesAppendsTheFilledRecordOnceTheTableIsFree) {
    qdxtest::Station holder([this](int in, int out) {
        auto t = qdx::DbfTable::open(table_);
        qdxtest::Station::answer(out, t->lockTable() ? '1' : '0');
        qdxtest::Station::next(in);
    });
    ASSERT_EQ(holder.receive(), '1');
    qdx::HeadlessFrontend fe;
    qdx::Console con(fe);
    qdx::WorkAreas db;
    db.use(2, table_);
    EXPECT_FALSE(qdx::ADDREC(db, con.keyboard, {{"CLAVE", "ZZ"}, {"TEXTO", "dos"}}, 0.5));
    EXPECT_EQ(db.selected().recCount(), 1u);
    holder.send('g');
    EXPECT_EQ(holder.wait(), 0);
    ASSERT_TRUE(qdx::ADDREC(db, con.keyboard, {{"CLAVE", "ZZ"}, {"TEXTO", "dos"}}));
    qdx::WorkArea& w = db.selected();
    EXPECT_EQ(w.numeroRegistro(), 2u);
    EXPECT_TRUE(w.table().holdsLock(2));
    std::string rec;
    ASSERT_TRUE(w.table().readRecord(2, rec));
    EXPECT_EQ(rec, " ZZdos" + std::string(17, ' '));
}

}  // namespace

// ---- Semaphores -------------------------------------------------------------

namespace semaforos {

using qdx::Semaforo;
using qdxtest::Station;

// Another station on the working folder, serving the parent's commands (a
// record number follows as one byte):
//   's' n  tries semaphore n once and keeps it   'd'    lets it go
//   'r' n  locks RENTEXTO record n (work area)   't'    locks RENTEXTO whole
//   'u'    releases every lock of the work areas
// It answers '1' for success and '0' for refusal.
void estacion(int in, int out) {
    qdx::WorkAreas db;
    qdx::abreTablas(db);
    qdx::WorkArea& texto = db.area(qdx::kAreaTexto);
    Semaforo semaforo;
    for (char c; (c = Station::next(in)) != 0;) {
        bool ok = true;
        switch (c) {
            case 's': semaforo = Semaforo(texto, std::uint8_t(Station::next(in))); ok = semaforo.held(); break;
            case 'd': semaforo.suelta(); break;
            case 'r':
                texto.go(std::uint8_t(Station::next(in)));
                ok = texto.bloqueoRegistro();
                break;
            case 't': ok = texto.lockTable(); break;
            case 'u': db.unlockAll(); break;
            default: ok = false;
        }
        Station::answer(out, ok ? '1' : '0');
    }
}

std::string orden(char c, std::uint32_t registro) { return std::string{c, char(registro)}; }

class Semaforos : public ::testing::Test {
protected:
    Semaforos() : carpeta_("semaforos", true) {}
    qdxtest::WorkDir carpeta_;
};

// The station inside the guarded operation locks the family counter and
// an invoice concept in RENTEXTO and then releases every lock, as the
// operations do: the semaphore stays, and every other station still sees
// it as the record's lock.
TEST_F(Semaforos, HeldWhileTheStationLocksAndReleasesOtherRecordsOfTheTable) {
    Station otra(estacion);  // made first: it must not share the parent's opens
    qdx::WorkAreas db;
    qdx::abreTablas(db);
    qdx::WorkArea& texto = db.area(qdx::kAreaTexto);
    Semaforo semaforo(texto, qdx::semaforo::kRentas);
    ASSERT_TRUE(semaforo);
    for (std::uint32_t registro : {1u, 5u}) {
        texto.go(registro);
        ASSERT_TRUE(texto.bloqueoRegistro());
    }
    db.unlockAll();

    EXPECT_EQ(otra.ask(orden('s', qdx::semaforo::kRentas)), '0');
    EXPECT_EQ(otra.ask(orden('r', qdx::semaforo::kRentas)), '0');
    EXPECT_EQ(otra.ask("t"), '0');  // file maintenance: "another user"
    EXPECT_EQ(otra.ask(orden('r', 1)), '1');  // the counter was let go
    EXPECT_EQ(otra.ask(orden('s', qdx::semaforo::kPatrimonios)), '1');  // another semaphore
    EXPECT_EQ(otra.ask("d"), '1');
    EXPECT_EQ(otra.ask("u"), '1');

    semaforo.suelta();
    EXPECT_FALSE(semaforo);
    EXPECT_EQ(otra.ask(orden('s', qdx::semaforo::kRentas)), '1');
    EXPECT_FALSE(Semaforo(texto, qdx::semaforo::kRentas));  // now the other one is inside
    EXPECT_EQ(otra.ask("d"), '1');
    EXPECT_TRUE(Semaforo(texto, qdx::semaforo::kRentas));
    EXPECT_EQ(otra.ask("t"), '1');  // nothing held any more
}

// However the operation ends, the semaphore goes with its holder: moved
// out, dropped by an exception, or with the station's process.
TEST_F(Semaforos, GoesOnEveryWayOut) {
    Station otra(estacion), muere(estacion);
    qdx::WorkAreas db;
    qdx::abreTablas(db);
    qdx::WorkArea& texto = db.area(qdx::kAreaTexto);
    const std::string despacho = orden('s', qdx::semaforo::kDespacho);
    {
        Semaforo a(texto, qdx::semaforo::kDespacho);
        Semaforo b = std::move(a);
        EXPECT_FALSE(a);
        EXPECT_TRUE(b);
        EXPECT_EQ(b.registro(), qdx::semaforo::kDespacho);
        EXPECT_EQ(otra.ask(despacho), '0');
        try {
            Semaforo c = std::move(b);
            throw std::runtime_error("la operación falla");
        } catch (const std::runtime_error&) {
        }
        EXPECT_EQ(otra.ask(despacho), '1');
        EXPECT_EQ(otra.ask("d"), '1');
    }
    ASSERT_EQ(muere.ask(despacho), '1');
    EXPECT_FALSE(Semaforo(texto, qdx::semaforo::kDespacho));
    muere.kill();
    EXPECT_TRUE(Semaforo(texto, qdx::semaforo::kDespacho));
}

// Refused: the bell, the operation's message on row 23, a key, and the
// family table selected; granted: nothing shown, no key taken.
TEST_F(Semaforos, RefusalTellsTheUserWhoIsInside) {
    const struct {
        std::uint32_t registro;
        const char* mensaje;
    } casos[] = {
        {qdx::semaforo::kRentas, "¡ HAY OTRO USUARIO IMPRIMIENDO RENTAS CONTINUAS ! "},
        {qdx::semaforo::kPatrimonios, "¡ HAY OTRO USUARIO IMPRIMIENDO PATRIMONIOS CONTINUOS ! "},
        {qdx::semaforo::kDespacho, "¡ HAY OTRO USUARIO EN UTILIDADES DE DESPACHO ! "},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.registro);
        Station otra(estacion);
        qdx::HeadlessFrontend fe({'x'});
        qdx::Console con(fe);
        qdx::Qdx q(con, qdx::initialSettings());
        q.mem.MMEMAVISO = "\x07";
        qdx::abreTablas(q.db);
        q.db.select(qdx::kAreaTexto);

        ASSERT_EQ(otra.ask(orden('s', caso.registro)), '1');
        EXPECT_FALSE(qdx::tomaSemaforo(q, caso.registro));
        EXPECT_EQ(qdx::trimRight(qdx::cp850ToUtf8(fe.line(23))), "    " + qdx::trimRight(caso.mensaje));
        EXPECT_EQ(fe.bells(), 1u);
        EXPECT_EQ(fe.position(), 1u);  // the key was awaited
        EXPECT_EQ(q.db.current, qdx::kAreaLista);

        ASSERT_EQ(otra.ask("d"), '1');
        q.con.screen.clear(23, 0, 23, 79);
        qdx::Semaforo s = qdx::tomaSemaforo(q, caso.registro);
        EXPECT_TRUE(s);
        EXPECT_EQ(fe.position(), 1u);
        EXPECT_EQ(otra.ask(orden('s', caso.registro)), '0');
    }
}

}  // namespace semaforos
