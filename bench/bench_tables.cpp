// Tables on a RENTA14-shaped table of 100,000 records with its three
// indexes: seek plus read, a declarant's group by seek and skips and as one
// group read, append with three index updates, rebuilding the
// indexes, a full scan against reading the file's bytes once, and the
// resident memory after a scan.  The "_Red" runs are the same on a table
// taken as on a network folder, where every read and write of the table and
// its indexes takes its lock.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <random>

#include "bench_util.h"
#include "renta_azar.h"
#include "platform/fileio.h"
#include "platform/workarea.h"

namespace {

using namespace qdx;

const std::vector<IndexSpec>& kIndexes = bench::kIndicesRenta;
const auto& kApartados = bench::kApartadosAzar;
using bench::claveAlAzar;

// The table and its indexes, made once in a scratch directory.
struct Fixture {
    bench::CarpetaTemporal dir{"qdxbench"};
    Fixture() {
        DbfTable::create("RENTA14.DBF", bench::camposAzar());
        // Written record by record through the table, without indexes.
        auto t = DbfTable::open("RENTA14.DBF", OpenMode::Exclusive);
        std::string rec;
        std::mt19937 rng(14);
        for (int i = 0; i < bench::kRegistrosAzar; ++i) {
            bench::enRegistro(*t, bench::filaAlAzar(rng, i), rec);
            t->appendRecord(rec);
        }
        t->unlockAll();
        t.reset();
        WorkAreas db;
        db.use(1, "RENTA14").setIndexes(kIndexes);
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

// The table of the fixture opened in `db` with its three indexes.
WorkArea& abreConIndices(WorkAreas& db) {
    fixture();
    WorkArea& w = db.use(1, "RENTA14");
    w.setIndexes(kIndexes);
    return w;
}

void BM_SeekAndRead(benchmark::State& state) {
    WorkAreas db;
    WorkArea& w = abreConIndices(db);
    std::mt19937 rng(3);
    Num sum;
    for (auto _ : state) {
        const std::string key = claveAlAzar(rng);
        if (w.busquedaClave(key)) sum += w.getN("VALOR");
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_SeekAndRead)->Repetitions(5)->ReportAggregatesOnly(true);

// A declarant's group (family and declarant, about 25 records scattered
// over the file) read record by record with a seek and skips, and read as
// one group.
void BM_GroupBySkips(benchmark::State& state) {
    WorkAreas db;
    WorkArea& w = abreConIndices(db);
    std::mt19937 rng(5);
    long records = 0;
    for (auto _ : state) {
        const std::string key = claveAlAzar(rng);
        Num sum;
        for (bool on = w.busquedaClave(key); on && !w.eof() && w.currentKey().starts_with(key); w.skip()) {
            sum += w.getN("VALOR");
            ++records;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["records"] = benchmark::Counter(double(records), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_GroupBySkips)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_GroupRead(benchmark::State& state) {
    WorkAreas db;
    WorkArea& w = abreConIndices(db);
    std::mt19937 rng(5);
    GrupoRegistros g;
    const DbfField& valor = w.field("VALOR");
    long records = 0;
    for (auto _ : state) {
        const std::string key = claveAlAzar(rng);
        Num sum;
        w.grupoClave(key, g);
        for (std::size_t i = 0; i < g.size(); ++i) sum += readNumeric(valor, g.record(i));
        records += long(g.size());
        benchmark::DoNotOptimize(sum);
    }
    state.counters["records"] = benchmark::Counter(double(records), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_GroupRead)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// A record as the entry screens add one: appended blank and entered in the
// three indexes before another append can start, then its key fields
// written, each index marked "update in progress" before the write and its
// entry moved (clearing the mark) after it.
void BM_AppendThreeIndexes(benchmark::State& state) {
    WorkAreas db;
    WorkArea& w = abreConIndices(db);
    int i = 0;
    for (auto _ : state) {
        w.appendBlank();
        w.replace({{"RENTANUM", 1 + i % 998}, {"DECLANUM", i % 4},
                   {"APARTADO", kApartados[i % 10]}, {"CLAVE", "BA"}, {"VALOR", i}});
        ++i;
    }
}
BENCHMARK(BM_AppendThreeIndexes)->Iterations(2000)->Unit(benchmark::kMicrosecond);

void BM_RebuildThreeIndexes(benchmark::State& state) {
    WorkAreas db;
    WorkArea& w = abreConIndices(db);
    for (auto _ : state) w.reindex();
}
BENCHMARK(BM_RebuildThreeIndexes)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_FullScan(benchmark::State& state) {
    fixture();
    WorkAreas db;
    WorkArea& w = db.use(1, "RENTA14");
    for (auto _ : state) {
        Num sum;
        long n = 0;
        w.goTop();
        w.recorrido({}, {}, [&](WorkArea& a) {
            ++n;
            if (a.getC(3)[0] == 'A') sum += a.getN(7);
        });
        benchmark::DoNotOptimize(sum);
        state.counters["records"] = double(n);
    }
    struct rusage ru{};
    ::getrusage(RUSAGE_SELF, &ru);
    state.counters["maxrss_MiB"] = double(ru.ru_maxrss) / 1024.0;
    state.counters["file_MiB"] = double(std::filesystem::file_size("RENTA14.DBF")) / (1 << 20);
}
BENCHMARK(BM_FullScan)->Iterations(5)->Unit(benchmark::kMillisecond);

// The yardstick: the file's bytes read once, in large blocks.
void BM_ReadFileOnce(benchmark::State& state) {
    fixture();
    bench::leeUnaVez(state, "RENTA14.DBF");
}
BENCHMARK(BM_ReadFileOnce)->Iterations(5)->Unit(benchmark::kMillisecond);

// A benchmark run as on a network folder: the tables and indexes it opens
// take their locks around every read and write.  Only where the test
// switches are built in (a build with tests), which make a local disk
// answer as a network folder.
#ifdef QDX_TEST_HOOKS
template <void (*Bench)(benchmark::State&)>
void enRed(benchmark::State& state) {
    fixture();
    assumeNetworkFiles(true);
    Bench(state);
    assumeNetworkFiles(false);
}
BENCHMARK(enRed<BM_SeekAndRead>)->Name("BM_SeekAndRead_Red")->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(enRed<BM_GroupBySkips>)
    ->Name("BM_GroupBySkips_Red")
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(enRed<BM_GroupRead>)
    ->Name("BM_GroupRead_Red")
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(enRed<BM_AppendThreeIndexes>)
    ->Name("BM_AppendThreeIndexes_Red")
    ->Iterations(2000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(enRed<BM_FullScan>)->Name("BM_FullScan_Red")->Iterations(5)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
