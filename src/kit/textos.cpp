#include "kit/textos.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <utility>

#include "platform/cp850.h"
#include "platform/dbf.h"
#include "platform/fileio.h"
#include "platform/screen.h"
#include "platform/text.h"
#include "kit/areas.h"
#include "kit/nota.h"
#include "kit/sustitucion.h"
#include "kit/windows.h"

namespace qdx {

namespace {

std::string clave2(std::string_view clave) { return padRight(clave, 2); }

}  // namespace

// ---- Reading a block ---------------------------------------------------------

CursorTexto::CursorTexto(WorkAreas& db, std::string_view clave) : clave_(clave2(clave)) {
    WorkArea& t = db.area(kAreaTexto);
    GrupoRegistros grupo;
    t.grupoClave(clave_, grupo);
    const DbfField& texto = t.field("TEXTO");
    lineas_.reserve(grupo.size());
    for (std::size_t i = 0; i < grupo.size(); ++i) lineas_.push_back(readChar(texto, grupo.record(i)));
}

std::string CursorTexto::siguiente() {
    std::string s = agotado() || pos_ < 0 ? std::string() : lineas_[static_cast<std::size_t>(pos_)];
    ++pos_;
    return s;
}

std::string CursorTexto::linea(int n) {
    pos_ = n;
    return siguiente();
}

void CursorTexto::salta(int n) { pos_ += n; }

bool F_PANTA(Qdx& q, std::string_view clave, int desde) {
    CursorTexto t(q.db, clave);
    Screen& s = q.con.screen;
    if (t.existe()) F_CENTRA(q, 3, 1, 78, " " + trim(t.linea(desde)) + " ");
    for (int fila = 5; fila <= 21; ++fila) s.write(fila, 1, padRight(t.siguiente(), kAnchoLineaTexto));
    s.clear(23, 1, 23, 78);
    return true;
}

// ---- The register ------------------------------------------------------------

namespace {

using enum TipoBloque;

// Every block the program reads.  A subsystem that paints a new screen or
// writes from a new template adds its line here, under its own heading.
constexpr BloqueRegistrado kBloques[] = {
    // Families: the two cover screens, one after the other under one key.
    {"1 ", 2 * kLineasPantalla, Pantalla, "DATOS1 / DATOS11 (cover screens 1 and 2)"},

    // Income-tax entry: the section menu, each section's screen, and the
    // community deduction lines drawn under "DA" by their offsets.
    {"0 ", kLineasPantalla, Pantalla, "ENTRAREN (section menu)"},
    {"A ", kLineasPantalla, Pantalla, "DATOSA (work income)"},
    {"B ", kLineasPantalla, Pantalla, "DATOSB (real estate)"},
    {"C1", kLineasPantalla, Pantalla, "DATOSC1 (movable capital, first screen)"},
    {"C2", kLineasPantalla, Pantalla, "DATOSC2 (movable capital, second screen)"},
    {"ca", 190, Plantilla, "F_PANTACOM (community deduction lines)"},
    {"J1", kLineasPantalla, Pantalla, "DATOSJ1 (base reductions J1)"},
    {"J2", kLineasPantalla, Pantalla, "DATOSJ2 (base reductions J2)"},
    {"J3", kLineasPantalla, Pantalla, "DATOSJ2 (base reductions J3)"},
    {"M4", kLineasPantalla, Pantalla, "DATOSM4 (two-page deductions M4: summary)"},
    {"M1", kLineasPantalla, Pantalla, "DATOSM4 (M4 page 1)"},
    {"M2", kLineasPantalla, Pantalla, "DATOSM4 (M4 page 2)"},
    {"M5", kLineasPantalla, Pantalla, "DATOSM5 (two-page deductions M5: summary)"},
    {"M6", kLineasPantalla, Pantalla, "DATOSM5 (M5 page 1)"},
    {"M9", kLineasPantalla, Pantalla, "DATOSM5 (M5 page 2)"},
    {"OD", kLineasPantalla, Pantalla, "DATOSOD (other deductions)"},
    {"DC", kLineasPantalla, Pantalla, "DATOSOD (double taxation and other data)"},
    {"DA", kLineasPantalla, Pantalla, "DATOSOD (community deductions)"},
    {"D1", kLineasPantalla, Pantalla, "DATOSD (activities, normal direct estimation)"},
    {"D2", kLineasPantalla, Pantalla, "DATOSD (activities, simplified direct estimation)"},
    {"D4", kLineasPantalla, Pantalla, "DATOSD (activities in modules)"},
    {"D5", kLineasPantalla, Pantalla, "DATOSD (agrarian modules)"},
    {"D6", kLineasPantalla, Pantalla, "DATOSD6 (income attributed by entities)"},
    {"E2", kLineasPantalla, Pantalla, "DATOSE (special imputation F1)"},
    {"E3", kLineasPantalla, Pantalla, "DATOSE (special imputation F2)"},
    {"E4", kLineasPantalla, Pantalla, "DATOSE (special imputation F3)"},
    {"E5", kLineasPantalla, Pantalla, "DATOSE (special imputation F4)"},
    {"F1", kLineasPantalla, Pantalla, "DATOSE (gains per entity G2)"},
    {"F2", kLineasPantalla, Pantalla, "DATOSH (capital gains G1)"},
    {"F3", kLineasPantalla, Pantalla, "DATOSH (transfers of assets G3)"},
    {"F4", kLineasPantalla, Pantalla, "DATOSH (capital gains G4)"},
    {"F5", kLineasPantalla, Pantalla, "DATOSH (capital gains G5)"},

    // Wealth: the class menu (its records 4 to 15 are also the class table
    // of the wealth link) and the entry form of each class (records 1 to 6
    // in the wealth link, 2 to 17 in the row grid).
    {"p0", kLineasPantalla, Pantalla, "wealth menu and class table"},
    {"a ", kLineasPantalla, Pantalla, "class form A"},
    {"b ", kLineasPantalla, Pantalla, "class form B"},
    {"c1", kLineasPantalla, Pantalla, "class form C1"},
    {"c ", kLineasPantalla, Pantalla, "class forms C2 and D"},
    {"d ", kLineasPantalla, Pantalla, "class form E"},
    {"e ", kLineasPantalla, Pantalla, "class forms of one description"},
    {"h ", kLineasPantalla, Pantalla, "class form J"},
    {"k ", kLineasPantalla, Pantalla, "class form M"},
    {"dc", kLineasPantalla, Pantalla, "F_PATRIDC (wealth declaration data)"},

    // Office: the invoice form of the finishing.
    {"fa", kLineasPantalla, Pantalla, "PREPAFAC (fee invoice form)"},

    // Income-tax return viewer: the page index, rows 8 to 20 of its screen.
    {"RO", 13, Plantilla, "ENTRAVIS (page index)"},
    // Its page templates, read line for line by the page routines.
    {"1O", 19, Plantilla, "VISURO1 (page 1)"},
    {"2O", 55, Plantilla, "VISURO2 (page 3)"},
    {"3O", 71, Plantilla, "VISURO3 (page 4)"},
    {"4O", 42, Plantilla, "VISURO4 (page 5)"},
    {"5O", 34, Plantilla, "VISURO5 (page 6)"},
    {"6O", 43, Plantilla, "VISURO6 (page 7)"},
    {"7O", 70, Plantilla, "VISURO7 (page 8)"},
    {"8O", 62, Plantilla, "VISURO8 (page 9)"},
    {"9O", 57, Plantilla, "VISURO9 (page 10)"},
    {"10", 61, Plantilla, "VISURO10 (page 11)"},
    {"11", 39, Plantilla, "VISURO11 (page 12)"},
    {"12", 60, Plantilla, "VISURO12 (page 13)"},
    {"13", 19, Plantilla, "VISURO13 (page 14)"},
    {"14", 55, Plantilla, "VISURO14 (page 15)"},
    {"15", 26, Plantilla, "VISURO15 (page 16)"},
    {"16", 38, Plantilla, "VISURO16 (page 17)"},
    {"17", 35, Plantilla, "VISURO17 (page 18)"},
    {"18", 68, Plantilla, "VISURO18 (page 19)"},
    {"19", 209, Plantilla, "VISURO20 (page 20, the community blocks after its first line)"},
    {"l1", 60, Plantilla, "VISUROL1 (summary 1)"},
    {"l2", 67, Plantilla, "VISUROL2 (summary 2)"},
    {"l3", 39, Plantilla, "VISUROL3 (summary 3)"},

    // Wealth-tax return viewer: the page index from row 8 (its marks on
    // rows 13 to 17), pages 1 and 9 (10 and 32 lines) and page 10.
    {"ro", 10, Plantilla, "ENTVISPA (page index)"},
    {"l ", 42, Plantilla, "VISPA9 (pages 1 and 9)"},
    {"l0", 33, Plantilla, "VISPA10 (page 10)"},
};

}  // namespace

std::span<const BloqueRegistrado> bloquesRegistrados() { return kBloques; }

const BloqueRegistrado* bloqueRegistrado(std::string_view clave) {
    const std::string k = clave2(clave);
    for (const BloqueRegistrado& b : kBloques)
        if (b.clave == k) return &b;
    return nullptr;
}

std::vector<FaltaBloque> compruebaBloques(WorkAreas& db) {
    std::vector<FaltaBloque> faltas;
    for (const BloqueRegistrado& b : kBloques) {
        const int n = CursorTexto(db, b.clave).lineas();
        const bool bien = b.tipo == Pantalla ? n >= b.lineas : n == b.lineas;
        if (!bien) faltas.push_back({&b, n});
    }
    return faltas;
}

std::string describeFalta(const FaltaBloque& f) {
    const BloqueRegistrado& b = *f.bloque;
    std::string s = "block \"" + std::string(b.clave) + "\" (" + std::string(b.lector) + "): ";
    if (f.hallados == 0) s += "missing";
    else s += std::to_string(f.hallados) + " records";
    s += b.tipo == Pantalla ? ", needs at least " : ", needs exactly ";
    return s + std::to_string(b.lineas);
}

// ---- Merging the delivered texts ---------------------------------------------

namespace {

// The fixed records come first in every delivered file, under keys that
// begin with this byte and sort below every block key.
constexpr char kMarcaFijo = '#';

bool esFijo(const RegistroTexto& r) { return !r.clave.empty() && r.clave[0] == kMarcaFijo; }

// A record's place among the records of its key: (key, 0) for the first.
using Identidad = std::pair<std::string, int>;

std::vector<Identidad> identidades(const std::vector<RegistroTexto>& v) {
    std::map<std::string, int> vistos;
    std::vector<Identidad> ids;
    ids.reserve(v.size());
    for (const RegistroTexto& r : v) ids.emplace_back(r.clave, vistos[r.clave]++);
    return ids;
}

}  // namespace

std::vector<RegistroTexto> mezclaTextos(const std::vector<RegistroTexto>& entrega,
                                        const std::vector<RegistroTexto>& viva,
                                        const std::vector<RegistroTexto>* anterior) {
    const std::vector<Identidad> idEntrega = identidades(entrega), idViva = identidades(viva);
    std::map<Identidad, std::size_t> enViva;
    for (std::size_t i = 0; i < viva.size(); ++i) enViva.emplace(idViva[i], i);
    std::map<Identidad, const RegistroTexto*> enAnterior;
    if (anterior) {
        const std::vector<Identidad> idAnterior = identidades(*anterior);
        for (std::size_t i = 0; i < anterior->size(); ++i) enAnterior.emplace(idAnterior[i], &(*anterior)[i]);
    }
    // What the office did to a live record, seen against the delivery last
    // merged (nothing can be seen without it): edited a line that delivery
    // had, or added one that it did not have.
    auto buscaAnterior = [&](std::size_t i) { return enAnterior.find(idViva[i]); };
    auto editada = [&](std::size_t i) {
        auto it = buscaAnterior(i);
        return anterior && it != enAnterior.end() && *it->second != viva[i];
    };
    auto anadida = [&](std::size_t i) { return anterior && buscaAnterior(i) == enAnterior.end(); };

    std::vector<RegistroTexto> mezcla;
    mezcla.reserve(entrega.size());
    std::vector<bool> tomada(viva.size(), false);
    for (std::size_t i = 0; i < entrega.size(); ++i) {
        const RegistroTexto& e = entrega[i];
        if (esFijo(e)) {
            // Same record number: the office's text under the delivered key.
            if (i < viva.size() && esFijo(viva[i])) {
                tomada[i] = true;
                mezcla.push_back({e.clave, viva[i].texto, viva[i].borrado});
            } else {
                mezcla.push_back(e);
            }
            continue;
        }
        auto it = enViva.find(idEntrega[i]);
        if (it != enViva.end()) {
            const std::size_t j = it->second;
            if (viva[j] != e && editada(j)) {
                // The office's edit stands, even where the delivery changed
                // the line as well.
                tomada[j] = true;
                mezcla.push_back(viva[j]);
                continue;
            }
            // A line the office added where the delivery now has one of
            // its own does not stand for it: it is kept after the block.
            if (viva[j] == e || !anadida(j)) tomada[j] = true;
        }
        mezcla.push_back(e);
    }
    // What the delivery has no place for: the office's own records stay,
    // after the delivered ones (so after them in key order too).
    for (std::size_t i = 0; i < viva.size(); ++i)
        if (!tomada[i] && (esFijo(viva[i]) || editada(i) || anadida(i))) mezcla.push_back(viva[i]);
    return mezcla;
}

namespace {

// A RENTEXTO file as the merge reads it.
struct TablaTextos {
    std::vector<DbfField> campos;
    std::vector<RegistroTexto> registros;
};

bool mismaTabla(const TablaTextos& a, const TablaTextos& b) {
    auto mismoCampo = [](const DbfField& x, const DbfField& y) {
        return x.name == y.name && x.type == y.type && x.length == y.length && x.decimals == y.decimals;
    };
    return std::equal(a.campos.begin(), a.campos.end(), b.campos.begin(), b.campos.end(), mismoCampo) &&
           std::equal(a.registros.begin(), a.registros.end(), b.registros.begin(), b.registros.end());
}

TablaTextos leeTabla(const DbfTable& t) {
    TablaTextos out{t.fields(), {}};
    const DbfField& clave = t.field("CLAVE");
    const DbfField& texto = t.field("TEXTO");
    std::string buf;
    const std::uint32_t n = t.readRecords(1, t.recordCount(), buf);
    const auto largo = static_cast<std::size_t>(t.recordLength());
    out.registros.reserve(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        std::string_view rec = std::string_view(buf).substr(i * largo, largo);
        out.registros.push_back({readChar(clave, rec), trimRight(readChar(texto, rec)), rec[0] == '*'});
    }
    return out;
}

// The file read whole; nullopt when it is not there or not a readable
// RENTEXTO (damaged, or without its two fields).  Opened only to read: a
// shared opening would give a table without an identity one (a write), and
// a file the merge's note names must hold, until the note says otherwise,
// the bytes the note records for it.
std::optional<TablaTextos> leeFichero(const DosPaths& paths, std::string_view nombre) {
    auto p = paths.resolve(nombre);
    if (!p || !dosFileExists(paths, nombre)) return std::nullopt;
    try {
        return leeTabla(*DbfTable::open(p->string(), OpenMode::ReadOnly));
    } catch (const DbfError&) {
        return std::nullopt;
    }
}

// Writes the merged records into a new table of the delivery's layout,
// forced to disk before anyone renames it into place.
void escribeTabla(const std::filesystem::path& fichero, const std::vector<DbfField>& campos,
                  const std::vector<RegistroTexto>& registros) {
    DbfTable::create(fichero.string(), campos);
    auto t = DbfTable::open(fichero.string(), OpenMode::Exclusive);
    const DbfField& clave = t->field("CLAVE");
    const DbfField& texto = t->field("TEXTO");
    for (const RegistroTexto& r : registros) {
        std::string rec = t->blankRecord();
        if (r.borrado) rec[0] = '*';
        writeChar(clave, rec, r.clave);
        writeChar(texto, rec, r.texto);
        t->appendRecord(rec);
    }
    t->flush();
}

// The new table gets the old one's permissions and, where this user may
// give it, its group: every station's user must still be able to write the
// family counter.
void mismoAcceso(const std::filesystem::path& de, const std::filesystem::path& a) {
    std::error_code ec;
    std::filesystem::permissions(a, std::filesystem::status(de, ec).permissions(), ec);
    struct stat st{};
    if (::stat(de.c_str(), &st) == 0 && ::chown(a.c_str(), static_cast<uid_t>(-1), st.st_gid) != 0) {
        // Not a member of that group: the permissions are kept all the same.
    }
}

constexpr std::string_view kTextosVivos = "RENTEXTO.DBF";
constexpr std::string_view kIndiceTextos = "RENTEXTO.NDX";
// The delivery being merged, copied aside first so that what is recorded as
// merged is exactly what was read, whatever the installer lays meanwhile.
constexpr std::string_view kTextosEnCurso = "RENTEXTO.ENT";
constexpr std::string_view kTextosTemporal = "RENTEXTO.TMP";

// The delivered file goes once it is merged or found merged already (it
// holds what RENTEXTO.ORI now holds); one that another installation laid
// meanwhile (other texts) stays for the next start.
bool retiraEntrega(const DosPaths& paths) {
    const auto entregada = leeFichero(paths, kTextosEntregados);
    const auto mezclada = leeFichero(paths, kTextosMezclados);
    if (!entregada || !mezclada || !mismaTabla(*entregada, *mezclada)) return true;
    return dosErase(paths, kTextosEntregados);
}

// The merge's own lock: the whole of RENTEXTO.LCK, a file that no step of
// the merge renames or replaces, so that its lock means the same file to
// every station from the first step to the last.  A station that finds it
// held waits until the merge is over, then finds the delivery merged.
constexpr std::string_view kCerrojoMezcla = "RENTEXTO.LCK";

class CerrojoMezcla {
public:
    explicit CerrojoMezcla(const DosPaths& paths) {
        const auto p = paths.resolve(kCerrojoMezcla);
        if (!p) return;
        fd_ = ::open(p->c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        held_ = fd_ >= 0 && lockRange(fd_, F_WRLCK, 0, 0, true);
    }
    ~CerrojoMezcla() {
        if (fd_ >= 0) ::close(fd_);  // closing drops the lock
    }
    CerrojoMezcla(const CerrojoMezcla&) = delete;
    CerrojoMezcla& operator=(const CerrojoMezcla&) = delete;
    explicit operator bool() const { return held_; }

private:
    int fd_ = -1;
    bool held_ = false;
};

// ---- The merge's swap ------------------------------------------------------------
//
// A merge into live texts puts its files in place through the one swap
// (kit/sustitucion.h) on the note RENTEXTO.PEN, under RENTEXTO.LCK held
// throughout: the merged table written aside (.TMP) takes the live name,
// the live table kept as RENTEXTO.DB1 when the merge is the first, and the
// delivery copied aside (.ENT) takes the name of the last merged delivery
// (.ORI); the old index goes.  The delivery goes once the swap is whole.
constexpr std::string_view kNotaTextos = "RENTEXTO.PEN";
constexpr std::string_view kTipoTextos = "TEXTOS";
// The names the live table and the last merged delivery keep until the
// swap is whole, when the live table is not kept as RENTEXTO.DB1.
constexpr std::string_view kTextosCopia = "RENTEXTO.ANT";
constexpr std::string_view kMezcladosCopia = "RENTEXTO.ORA";

// The only files a note of the merge may name.
constexpr std::string_view kFicherosMezcla[] = {kTextosEnCurso,   kTextosTemporal,   kTextosVivos, kIndiceTextos,
                                                kTextosMezclados, kTextosAnteriores, kTextosCopia, kMezcladosCopia};

bool deLaMezcla(const std::string& f) {
    return std::find(std::begin(kFicherosMezcla), std::end(kFicherosMezcla), f) != std::end(kFicherosMezcla);
}

bool fuerzaCarpeta(const DosPaths& paths) { return syncFolderOf((paths.workDir / ".").c_str()); }

// A file of the folder gone (or never there); false when it stays.
bool quitaFichero(const DosPaths& paths, std::string_view nombre) {
    return !dosFileExists(paths, nombre) || dosErase(paths, nombre);
}

RenovacionTextos renuevaBajoCerrojo(const DosPaths& paths);

}  // namespace

RenovacionTextos renuevaTextos(const DosPaths& paths) {
    if (!dosFileExists(paths, kTextosEntregados)) return RenovacionTextos::Nada;
    // Every file of the merge (RENTEXTO.ENT, .TMP, .ORI, .DB1 and the
    // delivery) is touched only under the lock.  Without it (a folder that
    // refuses the lock file) nothing is done.
    CerrojoMezcla cerrojo(paths);
    if (!cerrojo) return RenovacionTextos::Aplazada;
    return renuevaBajoCerrojo(paths);
}

Reanudado retomaTextos(const DosPaths& paths) {
    const std::string nombre(kNotaTextos);
    // A note is always whole on disk (written beside and renamed): one
    // that fails its check now is damaged, whoever holds it.
    const LecturaNota vista = leeNota(paths.workDir, nombre, kTipoTextos);
    if (vista.estado == EstadoNota::Ausente) return {};
    if (vista.estado == EstadoNota::Danada) return {Reanudacion::Danada, nombre, {}};
    // Under the merge's lock: a station merging now is let finish, and no
    // merge begins while this one finishes or undoes the note.
    CerrojoMezcla cerrojo(paths);
    if (!cerrojo) return {Reanudacion::SinTerminar, nombre, razonError(errno)};
    Reanudado r = retomaSustitucion(paths.workDir, nombre, kTipoTextos, deLaMezcla);
    // Either way the clerk has nothing to do: an undone merge is made again
    // by this same start (the delivery is still there), a finished one is
    // what the last start began.  The delivery it merged goes now.
    if (r.que == Reanudacion::Terminada) retiraEntrega(paths);
    return r;
}

namespace {

RenovacionTextos renuevaBajoCerrojo(const DosPaths& paths) {
    // Merged by another station while this one waited for the lock.
    if (!dosFileExists(paths, kTextosEntregados)) return RenovacionTextos::Nada;
    // A merge cut short is the start's resume's to finish or undo first
    // (retomaTextos); a note that cannot be read is never written over.
    if (leeNota(paths.workDir, kNotaTextos, kTipoTextos).estado != EstadoNota::Ausente)
        return RenovacionTextos::Aplazada;

    if (!dosFileExists(paths, kTextosVivos)) {
        // No live texts yet: the delivery becomes them, and is recorded as
        // merged.  Nothing of the office's is at stake, and every step may
        // be made again: a start cut short leaves the delivery in place
        // for the next.
        if (!leeFichero(paths, kTextosEntregados)) return RenovacionTextos::Rechazada;
        if (!quitaFichero(paths, kIndiceTextos)) return RenovacionTextos::Aplazada;
        if (!dosCopy(paths, kTextosEntregados, kTextosMezclados)) return RenovacionTextos::Aplazada;
        if (!dosRename(paths, kTextosEntregados, kTextosVivos) || !fuerzaCarpeta(paths))
            return RenovacionTextos::Aplazada;
        return RenovacionTextos::Instalada;
    }

    // The note first, naming every file the merge may put in place and the
    // live ones as they are, before the first of them is made.  The office's
    // table as it was before the first merge is kept for good as
    // RENTEXTO.DB1: a later merge never writes over it.
    const bool primera = !dosFileExists(paths, kTextosAnteriores);
    Sustitucion cambio(paths.workDir, std::string(kNotaTextos), kTipoTextos);
    if (!cambio.prepara({{std::string(kTextosTemporal), std::string(kTextosVivos),
                          std::string(primera ? kTextosAnteriores : kTextosCopia), primera},
                         {std::string(kTextosEnCurso), std::string(kTextosMezclados), std::string(kMezcladosCopia)}}))
        return RenovacionTextos::Aplazada;
    // What a swap that did not go through leaves this start.
    auto noColocada = [&] {
        return cambio.pendiente() ? RenovacionTextos::SinTerminar : RenovacionTextos::Aplazada;
    };

    if (!dosCopy(paths, kTextosEntregados, kTextosEnCurso)) return RenovacionTextos::Aplazada;
    const std::optional<TablaTextos> entrega = leeFichero(paths, kTextosEnCurso);
    if (!entrega) return RenovacionTextos::Rechazada;
    const std::optional<TablaTextos> anterior = leeFichero(paths, kTextosMezclados);
    if (anterior && mismaTabla(*entrega, *anterior)) {
        // The same texts, perhaps written by another build: the file the
        // installer compares with becomes this one.  No live table changes.
        if (!cambio.coloca()) return noColocada();
        retiraEntrega(paths);
        return RenovacionTextos::AlDia;
    }

    // The live table is held exclusively from before it is read until the
    // merged one has taken its name: no station may write the family
    // counter into a table that is about to be replaced.
    const std::filesystem::path vivo = *paths.resolve(kTextosVivos);
    std::unique_ptr<DbfTable> viva;
    try {
        viva = DbfTable::open(vivo.string(), OpenMode::Exclusive);
    } catch (const DbfError& e) {
        // In use by another station, or a file this station may only read.
        if (e.code() == DbfErrc::InUse || e.code() == DbfErrc::ReadOnly) return RenovacionTextos::Aplazada;
        throw;
    }
    const TablaTextos actual = leeTabla(*viva);
    const std::vector<RegistroTexto> mezcla =
        mezclaTextos(entrega->registros, actual.registros, anterior ? &anterior->registros : nullptr);

    const std::filesystem::path temporal = *paths.resolve(kTextosTemporal);
    try {
        escribeTabla(temporal, entrega->campos, mezcla);
    } catch (const DbfError&) {
        return RenovacionTextos::Aplazada;
    }
    mismoAcceso(vivo, temporal);
    // The old index goes with the old table: the opening builds it anew.
    const bool colocada = cambio.coloca({std::string(kIndiceTextos)});
    viva.reset();
    if (!colocada) return noColocada();
    retiraEntrega(paths);
    return RenovacionTextos::Renovada;
}

}  // namespace

}  // namespace qdx
