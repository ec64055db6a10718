#include "shell/qdx.h"

#include <array>
#include <cerrno>
#include <chrono>
#include <sstream>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "calc/ejercicio.h"
#include "platform/cp850.h"
#include "platform/dbf.h"
#include "platform/diario.h"
#include "platform/fileio.h"
#include "platform/keyboard.h"
#include "platform/frontend.h"
#include "platform/mounts.h"
#include "kit/areas.h"
#include "kit/familia.h"
#include "kit/fields.h"
#include "kit/locks.h"
#include "kit/nota.h"
#include "kit/sustitucion.h"
#include "shell/menus.h"
#include "kit/settings.h"
#include "kit/textos.h"
#include "shell/title.h"
#include "kit/windows.h"

namespace qdx {

namespace {


// Index files of the two family tables, erased whenever the tables are
// replaced so that the opening builds them anew.
constexpr std::array<std::string_view, 4> kIndicesFamilias = {"LISTA14.NDX", "RENTA14.NDX", "IMPRE14.NDX",
                                                              "PATRI14.NDX"};

std::vector<std::string> indicesFamilias() { return {kIndicesFamilias.begin(), kIndicesFamilias.end()}; }

// A layout with fewer fields than this is an old one.
constexpr int kCamposLayoutActual = 256;

// Opens a table exclusively; null when another station has it open.
std::unique_ptr<DbfTable> abreExclusiva(const DosPaths& paths, std::string_view nombre) {
    auto p = paths.resolve(nombre);
    if (!p) return nullptr;
    try {
        return DbfTable::open(p->string(), OpenMode::Exclusive);
    } catch (const DbfError& e) {
        if (e.code() == DbfErrc::InUse) return nullptr;
        throw;
    }
}

void borraSiEsta(const DosPaths& paths, std::string_view nombre) {
    if (dosFileExists(paths, nombre)) dosErase(paths, nombre);
}

// Moves the family backups one generation down: DB2 to DB3 (the oldest is
// dropped), DB1 to DB2.  False when one of them cannot be moved (a file
// that cannot be replaced, a folder under that name): DB1 is then still
// there, and the migration must not go on.
bool rotaCopias(const DosPaths& paths) {
    if (!dosFileExists(paths, "LISTA14.DB1")) return true;
    if (dosFileExists(paths, "LISTA14.DB2")) {
        borraSiEsta(paths, "LISTA14.DB3");
        if (!dosRename(paths, "LISTA14.DB2", "LISTA14.DB3")) return false;
    }
    return dosRename(paths, "LISTA14.DB1", "LISTA14.DB2");
}

// Each step of the upgrade puts the delivered tables in place of the live
// ones through the one swap (kit/sustitucion.h) on its note ACTUALIZ.PEN:
// the note is written before the first change, and a note that cannot be
// written leaves every file as it was.  A kill or a power cut part-way
// leaves the note, and the next start (retomaActualizacion) puts every file
// back or finishes the step; a step that can be neither finished nor
// undone at once keeps its note, and the start opens no table over it.
constexpr std::string_view kNotaActualizacion = "ACTUALIZ.PEN";
constexpr std::string_view kTipoActualizacion = "ACTUALIZACION";

// A delivered table put in place of a live one, the live one kept under
// `copia` (or nothing, when there was none).
Reemplazo entregada(const std::string& tabla, const std::string& copia, bool guardada) {
    return {tabla + ".RES", tabla + ".DBF", tabla + "." + copia, guardada, false};
}

// What a swap that did not go through leaves the start.
Actualizacion noColocada(const Sustitucion& s) {
    return s.pendiente() ? Actualizacion::SinTerminar : Actualizacion::Aplazada;
}

Actualizacion migra(const DosPaths& paths) {
    // Both family tables are held exclusively until the new table is in
    // place: a station still working on them would otherwise write into a
    // file that is no longer the live one.
    auto lista = abreExclusiva(paths, "LISTA14.DBF");
    if (!lista) return Actualizacion::Aplazada;
    auto renta = abreExclusiva(paths, "RENTA14.DBF");
    if (!renta && dosFileExists(paths, "RENTA14.DBF")) return Actualizacion::Aplazada;

    // The families are copied into the new table under its delivered name,
    // which then takes the live one's, the live one kept as the first
    // backup; until then the live table stays where it is, so a copy that
    // fails leaves the families in LISTA14.DBF and the next start tries
    // again.  The delivered table is empty: anything in it is what such a
    // failed copy left, and goes.
    Sustitucion cambio(paths.workDir, std::string(kNotaActualizacion), kTipoActualizacion);
    if (!cambio.prepara({entregada("LISTA14", "DB1", true)})) return Actualizacion::Aplazada;
    {
        WorkAreas tmp;
        WorkArea& nueva = tmp.use(1, paths.resolve("LISTA14.RES")->string(), "LISTA14", OpenMode::Exclusive);
        if (nueva.recCount() != 0) nueva.zap();
        nueva.traspaso(*lista);
        nueva.volcado();
        tmp.closeAll();
    }
    if (!rotaCopias(paths)) {
        cambio.abandona();
        return Actualizacion::CopiasBloqueadas;
    }
    if (!cambio.coloca({"LISTA14.NDX", "LISTA14.PAI"})) return noColocada(cambio);
    return Actualizacion::Migracion;
}

Actualizacion instala(const DosPaths& paths) {
    // The delivered pair goes into place together: a family table without
    // its RENTA14 is put back.  A RENTA14.DBF already there is kept.
    std::vector<Reemplazo> pares = {entregada("LISTA14", "ANT", false)};
    if (dosFileExists(paths, "RENTA14.RES") && !dosFileExists(paths, "RENTA14.DBF"))
        pares.push_back(entregada("RENTA14", "ANT", false));
    // Index files left from earlier tables would point into the new ones.
    Sustitucion cambio(paths.workDir, std::string(kNotaActualizacion), kTipoActualizacion);
    if (!cambio.prepara(std::move(pares))) return Actualizacion::Aplazada;
    if (!cambio.coloca(indicesFamilias())) return noColocada(cambio);
    return Actualizacion::Instalacion;
}

Actualizacion sustituyeODescarta(const DosPaths& paths) {
    auto lista = abreExclusiva(paths, "LISTA14.DBF");
    if (!lista) return Actualizacion::Aplazada;
    const int campos = static_cast<int>(lista->fields().size());
    if (campos >= kCamposLayoutActual) {
        lista.reset();
        borraSiEsta(paths, "LISTA14.RES");
        borraSiEsta(paths, "RENTA14.RES");
        return Actualizacion::Descarte;
    }
    // An old layout is replaced only by a whole delivered pair; a lone
    // LISTA14.RES waits for its partner.
    if (!dosFileExists(paths, "RENTA14.RES")) return Actualizacion::Nada;
    auto renta = abreExclusiva(paths, "RENTA14.DBF");
    if (!renta && dosFileExists(paths, "RENTA14.DBF")) return Actualizacion::Aplazada;
    // The old pair is set aside as .PDF and the new one put in its place
    // whole, or everything stays as it was for the next start.
    Sustitucion cambio(paths.workDir, std::string(kNotaActualizacion), kTipoActualizacion);
    if (!cambio.prepara({entregada("LISTA14", "PDF", true), entregada("RENTA14", "PDF", true)}))
        return Actualizacion::Aplazada;
    // The pair an earlier upgrade set aside gives way to this one.
    borraSiEsta(paths, "LISTA14.PDF");
    borraSiEsta(paths, "RENTA14.PDF");
    if (!cambio.coloca(indicesFamilias())) return noColocada(cambio);
    return Actualizacion::Sustitucion;
}

// The run's arrays, scalars and tax-year constants.
void creaGlobales(Qdx& q) {
    q.A_VENTANA.clear();
    q.A_MARCO.clear();

    q.MMENSAJE.clear();
    q.MFECHA = Date::today();
    q.MLONG = q.mem.MMEMPAGINA;
    q.MCURSOR = q.mem.MMEMCURSOR;
    const Ejercicio& ej = ejercicio();
    q.MRENPERINI = ej.inicio;
    q.MRENPERFIN = ej.fin;
    q.familia.limpia();
}

}  // namespace

void avisaReparaciones(Qdx& q) {
    for (const TableRepair& r : takeTableRepairs())
        avisoTecla(q, cp("¡ ") + r.table + " PERDIO " + std::to_string(r.lost) +
                          (r.lost == 1 ? cp(" REGISTRO: RESTAURE LA COPIA ! Pulse una tecla")
                                       : cp(" REGISTROS: RESTAURE LA COPIA ! Pulse una tecla")));
    // What the folder's log undid or could not apply, told once.
    for (const std::string& a : takeAvisosDiario()) avisoTecla(q, a);
}

Reanudado retomaActualizacion(const DosPaths& paths) {
    // Only the family tables' own files, named as the upgrade names them.
    auto propio = [](const std::string& f) {
        return f.size() == 11 && (f.starts_with("LISTA14.") || f.starts_with("RENTA14.") ||
                                  f.starts_with("IMPRE14.") || f.starts_with("PATRI14."));
    };
    Reanudado r = retomaSustitucion(paths.workDir, std::string(kNotaActualizacion), kTipoActualizacion, propio);
    const std::string antes = cp("¡ ACTUALIZACION DE FICHEROS INTERRUMPIDA: ");
    if (r.que == Reanudacion::Terminada) r.mensaje = antes + "TERMINADA ! Pulse una tecla";
    if (r.que == Reanudacion::Deshecha) r.mensaje = antes + "NADA CAMBIADO ! Pulse una tecla";
    return r;
}

namespace {

// A turn of the start's wait for another station's work: the message row
// says what work it waits for; a key ends the wait.
constexpr int kTurnoEsperaMs = 250;

TurnoDeEspera turnoEnPantalla(Qdx& q) {
    return [&q](std::string_view nombre, std::string_view tipo) {
        limpiaMensaje(q);
        q.con.screen.write(23, 4, mensajeEsperaObra(obraDeNota(nombre, tipo)));
        const auto inicio = std::chrono::steady_clock::now();
        if (q.con.keyboard.inkey(kTurnoEsperaMs) != 0) return false;
        // A keyboard that answers at once without a key (the terminal has
        // gone) must not turn the wait into a busy loop.
        std::this_thread::sleep_until(inicio + std::chrono::milliseconds(kTurnoEsperaMs));
        return true;
    };
}

void procesando(Qdx& q) {
    limpiaMensaje(q);
    q.con.screen.write(23, 4, "PROCESANDO . . .");
}

}  // namespace

bool reanudaNotas(Qdx& q) {
    // Work that another station is doing on the folder's files (a
    // roll-over, an import, the upgrade, the merge) is waited for, as long
    // as it lasts, before anything is looked at; every resume below waits
    // the same way for a note it finds held.  A key ends the wait, and the
    // start with it.
    EsperaDeNotas espera(turnoEnPantalla(q));
    auto avisa = [&q](const std::vector<Reanudado>& r) {
        const bool sigue = avisaReanudados(q, r);
        if (sigue) procesando(q);
        return sigue;
    };
    if (const std::optional<Reanudado> r = esperaObrasEnCurso(q.rutas)) return avisa({*r});
    procesando(q);
    // The start's own work first: the upgrade of the family tables, then
    // the merge of the screen texts.
    if (!avisa({retomaActualizacion(q.rutas)})) return false;
    if (!avisa({retomaTextos(q.rutas)})) return false;
    for (const Reanuda& reanuda : q.reanudaciones)
        if (!avisa(reanuda(q.rutas))) return false;
    return true;
}

int limpiaTemporales(const DosPaths& paths) {
    int quitados = removeStaleTemps(paths.workDir);
    // The form files' folders, which the tax agency's programs read.
    for (std::string_view carpeta : {"\\AEAT\\100\\", "\\AEAT\\714\\"}) {
        const auto p = paths.resolve(carpeta);
        std::error_code ec;
        if (p && std::filesystem::is_directory(*p, ec)) quitados += removeStaleTemps(*p);
    }
    return quitados;
}

Actualizacion actualizaFicheros(const DosPaths& paths) {
    const bool lista = dosFileExists(paths, "LISTA14.DBF");
    const bool res = dosFileExists(paths, "LISTA14.RES");
    if (res && lista && dosFileExists(paths, "LISTA14.PAI")) return migra(paths);
    if (!lista) return res ? instala(paths) : Actualizacion::Nada;
    if (res) return sustituyeODescarta(paths);
    return Actualizacion::Nada;
}

void arranque(Qdx& q) {
    Screen& s = q.con.screen;
    q.carpetaTrabajo(DosPaths::fromEnvironment());
    const DosPaths& paths = q.rutas;
    const auto fichero = settingsPath(paths.workDir);

    // 1. Esc does nothing unless a handler is bound: the field-entry
    // engine's default.
    s.clearAll();
    s.setCursor(0, 0);

    // 2. Settings: defaults, the file over them, the forced values.
    q.mem = initialSettings();
    const SettingsFile estado = restoreSettings(q.mem, fichero);
    forceSettings(q.mem, linkExportsPresent(paths.workDir), q.pantallaColor);

    // 3. Confirmation, the bell of refused keys, and colours.
    entradaSegunAjustes(q);
    if (conColor(q)) colorTrabajo(q);
    else s.colours.set("");

    // 4. The title while the tables are prepared.
    q.MOPCION = " ";
    q.A_VENTANA.clear();
    q.A_MARCO.clear();
    titulo(q);
    colorTrabajo(q);
    procesando(q);
    q.con.keyboard.present();

    // 5 and 6. What stations killed while writing left behind, the upgrade
    // of the data files, the delivered screen texts merged into the
    // office's RENTEXTO, and opening of the tables.
    limpiaTemporales(paths);
    // Work that a note says was cut short is finished or undone by its
    // owner before any table is opened.  A note that cannot be trusted, or
    // work that can be neither finished nor undone, ends the run here: no
    // table is opened on a mix, and the settings file is left as it is.
    auto terminaSinAbrir = [&q] {
        q.guardarMemoria = [](Qdx&) { return true; };  // nothing saved
        throw FinPrograma{1};
    };
    if (!reanudaNotas(q)) terminaSinAbrir();
    Actualizacion actualizacion = Actualizacion::Nada;
    {
        // Work begun meanwhile at another station is waited for as above.
        EsperaDeNotas espera(turnoEnPantalla(q));
        if (const std::optional<Reanudado> r = esperaObrasEnCurso(paths)) {
            avisaReanudados(q, {*r});
            terminaSinAbrir();
        }
        procesando(q);
        actualizacion = actualizaFicheros(paths);
        // An upgrade that an error left half done is resumed at once, or
        // ends the run as a note found at the start would: no table is
        // opened over it.
        if (actualizacion == Actualizacion::SinTerminar && !avisaReanudados(q, {retomaActualizacion(paths)}))
            terminaSinAbrir();
        // A merge that an error left half done is resumed at once, or ends
        // the run as a note found at the start would.
        if (renuevaTextos(paths) == RenovacionTextos::SinTerminar && !avisaReanudados(q, {retomaTextos(paths)}))
            terminaSinAbrir();
    }
    abreTablas(q.db);
    avisaReparaciones(q);
    if (actualizacion == Actualizacion::CopiasBloqueadas)
        avisoTecla(q, cp("¡ ACTUALIZACION APLAZADA: REVISE LISTA14.DB1 A DB3 ! Pulse una tecla"));

    // A working folder whose locks stay on this machine lets a station of
    // another machine open what one here holds; one whose client serves
    // what it read before lets a station read a family as it was before
    // another machine changed it.  Either is told once, at the start.
    if (const auto compartida = shareWarning(paths.workDir))
        avisoTecla(q, cp("¡ CARPETA EN ") + mayusculasMensaje(compartida->system) +
                          (compartida->fault == ShareFault::LocksStayHere
                               ? cp(": SIN BLOQUEOS ENTRE MAQUINAS ! Pulse una tecla")
                               : cp(": LECTURAS ATRASADAS ! Pulse una tecla")));

    // 7. The run's arrays and scalars.
    creaGlobales(q);

    // 8. Link exports (forceSettings has set MMEMIMPOR from them).

    // 9. Key wait; Ins edits the title's free line.
    aviso(q);
    limpiaMensaje(q);
    const std::string aviso23 = settingsFileMessage(estado);
    s.write(23, 4, "Pulse cualquier tecla para continuar . . .");
    if (!aviso23.empty()) {
        // A missing or damaged settings file is told once, on the same row.
        s.clear(23, 1, 23, 78);
        s.write(23, 4, aviso23);
    }
    s.setCursorShape(formaCursor(q.MCURSOR));
    if (q.con.keyboard.wait() == key::Ins && !F_DISTRIBU(q))
        avisoTecla(q, cp("¡ NO SE PUEDE GRABAR LA CONFIGURACION ! Pulse una tecla"));

    // 10. The empty main frame.
    s.clearAll();
    dibujaMarco(q);
    q.MPANTAMENU = s.save(0, 0, Screen::Rows - 1, Screen::Cols - 1);
}

void cierraPrograma(Qdx& q) {
    try {
        // Leaving must end: when another station holds the family record
        // past the limit, the reservation mark stays rather than the
        // program hanging on a terminal that has gone.
        if (q.familia.MREGISLIS != 0 && q.db.area(kAreaLista).used()) liberaFamilia(q, kEsperaCierre);
    } catch (const std::exception&) {
        // Leaving goes on: the settings and the tables matter more.
    } catch (const InputClosed&) {
        // The wait for the lock found no keyboard left: the same.
    }
    const bool guardado = guardaAjustes(q);
    q.db.unlockAll();
    q.db.closeAll();
    // Names put in place whose folder was left to be forced later (the
    // batch of the PDF step): usually the settings' own saving in that
    // folder has done it already.
    const bool nombres = syncPendingFolders();
    // A settings file that cannot be written ends the run as an error, not
    // as a normal exit that would hide the loss of the settings.
    if (!guardado)
        throw std::runtime_error(cp("no se ha podido grabar el fichero de configuración ") +
                                 std::string(kSettingsFileName));
    if (!nombres) throw std::runtime_error(cp("no se ha podido asegurar en disco la carpeta de trabajo"));
}

int QDX(Qdx& q) {
    int estado = 0;
    try {
        arranque(q);
        menuPrincipal(q);
    } catch (const InputClosed&) {
        // The terminal went or the program was told to end: leave as the
        // exit question's "+" would.
    } catch (const FinPrograma& fin) {
        // An operation ends the run for a step outside the program (the
        // PDF step), which its launcher runs on this exit status.
        estado = fin.estado;
    }
    cierraPrograma(q);
    return estado;
}

}  // namespace qdx
