// Cost of mapping DOS names (done at every table open and file test) and of
// printing a full page through the output channel.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "platform/dospath.h"
#include "platform/output.h"

namespace fs = std::filesystem;

namespace {

struct Drive {
    fs::path root;
    qdx::DosPaths paths;
    Drive() {
        std::string tmpl = (fs::temp_directory_path() / "qdx_bench_XXXXXX").string();
        root = fs::path(::mkdtemp(tmpl.data()));
        fs::create_directories(root / "PROG");
        // A working folder of a few hundred files, as in an office install.
        for (int i = 0; i < 300; ++i) std::ofstream(root / "PROG" / ("f" + std::to_string(i) + ".dbf"));
        std::ofstream(root / "PROG" / "LISTA14.DBF");
        std::ofstream(root / "PROG" / "renta14.dbf");
        ::unsetenv("QUOLIDAX_DRIVE");
        paths = qdx::DosPaths::forWorkDir(root / "PROG");
    }
    ~Drive() { fs::remove_all(root); }
};

void BM_ResolveExactCase(benchmark::State& state) {
    Drive d;
    for (auto _ : state) benchmark::DoNotOptimize(d.paths.resolve("LISTA14.DBF"));
}
BENCHMARK(BM_ResolveExactCase);

void BM_ResolveOtherCase(benchmark::State& state) {
    Drive d;  // found only by scanning the folder
    for (auto _ : state) benchmark::DoNotOptimize(d.paths.resolve("RENTA14.DBF"));
}
BENCHMARK(BM_ResolveOtherCase);

void BM_PrintPage(benchmark::State& state) {
    qdx::Screen screen;
    qdx::OutputChannel out(screen, qdx::PrinterSink{"/dev/null"});
    out.setDevice(qdx::OutputChannel::Device::Printer);
    out.openPrinterJob();
    for (auto _ : state) {
        for (int row = 0; row < 66; ++row) {
            out.write(row, 1, "CONCEPTO DE LA LINEA");
            out.write(row, 40, "1.234,56");
            out.write(row, 69, "9.999.999,99");
        }
        out.eject();
    }
    out.closePrinter();
    state.SetItemsProcessed(state.iterations() * 66 * 3);
}
BENCHMARK(BM_PrintPage);

}  // namespace
