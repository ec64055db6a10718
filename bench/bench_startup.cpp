// Start-up up to the key wait (settings, title, upgrade check, the four
// tables in their areas with all five index files present) on a working
// directory of a busy office: 998 families, each with its family record and
// two member records, and 100,000 RENTA14 records; and the same start-up
// when it merges newly delivered screen texts into the office's RENTEXTO.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <string>

#include "bench_util.h"
#include "platform/console.h"
#include "platform/dbf.h"
#include "platform/headless.h"
#include "shell/qdx.h"
#include "kit/settings.h"

namespace {

using namespace qdx;
namespace fs = std::filesystem;

constexpr int kFamilias = 998;
constexpr int kMiembros = 2;  // declarant and spouse
constexpr int kRegistrosRenta = 100000;

const char* const kApartados[] = {"A ", "B1", "B2", "C ", "E1", "F1", "G1", "I1", "OD", "DC"};

// One start-up over the headless front end, ended at the key wait by a key.
void arranca() {
    HeadlessFrontend fe({' '});
    Console c(fe);
    Qdx q(c, initialSettings());
    arranque(q);
    q.db.closeAll();
}

// Fills a live table record by record, exclusively, without its indexes.
template <class Fill>
void llena(const char* file, int count, Fill fill) {
    auto t = DbfTable::open(file, OpenMode::Exclusive);
    std::string rec = t->blankRecord();
    const auto& f = t->fields();
    auto campo = [&](const char* name) -> const DbfField& {
        for (const auto& x : f)
            if (x.name == name) return x;
        throw DbfError(DbfErrc::BadValue, file, std::string("no field ") + name);
    };
    for (int i = 0; i < count; ++i) {
        rec = t->blankRecord();
        fill(i, rec, campo);
        t->appendRecord(rec);
    }
    t->unlockAll();
}

// The working directory, made once: the deliveries installed by a first
// start, the tables filled, their indexes built by a second start.
struct Fixture {
    bench::CarpetaTemporal dir{"qdxstartup"};
    Fixture() {
        for (const auto& e : fs::directory_iterator(bench::entregas())) fs::copy_file(e.path(), e.path().filename());
        arranca();  // first installation

        llena("LISTA14.DBF", kFamilias * (kMiembros + 1), [](int i, std::string& rec, auto campo) {
            const int familia = 1 + i / (kMiembros + 1), rol = i % (kMiembros + 1);
            (void)writeNumeric(campo("RENTANUM"), rec, Num(familia));
            (void)writeNumeric(campo("DECLANUM"), rec, Num(rol));
            writeChar(campo("DECLANOM"), rec, "CONTRIBUYENTE " + std::to_string(familia) + "-" + std::to_string(rol));
            writeChar(campo("CARACTER"), rec, "  ");
        });
        std::mt19937 rng(14);
        llena("RENTA14.DBF", kRegistrosRenta, [&](int, std::string& rec, auto campo) {
            (void)writeNumeric(campo("RENTANUM"), rec, Num(1 + int(rng() % kFamilias)));
            (void)writeNumeric(campo("DECLANUM"), rec, Num(int(rng() % 3)));
            writeChar(campo("APARTADO"), rec, kApartados[rng() % 10]);
            writeChar(campo("CLAVE"), rec, rng() % 3 ? "  " : "BA");
        });
        for (const char* n : {"LISTA14.NDX", "RENTA14.NDX", "IMPRE14.NDX", "PATRI14.NDX"}) fs::remove(n);
        arranca();  // builds the four indexes of the filled tables

        // What the timed start-ups will open: every index file there and
        // pointing at the filled tables.
        WorkAreas db;
        abreTablas(db);
        listo = db.area(5).busquedaClave(Num(kFamilias)) && db.area(3).recCount() == kRegistrosRenta &&
                db.area(3).busquedaClave(std::string("998"));
        for (const char* n : {"RENTEXTO.NDX", "LISTA14.NDX", "RENTA14.NDX", "IMPRE14.NDX", "PATRI14.NDX"})
            listo = listo && fs::exists(n);
        db.closeAll();
    }
    bool listo = false;
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void BM_StartUpToKeyWait(benchmark::State& state) {
    if (!fixture().listo) {
        state.SkipWithError("the working directory was not laid out as expected");
        return;
    }
    for (auto _ : state) arranca();
    state.counters["LISTA14_records"] = kFamilias * (kMiembros + 1);
    state.counters["RENTA14_records"] = kRegistrosRenta;
}
BENCHMARK(BM_StartUpToKeyWait)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

// The same office after an update of the program: its screen texts are an
// earlier delivery's (no work-income screen, no community lines) with the
// family counter moved on, and the new delivery lies beside them.  Each
// start merges it, replaces RENTEXTO and builds its index.
void BM_StartUpRefreshingTexts(benchmark::State& state) {
    if (!fixture().listo) {
        state.SkipWithError("the working directory was not laid out as expected");
        return;
    }
    {
        auto nueva = DbfTable::open((bench::entregas() / "RENTEXTO.DBF").string());
        DbfTable::create("VIEJO.DBF", nueva->fields());
        auto vieja = DbfTable::open("VIEJO.DBF", OpenMode::Exclusive);
        const DbfField& clave = nueva->field("CLAVE");
        std::string rec;
        for (std::uint32_t r = 1; r <= nueva->recordCount(); ++r) {
            nueva->readRecord(r, rec);
            const std::string k = readChar(clave, rec);
            if (k == "A " || k == "ca") continue;
            if (r == 1) writeChar(nueva->field("TEXTO"), rec, std::string(60, ' ') + "412");
            vieja->appendRecord(rec);
        }
    }
    int renovadas = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fs::copy_file("VIEJO.DBF", "RENTEXTO.DBF", fs::copy_options::overwrite_existing);
        fs::remove("RENTEXTO.ORI");
        fs::copy_file(bench::entregas() / "RENTEXTO.DBF", "RENTEXTO.RES", fs::copy_options::overwrite_existing);
        state.ResumeTiming();
        arranca();
        state.PauseTiming();
        renovadas += !fs::exists("RENTEXTO.RES") && fs::exists("RENTEXTO.ORI");
        state.ResumeTiming();
    }
    if (renovadas != static_cast<int>(state.iterations())) state.SkipWithError("a start did not refresh the texts");
}
BENCHMARK(BM_StartUpRefreshingTexts)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

}  // namespace
