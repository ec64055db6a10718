#include "listings/arrastre.h"

#include <algorithm>
#include <array>
#include <functional>
#include <optional>
#include <span>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string_view>

#include "calc/ejercicio.h"
#include "kit/areas.h"
#include "kit/correlativo.h"
#include "kit/fields.h"
#include "kit/locks.h"
#include "kit/settings.h"
#include "kit/windows.h"
#include "listings/mantenimiento.h"
#include "listings/mantenimiento_comun.h"
#include "listings/sustitucion.h"
#include "platform/cp850.h"
#include "platform/dbf.h"
#include "platform/dospath.h"
#include "platform/systemtext.h"
#include "platform/tablefiles.h"
#include "platform/text.h"

namespace qdx {

namespace fs = std::filesystem;

namespace {

// ---- Copying records between layouts ------------------------------------------------

// One field of the new layout and its namesake in last year's; `bytes` when
// both are defined alike, so the stored bytes are copied as they stand.
struct CampoCopia {
    const DbfField* a;
    const DbfField* de;
    bool bytes;
};

std::vector<CampoCopia> emparejaCampos(const DbfTable& destino, const DbfTable& origen) {
    std::vector<CampoCopia> campos;
    for (const DbfField& f : destino.fields()) {
        const int i = origen.fieldIndex(f.name);
        if (i < 0) continue;  // a new field: blank
        const DbfField& o = origen.field(i);
        campos.push_back({&f, &o, o.type == f.type && o.length == f.length && o.decimals == f.decimals});
    }
    return campos;
}

[[noreturn]] void noCabe(const DbfTable& t, const DbfField& f) {
    throw DbfError(DbfErrc::BadValue, t.path(),
                   "Un valor no cabe en el campo " + f.name + " de " + baseName(t.path()));
}

// The fields of a record of last year's layout put into a blank record of
// the new one; a value converted between types as a table copy does.
void copiaCampos(const DbfTable& destino, const std::vector<CampoCopia>& campos, std::string& rec,
                 std::string_view src) {
    for (const CampoCopia& c : campos) {
        const DbfField& a = *c.a;
        const DbfField& de = *c.de;
        if (c.bytes) {
            std::memcpy(rec.data() + a.offset, src.data() + de.offset, std::size_t(a.length));
            continue;
        }
        if (a.type == 'N') {
            const Num v = de.type == 'N' ? readNumeric(de, src) : Num::val(fieldBytes(de, src));
            if (!writeNumeric(a, rec, v)) noCabe(destino, a);
        } else if (a.type == 'L') {
            if (de.type == 'L') writeLogical(a, rec, readLogical(de, src));
        } else if (a.type != 'D' || de.type == 'D' || de.type == 'C') {
            std::string_view b = fieldBytes(de, src);
            if (de.type == 'N')
                while (!b.empty() && b.front() == ' ') b.remove_prefix(1);
            writeChar(a, rec, b);
        }
    }
}

// A field's bytes holding one value, prepared once and copied into each
// record that takes it.
struct Valor {
    int offset = 0;
    std::string bytes;
};

std::optional<Valor> valorFijo(const DbfTable& t, std::string_view campo,
                               const std::function<void(const DbfField&, std::string&)>& escribe) {
    const int i = t.fieldIndex(campo);
    if (i < 0) return std::nullopt;
    const DbfField& f = t.field(i);
    std::string rec = t.blankRecord();
    escribe(f, rec);
    return Valor{f.offset, rec.substr(std::size_t(f.offset), std::size_t(f.length))};
}

std::optional<Valor> textoFijo(const DbfTable& t, std::string_view campo, std::string_view texto) {
    return valorFijo(t, campo, [&](const DbfField& f, std::string& r) { writeChar(f, r, texto); });
}

std::optional<Valor> numeroFijo(const DbfTable& t, std::string_view campo, const Num& n) {
    return valorFijo(t, campo, [&](const DbfField& f, std::string& r) {
        if (f.type != 'N' || !writeNumeric(f, r, n)) writeChar(f, r, "");
    });
}

void pon(std::string& rec, const std::optional<Valor>& v) {
    if (v) std::memcpy(rec.data() + v->offset, v->bytes.data(), v->bytes.size());
}

// The value of a numeric field is zero: only blanks, zeros, a sign and the
// point (the common case, without parsing), or a text that reads as 0.
bool esCero(const DbfField& f, std::string_view rec) {
    const std::string_view b = fieldBytes(f, rec);
    if (b.find_first_not_of(" 0.+-") == std::string_view::npos) return true;
    return readNumeric(f, rec).isZero();
}

// Reads every record of a table in blocks, passing each one not marked
// deleted to `cada`.
void recorreTabla(const DbfTable& t, const std::function<void(std::string_view)>& cada) {
    const std::size_t len = std::size_t(t.recordLength());
    std::string bloque;
    for (std::uint32_t desde = 1;;) {
        const std::uint32_t n = t.readRecords(desde, 1024, bloque);
        if (n == 0) break;
        for (std::uint32_t k = 0; k < n; ++k) {
            const std::string_view r(bloque.data() + k * len, len);
            if (r[0] != '*') cada(r);
        }
        desde += n;
    }
}

void anade(DbfTable& t, const std::string& rec) {
    if (t.appendRecord(rec) == 0)
        throw DbfError(DbfErrc::InUse, t.path(), "El fichero " + baseName(t.path()) + " est\xA0 en uso");
}

// The fields of last year's results that a family starts the year without.
constexpr std::array<std::string_view, 31> kResultados = {
    "CUOTA",    "BASEREN",   "BASEGEN",  "GANAGEN",  "REDULIM",  "REDULIQ",  "GANAESP",  "BASEESP",
    "ANUHIJOS", "RETENCION", "PENSIEXE", "TIPOMED",  "CUOTAREN", "CUOTAEFE", "CUOTALIQ", "CUOTAEXT",
    "BASEEXT",  "BASEPAT",   "BASENO",   "BASECEU",  "CUOTAPAT", "NUMERICO", "PATGENER", "PATDIVIR",
    "PATCUOTR", "BIENCAT",   "BIENVAL",  "IMPOPAT",  "BIENEXTR", "BASAHORRO", "CUOAHORRO"};

}  // namespace

// ---- The two tables -----------------------------------------------------------------

int arrastraFamilias(const DbfTable& lista13, DbfTable& nueva) {
    const auto campos = emparejaCampos(nueva, lista13);
    const Ejercicio& ej = ejercicio();
    std::vector<std::optional<Valor>> fijos = {
        valorFijo(nueva, "PERIODO", [&](const DbfField& f, std::string& r) { writeDate(f, r, ej.fin); }),
        numeroFijo(nueva, "DIAS", Num(ej.fin - ej.inicio)),
        textoFijo(nueva, "ELEDECLAR", "0"),
        textoFijo(nueva, "RENIMPRES", "  "),
        textoFijo(nueva, "PATIMPRES", "0 "),
        textoFijo(nueva, "REVISADO", " "),
        textoFijo(nueva, "CARACTER", "  "),
    };
    for (std::string_view r : kResultados) fijos.push_back(numeroFijo(nueva, r, Num(0)));
    const int posNumero = nueva.fieldIndex("RENTANUM");
    int mayor = 0;
    std::string rec;
    recorreTabla(lista13, [&](std::string_view src) {
        rec = nueva.blankRecord();
        copiaCampos(nueva, campos, rec, src);
        for (const auto& v : fijos) pon(rec, v);
        if (posNumero >= 0) mayor = std::max(mayor, int(readNumeric(nueva.field(posNumero), rec).toLong()));
        anade(nueva, rec);
    });
    return mayor;
}

void arrastraElementos(const DbfTable& renta13, DbfTable& nueva) {
    const auto campos = emparejaCampos(nueva, renta13);
    const DbfField& clave = renta13.field("CLAVE");
    const DbfField& apartado = renta13.field("APARTADO");
    const DbfField& valor = renta13.field("VALOR");
    const DbfField& valorNuevo = nueva.field("VALOR");
    const int posValorAnt = nueva.fieldIndex("VALORANT");
    const auto apartadoBlanco = textoFijo(nueva, "APARTADO", "  ");
    const auto valorCero = numeroFijo(nueva, "VALOR", Num(0));
    // VALOR1 to VALOR30 are fields 11 to 40 of the layout.
    constexpr int kPrimerImporte = 11;
    std::array<std::optional<Valor>, 31> importesCero;
    for (int k = 1; k <= 30; ++k) {
        const DbfField& f = nueva.field(kPrimerImporte - 1 + k - 1);
        importesCero[std::size_t(k)] = numeroFijo(nueva, f.name, Num(0));
    }
    const bool mismoValor = posValorAnt >= 0 && nueva.field(posValorAnt).type == valorNuevo.type &&
                            nueva.field(posValorAnt).length == valorNuevo.length &&
                            nueva.field(posValorAnt).decimals == valorNuevo.decimals;
    std::string rec;
    recorreTabla(renta13, [&](std::string_view src) {
        const std::string_view c = fieldBytes(clave, src);
        const std::string_view a = fieldBytes(apartado, src);
        const bool bienConValor = c != "  " && c != "FA" && c != "FB" && !esCero(valor, src);
        const bool inmueble = a == "B ";
        if (!bienConValor && c != "BA" && !inmueble) return;
        rec = nueva.blankRecord();
        copiaCampos(nueva, campos, rec, src);
        if (!inmueble) pon(rec, apartadoBlanco);
        // Last year's value becomes the previous year's.
        if (posValorAnt >= 0) {
            const DbfField& ant = nueva.field(posValorAnt);
            if (mismoValor)
                std::memcpy(rec.data() + ant.offset, rec.data() + valorNuevo.offset, std::size_t(ant.length));
            else if (!writeNumeric(ant, rec, readNumeric(valorNuevo, rec)))
                noCabe(nueva, ant);
        }
        pon(rec, valorCero);
        // Real estate keeps VALOR2 to VALOR7, VALOR20 and VALOR21 (its
        // cadastral data); everything else starts the year at zero.
        for (int k = 1; k <= 30; ++k) {
            if (inmueble && ((k >= 2 && k <= 7) || k == 20 || k == 21)) continue;
            pon(rec, importesCero[std::size_t(k)]);
        }
        anade(nueva, rec);
    });
}

// ---- The option ---------------------------------------------------------------------

namespace {

constexpr std::array<mant::LineaTexto, 9> kTextoArrastre = {{
    {7, "¡ ATENCION ! con esta opción se borrarán"},
    {8, "             todas las Declaraciones ya"},
    {9, "             introducidas de 2014 y se"},
    {10, "             añadirán los datos de cabe-"},
    {11, "             cera de las de 2013."},
    {12, "             Se añadiran también los da-"},
    {13, "             tos de Ref.Catastrales."},
    {15, "IMPORTANTE : Indique el directorio donde"},
    {16, "             se encuentren los ficheros"},
}};

// An index file built aside: the live name with the extension NUX.
std::string aparte(std::string_view fichero) {
    const std::string f(fichero);
    return f.substr(0, f.find('.')) + ".NUX";
}

fs::path ruta(const Qdx& q, std::string_view nombre) {
    const auto p = q.rutas.resolve(nombre);
    if (!p) throw DbfError(DbfErrc::Missing, std::string(nombre), "Nombre no v\xA0lido: " + std::string(nombre));
    return *p;
}

// The files the roll-over builds aside for the table of an area (the table
// with the extension NUE, its index files with NUX), the live ones they
// replace, and the names these keep until the change is whole (ANT for the
// table, ANX for an index file).
std::vector<Reemplazo> reemplazosDe(const Qdx& q, int area) {
    const AreaTabla& t = mant::tablaDeArea(area);
    const std::string tabla(t.tabla);
    std::vector<Reemplazo> v;
    v.push_back({tabla + ".NUE", ruta(q, tabla + ".DBF").filename().string(), tabla + ".ANT"});
    for (const IndexSpec& ix : t.indices) {
        const std::string base = ix.file.substr(0, ix.file.find('.'));
        v.push_back({aparte(ix.file), ruta(q, ix.file).filename().string(), base + ".ANX"});
    }
    return v;
}

// A new table aside with the live table's layout, filled by `llena`, and its
// index files built aside.
void construye(Qdx& q, int area, const std::function<void(DbfTable&)>& llena) {
    const AreaTabla& t = mant::tablaDeArea(area);
    const fs::path nueva = ruta(q, std::string(t.tabla) + ".NUE");
    DbfTable::create(nueva.string(), q.db.area(area).table().fields());
    {
        auto tabla = DbfTable::open(nueva.string(), OpenMode::Exclusive);
        llena(*tabla);
        tabla->flush();
    }
    std::vector<IndexSpec> indices;
    for (const IndexSpec& ix : t.indices) indices.push_back({ruta(q, aparte(ix.file)).string(), ix.keyExpr});
    WorkAreas aparteDb;
    WorkArea& w = aparteDb.use(1, nueva.string(), t.alias, OpenMode::Exclusive);
    w.setIndexes(indices);
    w.volcado();
}

}  // namespace

void recuperaCabeceras(Qdx& q) {
    Screen& s = q.con.screen;
    mant::explicacion(q, " 5.2.- RECUPERAR CABECERAS DE 2013 ", kTextoArrastre);
    s.write(17, 17, std::string(13, ' ') + "\"LISTA13.DBF\" y \"RENTA13.DBF\".");
    s.clear(18, 17, 18, 78);

    // An invoice numbering that an earlier version left pending names
    // invoice lines that the roll-over takes away: it is finished first
    // (6.2), and the roll-over does not begin.
    if (numeracionAnteriorPendiente(q.rutas.workDir)) {
        avisoTecla(q, cp("¡ NUMERACION PENDIENTE: TERMINELA CON LA OPCION 6.2 ! Pulse una tecla"));
        return;
    }

    // 2. The folder of last year's tables.
    aviso(q);
    std::string nuevoDir = padRight(left(q.mem.MMEMDIRANT, 8), 8);
    limpiaMensaje(q);
    s.write(23, 4, cp("¿ DIRECTORIO ? [        ]  [        ] Salir"));
    F_GET(q, 23, 20, nuevoDir, std::string(8, '!'));
    q.con.entry.read();
    if (isBlank(nuevoDir)) return;

    // 3. Both tables must be there.
    const std::string carpeta = trim(nuevoDir);
    limpiaMensaje(q);
    const std::string dosLista = "\\" + carpeta + "\\LISTA13.DBF";
    const std::string dosRenta = "\\" + carpeta + "\\RENTA13.DBF";
    if (!dosFileExists(q.rutas, dosLista) || !dosFileExists(q.rutas, dosRenta)) {
        aviso(q);
        aviso(q);
        q.db.unlockAll();
        s.write(23, 4, cp("¡ NO ESTAN LOS FICHEROS EN EL DIRECTORIO \\") + carpeta + "!");
        q.con.keyboard.wait();
        limpiaMensaje(q);
        return;
    }

    // 4. and 5. What will be read, and the confirmation.
    s.clear(15, 17, 18, 78);
    s.write(15, 17, cp("IMPORTANTE : Los datos se recuperarán de"));
    s.write(16, 17, "             los ficheros de 2013 :");
    s.write(17, 17, std::string(13, ' ') + "\"" + dosLista + "\" y" + std::string(4, ' '));
    s.write(18, 17, std::string(13, ' ') + "\"" + dosRenta + "\"." + std::string(4, ' '));
    if (!mant::confirma(q)) return;

    // 6. The folder is kept in the settings; settings that cannot be
    // written stop the roll-over before anything is changed.
    q.mem.MMEMDIRANT = carpeta;
    if (!guardaAjustes(q)) {
        avisoTecla(q, cp("¡ NO SE PUEDE GRABAR LA CONFIGURACION ! Pulse una tecla"));
        return;
    }

    FalloArrastre fallo;
    const ResultadoArrastre r = arrastra(q, carpeta, &fallo);
    q.db.unlockAll();
    q.db.select(kAreaLista);
    switch (r) {
        case ResultadoArrastre::Hecho: break;
        case ResultadoArrastre::EnUso: avisoTecla(q, mensajeProgramaAbierto()); break;
        case ResultadoArrastre::Fallo: avisoTecla(q, mensajeFalloArrastre(fallo)); break;
        case ResultadoArrastre::Pendiente:
            // Neither finished nor undone: no table is opened on the mix,
            // and the run ends as a start finding the note would.
            avisoTecla(q, mensajeNotaSinTerminar(kNotaArrastre, fallo.razon));
            throw FinPrograma{1};
    }
}

std::string mensajeFalloArrastre(const FalloArrastre& f) {
    return mensajeConRazon(cp("¡ ") + (f.fichero.empty() ? std::string() : f.fichero + ": "),
                           mayusculasMensaje(f.razon), ": NADA CAMBIADO ! Pulse una tecla");
}

ResultadoArrastre arrastra(Qdx& q, std::string_view carpeta, FalloArrastre* fallo) {
    FalloArrastre propio;
    FalloArrastre& f = fallo ? *fallo : propio;
    // Both tables are replaced whole: no other station may have either of
    // them open, and neither is touched unless both new ones are complete.
    constexpr std::array<int, 2> kAreas = {kAreaRenta14, kAreaLista};
    if (!mant::reabreExclusivas(q, kAreas)) return ResultadoArrastre::EnUso;

    // What is built aside and what it replaces is noted before anything is
    // built, and the replacement with the counter is one change: a kill or a
    // power cut at any instant leaves the next start both tables as they
    // were, or both new ones with the counter set (retomaArrastre).
    Sustitucion cambio(q.rutas.workDir, std::string(kNotaArrastre), kTipoArrastre, contadorDeFamilias(q.db));
    bool colocadas = false;
    int mayor = 0;
    try {
        std::vector<Reemplazo> reemplazos = reemplazosDe(q, kAreaLista);
        for (Reemplazo& r : reemplazosDe(q, kAreaRenta14)) reemplazos.push_back(std::move(r));
        if (cambio.prepara(std::move(reemplazos))) {
            // Last year's tables are only read: nothing of this run writes
            // into last year's folder.
            const std::string base = "\\" + std::string(carpeta) + "\\";
            auto lista13 = DbfTable::open(ruta(q, base + "LISTA13.DBF").string(), OpenMode::ReadOnly);
            auto renta13 = DbfTable::open(ruta(q, base + "RENTA13.DBF").string(), OpenMode::ReadOnly);
            construye(q, kAreaLista, [&](DbfTable& t) { mayor = arrastraFamilias(*lista13, t); });
            construye(q, kAreaRenta14, [&](DbfTable& t) { arrastraElementos(*renta13, t); });
            // 9. The family counter: the next new family gets the number
            // after the highest one carried.
            colocadas = cambio.coloca({}, mayor);
        }
        if (!colocadas) f = {cambio.fichero(), cambio.razon()};
    } catch (const DbfError& e) {
        // Last year's tables unreadable, a value that does not fit, a full
        // disk: what was built aside goes, the live tables stay.
        f = {baseName(e.file()), razonTabla(e)};
        colocadas = false;
    } catch (const std::exception& e) {
        f = {"", exceptionMessage(e)};
        colocadas = false;
    }
    if (!colocadas) cambio.abandona();
    if (!colocadas && cambio.pendiente()) {
        // The undo failed: the live tables may be a mix, which no area may
        // open; the note is left for the next start.
        for (int a : kAreas) q.db.area(a).close();
        return ResultadoArrastre::Pendiente;
    }
    // The old files held open here go; the tables are opened shared again,
    // the new ones with the index files built beside them.
    mant::reabreCompartidas(q, kAreas);
    if (!colocadas) return ResultadoArrastre::Fallo;
    // 10.
    if (q.mem.MMEMDOS == "-") q.db.volcadoAll();
    // 11. The marker the PDF step's launcher reads.
    if (!dosFileExists(q.rutas, "RENPUENT.POS") && dosFileExists(q.rutas, "RENPUENT.NEG"))
        dosRename(q.rutas, "RENPUENT.NEG", "RENPUENT.POS");
    return ResultadoArrastre::Hecho;
}

}  // namespace qdx
