#include "office/notafacturas.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <utility>

#include "platform/fileio.h"
#include "platform/text.h"

namespace qdx {

namespace {

constexpr std::string_view kCabeceraNota = "QDX NUMERACION 1";
constexpr std::string_view kCampoCheck = "CRC ";
// The byte of the note its writer holds locked while it works.
constexpr off_t kByteCerrojo = 0;

std::uint32_t crc32Nota(std::string_view bytes) {
    std::uint32_t c = 0xFFFFFFFFu;
    for (unsigned char b : bytes) {
        c ^= b;
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return ~c;
}

std::string hexNota(std::string_view bytes) {
    static const char* kDig = "0123456789ABCDEF";
    std::string out;
    for (unsigned char b : bytes) {
        out += kDig[b >> 4];
        out += kDig[b & 15];
    }
    return out;
}

bool deHexNota(std::string_view h, std::string& out) {
    if (h.size() % 2 != 0) return false;
    auto val = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    out.clear();
    for (std::size_t i = 0; i < h.size(); i += 2) {
        const int a = val(h[i]), b = val(h[i + 1]);
        if (a < 0 || b < 0) return false;
        out += char(a * 16 + b);
    }
    return true;
}

// The words of a line separated by single blanks.
std::vector<std::string_view> palabrasNota(std::string_view linea) {
    std::vector<std::string_view> out;
    while (!linea.empty()) {
        const auto sp = linea.find(' ');
        out.push_back(linea.substr(0, sp));
        if (sp == std::string_view::npos) break;
        linea.remove_prefix(sp + 1);
    }
    return out;
}

// A whole number of only digits (and a leading minus), within long.
bool enteroNota(std::string_view t, long& v) {
    if (t.empty() || t.size() > 12) return false;
    std::size_t i = t[0] == '-' ? 1 : 0;
    if (i == t.size()) return false;
    long r = 0;
    for (; i < t.size(); ++i) {
        if (t[i] < '0' || t[i] > '9') return false;
        r = r * 10 + (t[i] - '0');
    }
    v = t[0] == '-' ? -r : r;
    return true;
}

}  // namespace

std::string huellaLineaFactura(const WorkArea& r) {
    const std::string texto = padRight(r.getC("TEXTO"), 70);
    return r.getN("RENTANUM").str(3) + r.getN("DECLANUM").str(1) + padRight(r.getC("CLAVE"), 2) +
           texto.substr(12, 48) + r.getN("VALOR").str(12, 2);
}

std::string codificaPlan(const PlanNumeracion& p) {
    std::string t(kCabeceraNota);
    t += "\nPRIMERO " + std::to_string(p.primero.toLong()) + "\nFECHA " + std::to_string(p.fecha.julian()) + "\n";
    for (const FacturaPlan& f : p.facturas) {
        t += "FACTURA " + std::to_string(f.familia) + " " + std::to_string(f.digito) + " " +
             std::to_string(f.lineas.size()) + "\n";
        for (const LineaPlan& l : f.lineas) t += "LINEA " + std::to_string(l.registro) + " " + hexNota(l.huella) + "\n";
    }
    char check[16];
    std::snprintf(check, sizeof check, "%08X", crc32Nota(t));
    return t + std::string(kCampoCheck) + check + "\n";
}

bool descodificaPlan(std::string_view bytes, PlanNumeracion& p, std::string& motivo) {
    p = {};
    auto falla = [&](std::string m) {
        motivo = std::move(m);
        return false;
    };
    // The check: the last line, over every byte before it.
    if (bytes.size() < kCampoCheck.size() + 9 || bytes.back() != '\n') return falla("cut short");
    const auto fin = bytes.rfind('\n', bytes.size() - 2);
    if (fin == std::string_view::npos) return falla("no check");
    const std::string_view cuerpo = bytes.substr(0, fin + 1);
    const std::string_view linea = bytes.substr(fin + 1, bytes.size() - fin - 2);
    char esperado[16];
    std::snprintf(esperado, sizeof esperado, "%08X", crc32Nota(cuerpo));
    if (linea != std::string(kCampoCheck) + esperado) return falla("check does not match");

    std::vector<std::string_view> lineas;
    for (std::string_view c = cuerpo; !c.empty();) {
        const auto nl = c.find('\n');
        lineas.push_back(c.substr(0, nl));
        c.remove_prefix(nl + 1);
    }
    if (lineas.size() < 3 || lineas[0] != kCabeceraNota) return falla("not a numbering note");
    long v = 0;
    auto w = palabrasNota(lineas[1]);
    if (w.size() != 2 || w[0] != "PRIMERO" || !enteroNota(w[1], v)) return falla("first number");
    p.primero = Num(v);
    w = palabrasNota(lineas[2]);
    if (w.size() != 2 || w[0] != "FECHA" || !enteroNota(w[1], v)) return falla("date");
    p.fecha = Date::fromJulian(v);
    for (std::size_t i = 3; i < lineas.size();) {
        w = palabrasNota(lineas[i++]);
        long familia = 0, digito = 0, n = 0;
        if (w.size() != 4 || w[0] != "FACTURA" || !enteroNota(w[1], familia) || !enteroNota(w[2], digito) ||
            !enteroNota(w[3], n) || n < 1 || std::size_t(n) > lineas.size() - i)
            return falla("invoice");
        FacturaPlan f{int(familia), int(digito), {}};
        for (long k = 0; k < n; ++k) {
            w = palabrasNota(lineas[i++]);
            LineaPlan l;
            long registro = 0;
            if (w.size() != 3 || w[0] != "LINEA" || !enteroNota(w[1], registro) || registro < 1 ||
                !deHexNota(w[2], l.huella))
                return falla("line");
            l.registro = std::uint32_t(registro);
            f.lineas.push_back(std::move(l));
        }
        p.facturas.push_back(std::move(f));
    }
    if (p.facturas.empty()) return falla("no invoice");
    return true;
}

namespace {

// The note read through an open descriptor.
LecturaPlan leeDe(int fd) {
    LecturaPlan r;
    std::string bytes;
    const off_t tam = ::lseek(fd, 0, SEEK_END);
    if (tam < 0) {
        r.estado = EstadoPlan::Error;
        return r;
    }
    bytes.resize(std::size_t(tam));
    if (tam > 0 && preadFull(fd, bytes.data(), bytes.size(), 0) != ssize_t(tam)) {
        r.estado = EstadoPlan::Error;
        return r;
    }
    r.estado = descodificaPlan(bytes, r.plan, r.motivo) ? EstadoPlan::Bien : EstadoPlan::Danado;
    return r;
}

}  // namespace

LecturaPlan leePlan(const std::filesystem::path& carpeta) {
    LecturaPlan r;
    const std::filesystem::path ruta = carpeta / std::string(kNotaFacturas);
    const int fd = ::open(ruta.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        r.estado = errno == ENOENT ? EstadoPlan::Ausente : EstadoPlan::Error;
        return r;
    }
    r = leeDe(fd);
    if (r.estado == EstadoPlan::Bien && lockHeldElsewhere(fd, kByteCerrojo, 1)) r.estado = EstadoPlan::EnCurso;
    const int e = errno;
    ::close(fd);
    errno = e;
    return r;
}

NotaFacturas::NotaFacturas(std::filesystem::path carpeta) : carpeta_(std::move(carpeta)) {}

NotaFacturas::~NotaFacturas() {
    if (fd_ >= 0) ::close(fd_);
}

std::filesystem::path NotaFacturas::ruta() const { return carpeta_ / std::string(kNotaFacturas); }

bool NotaFacturas::escribe(const PlanNumeracion& p) {
    const std::string bytes = codificaPlan(p);
    const std::string destino = ruta().string();
    std::string tmp;
    const int fd = createBeside(destino, tmp);
    if (fd < 0) return false;
    const bool ok = pwriteFull(fd, bytes.data(), bytes.size(), 0) && lockRange(fd, F_WRLCK, kByteCerrojo, 1, false) &&
                    renameIntoPlace(fd, tmp.c_str(), destino.c_str());
    if (!ok) {
        const int e = errno;
        ::unlink(tmp.c_str());
        ::close(fd);
        errno = e;
        return false;
    }
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
    return true;
}

LecturaPlan NotaFacturas::toma() {
    LecturaPlan r;
    const int fd = ::open(ruta().c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        r.estado = errno == ENOENT ? EstadoPlan::Ausente : EstadoPlan::Error;
        return r;
    }
    const bool libre = lockRange(fd, F_WRLCK, kByteCerrojo, 1, false);
    r = leeDe(fd);
    if (r.estado == EstadoPlan::Bien && !libre) r.estado = EstadoPlan::EnCurso;
    if (r.estado != EstadoPlan::Bien) {
        ::close(fd);
        return r;
    }
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
    return r;
}

bool NotaFacturas::quita() {
    const std::string destino = ruta().string();
    writePoint();
    if (::unlink(destino.c_str()) != 0 && errno != ENOENT) return false;
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    return syncFolderOf(destino.c_str());
}

}  // namespace qdx
