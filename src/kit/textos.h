// The screen texts of RENTEXTO (area kAreaTexto): the one reader of its
// blocks, the screen painter F_PANTA on top of it, the register of every
// block the program reads with the lines it needs, and the refresh of the
// delivered texts in a working folder that already has its own RENTEXTO.
//
// A block is the run of records under one two-character key, in key order;
// equal keys keep record-number order, so the lines come in the order the
// delivered file holds them.  Lines are counted from the key record: line 0
// is the key record itself (a screen's title), line 1 the next one.
//
// Reading a block, a line at a time:
//   CursorTexto t(q.db, "ca");
//   t.salta(16);                         // to line 16
//   while (!t.agotado()) escribe(t.siguiente());
// or by line number:
//   const std::string titulo = CursorTexto(q.db, "A ").linea(0);
//
// A new screen or template adds its block to the register in textos.cpp
// (bloquesRegistrados); the kit's tests check every registered block
// against the delivered RENTEXTO.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dospath.h"
#include "platform/workarea.h"
#include "kit/context.h"
#include "kit/nota.h"

namespace qdx {

// Records of a screen block: the title and the 17 lines of rows 5 to 21.
inline constexpr int kLineasPantalla = 18;
// Width of a screen line: columns 1 to 78, inside the frame.
inline constexpr int kAnchoLineaTexto = 78;

// ---- Reading a block ---------------------------------------------------------

// The block under one key, read at once when the cursor is made (one pass
// over the index), with a cursor over its lines.  The area's own position
// and the selected area do not change.
class CursorTexto {
public:
    // The block of `clave` (one character is padded with a blank) in area
    // kAreaTexto of `db`, which must be open.  Records carrying a deletion
    // mark are left out while their hiding is on, as a seek and skips would.
    CursorTexto(WorkAreas& db, std::string_view clave);

    const std::string& clave() const { return clave_; }
    // The key was found: the block has at least its key record.
    bool existe() const { return !lineas_.empty(); }
    // Records of the block, the key record included.
    int lineas() const { return static_cast<int>(lineas_.size()); }

