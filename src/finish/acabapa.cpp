/*
 * Finishes a family's wealth return and reviews the print status of its returns.
 * calculaYGuardaPatrimonio marks the family unfinished, computes each member's base and full quota
 * and stores them with the family's sums in LISTA14. It then computes each quota to pay from those
 * stored values and marks the member pending. ACABAPA shows the results and, once the user agrees,
 * marks the family record pending too. ESTADRE and ESTADPA share revisa, which shows one line per
 * return and lets the user set each status; each ErrorAcabado caught ends up in a keypress notice
 * cut to 75 columns.
 */
#include "finish/acabapa.h"

#include <memory>
#include <span>
#include <string_view>
#include <utility>

#include "families/declaran.h"
#include "families/lista14.h"
#include "finish/entraaca.h"
#include "kit/areas.h"
#include "kit/familia.h"
#include "kit/fields.h"
#include "kit/windows.h"
#include "platform/cp850.h"
#include "platform/text.h"
#include "wealth/calcpat.h"

namespace qdx {

namespace {

constexpr std::string_view kMascaraAIngresar = "99,999,999.99";
constexpr int kAnchoAvisoPatrimonio = 75;

// MMENUDECLA without its leading "0": the members with a return.
std::string digitosMiembros(const Qdx& q) {
    std::string d = q.familia.MMENUDECLA;
    // E.g. "0123" gives "123" and "0" gives an empty string; a string not starting with "0" is
    // kept whole.
    if (!d.empty() && d[0] == '0') d.erase(0, 1);
    return isBlank(d) ? std::string() : d;
}

// ---- The status reviews ---------------------------------------------------------

// What a status review shows and edits: one table row per review.
struct Revision {
    std::string_view titulo;
    std::string_view leyenda;
    std::string_view campo;          // the status edited: "+" printed, "-" pending
    // Only the income review sets it, so wealth is always reviewed member by member.
    bool conjunta;                   // a joint income return is one line
    std::string_view marcado, pendiente;  // column 48
    std::string_view campoClase;     // shown at column 60 through `clases`
    // Status letters mapped to their text; a letter not listed shows otraClase.
    std::initializer_list<std::pair<char, std::string_view>> clases;
    std::string_view otraClase;
};

const Revision kRevisionRenta{" 1.4.- ACABAR RENTA : ESTADO DE IMPRESION ",
                              "[+] Impresa / [-] Pendiente",
                              "RENIMPRES",
                              true,
                              "IMPRESA  ",
                              "PENDIENTE",
                              "TIPDECLAR",
                              {{'O', "ORDINARIA   "}, {'S', "SIMPLIFICADA"}},
                              "            "};
const Revision kRevisionPatrimonio{" 1.4.- ACABAR PATRIMONIO : ESTADO DE IMPRESION ",
                                   "(+) Impreso / (-) Pendiente",
                                   "PATIMPRES",
                                   false,
                                   "IMPRESO  ",
                                   "PENDIENTE",
                                   "PATOBLIG",
                                   {{'+', "OBLIGADO   "}},
                                   "NO OBLIGADO"};

// One line of a review: its record and where it stands.
struct LineaRevision {
    std::uint32_t registro;
    // The member's digit, '0' for the family record's joint line.
    char digito;
    int fila;
};

void muestraLinea(Qdx& q, const Revision& r, const LineaRevision& ln) {
    // Takes the area without selecting it, only moving LISTA14 to the line's record.
    WorkArea& l = q.db.area(kAreaLista);
    l.go(ln.registro);
    Screen& s = q.con.screen;
    const char estado = firstChar(l.getC(r.campo));
    s.write(ln.fila, 45, std::string(1, estado));
    // Any status other than '+', blank included, shows the pending text.
    s.write(ln.fila, 48, estado == '+' ? r.marcado : r.pendiente);
    std::string_view clase = r.otraClase;
    for (const auto& [c, texto] : r.clases)
        if (firstChar(l.getC(r.campoClase)) == c) clase = texto;
    s.write(ln.fila, 60, clase);
}

void revisa(Qdx& q, const Revision& r) {
    Screen& s = q.con.screen;
    s.restore(q.MPANTAMENU);
    F_CENTRA(q, 3, 1, 78, r.titulo);
    lineaFamilia(q);
    s.write(23, 4, "CALCULANDO . . .");

    WorkArea& l = q.db.select(kAreaLista);
    l.go(q.familia.MREGISLIS);
    std::vector<LineaRevision> lineas;
    if (r.conjunta && l.getC("ELEDECLAR") == lista::ele::kConjunta) {
        s.write(5, 4, "DECLARACION CONJUNTA  . . . . . . . . . .");
        lineas.push_back({q.familia.MREGISLIS, '0', 5});
    } else {
        s.write(5, 6, "DECLARANTE");
        listaDeclarantes(q, l, digitosMiembros(q), 7,
                         [&](int fila, char d) { lineas.push_back({l.numeroRegistro(), d, fila}); });
    }

    try {
        // The first round only shows the lines; editing starts in the rounds after the user
        // answers "+" to revise, and any other answer ends the review.
        for (bool edita = false;; edita = true) {
            limpiaMensaje(q);
            s.write(23, 4, r.leyenda);
            for (const LineaRevision& ln : lineas) {
                muestraLinea(q, r, ln);
                if (!edita) continue;
                l.go(ln.registro);
                std::string valor(1, firstChar(l.getC(r.campo)));
                const std::string antes = valor;
                F_GET(q, ln.fila, 45, valor, "#", {}, [&valor](Qdx& k) { return respuestaMenu(k, valor, "+-"); });
                q.con.entry.read();
                // A blank or unchanged answer stores nothing; a new "+" or "-" is stored followed
                // by a blank.
                if (valor != antes && (valor == "+" || valor == "-")) {
                    // The assignment holds a view of its text: the text
                    // must outlive it.
                    const std::string nuevo = valor + " ";
                    const FieldAssign f(r.campo, nuevo);
                    guardaEnLista(q, ln.registro, ln.digito, std::span<const FieldAssign>(&f, 1));
                }
                // Shown again from the stored record, so the line tells what was saved.
                muestraLinea(q, r, ln);
            }
            pregunta(q, cp("¿ CORRECTO ?  [ ]  [+] Revisar"), " +");
            if (q.MOPCION != "+") break;
        }
    } catch (const ErrorAcabado& e) {
        // A failed save ends the whole review, the lines left as last shown.
        avisoTecla(q, left(e.what(), kAnchoAvisoPatrimonio));
    }
    q.db.select(kAreaLista);
}

}  // namespace

AcabadoPatrimonio calculaYGuardaPatrimonio(Qdx& q, double espera) {
    AcabadoPatrimonio a;
    // The returns being calculated, held apart from the stack (their
    // arrays are large).
    auto calculo = std::make_unique<Patrimonio>();
    Patrimonio& p = *calculo;
    const int familia = q.familia.numero();
    WorkArea& l = q.db.select(kAreaLista);
    l.go(q.familia.MREGISLIS);
    // When the family's record cannot be reached the area is at eof and nothing is calculated.
    if (l.eof()) throw ErrorAcabado(familia, '0', cp("REGISTRO INEXISTENTE"));

    // The family is unfinished while its results change.
    {
        // Nothing here resets this mark: if a later step throws, the family stays unfinished.
        const FieldAssign f("PATIMPRES", lista::patimp::kInacabado);
        guardaEnLista(q, q.familia.MREGISLIS, '0', std::span<const FieldAssign>(&f, 1), espera);
    }
    for (char d : digitosMiembros(q)) {
        ResultadoPatrimonio r;
        r.digito = d;
        // E.g. digit '2' seeks member 2 of this family; not finding it leaves 0 and aborts the
        // whole calculation.
        r.registro = lista::buscaMiembro(l, q.familia.MREGISLIS, d - '0') ? l.numeroRegistro() : 0;
        if (r.registro == 0) throw ErrorAcabado(familia, d, cp("SIN REGISTRO DE DECLARANTE"));
        r.nombre = l.getC("DECLANOM");
        a.declarantes.push_back(std::move(r));
    }

    // First pass: every member's base and full quota, and the family's sums
    // (the joint limit of a joint income return reads them), before any
    // second pass.
    for (ResultadoPatrimonio& r : a.declarantes) {
        // p is shared by every member, so its results are copied out before the next one
        // overwrites them.
        basePatrimonio(q, p, std::string(1, r.digito));
        r.base = p.MBASLIQ;
        r.cuotaIntegra = p.MCUOINT;
        r.imponible = p.MBASIMP;
        r.obligadoBase = p.MOBLDEC == "+";
        guardaEnLista(q, r.registro, r.digito,
                      std::vector<FieldAssign>{{"BASEPAT", r.base},
                                               {"PATOBLIG", p.MOBLDEC},
                                               {"CUOTAPAT", r.cuotaIntegra},
                                               {"IMPOPAT", r.imponible},
                                               {"PATIMPRES", lista::patimp::kInacabado}},
                      espera);
        a.sumaBases += r.base;
        a.sumaCuotasIntegras += r.cuotaIntegra;
        a.sumaImponibles += r.imponible;
    }
    // The family record gets the sums of bases, full quotas and taxable amounts, not of the quotas
    // to pay.
    guardaEnLista(q, q.familia.MREGISLIS, '0',
                  std::vector<FieldAssign>{{"BASEPAT", a.sumaBases},
                                           {"CUOTAPAT", a.sumaCuotasIntegras},
                                           {"IMPOPAT", a.sumaImponibles}},
                  espera);

    // Second pass: the quota to pay from the stored base and quotas.
    for (ResultadoPatrimonio& r : a.declarantes) {
        // The loader moves LISTA14 to the member's record and reads the first pass's stored values
        // back into the calculation.
        calculaPatrimonio(q, p, r.digito, [&r, &q](Patrimonio& k) {
            WorkArea& m = q.db.area(kAreaLista);
            m.go(r.registro);
            k.MBASLIQ = m.getN("BASEPAT");
            k.MCUOINT = m.getN("CUOTAPAT");
            k.MBASIMP = m.getN("IMPOPAT");
        });
        r.cuota = p.MCUOING;
        a.sumaCuotas += r.cuota;
        // Each member becomes pending as its quota is known; the family record stays unfinished
        // until ACABAPA's confirmation.
        const FieldAssign f("PATIMPRES", lista::patimp::kPendiente);
        guardaEnLista(q, r.registro, r.digito, std::span<const FieldAssign>(&f, 1), espera);
    }
    q.db.select(kAreaLista);
    return a;
}

bool ACABAPA(Qdx& q, double espera) {
    Screen& s = q.con.screen;
    pantallaAcabado(q, " 1.4.- ACABAR PATRIMONIO : ELECCION ");
    s.write(5, 6, "DECLARANTE");
    s.write(5, 47, "A INGRESAR    OBLIGACION");
    AcabadoPatrimonio a;
    try {
        // Any failure, a member without a record included, aborts before anything is shown.
        a = calculaYGuardaPatrimonio(q, espera);
    } catch (const ErrorAcabado& e) {
        avisoTecla(q, left(e.what(), kAnchoAvisoPatrimonio));
        q.db.select(kAreaLista);
        return false;
    }
    // E.g. three members land on rows 6 to 8 and the sum line on row 10.
    int fila = 5;
    for (const ResultadoPatrimonio& r : a.declarantes) {
        ++fila;
        s.write(fila, 2, std::string(1, r.digito) + ".- " + r.nombre);
        s.write(fila, 45, formatMask(r.cuota, kMascaraAIngresar));
        s.write(fila, 65, r.obligado() ? "SI" : "NO");
    }
    fila += 2;
    s.write(fila, 4, "SUMAN LAS CUOTAS INDIVIDUALES . . . . . .");
    s.write(fila, 45, formatMask(a.sumaCuotas, kMascaraAIngresar));

    pregunta(q, cp("¿ ACABAR ?    [ ]  [+] Si / [-] No"), "+-");
    // Any answer but "+" leaves the family record unfinished while its members stay pending.
    if (q.MOPCION == "+") {
        try {
            const FieldAssign f("PATIMPRES", lista::patimp::kPendiente);
            guardaEnLista(q, q.familia.MREGISLIS, '0', std::span<const FieldAssign>(&f, 1), espera);
        } catch (const ErrorAcabado& e) {
            avisoTecla(q, left(e.what(), kAnchoAvisoPatrimonio));
        }
    }
    // Redraws the frames in the frame colour, then goes back to the work colour.
    colorMarco(q);
    s.frame(22, 0, 24, 79, q.MMARCO);
    s.frame(2, 0, 24, 79, q.MMARCO);
    colorTrabajo(q);
    q.db.select(kAreaLista);
    // True even when the final save failed; false is kept for a calculation that never finished.
    return true;
}

void ESTADRE(Qdx& q) { revisa(q, kRevisionRenta); }

void ESTADPA(Qdx& q) { revisa(q, kRevisionPatrimonio); }

}  // namespace qdx
