#include "entry/elemento.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "registros/renta14.h"
#include "platform/cp850.h"
#include "platform/frontend.h"
#include "platform/text.h"
#include "kit/fields.h"
#include "kit/locks.h"
#include "kit/windows.h"
#include "registros/clases.h"

namespace qdx {

namespace {

// The fields queued so far shown only (display mode, emptied element on
// show) or read with Esc bound.
void leeOMuestra(Qdx& q, ContextoElemento& e) {
    if (modoConsulta(q) || e.MELIMINA != "-") {
        q.con.entry.show();
        return;
    }
    EscLigado esc(q, &e);
    leerGrupo(q, Modo::Edicion);
}

const Disposicion& disposicionDe(const ContextoElemento& e) {
    if (!e.disposicion) throw std::logic_error("elemento sin disposicion de TEXTO: " + e.MAPARTADO);
    return *e.disposicion;
}

// The key sub-field of the element's layout: the section's first text
// field, or the wealth class's key sub-field for a linked item.
std::size_t indiceClave(const Disposicion& d) { return static_cast<std::size_t>(std::max(d.clave, 1) - 1); }

// MTEXTO rebuilt from A_TEXTOELE.  A section's own text follows the
// section rules (first field left-aligned, "B " ownership letters blanked
// with the cadastral reference); a linked wealth item's text is joined in
// its class layout untouched, since those rules would corrupt it.
void uneElemento(ContextoElemento& e) {
    const Disposicion& d = disposicionDe(e);
    e.MTEXTO = e.conClase ? uneTexto(d, e.A_TEXTOELE) : uneTextoSeccion(d, e.A_TEXTOELE);
}

// The saved text marks the element deleted: a blank first position for a
// section's text, a blank key sub-field for a wealth item's.
bool elementoAnulado(const ContextoElemento& e) {
    if (!e.conClase) return textoAnulado(e.MTEXTO);
    const Disposicion& d = disposicionDe(e);
    std::vector<std::string> partes = cortaTexto(d, e.MTEXTO);
    std::size_t k = indiceClave(d);
    return k >= partes.size() || isBlank(partes[k]);
}

// The family's wealth return left unfinished after a save, then LISTA14
// back on the declarant's record.
void marcaPatrimonio(Qdx& q, const ContextoElemento& e) {
    WorkArea& l = q.db.select(kAreaLista);
    l.go(q.familia.MREGISLIS);
    if (!l.eof() && RECLOCK(q.db, q.con.keyboard, kEsperaSinLimite)) {
        const std::string estado = l.getC("PATIMPRES");
        const bool activado = estado.empty() || estado[0] != '0';
        if (activado || !isBlank(e.MCLAVE)) l.replace("PATIMPRES", "  ");
    }
    l.unlock();
    l.go(q.familia.MREGISLIS);
    const long familia = q.familia.MNUMERO.toLong();
    const long digito = std::atol(e.MDECLAR.c_str());
    while (!l.eof() && l.getN("RENTANUM").toLong() == familia && l.getN("DECLANUM").toLong() != digito) l.skip();
}

void escribeNumero(Qdx& q, const ContextoElemento& e, const PantallaSeccion& p) {
    q.con.screen.write(p.filaNumero, p.colNumero, formatMask(e.MELEMENTO, "999"));
}

void dibujaResumen(Qdx& q, ContextoElemento& e, const PantallaSeccion& p) {
    if (p.limpiaResumenHasta > 0) q.con.screen.clear(p.filaNumero, p.colNumero, p.filaNumero, p.limpiaResumenHasta);
    std::string texto = e.MREGIS == 0 ? " NINGUNO" : " RESUMEN DE TODOS";
    if (p.resumenSinBlanco) texto.erase(0, 1);
    q.con.screen.write(p.filaNumero, p.colNumero, texto);
    if (p.totales) p.totales(q, e);
}

// The running totals after an element pass: by the difference to the
// loaded amounts for a written element, less the loaded amounts for a
// deleted one, unchanged when nothing was written.
void actualizaSumas(ContextoElemento& e, int n) {
    const std::size_t m = static_cast<std::size_t>(n);
    if (e.A_SUM.size() < m) e.A_SUM.resize(m, Num(0));
    for (std::size_t i = 0; i < m && i < e.A_ELEANTE.size(); ++i) {
        switch (e.guardado) {
            case Guardado::Escrito: e.A_SUM[i] += e.A_ELEMENTO[i] - e.A_ELEANTE[i]; break;
            case Guardado::Borrado: e.A_SUM[i] -= e.A_ELEANTE[i]; break;
            case Guardado::Nada:
            case Guardado::Descartado: break;
        }
    }
}

}  // namespace

bool modoConsulta(const Qdx& q) { return q.MPASA == "+"; }

bool F_INICIELE(Qdx& q, ContextoElemento& e, int first, int n) {
    if (e.MELEMENTO == Num(9999) && e.importa && e.importa(q, e)) return true;
    const std::size_t m = static_cast<std::size_t>(std::max(n, 0));
    if (e.MREGISELE == 0) {
        e.MELEMENTO = e.MNUEVOELE + 1;
        e.MCLAVE = "  ";
        e.MTEXTO = std::string(kLargoTexto, ' ');
        e.MVALOR = 0;
        e.MVALORANT = 0;
        e.A_ELEMENTO.assign(m, Num(0));
    } else {
        WorkArea& r = q.db.area(kAreaRenta14);
        r.go(e.MREGISELE);
        e.MCLAVE = F_DEVUPA(r.getC("CLAVE"));
        e.MTEXTO = padRight(r.getC("TEXTO"), kLargoTexto);
        e.MVALOR = r.getN("VALOR");
        e.MVALORANT = r.getN("VALORANT");
        e.A_ELEMENTO.clear();
        for (int k = 1; k <= n; ++k) e.A_ELEMENTO.push_back(r.getN(first + k));
    }
    e.A_ELEANTE = e.A_ELEMENTO;
    return true;
}

bool F_GRUPO(Qdx& q, ContextoElemento& e) {
    leeOMuestra(q, e);
    return true;
}

bool F_SUMAS(Qdx& q, ContextoElemento& e, int n) {
    e.A_SUM.assign(static_cast<std::size_t>(std::max(n, 0)), Num(0));
    recorreGrupo(q.db.area(kAreaRenta14), e.MAMBITO, [&](WorkArea& r) {
        for (int i = 1; i <= n; ++i) e.A_SUM[static_cast<std::size_t>(i - 1)] += r.getN(campoValor(i));
        e.MNUEVOELE = std::max(e.MNUEVOELE, static_cast<int>(r.getN("ELEMENTO").toLong()));
        return true;
    });
    return true;
}

bool F_ELIMINA(Qdx& q, ContextoElemento& e) {
    unbindKey(q, '+');
    const Disposicion& d = disposicionDe(e);
    const std::size_t k = indiceClave(d);
    const bool primeroVacio = k >= e.A_TEXTOELE.size() || isBlank(e.A_TEXTOELE[k]);
    if (q.MPASA == "-" && primeroVacio && e.MELIMINA == "-") {
        // Every sub-field keeps its full width, so the later join leaves
        // each one at its own position even after the user revises.
        blanqueaSubcampos(d, e.A_TEXTOELE);
        std::fill(e.A_ELEMENTO.begin(), e.A_ELEMENTO.end(), Num(0));
        e.MELIMINA = "+";
        q.con.screen.restore(e.MPANTAENTR);
        q.con.entry.clearGets();
    }
    return true;
}

bool F_FINALELE(Qdx& q, ContextoElemento& e, int first, int n) {
    e.guardado = Guardado::Nada;
    leeOMuestra(q, e);
    const bool nuevo = e.MREGISELE == 0;
    if (e.esc) {
        if (nuevo) e.MELEMENTO = 0;
        return true;
    }
    const bool edicion = q.MPASA == "-";
    if (edicion) uneElemento(e);
    if (e.MELIMINA == "+") {
        e.MELIMINA = ".";
        return false;
    }
    if (e.MELIMINA == ".") e.MELIMINA = "-";

    F_CORRECTO(q, " +-");
    if (q.MOPCION == "+") return false;
    if (q.MOPCION == "-" || !edicion) {
        if (nuevo) e.MELEMENTO = 0;
        return true;
    }

    WorkArea& r = q.db.select(kAreaRenta14);
    // The class as stored, for the record written below.
    const std::string clave = F_ADAPPA(e.MCLAVE);
    const std::string apartado = padRight(e.MAPARTADO, 2), claveCampo = padRight(clave, 2);
    // The whole record at once, its amounts with it: a new element is
    // appended whole, a changed one written in one write.
    std::vector<FieldAssign> valores;
    const std::size_t importes =
        std::min(e.A_ELEMENTO.size(), static_cast<std::size_t>(std::max(n, 0)));
    auto conImportes = [&] {
        for (std::size_t i = 0; i < importes; ++i)
            valores.emplace_back(r.field(first + 1 + static_cast<int>(i)).name, e.A_ELEMENTO[i]);
        return std::span<const FieldAssign>(valores);
    };
    if (nuevo) {
        if (elementoAnulado(e)) {
            e.guardado = Guardado::Descartado;
            return true;
        }
        const int numero = siguienteElemento(e.MNUEVOELE);
        if (numero == 0) {
            avisoTecla(q, cp("¡ NO CABEN MAS ELEMENTOS EN ESTE APARTADO !"));
            e.MELEMENTO = 0;
            return true;
        }
        // A new element is appended holding its keys, text, value and
        // amounts.
        valores = {{"RENTANUM", q.familia.MNUMERO}, {"DECLANUM", Num::val(e.MDECLAR)}, {"ELEMENTO", numero},
                   {"APARTADO", apartado},          {"CLAVE", claveCampo},             {"TEXTO", e.MTEXTO},
                   {"VALOR", e.MVALOR}};
        if (!ADDREC(q.db, q.con.keyboard, conImportes(), kEsperaSinLimite)) return false;
        e.MNUEVOELE = numero;
        if (e.MREGIS == 0) e.MREGIS = r.numeroRegistro();
        e.MREGISELE = r.numeroRegistro();
        e.MELEMENTO = numero;
        ++e.MLISTAELE;
    } else {
        r.go(e.MREGISELE);
        if (!RECLOCK(q.db, q.con.keyboard, kEsperaSinLimite)) return false;
        valores = {{"APARTADO", apartado}, {"CLAVE", claveCampo}, {"TEXTO", e.MTEXTO}, {"VALOR", e.MVALOR}};
        r.replace(conImportes());
    }
    e.MCLAVE = clave;
    e.guardado = Guardado::Escrito;

    if (elementoAnulado(e)) {
        r.del();
        e.guardado = nuevo ? Guardado::Descartado : Guardado::Borrado;
        e.MREGISELE = 0;
    }
    r.unlock();
    // MREGIS stays the group's first record in order 1, whatever was
    // added before it or deleted.
    e.MREGIS = primerRegistroGrupo(r, e.MAMBITO);

    marcaPatrimonio(q, e);
    WorkArea& renta = q.db.select(kAreaRenta14);
    if (q.mem.MMEMDOS == "-") {
        renta.volcado();
        q.db.area(kAreaLista).volcado();
    }
    e.MGUARDA = "+";
    return true;
}

const std::vector<LineasComunidad>& lineasComunidades() {
    static const std::vector<LineasComunidad> kLineas = {
        {1, 0, 16},   {2, 16, 16},  {3, 32, 14},  {4, 46, 8},   {5, 54, 16},
        {6, 70, 10},  {7, 80, 16},  {8, 96, 16},  {9, 112, 12}, {10, 124, 11},
        {11, 135, 12}, {12, 147, 12}, {13, 159, 9}, {16, 168, 6}, {17, 174, 16},
    };
    return kLineas;
}

LineasComunidad lineasComunidad(int comunidad) {
    for (const LineasComunidad& l : lineasComunidades())
        if (l.comunidad == comunidad) return l;
    return {comunidad, 0, 0};
}

bool F_PANTACOM(Qdx& q, ContextoElemento& e) {
    const Num& comunidad = e.MDECLAR == "2" ? q.familia.MCONYUCOM : q.familia.MCOMUNIDAD;
    const LineasComunidad c = lineasComunidad(static_cast<int>(comunidad.toLong()));
    Screen& s = q.con.screen;
    int k = 0;
    if (c.lineas > 0) {
        CursorTexto t(q.db, "ca");
        t.salta(c.desde);
        for (int i = 0; i < c.lineas && !t.agotado(); ++i) {
            const std::string linea = t.siguiente();
            if (i == 0) s.write(6, 1, linea.substr(0, 45));
            else s.write(6 + i, 1, linea);
            k = i + 1;
        }
    }
    if (k == 0) k = 1;
    if (k < 11) s.clear(k + 6, 1, 17, 78);
    else if (k <= 15) s.clear(k + 6, 1, 21, 78);
    e.MPANTAENTR = s.save(2, 0, 24, Screen::Cols - 1);
    return true;
}

TablaImportes::TablaImportes(std::vector<CampoImporte> campos, PasoImporte recalcula)
    : campos_(std::move(campos)), recalcula_(std::move(recalcula)) {}

const CampoImporte* TablaImportes::campo(int k) const {
    auto it = std::find_if(campos_.begin(), campos_.end(), [k](const CampoImporte& c) { return c.k == k; });
    return it == campos_.end() ? nullptr : &*it;
}

int TablaImportes::grupos() const {
    int n = 0;
    for (const CampoImporte& c : campos_) n = std::max(n, c.grupo);
    return n;
}

void TablaImportes::colaGrupo(Qdx& q, ContextoElemento& e, int grupo) const {
    if (grupo == 0) return;  // shown by the recalculation, never read
    for (const CampoImporte& c : campos_)
        if (c.grupo == grupo) colaCampo(q, e, c.k);
}

void TablaImportes::colaCampo(Qdx& q, ContextoElemento& e, int k) const {
    const CampoImporte* c = campo(k);
    if (!c) return;
    Condicion cuando = c->cuando ? Condicion([c, &e](Qdx& qq) { return c->cuando(qq, e, c->k); })
                                 : ayuda(4, c->ayuda);
    F_GET(q, c->fila, c->col, e.importe(c->k), c->mascara, std::move(cuando),
          [this, &e, k](Qdx& qq) { return alSalir(qq, e, k); });
}

bool TablaImportes::alSalir(Qdx& q, ContextoElemento& e, int k) const {
    const CampoImporte* c = campo(k);
    if (!c) return true;
    const Num& v = e.importe(k);
    if (c->limite && v > *c->limite) return rechazoLimite(q, *c->limite, c->mascara);
    if ((c->minimo && v < *c->minimo) || (c->maximo && v > *c->maximo)) {
        if (c->minimo && c->maximo) return rechazoEntre(q, *c->minimo, *c->maximo, c->mascara);
        if (c->minimo && c->minimo->isZero()) return rechazoNegativo(q);
        return c->minimo ? rechazoMinimo(q, *c->minimo, c->mascara) : rechazoLimite(q, *c->maximo, c->mascara);
    }
    if (c->valida && !c->valida(q, e, k)) return false;
    unbindKey(q, '+');
    return !c->recalcula || !recalcula_ || recalcula_(q, e, k);
}

void TablaImportes::muestra(Qdx& q, const ContextoElemento& e, int k) const {
    if (const CampoImporte* c = campo(k)) muestraImporte(q, c->fila, c->col, e.importe(k), c->mascara);
}

void TablaImportes::muestraSumas(Qdx& q, const std::vector<Num>& suma) const {
    for (const CampoImporte& c : campos_) {
        Num v = importeDe(suma, c.k);
        switch (c.resumen) {
            case Resumen::Nada: continue;
            case Resumen::HastaLimite:
                if (c.limite) v = std::min(v, *c.limite);
                break;
            case Resumen::Suma: break;
        }
        muestraImporte(q, c.fila, c.col, v, c.mascara);
    }
}

void muestraImporte(Qdx& q, int fila, int col, const Num& v, std::string_view mascara) {
    q.con.screen.write(fila, col, formatMask(v, mascara));
}

Num importeDe(const std::vector<Num>& a, int k) {
    const auto i = static_cast<std::size_t>(k - 1);
    return k >= 1 && i < a.size() ? a[i] : Num(0);
}

Num& importeEn(std::vector<Num>& a, int k) {
    if (a.size() < static_cast<std::size_t>(k)) a.resize(static_cast<std::size_t>(k), Num(0));
    return a[static_cast<std::size_t>(k - 1)];
}

Num sumaImportes(const std::vector<Num>& a, int desde, int hasta) {
    Num s = 0;
    for (int k = desde; k <= hasta; ++k) s += importeDe(a, k);
    return s;
}

void cortaElemento(ContextoElemento& e) {
    const Disposicion* clase = isBlank(e.MCLAVE) ? nullptr : disposicionClase(F_ADAPPA(e.MCLAVE));
    e.conClase = clase != nullptr;
    e.disposicion = clase ? clase : disposicionSeccion(e.MAPARTADO);
    e.A_TEXTOELE = cortaTexto(disposicionDe(e), e.MTEXTO);
}

namespace {

// One page of an element pass: the element loaded (again, for a later
// page), edited until it is saved, discarded or left, and the running
// totals brought up to date.
void paginaElemento(Qdx& q, ContextoElemento& e, const PantallaSeccion& p) {
    const int n = p.importes;
    e.MELIMINA = "-";
    e.esc = false;
    e.guardado = Guardado::Nada;
    if (!p.bloque.empty()) F_PANTA(q, p.bloque);
    F_INICIELE(q, e, kPrimerImporte, n);
    if (e.MREGISELE == 0 && p.nuevo) p.nuevo(q, e);
    for (;;) {
        // An emptied element is shown on its own page again, not on the
        // section screen that the emptying restored.
        if (!p.bloque.empty() && e.MELIMINA != "-") F_PANTA(q, p.bloque);
        cortaElemento(e);
        e.sinMasGrupos = false;
        if (p.enlace) p.enlace(q, e);
        escribeNumero(q, e, p);
        const int grupos = std::max(static_cast<int>(p.grupos.size()), p.campos.grupos());
        for (int g = 1; g <= grupos; ++g) {
            const std::size_t i = static_cast<std::size_t>(g - 1);
            if (i < p.grupos.size() && p.grupos[i]) p.grupos[i](q, e);
            if (e.sinMasGrupos) break;
            p.campos.colaGrupo(q, e, g);
            if (g < grupos) F_GRUPO(q, e);
        }
        if ((modoConsulta(q) || e.MELIMINA != "-") && p.recalcula) p.recalcula(q, e);
        if (F_FINALELE(q, e, kPrimerImporte, n)) break;
        q.MPASA = "-";
    }
    actualizaSumas(e, p.importesSuma > 0 ? p.importesSuma : n);
}

}  // namespace

EscLigado::EscLigado(Qdx& q, ContextoElemento* e) : q_(q) {
    q_.con.keyboard.setKey(key::Esc, [&q, e](Console&) {
        if (e) e->esc = true;
        F_ESCAREN(q);
    });
}

EscLigado::~EscLigado() { q_.con.keyboard.setKey(key::Esc, {}); }

PantallaSeccion pantallaSeccion(std::string apartado, int importes, int limpiaResumenHasta) {
    PantallaSeccion p;
    p.apartado = std::move(apartado);
    p.importes = importes;
    p.filaNumero = 5;
    p.colNumero = 11;
    p.limpiaResumenHasta = limpiaResumenHasta;
    return p;
}

void pasoPantalla(Qdx& q, ContextoElemento& e, const PantallaSeccion& p) {
    q.db.select(kAreaRenta14);
    if (q.MPASA == " ") {
        F_SUMAS(q, e, p.importes);
        dibujaResumen(q, e, p);
        return;
    }
    paginaElemento(q, e, p);
    // The next pages only for an element that has a record: an existing
    // one, or a new one just saved.  Each is first shown.
    for (const PantallaSeccion* s = p.siguiente; s && e.MREGISELE > 0; s = s->siguiente) {
        q.MPASA = "+";
        paginaElemento(q, e, *s);
    }
    q.con.screen.restore(e.MPANTAENTR);
    q.db.select(kAreaRenta14);
    dibujaResumen(q, e, p);
}

}  // namespace qdx
