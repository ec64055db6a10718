// The office's invoices over a full year: 2,000 invoices prepared without
// a number (1,000 families, declarants 1 and 2, two lines each, every
// other one with a payment text), among the families' other records.
// BM_Numeracion numbers them all in one run (under the numbering's turn,
// in confirmed changes of the folder's log, each family's reservation
// tried); BM_FacturaNueva saves one new numbered invoice as the invoice
// screen does (the turn, the last number worked out of the invoices, the
// invoice and its number as one change); BM_UltimaFactura is that working
// out alone; BM_Listado prints the invoice list of all of them (option
// 6.4) to the printer file.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bench_util.h"
#include "kit/areas.h"
#include "kit/settings.h"
#include "office/facturar.h"
#include "office/listfact.h"
#include "office/notafacturas.h"
#include "platform/console.h"
#include "platform/headless.h"
#include "platform/text.h"

namespace {

using namespace qdx;
namespace fs = std::filesystem;

constexpr int kFamilias = 1000;
const Date kHoy = Date::fromYmd(2015, 3, 10);

struct Fixture {
    bench::CarpetaTemporal dir{"qdxbench_facturas"};
    Fixture() {
        bench::instalaEntregas(fs::current_path());
        Settings s;
        restoreSettings(s, kSettingsFileName);
        s.MMEMNUMERO = 0;
        s.MMEMIVA = 21;
        s.MMEMRET = 15;
        saveSettings(s, std::string(kSettingsFileName));
        WorkAreas db;
        abreTablas(db);
        WorkArea& l = db.area(kAreaLista);
        WorkArea& r = db.area(kAreaRenta14);
        auto registro = [&](WorkArea& a, std::initializer_list<FieldAssign> v) {
            a.appendBlank();
            a.replace(v);
            a.unlock();
        };
        for (int n = 1; n <= kFamilias; ++n) {
            const int familia = (n - 1) % 998 + 1;
            if (n <= 998) {
                registro(l, {{"RENTANUM", familia}, {"DECLANUM", 0}, {"DECLANOM", "FAMILIA " + std::to_string(n)}});
                registro(l, {{"RENTANUM", familia}, {"DECLANUM", 1}, {"DECLANOM", "DECLARANTE " + std::to_string(n)}});
                registro(l, {{"RENTANUM", familia}, {"DECLANUM", 2}, {"DECLANOM", "CONYUGE " + std::to_string(n)}});
            }
            for (int d = 1; d <= 2; ++d) {
                // An income element of the declarant, which the scans pass.
                registro(r, {{"RENTANUM", familia}, {"DECLANUM", d}, {"APARTADO", "A "}, {"ELEMENTO", 1},
                             {"TEXTO", "EMPRESA"}});
                for (int k = 0; k < 2; ++k)
                    registro(r, {{"RENTANUM", familia},
                                 {"DECLANUM", d + (n > 998 ? 2 : 0)},
                                 {"CLAVE", "FA"},
                                 {"TEXTO", "   0" + kHoy.text() + space(16) + padRight("HONORARIOS", 30) + "+-"},
                                 {"VALOR", Num(100 + k)}});
                if ((n + d) % 2)
                    registro(r, {{"RENTANUM", familia}, {"DECLANUM", d + (n > 998 ? 2 : 0)}, {"CLAVE", "FB"},
                                 {"TEXTO", "TRANSFERENCIA"}});
            }
        }
        db.closeAll();
        fs::copy_file("RENTA14.DBF", "RENTA14.ORI");
        fs::copy_file(std::string(kSettingsFileName), "RENMEMOR.ORI");
    }
    // The invoices unnumbered again.
    void restaura() {
        fs::copy_file("RENTA14.ORI", "RENTA14.DBF", fs::copy_options::overwrite_existing);
        fs::copy_file("RENMEMOR.ORI", std::string(kSettingsFileName), fs::copy_options::overwrite_existing);
        for (const char* i : {"RENTA14.NDX", "IMPRE14.NDX", "PATRI14.NDX"}) fs::remove(i);
    }
};

// A run of the program on the folder, its settings read and its tables open.
struct Corrida {
    HeadlessFrontend fe;
    Console con{fe};
    Qdx q{con, initialSettings()};
    Corrida() {
        restoreSettings(q.mem, kSettingsFileName);
        abreTablas(q.db);
    }
};

void BM_Numeracion(benchmark::State& state) {
    Fixture fx;
    int numeradas = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fx.restaura();
        Corrida c;
        state.ResumeTiming();
        numeradas = numeraFacturas(c.q, 0, 999, 1, kHoy).numeradas;
    }
    state.counters["facturas"] = numeradas;
}
BENCHMARK(BM_Numeracion)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_FacturaNueva(benchmark::State& state) {
    Fixture fx;
    fx.restaura();
    Corrida c;
    Qdx& q = c.q;
    int familia = 0;
    for (auto _ : state) {
        Factura f;
        f.numero = 1;
        f.fecha = kHoy;
        f.lineas[0].concepto = padRight("HONORARIOS", kAnchoConcepto);
        f.lineas[0].importe = 100;
        // Declarant 5 has no invoice: each save is a new one.
        guardaFacturaNueva(q, familia++ % 998 + 1, 5, f);
    }
    state.counters["registros"] = q.db.area(kAreaRenta14).recCount();
}
BENCHMARK(BM_FacturaNueva)->Unit(benchmark::kMillisecond)->Iterations(50);

void BM_UltimaFactura(benchmark::State& state) {
    Fixture fx;
    fx.restaura();
    WorkAreas db;
    abreTablas(db);
    const DbfTable& t = db.area(kAreaRenta14).table();
    for (auto _ : state) benchmark::DoNotOptimize(ultimaFacturaEnTabla(t));
    state.counters["registros"] = t.recordCount();
}
BENCHMARK(BM_UltimaFactura)->Unit(benchmark::kMillisecond)->Iterations(50);

void BM_Listado(benchmark::State& state) {
    Fixture fx;
    fx.restaura();
    // Numbers 0 to 0 and today's dates: every prepared invoice.
    const std::vector<int> teclas = {key::Enter, key::Enter, key::Enter, key::Enter, key::Enter, key::Enter, ' '};
    for (auto _ : state) {
        HeadlessFrontend fe(teclas);
        Console con(fe);
        Qdx q(con, initialSettings());
        restoreSettings(q.mem, kSettingsFileName);
        q.mem.MMEMCONFIR = "-";
        q.mem.MMEMIMPRE = "-";
        q.MFECHA = kHoy;
        abreTablas(q.db);
        q.MOPCION = "4";
        LIMIFACT(q);
    }
    state.counters["bytes"] = static_cast<double>(fs::file_size("LPT1.PRN"));
}
BENCHMARK(BM_Listado)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
