// Every work that puts files in place of live ones (the roll-over, a link
// table's import, the layout upgrade, the screen-text merge) goes through
// the one swap of the toolkit, which empties the station's log of changes
// before the first live file changes: a change the log held for the table
// replaced is never replayed, after a power cut, into the new table under
// the same name.  Here the two works of the start: a station changes the
// live table (forced through its log only), then the work replaces it, the
// station is killed and the machine starts again.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "kit/areas.h"
#include "kit/textos.h"
#include "platform/dbf.h"
#include "platform/diario.h"
#include "platform/workarea.h"
#include "shell/qdx.h"
#include "support/textos.h"
#include "support/workdir.h"

namespace {

using namespace qdx;
namespace fs = std::filesystem;

// Runs `cambia` then `sustituye` in a child that is killed once both are
// done (its log left in the folder), then opens the tables as the next
// start after a power cut would.
void cambiaSustituyeYCorta(const std::function<void()>& cambia, const std::function<bool()>& sustituye) {
    cierraDiarios();
    int listo[2];
    ASSERT_EQ(::pipe(listo), 0);
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        try {
            cambia();
            if (!sustituye()) ::_exit(5);
        } catch (...) {
            ::_exit(4);
        }
        if (::write(listo[1], "1", 1) != 1) ::_exit(7);
        for (;;) ::pause();
    }
    char c = 0;
    const bool hecho = ::read(listo[0], &c, 1) == 1;
    ::kill(pid, SIGKILL);
    int st = 0;
    ::waitpid(pid, &st, 0);
    ::close(listo[0]);
    ::close(listo[1]);
    ASSERT_TRUE(hecho) << "the work did not complete: status " << st;
}

// The tables opened as the next start after a power cut opens them: the
// logs of stations gone are replayed.  `mira` sees them open.
void abreTrasElCorte(const std::function<void(WorkAreas&)>& mira = {}) {
    assumeBootId("otro arranque");
    {
        WorkAreas db;
        abreTablas(db);
        if (mira) mira(db);
        db.closeAll();
    }
    assumeBootId("");
}

// The upgrade that sets a pair of an old layout aside and puts the
// delivered, empty, pair in its place: the return table, of the same
// layout as the new one, had a record appended.
TEST(SustitucionesDelArranque, LaActualizacionNoRecibeLosCambiosDeLaTablaApartada) {
    qdxtest::WorkDir dir{"sustitucion_actualizacion"};
    DbfTable::create("LISTA14.DBF", {{"RENTANUM", 'N', 3, 0, 0}});
    fs::copy_file("RENTA14.RES", "RENTA14.DBF");
    cambiaSustituyeYCorta(
        [] {
            WorkAreas db;
            WorkArea& r = db.use(1, "RENTA14");
            if (!r.appendFilled({{"RENTANUM", Num(9)}})) throw std::runtime_error("append");
            r.volcado();  // durable through the log only
            db.closeAll();
        },
        [&] { return actualizaFicheros(DosPaths::forWorkDir(dir.dir())) == Actualizacion::Sustitucion; });
    abreTrasElCorte([](WorkAreas& db) {
        EXPECT_EQ(db.area(kAreaRenta14).recCount(), 0u)
            << "a change of the table set aside was replayed into the new one";
    });
    EXPECT_EQ(DbfTable::open("RENTA14.PDF")->recordCount(), 1u);
}

// The first merge of the delivered screen texts, which takes the block
// lines from the delivery (the office's edit stays in RENTEXTO.DB1).
TEST(SustitucionesDelArranque, LaMezclaDeTextosNoRecibeLosCambiosDeLaTablaAnterior) {
    qdxtest::WorkDir dir{"sustitucion_textos", true};
    const auto entrega = qdxtest::leeTextos(qdxtest::textosEntregados());
    qdxtest::escribeTextos("RENTEXTO.DBF", entrega);
    fs::copy_file(qdxtest::textosEntregados(), "RENTEXTO.RES");
    // The record of the title of screen "A ".
    std::uint32_t titulo = 0;
    for (std::size_t i = 0; i < entrega.size() && !titulo; ++i)
        if (entrega[i].clave == "A ") titulo = std::uint32_t(i + 1);
    ASSERT_NE(titulo, 0u);
    cambiaSustituyeYCorta(
        [&] {
            WorkAreas db;
            WorkArea& t = db.use(kAreaTexto, "RENTEXTO.DBF", "TEXTO");
            t.go(titulo);
            if (!t.bloqueoRegistro()) throw std::runtime_error("lock");
            t.replace("TEXTO", "MI TITULO");
            t.volcado();  // durable through the log only
            db.closeAll();
        },
        [&] { return renuevaTextos(DosPaths::forWorkDir(dir.dir())) == RenovacionTextos::Renovada; });
    abreTrasElCorte();
    EXPECT_EQ(qdxtest::leeTextos("RENTEXTO.DBF")[titulo - 1].texto, entrega[titulo - 1].texto)
        << "a change of the table replaced was replayed into the merged one";
    EXPECT_EQ(qdxtest::leeTextos("RENTEXTO.DB1")[titulo - 1].texto, "MI TITULO");
}

}  // namespace
