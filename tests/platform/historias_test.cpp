// Histories drawn at random against a model: several stations (processes)
// change, put back, append and change several records as one, leave the
// program or are killed; then a cut: a kill of all, or a power cut where
// each page of each file written since that file's last forcing may or may
// not have reached the disk; then the next start.  Every change reported
// saved must be there, in its order; a change under way, whole or not at
// all; nothing else.
//
// QDX_HISTORIAS=n runs n histories (the suite runs a thousand); the seed
// of a failing history is printed, and QDX_SEMILLA=s runs from that seed.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/dbf.h"
#include "platform/diario.h"
#include "platform/fileio.h"
#include "platform/testhooks.h"
#include "support/station.h"
#include "table_fixture.h"

namespace {

using namespace qdx;
using qdx::test::TempDirTest;
using qdxtest::Station;

constexpr int kAncho = 10;          // TEXTO C(10)
constexpr std::size_t kPag = 4096;  // what a power cut keeps or loses whole

// The folder of the snapshots: each file as its last forcing left it.
std::string gForzados;

// Runs in the stations: after each forcing, the content of each file
// forced is kept as its snapshot (a power cut right after keeps that).
void guardaForzado(const int* fds, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        struct stat st {};
        if (::fstat(fds[i], &st) != 0 || !S_ISREG(st.st_mode)) continue;
        char enlace[64], ruta[4096];
        std::snprintf(enlace, sizeof enlace, "/proc/self/fd/%d", fds[i]);
        const ssize_t l = ::readlink(enlace, ruta, sizeof ruta - 1);
        if (l <= 0) continue;
        ruta[l] = '\0';
        const std::string nombre = std::filesystem::path(ruta).filename().string();
        std::string bytes;
        if (!readWholeFile(ruta, bytes)) continue;
        const std::string tmp = gForzados + "/." + nombre, dest = gForzados + "/" + nombre;
        const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) std::abort();
        if (::write(fd, bytes.data(), bytes.size()) != ssize_t(bytes.size())) std::abort();
        ::close(fd);
        if (::rename(tmp.c_str(), dest.c_str()) != 0) std::abort();
    }
}

// One operation, as the parent sends it to a station.
struct Orden {
    char tipo = 0;  // 'W' rewrite, 'A' append, 'G' several as one, 'S' leave the program
    int n = 0;      // records in a 'G'
    std::uint32_t recno[3] = {0, 0, 0};
    char valor[3][kAncho] = {};
    long muereEn = 0;  // killAtWrite in this operation (0: none)
};

std::string registroDe(const char* v) {
    std::string r(1 + kAncho, ' ');
    std::memcpy(r.data() + 1, v, kAncho);
    return r;
}

// A station: a process that opens the table and runs what it is sent,
// answering each operation once it is reported saved (its log forced).
void puesto(const std::string& carpeta, int in, int out) {
    observeForcing(guardaForzado);
    auto t = DbfTable::open(carpeta + "/T.DBF");
    Orden o;
    while (Station::lee(in, o)) {
        if (o.muereEn) killAtWrite(o.muereEn);
        std::uint32_t hecho = 0;
        switch (o.tipo) {
            case 'W':
                if (!t->lockRecord(o.recno[0])) ::_exit(5);
                t->writeRecord(o.recno[0], registroDe(o.valor[0]));
                t->unlockAll();
                break;
            case 'A':
                hecho = t->appendRecord(registroDe(o.valor[0]));
                if (hecho == 0) ::_exit(6);
                t->unlockAll();
                break;
            case 'G': {
                CambioVarios c(carpeta, "PRUEBA");
                if (!t->lockTable()) ::_exit(7);
                for (int i = 0; i < o.n; ++i) t->writeRecord(o.recno[i], registroDe(o.valor[i]));
                c.confirma();
                t->unlockAll();
                break;
            }
            case 'S':
                t.reset();
                cierraDiarios();
                ::_exit(0);
        }
        if (auto d = diarioExistente(carpeta)) fuerzaDiario(*d);
        Station::responde(out, hecho);
    }
}

// The stations of a history: each one a process while it lives.
using Puesto = std::optional<Station>;

