// A change of several files that cannot be finished: a rename refused
// half-way undoes what was renamed, in the run and at the next start, and
// an undo cut by a kill at any write is carried on by the next start
// without removing a live file that was there before the change.  A note
// that is damaged, or names files that are not its work's, is left alone.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <fstream>
#include <string>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "kit/nota.h"
#include "platform/cp850.h"
#include "platform/dbf.h"
#include "platform/diario.h"
#include "platform/testhooks.h"
#include "platform/workarea.h"
#include "kit/sustitucion.h"
#include "support/ficheros.h"
#include "support/kill_points.h"
#include "support/power_cut.h"
#include "support/sustitucion.h"
#include "support/workdir.h"

namespace {

using namespace qdx;
namespace fs = std::filesystem;

void escribe(const std::string& nombre, const std::string& texto) {
    std::ofstream(nombre, std::ios::binary | std::ios::trunc) << texto;
}

bool deLaPrueba(const std::string& f) { return f.starts_with("X.") || f.starts_with("Y.") || f.starts_with("Z."); }

Reanudado retoma(const fs::path& carpeta) {
    return retomaSustitucion(carpeta, "CAMBIO.PEN", "PRUEBA", deLaPrueba, {});
}

// X and Y replaced together and Z made new; Y's backup name is taken by a
// folder that is not empty, so that setting Y aside is refused after X is
// in place.
struct CambioImposible : ::testing::Test {
    qdxtest::WorkDir dir{"sustitucion"};
    const std::vector<Reemplazo> reemplazos = {
        {"X.NUE", "X.DBF", "X.ANT"}, {"Z.NUE", "Z.DBF", "Z.ANT"}, {"Y.NUE", "Y.DBF", "Y.ANT"}};
    CambioImposible() { prepara(); }
    void prepara() {
        for (const char* n : {"X.NUE", "Y.NUE", "Z.NUE", "X.ANT", "Z.ANT", "Z.DBF", "CAMBIO.PEN"}) fs::remove(n);
        escribe("X.DBF", "x viejo");
        escribe("Y.DBF", "y viejo");
        fs::create_directories("Y.ANT/dentro");
    }
    void cambia() {
        Sustitucion s(dir.dir(), "CAMBIO.PEN", "PRUEBA");
        if (!s.prepara(reemplazos)) throw std::runtime_error("note not written");
        escribe("X.NUE", "x nuevo");
        escribe("Y.NUE", "y nuevo");
        escribe("Z.NUE", "z nuevo");
        if (s.coloca()) throw std::runtime_error("placed");
    }
    void iguales() {
        EXPECT_EQ(qdxtest::leeFichero("X.DBF"), "x viejo");
        EXPECT_EQ(qdxtest::leeFichero("Y.DBF"), "y viejo");
        for (const char* n : {"X.NUE", "Y.NUE", "Z.NUE", "X.ANT", "Z.ANT", "Z.DBF", "CAMBIO.PEN"})
            EXPECT_FALSE(fs::exists(n)) << n;
    }
};

TEST_F(CambioImposible, EnLaMismaCorridaSeDeshace) {
    cambia();
    iguales();
}

// Killed at every write of the run (the undo's included), then the next
// start: every live file as it was, never one removed.
TEST_F(CambioImposible, MatadoEnCadaEscrituraElSiguienteArranqueLoDeshace) {
    int deshechos = 0;
    const long muertes = qdxtest::killAtEveryWrite([&] { prepara(); }, [&] { cambia(); },
                                                   [&](long k) {
                                                       SCOPED_TRACE(k);
                                                       const Reanudado r = retoma(dir.dir());
                                                       EXPECT_NE(r.que, Reanudacion::Danada);
                                                       EXPECT_NE(r.que, Reanudacion::SinTerminar) << r.mensaje;
                                                       EXPECT_NE(r.que, Reanudacion::Terminada);
                                                       deshechos += r.que == Reanudacion::Deshecha;
                                                       iguales();
                                                   });
    EXPECT_GT(muertes, 10);
    EXPECT_GT(deshechos, 0);
}

// The same after a power cut right after each forcing of the run.
TEST_F(CambioImposible, CorteDeLuzTrasCadaForzadoElSiguienteArranqueLoDeshace) {
    const long forzados = qdxtest::powerCutAfterEveryForcing(dir.dir(), [&] { prepara(); }, [&] { cambia(); },
                                                             [&](long) {
                                                                 const Reanudado r = retoma(dir.dir());
                                                                 EXPECT_NE(r.que, Reanudacion::Danada);
                                                                 EXPECT_NE(r.que, Reanudacion::SinTerminar);
                                                                 EXPECT_NE(r.que, Reanudacion::Terminada);
                                                                 iguales();
                                                             });
    EXPECT_GT(forzados, 3);
}

// A note whose check fails, or that names files that are not the work's:
// nothing acted on, nothing removed.
TEST_F(CambioImposible, NotaDanadaOAjenaNoSeToca) {
    escribe("X.NUE", "x nuevo");
    const std::string sana =
        qdxtest::notaDeSustitucion("PRUEBA", kColoca, {{"X.NUE", "X.DBF", "X.ANT"}}, {"X.DBF"});
    LecturaNota l = descodificaNota(sana, "PRUEBA");
    l.nota.ficheros.push_back("RENTEXTO.DBF");
    l.nota.datos["BORRADOS"] = "-";
    const std::string ajena = codificaNota(l.nota);
    const std::string cortada = sana.substr(0, sana.size() - 3);
    for (const std::string& bytes : {ajena, cortada, std::string()}) {
        escribe("CAMBIO.PEN", bytes);
        escribe("RENTEXTO.DBF", "textos");
        EXPECT_EQ(retoma(dir.dir()).que, Reanudacion::Danada);
        EXPECT_EQ(qdxtest::leeFichero("CAMBIO.PEN"), bytes);
        EXPECT_EQ(qdxtest::leeFichero("RENTEXTO.DBF"), "textos");
        EXPECT_EQ(qdxtest::leeFichero("X.DBF"), "x viejo");
        EXPECT_EQ(qdxtest::leeFichero("X.NUE"), "x nuevo");
    }
}

// A sound note acts only on the very files it was written for.  Written
// for X.DBF (replaced by X.NUE) and Z.DBF (new, none before), then laid
// over files that are not those: whatever it would do (remove the live
// file it took for new, put its file over a live one it never saw, set the
// value) is not done.  When none of its work can be half done there, it is
// set aside as CAMBIO.AJE and every file stays as it is; else it stays,
// and so does every file, and the reason is given.
TEST(SustitucionAjena, SoloActuaSobreSusFicheros) {
    qdxtest::WorkDir dir{"sustitucion_ajena"};
    const std::vector<Reemplazo> reemplazos = {{"X.NUE", "X.DBF", "X.ANT"}, {"Z.NUE", "Z.DBF", "Z.ANT"}};
    long valor = 5;
    const ValorDelCambio contador{[&]() -> std::optional<long> { return valor; },
                                  [&](long v) {
                                      valor = v;
                                      return true;
                                  },
                                  "CONTADOR"};
    auto prepara = [&] {
        for (const auto& e : fs::directory_iterator(".")) fs::remove_all(e.path());
        escribe("X.DBF", "x viejo");
        escribe("X.NUE", "x nuevo");
        escribe("Z.NUE", "z nuevo");
    };
    // The notes a change of these files writes, phase by phase, the value
    // going from 0 to 9.
    auto nota = [&](std::uint32_t fase) {
        prepara();
        NotaDeSustitucion n;
        n.fase = fase;
        n.reemplazos = reemplazos;
        n.vivos = {qdxtest::huella("X.DBF"), std::nullopt};
        if (fase != kPrepara) n.apartes = {qdxtest::huella("X.NUE"), qdxtest::huella("Z.NUE")};
        n.valor = 9;
        n.valorAntes = 0;
        return codificaNota(codificaSustitucion("PRUEBA", n));
    };
    const struct {
        const char* nombre;
        std::uint32_t fase;
        std::function<void()> cambia;  // the folder the note is laid over
        Reanudacion que;
    } casos[] = {
        {"preparing, the live file changed since", kPrepara, [] { escribe("X.DBF", "x de otro dia"); },
         Reanudacion::Apartada},
        {"putting in place, over the files of another folder", kColoca,
         [] {
             escribe("X.DBF", "x de otra carpeta");
             escribe("X.NUE", "x nuevo de otra carpeta");
             escribe("Z.NUE", "z nuevo de otra carpeta");
         },
         Reanudacion::Apartada},
        {"undoing, a live file where it found none", kDeshace,
         [] {
             std::filesystem::remove("X.NUE");
             std::filesystem::remove("Z.NUE");
             escribe("X.DBF", "x de la oficina");
             escribe("Z.DBF", "z de la oficina");
         },
         Reanudacion::Apartada},
        {"putting in place, its files built aside but the live one changed since", kColoca,
         [] { escribe("X.DBF", "x de otro dia"); }, Reanudacion::Apartada},
        {"putting in place, one file in place and the other aside changed", kColoca,
         [] {
             std::filesystem::rename("X.DBF", "X.ANT");
             std::filesystem::rename("X.NUE", "X.DBF");
             escribe("Z.NUE", "z cambiado");
         },
         Reanudacion::SinTerminar},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        const std::string bytes = nota(c.fase);
        c.cambia();
        escribe("CAMBIO.PEN", bytes);
        std::map<std::string, std::string> antes;
        for (const auto& e : fs::directory_iterator(".")) antes[e.path().filename()] = qdxtest::leeFichero(e.path());
        valor = 3;
        const Reanudado r = retomaSustitucion(dir.dir(), "CAMBIO.PEN", "PRUEBA", deLaPrueba, contador);
        EXPECT_EQ(r.que, c.que) << r.mensaje;
        std::map<std::string, std::string> despues;
        for (const auto& e : fs::directory_iterator(".")) despues[e.path().filename()] = qdxtest::leeFichero(e.path());
        if (c.que == Reanudacion::Apartada) {
            EXPECT_EQ(r.mensaje, cp("¡ NOTA CAMBIO.PEN AJENA: APARTADA COMO CAMBIO.AJE ! Pulse una tecla"));
            EXPECT_EQ(despues["CAMBIO.AJE"], bytes);
            antes.erase("CAMBIO.PEN");
            despues.erase("CAMBIO.AJE");
        } else {
            EXPECT_EQ(mensajeNotaSinTerminar(r.nota, r.mensaje),
                      cp("¡ CAMBIO.PEN SIN TERMINAR: FICHEROS CAMBIADOS ! Pulse una tecla"));
        }
        EXPECT_EQ(despues, antes);
        EXPECT_EQ(valor, 3);
    }
}

// A note set aside never takes the name of another file: CAMBIO.AJE taken,
// it goes to CAMBIO.AJ1.
TEST(SustitucionAjena, ApartadaSinPisarOtroFichero) {
    qdxtest::WorkDir dir{"sustitucion_apartada"};
    escribe("X.DBF", "x viejo");
    const std::string bytes = qdxtest::notaDeSustitucion("PRUEBA", kPrepara, {{"X.NUE", "X.DBF", "X.ANT"}}, {"X.DBF"});
    escribe("X.DBF", "x de otro dia");
    escribe("CAMBIO.AJE", "otra");
    escribe("CAMBIO.PEN", bytes);
    const Reanudado r = retoma(dir.dir());
    EXPECT_EQ(r.que, Reanudacion::Apartada);
    EXPECT_EQ(qdxtest::leeFichero("CAMBIO.AJE"), "otra");
    EXPECT_EQ(qdxtest::leeFichero("CAMBIO.AJ1"), bytes);
    EXPECT_FALSE(fs::exists("CAMBIO.PEN"));
}

}  // namespace

