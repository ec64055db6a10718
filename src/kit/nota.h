// The recovery note: the one mark that work changing several files or
// records leaves in the working folder, so that a kill or a power cut at
// any instant leaves the next start the work whole, or not begun, or
// noted, and finished or undone by the subsystem that owns it.
//
// A note is a small file of the working folder (ARRASTRE.PEN,
// BORRADO.PEN ...), always written whole: beside its name, its data forced
// to disk, renamed into place and the folder forced, before the first
// change it guards; every change of phase writes it again the same way.
// It holds:
//   - its kind (`tipo`): which subsystem's resume reads it;
//   - its phase (`fase`): what the owner has done so far (0 begun, k done
//     up to step k, an owner's own value for "undoing" ...);
//   - what the work changes, by identity: file names of the folder, and
//     records of named tables by number together with what identifies
//     their content, so that a number given again to another record is
//     never taken for one of the work's;
//   - values of the owner's (`datos`, key and bytes);
//   - a check of its own bytes (CRC-32 of everything before it).
// A note that fails any check (cut, empty, a flipped byte, another kind,
// a name outside the folder) is damaged: it is never acted on and never
// removed.  A damaged note of work that puts files in place of others
// stops the start, which names it; one of other work (a deletion, a
// numbering, the screen-text merge) is set aside under a name that says so
// and the start goes on (see `avisaReanudados`).
//
// The writer holds the note locked (an open-file-description lock on one
// byte of it) while it works, so that a start meanwhile waits for it (for
// as long as it works, saying what work it waits for: `EsperaDeNotas`) or
// leaves the note to it.  What a note records as done is on disk before
// the note says so: the owner forces its own files before it writes the
// next phase.
//
//   NotaEnCurso nota(rutas.workDir, "ARRASTRE.PEN");
//   Nota n{.tipo = "ARRASTRE", .fase = 0, .ficheros = {...}};
//   if (!nota.escribe(n)) return fallo(errno);      // nothing changed yet
//   ... build, force ...
//   n.fase = 1;
//   if (!nota.escribe(n)) ...                        // the change may begin
//   ... change, force ...
//   nota.quita();                                    // whole
//
// The resume of a kind is registered with `registraReanudacion`; the
// start runs every registered resume, in order, before it opens any
// table (shell), and a resume that finds a note takes it over with
// `NotaEnCurso::toma`.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dospath.h"

namespace qdx {

class DbfError;
struct Qdx;

// A record a note names: its table (a file name of the folder), its
// number, and what identifies its content (`huella`: the owner's choice,
// usually huellaRegistro() of its bytes as the note was written).
struct RegistroNotado {
    std::string tabla;
    std::uint32_t numero = 0;
    std::string huella;
    bool operator==(const RegistroNotado&) const = default;
};

struct Nota {
    std::string tipo;  // capital letters and digits, 1 to 16
    std::uint32_t fase = 0;
    std::vector<std::string> ficheros;      // names of the folder
    std::vector<RegistroNotado> registros;
    std::map<std::string, std::string> datos;  // key (capitals, digits) -> any bytes

    // A value of `datos` read as a whole number; none when absent or not one.
    std::optional<long> numero(const std::string& clave) const;
    void ponNumero(const std::string& clave, long valor) { datos[clave] = std::to_string(valor); }
    bool operator==(const Nota&) const = default;
};

// The identity of a record's content: a check of its bytes without the
// deletion mark (the first byte), so that the record marked deleted
// still answers the same.
std::string huellaRegistro(std::string_view registro);

// The identity of the content of the file `ruta`, as a note binds itself
// to the files it acts on: its size and a check of all its bytes
// ("1234-89ABCDEF"), the same on every machine that reads the folder and
// after a power cut that kept what was forced.  `huella` is nullopt when
// no regular file has that name.  False when the file cannot be read
// (errno tells why).
bool huellaFichero(const std::filesystem::path& ruta, std::optional<std::string>& huella);

// The note's bytes, check included.
std::string codificaNota(const Nota& n);

// The check a note carries of `bytes`: their CRC-32 in eight hexadecimal
// capitals (the earlier version's numbering note carried the same).
std::string crcNota(std::string_view bytes);

enum class EstadoNota {
    Ausente,  // no file of that name
    Bien,     // read whole and of the kind asked
    Danada,   // present and failing a check: never act on it, never remove it
};

struct LecturaNota {
    EstadoNota estado = EstadoNota::Ausente;
    Nota nota;           // when Bien
    std::string motivo;  // when Danada: what failed, for logs and tests
};

// The note in `bytes`, which must be of kind `tipo`.
LecturaNota descodificaNota(std::string_view bytes, std::string_view tipo);

// Reads the note `nombre` of `carpeta` without taking its lock (for tests
// and for a look that acts on nothing).
LecturaNota leeNota(const std::filesystem::path& carpeta, std::string_view nombre, std::string_view tipo);

// What taking over a note found.
enum class Toma {
    Ausente,  // no note: nothing to do
    Tomada,   // a sound note, now held by this object
    Danada,   // a damaged note: left as it is, not held
    Ocupada,  // its writer is alive and did not finish within the wait (or the wait was ended)
    Error,    // the note could not be opened or read (errno tells why)
};

// A note being written (or taken over) by this process, and its lock.
class NotaEnCurso {
public:
    NotaEnCurso(std::filesystem::path carpeta, std::string nombre);
    // The lock goes; the note stays on disk as last written (a kill
    // leaves the same): only quita() removes it.
    ~NotaEnCurso();
    NotaEnCurso(const NotaEnCurso&) = delete;
    NotaEnCurso& operator=(const NotaEnCurso&) = delete;

