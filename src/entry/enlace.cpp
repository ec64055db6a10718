/*
 * Links an element to a wealth class. F_PATRI asks for the class key in a band over rows 4-6: a
 * blank answer drops the class, '.' lists the class table, '+' adopts a free wealth record of the
 * declarant through F_ASIGPATR, and any other key opens ventanaClase. ventanaClase reads the
 * class's sub-fields and value into an EnlacePatrimonio, which lives for one F_PATRI call, and
 * copies them into the element when "¿ CORRECTO ?" leaves MOPCION blank. Its MCLAVEANT decides
 * whether the window starts from the element or from what was typed. enlacePatrimonio then recuts
 * the text, since MCLAVE picks the layout.
 */
#include "entry/enlace.h"

#include <algorithm>

#include "registros/renta14.h"
#include "registros/texto.h"
#include "entry/ventana.h"
#include "platform/cp850.h"
#include "platform/frontend.h"
#include "platform/text.h"
#include "kit/calculator.h"
#include "kit/fields.h"
#include "kit/locks.h"
#include "kit/textos.h"
#include "kit/windows.h"
#include "registros/clases.h"

namespace qdx {

namespace {

// Mask of the link's value and of last year's value in the Ins window.
constexpr std::string_view kMascaraValor = "99,999,999.99";
// Row where every class's sub-fields and the value are read.
constexpr int kFilaEnlace = 11;

// The class letter at row 5, column 15 and, with a class, the text from
// column 18 (`ancho` characters).
void muestraClase(Qdx& q, const ContextoElemento& e, std::size_t ancho) {
    q.con.screen.write(5, 15, padRight(e.MCLAVE, 2).substr(0, 2));
    if (!isBlank(e.MCLAVE)) q.con.screen.write(5, 18, padRight(e.MTEXTO, ancho).substr(0, ancho));
}

// The value of the link with its keys: '+' the calculator, Ins last
// year's value in a window.
bool F_CALPAT(Qdx& q, ContextoElemento& e, EnlacePatrimonio& p);

// '+' and Ins share one handler, which tells them apart by the last key; F_CALPAT calls this again
// after each use, so the value field keeps both keys.
void ligaValor(Qdx& q, ContextoElemento& e, EnlacePatrimonio& p) {
    auto h = [&q, &e, &p](Console&) { F_CALPAT(q, e, p); };
    q.con.keyboard.setKey('+', h);
    q.con.keyboard.setKey(key::Ins, h);
    bindKey(q, key::Esc, F_ESCAREN);
}

// When clause of the value field: clears the message row, writes the key help on row 23 and binds
// the keys, always letting the field be read.
bool F_WHEPAT(Qdx& q, ContextoElemento& e, EnlacePatrimonio& p) {
    limpiaMensaje(q);
    q.con.screen.write(23, 4, cp("(+) Calculadora / (Insert) Recupera Valor Ejerc. Anterior"));
    ligaValor(q, e, p);
    return true;
}

// Only a debt's value may be below 0: an asset of any other class below 0
// would lower the wealth as a hidden debt.  A refused value keeps the
// cursor, and the keys, in the field.
bool F_VALPAT(Qdx& q, const EnlacePatrimonio& p) {
    if (p.MVALORPATR.sign() < 0 && p.MCLAVEPATR != "DE") return rechazoNegativo(q, true);
    unbindKey(q, '+');
    unbindKey(q, key::Ins);
    bindKey(q, key::Esc, F_ESCAREN);
    return true;
}

// '+' runs the calculator; Ins opens a window holding a copy of MVALORANT, so that leaving the
// window unaccepted keeps the typed value and only an accepted window puts last year's value in
// MVALORPATR.
bool F_CALPAT(Qdx& q, ContextoElemento& e, EnlacePatrimonio& p) {
    if (q.con.keyboard.lastKey() == '+') {
        F_CALCULA(q);
    } else {
        // The two keys are saved and unbound while the window reads, so pressing them inside it
        // cannot open another window on top.
        TeclasGuardadas guarda(q, {'+', key::Ins});
        unbindKey(q, '+');
        unbindKey(q, key::Ins);
        F_ABRECUAD(q, 5, 63, 10, 79, "VALOR ANTERIOR");
        Num anterior = e.MVALORANT;
        F_GET(q, 9, 65, anterior, std::string(kMascaraValor));
        const bool aceptado = leeVentana(q);
        F_CIERCUAD(q);
        if (aceptado) p.MVALORPATR = anterior;
    }
    ligaValor(q, e, p);
    return true;
}

// The class window: the sub-form of the class, its fields on row 11 and
// the value; then "¿ CORRECTO ?".  Answers false after Esc.
bool ventanaClase(Qdx& q, ContextoElemento& e, EnlacePatrimonio& p) {
    Screen& s = q.con.screen;
    const std::string clave = p.MCLAVEPATR;
    const ClasePatrimonio* clase = clasePorClave(clave);
    const Disposicion* d = disposicionClase(clave);
    // An unknown key or layout returns true with nothing read and the element unchanged.
    if (!clase || !d) return true;
    // Windows open now, so that cierraHasta closes this one and anything opened over it.
    const std::size_t ventanas = q.A_VENTANA.size();
    F_ABRECUAD(q, 4, 0, 24, 79, " ELEMENTO : " + formatMask(e.MELEMENTO, "999") + "/ " + F_TITULPAT(clave, "1") + " ");
    // The six lines after the key record, the sixth the entry row.
    CursorTexto forma(q.db, clase->formulario);
    forma.salta();
    for (int fila = 7; fila <= 12; ++fila) {
        const std::string linea = forma.siguiente();
        s.write(fila, 1, linea);
        // The entry row is kept so that F_BORRAPAT can repaint it blank after an emptying.
        if (fila == 12) p.MBORRAPATR = linea;
    }
    s.write(13, 1, "\xC0" + std::string(76, '\xC4') + "\xD9");
    s.write(9, 8, F_TITULPAT(clave, "2"));

    // A class other than the last one shown starts from the element's text and value; the same
    // class shown again keeps what was typed. MCLAVEANT "**" forces a fresh start.
    if (clave != p.MCLAVEANT) {
        p.MVALORPATR = e.MVALOR;
        p.MTEXTOPATR = e.MTEXTO;
        p.MCLAVEANT = clave;
    }
    // The text is cut by the class layout and its amount sub-fields turned into numbers, so they
    // are read as amounts; every other sub-field is read as text. borrado is cleared so that only
    // an emptying in this reading counts.
    p.MC = cortaTexto(*d, p.MTEXTOPATR);
    p.importes.assign(p.MC.size(), Num(0));
    for (std::size_t i = 0; i < d->subcampos.size(); ++i)
        if (d->subcampos[i].tipo == TipoSubcampo::Importe) p.importes[i] = textoEnImporte(p.MC[i]);
    p.borrado = false;

    // Esc shows as MPASA turning "+" during this reading; a "+" already there before it does not
    // count.
    const std::string pasaAntes = q.MPASA;
    bindKey(q, key::Esc, F_ESCAREN);
    for (const CampoEnlace& c : camposEnlace(clave)) {
        const std::size_t i = static_cast<std::size_t>(c.subcampo - 1);
        if (c.valida == ValidaEnlace::Importe) {
            // Kept in the text in whole units: an amount that would not read
            // back as typed, or not show in its mask, is refused.
            F_GET(q, kFilaEnlace, c.col, p.importes[i], std::string(c.mascara), ayuda(4, std::string(c.ayuda)),
                  [](Qdx& qq) { return unbindKey(qq, '+'), true; })
                .limit([ancho = d->subcampos[i].ancho, m = std::string(c.mascara)](const Num& v) {
                    return importeEnTextoCabe(v, ancho, m);
                });
            continue;
        }
        std::string& v = p.MC[i];
        Condicion valida;
        // A blank answer empties the whole window through F_BORRAPAT and is accepted; otherwise
        // the first letter must be among the options. Layout "A": "P" passes, "X" is refused.
        // Layout "H" has no blank option, so a blank second field is refused.
        if (c.valida == ValidaEnlace::Borra) {
            valida = [&p, &v, op = std::string(c.opciones)](Qdx& qq) {
                F_BORRAPAT(qq, p, v);
                return p.borrado || op.empty() || op.find(v.empty() ? ' ' : v[0]) != std::string::npos;
            };
        } else if (c.valida == ValidaEnlace::Opciones) {
            valida = [&v, op = std::string(c.opciones)](Qdx&) { return op.find(v.empty() ? ' ' : v[0]) != std::string::npos; };
        }
        F_GET(q, kFilaEnlace, c.col, v, std::string(c.mascara), ayuda(c.ayuda.empty() ? 0 : 1, std::string(c.ayuda)),
              std::move(valida));
    }
    // The value is read last, with its help and keys set on entry and the sign check on leaving.
    F_GET(q, kFilaEnlace, 65, p.MVALORPATR, std::string(kMascaraValor),
          [&e, &p](Qdx& qq) { return F_WHEPAT(qq, e, p); }, [&p](Qdx& qq) { return F_VALPAT(qq, p); });
    q.con.entry.read();
    // Each key the fields may have left bound is released, whatever way the reading ended.
    unbindKey(q, key::Esc);
    unbindKey(q, '+');
    unbindKey(q, key::Ins);
    // Esc: the windows close and false tells F_PATRI to mark the element abandoned.
    if (q.MPASA == "+" && pasaAntes != "+") {
        cierraHasta(q, ventanas);
        return false;
    }

    // The answer in MOPCION is used further down and in F_PATRI: " " takes the window into the
    // element, "+" goes back to the class prompt, any other answer leaves the element as it was.
    F_CORRECTO(q, " +-");
    cierraHasta(q, ventanas);
    // Amounts go back into the text in whole units at their sub-field width before the text is
    // joined.
    for (std::size_t i = 0; i < d->subcampos.size(); ++i)
        if (d->subcampos[i].tipo == TipoSubcampo::Importe) p.MC[i] = importeEnTexto(p.importes[i], d->subcampos[i].ancho);
    p.MTEXTOPATR = uneTexto(*d, p.MC);
    std::string claveElegida = clave;
    // An all-blank text means no class; "**" makes the next window reload from the element.
    if (isBlank(p.MTEXTOPATR)) {
        claveElegida = "  ";
        p.MCLAVEANT = "**";
    }
    p.MCLAVEPATR = F_DEVUPA(claveElegida);
    if (q.MOPCION == " ") {
        e.MCLAVE = p.MCLAVEPATR;
        e.MTEXTO = p.MTEXTOPATR;
        e.MVALOR = p.MVALORPATR;
    }
    return true;
}

}  // namespace

// Fields read for a class, in reading order rather than sub-field order (C1 and C2 read sub-field
// 1 last, at column 37): sub-field, column, mask, help, validation and options. An unknown class
// gives none; a layout not listed here gets sub-field 1 alone at column 2.
std::vector<CampoEnlace> camposEnlace(std::string_view clave) {
    using V = ValidaEnlace;
    const ClasePatrimonio* c = clasePorClave(clave);
    if (!c) return {};
    constexpr std::string_view kBorra = "Blanco borra.";
    constexpr std::string_view kTitular = "Blanco borra. /[P] P.Dominio /[N] Nuda P. /[M] Multiprop.";
    const std::string_view d = c->disposicion;
    if (d == "A")
        return {{1, 2, "!", kTitular, V::Borra, " PNM"},
                {2, 4, "@!", "[H] Viv.Habitual /[V] Vivienda /[L] Local /[O] Otro", V::Opciones, " HVLO"},
                {3, 6, "@!", ""},
                {4, 27, "@!", ""}};
    if (d == "B")
        return {{1, 2, "!", kTitular, V::Borra, " PNM"}, {2, 4, "@!", ""}, {3, 25, "@!", ""},
                {4, 37, "@!", ""}, {5, 49, "@!", ""}, {6, 57, "@!", ""}};
    if (d == "C1") return {{2, 2, "@!", kBorra, V::Borra}, {3, 10, "@!", ""}, {1, 37, "@!", ""}};
    if (d == "C2")
        return {{2, 2, "@!", kBorra, V::Borra},
                {3, 10, "@!", "[U] Urbano /[R] Rústico", V::Opciones, " UR"},
                {4, 12, "@!", ""},
                {1, 37, "@!", ""}};
    if (d == "D") return {{1, 2, "@!", kBorra, V::Borra}, {2, 44, "@!", ""}};
    if (d == "H")
        return {{1, 2, "@!", kBorra, V::Borra},
                {2, 49, "!", "[T] Temporal /[V] Vitalicia", V::Opciones, "TV"},
                {3, 51, kMascaraValor, "", V::Importe}};
    if (d == "K")
        return {{1, 2, "!", "Blanco borra. /[U] Usufructo /[D] Der.aprovecha. /[O] Otros", V::Borra, " UDO"},
                {2, 4, "@!", ""},
                {3, 25, "@!", ""},
                {4, 51, kMascaraValor, "", V::Importe}};
    return {{1, 2, "@!", kBorra, V::Borra}};
}

// A non-blank answer does nothing. A blank one blanks every sub-field at its own width, zeroes the
// amounts and the value, sets "**" and borrado, drops the fields still queued and repaints the
// entry row, so the reading ends there.
bool F_BORRAPAT(Qdx& q, EnlacePatrimonio& p, std::string_view x) {
    if (!isBlank(x)) return true;
    for (std::string& m : p.MC) m.assign(m.size(), ' ');
    std::fill(p.importes.begin(), p.importes.end(), Num(0));
    p.MVALORPATR = 0;
    p.MCLAVEANT = "**";
    p.borrado = true;
    q.con.entry.clearGets();
    q.con.screen.write(kFilaEnlace, 1, p.MBORRAPATR);
    return true;
}

bool F_PATRI(Qdx& q, ContextoElemento& e) {
    Screen& s = q.con.screen;
    // In display mode, or for an element emptied or shown emptied, only the class and its text are
    // shown.
    if (modoConsulta(q) || e.MELIMINA != "-") {
        muestraClase(q, e, 60);
        return true;
    }
    // The band under the prompt is saved and restored on every way out.
    const Screen::Saved banda = s.save(4, 0, 6, 79);
    colorMarco(q);
    s.clear(4, 0, 6, 79);
    s.frame(4, 0, 6, 79, q.MMARCO);
    colorTrabajo(q);
    s.write(5, 1, " PATRIMONIO : ");
    EnlacePatrimonio p;
    p.MCLAVEPATR = padRight(e.MCLAVE, 2);

    const std::size_t ventanas = q.A_VENTANA.size();
    for (;;) {
        // Same Esc detection as in ventanaClase: MPASA must turn "+" during this prompt.
        const std::string pasaAntes = q.MPASA;
        bindKey(q, '+', F_SETMENU);
        bindKey(q, '.', F_SETMENU);
        bindKey(q, key::Esc, F_ESCAREN);
        aviso(q);
        {
            Confirmacion sinConfirmar(q);
            F_GET(q, 5, 15, p.MCLAVEPATR, "!!", ayuda(1, "[  ] Sin Patrimonio /[. ] Busca Tabla /[+ ] Asignación Patrimonio Libre"),
                  [&p](Qdx& qq) { return respuestaMenu(qq, p.MCLAVEPATR, kRespuestasClase); });
            q.con.entry.read();
        }
        unbindKey(q, '+');
        unbindKey(q, '.');
        unbindKey(q, key::Esc);
        // The class table of a "." answer stays until this answer.
        cierraHasta(q, ventanas);

        if (q.MPASA == "+" && pasaAntes != "+") {
            e.esc = true;
            s.restore(banda);
            return true;
        }
        // A blank answer drops the class but leaves the element's text and value as they are.
        const std::string r = padRight(p.MCLAVEPATR, 2).substr(0, 2);
        if (r == "  ") {
            e.MCLAVE = "  ";
            break;
        }
        // The table is block "p0" after its first four records, twelve lines on rows 9-20. Its
        // window stays open for the next prompt, the key starts blank and "**" forces a fresh
        // class window.
        if (r[0] == '.') {
            F_ABRECUAD(q, 6, 1, 22, 78, " TABLA DE CLAVES DE PATRIMONIO ");
            CursorTexto tabla(q.db, "p0");
            tabla.salta(4);
            for (int fila = 9; fila <= 20; ++fila) s.write(fila, 2, substr1(padRight(tabla.siguiente(), 77), 2, 76));
            p.MCLAVEPATR = "  ";
            p.MCLAVEANT = "**";
            continue;
        }
        // F_ASIGPATR may have given the element a new class; the prompt starts on it, and "**"
        // makes its class window take the adopted text and value.
        if (r[0] == '+') {
            F_ASIGPATR(q, e);
            p.MCLAVEPATR = padRight(e.MCLAVE, 2);
            p.MCLAVEANT = "**";
            continue;
        }
        p.MCLAVEPATR = F_ADAPPA(r);
        // False means Esc in the class window: the element is marked abandoned and the band
        // restored.
        if (!ventanaClase(q, e, p)) {
            e.esc = true;
            s.restore(banda);
            return true;
        }
        if (q.MOPCION == "+") continue;
        break;
    }
    s.restore(banda);
    muestraClase(q, e, 61);
    return true;
}

// Items of the same family and declarant stored with section "  " whose CLAVE is a wealth class:
// their record number, text and value.
std::vector<BienLibre> bienesLibres(WorkArea& renta, int familia, int declarante) {
    std::vector<BienLibre> libres;
    recorreClave(renta, kOrdenSeccion, claveOrden1(familia, declarante, "  "), [&](WorkArea& r) {
        if (esClasePatrimonio(r.getC("CLAVE")))
            libres.push_back({r.numeroRegistro(), r.getC("TEXTO"), r.getN("VALOR")});
        return true;
    });
    return libres;
}

// Mask as wide as the record count's digits, at least four, with a comma every three from the
// right. 12,345 records: five digits gives "99,999"; 500 gives "9,999".
std::string mascaraRegistro(std::uint32_t registros) {
    int cifras = 0;
    for (std::uint32_t n = registros; n > 0; n /= 10) ++cifras;
    cifras = std::max(cifras, 4);
    std::string m;
    for (int i = 0; i < cifras; ++i) {
        if (i > 0 && (cifras - i) % 3 == 0) m += ',';
        m += '9';
    }
    return m;
}

bool F_ASIGPATR(Qdx& q, ContextoElemento& e) {
    Screen& s = q.con.screen;
    WorkArea& renta = q.db.select(kAreaRenta14);
    const int familia = q.familia.numero();
    const int declarante = std::atoi(e.MDECLAR.c_str());
    std::string mensaje;
    limpiaMensaje(q);
    const std::size_t ventanas = q.A_VENTANA.size();
    F_ABRECUAD(q, 4, 0, 22, 79,
               " ELEMENTO : " + formatMask(e.MELEMENTO, "999") + "/ ASIGNACION DE PATRIMONIO LIBRE ");
    s.write(8, 1, cp("Rgtro.    Descripción                                                Valor"));

    // Record numbers as wide as the table's: items beyond 9,999 are listed
    // and typed in full.
    const std::vector<BienLibre> libres = bienesLibres(renta, familia, declarante);
    const std::string mascara = mascaraRegistro(renta.recCount());
    const int ancho = static_cast<int>(mascara.size());
    const int colTexto = std::max(7, ancho + 2);
    const std::size_t largoTexto = static_cast<std::size_t>(60 - (colTexto - 7));
    constexpr int kPorPagina = 10, kPrimera = 9;
    std::size_t desde = 0;
    // Up to ten items from `desde` on rows 9-18; the rows left below, down to 19, are cleared.
    auto pagina = [&] {
        int fila = kPrimera;
        for (std::size_t i = desde; i < libres.size() && fila < kPrimera + kPorPagina; ++i, ++fila) {
            s.write(fila, 1, formatMask(Num(static_cast<long long>(libres[i].registro)), mascara));
            s.write(fila, colTexto, padRight(libres[i].texto, largoTexto).substr(0, largoTexto));
            s.write(fila, 67, formatMask(libres[i].valor, "9,999,999.99"));
        }
        if (fila <= 19) s.clear(fila, 1, 19, 78);
    };
    if (libres.empty()) mensaje = cp("¡ NO HAY LIBRES !");
    else pagina();

    // The prompt's text, its field widened past four digits.
    const std::string pregunta =
        cp("¿ REGISTRO ?") + std::string(static_cast<std::size_t>(8 + std::max(0, ancho - 7)), ' ') +
        cp("(.) Buscar /(-) Salir ");
    // The largest number the mask holds: "99,999" gives 99999. The field accepts 1 up to it.
    const Num limite = Num(static_cast<long long>(std::stoll(std::string(static_cast<std::size_t>(
        std::count(mascara.begin(), mascara.end(), '9')), '9'))));
    std::uint32_t elegido = 0;
    for (;;) {
        Num numero = 0;
        bindKey(q, '-', F_SETMENU);
        bindKey(q, '.', F_SETMENU);
        aviso(q);
        s.clear(21, 1, 21, 78);
        s.write(21, 4, pregunta + mensaje);
        {
            Confirmacion sinConfirmar(q);
            F_GET(q, 21, 17, numero, mascara, {},
                  [&numero, limite](Qdx&) { return numero > Num(0) && numero <= limite; });
            q.con.entry.read();
        }
        unbindKey(q, '-');
        unbindKey(q, '.');
        mensaje.clear();
        const long long n = numero.toLong();
        // -1 closes the window with nothing adopted; the prompt offers '-' for leaving.
        if (n == -1) {
            cierraHasta(q, ventanas);
            q.db.select(kAreaRenta14);
            return true;
        }
        // 0 turns to the next page of ten, back to the first after the last; with no items it only
        // asks again.
        if (n == 0) {
            if (!libres.empty()) {
                desde += kPorPagina;
                if (desde >= libres.size()) desde = 0;
                pagina();
            }
            continue;
        }
        auto it = std::find_if(libres.begin(), libres.end(),
                               [n](const BienLibre& b) { return b.registro == static_cast<std::uint32_t>(n); });
        // Listed when the window opened; still free now (this station holds
        // the family, but the record is read again to be sure).
        bool valido = it != libres.end();
        if (valido) {
            renta.go(it->registro);
            valido = !renta.eof() && !renta.marcaBorrado() && tiposRegistro(renta).bienLibre();
        }
        // The message is shown with the next prompt and cleared after it.
        if (!valido) {
            mensaje = cp("¡ NO VALIDO !");
            continue;
        }
        elegido = it->registro;
        break;
    }

    // Adoption of record R.
    renta.go(elegido);
    // A failed lock closes the window and leaves the element untouched.
    if (!RECLOCK(q.db, q.con.keyboard, kEsperaSinLimite)) {
        cierraHasta(q, ventanas);
        return true;
    }
    e.MCLAVE = renta.getC("CLAVE");
    e.MTEXTO = padRight(renta.getC("TEXTO"), kLargoTexto);
    e.MVALOR = renta.getN("VALOR");
    e.MVALORANT = renta.getN("VALORANT");
    // For a new element the item's own record becomes the element: it gets the next number, the
    // section code and that number. When siguienteElemento gives 0 the section is full, and the
    // fields just taken are reset.
    if (e.MREGISELE == 0) {
        const int numero = siguienteElemento(e.MNUEVOELE);
        if (numero == 0) {
            renta.unlock();
            cierraHasta(q, ventanas);
            avisoTecla(q, cp("¡ NO CABEN MAS ELEMENTOS EN ESTE APARTADO !"));
            e.MCLAVE = "  ";
            e.MTEXTO.assign(kLargoTexto, ' ');
            e.MVALOR = 0;
            e.MVALORANT = 0;
            return true;
        }
        e.MNUEVOELE = numero;
        renta.replace({{"APARTADO", padRight(e.MAPARTADO, 2)}, {"ELEMENTO", numero}});
        renta.unlock();
        e.MREGISELE = elegido;
        e.MELEMENTO = numero;
        ++e.MLISTAELE;
        // The group's first record is read again, since the adopted record now belongs to the
        // group.
        e.MREGIS = primerRegistroGrupo(renta, e.MAMBITO);
    } else {
        // The element takes the item first and the item goes after, so that
        // a station that stops in between leaves the item twice rather than
        // nowhere.  Last year's value goes with it, so that Ins on the value
        // still finds it.
        renta.unlock();
        renta.go(e.MREGISELE);
        if (RECLOCK(q.db, q.con.keyboard, kEsperaSinLimite)) {
            renta.replace({{"CLAVE", padRight(e.MCLAVE, 2)},
                           {"TEXTO", e.MTEXTO},
                           {"VALOR", e.MVALOR},
                           {"VALORANT", e.MVALORANT}});
            renta.unlock();
            renta.go(elegido);
            if (RECLOCK(q.db, q.con.keyboard, kEsperaSinLimite)) {
                renta.del();
                renta.unlock();
            }
        }
    }
    e.MCLAVE = F_DEVUPA(e.MCLAVE);

    // The family's list record: a PATIMPRES starting with "0" is blanked. The loop then moves on,
    // within the family, to the declarant's list record.
    WorkArea& l = q.db.select(kAreaLista);
    l.go(q.familia.MREGISLIS);
    if (!l.eof() && prefixEquals(l.getC("PATIMPRES"), "0")) {
        RECLOCK(q.db, q.con.keyboard, kEsperaSinLimite);
        l.replace("PATIMPRES", "  ");
        l.unlock();
    }
    for (; !l.eof() && l.getN("RENTANUM") == q.familia.MNUMERO; l.skip())
        if (l.getN("DECLANUM") == Num(declarante)) break;
    WorkArea& r = q.db.select(kAreaRenta14);
    if (q.mem.MMEMDOS == "-") {
        r.volcado();
        l.volcado();
    }
    // The declarant's visit now counts as having saved.
    e.MGUARDA = "+";
    cierraHasta(q, ventanas);
    return true;
}

// The text is cut again after the link, even after Esc, since MCLAVE decides which layout applies.
void enlacePatrimonio(Qdx& q, ContextoElemento& e) {
    F_PATRI(q, e);
    cortaElemento(e);
}

}  // namespace qdx
