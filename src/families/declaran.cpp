/*
 * Runs the declarant prompt of a chosen family. F_DECLARAN loops on an answer limited to ".", "-"
 * and the caller's digits. On "." it draws the declarants table through F_LOCADECL and asks again;
 * on a digit it moves the list area to that member's record, labels it with etiqueta and writes
 * row 1. The table and listaDeclarantes both walk the family's records forward from its FAMILIA
 * record. preguntaDeclarantes repeats F_DECLARAN over a saved screen until the user leaves, and
 * both prompts put back the caller's selected area through AreaDelLlamante.
 */
#include "families/declaran.h"

#include "families/lista14.h"
#include "families/renta.h"
#include "platform/cp850.h"
#include "platform/text.h"
#include "kit/fields.h"
#include "kit/windows.h"
#include "kit/areas.h"

namespace qdx {

namespace {

// Labels of the declarants who are not children.
struct Etiqueta {
    char digito;
    const char* texto;
};
constexpr Etiqueta kEtiquetas[] = {{'0', "MATRIM."}, {'1', "DECLAR."}, {'2', "CONYUG."}};


// MPERCE from the FAMILIA record under the cursor.
std::string etiqueta(const WorkArea& l, char digito) {
    for (const auto& e : kEtiquetas)
        if (e.digito == digito) return e.texto;
    // Member digits 3-8 map to children 1-6, so digit '5' is child 3. Its PAR field is read from
    // the FAMILIA record, which must be current in l, padded to 5 and followed by " 3".
    const int hijo = lista::hijoDeDecla(digito - '0');
    return padRight(l.getC(lista::posHijo(hijo, lista::Hijo::PAR)), 5) + " " + std::to_string(hijo);
}

// True when area 3 holds data of that declarant for the code.
bool tieneDatos(Qdx& q, char digito, std::string_view code) {
    // The key is the family number formatted with str(3, 0), then the digit, then the code; an
    // empty code leaves only family and digit in the key.
    const std::string clave = q.familia.MNUMERO.str(3, 0) + std::string(1, digito) + std::string(code);
    return q.db.area(kAreaRenta14).busquedaClave(clave);
}

// Keeps the caller's selected area and selects it again on every way out.
struct AreaDelLlamante {
    // The selection is saved at construction and written back by the destructor, so an early
    // return or an exception still restores it.
    explicit AreaDelLlamante(WorkAreas& db) : db_(db), area_(db.current) {}
    ~AreaDelLlamante() { db_.current = area_; }
    WorkAreas& db_;
    int area_;
};

}  // namespace

std::string F_DECLA(std::string_view digits) {
    std::string out;
    for (char d : digits) {
        if (!out.empty()) out += '/';
        out += d;
    }
    return out;
}

bool F_LOCADECL(Qdx& q, Declarantes& d, std::string_view code) {
    if (d.MDECLAR != ".") return true;
    AreaDelLlamante llamante(q.db);
    Screen& s = q.con.screen;
    WorkArea& l = q.db.select(kAreaLista);
    const bool marcas = code != "xx";

    F_ABRECUAD(q, 7, 35, 22, 79, " TABLA DE DECLARANTES ");
    aviso(q);
    s.write(10, 36, "Declar.Nombre ");
    int fila = 10;
    if (d.MMENUVAL.find('0') != std::string::npos) {
        ++fila;
        s.write(fila, 41, "0 MATRIMONIO EN CONJUNTO");
        if (marcas && tieneDatos(q, '0', code)) s.write(fila, 39, "->");
    }
    // Every member record of the family, in record order; members who left
    // (deletion mark) are hidden.
    l.go(q.familia.MREGISLIS);
    const Num familia = l.getN("RENTANUM");
    // The loop skips first, so the FAMILIA record itself is not listed, and it stops at the end or
    // at the first record with another RENTANUM.
    for (l.skip(); !l.eof() && l.getN("RENTANUM") == familia; l.skip()) {
        ++fila;
        const Num digito = l.getN("DECLANUM");
        s.write(fila, 41, formatMask(digito, "#"));
        s.write(fila, 43, l.getC("DECLANOM"));
        if (marcas && tieneDatos(q, static_cast<char>('0' + digito.toLong()), code)) s.write(fila, 39, "->");
    }
    if (fila < 19) s.clear(fila + 1, 36, 19, 78);
    // A blank answer makes F_DECLARAN's loop ask again, with the table still open.
    d.MDECLAR = " ";
    return false;
}

bool F_DECLARAN(Qdx& q, Declarantes& d, std::string_view code) {
    AreaDelLlamante llamante(q.db);
    Console& c = q.con;
    Screen& s = c.screen;
    WorkArea& l = q.db.select(kAreaLista);

    lineaFamilia(q);
    s.restore(d.MPANTAENTR);
    aviso(q);
    // The count of windows open before the question. cierraHasta closes back to it after the read,
    // so the table opened by "." stays on screen while the next answer is typed.
    const std::size_t ventanas = q.A_VENTANA.size();
    const std::string opciones = ".-" + d.MMENUVAL;

    for (;;) {
        {
            Confirmacion sinConfirmar(q);
            s.write(23, 4, cp("¿DECLARANTE?  [ ]  [.] Buscar /[-] Salir ") + q.MMENSAJE);
            F_GET(q, 23, 19, d.MDECLAR, "#", {},
                  [&d, opciones](Qdx& k) { return respuestaMenu(k, d.MDECLAR, opciones); });
            c.entry.read();
        }
        // The declarants table, when the last answer opened it.
        cierraHasta(q, ventanas);

        if (d.MDECLAR == ".") {
            F_LOCADECL(q, d, code);
            continue;
        }
        if (d.MDECLAR == "-") return true;

        const char digito = d.MDECLAR.empty() ? ' ' : d.MDECLAR[0];
        l.go(q.familia.MREGISLIS);
        d.MPERCE = etiqueta(l, digito);
        // Only a record of this family may become current: a member the
        // digits promise but whose record is missing is refused.
        if (!lista::buscaMiembro(l, q.familia.MREGISLIS, digito - '0') || l.getN("RENTANUM") != q.familia.MNUMERO) {
            avisoTecla(q, cp("¡ NO EXISTE EL REGISTRO DE ESE DECLARANTE ! Pulse una tecla"));
            l.go(q.familia.MREGISLIS);
            d.MDECLAR = " ";
            continue;
        }

        // With MMENUVAL "012" the hint reads "/ [0/1/2] Declarantes".
        q.MMENSAJE = "/ [" + F_DECLA(d.MMENUVAL) + "] Declarantes";
        const std::string nombre = digito == '0' ? q.familia.MNOMBRE : l.getC("DECLANOM");
        s.clear(1, 1, 1, 78);
        s.write(1, 4, "Declarante : ");
        s.write(1, 17, formatMask(q.familia.MNUMERO, "999"));
        s.write(1, 20, "/" + std::string(1, digito) + ".- " + d.MPERCE + ": " + nombre);
        return true;
    }
}

void lineaDeclarante(Qdx& q, int fila, char digito, const WorkArea& l) {
    q.con.screen.write(fila, 2, std::string(1, digito) + ".- " + l.getC("DECLANOM"));
}

void listaDeclarantes(Qdx& q, WorkArea& l, std::string_view digitos, int primeraFila,
                      const std::function<void(int fila, char digito)>& resto) {
    // The row comes from the digit's place in digitos, not from how many lines were written: with
    // "0123" and member 2 missing, row primeraFila + 2 stays blank.
    for (std::size_t p = 0; p < digitos.size(); ++p) {
        const char digito = digitos[p];
        if (!lista::buscaMiembro(l, q.familia.MREGISLIS, digito - '0')) continue;
        const int fila = primeraFila + static_cast<int>(p);
        lineaDeclarante(q, fila, digito, l);
        resto(fila, digito);
    }
}

void preguntaDeclarantes(Qdx& q, std::string_view digitos, const std::function<void(const Declarantes&)>& elegido) {
    Declarantes d;
    d.MMENUVAL = std::string(digitos);
    // Rows 2-24 are saved once and F_DECLARAN restores them before every question, so whatever
    // elegido drew disappears when the prompt comes back.
    d.MPANTAENTR = q.con.screen.save(2, 0, 24, Screen::Cols - 1);
    for (;;) {
        q.MMENSAJE.clear();
        d.MDECLAR = " ";
        F_DECLARAN(q, d, "xx");
        if (d.MDECLAR == "-" || d.MDECLAR.empty()) break;
        elegido(d);
    }
    q.MMENSAJE.clear();
}

}  // namespace qdx
