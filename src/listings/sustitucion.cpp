#include "listings/sustitucion.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "kit/areas.h"
#include "kit/correlativo.h"
#include "platform/cp850.h"
#include "platform/dbf.h"
#include "platform/diario.h"
#include "platform/fileio.h"
#include "platform/text.h"

namespace qdx {

namespace fs = std::filesystem;

namespace {

// The phases of a change, as its note says them.
enum Fase : std::uint32_t { kPrepara = 0, kColoca = 1, kDeshace = 2 };

// A file of the change's: a regular file (a folder or anything else under
// one of its names is not the change's, and is never renamed or removed).
bool existe(const fs::path& p) {
    struct stat st {};
    return ::lstat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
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

// One change in the folder: its files, and for each whether a live file
// was there before it.
struct Cambio {
    fs::path carpeta;
    std::vector<Reemplazo> reemplazos;
    std::vector<bool> nuevos;
    std::string fallido;  // the file of the step that failed

    fs::path aparte(const Reemplazo& r) const { return carpeta / r.aparte; }
    fs::path vivo(const Reemplazo& r) const { return carpeta / r.vivo; }
    fs::path copia(const Reemplazo& r) const { return carpeta / r.copia; }

    bool falla(const std::string& fichero) {
        fallido = fichero;
        return false;
    }

    // Each new file in place of its live one, the live one kept as its
    // backup, and the folder forced.  Done again from any point it was cut
    // at: an aside file that is gone is in place already.
    bool adelante() {
        for (const Reemplazo& r : reemplazos) {
            const fs::path a = aparte(r), v = vivo(r);
            if (!existe(a)) continue;
            if (existe(v) && !renombra(v, copia(r))) return falla(r.vivo);
            if (!renombra(a, v)) return falla(r.aparte);
        }
        return syncFolderOf((carpeta / ".").c_str()) || falla(".");
    }
    // Every live file back as it was: a backup over the new file, a new
    // file removed only where the note says there was no live one, the
    // aside files not placed removed; then the folder forced.  Done again
    // from any point it was cut at.  False at the first step that fails.
    bool atras() {
        for (std::size_t i = 0; i < reemplazos.size(); ++i) {
            const Reemplazo& r = reemplazos[i];
            const fs::path a = aparte(r), v = vivo(r), c = copia(r);
            if (existe(a)) {
                if (!existe(v) && existe(c) && !renombra(c, v)) return falla(r.copia);
                if (!borra(a)) return falla(r.aparte);
            } else if (existe(c)) {
                if (!renombra(c, v)) return falla(r.copia);
            } else if (nuevos[i]) {
                if (!borra(v)) return falla(r.vivo);
            }
        }
        return syncFolderOf((carpeta / ".").c_str()) || falla(".");
    }
    bool quitaAparte() {
        for (const Reemplazo& r : reemplazos)
            if (!borra(aparte(r))) return falla(r.aparte);
        return true;
    }
    bool quitaCopias() {
        for (const Reemplazo& r : reemplazos)
            if (!borra(copia(r))) return falla(r.copia);
        return true;
    }

    void anota(Nota& n) const {
        n.ficheros.clear();
        std::string marcas;
        for (std::size_t i = 0; i < reemplazos.size(); ++i) {
            n.ficheros.push_back(reemplazos[i].aparte);
            n.ficheros.push_back(reemplazos[i].vivo);
            n.ficheros.push_back(reemplazos[i].copia);
            marcas += nuevos[i] ? '1' : '0';
        }
        n.datos["NUEVOS"] = marcas;
    }
    // The change a note holds; false when it holds none.
    bool lee(const Nota& n) {
        const auto it = n.datos.find("NUEVOS");
        if (n.ficheros.empty() || n.ficheros.size() % 3 != 0 || it == n.datos.end() ||
            it->second.size() != n.ficheros.size() / 3 || n.fase > kDeshace)
            return false;
        for (std::size_t i = 0; i < n.ficheros.size(); i += 3) {
            reemplazos.push_back({n.ficheros[i], n.ficheros[i + 1], n.ficheros[i + 2]});
            const char m = it->second[i / 3];
            if (m != '0' && m != '1') return false;
            nuevos.push_back(m == '1');
        }
        return true;
    }
};

// Forces the data of these files to disk together; false when one cannot
// be opened or forced (`fallido` says which).
bool fuerzaFicheros(Cambio& c) {
    std::vector<int> fds;
    bool bien = true;
    for (const Reemplazo& r : c.reemplazos) {
        const int fd = ::open(c.aparte(r).c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            bien = c.falla(r.aparte);
            break;
        }
        fds.push_back(fd);
    }
    if (bien) {
        const std::size_t n = syncDataTogether(fds.data(), fds.size());
        if (n < fds.size()) bien = c.falla(c.reemplazos[n].aparte);
    }
    const int e = errno;
    for (int fd : fds) ::close(fd);
    errno = e;
    return bien;
}

// A file of the table `tabla`: its name, a point and an extension.
bool de(const std::string& fichero, std::string_view tabla) {
    const std::string f = asciiUpper(fichero);
    return f.size() > tabla.size() + 1 && f.starts_with(tabla) && f[tabla.size()] == '.' &&
           f.find('.', tabla.size() + 1) == std::string::npos;
}

Reanudado sinTerminar(const std::string& nota, int err) {
    return {Reanudacion::SinTerminar, nota, razonError(err)};
}

}  // namespace

Sustitucion::Sustitucion(fs::path carpeta, std::string nota, std::string_view tipo)
    : carpeta_(carpeta), tipo_(tipo), nota_(std::move(carpeta), std::move(nota)) {}

Sustitucion::~Sustitucion() {
    if (preparada_) abandona();
}

bool Sustitucion::prepara(std::vector<Reemplazo> reemplazos) {
    reemplazos_ = std::move(reemplazos);
    Cambio c{carpeta_, reemplazos_, {}, {}};
    for (const Reemplazo& r : reemplazos_) c.nuevos.push_back(!existe(c.vivo(r)));
    escrita_ = Nota{};
    escrita_.tipo = tipo_;
    escrita_.fase = kPrepara;
    c.anota(escrita_);
    if (!nota_.escribe(escrita_)) {
        error_ = errno;
        fichero_ = nota_.nombre();
        return false;
    }
    preparada_ = true;
    // What an earlier change left under these names is nobody's now.  A
    // name that cannot be cleared makes its rename fail later, and the
    // change is undone then.
    c.quitaAparte();
    c.quitaCopias();
    return true;
}

namespace {

// This station's log of changes emptied (its tables and indexes forced)
// before live files are replaced: a record it held of a table about to be
// replaced would otherwise be replayed, after a power cut, into the new
// table under the same name.  False (errno set) when it cannot be.
bool vaciaDiario(const fs::path& carpeta) {
    return vaciaDiarioCarpeta(carpeta.string());
}

}  // namespace

bool Sustitucion::coloca(std::optional<long> correlativo, const PonCorrelativo& pon) {
    if (!preparada_) return false;
    Cambio c{carpeta_, reemplazos_, {}, {}};
    Cambio leido{};
    leido.lee(escrita_);
    c.nuevos = leido.nuevos;
    // The new files whole on disk before the note lets the next start put
    // them in place.
    Nota n = escrita_;
    n.fase = kColoca;
    if (correlativo) n.ponNumero("CORRELATIVO", *correlativo);
    if (!fuerzaFicheros(c) || !vaciaDiario(carpeta_) || !nota_.escribe(n)) {
        error_ = errno;
        fichero_ = c.fallido.empty() ? nota_.nombre() : c.fallido;
        abandona();
        return false;
    }
    escrita_ = n;
    if (!c.adelante()) {
        error_ = errno;
        fichero_ = c.fallido;
        // The undo is noted before it begins: a kill during it leaves the
        // next start to carry it on, never to put back half of the change.
        // A note that cannot say so is left saying COLOCA: the next start
        // finishes the change instead.
        n.fase = kDeshace;
        if (nota_.escribe(n)) {
            escrita_ = n;
            if (c.atras()) nota_.quita();
        }
        pendiente_ = nota_.tenida();
        nota_.suelta();
        preparada_ = false;
        return false;
    }
    preparada_ = false;
    // A counter that cannot be written keeps the note: the next start
    // writes it.
    if (correlativo && pon && !pon(*correlativo)) {
        pendiente_ = true;
        nota_.suelta();
        return true;
    }
    c.quitaCopias();
    nota_.quita();
    return true;
}

void Sustitucion::abandona() {
    if (!preparada_) return;
    preparada_ = false;
    Cambio c{carpeta_, reemplazos_, {}, {}};
    // The note goes only when everything built aside went: else the next
    // start removes it.
    if (c.quitaAparte()) nota_.quita();
    pendiente_ = nota_.tenida();
    nota_.suelta();
}

Reanudado retomaSustitucion(const fs::path& carpeta, const std::string& nombre, std::string_view tipo,
                            const std::function<bool(const std::string&)>& propio, const PonCorrelativo& pon) {
    NotaEnCurso nota(carpeta, nombre);
    Nota n;
    if (std::optional<Reanudado> r = tomaParaReanudar(nota, tipo, n)) return *r;
    Cambio c{carpeta, {}, {}, {}};
    if (!c.lee(n)) return {Reanudacion::Danada, nombre, {}};
    // A note naming files that are not its work's is not acted on.
    for (const std::string& f : n.ficheros)
        if (!propio(f)) return {Reanudacion::Danada, nombre, {}};
    if (n.fase == kPrepara) {
        // Cut before any live file was touched: what was built goes.
        if (!c.quitaAparte() || !nota.quita()) return sinTerminar(nombre, errno);
        return {Reanudacion::Deshecha, nombre, {}};
    }
    if (n.fase == kColoca) {
        if (c.adelante()) {
            const std::optional<long> correlativo = n.numero("CORRELATIVO");
            if (correlativo && pon && !pon(*correlativo))
                return {Reanudacion::SinTerminar, nombre, cp("RENTEXTO.DBF en uso")};
            if (!c.quitaCopias() || !nota.quita()) return sinTerminar(nombre, errno);
            return {Reanudacion::Terminada, nombre, {}};
        }
        n.fase = kDeshace;
        if (!nota.escribe(n)) return sinTerminar(nombre, errno);
    }
    if (!c.atras() || !nota.quita()) return sinTerminar(nombre, errno);
    return {Reanudacion::Deshecha, nombre, {}};
}

Reanudado retomaArrastre(const DosPaths& rutas) {
    Reanudado r = retomaSustitucion(
        rutas.workDir, std::string(kNotaArrastre), kTipoArrastre,
        [](const std::string& f) {
            // The two tables and their index files.
            for (int area : {kAreaLista, kAreaRenta14}) {
                if (de(f, area == kAreaLista ? "LISTA14" : "RENTA14")) return true;
                for (const IndexSpec& ix : indicesArea(area))
                    if (de(f, std::string_view(ix.file).substr(0, ix.file.find('.')))) return true;
            }
            return false;
        },
        [&rutas](long n) {
            WorkAreas db;
            db.useDosPaths(&rutas);
            return escribeCorrelativo(db, n);
        });
    if (r.que == Reanudacion::Terminada)
        r.mensaje = cp("¡ RECUPERACION DE CABECERAS INTERRUMPIDA: TERMINADA ! Pulse una tecla");
    if (r.que == Reanudacion::Deshecha)
        r.mensaje = cp("¡ RECUPERACION DE CABECERAS INTERRUMPIDA: NADA CAMBIADO ! Pulse una tecla");
    return r;
}

std::string notaImportacion(std::string_view tabla) { return std::string(tabla) + ".PEN"; }

std::vector<Reanudado> retomaImportaciones(const DosPaths& rutas) {
    std::vector<Reanudado> v;
    for (std::string_view t : kTablasEnlace) {
        Reanudado r = retomaSustitucion(
            rutas.workDir, notaImportacion(t), kTipoImportacion, [t](const std::string& f) { return de(f, t); }, {});
        if (r.que == Reanudacion::Terminada || r.que == Reanudacion::Deshecha)
            r.mensaje = cp("¡ IMPORTACION DE ") + std::string(t) + " INTERRUMPIDA: " +
                        (r.que == Reanudacion::Terminada ? "TERMINADA" : "NADA CAMBIADO") + " ! Pulse una tecla";
        if (r.que != Reanudacion::Nada) v.push_back(std::move(r));
    }
    return v;
}

}  // namespace qdx
