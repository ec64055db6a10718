// Speed of the income-tax calculation: both calls on one return of 100
// elements, and every return (three declarants and the joint return) of
// 998 families of 30 elements per declarant, on .DBF tables made from the
// delivered layouts, through the toolkit's calculation call as every
// subsystem makes it, and on tables in memory.  The reading alone (what
// both calls ask of the .DBF tables, without the arithmetic) is measured
// apart, on the same two cases.
#include "calc/calculo.h"
#include "bench_util.h"
#include "familias_bench.h"
#include "calc/tablas_dbf.h"
#include "kit/areas.h"
#include "kit/calculo.h"
#include "kit/context.h"
#include "kit/settings.h"
#include "platform/console.h"
#include "platform/dbf.h"
#include "platform/headless.h"
#include "platform/workarea.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

using namespace qdx;

namespace {

using bench::llenaFamilia;
using Tablas = bench::TablasFamilias;

void calcula(CalcContext& c, CalcTables& t, int num, long regFam, const std::string& menu, int d) {
    FamiliaActual familia;
    familia.MNUMERO = num;
    familia.MREGISLIS = static_cast<std::uint32_t>(regFam);
    familia.MMENUDECLA = menu;
    c.familia = &familia;
    c.MOBLDEC = "-";
    std::string digits;
    if (d == 0) {
        digits = menu.substr(menu[0] == '0' ? 1 : 0);
        c.MPOS = 2;
        c.MMAX = 1;
    } else {
        digits = std::to_string(d);
        c.MDECLAR = digits;
        c.MPOS = c.MMAX = 1;
    }
    F_QDXCALRE(c, t, digits);
    F_CALCUDED(c, t, digits, "SI");
    c.familia = nullptr;
}

void BM_Declaracion100Elementos(benchmark::State& st, bool dbf) {
    MemTables m;
    llenaFamilia(m, 7, 1, 100, false);
    std::unique_ptr<Tablas> tb;
    if (dbf) tb = std::make_unique<Tablas>(m);
    CalcContext c;
    for (auto _ : st) {
        if (dbf) {
            benchmark::DoNotOptimize(tb->calcula(7, 1, "1", 1).A_LIQUI[LQ_CUOTA_DIFERENCIAL]);
        } else {
            calcula(c, m, 7, 1, "1", 1);
            benchmark::DoNotOptimize(c.A_LIQUI[LQ_CUOTA_DIFERENCIAL]);
        }
    }
}
BENCHMARK_CAPTURE(BM_Declaracion100Elementos, Dbf, true)
    ->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(BM_Declaracion100Elementos, Memoria, false)
    ->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);

void BM_998Familias(benchmark::State& st, bool dbf) {
    MemTables m;
    std::vector<long> regs(999);
    for (int num = 1; num <= 998; ++num) regs[static_cast<size_t>(num)] = llenaFamilia(m, num, 3, 30, true);
    std::unique_ptr<Tablas> tb;
    if (dbf) tb = std::make_unique<Tablas>(m);
    CalcContext c;
    for (auto _ : st) {
        for (int num = 1; num <= 998; ++num)
            for (int d : {1, 2, 3, 0}) {
                const long reg = regs[static_cast<size_t>(num)];
                if (dbf)
                    benchmark::DoNotOptimize(tb->calcula(num, reg, "0123", d).A_LIQUI[LQ_CUOTA_DIFERENCIAL]);
                else
                    calcula(c, m, num, reg, "0123", d);
            }
        benchmark::DoNotOptimize(c.A_LIQUI[LQ_CUOTA_DIFERENCIAL]);
    }
    st.counters["declaraciones"] = 998 * 4;
}
BENCHMARK_CAPTURE(BM_998Familias, Dbf, true)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK_CAPTURE(BM_998Familias, Memoria, false)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

// What both calls read on the .DBF tables for one return: at the start of
// each step the member records and, in the first step, the element groups;
// the last member record read again and LISTA14 placed on it at the end.
void leeDeclaracion(CalcTables& t, int num, long regFam, std::string_view digits, bool comunes) {
    for (bool acumulacion : {true, false}) {
        t.inicio(acumulacion);
        (void)t.lista(regFam).num("COMUNIDAD");
        long ultimo = 0;
        for (char d : digits) {
            const int digit = d - '0';
            ultimo = t.buscaMiembro(regFam, num, digit);
            benchmark::DoNotOptimize(t.lista(ultimo).text("DECLADIS"));
            if (comunes && (digit == 1 || digit == 2)) benchmark::DoNotOptimize(t.grupoLeido(num, 0).size());
            benchmark::DoNotOptimize(t.grupoLeido(num, digit).size());
        }
        t.situaLista(ultimo);
    }
}

void BM_Lectura100Elementos(benchmark::State& st) {
    MemTables m;
    llenaFamilia(m, 7, 1, 100, false);
    Tablas tb(m);
    for (auto _ : st) leeDeclaracion(tb.tablas(), 7, 1, "1", false);
}
BENCHMARK(BM_Lectura100Elementos)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);

void BM_Lectura998Familias(benchmark::State& st) {
    MemTables m;
    std::vector<long> regs(999);
    for (int num = 1; num <= 998; ++num) regs[static_cast<size_t>(num)] = llenaFamilia(m, num, 3, 30, true);
    Tablas tb(m);
    for (auto _ : st) {
        for (int num = 1; num <= 998; ++num) {
            const long reg = regs[static_cast<size_t>(num)];
            for (const char* d : {"1", "2", "3"}) leeDeclaracion(tb.tablas(), num, reg, d, true);
            leeDeclaracion(tb.tablas(), num, reg, "123", true);
        }
    }
}
BENCHMARK(BM_Lectura998Familias)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);

}  // namespace
