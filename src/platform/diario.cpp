#include "platform/diario.h"
#include "platform/dbf.h"
#include "platform/fileio.h"
#include "platform/lockbytes.h"
#include "platform/ndx.h"
#include "platform/systemtext.h"
#include "platform/tablefiles.h"
#include "platform/testhooks.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <tuple>
#include <vector>

namespace qdx {

// Layout of DIARIO.LOG:
//   0     the header page (4096 bytes)
//           0  "QDXDIAR2"   8 u64 the log's identity (random, for its life)
//           16 u64 epoch    24 u64 the order number before the epoch's first
//           32 u64 capacity 40 the boot that wrote it (40 bytes)
//           80 u32 check of bytes 0-79: written at a checkpoint, forced
//           128 u64 end: where the next record goes
//           136 u64 applied: the end of the last change that reached its
//               table (below `end` only while a change is under way, or
//               after its station died in the middle of it)
//           144 u64 the last order number given
//           152 u64 forced: the end of the log that a forcing covered
//           256 the open work: kHuecos slots of 64 bytes, each: u64 its
//               number (0: free), u64 where its first record is, 48 bytes
//               that say what it is
//           2304 the files (indexes) the epoch before named, named again
//               for this one when stations stayed at its checkpoint: u32
//               count, the names (13 bytes each), u32 check of the count
//               and names
//         The bytes from 128 on are kept under the log's lock and are not
//         forced on their own: after a power cut they only hint.
//   4096  records, each on an 8-byte boundary (see Cabecera below).
//   The rest is zeros, or records of earlier epochs.
namespace {

constexpr char kMagia[8] = {'Q', 'D', 'X', 'D', 'I', 'A', 'R', '2'};
constexpr std::uint32_t kMagiaRegistro = 0x32475244;  // "DRG2"
constexpr std::size_t kPagina = 4096;
constexpr std::size_t kFijo = 80;  // the header's checked bytes
constexpr std::size_t kHuecos = 32;
constexpr std::size_t kHueco = 64;
constexpr std::size_t kInicioHuecos = 256;
constexpr std::size_t kQue = 48;
constexpr std::size_t kInicioHeredados = kInicioHuecos + kHuecos * kHueco;
constexpr std::size_t kNombreHeredado = 13;
// The header page's last bytes: each station's mark of its last forcing,
// 16 bytes each (epoch, end, their check), in the slot its process id
// falls on.
constexpr std::size_t kMarcas = 32;
constexpr std::size_t kMarca = 16;
constexpr std::size_t kInicioMarcas = kPagina - kMarcas * kMarca;
constexpr std::size_t kMaxHeredados = (kInicioMarcas - kInicioHeredados - 8) / kNombreHeredado;
constexpr std::size_t kCabRegistro = 56;
constexpr std::size_t kCapacidad = std::size_t(128) << 10;
// A station waiting for a key makes the checkpoint once the epoch fills
// this part of the log.
constexpr std::uint64_t kReposo = 4;
constexpr std::string_view kNombre = "DIARIO.LOG";

// Lock bytes of the log, far above its data.
constexpr off_t kVivo = off_t{1} << 41;      // shared by every station of the folder
constexpr off_t kEscribe = kVivo + 1;        // the log's lock: one change at a time
constexpr off_t kCambios = kVivo + 0x100;    // + slot: held by the station at that work

std::size_t alineado(std::size_t n) { return (n + 7) / 8 * 8; }

// This process's id, asked at every change to tell a log of this process
// from one a forked child inherited: kept, and learnt anew by the child at
// the fork.
std::atomic<pid_t>& pidGuardado() {
    static std::atomic<pid_t> p{0};
    return p;
}
void pidTrasFork() { pidGuardado().store(::getpid(), std::memory_order_relaxed); }
pid_t pidPropio() {
    static const bool registrado = [] {
        pidTrasFork();
        return ::pthread_atfork(nullptr, nullptr, pidTrasFork) == 0;
    }();
    return registrado ? pidGuardado().load(std::memory_order_relaxed) : ::getpid();
}

std::size_t& capacidadSupuesta() {
    static std::size_t c = 0;
    return c;
}

#ifdef QDX_TEST_HOOKS
std::mutex& mutexArranque() {
    static std::mutex m;
    return m;
}
std::string& arranqueSupuesto() {
    static std::string s;
    return s;
}
#endif

std::string arranqueActual() {
#ifdef QDX_TEST_HOOKS
    {
        std::lock_guard<std::mutex> g(mutexArranque());
        if (!arranqueSupuesto().empty()) return arranqueSupuesto();
    }
#endif
    static const std::string real = [] {
        std::ifstream f("/proc/sys/kernel/random/boot_id");
        std::string s;
        std::getline(f, s);
        return s;
    }();
    return real;
}

std::uint64_t aleatorio() {
    static std::mutex m;
    static std::mt19937_64 rng(std::random_device{}() ^ (std::uint64_t(::getpid()) << 32));
    std::lock_guard<std::mutex> g(m);
    std::uint64_t v = 0;
    while (v == 0) v = rng();
    return v;
}

std::string claveCarpeta(const std::string& folder) {
    std::error_code ec;
    auto p = std::filesystem::absolute(folder.empty() ? std::filesystem::path(".") : std::filesystem::path(folder), ec);
    if (ec) return folder;
    std::string s = p.lexically_normal().string();
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}

// A name the log may give a file: a plain name of its folder.
bool nombreValido(std::string_view n) {
    if (n.empty() || n.size() > 12 || n == "." || n == "..") return false;
    for (unsigned char c : n)
        if (c == '/' || c == '\\' || c < 0x20) return false;
    return true;
}

bool escribeEn(int fd, const void* buf, std::size_t n, off_t off) { return pwriteFull(fd, buf, n, off); }

[[noreturn]] void errorDiario(const std::string& path, const char* que, int e) {
    throw DbfError(DbfErrc::Io, path,
                   std::string("Error al ") + que + " " + systemText(baseName(path)) + ": " + systemError(e));
}

std::mutex& mutexAvisos() {
    static std::mutex m;
    return m;
}
std::vector<std::string>& avisos() {
    static std::vector<std::string> v;
    return v;
}
void avisa(std::string s) {
    std::lock_guard<std::mutex> g(mutexAvisos());
    avisos().push_back(std::move(s));
}

// ---------------------------------------------------------------- the header

struct Cabecera {
    std::uint64_t id = 0, epoca = 0, lsnInicio = 0, capacidad = 0;
    std::string arranque;
    std::uint64_t fin = kPagina, aplicado = kPagina, lsn = 0, forzado = kPagina;
    struct Hueco {
        std::uint64_t id = 0, inicio = 0;
        std::string que;
    };
    Hueco huecos[kHuecos];
    std::set<std::string> heredados;  // files named for this epoch at its beginning
    // The highest stations' mark of a forcing in this epoch (each checked):
    // what a read without the log's lock may trust, where the kept values
    // could be caught half written.
    std::uint64_t marcado = 0;
    bool sana = false;  // the checked bytes passed their check
};

std::string codificaFijo(const Cabecera& c) {
    std::string h(kFijo + 4, '\0');
    auto* p = reinterpret_cast<std::uint8_t*>(h.data());
    std::memcpy(p, kMagia, 8);
    put64(p + 8, c.id);
    put64(p + 16, c.epoca);
    put64(p + 24, c.lsnInicio);
    put64(p + 32, c.capacidad);
    std::memcpy(p + 40, c.arranque.data(), std::min<std::size_t>(c.arranque.size(), 40));
    put32(p + kFijo, checksumBytes(p, kFijo));
    return h;
}

std::string codificaVariable(const Cabecera& c) {
    std::string h(kPagina - 128, '\0');
    auto* p = reinterpret_cast<std::uint8_t*>(h.data());
    put64(p, c.fin);
    put64(p + 8, c.aplicado);
    put64(p + 16, c.lsn);
    put64(p + 24, c.forzado);
    for (std::size_t i = 0; i < kHuecos; ++i) {
        auto* s = p + (kInicioHuecos - 128) + i * kHueco;
        put64(s, c.huecos[i].id);
        put64(s + 8, c.huecos[i].inicio);
        std::memcpy(s + 16, c.huecos[i].que.data(), std::min(c.huecos[i].que.size(), kQue));
    }
    auto* hh = p + (kInicioHeredados - 128);
    std::uint32_t n = 0;
    for (const std::string& nombre : c.heredados) {
        if (n == kMaxHeredados) break;
        std::memcpy(hh + 4 + n * kNombreHeredado, nombre.data(), std::min(nombre.size(), kNombreHeredado - 1));
        ++n;
    }
    put32(hh, n);
    put32(hh + 4 + n * kNombreHeredado, checksumBytes(hh, 4 + n * kNombreHeredado));
    return h;
}

Cabecera descodifica(const std::string& b) {
    Cabecera c;
    if (b.size() < kPagina) return c;
    const auto* p = reinterpret_cast<const std::uint8_t*>(b.data());
    c.sana = std::memcmp(p, kMagia, 8) == 0 && get32(p + kFijo) == checksumBytes(p, kFijo);
    c.id = get64(p + 8);
    c.epoca = get64(p + 16);
    c.lsnInicio = get64(p + 24);
    c.capacidad = get64(p + 32);
    c.arranque.assign(reinterpret_cast<const char*>(p + 40), strnlen(reinterpret_cast<const char*>(p + 40), 40));
    c.fin = get64(p + 128);
    c.aplicado = get64(p + 136);
    c.lsn = get64(p + 144);
    c.forzado = get64(p + 152);
    for (std::size_t i = 0; i < kHuecos; ++i) {
        const auto* s = p + kInicioHuecos + i * kHueco;
        c.huecos[i].id = get64(s);
        c.huecos[i].inicio = get64(s + 8);
        c.huecos[i].que.assign(reinterpret_cast<const char*>(s + 16), strnlen(reinterpret_cast<const char*>(s + 16), kQue));
    }
    const auto* hh = p + kInicioHeredados;
    if (const std::uint32_t n = get32(hh);
        n <= kMaxHeredados && get32(hh + 4 + n * kNombreHeredado) == checksumBytes(hh, 4 + n * kNombreHeredado))
        for (std::uint32_t i = 0; i < n; ++i) {
            const auto* q = reinterpret_cast<const char*>(hh + 4 + i * kNombreHeredado);
            c.heredados.emplace(q, strnlen(q, kNombreHeredado - 1));
        }
    // Hints out of their bounds are taken as none.
    if (c.capacidad < 2 * kPagina || c.capacidad > (std::uint64_t(1) << 32)) c.sana = false;
    if (c.fin < kPagina || c.fin > c.capacidad) c.fin = kPagina;
    if (c.aplicado < kPagina || c.aplicado > c.fin) c.aplicado = c.fin;
    if (c.forzado < kPagina || c.forzado > c.fin) c.forzado = kPagina;
    // A station's mark of its last forcing in this epoch counts as the
    // header's own: each says what a forcing that returned covered.
    // A mark caught half written (a read beside its station's write)
    // fails its check and is not read.
    for (std::size_t i = 0; i < kMarcas; ++i) {
        const auto* m = p + kInicioMarcas + i * kMarca;
        const std::uint64_t f = get32(m + 8);
        if (get64(m) == c.epoca && get32(m + 12) == checksumBytes(m, 12) && f > c.marcado && f <= c.fin)
            c.marcado = f;
    }
    c.forzado = std::max(c.forzado, c.marcado);
    return c;
}

// ---------------------------------------------------------------- records

struct Cambio {
    char tipo = 0;  // 'W' rewrite, 'A' append, 'B' work begun, 'C' confirmed, 'X' undone, 'F' file to force
    std::uint64_t lsn = 0, grupo = 0;
    std::string nombre;
    std::uint32_t id = 0, recno = 0, offset = 0;
    std::string despues, antes;
    std::uint64_t pos = 0, largo = 0;
};

std::string codificaCambio(const Cambio& c, std::uint64_t epoca) {
    const std::size_t largo = kCabRegistro + c.nombre.size() + c.despues.size() + c.antes.size() + 4;
    std::string b(largo, '\0');
    auto* p = reinterpret_cast<std::uint8_t*>(b.data());
    put32(p, kMagiaRegistro);
    put32(p + 4, std::uint32_t(largo));
    put64(p + 8, epoca);
    put64(p + 16, c.lsn);
    put64(p + 24, c.grupo);
    p[32] = std::uint8_t(c.tipo);
    p[33] = std::uint8_t(c.nombre.size());
    put32(p + 36, c.id);
    put32(p + 40, c.recno);
    put32(p + 44, c.offset);
    put32(p + 48, std::uint32_t(c.despues.size()));
    put32(p + 52, std::uint32_t(c.antes.size()));
    std::size_t o = kCabRegistro;
    std::memcpy(p + o, c.nombre.data(), c.nombre.size());
    o += c.nombre.size();
    if (!c.despues.empty()) std::memcpy(p + o, c.despues.data(), c.despues.size());
    o += c.despues.size();
    if (!c.antes.empty()) std::memcpy(p + o, c.antes.data(), c.antes.size());
    o += c.antes.size();
    put32(p + o, checksumBytes(p, o));
    return b;
}

// The record at `pos` when it is whole, of `epoca` and numbered `lsn`.
bool leeCambio(const std::string& b, std::size_t pos, std::uint64_t epoca, std::uint64_t lsn, Cambio& c) {
    if (pos + kCabRegistro + 4 > b.size()) return false;
    const auto* p = reinterpret_cast<const std::uint8_t*>(b.data()) + pos;
    if (get32(p) != kMagiaRegistro || get64(p + 8) != epoca) return false;
    const std::size_t largo = get32(p + 4);
    if (largo < kCabRegistro + 4 || pos + largo > b.size()) return false;
    if (get32(p + largo - 4) != checksumBytes(p, largo - 4)) return false;
    if (lsn != 0 && get64(p + 16) != lsn) return false;
    const std::size_t n = p[33], nd = get32(p + 48), na = get32(p + 52);
    if (kCabRegistro + n + nd + na + 4 != largo) return false;
    c.tipo = char(p[32]);
    if (std::string_view("WABCXF").find(c.tipo) == std::string_view::npos) return false;
    c.lsn = get64(p + 16);
    c.grupo = get64(p + 24);
    c.id = get32(p + 36);
    c.recno = get32(p + 40);
    c.offset = get32(p + 44);
    const char* q = b.data() + pos + kCabRegistro;
    c.nombre.assign(q, n);
    c.despues.assign(q + n, nd);
    c.antes.assign(q + n + nd, na);
    c.pos = pos;
    c.largo = largo;
    return true;
}

// ---------------------------------------------------------------- tables, raw

// A table as the log's replay and undo write it: the file itself, through
// its header, never through DbfTable (whose open would take the log over
// again, and repair what the log is about to put back).
struct TablaCruda {
    std::string ruta;
    int fd = -1;
    std::uint32_t hdr = 0, rec = 0, cuenta = 0, id = 0;
    bool bien = false;
    ~TablaCruda() {
        if (fd >= 0) ::close(fd);
    }
    bool abre(const std::string& r) {
        ruta = r;
        fd = ::open(r.c_str(), O_RDWR | O_CLOEXEC);
        if (fd < 0) return false;
        std::uint8_t h[32];
        if (preadFull(fd, h, 32, 0) != 32) return false;
        cuenta = get32(h + 4);
        hdr = get16(h + 8);
        rec = get16(h + 10);
        id = get32(h + 20);
        bien = hdr >= 33 && rec >= 1;
        return bien;
    }
    off_t donde(std::uint32_t recno) const { return off_t(hdr) + off_t(recno - 1) * rec; }
    bool lee(std::uint32_t recno, std::string& b) const {
        b.assign(rec, '\0');
        const ssize_t n = preadFull(fd, b.data(), rec, donde(recno));
        if (n < 0) return false;
        if (std::size_t(n) < rec) std::fill(b.begin() + n, b.end(), '\0');
        return true;
    }
    bool escribe(std::uint32_t recno, const std::string& b) { return pwriteFull(fd, b.data(), b.size(), donde(recno)); }
    bool ponCuenta(std::uint32_t n) {
        std::uint8_t c[4];
        put32(c, n);
        const std::uint8_t eof = 0x1A;
        if (!pwriteFull(fd, c, 4, 4)) return false;
        cuenta = n;
        // The end-of-file byte after the last record, where nothing follows.
        struct stat st {};
        if (::fstat(fd, &st) == 0 && off_t(st.st_size) <= donde(n + 1)) return pwriteFull(fd, &eof, 1, donde(n + 1));
        return true;
    }
};

std::string rutaEn(const std::string& carpeta, const std::string& nombre) { return carpeta + "/" + nombre; }

// The file of `nombre` in the folder whatever its letter case.
std::string buscaEn(const std::string& carpeta, const std::string& nombre) {
    const std::string r = rutaEn(carpeta, nombre);
    struct stat st {};
    if (::stat(r.c_str(), &st) == 0) return r;
    if (DIR* d = ::opendir(carpeta.c_str())) {
        while (const dirent* e = ::readdir(d)) {
            if (::strcasecmp(e->d_name, nombre.c_str()) == 0) {
                std::string s = rutaEn(carpeta, e->d_name);
                ::closedir(d);
                return s;
            }
        }
        ::closedir(d);
    }
    return r;
}

bool fuerzaRutas(const std::set<std::string>& rutas, std::string& fallo) {
    std::vector<int> fds;
    std::vector<std::string> abiertas;
    for (const std::string& r : rutas) {
        const int fd = ::open(r.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            fds.push_back(fd);
            abiertas.push_back(r);
        }
    }
    const std::size_t hechos = syncDataTogether(fds.data(), fds.size());
    const int e = errno;
    for (int fd : fds) ::close(fd);
    if (hechos < fds.size()) {
        fallo = abiertas[hechos];
        errno = e;
        return false;
    }
    return true;
}

}  // namespace

// ---------------------------------------------------------------- the log


class Diario {
public:
    std::string carpeta;
    std::string ruta;
    int fd = -1;
    pid_t pid = 0;
    bool cerrado = false;
    // The last change of this station: its epoch and where the log ended
    // after it; a forcing that covers it makes it durable.
    std::uint64_t miEpoca = 0, miFin = 0;
    // Where this station's own last forcing reached, and in which epoch: a
    // change it covers needs no other.
    std::uint64_t epocaForzada = 0, forzadoPropio = 0;
    // Names of files written to the log and not forced yet (anotaFicheros
    // put off): forced before any page of those files is written.
    bool nombresSinForzar = false;
    void seForzo(std::uint64_t epoca, std::uint64_t hasta) {
        epocaForzada = epoca;
        forzadoPropio = hasta;
    }
    // Whether this station's last change is durable already: its own
    // forcing covers it (a second table of the same save, a change forced
    // before its table was written), or, by a hint read without the lock,
    // a checkpoint since or another station's forcing past it.
    bool cubierto() const {
        if (epocaForzada == miEpoca && forzadoPropio >= miFin) return true;
        std::string b(kPagina, '\0');
        if (!lee(b.data(), b.size(), 0)) return false;
        const Cabecera c = descodifica(b);
        return c.sana && (c.epoca != miEpoca || c.marcado >= miFin);
    }
    // After a forcing that covered the log up to `hasta`: the station's
    // mark in the header page, for the start to tell a damaged record
    // before it from a torn end.  One write of its own slot, without the
    // log's lock: a mark only ever says what a forcing covered, and one of
    // another epoch is not read, so a mark written late or over another
    // station's (two ids on one slot) can make the start see less as
    // forced, never more.  A mark that cannot be written leaves that
    // check weaker and the change as durable.
    void marcaForzado(std::uint64_t epoca, std::uint64_t hasta) {
        seForzo(epoca, hasta);
        if (hasta > UINT32_MAX) return;
        std::uint8_t m[kMarca];
        put64(m, epoca);
        put32(m + 8, std::uint32_t(hasta));
        put32(m + 12, checksumBytes(m, 12));
        const std::size_t hueco = std::size_t(pid) % kMarcas;
        (void)escribeEn(fd, m, sizeof m, off_t(kInicioMarcas + hueco * kMarca));
    }
    // Files noted for the checkpoint in this epoch, by this station.
    std::uint64_t epocaNotados = 0;
    std::set<std::string> notados;
    // Records this station has logged whole in this epoch (table, identity,
    // record): its later changes of them log only the bytes that change.
    std::uint64_t epocaEnteros = 0;
    std::set<std::tuple<std::string, std::uint32_t, std::uint32_t>> enteros;
    std::set<int> misHuecos;
    std::mutex m;  // one thread of this process in the log at a time
    // The work over several records of this process that is open, and its
    // slot; 0 when none.
    std::uint64_t grupo = 0;
    // The header as the change under way found it once it took the lock
    // (EscrituraDiario), so that its record does not read it again.
    Cabecera leida;
    bool hayLeida = false;

