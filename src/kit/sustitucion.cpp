#include "kit/sustitucion.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <sstream>
#include <utility>

#include "kit/areas.h"
#include "kit/correlativo.h"
#include "platform/cp850.h"
#include "platform/fileio.h"

namespace qdx {

namespace fs = std::filesystem;

namespace {

// The byte of the note that its writer holds locked (apart from the one of
// a temporary file, kTempLockByte).
constexpr off_t kByteNota = kTempLockByte + 1;

constexpr std::string_view kPrepara = "PREPARA";
constexpr std::string_view kColoca = "COLOCA";

bool existe(const fs::path& p) {
    struct stat st {};
    return ::lstat(p.c_str(), &st) == 0;
}

// A rename and a removal in the folder: points where a test's kill strikes,
// like every write of the program.
bool renombra(const fs::path& de, const fs::path& a) {
    writePoint();
    return ::rename(de.c_str(), a.c_str()) == 0;
}
bool borra(const fs::path& p) {
    if (!existe(p)) return true;
    writePoint();
    return ::unlink(p.c_str()) == 0;
}

// One change in the folder: its files and what the note says of it.
struct Cambio {
    fs::path carpeta;
    std::vector<Reemplazo> reemplazos;

    fs::path aparte(const Reemplazo& r) const { return carpeta / r.aparte; }
    fs::path vivo(const Reemplazo& r) const { return carpeta / r.vivo; }
    fs::path copia(const Reemplazo& r) const { return carpeta / r.copia; }

    // Each new file in place of its live one, the live one kept as its
    // backup.  Done again from any point it was cut at: an aside file that
    // is gone is in place already.
    bool adelante() const {
        for (const Reemplazo& r : reemplazos) {
            const fs::path a = aparte(r), v = vivo(r);
            if (!existe(a)) continue;
            if (existe(v) && !renombra(v, copia(r))) return false;
            if (!renombra(a, v)) return false;
        }
        return true;
    }
    // Every live file back as it was: a backup over the new file, a new
    // file without a backup removed (there was no live one), the aside
    // files not placed removed.
    void atras() const {
        for (const Reemplazo& r : reemplazos) {
            const fs::path a = aparte(r), v = vivo(r), c = copia(r);
            if (existe(a)) {
                if (!existe(v) && existe(c)) renombra(c, v);
                borra(a);
            } else if (existe(c)) {
                renombra(c, v);
            } else {
                borra(v);
            }
        }
        syncFolderOf((carpeta / ".").c_str());
    }
    void quitaAparte() const {
        for (const Reemplazo& r : reemplazos) borra(aparte(r));
    }
    void quitaCopias() const {
        for (const Reemplazo& r : reemplazos) borra(copia(r));
    }

