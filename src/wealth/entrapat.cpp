/*
 * Runs the wealth-data entry of the current family: a class menu, a choice of declarant, then
 * either a grid of the class's items or the declaration-data screen. Grid items are read from and
 * written back to the RENTA14 area; declaration figures live in the member's LISTA14 record.
 * F_BUSCAPAT must run before the grid is painted or edited, because it fills op.rejilla and
 * op.registros, and F_TRASPASA compares the grid against op.registros so that it writes only rows
 * that changed. MPASA carries the mode between the steps: "+" shows and "-" edits. Every save also
 * marks the family's wealth return unfinished through patrimonioInacabado.
 */
#include "wealth/entrapat.h"

#include <span>
#include <stdexcept>

#include "registros/renta14.h"
#include "registros/texto.h"
#include "families/declaran.h"
#include "families/lista14.h"
#include "kit/areas.h"
#include "kit/familia.h"
#include "kit/fields.h"
#include "kit/locks.h"
#include "kit/textos.h"
#include "kit/windows.h"
#include "platform/cp850.h"
#include "platform/frontend.h"
#include "platform/text.h"
#include "wealth/calcpat.h"
#include "registros/clases.h"

namespace qdx {

namespace {

// The one mask for amounts: the declaration figures are typed and shown with it, and amount
// columns of the grid are checked against it.
constexpr std::string_view kMascaraImporte = "99,999,999.99";
// Answers of the class menu, two characters each.
constexpr std::string_view kOpcionesMenu = "- A B C1C2D E F1F2G1G2G3G4H1H2I J K L M N O P Q DEDC";
// Not a stored class: this answer opens the declaration-data screen instead of a grid, and the
// menu answers above accept it.
constexpr std::string_view kDatosDeclaracion = "DC";

// ---- The columns of each class layout --------------------------------------

// One column of a class: its sub-field of the layout (1-based), screen
// column, accepted first characters and help (UTF-8).  Amount sub-fields of
// the layout are amount columns.
struct ColumnaClase {
    // Index into the layout's sub-fields, counted from 1; columnasClase subtracts one and reads
    // with at(), so a number past the layout throws std::out_of_range.
    int subcampo;
    int columna;
    std::string_view permitidos = "";
    std::string_view ayuda = "";
};

// One layout name, matched against the class's disposicion, with its columns; columnasClase uses
// the first entry whose name matches.
struct ColumnasDisposicion {
    std::string_view disposicion;
    std::vector<ColumnaClase> columnas;  // entry order, the key column first
};

// Built on the first call as a function-local static; a class whose layout has no entry here gets
// no grid columns.
const std::vector<ColumnasDisposicion>& tablaColumnas() {
    static constexpr std::string_view kTitular = "[P] P.Dominio /[N] Nuda P. /[M] Multipropiedad /";
    static const std::vector<ColumnasDisposicion> t = {
        {"A", {{1, 2, "PNM ", kTitular},
               {2, 4, "HVLO ", "[H] Viv.Habitual /[V] Vivienda / [L] Local / [O] Otro "},
               {3, 6},
               {4, 27}}},
        {"B", {{1, 2, "PNM ", kTitular}, {2, 4}, {3, 25}, {4, 37}, {5, 49}, {6, 57}}},
        {"C1", {{2, 2}, {3, 10}, {1, 37}}},
        {"C2", {{2, 2}, {3, 10, " UR", "[U] Urbano / [R] Rústico "}, {4, 12}, {1, 37}}},
        {"D", {{1, 2}, {2, 44}}},
        {"texto", {{1, 2}}},
        {"H", {{1, 2}, {2, 49, "TV", "[T] Temporal / [V] Vitalicia "}, {3, 51}}},
        {"K", {{1, 2, "UDO ", "[U] Usufructo /[D] Der.aprovecha. /[O] Otros /"}, {2, 4}, {3, 25}, {4, 51}}},
    };
    return t;
}

// ---- The declaration data ----------------------------------------------------

const std::array<CampoDeclaracion, kCamposDeclaracion> kCamposDc = {{
    {8, 65, "PATGENER", true},
    {9, 65, "PATCUOTR", true},
    {10, 65, "PATDIVIR"},
    {11, 44, "BASAHORRO"},
    {11, 65, "CUOAHORRO"},
    {13, 65, "CUOTAEXT"},
    {14, 65, "BASEEXT"},
    {15, 65, "BASENO"},
    {16, 65, "BASECEU"},
    {17, 65, "BIENEXTR"},
    {18, 65, "CUOTAEFE"},
    {20, 65, "BIENCAT"},
    {21, 65, "BIENVAL"},
}};

// The income return's state as the declaration data show it.
struct EstadoRenta {
    char ele;
    std::string_view texto;
};
// If the first character of MELEDECLAR matches no entry, F_PATRIDC shows the state as ten blanks.
constexpr EstadoRenta kEstadosRenta[] = {
    {'0', "SIN DATOS"}, {' ', "PENDIENTE"}, {'I', "INDIVIDUAL"}, {'C', "CONJUNTA"}, {'S', "SEPARADA"}};

// The income-tax figures are typed only while no income return is finished.
bool rentaEditable(const DatosDeclaracion& d) {
    const char e = firstChar(d.MELEDECLAR);
    // Only '0' and ' ' allow typing; 'I', 'C', 'S' and any other character leave the income
    // figures read-only.
    return e == '0' || e == ' ';
}

// LISTA14 on the member record of `digito` (the family record for '0').
bool situaMiembro(Qdx& q, char digito) {
    WorkArea& l = q.db.area(kAreaLista);
    l.go(q.familia.MREGISLIS);
    // For '0' the family record itself is the answer, found unless go() left the area at end of
    // file.
    if (digito == '0') return !l.eof();
    // Other digits become their number ('3' gives 3) and are searched from the family record; the
    // result says whether a member record is now current.
    return lista::buscaMiembro(l, q.familia.MREGISLIS, digito - '0');
}

// Writes fields of the current LISTA14 record under its lock, waited for as
// long as it takes.
void escribeLista(Qdx& q, std::span<const FieldAssign> campos) {
    // The lock and the replace act on the selected area, so LISTA14 is selected first and the
    // caller's current area is put back after the unlock.
    const int anterior = q.db.current;
    q.db.select(kAreaLista);
    RECLOCK(q.db, q.con.keyboard, kEsperaSinLimite);
    q.db.area(kAreaLista).replace(campos);
    q.db.area(kAreaLista).unlock();
    q.db.current = anterior;
}

// ---- The class screen --------------------------------------------------------

const Disposicion& disposicionDe(const EntradaPatrimonio& op) {
    // A class with no layout throws std::invalid_argument carrying MCLAVE, so F_BUSCAPAT and
    // F_TRASPASA stop before they touch any record.
    const Disposicion* d = disposicionClase(op.MCLAVE);
    if (!d) throw std::invalid_argument("no wealth class: " + op.MCLAVE);
    return *d;
}

// The class's layout of a row: amount sub-fields read as numbers.
FilaRejilla filaDeTexto(const Disposicion& d, std::string_view texto) {
    FilaRejilla f;
    // The text is cut into the layout's sub-field strings, and numeros is sized to match, so a
    // text and its number share an index.
    f.textos = cortaTexto(d, texto);
    f.numeros.assign(f.textos.size(), Num());
    // Only amount sub-fields get a number; every other index keeps a default Num.
    for (std::size_t i = 0; i < d.subcampos.size(); ++i)
        if (d.subcampos[i].tipo == TipoSubcampo::Importe) f.numeros[i] = textoEnImporte(f.textos[i]);
    return f;
}

// The row's TEXTO: amounts as whole numbers in their sub-fields, the
// sub-fields joined at their positions.
std::string textoDeFila(const Disposicion& d, const FilaRejilla& f) {
    // Works on a copy; amount parts are regenerated from numeros at the sub-field width, so an
    // edited number replaces its old text.
    std::vector<std::string> partes = f.textos;
    for (std::size_t i = 0; i < d.subcampos.size(); ++i)
        if (d.subcampos[i].tipo == TipoSubcampo::Importe) partes[i] = importeEnTexto(f.numeros[i], d.subcampos[i].ancho);
    return uneTexto(d, partes);
}

// Row 19 while a row is read: the income element the item is tied to.
void notaRenta(Qdx& q, const EntradaPatrimonio& op, const FilaRejilla& f) {
    RegistroBien b;
    // A new row (registro 0) or a record missing from registros keeps the default RegistroBien,
    // whose blank apartado gives "Sin Renta Asignada".
    if (auto it = op.registros.find(f.registro); f.registro != 0 && it != op.registros.end()) b = it->second;
    Screen& s = q.con.screen;
    // The apartado is padded and cut to exactly two characters so the label below always starts at
    // column 21.
    s.write(19, 4, "Apart.Renta : " + padRight(b.apartado, 2).substr(0, 2));
    if (!isBlank(b.apartado)) s.write(19, 21, "Elemento : " + strNum(b.elemento, 3));
    else s.write(19, 21, "Sin Renta Asignada");
}

// Paints the screen of a class (or of the declaration data) over the main
// frame and keeps the grid's empty lines.
void pintaPantalla(Qdx& q, EntradaPatrimonio& op) {
    Screen& s = q.con.screen;
    s.restore(q.MPANTAMENU);
    lineaFamilia(q);
    // The "dc" form has no grid, so the grid's empty line and foot line are left as they were.
    if (op.MCLAVE == kDatosDeclaracion) {
        F_PANTA(q, "dc");
        return;
    }
    // Not checked for null: ENTRAPAT paints only "DC" or a key that clasePorClave found.
    const ClasePatrimonio* c = clasePorClave(op.MCLAVE);
    F_CENTRA(q, 3, 1, 78, " " + std::string(c->titulo) + " ");
    // The first two lines of the class's form text are skipped; the next sixteen fill rows 5 to
    // 20, each padded to the line width.
    CursorTexto forma(q.db, c->formulario);
    forma.salta(2);
    for (int fila = 5; fila <= 20; ++fila) s.write(fila, 1, padRight(forma.siguiente(), kAnchoLineaTexto));
    s.write(6, 8, c->cabecera);
    s.write(19, 62, c->codigo);
    // Copied after the header and code are written: row 8 as the look of an empty grid row, and
    // row 19, with its class code, as the foot line.
    op.rejilla.lineaVacia = s.line(8).substr(1, kAnchoLineaTexto);
    op.rejilla.lineaPie = s.line(19).substr(1, kAnchoLineaTexto);
}

}  // namespace

std::vector<ColumnaRejilla> columnasClase(std::string_view clave) {
    const ClasePatrimonio* c = clasePorClave(clave);
    const Disposicion* d = disposicionClase(clave);
    // Empty when the key names no class or no layout; it is also empty when the class's layout has
    // no entry in the table.
    if (!c || !d) return {};
    for (const ColumnasDisposicion& t : tablaColumnas()) {
        if (t.disposicion != c->disposicion) continue;
        std::vector<ColumnaRejilla> out;
        for (const ColumnaClase& k : t.columnas) {
            const Subcampo& sub = d->subcampos.at(static_cast<std::size_t>(k.subcampo - 1));
            ColumnaRejilla col;
            col.columna = k.columna;
            // The grid's field index counts from 0, while the table counts from 1.
            col.campo = k.subcampo - 1;
            col.ancho = sub.ancho;
            col.numero = sub.tipo == TipoSubcampo::Importe;
            // An amount is kept in the text in whole units: one that would
            // not read back as typed, or not show in the grid, is refused.
            if (col.numero)
                col.cabe = [ancho = sub.ancho](const Num& v) { return importeEnTextoCabe(v, ancho, kMascaraImporte); };
            col.permitidos = std::string(k.permitidos);
            col.ayuda = cp(k.ayuda);
            out.push_back(std::move(col));
        }
        return out;
    }
    return {};
}

const std::array<CampoDeclaracion, kCamposDeclaracion>& camposDeclaracion() { return kCamposDc; }

void F_BUSCAPAT(Qdx& q, EntradaPatrimonio& op) {
    const Disposicion& d = disposicionDe(op);
    Rejilla& r = op.rejilla;
    r.columnas = columnasClase(op.MCLAVE);
    // Only class "DE" lets its grid take negative values.
    r.valorNegativo = op.MCLAVE == "DE";
    // Captures op by reference, so the grid must not be used after op is gone.
    r.alEntrar = [&op](Qdx& k, const FilaRejilla& f) { notaRenta(k, op, f); };
    // Cleared so that loading another declarant keeps no rows or records from the last one.
    r.filas.clear();
    op.registros.clear();
    r.alPrincipio();
    const int familia = q.familia.numero();
    // Taken from the first character of MDECLAR, so '2' gives 2; the family's own items come under
    // '0'.
    const int declarante = firstChar(op.MDECLAR) - '0';
    op.MAMBITO = claveOrden3(familia, declarante, op.MCLAVE);
    WorkArea& renta = q.db.area(kAreaRenta14);
    // The walk uses kOrdenPatrimonio, so the area's order is read first and put back after the
    // walk.
    const int orden = renta.orden();
    recorreClave(renta, kOrdenPatrimonio, op.MAMBITO, [&](WorkArea& w) {
        // Padded to the full TEXTO length so the layout cuts complete sub-fields; this padded text
        // is also the baseline kept in registros.
        const std::string texto = padRight(w.getC("TEXTO"), kLargoTexto);
        // A record with nothing in its text is neither shown nor saved.
        if (isBlank(texto)) return true;
        FilaRejilla f = filaDeTexto(d, texto);
        f.valor = w.getN("VALOR");
        f.anterior = w.getN("VALORANT");
        f.registro = w.numeroRegistro();
        f.cargada = true;
        // Keyed by record number: the income element the item is tied to, plus the text and value
        // as loaded, which F_TRASPASA compares against.
        op.registros[f.registro] = {w.getC("APARTADO"), static_cast<int>(w.getN("ELEMENTO").toLong()), texto, f.valor};
        r.filas.push_back(std::move(f));
        return true;
    });
    renta.orden(orden);
    // A blank row parsed through the layout, used as the template for rows added in the grid.
    r.vacia = filaDeTexto(d, std::string(kLargoTexto, ' '));
    if (r.filas.empty()) {
        // With no items there is one blank row, and MPASA "-" makes ENTRAPAT open the class
        // straight into editing.
        anadeFila(r);
        q.MPASA = "-";
    }
    sumaRejilla(r);
}

void F_TRASPASA(Qdx& q, EntradaPatrimonio& op) {
    const Disposicion& d = disposicionDe(op);
    q.con.screen.write(23, 4, "GUARDANDO ... ");
    // ADDREC and RECLOCK act on the current area, so RENTA14 is selected here and the caller's
    // current area is put back at the end.
    const int anterior = q.db.current;
    WorkArea& renta = q.db.select(kAreaRenta14);
    const int familia = q.familia.numero();
    const int declarante = firstChar(op.MDECLAR) - '0';
    for (const FilaRejilla& f : op.rejilla.filas) {
        const std::string texto = textoDeFila(d, f);
        // Record 0 marks a row added in the grid since loading.
        if (f.registro == 0) {
            if (isBlank(texto)) continue;
            // New records get family, class, declarant, text and value; VALORANT is not set, and
            // each new record is unlocked before the next row.
            ADDREC(q.db, q.con.keyboard,
                   {{"RENTANUM", familia},
                    {"CLAVE", op.MCLAVE},
                    {"DECLANUM", declarante},
                    {"TEXTO", texto},
                    {"VALOR", f.valor}},
                   kEsperaSinLimite);
            renta.unlock();
            continue;
        }
        // at() throws if a loaded row's record is missing; F_BUSCAPAT fills rows and registros
        // together.
        const RegistroBien& b = op.registros.at(f.registro);
        const bool cambia = isBlank(texto) || texto != b.texto || f.valor != b.valor;
        // An unchanged row is neither locked nor written.
        if (!cambia) continue;
        // The lock is taken on this record, so the area is positioned on it first.
        renta.go(f.registro);
        RECLOCK(q.db, q.con.keyboard, kEsperaSinLimite);
        if (isBlank(texto)) {
            // A free item goes; an income element keeps its record, text and
            // value and only loses its wealth class.
            if (isBlank(renta.getC("APARTADO"))) renta.del();
            else renta.replace("CLAVE", "  ");
        } else {
            renta.replace({{"TEXTO", texto}, {"VALOR", f.valor}});
        }
        renta.unlock();
    }
    q.db.current = anterior;
}

// A false result from the grid editor (Esc) passes straight to ENTRAPAT, which then leaves the
// confirmation loop.
bool F_DATOSPAT(Qdx& q, EntradaPatrimonio& op) { return editaRejilla(q, op.rejilla); }

bool F_MOSTRAPA(Qdx& q) {
    const int anterior = q.db.current;
    WorkArea& renta = q.db.area(kAreaRenta14);
    const int orden = renta.orden();
    std::string digitos = q.familia.MMENUDECLA;
    // The leading '0' (the family itself) is dropped before the calculation, as ENTRAPAT does for
    // "DC".
    if (!digitos.empty() && digitos[0] == '0') digitos.erase(0, 1);
    // The flags of the classes, from the marks' own calculation.
    Patrimonio base;
    basePatrimonio(q, base, digitos);
    const Cells<int, kCeldasPatrimonio>& clases = base.A_CLAVE;

    Screen& s = q.con.screen;
    // Cells 1 to 12 mark rows 8 to 19 in the left column.
    for (int i = 0; i < 12; ++i)
        if (clases[1 + i] > 0) s.write(8 + i, 1, "->");
    // The right column's twelve rows read these cells in order: kCeldaExentaH1, cells 13 to 22,
    // then kCeldaDeudas.
    constexpr int kDerecha[] = {kCeldaExentaH1, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, kCeldaDeudas};
    for (int i = 0; i < 12; ++i)
        if (clases[kDerecha[i]] > 0) s.write(8 + i, 38, "->");
    if (clases.sum(1, 21) > 0) s.write(20, 38, "->");
    // The RENTA14 order and the current area read at entry are restored after the calculation; the
    // result is always true.
    renta.orden(orden);
    q.db.current = anterior;
    return true;
}

void patrimonioInacabado(Qdx& q) {
    WorkArea& l = q.db.area(kAreaLista);
    l.go(q.familia.MREGISLIS);
    // With no family record there is nothing to mark, and no lock is taken.
    if (l.eof()) return;
    // The single field goes to escribeLista as a one-element span.
    const FieldAssign f("PATIMPRES", lista::patimp::kInacabado);
    escribeLista(q, std::span<const FieldAssign>(&f, 1));
}

bool F_PATRIDC(Qdx& q, EntradaPatrimonio& op) {
    Screen& s = q.con.screen;
    DatosDeclaracion& d = op.dc;
    const char digito = firstChar(op.MDECLAR);
    WorkArea& l = q.db.area(kAreaLista);
    // Figures are loaded only when showing ("+"); the editing pass ("-") works on what that pass
    // loaded, so showing must come first.
    if (q.MPASA == "+") {
        l.go(q.familia.MREGISLIS);
        d.MELEDECLAR = l.getC("ELEDECLAR");
        d.valores[0] = l.getN("PATGENER");
        d.valores[1] = l.getN("PATCUOTR");
        // Reading moves from the family record to the member record; the two values read above
        // stay as read from the family record.
        situaMiembro(q, digito);
        for (std::size_t i = 0; i < kCamposDc.size(); ++i) {
            const CampoDeclaracion& c = kCamposDc[i];
            // A joint income return shows the family's figures.
            if (c.renta && firstChar(d.MELEDECLAR) == 'C') continue;
            d.valores[i] = l.getN(c.campo);
        }
    }
    std::string_view estado;
    for (const EstadoRenta& e : kEstadosRenta)
        if (e.ele == firstChar(d.MELEDECLAR)) estado = e.texto;
    s.write(5, 65, padRight(estado, 10));

    // Declarant '0' never types income figures, whatever the state of the return.
    const bool renta = rentaEditable(d) && digito != '0';
    const bool edita = q.MPASA == "-";
    // The confirmation that led here ("+" to revise) leaves the message row.
    if (edita) limpiaMensaje(q);
    for (std::size_t i = 0; i < kCamposDc.size(); ++i) {
        const CampoDeclaracion& c = kCamposDc[i];
        Num& v = d.valores[i];
        if (c.renta && !renta) {
            // A read-only figure is only painted with the mask; there is no entry field behind it.
            s.write(c.fila, c.columna, formatMask(v, kMascaraImporte));
            continue;
        }
        // A negative value passes only when rechazoNegativo returns true.
        F_GET(q, c.fila, c.columna, v, std::string(kMascaraImporte), {}, [&v](Qdx& k) { return v.sign() >= 0 || rechazoNegativo(k); });
    }
    // All fields are read as one group: typed in Edicion, only stepped through in Consulta.
    leerGrupo(q, edita ? Modo::Edicion : Modo::Consulta);
    // Esc (F_ESCAREN) ends the editing with MPASA "+".
    return !(edita && q.MPASA == "+");
}

void guardaDeclaracion(Qdx& q, EntradaPatrimonio& op) {
    DatosDeclaracion& d = op.dc;
    WorkArea& l = q.db.area(kAreaLista);
    l.go(q.familia.MREGISLIS);
    // Editability comes from ELEDECLAR as stored in the family record, not from the copy loaded
    // into op.dc.
    const bool renta = rentaEditable(DatosDeclaracion{l.getC("ELEDECLAR"), {}});
    // If the member record is not found, nothing is written.
    if (!situaMiembro(q, firstChar(op.MDECLAR))) return;
    std::vector<FieldAssign> campos;
    for (std::size_t i = 0; i < kCamposDc.size(); ++i) {
        const CampoDeclaracion& c = kCamposDc[i];
        // Read-only income figures are left out, so their stored values are not overwritten.
        if (c.renta && !renta) continue;
        campos.emplace_back(c.campo, d.valores[i]);
    }
    escribeLista(q, campos);
}

void ENTRAPAT(Qdx& q) {
    Screen& s = q.con.screen;
    // The caller's current area is restored when the menu is left, and LISTA14 is selected last.
    const int anterior = q.db.current;
    WorkArea& renta = q.db.area(kAreaRenta14);
    OrdenRenta14 orden(renta, kOrdenPatrimonio);
    EntradaPatrimonio op;

    // 1. Entering the data activates the wealth return.
    {
        WorkArea& l = q.db.area(kAreaLista);
        l.go(q.familia.MREGISLIS);
        // Marked only when PATIMPRES begins with "0"; a missing family record skips it.
        if (!l.eof() && prefixEquals(l.getC("PATIMPRES"), "0")) patrimonioInacabado(q);
    }

    q.MMENSAJE.clear();
    for (;;) {
        // 2. The class menu.
        s.restore(q.MPANTAMENU);
        lineaFamilia(q);
        F_PANTA(q, "p0");
        aviso(q);
        s.write(23, 4, cp("¿ OPCION ?    [  ]  [. ] Marcar Datos / [- ] Salir") + q.MMENSAJE);
        std::string respuesta = "  ";
        // '.' and '-' are bound only while the menu answer is read, and are unbound right after.
        bindKey(q, '.', F_MOSTRAPA);
        bindKey(q, '-', F_SETMENU);
        {
            Confirmacion sinConfirmar(q);
            F_GET(q, 23, 19, respuesta, "!!", {},
                  [&respuesta](Qdx& k) { return respuestaMenu(k, respuesta, kOpcionesMenu); });
            q.con.entry.read();
        }
        unbindKey(q, '.');
        unbindKey(q, '-');

        // 3. "-" leaves.
        if (respuesta.empty() || respuesta[0] == '-' || isBlank(respuesta)) break;

        // 4. The class.
        op.MCLAVE = F_ADAPPA(padRight(respuesta, 2).substr(0, 2));
        // MOPCION holds the class only until F_CORRECTO overwrites it with the confirmation
        // answer.
        q.MOPCION = op.MCLAVE;
        const bool dc = op.MCLAVE == kDatosDeclaracion;
        // A key that is neither "DC" nor a known class returns to the menu.
        if (!dc && !clasePorClave(op.MCLAVE)) continue;

        // 5. The declarants offered.
        std::string digitos = q.familia.MMENUDECLA;
        if (dc && !digitos.empty() && digitos[0] == '0') digitos.erase(0, 1);
        // The next menu shows this text after its prompt on row 23.
        q.MMENSAJE = "/ [" + F_DECLA(digitos) + "] Declarantes";
        op.MDECLAR = " ";

        // 6. The class's screen.
        pintaPantalla(q, op);
        // Saved after painting, so each pass of the declarant loop starts again from the clean
        // class screen.
        const Screen::Saved pantalla = s.save(2, 0, 24, 79);

        for (;;) {
            // 7. The declarant.
            Declarantes d;
            d.MMENUVAL = digitos;
            d.MPANTAENTR = pantalla;
            q.db.select(kAreaRenta14);
            // Classes pass their key; "DC" passes an empty view.
            F_DECLARAN(q, d, dc ? std::string_view() : std::string_view(op.MCLAVE));
            // "-" returns to the class menu and clears the declarants message.
            if (d.MDECLAR == "-") {
                q.MMENSAJE.clear();
                break;
            }
            op.MDECLAR = d.MDECLAR;

            // 8. The items of the class.
            q.MPASA = "+";
            if (!dc) {
                F_BUSCAPAT(q, op);
                pintaRejilla(q, op.rejilla, 8, 17, 1);
                pintaTotal(q, op.rejilla);
            }

            for (;;) {
                // 9. Shown, or edited.
                bool esc = false;
                if (dc) {
                    // Esc is bound to F_ESCAREN only while the declaration-data screen is read.
                    bindKey(q, key::Esc, F_ESCAREN);
                    esc = !F_PATRIDC(q, op);
                    unbindKey(q, key::Esc);
                } else if (q.MPASA == "-") {
                    esc = !F_DATOSPAT(q, op);
                }
                if (esc) break;

                // 10. The confirmation.
                F_CORRECTO(q, " +-");
                // "+" switches to editing: the grid returns to its first row, is repainted, and
                // the loop runs again.
                if (q.MOPCION == "+") {
                    if (!dc) {
                        op.rejilla.alPrincipio();
                        pintaRejilla(q, op.rejilla, 8, 17, 1);
                    }
                    q.MPASA = "-";
                    continue;
                }
                // A save happens only with " " after an editing pass; any other answer, or
                // accepting in show mode, leaves without writing.
                if (q.MOPCION == " " && q.MPASA == "-") {
                    // 11. Saving.
                    if (!dc) F_TRASPASA(q, op);
                    patrimonioInacabado(q);
                    // LISTA14 is left on the declarant's record before the declaration data is
                    // saved.
                    situaMiembro(q, firstChar(op.MDECLAR));
                    if (dc) {
                        guardaDeclaracion(q, op);
                    } else if (q.mem.MMEMDOS == "-") {
                        renta.volcado();
                        q.db.area(kAreaLista).volcado();
                    }
                }
                break;
            }
            s.restore(pantalla);
        }
    }
    q.MMENSAJE.clear();
    q.db.current = anterior;
    q.db.select(kAreaLista);
}

}  // namespace qdx