    // The line the cursor stands on (0 after construction).
    int posicion() const { return pos_; }
    // The block has run out: no line where the cursor stands (the next
    // record in key order has another key, or there is none).
    bool agotado() const { return pos_ >= lineas(); }
    // The TEXTO of the line at the cursor, as stored; "" when the block
    // has run out.  The cursor moves on one line either way.
    std::string siguiente();
    // Line n (0 = the key record); "" when the block has no line n.  The
    // cursor then stands on line n + 1.
    std::string linea(int n);
    // Moves the cursor n lines on.
    void salta(int n = 1);

private:
    std::string clave_;
    std::vector<std::string> lineas_;
    int pos_ = 0;
};

// Paints a screen form from RENTEXTO: line `desde` of the block, trimmed
// and with one blank on each side, centred on row 3 between columns 1 and
// 78; the next 17 lines on rows 5 to 21 from column 1, each the full 78
// columns (blank where the block has run out); row 23 cleared.  The
// selected area stays as it was.  A second screen of the same key starts
// 18 lines after the key (desde 18).  Returns true.
bool F_PANTA(Qdx& q, std::string_view clave, int desde = 0);

// ---- The register of the blocks the program reads ----------------------------

enum class TipoBloque {
    Pantalla,   // a screen: at least the lines its painter reads
    Plantilla,  // a template or a list read by offsets: exactly its lines
};

struct BloqueRegistrado {
    std::string_view clave;   // two characters
    int lineas;               // records under the key, the key record included
    TipoBloque tipo;
    std::string_view lector;  // who reads it, for the checker's report
};

// Every block the program reads, one table for every subsystem.
std::span<const BloqueRegistrado> bloquesRegistrados();
// The entry of a key (one character is padded with a blank); null when the
// key is not registered.
const BloqueRegistrado* bloqueRegistrado(std::string_view clave);

// A registered block that the texts do not hold as it needs: missing
// (hallados 0), short, or, for a template, of another length.
struct FaltaBloque {
    const BloqueRegistrado* bloque;
    int hallados;  // records found under its key
};

// Checks every registered block against the RENTEXTO open in area
// kAreaTexto of `db`; answers the faults in register order (none: all
// there).
std::vector<FaltaBloque> compruebaBloques(WorkAreas& db);
// One line telling a fault: the key, its reader, what was found and what
// is needed.
std::string describeFalta(const FaltaBloque& f);

// ---- The delivered texts in an existing working folder ------------------------
//
// The installer lays the delivered RENTEXTO beside the live one as
// RENTEXTO.RES whenever it differs from the delivery last merged, which the
// program keeps as RENTEXTO.ORI.  At start-up, before the tables are opened,
// renuevaTextos merges it into RENTEXTO.DBF:
//   - the merged table is the delivery, record for record, in its order;
//   - the fixed records (key beginning with "#": invoice concepts and the
//     family counter 1-9, the locks 12, 13, 16 and the others up to 16)
//     keep the office's text and deletion mark, matched by record number;
//   - a block line (matched by key and place in its block) keeps the
//     office's text when it differs from what the last merged delivery held
//     for it: the office edited it (the office's edit stands even where the
//     new delivery changed the line too).  Lines and blocks the office added
//     are kept after the delivered ones.  With no last merged delivery to
//     compare with (a folder from before this refresh existed), block lines
//     come from the delivery and the office's only in RENTEXTO.DB1;
//   - the table before the first refresh is kept as RENTEXTO.DB1 (a later
//     refresh never writes over it), so no record of the office's is ever
//     lost, and RENTEXTO.NDX is built anew by the opening.
// One station merges at a time: the whole refresh runs under a lock on
// RENTEXTO.LCK, a file none of its renames replaces; a station starting
// meanwhile waits for it and then finds the delivery merged, touching no
// file of the merge.  The live table is replaced through a temporary file
// and a rename, while this station holds it exclusively; when another
// station has it open the refresh waits for a later start.
//
// A merge into live texts is one change, guarded by its recovery note
// RENTEXTO.PEN (kit/nota.h), written whole and forced before its first
// file is made and naming the files it changes: first everything is
// prepared aside (the delivery copied to RENTEXTO.ENT, the merged table
// written and forced as RENTEXTO.TMP, the copy RENTEXTO.DB1), then the
// note says so, and only then do the old index, the live table, RENTEXTO.ORI
// and the delivery change.  A kill or a power cut part-way leaves the
// note: the next start's retomaTextos, before any table is opened, undoes
// what was prepared or finishes what was being put in place.
inline constexpr std::string_view kTextosEntregados = "RENTEXTO.RES";
inline constexpr std::string_view kTextosMezclados = "RENTEXTO.ORI";
inline constexpr std::string_view kTextosAnteriores = "RENTEXTO.DB1";

// What the refresh did.
enum class RenovacionTextos {
    Nada,       // no delivered texts in the folder
    AlDia,      // the delivery is the one already merged: discarded
    Instalada,  // no live table: the delivery became it
    Renovada,   // merged into the live table
    Aplazada,   // another station has RENTEXTO open (or the folder refused a
                // write, or a note of a merge cut short is there, which is
                // retomaTextos's): left for a later start
    Rechazada,  // the delivered file cannot be read: left where it is
    SinTerminar,  // the merged table could not take the live name, nor the
                  // merge be undone: its note is left, and the start must
                  // not open the texts before retomaTextos has dealt with it
};

RenovacionTextos renuevaTextos(const DosPaths& paths);

// The resume of a merge cut short (its note RENTEXTO.PEN), run by the
// start before any table is opened: what was prepared removed, or what was
// being put in place finished, quietly either way (a start merges an
// undone delivery again at once).  A damaged note, or one naming a file
// that is not the merge's, is refused (Danada) and left with every file
// as it is; a merge that can be neither finished nor undone is
// SinTerminar with the reason.
Reanudado retomaTextos(const DosPaths& paths);

// One record of RENTEXTO as the merge sees it.
struct RegistroTexto {
    std::string clave;
    std::string texto;  // trailing blanks removed
    bool borrado = false;
    bool operator==(const RegistroTexto&) const = default;
};

// The merge rule above on records in record order: `entrega` the new
// delivery, `viva` the live table, `anterior` the delivery last merged
// (null when unknown).  Answers the records of the new live table.
std::vector<RegistroTexto> mezclaTextos(const std::vector<RegistroTexto>& entrega,
                                        const std::vector<RegistroTexto>& viva,
                                        const std::vector<RegistroTexto>* anterior);

}  // namespace qdx
