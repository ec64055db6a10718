// The folder's one log of changes, as stations (processes) meet in it:
// changes replayed in the order the stations made them, appends whose
// bytes never reached the disk, logs written for other files, and the
// same replay whatever the boot.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "platform/dbf.h"
#include "platform/diario.h"
#include "platform/fileio.h"
#include "platform/headless.h"
#include "platform/keyboard.h"
#include "platform/testhooks.h"
#include "platform/workarea.h"
#include "table_fixture.h"

namespace {

using namespace qdx;
using qdx::test::TempDirTest;

constexpr std::uint32_t kRecLen = 11;  // mark + TEXTO C(10)

class Orden : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        DbfTable::create("T.DBF", {{"TEXTO", 'C', 10}});
        auto t = DbfTable::open("T.DBF");
        ASSERT_TRUE(t->lockTable());
        for (int i = 1; i <= 20; ++i) t->appendRecord(" R" + std::to_string(i));
        t->unlockAll();
        t.reset();
        cierraDiarios();  // the fixture's changes forced, the log empty
    }
    void TearDown() override {
        cierraDiarios();
        TempDirTest::TearDown();
    }

    // A station (a process of its own) that runs `work` and then waits,
    // alive, until it is killed: its changes durable, its end never run.
    struct Puesto {
        pid_t pid = -1;
        static inline int aviso = -1;
        // Inside the work: says it is done so far, and waits to be killed.
        [[noreturn]] static void listoYEspera() {
            if (::write(aviso, "k", 1) != 1) ::_exit(4);
            for (;;) ::pause();
        }
        explicit Puesto(const std::function<void()>& work) {
            int p[2];
            if (::pipe(p) != 0) std::abort();
            pid = ::fork();
            if (pid == 0) {
                ::close(p[0]);
                aviso = p[1];
                try {
                    work();
                } catch (...) {
                    ::_exit(3);
                }
                listoYEspera();
            }
            ::close(p[1]);
            char c = 0;
            const bool ok = ::read(p[0], &c, 1) == 1;
            ::close(p[0]);
            EXPECT_TRUE(ok) << "the station did not finish its work";
        }
        void mata() {
            if (pid > 0) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, nullptr, 0);
                pid = -1;
            }
        }
        ~Puesto() { mata(); }
    };

    static void cambia(std::uint32_t recno, const std::string& texto) {
        auto t = DbfTable::open("T.DBF");
        if (!t->lockRecord(recno)) throw std::runtime_error("locked");
        std::string rec = t->blankRecord();
        std::memcpy(rec.data() + 1, texto.data(), std::min<std::size_t>(texto.size(), 10));
        t->writeRecord(recno, rec);
        fuerzaDiario(*diarioExistente("."));
    }
    static std::uint32_t alta(const std::string& texto) {
        auto t = DbfTable::open("T.DBF");
        std::string rec = t->blankRecord();
        std::memcpy(rec.data() + 1, texto.data(), std::min<std::size_t>(texto.size(), 10));
        const std::uint32_t n = t->appendRecord(rec);
        fuerzaDiario(*diarioExistente("."));
        return n;
    }
    static std::string texto(std::uint32_t recno) {
        auto t = DbfTable::open("T.DBF");
        std::string rec;
        if (recno > t->recordCount() || !t->readRecord(recno, rec)) return "<none>";
        std::string s = rec.substr(1);
        while (!s.empty() && s.back() == ' ') s.pop_back();
        return s;
    }
    // The table's record `recno` in raw bytes `img` set to `texto`.
    static void pon(std::string& img, std::uint32_t recno, const std::string& texto) {
        const std::uint32_t hdr = std::uint8_t(img[8]) | std::uint8_t(img[9]) << 8;
        std::string rec(kRecLen, ' ');
        std::memcpy(rec.data() + 1, texto.data(), texto.size());
        img.replace(hdr + (recno - 1) * kRecLen, kRecLen, rec);
    }
};

