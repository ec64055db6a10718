// Histories of the office drawn at random against a model: several
// stations (processes) on one working folder rename members, prepare and
// change invoices, save new numbered invoices, number the prepared ones
// (6.2), delete families, leave the program or are killed, one after
// another and sometimes in the middle of one; then a cut: a kill of all, or
// a power cut where each file holds, page by page, what its last forcing
// left or what was written since, and each name of the folder the file its
// last forcing of the folder named or the one it names now; then the next
// start.  Every change reported saved is there; the work under way at the
// cut whole or not at all; every invoice one number on all its lines, no
// number given twice or skipped; every index equal to a rebuild.
//
// QDX_HISTORIAS_OFICINA=n runs n histories; each history starts where the
// one before left the folder, and a failure prints the first seed and the
// count that repeat it (QDX_SEMILLA_OFICINA=s).  QDX_HISTORIAS_TRAZA=1
// tells each step; QDX_HISTORIAS_COPIA=dir keeps the folder of the last
// history as the cut left it (dir) and as the stations left it, with the
// record of their forcings (dir.antes).
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "kit/areas.h"
#include "kit/familia.h"
#include "listings/borrado.h"
#include "office/factura.h"
#include "office/facturar.h"
#include "platform/dbf.h"
#include "platform/diario.h"
#include "platform/fileio.h"
#include "platform/headless.h"
#include "platform/index_check.h"
#include "platform/testhooks.h"
#include "platform/text.h"
#include "kit/settings.h"
#include "support/oficina.h"
#include "support/power_cut.h"
#include "support/sesion.h"
#include "support/station.h"

