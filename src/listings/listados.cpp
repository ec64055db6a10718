#include "listings/listados.h"

#include <array>
#include <filesystem>
#include <span>
#include <vector>

#include "families/lista14.h"
#include "families/rango.h"
#include "kit/areas.h"
#include "kit/fields.h"
#include "kit/salida.h"
#include "kit/windows.h"
#include "platform/cp850.h"
#include "platform/dbf.h"
#include "platform/output.h"
#include "platform/text.h"

namespace qdx {

// ---- Rules ------------------------------------------------------------------------

namespace {

struct ReglaCandidatos {
    char eledeclar;
    Candidatos candidatos;
};
constexpr ReglaCandidatos kCandidatos[] = {
    {'C', Candidatos::Familia},
    {'I', Candidatos::Declarante},
    {'S', Candidatos::Miembros},
};

// Where the words of a 4.6 row come from.
enum class Palabras { Vacias, SinActivar, SinAcabar, DelRegistro, NoListado };

// By the family's ELEDECLAR: the family row, a member row, and a member row
// of the alphabetical pass.  Any other state: both words empty.
struct ReglaTotal {
    char eledeclar;
    Palabras familia, miembro, miembroAlfabetico;
};
constexpr ReglaTotal kTotal[] = {
    {'0', Palabras::SinActivar, Palabras::Vacias, Palabras::SinActivar},
    {' ', Palabras::SinAcabar, Palabras::Vacias, Palabras::SinAcabar},
    {'C', Palabras::DelRegistro, Palabras::Vacias, Palabras::Vacias},
    {'I', Palabras::NoListado, Palabras::DelRegistro, Palabras::DelRegistro},
    {'S', Palabras::NoListado, Palabras::DelRegistro, Palabras::DelRegistro},
};

struct PalabraClase {
    char tipdeclar;
    const char* palabra;
};
constexpr PalabraClase kClases[] = {{'O', "ORDIN."}, {'S', "SIMPL."}, {'C', "104105"}};

std::string palabraClase(std::string_view tipdeclar) {
    for (const PalabraClase& c : kClases)
        if (tipdeclar.size() == 1 && tipdeclar[0] == c.tipdeclar) return c.palabra;
    return {};
}

std::string palabraImpresion(std::string_view renimpres) {
    if (renimpres.starts_with('+')) return "IMPRESA";
    if (renimpres == "- ") return "PENDIENTE";
    return "RENTA_" + std::string(renimpres);
}

}  // namespace

std::optional<Candidatos> candidatosFamilia(std::string_view eledeclar) {
    for (const ReglaCandidatos& r : kCandidatos)
        if (eledeclar.size() == 1 && eledeclar[0] == r.eledeclar) return r.candidatos;
    return std::nullopt;
}

bool candidatoListado(bool impresas, std::string_view clase, std::string_view tipdeclar,
                      std::string_view renimpres) {
    return tipdeclar == clase && renimpres.starts_with('+') == impresas;
}

std::optional<PalabrasTotal> palabrasTotal(std::string_view eledeclarFamilia, bool registroFamilia, bool alfabetico,
                                           std::string_view tipdeclar, std::string_view renimpres) {
    Palabras p = Palabras::Vacias;
    for (const ReglaTotal& r : kTotal) {
        if (eledeclarFamilia.size() != 1 || eledeclarFamilia[0] != r.eledeclar) continue;
        p = registroFamilia ? r.familia : alfabetico ? r.miembroAlfabetico : r.miembro;
    }
    switch (p) {
        case Palabras::NoListado: return std::nullopt;
        case Palabras::SinActivar: return PalabrasTotal{"SIN ACTIVAR", ""};
        case Palabras::SinAcabar: return PalabrasTotal{"SIN ACABAR", ""};
        case Palabras::DelRegistro: return PalabrasTotal{palabraClase(tipdeclar), palabraImpresion(renimpres)};
        case Palabras::Vacias: break;
    }
    return PalabrasTotal{};
}

// ---- The operation -------------------------------------------------------------------

namespace {

constexpr const char* kTablaAlfab = "RENALFAB";
constexpr const char* kIndiceAlfab = "RENALFAB.NDX";
constexpr const char* kClaveAlfab = "DECLANOM+str(DECLANUM,1)";
// The fields of RENALFAB in their order; a listing carries the first ones.
constexpr std::array<const char*, 8> kCamposAlfab = {"RENTANUM",  "DECLANUM",  "DECLANOM", "ELEDECLAR",
                                                     "PATIMPRES", "RENIMPRES", "TIPDECLAR", "PATOBLIG"};

struct Listado;

// One column of a body row: its column and its value.
struct Columna {
    int col;
    std::string (*valor)(Listado&, WorkArea&);
};
// One line of the page header after the title: lines down, column, text
// (UTF-8), sent condensed and double width on the printer.
struct Encabezado {
    int lineas;
    int col;
    std::string texto;
    bool resaltado;
};
// A row writer: its headings, its columns, and what a row adds to the
// listing's counts.
struct Escritor {
    std::vector<Encabezado> encabezados;
    std::vector<Columna> columnas;
    void (*cuenta)(Listado&, WorkArea&);
};

// Which families a listing takes from LISTA14.
enum class Familias { Inacabadas, Acabadas, Todas };

struct DefListado {
    char opcion;
    const char* titulo;  // UTF-8
    const char* fichero;
    Familias familias;
    int camposAlfab;     // fields of the row carried in RENALFAB
    const Escritor* escritor;
};

// The operation's variables.  A listing always goes to the printer (the
// port, or its text file).
struct Listado {
    Listado(Qdx& q, const DefListado& def) : q(q), s(q, modo::Impresora), corrida(s, def.fichero), def(def) {}
    Qdx& q;
    Salida s;
    CorridaSalida corrida;
    const DefListado& def;
    std::string MTITULO, MALFAB = " ", MCLASE = " ", MSUBTITUL, MMENSAJE;
    std::string MELEDECLAR, MPATIMPRES;
    Num MCLIENINI = 0, MCLIENFIN = 999;
    int MLINPAG = 0, MPAGINA = 0, MCONTALINEA = 100;
    int MCANTIREN = 0, MCANTIPAT = 0, MCANTIDAD = 0;
    bool pasoAlfabetico = false;  // rows read from ALFAB

