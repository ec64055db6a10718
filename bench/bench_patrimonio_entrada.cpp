// Speed of the wealth entry and of the wealth finishing on a RENTA14 of
// 100,000 records (400 families): one screen of the grid (a class of 200
// items of one declarant loaded, painted and saved unchanged), and the
// wealth returns of a family of three declarants with 30 items each
// computed and stored by the finishing.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "bench_util.h"
#include "calc/source.h"
#include "finish/acabapa.h"
#include "kit/areas.h"
#include "kit/context.h"
#include "kit/settings.h"
#include "platform/console.h"
#include "platform/headless.h"
#include "wealth/entrapat.h"

namespace {

using namespace qdx;

constexpr int kFamilias = 400;
constexpr int kRegistros = 100000;
constexpr int kFamiliaMedida = 200;

const char* const kClases[] = {"A ", "B ", "D ", "E1", "F1", "F3", "G ", "H ", "I ", "K ", "O ", "DE"};

// 400 families of a declarant, a spouse and a child: family 200's
// declarant 1 has 200 items of class "O "; each member of family 201 has
// 30 items of mixed classes; every other family fills the table up to
// 100,000 records with items and income elements.
struct Fixture {
    bench::CarpetaTemporal dir{"qdxbenchpatent"};
    HeadlessFrontend fe;
    Console con{fe};
    Qdx q{con, initialSettings()};
    std::uint32_t familia200 = 0, familia201 = 0;

    Fixture() {
        MemTables m;
        std::vector<long> regs(kFamilias + 1);
        for (int f = 1; f <= kFamilias; ++f) {
            regs[static_cast<std::size_t>(f)] = m.addLista(f, 0);
            m.listaRec(regs[static_cast<std::size_t>(f)])
                .setNum("COMUNIDAD", 1 + f % 17)
                .set("CONYUCLA", "+")
                .set("HIJO1CLA", "+")
                .set("ELEDECLAR", f % 2 ? "C" : "I")
                .setNum("PATGENER", 60000)
                .setNum("PATCUOTR", 12000);
            for (int d = 1; d <= 3; ++d) m.listaRec(m.addLista(f, d)).setNum("PATGENER", 20000).setNum("PATCUOTR", 4000);
        }
        const std::string texto = "DESCRIPCION DE UN BIEN CUALQUIERA";
        long n = 0;
        for (int i = 0; i < 200; ++i, ++n) m.addBien(kFamiliaMedida, 1, "O ", Num(1000 + i), texto);
        for (int d = 1; d <= 3; ++d)
            for (int i = 0; i < 30; ++i, ++n)
                m.addBien(kFamiliaMedida + 1, d, kClases[(i + d) % std::size(kClases)], Num(25000 * (1 + i % 7)),
                          i % 5 == 0 ? "PH" : "PV");
        for (int i = 0; n < kRegistros; ++i, ++n) {
            int f = 1 + i % kFamilias;
            if (f == kFamiliaMedida || f == kFamiliaMedida + 1) f = 1;
            if (i % 3 == 0) m.addElemento(f, 1 + i % 3, "A ").set(4, Num(20000));
            else m.addBien(f, i % 4, kClases[i % std::size(kClases)], Num(5000 + i % 1000), texto);
        }
        bench::instalaEntregas(dir.path());
        WorkArea& l = q.db.use(kAreaLista, "LISTA14.DBF", "LISTA14");
        WorkArea& r = q.db.use(kAreaRenta14, "RENTA14.DBF", "RENTA14");
        bench::escribeTablas(m, l.table(), r.table());
        q.db.closeAll();
        abreTablas(q.db);
        familia200 = static_cast<std::uint32_t>(regs[kFamiliaMedida]);
        familia201 = static_cast<std::uint32_t>(regs[kFamiliaMedida + 1]);
        q.mem.MMEMAVISO.clear();
    }
    ~Fixture() { q.db.closeAll(); }

    void familia(int numero, std::uint32_t registro) {
        q.familia.MNUMERO = numero;
        q.familia.MREGISLIS = registro;
        q.familia.MMENUDECLA = "0123";
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

// One screen of the grid: the class loaded, its ten rows and total
// painted, then saved unchanged (the family's wealth return marked
// unfinished, as every save does).
void BM_RejillaDoscientosBienes(benchmark::State& st) {
    Fixture& f = fixture();
    f.familia(kFamiliaMedida, f.familia200);
    for (auto _ : st) {
        EntradaPatrimonio op;
        op.MCLAVE = "O ";
        op.MDECLAR = "1";
        F_BUSCAPAT(f.q, op);
        pintaRejilla(f.q, op.rejilla, 8, 17, 1);
        pintaTotal(f.q, op.rejilla);
        F_TRASPASA(f.q, op);
        patrimonioInacabado(f.q);
        benchmark::DoNotOptimize(op.rejilla.MTOTAL);
        if (op.rejilla.M_LEN() != 200) st.SkipWithError("not 200 rows");
    }
}
BENCHMARK(BM_RejillaDoscientosBienes)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The wealth returns of three declarants with 30 items each: both passes
// of each, with every result and status stored.
void BM_AcabaPatrimonioTresDeclarantes(benchmark::State& st) {
    Fixture& f = fixture();
    f.familia(kFamiliaMedida + 1, f.familia201);
    for (auto _ : st) {
        AcabadoPatrimonio a = calculaYGuardaPatrimonio(f.q);
        benchmark::DoNotOptimize(a.sumaCuotas);
    }
}
BENCHMARK(BM_AcabaPatrimonioTresDeclarantes)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