namespace {

using namespace qdx;
namespace fs = std::filesystem;

bool traza() { return std::getenv("QDX_HISTORIAS_TRAZA") != nullptr; }

fs::path ficheroAjustes() { return fs::current_path() / std::string(kSettingsFileName); }

// The working date of the invoices: 10-03-2015.
Date fechaTrabajo() { return Date::fromYmd(2015, 3, 10); }

// ---- The model ---------------------------------------------------------------------

struct Fac {
    int numero = 0;
    std::multiset<std::string> conceptos;
    bool operator==(const Fac&) const = default;
};

struct Estado {
    std::map<int, std::map<int, std::string>> familias;  // family -> digit -> name
    std::map<std::pair<int, int>, Fac> facturas;         // (family, digit) -> invoice
    int ultimo = 0;                                      // last number given
    bool operator==(const Estado& o) const { return familias == o.familias && facturas == o.facturas; }
};

std::string describe(const Estado& o) {
    std::string s;
    for (const auto& [f, m] : o.familias) {
        s += "  family " + std::to_string(f) + ":";
        for (const auto& [d, n] : m) s += " " + std::to_string(d) + "=" + n;
        s += "\n";
    }
    for (const auto& [k, fa] : o.facturas) {
        s += "  invoice " + std::to_string(k.first) + "/" + std::to_string(k.second) + " n." + std::to_string(fa.numero) + ":";
        for (const auto& c : fa.conceptos) s += " " + c;
        s += "\n";
    }
    return s;
}

// ---- Operations ----------------------------------------------------------------------

constexpr int kAncho = 12;

// One operation, as the parent sends it to a station.
struct Orden {
    char tipo = 0;  // 'W' rename, 'P' prepare an invoice, 'E' change one, 'F' new numbered,
                    // 'N' number the prepared, 'D' delete a family, 'S' leave the program,
                    // 'K' a checkpoint (as the wait for a key makes one when due)
    int familia = 0, digito = 0;
    int numero = 0;                    // 'F': the number asked for
    int lineas = 0;                    // 'P', 'F', 'E': lines of the invoice
    char texto[3][kAncho + 1] = {};    // the name ('W'), or each line's concept
    long muereEn = 0;                  // killAtWrite in this operation (0: none)
};

// What a station answers once the operation is reported saved.
struct Respuesta {
    int hecho = 0;       // 1 done, 0 refused (nothing changed)
    int numero = 0;      // 'F': the number given; 'N': the last
    int numeradas = 0;   // 'N'
};

// The model after `o`, done whole.
Estado aplica(Estado m, const Orden& o) {
    switch (o.tipo) {
        case 'W':
            m.familias[o.familia][o.digito] = o.texto[0];
            break;
        case 'P':
        case 'F': {
            Fac f;
            for (int i = 0; i < o.lineas; ++i) f.conceptos.insert(o.texto[i]);
            if (o.tipo == 'F') f.numero = m.ultimo = std::max(m.ultimo + 1, o.numero);
            m.facturas[{o.familia, o.digito}] = f;
            break;
        }
        case 'E': {
            Fac& f = m.facturas[{o.familia, o.digito}];
            f.conceptos.clear();
            for (int i = 0; i < o.lineas; ++i) f.conceptos.insert(o.texto[i]);
            break;
        }
        case 'N':
            for (auto& [k, f] : m.facturas)
                if (f.numero == 0) f.numero = ++m.ultimo;
            break;
        case 'D':
            m.familias.erase(o.familia);
            for (auto i = m.facturas.begin(); i != m.facturas.end();)
                i = i->first.first == o.familia ? m.facturas.erase(i) : std::next(i);
            break;
    }
    return m;
}

// The invoice of the operation, as the invoice screen leaves it.
Factura facturaDe(const Orden& o) {
    Factura f;
    f.numero = o.numero;
    f.fecha = fechaTrabajo();
    for (int i = 0; i < o.lineas; ++i) {
        f.lineas[std::size_t(i)].concepto = padRight(o.texto[i], kAnchoConcepto);
        f.lineas[std::size_t(i)].iva = "+";
        f.lineas[std::size_t(i)].retencion = "-";
        f.lineas[std::size_t(i)].importe = 10 + i;
    }
    return f;
}

// Runs one operation at a station.
Respuesta corre(Qdx& q, const Orden& o) {
    Respuesta r;
    WorkArea& l = q.db.area(kAreaLista);
    WorkArea& rt = q.db.area(kAreaRenta14);
    switch (o.tipo) {
        case 'W': {
            for (l.busquedaClave(Num(o.familia)); !l.eof() && l.getN("RENTANUM") == Num(o.familia); l.skip()) {
                if (l.getN("DECLANUM") != Num(o.digito)) continue;
                if (!l.bloqueoRegistro()) return r;
                l.replace("DECLANOM", o.texto[0]);
                l.unlock();
                r.hecho = 1;
                break;
            }
            break;
        }
        case 'P': {
            Factura f = facturaDe(o);
            r.hecho = guardaFacturaEntera(q, o.familia, o.digito, f);
            break;
        }
        case 'E': {
            Factura f = leeFactura(rt, o.familia, o.digito);
            for (int i = 0; i < kLineasFactura; ++i) {
                if (i < o.lineas)
                    f.lineas[std::size_t(i)].concepto = padRight(o.texto[i], kAnchoConcepto);
                else
                    f.lineas[std::size_t(i)].limpia();
                if (i < o.lineas && f.lineas[std::size_t(i)].importe.isZero()) {
                    f.lineas[std::size_t(i)].iva = "+";
                    f.lineas[std::size_t(i)].retencion = "-";
                    f.lineas[std::size_t(i)].importe = 7;
                }
            }
            r.hecho = guardaFacturaEntera(q, o.familia, o.digito, f);
            break;
        }
        case 'F': {
            Factura f = facturaDe(o);
            const NumeroAsignado a = guardaFacturaNueva(q, o.familia, o.digito, f);
            r.hecho = !a.numero.isZero();
            r.numero = int(a.numero.toLong());
            break;
        }
        case 'N': {
            const ResultadoNumeracion n = numeraFacturas(q, Num(0), Num(999), Num(1), fechaTrabajo());
            r.hecho = n.fin == FinNumeracion::Terminada || n.fin == FinNumeracion::Nada;
            r.numeradas = n.numeradas;
            r.numero = int(n.ultimo.toLong());
            break;
        }
        case 'D': {
            // As the maintenance menu holds them: the tables whole, then the
            // family's reservation.
            if (!rt.lockTable()) return r;
            if (!l.lockTable()) {
                rt.unlock();
                return r;
            }
            if (tomaReserva(l, o.familia)) {
                SueltaReservas reserva{l};
                r.hecho = borraFamilia(q, o.familia);
            }
            l.unlock();
            rt.unlock();
            break;
        }
    }
    return r;
}

// A station: a process that starts as the program does on the folder and
// runs what it is sent, answering each operation once its changes are
// reported saved (the log forced, as a save does with the settings' "-").
void puesto(const std::string& carpeta, const std::string& registro, int in, int out) {
    if (!qdxtest::power_cut::recordForcings(registro, carpeta)) ::_exit(4);
    HeadlessFrontend fe;
    Console con(fe);
    auto o = std::make_unique<qdxtest::Puesto>(con, DosPaths::forWorkDir(fs::current_path()));
    restoreSettings(o->q.mem, ficheroAjustes());
    Orden op;
    while (qdxtest::Station::lee(in, op)) {
        if (op.tipo == 'S') {
            o.reset();
            cierraDiarios();
            ::_exit(0);
        }
        if (op.muereEn) killAtWrite(op.muereEn);
        Respuesta r;
        if (op.tipo == 'K') {
            // The wait for a key with the checkpoint due.
            if (auto d = diarioExistente(carpeta)) checkpointDiario(*d);
            r.hecho = 1;
        } else {
            r = corre(o->q, op);
            if (auto d = diarioExistente(carpeta)) fuerzaDiario(*d);
        }
        qdxtest::Station::responde(out, r);
    }
}

// The stations of a history: each one a process while it lives.
using PuestoOficina = std::optional<qdxtest::Station>;

void arranca(PuestoOficina& p, const std::string& carpeta, const std::string& registro) {
    p.emplace([carpeta, registro](int in, int out) { puesto(carpeta, registro, in, out); });
}
void mata(PuestoOficina& p) {
    if (p) p->kill();
    p.reset();
}

// ---- Reading the folder ----------------------------------------------------------------

std::string campo(const DbfTable& t, const std::string& rec, std::string_view nombre) {
    for (const auto& f : t.fields())
        if (f.name == nombre) return rec.substr(std::size_t(f.offset), std::size_t(f.length));
    throw std::runtime_error("no field " + std::string(nombre));
}

class HistoriasOficina : public ::testing::Test {
protected:
    HistoriasOficina() {
        // The settings: the last number 20, VAT 21 %, withholding 15 %.
        Settings s;
        restoreSettings(s, ficheroAjustes());
        s.MMEMNUMERO = 20;
        s.MMEMFECHA = Date::fromYmd(2015, 3, 1);
        s.MMEMIVA = 21;
        s.MMEMRET = 15;
        EXPECT_TRUE(saveSettings(s, ficheroAjustes()));
        modelo_.ultimo = 20;
        repuebla();
        registro_ = (carpeta_.dir().parent_path() / ("forzados_" + std::to_string(::getpid()))).string();
    }
    ~HistoriasOficina() override {
        cierraDiarios();
        std::error_code ec;
        fs::remove(registro_, ec);
    }

