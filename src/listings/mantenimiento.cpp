#include "listings/mantenimiento.h"

#include <array>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string_view>

#include "families/lista14.h"
#include "families/renta.h"
#include "kit/areas.h"
#include "kit/familia.h"
#include "kit/fields.h"
#include "kit/settings.h"
#include "kit/windows.h"
#include "listings/borrado.h"
#include "listings/mantenimiento_comun.h"
#include "listings/sustitucion.h"
#include "platform/cp850.h"
#include "platform/dbf.h"
#include "platform/dospath.h"
#include "platform/text.h"

namespace qdx {

namespace fs = std::filesystem;

std::string mensajeOtroUsuario() { return cp("¡ HAY OTRO USUARIO EN RED. NO PUEDE CONTINUAR "); }

std::string mensajeProgramaAbierto() {
    return cp("¡ PROGRAMA ABIERTO EN OTRO PUESTO: NO PUEDE CONTINUAR ! Pulse una tecla");
}

namespace mant {

void explicacion(Qdx& q, std::string_view titulo, std::span<const LineaTexto> lineas) {
    F_CENTRA(q, 3, 1, 78, cp(titulo));
    for (const LineaTexto& l : lineas) q.con.screen.write(l.fila, 17, cp(l.texto));
}

bool confirma(Qdx& q) {
    q.MMENSAJE.clear();
    const bool si = pregunta(q, cp("¿ CONTINUAR ? [ ]  [+] Sí / [-] Salir"), "+-");
    if (!si) return false;
    limpiaMensaje(q);
    q.con.screen.write(23, 4, "PROCESANDO . . .");
    q.con.keyboard.present();
    return true;
}

void otroUsuario(Qdx& q, const std::string& mensaje) {
    q.db.unlockAll();
    q.db.select(kAreaLista);
    avisoTecla(q, mensaje);
}

const AreaTabla& tablaDeArea(int area) {
    for (const AreaTabla& a : areasTablas())
        if (a.area == area) return a;
    throw DbfError(DbfErrc::Missing, "", "\xB5rea sin tabla: " + std::to_string(area));
}

void reabreCompartidas(Qdx& q, std::span<const int> areas) {
    for (int a : areas) q.db.area(a).close();
    for (int a : areas) {
        const AreaTabla& t = tablaDeArea(a);
        WorkArea& w = q.db.use(a, t.tabla, t.alias, OpenMode::Shared);
        if (!t.indices.empty()) {
            w.setIndexes(t.indices);
            w.orden(1);
        }
    }
    q.db.select(kAreaLista);
}

bool reabreExclusivas(Qdx& q, std::span<const int> areas) {
    for (int a : areas) q.db.area(a).close();
    try {
        for (int a : areas) {
            const AreaTabla& t = tablaDeArea(a);
            q.db.use(a, t.tabla, t.alias, OpenMode::Exclusive);
        }
        return true;
    } catch (const DbfError& e) {
        reabreCompartidas(q, areas);
        if (e.code() == DbfErrc::InUse) return false;
        throw;
    }
}

}  // namespace mant

using namespace mant;

namespace {

// The whole-table locks of the four shared tables, released on every way
// out of the option, as the option ends or throws.
class BloqueosTablas {
public:
    explicit BloqueosTablas(Qdx& q) : q_(q) {
        for (int a : kAreasBloqueo) {
            if (!q_.db.area(a).lockTable()) {
                otroUsuario(q_);
                return;
            }
        }
        tomados_ = true;
    }
    ~BloqueosTablas() {
        q_.db.unlockAll();
        if (q_.db.area(kAreaLista).used()) q_.db.select(kAreaLista);
        q_.MMENSAJE.clear();
    }
    BloqueosTablas(const BloqueosTablas&) = delete;
    BloqueosTablas& operator=(const BloqueosTablas&) = delete;
    explicit operator bool() const { return tomados_; }

private:
    Qdx& q_;
    bool tomados_ = false;
};

// Clears every mark of CARACTER: reservations whose station is gone and
// batch marks.  A reservation whose station still holds its lock is left.
void liberaMarcas(WorkArea& l) {
    for (l.goTop(); !l.eof(); l.skip()) {
        const std::string marca = padRight(l.getC("CARACTER"), 2);
        if (marca == lista::caracter::kLibre) continue;
        const long long numero = l.getN("RENTANUM").toLong();
        if (marca[0] == lista::caracter::kMarcaReserva && lista::numeroValido(numero) &&
            !tomaReserva(l, int(numero)))
            continue;
        if (l.bloqueoRegistro()) l.replace("CARACTER", lista::caracter::kLibre);
    }
    l.unlock();
    sueltaReservas(l);
}

}  // namespace

// ---- Option 1 ---------------------------------------------------------------------

void restauraIndices(Qdx& q) {
    explicacion(q, " 5.1.- RESTAURAR INDICES ", kTextoIndices);
    if (!confirma(q)) return;
    if (!reconstruyeIndices(q)) otroUsuario(q, mensajeProgramaAbierto());
}

bool reconstruyeIndices(Qdx& q) {
    // Index files are rewritten whole: no other station may have a table
    // open, or its seeks and saves would meet a half-built index.
    q.db.unlockAll();
    if (!reabreExclusivas(q, kAreasBloqueo)) return false;
    try {
        for (const AreaTabla& a : areasTablas()) {
            if (a.indices.empty()) continue;
            for (const IndexSpec& ix : a.indices) dosErase(q.rutas, ix.file);
            WorkArea& w = q.db.area(a.area);
            w.setIndexes(a.indices);  // each one built anew from its table
            w.orden(1);
        }
        liberaMarcas(q.db.area(kAreaLista));
        if (q.mem.MMEMDOS == "-") q.db.volcadoAll();
    } catch (...) {
        reabreCompartidas(q, kAreasBloqueo);
        throw;
    }
    reabreCompartidas(q, kAreasBloqueo);
    return true;
}

// ---- Option 3 ---------------------------------------------------------------------

namespace {

constexpr int kTeclasEliminar[] = {'+', '-', '.'};

// The row under the explanation where the family to delete is named.
constexpr int kFilaEliminada = 16;

// A family number that cannot be deleted: none outside 1 to 998, and the
// new family's 999 has no place here.
bool rechazoFamilia(Qdx& q) {
    return rechazoEntre(q, Num(lista::kNumeroMinimo), Num(lista::kNumeroMaximo));
}

}  // namespace

void eliminaDeclaracion(Qdx& q) {
    Console& c = q.con;
    Screen& s = c.screen;
    explicacion(q, " 5.3.- ELIMINAR UNA DECLARACION ", kTextoEliminar);
    FamiliaActual& f = q.familia;
    f.MNUMERO = 0;
    f.MNOMBRE.assign(35, ' ');
    q.MMENSAJE = "ELIJA DECLARACION A ELIMINAR";
    const std::size_t ventanas = q.A_VENTANA.size();
    WorkArea& l = q.db.area(kAreaLista);
    for (;;) {
        q.db.select(kAreaLista);
        for (int k : kTeclasEliminar) bindKey(q, k, F_SETMENU);
        aviso(q);
        preguntaFamilia(
            q, [](Qdx& k) { return lista::numeroValido(k.familia.MNUMERO.toLong()) || rechazoFamilia(k); },
            "ELIJA DECLARACION A ELIMINAR");
        {
            Confirmacion sinConfirmar(q);
            c.entry.read();
        }
        for (int k : kTeclasEliminar) unbindKey(q, k);
        cierraHasta(q, ventanas);
        limpiaMensaje(q);

        if (f.MNUMERO == Num(-1)) return;
        // "+" gives the code of a new family, which has no place here: it
        // is refused as a typed number out of range is.
        if (f.MNUMERO == Num(999)) {
            rechazoFamilia(q);
            continue;
        }
        if (f.MNUMERO.isZero()) {
            F_LOCA(q);
            q.MMENSAJE = "ELIJA DECLARACION A ELIMINAR";
            continue;
        }
        // What was shown of the number before goes with it.
        s.clear(1, 1, 1, 78);
        s.clear(kFilaEliminada, 1, kFilaEliminada, 78);
        s.clear(19, 1, 19, 78);
        // A deletion that a station gone left half done is undone (and the
        // user told) before the family is read.
        recuperaFamilias(q);
        q.db.select(kAreaLista);
        if (!l.busquedaClave(f.MNUMERO)) {
            q.MMENSAJE = cp(" ¡ NO EXISTE !");
            continue;
        }
        const int numero = int(f.MNUMERO.toLong());
        f.MNOMBRE = padRight(l.getC("DECLANOM"), 35);
        s.write(1, 4, "Familia    : ");
        s.write(1, 17, formatMask(f.MNUMERO, "999"));
        s.write(1, 22, f.MNOMBRE);
        const std::string renimpres = l.getC("RENIMPRES");
        if (lista::declaracionGuardada(renimpres) || lista::declaracionGuardada(l.getC("PATIMPRES"))) {
            q.MMENSAJE = cp(" ¡ ESTA GUARDADA !");
            s.write(19, 18, cp("Está en el disquete con ") + "A:RENTA_" + trimLeft(renimpres) + ".DBF");
            continue;
        }
        // The family's reservation, held until the deletion ends: a family
        // that a live station has chosen is refused (the whole-table locks
        // do not see its reservation, and that station would go on saving
        // into the deleted records), and while the deletion runs no station
        // that reserves families can take this one.  A mark whose station
        // is gone (its reservation lock can be had) does not stop it.
        if (!tomaReserva(l, numero)) {
            q.MMENSAJE = cp(" ¡ DECLARACION RESERVADA !");
            continue;
        }
        q.MMENSAJE.clear();
        {
            // The reservation goes however the deletion ends.
            SueltaReservas reserva{l};
            // The family the question is about, under the explanation.
            s.write(kFilaEliminada, 17, cp("Declaración a eliminar : ") + formatMask(f.MNUMERO, "999") + "  " +
                                            trimRight(f.MNOMBRE));
            const bool si = confirma(q);
            // The family's records go as one change: a kill part-way leaves
            // it to be undone whole by the next station.
            if (si && !borraFamilia(q, numero))
                avisoTecla(q, cp("¡ NO SE PUEDE ELIMINAR: ERROR AL ESCRIBIR EN LA CARPETA ! Pulse una tecla"));
        }
        q.db.select(kAreaLista);
        return;
    }
}

// ---- Option 5 ---------------------------------------------------------------------

bool exportacionCompleta(const fs::path& fichero) {
    std::ifstream in(fichero, std::ios::binary);
    if (!in) return false;
    std::string todo((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return false;
    while (!todo.empty() && todo.back() == '\x1A') todo.pop_back();
    return todo.empty() || todo.back() == '\n';
}

namespace {

// What became of one link table.
enum class Refresco { Hecho, NoEsta, EnUso, Incompleto, Pendiente };

// Loads a link table from its text export into a new table beside it and
// puts the new one in place only when the whole file was read; the old
// table is held exclusively meanwhile, so that no import reads it half
// replaced.  The replacement is noted before the new table is built, so
// that a kill at any instant leaves the next start the old table or the
// new one, whole (retomaImportaciones).
Refresco refrescaEnlace(Qdx& q, std::string_view nombre, int& error) {
    const std::string tabla = std::string(nombre) + ".DBF";
    const std::string texto = std::string(nombre) + ".TXT";
    if (!dosFileExists(q.rutas, tabla) || !dosFileExists(q.rutas, texto)) return Refresco::NoEsta;
    const auto rutaTabla = q.rutas.resolve(tabla);
    const auto rutaTexto = q.rutas.resolve(texto);
    if (!rutaTabla || !rutaTexto) return Refresco::NoEsta;

    std::unique_ptr<DbfTable> vieja;
    try {
        vieja = DbfTable::open(rutaTabla->string(), OpenMode::Exclusive);
    } catch (const DbfError& e) {
        if (e.code() == DbfErrc::InUse) return Refresco::EnUso;
        throw;
    }
    if (!exportacionCompleta(*rutaTexto)) return Refresco::Incompleto;

    // The new table is built under the extension NUE; the live one keeps
    // the extension ANT until the new one has its name.
    const std::string aparte = std::string(nombre) + ".NUE";
    Sustitucion cambio(q.rutas.workDir, notaImportacion(nombre), kTipoImportacion);
    WorkArea& w = q.db.area(kAreaEnlace);
    bool colocada = false;
    try {
        if (cambio.prepara({{aparte, rutaTabla->filename().string(), std::string(nombre) + ".ANT"}})) {
            const fs::path nueva = q.rutas.workDir / aparte;
            DbfTable::create(nueva.string(), vieja->fields());
            w.use(nueva.string(), std::string(nombre), OpenMode::Exclusive);
            w.importSdf(rutaTexto->string());
            w.close();
            colocada = cambio.coloca();
        }
    } catch (const DbfError&) {
        w.close();
    }
    if (!colocada) {
        cambio.abandona();
        error = cambio.error();
        return cambio.pendiente() ? Refresco::Pendiente : Refresco::Incompleto;
    }
    return Refresco::Hecho;
}

}  // namespace

void importaFicheros(Qdx& q) {
    explicacion(q, " 5.5.- IMPORTAR FICHEROS ", kTextoImportar);
    if (!confirma(q)) return;
    // A refresh that a kill cut short on some station is finished or
    // undone before anything else, and the user told.
    if (!avisaReanudados(q, retomaImportaciones(q.rutas))) return;
    q.db.select(kAreaEnlace);
    for (std::string_view nombre : kTablasEnlace) {
        int error = 0;
        switch (refrescaEnlace(q, nombre, error)) {
            case Refresco::EnUso:
                avisoTecla(q, cp("¡ ") + std::string(nombre) +
                                  cp(" EN USO POR OTRO USUARIO. NO SE HA IMPORTADO ! Pulse una tecla"));
                break;
            case Refresco::Incompleto:
                avisoTecla(q, cp("¡ ") + std::string(nombre) +
                                  cp(".TXT INCOMPLETO. NO SE HA IMPORTADO ! Pulse una tecla"));
                break;
            case Refresco::Pendiente:
                // Neither refreshed nor taken back: the run ends, and the
                // next start finishes or undoes it.
                q.db.area(kAreaEnlace).close();
                avisoTecla(q, mensajeNotaSinTerminar(notaImportacion(nombre), razonError(error)));
                throw FinPrograma{1};
            case Refresco::Hecho:
            case Refresco::NoEsta: break;
        }
        q.con.screen.write(23, 4, "PROCESANDO . . .");
    }
    q.db.area(kAreaEnlace).close();
    q.db.select(kAreaLista);
}

// ---- The menu entry ---------------------------------------------------------------

void ENTRAMAN(Qdx& q) {
    const char opcion = q.MOPCION.empty() ? ' ' : q.MOPCION[0];
    if (opcion == '4') {
        configuraciones(q);
        q.MMENSAJE.clear();
        return;
    }
    BloqueosTablas bloqueos(q);
    if (!bloqueos) return;
    // A family deletion of the earlier program that a kill cut short (its
    // note BORRADO.PEN) is finished first; a damaged note of one lets no
    // option run.
    const BorradoPendiente borrado = terminaBorrado(q.db, q.rutas, false);
    q.db.select(kAreaLista);
    if (!avisaReanudados(q, {{borrado.que, std::string(kNotaBorrado),
                              borrado.que == Reanudacion::Terminada ? mensajeBorradoTerminado(borrado.familia)
                                                                    : borrado.motivo}}))
        return;
    switch (opcion) {
        case '1': restauraIndices(q); break;
        case '2': recuperaCabeceras(q); break;
        case '3': eliminaDeclaracion(q); break;
        case '5': importaFicheros(q); break;
        default: break;
    }
}

}  // namespace qdx