namespace {

// The folder's log cannot be emptied before the files are noted (the disk
// fills as it is forced into the tables): nothing is changed, and the
// failure names the log, not the change's note.
TEST(SustitucionYDiario, UnDiarioQueNoSeVaciaSeNombra) {
    qdxtest::WorkDir dir{"sustitucion_diario_lleno"};
    cierraDiarios();
    DbfTable::create("T.DBF", {{"CLAVE", 'C', 6}});
    WorkAreas db;
    WorkArea& w = db.use(1, "T.DBF");
    ASSERT_TRUE(w.appendFilled({{"CLAVE", "UNO"}}));
    w.volcado();  // durable through the log only
    const std::string diario = fs::path(nombreDiario(dir.dir().string())).filename().string();
    ASSERT_FALSE(diario.empty());
    {
        Sustitucion s(dir.dir(), "CAMBIO.PEN", "PRUEBA");
        failWritesFrom(1);
        EXPECT_FALSE(s.prepara({{"T.NUE", "T.DBF", "T.ANT"}}));
        failWritesFrom(0);
        EXPECT_EQ(s.fichero(), diario);
        EXPECT_EQ(s.error(), ENOSPC);
        EXPECT_FALSE(s.pendiente());
    }
    EXPECT_FALSE(fs::exists("CAMBIO.PEN"));
    EXPECT_EQ(w.recCount(), 1u);
    db.closeAll();
    cierraDiarios();
}

// A station that changed a table and then replaced it whole: the changes
// its log held for the old table are not replayed into the new one after
// a power cut (an append there would land as the new table's next record).
TEST(SustitucionYDiario, UnaTablaSustituidaNoRecibeLosCambiosDeLaAnterior) {
    qdxtest::WorkDir dir{"sustitucion_diario"};
    cierraDiarios();
    DbfTable::create("T.DBF", {{"CLAVE", 'C', 6}});
    {
        WorkAreas db;
        WorkArea& w = db.use(1, "T.DBF");
        for (const char* c : {"UNO", "DOS"}) ASSERT_TRUE(w.appendFilled({{"CLAVE", c}}));
        w.volcado();
        db.closeAll();
    }
    cierraDiarios();
    fs::copy_file("T.DBF", "NUEVA.DBF");  // the replacement: two records
    int listo[2];
    ASSERT_EQ(::pipe(listo), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        {
            WorkAreas db;
            WorkArea& w = db.use(1, "T.DBF");
            if (!w.appendFilled({{"CLAVE", "VIEJO"}})) ::_exit(4);
            w.volcado();  // record 3 of the old table, durable through the log
            db.closeAll();
        }
        Sustitucion s(dir.dir(), "CAMBIO.PEN", "PRUEBA");
        if (!s.prepara({{"T.NUE", "T.DBF", "T.ANT"}})) ::_exit(5);
        fs::copy_file("NUEVA.DBF", "T.NUE");
        if (!s.coloca()) ::_exit(6);
        if (::write(listo[1], "1", 1) != 1) ::_exit(7);
        for (;;) ::pause();
    }
    char c = 0;
    ASSERT_EQ(::read(listo[0], &c, 1), 1);
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    // The next open after a power cut (another boot) replays the logs of
    // stations gone.
    assumeBootId("otro arranque");
    auto t = DbfTable::open("T.DBF", OpenMode::Shared);
    EXPECT_EQ(t->recordCount(), 2u) << "a change of the replaced table was replayed into the new one";
    t.reset();
    assumeBootId("");
    ::close(listo[0]);
    ::close(listo[1]);
}

}  // namespace