    // New families while fewer than four are left, each with one or two
    // members (numbers freed by deletions are taken again).
    void repuebla() {
        if (modelo_.familias.size() >= 4) return;
        {
            WorkAreas db;
            abreTablas(db);
            std::size_t hay = modelo_.familias.size();
            for (int n = 1; hay < 6; ++n) {
                if (modelo_.familias.count(n)) continue;
                ++hay;
                std::vector<qdxtest::Miembro> m = {{1, "TITULAR " + std::to_string(n)}};
                if (n % 2 == 0) m.push_back({2, "CONYUGE " + std::to_string(n)});
                qdxtest::escribeFamilia(db.area(kAreaLista), n, m);
            }
            db.closeAll();
        }
        cierraDiarios();
        modelo_ = lee(modelo_.ultimo);
    }

    // The folder as the next start finds it: the tables opened (which
    // replays what the log holds), every index checked against a rebuild.
    Estado lee(int ultimo) {
        Estado o;
        o.ultimo = ultimo;
        {
            WorkAreas db;
            abreTablas(db);
            db.closeAll();
        }
        for (int area : {kAreaLista, kAreaRenta14}) {
            const std::string tabla = area == kAreaLista ? "LISTA14.DBF" : "RENTA14.DBF";
            for (const IndexSpec& ix : indicesArea(area)) {
                const auto v = qdx::test::checkIndex(tabla, ix);
                if (v.state != qdx::test::IndexState::Agrees)
                    errores_ += "index " + ix.file + " is not its table's: " + v.detail + "\n";
            }
        }
        std::string rec;
        {
            auto t = DbfTable::open("LISTA14.DBF");
            for (std::uint32_t r = 1; r <= t->recordCount(); ++r) {
                t->readRecord(r, rec);
                if (rec[0] == '*') continue;
                const int f = std::atoi(campo(*t, rec, "RENTANUM").c_str());
                const int d = std::atoi(campo(*t, rec, "DECLANUM").c_str());
                o.familias[f][d] = trimRight(campo(*t, rec, "DECLANOM"));
            }
        }
        {
            auto t = DbfTable::open("RENTA14.DBF");
            std::map<std::pair<int, int>, std::set<int>> numeros;
            for (std::uint32_t r = 1; r <= t->recordCount(); ++r) {
                t->readRecord(r, rec);
                if (rec[0] == '*' || campo(*t, rec, "CLAVE") != "FA") continue;
                const std::pair<int, int> k{std::atoi(campo(*t, rec, "RENTANUM").c_str()),
                                            std::atoi(campo(*t, rec, "DECLANUM").c_str())};
                const std::string texto = campo(*t, rec, "TEXTO");
                numeros[k].insert(std::atoi(texto.substr(0, 4).c_str()));
                o.facturas[k].conceptos.insert(trimRight(texto.substr(28, kAnchoConcepto)));
            }
            for (const auto& [k, n] : numeros) {
                if (n.size() != 1)
                    errores_ += "invoice " + std::to_string(k.first) + "/" + std::to_string(k.second) +
                                " split between numbers\n";
                o.facturas[k].numero = *n.begin();
            }
        }
        cierraDiarios();
        return o;
    }

