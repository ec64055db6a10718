// Speed of the wealth-tax calculation: one member's return of 100 items,
// and the return of every member (declarant, spouse and a child) of 998
// families, on .DBF tables made from the delivered layouts through the
// call every subsystem makes (calculaPatrimonio), and on tables in memory.
#include "bench_util.h"
#include "calc/tablas_dbf.h"
#include "kit/areas.h"
#include "kit/context.h"
#include "kit/settings.h"
#include "platform/console.h"
#include "platform/headless.h"
#include "platform/workarea.h"
#include "wealth/calcpat.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace qdx;

namespace {

// Classes and values of a typical item mix; the homes with "H" at TEXTO
// position 2 are main homes.
struct Bien {
    const char* clave;
    const char* valor;
    const char* texto;
};
const Bien kMezcla[] = {
    {"A ", "245000.00", "PH"}, {"A ", "98000.50", "PV"}, {"B ", "31000.00", "P"},   {"D ", "15320.77", "X"},
    {"D ", "4200.10", "X"},    {"E1", "12000.00", "X"}, {"F1", "56000.35", "X"},  {"F3", "18000.00", "X"},
    {"G ", "9000.00", "X"},    {"I ", "22000.00", "X"}, {"O ", "3500.00", "X"},   {"DE", "60000.00", "X"},
    {"C1", "41000.00", "X"},   {"C3", "75000.00", "X"}, {"F6", "10000.00", "X"},  {"K ", "12000.00", "U"},
};

// One family: its record, `declarantes` member records, `porDeclarante`
// items each and, with `comunes`, four common items; a few income
// elements with no class among them.  Returns the family record.
long llenaFamilia(MemTables& t, int num, int declarantes, int porDeclarante, bool comunes) {
    static const char* const kEleDeclar[] = {"I", "C", " ", "S"};
    const long fam = t.addLista(num, 0);
    t.listaRec(fam)
        .setNum("COMUNIDAD", 1 + num % 17)
        .set("ELEDECLAR", kEleDeclar[num % 4])
        .set("DECLAEXT", num % 50 == 0 ? "1" : " ")
        .setNum("PATGENER", 80000)
        .setNum("PATCUOTR", 15000)
        .setNum("BASEPAT", 2500000)
        .setNum("CUOTAPAT", 12000);
    for (int d = 1; d <= declarantes; ++d) {
        const long r = t.addLista(num, d);
        t.listaRec(r)
            .setNum("PATGENER", 30000 + 1000 * d)
            .setNum("PATCUOTR", 6000)
            .setNum("BIENEXTR", num % 7 == 0 ? 250000 : 0)
            .setNum("BASECEU", num % 11 == 0 ? 90000 : 0)
            .setNum("CUOTAEXT", num % 13 == 0 ? 800 : 0)
            .setNum("BASEEXT", num % 13 == 0 ? 150000 : 0)
            .setNum("BIENCAT", 120000)
            .setNum("BIENVAL", 60000)
            .set("DECLADIS", num % 5 == 0 ? "2" : " ");
    }
    for (int d = comunes ? 0 : 1; d <= declarantes; ++d) {
        const int cuantos = d == 0 ? 4 : porDeclarante;
        for (int i = 0; i < cuantos; ++i) {
            const Bien& b = kMezcla[static_cast<size_t>(i + d + num) % std::size(kMezcla)];
            // Values grow with the item so that the bases spread over the
            // brackets of the scales.
            t.addBien(num, d, b.clave, *Num::parse(b.valor) * Num(1 + i % 9), b.texto).valorant = 100 * i;
        }
        for (int i = 0; d > 0 && i < 5; ++i) t.addElemento(num, d, "A ").set(4, Num(20000));
    }
    return fam;
}

// LISTA14 and RENTA14 written as .DBF files in a working folder of their
// own and opened with their indexes in the work areas of a run's context.
class Tablas {
public:
    explicit Tablas(const MemTables& m) {
        const auto deliv = bench::entregas();
        std::filesystem::copy_file(deliv / "LISTA14.RES", carpeta_.path() / "LISTA14.DBF");
        std::filesystem::copy_file(deliv / "RENTA14.RES", carpeta_.path() / "RENTA14.DBF");
        WorkArea& l = q_.db.use(kAreaLista, "LISTA14.DBF", "LISTA14");
        WorkArea& r = q_.db.use(kAreaRenta14, "RENTA14.DBF", "RENTA14");
        bench::escribeTablas(m, l.table(), r.table());
        l.setIndexes(indicesArea(kAreaLista));
        r.setIndexes(indicesArea(kAreaRenta14));
        q_.db.select(kAreaLista);
    }
    ~Tablas() { q_.db.closeAll(); }

