// Direct preparation for the PDF step of a family of three returns
// (declarant, spouse and a child) that each fill every page of form 100,
// from the answer "B" at "¿ PREPARAR ?" to the program's end: the three
// returns calculated and written, the list and its batch, the marking
// question answered, the family released, the settings saved and the
// tables closed.  One iteration is one run; only that stretch is timed
// (the station's start, choosing the family and the first questions are
// not).
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench_util.h"
#include "families/renta.h"
#include "form100/directa.h"
#include "form100/registro.h"
#include "kit/areas.h"
#include "kit/calculo.h"
#include "kit/settings.h"
#include "platform/console.h"
#include "platform/headless.h"
#include "shell/qdx.h"

namespace {

using namespace qdx;

constexpr int kFamilia = 1;

struct Seccion {
    const char* apartado;
    int cuantos;
    std::vector<std::pair<int, const char*>> texto;
    std::vector<std::pair<int, const char*>> valores;
};

// Elements of every section, as the page-writer benchmark gives its one
// declarant: every page has data, pages 3, 7, 9 and 10 on several sheets.
const std::vector<Seccion> kSeccionesDirecta = {
    {"A ", 5, {{1, "EMPRESA"}}, {{1, "10000"}, {2, "1500"}, {12, "124"}, {13, "50"}}},
    {"C1", 1, {{1, "BANCO"}}, {{8, "1000"}, {9, "2000"}, {16, "1600"}}},
    {"C2", 1, {{1, "SEGURO"}}, {{8, "500"}}},
    {"B ", 5, {{3, "1111111AA1111A0001AA"}}, {{1, "300"}, {4, "100"}, {5, "1"}, {6, "1"}, {7, "1"}, {9, "6000"}}},
    {"B ", 1, {{3, "6666666FF6666F0001FF"}, {23, "ARRENDADOR SL"}}, {{4, "100"}, {5, "7"}}},
    {"D1", 1, {{28, "721.2"}, {60, "1"}}, {{1, "20000"}, {5, "1000"}, {17, "500"}}},
    {"D2", 2, {{28, "651.1"}, {60, "2"}}, {{1, "8000"}, {5, "500"}}},
    {"D4", 2, {{28, "419.3"}}, {{1, "1"}, {8, "1"}, {9, "1"}, {10, "1"}, {11, "4238.96"}, {18, "1"}}},
    {"D5", 1, {{28, "1"}, {34, "+"}, {35, "1.20"}, {55, "0.32"}}, {{1, "1000"}, {18, "480"}, {20, "480"}}},
    {"D6", 1, {{1, "COMUNIDAD"}}, {{1, "50"}, {2, "1000"}}},
    {"E2", 3, {{1, "ENTIDAD"}}, {{1, "100"}, {7, "10"}}},
    {"E3", 1, {{1, "SOCIEDAD"}}, {{3, "200"}}},
    {"E4", 1, {{1, "DERECHOS"}}, {{1, "300"}}},
    {"E5", 1, {{1, "FONDO"}}, {{3, "400"}}},
    {"F1", 1, {{1, "FONDO A"}}, {{2, "1000"}}},
    {"F1", 5, {{1, "FONDO B"}}, {{4, "100"}, {5, "10"}}},
    {"F2", 1, {{1, "ACCIONES"}}, {{12, "1000"}}},
    {"F3", 2, {{1, "PREMIO"}, {31, "0"}}, {{1, "100"}, {8, "30"}, {19, "1"}}},
    {"F3", 2, {{1, "ACCIONES SA"}, {31, "4"}}, {{1, "2000"}, {5, "500"}, {19, "1"}}},
    {"F3", 2, {{1, "OBRA"}, {31, "0"}}, {{1, "700"}, {19, "2"}}},
    {"F3", 2, {{1, "TERRENO"}, {31, "5"}}, {{1, "900"}, {19, "2"}}},
    {"F4", 7, {{1, "SUBVENCION"}}, {{2, "10"}}},
    {"F5", 1, {{1, "OTRAS"}}, {{1, "1"}}},
    {"DC", 3, {{1, "DOBLE"}, {31, "2"}}, {{1, "10"}}},
    {"OD", 8, {{1, "DONATIVO"}, {13, "15-03-14"}, {21, "G12345678"}}, {{2, "100"}, {5, "100"}, {6, "10"}}},
    {"M4", 1, {{1, "INVERSION"}, {31, "ACTIVOS"}}, {{1, "1000"}, {2, "100"}}},
    {"M5", 1, {{1, "PENDIENTE"}}, {{19, "100"}}},
    {"J1", 1, {{1, "PLAN"}}, {{1, "2000"}}},
    {"J2", 3, {{1, "PENSION"}}, {{1, "500"}}},
    {"DA", 1, {{1, "ALQUILER"}, {41, "01-03-14"}}, {{1, "250"}, {10, "150"}, {12, "100"}}},
};

std::string textoDirecta(const std::vector<std::pair<int, const char*>>& piezas) {
    std::string t(70, ' ');
    for (const auto& [p, s] : piezas) t.replace(static_cast<std::size_t>(p - 1), std::string(s).size(), s);
    return t;
}

struct FamiliaDirecta {
    bench::CarpetaTemporal dir{"qdxbench_directa"};
    FamiliaDirecta() {
        bench::instalaEntregas(dir.path());
        WorkAreas db;
        abreTablas(db);
        WorkArea& l = db.area(kAreaLista);
        WorkArea& r = db.area(kAreaRenta14);
        const char* nombres[] = {"ROMERO DIAZ LUIS", "ROMERO DIAZ LUIS", "GIL SANZ MARIA", "ROMERO GIL PABLO"};
        for (int d = 0; d <= 3; ++d) {
            l.appendBlank();
            l.replace({{"RENTANUM", kFamilia}, {"DECLANUM", d}, {"DECLANOM", nombres[d]}, {"COMUNIDAD", 8},
                       {"TIPDECLAR", "O"}, {"ELEDECLAR", "I"}, {"RENIMPRES", "  "}, {"CARACTER", "  "},
                       {"CUOTA", 500}, {"FRACCIONAR", "+"}});
            if (d == 0) l.replace({{"CONYUCLA", "+"}, {"HIJO1CLA", "+"}});
            l.unlock();
        }
        for (int d = 1; d <= 3; ++d)
            for (const Seccion& s : kSeccionesDirecta)
                for (int i = 0; i < s.cuantos; ++i) {
                    r.appendBlank();
                    r.replace({{"RENTANUM", kFamilia}, {"DECLANUM", d}, {"APARTADO", s.apartado},
                               {"ELEMENTO", i + 1}, {"TEXTO", textoDirecta(s.texto)}});
                    for (const auto& [k, v] : s.valores) r.replace("VALOR" + std::to_string(k), *Num::parse(v));
                    r.unlock();
                }
        db.closeAll();
    }
};

void BM_PreparacionDirectaPuente(benchmark::State& state) {
    FamiliaDirecta fx;
    namespace fs = std::filesystem;
    const fs::path memoria = fx.dir.path() / std::string(kSettingsFileName);
    const EscritoresPagina escritores = escritoresRenta();
    std::size_t bytes = 0;
    int estado = 0;
    for (auto _ : state) {
        // The last run's batch stands for a step its launcher has run.
        fs::remove(fx.dir.path() / std::string(kLotePuente));
        HeadlessFrontend fe;
        fe.addText("B-");
        std::chrono::steady_clock::time_point inicio;
        fe.onWait([&](HeadlessFrontend& f) {
            if (f.position() == 0) inicio = std::chrono::steady_clock::now();
        });
        Console con(fe);
        Qdx q(con, initialSettings());
        q.carpetaTrabajo(DosPaths{fx.dir.path(), fx.dir.path()});
        q.guardarMemoria = [&memoria](Qdx& k) { return saveSettings(k.mem, memoria); };
        q.MRENPERINI = Date::fromYmd(2013, 12, 31);
        abreTablas(q.db);
        q.MPANTAMENU = con.screen.save(0, 0, Screen::Rows - 1, Screen::Cols - 1);
        if (tomaFamilia(q, Num(kFamilia)) != Eleccion::Elegida) {
            state.SkipWithError("family not taken");
            break;
        }
        try {
            IMPDIRRE(q, escritores);
        } catch (const FinPrograma& fin) {
            estado = fin.estado;
        }
        cierraPrograma(q);
        const auto fin = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(fin - inicio).count());
        bytes = 0;
        for (const char* f : {"100001_1.REN", "100001_2.REN", "100001_3.REN"})
            bytes += static_cast<std::size_t>(fs::file_size(fx.dir.path() / f));
    }
    state.counters["estado"] = estado;
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_PreparacionDirectaPuente)->UseManualTime()->Unit(benchmark::kMillisecond);

