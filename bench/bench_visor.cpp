// Speed of the return viewer: a joint return of 100 elements calculated,
// every page printed into the text file and then the summary, each run
// ending with the viewer program ("true" here) on its file, through the
// driver's output run, with the viewer's own page routines.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "bench_util.h"
#include "entry/cargas.h"
#include "registros/renta14.h"
#include "kit/areas.h"
#include "kit/calculo.h"
#include "kit/context.h"
#include "kit/salida.h"
#include "kit/settings.h"
#include "platform/console.h"
#include "platform/headless.h"
#include "platform/text.h"
#include "viewer/paginas.h"
#include "viewer/visor.h"

using namespace qdx;

namespace {

const char* const kMezcla[] = {"A ", "B ", "C1", "C2", "D1", "D2", "D4", "E2", "F1", "F2",
                               "F3", "F4", "DC", "OD", "J1", "M4", "DA"};

class Montaje {
public:
    Montaje() : carpeta_("bench_visor") {
        bench::instalaEntregas(carpeta_.path());
        q_.carpetaTrabajo(DosPaths::forWorkDir(carpeta_.path()));
        abreTablas(q_.db);
        WorkArea& l = q_.db.area(kAreaLista);
        auto alta = [&](int d, std::initializer_list<FieldAssign> campos) {
            l.appendBlank();
            l.replace({{"RENTANUM", 1}, {"DECLANUM", d}, {"DECLANOM", std::string("FAMILIA DE PRUEBA")}});
            l.replace(campos);
            l.unlock();
            return l.numeroRegistro();
        };
        q_.familia.MREGISLIS = alta(0, {{"CONYUCLA", std::string("+")}, {"ELEDECLAR", std::string("C")}});
        alta(1, {});
        alta(2, {});
        WorkArea& r = q_.db.area(kAreaRenta14);
        for (int i = 0; i < 100; ++i) {
            r.appendBlank();
            const char* ap = kMezcla[i % std::size(kMezcla)];
            r.replace({{"RENTANUM", 1}, {"DECLANUM", i % 3}, {"APARTADO", std::string(ap)},
                       {"ELEMENTO", i + 1}, {"TEXTO", padRight("ELEMENTO " + std::to_string(i), 70)}});
            for (int k = 1; k <= 8; ++k) r.replace(campoValor(k), Num(100 * (i + k)));
            r.replace(campoValor(5), Num(1 + i % 5));
            r.unlock();
        }
        q_.familia.MNUMERO = 1;
        q_.familia.MMENUDECLA = "012";
        q_.mem.MMEMIMPWIN = "+";
        q_.mem.MMEMDIRWIN = "true";
        registraPaginas(paginas_);
    }
    // The joint return calculated and every page into the text file.
    void visualiza() {
        Visor v(q_);
        calculaRenta(q_, v.calculo, Declaracion::conjunta(q_), "SI");
        for (int n = 1; n <= 20; ++n) v.calculo.A_PAGINA[n] = 1;
        v.MMENUVIS = q_.familia.MMENUDECLA;
        v.MNOMBREVIS = "RENTA :   1/ 0.- CONJUNTA : FAMILIA DE PRUEBA";
        v.salida.MODOSALIDA = std::string(modo::Impresora);
        corridaVisor(v, paginas_, "00");
        bytes_ = std::filesystem::file_size(carpeta_.path() / "VISRENTA.TXT");
        corridaVisor(v, paginas_, "L ");
    }
    // Size of the text file of every page.
    std::uintmax_t bytes() const { return bytes_; }

private:
    bench::CarpetaTemporal carpeta_;
    HeadlessFrontend fe_;
    Console con_{fe_};
    Qdx q_{con_, initialSettings()};
    PaginasVisor paginas_;
    std::uintmax_t bytes_ = 0;
};

void BM_VisorTodasLasPaginas(benchmark::State& st) {
    Montaje m;
    for (auto _ : st) m.visualiza();
    st.counters["bytes"] = static_cast<double>(m.bytes());
}
BENCHMARK(BM_VisorTodasLasPaginas)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
