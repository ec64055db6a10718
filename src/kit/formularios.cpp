#include "kit/formularios.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "kit/areas.h"
#include "platform/cp850.h"
#include "platform/dbf.h"
#include "platform/fileio.h"
#include "platform/systemtext.h"
#include "platform/text.h"

namespace qdx {

std::string nombreFormulario(std::string_view modelo, int familia, int digito, std::string_view extension) {
    return std::string(modelo) + strZero(familia, 3) + "_" + strZero(digito, 1) + "." + std::string(extension);
}

bool esNombreFormulario(std::string_view n, std::string_view modelo, std::string_view extension) {
    auto digito = [](char c) { return c >= '0' && c <= '9'; };
    return n.size() == 12 && modelo.size() == 3 && extension.size() == 3 && n.substr(0, 3) == modelo &&
           digito(n[3]) && digito(n[4]) && digito(n[5]) && n[6] == '_' && digito(n[7]) && n[8] == '.' &&
           n.substr(9, 3) == extension;
}

FormulariosPendientes::~FormulariosPendientes() {
    descarta(0);
    for (const Repuesto& r : repuestos_) {
        std::remove(r.tmp.c_str());
        ::close(r.fd);
    }
}

namespace {

// The folder part of a file's path.
std::string carpetaDe(const std::string& ruta) {
    const std::size_t barra = ruta.find_last_of('/');
    return barra == ruta.npos ? std::string() : ruta.substr(0, barra);
}

}  // namespace

bool FormulariosPendientes::colocaEn(ListaFicheros& lista, int& listados, std::string& mensaje) {
    if (cola_.empty()) return true;
    std::string fallido, motivo;
    if (coloca(
            [&](const std::string& linea) {
                lista.anade(linea);
                ++listados;
            },
            fallido, motivo))
        return true;
    mensaje = cp("¡ NO SE PUEDE CREAR ") + fallido + " ! Pulse una tecla";
    return false;
}

void FormulariosPendientes::descarta(std::size_t desde) {
    // No file is closed while its forcing may still be under way.
    forzado_.forget();
    for (std::size_t i = desde; i < cola_.size(); ++i) {
        std::remove(cola_[i].tmp.c_str());
        ::close(cola_[i].fd);
    }
    cola_.resize(std::min(desde, cola_.size()));
}

std::optional<std::string> FormulariosPendientes::destinoDe(const DosPaths& rutas, std::string_view dosPath) {
    namespace fs = std::filesystem;
    auto entero = [&]() -> std::optional<std::string> {
        const auto p = rutas.resolve(dosPath);
        return p ? std::optional<std::string>(p->string()) : std::nullopt;
    };
    const std::size_t barra = dosPath.find_last_of("\\/");
    const std::string_view carpeta = barra == dosPath.npos ? std::string_view() : dosPath.substr(0, barra + 1);
    const std::string_view nombre = barra == dosPath.npos ? dosPath : dosPath.substr(barra + 1);
    // Anything but a plain name in a folder goes the whole way.
    if (nombre.empty() || nombre == "." || nombre == ".." || nombre.find_first_of(std::string_view(":\0", 2)) != nombre.npos)
        return entero();
    if (!carpeta_ || carpeta_->dos != carpeta || carpeta_->trabajo != rutas.workDir || carpeta_->raiz != rutas.driveRoot) {
        carpeta_.reset();
        // The folder as resolve() finds it, the working directory for a
        // bare name: what the whole path's components up to the name give.
        const auto real = rutas.resolve(carpeta.empty() ? std::string_view(".") : carpeta);
        if (!real) return std::nullopt;
        std::error_code ec;
        if (!fs::is_directory(*real, ec)) return entero();
        carpeta_ = Carpeta{std::string(carpeta), rutas.workDir, rutas.driveRoot, *real, false, {}};
    }
    Carpeta& c = *carpeta_;
    // As resolve() does: the name as written when it is there, else the
    // first of the names that differ from it only in letter case, else the
    // name in capitals.  A link may lead off the drive: resolve() judges
    // where it leads.
    struct stat st {};
    const std::string exacto = (c.real / std::string(nombre)).string();
    if (::lstat(exacto.c_str(), &st) == 0) {
        if (S_ISLNK(st.st_mode)) return entero();
        return exacto;
    }
    if (!c.leida) {
        std::error_code ec;
        for (fs::directory_iterator it(c.real, ec), end; !ec && it != end; it.increment(ec)) {
            const std::string n = it->path().filename().string();
            std::error_code tec;
            const fs::file_type tipo = it->symlink_status(tec).type();
            const bool enlace = tec || tipo == fs::file_type::symlink;
            auto [donde, nuevo] = c.nombres.try_emplace(asciiUpper(n), n, enlace);
            if (!nuevo && n < donde->second.first) donde->second = {n, enlace};
        }
        c.leida = true;
    }
    const std::string mayusculas = asciiUpper(nombre);
    const auto otro = c.nombres.find(mayusculas);
    if (otro == c.nombres.end()) return (c.real / mayusculas).string();
    const std::string ruta = (c.real / otro->second.first).string();
    // Gone since the names were read, or a link: the whole way.
    if (otro->second.second || ::lstat(ruta.c_str(), &st) != 0 || S_ISLNK(st.st_mode)) return entero();
    return ruta;
}

bool FormulariosPendientes::anade(const DosPaths& rutas, std::string_view dosPath, std::string_view bytes,
                                  std::string linea, std::string& error) {
    const auto destino = destinoDe(rutas, dosPath);
    if (!destino) {
        error = "ruta no valida";
        return false;
    }
    Fichero f{-1, {}, *destino, std::string(dosPath), std::move(linea)};
    // A former file kept in the same folder is written anew; else a new
    // file is made.
    const auto repuesto = std::find_if(repuestos_.begin(), repuestos_.end(),
                                       [&](const Repuesto& r) { return r.carpeta == carpetaDe(f.destino); });
    const bool reusado = repuesto != repuestos_.end();
    if (reusado) {
        f.fd = repuesto->fd;
        f.tmp = std::move(repuesto->tmp);
        repuestos_.erase(repuesto);
    } else {
        f.fd = createBeside(f.destino, f.tmp);
    }
    if (f.fd < 0) {
        error = systemError(errno);
        return false;
    }
    // A former file is written over and cut to the new length.
    if (!pwriteFull(f.fd, bytes.data(), bytes.size(), 0) || (reusado && !cutFile(f.fd, off_t(bytes.size())))) {
        error = systemError(errno);
        std::remove(f.tmp.c_str());
        ::close(f.fd);
        return false;
    }
    // Its forcing starts now; coloca() then only waits for what is not yet
    // done.
    forzado_.start(f.fd);
    cola_.push_back(std::move(f));
    return true;
}

bool FormulariosPendientes::coloca(const std::function<void(const std::string&)>& colocado, std::string& fallido,
                                   std::string& error) {
    // The data of every file forced first, then the names: a name never
    // stands for a file whose data may still be missing after a power loss.
    // A single file puts its folder on disk at once; a group notes each
    // folder and forces it once at the end.
    const std::size_t forzados = forzado_.wait();
    const int noForzado = errno;
    const FolderSync carpeta = cola_.size() == 1 ? FolderSync::Now : FolderSync::Later;
    // The former files the names were swapped with, under the temporary
    // names: reused for the next files only once the folder is forced, and
    // only after a full group, which more files follow; else removed, as a
    // rename over them would have.
    const bool siguen = lleno();
    std::vector<Repuesto> cambiados;
    auto quita = [&cambiados] {
        for (const Repuesto& r : cambiados) ::unlink(r.tmp.c_str());
    };
    for (std::size_t i = 0; i < cola_.size(); ++i) {
        Fichero& f = cola_[i];
        bool cambiado = false;
        if (i == forzados || !swapSynced(f.tmp.c_str(), f.destino.c_str(), carpeta, cambiado)) {
            error = systemError(i == forzados ? noForzado : errno);
            fallido = f.dosPath;
            descarta(i);
            cola_.clear();
            quita();
            return false;
        }
        ::close(f.fd);
        if (cambiado) cambiados.push_back({-1, std::move(f.tmp), carpetaDe(f.destino)});
        f.fd = -1;
        f.tmp.clear();
        try {
            if (colocado) colocado(f.linea);
        } catch (...) {
            quita();
            throw;
        }
    }
    const std::string ultimo = cola_.empty() ? std::string() : cola_.back().dosPath;
    cola_.clear();
    if (carpeta == FolderSync::Later && !syncPendingFolders()) {
        error = systemError(errno);
        fallido = ultimo;
        quita();
        return false;
    }
    for (Repuesto& r : cambiados) {
        r.fd = siguen ? reuseTemp(r.tmp) : -1;
        if (r.fd < 0)
            ::unlink(r.tmp.c_str());
        else
            repuestos_.push_back(std::move(r));
    }
    return true;
}

ListaFicheros::ListaFicheros(WorkAreas& db, const std::string& tabla, int area) : db_(db), area_(area) {
    db_.use(area_, tabla, tabla, OpenMode::Exclusive);
}

ListaFicheros::~ListaFicheros() {
    // A destructor must not throw (it may run while an error unwinds):
    // should the forcing fail here, the list is closed all the same, its
    // indexes keep this station's update mark, as a station that died
    // would leave them, and the next open rebuilds them.
    try {
        cierra();
    } catch (const std::exception&) {
    }
}

bool ListaFicheros::abierta() const { return db_.area(area_).used(); }

int ListaFicheros::borraFicheros(const DosPaths& rutas, int desde, std::string_view carpeta,
                                 std::string_view modelo, std::string_view extension) {
    WorkArea& a = area();
    int borrados = 0;
    for (a.goTop(); !a.eof(); a.skip()) {
        const std::string nombre = substr1(a.getC("TEXTO"), desde, 12);
        if (!esNombreFormulario(nombre, modelo, extension)) continue;
        const std::string ruta = std::string(carpeta) + nombre;
        if (dosFileExists(rutas, ruta) && dosErase(rutas, ruta)) ++borrados;
    }
    return borrados;
}

void ListaFicheros::vacia() { area().zap(); }

void ListaFicheros::anade(std::string_view texto) {
    WorkArea& a = area();
    if (!a.appendFilled({{"TEXTO", texto}}))
        throw DbfError(DbfErrc::Io, a.table().path(), "No se puede ampliar " + a.nombreArea());
    a.unlock();
}

void ListaFicheros::exporta(const std::string& fichero) { area().exportSdf(fichero, FolderSync::Later); }

void ListaFicheros::cierra() {
    WorkArea& a = db_.area(area_);
    if (!a.used()) return;
    try {
        a.volcado();
    } catch (...) {
        a.close();
        throw;
    }
    a.close();
}

bool CorridaFormularios::colocaPendientes(std::string& error) {
    if (pendientes.pendientes() == 0 || !lista) return true;
    if (pendientes.colocaEn(*lista, escritos, error)) return true;
    detenida = true;
    return false;
}

std::string mensajeLotePendiente(std::string_view) {
    // What clears it: the launcher runs a batch it finds before it starts
    // the program.
    return cp("¡ PASO PDF PENDIENTE: SALGA Y ENTRE CON EL LANZADOR ! Pulse una tecla");
}

bool CorridaFormularios::escribe(WorkAreas& db, const DosPaths& rutas, const TipoCorrida& tipo,
                                 std::string_view disco, std::string linea, const ContenidoFormulario& contenido,
                                 std::string& error) {
    error.clear();
    if (detenida) return false;
    auto detiene = [&](std::string mensaje) {
        error = std::move(mensaje);
        detenida = true;
        return false;
    };
    if (!lista) {
        try {
            lista = std::make_unique<ListaFicheros>(db, tipo.tabla, kAreaListas);
        } catch (const DbfError& e) {
            return detiene(cp("¡ NO SE PUEDE ABRIR ") + tipo.tabla + (e.code() == DbfErrc::InUse ? " (EN USO)" : "") +
                           cp(" ! Pulse una tecla"));
        }
        if (MCANTIDEC == 0) {
            // Tested while the list is held exclusive: no other station's
            // bridge run can export its batch between the test and the
            // writing.
            if (tipo.puente() && dosFileExists(rutas, tipo.lote)) {
                lista.reset();
                return detiene(mensajeLotePendiente(tipo.lote));
            }
            if (tipo.puente() || M_COPIA == "+") {
                lista->borraFicheros(rutas, tipo.posicion, tipo.carpeta, tipo.modelo, tipo.extension);
                lista->vacia();
            }
            // The copy reads the emptied table through the same file cache
            // the writes went to, so it is not forced to disk first: the
            // list is forced once, when the run closes it.
            if (!tipo.copia.empty() && !dosCopy(rutas, tipo.tabla + ".DBF", tipo.copia))
                return detiene(cp("¡ NO SE PUEDE CREAR ") + tipo.copia + " ! Pulse una tecla");
        }
    }

    std::string bytes, rechazo;
    if (!contenido(bytes, rechazo)) {
        // The files queued before it are put in place now, so that what was
        // written is listed whatever the caller does next; a file that
        // cannot be is what the user is told of then.
        if (colocaPendientes(error)) error = std::move(rechazo);
        return false;
    }
    std::string motivo;
    if (!pendientes.anade(rutas, disco, bytes, std::move(linea), motivo)) {
        // No file can be made where this one goes: the run stops.
        if (colocaPendientes(error)) error = cp("¡ NO SE PUEDE CREAR ") + std::string(disco) + " ! Pulse una tecla";
        detenida = true;
        return false;
    }
    const bool ultima = MCANTIDEC >= MCANTIDAD - 1;
    if ((ultima || pendientes.lleno()) && !colocaPendientes(error)) return false;
    if (ultima) return termina(tipo, error);
    return true;
}

bool CorridaFormularios::termina(const TipoCorrida& tipo, std::string& error) {
    if (!lista || terminada) return true;
    terminada = true;
    const bool ok = colocaPendientes(error);
    if (tipo.puente() && escritos > 0) lista->exporta(tipo.lote);
    return ok;
}

}  // namespace qdx

