/*
 * Runs the finishing sequence of the current family. ENTRAACA reads the family record's ELEDECLAR
 * and PATIMPRES to decide whether to run ACABARE and ACABAPA, then rereads each marker to decide
 * whether to call its status review. After that it calls the bank, invoice (when MMEMFACTUR is
 * "+") and comparison steps by name. ACABARE computes and stores every income return through
 * calculaYGuardaRentas, shows the results, and stores the filing choice in ELEDECLAR. It then asks
 * about instalments or refunds, and offers SUSPENDE when the spouses' results have opposite signs.
 * Every store goes through guardaEnLista, whose ErrorAcabado is shown cut to the message row.
 */
#include "finish/entraaca.h"

#include <string>
#include <vector>

#include "families/lista14.h"
#include "finish/acabare.h"
#include "kit/areas.h"
#include "kit/fields.h"
#include "kit/rutinas.h"
#include "kit/windows.h"
#include "platform/cp850.h"
#include "platform/text.h"

namespace qdx {

namespace {

constexpr std::string_view kMascaraCuota = "9999,999.99";
// Room for a message on row 23, from column 4.
constexpr int kLargoMensaje = 75;

void escribeCuota(Qdx& q, int fila, const Num& cuota) { q.con.screen.write(fila, 45, formatMask(cuota, kMascaraCuota)); }

// The class column always reads ORDINARIA; only the obliged column varies.
void escribeClase(Qdx& q, int fila, bool obligado) {
    q.con.screen.write(fila, 60, "ORDINARIA");
    q.con.screen.write(fila, 73, obligado ? "SI" : "NO");
}

// One field of the family record, or of another return's record.
void guarda(Qdx& q, std::uint32_t registro, char digito, std::string_view campo, std::string_view valor) {
    // A single field goes as a span of one, so it gets the same record lock and single write as
    // the multi-field stores, with the default wait.
    const FieldAssign f(campo, valor);
    guardaEnLista(q, registro, digito, std::span<const FieldAssign>(&f, 1));
}

// The filing choice read into the family record's ELEDECLAR: "I", "S",
// "C", or "-" not to finish.
std::string eleccion(Qdx& q, const Acabado& a) {
    Screen& s = q.con.screen;
    // The window count is kept so that cierraHasta closes the warning box opened below and
    // anything the reading left open.
    const std::size_t ventanas = q.A_VENTANA.size();
    std::string opciones = "I-";
    std::string texto = cp("DECLARACION   [ ]  [I] Individual / [-] No Acabar");
    if (a.ofreceConjunta) {
        if (a.hijoNoObligado) {
            F_ABRECUAD(q, 17, 3, 22, 75, cp("¡ ATENCION !"));
            s.write(19, 5, cp("Si hay Otros Miembros de la Unidad Familiar declarantes sin obligación"));
            s.write(20, 5, cp("de declarar, que presenten declaración o pidan la devolución, tienen"));
            s.write(21, 5, cp("que marcar con \"-\" el campo de Convivencia para un cálculo correcto."));
        }
        opciones = "SC-";
        texto = cp("DECLARACION   [ ]  [S] Separada / [C] Conjunta / [-] No Acabar");
    }
    // The previous ELEDECLAR's first character is the default answer; an empty one is padded to a
    // blank.
    std::string ele = left(padRight(a.eledeclarAnterior, 1), 1);
    {
        Confirmacion sinConfirmar(q);
        limpiaMensaje(q);
        s.write(23, 4, texto);
        F_GET(q, 23, 19, ele, "!", {}, [&ele, opciones](Qdx& k) { return respuestaMenu(k, ele, opciones); });
        q.con.entry.read();
    }
    cierraHasta(q, ventanas);
    // An answer left outside the offered ones (the reading given up) does
    // not finish the family.
    if (ele.size() != 1 || opciones.find(ele[0]) == std::string::npos) ele = "-";
    return ele;
}

// The instalments or refund question of one return with a result.
void fracciona(Qdx& q, const ResultadoRenta& r) {
    // A zero quota asks nothing and leaves FRACCIONAR untouched.
    if (r.cuota.isZero()) return;
    // Blanked before the question, so a failure storing the answer leaves a blank rather than an
    // earlier answer.
    guarda(q, r.registro, r.digito, "FRACCIONAR", " ");
    // A positive quota asks about instalments, a negative one about refund or renouncing it. For
    // example, 120.50 on declarant 1 asks "¿FRACCIONAR 1?".
    const bool ingresar = r.cuota.sign() > 0;
    const std::string texto = std::string(ingresar ? "¿FRACCIONAR " : "¿DEVOLUCION ") + r.digito + "?" +
                              (ingresar ? "[ ]  [+] Sí / [-] No" : "[ ]  [+] Sí / [-] Renuncia");
    pregunta(q, cp(texto), "+-");
    // Stores whatever pregunta left in MOPCION.
    guarda(q, r.registro, r.digito, "FRACCIONAR", q.MOPCION);
}

}  // namespace

void pantallaAcabado(Qdx& q, std::string_view titulo) {
    Screen& s = q.con.screen;
    s.clear(2, 0, 24, 79);
    colorMarco(q);
    s.frame(2, 0, 4, 79, q.MMARCO + std::string(1, box::ShadeLight));
    s.frame(22, 0, 24, 79, q.MMARCO);
    F_CENTRA(q, 3, 1, 78, titulo);
    colorTrabajo(q);
    s.write(23, 4, "CALCULANDO . . .");
}

bool ACABARE(Qdx& q, double esperaBloqueo) {
    Screen& s = q.con.screen;
    pantallaAcabado(q, " 1.4.- ACABAR RENTA : ELECCION DECLARACION ");
    s.write(5, 6, "DECLARANTE");
    s.write(5, 47, "CUOTA DIF.    CLASE     OBLIG.");
    Acabado a;
    try {
        // On a failed store the message is shown and false is returned, which makes ENTRAACA stop
        // the whole sequence.
        a = calculaYGuardaRentas(q, esperaBloqueo);
    } catch (const ErrorAcabado& e) {
        avisoTecla(q, left(e.what(), kLargoMensaje));
        q.db.select(kAreaLista);
        return false;
    }

    // Rows start at 6 with one per declarant; the sum and the joint line each come two rows
    // further down.
    int fila = 5;
    for (const ResultadoRenta& r : a.declarantes) {
        ++fila;
        s.write(fila, 2, std::string(1, r.digito) + ".- " + r.nombre);
        escribeCuota(q, fila, r.cuota);
        escribeClase(q, fila, r.obligado);
    }
    if (a.conSuma) {
        fila += 2;
        s.write(fila, 4, "SUMAN LAS CUOTAS INDIVIDUALES . . . . . .");
        escribeCuota(q, fila, a.sumaCuotas);
    }
    if (a.conConjunta) {
        fila += 2;
        s.write(fila, 4, "DECLARACION CONJUNTA  . . . . . . . . . .");
        escribeCuota(q, fila, a.conjunta.cuota);
        escribeClase(q, fila, a.conjunta.obligado);
    }
    limpiaMensaje(q);

    try {
        const std::string ele = eleccion(q, a);
        // Not finishing stores the unfinished marker again with SUSPENDE blank and still returns
        // true. ENTRAACA then skips ESTADRE, because ELEDECLAR reads as unfinished.
        if (ele == "-") {
            guardaEnLista(q, q.familia.MREGISLIS, '0',
                          std::vector<FieldAssign>{{"ELEDECLAR", lista::ele::kInacabada}, {"SUSPENDE", " "}});
            q.db.select(kAreaLista);
            return true;
        }
        guarda(q, q.familia.MREGISLIS, '0', "ELEDECLAR", ele);

        // Instalments and refunds: each declarant's return, or the joint one.
        std::string suspende = " ";
        // Joint filing asks only about the joint return; otherwise each declarant is asked in
        // turn.
        if (ele == lista::ele::kConjunta) {
            fracciona(q, a.conjunta);
        } else {
            Num uno, dos;
            bool conUno = false, conDos = false;
            for (const ResultadoRenta& r : a.declarantes) {
                fracciona(q, r);
                if (r.digito == '1') uno = r.cuota, conUno = true;
                if (r.digito == '2') dos = r.cuota, conDos = true;
            }
            // For example, declarant 1 at +300 and declarant 2 at -150 give a sign product of -1,
            // so SUSPENDE is asked. A zero quota on either gives 0 and no question.
            if (conUno && conDos && uno.sign() * dos.sign() < 0) suspende = "+";
        }
        if (suspende == "+") SUSPENDE(q);
    } catch (const ErrorAcabado& e) {
        avisoTecla(q, left(e.what(), kLargoMensaje));
    }
    q.db.select(kAreaLista);
    return true;
}

void SUSPENDE(Qdx& q) {
    Screen& s = q.con.screen;
    s.restore(q.MPANTAMENU);
    F_CENTRA(q, 3, 1, 78, " 1.4.- ACABAR DECLARACIONES : COMPENSACION ENTRE CONYUGES ");
    s.write(10, 10, cp("Los cónyuges tienen declaraciones con cuotas diferenciales"));
    s.write(11, 10, cp("de signo contrario."));
    s.write(13, 10, cp("Si desea compensar entre sí, ambas declaraciones mediante la"));
    s.write(14, 10, cp("suspensión parcial o total de la declaración a ingresar con"));
    s.write(15, 10, cp("la renuncia total o parcial de la declaración a devolver,"));
    s.write(16, 10, cp("marque con el signo [+], en caso contrario marque [-]"));
    s.write(18, 10, cp("¡ IMPORTANTE ! No es aplicable a declaraciones Complementarias"));
    pregunta(q, cp("¿ COMPENSA ?  [ ]  [+] Sí /[-] No"), "+-");
    // The answer goes to the family record's SUSPENDE.
    guarda(q, q.familia.MREGISLIS, '0', "SUSPENDE", q.MOPCION);
}

void ENTRAACA(Qdx& q) {
    WorkArea& l = q.db.select(kAreaLista);
    l.go(q.familia.MREGISLIS);
    // An inactive ELEDECLAR skips the income part. A false from ACABARE ends the sequence before
    // the wealth tax and the reports.
    if (l.getC("ELEDECLAR") != lista::ele::kSinActivar) {
        if (!ACABARE(q)) return;
        l.go(q.familia.MREGISLIS);
        // Reread because ACABARE may have moved LISTA14; an unfinished family skips the review.
        if (l.getC("ELEDECLAR") != lista::ele::kInacabada) llama(q, "ESTADRE");
    }
    q.db.select(kAreaLista);
    l.go(q.familia.MREGISLIS);
    // The wealth part follows the same pattern with PATIMPRES.
    if (l.getC("PATIMPRES") != lista::patimp::kSinActivar) {
        llama(q, "ACABAPA");
        q.db.select(kAreaLista);
        l.go(q.familia.MREGISLIS);
        if (l.getC("PATIMPRES") != lista::patimp::kInacabado) llama(q, "ESTADPA");
    }
    // The bank step and the comparison report always run once the income part has not failed.
    llama(q, "PREPABAN");
    if (q.mem.MMEMFACTUR == "+") llama(q, "PREPAFAC");
    llama(q, "IMPRCOMP");
    q.db.select(kAreaLista);
}

}  // namespace qdx