void arranca(Puesto& p, const std::string& carpeta) {
    p.emplace([carpeta](int in, int out) { puesto(carpeta, in, out); });
}
void mata(Puesto& p) {
    if (p) p->kill();
    p.reset();
}

class Historias : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        carpeta_ = std::filesystem::current_path().string();
        gForzados = carpeta_ + ".forzados";
        std::filesystem::create_directories(gForzados);
        DbfTable::create("T.DBF", {{"TEXTO", 'C', kAncho}});
        {
            auto t = DbfTable::open("T.DBF");
            t->lockTable();
            for (int i = 1; i <= 8; ++i) {
                char v[kAncho + 1];
                std::snprintf(v, sizeof v, "R%-9d", i);
                t->appendRecord(registroDe(v));
                modelo_.emplace_back(v, kAncho);
            }
        }
        cierraDiarios();
        base();
    }
    void TearDown() override {
        cierraDiarios();
        std::error_code ec;
        std::filesystem::remove_all(gForzados, ec);
        TempDirTest::TearDown();
    }
    // Every file as forced now: the snapshots are the files.
    void base() {
        for (const auto& e : std::filesystem::directory_iterator(gForzados)) std::filesystem::remove(e.path());
        for (const auto& e : std::filesystem::directory_iterator(carpeta_))
            if (e.is_regular_file()) std::filesystem::copy_file(e.path(), gForzados + "/" + e.path().filename().string());
    }
    std::vector<std::string> tabla() {
        auto t = DbfTable::open("T.DBF");
        std::vector<std::string> v;
        std::string rec;
        for (std::uint32_t r = 1; r <= t->recordCount(); ++r) {
            t->readRecord(r, rec);
            v.push_back(rec.substr(1));
        }
        return v;
    }

    // One history from `semilla`; false (with the reason) when the result
    // is not the model's.
    bool historia(unsigned semilla, std::string& porque);

    std::string carpeta_;
    std::vector<std::string> modelo_;  // the table as every change reported saved leaves it
    long cortesLuz_ = 0, muertes_ = 0, enVuelo_ = 0, grupos_ = 0, vueltas_ = 0, altas_ = 0;
};

