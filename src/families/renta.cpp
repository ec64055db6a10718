#include "families/renta.h"

#include "families/lista14.h"
#include "platform/cp850.h"
#include "platform/text.h"
#include "kit/fields.h"
#include "kit/windows.h"
#include "kit/areas.h"
#include "kit/familia.h"
#include "kit/semaforo.h"

namespace qdx {

namespace {

// What the prompt says when it refuses a family: the short form after the
// "(+) Alta " hint of the family loop, the long one otherwise.
struct TextoRechazo {
    Eleccion motivo;
    const char* conAlta;
    const char* sinAlta;
};
constexpr TextoRechazo kRechazos[] = {
    {Eleccion::NoExiste, "(+) Alta  ¡ NO EXISTE !", " ¡ NO EXISTE !"},
    {Eleccion::Guardada, "(+) Alta  ¡ GUARDADA !", " ¡ DECLARACION GUARDADA !"},
    {Eleccion::Reservada, "(+) Alta  ¡ RESERVADA !", " ¡ DECLARACION RESERVADA !"},
    {Eleccion::Mantenimiento, "(+) Alta  ¡ EN MANTENIMIENTO !", " ¡ FICHEROS EN MANTENIMIENTO !"},
};

bool conAlta(const Qdx& q) { return q.MMENSAJE.starts_with("(+)"); }

void rechaza(Qdx& q, Eleccion motivo) {
    for (const auto& r : kRechazos)
        if (r.motivo == motivo) q.MMENSAJE = cp(conAlta(q) ? r.conAlta : r.sinAlta);
}

constexpr int kTeclasAccion[] = {'+', '-', '.'};

// Loads the family context from the FAMILIA record under the cursor.
void cargaFamilia(Qdx& q, WorkArea& l) {
    q.familia.MREGISLIS = l.numeroRegistro();
    q.familia.MNOMBRE = padRight(l.getC("DECLANOM"), 35);
    q.familia.MCOMUNIDAD = l.getN("COMUNIDAD");
    q.familia.MCONYUCOM = q.familia.MCOMUNIDAD;
    q.familia.MMENUDECLA = lista::digitosDeclarantes(l);
    if (l.getC("CONYUCLA") == lista::cla::kConRenta) {
        // The spouse's own community; 0 (or no record) means the family's.
        if (lista::buscaMiembro(l, q.familia.MREGISLIS, lista::kConyuge)) {
            const Num c = l.getN("COMUNIDAD");
            if (!c.isZero()) q.familia.MCONYUCOM = c;
        }
        l.go(q.familia.MREGISLIS);
    }
}

// A filing batch is running on some station: its semaphore is held.  A
// batch that died (killed, a power cut) holds nothing, and the marks it
// left in CARACTER stand for nobody.
bool loteEnMarcha(Qdx& q, std::uint32_t registroSemaforo) {
    return !Semaforo(q.db.area(kAreaTexto), registroSemaforo);
}

// Takes the family under the locked FAMILIA record for this station when it
// is free: each character of its mark blank, or left by a station that is
// gone ("R" whose reservation lock can be taken, a batch mark whose batch's
// semaphore can be taken).  The reservation lock is taken in every case;
// when a blank mark comes with the lock still held (the file maintenance
// cleared every mark under a station that has the family chosen), the
// family is free as the mark says.
bool reserva(Qdx& q, WorkArea& l, int numero) {
    const std::string marca = padRight(l.getC("CARACTER"), 2);
    if (marca[1] != ' ' &&
        (marca[1] != lista::caracter::kLotePatrimonio || loteEnMarcha(q, semaforo::kPatrimonios)))
        return false;
    switch (marca[0]) {
        case ' ': break;
        case lista::caracter::kLoteRenta:
            if (loteEnMarcha(q, semaforo::kRentas)) return false;
            break;
        case lista::caracter::kMarcaReserva: return tomaReserva(l, numero);
        default: return false;
    }
    tomaReserva(l, numero);
    return true;
}

}  // namespace

Eleccion tomaFamilia(Qdx& q, Num numero) {
    // A family deletion that a station gone left half done is undone (the
    // family whole again, and the user told) before the family is read.
    recuperaFamilias(q);
    WorkArea& l = q.db.select(kAreaLista);
    // A family not found while the file maintenance holds the family table
    // whole may be one it is deleting at this moment: refused as under
    // maintenance, not as missing.
    if (!l.busquedaClave(numero))
        return l.table().tableLockedElsewhere() ? Eleccion::Mantenimiento : Eleccion::NoExiste;
    if (lista::declaracionGuardada(l.getC("RENIMPRES"))) return Eleccion::Guardada;
    // One attempt: a family another station is taking at this moment counts
    // as reserved.  The lock re-reads the record, so the mark tested is the
    // one on disk now.  A lock refused because the file maintenance holds
    // the whole table says so: that is no reservation of the family.
    if (!l.bloqueoRegistro()) {
        const bool mantenimiento = l.table().tableLockedElsewhere();
        l.unlock();
        return mantenimiento ? Eleccion::Mantenimiento : Eleccion::Reservada;
    }
    if (!reserva(q, l, int(numero.toLong()))) {
        l.unlock();
        return Eleccion::Reservada;
    }
    // The mark keeps the family reserved for every reader; the record's
    // lock goes with this station's next lock or release.
    l.replace("CARACTER", lista::caracter::kReservada);
    if (q.mem.MMEMDOS == "-") l.volcado();
    q.familia.MNUMERO = numero;
    cargaFamilia(q, l);
    return Eleccion::Elegida;
}

Entrada& preguntaFamilia(Qdx& q, Condicion valida, std::string pista) {
    const std::string palabras = cp("¿ FAMILIA ?       (.) Buscar / (-) Salir / ");
    q.con.screen.write(23, 4, palabras + q.MMENSAJE);
    const int col = 4 + static_cast<int>(palabras.size());
    return F_GET(q, 23, 17, q.familia.MNUMERO, "999", {}, std::move(valida))
        .onEdit([&q, col, pista = std::move(pista)](Console&) {
            if (q.MMENSAJE.find(cp("¡")) == std::string::npos) return;
            q.MMENSAJE = pista;
            q.con.screen.clear(23, col, 23, 78);
            q.con.screen.write(23, col, pista);
        });
}

std::string F_RENTA(Qdx& q) {
    Console& c = q.con;
    Screen& s = c.screen;
    q.familia.MNOMBRE.assign(35, ' ');
    // Windows the caller has open stay; only the search window is closed.
    const std::size_t ventanas = q.A_VENTANA.size();
    for (;;) {
        q.db.select(kAreaLista);

        for (int k : kTeclasAccion) bindKey(q, k, F_SETMENU);
        aviso(q);
        // "." searches, "-" leaves and "+" adds through the keys bound
        // above; a number typed is a family's, told when it cannot be one.
        preguntaFamilia(q, entre(q.familia.MNUMERO, Num(1), Num(lista::kNumeroNuevo - 1)),
                        conAlta(q) ? "(+) Alta " : "");
        {
            Confirmacion sinConfirmar(q);
            c.entry.read();
        }

        for (int k : kTeclasAccion) unbindKey(q, k);
        cierraHasta(q, ventanas);
        limpiaMensaje(q);

        if (q.familia.MNUMERO == Num(-1)) {
            s.clear(1, 1, 1, 78);
            q.familia.MNUMERO = 0;
            q.MMENSAJE.clear();
            return "-";
        }
        if (q.familia.MNUMERO.isZero()) {
            F_LOCA(q);
            q.MMENSAJE = conAlta(q) ? "(+) Alta " : "ELIJA DECLARACION";
            continue;
        }
        if (q.familia.MNUMERO == Num(lista::kNumeroNuevo)) return "+";

        if (const Eleccion e = tomaFamilia(q, q.familia.MNUMERO); e != Eleccion::Elegida) {
            rechaza(q, e);
            continue;
        }
        lineaFamilia(q);
        q.MMENSAJE.clear();
        return q.MOPCION;
    }
}

bool F_LOCA(Qdx& q) {
    Console& c = q.con;
    Screen& s = c.screen;
    q.familia.MNOMBRE.assign(35, ' ');
    F_ABRECUAD(q, 8, 35, 22, 79, " LOCALIZACION DE DECLARANTES ");
    aviso(q);
    s.write(11, 43, "PRIMEROS DIGITOS A BUSCAR");
    s.write(12, 36, "Declar.Nombre ");
    F_GET(q, 13, 43, q.familia.MNOMBRE, std::string(35, '!'));
    c.entry.read();

    const std::string buscado = trimRight(q.familia.MNOMBRE);
    WorkArea& l = q.db.select(kAreaLista);
    // Moves to the next member (never a FAMILIA record) whose name begins
    // with the typed letters; false at the end of the table.
    auto siguiente = [&](bool primero) {
        if (primero) l.goTop();
        else l.skip();
        for (; !l.eof(); l.skip())
            if (l.getN("DECLANUM") != Num(lista::kFamilia) && prefixEquals(l.getC("DECLANOM"), buscado))
                return true;
        return false;
    };

    int fila = 14;        // row of the last hit written
    int enPagina = 0;     // hits on this page
    bool hay = siguiente(true);
    for (;;) {
        if (!hay) {
            if (enPagina == 0) {
                s.write(15, 43, cp("¡ NO HAY DECLARANTES !"));
                s.clear(16, 36, 19, 78);
            } else if (fila < 19) {
                s.clear(fila + 1, 36, 19, 78);
            }
            break;
        }
        fila = enPagina == 0 ? 15 : fila + 1;
        s.write(fila, 37, formatMask(l.getN("RENTANUM"), "###"));
        s.write(fila, 40, "/");
        s.write(fila, 41, formatMask(l.getN("DECLANUM"), "#"));
        s.write(fila, 43, l.getC("DECLANOM"));
        ++enPagina;
        hay = siguiente(false);
        if (enPagina == 5) {
            aviso(q);
            s.write(21, 40, cp("¿ CONTINUAR ? [ ]  [-] Salir"));
            std::string respuesta = " ";
            F_GET(q, 21, 55, respuesta, "#", {}, [&respuesta](Qdx& k) { return F_MENU(k, respuesta, " -"); });
            c.entry.read();
            if (respuesta != " " || !hay) break;
            enPagina = 0;
        }
    }
    s.clear(21, 36, 21, 78);
    return true;
}

}  // namespace qdx
