#include "kit/sustitucion.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <set>
#include <utility>

#include "platform/cp850.h"
#include "platform/dbf.h"
#include "platform/diario.h"
#include "platform/fileio.h"

namespace qdx {

namespace fs = std::filesystem;

namespace {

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
    return ::unlink(p.c_str()) == 0 || errno == ENOENT;
}

bool fuerzaCarpeta(const fs::path& carpeta) { return syncFolderOf((carpeta / ".").c_str()); }

// ---- The note's form -----------------------------------------------------------
//
// FICHERO lines: each replacement's aside, live and copy names, then the
// files to erase.  DATO lines:
//   REEMPLAZOS  how many replacements
//   MODOS       two marks a replacement: its copy kept (1/0), its aside
//               file made by the change (1/0)
//   VIVOS       the identity of each live file before the change ("-": none)
//   APARTES     the identity of each file to put in place (COLOCA on)
//   BORRADOS    the identity of each file to erase ("-": none)
//   VALOR, ANTES  the value to write and the one found before it

std::string token(const std::optional<std::string>& h) { return h ? *h : "-"; }

bool esHuella(std::string_view t) {
    const std::size_t guion = t.find('-');
    if (guion == 0 || guion == t.npos || t.size() - guion - 1 != 8 || guion > 20) return false;
    for (std::size_t i = 0; i < guion; ++i)
        if (t[i] < '0' || t[i] > '9') return false;
    for (std::size_t i = guion + 1; i < t.size(); ++i)
        if (!((t[i] >= '0' && t[i] <= '9') || (t[i] >= 'A' && t[i] <= 'F'))) return false;
    return true;
}

std::string juntaHuellas(const std::vector<std::optional<std::string>>& v) {
    std::string s;
    for (const auto& h : v) s += (s.empty() ? "" : " ") + token(h);
    return s;
}

// The identities of a DATO value: exactly `n` of them, "-" allowed only
// where `ausentes`.
bool leeHuellas(const Nota& n, const std::string& clave, std::size_t cuantas, bool ausentes,
                std::vector<std::optional<std::string>>& v) {
    v.clear();
    const auto it = n.datos.find(clave);
    if (it == n.datos.end()) return false;
    const std::string& s = it->second;
    std::size_t i = 0;
    while (i <= s.size() && !s.empty()) {
        const std::size_t b = std::min(s.find(' ', i), s.size());
        const std::string_view t(s.data() + i, b - i);
        if (t == "-" && ausentes) v.emplace_back();
        else if (esHuella(t)) v.emplace_back(std::string(t));
        else return false;
        i = b + 1;
    }
    return v.size() == cuantas;
}

// How far one replacement went.
enum Hueco : int {
    kSinEmpezar,  // the aside file aside, the live file in place (or none), no copy
    kApartado,    // the live file under its copy's name, the aside file still aside
    kColocado,    // the aside file in place, the live file under its copy's name (or none)
    kSinCopia,    // the aside file in place, the live file's copy gone
    kRetirado,    // undone: the live file in place (or none), the aside file gone
    kAjeno,       // none of these: not the files the note was written for
};

// The identities found under the names of a replacement.
struct Visto {
    std::optional<std::string> aparte, vivo, copia;
};

Hueco huecoDe(const Visto& v, const std::optional<std::string>& antes, const std::optional<std::string>& nuevo) {
    const bool aparte = v.aparte && v.aparte == nuevo;
    const bool colocado = !v.aparte && v.vivo && v.vivo == nuevo;
    if (aparte && v.vivo == antes && !v.copia) return kSinEmpezar;
    if (aparte && antes && !v.vivo && v.copia == antes) return kApartado;
    if (colocado && v.copia == antes) return kColocado;
    if (colocado && antes && !v.copia) return kSinCopia;
    if (!v.aparte && v.vivo == antes && !v.copia) return kRetirado;
    return kAjeno;
}

// The value as `v` reads it, or none with `razon` saying why (a table's
// fault in its own words: "tabla dañada", "disco lleno").
std::optional<long> leeValor(const ValorDelCambio& v, std::string& razon) {
    try {
        errno = EIO;
        if (const std::optional<long> x = v.lee ? v.lee() : std::nullopt) return x;
        razon = razonError(errno);
    } catch (const DbfError& e) {
        razon = razonTabla(e);
    }
    return std::nullopt;
}

// The value written through `v`; false with `razon` saying why ("en uso"
// when another station holds it).
bool escribeValor(const ValorDelCambio& v, long a, std::string& razon) {
    try {
        if (v.pon && v.pon(a)) return true;
        razon = cp("en uso");
    } catch (const DbfError& e) {
        razon = razonTabla(e);
    }
    return false;
}

// One change in the folder, as its note holds it, and how far each of its
// replacements went.
struct Cambio {
    fs::path carpeta;
    NotaDeSustitucion n;
    std::vector<int> huecos;
    std::string fallido;  // the file of the step that failed
    int error = 0;
    std::string razonValor;  // why the value could not be read or written