    std::string nota(std::string_view fase, std::optional<long> correlativo) const {
        std::string t(fase);
        if (correlativo) t += " " + std::to_string(*correlativo);
        t += "\n";
        for (const Reemplazo& r : reemplazos) t += r.aparte + " " + r.vivo + " " + r.copia + "\n";
        return t;
    }
};

struct NotaLeida {
    bool coloca = false;
    std::optional<long> correlativo;
    std::vector<Reemplazo> reemplazos;
};

std::optional<NotaLeida> leeNota(const std::string& texto) {
    std::istringstream in(texto);
    std::string linea;
    if (!std::getline(in, linea)) return std::nullopt;
    NotaLeida n;
    std::istringstream cabeza(linea);
    std::string fase;
    cabeza >> fase;
    if (fase == kColoca) n.coloca = true;
    else if (fase != kPrepara) return std::nullopt;
    if (long c; cabeza >> c) n.correlativo = c;
    while (std::getline(in, linea)) {
        std::istringstream l(linea);
        Reemplazo r;
        if (!(l >> r.aparte >> r.vivo >> r.copia)) return std::nullopt;
        // Names of the folder only.
        for (const std::string* n : {&r.aparte, &r.vivo, &r.copia})
            if (n->find('/') != std::string::npos || *n == "." || *n == "..") return std::nullopt;
        n.reemplazos.push_back(std::move(r));
    }
    return n;
}

// Forces the data of these files to disk together; false when one cannot
// be opened or forced.
bool fuerzaFicheros(const std::vector<fs::path>& ficheros) {
    std::vector<int> fds;
    bool bien = true;
    for (const fs::path& f : ficheros) {
        const int fd = ::open(f.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            bien = false;
            break;
        }
        fds.push_back(fd);
    }
    if (bien) bien = syncDataTogether(fds.data(), fds.size()) == fds.size();
    for (int fd : fds) ::close(fd);
    return bien;
}

}  // namespace

Sustitucion::Sustitucion(fs::path carpeta, std::string nota) : carpeta_(std::move(carpeta)), nota_(std::move(nota)) {}

Sustitucion::~Sustitucion() {
    if (fd_ >= 0) abandona();
}

bool Sustitucion::escribeNota(const std::string& contenido) {
    const fs::path destino = carpeta_ / nota_;
    std::string tmp;
    const int fd = createBeside(destino.string(), tmp);
    if (fd < 0) return false;
    // The new note is locked before it takes the name, so that a station
    // starting now never finds it unlocked while this one works.
    const bool bien = pwriteFull(fd, contenido.data(), contenido.size(), 0) &&
                      lockRange(fd, F_WRLCK, kByteNota, 1, false) && renameIntoPlace(fd, tmp.c_str(), destino.c_str());
    if (!bien) {
        ::unlink(tmp.c_str());
        ::close(fd);
        return false;
    }
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
    return true;
}

void Sustitucion::quitaNota() {
    if (fd_ < 0) return;
    const fs::path destino = carpeta_ / nota_;
    borra(destino);
    syncFolderOf(destino.c_str());
    ::close(fd_);
    fd_ = -1;
}

bool Sustitucion::prepara(std::vector<Reemplazo> reemplazos) {
    reemplazos_ = std::move(reemplazos);
    const Cambio c{carpeta_, reemplazos_};
    if (!escribeNota(c.nota(kPrepara, std::nullopt))) return false;
    // What an earlier change left under these names is nobody's now.
    c.quitaAparte();
    c.quitaCopias();
    return true;
}

bool Sustitucion::coloca(std::optional<long> correlativo, const PonCorrelativo& pon) {
    if (fd_ < 0) return false;
    const Cambio c{carpeta_, reemplazos_};
    std::vector<fs::path> apartes;
    for (const Reemplazo& r : reemplazos_) apartes.push_back(c.aparte(r));
    // The new files whole on disk before the note lets the next start put
    // them in place.
    if (!fuerzaFicheros(apartes) || !escribeNota(c.nota(kColoca, correlativo))) {
        abandona();
        return false;
    }
    if (!c.adelante()) {
        c.atras();
        quitaNota();
        return false;
    }
    syncFolderOf((carpeta_ / nota_).c_str());
    // A counter that cannot be written keeps the note: the next start
    // writes it.
    if (correlativo && pon && !pon(*correlativo)) {
        ::close(fd_);
        fd_ = -1;
        return true;
    }
    c.quitaCopias();
    quitaNota();
    return true;
}

void Sustitucion::abandona() {
    if (fd_ < 0) return;
    Cambio{carpeta_, reemplazos_}.quitaAparte();
    quitaNota();
}

Retomada retomaSustitucion(const fs::path& carpeta, const std::string& nota, const PonCorrelativo& pon) {
    const fs::path ruta = carpeta / nota;
    for (int intento = 0; intento < 100; ++intento) {
        const int fd = ::open(ruta.c_str(), O_RDWR | O_CLOEXEC);
        if (fd < 0) return Retomada::Ninguna;
        // A station making the change now holds the note: wait for it.
        lockRange(fd, F_WRLCK, kByteNota, 1, true);
        struct stat abierto {}, ahora {};
        if (::fstat(fd, &abierto) != 0 || ::stat(ruta.c_str(), &ahora) != 0 || abierto.st_ino != ahora.st_ino ||
            abierto.st_dev != ahora.st_dev) {
            // It wrote the note again, or finished and removed it.
            ::close(fd);
            continue;
        }
        std::string texto;
        const bool leido = readWholeFile(ruta, texto);
        const std::optional<NotaLeida> n = leido ? leeNota(texto) : std::nullopt;
        Retomada hecho = Retomada::Deshecha;
        bool quitar = true;
        if (n) {
            const Cambio c{carpeta, n->reemplazos};
            if (!n->coloca) {
                // Cut before any live file was touched: what was built goes.
                c.quitaAparte();
            } else if (!c.adelante()) {
                c.atras();
            } else {
                syncFolderOf(ruta.c_str());
                hecho = Retomada::Terminada;
                if (n->correlativo && pon && !pon(*n->correlativo)) quitar = false;
                else c.quitaCopias();
            }
        }
        if (quitar) {
            borra(ruta);
            syncFolderOf(ruta.c_str());
        }
        ::close(fd);
        return hecho;
    }
    return Retomada::Ninguna;
}

Retomada retomaArrastre(const DosPaths& rutas) {
    return retomaSustitucion(rutas.workDir, std::string(kNotaArrastre),
                             [&rutas](long n) { return escribeCorrelativoAparte(rutas, n); });
}

std::string notaImportacion(std::string_view tabla) { return std::string(tabla) + ".PEN"; }

std::vector<ImportacionRetomada> retomaImportaciones(const DosPaths& rutas) {
    std::vector<ImportacionRetomada> v;
    for (std::string_view t : kTablasEnlace) {
        const Retomada r = retomaSustitucion(rutas.workDir, notaImportacion(t), {});
        if (r != Retomada::Ninguna) v.push_back({t, r});
    }
    return v;
}

std::string mensajeImportacionRetomada(const ImportacionRetomada& r) {
    return cp("¡ IMPORTACION DE ") + std::string(r.tabla) + " INTERRUMPIDA: " +
           (r.retomada == Retomada::Terminada ? "TERMINADA" : "NADA CAMBIADO") + " ! Pulse una tecla";
}

}  // namespace qdx
