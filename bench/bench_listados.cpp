// The status listings over a full family table: 998 families of every
// status (not activated, unfinished, joint, individual and separate, pending
// and printed), the whole range, in alphabetical order through the work
// table and its index, into the text file (the viewer is "true").  One
// iteration is one run of ENTRALIS from the range question to the viewer.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bench_util.h"
#include "kit/areas.h"
#include "kit/settings.h"
#include "kit/windows.h"
#include "listings/listados.h"
#include "platform/console.h"
#include "platform/fileio.h"
#include "platform/frontend.h"
#include "platform/fileio.h"
#include "platform/headless.h"

namespace {

using namespace qdx;
namespace fs = std::filesystem;

constexpr int kFamilias = 998;
// ELEDECLAR of the families in turn.
constexpr const char* kEstados[] = {"C", "I", "S", " ", "0", "C"};

struct Fixture {
    bench::CarpetaTemporal dir{"qdxbench_listados"};
    Fixture() {
        for (const auto& e : fs::directory_iterator(bench::entregas())) fs::copy_file(e.path(), e.path().filename());
        fs::rename("LISTA14.RES", "LISTA14.DBF");
        fs::rename("RENTA14.RES", "RENTA14.DBF");
        WorkAreas db;
        abreTablas(db);
        WorkArea& l = db.area(kAreaLista);
        auto alta = [&](int n, int d, const std::string& nombre, const char* eledeclar, const char* renimpres) {
            l.appendBlank();
            l.replace({{"RENTANUM", n}, {"DECLANUM", d}, {"DECLANOM", nombre}, {"ELEDECLAR", eledeclar},
                       {"TIPDECLAR", "O"}, {"RENIMPRES", renimpres}, {"PATIMPRES", "  "}});
            l.unlock();
        };
        for (int n = 1; n <= kFamilias; ++n) {
            // Names out of number order, so that the index has work to do.
            const std::string apellido = "APELLIDO" + std::to_string((n * 7919) % 1000);
            const char* estado = kEstados[n % std::size(kEstados)];
            const char* impresa = n % 2 ? "+ " : "- ";
            alta(n, 0, apellido + " NOMBRE", estado, impresa);
            alta(n, 1, apellido + " NOMBRE", " ", impresa);
            alta(n, 2, "CONYUGE " + apellido, " ", "- ");
        }
        db.closeAll();
    }
};

void BM_ListadoAlfabetico(benchmark::State& state) {
    Fixture fx;
    const char opcion = static_cast<char>('0' + state.range(0));
    // Range 0-999, alphabetical order, accepted.
    const std::vector<int> teclas = {key::Enter, key::Enter, '+', ' '};
    for (auto _ : state) {
        HeadlessFrontend fe(teclas);
        Console con(fe);
        Qdx q(con, initialSettings());
        q.mem.MMEMCONFIR = "-";
        q.mem.MMEMIMPWIN = "+";
        q.mem.MMEMDIRWIN = "true";
        abreTablas(q.db);
        q.MOPCION = std::string(1, opcion);
        ENTRALIS(q);
    }
    std::string bytes;
    readWholeFile(opcion == '6' ? "LISTOTAL.TXT" : "LISPENDI.TXT", bytes);
    state.counters["bytes"] = static_cast<double>(bytes.size());
}
// 4.6, every declarant; 4.2, the pending returns.
BENCHMARK(BM_ListadoAlfabetico)->Arg(6)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