// Station A changes record 1 to Y and saves; station B puts it back to R1
// and saves; the power goes.  Whichever of the table's writes reached the
// disk, and whatever the boot, the next start finds R1: the log's order,
// not a record's content, says which change came last.  Before the log
// had an order, five of these six outcomes ended with Y.
TEST_F(Orden, UnCambioDeshechoPorOtroPuestoSigueDeshechoTrasUnCorte) {
    const std::string antes = slurp("T.DBF");
    Puesto a([] { cambia(1, "R1Y"); });
    Puesto b([] { cambia(1, "R1"); });
    const std::string log = slurp("DIARIO.LOG");
    a.mata();
    b.mata();
    std::string conY = antes;
    pon(conY, 1, "R1Y");
    for (const std::string& boot : {std::string(), std::string("otro arranque")})
        for (const std::string* tabla : {&antes, static_cast<const std::string*>(&conY)}) {
            SCOPED_TRACE(boot + (tabla == &antes ? " table as before" : " table with Y"));
            spit("T.DBF", *tabla);
            spit("DIARIO.LOG", log);
            assumeBootId(boot);
            EXPECT_EQ(texto(1), "R1");
            assumeBootId("");
            cierraDiarios();
        }
}

// The same when B left the program before the cut (its checkpoint forced
// R1) and A was killed: A's record is behind B's, and never written over it.
TEST_F(Orden, UnPuestoQueSaleNoDejaQueOtroReescribaLoViejo) {
    Puesto a([] { cambia(1, "R1Y"); });
    {
        Puesto b([] {
            cambia(1, "R1");
            if (!cierraDiarios()) throw std::runtime_error("exit");
        });
    }
    const std::string log = slurp("DIARIO.LOG");
    const std::string tabla = slurp("T.DBF");
    a.mata();
    spit("T.DBF", tabla);
    spit("DIARIO.LOG", log);
    // The next morning's first open, after the machine was shut down.
    assumeBootId("otro arranque");
    EXPECT_EQ(texto(1), "R1");
    assumeBootId("");
}

// A appends record 21 and saves, B appends 22 and saves; the disk holds
// the header counting 22, record 21 all zeros, record 22 whole.  The next
// start puts record 21 back from the log, and no repair is told.
TEST_F(Orden, UnaAltaQueNoLlegoAlDiscoVuelveDelDiario) {
    Puesto a([] {
        if (alta("A21") != 21) throw std::runtime_error("21");
    });
    Puesto b([] {
        if (alta("B22") != 22) throw std::runtime_error("22");
    });
    const std::string log = slurp("DIARIO.LOG");
    std::string img = slurp("T.DBF");
    a.mata();
    b.mata();
    const std::uint32_t hdr = std::uint8_t(img[8]) | std::uint8_t(img[9]) << 8;
    img.replace(hdr + 20 * kRecLen, kRecLen, std::string(kRecLen, '\0'));
    spit("T.DBF", img);
    spit("DIARIO.LOG", log);
    (void)takeTableRepairs();
    EXPECT_EQ(texto(21), "A21");
    EXPECT_EQ(texto(22), "B22");
    EXPECT_TRUE(takeTableRepairs().empty());
    // The same with the count of 20 on disk and neither record there.
    img.resize(hdr + 20 * kRecLen);
    img[4] = 20;
    cierraDiarios();
    spit("T.DBF", img);
    spit("DIARIO.LOG", log);
    EXPECT_EQ(texto(21), "A21");
    EXPECT_EQ(texto(22), "B22");
}

