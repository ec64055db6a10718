#include "wealth/impripat.h"

#include <algorithm>
#include <exception>
#include <vector>

#include "families/declaran.h"
#include "families/lista14.h"
#include "kit/areas.h"
#include "kit/fields.h"
#include "kit/locks.h"
#include "kit/semaforo.h"
#include "kit/windows.h"
#include "platform/cp850.h"
#include "platform/dospath.h"
#include "platform/text.h"
#include "wealth/declaracion714.h"

namespace qdx {

namespace {

constexpr OpcionLote kOpciones[] = {
    {8, "[1] Cuadernillos C.H.H. Mod. 714          Desactivada"},
    {10, "[2] Continua Mod. D-714                   Desactivada"},
    {12, R"([3]    "     Mod. "Conti-snap"            Desactivada)"},
    {14, "[4] Preparar Declaraciones para Internet"},
    {16, "[5] Preparar Impresión Papel Blanco       Desactivada"},
    {18, "[6] Impresión en Papel Blanco             Desactivada"},
};


// The state a filed return is marked with: "+" and the office's mark, or
// "- " when it is left pending.
std::string estadoMarcado(const Qdx& q, bool impresa) {
    if (!impresa) return std::string(lista::patimp::kPendiente);
    return "+" + padRight(left(q.mem.MMEMHACI, 1), 1);
}

// A member of the current family as direct preparation lists it.
struct MiembroDirecto {
    int digito = 0;
    std::uint32_t registro = 0;
};

// The member records of the current family for `digitos`, in that order;
// a digit without its record is left out.
std::vector<MiembroDirecto> miembrosActuales(Qdx& q, std::string_view digitos) {
    std::vector<MiembroDirecto> v;
    WorkArea& l = q.db.select(kAreaLista);
    l.go(q.familia.MREGISLIS);
    const Num numero = l.getN("RENTANUM");
    std::vector<MiembroDirecto> todos;
    for (l.skip(); !l.eof() && l.getN("RENTANUM") == numero; l.skip()) {
        const int d = static_cast<int>(l.getN("DECLANUM").toLong());
        if (d == 0) break;
        todos.push_back({d, l.numeroRegistro()});
    }
    for (char c : digitos) {
        if (c < '1' || c > '8') continue;
        for (const MiembroDirecto& m : todos)
            if (m.digito == c - '0') v.push_back(m);
    }
    return v;
}

}  // namespace

Escritura IMPPACON(Qdx& q, CorridaPatrimonio& c, const FamiliaLote& f, const DeclaracionLote& dl) {
    DeclaracionPatrimonio d;
    preparaPatrimonio(q, familiaActual(q.db.select(kAreaLista), f), dl.digito, dl.registro, d);

    limpiaMensaje(q);
    q.con.screen.write(23, 4, "CALCULANDO : " + d.MNOMBREVIS);
    calculaDeclaracion(q, d);
    std::string error;
    const bool ok = F_FICHEPAT(q, c, d, error);
    q.db.select(kAreaLista);
    if (ok) return Escritura::Escrita;
    avisoTecla(q, error);
    return c.detenida ? Escritura::Detenida : Escritura::SinFichero;
}

Lote lotePatrimonios(CorridaPatrimonio& corrida) {
    Lote lote;
    lote.semaforo = semaforo::kPatrimonios;
    lote.posicionMarca = 2;
    lote.marca = lista::caracter::kLotePatrimonio;
    lote.rango.fila = 10;
    lote.rango.etiquetaDesde = cp("Desde el Patrim. Número : ");
    lote.rango.etiquetaHasta = R"(Hasta "    "       "    : )";
    lote.rango.colCampo = 37;
    lote.rango.colNombre = 41;
    lote.rango.textoInicial = "DESDE EL NUMERO INICIAL";
    lote.rango.textoFinal = "HASTA EL NUMERO FINAL";
    lote.mensajeNoHay = cp("¡ NO HAY PATRIMONIOS ENTRE LOS LIMITES ! ");
    // Every return of the range filed: nothing to ask a quantity for.
    lote.noHaySinPendientes = true;
    lote.filaBorrar = 17;
    lote.familiaElegible = [](const WorkArea& l) {
        const char e = firstChar(l.getC("PATIMPRES"));
        return e == '-' || e == '+';
    };
    lote.soloFamilia = [](const WorkArea&) { return false; };
    lote.pendiente = [](const WorkArea& l) { return firstChar(l.getC("PATIMPRES")) != '+'; };
    lote.escribe = [&corrida](Qdx& q, EstadoLote& e, const FamiliaLote& f, const DeclaracionLote& d) {
        corrida.MCANTIDAD = static_cast<int>(e.MCANTIDAD.toLong());
        corrida.MCANTIDEC = e.MCANTIDEC;
        corrida.M_COPIA = e.M_COPIA;
        return IMPPACON(q, corrida, f, d);
    };
    lote.finEscritura = [&corrida](Qdx& q, EstadoLote&) {
        // A run that ends before its counted last file puts its queued
        // files in place here; one left by an error is dropped.  The list
        // stays held until the run goes, after the marking pass.
        if (std::uncaught_exceptions() == 0) terminaCorridaPatrimonio(q, corrida);
        q.db.select(kAreaLista);
    };
    lote.fichero = [](const FamiliaLote& f, const DeclaracionLote& d) { return discoPatrimonio(f.numero, d.digito); };
    lote.marcaDeclaracion = [](Qdx& q, WorkArea& l, bool impresa) {
        l.replace("PATIMPRES", estadoMarcado(q, impresa));
    };
    return lote;
}

