/*
 * Runs a filing batch over a range of family numbers in LISTA14. leeRango walks the table from the
 * top in number order. For each FAMILIA record in range it gathers whether the family may be
 * taken, whether it carries the batch mark, its member digits and its pending returns; cuentaLote
 * and recorreMarcadas build on it. ejecutaLote takes the semaphore, then repeats range, clearing,
 * counting, marking, quantity and erase questions until the answer is not "+". It then writes
 * returns through the Lote callbacks up to the quantity and marks them, and a destructor clears
 * the marks however the run ends.
 */
#include "families/lote.h"

#include <set>

#include "families/lista14.h"
#include "kit/areas.h"
#include "kit/fields.h"
#include "kit/locks.h"
#include "kit/semaforo.h"
#include "kit/windows.h"
#include "platform/cp850.h"
#include "platform/dospath.h"
#include "platform/text.h"

namespace qdx {

FamiliaActual familiaActual(WorkArea& lista, const FamiliaLote& f) {
    // The cursor is left on the FAMILIA record, whose DECLANOM padded to 35 becomes the name.
    lista.go(f.registro);
    FamiliaActual a;
    a.MNUMERO = Num(f.numero);
    a.MREGISLIS = f.registro;
    a.MMENUDECLA = f.digitos;
    a.MNOMBRE = padRight(lista.getC("DECLANOM"), 35);
    return a;
}

namespace {

// A family of the range as read by one walk.
struct Leida {
    FamiliaLote f;
    bool elegible = false;  // its status lets the count take it
    bool marcada = false;   // it carries the batch mark
};

// CARACTER is padded to 2, so positions 1 and 2, counted from 1, exist even when the stored value
// is shorter.
char caracterEn(const WorkArea& l, int pos) {
    const std::string c = padRight(l.getC("CARACTER"), 2);
    return c[static_cast<std::size_t>(pos - 1)];
}

// CARACTER with character `pos` set to `c`, on the locked current record.
void ponCaracter(WorkArea& l, int pos, char c) {
    std::string v = padRight(l.getC("CARACTER"), 2);
    v[static_cast<std::size_t>(pos - 1)] = c;
    l.replace("CARACTER", v);
}

// Every family of [desde, hasta] in number order, each with its members.
std::vector<Leida> leeRango(Qdx& q, const Lote& lote, const Num& desde, const Num& hasta) {
    std::vector<Leida> familias;
    WorkArea& l = q.db.select(kAreaLista);
    l.goTop();
    while (!l.eof()) {
        const Num numero = l.getN("RENTANUM");
        // The walk depends on the table's order by RENTANUM: the first number above hasta ends it.
        if (numero > hasta) break;
        if (numero < desde || !l.getN("DECLANUM").isZero()) {
            l.skip();
            continue;
        }
        Leida r;
        r.f.registro = l.numeroRegistro();
        r.f.numero = static_cast<int>(numero.toLong());
        r.elegible = caracterEn(l, 1) != lista::caracter::kMarcaReserva && lote.familiaElegible(l);
        r.marcada = caracterEn(l, lote.posicionMarca) == lote.marca;
        // For a joint-return family only the FAMILIA record can be pending; otherwise only member
        // records are checked.
        const bool sola = lote.soloFamilia(l);
        if (sola && lote.pendiente(l)) r.f.declaraciones.push_back({r.f.registro, 0});
        bool conyuge = false;
        std::string hijos;
        for (l.skip(); !l.eof() && l.getN("RENTANUM") == numero; l.skip()) {
            const int d = static_cast<int>(l.getN("DECLANUM").toLong());
            if (d == 0) continue;  // a second family record: not this family's member
            if (d == lista::kConyuge) conyuge = true;
            if (d > lista::kConyuge) hijos += static_cast<char>('0' + d);
            if (!sola && lote.pendiente(l)) r.f.declaraciones.push_back({l.numeroRegistro(), d});
        }
        // Member records 1, 2 and 4 give "0124"; without a record 2 they would give "14".
        r.f.digitos = (conyuge ? "012" : "1") + hijos;
        familias.push_back(std::move(r));
    }
    return familias;
}

}  // namespace

int limpiaMarcas(Qdx& q, const Lote& lote) {
    WorkArea& l = q.db.select(kAreaLista);
    // Marked records are collected first and locked afterwards, since bloquea moves the LISTA14
    // cursor off the scan.
    std::vector<std::uint32_t> marcadas;
    for (l.goTop(); !l.eof(); l.skip())
        if (l.getN("DECLANUM").isZero() && caracterEn(l, lote.posicionMarca) == lote.marca)
            marcadas.push_back(l.numeroRegistro());
    int limpias = 0;
    for (std::uint32_t r : marcadas) {
        WorkArea& b = lista::bloquea(q.db, q.con.keyboard, r);
        // Checked again under the lock, as another station may have changed the mark since the
        // look.
        if (caracterEn(b, lote.posicionMarca) == lote.marca) {
            ponCaracter(b, lote.posicionMarca, ' ');
            ++limpias;
        }
        b.unlock();
    }
    q.db.select(kAreaLista);
    return limpias;
}

bool cuentaLote(Qdx& q, const Lote& lote, EstadoLote& e) {
    e.cuenta = 0;
    // alguna turns true for any eligible family, even one with no pending return, which is then
    // neither marked nor counted.
    bool alguna = false;
    for (const Leida& r : leeRango(q, lote, e.MRENTAINI, e.MRENTAFIN)) {
        if (!r.elegible) continue;
        alguna = true;
        if (r.f.declaraciones.empty()) continue;
        WorkArea& l = lista::bloquea(q.db, q.con.keyboard, r.f.registro);
        // Reserved by a station between the look and the lock: left alone.
        if (caracterEn(l, 1) != lista::caracter::kMarcaReserva) {
            ponCaracter(l, lote.posicionMarca, lote.marca);
            // The count adds returns, not families: a family with pending returns for members 1
            // and 2 adds 2.
            e.cuenta += static_cast<int>(r.f.declaraciones.size());
        }
        l.unlock();
    }
    q.db.select(kAreaLista);
    return alguna;
}

void recorreMarcadas(Qdx& q, const Lote& lote, const EstadoLote& e,
                     const std::function<void(const FamiliaLote&)>& fn) {
    // The range is read again, so only families carrying the mark are passed. The whole list is
    // read before fn runs, so marks cleared during the pass do not change it.
    for (const Leida& r : leeRango(q, lote, e.MRENTAINI, e.MRENTAFIN))
        if (r.marcada) fn(r.f);
    q.db.select(kAreaLista);
}

void ejecutaLote(Qdx& q, const Lote& lote, EstadoLote& e) {
    Screen& s = q.con.screen;
    Semaforo semaforo = tomaSemaforo(q, lote.semaforo);
    // Without the semaphore the run ends before Limpieza exists, so no marks are touched.
    if (!semaforo) return;
    // The marks go on every way out of the run, an error included.
    struct Limpieza {
        Qdx& q;
        const Lote& lote;
        // A destructor must not throw while an exception unwinds, so a table error here is
        // swallowed.
        ~Limpieza() {
            try {
                limpiaMarcas(q, lote);
            } catch (...) {
                // a table error here is reported by the caller's own failure
            }
            q.db.select(kAreaLista);
        }
    } limpieza{q, lote};

    for (;;) {
        limpiaMensaje(q);
        s.write(23, 4, cp("Límites de la impresión"));
        preguntaRango(q, lote.rango, e.MRENTAINI, e.MRENTAFIN);
        limpiaMarcas(q, lote);

        limpiaMensaje(q);
        s.write(23, 4, cp("Contando Cantidad entre límites . . ."));
        if (!cuentaLote(q, lote, e) || (lote.noHaySinPendientes && e.cuenta == 0)) {
            avisoTecla(q, lote.mensajeNoHay);
            return;
        }

        limpiaMensaje(q);
        s.write(23, 4, cp("Cantidad para imprimir entre límites : ") + formatMask(Num(e.cuenta), "999"));
        aviso(q);
        s.write(14, 10, "Cantidad a Imprimir     : ");
        e.MCANTIDAD = e.cuenta;
        const int cuenta = e.cuenta;
        F_GET(q, 14, 37, e.MCANTIDAD, "999", {}, [&e, cuenta](Qdx& k) {
            // Only whole numbers from 0 to the count pass: with a count of 12, any of 0-12.
            if (e.MCANTIDAD.isInteger() && e.MCANTIDAD.sign() >= 0 && e.MCANTIDAD <= Num(cuenta)) return true;
            aviso(k);
            return false;
        });
        q.con.entry.read();

        s.write(lote.filaBorrar, 10, "Borrar las anteriores   :      [+] Si");
        F_GET(q, lote.filaBorrar, 37, e.M_COPIA, "#", {},
              [&e](Qdx& k) { return respuestaMenu(k, e.M_COPIA, " +"); });
        {
            Confirmacion sinConfirmar(q);
            q.con.entry.read();
        }

        pregunta(q, cp("¿ IMPRIMIR ?  [ ]  [+] Revisar / [-] Salir  PREPARE : FICHEROS INTERNET"), " +-");
        // Any answer but "+" leaves the loop. Only " " runs the writing pass below, so "-" goes
        // straight to the marking question.
        if (q.MOPCION != "+") break;
    }
    // Quantity 0 ends the run here, and Limpieza clears the marks.
    if (e.MCANTIDAD.isZero()) return;
    const int cantidad = static_cast<int>(e.MCANTIDAD.toLong());

    const bool escribe = q.MOPCION == " ";
    // The returns refused by the writing pass: never marked, listed at the
    // end.
    std::set<std::uint32_t> rechazadas;
    if (escribe) {
        bool detenida = false;
        e.MCANTIDEC = 0;
        {
            struct Fin {
                Qdx& q;
                const Lote& lote;
                EstadoLote& e;
                ~Fin() {
                    // finEscritura runs however the pass ends: quantity reached, a Detenida stop
                    // or an exception.
                    if (lote.finEscritura) lote.finEscritura(q, e);
                }
            } fin{q, lote, e};
            recorreMarcadas(q, lote, e, [&](const FamiliaLote& f) {
                for (const DeclaracionLote& d : f.declaraciones) {
                    // The quantity counts returns. With 3 and families of two pending returns
                    // each, the second family gets only its first return written.
                    if (detenida || e.MCANTIDEC >= cantidad) return;
                    switch (lote.escribe(q, e, f, d)) {
                        case Escritura::Escrita: break;
                        // A refused return still counts toward the quantity; a Detenida one does
                        // not.
                        case Escritura::SinFichero: rechazadas.insert(d.registro); break;
                        case Escritura::Detenida: detenida = true; return;
                    }
                    ++e.MCANTIDEC;
                }
            });
        }
        // A stopped pass ends the run without the marking question, and Limpieza clears the marks.
        if (detenida) return;
    }

    // The marking question and pass.  The run's list table is still held,
    // so no other station's run can erase the files in between; a return
    // whose file is not there all the same is not marked filed.
    const bool impresa = preguntaMarcar(q, "¿ MARCAR COMO IMPRESAS LAS DECLARACIONES PROCESADAS ?", 58);
    std::vector<std::string> sinFichero;
    // Reset so the marking pass takes the same first `cantidad` returns the writing pass took,
    // walking the same marked families in the same order.
    e.MCANTIDEC = 0;
    recorreMarcadas(q, lote, e, [&](const FamiliaLote& f) {
        for (const DeclaracionLote& d : f.declaraciones) {
            if (e.MCANTIDEC >= cantidad) return;
            // A file is checked only when the answer marks returns filed, the writing pass ran and
            // the batch gives a path.
            if (rechazadas.contains(d.registro) ||
                (impresa && escribe && lote.fichero && !dosFileExists(q.rutas, lote.fichero(f, d)))) {
                sinFichero.push_back(nombreDeclaracion(f.numero, d.digito));
            } else {
                WorkArea& l = lista::bloquea(q.db, q.con.keyboard, d.registro);
                lote.marcaDeclaracion(q, l, impresa);
                l.unlock();
            }
            // The family mark is cleared after each of its returns; families past the quantity
            // keep theirs until Limpieza.
            WorkArea& fam = lista::bloquea(q.db, q.con.keyboard, f.registro);
            ponCaracter(fam, lote.posicionMarca, ' ');
            fam.unlock();
            ++e.MCANTIDEC;
        }
    });
    q.db.select(kAreaLista);
    if (!sinFichero.empty()) listaSinFichero(q, sinFichero);
}

void menuLote(Qdx& q, std::string_view titulo, std::span<const OpcionLote> opciones, std::string_view validas,
              std::string_view tituloCorrida, const std::function<void(EstadoLote&)>& corre) {
    Screen& s = q.con.screen;
    // The run's values live while the option menu is shown again.
    EstadoLote estado;
    for (;;) {
        // Each round releases every lock and selects LISTA14 before the menu is drawn again.
        q.db.unlockAll();
        q.db.select(kAreaLista);
        s.restore(q.MPANTAMENU);
        F_CENTRA(q, 3, 1, 78, titulo);
        for (const OpcionLote& o : opciones) s.write(o.fila, 17, cp(o.texto));
        if (!pregunta(q, cp("¿ OPCION ?    [ ]  [-] Salir"), validas)) return;

        s.restore(q.MPANTAMENU);
        F_CENTRA(q, 3, 1, 78, tituloCorrida);
        corre(estado);
    }
}

std::string nombreDeclaracion(int familia, int digito) { return strZero(familia, 3) + "/" + std::to_string(digito); }

void listaSinFichero(Qdx& q, const std::vector<std::string>& v) {
    // Rows 8 to 18 of the window, seven returns a row.
    constexpr std::size_t kPorFila = 7, kFilas = 11, kPorPantalla = kPorFila * kFilas;
    Screen& s = q.con.screen;
    for (std::size_t desde = 0; desde < v.size(); desde += kPorPantalla) {
        F_ABRECUAD(q, 5, 10, 21, 69, " DECLARACIONES SIN FICHERO, NO MARCADAS ");
        for (std::size_t i = desde; i < v.size() && i < desde + kPorPantalla; ++i) {
            const std::size_t k = i - desde;
            // Name k goes on row 8 + k / 7, column 13 + 8 × (k % 7): k = 9 lands on row 9, column
            // 29.
            s.write(8 + static_cast<int>(k / kPorFila), 13 + 8 * static_cast<int>(k % kPorFila), v[i]);
        }
        // While names remain past this screen, the key message says the list continues.
        avisoTecla(q, desde + kPorPantalla < v.size() ? cp("Continúa la lista ... Pulse una tecla")
                                                       : cp("¡ QUEDAN SIN FICHERO Y SIN MARCAR ! Pulse una tecla"));
        F_CIERCUAD(q);
    }
}

}  // namespace qdx