// A log written for another folder's tables of the same names, or naming
// a file outside its folder, acts on nothing: it is set aside under a name
// that says so, the table stays as it is, and the start is told once.
TEST_F(Orden, UnDiarioDeOtrosFicherosNoSeAplica) {
    const std::string antes = slurp("T.DBF");
    Puesto a([] {
        cambia(3, "AJENO");
        if (alta("AJENO") != 21) throw std::runtime_error("21");
    });
    const std::string log = slurp("DIARIO.LOG");
    a.mata();
    // Another office's table of the same name: another identity.
    for (const char* como : {"otra oficina", "nombre fuera de la carpeta"}) {
        SCOPED_TRACE(como);
        cierraDiarios();
        std::filesystem::remove("T.DBF");
        std::filesystem::remove("DIARIO.LOG");
        DbfTable::create("T.DBF", {{"TEXTO", 'C', 10}});
        {
            auto t = DbfTable::open("T.DBF");
            t->lockTable();
            for (int i = 1; i <= 20; ++i) t->appendRecord(" R" + std::to_string(i));
        }
        cierraDiarios();
        const std::string nueva = slurp("T.DBF");
        std::string l = log;
        if (std::string(como) == "nombre fuera de la carpeta") {
            // The same log with its table's name made "../T.DBF" is no log
            // of this folder's: its records fail their check or name no
            // file of the folder.
            const auto at = l.find("T.DBF");
            ASSERT_NE(at, std::string::npos);
            l.replace(at, 5, "/.DBF");
        }
        spit("DIARIO.LOG", l);
        (void)takeAvisosDiario();
        EXPECT_EQ(texto(3), "R3");
        EXPECT_EQ(texto(21), "<none>");
        EXPECT_EQ(slurp("T.DBF").substr(32), nueva.substr(32));
        if (std::string(como) == "otra oficina") {
            // Which table, how many changes, and where the log went, each
            // message whole within the message row (75 characters).
            const auto avisos = takeAvisosDiario();
            EXPECT_EQ(avisos, (std::vector<std::string>{
                                  "\xAD T.DBF: 2 CAMBIOS SIN APLICAR ! Pulse una tecla",
                                  "\xAD DIARIO AJENO: VEA DIARIO01.APA Y LA GUIA ! Pulse una tecla"}));
            for (const std::string& a : avisos) EXPECT_LE(a.size(), 75u) << a;
            EXPECT_TRUE(std::filesystem::exists("DIARIO01.APA"));
        }
        for (const char* f : {"DIARIO01.APA", "DIARIO02.APA"}) std::filesystem::remove(f);
    }
    (void)antes;
}

// Work over several records is one change: a station killed in the middle
// of it leaves nothing of it once another station takes the log, and a
// power cut after it was confirmed leaves all of it.
TEST_F(Orden, UnCambioDeVariosRegistrosEsEnteroONada) {
    const std::string antes = slurp("T.DBF");
    Puesto a([] {
        auto t = DbfTable::open("T.DBF");
        CambioVarios c(".", "PRUEBA DE VARIOS");
        t->lockTable();
        for (std::uint32_t r : {2u, 4u, 6u}) {
            std::string rec = t->blankRecord();
            rec[0] = '*';
            std::memcpy(rec.data() + 1, "BORRADO", 7);
            t->writeRecord(r, rec);
        }
        fuerzaDiario(*diarioExistente("."));
        Puesto::listoYEspera();  // killed before confirmation
    });
    EXPECT_EQ(texto(2), "BORRADO");  // seen while its station lives
    a.mata();
    (void)takeAvisosDiario();
    recuperaCambiosVarios(".");
    auto d = diarioDe(".");
    recuperaCambiosVarios(".");
    EXPECT_EQ(texto(2), "R2");
    EXPECT_EQ(texto(4), "R4");
    EXPECT_EQ(texto(6), "R6");
    const auto avisos = takeAvisosDiario();
    ASSERT_EQ(avisos.size(), 1u);
    EXPECT_NE(avisos[0].find("PRUEBA DE VARIOS INTERRUMPIDA: DESHECHA"), std::string::npos) << avisos[0];

    // Confirmed, then the power goes with none of the table's writes on disk.
    d.reset();
    cierraDiarios();
    const std::string limpia = slurp("T.DBF");
    Puesto b([] {
        auto t = DbfTable::open("T.DBF");
        CambioVarios c(".", "PRUEBA DE VARIOS");
        t->lockTable();
        for (std::uint32_t r : {2u, 4u}) t->writeRecord(r, std::string(" HECHO") + std::string(kRecLen - 6, ' '));
        c.confirma();
        Puesto::listoYEspera();
    });
    const std::string log = slurp("DIARIO.LOG");
    b.mata();
    spit("T.DBF", limpia);
    spit("DIARIO.LOG", log);
    EXPECT_EQ(texto(2), "HECHO");
    EXPECT_EQ(texto(4), "HECHO");
    (void)antes;
}

