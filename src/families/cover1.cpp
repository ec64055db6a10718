/*
 * Loads, edits and saves the cover of a family's return. cargaCaratula fills a Caratula working
 * copy from the FAMILIA record of the list area, or with defaults when the family number is 999 (a
 * new family). DATOS1 reads the copy in four field groups plus a person window for each spouse.
 * Esc during the reading switches the pass to view mode, and the confirm prompt either re-edits,
 * moves on or saves. grabaCaratula writes the FAMILIA record, the declarant's member record and
 * the spouse's record, taking a new number first through asignaNumero; grabaEstadosFamilia then
 * writes the status marks. ENTRACAR is the entry point and keeps deletion-marked records visible
 * throughout.
 */
#include "families/cover1.h"

#include <algorithm>

#include "families/ayudas.h"
#include "families/lista14.h"
#include "families/nif.h"
#include "platform/cp850.h"
#include "platform/text.h"
#include "kit/fields.h"
#include "kit/correlativo.h"
#include "kit/familia.h"
#include "kit/locks.h"
#include "kit/textos.h"
#include "kit/windows.h"

namespace qdx {

namespace {

// ---- Person blocks of the family table -----------------------------------

using lista::Persona;

// Field of person 1-8's block on the FAMILIA record: persons 1 and 2 in
// the couple's blocks, children 1-6 in theirs.
int campoPersona(int persona, Persona c) {
    // Persons 3 to 8 are children 1 to 6; for example, person 5 is child 3.
    if (persona == 1) return lista::posPersona1(c);
    if (persona == 2) return lista::posPersona2(c);
    return lista::posPersonaHijo(persona - 2, c);
}
// Country of residence of person 1-8 (fields 241-248).
int campoPais(int persona) { return lista::kPaisPersona1 + persona - 1; }

// Fields of the FAMILIA record loaded and saved as they are: the address,
// the tax office (carried) and the declarant's mark.
struct CampoComoEsta {
    const char* campo;
    std::string Caratula::*var;
};
// A table of member pointers lets loading (cargaCaratula) and saving (grabaCaratula) copy the same
// fields in one loop each.
constexpr CampoComoEsta kCamposComoEstan[] = {
    {"CODIGVIA", &Caratula::MCODIGVIA}, {"NUMERVIA", &Caratula::MNUMERVIA}, {"ESCALVIA", &Caratula::MESCALVIA},
    {"PISOVIA", &Caratula::MPISOVIA},   {"PUERTVIA", &Caratula::MPUERTVIA}, {"TELEFONO", &Caratula::MTELEFONO},
    {"CODIGPOS", &Caratula::MCODIGPOS}, {"MUNIC", &Caratula::MMUNIC},       {"PROVI", &Caratula::MPROVI},
    {"DELEG", &Caratula::MDELEG},       {"ADMIN", &Caratula::MADMIN},       {"CODIGADM", &Caratula::MCODIGADM},
    {"DECLACLA", &Caratula::MDECLACLA},
};

// Help texts of screen 1.
constexpr const char* kAyudaDeclaCla = " /[.] Salto /[+] Perceptor Rentas";
// F_COMUNI and validaComunidad write this same text again, so the help looks the same whichever of
// them drew it last.
constexpr const char* kAyudaComun = "Código Comunidad Autónoma : 1 a 13 y 16 a 20";
constexpr const char* kAyudaRegimen = "[ ]Soltero /[G]C.Gananc. /[S]C.Sep.Bienes /[3]Viudo /[4]Separado-Divorc.";
constexpr const char* kAyudaVia = "Tipo nuevo de vía / [.] Salto";
constexpr const char* kAyudaExt = "Obliga.Patrimo.: [1] No Resid.Real /[2] No Resid.Personal /[3] Resid.Real";
constexpr const char* kAyudaAsi = "Asignación Tribut.: [1] I.Católica /[2] Fin social /[3] Ambas /[4] Ninguna";
constexpr const char* kAyudaConyuCla = " /[+] Cónyuge /[-] No residente sin IRPF";

// The community window's rows: code text, row, column offset.
struct LineaComunidad {
    const char* texto;
    int fila;
    int desde;
};
// Codes 14 and 15 are absent, as comunidadValida rejects them. One-digit codes start one column
// further right, so the digits of "1 ..." and "10 ..." end in the same column.
constexpr LineaComunidad kComunidades[] = {
    {"1 ANDALUCIA", 6, 3},        {"2 ARAGON", 7, 3},
    {"3 ASTURIAS", 8, 3},         {"4 ILLES BALEARS", 9, 3},
    {"5 CANARIAS", 10, 3},        {"6 CANTABRIA", 11, 3},
    {"7 CASTILLA-LA MANCHA", 12, 3}, {"8 CASTILLA-LEON", 13, 3},
    {"9 CATALUÑA", 14, 3},        {"10 EXTREMADURA", 15, 2},
    {"11 GALICIA", 16, 2},        {"12 MADRID", 17, 2},
    {"13 REGION DE MURCIA", 18, 2}, {"16 LA RIOJA", 19, 2},
    {"17 COMUNIDAD VALENCIANA", 20, 2}, {"18 CIUDAD DE CEUTA", 21, 2},
    {"19 CIUDAD DE MELILLA", 22, 2}, {"20 NO RESIDENTE(OBL.PERS)", 23, 2},
};

// The relation window's rows: text, row, kinds that show it (bit 1 children,
// bit 2 other relatives).
struct LineaRelacion {
    const char* texto;
    int fila;
    int tipos;
};
// F_FAMILIAR draws a row when tipos & tipo is nonzero. Rows with 3 show for tipo 1 (children) and
// tipo 2; rows with 2, such as "5 Ascendiente", show only for tipo 2.
constexpr LineaRelacion kRelaciones[] = {
    {"1 Otros Descendientes", 12, 2}, {"2 Hijo Incapacitado", 13, 3},  {"  Judicialmente", 14, 3},
    {"3 Hijo Conviviendo", 15, 3},  {"  con padres no casados", 16, 3}, {"4 Hijo situación 2 y 3", 17, 3},
    {"5 Ascendiente", 18, 2},         {"6 Hijo Custo.comparti.", 19, 3},
};

// For example, 13 and 16 are accepted; 14, 15, 0 and 21 are rejected.
bool comunidadValida(const Num& n) { return (n >= Num(1) && n <= Num(13)) || (n >= Num(16) && n <= Num(20)); }

// The member record of this role, deletion-marked or not; 0 when none.
std::uint32_t buscaMiembro(Qdx& q, WorkArea& l, int declanum) {
    return lista::buscaMiembroBorrado(q.db, l, q.familia.MREGISLIS, declanum);
}

void bloquea(Qdx& q, WorkArea& l, std::uint32_t registro) {
    // The area is selected before the move so that RECLOCK, which is given no area, locks this
    // record. It waits without a time limit.
    q.db.select(l.number());
    l.go(registro);
    RECLOCK(q.db, q.con.keyboard, kEsperaSinLimite);
}

// The other spouse's data on a member record.
// A person's identity, year of birth, disability and residence abroad,
// written to the fields of one prefix: DECLA (whose record it is) or CONYU
// (the spouse beside them).
void escribeTitular(WorkArea& l, const std::string& prefijo, const std::string& dni, const std::string& nom,
                    const Num& ano, const std::string& dis, const std::string& ceu) {
    // Field names are the prefix plus a suffix: "DECLA" writes DECLADNI, DECLANOM, DECLAANO,
    // DECLADIS and DECLACEU.
    l.replace(prefijo + "DNI", dni);
    l.replace(prefijo + "NOM", nom);
    l.replace(prefijo + "ANO", ano);
    l.replace(prefijo + "DIS", dis);
    l.replace(prefijo + "CEU", ceu);
}

void escribeConyuge(WorkArea& l, const std::string& cla, const std::string& dni, const std::string& nom,
                    const Num& ano, const std::string& dis, const std::string& ceu) {
    l.replace("CONYUCLA", cla);
    escribeTitular(l, "CONYU", dni, nom, ano, dis, ceu);
}

// The member record of this role: found (unmarked when it was deleted) or
// appended; left current and locked.  True when it was appended.
bool miembro(Qdx& q, WorkArea& l, int declanum) {
    // recuperaMiembro and ADDREC are given no area, so the list area is selected first.
    q.db.select(l.number());
    if (lista::recuperaMiembro(q.db, q.con.keyboard, q.familia.MREGISLIS, declanum) != 0) return false;
    // The new record carries only the family number and the role; the caller writes everything
    // else.
    ADDREC(q.db, q.con.keyboard, {{"RENTANUM", q.familia.MNUMERO}, {"DECLANUM", declanum}}, kEsperaSinLimite);
    return true;
}

// The declarant digits from the FAMILIA record as stored.
std::string digitosFamilia(WorkArea& l, std::uint32_t familia) {
    // Moves the record pointer of l to the FAMILIA record.
    l.go(familia);
    return lista::digitosDeclarantes(l);
}

// ---- Field groups of screen 1 -------------------------------------------

// The first field of a group: leaving it drops the '.' of its help.
Condicion primero(Condicion valida) {
    // An empty condition counts as valid, as in grupo3's primero({}).
    return [valida](Qdx& q) {
        bool ok = !valida || valida(q);
        if (ok) F_NADA(q, "[.]");
        return ok;
    };
}

// The community field's help with its window, and its validation that
// closes the window.
Condicion ayudaComunidad() {
    return [](Qdx& q) {
        // Shows the help, then opens the community window at column 0.
        F_WHEN(q, 1, cp(kAyudaComun));
        return F_COMUNI(q, 0);
    };
}
// Once the window is closed the help stands on row 23 as the field's help
// wrote it, not as the window left it: the part the window covered comes
// back beside the copy the window wrote next to itself, and the two would
// overlap.
Condicion validaComunidad(Num& v) {
    return [&v](Qdx& q) {
        // An invalid code returns false with the window still open, so the user picks again with
        // the table in view.
        if (!comunidadValida(v)) return false;
        F_CIERCUAD(q);
        F_WHEN(q, 1, cp(kAyudaComun));
        return true;
    };
}

void grupo1(Qdx& q, Caratula& c) {
    // The period end must be filled in, fall in the same year as the return's period end, and not
    // precede MINICIO (the day after the period start).
    F_GET(q, 5, 20, c.MPERIODO, {}, ayuda(0, ""), [&c](Qdx& k) {
        return !c.MPERIODO.isEmpty() && c.MPERIODO.year() == k.MRENPERFIN.year() && c.MPERIODO >= c.MINICIO;
    });
}

void grupo2(Qdx& q, Caratula& c) {
    // Only "+" passes, and DATOS1 writes "+" back after the group whatever was typed.
    F_GET(q, 11, 4, c.MDECLACLA, "#", ayuda(3, kAyudaDeclaCla),
          primero([&c](Qdx&) { return c.MDECLACLA == "+"; }));
    F_GET(q, 11, 7, c.MDECLADNI, replicate("!", 10), ayuda(3, kAyudaNif),
          [&c](Qdx& k) { return !isBlank(c.MDECLADNI) && F_NIF(k, c.MDECLADNI); });
    F_GET(q, 11, 18, c.MDECLANOM, replicate("!", 35), ayuda(3, ""), noVacio(c.MDECLANOM));
    F_GET(q, 11, 57, c.MDECLADIS, "#", ayuda(1, kAyudaDis), enLista(c.MDECLADIS, " 123"));
    F_GET(q, 11, 62, c.MDECLACEU, "#", ayuda(1, kAyudaCeu), enLista(c.MDECLACEU, " 12"));
    F_GET(q, 11, 68, c.MCOMUNFAM, "99", ayudaComunidad(), validaComunidad(c.MCOMUNFAM));
    F_GET(q, 11, 74, c.MREGIMMAT, "!", ayuda(1, kAyudaRegimen), enLista(c.MREGIMMAT, " GS34"));
}

void grupo3(Qdx& q, Caratula& c) {
    F_GET(q, 14, 2, c.MCODIGVIA, replicate("!", 5), ayuda(1, kAyudaVia), primero({}));
    F_GET(q, 14, 9, c.MNOMBRVIA, replicate("!", 29), ayuda(0, ""));
    F_GET(q, 14, 40, c.MNUMERVIA, replicate("!", 7), ayuda(0, ""));
    F_GET(q, 14, 49, c.MESCALVIA, replicate("!", 2), ayuda(0, ""));
    F_GET(q, 14, 55, c.MPISOVIA, replicate("!", 2), ayuda(0, ""));
    F_GET(q, 14, 61, c.MPUERTVIA, replicate("!", 2), ayuda(0, ""));
    F_GET(q, 14, 66, c.MTELEFONO, replicate("!", 10), ayuda(0, ""));
    F_GET(q, 16, 4, c.MCODIGPOS, "99999", ayuda(0, ""));
    F_GET(q, 16, 12, c.MMUNIC, replicate("!", 18), ayuda(0, ""));
    F_GET(q, 16, 32, c.MPROVI, replicate("!", 18), ayuda(0, ""));
    F_GET(q, 16, 55, c.MDECLAEXT, "#", ayuda(1, kAyudaExt), enLista(c.MDECLAEXT, " 123"));
    F_GET(q, 16, 68, c.MDECLAASI, "#", ayuda(1, kAyudaAsi), enLista(c.MDECLAASI, " 1234"));
}

void grupo4(Qdx& q, Caratula& c) {
    F_GET(q, 20, 4, c.MCONYUCLA, "#", ayuda(2, kAyudaConyuCla), [&c](Qdx& k) {
        // The class accepts only " ", "+" or "-".
        F_NULO(k, c.MCONYUCLA, 20, 7, 20, 78);
        return F_MENU(k, c.MCONYUCLA, " +-");
    });
    F_GET(q, 20, 7, c.MCONYUDNI, replicate("!", 10), ayuda(3, kAyudaNif), [&c](Qdx& k) {
        // A blank tax number is allowed only for class "-"; F_NIF still runs on it.
        return (!isBlank(c.MCONYUDNI) || c.MCONYUCLA == "-") && F_NIF(k, c.MCONYUDNI);
    });
    F_GET(q, 20, 18, c.MCONYUNOM, replicate("!", 35), ayuda(3, ""), noVacio(c.MCONYUNOM));
    F_GET(q, 20, 57, c.MCONYUDIS, "#", ayuda(1, kAyudaDis), enLista(c.MCONYUDIS, " 123"));
    F_GET(q, 20, 62, c.MCONYUCEU, "#", ayuda(1, kAyudaCeu), enLista(c.MCONYUCEU, " 12"));
    F_GET(q, 20, 68, c.MCOMUNCON, "99", ayudaComunidad(), validaComunidad(c.MCOMUNCON));
}

// Shows the queued group, or reads it in edit mode.  An Esc during the
// reading turns the rest of the pass into view mode.  `llave` is the
// group's key field: while it is blank as the reading starts, PgDn and PgUp
// only ring the bell.
void leeGrupo(Qdx& q, Caratula& c, const std::string* llave = nullptr) {
    // In view mode the group is only shown; nothing is bound or read.
    if (c.modo == Modo::Consulta) {
        leerGrupo(q, Modo::Consulta);
        return;
    }
    // The PgDn and PgUp bindings last only for this reading and are removed afterwards, so the
    // next group starts without them.
    const bool cerrado = llave && isBlank(*llave);
    if (cerrado) {
        bindKey(q, key::PgDn, F_SETMENU);
        bindKey(q, key::PgUp, F_SETMENU);
    }
    // MPASA is reset before each reading, so only an Esc during this reading turns the pass into
    // view mode.
    q.MPASA = "-";
    leerGrupo(q, Modo::Edicion);
    if (cerrado) {
        unbindKey(q, key::PgDn);
        unbindKey(q, key::PgUp);
    }
    F_NADA(q, "[.]");
    if (q.MPASA == "+") {
        c.escapado = true;
        c.modo = Modo::Consulta;
    }
}

}  // namespace

// ---- Person blocks and stored codes ---------------------------------------

std::string codigo(std::string_view v, std::string_view codigos) {
    // Example: codigo("G", " GS34") gives "G"; codigo("X", " GS34") gives " ".
    const char c = firstChar(v);
    return codigos.find(c) == std::string_view::npos ? std::string(" ") : std::string(1, c);
}

void escribePersona(WorkArea& l, const Caratula& c, int destino, int persona) {
    // Slots 1 to 8 are used; the arrays have 9 entries, so slot 0 stays unused. destino picks the
    // block written and persona the slot read, which lets the spouse's record swap persons 1 and
    // 2.
    const auto p = static_cast<size_t>(persona);
    l.replace(campoPersona(destino, Persona::SEX), c.A_SEXO[p]);
    l.replace(campoPersona(destino, Persona::NAC), c.A_NACI[p]);
    l.replace(campoPersona(destino, Persona::CAM), c.A_CAMB[p]);
    l.replace(campoPersona(destino, Persona::PRI), c.A_PRIM[p]);
    l.replace(campoPersona(destino, Persona::REC), c.A_RECT[p]);
    l.replace(campoPersona(destino, Persona::CER), c.A_CERT[p]);
    l.replace(campoPersona(destino, Persona::BOR), c.A_BORR[p]);
    l.replace(campoPais(destino), c.A_PAIS[p]);
}

// Adoption and death dates are left as they are; only the fields written by escribePersona are
// blanked.
void blanqueaPersona(Caratula& c, int persona) {
    const auto p = static_cast<size_t>(persona);
    c.A_SEXO[p] = " ";
    c.A_PAIS[p] = "   ";
    c.A_CAMB[p] = " ";
    c.A_PRIM[p] = c.A_RECT[p] = c.A_CERT[p] = " ";
    c.A_BORR[p] = "0";
    c.A_NACI[p] = Date();
}

// ---- Working copy ------------------------------------------------------

Caratula::Caratula()
    : A_SEXO(9, " "), A_PAIS(9, "   "), A_CAMB(9, " "), A_PRIM(9, " "), A_RECT(9, " "), A_CERT(9, " "),
      A_BORR(9, "0"), A_NACI(13), A_ADOP(11), A_FALL(11), A_NIVE(5, " "),
      MCODIGVIA(space(5)), MNOMBRVIA(space(29)), MCAMBIVIA(" "), MNUMERVIA(space(7)),
      MESCALVIA(space(2)), MPISOVIA(space(2)), MPUERTVIA(space(2)), MTELEFONO(space(10)),
      MCODIGPOS(space(5)), MMUNIC(space(18)), MPROVI(space(18)), MDECLACLA("+"), MDECLADNI(space(10)),
      MDECLANOM(space(35)), MDECLADIS(" "), MDECLACEU(" "), MDECLAEXT(" "), MDECLAASI(" "), MCONYUCLA(" "),
      MCONYUDNI(space(10)), MCONYUNOM(space(35)), MCONYUDIS(" "), MCONYUCEU(" "), MDELEG(space(20)),
      MADMIN(space(20)), MCODIGADM(space(5)) {}

void cargaCaratula(Qdx& q, Caratula& c) {
    // Starting from a fresh copy keeps nothing from an earlier entry. MINICIO is the day after the
    // period start.
    c = Caratula();
    c.MINICIO = q.MRENPERINI + 1;
    // A new family starts in edit mode with defaults; nothing is read from disk.
    if (q.familia.MNUMERO == Num(999)) {
        c.MPERIODO = q.MRENPERFIN;
        c.MELEDECLAR = "0";
        c.MPATIMPRES = " ";
        c.modo = Modo::Edicion;
        return;
    }
    c.modo = Modo::Consulta;
    WorkArea& l = q.db.area(kAreaLista);
    l.go(q.familia.MREGISLIS);
    c.MPERIODO = l.getD("PERIODO");
    c.MCOMUNFAM = l.getN("COMUNIDAD");
    c.MREGIMMAT = codigo(l.getC("REGIMMAT"), " GS34");
    // The address fields, tax office fields and DECLACLA are copied as stored.
    for (const auto& [campo, var] : kCamposComoEstan) c.*var = l.getC(campo);
    const std::string via = l.getC("NOMBRVIA");
    // NOMBRVIA stores the 29-character street name followed by the change-of-address mark in its
    // 30th character; grabaCaratula joins them again the same way.
    c.MNOMBRVIA = via.substr(0, 29);
    c.MCAMBIVIA = codigo(via.substr(29, 1), " +");
    c.MDECLADNI = l.getC("DECLADNI");
    c.MDECLANOM = l.getC("DECLANOM");
    c.MDECLAANO = l.getN("DECLAANO");
    c.MDECLADIS = codigo(l.getC("DECLADIS"), " 123");
    c.MDECLACEU = l.getC("DECLACEU");
    // Any of "+1-23" is kept as stored; any other character loads as a blank.
    c.MDECLAEXT = codigo(l.getC("DECLAEXT"), "+1-23");
    // A stored "+" loads as "1".
    c.MDECLAASI = l.getC("DECLAASI") == "+" ? "1" : l.getC("DECLAASI");
    c.MCONYUCLA = l.getC("CONYUCLA");
    c.MCONYUDNI = l.getC("CONYUDNI");
    c.MCONYUNOM = l.getC("CONYUNOM");
    c.MCONYUANO = l.getN("CONYUANO");
    c.MCONYUDIS = codigo(l.getC("CONYUDIS"), " 123");
    c.MCONYUCEU = l.getC("CONYUCEU");
    c.MELEDECLAR = l.getC("ELEDECLAR");
    c.MPATIMPRES = l.getC("PATIMPRES");

    // Persons 1 to 8 come from the person blocks. Adoption and death dates exist only for the
    // children, persons 3 to 8, at A_ADOP/A_FALL slots 1 to 6.
    for (int p = 1; p <= 8; ++p) {
        const auto i = static_cast<size_t>(p);
        c.A_SEXO[i] = l.getC(campoPersona(p, Persona::SEX));
        c.A_NACI[i] = l.getD(campoPersona(p, Persona::NAC));
        c.A_CAMB[i] = l.getC(campoPersona(p, Persona::CAM));
        c.A_PRIM[i] = l.getC(campoPersona(p, Persona::PRI));
        c.A_RECT[i] = l.getC(campoPersona(p, Persona::REC));
        c.A_CERT[i] = l.getC(campoPersona(p, Persona::CER));
        c.A_BORR[i] = lista::cargaMarcaBor(l.getC(campoPersona(p, Persona::BOR)));
        c.A_PAIS[i] = l.getC(campoPais(p));
        if (p >= 3) {
            c.A_ADOP[i - 2] = l.getD(campoPersona(p, Persona::ADO));
            c.A_FALL[i - 2] = l.getD(campoPersona(p, Persona::FAL));
        }
    }
    using lista::DatosOtro;
    // Other relative n is person 8 + n. Its birth date goes to A_NACI[8 + n] and its other dates
    // to slot 6 + n, which is p - 2 in F_ADICIO.
    for (int n = 1; n <= lista::kOtros; ++n) {
        c.A_NACI[static_cast<size_t>(8 + n)] = l.getD(lista::posDatosOtro(n, DatosOtro::NAC));
        c.A_ADOP[static_cast<size_t>(6 + n)] = l.getD(lista::posDatosOtro(n, DatosOtro::ADO));
        c.A_FALL[static_cast<size_t>(6 + n)] = l.getD(lista::posDatosOtro(n, DatosOtro::FAL));
        c.A_NIVE[static_cast<size_t>(n)] = l.getC(lista::posDatosOtro(n, DatosOtro::NIV));
    }

    c.MCOMUNCON = 0;
    // The spouse's community comes from the spouse's member record. With no such record, or a zero
    // there, it falls back to the family's community.
    if (c.MCONYUCLA == "+") {
        if (std::uint32_t r = buscaMiembro(q, l, lista::kConyuge); r != 0) {
            l.go(r);
            c.MCOMUNCON = l.getN("COMUNIDAD");
        }
        if (c.MCOMUNCON.isZero()) c.MCOMUNCON = c.MCOMUNFAM;
    }
    // l was moved to the spouse's record; it is put back on the FAMILIA record.
    l.go(q.familia.MREGISLIS);
}

// ---- Screens -------------------------------------------------------------

bool F_COMUNI(Qdx& q, int columna) {
    const int c = columna;
    // At column 0 the window covers the start of the help, which is written
    // again beside it: the row is emptied first, so that whatever closes
    // the window (the validation, or Esc ending the reading) leaves one
    // copy of the help on the row, not two overlapping.
    if (c == 0) limpiaMensaje(q);
    // The window spans columns c to c + 28.
    F_ABRECUAD(q, 3, c, 24, c + 28, "TABLA DE COMUNIDADES");
    Screen& s = q.con.screen;
    for (const auto& l : kComunidades) {
        if (l.fila == 22) s.write(22, c + 1, space(27));
        s.write(l.fila, c + l.desde, cp(l.texto));
    }
    // The help is written again starting at column 29, just right of a window opened at column 0.
    if (c == 0) s.write(23, 29, cp(" ") + cp(kAyudaComun));
    return true;
}

bool F_FAMILIAR(Qdx& q, int tipo) {
    // tipo chooses which relation rows are drawn. Row 20's text is cleared and written for every
    // tipo.
    F_ABRECUAD(q, 7, 54, 22, 78, "RELACION FAMILIAR");
    Screen& s = q.con.screen;
    s.write(11, 55, cp(tipo == 1 ? "0 Hijo Menor" : "0 Hijo  "));
    for (const auto& l : kRelaciones)
        if (l.tipos & tipo) s.write(l.fila, 55, cp(l.texto));
    s.write(20, 55, space(23));
    s.write(20, 55, cp("7 Hijo situación 2 y 6"));
    return true;
}

bool F_ADICIO(Qdx& q, Caratula& c, int persona, std::string_view nombre, std::string_view relacion) {
    // After an Esc, the window is not opened.
    if (q.con.keyboard.lastKey() == key::Esc) return true;
    const auto p = static_cast<size_t>(persona);
    // Adoption and death dates are asked only of persons 3 onward and not for relation "5".
    // Persons beyond 8 get only a birth date. Persons 1 and 2 have no date rows 14 and 15, so
    // their country row moves up to 14.
    const bool conFechas = persona >= 3 && relacion != "5";
    const bool conDatos = persona <= 8;
    const int filaPais = persona <= 2 ? 14 : 16;
    Screen& s = q.con.screen;

    // The help of the field that opened the window would stay beside it.
    s.clear(23, 1, 23, 78);
    F_ABRECUAD(q, 7, 36, 24, 78, " DATOS COMPLEMENTARIOS ");
    colorMarco(q);
    s.write(10, 38, std::string(nombre));
    colorTrabajo(q);
    if (conDatos) s.write(12, 38, cp("Sexo . . . . . . . . . . . ."));
    s.write(13, 38, cp("Fecha de nacimiento  . . . ."));
    if (conFechas) {
        s.write(14, 38, cp("Fecha de adopción  . . . . ."));
        s.write(15, 38, cp("Fecha de fallecimiento . . ."));
    }
    if (conDatos) {
        s.write(filaPais, 38, cp("Código País de residencia. ."));
        s.write(filaPais + 1, 38, cp("Cambio de domicilio  . . . ."));
    }

    // The help of each field, inside the window.
    auto ayudaVentana = [](const char* texto) {
        return [t = cp(texto)](Qdx& k) {
            k.con.screen.write(23, 37, space(41));
            k.con.screen.write(23, 39, t);
            return true;
        };
    };
    const int anoFin = q.MRENPERFIN.year();
    // For example, with a period ending in 2014, years 1884 to 2014 pass; an empty date fails.
    auto anoValido = [anoFin](const Date& d) { return !d.isEmpty() && d.year() >= 1884 && d.year() <= anoFin; };
    const Date inicio = q.MRENPERINI + 1;
    const Date fin = q.MRENPERFIN;

    // Four-digit years apply only to this window's reading and are switched off right after it.
    q.con.entry.centuryDates = true;
    if (conDatos)
        F_GET(q, 12, 67, c.A_SEXO[p], "9", ayudaVentana("[1] Hombre /[2] Mujer"), enLista(c.A_SEXO[p], "12"));
    Date& nac = c.A_NACI[p];
    F_GET(q, 13, 67, nac, {}, ayudaVentana("De 1884 a 2014"), [&nac, anoValido](Qdx&) { return anoValido(nac); });
    if (conFechas) {
        Date& ado = c.A_ADOP[p - 2];
        Date& fal = c.A_FALL[p - 2];
        F_GET(q, 14, 67, ado, {}, ayudaVentana("De 1884 a 2014 o vacio"),
              [&ado, anoValido](Qdx&) { return ado.isEmpty() || anoValido(ado); });
        F_GET(q, 15, 67, fal, {}, ayudaVentana("De 01-01-2014 a 30-12-2014 o vacio"),
              [&fal, inicio, fin](Qdx&) { return fal.isEmpty() || (fal >= inicio && fal < fin); });
    }
    if (conDatos) {
        F_GET(q, filaPais, 67, c.A_PAIS[p], "!!!", ayudaVentana("Blanco o Código s/Manual IRPF"));
        F_GET(q, filaPais + 1, 67, c.A_CAMB[p], "#", ayudaVentana("[+] Si"), enLista(c.A_CAMB[p], " +"));
    }
    // Windows opened during the reading are closed back to this depth, and then the data window
    // itself is closed.
    const std::size_t profundidad = q.A_VENTANA.size();
    leerGrupo(q, Modo::Edicion);
    q.con.entry.centuryDates = false;
    cierraHasta(q, profundidad);
    F_CIERCUAD(q);
    return true;
}

void ventanaPersona(Qdx& q, Caratula& c, int persona, std::string_view nombre, std::string_view relacion) {
    // The person window is read only in edit mode. An Esc inside it switches the pass to view
    // mode, just as leeGrupo does.
    if (c.modo != Modo::Edicion) return;
    q.MPASA = "-";
    F_ADICIO(q, c, persona, nombre, relacion);
    if (q.MPASA == "+") {
        c.escapado = true;
        c.modo = Modo::Consulta;
    }
}

void DATOS1(Qdx& q, Caratula& c, const PantallaCaratula& datos11) {
    cargaCaratula(q, c);
    Screen& s = q.con.screen;
    F_PANTA(q, "1 ");
    for (;;) {
        // Esc is bound for the groups of each pass and released before the confirm prompt.
        c.escapado = false;
        bindKey(q, key::Esc, F_ESCAREN);
        limpiaMensaje(q);

        grupo1(q, c);
        leeGrupo(q, c);
        // When the spouse has no community yet, it takes the family's.
        if (c.modo == Modo::Edicion && c.MCOMUNCON.isZero()) c.MCOMUNCON = c.MCOMUNFAM;

        grupo2(q, c);
        leeGrupo(q, c, &c.MDECLADNI);
        c.MDECLACLA = "+";
        s.write(11, 4, c.MDECLACLA);
        ventanaPersona(q, c, 1, c.MDECLANOM, "DEC");

        grupo3(q, c);
        leeGrupo(q, c, nullptr);

        grupo4(q, c);
        leeGrupo(q, c, &c.MCONYUCLA);
        // Any class other than " ", "+" or "-" becomes "+" when a spouse name exists and " "
        // otherwise, and the pass goes back to edit mode.
        if (c.MCONYUCLA != " " && c.MCONYUCLA != "+" && c.MCONYUCLA != "-") {
            c.MCONYUCLA = isBlank(c.MCONYUNOM) ? " " : "+";
            c.modo = Modo::Edicion;
        }
        if (c.MCONYUCLA == "+" || c.MCONYUCLA == "-") ventanaPersona(q, c, 2, c.MCONYUNOM, "CON");

        unbindKey(q, key::Esc);
        // An Esc anywhere in the pass ends the entry without saving.
        if (c.escapado) return;

        const bool sigue = F_CORRECTO(q, " +-");
        if (!sigue) return;
        // Answering "+" re-reads the whole screen in edit mode.
        if (q.MOPCION == "+") {
            c.modo = Modo::Edicion;
            continue;
        }
        // A pass in view mode saves nothing and goes on to the optional second screen.
        if (c.modo == Modo::Consulta) {
            if (datos11) datos11(q, c);
            return;
        }
        // If saving fails, for example because the user left the number prompt, the entry ends
        // without the second screen.
        if (!grabaCaratula(q, c)) return;
        c.modo = Modo::Consulta;
        if (datos11) datos11(q, c);
        else q.familia.MMENUDECLA = digitosFamilia(q.db.area(kAreaLista), q.familia.MREGISLIS);
        return;
    }
}

bool asignaNumero(Qdx& q, Caratula& c) {
    Screen& s = q.con.screen;
    WorkArea& t = q.db.area(kAreaTexto);
    WorkArea& l = q.db.area(kAreaLista);
    c.rechazo.clear();
    // Repeats until a number is reserved or the user leaves.
    for (;;) {
        bindKey(q, '+', F_SETMENU);
        bindKey(q, '-', F_SETMENU);
        aviso(q);
        limpiaMensaje(q);
        s.write(23, 4, cp("Alta Número      (-) Salir / (+) Correlativo") + c.rechazo);
        c.MNUMERONUE = 0;
        F_GET(q, 23, 17, c.MNUMERONUE, "999", {},
              [&c](Qdx&) { return c.MNUMERONUE > Num(0) && c.MNUMERONUE < Num(999); });
        leerGrupo(q, Modo::Edicion);
        unbindKey(q, '+');
        unbindKey(q, '-');

        // A value of -1 leaves: row 1 is cleared and false is returned, so grabaCaratula writes
        // nothing.
        if (c.MNUMERONUE == Num(-1)) {
            s.write(1, 1, space(78));
            return false;
        }
        if (c.MNUMERONUE <= Num(0) || c.MNUMERONUE > Num(999)) continue;  // nothing typed
        s.write(1, 21, space(58));

        // The correlative record stays locked from the check until the new record exists, so two
        // entries cannot reserve the same number. Each path out of the lock unlocks it.
        q.db.select(kAreaTexto);
        t.go(kRegistroCorrelativo);
        RECLOCK(q.db, q.con.keyboard, kEsperaSinLimite);
        const std::string texto = t.getC("TEXTO");
        const Num ultimo = correlativo(texto);

        Num numero = c.MNUMERONUE;
        q.db.select(kAreaLista);
        // A typed number that already exists is refused and the prompt is shown again with the
        // message.
        if (numero != Num(999) && l.busquedaClave(numero)) {
            c.rechazo = cp("  ¡ YA EXISTE ESTE NUMERO !");
            t.unlock();
            continue;
        }
        // Example: if the last correlative is 41 and 42 is taken while the area's last record
        // holds 57, the number becomes 58. Results of 999 or more are refused.
        if (numero == Num(999)) {
            numero = ultimo + 1;
            if (l.busquedaClave(numero)) {
                l.goBottom();
                numero = l.getN("RENTANUM") + 1;
            }
            if (numero >= Num(999)) {
                c.rechazo = cp("  ¡ NUMERO DEMASIADO ALTO !");
                t.unlock();
                continue;
            }
        }
        // The correlative only moves forward. Typing 10 when the last is 41 leaves it at 41.
        if (numero > ultimo) t.replace("TEXTO", conCorrelativo(texto, numero));

        q.familia.MNUMERO = numero;
        q.db.select(kAreaLista);
        // Reserved as the family prompt reserves: the mark, backed by the
        // reservation lock, taken before the record appears with the mark.
        tomaReserva(l, int(numero.toLong()));
        // The placeholder FAMILIA record has DECLANUM 0 and CARACTER "R ". Its record number
        // becomes the family's MREGISLIS.
        ADDREC(q.db, q.con.keyboard, {{"RENTANUM", numero}, {"DECLANUM", 0}, {"CARACTER", "R "}}, kEsperaSinLimite);
        q.familia.MREGISLIS = l.numeroRegistro();
        t.unlock();
        c.rechazo.clear();
        return true;
    }
}

bool grabaCaratula(Qdx& q, Caratula& c) {
    WorkArea& l = q.db.area(kAreaLista);
    // A new family gets its number first; leaving the prompt cancels the whole save.
    if (q.familia.MNUMERO == Num(999) && !asignaNumero(q, c)) return false;

    const bool conConyuge = c.MCONYUCLA == "+";
    // Class " " clears the spouse's data and person 2's block. Class "-" keeps them, but
    // conConyuge is false, so the spouse's member record is deleted further down.
    if (c.MCONYUCLA == " ") {
        c.MCONYUDNI = space(10);
        c.MCONYUNOM = space(35);
        c.MCONYUANO = 0;
        c.MCONYUDIS = " ";
        c.MCONYUCEU = " ";
        blanqueaPersona(c, 2);
    }

    // The FAMILIA record.
    bloquea(q, l, q.familia.MREGISLIS);
    for (const auto& [campo, var] : kCamposComoEstan) l.replace(campo, c.*var);
    l.replace("COMUNIDAD", c.MCOMUNFAM);
    // DIAS counts MINICIO through PERIODO inclusive; for example, January 1 to January 31 gives
    // 31.
    l.replace("DIAS", Num(c.MPERIODO - c.MINICIO + 1));
    l.replace("PERIODO", c.MPERIODO);
    l.replace("REGIMMAT", c.MREGIMMAT);
    // The name is padded or cut to 29 characters before the mark is appended, mirroring how
    // cargaCaratula splits it.
    l.replace("NOMBRVIA", padRight(c.MNOMBRVIA, 29).substr(0, 29) + c.MCAMBIVIA);
    escribeTitular(l, "DECLA", c.MDECLADNI, c.MDECLANOM, c.MDECLAANO, c.MDECLADIS, c.MDECLACEU);
    l.replace("DECLAEXT", c.MDECLAEXT);
    l.replace("DECLAASI", c.MDECLAASI);
    escribePersona(l, c, 1, 1);
    escribePersona(l, c, 2, 2);
    escribeConyuge(l, c.MCONYUCLA, c.MCONYUDNI, c.MCONYUNOM, c.MCONYUANO, c.MCONYUDIS, c.MCONYUCEU);

    // A finished joint return not yet filed is unfinished again.
    if (c.MELEDECLAR == "C" && l.getC("RENIMPRES").starts_with("-")) c.MELEDECLAR = " ";
    // The family's name is read back from the record just written.
    q.familia.MNOMBRE = l.getC("DECLANOM");
    q.familia.MCOMUNIDAD = c.MCOMUNFAM;
    // The spouse's community is kept only with class "+"; otherwise it is zero.
    q.familia.MCONYUCOM = conConyuge ? c.MCOMUNCON : Num(0);

    // The declarant's record.
    q.familia.MMENUDECLA = "1";
    // A newly appended declarant record starts with both status marks blank.
    if (miembro(q, l, lista::kDeclarante)) {
        c.MELEDECLAR = " ";
        c.MPATIMPRES = " ";
    }
    escribeTitular(l, "DECLA", c.MDECLADNI, c.MDECLANOM, c.MDECLAANO, c.MDECLADIS, c.MDECLACEU);
    l.replace("COMUNIDAD", c.MCOMUNFAM);
    escribeConyuge(l, c.MCONYUCLA, c.MCONYUDNI, c.MCONYUNOM, c.MCONYUANO, c.MCONYUDIS, c.MCONYUCEU);
    escribePersona(l, c, 1, 1);
    escribePersona(l, c, 2, 2);
    // In the declarant's record, an "I" or "S" status falls back to blank while RENIMPRES starts
    // with "-".
    if ((c.MELEDECLAR == "I" || c.MELEDECLAR == "S") && l.getC("RENIMPRES").starts_with("-")) c.MELEDECLAR = " ";
    if (l.getC("PATIMPRES").starts_with("-")) c.MPATIMPRES = " ";

    // The spouse's record: written while the spouse belongs to the family,
    // otherwise marked deleted (its data kept for a later return).
    if (conConyuge) {
        q.familia.MMENUDECLA = "012";
        if (miembro(q, l, lista::kConyuge)) {
            c.MELEDECLAR = " ";
            c.MPATIMPRES = " ";
        }
        escribeTitular(l, "DECLA", c.MCONYUDNI, c.MCONYUNOM, c.MCONYUANO, c.MCONYUDIS, c.MCONYUCEU);
        // The spouse's own record has the spouse in the DECLA fields and the declarant in the
        // CONYU fields, with person blocks 1 and 2 swapped.
        escribeConyuge(l, "+", c.MDECLADNI, c.MDECLANOM, c.MDECLAANO, c.MDECLADIS, c.MDECLACEU);
        l.replace("COMUNIDAD", c.MCOMUNCON);
        escribePersona(l, c, 1, 2);
        escribePersona(l, c, 2, 1);
        if (c.MELEDECLAR == "S" && l.getC("RENIMPRES").starts_with("-")) c.MELEDECLAR = " ";
        if (l.getC("PATIMPRES").starts_with("-")) c.MPATIMPRES = " ";
    } else if (std::uint32_t r = buscaMiembro(q, l, lista::kConyuge); r != 0) {
        bloquea(q, l, r);
        l.del();
    }

    grabaEstadosFamilia(q, c);
    return true;
}

void grabaEstadosFamilia(Qdx& q, const Caratula& c) {
    WorkArea& l = q.db.area(kAreaLista);
    // An old disk number in RENIMPRES leaves ELEDECLAR alone.
    bloquea(q, l, q.familia.MREGISLIS);
    // PATIMPRES is rewritten only while it starts with "-", as the first character of MPATIMPRES
    // followed by a blank.
    if (Num::val(l.getC("RENIMPRES")) < Num(1)) l.replace("ELEDECLAR", c.MELEDECLAR);
    if (l.getC("PATIMPRES").starts_with("-")) l.replace("PATIMPRES", c.MPATIMPRES.substr(0, 1) + " ");
    l.unlock();
    // Written data forced to disk when the setting asks for it.
    if (q.mem.MMEMDOS == "-") q.db.volcadoAll();
}

void ENTRACAR(Qdx& q, const PantallaCaratula& datos11) {
    // Removed members' records must be found to be recalled: deletion-marked
    // records stay visible for the whole cover entry, whichever way it ends.
    struct Visibles {
        WorkAreas& db;
        bool antes;
        // The destructor puts the previous setting back on every return from ENTRACAR.
        explicit Visibles(WorkAreas& d) : db(d), antes(d.hideDeleted) { db.hideDeleted = false; }
        ~Visibles() { db.hideDeleted = antes; }
    } visibles(q.db);
    Caratula c;
    c.MELEDECLAR = " ";
    WorkArea& l = q.db.select(kAreaLista);
    // For a new family, the menu screen is restored and titled "Nueva Alta". If no number was
    // reserved, the family number is reset to 0; otherwise the new record gets its initial
    // statuses.
    if (q.familia.MNUMERO == Num(999)) {
        q.con.screen.restore(q.MPANTAMENU);
        q.con.screen.write(1, 1, "Nueva Alta");
        DATOS1(q, c, datos11);
        if (q.familia.MNUMERO == Num(999)) {
            q.familia.MNUMERO = 0;
        } else {
            bloquea(q, l, q.familia.MREGISLIS);
            l.replace({{"ELEDECLAR", "0"}, {"RENIMPRES", "- "}, {"PATIMPRES", "0 "}});
            l.unlock();
        }
    } else {
        q.MMENSAJE.clear();
        DATOS1(q, c, datos11);
    }
    // DATOS1 can leave another area selected, so the list area is selected again on the way out.
    q.db.select(kAreaLista);
}

}  // namespace qdx
