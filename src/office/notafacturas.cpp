#include "office/notafacturas.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <optional>
#include <utility>
#include <vector>

#include "kit/areas.h"
#include "kit/facturas.h"
#include "kit/nota.h"
#include "platform/diario.h"
#include "platform/fileio.h"
#include "platform/testhooks.h"
#include "platform/text.h"

namespace qdx {

namespace {

// The kind of the note, and the table whose records it names.
constexpr std::string_view kTipoNota = "NUMERACION";
constexpr std::string_view kTablaNota = "RENTA14.DBF";
// Its one phase: the numbers are taken, the lines may be written.
constexpr std::uint32_t kFaseTomados = 1;

Nota notaDe(const PlanNumeracion& p) {
    Nota n;
    n.tipo = std::string(kTipoNota);
    n.fase = kFaseTomados;
    n.ponNumero("PRIMERO", p.primero.toLong());
    n.ponNumero("FECHA", p.fecha.julian());
    // Which invoice each line is of: family, digit and count of lines of
    // each invoice in turn; the lines in that order.
    std::string facturas;
    for (const FacturaPlan& f : p.facturas) {
        facturas += std::to_string(f.familia) + " " + std::to_string(f.digito) + " " + std::to_string(f.lineas.size()) + ";";
        for (const LineaPlan& l : f.lineas) n.registros.push_back({std::string(kTablaNota), l.registro, l.huella});
    }
    n.datos["FACTURAS"] = facturas;
    return n;
}

bool planDe(const Nota& n, PlanNumeracion& p, std::string& motivo) {
    p = {};
    const auto primero = n.numero("PRIMERO"), fecha = n.numero("FECHA");
    const auto facturas = n.datos.find("FACTURAS");
    if (n.fase != kFaseTomados || !primero || !fecha || facturas == n.datos.end()) {
        motivo = "not a numbering plan";
        return false;
    }
    p.primero = Num(*primero);
    p.fecha = Date::fromJulian(*fecha);
    std::size_t siguiente = 0;
    std::string_view resto = facturas->second;
    while (!resto.empty()) {
        const auto fin = resto.find(';');
        if (fin == std::string_view::npos) break;
        int familia = 0, digito = 0;
        std::size_t lineas = 0;
        if (std::sscanf(std::string(resto.substr(0, fin)).c_str(), "%d %d %zu", &familia, &digito, &lineas) != 3 ||
            lineas == 0 || lineas > n.registros.size() - siguiente) {
            motivo = "invoice";
            return false;
        }
        FacturaPlan f{familia, digito, {}};
        for (std::size_t k = 0; k < lineas; ++k, ++siguiente) {
            const RegistroNotado& r = n.registros[siguiente];
            if (r.tabla != kTablaNota || r.numero == 0) {
                motivo = "line";
                return false;
            }
            f.lineas.push_back({r.numero, r.huella});
        }
        p.facturas.push_back(std::move(f));
        resto.remove_prefix(fin + 1);
    }
    if (!resto.empty() || p.facturas.empty() || siguiente != n.registros.size()) {
        motivo = "invoices";
        return false;
    }
    return true;
}

// A numbering note as the earlier version wrote it ("QDX NUMERACION 1",
// the first number, the date, each invoice and its lines, and a check of
// its own): the same plan in other words.  False when the bytes are not a
// whole one.
bool planAnterior(std::string_view bytes, PlanNumeracion& p) {
    p = {};
    if (bytes.size() < 14 || bytes.back() != '\n') return false;
    const std::size_t fin = bytes.rfind('\n', bytes.size() - 2);
    if (fin == std::string_view::npos) return false;
    const std::string_view cuerpo = bytes.substr(0, fin + 1);
    if (bytes.substr(fin + 1) != "CRC " + crcNota(cuerpo) + "\n") return false;
    std::vector<std::string> lineas;
    for (std::string_view c = cuerpo; !c.empty();) {
        const std::size_t nl = c.find('\n');
        lineas.emplace_back(c.substr(0, nl));
        c.remove_prefix(nl + 1);
    }
    if (lineas.size() < 3 || lineas[0] != "QDX NUMERACION 1") return false;
    long primero = 0, fecha = 0;
    char resto = 0;
    if (std::sscanf(lineas[1].c_str(), "PRIMERO %ld%c", &primero, &resto) != 1 ||
        std::sscanf(lineas[2].c_str(), "FECHA %ld%c", &fecha, &resto) != 1)
        return false;
    p.primero = Num(primero);
    p.fecha = Date::fromJulian(fecha);
    for (std::size_t i = 3; i < lineas.size();) {
        int familia = 0, digito = 0;
        std::size_t n = 0;
        if (std::sscanf(lineas[i++].c_str(), "FACTURA %d %d %zu%c", &familia, &digito, &n, &resto) != 3 || n == 0 ||
            n > lineas.size() - i)
            return false;
        FacturaPlan f{familia, digito, {}};
        for (std::size_t k = 0; k < n; ++k) {
            // "LINEA <record> <the content's identity in hexadecimal>"
            const std::string& l = lineas[i++];
            const std::size_t b1 = l.find(' '), b2 = b1 == std::string::npos ? b1 : l.find(' ', b1 + 1);
            unsigned registro = 0;
            if (l.compare(0, b1, "LINEA") != 0 || b2 == std::string::npos ||
                std::sscanf(l.substr(b1 + 1, b2 - b1 - 1).c_str(), "%u%c", &registro, &resto) != 1 || registro == 0)
                return false;
            const std::string_view h = std::string_view(l).substr(b2 + 1);
            if (h.empty() || h.size() % 2 != 0) return false;
            std::string huella;
            auto cifra = [](char c) { return c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1; };
            for (std::size_t j = 0; j < h.size(); j += 2) {
                if (cifra(h[j]) < 0 || cifra(h[j + 1]) < 0) return false;
                huella += char(cifra(h[j]) * 16 + cifra(h[j + 1]));
            }
            f.lineas.push_back({registro, huella});
        }
        p.facturas.push_back(std::move(f));
    }
    return !p.facturas.empty();
}

}  // namespace

std::string huellaLineaFactura(const WorkArea& r) {
    const std::string texto = padRight(r.getC("TEXTO"), 70);
    return r.getN("RENTANUM").str(3) + r.getN("DECLANUM").str(1) + padRight(r.getC("CLAVE"), 2) +
           texto.substr(12, 48) + r.getN("VALOR").str(12, 2);
}

std::string codificaPlan(const PlanNumeracion& p) { return codificaNota(notaDe(p)); }

bool descodificaPlan(std::string_view bytes, PlanNumeracion& p, std::string& motivo) {
    const LecturaNota l = descodificaNota(bytes, kTipoNota);
    if (l.estado != EstadoNota::Bien) {
        motivo = l.motivo;
        return false;
    }
    return planDe(l.nota, p, motivo);
}

LecturaPlan leePlan(const std::filesystem::path& carpeta) {
    LecturaPlan r;
    const LecturaNota l = leeNota(carpeta, kNotaFacturas, kTipoNota);
    if (l.estado == EstadoNota::Ausente) return r;
    // The plan of a numbering that the earlier version cut short is as good.
    std::string bytes;
    if (l.estado == EstadoNota::Danada && readWholeFile(carpeta / std::string(kNotaFacturas), bytes) &&
        planAnterior(bytes, r.plan)) {
        r.estado = EstadoPlan::Bien;
        return r;
    }
    r.estado = l.estado == EstadoNota::Bien && planDe(l.nota, r.plan, r.motivo) ? EstadoPlan::Bien : EstadoPlan::Danado;
    if (l.estado == EstadoNota::Danada) r.motivo = l.motivo;
    return r;
}

NotaFacturas::NotaFacturas(const std::filesystem::path& carpeta) : nota_(carpeta, std::string(kNotaFacturas)) {}

std::filesystem::path NotaFacturas::ruta() const { return nota_.ruta(); }

LecturaPlan NotaFacturas::toma() {
    LecturaPlan r;
    Nota n;
    // A writer at work is left to it: no wait.
    switch (nota_.toma(kTipoNota, n, r.motivo, std::chrono::milliseconds(0))) {
        case Toma::Ausente: return r;
        case Toma::Ocupada: r.estado = EstadoPlan::EnCurso; return r;
        case Toma::Danada: {
            // The earlier version's note of a numbering cut short: written
            // again in today's form, held, and finished as any other.
            std::string bytes;
            PlanNumeracion anterior;
            if (readWholeFile(nota_.ruta(), bytes) && planAnterior(bytes, anterior)) {
                if (!nota_.escribe(notaDe(anterior))) {
                    r.estado = EstadoPlan::Error;
                    return r;
                }
                r.plan = std::move(anterior);
                r.estado = EstadoPlan::Bien;
                return r;
            }
            r.estado = EstadoPlan::Danado;
            return r;
        }
        case Toma::Error: r.estado = EstadoPlan::Error; return r;
        case Toma::Tomada: break;
    }
    if (!planDe(n, r.plan, r.motivo)) {
        r.estado = EstadoPlan::Danado;
        return r;
    }
    r.estado = EstadoPlan::Bien;
    return r;
}

bool NotaFacturas::quita() { return nota_.quita(); }

std::string NotaFacturas::aparta() {
    // Let go first: the kit's set-aside refuses a note a writer holds.  A
    // station that takes it meanwhile finds what this one found.
    nota_.suelta();
    const std::optional<std::string> aparte = apartaNota(DosPaths::forWorkDir(ruta().parent_path()), kNotaFacturas);
    return aparte ? *aparte : std::string();
}

// ---- The numbering's turn ---------------------------------------------------------

TurnoFacturas::TurnoFacturas(Qdx& q) : q_(q), turno_(settingsPath(q.rutas.workDir), kTurnoNumeracion) {
    if (!turno_.tenido()) return;
    const int e = errno;
    const DbfTable& renta14 = q.db.area(kAreaRenta14).table();
    // What stations gone left half done is undone before anything is read.
    if (diarioDe(renta14.folder())) recuperaCambiosVarios(renta14.folder());
    // The settings left behind the invoices (a station cut after its
    // invoices were confirmed) are written up now.
    const UltimaFactura u = ajustesAlDiaDeFacturas(q.mem, settingsPath(q.rutas.workDir), renta14);
    ultimo_ = u.numero;
    fecha_ = u.fecha;
    // A numbering of an earlier version still pending holds its numbers.
    const LecturaPlan pendiente = leePlan(q.rutas.workDir);
    if (pendiente.estado == EstadoPlan::Bien) {
        reservado_ = pendiente.plan.ultimo();
        fechaReservada_ = pendiente.plan.fecha;
    }
    errno = e;
}

NumeroAsignado TurnoFacturas::asigna(const Num& pedido, const Date& fecha, int cantidad) const {
    NumeroAsignado a;
    const Num ultimo = std::max(ultimo_, reservado_);
    const Num numero = pedido > ultimo ? pedido : ultimo + 1;
    if (!tenido()) return {0, Date(), false, 0, fallo()};
    if (cantidad < 1 || numero > Num(kMaxNumeroFactura)) return {0, Date(), true, 0};
    a.numero = numero;
    a.cantidad = static_cast<int>(std::min<long>(cantidad, kMaxNumeroFactura - numero.toLong() + 1));
    a.fecha = std::max({fecha, fecha_, fechaReservada_});
    return a;
}

bool TurnoFacturas::registra(const Num& numero, const Date& fecha) {
    if (!tenido()) return false;
    if (numero > ultimo_) {
        ultimo_ = numero;
        fecha_ = std::max(fecha_, fecha);
    }
    const Num n = ultimo_;
    const Date d = fecha_;
    return actualizaSettings(q_.mem, settingsPath(q_.rutas.workDir), [&](Settings& s) {
        s.MMEMNUMERO = std::max(s.MMEMNUMERO, n);
        s.MMEMFECHA = std::max(s.MMEMFECHA, d);
    });
}

}  // namespace qdx