// Station A changes record 1 ("R1" to "X1", one byte) and saves; station B
// changes it to "Q9", and its table page reaches the disk while its log
// record does not (a power cut before B's forcing).  The next start finds
// A's change or B's whole, never a record of both: before, the replay put
// A's one changed byte over B's page and left "X9", a content no station
// wrote.
TEST_F(Orden, UnCambioNoGuardadoNoSeMezclaConElAnterior) {
    Puesto a([] { cambia(1, "X1"); });
    const std::string log = slurp("DIARIO.LOG");
    a.mata();
    Puesto b([] {
        auto t = DbfTable::open("T.DBF");
        if (!t->lockRecord(1)) throw std::runtime_error("locked");
        std::string rec = t->blankRecord();
        std::memcpy(rec.data() + 1, "Q9", 2);
        t->writeRecord(1, rec);
    });
    const std::string tabla = slurp("T.DBF");
    b.mata();
    cierraDiarios();
    spit("T.DBF", tabla);
    spit("DIARIO.LOG", log);
    (void)takeAvisosDiario();
    const std::string hay = texto(1);
    EXPECT_TRUE(hay == "X1" || hay == "Q9") << hay;
}

// A backup taken with every station out, restored over the working folder
// after a power cut that left changes in the log: the office works on
// exactly the backup, byte for byte in its records, and nothing of the
// lost day is applied to it.  The same when the restore brings no log and
// the guide's procedure removed the one left.
TEST_F(Orden, UnaCopiaRepuestaEsExactamenteLaCopia) {
    namespace fs = std::filesystem;
    fs::create_directories("../copia_" + std::to_string(::getpid()));
    const std::string copia = "../copia_" + std::to_string(::getpid());
    for (const auto& e : fs::directory_iterator(".")) fs::copy_file(e.path(), copia + "/" + e.path().filename().string());
    const std::string respaldo = slurp("T.DBF");
    Puesto a([] {
        cambia(1, "PERDIDO");
        if (alta("DEL DIA") != 21) throw std::runtime_error("21");
    });
    const std::string log = slurp("DIARIO.LOG");
    a.mata();
    for (const bool conDiario : {true, false}) {
        SCOPED_TRACE(conDiario ? "the backup's log copied back" : "the log left removed");
        // The power cut: the table as last forced, the log with the day.
        spit("T.DBF", respaldo);
        spit("DIARIO.LOG", log);
        // The restore.
        for (const auto& e : fs::directory_iterator(copia))
            if (conDiario || e.path().filename() != "DIARIO.LOG")
                fs::copy_file(e.path(), e.path().filename(), fs::copy_options::overwrite_existing);
        if (!conDiario) fs::remove("DIARIO.LOG");
        (void)takeAvisosDiario();
        EXPECT_EQ(texto(1), "R1");
        EXPECT_EQ(texto(21), "<none>");
        cierraDiarios();
        EXPECT_EQ(slurp("T.DBF").substr(32), respaldo.substr(32));
        EXPECT_TRUE(takeAvisosDiario().empty());
    }
    fs::remove_all(copia);
}

// A station killed in the middle of work over several records, then the
// next station starts alone in the folder: the replay undoes the work and
// says what it undid in the work's own words, as a station that finds it
// while others run says it.
TEST_F(Orden, ObraDeshechaAlArrancarSoloDiceQueEra) {
    Puesto a([] {
        auto t = DbfTable::open("T.DBF");
        CambioVarios c(".", "PRUEBA DE VARIOS");
        t->lockTable();
        for (std::uint32_t r : {2u, 4u}) t->writeRecord(r, std::string(" MEDIO") + std::string(kRecLen - 6, ' '));
        Puesto::listoYEspera();  // killed before confirmation
    });
    a.mata();
    (void)takeAvisosDiario();
    EXPECT_EQ(texto(2), "R2");  // the first open here replays the log
    EXPECT_EQ(texto(4), "R4");
    const auto avisos = takeAvisosDiario();
    ASSERT_EQ(avisos.size(), 1u);
    EXPECT_EQ(avisos[0], "\xAD PRUEBA DE VARIOS INTERRUMPIDA: DESHECHA ! Pulse una tecla");
}

