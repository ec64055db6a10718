// Writing the form-100 file of one declaration that fills every page:
// a declarant in community 8 with elements of every section (several
// sheets on pages 3, 7, 9 and 10), calculated once; one iteration writes
// the whole file in memory (every page writer, every sheet).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bench_util.h"
#include "declaracion_llena.h"
#include "form100/fichero.h"
#include "form100/registro.h"
#include "kit/areas.h"
#include "kit/calculo.h"
#include "kit/settings.h"
#include "platform/console.h"
#include "platform/headless.h"

namespace {

using namespace qdx;

// Every list and element record written below belongs to this family number.
constexpr int kFamilia = 1;

struct Fixture {
    bench::CarpetaTemporal dir{"qdxbench_paginas"};
    Fixture() {
        bench::instalaEntregas(dir.path());
        WorkAreas db;
        abreTablas(db);
        WorkArea& l = db.area(kAreaLista);
        WorkArea& r = db.area(kAreaRenta14);
        // Writes two list records: member 0 for the family and member 1 for the declarant.
        for (int d : {0, 1}) {
            l.appendBlank();
            l.replace({{"RENTANUM", kFamilia}, {"DECLANUM", d}, {"DECLANOM", "ROMERO DIAZ LUIS"}, {"COMUNIDAD", 8},
                       {"TIPDECLAR", "O"}, {"ELEDECLAR", "I"}, {"CUOTA", 500}, {"FRACCIONAR", "+"}});
            l.unlock();
        }
        // Fills member 1 with elements of every section, and then a "BA" item is added to the same
        // member.
        bench::anadeSeccionesLlenas(r, kFamilia, 1);
        r.appendBlank();
        r.replace({{"RENTANUM", kFamilia}, {"DECLANUM", 1}, {"CLAVE", "BA"}, {"TEXTO", "2100041800020012345678"}});
        r.unlock();
        // Closes the tables so that the benchmark's own context can reopen them from disk.
        db.closeAll();
    }
};

void BM_FicheroTodasLasPaginas(benchmark::State& state) {
    Fixture fx;
    HeadlessFrontend fe;
    Console con(fe);
    Qdx q(con, initialSettings());
    q.carpetaTrabajo(DosPaths{fx.dir.path(), fx.dir.path()});
    abreTablas(q.db);
    q.MRENPERINI = Date::fromYmd(2013, 12, 31);
    WorkArea& l = q.db.area(kAreaLista);
    // The family record is the first one appended, so the top record is taken as the family's.
    l.goTop();
    q.familia.MNUMERO = kFamilia;
    q.familia.MREGISLIS = l.numeroRegistro();
    q.familia.MMENUDECLA = "1";
    DeclaracionRenta d;
    d.familia = q.familia;
    // The calculation runs once, outside the loop, so only the file writing is timed.
    calculaRenta(q, d.familia, d.calc, Declaracion::individual('1'), "SI");
    d.MDECLAR = "1";
    d.MMENUVIS = "1";
    d.MCOMUNIDAD = d.calc.MCOMUNIDAD;
    // The page writers are built once and reused by every iteration.
    const EscritoresPagina escritores = escritoresRenta();
    std::size_t bytes = 0, paginas = 0;
    for (auto _ : state) {
        const std::string f = ficheroRenta(q, d, escritores);
        bytes = f.size();
        benchmark::DoNotOptimize(f.data());
    }
    // Counts the pages 1 to 20 whose A_PAGINA entry is nonzero, which gives the pages the
    // calculation filled.
    for (int p = 1; p <= 20; ++p) paginas += d.calc.A_PAGINA[p] != 0;
    state.counters["bytes"] = static_cast<double>(bytes);
    state.counters["paginas"] = static_cast<double>(paginas);
}
BENCHMARK(BM_FicheroTodasLasPaginas)->Unit(benchmark::kMillisecond);

}  // namespace
