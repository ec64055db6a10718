#include "listings/borrado.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "kit/areas.h"
#include "kit/facturas.h"
#include "kit/settings.h"
#include "kit/familia.h"
#include "platform/cp850.h"
#include "platform/dbf.h"
#include "platform/diario.h"
#include "platform/fileio.h"
#include "platform/systemtext.h"
#include "platform/text.h"

namespace qdx {

namespace fs = std::filesystem;

namespace {

// The two tables a deletion marks, as its note names them.
constexpr std::string_view kRenta14 = "RENTA14.DBF";
constexpr std::string_view kLista14 = "LISTA14.DBF";

int areaDeTabla(std::string_view tabla) {
    if (tabla == kRenta14) return kAreaRenta14;
    if (tabla == kLista14) return kAreaLista;
    return 0;
}

std::string registroCrudo(WorkArea& w, std::uint32_t numero) {
    std::string rec;
    if (numero == 0 || numero > w.recCount() || !w.table().readRecord(numero, rec)) rec.clear();
    return rec;
}

// Marks deleted every record the note names whose content is still the
// one noted (a record with other content is not the deletion's: its
// number was given again).  Done again from any point it was cut at:
// records deleted already are left.  Then both tables are forced to disk.
void marcaNotados(WorkAreas& db, const Nota& n) {
    for (const RegistroNotado& r : n.registros) {
        WorkArea& w = db.area(areaDeTabla(r.tabla));
        const std::string rec = registroCrudo(w, r.numero);
        if (rec.empty() || rec[0] == '*' || huellaRegistro(rec) != r.huella) continue;
        w.go(r.numero);
        w.del();
    }
    db.area(kAreaRenta14).volcado();
    db.area(kAreaLista).volcado();
}

// The family a sound deletion note deletes; 0 when the note is not one
// (a table other than the two, a family out of range).
int familiaDe(const Nota& n) {
    const std::optional<long> f = n.numero("FAMILIA");
    if (!f || *f < 1 || *f > 999 || !n.ficheros.empty()) return 0;
    for (const RegistroNotado& r : n.registros)
        if (areaDeTabla(r.tabla) == 0) return 0;
    return int(*f);
}

// Finishes the deletion of the note taken in `nota` (see terminaBorrado).
BorradoPendiente termina(NotaEnCurso& nota, const Nota& n, WorkAreas& db, bool tomaBloqueos) {
    BorradoPendiente p;
    p.familia = familiaDe(n);
    if (p.familia == 0) {
        p.que = Reanudacion::Danada;
        return p;
    }
    WorkArea& r = db.area(kAreaRenta14);
    WorkArea& l = db.area(kAreaLista);
    if (tomaBloqueos && !(r.lockTable() && l.lockTable())) {
        r.unlock();
        l.unlock();
        return p;
    }
    if (tomaReserva(l, p.familia)) {
        SueltaReservas reserva{l};
        marcaNotados(db, n);
        // The records are on disk deleted: a note that cannot go says
        // nothing more than that at the next start.
        nota.quita();
        p.que = Reanudacion::Terminada;
    }
    if (tomaBloqueos) {
        r.unlock();
        l.unlock();
    }
    return p;
}

// Takes the deletion note over: Tomada, or the answer for the rest.
Toma tomaNota(NotaEnCurso& nota, Nota& n, BorradoPendiente& p) {
    std::string motivo;
    // A writer still at it finishes it itself: it is not waited for.
    const Toma t = nota.toma(kTipoBorrado, n, motivo, std::chrono::milliseconds(0));
    if (t == Toma::Danada) p.que = Reanudacion::Danada;
    if (t == Toma::Error) {
        p.que = Reanudacion::SinTerminar;
        p.motivo = razonError(errno);
    }
    return t;
}

// The note of the deletion of family `numero`: every record of it that
// `db` still shows (RENTA14 first, then LISTA14), with its content's
// identity.
Nota notaDeFamilia(WorkAreas& db, int numero) {
    WorkArea& r = db.area(kAreaRenta14);
    WorkArea& l = db.area(kAreaLista);
    Nota n;
    n.tipo = std::string(kTipoBorrado);
    n.ponNumero("FAMILIA", numero);
    r.orden(1);
    GrupoRegistros grupo;
    r.grupoClave(padLeft(std::to_string(numero), 3), grupo);
    for (std::uint32_t reg : grupo.recnos)
        n.registros.push_back({std::string(kRenta14), reg, huellaRegistro(registroCrudo(r, reg))});
    for (l.busquedaClave(Num(numero)); !l.eof() && l.getN("RENTANUM") == Num(numero); l.skip())
        n.registros.push_back(
            {std::string(kLista14), l.numeroRegistro(), huellaRegistro(registroCrudo(l, l.numeroRegistro()))});
    return n;
}

// The family of a deletion note as the earlier version wrote it (its
// number alone on a line); 0 when the note is not one.
int familiaDeNotaAnterior(const DosPaths& rutas) {
    std::string bytes;
    if (!readWholeFile(rutas.workDir / std::string(kNotaBorrado), bytes) || !esNotaAnterior(bytes) ||
        bytes.size() < 2 || bytes.size() > 4 || bytes.back() != '\n')
        return 0;
    int f = 0;
    for (char c : std::string_view(bytes).substr(0, bytes.size() - 1)) {
        if (c < '0' || c > '9') return 0;
        f = f * 10 + (c - '0');
    }
    return f >= 1 && f <= 999 ? f : 0;
}

// Finishes the deletion of family `familia` that the earlier version's
// note names: it deleted every record of the family still shown, so what
// is left of it now is noted in today's form, in place of that note, and
// deleted as any deletion cut short (see terminaBorrado for the locks).
BorradoPendiente terminaAnterior(NotaEnCurso& nota, int familia, WorkAreas& db, bool tomaBloqueos) {
    BorradoPendiente p;
    p.familia = familia;
    WorkArea& r = db.area(kAreaRenta14);
    WorkArea& l = db.area(kAreaLista);
    if (!tomaBloqueos || (r.lockTable() && l.lockTable())) {
        const Nota n = notaDeFamilia(db, familia);
        if (nota.escribe(n)) {
            p = termina(nota, n, db, false);
        } else {
            p.que = Reanudacion::SinTerminar;
            p.motivo = razonError(errno);
        }
    }
    if (tomaBloqueos) {
        r.unlock();
        l.unlock();
    }
    return p;
}

}  // namespace

bool borraFamilia(Qdx& q, int numero) {
    WorkArea& r = q.db.area(kAreaRenta14);
    WorkArea& l = q.db.area(kAreaLista);
    // The settings brought up to the invoices before any of the family's
    // goes: a number it carries that the settings do not hold yet (a
    // numbering cut before the settings took it) would be given again.
    bool escrito = true;
    (void)ajustesAlDiaDeFacturas(q.mem, settingsPath(q.rutas.workDir), r.table(), &escrito);
    if (!escrito) return false;
    // The records first, then the marks: a mark would move a seek that
    // skips deleted records.
    r.orden(1);
    GrupoRegistros grupo;
    r.grupoClave(padLeft(std::to_string(numero), 3), grupo);
    std::vector<std::uint32_t> lista;
    for (l.busquedaClave(Num(numero)); !l.eof() && l.getN("RENTANUM") == Num(numero); l.skip())
        lista.push_back(l.numeroRegistro());
    std::optional<CambioVarios> cambio;
    try {
        cambio.emplace(l.table().folder(), "ELIMINACION DE LA FAMILIA " + std::to_string(numero));
    } catch (const DbfError& e) {
        if (e.code() != DbfErrc::Io) throw;
        return false;
    }
    // Until confirma() the marks are undone whatever ends the work here;
    // after it they stay whatever comes.
    for (std::uint32_t reg : grupo.recnos) {
        r.go(reg);
        r.del();
    }
    for (std::uint32_t reg : lista) {
        l.go(reg);
        l.del();
    }
    cambio->confirma();
    return true;
}

BorradoPendiente terminaBorrado(WorkAreas& db, const DosPaths& rutas, bool tomaBloqueos) {
    NotaEnCurso nota(rutas.workDir, std::string(kNotaBorrado));
    Nota n;
    BorradoPendiente p;
    if (tomaNota(nota, n, p) == Toma::Tomada) return termina(nota, n, db, tomaBloqueos);
    if (p.que != Reanudacion::Danada) return p;
    const int anterior = familiaDeNotaAnterior(rutas);
    return anterior != 0 ? terminaAnterior(nota, anterior, db, tomaBloqueos) : p;
}

std::string mensajeBorradoTerminado(int familia) {
    return cp("¡ ELIMINACION DE LA FAMILIA ") + std::to_string(familia) + cp(" INTERRUMPIDA: TERMINADA ! Pulse una tecla");
}

std::vector<Reanudado> retomaBorrado(const DosPaths& rutas) {
    NotaEnCurso nota(rutas.workDir, std::string(kNotaBorrado));
    Nota n;
    BorradoPendiente p;
    const std::string nombre(kNotaBorrado);
    // The note is read before any table is opened: a damaged one opens none
    // (but one of the earlier version, whose family is known).
    const bool tomada = tomaNota(nota, n, p) == Toma::Tomada;
    const int anterior = !tomada && p.que == Reanudacion::Danada ? familiaDeNotaAnterior(rutas) : 0;
    if (tomada || anterior != 0) {
        try {
            WorkAreas db;
            db.useDosPaths(&rutas);
            db.hideDeleted = true;
            for (int area : {kAreaRenta14, kAreaLista}) {
                const AreaTabla& t = *std::find_if(areasTablas().begin(), areasTablas().end(),
                                                   [area](const AreaTabla& a) { return a.area == area; });
                WorkArea& w = db.use(area, t.tabla, t.alias, OpenMode::Shared);
                w.setIndexes(t.indices);
                w.orden(1);
            }
            p = anterior != 0 ? terminaAnterior(nota, anterior, db, true) : termina(nota, n, db, true);
            db.closeAll();
        } catch (const std::exception& e) {
            p.que = Reanudacion::SinTerminar;
            p.motivo = exceptionMessage(e);
        }
    }
    switch (p.que) {
        case Reanudacion::Nada: return {};
        case Reanudacion::Terminada: return {{p.que, nombre, mensajeBorradoTerminado(p.familia)}};
        case Reanudacion::SinTerminar: return {{p.que, nombre, p.motivo}};
        default: return {{p.que, nombre, {}}};
    }
}

}  // namespace qdx