// Station A writes two records as one work and is killed right after the
// log record that confirms it, before the log's header says so, while
// station B runs.  The next station to take the log keeps the work whole
// and says nothing: it was confirmed.  Before, that station found the
// work's slot still open and its station gone, and undid it ("PRUEBA DE
// VARIOS INTERRUMPIDA: DESHECHA"): a work reported finished came back.
TEST_F(Orden, UnaObraConfirmadaSigueSiSuPuestoMuereAntesDeContarla) {
    Puesto b([] { (void)DbfTable::open("T.DBF")->recordCount(); });
    const pid_t pid = ::fork();
    if (pid == 0) {
        auto t = DbfTable::open("T.DBF");
        CambioVarios c(".", "PRUEBA DE VARIOS");
        if (!t->lockTable()) ::_exit(3);
        for (std::uint32_t r : {2u, 4u}) t->writeRecord(r, std::string(" HECHO") + std::string(kRecLen - 6, ' '));
        killAtWrite(2);  // its confirming record written, the header not
        c.confirma();
        ::_exit(0);
    }
    int st = 0;
    ::waitpid(pid, &st, 0);
    ASSERT_TRUE(WIFSIGNALED(st)) << "the station was not killed in the confirmation";
    (void)takeAvisosDiario();
    EXPECT_EQ(texto(2), "HECHO");
    EXPECT_EQ(texto(4), "HECHO");
    for (const std::string& a : takeAvisosDiario()) EXPECT_EQ(a.find("DESHECHA"), std::string::npos) << a;
}

// A checkpoint begins a new epoch and a change is logged in it; a power cut
// keeps the log's header as the epoch before left it and the page after it
// as the new epoch's change wrote it.  The start finds a record of a later
// epoch where the earlier one's go on: that checkpoint had forced every
// file first, so nothing is missing or damaged, and the office goes on
// with no word.  Before, the start took it for a damaged log, set it aside
// (DIARIO01.APA) and told the clerk to look at it with the guide.
TEST_F(Orden, UnaEpocaNuevaCuyaCabeceraNoLlegoNoEsUnDiarioDanado) {
    cierraDiarios();
    cambia(2, "X2");
    const std::string anterior = slurp("DIARIO.LOG");
    checkpointDiario(*diarioExistente("."));
    cambia(4, "Y4");
    std::string log = slurp("DIARIO.LOG");
    log.replace(0, 4096, anterior.substr(0, 4096));
    const std::string tabla = slurp("T.DBF");
    cierraDiarios();
    spit("T.DBF", tabla);
    spit("DIARIO.LOG", log);
    (void)takeAvisosDiario();
    EXPECT_EQ(texto(2), "X2");
    EXPECT_EQ(texto(4), "Y4");
    EXPECT_TRUE(takeAvisosDiario().empty());
    EXPECT_FALSE(std::filesystem::exists("DIARIO01.APA"));
    // The new epoch is past the one whose record is still in the file: a
    // change logged now and replayed is this one, not that.
    cierraDiarios();
    cambia(6, "Z6");
    const std::string tabla2 = slurp("T.DBF");
    std::string log2 = slurp("DIARIO.LOG");
    cierraDiarios();
    spit("T.DBF", tabla2);
    spit("DIARIO.LOG", log2);
    EXPECT_EQ(texto(4), "Y4");
    EXPECT_EQ(texto(6), "Z6");
    EXPECT_TRUE(takeAvisosDiario().empty());
}

