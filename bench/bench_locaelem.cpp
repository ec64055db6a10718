// The element list of one declarant's section of 200 elements in a RENTA14
// of 20,000 records: '.' at the element prompt and every page answered
// with a blank, 40 screens of five elements.  Items are screens, so the
// time per item is the time per screen.
#include <benchmark/benchmark.h>

#include "bench_util.h"
#include "entry/entraren.h"
#include "registros/renta14.h"
#include "platform/console.h"
#include "platform/headless.h"
#include "kit/settings.h"
#include "kit/windows.h"

namespace {

using namespace qdx;

struct Fixture {
    bench::CarpetaTemporal dir{"qdxbenchlista"};
    HeadlessFrontend fe;
    Console con{fe};
    Qdx q{con, initialSettings()};
    Fixture() {
        bench::creaRenta14("RENTA14.DBF");
        WorkArea& r = q.db.use(kAreaRenta14, "RENTA14", "RENTA14");
        r.setIndexes(indicesRenta14());
        const char* secciones[] = {"A ", "C1", "B ", "D1", "OD"};
        for (int i = 0; i < 20000; ++i) {
            const bool grupo = i % 100 == 50;  // 200 elements spread through the file
            r.appendBlank();
            r.replace({{"RENTANUM", grupo ? 7 : 8 + i % 400},
                       {"DECLANUM", 1},
                       {"APARTADO", grupo ? "A " : secciones[i % 5]},
                       {"ELEMENTO", grupo ? i / 100 + 1 : i % 998 + 1},
                       {"TEXTO", "TALLERES DEL NORTE SA          1CONTRATO INDEFINIDO +"}});
        }
        r.unlock();
        q.mem.MMEMAVISO.clear();
    }
    ~Fixture() { q.db.closeAll(); }
};

void BM_ListaElementos200(benchmark::State& state) {
    static Fixture f;
    ContextoElemento e;
    e.MAMBITO = claveGrupo(7, 1, "A ");
    e.MREGIS = primerRegistroGrupo(f.q.db.area(kAreaRenta14), e.MAMBITO);
    const std::vector<int> blancos(39, ' ');
    for (auto _ : state) {
        f.fe.addKeys(blancos);
        benchmark::DoNotOptimize(LOCAELEM(f.q, e));
        cierraHasta(f.q, 0);
    }
    state.SetItemsProcessed(state.iterations() * 40);
}
BENCHMARK(BM_ListaElementos200)->Unit(benchmark::kMillisecond);

}  // namespace
