/*
 * Option 2 of the batch menu, in which only option 6 (preparing returns for Internet filing) is
 * accepted. For that option ENTRAIMP makes an Internet CorridaRenta and builds a Lote through
 * loteRentas; ejecutaLote then drives the Lote's callbacks. escribe copies the batch counters into
 * the run and calls IMPRCONT, which prepares, calculates and writes one return's file.
 * finEscritura closes the run, and marcaDeclaracion stores RENIMPRES. The callbacks hold corrida
 * and ultimaClase by reference, so both must outlive the Lote, as they do inside ENTRAIMP's
 * lambda.
 */
#include "form100/entraimp.h"

#include <exception>
#include <memory>

#include "families/lista14.h"
#include "kit/areas.h"
#include "form100/declaracion.h"
#include "kit/semaforo.h"
#include "kit/windows.h"
#include "platform/cp850.h"
#include "platform/text.h"

namespace qdx {

namespace {

// Menu rows and texts. Every row except option 6 reads "Desactivada", which matches the keys "6-"
// that the menu accepts.
constexpr OpcionLote kOpciones[] = {
    {5, R"([1] Cuadernillos C.H.H. "Castellana"          Desactivada)"},
    {7, R"([2] Continua Ordinaria Mod. D-100             Desactivada)"},
    {9, R"([3]    "         "     Mod. "Conti-snap"      Desactivada)"},
    {11, R"([4]    "     Simplificada Mod. D-101          Desactivada)"},
    {13, R"([5]    "          "       Mod. "Conti-snap"   Desactivada)"},
    {15, R"([6] Preparar Declaraciones para Internet)"},
    {17, R"([7] Preparar Impresión Papel Blanco           Desactivada)"},
    {19, R"([8] Impresión en Papel Blanco                 Desactivada)"},
};


}  // namespace

Escritura IMPRCONT(Qdx& q, CorridaRenta& corrida, const FamiliaLote& f, const DeclaracionLote& dl,
              const EscritoresPagina& escritores, std::string& ultimaClase) {
    // Held apart from the stack: the calculation's arrays are large.
    auto declaracion = std::make_unique<DeclaracionRenta>();
    DeclaracionRenta& d = *declaracion;
    // A declaration whose record is the family record is the joint return, digit 0.
    preparaRenta(q, familiaActual(q.db.select(kAreaLista), f), dl.registro == f.registro ? 0 : dl.digito,
                 dl.registro, d);

    limpiaMensaje(q);
    q.con.screen.write(23, 4, "CALCULANDO : " + d.MNOMBREVIS);
    calculaRenta(q, d);

    std::string error;
    const bool ok = F_FICHEREN(q, corrida, d, escritores, error);
    // LISTA14 is selected again before returning, so the batch goes on from it whatever the writer
    // selected.
    q.db.select(kAreaLista);
    if (!ok) {
        avisoTecla(q, error);
        // A stopped run returns Detenida and any other failure returns SinFichero, so the batch
        // can tell the two apart.
        return corrida.detenida ? Escritura::Detenida : Escritura::SinFichero;
    }
    // Set only when a file was written, so the marking uses the class of the last return actually
    // filed.
    ultimaClase = d.MCLASE;
    return Escritura::Escrita;
}

Lote loteRentas(const EscritoresPagina& escritores, CorridaRenta& corrida, std::string& ultimaClase) {
    Lote lote;
    lote.semaforo = semaforo::kRentas;
    lote.posicionMarca = 1;
    lote.marca = lista::caracter::kLoteRenta;
    lote.rango.fila = 10;
    lote.rango.etiquetaDesde = cp("Desde la Renta Número   : ");
    lote.rango.etiquetaHasta = R"(Hasta "    "     "      : )";
    lote.rango.colCampo = 37;
    lote.rango.colNombre = 41;
    lote.rango.textoInicial = "DESDE EL NUMERO INICIAL";
    lote.rango.textoFinal = "HASTA EL NUMERO FINAL";
    lote.mensajeNoHay = cp("¡ NO HAY RENTAS ENTRE LOS LIMITES ! ");
    lote.filaBorrar = 18;
    // Only families whose ELEDECLAR starts with I, S or C are taken. For C (soloFamilia), only the
    // family record, the joint return, is filed.
    lote.familiaElegible = [](const WorkArea& l) {
        const char e = firstChar(l.getC("ELEDECLAR"));
        return e == 'I' || e == 'S' || e == 'C';
    };
    lote.soloFamilia = [](const WorkArea& l) { return firstChar(l.getC("ELEDECLAR")) == 'C'; };
    // A return is pending while RENIMPRES does not start with "+" and its class is O or S. Returns
    // of any other class are not pending.
    lote.pendiente = [](const WorkArea& l) {
        const char clase = firstChar(l.getC("TIPDECLAR"));
        return firstChar(l.getC("RENIMPRES")) != '+' && (clase == 'O' || clase == 'S');
    };
    lote.escribe = [&escritores, &corrida, &ultimaClase](Qdx& q, EstadoLote& e, const FamiliaLote& f,
                                                          const DeclaracionLote& d) {
        // The batch's counters and copy choice are copied in before each write. M_COPIA "+" gives
        // M_COPIA_P "S", anything else "N".
        corrida.MCANTIDAD = static_cast<int>(e.MCANTIDAD.toLong());
        corrida.MCANTIDEC = e.MCANTIDEC;
        corrida.M_COPIA = e.M_COPIA;
        corrida.M_COPIA_P = e.M_COPIA == "+" ? "S" : "N";
        return IMPRCONT(q, corrida, f, d, escritores, ultimaClase);
    };
    lote.finEscritura = [&corrida](Qdx& q, EstadoLote&) {
        // A run that ends before its counted last declaration puts its
        // queued files in place here; one left by an error is dropped.  The
        // list stays held until the run goes, after the marking pass.
        if (std::uncaught_exceptions() == 0) terminaCorrida(q, corrida);
        q.db.select(kAreaLista);
    };
    lote.fichero = [](const FamiliaLote& f, const DeclaracionLote& d) {
        return discoRenta(true, f.numero, d.digito);
    };
    lote.marcaDeclaracion = [&ultimaClase](Qdx& q, WorkArea& l, bool impresa) {
        // A filed return is marked "+" plus its class when MMEMHACI is "+": ultimaClase "O" gives
        // "+O". Otherwise the mark is "+ ".
        if (!impresa)
            l.replace("RENIMPRES", lista::renimp::kPendiente);
        else
            l.replace("RENIMPRES", "+" + (q.mem.MMEMHACI == "+" ? padRight(ultimaClase, 1) : std::string(" ")));
    };
    return lote;
}

void ENTRAIMP(Qdx& q, const EscritoresPagina& escritores) {
    menuLote(q, " 2.- IMPRIMIR DECLARACIONES DE RENTA ", kOpciones, "6-", " 2.6.- PREPARAR DECLARACIONES PARA INTERNET ",
             [&](EstadoLote& estado) {
                 CorridaRenta corrida;
                 // Internet filing ("+"), which matches discoRenta(true, ...) in the Lote's file
                 // test.
                 corrida.MINTERNET = "+";
                 corrida.M_VALIDA_P = "N";
                 std::string ultimaClase = " ";
                 const Lote lote = loteRentas(escritores, corrida, ultimaClase);
                 ejecutaLote(q, lote, estado);
             });
}

}  // namespace qdx
