/*
 * The bank-account step of finishing a family. PREPABAN draws the frame and loops on the declarant
 * prompt. Each chosen digit goes to cuenta, which reads that declarant's stored account from
 * RENTA14 and shows it or opens it for editing through the six queued fields. Once the user
 * confirms, cuenta hands the account to guarda, which deletes the record, rewrites it or adds a
 * new one while holding its lock. RestauraAreas resets the area state on every way out.
 */
#include "finish/prepaban.h"

#include <array>
#include <string>

#include "registros/cuentabanco.h"
#include "entry/elemento.h"
#include "registros/renta14.h"
#include "families/declaran.h"
#include "kit/areas.h"
#include "kit/fields.h"
#include "kit/locks.h"
#include "kit/windows.h"
#include "platform/cp850.h"
#include "platform/keyboard.h"
#include "platform/text.h"

namespace qdx {

namespace {

// One piece of the IBAN on row 10: its column, picture mask and help text. Entry i of kCampos
// edits c.partes[i].
struct CampoCuenta {
    int columna;
    const char* mascara;
    const char* ayuda;
};
// Each piece ends one column before the next starts: 34+2 is 36, then 37; 37+4 is 41, then 42. One
// blank separates the pieces.
constexpr std::array<CampoCuenta, 6> kCampos = {{{34, "##", "ES+2 nuevos dígitos"},
                                                 {37, "####", "Entidad Bancaria"},
                                                 {42, "####", "Sucursal"},
                                                 {47, "####", "Numero de Cuenta"},
                                                 {52, "####", "Numero de Cuenta"},
                                                 {57, "####", "Numero de Cuenta"}}};

// RENTA14 back in its first order and LISTA14 selected, however the step
// is left.
class RestauraAreas {
public:
    explicit RestauraAreas(Qdx& q) : q_(q) {}
    // Runs on a normal return and during an exception alike. The order is reset only when RENTA14
    // is open.
    ~RestauraAreas() {
        WorkArea& r = q_.db.area(kAreaRenta14);
        if (r.used()) r.orden(kOrdenSeccion);
        q_.db.select(kAreaLista);
    }
    RestauraAreas(const RestauraAreas&) = delete;
    RestauraAreas& operator=(const RestauraAreas&) = delete;

private:
    Qdx& q_;
};

void pantalla(Qdx& q) {
    Screen& s = q.con.screen;
    // Restoring the saved menu screen first clears whatever the previous step left in rows below
    // the title.
    s.restore(q.MPANTAMENU);
    F_CENTRA(q, 3, 1, 78, " 1.4.- ACABAR DECLARACIONES : DOMICILIACION BANCARIA ");
    s.write(10, 10, "IBAN Cuenta Bancaria: ES");
    s.write(13, 10, cp("1.- Es obligatoria la Cuenta Bancaria para Rentas a devolver."));
    s.write(15, 10, cp("2.- En PDF, en caso de Rentas o Patrimonios a Ingresar, si no"));
    s.write(16, 10, cp("    figura Cuenta Bancaria es obligatorio el pago en Efectivo."));
    s.write(18, 10, cp("3.- El programa de la AEAT en PDF controla la validez del IBAN."));
}

// The six fields queued on the parts.
void campos(Qdx& q, CuentaBanco& c) {
    for (std::size_t i = 0; i < kCampos.size(); ++i)
        F_GET(q, 10, kCampos[i].columna, c.partes[i], kCampos[i].mascara, ayuda(1, kCampos[i].ayuda));
}

// Stores the account of `digito`: deleted when all blank, else written
// over the existing record or a new one.
void guarda(Qdx& q, int digito, const CuentaBanco& c) {
    limpiaMensaje(q);
    q.con.screen.write(23, 4, "GUARDANDO . . . ");
    const int familia = q.familia.numero();
    WorkArea& r = q.db.select(kAreaRenta14);
    // Zero means the family has no account record for this digit.
    const std::uint32_t reg = buscaCuentaBanco(r, familia, digito);
    if (c.vacia()) {
        // An all-blank account with no record has nothing to delete. If the lock is not obtained,
        // the record stays as it was.
        if (reg != 0 && RECLOCK(q.db, q.con.keyboard, kEsperaSinLimite)) {
            r.del();
            r.unlock();
        }
        return;
    }
    const std::string texto = c.texto();
    const FieldAssign valores[] = {{"RENTANUM", familia},
                                   {"CLAVE", kClaveCuentaBanco},
                                   {"DECLANUM", digito},
                                   {"TEXTO", texto}};
    if (reg != 0) {
        // If the lock is not obtained, the edit is dropped and guarda returns without a message.
        if (!RECLOCK(q.db, q.con.keyboard, kEsperaSinLimite)) return;
        r.replace(valores);
    } else if (!ADDREC(q.db, q.con.keyboard, valores, kEsperaSinLimite)) {
        return;
    }
    // Reached only after a successful replace or add; both failing paths have already returned.
    r.unlock();
}

// One declarant's account: shown, edited, confirmed and stored.
void cuenta(Qdx& q, int digito) {
    const int familia = q.familia.numero();
    WorkArea& r = q.db.area(kAreaRenta14);
    const std::optional<CuentaBanco> guardada = leeCuentaBanco(r, familia, digito);
    CuentaBanco c = guardada.value_or(CuentaBanco());
    // A declarant without a stored account starts directly in edit mode on an empty account; one
    // with an account starts in view mode.
    bool editar = !guardada.has_value();
    bool editada = false;
    for (;;) {
        campos(q, c);
        if (editar) {
            q.MPASA = "-";
            {
                EscLigado esc(q);
                leerGrupo(q, Modo::Edicion);
            }
            editada = true;
            // If the read leaves MPASA as "+", cuenta returns before the confirmation and nothing
            // is stored.
            if (q.MPASA == "+") return;
        } else {
            leerGrupo(q, Modo::Consulta);
        }
        // "+" goes back to editing and "-" leaves without storing. Any other answer confirms the
        // account and breaks out to store it.
        F_CORRECTO(q, " +-");
        if (q.MOPCION == "+") {
            editar = true;
            continue;
        }
        if (q.MOPCION == "-") return;
        break;
    }
    // An account that was only viewed and confirmed is not rewritten.
    if (editada) guarda(q, digito, c);
}

}  // namespace

void PREPABAN(Qdx& q) {
    RestauraAreas salida(q);
    Screen& s = q.con.screen;
    pantalla(q);
    Declarantes d;
    d.MMENUVAL = q.familia.MMENUDECLA;
    // Digit 0, the couple's common items, is always offered: "12" becomes "012".
    if (d.MMENUVAL.empty() || d.MMENUVAL[0] != '0') d.MMENUVAL.insert(0, "0");
    d.MMENUVAL = trim(d.MMENUVAL);
    d.MPANTAENTR = s.save(2, 0, 24, 79);
    for (;;) {
        q.MMENSAJE = "/ [" + F_DECLA(d.MMENUVAL) + "] Declarantes";
        d.MDECLAR = " ";
        F_DECLARAN(q, d, "xx");
        q.MMENSAJE.clear();
        // The loop ends on "-", on an empty answer or on a first character outside '0' to '8'.
        // Otherwise the character is turned into its digit: '3' gives 3.
        if (d.MDECLAR == "-" || d.MDECLAR.empty() || d.MDECLAR[0] < '0' || d.MDECLAR[0] > '8') break;
        cuenta(q, d.MDECLAR[0] - '0');
        limpiaMensaje(q);
    }
}

}  // namespace qdx
