// The element list of one declarant's section of 200 elements in a RENTA14
// of 20,000 records: '.' at the element prompt and every page answered
// with a blank, 40 screens of five elements.  Items are screens, so the
// time per item is the time per screen.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>

#include "entry/entraren.h"
#include "entry/renta14.h"
#include "platform/console.h"
#include "platform/headless.h"
#include "shell/settings.h"
#include "shell/windows.h"

namespace {

using namespace qdx;

struct Fixture {
    std::filesystem::path dir;
    HeadlessFrontend fe;
    Console con{fe};
    Qdx q{con, initialSettings()};
    Fixture() {
        dir = std::filesystem::temp_directory_path() / ("qdxbenchlista" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        std::filesystem::current_path(dir);
        std::vector<DbfField> f = {{"RENTANUM", 'N', 3}, {"DECLANUM", 'N', 1}, {"APARTADO", 'C', 2},
                                   {"ELEMENTO", 'N', 3}, {"CLAVE", 'C', 2},    {"TEXTO", 'C', 70},
                                   {"VALOR", 'N', 14, 2}, {"VALORANT", 'N', 14, 2}, {"LIBRE1", 'C', 10},
                                   {"LIBRE2", 'N', 14, 2}};
        for (int k = 1; k <= kMaxImportes; ++k) f.push_back({"VALOR" + std::to_string(k), 'N', 14, 2});
        DbfTable::create("RENTA14.DBF", f);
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
    ~Fixture() {
        q.db.closeAll();
        std::filesystem::remove_all(dir);
    }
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
