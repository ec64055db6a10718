// The folder's log of changes ("diario"): one write-ahead log, DIARIO.LOG,
// shared by every station that changes the tables of a folder, which puts
// every change of every station in one order.  docs/orden.md tells the
// design and what a kill, a power cut, a damaged file and a second station
// each leave.
//
//   - A change of a table (DbfTable::writeBytes, appendRecord) is made
//     under the log's lock: its record goes to the log (the table's name and
//     identity, the record number, the bytes that change and, inside a
//     change of several records, the bytes they held), then the table is
//     written, then the log's header says the change reached the table.
//     The place of the record in the log is the change's place in the
//     order of the folder: no two stations' changes can swap.
//   - volcado forces the log: one fdatasync, which covers every record
//     written before it, whoever wrote it.  Once it returns, the change is
//     durable whatever the table's file holds on disk.
//   - A checkpoint (the log a quarter full when its station waits for a
//     key, the log full at a change, the last station leaving) forces
//     every file the log names and empties the log: a new epoch, which no
//     record written before carries.
//   - Work over several records (`CambioVarios`) is one change: its records
//     carry its number and the bytes they replace; it is confirmed by a
//     record of its own.  Until then a lock byte of the log says its
//     station is at it; a station that finds the byte free and the work
//     open undoes it, in the log's order, before it writes anything.
//   - The station that opens the folder alone (no other station is
//     running) replays the log from its last checkpoint, in order: the
//     images are worked out record by record from what the table holds and
//     the log's records in order, never by comparing a record with an image;
//     what the table lacks is written, open work is undone, the files are
//     forced and the log emptied.  This is the same after a kill, a clean
//     end, a power cut of this machine or of the file server.
//   - A log or a record that was not written for this folder's very files
//     (a table of another identity, a name outside the folder, a damaged
//     header, a record damaged before what the log says was forced) is
//     never applied in silence: what can be applied soundly is applied, the
//     log is set aside under a name that says so (DIARIOnn.APA), and the
//     start is told once what was not applied (`takeAvisosDiario`).
//
// Reads never consult the log: every station sees every other station's
// change in the table itself, at once.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qdx {

class Diario;

// The log of `folder` for this process, opened on first use (made when
// the folder has none); nullptr when it cannot be made (a folder that
// cannot be written): the caller then forces its files itself.
std::shared_ptr<Diario> diarioDe(const std::string& folder);
// The log of `folder` for this process if it has one, without making it.
std::shared_ptr<Diario> diarioExistente(const std::string& folder);

// What a table is to the log: its name in the folder of the log (no path)
// and its identity (header bytes 20-23, DbfTable::tableId).
struct TablaDiario {
    std::string nombre;
    std::uint32_t id = 0;
};

// One change of a table under the log's lock.  Taking it first finishes
// the change of a station killed in the middle of one and undoes the open
// work of stations gone.
//
//   EscrituraDiario e(*d);
//   e.anota(tabla, recno, offset, antes, despues);   // the log first
//   ... write the table ...
//   e.hecha();                                       // it reached the table
//
// Throws DbfError Io when the log cannot be written.
class EscrituraDiario {
public:
    explicit EscrituraDiario(Diario& d);
    ~EscrituraDiario();
    EscrituraDiario(const EscrituraDiario&) = delete;
    EscrituraDiario& operator=(const EscrituraDiario&) = delete;

    // A rewrite of `despues.size()` bytes at `offset` of record `recno`;
    // `antes` the bytes they replace (kept only inside work over several
    // records, to undo it).
    // `registroAntes`, the whole record before the change, lets the first
    // change of the record in an epoch be logged whole.
    void anota(const TablaDiario& t, std::uint32_t recno, std::uint32_t offset, std::string_view antes,
               std::string_view despues, std::string_view registroAntes = {});
    // An append: record `recno`, whole.
    void anotaAlta(const TablaDiario& t, std::uint32_t recno, std::string_view registro);
    // Forces the log now, before the table is written: for a write whose
    // bytes lie on two pages of the table's file (a power cut could keep
    // one page and not the other, nor the record that would complete it).
    // Inside work over several records every record is forced so before
    // its write, so that nothing of the work reaches the table without
    // what undoes it.
    void asegura();
    // The table holds what was noted.
    void hecha();
    // The table's write failed: the record noted is taken back, so that no
    // station applies a change reported as failed.
    void cancela();

private:
    void escribe(char tipo, const TablaDiario& t, std::uint32_t recno, std::uint32_t offset, std::string_view antes,
                 std::string_view despues);
    Diario& d_;
    bool primeraEnEpoca(const TablaDiario& t, std::uint32_t recno);
    bool anotado_ = false;
    std::uint64_t inicio_ = 0, fin_ = 0, lsn_ = 0, forzado_ = 0;  // the record's place, the header after it
};

