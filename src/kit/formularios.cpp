#include "kit/formularios.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/fileio.h"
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

bool guardaFormulario(const DosPaths& rutas, std::string_view dosPath, std::string_view bytes,
                      std::string& error) {
    const auto destino = rutas.resolve(dosPath);
    if (!destino) {
        error = "ruta no valida";
        return false;
    }
    const std::string host = destino->string();
    std::string tmp;
    const int fd = createBeside(host, tmp);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    // A form file is written again from the return whenever it is lost, so
    // it is not forced to disk: a batch of a thousand files stays fast.
    // Renamed while still open: the open file holds the lock that keeps a
    // start-up's cleaning away from it.
    bool ok = pwriteFull(fd, bytes.data(), bytes.size(), 0);
    int err = ok ? 0 : errno;
    if (ok && std::rename(tmp.c_str(), host.c_str()) != 0) {
        ok = false;
        err = errno;
    }
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        std::remove(tmp.c_str());
        error = std::strerror(err);
    }
    return ok;
}

ListaFicheros::ListaFicheros(WorkAreas& db, const std::string& tabla, int area) : db_(db), area_(area) {
    db_.use(area_, tabla, tabla, OpenMode::Exclusive);
}

ListaFicheros::~ListaFicheros() { cierra(); }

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
    if (!a.appendBlank()) throw DbfError(DbfErrc::Io, a.table().path(), "No se puede ampliar " + a.nombreArea());
    a.replace("TEXTO", texto);
    a.unlock();
}

void ListaFicheros::exporta(const std::string& fichero) { area().exportSdf(fichero, FolderSync::Later); }

void ListaFicheros::cierra() {
    WorkArea& a = db_.area(area_);
    if (!a.used()) return;
    a.volcado();
    a.close();
}

}  // namespace qdx
