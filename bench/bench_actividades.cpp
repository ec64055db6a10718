// Activities: a module computation with its RENTABLA lookup (the epigraph
// row of the delivered table, units of every module, indices, excess, the
// 5 %), and the import of link-table records (walk, 31 amounts, the text
// fix and the fit check of each; the search of a client number).
#include <benchmark/benchmark.h>

#include <filesystem>

#include "bench_util.h"
#include "entry/actividades.h"
#include "entry/importar.h"
#include "registros/rentabla.h"
#include "platform/text.h"

namespace {

using namespace qdx;

void BM_ModuloConRentabla(benchmark::State& st) {
    bench::CarpetaTemporal dir("qdx_bench_modulos");
    std::filesystem::copy_file(bench::entregas() / "RENTABLA.DBF", "RENTABLA.DBF");
    WorkAreas db;
    WorkArea& t = db.use(4, "RENTABLA.DBF", "RENTABLA");
    for (auto _ : st) {
        // 673.1 stands among the last epigraphs: a long walk of "3" rows.
        auto ep = buscaEpigrafe(t, "673.1");
        std::vector<Num> a(kImportesActividad, Num(0));
        std::vector<Num> rend;
        for (const ModuloIAE& m : ep->modulos) rend.push_back(m.rendimiento);
        for (int j = 1; j <= static_cast<int>(rend.size()); ++j) a[static_cast<std::size_t>(j - 1)] = Num(j);
        a[17] = 1;
        a[7] = 1;
        a[8] = 1;
        a[9] = 1;
        corrigeIndicesModulos(a);
        for (int j = 1; j <= static_cast<int>(rend.size()); ++j) calculaModulos(a, rend, ep->exceso, j);
        benchmark::DoNotOptimize(a);
    }
}
BENCHMARK(BM_ModuloConRentabla)->Unit(benchmark::kMicrosecond);

// A link table of 1,000 records with every amount filled.
void llenaEnlace(WorkAreas& db, int n) {
    WorkArea& t = db.use(7, "EMPDN14.DBF");
    std::string v1, v2, v3;
    for (int k = 1; k <= 31; ++k) (k <= 10 ? v1 : k <= 20 ? v2 : v3) += padLeft(std::to_string(k * 100) + ".25", 13);
    for (int i = 1; i <= n; ++i) {
        t.appendBlank();
        t.replace({{"NUMERO", std::to_string(i)},
                   {"TEXTO", padRight("ACTIVIDAD " + std::to_string(i), 27) + "6594"},
                   {"VALOR1", v1},
                   {"VALOR2", v2},
                   {"VALOR3", v3}});
        t.unlock();
    }
}

void BM_ImportaMilRegistros(benchmark::State& st) {
    bench::CarpetaTemporal dir("qdx_bench_importar");
    std::filesystem::copy_file(bench::entregas() / "EMPDN14.DBF", "EMPDN14.DBF");
    bench::creaRenta14("RENTA14.DBF");
    WorkAreas db;
    llenaEnlace(db, 1000);
    WorkArea& r = db.use(3, "RENTA14.DBF");
    WorkArea& t = db.area(7);
    for (auto _ : st) {
        int importados = 0;
        for (t.goTop(); !t.eof(); t.skip()) {
            std::vector<Num> a = importesEnlace(t);
            std::string texto = textoImportado("D1", t.getC("TEXTO") + space(10));
            if (importeQueNoCabe(r, a) == 0) ++importados;
            benchmark::DoNotOptimize(texto);
        }
        if (importados != 1000) st.SkipWithError("a record was refused");
    }
}
BENCHMARK(BM_ImportaMilRegistros)->Unit(benchmark::kMillisecond);

void BM_BuscaUltimoDeMil(benchmark::State& st) {
    bench::CarpetaTemporal dir("qdx_bench_busca");
    std::filesystem::copy_file(bench::entregas() / "EMPDN14.DBF", "EMPDN14.DBF");
    WorkAreas db;
    llenaEnlace(db, 1000);
    WorkArea& t = db.area(7);
    for (auto _ : st) benchmark::DoNotOptimize(buscaEnlace(t, 1000));
}
BENCHMARK(BM_BuscaUltimoDeMil)->Unit(benchmark::kMillisecond);

}  // namespace
