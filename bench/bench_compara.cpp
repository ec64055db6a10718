// The comparison report that ends finishing: a family of three declarants
// with 100 elements each (300 in all, of every section), into COMPARA.TXT
// (the viewer is "true").  One iteration is one run of IMPRCOMP from the
// question to the viewer.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bench_util.h"
#include "finish/comparativo.h"
#include "kit/areas.h"
#include "kit/settings.h"
#include "platform/console.h"
#include "platform/fileio.h"
#include "platform/frontend.h"
#include "platform/headless.h"

namespace {

using namespace qdx;
namespace fs = std::filesystem;

// Family number shared by the records the fixture writes and the family each run loads.
constexpr int kFamilia = 5;
constexpr int kElementos = 100;
// Element e takes kApartados[e % 10], so each declarant's 100 elements cycle through all ten
// sections; e.g. element 13 gets "C2" and element 10 gets "A ".
constexpr const char* kApartados[] = {"A ", "B ", "C1", "C2", "D1", "E2", "F1", "F2", "J1", "OD"};

struct Fixture {
    bench::CarpetaTemporal dir{"qdxbench_compara"};
    std::uint32_t registro = 0;
    Fixture() {
        bench::instalaEntregas(dir.path());
        WorkAreas db;
        abreTablas(db);
        WorkArea& l = db.area(kAreaLista);
        // d 0 is the family record whose record number each run seeks; CUOTA 100 * d gives 0, 100,
        // 200 and 300.
        for (int d = 0; d <= 3; ++d) {
            l.appendBlank();
            if (d == 0) registro = l.numeroRegistro();
            l.replace({{"RENTANUM", kFamilia}, {"DECLANUM", d}, {"DECLANOM", "DECLARANTE " + std::to_string(d)},
                       {"ELEDECLAR", d == 0 ? "S" : " "}, {"TIPDECLAR", "O"}, {"CUOTA", Num(100 * d)}});
            l.unlock();
        }
        WorkArea& r = db.area(kAreaRenta14);
        for (int d = 1; d <= 3; ++d)
            for (int e = 1; e <= kElementos; ++e) {
                r.appendBlank();
                // CLAVE is "A " only when e is a multiple of 3 (3, 6, 9…); other elements get a
                // blank key.
                r.replace({{"RENTANUM", kFamilia}, {"DECLANUM", d}, {"ELEMENTO", e},
                           {"APARTADO", kApartados[e % std::size(kApartados)]}, {"CLAVE", e % 3 ? "  " : "A "},
                           {"TEXTO", "ELEMENTO " + std::to_string(e) + " DE LA FAMILIA"}});
                r.unlock();
            }
        // Tables are closed here, so each timed run opens them again.
        db.closeAll();
    }
};

void BM_Comparativo(benchmark::State& state) {
    Fixture fx;
    for (auto _ : state) {
        // A new frontend each run, holding one space key as its only input.
        HeadlessFrontend fe(std::vector<int>{' '});
        Console con(fe);
        Qdx q(con, initialSettings());
        q.mem.MMEMIMPWIN = "+";
        q.mem.MMEMDIRWIN = "true";
        abreTablas(q.db);
        WorkArea& l = q.db.select(kAreaLista);
        // LISTA is placed on the family record, the same record given as MREGISLIS.
        l.go(fx.registro);
        q.familia.MNUMERO = kFamilia;
        q.familia.MNOMBRE = l.getC("DECLANOM");
        q.familia.MREGISLIS = fx.registro;
        q.familia.MMENUDECLA = "0123";
        IMPRCOMP(q);
    }
    // Read after the loop, so the counter gives the size of the last run's report.
    std::string bytes;
    readWholeFile("COMPARA.TXT", bytes);
    state.counters["bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_Comparativo)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
