#include "platform/diario.h"
#include "platform/dbf.h"
#include "platform/fileio.h"
#include "platform/tablefiles.h"
#include "platform/systemtext.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

namespace qdx {

// Layout of a log file:
//   0    header block (512 bytes): "QDXDIAR1", epoch u64, the boot of the
//        machine that wrote it (40 bytes), check u32 of the bytes before it
//   512  records, each starting on a 512-byte boundary:
//          0 u32 "DREG"   4 u64 epoch   12 u32 number within the epoch
//          16 u32 length, check included   20 kind ('A' append, 'R' rewrite,
//          'F' a file to force)   22 u16 name length   24 u32 record number
//          28 u32 record length   32 u64 file identity   40 the name, then
//          the before-image (R), the after-image (A, R), and a check u32
//          of every byte before it.
//   The rest of the file is zeros, or records of earlier epochs.
namespace {

constexpr char kMagiaDiario[8] = {'Q', 'D', 'X', 'D', 'I', 'A', 'R', '1'};
constexpr std::uint32_t kMagiaRegistro = 0x47455244;  // "DREG"
constexpr std::size_t kBloque = 512;
constexpr std::size_t kCabecera = 60;  // header bytes, its check included
constexpr std::size_t kCabRegistro = 40;
// The log starts at 256 KiB and doubles, its new blocks written and forced
// once, up to 8 MiB: about eight thousand changes of a family's element
// between checkpoints, and little to write for a station that changes
// little.
constexpr std::size_t kTamanoInicial = std::size_t(256) << 10;
constexpr std::size_t kTamanoDiario = std::size_t(8) << 20;
// The byte a station taking over a dead log holds while it works, so that
// a second one waits instead of reading the table before it is replayed.
constexpr off_t kByteRecuperacion = kTempLockByte + 1;
constexpr std::string_view kPrefijo = "DIARIO";
constexpr std::string_view kSufijo = ".LOG";

std::size_t alineado(std::size_t n) { return (n + kBloque - 1) / kBloque * kBloque; }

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

// The boot of this machine: a kill leaves the page cache of the boot it
// happened in whole.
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

bool esNombreDiario(std::string_view n) {
    if (n.size() != kPrefijo.size() + 2 + kSufijo.size()) return false;
    if (n.substr(0, kPrefijo.size()) != kPrefijo || n.substr(n.size() - kSufijo.size()) != kSufijo) return false;
    for (char c : n.substr(kPrefijo.size(), 2))
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
    return true;
}

std::string claveCarpeta(const std::string& folder) {
    std::error_code ec;
    auto p = std::filesystem::absolute(folder.empty() ? std::filesystem::path(".") : std::filesystem::path(folder), ec);
    if (ec) return folder;
    std::string s = p.lexically_normal().string();
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}

std::string carpetaDe(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Writes carried on past partial transfers, at a point where a kill test
// strikes; the armed failures of tables (failNextWriteAt) are theirs.
bool escribeEn(int fd, const void* buf, std::size_t n, off_t off) {
    writePoint();
    auto* p = static_cast<const char*>(buf);
    std::size_t hecho = 0;
    while (hecho < n) {
        const ssize_t r = ::pwrite(fd, p + hecho, n - hecho, off + off_t(hecho));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        hecho += std::size_t(r);
    }
    return true;
}

std::string cabeceraDiario(std::uint64_t epoca, const std::string& arranque) {
    std::string h(kBloque, '\0');
    auto* p = reinterpret_cast<std::uint8_t*>(h.data());
    std::memcpy(p, kMagiaDiario, 8);
    put64(p + 8, epoca);
    std::memcpy(p + 16, arranque.data(), std::min<std::size_t>(arranque.size(), 40));
    put32(p + 56, checksumBytes(p, 56));
    return h;
}

[[noreturn]] void diarioDanado(const std::string& path, const std::string& porque) {
    throw DbfError(DbfErrc::Damaged, path,
                   "Diario " + baseName(path) + " da\xA4" "ado (" + porque +
                       "): no se aplica. Restaure la copia de seguridad y borre ese diario");
}

[[noreturn]] void errorDiario(const std::string& path, const char* que, int e) {
    throw DbfError(DbfErrc::Io, path,
                   std::string("Error al ") + que + " " + systemText(baseName(path)) + ": " + systemError(e));
}

}  // namespace

class Diario {
public:
    std::string carpeta;  // as the key of the registry
    std::string ruta;
    int fd = -1;       // the open that holds the log's lock
    int fdrw = -1;     // the same file open for reading and writing
    // The file's size: blocks written once.  Records go in by pwrite: a
    // store through a mapping waits, at the next change, for the page the
    // last forcing is still writing, and costs more than the call.
    std::size_t capacidad = 0;
    pid_t pid = 0;
    std::uint64_t epoca = 1;
    std::uint32_t numero = 0;
    std::size_t pos = kBloque;     // where the next record goes
    std::size_t forzado = kBloque; // what the last forcing covered
    std::set<std::string> ficheros;  // to force at the checkpoint
    std::set<std::string> notados;   // paths of files named since, as given
    std::string buf;
    std::mutex m;

