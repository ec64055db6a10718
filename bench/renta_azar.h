// The RENTA14-shaped table of the table benchmarks: its layout, its three
// index keys and its records drawn at random, so that every benchmark that
// measures the table engine works on the same 100,000 records.
#pragma once

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

#include "platform/workarea.h"

namespace qdx::bench {

constexpr int kRegistrosAzar = 100000;

inline const std::vector<IndexSpec> kIndicesRenta = {
    {"RENTA14.NDX", "str(RENTANUM,3)+str(DECLANUM,1)+APARTADO"},
    {"IMPRE14.NDX", "str(RENTANUM,3)+APARTADO+str(DECLANUM,1)"},
    {"PATRI14.NDX", "str(RENTANUM,3)+str(DECLANUM,1)+CLAVE"},
};

inline const char* const kApartadosAzar[] = {"A ", "B1", "B2", "C ", "E1", "F1", "G1", "I1", "OD", "DC"};
constexpr int kValoresAzar = 45;

// One record's values, drawn at random.
struct FilaAzar {
    int rentanum, declanum, elemento;
    std::string apartado, clave, texto;
    long long cents[2 + kValoresAzar];  // VALOR, VALORANT, VALOR1..45
};

// Record `i`'s values drawn from `rng`.
inline FilaAzar filaAlAzar(std::mt19937& rng, int i) {
    FilaAzar f;
    f.rentanum = 1 + int(rng() % 998);
    f.declanum = int(rng() % 4);
    f.apartado = kApartadosAzar[rng() % 10];
    f.elemento = int(rng() % 50);
    f.clave = rng() % 3 ? "  " : "BA";
    f.texto = "TEXTO DEL ELEMENTO " + std::to_string(i);
    for (long long& c : f.cents) c = long(rng() % 10000000);
    return f;
}

inline std::vector<DbfField> camposAzar() {
    std::vector<DbfField> f = {{"RENTANUM", 'N', 3}, {"DECLANUM", 'N', 1}, {"APARTADO", 'C', 2},
                               {"ELEMENTO", 'N', 3}, {"CLAVE", 'C', 2},   {"TEXTO", 'C', 70},
                               {"VALOR", 'N', 14, 2}, {"VALORANT", 'N', 14, 2}};
    for (int k = 1; k <= kValoresAzar; ++k) f.push_back({"VALOR" + std::to_string(k), 'N', 14, 2});
    return f;
}

// The record of a row in the layout of camposAzar().
inline void enRegistro(const DbfTable& t, const FilaAzar& f, std::string& rec) {
    rec = t.blankRecord();
    const auto& fl = t.fields();
    (void)writeNumeric(fl[0], rec, Num(f.rentanum));
    (void)writeNumeric(fl[1], rec, Num(f.declanum));
    writeChar(fl[2], rec, f.apartado);
    (void)writeNumeric(fl[3], rec, Num(f.elemento));
    writeChar(fl[4], rec, f.clave);
    writeChar(fl[5], rec, f.texto);
    for (int k = 0; k < 2 + kValoresAzar; ++k) (void)writeNumeric(fl[size_t(6 + k)], rec, Num::ratio(f.cents[k], 100));
}

// The key of a declarant's group (family and declarant) drawn at random:
// the family first, then the declarant.
inline std::string claveAlAzar(std::mt19937& rng) {
    const int fam = 1 + int(rng() % 998);
    return Num(fam).str(3) + std::to_string(rng() % 4);
}

// The yardstick of a scan: the bytes of `fichero` read once, in large
// blocks, each iteration.
inline void leeUnaVez(benchmark::State& state, const char* fichero) {
    std::vector<char> buf(1 << 20);
    for (auto _ : state) {
        int fd = ::open(fichero, O_RDONLY);
        long total = 0;
        for (ssize_t n; (n = ::read(fd, buf.data(), buf.size())) > 0;) total += n;
        ::close(fd);
        benchmark::DoNotOptimize(total);
    }
}

}  // namespace qdx::bench
