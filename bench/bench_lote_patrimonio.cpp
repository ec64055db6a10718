// Form-714 output: the file of one member with 100 wealth items (calculated
// once; each iteration writes the file into \AEAT\714\ and lists it), and
// the wealth filing batch over a full family table of 998 finished
// families of three members, each with an item (one iteration is one run
// of option 4, from the count to the option menu again; answer "-" at the
// marking question, so every run finds the same returns pending).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bench_util.h"
#include "kit/areas.h"
#include "kit/settings.h"
#include "kit/windows.h"
#include "platform/console.h"
#include "platform/frontend.h"
#include "platform/headless.h"
#include "wealth/fichero714.h"
#include "wealth/impripat.h"

namespace {

using namespace qdx;
namespace fs = std::filesystem;

// Classes to spread the 100 items over pages 2 to 8.
constexpr const char* kClases[] = {"A ", "B ", "C1", "D ", "E1", "F1", "G ", "H ", "I ", "K ", "M ", "DE"};

struct Carpeta {
    bench::CarpetaTemporal dir;
    explicit Carpeta(const char* nombre) : dir(nombre) {
        bench::instalaEntregas(dir.path());
        fs::create_directories(dir.path() / "UNIDAD" / "AEAT" / "714");
    }
    DosPaths rutas() const { return DosPaths{dir.path(), dir.path() / "UNIDAD"}; }
};

void alta(WorkArea& l, int n, int d, const std::string& nombre) {
    l.appendBlank();
    l.replace({{"RENTANUM", n}, {"DECLANUM", d}, {"DECLANOM", nombre}, {"CARACTER", "  "}, {"PATIMPRES", "- "},
               {"DECLADNI", " 12345678Z"}, {"COMUNIDAD", 8}, {"MUNIC", "MADRID"}, {"NUMERVIA", "12"}});
    l.unlock();
}
void bien(WorkArea& r, int n, int d, const char* clave, int k) {
    r.appendBlank();
    r.replace({{"RENTANUM", n}, {"DECLANUM", d}, {"CLAVE", clave},
               {"TEXTO", "U REF" + std::to_string(k) + "                 SITUACION " + std::to_string(k)},
               {"VALOR", 1000 + k}});
    r.unlock();
}

// A declarant with 100 items of every class, calculated once, in a
// folder of its own.
struct Declarante100 {
    Carpeta c;
    HeadlessFrontend fe;
    Console con{fe};
    Qdx q{con, initialSettings()};
    DeclaracionPatrimonio d;
    explicit Declarante100(const char* carpeta) : c(carpeta) {
        {
            WorkAreas db;
            abreTablas(db);
            WorkArea& l = db.area(kAreaLista);
            WorkArea& r = db.area(kAreaRenta14);
            alta(l, 1, 0, "GARCIA LOPEZ JUAN");
            alta(l, 1, 1, "GARCIA LOPEZ JUAN");
            for (int k = 0; k < 100; ++k) bien(r, 1, 1, kClases[k % 12], k);
            db.closeAll();
        }
        q.carpetaTrabajo(c.rutas());
        abreTablas(q.db);
        q.familia.MNUMERO = Num(1);
        q.familia.MREGISLIS = 1;
        q.familia.MMENUDECLA = "1";
        d.familia = q.familia;
        d.MDECLAR = 1;
        d.registroMiembro = 2;
        calculaDeclaracion(q, d);
    }
};

void BM_FicheroPatrimonio100Bienes(benchmark::State& state) {
    Declarante100 x("qdxbench_f714");
    std::size_t bytes = 0;
    for (auto _ : state) {
        CorridaPatrimonio corrida;
        corrida.MCANTIDAD = 1;
        std::string error;
        if (!F_FICHEPAT(x.q, corrida, x.d, error)) state.SkipWithError(error.c_str());
        bytes = fs::file_size(x.c.dir.path() / "UNIDAD" / "AEAT" / "714" / "714001_1.PAT");
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
// The same file built in memory only: the page writers and the frame,
// without the list table and the disk.
void BM_FicheroPatrimonioEnMemoria(benchmark::State& state) {
    Declarante100 x("qdxbench_f714m");
    for (auto _ : state) benchmark::DoNotOptimize(ficheroPatrimonio(x.q, x.d));
}
BENCHMARK(BM_FicheroPatrimonioEnMemoria)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

BENCHMARK(BM_FicheroPatrimonio100Bienes)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

constexpr int kFamilias = 998;

void BM_LotePatrimonios(benchmark::State& state) {
    Carpeta c("qdxbench_lotepat");
    {
        WorkAreas db;
        abreTablas(db);
        WorkArea& l = db.area(kAreaLista);
        WorkArea& r = db.area(kAreaRenta14);
        for (int n = 1; n <= kFamilias; ++n) {
            alta(l, n, 0, "APELLIDO" + std::to_string(n) + " NOMBRE");
            l.bloqueoRegistro();
            l.replace({{"CONYUCLA", "+"}, {"HIJO1CLA", "+"}});
            l.unlock();
            for (int d = 1; d <= 3; ++d) {
                alta(l, n, d, "MIEMBRO" + std::to_string(n) + " " + std::to_string(d));
                bien(r, n, d, "B ", n);
            }
        }
        db.closeAll();
    }
    // Option 4, range 0-999, the count proposed, no erasing, write, mark
    // "-", leave.
    const std::vector<int> teclas = {'4', key::Enter, key::Enter, key::Enter, key::Enter, key::Enter, '-', '-'};
    for (auto _ : state) {
        HeadlessFrontend fe(teclas);
        Console con(fe);
        Qdx q(con, initialSettings());
        q.mem.MMEMCONFIR = "-";
        q.carpetaTrabajo(c.rutas());
        abreTablas(q.db);
        dibujaMarco(q);
        q.MPANTAMENU = con.screen.save(0, 0, Screen::Rows - 1, Screen::Cols - 1);
        ENTIMPPA(q);
    }
    std::size_t escritos = 0;
    for (const auto& e : fs::directory_iterator(c.dir.path() / "UNIDAD" / "AEAT" / "714")) {
        (void)e;
        ++escritos;
    }
    state.counters["ficheros"] = static_cast<double>(escritos);
}
BENCHMARK(BM_LotePatrimonios)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