    // Lays the folder out as a power cut leaves it: each name the file its
    // last forcing of the folder named or the one it names now, each file
    // page by page as forced or as written since, and its size either way.
    void corteDeLuz(const qdxtest::power_cut::Disk& antes, std::mt19937& rng) {
        namespace pc = qdxtest::power_cut;
        auto azar = [&](int n) { return int(rng() % unsigned(n)); };
        std::map<std::string, std::uint64_t> nombres = antes.names;
        std::map<std::uint64_t, std::string> forzado = antes.content;
        for (const pc::Forcing& f : pc::readLog(registro_)) {
            if (f.folder) nombres = f.names;
            else if (!f.report) forzado[f.inode] = f.bytes;
        }
        const pc::Disk ahora = pc::diskOf(carpeta_.dir());
        std::set<std::string> todos;
        for (const auto& [n, i] : nombres) todos.insert(n);
        for (const auto& [n, i] : ahora.names) todos.insert(n);
        std::map<std::string, std::string> queda;
        for (const std::string& n : todos) {
            const auto fz = nombres.find(n);
            const auto ah = ahora.names.find(n);
            std::optional<std::uint64_t> ino;
            if (fz != nombres.end() && ah != ahora.names.end())
                ino = fz->second == ah->second || azar(2) ? ah->second : fz->second;
            else if (azar(2))
                ino = fz != nombres.end() ? fz->second : ah->second;
            if (!ino) continue;
            const auto f = forzado.find(*ino);
            const auto w = ahora.content.find(*ino);
            const std::string de = f != forzado.end() ? f->second : std::string();
            const std::string a = w != ahora.content.end() ? w->second : de;
            std::string c(azar(2) ? a.size() : de.size(), '\0');
            for (std::size_t pg = 0; pg * kPagina < c.size(); ++pg) {
                const std::string& src = azar(2) ? a : de;
                const std::size_t desde = pg * kPagina, hasta = std::min(c.size(), desde + kPagina);
                if (desde < src.size()) std::memcpy(c.data() + desde, src.data() + desde, std::min(hasta, src.size()) - desde);
            }
            if (traza() && c != a)
                std::fprintf(stderr, "  power cut: %s %zu bytes (forced %zu, written %zu), %s\n", n.c_str(), c.size(),
                             de.size(), a.size(), c == de ? "as forced" : "mixed");
            queda[n] = std::move(c);
        }
        for (const auto& [n, i] : ahora.names) fs::remove(carpeta_.dir() / n);
        for (const auto& [n, c] : queda) std::ofstream(carpeta_.dir() / n, std::ios::binary).write(c.data(), std::streamsize(c.size()));
    }

