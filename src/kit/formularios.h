// The files of the tax agency's forms (100 and 714) on disk: their names,
// writing them whole and putting a run's files in place together, the list
// tables (INTERREN, PAPELREN, INTERPAT) that record the files of a run,
// and the run itself, the same for both models.
//
// A form file is named by its model, the family number in three digits,
// "_", the declarant digit and its extension: "100007_1.REN",
// "714012_2.PAT".  The list tables hold those names inside longer texts
// (a path, a batch line); erasing the files of an earlier run takes from
// them only a name of exactly that pattern, and always in the folder the
// caller names, so that a damaged or edited list can never make the
// program erase any other file.
//
//   ListaFicheros lista(q.db, "INTERREN");          // area 10, exclusive
//   lista.borraFicheros(q.rutas, 11, "\\AEAT\\100\\", "100", "REN");
//   lista.vacia();
//   lista.anade("\\AEAT\\100\\100007_1.REN");
//   // closed when `lista` goes, however the run ends
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dospath.h"
#include "platform/fileio.h"
#include "platform/workarea.h"

namespace qdx {

// "100007_1.REN": model (3 characters), family number, declarant digit,
// extension (3 characters).
std::string nombreFormulario(std::string_view modelo, int familia, int digito, std::string_view extension);

// True when `nombre` is exactly a form file's name of that model and
// extension (12 characters, digits where the number and digit go).
bool esNombreFormulario(std::string_view nombre, std::string_view modelo, std::string_view extension);

// A run of one model's form files (forms 100 and 714, Internet or PDF
// bridge): the calls with MCANTIDEC going from 0 to MCANTIDAD - 1, each
// writing one declaration's file.  The first call opens the run's list
// table exclusive and erases the files the previous run listed (a bridge
// run always, an Internet run when M_COPIA is "+"); every file is written
// whole and queued, and the queue is put in place and listed when a group
// is full and at the run's last call.  A file refused by its model (an
// amount too wide, a class without a form) is left out and the run goes
// on; a list table that cannot be opened or a file that cannot be created
// or put in place stops the run: every later call answers false at once.
// The list is held until the run goes, so that the caller keeps it to the
// end of its marking question and no other station's run erases the files
// before they are marked.
//
//   CorridaFormularios c;
//   c.MCANTIDAD = n;
//   for (...) {
//       if (!c.escribe(db, rutas, kTipo, "\\AEAT\\714\\714007_1.PAT", linea, contenido, error)) {
//           tell(error);
//           if (c.detenida) break;
//       }
//       ++c.MCANTIDEC;
//   }
//   c.termina(kTipo, error);
//   // ... the marking question ...
//   // the list goes with c
struct TipoCorrida {
    std::string modelo;     // "100", "714"
    std::string extension;  // "REN", "PAT"
    std::string tabla;      // the list table: "INTERREN", "PAPELREN", "INTERPAT"
    int posicion = 11;      // character of TEXTO where a listed file's name begins
    std::string carpeta;    // folder of the listed files: "\AEAT\100\", or "" the working directory
    // A bridge run: every run erases the previous one's files, the emptied
    // table is copied as `copia` and, after the last file, exported as
    // `lote` for the outside step; while `lote` is there that step has not
    // run yet, and no run starts.  Both empty for an Internet run.
    std::string copia, lote;
    bool puente() const { return !lote.empty(); }
};

// The bytes of one file, or false with the reason it gets none (the
// message of row 23, CP850).  Anything it throws goes to the caller.
using ContenidoFormulario = std::function<bool(std::string& bytes, std::string& rechazo)>;

// The form files of one run, put in place together.  Each is written whole
// to a new file beside its final name and kept open (its lock keeps a
// start-up's cleaning away from it), and the forcing of its data to disk
// starts at once (ForcingGroup), while the run prepares the next files; coloca() waits for those forcings, renames each
// file over its final name, in the order queued, only once its data are
// on disk, and forces each folder once.  A power loss so leaves under a
// form file's name either the old file or the whole new one, and a run of
// a thousand files hardly waits for the disk.  Each file carries the line
// its run lists once the file is in place.
//
// A name put in place over a former file is swapped with it where the
// system can, and the former file, once the folder is forced, is written
// over as a later file of the queue, when the group was full (more files
// follow); else it is removed then.
//
// The folder of the files is looked up once for the queue's life (where its
// DOS path leads, whatever the letter case of its names), and its names
// read once, when a file's own name is not found as written; a file is
// then found by one look at its name, as DosPaths::resolve finds it.
class ListaFicheros;

class FormulariosPendientes {
public:
    // Files held open at once: a run flushes at this many.
    static constexpr std::size_t kMaximo = 128;

    FormulariosPendientes() = default;
    ~FormulariosPendientes();  // the files never put in place are removed
    FormulariosPendientes(const FormulariosPendientes&) = delete;
    FormulariosPendientes& operator=(const FormulariosPendientes&) = delete;