    bool alfabetico() const { return MALFAB == "+"; }
    bool enPapel() const { return !s.enFichero(); }
};

std::string str(const Num& n, int ancho) { return formatMask(n, std::string(ancho, '9')); }

std::string numeroFamilia(Listado&, WorkArea& a) { return str(a.getN("RENTANUM"), 3); }
std::string digito(Listado&, WorkArea& a) { return str(a.getN("DECLANUM"), 1); }
std::string nombre(Listado&, WorkArea& a) { return a.getC("DECLANOM"); }
std::string numeroYDigito(Listado&, WorkArea& a) {
    return str(a.getN("RENTANUM"), 3) + "/" + str(a.getN("DECLANUM"), 1);
}

bool enDisco(WorkArea& a) { return Num::val(a.getC("RENIMPRES")) > Num(0); }
std::string estadoInacabada(Listado&, WorkArea& a) {
    return enDisco(a) ? "DISCO RENTA_" + a.getC("RENIMPRES") : "SIN ACABAR";
}
void cuentaInacabada(Listado& l, WorkArea& a) {
    if (!enDisco(a)) ++l.MCANTIREN;
    if (a.getC("PATIMPRES") == "  ") ++l.MCANTIPAT;
}
void cuentaDeclaracion(Listado& l, WorkArea&) { ++l.MCANTIDAD; }

PalabrasTotal palabrasFila(Listado& l, WorkArea& a) {
    return palabrasTotal(l.MELEDECLAR, a.getN("DECLANUM").isZero(), l.pasoAlfabetico, a.getC("TIPDECLAR"),
                         a.getC("RENIMPRES"))
        .value_or(PalabrasTotal{});
}
std::string claseTotal(Listado& l, WorkArea& a) { return palabrasFila(l, a).clase; }
std::string impresionTotal(Listado& l, WorkArea& a) { return palabrasFila(l, a).impresion; }

const Escritor kLISCABDE = {
    {{2, 13, "NUMERO  NOMBRE", false}, {0, 56, "│   R E N T A    │", false}, {1, 13, std::string(61, '-'), false}},
    {{14, numeroFamilia}, {21, nombre}, {57, estadoInacabada}},
    cuentaInacabada,
};
const Escritor kLISTAUTI = {
    {{2, 13, "DECLARACIONES ORDINARIAS", true}, {2, 13, "NUMERO  DECLAR.   NOMBRE ", false}, {1, 13, std::string(53, '-'), false}},
    {{14, numeroFamilia}, {23, digito}, {31, nombre}},
    cuentaDeclaracion,
};
const Escritor kLISCABTO = {
    {{2, 56, "│   R E N T A    │", false},
     {1, 13, "DECLAR. NOMBRE", false},
     {0, 56, "│CLASE │IMPRESION│", false},
     {1, 13, std::string(61, '-'), false}},
    {{14, numeroYDigito}, {21, nombre}, {57, claseTotal}, {64, impresionTotal}},
    nullptr,
};

constexpr int kCamposTodos = 8;
const DefListado kListados[] = {
    {'1', " 4.1.- LISTADO DE DECLARACIONES INACABADAS ", "LISPENDI.TXT", Familias::Inacabadas, 6, &kLISCABDE},
    {'2', " 4.2.- LISTADO DE RENTAS PENDIENTES DE IMPRIMIR ", "LISPENDI.TXT", Familias::Acabadas, 3, &kLISTAUTI},
    {'4', " 4.4.- LISTADO DE RENTAS IMPRESAS ", "LISIMPRE.TXT", Familias::Acabadas, 3, &kLISTAUTI},
    {'6', " 4.6.- LISTADO TOTAL DE DECLARANTES ", "LISTOTAL.TXT", Familias::Todas, kCamposTodos, &kLISCABTO},
};

// The title sent condensed and double width on the printer.
std::string resaltado(const Listado& l, const std::string& texto) {
    if (!l.enPapel()) return texto;
    return std::string(prcode::CondensedOn) + std::string(prcode::DoubleWidthOn) + texto +
           std::string(prcode::CondensedOff) + std::string(prcode::DoubleWidthOff);
}

// The page header when one is due: on page 1 in both modes, on later pages
// only on paper (the text file runs on without one).
void cabecera(Listado& l) {
    if (l.MCONTALINEA < l.MLINPAG) return;
    Qdx& q = l.q;
    if (l.MPAGINA > 0) l.corrida.saltoPagina();
    ++l.MPAGINA;
    l.MCONTALINEA = 0;
    if (l.MPAGINA > 1 && !l.enPapel()) return;
    l.corrida.cabezal(0, 0);
    F_VISU(l.s, 0, 1, 5, "Fecha : " + q.MFECHA.text());
    if (l.enPapel()) F_VISU(l.s, 0, 0, 60, cp("Página : ") + str(Num(l.MPAGINA), 2));
    F_VISU(l.s, 0, 2, 13, resaltado(l, l.MTITULO));
    for (const Encabezado& e : l.def.escritor->encabezados) {
        const std::string texto = cp(e.texto);
        F_VISU(l.s, 0, e.lineas, e.col, e.resaltado ? resaltado(l, texto) : texto);
    }
}

// One body row from the fields of `a` (LISTA14, or ALFAB in the
// alphabetical pass).
void escribeFila(Listado& l, WorkArea& a) {
    cabecera(l);
    const Escritor& e = *l.def.escritor;
    bool primera = true;
    for (const Columna& c : e.columnas) {
        F_VISU(l.s, 0, primera ? 1 : 0, c.col, c.valor(l, a));
        primera = false;
    }
    if (e.cuenta) e.cuenta(l, a);
    ++l.MCONTALINEA;
}

// The work table RENALFAB, open exclusively in area 6 while it lives; on
// every way out its index is released and erased and the table emptied.
class TablaAlfab {
public:
    // Throws DbfError (InUse when another station holds it).
    explicit TablaAlfab(Qdx& q) : q_(q) {
        try {
            q.db.use(kAreaAlfab, kTablaAlfab, "ALFAB", OpenMode::Exclusive);
        } catch (const DbfError& e) {
            if (e.code() != DbfErrc::Missing) throw;
            crea();
            q.db.use(kAreaAlfab, kTablaAlfab, "ALFAB", OpenMode::Exclusive);
        }
        area().zap();
    }
    ~TablaAlfab() {
        try {
            cierra();
        } catch (const std::exception&) {
        }
    }
    TablaAlfab(const TablaAlfab&) = delete;
    TablaAlfab& operator=(const TablaAlfab&) = delete;