    fs::path ruta(const std::string& nombre) const { return carpeta / nombre; }

    bool falla(const std::string& fichero) {
        error = errno;
        fallido = fichero;
        return false;
    }

    // The value set to `a` where it still holds `desde`: where it holds
    // anything else it was set already, or moved by the office since, and
    // is left as it stands.
    bool cambiaValor(const ValorDelCambio& v, const std::optional<long>& desde, const std::optional<long>& a) {
        if (!desde || !a || desde == a) return true;
        const std::optional<long> ahora = leeValor(v, razonValor);
        if (!ahora) return fallaValor(v);
        if (ahora != desde) return true;
        return escribeValor(v, *a, razonValor) || fallaValor(v);
    }
    bool fallaValor(const ValorDelCambio& v) {
        errno = EIO;
        return falla(v.fichero);
    }
    // Why the change stops, as a start says it: the value's file and its
    // own reason when it was the value, else the system's reason.
    std::string razon(int err) const {
        return razonValor.empty() ? razonError(err) : fallido + ": " + razonValor;
    }
    bool ponValor(const ValorDelCambio& v) { return cambiaValor(v, n.valorAntes, n.valor); }
    bool quitaValor(const ValorDelCambio& v) { return cambiaValor(v, n.valor, n.valorAntes); }

