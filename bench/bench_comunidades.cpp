// A community-deduction element opened and saved in a RENTA14 of 20,000
// records: the element shown, "+" to revise, PgDn past its fields and the
// blank answer that saves it, once for each community in turn (those
// without deductions included).  Items are screens.
#include <benchmark/benchmark.h>

#include "bench_util.h"
#include "entry/deducciones.h"
#include "registros/renta14.h"
#include "kit/areas.h"
#include "kit/settings.h"
#include "platform/console.h"
#include "platform/headless.h"

namespace {

using namespace qdx;

constexpr int kFamilia = 7;

struct Fixture {
    bench::CarpetaTemporal dir{"qdxbenchda"};
    HeadlessFrontend fe;
    Console con{fe};
    Qdx q{con, initialSettings()};
    std::uint32_t elemento = 0;
    Fixture() {
        bench::instalaEntregas(dir.path());
        abreTablas(q.db);
        bench::altaFamilia(q, kFamilia);
        WorkArea& r = q.db.select(kAreaRenta14);
        const char* secciones[] = {"A ", "C1", "B ", "D1", "OD"};
        for (int i = 0; i < 20000; ++i) {
            const bool nuestro = i == 10000;
            r.appendBlank();
            r.replace({{"RENTANUM", nuestro ? kFamilia : 8 + i % 400},
                       {"DECLANUM", 1},
                       {"APARTADO", nuestro ? "DA" : secciones[i % 5]},
                       {"ELEMENTO", nuestro ? 1 : i % 998 + 1},
                       {"TEXTO", "ALQUILER DE VIVIENDA B12345678"}});
            if (nuestro) elemento = r.numeroRegistro();
        }
        r.unlock();
        q.familia.MNUMERO = kFamilia;
        q.mem.MMEMAVISO.clear();
    }
    ~Fixture() { q.db.closeAll(); }
};

void BM_ElementoComunidad(benchmark::State& state) {
    static Fixture f;
    ContextoElemento e;
    e.MAPARTADO = "DA";
    e.MDECLAR = "1";
    e.MAMBITO = claveGrupo(kFamilia, 1, "DA");
    e.MREGIS = primerRegistroGrupo(f.q.db.area(kAreaRenta14), e.MAMBITO);
    e.MPANTAENTR = f.con.screen.save(2, 0, 24, Screen::Cols - 1);
    const std::vector<int> teclas = {'+', key::PgDn, key::Enter};
    int comunidad = 0;
    // Argument 1: every save flushed to disk (setting MMEMDOS "-").
    f.q.mem.MMEMDOS = state.range(0) ? "-" : "+";
    for (auto _ : state) {
        f.q.familia.MCOMUNIDAD = comunidad % 20 + 1;
        ++comunidad;
        f.fe.addKeys(teclas);
        e.MREGISELE = f.elemento;
        e.MELEMENTO = 1;
        f.q.MPASA = "+";
        DATOSOD(f.q, e);
        if (e.guardado != Guardado::Escrito) {
            state.SkipWithError("the element was not saved");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ElementoComunidad)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
