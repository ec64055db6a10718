// One declarant's section of 200 elements in a RENTA14 of 20,000 records:
// the walk that builds a section's totals (every amount of every element)
// and the cut of each element's TEXTO, the work of opening a section.
#include <benchmark/benchmark.h>

#include "bench_util.h"
#include "registros/renta14.h"
#include "registros/texto.h"
#include "platform/workarea.h"

namespace {

using namespace qdx;

// Builds, once per process through the static in fixture(), a scratch RENTA14 of 20,000 records
// with its indexes, where only 200 records carry family 7, declarant 1 and section "A ".
// BM_AbrirSeccion200 then walks that group each iteration, summing the 18 amounts, keeping the
// highest ELEMENTO and cutting each TEXTO, and marks the run failed unless the walk meets exactly
// 200 records.
struct Fixture {
    bench::CarpetaTemporal dir{"qdxbenchgrupo"};
    WorkAreas db;
    Fixture() {
        bench::creaRenta14("RENTA14.DBF");
        WorkArea& r = db.use(kAreaRenta14, "RENTA14", "RENTA14");
        r.setIndexes(indicesRenta14());
        const char* secciones[] = {"A ", "C1", "B ", "D1", "OD"};
        int otros = 0;
        for (int i = 0; i < 20000; ++i) {
            // Every hundredth record from i = 50 (50, 150, … 19950) joins the group, so ELEMENTO
            // runs from 1 to 200.
            bool grupo = i % 100 == 50 && i / 100 < 200;  // 200 elements spread through the file
            int fam = grupo ? 7 : 1 + (i % 400);
            const char* ap = grupo ? "A " : secciones[i % 5];
            // Any other record that lands on family 7 in section "A " moves to family 8, so only
            // the 200 spread records share the group's key.
            if (!grupo && fam == 7 && std::string(ap) == "A ") fam = 8;
            r.appendBlank();
            r.replace({{"RENTANUM", fam},
                       {"DECLANUM", 1},
                       {"APARTADO", ap},
                       {"ELEMENTO", grupo ? i / 100 + 1 : ++otros % 998 + 1},
                       {"TEXTO", "TALLERES DEL NORTE SA          1CONTRATO INDEFINIDO +"},
                       {"VALOR1", Num(1000)},
                       {"VALOR4", Num::ratio(2345067, 100)}});
        }
        r.unlock();
    }
    ~Fixture() { db.closeAll(); }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void BM_AbrirSeccion200(benchmark::State& state) {
    WorkArea& r = fixture().db.area(kAreaRenta14);
    const Disposicion& d = *disposicionSeccion("A ");
    std::string ambito = claveGrupo(7, 1, "A ");
    for (auto _ : state) {
        std::vector<Num> suma(18);
        int mayor = 0, n = 0;
        recorreGrupo(r, ambito, [&](WorkArea& e) {
            for (int k = 1; k <= 18; ++k) suma[static_cast<size_t>(k - 1)] += e.getN(campoValor(k));
            mayor = std::max(mayor, static_cast<int>(e.getN("ELEMENTO").toLong()));
            benchmark::DoNotOptimize(cortaTexto(d, e.getC("TEXTO")));
            ++n;
            return true;
        });
        // A count other than 200 means the group key or the walk no longer match the records the
        // fixture wrote.
        if (n != 200) state.SkipWithError("group size");
        benchmark::DoNotOptimize(suma);
    }
}
BENCHMARK(BM_AbrirSeccion200)->Unit(benchmark::kMillisecond);

}  // namespace
