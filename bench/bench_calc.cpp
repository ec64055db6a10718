// Speed of the income-tax calculation: both calls on one return of 100
// elements, and every return (three declarants and the joint return) of
// 998 families of 30 elements per declarant, on .DBF tables made from the
// delivered layouts, through the toolkit's calculation call as every
// subsystem makes it, and on tables in memory.  The reading alone (what
// both calls ask of the .DBF tables, without the arithmetic) is measured
// apart, on the same two cases.
#include "calc/calculo.h"
#include "bench_util.h"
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

// Sections and amounts of a typical element mix.
struct Plantilla {
    const char* apartado;
    int campo;
    const char* valor;
    char col31 = ' ';
};
const Plantilla kMezcla[] = {
    {"A ", 4, "18000.00"}, {"A ", 2, "2500.00"}, {"C1", 8, "350.25"}, {"C2", 8, "120.10"},
    {"B ", 1, "830.40"},   {"F2", 24, "400.00"}, {"F3", 13, "1200.00", '1'}, {"J1", 1, "900.00"},
    {"OD", 6, "4500.00"},  {"DA", 1, "150.00"},  {"DC", 3, "100.00"},  {"M4", 3, "50.00"},
    {"D1", 30, "6000.00"}, {"E4", 1, "80.00"},   {"F4", 2, "300.00"},
};

// Writes one family and returns the record number of its family record.
long llenaFamilia(MemTables& t, int num, int declarantes, int porDeclarante, bool comunes) {
    long fam = t.addLista(num, 0);
    t.listaRec(fam).setNum("COMUNIDAD", 1 + num % 17).set("CONYUCLA", declarantes > 1 ? "+" : " ");
    t.listaRec(fam).setDate("DECLANAC", 1960 + num % 30, 1, 1).setNum("BASEESP", 500).setNum("RETENCION", 3000);
    t.listaRec(fam).set("HIJO1CLA", declarantes > 2 ? "+" : " ").set("HIJO1FAM", "0").set("HIJO1CON", "0");
    t.listaRec(fam).setDate("HIJO1NAC", 1995, 3, 3);
    for (int d = 1; d <= declarantes; ++d) {
        long r = t.addLista(num, d);
        t.listaRec(r).setDate("DECLANAC", 1950 + (num + d) % 40, 6, 1).setNum("BASEGEN", 20000);
        t.listaRec(r).setNum("BASEESP", 300).setNum("RETENCION", 2500);
    }
    for (int d = comunes ? 0 : 1; d <= declarantes; ++d) {
        int cuantos = d == 0 ? 4 : porDeclarante;
        for (int i = 0; i < cuantos; ++i) {
            const Plantilla& p = kMezcla[static_cast<size_t>(i + d) % std::size(kMezcla)];
            if (d == 0 && std::string(p.apartado) == "A ") continue;
            std::string texto = "ELEMENTO";
            texto.resize(70, ' ');
            texto[30] = p.col31;
            Elemento& e = t.addElemento(num, d, p.apartado, texto);
            e.elemento = i + 1;
            e.set(p.campo, *Num::parse(p.valor));
            e.set(20, Num(i));
        }
    }
    return fam;
}

// LISTA14 and RENTA14 written as .DBF files in a scratch folder, records
// laid out directly and the indexes built once at the end, open in the
// work areas of a run's context as the program has them.
class Tablas {
public:
    explicit Tablas(const MemTables& m) {
        const auto deliv = bench::entregas();
        std::filesystem::copy_file(deliv / "LISTA14.RES", carpeta_.path() / "LISTA14.DBF");
        std::filesystem::copy_file(deliv / "RENTA14.RES", carpeta_.path() / "RENTA14.DBF");
        WorkArea& l = q_.db.use(kAreaLista, (carpeta_.path() / "LISTA14.DBF").string(), "LISTA14");
        WorkArea& r = q_.db.use(kAreaRenta14, (carpeta_.path() / "RENTA14.DBF").string(), "RENTA14");
        DbfTable& lt = l.table();
        for (size_t i = 0; i < m.numLista(); ++i) {
            std::string rec = lt.blankRecord();
            for (const auto& [campo, valor] : m.registroLista(i).campos) {
                const DbfField& f = lt.field(std::string_view(campo));
                if (f.type == 'N')
                    (void)writeNumeric(f, rec, Num::val(valor));
                else if (f.type == 'D')
                    writeDateText(f, rec, valor);
                else
                    writeChar(f, rec, valor);
            }
            lt.appendRecord(rec);
        }
        DbfTable& rt = r.table();
        for (size_t i = 0; i < m.numRenta(); ++i) {
            const Elemento& e = m.registroRenta(i);
            std::string rec = rt.blankRecord();
            (void)writeNumeric(rt.field("RENTANUM"), rec, Num(e.rentanum));
            (void)writeNumeric(rt.field("DECLANUM"), rec, Num(e.declanum));
            writeChar(rt.field("APARTADO"), rec, e.apartado);
            (void)writeNumeric(rt.field("ELEMENTO"), rec, Num(e.elemento));
            writeChar(rt.field("TEXTO"), rec, e.texto);
            for (int k = 1; k <= 45; ++k) (void)writeNumeric(rt.field(10 + k - 1), rec, e.V(k));
            rt.appendRecord(rec);
        }
        lt.unlockAll();
        rt.unlockAll();
        l.setIndexes({{(carpeta_.path() / "LISTA14.NDX").string(), "RENTANUM"}});
        r.setIndexes({{(carpeta_.path() / "RENTA14.NDX").string(), "str(RENTANUM,3)+str(DECLANUM,1)+APARTADO"}});
        q_.db.select(kAreaLista);
        tablas_ = std::make_unique<DbfCalcTables>(l, r);
    }
    ~Tablas() {
        tablas_.reset();
        q_.db.closeAll();
    }
    CalcTables& tablas() { return *tablas_; }

    // Return d of the family (0 the joint return) through the toolkit's
    // call, the family current as the family prompt leaves it.
    CalcContext& calcula(int num, long regFam, const std::string& menu, int d) {
        q_.MNUMERO = num;
        q_.MREGISLIS = static_cast<std::uint32_t>(regFam);
        q_.MMENUDECLA = menu;
        calculaRenta(q_, d == 0 ? Declaracion::conjunta(q_) : Declaracion::individual(static_cast<char>('0' + d)),
                     "SI");
        return q_.calc;
    }

private:
    bench::CarpetaTemporal carpeta_{"qdx_bench_calc_", false};
    HeadlessFrontend fe_;
    Console con_{fe_};
    Qdx q_{con_, initialSettings()};
    std::unique_ptr<DbfCalcTables> tablas_;
};

void calcula(CalcContext& c, CalcTables& t, int num, long regFam, const std::string& menu, int d) {
    c.MNUMERO = num;
    c.MREGISLIS = regFam;
    c.MMENUDECLA = menu;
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
