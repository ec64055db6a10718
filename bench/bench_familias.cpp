// The family prompt and the search window on a full family table: 998
// families of a declarant, a spouse and a child each (3,992 records of 256
// fields).  A search for letters no member has reads the whole table; a
// choice by number seeks, locks, marks and loads the family, and the family
// menu's "-" frees it again.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "families/renta.h"
#include "platform/console.h"
#include "platform/headless.h"
#include "shell/menus.h"
#include "shell/qdx.h"
#include "shell/settings.h"

namespace {

using namespace qdx;
namespace fs = std::filesystem;

constexpr int kFamilias = 998;

// The delivered family tables, next to this program's build folder.
fs::path entregas() { return fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "deliveries"; }

struct Fixture {
    fs::path dir;
    Fixture() {
        dir = fs::temp_directory_path() / ("qdxbench_fam" + std::to_string(::getpid()));
        fs::create_directories(dir);
        for (const auto& e : fs::directory_iterator(entregas())) fs::copy_file(e.path(), dir / e.path().filename());
        fs::rename(dir / "LISTA14.RES", dir / "LISTA14.DBF");
        fs::rename(dir / "RENTA14.RES", dir / "RENTA14.DBF");
        fs::current_path(dir);
        WorkAreas db;
        abreTablas(db);
        WorkArea& l = db.area(5);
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
    ~Fixture() {
        fs::current_path(fs::temp_directory_path());
        fs::remove_all(dir);
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void BM_BusquedaSinResultado(benchmark::State& state) {
    fixture();
    HeadlessFrontend fe;
    Console con(fe);
    Qdx q(con, initialSettings());
    abreTablas(q.db);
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
    HeadlessFrontend fe;
    Console con(fe);
    Qdx q(con, initialSettings());
    abreTablas(q.db);
    for (auto _ : state) {
        fe.addText("777");  // the third digit fills the field and leaves it
        q.MOPCION = "1";
        if (F_RENTA(q) != "1") state.SkipWithError("family not chosen");
        liberaFamilia(q);
    }
}
BENCHMARK(BM_EligeYLibera)->Unit(benchmark::kMicrosecond);

}  // namespace