// The parts of that stretch: the three calculations alone, and the three
// calculations with their files written in memory (no list, no disk).
void partesDirecta(benchmark::State& state, bool escribe) {
    FamiliaDirecta fx;
    HeadlessFrontend fe;
    Console con(fe);
    Qdx q(con, initialSettings());
    q.carpetaTrabajo(DosPaths{fx.dir.path(), fx.dir.path()});
    q.MRENPERINI = Date::fromYmd(2013, 12, 31);
    abreTablas(q.db);
    WorkArea& l = q.db.area(kAreaLista);
    l.goTop();
    q.familia.MNUMERO = kFamilia;
    q.familia.MREGISLIS = l.numeroRegistro();
    q.familia.MMENUDECLA = "0123";
    const EscritoresPagina escritores = escritoresRenta();
    for (auto _ : state) {
        for (char c : std::string("123")) {
            auto d = std::make_unique<DeclaracionRenta>();
            calculaRenta(q, d->calc, Declaracion::individual(c), "SI");
            if (!escribe) continue;
            d->MDECLAR = std::string(1, c);
            d->MMENUVIS = d->MDECLAR;
            d->MMENUVAL = "123";
            d->MCOMUNIDAD = d->calc.MCOMUNIDAD;
            d->MOPCION = std::string(modo::Puente);
            const std::string f = ficheroRenta(q, *d, escritores);
            benchmark::DoNotOptimize(f.data());
        }
    }
}
void BM_DirectaTresCalculos(benchmark::State& state) { partesDirecta(state, false); }
void BM_DirectaTresCalculosYFicheros(benchmark::State& state) { partesDirecta(state, true); }
BENCHMARK(BM_DirectaTresCalculos)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DirectaTresCalculosYFicheros)->Unit(benchmark::kMillisecond);

}  // namespace