// Works over several records one after another, each confirmed, with no
// single change between them: the log is emptied at a checkpoint as it
// fills, as it is between single changes.  Before, no checkpoint passed the
// start of a work, and the log filled up: a work of this size
// failed with "fichero demasiado grande" once the log was full.
TEST_F(Orden, CambiosDeVariosSeguidosNoLlenanElDiario) {
    cierraDiarios();
    std::filesystem::remove("DIARIO.LOG");
    assumeLogCapacity(4 * 4096);
    struct Capacidad {
        ~Capacidad() { assumeLogCapacity(0); }
    } capacidad;
    auto t = DbfTable::open("T.DBF");
    for (int n = 0; n < 40; ++n) {
        SCOPED_TRACE(n);
        CambioVarios c(".", "PRUEBA DE VARIOS");
        ASSERT_TRUE(t->lockTable());
        for (std::uint32_t r = 1; r <= 20; ++r) {
            std::string rec = t->blankRecord();
            const std::string x = std::to_string(n) + "-" + std::to_string(r);
            std::memcpy(rec.data() + 1, x.data(), x.size());
            ASSERT_NO_THROW(t->writeRecord(r, rec));
        }
        t->unlockAll();
        ASSERT_NO_THROW(c.confirma());
    }
    t.reset();
    EXPECT_EQ(texto(20), "39-20");
}

