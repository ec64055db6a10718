#include "listings/borrado.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "kit/areas.h"
#include "kit/familia.h"
#include "platform/cp850.h"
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

}  // namespace

bool borraFamilia(WorkAreas& db, int numero) {
    WorkArea& r = db.area(kAreaRenta14);
    WorkArea& l = db.area(kAreaLista);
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
    if (tomaNota(nota, n, p) != Toma::Tomada) return p;
    return termina(nota, n, db, tomaBloqueos);
}

std::string mensajeBorradoTerminado(int familia) {
    return cp("¡ ELIMINACION DE LA FAMILIA ") + std::to_string(familia) + cp(" INTERRUMPIDA: TERMINADA ! Pulse una tecla");
}

std::vector<Reanudado> retomaBorrado(const DosPaths& rutas) {
    NotaEnCurso nota(rutas.workDir, std::string(kNotaBorrado));
    Nota n;
    BorradoPendiente p;
    const std::string nombre(kNotaBorrado);
    // The note is read before any table is opened: a damaged one opens none.
    if (tomaNota(nota, n, p) == Toma::Tomada) {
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
            p = termina(nota, n, db, true);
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