    // Member d's wealth return, the family current as the family prompt
    // leaves it.
    const Patrimonio& calcula(int num, long regFam, const std::string& menu, int d) {
        q_.familia.MNUMERO = num;
        q_.familia.MREGISLIS = static_cast<std::uint32_t>(regFam);
        q_.familia.MMENUDECLA = menu;
        calculaPatrimonio(q_, pat_, static_cast<char>('0' + d));
        return pat_;
    }

private:
    bench::CarpetaTemporal carpeta_{"qdx_bench_patrimonio_"};
    HeadlessFrontend fe_;
    Console con_{fe_};
    Qdx q_{con_, initialSettings()};
    Patrimonio pat_;
};

// The same return straight on the tables in memory.
const Patrimonio& calcula(Patrimonio& p, MemTables& t, int num, long regFam, const std::string& menu, int d) {
    FamiliaActual familia;
    familia.MNUMERO = num;
    familia.MREGISLIS = static_cast<std::uint32_t>(regFam);
    familia.MMENUDECLA = menu;
    familia.MDECLAEXT = t.lista(regFam).text("DECLAEXT");
    p.familia = &familia;
    p.MDECLAR = std::to_string(d);
    F_QDXCALPA(p, t, p.MDECLAR);
    F_PATINGRE(p, t, 3);
    p.familia = nullptr;
    return p;
}

void BM_Patrimonio100Bienes(benchmark::State& st, bool dbf) {
    MemTables m;
    const long fam = llenaFamilia(m, 7, 1, 100, false);
    std::unique_ptr<Tablas> tb;
    if (dbf) tb = std::make_unique<Tablas>(m);
    Patrimonio p;
    for (auto _ : st) {
        const Patrimonio& r = dbf ? tb->calcula(7, fam, "1", 1) : calcula(p, m, 7, fam, "1", 1);
        benchmark::DoNotOptimize(r.MCUOING);
    }
}
BENCHMARK_CAPTURE(BM_Patrimonio100Bienes, Dbf, true)
    ->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(BM_Patrimonio100Bienes, Memoria, false)
    ->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);

void BM_Patrimonio998Familias(benchmark::State& st, bool dbf) {
    MemTables m;
    std::vector<long> regs(999);
    for (int num = 1; num <= 998; ++num) regs[static_cast<size_t>(num)] = llenaFamilia(m, num, 3, 20, true);
    std::unique_ptr<Tablas> tb;
    if (dbf) tb = std::make_unique<Tablas>(m);
    Patrimonio p;
    for (auto _ : st) {
        for (int num = 1; num <= 998; ++num)
            for (int d : {1, 2, 3}) {
                const long reg = regs[static_cast<size_t>(num)];
                const Patrimonio& r = dbf ? tb->calcula(num, reg, "0123", d) : calcula(p, m, num, reg, "0123", d);
                benchmark::DoNotOptimize(r.MCUOING);
            }
    }
    st.counters["declaraciones"] = 998 * 3;
}
BENCHMARK_CAPTURE(BM_Patrimonio998Familias, Dbf, true)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK_CAPTURE(BM_Patrimonio998Familias, Memoria, false)
    ->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

}  // namespace