    // Each new file in place of its live one, the live one kept under its
    // copy's name, then the folder forced.  Carried on from wherever each
    // replacement stands.
    bool adelante() {
        for (std::size_t i = 0; i < n.reemplazos.size(); ++i) {
            const Reemplazo& r = n.reemplazos[i];
            int& h = huecos[i];
            if (h == kSinEmpezar && n.vivos[i]) {
                if (!renombra(ruta(r.vivo), ruta(r.copia))) return falla(r.vivo);
                h = kApartado;
            }
            if (h == kSinEmpezar || h == kApartado) {
                if (!renombra(ruta(r.aparte), ruta(r.vivo))) return falla(r.aparte);
                h = kColocado;
            }
        }
        return fuerzaCarpeta(carpeta) || falla(".");
    }
    // Every replacement in place: the copies not kept and the files to
    // erase go (the note's removal forces the folder after them).
    bool limpia() {
        for (std::size_t i = 0; i < n.reemplazos.size(); ++i) {
            const Reemplazo& r = n.reemplazos[i];
            if (huecos[i] == kColocado && n.vivos[i] && !r.guardaCopia) {
                if (!borra(ruta(r.copia))) return falla(r.copia);
                huecos[i] = kSinCopia;
            }
        }
        for (const std::string& b : n.borrar)
            if (!borra(ruta(b))) return falla(b);
        return true;
    }
    // The files the change makes aside, gone.
    bool quitaApartes() {
        for (const Reemplazo& r : n.reemplazos)
            if (r.aparteNuevo && !borra(ruta(r.aparte))) return falla(r.aparte);
        return true;
    }
    // Every live file back as it was, last first, from wherever each
    // replacement stands; the value back; the files the change made aside
    // gone; the folder forced.
    bool atras(const ValorDelCambio& v) {
        for (std::size_t k = n.reemplazos.size(); k-- > 0;) {
            const Reemplazo& r = n.reemplazos[k];
            int& h = huecos[k];
            if (h == kColocado) {
                if (!renombra(ruta(r.vivo), ruta(r.aparte))) return falla(r.vivo);
                h = n.vivos[k] ? kApartado : kSinEmpezar;
            }
            if (h == kApartado) {
                if (!renombra(ruta(r.copia), ruta(r.vivo))) return falla(r.copia);
                h = kSinEmpezar;
            }
        }
        return quitaValor(v) && quitaApartes() && (fuerzaCarpeta(carpeta) || falla("."));
    }
};

// Forces the data of the aside files to disk together; false when one
// cannot be opened or forced (`fallido` says which).
bool fuerzaApartes(Cambio& c) {
    std::vector<int> fds;
    bool bien = true;
    for (const Reemplazo& r : c.n.reemplazos) {
        const int fd = ::open(c.ruta(r.aparte).c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            bien = c.falla(r.aparte);
            break;
        }
        fds.push_back(fd);
    }
    if (bien) {
        const std::size_t k = syncDataTogether(fds.data(), fds.size());
        if (k < fds.size()) bien = c.falla(c.n.reemplazos[k].aparte);
    }
    const int e = errno;
    for (int fd : fds) ::close(fd);
    errno = e;
    return bien;
}

// The log's name, for a message that it could not be emptied.
std::string nombreDelDiario(const fs::path& carpeta, const std::string& otro) {
    const std::string d = nombreDiario(carpeta.string());
    return d.empty() ? otro : fs::path(d).filename().string();
}

Reanudado sinTerminar(const std::string& nota, int err) {
    return {Reanudacion::SinTerminar, nota, razonError(err)};
}

Reanudado apartaAjena(NotaEnCurso& nota) {
    std::string como;
    if (!nota.aparta(como)) return sinTerminar(nota.nombre(), errno);
    return {Reanudacion::Apartada, nota.nombre(), mensajeNotaAjena(nota.nombre(), como)};
}

}  // namespace

Nota codificaSustitucion(std::string_view tipo, const NotaDeSustitucion& s) {
    Nota n;
    n.tipo = std::string(tipo);
    n.fase = s.fase;
    std::string modos;
    for (const Reemplazo& r : s.reemplazos) {
        n.ficheros.push_back(r.aparte);
        n.ficheros.push_back(r.vivo);
        n.ficheros.push_back(r.copia);
        modos += r.guardaCopia ? '1' : '0';
        modos += r.aparteNuevo ? '1' : '0';
    }
    for (const std::string& b : s.borrar) n.ficheros.push_back(b);
    n.ponNumero("REEMPLAZOS", long(s.reemplazos.size()));
    n.datos["MODOS"] = modos;
    n.datos["VIVOS"] = juntaHuellas(s.vivos);
    if (s.fase != kPrepara) n.datos["APARTES"] = juntaHuellas(s.apartes);
    if (!s.borrar.empty()) n.datos["BORRADOS"] = juntaHuellas(s.borrados);
    if (s.valor && s.valorAntes) {
        n.ponNumero("VALOR", *s.valor);
        n.ponNumero("ANTES", *s.valorAntes);
    }
    return n;
}