    // Writes `bytes` for the file at `dosPath` and queues it with `linea`.
    // False, with the reason in `error` (plain words, CP850), when the path
    // leads nowhere or the file cannot be written; nothing is queued then.
    bool anade(const DosPaths& rutas, std::string_view dosPath, std::string_view bytes, std::string linea,
               std::string& error);
    // Puts every queued file in place, in the order queued, calling
    // `colocado(linea)` for each once it is there.  Stops at the first that
    // cannot be: false, with its DOS path in `fallido` and the reason in
    // `error`; that one and the rest are removed.
    bool coloca(const std::function<void(const std::string&)>& colocado, std::string& fallido,
                std::string& error);
    // The same for a run's list table: each file's line added to `lista`
    // and counted in `listados`.  On a failure `mensaje` is the message of
    // row 23 (CP850) naming the file.
    bool colocaEn(ListaFicheros& lista, int& listados, std::string& mensaje);
    std::size_t pendientes() const { return cola_.size(); }
    bool lleno() const { return cola_.size() >= kMaximo; }

private:
    struct Fichero {
        int fd;
        std::string tmp, destino, dosPath, linea;
    };
    // Where a file's DOS path leads (see above); nullopt as resolve() answers.
    std::optional<std::string> destinoDe(const DosPaths& rutas, std::string_view dosPath);
    void descarta(std::size_t desde);
    std::vector<Fichero> cola_;
    // Former files that the names of a full group were swapped with, held
    // under their temporary names, to be written over as the
    // next files of their folder: a run that replaces the files of the run
    // before so neither makes a new file nor removes an old one for each.
    // Removed when the queue goes.
    struct Repuesto {
        int fd;
        std::string tmp, carpeta;
    };
    std::vector<Repuesto> repuestos_;
    ForcingGroup forzado_;  // the forcing of the queued files' data
    // The folder last looked up: its DOS path, the paths it was looked up
    // with, where it leads, and its names read (upper-case name -> the
    // first name of that spelling, and whether it is a link, or may be).
    struct Carpeta {
        std::string dos;
        std::filesystem::path trabajo, raiz, real;
        bool leida = false;
        std::map<std::string, std::pair<std::string, bool>> nombres;
    };
    std::optional<Carpeta> carpeta_;
};

// A list table open exclusive in its work area (kAreaListas) for a run.
class ListaFicheros {
public:
    // Opens `tabla` (DOS name, "INTERREN") exclusive in `area`, selecting
    // it.  Throws DbfError when it cannot (missing, or open at another
    // station).
    ListaFicheros(WorkAreas& db, const std::string& tabla, int area);
    ~ListaFicheros();  // closes the area; never throws
    ListaFicheros(const ListaFicheros&) = delete;
    ListaFicheros& operator=(const ListaFicheros&) = delete;

    // For each record, the name at 1-based character `desde` of TEXTO (12
    // characters), when it is a form file's name of that model and
    // extension, is erased from `carpeta` (a DOS folder ending in "\", or
    // "" for the working directory) if it is there.  Answers how many
    // files went.
    int borraFicheros(const DosPaths& rutas, int desde, std::string_view carpeta, std::string_view modelo,
                      std::string_view extension);
    // Every record removed.
    void vacia();
    // One record with TEXTO = texto.
    void anade(std::string_view texto);
    // The fixed-width export of the table (one line per record), forced to
    // disk before it takes its name.  Its folder is forced with the next
    // file put in place there (the settings, as the run ends) or at the
    // program's end, not once more on its own.
    void exporta(const std::string& fichero);
    // Written out and closed now (the destructor then does nothing).
    // Closed even when the forcing fails, which then throws DbfError.
    void cierra();
    bool abierta() const;
    WorkArea& area() { return db_.area(area_); }

private:
    WorkAreas& db_;
    int area_;
};

struct CorridaFormularios {
    int MCANTIDAD = 0;            // files of the run
    int MCANTIDEC = 0;            // files already written (the caller raises it)
    std::string M_COPIA = " ";    // Internet: "+" erases the previous run's files
    std::unique_ptr<ListaFicheros> lista;
    // Files written and waiting to be put in place with their group; a run
    // dropped half way removes them.  Declared after the list, so that they
    // go first.
    FormulariosPendientes pendientes;
    int escritos = 0;             // files put in place and listed
    bool detenida = false;        // the run cannot write any more files
    bool terminada = false;       // termina() has run

    // One file: `disco` is its DOS path, `linea` what the list records for
    // it once it is in place.  False, with the message of row 23 (CP850)
    // in `error`, when it gets no file: refused by `contenido` (the run
    // goes on), or the run stopped (`detenida`; `error` empty when it had
    // stopped before this call).
    bool escribe(WorkAreas& db, const DosPaths& rutas, const TipoCorrida& tipo, std::string_view disco,
                 std::string linea, const ContenidoFormulario& contenido, std::string& error);
    // After the run's last call, whether that one was written or not: the
    // files still queued put in place and, for a bridge run that listed any
    // file, the list exported.  False, with the message, when a queued file
    // could not be put in place.  Once per run; the list stays held.
    bool termina(const TipoCorrida& tipo, std::string& error);

private:
    bool colocaPendientes(std::string& error);
};

// The refusal of a bridge run while the earlier run's `lote` is there,
// saying what to do (leave, and start through the launcher, which runs the
// batch); CP850, within row 23 of the message band.
std::string mensajeLotePendiente(std::string_view lote);

}  // namespace qdx

