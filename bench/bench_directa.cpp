// Direct preparation for the PDF step of a family of three returns
// (declarant, spouse and a child) that each fill every page of form 100,
// from the answer "B" at "¿ PREPARAR ?" to the program's end: the three
// returns calculated and written, the list and its batch, the marking
// question answered, the family released, the settings saved and the
// tables closed.  One iteration is one run; only that stretch is timed
// (the station's start, choosing the family and the first questions are
// not).
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench_util.h"
#include "declaracion_llena.h"
#include "families/renta.h"
#include "form100/directa.h"
#include "form100/registro.h"
#include "kit/areas.h"
#include "kit/calculo.h"
#include "kit/settings.h"
#include "platform/console.h"
#include "platform/headless.h"
#include "shell/qdx.h"

namespace {

using namespace qdx;

constexpr int kFamilia = 1;

struct FamiliaDirecta {
    bench::CarpetaTemporal dir{"qdxbench_directa"};
    FamiliaDirecta() {
        bench::instalaEntregas(dir.path());
        WorkAreas db;
        abreTablas(db);
        WorkArea& l = db.area(kAreaLista);
        WorkArea& r = db.area(kAreaRenta14);
        const char* nombres[] = {"ROMERO DIAZ LUIS", "ROMERO DIAZ LUIS", "GIL SANZ MARIA", "ROMERO GIL PABLO"};
        for (int d = 0; d <= 3; ++d) {
            l.appendBlank();
            l.replace({{"RENTANUM", kFamilia}, {"DECLANUM", d}, {"DECLANOM", nombres[d]}, {"COMUNIDAD", 8},
                       {"TIPDECLAR", "O"}, {"ELEDECLAR", "I"}, {"RENIMPRES", "  "}, {"CARACTER", "  "},
                       {"CUOTA", 500}, {"FRACCIONAR", "+"}});
            if (d == 0) l.replace({{"CONYUCLA", "+"}, {"HIJO1CLA", "+"}});
            l.unlock();
        }
        for (int d = 1; d <= 3; ++d) bench::anadeSeccionesLlenas(r, kFamilia, d);
        db.closeAll();
    }
};

void BM_PreparacionDirectaPuente(benchmark::State& state) {
    FamiliaDirecta fx;
    namespace fs = std::filesystem;
    const fs::path memoria = fx.dir.path() / std::string(kSettingsFileName);
    const EscritoresPagina escritores = escritoresRenta();
    std::size_t bytes = 0;
    int estado = 0;
    for (auto _ : state) {
        // The last run's batch stands for a step its launcher has run.
        fs::remove(fx.dir.path() / std::string(kLotePuente));
        HeadlessFrontend fe;
        fe.addText("B-");
        std::chrono::steady_clock::time_point inicio;
        fe.onWait([&](HeadlessFrontend& f) {
            if (f.position() == 0) inicio = std::chrono::steady_clock::now();
        });
        Console con(fe);
        Qdx q(con, initialSettings());
        q.carpetaTrabajo(DosPaths{fx.dir.path(), fx.dir.path()});
        q.guardarMemoria = [&memoria](Qdx& k) { return saveSettings(k.mem, memoria); };
        q.MRENPERINI = Date::fromYmd(2013, 12, 31);
        abreTablas(q.db);
        q.MPANTAMENU = con.screen.save(0, 0, Screen::Rows - 1, Screen::Cols - 1);
        if (tomaFamilia(q, Num(kFamilia)) != Eleccion::Elegida) {
            state.SkipWithError("family not taken");
            break;
        }
        try {
            IMPDIRRE(q, escritores);
        } catch (const FinPrograma& fin) {
            estado = fin.estado;
        }
        cierraPrograma(q);
        const auto fin = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(fin - inicio).count());
        bytes = 0;
        for (const char* f : {"100001_1.REN", "100001_2.REN", "100001_3.REN"})
            bytes += static_cast<std::size_t>(fs::file_size(fx.dir.path() / f));
    }
    state.counters["estado"] = estado;
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_PreparacionDirectaPuente)->UseManualTime()->Unit(benchmark::kMillisecond);

// The parts of that stretch: the three calculations alone, and the three
// calculations with their files written in memory (no list, no disk).
void partesDirecta(benchmark::State& state, bool escribe) {
    FamiliaDirecta fx;
    HeadlessFrontend fe;
    Console con(fe);
    Qdx q(con, initialSettings());
    q.carpetaTrabajo(DosPaths{fx.dir.path(), fx.dir.path()});
    q.MRENPERINI = Date::fromYmd(2013, 12, 31);
    abreTablas(q.db);
    WorkArea& l = q.db.area(kAreaLista);
    l.goTop();
    q.familia.MNUMERO = kFamilia;
    q.familia.MREGISLIS = l.numeroRegistro();
    q.familia.MMENUDECLA = "0123";
    const EscritoresPagina escritores = escritoresRenta();
    for (auto _ : state) {
        for (char c : std::string("123")) {
            auto d = std::make_unique<DeclaracionRenta>();
            d->familia = q.familia;
            calculaRenta(q, d->familia, d->calc, Declaracion::individual(c), "SI");
            if (!escribe) continue;
            d->MDECLAR = std::string(1, c);
            d->MMENUVIS = d->MDECLAR;
            d->MCOMUNIDAD = d->calc.MCOMUNIDAD;
            d->MOPCION = std::string(modo::Puente);
            const std::string f = ficheroRenta(q, *d, escritores);
            benchmark::DoNotOptimize(f.data());
        }
    }
}
void BM_DirectaTresCalculos(benchmark::State& state) { partesDirecta(state, false); }
void BM_DirectaTresCalculosYFicheros(benchmark::State& state) { partesDirecta(state, true); }
BENCHMARK(BM_DirectaTresCalculos)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DirectaTresCalculosYFicheros)->Unit(benchmark::kMillisecond);

}  // namespace
