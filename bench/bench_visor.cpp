// Speed of the return viewer: a joint return of 100 elements calculated,
// every page printed into the text file and then the summary, each run
// ending with the viewer program ("true" here) on its file, through the
// driver's output run.  The page routines are stand-ins
// that load their sections through the section loaders, in sheets where
// the page has them, and write the slots' values against a template, as
// the real pages do.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "bench_util.h"
#include "entry/cargas.h"
#include "entry/renta14.h"
#include "kit/areas.h"
#include "kit/calculo.h"
#include "kit/context.h"
#include "kit/salida.h"
#include "kit/settings.h"
#include "platform/console.h"
#include "platform/headless.h"
#include "platform/text.h"
#include "viewer/visor.h"

using namespace qdx;

namespace {

// A page: the section it loads, slots per sheet and the filter.
struct PaginaPrueba {
    const char* rutina;
    const char* apartado;
    int ranuras;
    const char* filtro;
    bool hojas;
};
const PaginaPrueba kPaginas[] = {
    {"VISURO1", "B ", 6, "2", false},  {"VISURO2", "A ", 4, "", false},   {"VISURO3", "B ", 3, "1", true},
    {"VISURO4", "D", 3, "D1D2", true}, {"VISURO5", "D4", 2, "", true},    {"VISURO6", "D5", 2, "", true},
    {"VISURO7", "E2", 2, "", true},    {"VISURO8", "F1", 3, "1", true},   {"VISURO9", "F3", 3, "3", true},
    {"VISURO10", "F4", 3, "1", true},  {"VISURO11", "C1", 1, "", false},  {"VISURO12", "J1", 3, "", false},
    {"VISURO13", "C2", 1, "", false},  {"VISURO14", "M4", 6, "", false},  {"VISURO15", "F2", 3, "", false},
    {"VISURO16", "OD", 6, "", false},  {"VISURO17", "DC", 2, "1", true},  {"VISURO18", "M5", 6, "", false},
    {"VISURO20", "DA", 6, "", false},  {"VISUROL1", "A ", 1, "", false},  {"VISUROL2", "B ", 1, "", false},
    {"VISUROL3", "C1", 1, "", false},
};

const char* const kMezcla[] = {"A ", "B ", "C1", "C2", "D1", "D2", "D4", "E2", "F1", "F2",
                               "F3", "F4", "DC", "OD", "J1", "M4", "DA"};

void paginaPrueba(Visor& v, const PaginaPrueba& p) {
    Qdx& q = v.q;
    q.db.select(kAreaRenta14);
    if (p.hojas) {
        v.MPAGCOMP = std::max(v.MPAGCOMP, F_CONTAELE(q, v.ranuras, v.MMENUVIS, p.apartado, p.ranuras, p.filtro));
        F_IMPRLIN(q, v.ranuras, v.MMENUVIS, p.apartado, p.ranuras, p.filtro, "", v.MPAGACTU);
    } else {
        F_VISULIN(q, v.ranuras, v.MMENUVIS, p.apartado, p.ranuras, p.filtro);
    }
    Salida& s = v.salida;
    s.plantilla(v.MCLASE);
    for (int linea = 0; linea < s.lineasBloque(); ++linea) {
        const int k = linea % 9 + 1;
        F_VISU(s, 1, 1, 28, v.ranuras.A_TEXTO[k].substr(0, 20), 1, 27);
        for (int c = 0; c < 3; ++c) F_VISU(s, 0, 0, 40 + 12 * c, v.ranuras.elem(c + 1)[linea % 31 + 1], 28 + 12 * c, 12);
    }
    v.corta();
}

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
        q_.MREGISLIS = alta(0, {{"CONYUCLA", std::string("+")}, {"ELEDECLAR", std::string("C")}});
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
        q_.MNUMERO = 1;
        q_.MMENUDECLA = "012";
        q_.mem.MMEMIMPWIN = "+";
        q_.mem.MMEMDIRWIN = "true";
        for (const PaginaPrueba& p : kPaginas)
            paginas_.registra(p.rutina, [&p](Visor& v) { paginaPrueba(v, p); });
    }
    // The joint return calculated and every page into the text file.
    void visualiza() {
        calculaRenta(q_, Declaracion::conjunta(q_), "SI");
        for (int n = 1; n <= 20; ++n) q_.calc.A_PAGINA[n] = 1;
        Visor v(q_);
        v.MMENUVIS = q_.MMENUDECLA;
        v.MNOMBREVIS = "RENTA :   1/ 0.- CONJUNTA : FAMILIA DE PRUEBA";
        q_.MODOSALIDA = std::string(modo::Impresora);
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