    WorkArea& area() { return q_.db.area(kAreaAlfab); }

    // Appends the first `campos` fields of the current record of `l`, and
    // the family's noted states.
    void anade(WorkArea& l, int campos, const std::string& eledeclar0, const std::string& patimpres0) {
        WorkArea& a = area();
        std::array<std::string, kCamposAlfab.size()> textos;
        std::vector<FieldAssign> valores;
        for (int i = 0; i < campos; ++i) {
            const char* n = kCamposAlfab[i];
            if (a.field(n).type == 'N') {
                valores.emplace_back(n, l.getN(n));
            } else {
                textos[i] = l.getC(n);
                valores.emplace_back(n, textos[i]);
            }
        }
        if (campos == kCamposTodos) {
            valores.emplace_back("ELEDECLAR0", eledeclar0);
            valores.emplace_back("PATIMPRES0", patimpres0);
        }
        if (!a.appendFilled(valores)) throw DbfError(DbfErrc::Io, a.table().path(), "No se puede ampliar ALFAB");
    }

    // The rows in order of name and declarant digit, from a fresh index.
    void ordena() {
        WorkArea& a = area();
        borraIndice();
        a.setIndexes({{kIndiceAlfab, kClaveAlfab}});
        a.goTop();
    }

    // Index released and erased, table emptied and closed.
    void cierra() {
        WorkArea& a = area();
        if (!a.used()) return;
        a.closeIndexes();
        borraIndice();
        a.zap();
        a.close();
        q_.db.select(kAreaLista);
    }

private:
    void borraIndice() {
        if (dosFileExists(q_.rutas, kIndiceAlfab)) dosErase(q_.rutas, kIndiceAlfab);
    }

