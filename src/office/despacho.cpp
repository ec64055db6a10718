/*
 * Dispatches the office options 6.1 to 6.7 under the despacho semaphore and edits the letterhead
 * used on printed forms. ENTRADES takes the semaphore, selects LISTA14 and calls the routine named
 * by MOPCION's first character; LISTA14 is selected again on the way out, however the routine
 * ends. MODICABE copies the letterhead settings into a Cabecera of fixed-width working values,
 * lets the user view, edit and confirm them, then writes them back into the settings and saves
 * those.
 */
#include "office/despacho.h"

#include <array>
#include <string>

#include "kit/areas.h"
#include "kit/fields.h"
#include "kit/rutinas.h"
#include "kit/semaforo.h"
#include "kit/settings.h"
#include "kit/windows.h"
#include "office/circular.h"
#include "office/facturar.h"
#include "office/listfact.h"
#include "platform/cp850.h"
#include "platform/text.h"

namespace qdx {

namespace {

constexpr int kColCabecera = 21;
constexpr int kAnchoCabecera = 30;

// The screen's working copies of the letterhead settings.
struct Cabecera {
    std::array<std::string, 6> MLINEA;
    std::string MLUGAR, MFACTURA, MCABECERA;
    Num MIVA, MRET;

    explicit Cabecera(const Settings& m)
        : MLINEA{m.MMEMLINEA1, m.MMEMLINEA2, m.MMEMLINEA3, m.MMEMLINEA4, m.MMEMLINEA5, m.MMEMLINEA6},
          MLUGAR(m.MMEMLUGAR),
          MFACTURA(m.MMEMCABFAC),
          MCABECERA(m.MMEMCABE),
          MIVA(m.MMEMIVA),
          MRET(m.MMEMRET) {
        // Each text line and the place are padded or cut to exactly 30 characters, and the two
        // flags to one, so each value fits its entry field: a 35-character line loses its last
        // five characters.
        for (std::string* t : {&MLINEA[0], &MLINEA[1], &MLINEA[2], &MLINEA[3], &MLINEA[4], &MLINEA[5], &MLUGAR})
            *t = padRight(*t, kAnchoCabecera).substr(0, kAnchoCabecera);
        MFACTURA = padRight(MFACTURA, 1).substr(0, 1);
        MCABECERA = padRight(MCABECERA, 1).substr(0, 1);
    }
    // Every field is copied back, so the settings keep the padded, fixed-width values.
    void copia(Settings& m) const {
        m.MMEMLINEA1 = MLINEA[0];
        m.MMEMLINEA2 = MLINEA[1];
        m.MMEMLINEA3 = MLINEA[2];
        m.MMEMLINEA4 = MLINEA[3];
        m.MMEMLINEA5 = MLINEA[4];
        m.MMEMLINEA6 = MLINEA[5];
        m.MMEMLUGAR = MLUGAR;
        m.MMEMCABFAC = MFACTURA;
        m.MMEMCABE = MCABECERA;
        m.MMEMIVA = MIVA;
        m.MMEMRET = MRET;
    }
};

void camposCabecera(Qdx& q, Cabecera& c) {
    // The fields are entered in this order: six lines on rows 7 to 12, the place, the two "+"/"-"
    // flags, then the VAT and retention percentages, each from 1 to 99.
    for (int i = 0; i < 6; ++i) F_GET(q, 7 + i, kColCabecera, c.MLINEA[i], std::string(kAnchoCabecera, 'X'));
    F_GET(q, 14, kColCabecera, c.MLUGAR, std::string(kAnchoCabecera, 'X'));
    F_GET(q, 16, kColCabecera, c.MFACTURA, "X", {}, enLista(c.MFACTURA, "+-"));
    F_GET(q, 17, kColCabecera, c.MCABECERA, "X", {}, enLista(c.MCABECERA, "+-"));
    F_GET(q, 18, kColCabecera, c.MIVA, "99", {}, entre(c.MIVA, Num(1), Num(99)));
    F_GET(q, 19, kColCabecera, c.MRET, "99", {}, entre(c.MRET, Num(1), Num(99)));
}

}  // namespace

void MODICABE(Qdx& q) {
    Screen& s = q.con.screen;
    Cabecera c(q.mem);
    s.restore(q.MPANTAMENU);
    F_CENTRA(q, 3, 1, 78, " 6.1.- MODIFICAR CABECERA DE IMPRESOS ");
    for (int i = 1; i <= 6; ++i) s.write(6 + i, 2, "Texto en Linea " + std::to_string(i) + " : ");
    s.write(14, 2, cp("Lugar de Emisión : "));
    s.write(16, 2, "Poner en Factura : ");
    s.write(17, 2, "Poner en Circular: ");
    s.write(18, 2, "Tipo de I.V.A.   : ");
    s.write(19, 2, "Tipo Retenc. IRPF: ");
    s.write(6, 54, "EN FACTURA   EN CIRCULAR");
    s.write(7, 54, "Compr/Expa   Expandida");
    s.write(8, 54, "Comprimida   Compr/Expa");
    for (int f = 9; f <= 12; ++f) s.write(f, 54, "Comprimida   Comprimida");
    s.write(16, 54, "+/-");
    s.write(17, 54, "+/-");
    s.write(18, 54, "%");
    s.write(19, 54, "%");
    camposCabecera(q, c);
    // The fields are read once in Consulta mode before the first confirmation; only a "+" answer
    // reads them again in Edicion mode.
    leerGrupo(q, Modo::Consulta);
    for (;;) {
        // "-" leaves with the settings unchanged; a blank answer accepts, and any other answer
        // re-edits.
        F_CORRECTO(q, " +-");
        if (q.MOPCION == "-") return;
        if (q.MOPCION == " ") break;
        limpiaMensaje(q);
        camposCabecera(q, c);
        leerGrupo(q, Modo::Edicion);
    }
    // The settings in memory take the new values before saving, so they keep them for this session
    // even when guardaAjustes fails.
    c.copia(q.mem);
    if (!guardaAjustes(q))
        avisoTecla(q, cp("¡ NO SE PUEDE GRABAR LA CONFIGURACION ! Pulse una tecla"));
}

void ENTRADES(Qdx& q) {
    const char opcion = q.MOPCION.empty() ? ' ' : q.MOPCION[0];
    // Without the semaphore, no option runs.
    Semaforo semaforo = tomaSemaforo(q, semaforo::kDespacho);
    if (!semaforo) return;
    // Whatever the option leaves (a failure included), the family table is
    // selected when the semaphore goes.
    struct Fin {
        Qdx& q;
        ~Fin() { q.db.select(kAreaLista); }
    } fin{q};
    q.db.select(kAreaLista);
    // Options 4 and 5 go to LIMIFACT, and 6 and 7 go to LIMICIRC, which reads MOPCION again to
    // tell 6 from 7. Any other option does nothing.
    switch (opcion) {
        case '1': MODICABE(q); break;
        case '2': FACTURAR(q); break;
        case '3': EDITCIRC(q); break;
        case '4':
        case '5': LIMIFACT(q); break;
        case '6':
        case '7': LIMICIRC(q); break;
        default: break;
    }
}

}  // namespace qdx
