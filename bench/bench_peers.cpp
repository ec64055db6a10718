// The table engine against SQLite, the store a user would pick instead, on
// the same 100,000 RENTA14-shaped records with the same three index keys,
// in one run: a seek and the read of one record by key, an append with the
// three indexes kept up to date, building the three indexes, and a full
// scan (beside reading the table file's bytes once).  At the end each
// figure of ours is printed beside SQLite's with their ratio.
//
// Run pinned to one core, medians of three rounds, CPU time:
//   taskset -c 1 build/bench/bench_peers --benchmark_repetitions=3
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <numeric>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_util.h"
#include "lote_rentas.h"
#include "platform/diario.h"
#include "platform/workarea.h"
#include "renta_azar.h"

namespace {

using namespace qdx;

constexpr int kRecords = bench::kRegistrosAzar;
const std::vector<IndexSpec>& kIndexes = bench::kIndicesRenta;
constexpr int kValores = bench::kValoresAzar;
using bench::FilaAzar;
using bench::filaAlAzar;

// The same three keys in SQLite; equal keys keep rowid order there too.
const char* const kSqlIndexes[] = {
    "CREATE INDEX renta14 ON renta(RENTANUM, DECLANUM, APARTADO)",
    "CREATE INDEX impre14 ON renta(RENTANUM, APARTADO, DECLANUM)",
    "CREATE INDEX patri14 ON renta(RENTANUM, DECLANUM, CLAVE)",
};

void sqlOk(int rc, sqlite3* db, const char* what) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(db));
}

void sqlExec(sqlite3* db, const std::string& sql) { sqlOk(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), db, sql.c_str()); }

std::string sqlColumnas() {
    std::string s = "RENTANUM INTEGER, DECLANUM INTEGER, APARTADO TEXT, ELEMENTO INTEGER, CLAVE TEXT, TEXTO TEXT, "
                    "VALOR NUMERIC, VALORANT NUMERIC";
    for (int k = 1; k <= kValores; ++k) s += ", VALOR" + std::to_string(k) + " NUMERIC";
    return s;
}

std::string sqlInsert() {
    std::string s = "INSERT INTO renta VALUES (?1,?2,?3,?4,?5,?6";
    for (int k = 0; k < 2 + kValores; ++k) s += ",?" + std::to_string(7 + k);
    return s + ")";
}

void sqlBind(sqlite3_stmt* st, const FilaAzar& f) {
    sqlite3_bind_int(st, 1, f.rentanum);
    sqlite3_bind_int(st, 2, f.declanum);
    sqlite3_bind_text(st, 3, f.apartado.c_str(), -1, SQLITE_STATIC);
    sqlite3_bind_int(st, 4, f.elemento);
    sqlite3_bind_text(st, 5, f.clave.c_str(), -1, SQLITE_STATIC);
    sqlite3_bind_text(st, 6, f.texto.c_str(), -1, SQLITE_STATIC);
    // Two decimals as the .DBF holds them: a decimal value, not a float's.
    for (int k = 0; k < 2 + kValores; ++k) sqlite3_bind_double(st, 7 + k, double(f.cents[k]) / 100.0);
}

