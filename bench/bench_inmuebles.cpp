// A real-estate element linked to a wealth item (class A), opened from a
// RENTA14 of 20,000 records, revised, its link window accepted and the
// element saved: one item is that whole screen.
#include <benchmark/benchmark.h>

#include "bench_util.h"
#include "entry/inmuebles.h"
#include "registros/renta14.h"
#include "platform/console.h"
#include "platform/headless.h"
#include "kit/areas.h"
#include "kit/settings.h"
#include "kit/windows.h"
#include "registros/clases.h"

namespace {

using namespace qdx;

struct Fixture {
    bench::CarpetaTemporal dir{"qdxbenchinmu"};
    HeadlessFrontend fe;
    Console con{fe};
    Qdx q{con, initialSettings()};
    ContextoElemento e;
    std::uint32_t elemento = 0;
    Fixture() {
        bench::instalaEntregas(dir.path());
        abreTablas(q.db);
        bench::altaFamilia(q, 7);
        q.familia.MNUMERO = 7;

        WorkArea& r = q.db.select(kAreaRenta14);
        const char* secciones[] = {"A ", "C1", "B ", "D1", "OD"};
        const std::string piso = uneTexto(*disposicionClase("A "), {"P", "H", "9872023VH5797S0001WX", "C/ MAYOR 1"});
        for (int i = 0; i < 20000; ++i) {
            const bool propio = i == 10000;
            r.appendBlank();
            r.replace({{"RENTANUM", propio ? 7 : 8 + i % 400},
                       {"DECLANUM", 1},
                       {"APARTADO", propio ? "B " : secciones[i % 5]},
                       {"ELEMENTO", propio ? 1 : i % 998 + 1},
                       {"CLAVE", propio || i % 7 == 0 ? "A " : "  "},
                       {"TEXTO", piso},
                       {"VALOR", Num(120000)}});
            if (propio) elemento = r.numeroRegistro();
        }
        r.unlock();
        q.mem.MMEMAVISO.clear();
        q.mem.MMEMCONFIR = "+";
        q.con.entry.confirm = true;
        e.MAPARTADO = "B ";
        e.MDECLAR = "1";
        e.MAMBITO = claveGrupo(7, 1, "B ");
        F_PANTA(q, "B ");
        e.MPANTAENTR = q.con.screen.save(2, 0, 24, Screen::Cols - 1);
    }
    ~Fixture() { q.db.closeAll(); }
};

void BM_InmuebleConEnlace(benchmark::State& state) {
    static Fixture f;
    constexpr int E = key::Enter, D = key::PgDn;
    // Revise; the class prompt's letter; the class window's four fields,
    // the value and its question; the three groups; accept.
    const std::vector<int> teclas = {'+', E, E, E, E, E, E, E, D, D, D, E};
    for (auto _ : state) {
        f.fe.addKeys(teclas);
        f.e.MREGIS = primerRegistroGrupo(f.q.db.area(kAreaRenta14), f.e.MAMBITO);
        f.e.MREGISELE = f.elemento;
        f.e.MELEMENTO = 1;
        f.q.MPASA = "+";
        DATOSB(f.q, f.e);
        if (f.fe.position() != f.fe.size() || f.e.guardado != Guardado::Escrito) state.SkipWithError("element not saved");
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_InmuebleConEnlace)->Unit(benchmark::kMillisecond);

}  // namespace