bool Historias::historia(unsigned semilla, std::string& porque) {
    std::mt19937 rng(semilla);
    auto azar = [&](int n) { return int(rng() % unsigned(n)); };
    // Earlier contents of each record, to put back.
    std::map<std::uint32_t, std::vector<std::string>> pasado;
    for (std::uint32_t r = 1; r <= modelo_.size(); ++r) pasado[r].push_back(modelo_[r - 1]);
    std::vector<Puesto> puestos(2 + std::size_t(azar(2)));
    for (auto& p : puestos) arranca(p, carpeta_);
    // The operation under way when a station died in it: its records and
    // their values before and after.
    struct EnVuelo {
        std::vector<std::pair<std::uint32_t, std::string>> antes, despues;
        bool alta = false;
    };
    std::optional<EnVuelo> vuelo;
    const int pasos = 4 + azar(10);
    for (int paso = 0; paso < pasos && !vuelo; ++paso) {
        Puesto& p = puestos[std::size_t(azar(int(puestos.size())))];
        if (!p) arranca(p, carpeta_);
        const int que = azar(20);
        if (que == 0) {  // a station killed between operations
            if (std::getenv("QDX_HISTORIAS_TRAZA")) std::fprintf(stderr, "  station %d killed\n", int(&p - puestos.data()));
            mata(p);
            ++muertes_;
            continue;
        }
        if (que == 1) {  // a station leaves the program
            Orden o;
            o.tipo = 'S';
            if (std::getenv("QDX_HISTORIAS_TRAZA")) std::fprintf(stderr, "  station %d leaves\n", int(&p - puestos.data()));
            (void)p->pide<std::uint32_t>(o);
            p->wait();
            p.reset();
            continue;
        }
        Orden o;
        const std::uint32_t n = std::uint32_t(modelo_.size());
        auto valor = [&](std::uint32_t r, char* v) {
            std::string s;
            // Often a content the record had before: a change put back.
            if (r <= n && azar(3) == 0 && !pasado[r].empty()) {
                s = pasado[r][std::size_t(azar(int(pasado[r].size())))];
                ++vueltas_;
            } else {
                char b[kAncho + 1];
                std::snprintf(b, sizeof b, "%c%08u", 'a' + azar(26), unsigned(rng() % 100000000u));
                s.assign(b, kAncho);
            }
            std::memcpy(v, s.data(), kAncho);
        };
        if (que < 6) {
            o.tipo = 'A';
            valor(n + 1, o.valor[0]);
        } else if (que < 10) {
            o.tipo = 'G';
            o.n = 2 + azar(2);
            for (int i = 0; i < o.n; ++i) {
                o.recno[i] = 1 + std::uint32_t(azar(int(n)));
                valor(o.recno[i], o.valor[i]);
            }
        } else {
            o.tipo = 'W';
            o.recno[0] = 1 + std::uint32_t(azar(int(n)));
            valor(o.recno[0], o.valor[0]);
        }
        // Sometimes killed in the middle of it.
        if (azar(6) == 0) o.muereEn = 1 + azar(8);
        const std::optional<std::uint32_t> r = p->pide<std::uint32_t>(o);
        if (std::getenv("QDX_HISTORIAS_TRAZA")) {
            std::fprintf(stderr, "  station %d: %c", int(&p - puestos.data()), o.tipo);
            for (int i = 0; i < (o.tipo == 'G' ? o.n : 1); ++i)
                std::fprintf(stderr, " %u=%.9s", o.recno[i], o.valor[i]);
            std::fprintf(stderr, " dies at %ld: %s\n", o.muereEn, r ? "saved" : "killed");
        }
        const int cuantos = o.tipo == 'G' ? o.n : 1;
        if (!r) {
            mata(p);
            ++enVuelo_;
            EnVuelo v;
            if (o.tipo == 'A') {
                v.alta = true;
                v.despues.emplace_back(n + 1, std::string(o.valor[0], kAncho));
            } else {
                std::vector<std::string> m = modelo_;
                for (int i = 0; i < cuantos; ++i) {
                    v.antes.emplace_back(o.recno[i], modelo_[o.recno[i] - 1]);
                    m[o.recno[i] - 1].assign(o.valor[i], kAncho);
                }
                for (int i = 0; i < cuantos; ++i) v.despues.emplace_back(o.recno[i], m[o.recno[i] - 1]);
            }
            vuelo = v;
            break;
        }
        if (o.tipo == 'A') {
            if (*r != n + 1) {
                porque = "append numbered " + std::to_string(*r) + ", not " + std::to_string(n + 1);
                return false;
            }
            ++altas_;
            modelo_.emplace_back(o.valor[0], kAncho);
            pasado[n + 1].push_back(modelo_.back());
        } else {
            grupos_ += o.tipo == 'G';
            for (int i = 0; i < cuantos; ++i) {
                modelo_[o.recno[i] - 1].assign(o.valor[i], kAncho);
                pasado[o.recno[i]].push_back(modelo_[o.recno[i] - 1]);
            }
        }
    }
    // The cut.
    for (auto& p : puestos) mata(p);
    const bool luz = azar(2) == 0;
    if (luz) {
        ++cortesLuz_;
        // Each file: its pages as forced or as written since, each one
        // either way, and its size either way.
        for (const auto& e : std::filesystem::directory_iterator(carpeta_)) {
            if (!e.is_regular_file()) continue;
            const std::string nombre = e.path().filename().string();
            std::string ahora, forzado;
            readWholeFile(e.path(), ahora);
            if (!readWholeFile(gForzados + "/" + nombre, forzado)) forzado.clear();
            std::string cortado = azar(2) ? ahora : forzado;
            cortado.resize(azar(2) ? ahora.size() : forzado.size(), '\0');
            for (std::size_t pg = 0; pg * kPag < cortado.size(); ++pg) {
                const std::string& de = azar(2) ? ahora : forzado;
                for (std::size_t i = pg * kPag; i < std::min(cortado.size(), (pg + 1) * kPag); ++i)
                    cortado[i] = i < de.size() ? de[i] : '\0';
            }
            if (std::getenv("QDX_HISTORIAS_TRAZA"))
                std::fprintf(stderr, "  power cut: %s %zu bytes (forced %zu, written %zu), %s\n", nombre.c_str(), cortado.size(),
                             forzado.size(), ahora.size(), cortado == forzado ? "as forced" : cortado == ahora ? "as written" : "mixed");
            std::ofstream(e.path(), std::ios::binary | std::ios::trunc) << cortado;
        }
    }
    // The next start, alone, on this boot or another.
    cierraDiarios();
    assumeBootId(azar(2) ? "otro arranque" : "");
    std::vector<std::string> hay;
    try {
        hay = tabla();
    } catch (const std::exception& e) {
        assumeBootId("");
        porque = std::string("the next start failed: ") + e.what();
        return false;
    }
    assumeBootId("");
    (void)takeAvisosDiario();
    // The model, or the model with the operation under way whole.
    std::vector<std::string> conVuelo = modelo_;
    if (vuelo) {
        for (const auto& [r, v] : vuelo->despues) {
            if (r > conVuelo.size()) conVuelo.resize(r);
            conVuelo[r - 1] = v;
        }
    }
    if (hay == modelo_) {
    } else if (vuelo && hay == conVuelo) {
        modelo_ = conVuelo;
    } else {
        porque = "the table after the cut (" + std::string(luz ? "power cut" : "kill") + ") is not the model's:";
        for (std::size_t i = 0; i < std::max(hay.size(), modelo_.size()); ++i) {
            const std::string h = i < hay.size() ? hay[i] : "<none>", m = i < modelo_.size() ? modelo_[i] : "<none>";
            if (h != m) porque += "\n  record " + std::to_string(i + 1) + ": " + h + ", model " + m;
        }
        return false;
    }
    cierraDiarios();
    base();
    return true;
}