// The two stores, made once in a scratch folder: RENTA14.DBF with its three
// .NDX files, and RENTA14.DB with its table and three indexes.
struct Fixture {
    bench::CarpetaTemporal dir{"qdxpeers"};
    Fixture() {
        DbfTable::create("RENTA14.DBF", bench::camposAzar());
        auto t = DbfTable::open("RENTA14.DBF", OpenMode::Exclusive);
        sqlite3* db = nullptr;
        sqlOk(sqlite3_open("RENTA14.DB", &db), db, "open");
        sqlExec(db, "CREATE TABLE renta (" + sqlColumnas() + ")");
        sqlExec(db, "BEGIN");
        sqlite3_stmt* ins = nullptr;
        sqlOk(sqlite3_prepare_v2(db, sqlInsert().c_str(), -1, &ins, nullptr), db, "prepare");
        std::mt19937 rng(14);
        std::string rec;
        for (int i = 0; i < kRecords; ++i) {
            FilaAzar f = filaAlAzar(rng, i);
            bench::enRegistro(*t, f, rec);
            t->appendRecord(rec);
            sqlBind(ins, f);
            sqlOk(sqlite3_step(ins), db, "insert");
            sqlite3_reset(ins);
        }
        sqlite3_finalize(ins);
        sqlExec(db, "COMMIT");
        for (const char* s : kSqlIndexes) sqlExec(db, s);
        sqlite3_close(db);
        t->unlockAll();
        t.reset();
        WorkAreas w;
        w.use(1, "RENTA14").setIndexes(kIndexes);
        // The files on disk before anything is measured; the station's log
        // of the building emptied.
        cierraDiarios();
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

// A connection to the SQLite copy, closed at the end of the benchmark.
struct Sql {
    sqlite3* db = nullptr;
    explicit Sql(const char* pragmas = nullptr) {
        fixture();
        sqlOk(sqlite3_open("RENTA14.DB", &db), db, "open");
        if (pragmas) sqlExec(db, pragmas);
    }
    ~Sql() { sqlite3_close(db); }
    sqlite3_stmt* prepare(const std::string& s) {
        sqlite3_stmt* st = nullptr;
        sqlOk(sqlite3_prepare_v2(db, s.c_str(), -1, &st, nullptr), db, s.c_str());
        return st;
    }
};

WorkArea& abreConIndices(WorkAreas& db) {
    fixture();
    WorkArea& w = db.use(1, "RENTA14");
    w.setIndexes(kIndexes);
    return w;
}

// ---- Seek and read one record by key (family and declarant).

void Ours_Seek(benchmark::State& state) {
    WorkAreas db;
    WorkArea& w = abreConIndices(db);
    std::mt19937 rng(3);
    Num sum;
    for (auto _ : state) {
        if (w.busquedaClave(bench::claveAlAzar(rng))) sum += w.getN("VALOR");
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(Ours_Seek);

// Each seek a statement of its own: its transaction, locks and the check
// of the file's header for other connections' changes.
void Sqlite_Seek(benchmark::State& state, bool oneTransaction) {
    Sql s;
    sqlite3_stmt* st = s.prepare("SELECT VALOR FROM renta WHERE RENTANUM=?1 AND DECLANUM=?2 ORDER BY APARTADO LIMIT 1");
    if (oneTransaction) sqlExec(s.db, "BEGIN; SELECT count(*) FROM renta WHERE rowid = 1");
    std::mt19937 rng(3);
    double sum = 0;
    for (auto _ : state) {
        sqlite3_bind_int(st, 1, 1 + int(rng() % 998));
        sqlite3_bind_int(st, 2, int(rng() % 4));
        if (sqlite3_step(st) == SQLITE_ROW) sum += sqlite3_column_double(st, 0);
        sqlite3_reset(st);
        benchmark::DoNotOptimize(sum);
    }
    if (oneTransaction) sqlExec(s.db, "COMMIT");
    sqlite3_finalize(st);
}
BENCHMARK_CAPTURE(Sqlite_Seek, Statement, false);
BENCHMARK_CAPTURE(Sqlite_Seek, OneReadTransaction, true);

// ---- Build the three indexes from the table.

void Ours_Rebuild(benchmark::State& state) {
    WorkAreas db;
    WorkArea& w = abreConIndices(db);
    for (auto _ : state) w.reindex();
}
BENCHMARK(Ours_Rebuild)->Iterations(3)->Unit(benchmark::kMillisecond);

void Sqlite_Rebuild(benchmark::State& state) {
    Sql s("PRAGMA synchronous=OFF");
    for (auto _ : state) {
        state.PauseTiming();
        sqlExec(s.db, "DROP INDEX renta14; DROP INDEX impre14; DROP INDEX patri14");
        state.ResumeTiming();
        for (const char* q : kSqlIndexes) sqlExec(s.db, q);
    }
}
BENCHMARK(Sqlite_Rebuild)->Iterations(3)->Unit(benchmark::kMillisecond);

// ---- Full scan: every record, a sum of one amount over one section.

void Ours_Scan(benchmark::State& state) {
    fixture();
    WorkAreas db;
    WorkArea& w = db.use(1, "RENTA14");
    for (auto _ : state) {
        Num sum;
        w.goTop();
        w.recorrido({}, {}, [&](WorkArea& a) {
            if (a.getC(3)[0] == 'A') sum += a.getN(7);
        });
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(Ours_Scan)->Iterations(5)->Unit(benchmark::kMillisecond);

void Sqlite_Scan(benchmark::State& state) {
    Sql s;
    sqlite3_stmt* st = s.prepare("SELECT APARTADO, VALOR FROM renta");
    for (auto _ : state) {
        double sum = 0;
        while (sqlite3_step(st) == SQLITE_ROW)
            if (reinterpret_cast<const char*>(sqlite3_column_text(st, 0))[0] == 'A') sum += sqlite3_column_double(st, 1);
        sqlite3_reset(st);
        benchmark::DoNotOptimize(sum);
    }
    sqlite3_finalize(st);
}
BENCHMARK(Sqlite_Scan)->Iterations(5)->Unit(benchmark::kMillisecond);

// The yardstick of a scan: the table file's bytes read once.
void ReadFileOnce(benchmark::State& state) {
    fixture();
    bench::leeUnaVez(state, "RENTA14.DBF");
}
BENCHMARK(ReadFileOnce)->Iterations(5)->Unit(benchmark::kMillisecond);

// ---- Append a record with its three indexes kept up to date.  Ours as
// the entry screens add one: the record appended holding its values and
// entered once in each index at its final key.

void Ours_Append(benchmark::State& state) {
    WorkAreas db;
    WorkArea& w = abreConIndices(db);
    std::mt19937 rng(7);
    int i = 0;
    for (auto _ : state) {
        FilaAzar f = filaAlAzar(rng, kRecords + i++);
        w.appendFilled({{"RENTANUM", f.rentanum}, {"DECLANUM", f.declanum}, {"APARTADO", f.apartado},
                        {"ELEMENTO", f.elemento}, {"CLAVE", f.clave}, {"TEXTO", f.texto},
                        {"VALOR", Num::ratio(f.cents[0], 100)}, {"VALORANT", Num::ratio(f.cents[1], 100)}});
    }
    w.unlock();
}
BENCHMARK(Ours_Append)->Iterations(2000);

// What the element screen appends: seven fields and ten amounts.
void camposPantalla(const FilaAzar& f, std::vector<FieldAssign>& v) {
    static const char* const kImportes[] = {"VALOR1", "VALOR2", "VALOR3", "VALOR4", "VALOR5",
                                            "VALOR6", "VALOR7", "VALOR8", "VALOR9", "VALOR10"};
    v = {{"RENTANUM", f.rentanum}, {"DECLANUM", f.declanum}, {"ELEMENTO", f.elemento}, {"APARTADO", f.apartado},
         {"CLAVE", f.clave},       {"TEXTO", f.texto},       {"VALOR", Num::ratio(f.cents[0], 100)}};
    for (int k = 0; k < 10; ++k) v.emplace_back(kImportes[k], Num::ratio(f.cents[2 + k], 100));
}

// The element screen's append: the record built whole and appended once
// (its record written to the station's log first).
void Ours_ScreenAppend(benchmark::State& state) {
    WorkAreas db;
    WorkArea& w = abreConIndices(db);
    std::mt19937 rng(8);
    int i = 0;
    std::vector<FieldAssign> v;
    for (auto _ : state) {
        camposPantalla(filaAlAzar(rng, kRecords + 5000 + i++), v);
        w.appendFilled(v);
    }
    w.unlock();
}
BENCHMARK(Ours_ScreenAppend)->Iterations(2000);

// The same as the screen did it before: the seven fields appended, then one
// replace() per amount, each its own write.
void Ours_ScreenAppendByField(benchmark::State& state) {
    WorkAreas db;
    WorkArea& w = abreConIndices(db);
    std::mt19937 rng(8);
    int i = 0;
    for (auto _ : state) {
        const FilaAzar f = filaAlAzar(rng, kRecords + 8000 + i++);
        w.appendFilled({{"RENTANUM", f.rentanum}, {"DECLANUM", f.declanum}, {"ELEMENTO", f.elemento},
                        {"APARTADO", f.apartado}, {"CLAVE", f.clave}, {"TEXTO", f.texto},
                        {"VALOR", Num::ratio(f.cents[0], 100)}});
        for (int k = 0; k < 10; ++k) w.replace(9 + k, Num::ratio(f.cents[2 + k], 100));
    }
    w.unlock();
}
BENCHMARK(Ours_ScreenAppendByField)->Iterations(2000);

// Each INSERT its own transaction.
void Sqlite_Append(benchmark::State& state, const char* pragmas) {
    Sql s(pragmas);
    sqlite3_stmt* st = s.prepare(sqlInsert());
    std::mt19937 rng(7);
    int i = 0;
    for (auto _ : state) {
        FilaAzar f = filaAlAzar(rng, kRecords + i++);
        sqlBind(st, f);
        sqlOk(sqlite3_step(st), s.db, "insert");
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    // Back to the rollback journal for the other benchmarks.
    sqlExec(s.db, "PRAGMA journal_mode=DELETE");
}
BENCHMARK_CAPTURE(Sqlite_Append, SynchronousOff, "PRAGMA synchronous=OFF")->Iterations(2000);
BENCHMARK_CAPTURE(Sqlite_Append, Wal, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL")->Iterations(2000);

// ---- The same append on disk before it returns, as a save does when the
// flush after each change is on: ours forces the table and its three
// indexes (volcado), SQLite commits in WAL mode with synchronous FULL.
// Time on the clock, not the CPU: the wait is the disk's.  The same as
// ours forcing the table alone, and each of the four files one by one,
// for comparison.

enum class Forzado { Volcado, TablaSola, UnoAUno };

void Ours_FlushedAppend(benchmark::State& state, Forzado como) {
    WorkAreas db;
    WorkArea& w = abreConIndices(db);
    std::mt19937 rng(9);
    int i = 0;
    std::vector<int> fds;
    for (const auto& spec : kIndexes) fds.push_back(::open(spec.file.c_str(), O_RDONLY | O_CLOEXEC));
    fds.push_back(::open("RENTA14.DBF", O_RDONLY | O_CLOEXEC));
    for (auto _ : state) {
        FilaAzar f = filaAlAzar(rng, kRecords + 2000 + i++);
        w.appendFilled({{"RENTANUM", f.rentanum}, {"DECLANUM", f.declanum}, {"APARTADO", f.apartado},
                        {"ELEMENTO", f.elemento}, {"CLAVE", f.clave}, {"TEXTO", f.texto},
                        {"VALOR", Num::ratio(f.cents[0], 100)}, {"VALORANT", Num::ratio(f.cents[1], 100)}});
        switch (como) {
            case Forzado::Volcado: w.volcado(); break;
            case Forzado::TablaSola: w.table().flush(); break;
            case Forzado::UnoAUno:
                for (int fd : fds) ::fdatasync(fd);
                break;
        }
    }
    for (int fd : fds) ::close(fd);
    w.unlock();
}
BENCHMARK_CAPTURE(Ours_FlushedAppend, Volcado, Forzado::Volcado)->Iterations(300)->UseRealTime();
BENCHMARK_CAPTURE(Ours_FlushedAppend, TableAlone, Forzado::TablaSola)->Iterations(300)->UseRealTime();
BENCHMARK_CAPTURE(Ours_FlushedAppend, FourFilesOneByOne, Forzado::UnoAUno)->Iterations(300)->UseRealTime();

void Sqlite_FlushedAppend(benchmark::State& state) {
    Sql s("PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL");
    sqlite3_stmt* st = s.prepare(sqlInsert());
    std::mt19937 rng(9);
    int i = 0;
    for (auto _ : state) {
        FilaAzar f = filaAlAzar(rng, kRecords + 2000 + i++);
        sqlBind(st, f);
        sqlOk(sqlite3_step(st), s.db, "insert");
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlExec(s.db, "PRAGMA journal_mode=DELETE");
}
BENCHMARK(Sqlite_FlushedAppend)->Iterations(300)->UseRealTime();

// Keeps each benchmark's CPU time per iteration (the median when the run
// has repetitions) for the table printed at the end.
class Recoge : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> cpuNs;
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.error_occurred) continue;
            std::string name = r.run_name.str();
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name != "median") continue;
            if (r.run_type == Run::RT_Iteration && r.repetitions > 1) continue;
            // The flushed appends wait for the disk: their figure is the
            // clock's.
            const bool reloj = name.find("Flushed") != std::string::npos;
            const double perIter =
                (reloj ? r.GetAdjustedRealTime() : r.GetAdjustedCPUTime()) * multiplier(r.time_unit);
            cpuNs[name] = perIter;
        }
    }

private:
    static double multiplier(benchmark::TimeUnit u) {
        switch (u) {
            case benchmark::kSecond: return 1e9;
            case benchmark::kMillisecond: return 1e6;
            case benchmark::kMicrosecond: return 1e3;
            default: return 1;
        }
    }
};

std::string cifra(double ns) {
    char b[32];
    if (ns >= 1e6) std::snprintf(b, sizeof b, "%.1f ms", ns / 1e6);
    else std::snprintf(b, sizeof b, "%.1f us", ns / 1e3);
    return b;
}

void imprime(const std::map<std::string, double>& t) {
    auto get = [&](const std::string& n) -> double {
        for (const auto& [k, v] : t)
            if (k.rfind(n, 0) == 0) return v;
        return 0;
    };
    struct Par {
        const char* what;
        const char* ours;
        const char* peer;
    };
    const Par pares[] = {
        {"seek + read one record", "Ours_Seek", "Sqlite_Seek/Statement"},
        {"  ... SQLite in one read transaction", "Ours_Seek", "Sqlite_Seek/OneReadTransaction"},
        {"append with three indexes", "Ours_Append", "Sqlite_Append/SynchronousOff"},
        {"  ... SQLite in WAL mode", "Ours_Append", "Sqlite_Append/Wal"},
        {"the element screen's append (17 fields)", "Ours_ScreenAppend", "Sqlite_Append/SynchronousOff"},
        {"  ... one write per amount, as before", "Ours_ScreenAppendByField", "Sqlite_Append/SynchronousOff"},
        {"append on disk (clock), WAL FULL", "Ours_FlushedAppend/Volcado", "Sqlite_FlushedAppend"},
        {"  ... ours forcing the table alone", "Ours_FlushedAppend/TableAlone", "Sqlite_FlushedAppend"},
        {"  ... ours forcing four files one by one", "Ours_FlushedAppend/FourFilesOneByOne", "Sqlite_FlushedAppend"},
        {"build three indexes", "Ours_Rebuild", "Sqlite_Rebuild"},
        {"full scan", "Ours_Scan", "Sqlite_Scan"},
    };
    std::printf("\n%-40s %12s %12s %8s\n", "figure (CPU time unless said)", "ours", "SQLite", "ratio");
    for (const Par& p : pares) {
        const double a = get(p.ours), b = get(p.peer);
        if (a <= 0 || b <= 0) continue;
        std::printf("%-40s %12s %12s %7.2fx\n", p.what, cifra(a).c_str(), cifra(b).c_str(), a / b);
    }
    const double once = get("ReadFileOnce");
    if (once > 0) {
        if (get("Ours_Scan") > 0) std::printf("%-40s %11.2fx\n", "our scan / reading the file once", get("Ours_Scan") / once);
        if (get("Sqlite_Scan") > 0) std::printf("%-40s %11.2fx\n", "SQLite scan / reading the file once", get("Sqlite_Scan") / once);
    }
}

// ---- The durable change, quiet and beside another writer.  What the
// element screen does when each change is to be on disk before it goes on
// (MMEMDOS "-"): the record appended whole, then volcado of RENTA14 and of
// LISTA14; beside SQLite's insert of the same row committed in WAL mode
// with synchronous FULL, and the disk's floor (one 4 KiB write of a
// preallocated file and its fdatasync).  Each figure alone on the clock,
// per change: median, mean and worst.  "Beside a writer": another process
// writes a large file in the same folder, 1 MiB at a time, forcing it
// every 8 MiB.

struct Tiempos {
    std::vector<double> us;
    double mediana() const {
        std::vector<double> v = us;
        std::sort(v.begin(), v.end());
        return v.empty() ? 0 : v[v.size() / 2];
    }
    double media() const { return us.empty() ? 0 : std::accumulate(us.begin(), us.end(), 0.0) / double(us.size()); }
    double peor() const { return us.empty() ? 0 : *std::max_element(us.begin(), us.end()); }
    double p99() const {
        std::vector<double> v = us;
        std::sort(v.begin(), v.end());
        return v.empty() ? 0 : v[std::min(v.size() - 1, v.size() * 99 / 100)];
    }
};

// Another process writing a large file beside the tables, with its own
// forcings, until it is stopped.
class Escritor {
public:
    Escritor() {
        pid_ = ::fork();
        if (pid_ != 0) return;
        const int fd = ::open("GRANDE.BIN", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        std::string mb(std::size_t(1) << 20, 'x');
        for (long n = 0;; ++n) {
            if (::write(fd, mb.data(), mb.size()) < 0) ::_exit(1);
            if (n % 8 == 7) ::fdatasync(fd);
            if (n % 1024 == 1023 && ::ftruncate(fd, 0) == 0) ::lseek(fd, 0, SEEK_SET);  // at most 1 GiB
        }
    }
    ~Escritor() {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        std::filesystem::remove("GRANDE.BIN");
    }
    Escritor(const Escritor&) = delete;
    Escritor& operator=(const Escritor&) = delete;

private:
    pid_t pid_ = -1;
};

struct Durables {
    Tiempos pantalla, soloRenta, sqlite, suelo;
    Tiempos anadir, volcados;  // the screen's figure in its two parts
    // The station's wait for the next key after each round, where the
    // log's checkpoint falls (the clerk is not waiting then), and the
    // station's exit after the last round: its tables closed and the
    // folder's log left empty.
    Tiempos reposo, salida;
};

// The three side by side, one after another in each round, so that each
// meets the disk as the others do.
Durables mideDurables(int veces, int desde) {
    Durables d;
    auto pdb = std::make_unique<WorkAreas>();
    WorkAreas& db = *pdb;
    WorkArea& r = abreConIndices(db);
    if (!std::filesystem::exists("LISTA14.DBF")) {
        DbfTable::create("LISTA14.DBF", {{"RENTANUM", 'N', 3}, {"DECLANUM", 'N', 1}, {"PATIMPRES", 'C', 2}});
        WorkAreas l;
        WorkArea& w = l.use(1, "LISTA14");
        for (int n = 1; n <= 998; ++n) w.appendFilled({{"RENTANUM", n}, {"DECLANUM", 0}});
        w.unlock();
    }
    WorkArea& l = db.use(2, "LISTA14");
    std::mt19937 rng(21);
    std::vector<FieldAssign> v;
    auto anade = [&](int i) {
        camposPantalla(filaAlAzar(rng, desde + i), v);
        r.appendFilled(v);
        r.unlock();
    };
    Sql s("PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL");
    sqlite3_stmt* st = s.prepare(sqlInsert());
    std::mt19937 rs(21);
    const int fd = ::open("SUELO.BIN", O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    std::string bloque(4096, 'z'), todo(std::size_t(veces) * 4096, '\0');
    if (::pwrite(fd, todo.data(), todo.size(), 0) < 0 || ::fsync(fd) != 0) throw std::runtime_error("SUELO.BIN");
    auto reloj = [](auto desde) {
        return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - desde).count();
    };
    for (int i = 0; i < veces; ++i) {
        auto a = std::chrono::steady_clock::now();
        anade(2 * i);
        const double anadir = reloj(a);
        auto b = std::chrono::steady_clock::now();
        r.volcado();
        l.volcado();
        d.volcados.us.push_back(reloj(b));
        d.anadir.us.push_back(anadir);
        d.pantalla.us.push_back(reloj(a));
        a = std::chrono::steady_clock::now();
        anade(2 * i + 1);
        r.volcado();
        d.soloRenta.us.push_back(reloj(a));
        a = std::chrono::steady_clock::now();
        sqlBind(st, filaAlAzar(rs, desde + i));
        sqlOk(sqlite3_step(st), s.db, "insert");
        sqlite3_reset(st);
        d.sqlite.us.push_back(reloj(a));
        a = std::chrono::steady_clock::now();
        if (::pwrite(fd, bloque.data(), bloque.size(), off_t(i) * 4096) < 0) throw std::runtime_error("SUELO.BIN");
        ::fdatasync(fd);
        d.suelo.us.push_back(reloj(a));
        // The keyboard's wait before the next change, but after the last.
        if (i + 1 < veces) {
            a = std::chrono::steady_clock::now();
            checkpointEnReposo();
            d.reposo.us.push_back(reloj(a));
        }
    }
    ::close(fd);
    std::filesystem::remove("SUELO.BIN");
    sqlite3_finalize(st);
    sqlExec(s.db, "PRAGMA journal_mode=DELETE");
    const auto a = std::chrono::steady_clock::now();
    pdb.reset();
    cierraDiarios();
    d.salida.us.push_back(reloj(a));
    return d;
}

double midePorLote(bench::LoteRentas& lote) {
    const auto a = std::chrono::steady_clock::now();
    lote.corre();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - a).count();
}

void imprimeDurables() {
    // 1,000 changes each: the mean and the 99th percentile beside a
    // writer rest on its few longest waits, which 300 left to chance.
    const char* veces = std::getenv("QDX_PEERS_CAMBIOS");
    const int kVeces = veces ? std::max(10, std::atoi(veces)) : 1000;
    const Durables quieto = mideDurables(kVeces, kRecords + 10000);
    Durables junto;
    {
        Escritor otro;
        ::usleep(500000);  // its writing under way
        junto = mideDurables(kVeces, kRecords + 20000);
    }
    auto fila = [](const char* que, const Tiempos& a, const Tiempos& b) {
        std::printf("%-44s %8.3f %8.3f %8.3f %8.3f ms | %8.3f %8.3f %8.3f %8.3f ms\n", que, a.mediana() / 1e3,
                    a.media() / 1e3, a.p99() / 1e3, a.peor() / 1e3, b.mediana() / 1e3, b.media() / 1e3, b.p99() / 1e3,
                    b.peor() / 1e3);
    };
    std::printf("\nA durable change, per change (%d each): quiet median, mean, p99, worst | beside a writer: the same\n",
                kVeces);
    std::printf("%-44s %12s   %12s %12s %12s\n", "", "", "", "", "");
    fila("append + volcado RENTA14 + volcado LISTA14", quieto.pantalla, junto.pantalla);
    fila("append + volcado RENTA14", quieto.soloRenta, junto.soloRenta);
    fila("  of which the append", quieto.anadir, junto.anadir);
    fila("  of which the two volcados", quieto.volcados, junto.volcados);
    fila("SQLite insert, WAL, synchronous FULL", quieto.sqlite, junto.sqlite);
    fila("one 4 KiB write + fdatasync (the floor)", quieto.suelo, junto.suelo);
    fila("the wait for a key after each (checkpoints)", quieto.reposo, junto.reposo);
    fila("the station's exit after the last", quieto.salida, junto.salida);
}

// The form-100 batch (bench/lote_rentas.h): its first run, into an empty
// folder, then a run as every later one finds the folder (the files of
// the run before there), quiet and beside a writer, each alone on the
// clock; the machine's load as it began and as it ended.
void imprimeLote() {
    std::string antes = std::filesystem::current_path().string();
    double cargaAntes[3] = {0, 0, 0}, carga[3] = {0, 0, 0};
    const bool conCarga = ::getloadavg(cargaAntes, 3) > 0;
    bench::LoteRentas lote;
    const double primera = midePorLote(lote);
    const double quieto = midePorLote(lote);
    double junto = 0;
    {
        Escritor otro;
        ::usleep(500000);
        junto = midePorLote(lote);
    }
    std::printf("\nform-100 batch over %d families: first run %.0f ms; then quiet %.0f ms, beside a writer %.0f ms\n",
                bench::LoteRentas::kFamilias, primera, quieto, junto);
    if (conCarga && ::getloadavg(carga, 3) > 0)
        std::printf("load while it ran (1, 5, 15 min): %.2f %.2f %.2f at the start, %.2f %.2f %.2f at the end\n",
                    cargaAntes[0], cargaAntes[1], cargaAntes[2], carga[0], carga[1], carga[2]);
    std::filesystem::current_path(antes);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    Recoge r;
    benchmark::RunSpecifiedBenchmarks(&r);
    imprime(r.cpuNs);
    // The durable change and the batch, unless only some benchmarks were
    // asked for.
    if (!std::getenv("QDX_PEERS_SIN_DURABLES")) {
        imprimeDurables();
        if (!std::getenv("QDX_PEERS_SIN_LOTE")) imprimeLote();
    }
    benchmark::Shutdown();
    return 0;
}
