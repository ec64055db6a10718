#include "kit/nota.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <thread>

#include "kit/context.h"
#include "kit/windows.h"
#include "platform/dospath.h"
#include "platform/cp850.h"
#include "platform/dbf.h"
#include "platform/fileio.h"
#include "platform/systemtext.h"

namespace qdx {

namespace fs = std::filesystem;

namespace {

// The byte of a note that its writer holds locked (apart from the one of
// a temporary file, kTempLockByte, which the file also holds while it is
// written beside its name).
constexpr off_t kByteDeNota = kTempLockByte + 1;

constexpr std::string_view kMagia = "QDXNOTA 1";
constexpr std::size_t kMaxNombre = 64;
constexpr std::size_t kMaxTipo = 16;

// The CRC-32 of `bytes` carried on from `c`, the value of the bytes
// before them (0 for none).
std::uint32_t crc32(std::string_view bytes, std::uint32_t c = 0) {
    static const std::array<std::uint32_t, 256> tabla = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    c ^= 0xFFFFFFFFu;
    for (unsigned char b : bytes) c = tabla[(c ^ b) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

std::string hex(std::string_view bytes) {
    static constexpr char d[] = "0123456789ABCDEF";
    std::string h;
    h.reserve(bytes.size() * 2);
    for (unsigned char b : bytes) {
        h += d[b >> 4];
        h += d[b & 15];
    }
    return h;
}

std::optional<std::string> deHex(std::string_view h) {
    if (h.size() % 2) return std::nullopt;
    auto v = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::string b;
    for (std::size_t i = 0; i < h.size(); i += 2) {
        const int a = v(h[i]), c = v(h[i + 1]);
        if (a < 0 || c < 0) return std::nullopt;
        b += char(a * 16 + c);
    }
    return b;
}

std::string hex32(std::uint32_t v) {
    std::string s(8, '0');
    static constexpr char d[] = "0123456789ABCDEF";
    for (int i = 7; i >= 0; --i, v >>= 4) s[std::size_t(i)] = d[v & 15];
    return s;
}

// A tag of the note's own (kind, key): capitals and digits.
bool esEtiqueta(std::string_view t) {
    if (t.empty() || t.size() > kMaxTipo) return false;
    for (char c : t)
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
    return true;
}

// A name of a file of the folder itself: no path, no way out of it.
bool esNombreDeCarpeta(std::string_view n) {
    if (n.empty() || n.size() > kMaxNombre || n == "." || n == "..") return false;
    for (char c : n)
        if (static_cast<unsigned char>(c) <= ' ' || static_cast<unsigned char>(c) >= 0x7F || c == '/' ||
            c == '\\' || c == ':')
            return false;
    return true;
}

template <class T>
bool numeroDe(std::string_view t, T& v) {
    if (t.empty() || t.size() > 10) return false;
    for (char c : t)
        if (c < '0' || c > '9') return false;
    const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
    return r.ec == std::errc() && r.ptr == t.data() + t.size();
}

// Splits `linea` at its single blanks into exactly `n` words.
bool palabras(std::string_view linea, std::size_t n, std::vector<std::string_view>& w) {
    w.clear();
    std::size_t i = 0;
    while (true) {
        const std::size_t b = linea.find(' ', i);
        w.push_back(linea.substr(i, b == linea.npos ? linea.npos : b - i));
        if (w.back().empty()) return false;
        if (b == linea.npos) break;
        i = b + 1;
    }
    return w.size() == n;
}

bool mismoFichero(int fd, const fs::path& ruta) {
    struct stat abierto {}, ahora {};
    return ::fstat(fd, &abierto) == 0 && ::stat(ruta.c_str(), &ahora) == 0 && abierto.st_ino == ahora.st_ino &&
           abierto.st_dev == ahora.st_dev;
}

LecturaNota danada(std::string motivo) {
    LecturaNota l;
    l.estado = EstadoNota::Danada;
    l.motivo = std::move(motivo);
    return l;
}

}  // namespace

std::optional<long> Nota::numero(const std::string& clave) const {
    const auto it = datos.find(clave);
    if (it == datos.end()) return std::nullopt;
    std::string_view t = it->second;
    const bool negativo = !t.empty() && t.front() == '-';
    if (negativo) t.remove_prefix(1);
    long v = 0;
    if (t.empty() || t.size() > 18) return std::nullopt;
    for (char c : t) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + (c - '0');
    }
    return negativo ? -v : v;
}

std::string huellaRegistro(std::string_view registro) {
    return hex32(crc32(registro.empty() ? registro : registro.substr(1)));
}

std::string crcNota(std::string_view bytes) { return hex32(crc32(bytes)); }

bool huellaFichero(const fs::path& ruta, std::optional<std::string>& huella) {
    huella.reset();
    const int fd = ::open(ruta.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        // No file of that name, or something else under it (a folder, a
        // link): nothing a note may act on.
        if (errno == ENOENT || errno == ELOOP || errno == ENOTDIR) return true;
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int e = errno;
        ::close(fd);
        errno = e;
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return true;
    }
    std::uint32_t c = 0;
    std::uint64_t total = 0;
    std::string trozo(std::size_t(1) << 20, '\0');
    while (true) {
        const ssize_t r = ::read(fd, trozo.data(), trozo.size());
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) {
            const int e = errno;
            ::close(fd);
            errno = e;
            return false;
        }
        if (r == 0) break;
        c = crc32(std::string_view(trozo.data(), std::size_t(r)), c);
        total += std::uint64_t(r);
    }
    ::close(fd);
    huella = std::to_string(total) + "-" + hex32(c);
    return true;
}

std::string codificaNota(const Nota& n) {
    std::string t(kMagia);
    t += "\nTIPO " + n.tipo + "\nFASE " + std::to_string(n.fase) + "\n";
    for (const std::string& f : n.ficheros) t += "FICHERO " + f + "\n";
    for (const RegistroNotado& r : n.registros)
        t += "REGISTRO " + r.tabla + " " + std::to_string(r.numero) + " " + (r.huella.empty() ? "-" : hex(r.huella)) +
             "\n";
    for (const auto& [k, v] : n.datos) t += "DATO " + k + " " + (v.empty() ? "-" : hex(v)) + "\n";
    t += "CRC " + hex32(crc32(t)) + "\n";
    return t;
}

LecturaNota descodificaNota(std::string_view bytes, std::string_view tipo) {
    if (bytes.empty()) return danada("vacía");
    // The check: the last line, over every byte before it.
    if (bytes.back() != '\n') return danada("cortada");
    const std::size_t ultima = bytes.rfind('\n', bytes.size() - 2);
    const std::size_t inicioCrc = ultima == bytes.npos ? 0 : ultima + 1;
    const std::string_view lineaCrc = bytes.substr(inicioCrc, bytes.size() - 1 - inicioCrc);
    if (lineaCrc.size() != 12 || lineaCrc.substr(0, 4) != "CRC ") return danada("sin comprobación");
    const std::string_view cuerpo = bytes.substr(0, inicioCrc);
    if (lineaCrc.substr(4) != hex32(crc32(cuerpo))) return danada("comprobación errónea");

    std::vector<std::string_view> lineas;
    for (std::size_t i = 0; i < cuerpo.size();) {
        const std::size_t f = cuerpo.find('\n', i);
        lineas.push_back(cuerpo.substr(i, f - i));
        i = f + 1;
    }
    if (lineas.size() < 3 || lineas[0] != kMagia) return danada("no es una nota");
    LecturaNota l;
    Nota& n = l.nota;
    std::vector<std::string_view> w;
    if (!palabras(lineas[1], 2, w) || w[0] != "TIPO" || !esEtiqueta(w[1])) return danada("tipo erróneo");
    n.tipo = w[1];
    if (n.tipo != tipo) return danada("nota de otro tipo: " + n.tipo);
    if (!palabras(lineas[2], 2, w) || w[0] != "FASE" || !numeroDe(w[1], n.fase)) return danada("fase errónea");
    // Then the files, the records and the values, in that order.
    int seccion = 0;
    for (std::size_t i = 3; i < lineas.size(); ++i) {
        const std::string_view li = lineas[i];
        if (li.starts_with("FICHERO ") && seccion <= 0) {
            if (!palabras(li, 2, w) || !esNombreDeCarpeta(w[1])) return danada("fichero fuera de la carpeta");
            n.ficheros.emplace_back(w[1]);
        } else if (li.starts_with("REGISTRO ") && seccion <= 1) {
            seccion = 1;
            RegistroNotado r;
            if (!palabras(li, 4, w) || !esNombreDeCarpeta(w[1])) return danada("tabla fuera de la carpeta");
            r.tabla = w[1];
            if (!numeroDe(w[2], r.numero) || r.numero == 0) return danada("número de registro erróneo");
            if (w[3] != "-") {
                auto h = deHex(w[3]);
                if (!h) return danada("huella errónea");
                r.huella = std::move(*h);
            }
            n.registros.push_back(std::move(r));
        } else if (li.starts_with("DATO ")) {
            seccion = 2;
            if (!palabras(li, 3, w) || !esEtiqueta(w[1])) return danada("dato erróneo");
            std::optional<std::string> v = w[2] == "-" ? std::optional<std::string>("") : deHex(w[2]);
            if (!v || n.datos.count(std::string(w[1]))) return danada("dato erróneo");
            n.datos.emplace(std::string(w[1]), std::move(*v));
        } else {
            return danada("línea desconocida");
        }
    }
    l.estado = EstadoNota::Bien;
    return l;
}

LecturaNota leeNota(const fs::path& carpeta, std::string_view nombre, std::string_view tipo) {
    const fs::path ruta = carpeta / std::string(nombre);
    struct stat st {};
    if (::lstat(ruta.c_str(), &st) != 0 && errno == ENOENT) return {};
    std::string bytes;
    if (!S_ISREG(st.st_mode) || !readWholeFile(ruta, bytes)) return danada("no se puede leer");
    return descodificaNota(bytes, tipo);
}

NotaEnCurso::NotaEnCurso(fs::path carpeta, std::string nombre)
    : carpeta_(std::move(carpeta)), nombre_(std::move(nombre)) {}

NotaEnCurso::~NotaEnCurso() { suelta(); }

void NotaEnCurso::suelta() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

bool NotaEnCurso::escribe(const Nota& n) {
    const fs::path destino = ruta();
    const std::string bytes = codificaNota(n);
    std::string tmp;
    const int fd = createBeside(destino.string(), tmp);
    if (fd < 0) return false;
    // The new note is locked before it takes the name, so that a station
    // starting now never finds it unlocked while this one works.
    const bool bien = pwriteFull(fd, bytes.data(), bytes.size(), 0) && lockRange(fd, F_WRLCK, kByteDeNota, 1, false) &&
                      renameIntoPlace(fd, tmp.c_str(), destino.c_str());
    if (!bien) {
        const int e = errno;
        ::unlink(tmp.c_str());
        ::close(fd);
        errno = e;
        return false;
    }
    suelta();
    fd_ = fd;
    return true;
}

bool NotaEnCurso::quita() {
    const fs::path destino = ruta();
    writePoint();
    if (::unlink(destino.c_str()) != 0 && errno != ENOENT) return false;
    if (!syncFolderOf(destino.c_str())) return false;
    suelta();
    return true;
}

bool NotaEnCurso::aparta(std::string& como) {
    const fs::path origen = ruta();
    const std::string base = nombre_.substr(0, nombre_.rfind('.'));
    for (int i = 0; i <= 9; ++i) {
        const std::string nombre = base + (i == 0 ? std::string(".AJE") : ".AJ" + std::to_string(i));
        const fs::path destino = carpeta_ / nombre;
        // A hard link under the new name, then the old name removed: a
        // name that is taken is never written over.
        writePoint();
        if (::link(origen.c_str(), destino.c_str()) != 0) {
            if (errno == EEXIST) continue;
            if (errno != EPERM && errno != ENOTSUP && errno != EOPNOTSUPP) return false;
            // A folder without hard links: a rename where the name is free.
            struct stat st {};
            if (::lstat(destino.c_str(), &st) == 0) continue;
            writePoint();
            if (::rename(origen.c_str(), destino.c_str()) != 0) return false;
        } else {
            writePoint();
            if (::unlink(origen.c_str()) != 0) {
                const int e = errno;
                ::unlink(destino.c_str());
                errno = e;
                return false;
            }
        }
        if (!syncFolderOf(destino.c_str())) return false;
        como = nombre;
        suelta();
        return true;
    }
    errno = EEXIST;
    return false;
}

Toma NotaEnCurso::toma(std::string_view tipo, Nota& n, std::string& motivo, std::chrono::milliseconds espera) {
    suelta();
    const fs::path destino = ruta();
    const auto limite = std::chrono::steady_clock::now() + espera;
    // Under an EsperaDeNotas a wait lasts while the writer lives, one turn
    // after another, until a turn ends it.
    const TurnoDeEspera* turno = espera.count() > 0 ? EsperaDeNotas::actual() : nullptr;
    while (true) {
        const int fd = ::open(destino.c_str(), O_RDWR | O_CLOEXEC);
        if (fd < 0) {
            if (errno == ENOENT) return Toma::Ausente;
            // A folder that cannot be written: the note is still read, so
            // that a damaged one is told as such.
            const int e = errno;
            LecturaNota l = leeNota(carpeta_, nombre_, tipo);
            if (l.estado == EstadoNota::Ausente) return Toma::Ausente;
            if (l.estado == EstadoNota::Danada) {
                motivo = l.motivo;
                return Toma::Danada;
            }
            errno = e;
            return Toma::Error;
        }
        if (!lockRange(fd, F_WRLCK, kByteDeNota, 1, false)) {
            const int e = errno;
            ::close(fd);
            // A lock refused for another reason than a writer holding it:
            // no writer to wait for.
            if (e != EAGAIN && e != EACCES) {
                errno = e;
                return Toma::Error;
            }
            if (turno) {
                if (!(*turno)(nombre_, tipo)) return Toma::Ocupada;
                continue;
            }
            if (std::chrono::steady_clock::now() >= limite) return Toma::Ocupada;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            continue;
        }
        // Its writer wrote it again or removed it meanwhile: look again,
        // within the same wait.
        if (!mismoFichero(fd, destino)) {
            ::close(fd);
            if (!turno && std::chrono::steady_clock::now() >= limite) return Toma::Ocupada;
            continue;
        }
        std::string bytes;
        if (!readWholeFile(destino, bytes)) {
            const int e = errno;
            ::close(fd);
            errno = e;
            return Toma::Error;
        }
        LecturaNota l = descodificaNota(bytes, tipo);
        if (l.estado != EstadoNota::Bien) {
            ::close(fd);
            motivo = l.motivo;
            return Toma::Danada;
        }
        n = std::move(l.nota);
        fd_ = fd;
        return Toma::Tomada;
    }
}

std::optional<Reanudado> tomaParaReanudar(NotaEnCurso& nota, std::string_view tipo, Nota& n,
                                          std::chrono::milliseconds espera) {
    std::string motivo;
    switch (nota.toma(tipo, n, motivo, espera)) {
        case Toma::Ausente: return Reanudado{Reanudacion::Nada, nota.nombre(), {}};
        case Toma::Danada: return Reanudado{Reanudacion::Danada, nota.nombre(), {}};
        case Toma::Ocupada:
            // Never a fault to mend or a backup to restore: the work goes on
            // at another station.
            return Reanudado{Reanudacion::EnCurso, nota.nombre(), mensajeObraEnCurso(obraDeNota(nota.nombre(), tipo))};
        case Toma::Error: return Reanudado{Reanudacion::SinTerminar, nota.nombre(), razonError(errno)};
        case Toma::Tomada: break;
    }
    return std::nullopt;
}

std::string mensajeNotaDanada(std::string_view nombre) {
    return mensajeConRazon(cp("¡ NOTA "), nombre, cp(" DAÑADA: RESTAURE LA COPIA ! Pulse una tecla"));
}

std::string mensajeNotaSinTerminar(std::string_view nombre, std::string_view razon) {
    return mensajeConRazon(cp("¡ ") + std::string(nombre) + " SIN TERMINAR: ", mayusculasMensaje(razon),
                           " ! Pulse una tecla");
}

std::string mensajeNotaAnterior(std::string_view nombre) {
    return mensajeConRazon(cp("¡ NOTA "), nombre, cp(" DE LA VERSION ANTERIOR: VEA LA GUIA ! Pulse una tecla"));
}

std::string mensajeNotaAjena(std::string_view nombre, std::string_view apartada) {
    return mensajeConRazon(cp("¡ NOTA ") + std::string(nombre) + " AJENA: APARTADA COMO ", apartada,
                           " ! Pulse una tecla");
}

bool avisaReanudados(Qdx& q, const std::vector<Reanudado>& reanudados) {
    auto avisa = [&q](const std::string& texto) {
        avisoTecla(q, texto);
        q.con.screen.write(23, 4, "PROCESANDO . . .");
    };
    for (const Reanudado& r : reanudados) {
        switch (r.que) {
            case Reanudacion::Nada: break;
            case Reanudacion::Terminada:
            case Reanudacion::Deshecha:
            case Reanudacion::Apartada:
                if (!r.mensaje.empty()) avisa(r.mensaje);
                break;
            case Reanudacion::Danada: {
                if (notaApartable(r.nota)) {
                    if (const std::optional<std::string> aparte = apartaNota(q.rutas, r.nota)) {
                        avisa(mensajeNotaApartada(r.nota, *aparte));
                        break;
                    }
                    // Set aside by another station starting at the same
                    // time, or held by a live writer: nothing to tell.
                    if (errno == ENOENT || errno == EBUSY) break;
                }
                std::string bytes;
                const bool anterior = readWholeFile(q.rutas.workDir / r.nota, bytes) && esNotaAnterior(bytes);
                avisoTecla(q, anterior ? mensajeNotaAnterior(r.nota) : mensajeNotaDanada(r.nota));
                return false;
            }
            case Reanudacion::SinTerminar: avisoTecla(q, mensajeNotaSinTerminar(r.nota, r.mensaje)); return false;
            case Reanudacion::EnCurso: avisoTecla(q, r.mensaje); return false;
        }
    }
    return true;
}

// ---- Damaged notes set aside ---------------------------------------------------

namespace {

// The notes of work that puts no file in place of another, and of the
// screen-text merge, with what the clerk is told was not applied.
struct NotaDeOtraObra {
    std::string_view nota;
    std::string_view obra;
};
constexpr NotaDeOtraObra kApartables[] = {
    {"BORRADO.PEN", "ELIMINACION"},
    {"FACTURAS.PEN", "NUMERACION"},
    {"RENTEXTO.PEN", "TEXTOS NUEVOS"},
};

const NotaDeOtraObra* apartable(std::string_view nombre) {
    for (const NotaDeOtraObra& a : kApartables)
        if (a.nota == nombre) return &a;
    return nullptr;
}

// Whether some entry of the folder (a file or anything else) has the name.
bool ocupado(const DosPaths& rutas, std::string_view nombre) {
    const std::optional<fs::path> p = rutas.resolve(nombre);
    std::error_code ec;
    return !p || fs::symlink_status(*p, ec).type() != fs::file_type::not_found;
}

std::string extensionApartada(int i) {
    if (i == 0) return "DAN";
    return (i < 10 ? "DA" : "D") + std::to_string(i);
}

}  // namespace

bool notaApartable(std::string_view nombre) { return apartable(nombre) != nullptr; }

std::optional<std::string> apartaNota(const DosPaths& rutas, std::string_view nombre) {
    const fs::path ruta = rutas.workDir / std::string(nombre);
    const int fd = ::open(ruta.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    auto falla = [fd](int e) -> std::optional<std::string> {
        ::close(fd);
        errno = e;
        return std::nullopt;
    };
    // A note its writer holds is its writer's: a read lock of the byte the
    // writer locks is refused while it lives, and held here while the note
    // is renamed.  (A folder that takes no locks has no writer to tell.)
    if (!lockRange(fd, F_RDLCK, kByteDeNota, 1, false) && (errno == EAGAIN || errno == EACCES)) return falla(EBUSY);
    const std::string base(nombre.substr(0, nombre.find('.')));
    for (int i = 0; i < 100; ++i) {
        const std::string aparte = base + "." + extensionApartada(i);
        if (ocupado(rutas, aparte)) continue;
        if (!dosRename(rutas, nombre, aparte)) {
            const int e = errno;
            if (ocupado(rutas, aparte)) continue;  // taken meanwhile
            return falla(e);
        }
        if (!syncFolderOf(ruta.c_str())) return falla(errno);
        ::close(fd);
        return aparte;
    }
    return falla(EEXIST);
}

std::string mensajeNotaApartada(std::string_view nombre, std::string_view aparte) {
    const NotaDeOtraObra* a = apartable(nombre);
    const std::string obra = a ? std::string(a->obra) : "NOTA " + std::string(nombre);
    return mensajeConRazon(cp("¡ ") + obra + " SIN APLICAR: VEA ", aparte, cp(" Y LA GUIA ! Pulse una tecla"));
}

namespace {

// The lines of `bytes`, each without its end; false unless every line
// ends with one.
bool lineasEnteras(std::string_view bytes, std::vector<std::string_view>& lineas) {
    lineas.clear();
    if (bytes.empty() || bytes.back() != '\n') return false;
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t f = bytes.find('\n', i);
        lineas.push_back(bytes.substr(i, f - i));
        i = f + 1;
    }
    return true;
}

bool soloCifras(std::string_view t, std::size_t max) {
    if (t.empty() || t.size() > max) return false;
    for (char c : t)
        if (c < '0' || c > '9') return false;
    return true;
}

}  // namespace

bool esNotaAnterior(std::string_view bytes) {
    // The numbering's own note, with its own check.
    if (bytes.starts_with("QDX NUMERACION 1\n")) return true;
    std::vector<std::string_view> lineas;
    if (!lineasEnteras(bytes, lineas)) return false;
    // A deletion: the family's number alone.
    if (lineas.size() == 1 && soloCifras(lineas[0], 3)) return true;
    // A file swap: its phase (and the family counter), then one line of
    // three names a file: built aside, live, kept.
    std::vector<std::string_view> w;
    const std::string_view cabeza = lineas[0];
    const std::string_view fase = cabeza.substr(0, cabeza.find(' '));
    if (fase != "PREPARA" && fase != "COLOCA") return false;
    if (fase.size() < cabeza.size() && !soloCifras(cabeza.substr(fase.size() + 1), 10)) return false;
    for (std::size_t i = 1; i < lineas.size(); ++i)
        if (!palabras(lineas[i], 3, w) || !esNombreDeCarpeta(w[0]) || !esNombreDeCarpeta(w[1]) ||
            !esNombreDeCarpeta(w[2]))
            return false;
    return true;
}

// ---- Waiting for a station at work ---------------------------------------------

namespace {

// The kinds of work of the program's notes, in its words, and whether the
// work puts files in place of others (the start waits for it).
struct Obra {
    std::string_view tipo;
    std::string_view palabras;
    bool poneFicheros;
};
constexpr Obra kObras[] = {
    {"ARRASTRE", "RECUPERACION DE CABECERAS", true},
    {"IMPORTACION", "IMPORTACION DE ", true},  // and the table, by the note's name
    {"ACTUALIZACION", "ACTUALIZACION DE FICHEROS", true},
    {"TEXTOS", "ACTUALIZACION DE TEXTOS", true},
    {"BORRADO", "ELIMINACION DE FAMILIA", false},
    {"NUMERACION", "NUMERACION DE FACTURAS", false},
};

const Obra* obra(std::string_view tipo) {
    for (const Obra& o : kObras)
        if (o.tipo == tipo) return &o;
    return nullptr;
}

EsperaDeNotas* gEspera = nullptr;

// The kind of the note at `ruta` while its writer holds it; none when it
// is not there, not held, or not a note this version reads.
std::optional<std::string> tipoEnCurso(const fs::path& ruta) {
    const int fd = ::open(ruta.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    // A read lock of the writer's byte is refused while the writer lives.
    const bool libre = lockRange(fd, F_RDLCK, kByteDeNota, 1, false);
    const int e = errno;
    std::string bytes;
    const bool leida = !libre && (e == EAGAIN || e == EACCES) && readWholeFile(ruta, bytes);
    ::close(fd);
    if (!leida) return std::nullopt;
    std::vector<std::string_view> lineas;
    for (std::size_t i = 0; i < bytes.size() && lineas.size() < 2;) {
        const std::size_t f = bytes.find('\n', i);
        if (f == bytes.npos) break;
        lineas.push_back(std::string_view(bytes).substr(i, f - i));
        i = f + 1;
    }
    std::vector<std::string_view> w;
    if (lineas.size() < 2 || lineas[0] != kMagia || !palabras(lineas[1], 2, w) || w[0] != "TIPO" ||
        !esEtiqueta(w[1]))
        return std::nullopt;
    return std::string(w[1]);
}

}  // namespace

std::string obraDeNota(std::string_view nombre, std::string_view tipo) {
    const Obra* o = obra(tipo);
    if (!o) return "NOTA " + std::string(nombre);
    std::string t(o->palabras);
    if (tipo == "IMPORTACION") t += nombre.substr(0, nombre.find('.'));
    return t;
}

std::string mensajeObraEnCurso(std::string_view obra) {
    return mensajeConRazon(cp("¡ "), obra, cp(" EN OTRO PUESTO: VUELVA LUEGO ! Pulse una tecla"));
}

std::string mensajeEsperaObra(std::string_view obra) {
    return mensajeConRazon("ESPERANDO A OTRO PUESTO: ", obra, " (TECLA: NO ESPERAR)");
}

EsperaDeNotas::EsperaDeNotas(TurnoDeEspera turno) : turno_(std::move(turno)), anterior_(gEspera) { gEspera = this; }

EsperaDeNotas::~EsperaDeNotas() { gEspera = anterior_; }

const TurnoDeEspera* EsperaDeNotas::actual() { return gEspera ? &gEspera->turno_ : nullptr; }

std::optional<Reanudado> esperaObrasEnCurso(const DosPaths& rutas) {
    const TurnoDeEspera* turno = EsperaDeNotas::actual();
    if (!turno) return std::nullopt;
    std::vector<std::string> notas;
    std::error_code ec;
    for (fs::directory_iterator it(rutas.workDir, ec), fin; !ec && it != fin; it.increment(ec)) {
        const std::string nombre = it->path().filename().string();
        if (nombre.size() > 4 && nombre.ends_with(".PEN")) notas.push_back(nombre);
    }
    std::sort(notas.begin(), notas.end());
    for (const std::string& nombre : notas) {
        for (;;) {
            const std::optional<std::string> tipo = tipoEnCurso(rutas.workDir / nombre);
            const Obra* o = tipo ? obra(*tipo) : nullptr;
            if (!o || !o->poneFicheros) break;
            if (!(*turno)(nombre, *tipo))
                return Reanudado{Reanudacion::EnCurso, nombre, mensajeObraEnCurso(obraDeNota(nombre, *tipo))};
        }
    }
    return std::nullopt;
}

std::string razonError(int err) { return systemError(err); }

std::string razonTabla(const DbfError& e) {
    switch (e.code()) {
        case DbfErrc::Missing: return cp("no existe");
        case DbfErrc::InUse: return cp("en uso");
        case DbfErrc::Damaged:
        case DbfErrc::Changed: return cp("tabla dañada");
        case DbfErrc::BadValue: return cp("un valor no cabe");
        case DbfErrc::ReadOnly: return cp("disco de sólo lectura");
        default: {
            // A failed read or write ends with the system's reason ("Error
            // al escribir LISTA14.NUE: disco lleno"); the file is named
            // apart.
            const std::string t = systemText(e.what());
            const std::size_t dos = t.rfind(": ");
            return dos == std::string::npos ? t : t.substr(dos + 2);
        }
    }
}

}  // namespace qdx