std::optional<NotaDeSustitucion> leeSustitucion(const Nota& n) {
    NotaDeSustitucion s;
    s.fase = n.fase;
    const std::optional<long> cuantos = n.numero("REEMPLAZOS");
    if (s.fase > kDeshace || !cuantos || *cuantos < 1 || std::size_t(*cuantos) * 3 > n.ficheros.size())
        return std::nullopt;
    const std::size_t k = std::size_t(*cuantos);
    const auto modos = n.datos.find("MODOS");
    if (modos == n.datos.end() || modos->second.size() != 2 * k) return std::nullopt;
    for (std::size_t i = 0; i < k; ++i) {
        const char guarda = modos->second[2 * i], nuevo = modos->second[2 * i + 1];
        if ((guarda != '0' && guarda != '1') || (nuevo != '0' && nuevo != '1')) return std::nullopt;
        s.reemplazos.push_back(
            {n.ficheros[3 * i], n.ficheros[3 * i + 1], n.ficheros[3 * i + 2], guarda == '1', nuevo == '1'});
    }
    s.borrar.assign(n.ficheros.begin() + std::ptrdiff_t(3 * k), n.ficheros.end());
    // Every name once: a file is never both what the change puts in place
    // and what it sets aside or erases.
    if (std::set<std::string>(n.ficheros.begin(), n.ficheros.end()).size() != n.ficheros.size())
        return std::nullopt;
    if (!leeHuellas(n, "VIVOS", k, true, s.vivos)) return std::nullopt;
    if (s.fase != kPrepara && !leeHuellas(n, "APARTES", k, false, s.apartes)) return std::nullopt;
    if (!s.borrar.empty() && !leeHuellas(n, "BORRADOS", s.borrar.size(), true, s.borrados)) return std::nullopt;
    s.valor = n.numero("VALOR");
    s.valorAntes = n.numero("ANTES");
    if (bool(s.valor) != bool(s.valorAntes)) return std::nullopt;
    return s;
}

Sustitucion::Sustitucion(fs::path carpeta, std::string nota, std::string_view tipo, ValorDelCambio valor)
    : carpeta_(carpeta), tipo_(tipo), valor_(std::move(valor)), nota_(std::move(carpeta), std::move(nota)) {}

Sustitucion::~Sustitucion() {
    if (preparada_) abandona();
}

bool Sustitucion::falla(int error, std::string fichero, std::string razon) {
    error_ = error;
    fichero_ = std::move(fichero);
    razon_ = razon.empty() ? razonError(error) : std::move(razon);
    return false;
}

bool Sustitucion::prepara(std::vector<Reemplazo> reemplazos) {
    escrita_ = NotaDeSustitucion{};
    escrita_.reemplazos = std::move(reemplazos);
    // Whatever the log holds goes to the files first: the live files are
    // then on disk as their identities say, and stay so.
    if (!vaciaDiarioCarpeta(carpeta_.string())) return falla(errno, nombreDelDiario(carpeta_, nota_.nombre()));
    for (const Reemplazo& r : escrita_.reemplazos) {
        std::optional<std::string> h;
        if (!huellaFichero(carpeta_ / r.vivo, h)) return falla(errno, r.vivo);
        escrita_.vivos.push_back(std::move(h));
    }
    if (!nota_.escribe(codificaSustitucion(tipo_, escrita_))) return falla(errno, nota_.nombre());
    preparada_ = true;
    // What an earlier change left under the names this one makes is
    // nobody's now.  A name that cannot be cleared makes the change fail
    // later, with nothing live changed.
    Cambio c{carpeta_, escrita_, {}, {}, 0, {}};
    c.quitaApartes();
    return true;
}

