/*
 * Resumes the file swaps that maintenance notes before making them: retomaArrastre for the
 * roll-over of LISTA14, RENTA14 and their index files, and retomaImportaciones for each link
 * table's refresh. Both go through retomaSustitucion, with a test of which files belong to the
 * change. The roll-over also carries the family counter kept in RENTEXTO.DBF as a value of the
 * change. Each outcome that was finished or undone gets the message shown to the user.
 */
#include "listings/sustitucion.h"


#include "kit/areas.h"
#include "kit/correlativo.h"
#include "platform/cp850.h"
#include "platform/dbf.h"
#include "platform/text.h"

namespace qdx {

namespace {

// A file of the table `tabla`: its name, a point and an extension.
bool de(const std::string& fichero, std::string_view tabla) {
    // Only the file name is upper-cased, so the table name must come in upper case: "lista14.ndx"
    // matches LISTA14, while "LISTA14." and "LISTA14.A.B" do not.
    const std::string f = asciiUpper(fichero);
    return f.size() > tabla.size() + 1 && f.starts_with(tabla) && f[tabla.size()] == '.' &&
           f.find('.', tabla.size() + 1) == std::string::npos;
}

}  // namespace

// The lambdas hold a reference to db, which must outlive the returned value.
ValorDelCambio contadorDeFamilias(WorkAreas& db) {
    ValorDelCambio v;
    v.fichero = "RENTEXTO.DBF";
    // A table's fault goes up to the change, which tells it.
    v.lee = [&db]() -> std::optional<long> { return leeCorrelativo(db); };
    v.pon = [&db](long n) { return escribeCorrelativo(db, n); };
    return v;
}

Reanudado retomaArrastre(const DosPaths& rutas) {
    WorkAreas db;
    // These work areas are its own, built over the given paths, and are not the run's.
    db.useDosPaths(&rutas);
    Reanudado r = retomaSustitucion(
        rutas.workDir, std::string(kNotaArrastre), kTipoArrastre,
        [](const std::string& f) {
            // The two tables and their index files.
            for (int area : {kAreaLista, kAreaRenta14}) {
                if (de(f, area == kAreaLista ? "LISTA14" : "RENTA14")) return true;
                for (const IndexSpec& ix : indicesArea(area))
                    if (de(f, std::string_view(ix.file).substr(0, ix.file.find('.')))) return true;
            }
            return false;
        },
        contadorDeFamilias(db));
    if (r.que == Reanudacion::Terminada)
        r.mensaje = cp("¡ RECUPERACION DE CABECERAS INTERRUMPIDA: TERMINADA ! Pulse una tecla");
    if (r.que == Reanudacion::Deshecha)
        r.mensaje = cp("¡ RECUPERACION DE CABECERAS INTERRUMPIDA: NADA CAMBIADO ! Pulse una tecla");
    return r;
}

std::string notaImportacion(std::string_view tabla) { return std::string(tabla) + ".PEN"; }

std::vector<Reanudado> retomaImportaciones(const DosPaths& rutas) {
    std::vector<Reanudado> v;
    for (std::string_view t : kTablasEnlace) {
        Reanudado r = retomaSustitucion(rutas.workDir, notaImportacion(t), kTipoImportacion,
                                        [t](const std::string& f) { return de(f, t); });
        if (r.que == Reanudacion::Terminada || r.que == Reanudacion::Deshecha)
            r.mensaje = cp("¡ IMPORTACION DE ") + std::string(t) + " INTERRUMPIDA: " +
                        (r.que == Reanudacion::Terminada ? "TERMINADA" : "NADA CAMBIADO") + " ! Pulse una tecla";
        // Tables with nothing noted are left out, and outcomes other than finished or undone go up
        // without a message.
        if (r.que != Reanudacion::Nada) v.push_back(std::move(r));
    }
    return v;
}

}  // namespace qdx
