// File maintenance on an office of 998 families: rebuilding the five index
// files and clearing the marks (option 1) over a RENTA14 of 100,000
// records, and the roll-over (option 2) from last year's 998 families and
// 100,000 RENTA13 records.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "bench_util.h"
#include "kit/areas.h"
#include "kit/context.h"
#include "kit/settings.h"
#include "listings/arrastre.h"
#include "listings/mantenimiento.h"
#include "platform/console.h"
#include "platform/dbf.h"
#include "platform/headless.h"
#include "platform/workarea.h"

namespace {

using namespace qdx;
namespace fs = std::filesystem;

constexpr int kFamilias = 998;
constexpr int kElementos = 100000;

// A record of `t` with these fields set, as raw bytes.
std::string registro(const DbfTable& t, std::initializer_list<std::pair<const char*, std::string>> textos,
                     std::initializer_list<std::pair<const char*, Num>> numeros) {
    std::string rec = t.blankRecord();
    for (const auto& [n, v] : textos) writeChar(t.field(n), rec, v);
    for (const auto& [n, v] : numeros) (void)writeNumeric(t.field(n), rec, v);
    return rec;
}

// 998 families of three records (family, declarant, spouse), every tenth
// left reserved.
void llenaFamilias(const std::string& fichero) {
    auto t = DbfTable::open(fichero, OpenMode::Exclusive);
    for (int f = 1; f <= kFamilias; ++f)
        for (int d = 0; d <= 2; ++d)
            t->appendRecord(registro(*t,
                                     {{"DECLANOM", "FAMILIA " + std::to_string(f)},
                                      {"CARACTER", d == 0 && f % 10 == 0 ? "R " : "  "},
                                      {"ELEDECLAR", "C"}},
                                     {{"RENTANUM", Num(f)}, {"DECLANUM", Num(d)}, {"CUOTA", Num(1500)}}));
    t->unlockAll();
}

// 100,000 elements spread over the families: income elements, wealth items
// with and without a value, bank accounts, real estate and invoice lines.
void llenaElementos(const std::string& fichero) {
    auto t = DbfTable::open(fichero, OpenMode::Exclusive);
    static const char* const kTipos[][2] = {{"A ", "  "}, {"C ", "D "}, {"  ", "E "}, {"  ", "BA"},
                                            {"B ", "  "}, {"  ", "FA"}, {"F2", "  "}, {"  ", "I "}};
    for (int i = 0; i < kElementos; ++i) {
        const auto& tipo = kTipos[i % 8];
        t->appendRecord(registro(*t, {{"APARTADO", tipo[0]}, {"CLAVE", tipo[1]}, {"TEXTO", "ELEMENTO"}},
                                 {{"RENTANUM", Num(1 + i % kFamilias)},
                                  {"DECLANUM", Num(i % 3)},
                                  {"VALOR", Num(i % 16 == 2 ? 0 : 1000 + i % 7)},
                                  {"VALOR1", Num(12)},
                                  {"VALOR20", Num(5)},
                                  {"VALOR31", Num(7)}}));
    }
    t->unlockAll();
}

// The office: this year's tables full, last year's in \RENTA13\ of a drive
// whose root is the scratch folder.
struct Despacho {
    bench::CarpetaTemporal carpeta{"qdx_bench_mant_"};
    HeadlessFrontend fe;
    Console con{fe};
    Qdx q{con, initialSettings()};
    Despacho() {
        bench::instalaEntregas(carpeta.path());
        llenaFamilias((carpeta.path() / "LISTA14.DBF").string());
        llenaElementos((carpeta.path() / "RENTA14.DBF").string());
        fs::create_directories(carpeta.path() / "RENTA13");
        fs::copy_file(carpeta.path() / "LISTA14.DBF", carpeta.path() / "RENTA13" / "LISTA13.DBF");
        fs::copy_file(carpeta.path() / "RENTA14.DBF", carpeta.path() / "RENTA13" / "RENTA13.DBF");
        DosPaths rutas = DosPaths::forWorkDir(carpeta.path());
        rutas.driveRoot = carpeta.path();
        rutas.anchors.reset();
        q.carpetaTrabajo(rutas);
        abreTablas(q.db);
    }
};

void BM_RestaurarIndices(benchmark::State& state) {
    Despacho d;
    for (auto _ : state) {
        if (!reconstruyeIndices(d.q)) state.SkipWithError("tablas en uso");
    }
    state.counters["registros_renta14"] = double(d.q.db.area(kAreaRenta14).recCount());
}
BENCHMARK(BM_RestaurarIndices)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_RecuperarCabeceras(benchmark::State& state) {
    Despacho d;
    for (auto _ : state) {
        d.q.db.area(kAreaTexto).lockTable();
        d.q.db.area(kAreaRentabla).lockTable();
        if (arrastra(d.q, "RENTA13") != ResultadoArrastre::Hecho) state.SkipWithError("arrastre fallido");
        d.q.db.unlockAll();
    }
    state.counters["familias"] = double(d.q.db.area(kAreaLista).recCount());
    state.counters["elementos"] = double(d.q.db.area(kAreaRenta14).recCount());
}
BENCHMARK(BM_RecuperarCabeceras)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