// False once this station left the log (cierraDiarios, or the log was set
// aside): a table that kept it takes the folder's log again.
bool diarioAbierto(const Diario& d);

// Notes files (indexes) for the checkpoint to force, each once an epoch,
// and forces the note before the caller writes them: a start that replays
// the epoch rebuilds them.  With `aplazar` the note is not forced: the
// caller calls fuerzaNombres before it writes any page of those files, so
// that one forcing covers the note and the change it logs in between.
void anotaFicheros(Diario& d, const std::vector<std::string>& paths, bool aplazar = false);
// Forces the names anotaFicheros put off, if any.  Throws DbfError Io.
void fuerzaNombres(Diario& d);
// Forces what was written to the log: one fdatasync, nothing when this
// station's last change is covered already (by another station's forcing
// or a checkpoint).  Throws DbfError Io.
void fuerzaDiario(Diario& d);
// Forces the files the log names and empties it, under its lock.  Throws
// DbfError Io.
void checkpointDiario(Diario& d);
// What a station does when it is about to wait for the clerk's key: the
// checkpoint of each log of this process whose epoch fills a quarter of
// it, so that no change has to make one (a change makes it only when its
// record does not fit).  Cheap when none is due; a log held by another
// thread of the process, or inside work over several records, waits for
// the next wait.  Errors are left for the change that needs the room.
void checkpointEnReposo();
// The checkpoint of the folder's log before files are put in place of
// others (a swap): nothing of the log may reach a file that replaces the
// one it was written for.  False (errno) when it could not be done.
bool vaciaDiarioCarpeta(const std::string& folder);
// This station leaves every log: the last station of a folder makes a
// checkpoint and removes the log.  False when one failed (the log stays,
// and the next start replays it).
bool cierraDiarios();

// Makes the log of `folder` current before a table is read: the station
// alone in the folder replays it (see above); any station undoes the open
// work of stations gone.  Throws DbfError Io when the replay cannot write.
void recuperaDiarios(const std::string& folder);
// Undoes the open work of stations gone (cheap when there is none): before
// a family is taken, so that nothing half deleted or half numbered is read.
void recuperaCambiosVarios(const std::string& folder);

// Work over several records of the tables of one folder, as one change.
// While it lives, every change this process makes there is part of it.
// confirma() makes it durable (forced); if the object goes without it
// (an error, an exception), what it changed is undone at once.
class CambioVarios {
public:
    // `que` says what the work is, for the message of a station that
    // undoes it ("ELIMINACION DE LA FAMILIA 6").  Throws DbfError Io.
    CambioVarios(const std::string& folder, std::string_view que);
    ~CambioVarios();
    CambioVarios(const CambioVarios&) = delete;
    CambioVarios& operator=(const CambioVarios&) = delete;
    // Throws DbfError Io; the work is then undone by the destructor.
    void confirma();

private:
    std::shared_ptr<Diario> d_;
    std::uint64_t id_ = 0;
    int hueco_ = -1;
    bool confirmado_ = false;
};

// What a station learnt of the logs that the user must be told: work of
// stations gone that was undone, logs set aside.  Each given once, texts
// in code page 850 in the program's words.
std::vector<std::string> takeAvisosDiario();

// The log file of `folder` (empty when none), for tests and messages.
std::string nombreDiario(const std::string& folder);

#ifdef QDX_TEST_HOOKS
// Tests: the boot the log compares with (empty gives the machine's back).
// Only the indexes' rebuild depends on it now.
void assumeBootId(const std::string& id);
// Tests: the log's capacity for logs made from now on (0: the default).
void assumeLogCapacity(std::size_t bytes);
#endif

}  // namespace qdx