void ENTIMPPA(Qdx& q) {
    menuLote(q, " 3.- IMPRIMIR DECLARACIONES DE PATRIMONIO ", kOpciones, "4-", " 3.4.- PREPARAR DECLARACIONES INTERNET ",
             [&](EstadoLote& estado) {
                 CorridaPatrimonio corrida;
                 const Lote lote = lotePatrimonios(corrida);
                 ejecutaLote(q, lote, estado);
             });
}

void IMPDIRPA(Qdx& q) {
    Screen& s = q.con.screen;
    std::string digitos = trim(q.familia.MMENUDECLA);
    if (!digitos.empty() && digitos[0] == '0') digitos.erase(0, 1);

    // The body of the frame only: row 22 is the top line of the message band.
    s.clear(5, 1, 21, 78);
    F_CENTRA(q, 3, 1, 78, " 1.8.1.- PREPARACION FICHEROS INTERNET DE PATRIMONIO ");
    s.write(5, 6, "DECLARANTE");
    s.write(5, 47, "OBLIGACION     IMPRESION");
    limpiaMensaje(q);
    s.write(23, 4, "CALCULANDO . . .");
    WorkArea& l = q.db.select(kAreaLista);
    l.go(q.familia.MREGISLIS);
    const std::vector<MiembroDirecto> miembros = miembrosActuales(q, digitos);
    int fila = 7;
    for (const MiembroDirecto& m : miembros) {
        l.go(m.registro);
        lineaDeclarante(q, fila, static_cast<char>('0' + m.digito), l);
        obligacionEstado(q, l, fila);
        ++fila;
    }

    aviso(q);
    bindKey(q, '-', F_SETMENU);
    limpiaMensaje(q);
    s.write(23, 4, cp("¿ PREPARAR ?  [ ]  [I] Internet / [-] Salir"));
    std::string respuesta = " ";
    {
        Confirmacion sinConfirmar(q);
        F_GET(q, 23, 19, respuesta, "!", {}, [&respuesta](Qdx& k) { return respuestaMenu(k, respuesta, "I-"); });
        q.con.entry.read();
    }
    unbindKey(q, '-');
    const bool preparar = respuesta == "I";
    limpiaMensaje(q);
    s.write(23, 4, "CALCULANDO . . .");

    // The run's list is held from its first file to the end of the marking
    // question (it goes with `corrida`), so that no other station's run
    // erases these files before they are marked.
    CorridaPatrimonio corrida;
    std::vector<int> rechazados;  // members that got no file
    if (preparar) {
        // Every member gets a file, whatever its status; the list is kept
        // (never erased here).
        corrida.MCANTIDAD = static_cast<int>(miembros.size());
        for (const MiembroDirecto& m : miembros) {
            DeclaracionPatrimonio d;
            preparaPatrimonio(q, q.familia, m.digito, m.registro, d);
            calculaDeclaracion(q, d);
            std::string error;
            if (!F_FICHEPAT(q, corrida, d, error)) {
                q.db.select(kAreaLista);
                avisoTecla(q, error);
                // A run that cannot go on asks no marking question; a
                // member refused alone is left unmarked.
                if (corrida.detenida) return;
                rechazados.push_back(m.digito);
                continue;
            }
            ++corrida.MCANTIDEC;
            limpiaMensaje(q);
            s.write(23, 4, "PREPARANDO PATRIMONIO INTERNET EN \\AEAT\\714\\ ...");
        }
        terminaCorridaPatrimonio(q, corrida);
        // No file written: nothing was processed, nothing to mark.
        if (corrida.escritos == 0) return;
    }

    // A member is marked filed only while its file is there.
    const bool impresa = preguntaMarcar(q, "¿ MARCAR COMO IMPRESA LA DECLARACION PROCESADA ?", 53);
    std::vector<std::string> sinFichero;
    for (const MiembroDirecto& m : miembros) {
        const bool rechazado = std::find(rechazados.begin(), rechazados.end(), m.digito) != rechazados.end();
        if (rechazado || (impresa && preparar && !dosFileExists(q.rutas, discoPatrimonio(q.familia.numero(), m.digito)))) {
            sinFichero.push_back(nombreDeclaracion(q.familia.numero(), m.digito));
            continue;
        }
        WorkArea& a = q.db.select(kAreaLista);
        a.go(m.registro);
        RECLOCK(q.db, q.con.keyboard, kEsperaSinLimite);
        a.replace("PATIMPRES", estadoMarcado(q, impresa));
        a.unlock();
    }
    q.db.select(kAreaLista);
    if (!sinFichero.empty()) listaSinFichero(q, sinFichero);
}

void obligacionEstado(Qdx& q, const WorkArea& l, int fila) {
    Screen& s = q.con.screen;
    s.write(fila, 51, firstChar(l.getC("PATOBLIG")) == '+' ? "SI" : "NO");
    s.write(fila, 62, firstChar(l.getC("PATIMPRES")) == '+' ? "IMPRESA  " : "PENDIENTE");
}

}  // namespace qdx
