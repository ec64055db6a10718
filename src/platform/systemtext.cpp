/*
 * Gives error numbers, error codes and exceptions as Spanish messages in the program's code page.
 * Known error numbers are looked up in a fixed table whose UTF-8 texts go through cp(); other
 * texts are converted only when they are valid UTF-8. exceptionMessage sorts an exception into
 * these cases, adding the file name a filesystem error carries.
 */
#include "platform/systemtext.h"

#include <cerrno>
#include <filesystem>
#include <new>

#include "platform/cp850.h"

namespace qdx {

namespace {

// The errors an office meets (files, folders, disks, network shares,
// printers and the commands the program runs), in the words of a Spanish
// system.
struct ErrorText {
    int number;
    const char* text;  // UTF-8 source text
};

// Searched in order by systemError(int); a number missing here gets the numbered fallback text.
constexpr ErrorText kErrors[] = {
    {EPERM, "operación no permitida"},
    {ENOENT, "no existe el fichero o la carpeta"},
    {ESRCH, "no existe el proceso"},
    {EINTR, "llamada interrumpida"},
    {EIO, "error de entrada/salida"},
    {ENXIO, "no existe el dispositivo o la dirección"},
    {E2BIG, "lista de argumentos demasiado larga"},
    {ENOEXEC, "formato de ejecutable erróneo"},
    {EBADF, "descriptor de fichero erróneo"},
    {ECHILD, "no hay ningún proceso hijo"},
    {EAGAIN, "recurso no disponible por ahora"},
    {ENOMEM, "memoria insuficiente"},
    {EACCES, "permiso denegado"},
    {EFAULT, "dirección errónea"},
    {EBUSY, "dispositivo o recurso ocupado"},
    {EEXIST, "el fichero ya existe"},
    {EXDEV, "enlace entre dispositivos distintos"},
    {ENODEV, "no existe el dispositivo"},
    {ENOTDIR, "no es una carpeta"},
    {EISDIR, "es una carpeta"},
    {EINVAL, "argumento no válido"},
    {ENFILE, "demasiados ficheros abiertos en el sistema"},
    {EMFILE, "demasiados ficheros abiertos"},
    {ENOTTY, "no es una terminal"},
    {ETXTBSY, "fichero de texto ocupado"},
    {EFBIG, "fichero demasiado grande"},
    {ENOSPC, "disco lleno"},
    {ESPIPE, "búsqueda no permitida"},
    {EROFS, "disco de sólo lectura"},
    {EMLINK, "demasiados enlaces"},
    {EPIPE, "tubería rota"},
    {ENAMETOOLONG, "nombre de fichero demasiado largo"},
    {ENOLCK, "no quedan bloqueos disponibles"},
    {ENOSYS, "función no implementada"},
    {ENOTEMPTY, "la carpeta no está vacía"},
    {ELOOP, "demasiados niveles de enlaces simbólicos"},
    {EOVERFLOW, "valor demasiado grande para el tipo de datos"},
    {ENOTSUP, "operación no admitida"},
    {ETIMEDOUT, "tiempo de espera agotado"},
    {ECONNREFUSED, "conexión rechazada"},
    {EHOSTUNREACH, "no hay ruta hasta el ordenador"},
    {ENETUNREACH, "la red no es accesible"},
    {ESTALE, "fichero de red ya no válido"},
    {EDQUOT, "cuota de disco excedida"},
    {ECANCELED, "operación cancelada"},
};

// True when the text is well-formed UTF-8 (plain ASCII included).
bool isUtf8(std::string_view t) {
    std::size_t i = 0;
    while (i < t.size()) {
        const auto b = static_cast<unsigned char>(t[i]);
        std::size_t len;
        // Lead bytes 80-C1 and F5-FF cannot start a UTF-8 sequence, so they end the check as not
        // UTF-8.
        if (b < 0x80) len = 1;
        else if (b >= 0xC2 && b <= 0xDF) len = 2;
        else if (b >= 0xE0 && b <= 0xEF) len = 3;
        else if (b >= 0xF0 && b <= 0xF4) len = 4;
        else return false;
        // A sequence cut short by the end of the text also fails.
        if (i + len > t.size()) return false;
        for (std::size_t k = 1; k < len; ++k)
            if ((static_cast<unsigned char>(t[i + k]) & 0xC0) != 0x80) return false;
        i += len;
    }
    return true;
}

}  // namespace

std::string systemError(int err) {
    for (const ErrorText& d : kErrors)
        if (d.number == err) return cp(d.text);
    // Example: an unknown number 9999 gives "error del sistema 9999".
    return "error del sistema " + std::to_string(err);
}

std::string systemError(const std::error_code& ec) {
    // On POSIX these two categories carry errno values, so they share the table; other categories
    // keep their own message.
    if (ec.category() == std::generic_category() || ec.category() == std::system_category())
        return systemError(ec.value());
    return systemText(ec.message());
}

std::string systemText(std::string_view text) {
    // Example: "é" as the bytes C3 A9 is converted; a lone E9 byte is not valid UTF-8 and is
    // returned unchanged.
    return isUtf8(text) ? utf8ToCp850(text) : std::string(text);
}

std::string exceptionMessage(const std::exception& e) {
    // Checked before system_error, from which filesystem_error derives, so the first file path is
    // added to the message.
    if (const auto* f = dynamic_cast<const std::filesystem::filesystem_error*>(&e)) {
        std::string m = systemError(f->code());
        if (!f->path1().empty()) m += ": " + systemText(f->path1().string());
        return m;
    }
    if (const auto* s = dynamic_cast<const std::system_error*>(&e)) return systemError(s->code());
    // Allocation failure gets the same text as ENOMEM.
    if (dynamic_cast<const std::bad_alloc*>(&e)) return systemError(ENOMEM);
    return systemText(e.what());
}

}  // namespace qdx