    // The log mapped for reading, on a local disk (the page cache every
    // station writes through): its header and the start of the next
    // record are read at every change, without a system call.  Empty on a
    // network folder, where each read is a pread.
    SharedView vista;
    // `n` bytes at `off` of the log, read from the mapping when there is
    // one; false when they could not be read whole.
    bool lee(void* dst, std::size_t n, std::uint64_t off) const {
        if (vista.mapped() && off + n <= vista.size() && vista.copy(dst, std::size_t(off), n)) return true;
        return preadFull(fd, dst, n, off_t(off)) == ssize_t(n);
    }
    Cabecera leeCabecera() const {
        std::string b(kPagina, '\0');
        if (!lee(b.data(), b.size(), 0)) errorDiario(ruta, "leer", errno ? errno : EIO);
        return descodifica(b);
    }
    // The header's kept values (end, applied, order number, forced), and
    // the open work's slots when `huecos`.
    void escribeVariable(const Cabecera& c, bool huecos = false) const {
        const std::string v = codificaVariable(c);
        const std::size_t n = huecos ? kInicioMarcas - 128 : 32;
        if (!escribeEn(fd, v.data(), n, 128)) errorDiario(ruta, "escribir", errno);
    }
    // Every record of the epoch from `desde`, whole and in order.
    std::vector<Cambio> registros(const Cabecera& c, std::uint64_t desde, std::uint64_t hasta) const;
    void escribeCambio(Cabecera& c, Cambio& r);
    void aplicaPendiente(Cabecera& c);
    void deshazMuertos(Cabecera& c);
    void deshaz(Cabecera& c, std::size_t hueco);
    void checkpoint(Cabecera& c);
    void nuevaEpoca(Cabecera& c, const std::set<std::string>& ficheros = {});
};

namespace {

struct Registro {
    std::mutex m;
    std::map<std::string, std::shared_ptr<Diario>> porCarpeta;
    ~Registro() { cierraDiarios(); }
};

Registro& registro() {
    (void)arranqueActual();
    static Registro r;
    return r;
}

// The log's lock, held by this thread for one step.
class Cerrojo {
public:
    explicit Cerrojo(Diario& d) : d_(d), g_(d.m) {
        if (!lockRange(d.fd, F_WRLCK, kEscribe, 1, true)) errorDiario(d.ruta, "bloquear", errno);
    }
    ~Cerrojo() { lockRange(d_.fd, F_UNLCK, kEscribe, 1, false); }

private:
    Diario& d_;
    std::lock_guard<std::mutex> g_;
};

// Makes the log of the folder when it has none: written whole beside its
// name, forced, and linked into place (a station that made one first wins).
bool creaLog(const std::string& carpeta, const std::string& ruta) {
    std::string tmp;
    const int fd = createBeside(ruta, tmp);
    if (fd < 0) return false;
    Cabecera c;
    c.id = aleatorio();
    c.epoca = 1;
    c.capacidad = capacidadSupuesta() ? capacidadSupuesta() : kCapacidad;
    c.arranque = arranqueActual();
    std::string img(c.capacidad, '\0');
    const std::string f = codificaFijo(c), v = codificaVariable(c);
    std::memcpy(img.data(), f.data(), f.size());
    std::memcpy(img.data() + 128, v.data(), v.size());
    bool bien = escribeEn(fd, img.data(), img.size(), 0) && syncDataTogether(&fd, 1) == 1;
    if (bien && ::link(tmp.c_str(), ruta.c_str()) != 0 && errno != EEXIST) bien = false;
    const int e = errno;
    ::unlink(tmp.c_str());
    ::close(fd);
    if (bien) bien = syncFolderOf(ruta.c_str());
    (void)carpeta;
    errno = e;
    return bien;
}

std::shared_ptr<Diario> abreLog(const std::string& carpeta) {
    auto d = std::make_shared<Diario>();
    d->carpeta = carpeta;
    d->ruta = rutaEn(carpeta, std::string(kNombre));
    d->pid = pidPropio();
    for (int intento = 0; intento < 4; ++intento) {
        d->fd = ::open(d->ruta.c_str(), O_RDWR | O_CLOEXEC);
        if (d->fd < 0) {
            if (errno != ENOENT || !creaLog(carpeta, d->ruta)) return nullptr;
            continue;
        }
        // Every station holds the live byte shared while it runs.
        if (!lockRange(d->fd, F_RDLCK, kVivo, 1, true)) {
            ::close(d->fd);
            return nullptr;
        }
        struct stat st {};
        if (::fstat(d->fd, &st) == 0 && st.st_nlink > 0) {
            // The log keeps the size it was made with.
            if (st.st_size >= off_t(2 * kPagina) && sharedPageCache(d->fd))
                (void)d->vista.map(d->fd, std::size_t(st.st_size));
            return d;
        }
        ::close(d->fd);  // set aside meanwhile: open the new one
        d->fd = -1;
    }
    return nullptr;
}

}  // namespace

std::vector<Cambio> Diario::registros(const Cabecera& c, std::uint64_t desde, std::uint64_t hasta) const {
    std::vector<Cambio> v;
    if (hasta <= kPagina) return v;
    std::string b(hasta, '\0');
    if (preadFull(fd, b.data() + kPagina, hasta - kPagina, off_t(kPagina)) < 0) errorDiario(ruta, "leer", errno);
    std::uint64_t lsn = c.lsnInicio + 1;
    for (std::size_t pos = kPagina; pos < hasta;) {
        Cambio r;
        if (!leeCambio(b, pos, c.epoca, lsn, r)) break;
        if (pos >= desde) v.push_back(std::move(r));
        pos = alineado(pos + r.largo);
        ++lsn;
    }
    return v;
}

void Diario::escribeCambio(Cabecera& c, Cambio& r) {
    r.lsn = c.lsn + 1;
    std::string b = codificaCambio(r, c.epoca);
    if (c.fin + alineado(b.size()) > c.capacidad) {
        checkpoint(c);
        r.lsn = c.lsn + 1;
        b = codificaCambio(r, c.epoca);
        if (c.fin + alineado(b.size()) > c.capacidad) errorDiario(ruta, "escribir", EFBIG);
    }
    if (!escribeEn(fd, b.data(), b.size(), off_t(c.fin))) errorDiario(ruta, "escribir", errno);
    r.pos = c.fin;
    c.fin = alineado(c.fin + b.size());
    c.lsn = r.lsn;
    miEpoca = c.epoca;
    miFin = c.fin;
}

// A station died between a change's record and the header that counts it:
// the records past the header's end that continue its order are its
// change, written into its table whole.
void Diario::aplicaPendiente(Cabecera& c) {
    std::vector<Cambio> v;
    // What follows the header's end begins a change of the epoch's order
    // only where a station died in the middle of one: its first bytes say.
    std::uint8_t cab[24];
    const bool siguiente = lee(cab, sizeof cab, c.fin) &&
                           get32(cab) == kMagiaRegistro && get64(cab + 8) == c.epoca && get64(cab + 16) == c.lsn + 1;
    if (siguiente) {
        std::string b(kPagina, '\0');
        std::uint64_t pos = c.fin, lsn = c.lsn + 1;
        for (;;) {
            const ssize_t n = preadFull(fd, b.data(), b.size(), off_t(pos));
            if (n < ssize_t(kCabRegistro + 4)) break;
            b.resize(std::size_t(n));
            const auto* p = reinterpret_cast<const std::uint8_t*>(b.data());
            if (get32(p) != kMagiaRegistro) break;
            const std::size_t largo = get32(p + 4);
            if (largo > b.size()) {
                if (pos + largo > c.capacidad) break;
                b.assign(largo, '\0');
                if (preadFull(fd, b.data(), largo, off_t(pos)) != ssize_t(largo)) break;
            }
            Cambio r;
            if (!leeCambio(b, 0, c.epoca, lsn, r)) break;
            r.pos = pos;
            pos = alineado(pos + r.largo);
            ++lsn;
            v.push_back(std::move(r));
            b.assign(kPagina, '\0');
        }
    }
    if (v.empty() && c.aplicado >= c.fin) return;
    for (const Cambio& r : v) {
        if ((r.tipo != 'W' && r.tipo != 'A') || !nombreValido(r.nombre)) continue;
        TablaCruda t;
        if (!t.abre(buscaEn(carpeta, r.nombre)) || t.id != r.id) continue;
        std::string rec;
        if (r.tipo == 'A') {
            if (r.despues.size() != t.rec) continue;
            if (!t.escribe(r.recno, r.despues) || (r.recno > t.cuenta && !t.ponCuenta(r.recno)))
                errorDiario(t.ruta, "escribir", errno);
        } else {
            if (!t.lee(r.recno, rec) || r.offset + r.despues.size() > rec.size()) continue;
            if (!pwriteFull(t.fd, r.despues.data(), r.despues.size(), t.donde(r.recno) + off_t(r.offset)))
                errorDiario(t.ruta, "escribir", errno);
        }
    }
    if (!v.empty()) {
        c.fin = alineado(v.back().pos + v.back().largo);
        c.lsn = v.back().lsn;
    }
    // Work over several records that its station confirmed (or undid)
    // before it died, its slot not yet freed: it is over, and no station
    // may undo it.
    bool huecos = false;
    for (const Cambio& r : v)
        if (r.tipo == 'C' || r.tipo == 'X')
            for (auto& h : c.huecos)
                if (h.id != 0 && h.id == r.grupo) {
                    h = {};
                    huecos = true;
                }
    c.aplicado = c.fin;
    escribeVariable(c, huecos);
}

// Undoes the open work in slot `hueco`: the bytes its records replaced are
// written back, last first, each as a change of its own in the log's
// order, and a record says it was undone.
void Diario::deshaz(Cabecera& c, std::size_t hueco) {
    const std::uint64_t g = c.huecos[hueco].id;
    std::vector<Cambio> suyos;
    for (Cambio& r : registros(c, std::max<std::uint64_t>(c.huecos[hueco].inicio, kPagina), c.fin))
        if (r.grupo == g && (r.tipo == 'W' || r.tipo == 'A')) suyos.push_back(std::move(r));
    for (auto it = suyos.rbegin(); it != suyos.rend(); ++it) {
        if (!nombreValido(it->nombre)) continue;
        TablaCruda t;
        if (!t.abre(buscaEn(carpeta, it->nombre)) || t.id != it->id) continue;
        Cambio u;
        u.tipo = 'W';
        u.nombre = it->nombre;
        u.id = it->id;
        u.recno = it->recno;
        // An append undone is a record marked deleted: others may have
        // appended after it.
        u.offset = it->tipo == 'A' ? 0 : it->offset;
        u.despues = it->tipo == 'A' ? std::string("*") : it->antes;
        escribeCambio(c, u);
        if (!pwriteFull(t.fd, u.despues.data(), u.despues.size(), t.donde(u.recno) + off_t(u.offset)))
            errorDiario(t.ruta, "escribir", errno);
    }
    Cambio x;
    x.tipo = 'X';
    x.grupo = g;
    escribeCambio(c, x);
    c.aplicado = c.fin;
    const std::string que = c.huecos[hueco].que;
    c.huecos[hueco] = {};
    escribeVariable(c, true);
    if (!que.empty()) avisa("\xAD " + que + " INTERRUMPIDA: DESHECHA ! Pulse una tecla");
}

void Diario::deshazMuertos(Cabecera& c) {
    for (std::size_t i = 0; i < kHuecos; ++i) {
        if (c.huecos[i].id == 0 || misHuecos.count(int(i))) continue;
        // Its station holds the slot's byte while it lives.
        if (!lockRange(fd, F_WRLCK, kCambios + off_t(i), 1, false)) continue;
        try {
            deshaz(c, i);
        } catch (...) {
            lockRange(fd, F_UNLCK, kCambios + off_t(i), 1, false);
            throw;
        }
        lockRange(fd, F_UNLCK, kCambios + off_t(i), 1, false);
    }
}

namespace {
bool repone(Diario& d, Cabecera& c, const std::string& bytes, bool solo);
}

// Begins a new epoch: forces every file the epoch's records name after
// writing into them, in order, whatever they lack of the records (a file
// server that lost power while this station ran loses unforced writes of
// live stations too), then empties the log.  Never while work over several
// records is open: its records are what would undo it.
void Diario::checkpoint(Cabecera& c) {
    for (const auto& h : c.huecos)
        if (h.id != 0) return;
    if (c.fin <= kPagina && c.heredados.empty()) return;  // an empty epoch: nothing to force
    std::string b(c.fin, '\0');
    if (preadFull(fd, b.data(), b.size(), 0) != ssize_t(b.size())) errorDiario(ruta, "leer", errno ? errno : EIO);
    repone(*this, c, b, false);
}

void Diario::nuevaEpoca(Cabecera& c, const std::set<std::string>& ficheros) {
    Cabecera n = c;
    n.epoca = c.epoca + 1;
    n.lsnInicio = c.lsn;
    n.arranque = arranqueActual();
    n.fin = n.aplicado = n.forzado = kPagina;
    // The files the epoch named (indexes) are named again in the new one
    // while other stations stay: a station that named one before this
    // checkpoint may write its pages after it, and a power cut then must
    // find it named, so that the start rebuilds it.  In the header page,
    // written and forced whole with the new epoch.
    n.heredados.clear();
    if (lockHeldElsewhere(fd, kVivo, 1)) {
        n.heredados = ficheros;
    } else {
        // Alone: what this station named is named no longer.
        notados.clear();
        epocaNotados = 0;
    }
    const std::string f = codificaFijo(n), v = codificaVariable(n);
    std::string pag(kPagina, '\0');
    std::memcpy(pag.data(), f.data(), f.size());
    std::memcpy(pag.data() + 128, v.data(), v.size());
    if (!escribeEn(fd, pag.data(), pag.size(), 0) || !syncDataOf(fd)) errorDiario(ruta, "volcar", errno);
    c = n;
}

// ---------------------------------------------------------------- API

std::shared_ptr<Diario> diarioExistente(const std::string& folder) {
    Registro& r = registro();
    std::lock_guard<std::mutex> g(r.m);
    auto it = r.porCarpeta.find(claveCarpeta(folder));
    if (it == r.porCarpeta.end() || it->second->pid != pidPropio() || it->second->cerrado) return nullptr;
    return it->second;
}

std::shared_ptr<Diario> diarioDe(const std::string& folder) {
    const std::string clave = claveCarpeta(folder);
    Registro& r = registro();
    std::lock_guard<std::mutex> g(r.m);
    auto it = r.porCarpeta.find(clave);
    if (it != r.porCarpeta.end()) {
        struct stat st {};
        if (it->second->pid == pidPropio() && !it->second->cerrado && ::fstat(it->second->fd, &st) == 0 &&
            st.st_nlink > 0)
            return it->second;
        // A forked child's inheritance (its locks are the parent's, so it
        // is neither used nor closed here), or a log set aside under it.
        if (it->second->pid == pidPropio() && !it->second->cerrado) {
            std::lock_guard<std::mutex> gd(it->second->m);
            ::close(it->second->fd);
            it->second->cerrado = true;
        }
        r.porCarpeta.erase(it);
    }
    auto d = abreLog(clave);
    if (!d) return nullptr;
    r.porCarpeta.emplace(clave, d);
    return d;
}

EscrituraDiario::EscrituraDiario(Diario& d) : d_(d) {
    d_.m.lock();
    if (!lockRange(d_.fd, F_WRLCK, kEscribe, 1, true)) {
        const int e = errno;
        d_.m.unlock();
        errorDiario(d_.ruta, "bloquear", e);
    }
    try {
        Cabecera c = d_.leeCabecera();
        d_.aplicaPendiente(c);
        d_.deshazMuertos(c);
        // No checkpoint here: the station makes it while it waits for a
        // key (checkpointEnReposo), and a change makes one only when its
        // record does not fit in the log (escribeCambio).
        d_.leida = std::move(c);
        d_.hayLeida = true;
    } catch (...) {
        lockRange(d_.fd, F_UNLCK, kEscribe, 1, false);
        d_.m.unlock();
        throw;
    }
}

EscrituraDiario::~EscrituraDiario() {
    d_.hayLeida = false;
    lockRange(d_.fd, F_UNLCK, kEscribe, 1, false);
    d_.m.unlock();
}

// Whether record `recno` of `t` is logged whole in this epoch by this
// station for the first time now (noted as logged from here on).
bool EscrituraDiario::primeraEnEpoca(const TablaDiario& t, std::uint32_t recno) {
    const std::uint64_t epoca = d_.hayLeida ? d_.leida.epoca : d_.leeCabecera().epoca;
    if (d_.epocaEnteros != epoca) {
        d_.enteros.clear();
        d_.epocaEnteros = epoca;
    }
    return d_.enteros.emplace(t.nombre, t.id, recno).second;
}

void EscrituraDiario::anota(const TablaDiario& t, std::uint32_t recno, std::uint32_t offset, std::string_view antes,
                            std::string_view despues, std::string_view registroAntes) {
    // The first change of a record in an epoch is logged whole: after a
    // power cut the table's page may hold a later change whose record never
    // reached the log, and a replay that put only the changed bytes over it
    // would leave a record that is neither.  Whole, the replay's image of
    // the record owes nothing to what the table holds.
    if (!registroAntes.empty() && offset + despues.size() <= registroAntes.size() && primeraEnEpoca(t, recno)) {
        std::string entero(registroAntes);
        entero.replace(offset, despues.size(), despues);
        escribe('W', t, recno, 0, registroAntes, entero);
        return;
    }
    escribe('W', t, recno, offset, antes, despues);
}

void EscrituraDiario::anotaAlta(const TablaDiario& t, std::uint32_t recno, std::string_view registro) {
    // An append is logged whole: the record's later changes in the epoch
    // need only their bytes.
    (void)primeraEnEpoca(t, recno);
    escribe('A', t, recno, 0, {}, registro);
}

void EscrituraDiario::escribe(char tipo, const TablaDiario& t, std::uint32_t recno, std::uint32_t offset,
                              std::string_view antes, std::string_view despues) {
    // Under the lock since the constructor read it: as it is on disk.
    Cabecera c = d_.hayLeida ? std::move(d_.leida) : d_.leeCabecera();
    d_.hayLeida = false;
    Cambio r;
    r.tipo = tipo;
    r.grupo = d_.grupo;
    r.nombre = t.nombre;
    r.id = t.id;
    r.recno = recno;
    r.offset = offset;
    r.despues.assign(despues);
    if (d_.grupo) r.antes.assign(antes);
    d_.escribeCambio(c, r);
    inicio_ = r.pos;
    fin_ = c.fin;
    lsn_ = c.lsn;
    forzado_ = c.forzado;
    anotado_ = true;
    if (d_.grupo) asegura();
}

void EscrituraDiario::asegura() {
    if (!anotado_ || forzado_ >= fin_) return;
    if (!syncDataOf(d_.fd)) errorDiario(d_.ruta, "volcar", errno);
    forzado_ = fin_;
    d_.seForzo(d_.miEpoca, fin_);
}

void EscrituraDiario::cancela() {
    if (!anotado_) return;
    const int e = errno;
    const std::uint8_t cero[4] = {0, 0, 0, 0};
    (void)escribeEn(d_.fd, cero, sizeof cero, off_t(inicio_));
    anotado_ = false;
    errno = e;
}

void EscrituraDiario::hecha() {
    if (!anotado_) return;
    std::uint8_t v[32];
    put64(v, fin_);
    put64(v + 8, fin_);
    put64(v + 16, lsn_);
    put64(v + 24, forzado_);
    if (!escribeEn(d_.fd, v, sizeof v, 128)) errorDiario(d_.ruta, "escribir", errno);
    anotado_ = false;
}

void anotaFicheros(Diario& d, const std::vector<std::string>& paths, bool aplazar) {
    bool nombrados = false;
    {
        std::lock_guard<std::mutex> g(d.m);
        if (d.epocaNotados == d.miEpoca &&
            std::all_of(paths.begin(), paths.end(), [&](const std::string& p) { return d.notados.count(p) > 0; })) {
            if (!d.nombresSinForzar || aplazar) return;
            nombrados = true;
        }
    }
    // Names put off before are forced before these files are written.
    if (!aplazar) fuerzaNombres(d);
    if (nombrados) return;
    EscrituraDiario e(d);
    Cabecera c = d.leeCabecera();
    if (d.epocaNotados != c.epoca) {
        d.notados.clear();
        d.epocaNotados = c.epoca;
    }
    bool escrito = false;
    for (const std::string& path : paths) {
        if (d.notados.count(path)) continue;
        Cambio r;
        r.tipo = 'F';
        r.nombre = baseName(path);
        if (!nombreValido(r.nombre)) continue;
        d.escribeCambio(c, r);
        d.notados.insert(path);
        escrito = true;
    }
    if (!escrito) return;
    d.epocaNotados = c.epoca;
    // Forced before the files are written: a power cut that keeps a page
    // of theirs keeps their names in the log, and the start that replays
    // it rebuilds them.  Put off, the forcing is the caller's, before its
    // first page (fuerzaNombres), and covers its change's record too.
    if (aplazar) {
        c.aplicado = c.fin;
        d.escribeVariable(c);
        d.nombresSinForzar = true;
        return;
    }
    if (!syncDataOf(d.fd)) errorDiario(d.ruta, "volcar", errno);
    c.aplicado = c.forzado = c.fin;
    d.escribeVariable(c);
    d.seForzo(c.epoca, c.fin);
}

void fuerzaNombres(Diario& d) {
    std::lock_guard<std::mutex> g(d.m);
    if (!d.nombresSinForzar) return;
    if (!syncDataOf(d.fd)) errorDiario(d.ruta, "volcar", errno);
    d.nombresSinForzar = false;
    d.marcaForzado(d.miEpoca, d.miFin);
}

void fuerzaDiario(Diario& d) {
    std::lock_guard<std::mutex> g(d.m);
    if (d.miFin == 0 || d.cubierto()) return;
    if (!syncDataOf(d.fd)) errorDiario(d.ruta, "volcar", errno);
    d.marcaForzado(d.miEpoca, d.miFin);
}

void checkpointEnReposo() {
    std::vector<std::shared_ptr<Diario>> suyos;
    {
        Registro& r = registro();
        std::lock_guard<std::mutex> g(r.m);
        for (const auto& [clave, d] : r.porCarpeta)
            if (d->pid == pidPropio() && !d->cerrado) suyos.push_back(d);
    }
    for (const auto& d : suyos) {
        {
            // Due when the epoch fills a quarter of the log; a hint read
            // without the log's lock, taken only when it is due.
            std::unique_lock<std::mutex> g(d->m, std::try_to_lock);
            if (!g.owns_lock() || d->grupo != 0 || d->cerrado) continue;
            std::uint8_t v[8];
            std::uint8_t cap[8];
            if (!d->lee(v, 8, 128) || !d->lee(cap, 8, 32)) continue;
            const std::uint64_t fin = get64(v), capacidad = get64(cap);
            if (fin < kPagina || fin - kPagina < (capacidad - kPagina) / kReposo) continue;
        }
        try {
            checkpointDiario(*d);
        } catch (const DbfError&) {
            // Made again at the next wait, or by the change that finds the
            // log full, which says why it cannot.
        }
    }
}

void checkpointDiario(Diario& d) {
    Cerrojo k(d);
    Cabecera c = d.leeCabecera();
    d.aplicaPendiente(c);
    d.deshazMuertos(c);
    d.checkpoint(c);
}

bool diarioAbierto(const Diario& d) { return !d.cerrado && d.pid == pidPropio(); }

bool vaciaDiarioCarpeta(const std::string& folder) {
    try {
        // A folder without a log has nothing in it to force.
        struct stat st {};
        if (::stat(rutaEn(claveCarpeta(folder), std::string(kNombre)).c_str(), &st) != 0) return true;
        if (auto d = diarioDe(folder)) checkpointDiario(*d);
        return true;
    } catch (const DbfError&) {
        if (errno == 0) errno = EIO;
        return false;
    }
}

bool cierraDiarios() {
    Registro& r = registro();
    std::lock_guard<std::mutex> g(r.m);
    bool bien = true;
    for (auto& [clave, d] : r.porCarpeta) {
        if (d->pid != pidPropio() || d->cerrado) continue;
        std::lock_guard<std::mutex> gd(d->m);
        try {
            // The last station of the folder leaves the log empty.
            if (lockRange(d->fd, F_WRLCK, kVivo, 1, false) && lockRange(d->fd, F_WRLCK, kEscribe, 1, true)) {
                Cabecera c = d->leeCabecera();
                d->aplicaPendiente(c);
                d->deshazMuertos(c);
                if (c.fin > kPagina || !c.heredados.empty()) d->checkpoint(c);
                lockRange(d->fd, F_UNLCK, kEscribe, 1, false);
            } else if (d->miFin != 0) {
                // Others stay: this station's changes forced, for them to
                // go on from, unless a forcing or a checkpoint covered them.
                if (!d->cubierto()) {
                    if (syncDataOf(d->fd)) d->marcaForzado(d->miEpoca, d->miFin);
                    else bien = false;
                }
            }
        } catch (const DbfError&) {
            bien = false;
        }
        ::close(d->fd);
        d->cerrado = true;
    }
    r.porCarpeta.clear();
    return bien;
}

std::string nombreDiario(const std::string& folder) {
    auto d = diarioExistente(folder);
    return d ? d->ruta : std::string();
}

std::vector<std::string> takeAvisosDiario() {
    std::lock_guard<std::mutex> g(mutexAvisos());
    return std::exchange(avisos(), {});
}

#ifdef QDX_TEST_HOOKS
void assumeBootId(const std::string& id) {
    std::lock_guard<std::mutex> g(mutexArranque());
    arranqueSupuesto() = id;
}
void assumeLogCapacity(std::size_t bytes) { capacidadSupuesta() = bytes; }
#endif

// ---------------------------------------------------------------- work over several records

CambioVarios::CambioVarios(const std::string& folder, std::string_view que) {
    d_ = diarioDe(folder);
    if (!d_) errorDiario(rutaEn(claveCarpeta(folder), std::string(kNombre)), "abrir", errno ? errno : EIO);
    if (d_->grupo != 0) throw std::logic_error("work over several records inside another");
    Cerrojo k(*d_);
    Cabecera c = d_->leeCabecera();
    d_->aplicaPendiente(c);
    d_->deshazMuertos(c);
    // The log half full: the checkpoint a single change would make here
    // (none passes open work, so works one after another with no single
    // change between them would otherwise fill the log).
    if (c.fin > c.capacidad / 2) d_->checkpoint(c);
    for (std::size_t i = 0; i < kHuecos; ++i) {
        if (c.huecos[i].id != 0) continue;
        if (!lockRange(d_->fd, F_WRLCK, kCambios + off_t(i), 1, false)) continue;
        Cambio b;
        b.tipo = 'B';
        b.despues.assign(que.substr(0, kQue));
        d_->escribeCambio(c, b);
        b.grupo = b.lsn;
        c.aplicado = c.fin;
        c.huecos[i].id = b.lsn;
        c.huecos[i].inicio = b.pos;
        c.huecos[i].que.assign(que.substr(0, kQue));
        d_->escribeVariable(c, true);
        id_ = b.lsn;
        hueco_ = int(i);
        d_->misHuecos.insert(hueco_);
        d_->grupo = id_;
        return;
    }
    errorDiario(d_->ruta, "escribir", EBUSY);
}

void CambioVarios::confirma() {
    if (confirmado_ || !d_) return;
    {
        Cerrojo k(*d_);
        Cabecera c = d_->leeCabecera();
        Cambio r;
        r.tipo = 'C';
        r.grupo = id_;
        d_->escribeCambio(c, r);
        c.aplicado = c.fin;
        c.huecos[hueco_] = {};
        d_->escribeVariable(c, true);
        d_->grupo = 0;
        d_->misHuecos.erase(hueco_);
        confirmado_ = true;
    }
    lockRange(d_->fd, F_UNLCK, kCambios + off_t(hueco_), 1, false);
    fuerzaDiario(*d_);
}

CambioVarios::~CambioVarios() {
    if (!d_ || confirmado_ || hueco_ < 0) return;
    d_->grupo = 0;
    try {
        Cerrojo k(*d_);
        Cabecera c = d_->leeCabecera();
        // The slot as this station wrote it: undone now, its message not
        // told (the caller tells its own failure).
        c.huecos[hueco_].que.clear();
        d_->deshaz(c, std::size_t(hueco_));
    } catch (...) {
        // The slot stays open: the next station that takes the log, once
        // this one is gone, undoes it.
        d_->misHuecos.erase(hueco_);
        return;
    }
    d_->misHuecos.erase(hueco_);
    lockRange(d_->fd, F_UNLCK, kCambios + off_t(hueco_), 1, false);
}

void recuperaCambiosVarios(const std::string& folder) {
    auto d = diarioExistente(folder);
    if (!d) return;
    // Cheap when no slot is open.
    {
        std::lock_guard<std::mutex> g(d->m);
        std::string b(kPagina, '\0');
        if (!d->lee(b.data(), b.size(), 0)) return;
        const Cabecera c = descodifica(b);
        bool alguno = c.aplicado < c.fin;
        for (std::size_t i = 0; i < kHuecos; ++i)
            if (c.huecos[i].id != 0 && !d->misHuecos.count(int(i))) alguno = true;
        // A record past the header's end: a change whose station died
        // before it was counted.
        std::uint8_t r[24];
        if (!alguno && d->lee(r, sizeof r, c.fin) &&
            get32(r) == kMagiaRegistro && get64(r + 8) == c.epoca && get64(r + 16) == c.lsn + 1)
            alguno = true;
        if (!alguno) return;
    }
    Cerrojo k(*d);
    Cabecera c = d->leeCabecera();
    d->aplicaPendiente(c);
    d->deshazMuertos(c);
}

// ---------------------------------------------------------------- replay

namespace {

// Sets a log aside under a name that says so, DIARIOnn.APA.
std::string apartaLog(const std::string& carpeta, const std::string& ruta) {
    for (int n = 1; n < 100; ++n) {
        char nombre[16];
        std::snprintf(nombre, sizeof nombre, "DIARIO%02d.APA", n);
        const std::string destino = rutaEn(carpeta, nombre);
        if (::link(ruta.c_str(), destino.c_str()) == 0) {
            ::unlink(ruta.c_str());
            syncFolderOf(destino.c_str());
            return nombre;
        }
        if (errno != EEXIST) break;
    }
    return {};
}

// Logs of the earlier format (one a station, DIARIOxx.LOG): set aside, told.
void apartaLogsViejos(const std::string& carpeta) {
    std::vector<std::string> viejos;
    if (DIR* dir = ::opendir(carpeta.c_str())) {
        while (const dirent* e = ::readdir(dir)) {
            const std::string_view n(e->d_name);
            if (n.size() == 12 && n.substr(0, 6) == "DIARIO" && n.substr(8) == ".LOG") viejos.emplace_back(n);
        }
        ::closedir(dir);
    }
    for (const std::string& n : viejos) {
        const std::string r = rutaEn(carpeta, n);
        const int fd = ::open(r.c_str(), O_RDWR | O_CLOEXEC);
        if (fd < 0) continue;
        // Held by a station of the earlier program that still runs.
        const bool libre = lockRange(fd, F_WRLCK, kTempLockByte, 1, false);
        struct stat st {};
        const bool vacio = ::fstat(fd, &st) == 0 && st.st_size == 0;
        ::close(fd);
        if (!libre) continue;
        if (vacio) {
            ::unlink(r.c_str());
            continue;
        }
        const std::string a = apartaLog(carpeta, r);
        if (!a.empty()) avisa("\xAD " + n + " ANTIGUO: APARTADO COMO " + a + " ! Pulse una tecla");
    }
}

// The files (indexes) an epoch names, to be forced by the checkpoint; and,
// when every station ended without its checkpoint (`solo`), marked to be
// rebuilt: a power cut may have kept some of their pages and not others,
// and nothing tells which, whatever the tables hold.
void nombradosAReconstruir(Diario& d, const std::set<std::string>& nombres, bool solo, std::set<std::string>& forzar) {
    for (const std::string& n : nombres) {
        const std::string ruta = buscaEn(d.carpeta, n);
        if (solo && !NdxFile::markForRebuild(ruta)) errorDiario(ruta, "reponer", errno);
        forzar.insert(ruta);
    }
}

// The replay of the whole epoch by the station alone in the folder.
bool repone(Diario& d, Cabecera& c, const std::string& bytes, bool solo) {
    std::erase_if(c.heredados, [](const std::string& n) { return !nombreValido(n); });
    // Records whole and in order, up to the first that is not.
    std::vector<Cambio> v;
    std::uint64_t lsn = c.lsnInicio + 1;
    std::size_t pos = kPagina;
    for (; pos < bytes.size();) {
        Cambio r;
        if (!leeCambio(bytes, pos, c.epoca, lsn, r)) break;
        pos = alineado(pos + r.largo);
        v.push_back(std::move(r));
        ++lsn;
    }
    // A whole record of a later epoch where this one's go on: the
    // checkpoint that began that epoch had forced every file this one
    // names, and its header did not reach the disk.  Nothing is missing
    // and nothing is damaged; the new epoch is numbered past it, so that
    // no record of it is ever read as one of the new epoch's.
    std::uint64_t posterior = 0;
    if (pos + kCabRegistro + 4 <= bytes.size()) {
        const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.data()) + pos;
        Cambio r;
        if (get32(p) == kMagiaRegistro && get64(p + 8) > c.epoca && leeCambio(bytes, pos, get64(p + 8), 0, r))
            posterior = get64(p + 8);
    }
    // Damage before what a forcing covered: the rest is not applied.
    bool danado = pos < c.forzado && posterior == 0;
    if (posterior != 0) c.epoca = posterior;
    if (v.empty() && !danado) {
        // A header that counts records the log does not hold (its page
        // reached the disk, theirs did not): a new epoch, so that the
        // next records are found from the start of the log.  The files
        // named for the epoch at its beginning are forced (and, after
        // every station ended without its checkpoint, rebuilt) all the
        // same: their pages may have been written with no record of it.
        if (c.fin > kPagina || !c.heredados.empty() || posterior != 0) {
            std::set<std::string> forzar;
            nombradosAReconstruir(d, c.heredados, solo, forzar);
            std::string fallo;
            if (!fuerzaRutas(forzar, fallo)) errorDiario(fallo, "volcar", errno);
            d.nuevaEpoca(c, c.heredados);
        }
        return false;
    }
    c.fin = std::max<std::uint64_t>(pos, kPagina + 1);
    c.lsn = c.lsnInicio + v.size();
    // The images worked out in order: record by record, from what the
    // table holds and each record's bytes on it.
    struct Tabla {
        std::unique_ptr<TablaCruda> t;
        std::map<std::uint32_t, std::string> imagen;  // recno -> record
        std::uint32_t cuenta = 0;
        bool ajena = false;
        int noAplicados = 0;
    };
    std::map<std::string, Tabla> tablas;
    std::set<std::string> forzar;
    std::set<std::string> nombrados = c.heredados;  // files (indexes) the epoch names
    std::map<std::uint64_t, std::vector<const Cambio*>> abiertos;  // work not confirmed
    std::map<std::uint64_t, std::string> queDe;                     // what each work is, as begun
    auto tabla = [&](const Cambio& r) -> Tabla* {
        if (!nombreValido(r.nombre)) return nullptr;
        auto [it, nuevo] = tablas.try_emplace(r.nombre);
        Tabla& t = it->second;
        if (nuevo) {
            t.t = std::make_unique<TablaCruda>();
            const std::string ruta = buscaEn(d.carpeta, r.nombre);
            struct stat st {};
            if (::stat(ruta.c_str(), &st) != 0 || !t.t->abre(ruta)) t.ajena = true;
            else t.cuenta = t.t->cuenta;
        }
        // A table without its identity lost it in a power cut before it
        // was forced: the first record's identity is given back to it.
        if (!t.ajena && t.t->id == 0 && r.id != 0) {
            std::uint8_t b[4];
            put32(b, r.id);
            if (!pwriteFull(t.t->fd, b, 4, 20)) errorDiario(t.t->ruta, "reponer", errno);
            t.t->id = r.id;
        }
        if (t.ajena || t.t->id != r.id) {
            ++t.noAplicados;
            return nullptr;
        }
        return &t;
    };
    auto imagenDe = [&](Tabla& t, std::uint32_t recno) -> std::string& {
        auto it = t.imagen.find(recno);
        if (it != t.imagen.end()) return it->second;
        std::string b;
        t.t->lee(recno, b);
        return t.imagen.emplace(recno, std::move(b)).first->second;
    };
    auto aplica = [&](const Cambio& r, bool deshaciendo) {
        Tabla* t = tabla(r);
        if (!t) return;
        if (r.tipo == 'A' && !deshaciendo) {
            if (r.despues.size() != t->t->rec) return;
            t->imagen[r.recno] = r.despues;
            t->cuenta = std::max(t->cuenta, r.recno);
            return;
        }
        std::string& img = imagenDe(*t, r.recno);
        const std::string& bytes = deshaciendo ? (r.tipo == 'A' ? std::string("*") : r.antes) : r.despues;
        const std::uint32_t off = deshaciendo && r.tipo == 'A' ? 0 : r.offset;
        if (off + bytes.size() > img.size()) return;
        std::memcpy(img.data() + off, bytes.data(), bytes.size());
    };
    for (const Cambio& r : v) {
        switch (r.tipo) {
            case 'W':
            case 'A':
                aplica(r, false);
                if (r.grupo) abiertos[r.grupo].push_back(&r);
                break;
            case 'B':
                abiertos[r.lsn];
                queDe[r.lsn] = r.despues;
                break;
            case 'C':
            case 'X':
                abiertos.erase(r.grupo);
                break;
            case 'F':
                if (nombreValido(r.nombre)) {
                    forzar.insert(buscaEn(d.carpeta, r.nombre));
                    nombrados.insert(r.nombre);
                }
                break;
        }
    }
    // Work never confirmed is undone, last first (a checkpoint has none).
    // Each is told by what it is, as a live station that undoes one tells
    // it; work that said nothing of itself is counted.
    int deshechos = 0;
    std::vector<std::string> deshechas;
    if (solo) for (auto& [g, cambios] : abiertos) {
        for (auto it = cambios.rbegin(); it != cambios.rend(); ++it) aplica(**it, true);
        const std::string& que = queDe[g];
        if (que.empty()) ++deshechos;
        else deshechas.push_back(que);
    }
    // What the tables lack is written; a table that lacked nothing is left
    // as it is, and needs no rebuilt index.
    for (auto& [nombre, t] : tablas) {
        if (t.ajena || !t.t) continue;
        bool cambiada = false;
        for (const auto& [recno, img] : t.imagen) {
            std::string ahora;
            t.t->lee(recno, ahora);
            if (ahora == img) continue;
            if (!t.t->escribe(recno, img)) errorDiario(t.t->ruta, "reponer", errno);
            cambiada = true;
        }
        if (t.cuenta > t.t->cuenta) {
            if (!t.t->ponCuenta(t.cuenta)) errorDiario(t.t->ruta, "reponer", errno);
            cambiada = true;
        }
        // Records counted past what the log holds that are zeros: an append
        // never reported, whose count reached the disk and whose bytes did
        // not.  Nothing reported is lost with them: the count goes back,
        // and no repair is told.
        if (solo) {
            std::uint32_t n = t.t->cuenta;
            std::string rec;
            while (n > 0 && !t.imagen.count(n) && t.t->lee(n, rec) &&
                   std::all_of(rec.begin(), rec.end(), [](char ch) { return ch == '\0'; }))
                --n;
            if (n < t.t->cuenta) {
                if (!t.t->ponCuenta(n) || !cutFile(t.t->fd, t.t->donde(n + 1) + 1)) errorDiario(t.t->ruta, "reponer", errno);
                const std::uint8_t eof = 0x1A;
                if (!pwriteFull(t.t->fd, &eof, 1, t.t->donde(n + 1))) errorDiario(t.t->ruta, "reponer", errno);
                cambiada = true;
            }
        }
        forzar.insert(t.t->ruta);
        if (cambiada) {
            // Which index pages reached the disk cannot be told: the
            // indexes are rebuilt by the next area that opens them, as the
            // count of replays (header bytes 24-27) says.  Nothing was
            // lost: the count of repairs stays as it is.
            std::uint8_t h[4];
            if (preadFull(t.t->fd, h, 4, 24) == 4) {
                put32(h, get32(h) + 1);
                if (!pwriteFull(t.t->fd, h, 4, 24)) errorDiario(t.t->ruta, "reponer", errno);
            }
        }
    }
    // The indexes written in the epoch.
    nombradosAReconstruir(d, nombrados, solo, forzar);
    std::string fallo;
    if (!fuerzaRutas(forzar, fallo)) errorDiario(fallo, "volcar", errno);
    int noAplicados = 0;
    for (const auto& [nombre, t] : tablas) noAplicados += t.noAplicados;
    for (const std::string& que : deshechas) avisa("\xAD " + que + " INTERRUMPIDA: DESHECHA ! Pulse una tecla");
    if (deshechos)
        avisa("\xAD " + std::to_string(deshechos) + (deshechos == 1 ? " TRABAJO INTERRUMPIDO DESHECHO" : " TRABAJOS INTERRUMPIDOS DESHECHOS") +
              " ! Pulse una tecla");
    if ((noAplicados || danado) && solo) {
        // The log is kept aside for whoever must look at it; a new one
        // takes its place.  Each message fits the message row whole: one
        // for each table with changes not applied, then where the log went.
        for (const auto& [nombre, t] : tablas)
            if (t.noAplicados)
                avisa("\xAD " + nombre + ": " + std::to_string(t.noAplicados) +
                      (t.noAplicados == 1 ? " CAMBIO" : " CAMBIOS") + " SIN APLICAR ! Pulse una tecla");
        const std::string a = apartaLog(d.carpeta, d.ruta);
        avisa(std::string(danado ? "\xAD DIARIO DA\xA5" "ADO: VEA " : "\xAD DIARIO AJENO: VEA ") +
              (a.empty() ? "" : a + " Y ") + "LA GUIA ! Pulse una tecla");
        return !a.empty();
    }
    d.nuevaEpoca(c, nombrados);
    return false;
}

}  // namespace

