// The filing batch over a range of families, as the income-tax and the
// wealth-tax batches run it: one station at a time (a semaphore record of
// RENTEXTO), the family range, the count of the pending returns with a
// batch mark in each counted family's CARACTER, the quantity to write, the
// question whether to erase the previous run's files, the writing pass,
// the marking question and the marking pass.
//
// The batch marks are the run's own: they are cleared before every count
// (a recount through "Revisar" starts clean, and a mark left by a station
// that died is not taken), the passes walk only the chosen range, and every
// mark is cleared on every way out of the run (quantity 0, "-", a write
// that failed, an error).  A family reserved by a station ("R") is never
// counted, and a family reserved between the count's look and its lock is
// left alone.
//
// What differs between the batches comes in the Lote: which families and
// returns are taken, the texts, how a return is written and marked.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "families/rango.h"
#include "kit/context.h"

namespace qdx {

// A return the batch can take: its LISTA14 record and its DECLANUM.
struct DeclaracionLote {
    std::uint32_t registro = 0;
    int digito = 0;
};

// A family as the passes see it.
struct FamiliaLote {
    std::uint32_t registro = 0;  // the FAMILIA record
    int numero = 0;
    // "1", or "012" when the family has a member record 2, then the digit
    // of every member record above 2, in record order.
    std::string digitos;
    // Its pending returns, in record order (the family record itself for a
    // joint return).
    std::vector<DeclaracionLote> declaraciones;
};

// The family `f` as its returns' calculation and files are handed it: its
// number, FAMILIA record and declarant digits, with the name of its record
// (LISTA14 in `lista`, left on that record).
// The run's chosen family (Qdx::familia) stays as it is: a batch never
// makes the families it writes the station's own.
FamiliaActual familiaActual(WorkArea& lista, const FamiliaLote& f);

// The run's values.
struct EstadoLote {
    Num MRENTAINI = 0;      // lower limit
    Num MRENTAFIN = 999;    // upper limit
    int cuenta = 0;         // pending returns counted
    Num MCANTIDAD = 0;      // quantity to write
    int MCANTIDEC = 0;      // returns done in the pass
    std::string M_COPIA = " ";  // "+": erase the previous run's files
};

// What became of one return of the writing pass.
enum class Escritura {
    Escrita,     // its file was written
    SinFichero,  // refused (a field too wide, a class without a form): the
                 // pass goes on, the return is not marked and is listed
    Detenida,    // the run cannot write any more: the pass stops and the
                 // run ends without the marking question
};

struct Lote {
    std::uint32_t semaforo = 0;   // semaforo:: record
    int posicionMarca = 1;        // character of CARACTER carrying the mark
    char marca = 'I';
    RangoFamilias rango;
    std::string mensajeNoHay;     // no family in the range (CP850)
    // A range whose families have no pending return gets mensajeNoHay
    // too, instead of a count of 0.
    bool noHaySinPendientes = false;
    int filaBorrar = 18;          // row of the erase question
    // The family record under the cursor can be taken (its status).
    std::function<bool(const WorkArea&)> familiaElegible;
    // The family's own record is its one return (a joint return).
    std::function<bool(const WorkArea&)> soloFamilia;
    // The return record under the cursor (family or member) is pending.
    std::function<bool(const WorkArea&)> pendiente;
    // Writes one return (the user is told of a return that gets no file).
    std::function<Escritura(Qdx&, EstadoLote&, const FamiliaLote&, const DeclaracionLote&)> escribe;
    // After the writing pass, however it ended.
    std::function<void(Qdx&, EstadoLote&)> finEscritura;
    // Marks the return record under the cursor, locked: `impresa` is the
    // answer "+".
    std::function<void(Qdx&, WorkArea&, bool impresa)> marcaDeclaracion;
    // The DOS path of a return's file.  A return that the writing pass
    // took is marked filed only while its file is there; one without it
    // keeps its status and is listed as the run ends.
    std::function<std::string(const FamiliaLote&, const DeclaracionLote&)> fichero;
};

// The run, from the semaphore to the end of the marking pass, after the
// caller has drawn its title.  Returns when the run is over (the caller
// shows its option menu again); the semaphore and the marks go then.
void ejecutaLote(Qdx& q, const Lote& lote, EstadoLote& e);

// One line of a batch's option menu: its row and its text (UTF-8).
struct OpcionLote {
    int fila;
    const char* texto;
};

// The option menu of a filing batch, shown again after each run until "-":
// the menu's title and option lines, the answers taken (`validas`, "-"
// among them), then, for any answer but "-", the run's title and `corre`,
// which builds the run and calls ejecutaLote with the state the menu keeps
// from one run to the next.
void menuLote(Qdx& q, std::string_view titulo, std::span<const OpcionLote> opciones, std::string_view validas,
              std::string_view tituloCorrida, const std::function<void(EstadoLote&)>& corre);

// "125/1": a return as the messages name it.
std::string nombreDeclaracion(int familia, int digito);
// Tells the user which returns were left without a file and unmarked: a
// window listing them, as many screens as they need, each ended by a key.
void listaSinFichero(Qdx& q, const std::vector<std::string>& declaraciones);

// ---- The steps, for tests and for batches that need them ---------------
// Every batch mark in LISTA14 cleared.  Answers how many were.
int limpiaMarcas(Qdx& q, const Lote& lote);
// The count over the range: marks set, e.cuenta filled.  False when no
// family of the range can be taken.
bool cuentaLote(Qdx& q, const Lote& lote, EstadoLote& e);
// The marked families of the range, in number order, with their pending
// returns; fn may move the cursor and write.
void recorreMarcadas(Qdx& q, const Lote& lote, const EstadoLote& e,
                     const std::function<void(const FamiliaLote&)>& fn);

}  // namespace qdx