bool Sustitucion::coloca(std::vector<std::string> borrar, std::optional<long> valor) {
    if (!preparada_) return false;
    // A file the owner did not build (there was nothing to replace) is left
    // out of the change.
    NotaDeSustitucion n;
    for (std::size_t i = 0; i < escrita_.reemplazos.size(); ++i)
        if (existe(carpeta_ / escrita_.reemplazos[i].aparte)) {
            n.reemplazos.push_back(escrita_.reemplazos[i]);
            n.vivos.push_back(escrita_.vivos[i]);
        }
    n.borrar = std::move(borrar);
    if (n.reemplazos.empty()) {
        abandona();
        return falla(ENOENT, escrita_.reemplazos.empty() ? nota_.nombre() : escrita_.reemplazos.front().aparte);
    }
    Cambio c{carpeta_, n, std::vector<int>(n.reemplazos.size(), kSinEmpezar), {}, 0, {}};
    auto abandonaPor = [&](int error, const std::string& fichero) {
        abandona();
        return falla(error, fichero);
    };
    // The new files whole on disk, and the log empty, before the note lets
    // the next start put them in place.
    if (!fuerzaApartes(c)) return abandonaPor(c.error, c.fallido);
    if (!vaciaDiarioCarpeta(carpeta_.string())) return abandonaPor(errno, nombreDelDiario(carpeta_, nota_.nombre()));
    // A copy's name must be free: what stands there (a backup an earlier
    // change left, the work of a note set aside) is never written over.
    for (std::size_t i = 0; i < n.reemplazos.size(); ++i)
        if (n.vivos[i] && existe(carpeta_ / n.reemplazos[i].copia)) return abandonaPor(EEXIST, n.reemplazos[i].copia);
    for (const Reemplazo& r : n.reemplazos) {
        std::optional<std::string> h;
        if (!huellaFichero(carpeta_ / r.aparte, h)) return abandonaPor(errno, r.aparte);
        if (!h) return abandonaPor(ENOENT, r.aparte);
        n.apartes.push_back(std::move(h));
    }
    for (const std::string& b : n.borrar) {
        std::optional<std::string> h;
        if (!huellaFichero(carpeta_ / b, h)) return abandonaPor(errno, b);
        n.borrados.push_back(std::move(h));
    }
    if (valor) {
        std::string razon;
        const std::optional<long> antes = leeValor(valor_, razon);
        if (!antes) {
            abandona();
            return falla(EIO, valor_.fichero, std::move(razon));
        }
        n.valor = valor;
        n.valorAntes = antes;
    }
    n.fase = kColoca;
    if (!nota_.escribe(codificaSustitucion(tipo_, n))) return abandonaPor(errno, nota_.nombre());
    // From here on every live file may change: the note says how to finish.
    escrita_ = n;
    c.n = n;
    preparada_ = false;
    if (!c.ponValor(valor_) || !c.adelante()) {
        falla(c.error, c.fallido, c.razonValor);
        deshazColocada(c.huecos);
        return false;
    }
    if (!c.limpia()) {
        falla(c.error, c.fallido);
        pendiente_ = true;
        nota_.suelta();
        return false;
    }
    if (!nota_.quita()) {
        falla(errno, nota_.nombre());
        pendiente_ = true;
        nota_.suelta();
        return false;
    }
    return true;
}

bool Sustitucion::deshazColocada(std::vector<int>& huecos) {
    // The undo is noted before it begins: a kill during it leaves the next
    // start to carry it on, never to put back half of the change.  A note
    // that cannot say so is left saying COLOCA: the next start finishes
    // the change instead.
    NotaDeSustitucion n = escrita_;
    n.fase = kDeshace;
    bool hecho = false;
    if (nota_.escribe(codificaSustitucion(tipo_, n))) {
        escrita_ = n;
        Cambio c{carpeta_, n, huecos, {}, 0, {}};
        hecho = c.atras(valor_) && nota_.quita();
        huecos = c.huecos;
    }
    pendiente_ = !hecho;
    nota_.suelta();
    return hecho;
}

void Sustitucion::abandona() {
    if (!preparada_) return;
    preparada_ = false;
    // The note goes only when everything built aside went: else the next
    // start removes it.
    Cambio c{carpeta_, escrita_, {}, {}, 0, {}};
    if (c.quitaApartes()) nota_.quita();
    pendiente_ = nota_.tenida();
    nota_.suelta();
}