    bool amplia();
    void escribeRegistro(char tipo, std::string_view nombre, std::uint64_t id, std::uint32_t recno,
                         std::string_view antes, std::string_view despues);
    void checkpoint();
    // The file's name as the log keeps it: its name alone when it is in the
    // log's folder.
    const std::string& nombreGuardado(const std::string& path) {
        auto it = nombres.find(path);
        if (it != nombres.end()) return it->second;
        const std::string c = claveCarpeta(carpetaDe(path));
        return nombres.emplace(path, c == carpeta ? baseName(path) : c + "/" + baseName(path)).first->second;
    }
    // Names worked out for the paths given, as given (paths relative to
    // the working folder of the moment they were first met).
    std::map<std::string, std::string> nombres;
};

namespace {

struct Registro {
    std::mutex m;
    std::map<std::string, std::unique_ptr<Diario>> porCarpeta;
    // Logs of the parent of a forked process: its lock is the parent's, so
    // they are neither used nor closed here.
    std::vector<std::unique_ptr<Diario>> heredados;
    ~Registro() { cierraDiarios(); }
};

Registro& registro() {
    // The boot read first: a static made before the registry is destroyed
    // after it, and the registry's end (the checkpoints) writes the boot.
    (void)arranqueActual();
    static Registro r;
    return r;
}

std::unique_ptr<Diario> creaDiario(const std::string& carpeta) {
    std::string nombre;
    const int fd = createUnique(carpeta + "/" + std::string(kPrefijo), 2, std::string(kSufijo), nombre);
    if (fd < 0) return nullptr;
    auto d = std::make_unique<Diario>();
    d->carpeta = carpeta;
    d->ruta = nombre;
    d->fd = fd;
    d->pid = ::getpid();
    // Every block written once and forced, the name too: forcing the log
    // later writes data only, never the file's size or its blocks.
    std::string img(kTamanoInicial, '\0');
    const std::string h = cabeceraDiario(d->epoca, arranqueActual());
    std::memcpy(img.data(), h.data(), h.size());
    d->fdrw = ::open(nombre.c_str(), O_RDWR | O_CLOEXEC);
    if (d->fdrw < 0 || !escribeEn(fd, img.data(), img.size(), 0) || syncDataTogether(&fd, 1) != 1 ||
        !syncFolderOf(nombre.c_str())) {
        ::unlink(nombre.c_str());
        ::close(fd);
        if (d->fdrw >= 0) ::close(d->fdrw);
        return nullptr;
    }
    d->capacidad = kTamanoInicial;
    return d;
}

}  // namespace

void Diario::escribeRegistro(char tipo, std::string_view nombre, std::uint64_t id, std::uint32_t recno,
                             std::string_view antes, std::string_view despues) {
    const std::size_t largo = kCabRegistro + nombre.size() + antes.size() + despues.size() + 4;
    while (pos + largo > capacidad && amplia()) {
    }
    if (pos + largo > capacidad) checkpoint();
    if (pos + largo > capacidad) errorDiario(ruta, "escribir", EFBIG);
    buf.assign(largo, '\0');
    auto* p = reinterpret_cast<std::uint8_t*>(buf.data());
    put32(p, kMagiaRegistro);
    put64(p + 4, epoca);
    put32(p + 12, numero + 1);
    put32(p + 16, std::uint32_t(largo));
    p[20] = std::uint8_t(tipo);
    put16(p + 22, std::uint16_t(nombre.size()));
    put32(p + 24, recno);
    put32(p + 28, std::uint32_t(despues.size()));
    put64(p + 32, id);
    std::size_t o = kCabRegistro;
    std::memcpy(p + o, nombre.data(), nombre.size());
    o += nombre.size();
    std::memcpy(p + o, antes.data(), antes.size());
    o += antes.size();
    std::memcpy(p + o, despues.data(), despues.size());
    o += despues.size();
    put32(p + o, checksumBytes(p, o));
    if (!escribeEn(fdrw, buf.data(), buf.size(), off_t(pos))) errorDiario(ruta, "escribir", errno);
    ++numero;
    pos = alineado(pos + largo);
}

// Doubles the log, up to its largest size: the new blocks written and
// forced before a record goes there.  False when it is at its largest or
// cannot grow.
bool Diario::amplia() {
    if (capacidad >= kTamanoDiario) return false;
    const std::size_t nueva = std::min(capacidad * 2, kTamanoDiario);
    const std::string ceros(nueva - capacidad, '\0');
    if (!escribeEn(fdrw, ceros.data(), ceros.size(), off_t(capacidad)) || syncDataTogether(&fdrw, 1) != 1) return false;
    capacidad = nueva;
    return true;
}

void Diario::checkpoint() {
    // The files first, each forced on its own; then the log emptied: a
    // new epoch that no record before it carries.
    std::vector<int> fds;
    std::vector<std::string> rutas;
    for (const std::string& f : ficheros) {
        const std::string r = f.find('/') == std::string::npos ? carpeta + "/" + f : f;
        const int fdf = ::open(r.c_str(), O_RDONLY | O_CLOEXEC);
        if (fdf >= 0) {
            fds.push_back(fdf);
            rutas.push_back(r);
        }
    }
    const std::size_t hechos = syncDataTogether(fds.data(), fds.size());
    const int e = errno;
    for (int f : fds) ::close(f);
    if (hechos < fds.size()) errorDiario(rutas[hechos], "volcar", e);
    const std::string h = cabeceraDiario(epoca + 1, arranqueActual());
    if (!escribeEn(fdrw, h.data(), h.size(), 0) || syncDataTogether(&fdrw, 1) != 1) errorDiario(ruta, "volcar", errno);
    ++epoca;
    numero = 0;
    pos = forzado = kBloque;
    ficheros.clear();
    notados.clear();
}

Diario* diarioExistente(const std::string& folder) {
    Registro& r = registro();
    std::lock_guard<std::mutex> g(r.m);
    auto it = r.porCarpeta.find(claveCarpeta(folder));
    if (it == r.porCarpeta.end() || it->second->pid != ::getpid()) return nullptr;
    return it->second.get();
}

Diario* diarioDe(const std::string& folder) {
    const std::string clave = claveCarpeta(folder);
    Registro& r = registro();
    std::lock_guard<std::mutex> g(r.m);
    auto it = r.porCarpeta.find(clave);
    if (it != r.porCarpeta.end()) {
        struct stat st {};
        if (it->second->pid == ::getpid() && ::fstat(it->second->fd, &st) == 0 && st.st_nlink > 0)
            return it->second.get();
        // A forked child's inheritance, or a log removed under it (its
        // folder emptied): a log of its own from now on.
        if (it->second->pid != ::getpid()) {
            r.heredados.push_back(std::move(it->second));
        } else {
            ::close(it->second->fd);
            ::close(it->second->fdrw);
        }
        r.porCarpeta.erase(it);
    }
    auto d = creaDiario(clave);
    if (!d) return nullptr;
    Diario* p = d.get();
    r.porCarpeta.emplace(clave, std::move(d));
    return p;
}

void anotaCambio(Diario& d, const std::string& tablePath, std::uint64_t fileId, std::uint32_t recno,
                 std::string_view before, std::string_view after) {
    std::lock_guard<std::mutex> g(d.m);
    const std::string& nombre = d.nombreGuardado(tablePath);
    d.escribeRegistro(before.empty() ? 'A' : 'R', nombre, fileId, recno, before, after);
    if (!d.ficheros.count(nombre)) d.ficheros.insert(nombre);
}

void anotaFichero(Diario& d, const std::string& path) {
    std::lock_guard<std::mutex> g(d.m);
    if (d.notados.count(path)) return;
    const std::string& nombre = d.nombreGuardado(path);
    if (!d.ficheros.count(nombre)) {
        d.escribeRegistro('F', nombre, 0, 0, {}, {});
        d.ficheros.insert(nombre);
    }
    d.notados.insert(path);
}

void fuerzaDiario(Diario& d) {
    std::lock_guard<std::mutex> g(d.m);
    if (d.forzado == d.pos) return;
    if (!syncDataOf(d.fdrw)) errorDiario(d.ruta, "volcar", errno);
    d.forzado = d.pos;
}

void checkpointDiario(Diario& d) {
    std::lock_guard<std::mutex> g(d.m);
    d.checkpoint();
}

bool cierraDiarios() {
    Registro& r = registro();
    std::lock_guard<std::mutex> g(r.m);
    bool bien = true;
    for (auto& [clave, d] : r.porCarpeta) {
        if (d->pid != ::getpid()) continue;
        try {
            std::lock_guard<std::mutex> gd(d->m);
            d->checkpoint();
            ::unlink(d->ruta.c_str());
        } catch (const DbfError&) {
            bien = false;  // the log stays, for the next open to take over
        }
        ::close(d->fd);
        ::close(d->fdrw);
    }
    r.porCarpeta.clear();
    return bien;
}

std::string nombreDiario(const std::string& folder) {
    Diario* d = diarioExistente(folder);
    return d ? d->ruta : std::string();
}

#ifdef QDX_TEST_HOOKS
void assumeBootId(const std::string& id) {
    std::lock_guard<std::mutex> g(mutexArranque());
    arranqueSupuesto() = id;
}
#endif

// ---------------------------------------------------------------- taking over

namespace {

struct CambioLeido {
    char tipo = 0;
    std::string nombre;
    std::uint64_t id = 0;
    std::uint32_t recno = 0;
    std::string antes, despues;
    bool resuelto = false;
};

struct DiarioMuerto {
    std::string ruta;
    int fd = -1;
    std::uint64_t epoca = 0;
    bool otroArranque = false;
    std::vector<CambioLeido> cambios;
    bool completo = true;
    ~DiarioMuerto() {
        if (fd >= 0) ::close(fd);  // drops its locks
    }
};

// A record at `pos` of the log's bytes, when its own checks pass and it
// belongs to `epoca`; its length in `largo`.
bool registroSano(const std::string& b, std::size_t pos, std::uint64_t epoca, std::uint32_t& largo) {
    if (pos + kCabRegistro + 4 > b.size()) return false;
    const auto* p = reinterpret_cast<const std::uint8_t*>(b.data()) + pos;
    if (get32(p) != kMagiaRegistro || get64(p + 4) != epoca) return false;
    largo = get32(p + 16);
    if (largo < kCabRegistro + 4 || pos + largo > b.size()) return false;
    return get32(p + largo - 4) == checksumBytes(p, largo - 4);
}

// Reads a dead log: its records up to the first bad one.  Throws Damaged
// for a bad header, or a sound record after a bad one.
void leeDiario(DiarioMuerto& m) {
    std::string b;
    struct stat st {};
    if (::fstat(m.fd, &st) != 0) errorDiario(m.ruta, "leer", errno);
    b.resize(std::size_t(st.st_size));
    if (preadFull(m.fd, b.data(), b.size(), 0) != ssize_t(b.size())) errorDiario(m.ruta, "leer", errno);
    // A log whose station died before its header was written holds
    // nothing: it was never used.
    const std::size_t enCabecera = std::min(b.size(), kCabecera);
    if (std::all_of(b.begin(), b.begin() + std::ptrdiff_t(enCabecera), [](char c) { return c == '\0'; })) return;
    const auto* h = reinterpret_cast<const std::uint8_t*>(b.data());
    if (b.size() < kBloque || std::memcmp(h, kMagiaDiario, 8) != 0 || get32(h + 56) != checksumBytes(h, 56))
        diarioDanado(m.ruta, "cabecera");
    m.epoca = get64(h + 8);
    const std::string arranque(reinterpret_cast<const char*>(h + 16),
                               strnlen(reinterpret_cast<const char*>(h + 16), 40));
    m.otroArranque = arranque != arranqueActual().substr(0, 40);
    std::size_t pos = kBloque;
    std::uint32_t esperado = 1;
    for (;;) {
        std::uint32_t largo = 0;
        if (!registroSano(b, pos, m.epoca, largo)) break;
        const auto* p = reinterpret_cast<const std::uint8_t*>(b.data()) + pos;
        if (get32(p + 12) != esperado) diarioDanado(m.ruta, "registro " + std::to_string(esperado) + " fuera de orden");
        CambioLeido c;
        c.tipo = char(p[20]);
        const std::size_t n = get16(p + 22);
        c.recno = get32(p + 24);
        const std::size_t len = get32(p + 28);
        c.id = get64(p + 32);
        const std::size_t antes = c.tipo == 'R' ? len : 0;
        const std::size_t despues = c.tipo == 'F' ? 0 : len;
        if (kCabRegistro + n + antes + despues + 4 != largo || (c.tipo != 'A' && c.tipo != 'R' && c.tipo != 'F'))
            diarioDanado(m.ruta, "registro " + std::to_string(esperado));
        const char* q = b.data() + pos + kCabRegistro;
        c.nombre.assign(q, n);
        c.antes.assign(q + n, antes);
        c.despues.assign(q + n + antes, despues);
        m.cambios.push_back(std::move(c));
        ++esperado;
        pos = alineado(pos + largo);
    }
    // The first bad record ends the log.  It is a torn tail when no sound
    // record of this epoch follows it; one that does shows damage in the
    // middle, where changes reported done would be skipped.
    for (std::size_t p = pos + kBloque; p + kCabRegistro <= b.size(); p += kBloque) {
        std::uint32_t largo = 0;
        if (registroSano(b, p, m.epoca, largo))
            diarioDanado(m.ruta, "registro " + std::to_string(esperado) + " ilegible antes de otros");
    }
}

// The path of a file named in a log of `carpeta`.
std::string rutaEn(const std::string& carpeta, const std::string& nombre) {
    return nombre.find('/') == std::string::npos ? carpeta + "/" + nombre : nombre;
}

bool fuerzaRutas(const std::set<std::string>& rutas) {
    std::vector<int> fds;
    for (const std::string& r : rutas) {
        const int fd = ::open(r.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0) fds.push_back(fd);
    }
    const bool bien = syncDataTogether(fds.data(), fds.size()) == fds.size();
    for (int fd : fds) ::close(fd);
    return bien;
}

// Writes the changes of the logs into their tables where the tables still
// hold what each change found (see diario.h), over and over while one
// more applies: a change of one station may rest on a change of another.
void repone(const std::string& carpeta, std::vector<DiarioMuerto*>& muertos) {
    std::map<std::string, std::vector<std::pair<DiarioMuerto*, CambioLeido*>>> porTabla;
    for (DiarioMuerto* m : muertos)
        if (m->otroArranque)
            for (CambioLeido& c : m->cambios)
                if (c.tipo != 'F') porTabla[c.nombre].emplace_back(m, &c);
    for (auto& [nombre, cambios] : porTabla) {
        std::unique_ptr<DbfTable> t;
        try {
            t = DbfTable::open(rutaEn(carpeta, nombre), OpenMode::Shared);
        } catch (const DbfError& e) {
            if (e.code() == DbfErrc::Missing) continue;  // nothing left to change
            // Held whole by another station, or unreadable: the logs stay
            // for the next open.
            for (auto& [m, c] : cambios) m->completo = false;
            if (e.code() == DbfErrc::InUse) continue;
            throw;
        }
        bool alguno = false;
        for (bool otraVuelta = true; otraVuelta;) {
            otraVuelta = false;
            for (auto& [m, c] : cambios) {
                // The table is known by its name: a table restored or laid
                // out again is another file of the same table.  The images
                // keep a change off a record that is not what it found.
                if (c->resuelto) continue;
                alguno = true;
                switch (t->reponRegistro(c->recno, c->antes, c->despues)) {
                    case DbfTable::Reposicion::Escrita:
                        otraVuelta = true;
                        c->resuelto = true;
                        break;
                    case DbfTable::Reposicion::Estaba:
                        c->resuelto = true;
                        break;
                    case DbfTable::Reposicion::Otra:
                        break;
                }
            }
        }
        // Which index pages reached the disk before the cut cannot be told.
        if (alguno) t->marcaIndicesParaReconstruir();
        t->flush();
    }
}

}  // namespace

void recuperaDiarios(const std::string& folder) {
    static thread_local bool recuperando = false;
    if (recuperando) return;
    const std::string carpeta = claveCarpeta(folder);
    std::string propio;
    if (Diario* d = diarioExistente(carpeta)) propio = baseName(d->ruta);
    std::vector<std::unique_ptr<DiarioMuerto>> muertos;
    if (DIR* dir = ::opendir(carpeta.c_str())) {
        while (const dirent* e = ::readdir(dir)) {
            const std::string_view n(e->d_name);
            if (!esNombreDiario(n) || n == propio) continue;
            auto m = std::make_unique<DiarioMuerto>();
            m->ruta = carpeta + "/" + std::string(n);
            m->fd = ::open(m->ruta.c_str(), O_RDWR | O_CLOEXEC);
            if (m->fd < 0) continue;
            // Waits for a station taking it over; then held by a live
            // station, or gone, or ours to take over.
            if (!lockRange(m->fd, F_WRLCK, kByteRecuperacion, 1, true) ||
                !lockRange(m->fd, F_WRLCK, kTempLockByte, 1, false))
                continue;
            struct stat st {};
            if (::fstat(m->fd, &st) != 0 || st.st_nlink == 0) continue;
            muertos.push_back(std::move(m));
        }
        ::closedir(dir);
    }
    if (muertos.empty()) return;
    recuperando = true;
    struct Fin {
        ~Fin() { recuperando = false; }
    } fin;
    for (auto& m : muertos) leeDiario(*m);
    std::vector<DiarioMuerto*> todos;
    for (auto& m : muertos) todos.push_back(m.get());
    repone(carpeta, todos);
    for (auto& m : muertos) {
        if (!m->completo) continue;
        // What the station wrote is in the files: forced, then the log
        // emptied (forced, so that the name, if it comes back, names an
        // empty log) and removed.
        std::set<std::string> rutas;
        for (const CambioLeido& c : m->cambios) rutas.insert(rutaEn(carpeta, c.nombre));
        if (!fuerzaRutas(rutas)) errorDiario(m->ruta, "volcar", errno);
        const std::string h = cabeceraDiario(m->epoca + 1, arranqueActual());
        if (!escribeEn(m->fd, h.data(), h.size(), 0) || syncDataTogether(&m->fd, 1) != 1)
            errorDiario(m->ruta, "vaciar", errno);
        ::unlink(m->ruta.c_str());
    }
}

bool vaciaDiarioCarpeta(const std::string& folder) {
    try {
        if (Diario* d = diarioExistente(folder)) checkpointDiario(*d);
        return true;
    } catch (const DbfError&) {
        errno = EIO;
        return false;
    }
}

}  // namespace qdx
