// Speed of finishing: every family of a folder of 998 families (three
// declarants and common items, 30 elements per declarant) finished by the
// routine the finishing screen runs, without a screen: both passes of
// every declarant and the joint return, with every result stored in
// LISTA14.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench_util.h"
#include "familias_bench.h"
#include "finish/acabare.h"

using namespace qdx;

namespace {

void BM_Acabar998Familias(benchmark::State& st) {
    MemTables m;
    std::vector<long> regs(999);
    for (int num = 1; num <= 998; ++num) regs[static_cast<size_t>(num)] = bench::llenaFamilia(m, num, 3, 30, true);
    bench::TablasFamilias tb(m);
    Qdx& q = tb.q();
    for (auto _ : st) {
        for (int num = 1; num <= 998; ++num) {
            q.familia.MNUMERO = num;
            q.familia.MREGISLIS = static_cast<std::uint32_t>(regs[static_cast<size_t>(num)]);
            q.familia.MMENUDECLA = "0123";
            benchmark::DoNotOptimize(calculaYGuardaRentas(q).conjunta.cuota);
        }
    }
    st.counters["familias"] = 998;
}
BENCHMARK(BM_Acabar998Familias)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

}  // namespace