// Runs of histories that once failed, from their first seed: a change of a
// work over several records on disk without what undoes it, and a header
// counting records that a power cut left out of the log.
struct Cadena {
    unsigned primera;
    long historias;
};

class CadenasFijas : public Historias, public ::testing::WithParamInterface<Cadena> {};

TEST_P(CadenasFijas, DanLoMismoQueElModelo) {
    for (long i = 0; i < GetParam().historias; ++i) {
        std::string porque;
        ASSERT_TRUE(historia(GetParam().primera + unsigned(i), porque)) << "history " << i + 1 << ": " << porque;
    }
}

INSTANTIATE_TEST_SUITE_P(Historias, CadenasFijas,
                         ::testing::Values(Cadena{3543294516u, 22}, Cadena{1208319314u, 107}, Cadena{1939172642u, 222}));

TEST_F(Historias, AlAzarContraUnModelo) {
    long n = 1000;
    if (const char* e = std::getenv("QDX_HISTORIAS")) n = std::atol(e);
    unsigned primera = std::random_device{}();
    if (const char* e = std::getenv("QDX_SEMILLA")) primera = unsigned(std::strtoul(e, nullptr, 10));
    std::vector<unsigned> semillas;
    for (long i = 0; i < n; ++i) semillas.push_back(primera + unsigned(i));
    // Each history starts where the one before left the folder: a run is
    // repeated from its first seed.
    long hechas = 0;
    for (unsigned s : semillas) {
        std::string porque;
        if (std::getenv("QDX_HISTORIAS_TRAZA")) std::fprintf(stderr, "history %ld:\n", hechas + 1);
        if (!historia(s, porque)) {
            ADD_FAILURE() << "history " << hechas + 1 << " of seed " << s << " (QDX_SEMILLA=" << primera
                          << " QDX_HISTORIAS=" << hechas + 1 << " runs the same again): " << porque;
            break;
        }
        ++hechas;
    }
    std::printf("%ld histories, %ld power cuts, %ld stations killed between operations, %ld killed in one, "
                "%ld works of several records, %ld appends, %ld contents put back\n",
                hechas, cortesLuz_, muertes_, enVuelo_, grupos_, altas_, vueltas_);
    RecordProperty("histories", int(hechas));
}

}  // namespace
