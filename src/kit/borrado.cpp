#include "kit/borrado.h"

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "kit/areas.h"
#include "kit/familia.h"
#include "platform/fileio.h"
#include "platform/text.h"

namespace qdx {

namespace fs = std::filesystem;

namespace {

fs::path rutaNota(const DosPaths& rutas) { return rutas.workDir / std::string(kNotaBorrado); }

// The family the note names (0: no note, or nothing readable in it).
int leeNota(const DosPaths& rutas) {
    std::string texto;
    if (!readWholeFile(rutaNota(rutas), texto)) return 0;
    const long n = Num::val(trim(texto)).toLong();
    return n >= 1 && n <= 999 ? int(n) : -1;
}

void quitaNota(const DosPaths& rutas) {
    const fs::path p = rutaNota(rutas);
    writePoint();
    ::unlink(p.c_str());
    syncFolderOf(p.c_str());
}

// Marks deleted every record of the family still visible: RENTA14 first,
// then LISTA14 (its family record and members).  Done again from any point
// it was cut at: records deleted already are hidden.  Then both tables
// are forced to disk.
void marcaFamilia(WorkAreas& db, int numero) {
    WorkArea& r = db.area(kAreaRenta14);
    r.orden(1);
    GrupoRegistros grupo;
    r.grupoClave(padLeft(std::to_string(numero), 3), grupo);
    for (std::uint32_t reg : grupo.recnos) {
        r.go(reg);
        r.del();
    }
    WorkArea& l = db.area(kAreaLista);
    std::vector<std::uint32_t> miembros;
    for (l.busquedaClave(Num(numero)); !l.eof() && l.getN("RENTANUM") == Num(numero); l.skip())
        miembros.push_back(l.numeroRegistro());
    for (std::uint32_t reg : miembros) {
        l.go(reg);
        l.del();
    }
    r.volcado();
    l.volcado();
}

}  // namespace

bool borraFamilia(WorkAreas& db, const DosPaths& rutas, int numero) {
    if (!writeWholeFile(rutaNota(rutas), std::to_string(numero) + "\n")) return false;
    marcaFamilia(db, numero);
    quitaNota(rutas);
    return true;
}

BorradoPendiente terminaBorrado(WorkAreas& db, const DosPaths& rutas, bool tomaBloqueos) {
    BorradoPendiente p;
    if (leeNota(rutas) == 0) return p;
    WorkArea& r = db.area(kAreaRenta14);
    WorkArea& l = db.area(kAreaLista);
    if (tomaBloqueos && !(r.lockTable() && l.lockTable())) {
        r.unlock();
        l.unlock();
        p.familia = leeNota(rutas);
        return p;
    }
    // Read again under the locks: the station that wrote it may have
    // finished meanwhile.
    p.familia = leeNota(rutas);
    if (p.familia < 0) {
        // Nothing can be read of it: there is nothing to finish.
        quitaNota(rutas);
        p.familia = 0;
    } else if (p.familia > 0) {
        if (tomaReserva(l, p.familia)) {
            marcaFamilia(db, p.familia);
            quitaNota(rutas);
            p.terminado = true;
            sueltaReservas(l);
        }
    }
    if (tomaBloqueos) {
        r.unlock();
        l.unlock();
    }
    return p;
}

}  // namespace qdx