    // A missing work table is made again, its fields as LISTA14's, with the
    // family's two states after them.
    void crea() {
        const WorkArea& l = q_.db.area(kAreaLista);
        std::vector<DbfField> campos;
        for (const char* n : kCamposAlfab) campos.push_back(l.field(n));
        campos.push_back(DbfField{"ELEDECLAR0", 'C', 1, 0, 0});
        campos.push_back(DbfField{"PATIMPRES0", 'C', 2, 0, 0});
        DbfTable::create(q_.db.hostPathOf(std::string(kTablaAlfab) + ".DBF"), campos);
    }

    Qdx& q_;
};

// The family condition of listings 4.1, 4.2 and 4.4 on a record.
bool cumpleCondicion(const Listado& l, WorkArea& a) {
    if (!a.getN("DECLANUM").isZero()) return false;
    const std::string e = a.getC("ELEDECLAR");
    if (l.def.familias == Familias::Inacabadas) return e == lista::ele::kInacabada;
    // A finished family is one whose returns have candidates.
    return candidatosFamilia(e).has_value();
}

bool dentro(const Listado& l, WorkArea& a) { return !a.eof() && a.getN("RENTANUM") <= l.MCLIENFIN; }

// From the current record on, the first record of the range that meets the
// listing's condition (every record for 4.6).
void buscaFamilia(const Listado& l, WorkArea& a) {
    if (l.def.familias == Familias::Todas) return;
    while (dentro(l, a) && !cumpleCondicion(l, a)) a.skip();
}

// Rows are written, or kept in the work table in alphabetical order.
struct Destino {
    Listado& l;
    TablaAlfab& alfab;
    void fila(WorkArea& a) {
        if (l.alfabetico())
            alfab.anade(a, l.def.camposAlfab, l.MELEDECLAR, l.MPATIMPRES);
        else
            escribeFila(l, a);
    }
};

// The scan of LISTA14 from the located record.
void recorre(Listado& l, WorkArea& a, Destino& d) {
    if (l.def.familias == Familias::Todas) {
        for (; dentro(l, a); a.skip()) {
            if (a.getN("DECLANUM").isZero()) {
                l.MELEDECLAR = a.getC("ELEDECLAR");
                l.MPATIMPRES = a.getC("PATIMPRES");
                if (!palabrasTotal(l.MELEDECLAR, true, false, "", "")) continue;
            }
            d.fila(a);
        }
        return;
    }
    while (dentro(l, a)) {
        const Num familia = a.getN("RENTANUM");
        if (l.def.familias == Familias::Inacabadas) {
            d.fila(a);
        } else {
            const bool impresas = l.def.opcion == '4';
            auto candidato = [&] {
                if (candidatoListado(impresas, l.MCLASE, a.getC("TIPDECLAR"), a.getC("RENIMPRES"))) d.fila(a);
            };
            switch (*candidatosFamilia(a.getC("ELEDECLAR"))) {
                case Candidatos::Familia: candidato(); break;
                case Candidatos::Declarante:
                    a.skip();
                    if (!a.eof() && a.getN("RENTANUM") == familia && !a.getN("DECLANUM").isZero()) candidato();
                    break;
                case Candidatos::Miembros:
                    for (a.skip(); !a.eof() && a.getN("RENTANUM") == familia && !a.getN("DECLANUM").isZero(); a.skip())
                        candidato();
                    break;
            }
        }
        // The next family: its family record follows the members of this one.
        while (!a.eof() && a.getN("RENTANUM") == familia) a.skip();
        buscaFamilia(l, a);
    }
}

// The message of a listing with nothing to list.
std::string mensajeVacio(const Listado& l) {
    switch (l.def.opcion) {
        case '1': return cp("¡ NO HAY ") + l.MMENSAJE + " !";
        case '2': return cp("¡ NO HAY RENTAS PENDIENTES ! ");
        case '4': return cp("¡ NO HAY RENTAS IMPRESAS ! ");
        default: return cp("¡ NO HAY DECLARANTES ! ");
    }
}

// The total lines; answers whether anything was counted (always for 4.6).
bool totales(Listado& l) {
    switch (l.def.opcion) {
        case '1':
            if (l.MCANTIREN == 0 && l.MCANTIPAT == 0) return false;
            F_VISU(l.s, 0, 1, 14, str(Num(l.MCANTIREN), 3));
            F_VISU(l.s, 0, 0, 21, "TOTAL " + l.MMENSAJE);
            return true;
        case '2':
        case '4':
            if (l.MCANTIDAD == 0) return false;
            F_VISU(l.s, 0, 1, 23, str(Num(l.MCANTIDAD), 3));
            F_VISU(l.s, 0, 0, 31, l.def.opcion == '2' ? "DECLARACIONES PENDIENTES" : "DECLARACIONES IMPRESAS");
            return true;
        default: return true;
    }
}

// LISTADEC, LISPENRE, LISIMPRE, LISTATOT: from the record where the range
// left LISTA14, the listing of the option.
void listado(Listado& l, TablaAlfab& alfab) {
    Qdx& q = l.q;
    WorkArea& a = q.db.area(kAreaLista);
    if (!dentro(l, a)) {
        avisoTecla(q, mensajeVacio(l));
        alfab.cierra();
        return;
    }
    CorridaSalida& corrida = l.corrida;
    if (!corrida.abre()) {
        avisoTecla(q, cp("¡ NO SE PUEDE ABRIR LA SALIDA DE IMPRESION ! Pulse una tecla"));
        return;
    }
    corrida.codigo("\r");

    Destino d{l, alfab};
    recorre(l, a, d);
    if (l.alfabetico()) {
        WorkArea& w = alfab.area();
        l.pasoAlfabetico = true;
        for (alfab.ordena(); !w.eof(); w.skip()) {
            if (l.def.familias == Familias::Todas) {
                l.MELEDECLAR = w.getC("ELEDECLAR0");
                l.MPATIMPRES = w.getC("PATIMPRES0");
            }
            escribeFila(l, w);
        }
        l.pasoAlfabetico = false;
    }
    alfab.cierra();
    const bool contado = totales(l);
    if (!corrida.cierraListado(contado))
        avisoTecla(q, cp("¡ ERROR AL ESCRIBIR LA SALIDA DE IMPRESION ! Pulse una tecla"));
    if (!contado) avisoTecla(q, mensajeVacio(l));
}

const DefListado* definicion(char opcion) {
    for (const DefListado& d : kListados)
        if (d.opcion == opcion) return &d;
    return nullptr;
}

// Range, order and confirmation; false when the user leaves.
bool preguntas(Listado& l) {
    Qdx& q = l.q;
    const RangoFamilias r = rangoClientes(8);
    for (;;) {
        preguntaRango(q, r, l.MCLIENINI, l.MCLIENFIN);
        q.con.screen.write(12, 10, cp("Orden Alfabético :   (+) Si / (-) Numérico"));
        F_GET(q, 12, 29, l.MALFAB, "X", {}, [&l](Qdx& k) { return F_MENU(k, l.MALFAB, "+-"); });
        q.con.entry.read();
        if (l.def.opcion == '2' || l.def.opcion == '4') l.MCLASE = "O";
        if (!pregunta(q, cp("¿ CORRECTO ?  [ ]  [+] Revisar / [-] Salir  ¡ PREPARE LA IMPRESORA !"), " +-"))
            return false;
        if (q.MOPCION != "+") return true;
    }
}

}  // namespace

void ENTRALIS(Qdx& q) {
    const DefListado* def = definicion(firstChar(q.MOPCION));
    if (!def) return;
    Listado l(q, *def);
    l.MLINPAG = static_cast<int>(q.MLONG.toLong()) - 14;
    l.MTITULO = cp(def->titulo);
    F_CENTRA(q, 3, 1, 78, l.MTITULO);
    q.db.select(kAreaLista);
    if (!preguntas(l)) {
        q.db.select(kAreaLista);
        return;
    }

    std::optional<TablaAlfab> alfab;
    try {
        alfab.emplace(q);
    } catch (const DbfError& e) {
        if (e.code() != DbfErrc::InUse) throw;
        q.db.area(kAreaAlfab).close();
        q.db.unlockAll();
        q.db.select(kAreaLista);
        avisoTecla(q, cp("¡ HAY OTRO USUARIO EN LISTADOS. NO PUEDE CONTINUAR "));
        return;
    }
    if (!impresoraPreparada(q)) return;

    WorkArea& a = q.db.select(kAreaLista);
    a.goTop();
    while (!a.eof() && a.getN("RENTANUM") < l.MCLIENINI) a.skip();
    buscaFamilia(l, a);
    if (def->opcion == '1') l.MMENSAJE = "INACABADAS";
    listado(l, *alfab);
    q.db.select(kAreaLista);
}

}  // namespace qdx
