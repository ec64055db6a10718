// Index files on a table shaped like the family items table: 100,000
// records under each of its three key expressions.  Figures: building the
// index, a seek (with the index open, as a work area holds it), and one
// insert.  Run with --benchmark_repetitions=5 for medians.
#include "platform/ndx.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace qdx;

// Records in the table; each of the three index shapes is built over all 100,000 of them.
constexpr int kRecords = 100'000;

// Offsets start at 1, leaving byte 0 for the leading blank that record() writes. The lengths 3, 1,
// 2, 2 and 60 give a 69-byte record, which fits in record()'s 80-byte buffer.
const std::vector<FieldDesc> kItems = {
    {"RENTANUM", 'N', 1, 3, 0},
    {"DECLANUM", 'N', 4, 1, 0},
    {"APARTADO", 'C', 5, 2, 0},
    {"CLAVE", 'C', 7, 2, 0},
    {"TEXTO", 'C', 9, 60, 0},
};

// The shape index 0 to 2 picks one of these expressions, matching the DenseRange(0, 2) of the
// benchmarks.
const char* const kShapes[] = {
    "str(RENTANUM,3)+str(DECLANUM,1)+APARTADO",
    "str(RENTANUM,3)+APARTADO+str(DECLANUM,1)",
    "str(RENTANUM,3)+str(DECLANUM,1)+CLAVE",
};

// Builds one record: family 1 to 998, member 0 to 5, and two two-character codes that fill
// APARTADO and CLAVE exactly, then the text padded to 60.
std::string record(std::mt19937& rng) {
    static const char* const codes[] = {"A ", "B ", "C1", "C2", "D1", "D2", "D4", "D5", "E ", "F ", "BA", "FA"};
    char buf[80];
    std::snprintf(buf, sizeof buf, " %3d%1d%s%s%-60s", int(1 + rng() % 998), int(rng() % 6),
                  codes[rng() % 12], codes[rng() % 12], "texto");
    return buf;
}

const std::vector<std::string>& table() {
    // Built once with a fixed seed, so every benchmark and every shape indexes the same 100,000
    // records.
    static const std::vector<std::string> recs = [] {
        std::mt19937 rng(14);
        std::vector<std::string> r;
        r.reserve(kRecords);
        for (int i = 0; i < kRecords; ++i) r.push_back(record(rng));
        return r;
    }();
    return recs;
}

// The process id keeps concurrent runs apart, and the shape number gives each expression its own
// file.
std::string indexPath(int shape) {
    return (std::filesystem::temp_directory_path() /
            ("qdx_bench_" + std::to_string(::getpid()) + "_" + std::to_string(shape) + ".NDX"))
        .string();
}

NdxFile buildIndex(int shape) {
    KeyExpr e = KeyExpr::compile(kShapes[shape], kItems);
    const auto& recs = table();
    std::size_t i = 0;
    return NdxFile::create(indexPath(shape), e, TableSignature::of("RENTA14", kItems),
                           [&](std::string_view& rec, std::uint32_t& recno) {
                               if (i == recs.size()) return false;
                               rec = recs[i];
                               recno = std::uint32_t(++i);
                               return true;
                           });
}

void BM_Build(benchmark::State& state) {
    int shape = int(state.range(0));
    // Generates the table before timing starts, so only the index build is measured.
    table();
    for (auto _ : state) {
        NdxFile f = buildIndex(shape);
        benchmark::DoNotOptimize(f.count());
    }
    std::filesystem::remove(indexPath(shape));
    state.SetLabel(kShapes[shape]);
}
BENCHMARK(BM_Build)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

void BM_Seek(benchmark::State& state) {
    int shape = int(state.range(0));
    NdxFile f = buildIndex(shape);
    std::mt19937 rng(7);
    const auto& recs = table();
    std::vector<std::string> keys;
    // The keys come from existing records, so each seek has a matching entry. Because 4096 is a
    // power of two, the mask cycles through them; for example, i = 4097 gives index 1.
    for (int i = 0; i < 4096; ++i) keys.push_back(f.keyOf(recs[rng() % recs.size()]));
    NdxCursor c;
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(f.seek(c, keys[i++ & 4095]));
    }
    std::filesystem::remove(indexPath(shape));
    state.SetLabel(kShapes[shape]);
}
BENCHMARK(BM_Seek)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

// Seek followed by a 20-entry walk, as a group of items is read.
void BM_SeekAndWalk20(benchmark::State& state) {
    NdxFile f = buildIndex(0);
    std::mt19937 rng(8);
    const auto& recs = table();
    NdxCursor c;
    for (auto _ : state) {
        // Under shape 0, the first four key characters are the family and member numbers. The walk
        // that follows therefore reads that member's group.
        f.seek(c, f.keyOf(recs[rng() % recs.size()]).substr(0, 4));
        // The walk stops early when next() reports the end of the index.
        for (int k = 0; k < 20 && f.next(c); ++k) {
        }
        benchmark::DoNotOptimize(c.recno());
    }
    std::filesystem::remove(indexPath(0));
}
BENCHMARK(BM_SeekAndWalk20)->Unit(benchmark::kMicrosecond);

void BM_Insert(benchmark::State& state) {
    int shape = int(state.range(0));
    NdxFile f = buildIndex(shape);
    std::mt19937 rng(9);
    // New record numbers continue after the built ones, so the first insert is record 100,001.
    std::uint32_t recno = kRecords;
    for (auto _ : state) {
        // Generating the record is part of each timed iteration.
        std::string rec = record(rng);
        f.insertRecord(rec, ++recno);
    }
    std::filesystem::remove(indexPath(shape));
    state.SetLabel(kShapes[shape]);
}
BENCHMARK(BM_Insert)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

}  // namespace