void recuperaDiarios(const std::string& folder) {
    static thread_local bool recuperando = false;
    if (recuperando) return;
    recuperando = true;
    struct Fin {
        ~Fin() { recuperando = false; }
    } fin;
    const std::string carpeta = claveCarpeta(folder);
    auto d = diarioExistente(carpeta);
    if (d) {
        recuperaCambiosVarios(carpeta);
        return;
    }
    apartaLogsViejos(carpeta);
    // A folder without a log has nothing to replay: the log is made at the
    // first change.
    struct stat enCarpeta {};
    if (::stat(rutaEn(carpeta, std::string(kNombre)).c_str(), &enCarpeta) != 0) return;
    d = diarioDe(carpeta);
    if (!d) return;  // a folder that cannot be written: nothing to replay there
    // Alone in the folder: the live byte whole.  The log is replayed, and
    // the byte shared again.
    std::unique_lock<std::mutex> g(d->m);
    if (!lockRange(d->fd, F_WRLCK, kVivo, 1, false)) {
        g.unlock();
        recuperaCambiosVarios(carpeta);
        return;
    }
    struct Comparte {
        Diario& d;
        ~Comparte() { lockRange(d.fd, F_RDLCK, kVivo, 1, true); }
    } comparte{*d};
    if (!lockRange(d->fd, F_WRLCK, kEscribe, 1, true)) errorDiario(d->ruta, "bloquear", errno);
    struct Suelta {
        Diario& d;
        ~Suelta() { lockRange(d.fd, F_UNLCK, kEscribe, 1, false); }
    } suelta{*d};
    struct stat st {};
    if (::fstat(d->fd, &st) != 0) errorDiario(d->ruta, "leer", errno);
    std::string b(std::size_t(st.st_size), '\0');
    if (preadFull(d->fd, b.data(), b.size(), 0) != ssize_t(b.size())) errorDiario(d->ruta, "leer", errno);
    Cabecera c = descodifica(b);
    if (!c.sana) {
        const std::string a = apartaLog(carpeta, d->ruta);
        avisa("\xAD DIARIO DA\xA5" "ADO SIN APLICAR: VEA " + (a.empty() ? std::string() : a + " Y ") +
              "LA GUIA ! Pulse una tecla");
        ::close(d->fd);
        d->cerrado = true;
        return;
    }
    for (auto& h : c.huecos) h = {};  // nobody else runs: every open work is a dead one's
    if (repone(*d, c, b, true)) {
        // Set aside: this process takes a new log at its next change.
        ::close(d->fd);
        d->cerrado = true;
    }
}

}  // namespace qdx