Reanudado retomaSustitucion(const fs::path& carpeta, const std::string& nombre, std::string_view tipo,
                            const std::function<bool(const std::string&)>& propio, const ValorDelCambio& valor) {
    NotaEnCurso nota(carpeta, nombre);
    Nota bruta;
    if (std::optional<Reanudado> r = tomaParaReanudar(nota, tipo, bruta)) return *r;
    const std::optional<NotaDeSustitucion> leida = leeSustitucion(bruta);
    if (!leida) return {Reanudacion::Danada, nombre, {}};
    // A note naming files that are not its work's is not acted on.
    for (const std::string& f : bruta.ficheros)
        if (!propio(f)) return {Reanudacion::Danada, nombre, {}};
    Cambio c{carpeta, *leida, {}, {}, 0, {}};
    const NotaDeSustitucion& n = c.n;

    // What every name the note gives holds now.
    std::vector<Visto> vistos(n.reemplazos.size());
    for (std::size_t i = 0; i < n.reemplazos.size(); ++i) {
        const Reemplazo& r = n.reemplazos[i];
        if (!huellaFichero(c.ruta(r.aparte), vistos[i].aparte) || !huellaFichero(c.ruta(r.vivo), vistos[i].vivo) ||
            !huellaFichero(c.ruta(r.copia), vistos[i].copia))
            return sinTerminar(nombre, errno);
    }
    bool borrablesSuyos = true;
    for (std::size_t i = 0; i < n.borrar.size(); ++i) {
        std::optional<std::string> h;
        if (!huellaFichero(c.ruta(n.borrar[i]), h)) return sinTerminar(nombre, errno);
        borrablesSuyos = borrablesSuyos && (!h || h == n.borrados[i]);
    }

    if (n.fase == kPrepara) {
        // Cut before any live file was touched: what was being built goes,
        // where the live files are still those the note found.  Else the
        // note is not this folder's: set aside, nothing removed.
        for (std::size_t i = 0; i < n.reemplazos.size(); ++i)
            if (vistos[i].vivo != n.vivos[i]) return apartaAjena(nota);
        if (!c.quitaApartes() || !nota.quita()) return sinTerminar(nombre, c.error ? c.error : errno);
        return {Reanudacion::Deshecha, nombre, {}};
    }

    // How far each replacement went, by the identities of its files.
    bool suya = borrablesSuyos;
    for (std::size_t i = 0; i < n.reemplazos.size(); ++i) {
        const Hueco h = huecoDe(vistos[i], n.vivos[i], n.apartes[i]);
        c.huecos.push_back(h);
        // An undo cannot bring back a live file whose copy is gone; only an
        // undo removes a file the change made aside.
        suya = suya && h != kAjeno && !(n.fase == kDeshace && h == kSinCopia) &&
               !(h == kRetirado && (n.fase != kDeshace || !n.reemplazos[i].aparteNuevo));
    }
    if (!suya) {
        // Files that are not the note's.  Its change may be half done here
        // when one of its files shows it put in place (the file it made
        // under the live name, the live file under its copy's name) while
        // another shows it not (the file it made still aside, the live file
        // still there, the live name empty): then nothing is touched and
        // the start stops.  Else the work is whole, or never began here,
        // and the note goes aside.
        bool colocado = false, sinColocar = false;
        for (std::size_t i = 0; i < n.reemplazos.size(); ++i) {
            const Visto& v = vistos[i];
            const bool nuevoVivo = v.vivo && v.vivo == n.apartes[i];
            const bool viejoVivo = n.vivos[i] && v.vivo == n.vivos[i];
            const bool igual = nuevoVivo && viejoVivo;  // the same bytes: they tell nothing
            colocado = colocado || (nuevoVivo && !igual) || (n.vivos[i] && v.copia == n.vivos[i]);
            sinColocar = sinColocar || (v.aparte && v.aparte == n.apartes[i]) || (viejoVivo && !igual) || !v.vivo;
        }
        if (colocado && sinColocar) return {Reanudacion::SinTerminar, nombre, cp("ficheros cambiados")};
        return apartaAjena(nota);
    }

    if (n.fase == kColoca) {
        if (!c.ponValor(valor)) return {Reanudacion::SinTerminar, nombre, c.razon(EIO)};
        if (c.adelante()) {
            if (!c.limpia() || !nota.quita()) return sinTerminar(nombre, c.error ? c.error : errno);
            return {Reanudacion::Terminada, nombre, {}};
        }
        NotaDeSustitucion d = n;
        d.fase = kDeshace;
        if (!nota.escribe(codificaSustitucion(tipo, d))) return sinTerminar(nombre, errno);
    }
    c.error = 0;
    if (!c.atras(valor) || !nota.quita())
        return {Reanudacion::SinTerminar, nombre, c.razon(c.error ? c.error : errno)};
    return {Reanudacion::Deshecha, nombre, {}};
}

}  // namespace qdx
