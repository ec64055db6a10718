#include "families/cover2.h"

#include "families/ayudas.h"
#include "families/lista14.h"
#include "families/nif.h"
#include "platform/cp850.h"
#include "platform/text.h"
#include "kit/familia.h"
#include "kit/fields.h"
#include "kit/locks.h"
#include "kit/textos.h"
#include "kit/windows.h"

namespace qdx {

namespace {

using lista::DatosOtro;
using lista::Hijo;
using lista::Otro;
using lista::Persona;

constexpr int kHijos = lista::kHijos;
constexpr int kOtros = lista::kOtros;

// Rows of the screen.
constexpr int filaHijo(int n) { return 6 + n; }
constexpr int filaOtro(int n) { return 14 + n; }
constexpr int kFilaCustodio = 20;
constexpr int kFilaRepresentante = 21;

// Person numbers of the cover's person arrays.
constexpr int personaHijo(int n) { return n + 2; }
constexpr int personaOtro(int n) { return n + 8; }
// Cells of the adoption and death dates.
constexpr size_t celdaFechasHijo(int n) { return static_cast<size_t>(n); }
constexpr size_t celdaFechasOtro(int n) { return static_cast<size_t>(6 + n); }

// Help texts.
constexpr const char* kAyudaHijoCla = " /[+] Perceptor /[-] No Declarante";
constexpr const char* kAyudaHijoNif = "Cálculo Automático del N.I.F., si tiene";
constexpr const char* kAyudaHijoFam = ". Relación Familiar. Vale (0)/(2)/(3)/(4)/(6)/(7)";
constexpr const char* kAyudaOtroFam = ". Relación Familiar. Vale (0)/(1)/(2)/(3)/(4)/(5)/(6)/(7)";
constexpr const char* kAyudaConConyuge = "Convivencia : [0] Matrimonio /[1] Declar. /[2] Cónyuge /[-] No deduce";
constexpr const char* kAyudaSinConyuge = "Convivencia : [1] Declarante /[-] No deduce";
constexpr const char* kAyudaRed = "Nº de otros contribuyentes con los que ha convivido";
constexpr const char* kAyudaCustodio = ". N.I.F./NO TIENE. Otro progenitor hijos";
constexpr const char* kAyudaCustodioNom = ". Otro progenitor hijos";

// Relation codes accepted for children and for other relatives.
constexpr const char* kRelacionesHijo = "023467";
constexpr const char* kRelacionesOtro = "01234567";

// The relation field: its help opens the relation window, its validation
// closes it once the code is one of the accepted ones.
Condicion ayudaRelacion(int tipo, const char* texto) {
    return [tipo, t = cp(texto)](Qdx& q) {
        F_WHEN(q, 3, t);
        return F_FAMILIAR(q, tipo);
    };
}
Condicion validaRelacion(std::string& v, std::string opciones) {
    return [&v, opciones](Qdx& q) {
        if (!F_MENU(q, v, opciones)) return false;
        F_CIERCUAD(q);
        return true;
    };
}
// An identity number that leads its row: checked, then a blank one empties
// the rest of the row and ends the row's reading.
Condicion validaNifFila(std::string& v, int fila, int desde) {
    return [&v, fila, desde](Qdx& q) {
        if (!F_NIF(q, v)) return false;
        F_NULO(q, v, fila, desde, fila, 78);
        return true;
    };
}

// ---- Loading and blanking ------------------------------------------------

void blanqueaHijo(Caratula& c, Caratula2& d, int n) {
    const auto i = static_cast<size_t>(n);
    d.A_HIJODNI[i] = space(10);
    d.A_HIJONOM[i] = space(35);
    d.A_HIJOPAR[i] = space(5);
    d.A_HIJOFAM[i] = d.A_HIJODIS[i] = d.A_HIJOCON[i] = d.A_HIJOCEU[i] = " ";
    blanqueaPersona(c, personaHijo(n));
    c.A_ADOP[celdaFechasHijo(n)] = Date();
    c.A_FALL[celdaFechasHijo(n)] = Date();
}

void blanqueaOtro(Caratula& c, Caratula2& d, int n) {
    const auto i = static_cast<size_t>(n);
    d.A_OTRONOM[i] = space(35);
    d.A_OTROPAR[i] = space(5);
    d.A_OTROFAM[i] = d.A_OTRODIS[i] = d.A_OTROCON[i] = " ";
    d.A_OTRORED[i] = 0;
    c.A_NACI[static_cast<size_t>(personaOtro(n))] = Date();
    c.A_ADOP[celdaFechasOtro(n)] = Date();
    c.A_FALL[celdaFechasOtro(n)] = Date();
    c.A_NIVE[i] = " ";
}

// ---- Reading ---------------------------------------------------------------

// Shows the queued row, or reads it in edit mode.  While the row's key field
// is blank as the reading starts, PgDn and PgUp only ring the bell.  An Esc
// turns the rest of the pass into view mode.
void leeFila(Qdx& q, Caratula& c, const std::string& llave) {
    if (c.modo == Modo::Consulta) {
        leerGrupo(q, Modo::Consulta);
        return;
    }
    const bool cerrada = isBlank(llave);
    if (cerrada) {
        bindKey(q, key::PgDn, F_SETMENU);
        bindKey(q, key::PgUp, F_SETMENU);
    }
    q.MPASA = "-";
    leerGrupo(q, Modo::Edicion);
    unbindKey(q, key::PgDn);
    unbindKey(q, key::PgUp);
    unbindKey(q, '+');
    F_NADA(q, "[.]");
    if (q.MPASA == "+") {
        c.escapado = true;
        c.modo = Modo::Consulta;
    }
}

void colaHijo(Qdx& q, Caratula2& d, int n, const std::string& convivencia, const char* ayudaCon) {
    const auto i = static_cast<size_t>(n);
    const int f = filaHijo(n);
    std::string& cla = d.A_HIJOCLA[i];
    F_GET(q, f, 3, cla, "#", ayuda(2, kAyudaHijoCla), [&cla, f](Qdx& k) {
        F_NULO(k, cla, f, 5, f, 78);
        return F_MENU(k, cla, " +-");
    });
    std::string& dni = d.A_HIJODNI[i];
    F_GET(q, f, 5, dni, replicate("!", 10), ayuda(1, kAyudaHijoNif), [&dni](Qdx& k) { return F_NIF(k, dni); });
    F_GET(q, f, 16, d.A_HIJONOM[i], replicate("!", 35), ayuda(3, ""), noVacio(d.A_HIJONOM[i]));
    F_GET(q, f, 52, d.A_HIJOFAM[i], "#", ayudaRelacion(1, kAyudaHijoFam),
          validaRelacion(d.A_HIJOFAM[i], kRelacionesHijo));
    F_GET(q, f, 59, d.A_HIJODIS[i], "#", ayuda(1, kAyudaDis), enLista(d.A_HIJODIS[i], " 123"));
    F_GET(q, f, 63, d.A_HIJOCON[i], "#", ayuda(1, ayudaCon), enLista(d.A_HIJOCON[i], convivencia));
    F_GET(q, f, 68, d.A_HIJOCEU[i], "#", ayuda(1, kAyudaCeu), enLista(d.A_HIJOCEU[i], " 12"));
}

void colaOtro(Qdx& q, Caratula2& d, int n, const std::string& convivencia, const char* ayudaCon) {
    const auto i = static_cast<size_t>(n);
    const int f = filaOtro(n);
    F_GET(q, f, 5, d.A_OTRODNI[i], replicate("!", 10), ayuda(2, kAyudaNif), validaNifFila(d.A_OTRODNI[i], f, 16));
    F_GET(q, f, 16, d.A_OTRONOM[i], replicate("!", 35), ayuda(3, ""), noVacio(d.A_OTRONOM[i]));
    F_GET(q, f, 52, d.A_OTROFAM[i], "#", ayudaRelacion(2, kAyudaOtroFam),
          validaRelacion(d.A_OTROFAM[i], kRelacionesOtro));
    F_GET(q, f, 59, d.A_OTRODIS[i], "#", ayuda(1, kAyudaDis), enLista(d.A_OTRODIS[i], " 123"));
    F_GET(q, f, 63, d.A_OTROCON[i], "#", ayuda(1, ayudaCon), enLista(d.A_OTROCON[i], convivencia));
    Num& red = d.A_OTRORED[i];
    F_GET(q, f, 68, red, "9", ayuda(1, kAyudaRed), [&red](Qdx&) { return red >= Num(0) && red <= Num(9); });
}

// The other parent or the representative: identity number and name.
void colaPersona(Qdx& q, int fila, std::string& dni, std::string& nom, const char* ayudaDni,
                 const char* ayudaNom) {
    F_GET(q, fila, 18, dni, replicate("!", 10), ayuda(2, ayudaDni), validaNifFila(dni, fila, 29));
    F_GET(q, fila, 29, nom, replicate("!", 35), ayuda(3, ayudaNom), noVacio(nom));
}

// MMENUDECLA from the FAMILIA record as stored.
void rehaceMenuDecla(Qdx& q) {
    WorkArea& l = q.db.area(kAreaLista);
    l.go(q.familia.MREGISLIS);
    q.familia.MMENUDECLA = lista::digitosDeclarantes(l);
}

bool pendiente(const WorkArea& l) { return l.getC("RENIMPRES").starts_with("-"); }

// The pass itself (steps 2 to 7); true when the rows are to be saved.
bool pasada(Qdx& q, Caratula& c, Caratula2& d) {
    const bool conConyuge = c.MCONYUCLA == "+";
    const std::string convivencia = codigosConvivencia(c.MCONYUCLA);
    const char* ayudaCon = conConyuge ? kAyudaConConyuge : kAyudaSinConyuge;
    for (;;) {
        c.escapado = false;
        bindKey(q, key::Esc, F_ESCAREN);

        // The rows of a block one by one; '.' jumps out and the remaining
        // rows keep their values and are only shown.  A row left with a
        // blank key field is emptied; a kept one opens its person window.
        auto bloque = [&](int filas, auto cola, auto clave, auto vacia, auto ventana) {
            q.M_SALTO = "-";
            for (int n = 1; n <= filas; ++n) {
                const bool leida = c.modo == Modo::Edicion;
                cola(n);
                leeFila(q, c, clave(n));
                if (leida && q.M_SALTO == "+") {
                    for (int m = n + 1; m <= filas; ++m) {
                        cola(m);
                        leerGrupo(q, Modo::Consulta);
                    }
                    return;
                }
                if (isBlank(clave(n))) vacia(n);
                else ventana(n);
            }
        };
        auto at = [](int n) { return static_cast<size_t>(n); };
        bloque(
            kHijos, [&](int n) { colaHijo(q, d, n, convivencia, ayudaCon); },
            [&](int n) -> std::string& { return d.A_HIJOCLA[at(n)]; },
            [&](int n) { blanqueaHijo(c, d, n); },
            [&](int n) { ventanaPersona(q, c, personaHijo(n), d.A_HIJONOM[at(n)], d.A_HIJOFAM[at(n)]); });
        bloque(
            kOtros, [&](int n) { colaOtro(q, d, n, convivencia, ayudaCon); },
            [&](int n) -> std::string& { return d.A_OTRODNI[at(n)]; },
            [&](int n) { blanqueaOtro(c, d, n); },
            [&](int n) { ventanaPersona(q, c, personaOtro(n), d.A_OTRONOM[at(n)], d.A_OTROFAM[at(n)]); });

        colaPersona(q, kFilaCustodio, d.MCUSTODNIF, d.MCUSTODNOM, kAyudaCustodio, kAyudaCustodioNom);
        leeFila(q, c, d.MCUSTODNIF);
        if (isBlank(d.MCUSTODNIF)) d.MCUSTODNOM = space(35);
        colaPersona(q, kFilaRepresentante, d.MREPRESDNI, d.MREPRESNOM, kAyudaNif, "");
        leeFila(q, c, d.MREPRESDNI);
        if (isBlank(d.MREPRESDNI)) d.MREPRESNOM = space(35);

        unbindKey(q, key::Esc);
        if (c.escapado) return false;

        if (!F_CORRECTO(q, " +-")) return false;
        if (q.MOPCION == "+") {
            c.modo = Modo::Edicion;
            continue;
        }
        return c.modo == Modo::Edicion;
    }
}

// The text columns of a child's and of a relative's row, stored in their
// block of the FAMILIA record; a stored code that is not one of `codigos`
// (when given) loads as a blank.  A relative's RED is a number, loaded and
// saved on its own.
template <typename Campo>
struct Columna {
    std::vector<std::string> Caratula2::*fila;
    Campo campo;
    std::string_view codigos;
};
constexpr Columna<Hijo> kColumnasHijo[] = {
    {&Caratula2::A_HIJOCLA, Hijo::CLA, {}},     {&Caratula2::A_HIJODNI, Hijo::DNI, {}},
    {&Caratula2::A_HIJONOM, Hijo::NOM, {}},     {&Caratula2::A_HIJOPAR, Hijo::PAR, {}},
    {&Caratula2::A_HIJOFAM, Hijo::FAM, {}},     {&Caratula2::A_HIJODIS, Hijo::DIS, " 123"},
    {&Caratula2::A_HIJOCON, Hijo::CON, {}},     {&Caratula2::A_HIJOCEU, Hijo::CEU, " 12"},
};
constexpr Columna<Otro> kColumnasOtro[] = {
    {&Caratula2::A_OTRODNI, Otro::DNI, {}},     {&Caratula2::A_OTRONOM, Otro::NOM, {}},
    {&Caratula2::A_OTROPAR, Otro::PAR, {}},     {&Caratula2::A_OTROFAM, Otro::FAM, {}},
    {&Caratula2::A_OTRODIS, Otro::DIS, " 123"}, {&Caratula2::A_OTROCON, Otro::CON, {}},
};

std::string carga(const WorkArea& l, int campo, std::string_view codigos) {
    std::string v = l.getC(campo);
    return codigos.empty() ? v : codigo(v, codigos);
}

}  // namespace

// ---- Working rows ----------------------------------------------------------

Caratula2::Caratula2()
    : A_HIJOCLA(kHijos + 1, " "), A_HIJODNI(kHijos + 1, space(10)), A_HIJONOM(kHijos + 1, space(35)),
      A_HIJOPAR(kHijos + 1, space(5)), A_HIJOFAM(kHijos + 1, " "), A_HIJODIS(kHijos + 1, " "),
      A_HIJOCON(kHijos + 1, " "), A_HIJOCEU(kHijos + 1, " "), A_OTRODNI(kOtros + 1, space(10)),
      A_OTRONOM(kOtros + 1, space(35)), A_OTROPAR(kOtros + 1, space(5)), A_OTROFAM(kOtros + 1, " "),
      A_OTRODIS(kOtros + 1, " "), A_OTROCON(kOtros + 1, " "), A_OTRORED(kOtros + 1, Num(0)),
      MCUSTODNIF(space(10)), MCUSTODNOM(space(35)), MREPRESDNI(space(10)), MREPRESNOM(space(35)) {}

std::string codigosConvivencia(const std::string& conyucla) { return conyucla == "+" ? "012-" : "1-"; }

void cargaCaratula2(Qdx& q, Caratula2& d) {
    d = Caratula2();
    lista::bloquea(q.db, q.con.keyboard, q.familia.MREGISLIS);
    const WorkArea& l = q.db.area(kAreaLista);
    for (int n = 1; n <= kHijos; ++n) {
        const auto i = static_cast<size_t>(n);
        for (const auto& k : kColumnasHijo) (d.*k.fila)[i] = carga(l, lista::posHijo(n, k.campo), k.codigos);
    }
    for (int n = 1; n <= kOtros; ++n) {
        const auto i = static_cast<size_t>(n);
        for (const auto& k : kColumnasOtro) (d.*k.fila)[i] = carga(l, lista::posOtro(n, k.campo), k.codigos);
        const Num red = l.getN(lista::posOtro(n, Otro::RED));
        d.A_OTRORED[i] = red >= Num(0) && red <= Num(9) ? red : Num(0);
    }
    d.MCUSTODNIF = l.getC("CUSTODNIF");
    d.MCUSTODNOM = l.getC("CUSTODNOM");
    d.MREPRESDNI = l.getC("REPRESDNI");
    d.MREPRESNOM = l.getC("REPRESNOM");
    q.db.area(kAreaLista).unlock();
}

void grabaCaratula2(Qdx& q, Caratula& c, const Caratula2& d) {
    WorkArea& l = q.db.area(kAreaLista);
    const bool ocultaba = q.db.hideDeleted;
    q.db.hideDeleted = false;

    // 1. The FAMILIA record's blocks.
    lista::bloquea(q.db, q.con.keyboard, q.familia.MREGISLIS);
    for (int n = 1; n <= kHijos; ++n) {
        const auto i = static_cast<size_t>(n);
        for (const auto& k : kColumnasHijo) l.replace(lista::posHijo(n, k.campo), (d.*k.fila)[i]);
        escribePersona(l, c, personaHijo(n), personaHijo(n));
        l.replace(lista::posPersonaHijo(n, Persona::ADO), c.A_ADOP[celdaFechasHijo(n)]);
        l.replace(lista::posPersonaHijo(n, Persona::FAL), c.A_FALL[celdaFechasHijo(n)]);
    }
    for (int n = 1; n <= kOtros; ++n) {
        const auto i = static_cast<size_t>(n);
        for (const auto& k : kColumnasOtro) l.replace(lista::posOtro(n, k.campo), (d.*k.fila)[i]);
        l.replace(lista::posOtro(n, Otro::RED), d.A_OTRORED[i]);
        l.replace(lista::posDatosOtro(n, DatosOtro::NAC), c.A_NACI[static_cast<size_t>(personaOtro(n))]);
        l.replace(lista::posDatosOtro(n, DatosOtro::ADO), c.A_ADOP[celdaFechasOtro(n)]);
        l.replace(lista::posDatosOtro(n, DatosOtro::FAL), c.A_FALL[celdaFechasOtro(n)]);
        l.replace(lista::posDatosOtro(n, DatosOtro::NIV), c.A_NIVE[i]);
    }
    l.replace("REPRESDNI", d.MREPRESDNI);
    l.replace("REPRESNOM", d.MREPRESNOM);
    l.replace("CUSTODNIF", d.MCUSTODNIF);
    l.replace("CUSTODNOM", d.MCUSTODNOM);
    const bool conjuntaPendiente = pendiente(l);

    // Children, relatives and disabilities change the minimums of every
    // return of the family: a finished return that is not filed yet is
    // unfinished again.  The joint return is the FAMILIA record's; separate
    // and individual returns are the member records'.
    bool miembroPendiente = false;
    for (int declanum : {lista::kDeclarante, lista::kConyuge}) {
        if (declanum == lista::kConyuge && c.MCONYUCLA != "+") continue;
        if (lista::buscaMiembro(l, q.familia.MREGISLIS, declanum) && !l.marcaBorrado() && pendiente(l))
            miembroPendiente = true;
    }

    // 2. Each child's own record: created or recalled while the child files
    // a return of its own, otherwise marked deleted with its data kept.
    for (int n = 1; n <= kHijos; ++n) {
        const auto i = static_cast<size_t>(n);
        const int declanum = lista::declaHijo(n);
        if (d.A_HIJOCLA[i] == "+") {
            std::uint32_t r = lista::recuperaMiembro(q.db, q.con.keyboard, q.familia.MREGISLIS, declanum);
            if (r == 0) {
                q.db.select(kAreaLista);
                ADDREC(q.db, q.con.keyboard, {{"RENTANUM", q.familia.MNUMERO}, {"DECLANUM", declanum}}, kEsperaSinLimite);
                c.MELEDECLAR = " ";
                c.MPATIMPRES = " ";
            }
            l.replace("DECLADNI", d.A_HIJODNI[i]);
            l.replace("DECLANOM", d.A_HIJONOM[i]);
            l.replace("DECLADIS", d.A_HIJODIS[i]);
            l.replace("DECLACEU", d.A_HIJOCEU[i]);
            escribePersona(l, c, 1, personaHijo(n));
            if (pendiente(l)) miembroPendiente = true;
            if (l.getC("PATIMPRES").starts_with("-")) c.MPATIMPRES = " ";
            l.unlock();
        } else if (std::uint32_t r = lista::buscaMiembroBorrado(q.db, l, q.familia.MREGISLIS, declanum);
                   r != 0 && !l.marcaBorrado()) {
            lista::bloquea(q.db, q.con.keyboard, r);
            l.del();
            l.unlock();
        }
    }

    if (c.MELEDECLAR == lista::ele::kConjunta && conjuntaPendiente) c.MELEDECLAR = " ";
    if ((c.MELEDECLAR == lista::ele::kIndividual || c.MELEDECLAR == lista::ele::kSeparada) && miembroPendiente)
        c.MELEDECLAR = " ";

    // 3. The family's statuses.
    grabaEstadosFamilia(q, c);
    q.db.hideDeleted = ocultaba;
}

void DATOS11(Qdx& q, Caratula& c) {
    c.modo = Modo::Consulta;
    lineaFamilia(q);
    F_PANTA(q, "1 ", kLineasPantalla);
    limpiaMensaje(q);
    Caratula2 d;
    cargaCaratula2(q, d);

    try {
        if (pasada(q, c, d)) grabaCaratula2(q, c, d);
    } catch (...) {
        rehaceMenuDecla(q);
        throw;
    }
    rehaceMenuDecla(q);
}

}  // namespace qdx