    bool historia(unsigned semilla, std::string& porque);

    static constexpr std::size_t kPagina = 4096;
    qdxtest::WorkDir carpeta_{"historias_oficina", true};
    std::string registro_;
    Estado modelo_;
    std::string errores_;
    long cortesLuz_ = 0, checkpoints_ = 0, muertes_ = 0, enVuelo_ = 0, borradas_ = 0, numeraciones_ = 0, nuevas_ = 0, vueltas_ = 0;
};

bool HistoriasOficina::historia(unsigned semilla, std::string& porque) {
    std::mt19937 rng(semilla);
    auto azar = [&](int n) { return int(rng() % unsigned(n)); };
    repuebla();
    fs::remove(registro_);
    const qdxtest::power_cut::Disk antes = qdxtest::power_cut::diskOf(carpeta_.dir());
    // Names each member had, to put back.
    std::map<std::pair<int, int>, std::vector<std::string>> pasado;
    for (const auto& [f, m] : modelo_.familias)
        for (const auto& [d, n] : m) pasado[{f, d}].push_back(n);
    std::vector<PuestoOficina> puestos(2 + std::size_t(azar(2)));
    const std::string carpeta = carpeta_.dir().string();
    for (auto& p : puestos) arranca(p, carpeta, registro_);
    std::optional<Orden> vuelo;
    const int pasos = 3 + azar(8);
    for (int paso = 0; paso < pasos && !vuelo; ++paso) {
        PuestoOficina& p = puestos[std::size_t(azar(int(puestos.size())))];
        const int estacion = int(&p - puestos.data());
        if (!p) arranca(p, carpeta, registro_);
        const int que = azar(26);
        if (que == 0) {
            if (traza()) std::fprintf(stderr, "  station %d killed\n", estacion);
            mata(p);
            ++muertes_;
            continue;
        }
        if (que == 2 || que == 3) {
            Orden o;
            o.tipo = 'K';
            if (azar(4) == 0) o.muereEn = 1 + azar(6);
            const bool hecho = p->pide<Respuesta>(o).has_value();
            if (traza()) std::fprintf(stderr, "  station %d checkpoint%s\n", estacion, hecho ? "" : ": killed");
            ++checkpoints_;
            if (!hecho) mata(p);
            continue;
        }
        if (que == 1) {
            if (traza()) std::fprintf(stderr, "  station %d leaves\n", estacion);
            Orden o;
            o.tipo = 'S';
            (void)p->pide<Respuesta>(o);
            p->wait();
            p.reset();
            continue;
        }
        // The members, and those without an invoice.
        std::vector<std::pair<int, int>> miembros, sinFactura, conFactura;
        for (const auto& [f, m] : modelo_.familias)
            for (const auto& [d, n] : m) {
                if (d == 0) continue;
                miembros.emplace_back(f, d);
                (modelo_.facturas.count({f, d}) ? conFactura : sinFactura).emplace_back(f, d);
            }
        if (miembros.empty()) break;
        Orden o;
        auto texto = [&](char* t, char inicial) {
            std::snprintf(t, kAncho + 1, "%c%08u", inicial, unsigned(rng() % 100000000u));
        };
        if (que < 10) {
            o.tipo = 'W';
            std::tie(o.familia, o.digito) = miembros[std::size_t(azar(int(miembros.size())))];
            const auto& antes = pasado[{o.familia, o.digito}];
            if (azar(3) == 0 && !antes.empty()) {
                std::snprintf(o.texto[0], kAncho + 1, "%s", antes[std::size_t(azar(int(antes.size())))].c_str());
                ++vueltas_;
            } else {
                texto(o.texto[0], 'N');
            }
        } else if (que < 17 && !sinFactura.empty()) {
            o.tipo = que < 13 ? 'P' : 'F';
            std::tie(o.familia, o.digito) = sinFactura[std::size_t(azar(int(sinFactura.size())))];
            o.lineas = 1 + azar(3);
            for (int i = 0; i < o.lineas; ++i) texto(o.texto[i], 'C');
            o.numero = o.tipo == 'F' ? modelo_.ultimo + 1 : 0;
        } else if (que < 20 && !conFactura.empty()) {
            o.tipo = 'E';
            std::tie(o.familia, o.digito) = conFactura[std::size_t(azar(int(conFactura.size())))];
            o.lineas = 1 + azar(3);
            for (int i = 0; i < o.lineas; ++i) texto(o.texto[i], 'X');
        } else if (que < 23) {
            o.tipo = 'N';
        } else {
            o.tipo = 'D';
            auto it = modelo_.familias.begin();
            std::advance(it, azar(int(modelo_.familias.size())));
            o.familia = it->first;
        }
        if (azar(6) == 0) o.muereEn = 1 + azar(o.tipo == 'W' ? 4 : 16);
        const std::optional<Respuesta> r = p->pide<Respuesta>(o);
        if (traza())
            std::fprintf(stderr, "  station %d: %c %d/%d n.%d lines %d %s dies at %ld: %s\n", estacion, o.tipo, o.familia,
                         o.digito, o.numero, o.lineas, o.texto[0], o.muereEn,
                         !r ? "killed" : r->hecho ? "saved" : "refused");
        if (!r) {
            mata(p);
            ++enVuelo_;
            vuelo = o;
            break;
        }
        if (!r->hecho) {
            porque = std::string("operation ") + o.tipo + " refused with every other station idle";
            for (auto& q : puestos) mata(q);
            return false;
        }
        const Estado despues = aplica(modelo_, o);
        if (o.tipo == 'F' && r->numero != despues.ultimo) {
            porque = "new invoice numbered " + std::to_string(r->numero) + ", not " + std::to_string(despues.ultimo);
            for (auto& q : puestos) mata(q);
            return false;
        }
        if (o.tipo == 'N' && r->numeradas != despues.ultimo - modelo_.ultimo) {
            porque = "numbering numbered " + std::to_string(r->numeradas) + ", not " +
                     std::to_string(despues.ultimo - modelo_.ultimo);
            for (auto& q : puestos) mata(q);
            return false;
        }
        borradas_ += o.tipo == 'D';
        numeraciones_ += o.tipo == 'N';
        nuevas_ += o.tipo == 'F';
        modelo_ = despues;
        if (o.tipo == 'W') pasado[{o.familia, o.digito}].push_back(o.texto[0]);
    }
    // The cut.
    for (auto& p : puestos) mata(p);
    const bool luz = azar(2) == 0;
    if (const char* copia = std::getenv("QDX_HISTORIAS_COPIA")) {
        fs::remove_all(std::string(copia) + ".antes");
        fs::copy(carpeta_.dir(), std::string(copia) + ".antes", fs::copy_options::recursive);
        fs::copy_file(registro_, std::string(copia) + ".antes/REGISTRO.FORZADOS");
    }
    if (luz) {
        ++cortesLuz_;
        corteDeLuz(antes, rng);
    }
    if (const char* copia = std::getenv("QDX_HISTORIAS_COPIA")) {
        // The folder as the cut left it, for a look at a failing history.
        fs::remove_all(copia);
        fs::copy(carpeta_.dir(), copia, fs::copy_options::recursive);
    }
    // The next start, alone, on this boot or another.
    cierraDiarios();
    assumeBootId(azar(2) ? "otro arranque" : "");
    Estado hay;
    errores_.clear();
    try {
        hay = lee(modelo_.ultimo);
    } catch (const std::exception& e) {
        assumeBootId("");
        porque = std::string("the next start failed: ") + e.what();
        return false;
    }
    assumeBootId("");
    const std::vector<std::string> avisos = takeAvisosDiario();
    const char* como = luz ? "power cut" : "kill";
    if (!errores_.empty()) {
        porque = std::string("after the ") + como + ":\n" + errores_;
        return false;
    }
    // A work the start says it undid is not there.
    std::string deshechas;
    for (const std::string& a : avisos)
        if (a.find("DESHECH") != std::string::npos) deshechas += "\n  " + a;
    if (hay == modelo_) {
    } else if (vuelo && hay == aplica(modelo_, *vuelo)) {
        if (!deshechas.empty()) {
            porque = std::string("after the ") + como + " the work under way is whole, and the start says:" + deshechas;
            return false;
        }
        modelo_ = aplica(modelo_, *vuelo);
    } else {
        porque = std::string("the folder after the ") + como + " is not the model's:\n" + describe(hay) + "model:\n" +
                 describe(modelo_);
        if (vuelo) porque += "or, with the work under way:\n" + describe(aplica(modelo_, *vuelo));
        return false;
    }
    // Every pending work gone: no note left for a start to find.
    for (const auto& e : fs::directory_iterator(carpeta_.dir())) {
        const std::string n = e.path().filename().string();
        if (n.ends_with(".PEN") || n.ends_with(".APA") || n.ends_with(".DAN")) {
            porque = "left in the folder: " + n;
            return false;
        }
    }
    return true;
}

// Runs of histories that once failed, from their first seed: a family
// deleted after a numbering cut before the settings took its number, whose
// invoice's number was then given again.
struct CadenaOficina {
    unsigned primera;
    long historias;
};

class CadenasOficina : public HistoriasOficina, public ::testing::WithParamInterface<CadenaOficina> {};

TEST_P(CadenasOficina, DanLoMismoQueElModelo) {
    for (long i = 0; i < GetParam().historias; ++i) {
        std::string porque;
        ASSERT_TRUE(historia(GetParam().primera + unsigned(i), porque)) << "history " << i + 1 << ": " << porque;
    }
}

INSTANTIATE_TEST_SUITE_P(HistoriasOficina, CadenasOficina, ::testing::Values(CadenaOficina{2601355256u, 177}));

TEST_F(HistoriasOficina, AlAzarContraUnModelo) {
    long n = 500;
    if (const char* e = std::getenv("QDX_HISTORIAS_OFICINA")) n = std::atol(e);
    unsigned primera = std::random_device{}();
    if (const char* e = std::getenv("QDX_SEMILLA_OFICINA")) primera = unsigned(std::strtoul(e, nullptr, 10));
    long hechas = 0;
    for (long i = 0; i < n; ++i) {
        std::string porque;
        if (traza()) std::fprintf(stderr, "history %ld:\n", hechas + 1);
        if (!historia(primera + unsigned(i), porque)) {
            ADD_FAILURE() << "history " << hechas + 1 << " (QDX_SEMILLA_OFICINA=" << primera
                          << " QDX_HISTORIAS_OFICINA=" << hechas + 1 << " runs the same again): " << porque;
            break;
        }
        ++hechas;
    }
    std::printf("%ld histories, %ld power cuts, %ld checkpoints, %ld stations killed between operations, %ld killed "
                "in one, %ld families deleted, %ld numberings, %ld new numbered invoices, %ld names put back\n",
                hechas, cortesLuz_, checkpoints_, muertes_, enVuelo_, borradas_, numeraciones_, nuevas_, vueltas_);
}

}  // namespace
