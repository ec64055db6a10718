/*
 * Runs a paged view. preguntaYCorridas loops on preguntaPagina until the answer starts with "-". A
 * "+" flips the output between screen and printer. A page that conDatos rejects is refused with a
 * notice. A printer that is not ready sends the output back to the screen. Otherwise the page is
 * run and the saved screen MPANTALLA is put back. State passes through the VisorPaginado: MPAGINA
 * and MMENU for the prompt, and salida's MODOSALIDA, MCORTAR and MLIN for the run. abreCorrida
 * opens a CorridaSalida only when the output goes to the printer.
 */
#include "kit/paginado.h"

#include "platform/cp850.h"
#include "platform/keyboard.h"
#include "kit/fields.h"
#include "kit/windows.h"

namespace qdx {

bool VisorPaginado::cortado() const { return salida.cortada(); }

bool VisorPaginado::corta() {
    // Once cut, the answer stays true and F_CORTAR is not asked again; otherwise the answer is
    // read back from salida after F_CORTAR.
    if (cortado()) return true;
    F_CORTAR(salida);
    return cortado();
}

bool VisorPaginado::esperaTecla() {
    if (cortado()) return true;
    // The key pressed is kept in MCORTAR, so cortado() judges from it whether the output stops.
    salida.MCORTAR = q.con.keyboard.wait();
    return cortado();
}

std::string preguntaPagina(VisorPaginado& v, const PreguntaVisor& p) {
    Qdx& q = v.q;
    Screen& s = q.con.screen;
    const bool pantalla = v.pantalla();
    limpiaMensaje(q);
    // The title band of row 3 whole: a run on the screen cleared it.
    s.write(3, 1, std::string(78, static_cast<char>(box::ShadeLight)));
    F_CENTRA(q, 3, 1, 78, pantalla ? p.tituloPantalla : p.tituloImpresora);
    std::string pista;
    if (pantalla) {
        v.MMENU = std::string(p.respuestasPantalla);
        pista = "/ [+ ] Por Impresora";
    } else {
        v.MMENU = std::string(p.respuestasImpresora);
        pista = "/ [+ ] Por Pantalla / [00] Todas con \"->\"";
    }
    aviso(q);
    // "+" and "-" are bound only for this prompt and unbound before it returns, so later input is
    // left as it was.
    bindKey(q, '+', F_SETMENU);
    bindKey(q, '-', F_SETMENU);
    v.MPAGINA = "  ";
    s.write(23, 4, cp("¿ PAGINA ?    [  ]  [- ] Salir ") + pista);
    {
        Confirmacion sinConfirmar(q);
        F_GET(q, 23, 19, v.MPAGINA, "!!", {}, [&v](Qdx& k) { return respuestaMenu(k, v.MPAGINA, v.MMENU); });
        q.con.entry.read();
    }
    unbindKey(q, '+');
    unbindKey(q, '-');
    return v.MPAGINA;
}

void preguntaYCorridas(VisorPaginado& v, const PreguntaVisor& p,
                       const std::function<bool(std::string_view pagina)>& conDatos,
                       const std::function<void(std::string_view respuesta)>& corrida) {
    Qdx& q = v.q;
    for (;;) {
        const std::string pagina = preguntaPagina(v, p);
        if (pagina.starts_with("-")) return;
        if (pagina.starts_with("+")) {
            // The loop asks again, so the next prompt shows the other mode's title and answers.
            v.salida.MODOSALIDA = std::string(v.pantalla() ? modo::Impresora : modo::Pantalla);
            continue;
        }
        // "00" skips the data check.
        if (pagina != "00" && !conDatos(pagina)) {
            avisoTecla(q, cp("¡ PAGINA SIN DATOS !. Pulse una tecla ..."));
            continue;
        }
        if (!v.pantalla() && !impresoraPreparada(q)) {
            v.salida.MODOSALIDA = std::string(modo::Pantalla);
            continue;
        }
        corrida(pagina);
        q.con.screen.restore(v.MPANTALLA);
    }
}

bool abreCorrida(VisorPaginado& v, std::string_view nombre, std::string_view fichero,
                 std::optional<CorridaSalida>& corrida) {
    Qdx& q = v.q;
    Screen& s = q.con.screen;
    Salida& salida = v.salida;
    // A stop left by an earlier view on the screen must not cut this run
    // short.
    salida.MCORTAR = 0;
    limpiaMensaje(q);
    salida.MLIN = 0;
    if (v.pantalla()) {
        s.clear(3, 1, 3, 78);
        s.write(23, 4, "VISUALIZANDO " + std::string(nombre) + "  / [Fin] FINALIZA");
        salida.MLIN = 2;
        return true;
    }
    s.write(23, 4, "IMPRIMIENDO " + std::string(nombre));
    corrida.emplace(salida, fichero);
    if (!corrida->abre()) {
        // A run that failed to open is dropped, so the caller is never left holding an unopened
        // corrida.
        corrida.reset();
        avisoTecla(q, cp("¡ NO SE PUEDE ABRIR LA SALIDA DE IMPRESION ! Pulse una tecla"));
        return false;
    }
    return true;
}

}  // namespace qdx
