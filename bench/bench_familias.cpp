// The family prompt and the search window on a full family table: 998
// families of a declarant, a spouse and a child each (3,992 records of 256
// fields).  A search for letters no member has reads the whole table; a
// choice by number seeks, locks, marks and loads the family, and the family
// menu's "-" frees it again.
#include <benchmark/benchmark.h>

#include <string>

#include "bench_util.h"
#include "families/renta.h"
#include "platform/console.h"
#include "platform/headless.h"
#include "kit/familia.h"
#include "shell/qdx.h"
#include "kit/settings.h"
#include "kit/areas.h"

namespace {

using namespace qdx;

constexpr int kFamilias = 998;

struct Fixture {
    bench::CarpetaTemporal dir{"qdxbench_fam"};
    Fixture() {
        bench::instalaEntregas(dir.path());
        WorkAreas db;
        abreTablas(db);
        WorkArea& l = db.area(kAreaLista);
        auto alta = [&](int n, int d, const std::string& nombre) {
            l.appendBlank();
            l.replace({{"RENTANUM", n}, {"DECLANUM", d}, {"DECLANOM", nombre}, {"CARACTER", "  "}});
        };
        for (int n = 1; n <= kFamilias; ++n) {
            alta(n, 0, "APELLIDO" + std::to_string(n) + " NOMBRE");
            l.replace({{"CONYUCLA", "+"}, {"HIJO1CLA", "+"}});
            alta(n, 1, "APELLIDO" + std::to_string(n) + " NOMBRE");
            alta(n, 2, "CONYUGE" + std::to_string(n));
            alta(n, 3, "HIJO" + std::to_string(n));
        }
        db.closeAll();
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

// A session of the program, headless, with its tables open.
struct Sesion {
    HeadlessFrontend fe;
    Console con{fe};
    Qdx q{con, initialSettings()};
    Sesion() { abreTablas(q.db); }
};

void BM_BusquedaSinResultado(benchmark::State& state) {
    fixture();
    Sesion s;
    auto& [fe, con, q] = s;
    for (auto _ : state) {
        fe.addText("ZZ\r");
        F_LOCA(q);
        q.A_VENTANA.clear();
        q.A_MARCO.clear();
    }
}
BENCHMARK(BM_BusquedaSinResultado)->Unit(benchmark::kMillisecond);

void BM_EligeYLibera(benchmark::State& state) {
    fixture();
    Sesion s;
    auto& [fe, con, q] = s;
    for (auto _ : state) {
        fe.addText("777");  // the third digit fills the field and leaves it
        q.MOPCION = "1";
        if (F_RENTA(q) != "1") state.SkipWithError("family not chosen");
        liberaFamilia(q);
    }
}
BENCHMARK(BM_EligeYLibera)->Unit(benchmark::kMicrosecond);

}  // namespace
