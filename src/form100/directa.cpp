#include "form100/directa.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "families/declaran.h"
#include "families/lista14.h"
#include "families/lote.h"
#include "kit/areas.h"
#include "form100/declaracion.h"
#include "kit/familia.h"
#include "kit/fields.h"
#include "kit/locks.h"
#include "kit/rutinas.h"
#include "kit/windows.h"
#include "platform/cp850.h"
#include "platform/dospath.h"
#include "platform/editor.h"
#include "platform/fileio.h"
#include "platform/process.h"
#include "platform/text.h"

namespace qdx {

namespace {


// A member of the current family with a return of its own.
struct MiembroRenta {
    char digito = '1';
    std::uint32_t registro = 0;
};

// The member records of the current family for the digits, in the digits'
// order; a digit without its record is left out.
std::vector<MiembroRenta> miembrosRenta(Qdx& q, std::string_view digitos) {
    WorkArea& l = q.db.select(kAreaLista);
    l.go(q.familia.MREGISLIS);
    const Num numero = l.getN("RENTANUM");
    std::vector<MiembroRenta> todos;
    for (l.skip(); !l.eof() && l.getN("RENTANUM") == numero; l.skip()) {
        const long d = l.getN("DECLANUM").toLong();
        if (d <= lista::kFamilia || d > 8) break;
        todos.push_back({static_cast<char>('0' + d), l.numeroRegistro()});
    }
    std::vector<MiembroRenta> v;
    for (char c : digitos)
        for (const MiembroRenta& m : todos)
            if (m.digito == c) v.push_back(m);
    return v;
}

// The family's digits without the leading "0" of the couple's common items.
std::string digitosValidos(const Qdx& q) {
    std::string d = trim(q.familia.MMENUDECLA);
    if (!d.empty() && d[0] == '0') d.erase(0, 1);
    return d;
}

std::string numeroTres(const Qdx& q) { return formatMask(q.familia.MNUMERO, "999"); }

// A one-letter question of row 23 (answer at column 19, upper case): the
// answer among `opciones`, or "-" when the key "-" left it.
std::string preguntaLetra(Qdx& q, std::string_view texto, std::string_view opciones) {
    aviso(q);
    limpiaMensaje(q);
    q.con.screen.write(23, 4, texto);
    std::string respuesta = " ";
    bindKey(q, '-', F_SETMENU);
    {
        Confirmacion sinConfirmar(q);
        F_GET(q, 23, 19, respuesta, "!", {},
              [&respuesta, o = std::string(opciones)](Qdx& k) { return respuestaMenu(k, respuesta, o); });
        q.con.entry.read();
    }
    unbindKey(q, '-');
    return respuesta;
}

// The returns that one direct preparation works on.
struct PreparacionDirecta {
    bool conjunta = false;
    std::string MMENUVAL;               // filing digits
    std::vector<MiembroRenta> miembros; // individual returns, in MMENUVAL order
    std::string MCLASE = " ";           // class of the last return taken
    CorridaRenta corrida;
};

// Steps 5.2 to 5.4 for one return of the chosen family: calculated, page
// flags completed, file written.  False when it was not written (the user
// has been told why).
bool preparaDeclaracion(Qdx& q, PreparacionDirecta& p, const MiembroRenta* m, const EscritoresPagina& escritores) {
    auto declaracion = std::make_unique<DeclaracionRenta>();
    DeclaracionRenta& d = *declaracion;
    preparaRenta(q, q.familia, m ? m->digito - '0' : 0, m ? m->registro : q.familia.MREGISLIS, d);
    if (!m) d.MNOMBREVIS = "RENTA : " + numeroTres(q) + "/ 0.- CONJUNTA : " + q.familia.MNOMBRE;
    p.MCLASE = d.MCLASE;
    d.MOPCION = p.corrida.MINTERNET == "+" ? std::string(modo::Internet) : std::string(modo::Puente);
    calculaRenta(q, d);
    // The autonomous-community deductions have their page: page 20 of the
    // ordinary return, page 7 of the simplified one.
    if (d.calc.A_LIQUI[LQ_DED_AUT_89] + d.calc.A_LIQUI[LQ_DED_AUTONOMICAS] > Num(0)) {
        if (d.MCLASE == "O") d.calc.A_PAGINA[20] = 1;
        if (d.MCLASE == "S") d.calc.A_PAGINA[7] = 1;
    }
    std::string error;
    const bool ok = F_FICHEREN(q, p.corrida, d, escritores, error);
    q.db.select(kAreaLista);
    if (!ok) {
        avisoTecla(q, error);
        return false;
    }
    p.MCLASE = d.MCLASE;
    return true;
}

// Reads a whole text file of the working directory ("" when missing).
std::string leeTexto(const Qdx& q, const std::string& nombre) {
    std::string bytes;
    if (auto ruta = q.rutas.resolve(nombre)) readWholeFile(*ruta, bytes);
    return bytes;
}

// Step 5 of ENTRAERR: the file view only, then the viewer program.
void muestraErrores(Qdx& q, const std::string& nombre) {
    limpiaMensaje(q);
    q.con.screen.write(23, 4, "Pulse la tecla [Esc] para salir");
    viewText(q.con, leeTexto(q, nombre), EditorRect{5, 1, 21, 78});
    if (q.mem.MMEMIMPWIN != "+") return;
    if (!pregunta(q, cp("¿ IMPRIMIR ?  [ ]  [-] Salir    ¡ Prepare la Impresora !"), " -")) return;
    runCommand(trim(q.mem.MMEMDIRWIN), nombre, q.con.frontend, q.rutas);
}

}  // namespace

std::string textoClase(std::string_view t) {
    const char c = firstChar(t);
    switch (c) {
        case 'O': return "ORDINARIA   ";
        case 'S': return "SIMPLIFICADA";
        case 'C': return "MODELO 104  ";
        default: return std::string(12, ' ');
    }
}

std::string textoImpresion(std::string_view r) { return !r.empty() && r[0] == '+' ? "IMPRESA  " : "PENDIENTE"; }

std::string ficheroErrores(int familia, int digito) { return nombreFormulario("100", familia, digito, "ERR"); }

void IMPRDIRE(Qdx& q, const EscritoresPagina& escritores) {
    Screen& s = q.con.screen;
    for (;;) {
        s.restore(q.MPANTAMENU);
        F_CENTRA(q, 3, 1, 78, " 1.8.- IMPRESION/PREPARACION DIRECTA");
        lineaFamilia(q);
        if (!pregunta(q, "DECLARACION   [ ]  [-] Salir / [1] Renta / [2] Patrimonio", "12-")) return;
        WorkArea& l = q.db.select(kAreaLista);
        l.go(q.familia.MREGISLIS);
        if (q.MOPCION == "1") {
            const std::string ele = l.getC("ELEDECLAR");
            if (ele == " " || ele.empty()) {
                avisoTecla(q, cp("¡ RENTA SIN ACABAR !. Pulse una tecla ..."));
                return;
            }
            // A return never activated has nothing to file: refused as
            // the family menu refuses viewing it.
            if (ele == "0") {
                q.MMENSAJE = cp(" ¡ RENTA SIN ACTIVAR !      ");
                return;
            }
            IMPDIRRE(q, escritores);
        } else {
            if (l.getC("PATIMPRES") == "  ") {
                avisoTecla(q, cp("¡ PATRIMONIO SIN ACABAR !. Pulse una tecla ..."));
                return;
            }
            llama(q, "IMPDIRPA");
        }
        q.db.select(kAreaLista);
    }
}

void IMPDIRRE(Qdx& q, const EscritoresPagina& escritores) {
    Screen& s = q.con.screen;
    s.restore(q.MPANTAMENU);
    F_CENTRA(q, 3, 1, 78, " 1.8.1.- IMPRESION/PREPARACION DIRECTA DE RENTA ");
    s.write(5, 47, "CLASE          IMPRESION");
    limpiaMensaje(q);
    s.write(23, 4, "CALCULANDO . . .");

    PreparacionDirecta p;
    p.MMENUVAL = digitosValidos(q);
    p.corrida.M_COPIA_P = q.mem.MMEMCOPIA == "+" ? "S" : "N";
    WorkArea& l = q.db.select(kAreaLista);
    l.go(q.familia.MREGISLIS);
    p.conjunta = firstChar(l.getC("ELEDECLAR")) == 'C';
    if (p.conjunta) {
        s.clear(1, 1, 1, 78);
        s.write(1, 4, "Declarante : " + numeroTres(q) + "/0.- CONJUNTA : " + q.familia.MNOMBRE);
        p.MCLASE = std::string(1, firstChar(l.getC("TIPDECLAR")));
        s.write(7, 47, textoClase(l.getC("TIPDECLAR")));
        s.write(7, 62, textoImpresion(l.getC("RENIMPRES")));
        p.corrida.MCANTIDAD = 1;
    } else {
        s.write(5, 6, "DECLARANTE");
        p.miembros = miembrosRenta(q, p.MMENUVAL);
        int fila = 7;
        for (const MiembroRenta& m : p.miembros) {
            l.go(m.registro);
            lineaDeclarante(q, fila, m.digito, l);
            s.write(fila, 47, textoClase(l.getC("TIPDECLAR")));
            s.write(fila, 62, textoImpresion(l.getC("RENIMPRES")));
            ++fila;
        }
        p.corrida.MCANTIDAD = static_cast<int>(p.miembros.size());
    }

    std::vector<int> rechazados;  // returns that got no file
    const std::string r = preguntaLetra(q, cp("¿ PREPARAR ?  [ ]  [I] Internet / [B] Borrador/ [-] Salir "), "IB");
    limpiaMensaje(q);
    s.write(23, 4, "CALCULANDO . . .");
    if (r == "I" || r == "B") {
        p.corrida.MINTERNET = r == "I" ? "+" : "-";
        p.corrida.M_VALIDA_P = "N";
        // The batch of an earlier bridge run not yet run by its launcher:
        // its files must stay, so this run does not start (the file
        // writer tests it again under the list's exclusive open).
        if (r == "B" && puentePendiente(q)) {
            avisoTecla(q, mensajePuentePendiente());
            return;
        }
        if (p.conjunta) {
            if (preparaDeclaracion(q, p, nullptr, escritores))
                ++p.corrida.MCANTIDEC;
            else
                rechazados.push_back(0);
        } else {
            for (const MiembroRenta& m : p.miembros) {
                // After a stop the rest get no file either.
                if (!p.corrida.detenida && preparaDeclaracion(q, p, &m, escritores))
                    ++p.corrida.MCANTIDEC;
                else
                    rechazados.push_back(m.digito - '0');
            }
        }
        // A last return that could not be written leaves files queued: the
        // files that were written get their list and batch all the same.
        // The list stays held to the end of the marking question.
        terminaCorrida(q, p.corrida);
        // No file written (the user has been told why): nothing was
        // processed, so there is nothing to mark as filed.
        if (p.corrida.escritos == 0) return;
    }

    const bool impresa = preguntaMarcar(q, "¿ MARCAR COMO IMPRESA LA DECLARACION PROCESADA ?", 53);
    const std::string marca = impresa ? "+" + (q.mem.MMEMHACI == "+" ? padRight(p.MCLASE, 1) : std::string(" "))
                                      : std::string(lista::renimp::kSinMarcar);
    // A return is marked filed only while its file is there.
    struct Marcada {
        std::uint32_t registro;
        int digito;
    };
    std::vector<Marcada> registros;
    if (p.conjunta) {
        registros.push_back({q.familia.MREGISLIS, 0});
    } else {
        for (const MiembroRenta& m : p.miembros) registros.push_back({m.registro, m.digito - '0'});
    }
    const bool preparada = r == "I" || r == "B";
    std::vector<std::string> sinFichero;
    for (const Marcada& m : registros) {
        const bool rechazada = std::find(rechazados.begin(), rechazados.end(), m.digito) != rechazados.end();
        if (rechazada || (impresa && preparada && !dosFileExists(q.rutas, discoRenta(p.corrida.MINTERNET == "+",
                                                                                     q.familia.numero(), m.digito)))) {
            sinFichero.push_back(nombreDeclaracion(q.familia.numero(), m.digito));
            continue;
        }
        WorkArea& a = q.db.select(kAreaLista);
        a.go(m.registro);
        RECLOCK(q.db, q.con.keyboard, kEsperaSinLimite);
        a.replace("RENIMPRES", marca);
        a.unlock();
    }
    q.db.select(kAreaLista);
    if (!sinFichero.empty()) listaSinFichero(q, sinFichero);

    if (p.corrida.MINTERNET == "-" && p.corrida.escritos > 0) {
        // The PDF step runs once the program has ended: the family is
        // released and the settings saved on the way out (QDX).
        limpiaMensaje(q);
        s.write(23, 4, "GENERANDO FICHEROS PDF EN DIRECTORIO \\RENTA14\\PDF ...");
        s.setCursor(5, 0);
        q.con.keyboard.present();
        q.mem.MMEMABANDO = "-";
        throw FinPrograma{2};
    }
}

void ENTRAERR(Qdx& q) {
    Screen& s = q.con.screen;
    s.restore(q.MPANTAMENU);
    F_CENTRA(q, 3, 1, 78, " 1.9.- VISUALIZAR ERRORES PDF ");
    lineaFamilia(q);
    WorkArea& l = q.db.select(kAreaLista);
    l.go(q.familia.MREGISLIS);
    const std::string ele = l.getC("ELEDECLAR");
    if (ele == " " || ele.empty()) {
        avisoTecla(q, cp("¡ RENTA SIN ACABAR !. Pulse una tecla ..."));
        return;
    }
    F_CENTRA(q, 3, 1, 78, " 1.9.1.- VISUALIZAR ERRORES PDF DE RENTA ");
    limpiaMensaje(q);
    s.write(23, 4, "CALCULANDO . . .");
    const int numero = q.familia.numero();

    if (firstChar(l.getC("ELEDECLAR")) == 'C') {
        s.write(1, 4, "Declarante : ");
        s.write(1, 20, "/0.- CONJUNTA : " + q.familia.MNOMBRE);
        s.write(5, 47, "CLASE : ");
        s.write(5, 55, textoClase(l.getC("TIPDECLAR")));
        const std::string nombre = ficheroErrores(numero, 0);
        if (!dosFileExists(q.rutas, nombre)) {
            avisoTecla(q, cp("¡ RENTA SIN ERRORES !. Pulse una tecla ..."));
            return;
        }
        muestraErrores(q, nombre);
        return;
    }

    s.write(5, 6, "DECLARANTE");
    s.write(5, 47, "CLASE");
    std::string elegibles;
    int fila = 6;
    for (const MiembroRenta& m : miembrosRenta(q, digitosValidos(q))) {
        if (!dosFileExists(q.rutas, ficheroErrores(numero, m.digito - '0'))) continue;
        l.go(m.registro);
        elegibles += m.digito;
        lineaDeclarante(q, fila, m.digito, l);
        s.write(fila, 47, textoClase(l.getC("TIPDECLAR")));
        ++fila;
    }
    if (elegibles.empty()) {
        avisoTecla(q, cp("¡ RENTAS SIN ERRORES !. Pulse una tecla ..."));
        return;
    }
    const Screen::Saved lista = s.save(2, 0, 24, Screen::Cols - 1);
    for (;;) {
        if (!pregunta(q, "DECLARANTE    [ ]  [-] Salir   Elija el declarante a visualizar", elegibles + "-")) return;
        muestraErrores(q, ficheroErrores(numero, q.MOPCION[0] - '0'));
        s.restore(lista);
    }
}

}  // namespace qdx