    // Writes `n` whole in place of the note: beside it, forced, locked,
    // renamed into place, the folder forced.  False on an error (errno
    // tells which): the note on disk is then the one written before.
    bool escribe(const Nota& n);
    // Removes the note and forces the folder.  False on an error (errno
    // tells which): the note may still be there (a start finds it).
    bool quita();
    // Takes over the note left in the folder: waits up to `espera` while
    // its writer is alive (holds its lock), then reads it; under an
    // EsperaDeNotas a wait above none lasts while the writer lives, until a
    // turn ends it.  Tomada: `n` holds it and this object holds its lock;
    // Danada: `motivo` says why.
    Toma toma(std::string_view tipo, Nota& n, std::string& motivo,
              std::chrono::milliseconds espera = std::chrono::minutes(2));
    // Lets the lock go without removing the note.
    void suelta();
    // Sets a note that does not belong to the files it names aside, under
    // the one rule for every note: its name with the extension AJE
    // ("ARRASTRE.PEN" -> "ARRASTRE.AJE"), or AJ1 to AJ9 when that name is
    // taken; never over another file.  The folder is forced and the lock
    // let go.  `como` gets the name; false on an error (errno tells which):
    // the note is then where it was.
    bool aparta(std::string& como);

    bool tenida() const { return fd_ >= 0; }
    const std::string& nombre() const { return nombre_; }
    std::filesystem::path ruta() const { return carpeta_ / nombre_; }

private:
    std::filesystem::path carpeta_;
    std::string nombre_;
    int fd_ = -1;  // the note as last written or taken, locked
};

// ---- Resumes at the start ----------------------------------------------------

// What a resume did with a note of its kind.
enum class Reanudacion {
    Nada,         // no note, or one whose writer is still at it (left to it)
    Terminada,    // the work finished
    Deshecha,     // the work undone: everything as before it
    Danada,       // the note fails its check: acted on in nothing, left
    SinTerminar,  // neither finished nor undone: `mensaje` is the reason
    EnCurso,      // its writer is still at it and the wait for it was ended
    Apartada,     // the note does not belong to the files it names, and its
                  // work is whole or not begun here: set aside (aparta),
                  // nothing acted on, the start goes on
};

struct Reanudado {
    Reanudacion que = Reanudacion::Nada;
    std::string nota;     // the note's name
    // Terminada, Deshecha, EnCurso, Apartada: the whole text the start shows (code
    // page 850, "... ! Pulse una tecla"); SinTerminar: the reason, in the
    // program's Spanish (code page 850); else empty.
    std::string mensaje;
};

// The resume of one kind of work: finds its notes in the working folder
// and finishes or undoes each, before any table is open.  One answer per
// note found (none when there was none).
using Reanuda = std::function<std::vector<Reanudado>(const DosPaths&)>;

// Takes the note of `nota` over for a resume: nullopt when it is taken
// (`n` holds it, `nota` its lock); else the resume's answer: Nada when
// there is none, Danada, EnCurso when its writer is still at it after the
// wait (`espera`, or as long as an EsperaDeNotas lets it last), or
// SinTerminar with the reason when it cannot be read.
std::optional<Reanudado> tomaParaReanudar(NotaEnCurso& nota, std::string_view tipo, Nota& n,
                                          std::chrono::milliseconds espera = std::chrono::minutes(2));

// The text of a start that finds the note `nombre` damaged, and of one
// that can neither finish nor undo it for `razon` ("¡ ARRASTRE.PEN SIN
// TERMINAR: DISCO LLENO ! Pulse una tecla": the reason in capitals without
// accents, the whole cut to fit the message row).
std::string mensajeNotaDanada(std::string_view nombre);
std::string mensajeNotaSinTerminar(std::string_view nombre, std::string_view razon);
// The text of a start that set the note `nombre`, which does not belong
// to the files it names, aside as `apartada`.
std::string mensajeNotaAjena(std::string_view nombre, std::string_view apartada);

// The text of a start that finds the note `nombre` written by an earlier
// version of the program, in a format this one does not read.
std::string mensajeNotaAnterior(std::string_view nombre);

// Tells the user what resumes did, each message with its key wait (the
// message row then shows "PROCESANDO . . ." again).  A damaged note of
// other work than putting files in place (notaApartable) is set aside
// (apartaNota) and told once, with what was not applied
// (mensajeNotaApartada), and the telling goes on.  False at the first
// other damaged note, note of an earlier version, work neither finished
// nor undone, or work whose writer is still at it, told with the texts
// above: the caller goes no further.
bool avisaReanudados(Qdx& q, const std::vector<Reanudado>& reanudados);

// ---- Damaged notes set aside ---------------------------------------------------

// Whether a damaged note of this name is set aside rather than stopping
// the start: the notes of work that puts no file in place of another
// (BORRADO.PEN, FACTURAS.PEN) and of the screen-text merge (RENTEXTO.PEN,
// which the start makes again from the delivery while it is there).
bool notaApartable(std::string_view nombre);

// Sets the note `nombre` aside, whole and as it is, under the same name
// with the extension DAN (BORRADO.DAN), or when that name is taken DA1 to
// DA9, then D10 to D99; the folder forced.  The name given; none when the
// note is gone, is held by a live writer, or cannot be renamed (errno).
std::optional<std::string> apartaNota(const DosPaths& rutas, std::string_view nombre);

// The text that tells once what a note set aside under `aparte` left not
// applied, and that the guide says what to check.
std::string mensajeNotaApartada(std::string_view nombre, std::string_view aparte);

// Whether `bytes` are a note as an earlier version of the program wrote
// them: a deletion's family number alone, a file swap's "PREPARA" or
// "COLOCA" with its files, a numbering's "QDX NUMERACION 1".
bool esNotaAnterior(std::string_view bytes);

// ---- Waiting for a station at work ---------------------------------------------

// The work of a note as the screen names it, in the program's words:
// "RECUPERACION DE CABECERAS" (the roll-over), "IMPORTACION DE EMPDN14"
// (an import, by its note's name), "ACTUALIZACION DE FICHEROS" (the
// layout upgrade), "ACTUALIZACION DE TEXTOS" (the screen-text merge),
// "ELIMINACION DE FAMILIA", "NUMERACION DE FACTURAS"; "NOTA <nombre>" for
// a kind it does not know.
std::string obraDeNota(std::string_view nombre, std::string_view tipo);

// The text of a start whose wait for another station's work was ended by
// a key: the work goes on there; come back later.
std::string mensajeObraEnCurso(std::string_view obra);
// What the message row says while a start waits for that work:
// "ESPERANDO A OTRO PUESTO: RECUPERACION DE CABECERAS (TECLA: NO ESPERAR)".
std::string mensajeEsperaObra(std::string_view obra);

// One turn of a wait for a note's writer: shows what it waits for, pauses
// a fraction of a second (a key may end the pause) and answers whether to
// go on waiting.
using TurnoDeEspera = std::function<bool(std::string_view nombre, std::string_view tipo)>;

// While one lives (in this process), every wait for a note's writer
// (NotaEnCurso::toma with a wait above none, tomaParaReanudar,
// esperaObrasEnCurso) lasts as long as the writer holds the note, however
// long that is, one turn after another: a turn that answers false ends it,
// the note left to its writer.  Without one, a wait ends at its time.  The
// start sets one up that shows the work on the message row and ends the
// wait at a key.
class EsperaDeNotas {
public:
    explicit EsperaDeNotas(TurnoDeEspera turno);
    ~EsperaDeNotas();
    EsperaDeNotas(const EsperaDeNotas&) = delete;
    EsperaDeNotas& operator=(const EsperaDeNotas&) = delete;

    // The one in force, or null.
    static const TurnoDeEspera* actual();

private:
    TurnoDeEspera turno_;
    EsperaDeNotas* anterior_;
};

// Waits, under the EsperaDeNotas in force, while another station works on
// a note of the folder `rutas` whose work puts files in place of others
// (the roll-over, an import, the layout upgrade, the screen-text merge):
// the start waits for such work before it looks at the folder, and goes on
// once it is over.  Without an EsperaDeNotas nothing is waited for.
// Nothing when there was none or it ended; EnCurso (with its text) when a
// turn ended the wait.
std::optional<Reanudado> esperaObrasEnCurso(const DosPaths& rutas);

// The reason for an error number, as a note's message gives it.
std::string razonError(int err);
// The reason a table could not be read or written, in the program's
// Spanish, without the file's name: "no existe", "en uso", "tabla
// dañada", "un valor no cabe", "disco de sólo lectura", or the system's
// reason of a failed read or write ("disco lleno").
std::string razonTabla(const DbfError& e);

}  // namespace qdx