// The log's header as the tests read it: its epoch (a checkpoint begins a
// new one) and where its next record goes.
struct Cabeza {
    std::uint64_t epoca = 0, fin = 0;
};
Cabeza cabezaDelDiario() {
    Cabeza c;
    const int fd = ::open("DIARIO.LOG", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return c;
    std::uint8_t b[8];
    if (preadFull(fd, b, 8, 16) == 8) c.epoca = get64(b);
    if (preadFull(fd, b, 8, 128) == 8) c.fin = get64(b);
    ::close(fd);
    return c;
}

class Reposo : public Orden {
protected:
    static constexpr std::size_t kCapacidadPrueba = 16 * 4096;
    void SetUp() override {
        Orden::SetUp();
        std::filesystem::remove("DIARIO.LOG");
        assumeLogCapacity(kCapacidadPrueba);
    }
    void TearDown() override {
        assumeLogCapacity(0);
        Orden::TearDown();
    }
    // Rewrites of record 1 until the log's epoch fills past `parte` of it.
    static void llenaHasta(DbfTable& t, double parte) {
        for (int n = 0; cabezaDelDiario().fin < 4096 + parte * (kCapacidadPrueba - 4096); ++n) {
            std::string rec = t.blankRecord();
            const std::string x = "L" + std::to_string(n);
            std::memcpy(rec.data() + 1, x.data(), x.size());
            t.writeRecord(1, rec);
        }
    }
};

// The change that finds the log half full is not the one that empties it:
// the station does it while it waits for the clerk's key.  Before, the
// change past half made the checkpoint itself, forcing every file the log
// named on the clerk's key.
TEST_F(Reposo, ElCambioQueHallaElDiarioAMedioNoHaceElCheckpoint) {
    auto t = DbfTable::open("T.DBF");
    ASSERT_TRUE(t->lockRecord(1));
    llenaHasta(*t, 0.55);
    const Cabeza antes = cabezaDelDiario();
    std::string rec = t->blankRecord();
    std::memcpy(rec.data() + 1, "OTRO", 4);
    t->writeRecord(1, rec);
    const Cabeza despues = cabezaDelDiario();
    EXPECT_EQ(despues.epoca, antes.epoca);
    EXPECT_GT(despues.fin, antes.fin);
    // The wait for a key makes it.
    checkpointEnReposo();
    EXPECT_EQ(cabezaDelDiario().epoca, antes.epoca + 1);
    EXPECT_EQ(cabezaDelDiario().fin, 4096u);
    t.reset();
    EXPECT_EQ(texto(1), "OTRO");
}

// Below a quarter nothing is due; a change whose record does not fit makes
// the checkpoint itself; the log keeps the room it was made with, never cut
// nor grown, its blocks all there from the start.
TEST_F(Reposo, ElDiarioGuardaSuSitioYSoloUnDiarioLlenoHaceElCheckpointEnUnCambio) {
    auto t = DbfTable::open("T.DBF");
    ASSERT_TRUE(t->lockRecord(1));
    llenaHasta(*t, 0.1);
    struct stat st0 {};
    ASSERT_EQ(::stat("DIARIO.LOG", &st0), 0);
    EXPECT_EQ(std::size_t(st0.st_size), kCapacidadPrueba);
    EXPECT_GE(std::size_t(st0.st_blocks) * 512, kCapacidadPrueba);
    const Cabeza poco = cabezaDelDiario();
    checkpointEnReposo();
    EXPECT_EQ(cabezaDelDiario().epoca, poco.epoca);
    // Filled to the brim: the change that does not fit empties it.
    std::uint64_t ultimo = 0;
    for (int n = 0; n < 100000 && cabezaDelDiario().epoca == poco.epoca; ++n) {
        ultimo = cabezaDelDiario().fin;
        std::string rec = t->blankRecord();
        const std::string x = "B" + std::to_string(n);
        std::memcpy(rec.data() + 1, x.data(), x.size());
        t->writeRecord(1, rec);
    }
    EXPECT_GT(cabezaDelDiario().epoca, poco.epoca);
    EXPECT_GT(ultimo, kCapacidadPrueba - 128);
    struct stat st1 {};
    ASSERT_EQ(::stat("DIARIO.LOG", &st1), 0);
    EXPECT_EQ(st1.st_size, st0.st_size);
    EXPECT_EQ(st1.st_blocks, st0.st_blocks);
    EXPECT_EQ(st1.st_ino, st0.st_ino);
}

// The keyboard's wait is where the station makes it: not while keys are
// typed ahead, at once when it would wait for the clerk.
TEST_F(Reposo, LaEsperaDeUnaTeclaHaceElCheckpoint) {
    auto t = DbfTable::open("T.DBF");
    ASSERT_TRUE(t->lockRecord(1));
    llenaHasta(*t, 0.3);
    const Cabeza antes = cabezaDelDiario();
    Screen pantalla;
    HeadlessFrontend fe({'A'});
    Keyboard teclado(fe, pantalla);
    EXPECT_EQ(teclado.wait(), 'A');
    EXPECT_EQ(cabezaDelDiario().epoca, antes.epoca);
    EXPECT_THROW(teclado.wait(), InputClosed);
    EXPECT_EQ(cabezaDelDiario().epoca, antes.epoca + 1);
}

// A write that changes nothing is neither logged nor made: not one write
// of any file (a disk that refuses every write lets it through).  A field
// written alone logs its own bytes, not the record's two images.
TEST_F(Orden, SoloSeAnotaLoQueCambia) {
    std::vector<DbfField> campos = {{"RENTANUM", 'N', 3}, {"DECLANUM", 'N', 1}, {"DECLANOM", 'C', 40}};
    for (int i = 0; i < 7; ++i) campos.push_back({"RELLENO" + std::to_string(i), 'C', 235});
    DbfTable::create("LISTA14.DBF", campos);
    WorkAreas db;
    WorkArea& l = db.use(1, "LISTA14");
    ASSERT_TRUE(l.appendFilled({{"RENTANUM", 5}, {"DECLANUM", 0}, {"DECLANOM", "APELLIDO NOMBRE"}}));
    l.unlock();
    fuerzaDiario(*diarioExistente("."));
    ASSERT_GT(l.table().recordLength(), 1690 - 50);
    const Cabeza antes = cabezaDelDiario();
    ASSERT_TRUE(l.bloqueoRegistro());
    const std::string tabla = slurp("LISTA14.DBF");
    failWritesFrom(1);
    struct Disco {
        ~Disco() { failWritesFrom(0); }
    } disco;
    EXPECT_NO_THROW(l.replace("DECLANOM", "APELLIDO NOMBRE"));
    try {
        l.replace("RENTANUM", Num(5));
    } catch (const std::exception& e) {
        ADD_FAILURE() << e.what();
    }
    failWritesFrom(0);
    EXPECT_EQ(cabezaDelDiario().fin, antes.fin);
    EXPECT_EQ(slurp("LISTA14.DBF"), tabla);
    l.replace("DECLANUM", Num(1));
    const Cabeza uno = cabezaDelDiario();
    // One byte, with the record's head (56 bytes), the table's name and
    // its check.
    EXPECT_LE(uno.fin - antes.fin, 96u);
    l.replace("DECLANOM", "OTRO");
    EXPECT_LE(cabezaDelDiario().fin - uno.fin, 56u + 12 + 40 + 4 + 8);
    l.unlock();
}

}  // namespace
