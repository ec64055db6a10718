// The income-tax filing batch over a full family table (bench/lote_rentas.h).
// One iteration is one run of option 6, from the count to the option menu
// again.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "lote_rentas.h"

namespace {

namespace fs = std::filesystem;
using namespace qdx;

void BM_LoteRentas(benchmark::State& state) {
    bench::LoteRentas fx;
    for (auto _ : state) fx.corre();
    std::size_t escritos = 0;
    for (const auto& e : fs::directory_iterator(fx.dir.path() / "UNIDAD" / "AEAT" / "100")) {
        (void)e;
        ++escritos;
    }
    state.counters["ficheros"] = static_cast<double>(escritos);
}
BENCHMARK(BM_LoteRentas)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
