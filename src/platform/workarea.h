// Work areas: the numbered slots in which the program keeps its open
// tables, each with an alias (NOMBREAREA), a current record, a list of
// index files with one controlling order (ORDEN), and the movement, field,
// lock and whole-table operations the program uses.
//
// The record under the cursor is read from the file each time the cursor
// moves, and again after a lock is taken; it is never kept across a
// movement, so another station's change is seen by the next movement.
//
// Usage:
//   WorkAreas db;                                  // hiding of deleted on
//   db.use(3, "RENTA14", "RENTA14");               // shared
//   db.area(3).setIndexes({{"RENTA14.NDX", "str(RENTANUM,3)+str(DECLANUM,1)+APARTADO"}});
//   WorkArea& r = db.select(3);
//   if (r.busquedaClave("  71A")) {
//       for (; !r.eof() && r.getC("APARTADO") == "A "; r.skip())
//           total += r.getN(10 + k);               // field by position
//   }
//   if (r.appendBlank()) {                         // new record, locked
//       r.replace("RENTANUM", Num(7));
//       r.replace("TEXTO", "...");
//   }
//   r.appendFilled({{"RENTANUM", 7}, {"TEXTO", "..."}});  // the same, at once
//   r.volcado();
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dbf.h"
#include "platform/fileio.h"
#include "platform/ndx.h"
#include "platform/num.h"

namespace qdx {

struct DosPaths;
struct WorkAreas;

// An index file of an area and its key expression.
struct IndexSpec {
    std::string file;
    std::string keyExpr;
};

// Records read together by WorkArea::grupoClave: their numbers and bytes.
struct GrupoRegistros {
    std::vector<std::uint32_t> recnos;
    std::string bytes;  // the records one after another, recLen bytes each
    std::size_t recLen = 0;
    // Set by grupoClave: a number that changes whenever the records or
    // their bytes change, never the same for two different contents (0:
    // none yet).  Equal numbers mean the same records, byte for byte.
    std::uint64_t version = 0;
    std::size_t size() const { return recnos.size(); }
    bool empty() const { return recnos.empty(); }
    // The raw bytes of the i-th record (deletion mark first).
    std::string_view record(std::size_t i) const {
        return std::string_view(bytes).substr(i * recLen, recLen);
    }
};

// One field and its new value, for replacing several fields at once.
struct FieldAssign {
    enum class Kind { Text, Number, Logical, Day };
    FieldAssign(std::string_view f, std::string_view v) : field(f), kind(Kind::Text), text(v) {}
    FieldAssign(std::string_view f, const char* v) : field(f), kind(Kind::Text), text(v) {}
    FieldAssign(std::string_view f, const std::string& v) : field(f), kind(Kind::Text), text(v) {}
    FieldAssign(std::string_view f, const Num& v) : field(f), kind(Kind::Number), number(v) {}
    FieldAssign(std::string_view f, int v) : field(f), kind(Kind::Number), number(v) {}
    FieldAssign(std::string_view f, bool v) : field(f), kind(Kind::Logical), logical(v) {}
    FieldAssign(std::string_view f, const Date& v) : field(f), kind(Kind::Day), day(v) {}
    std::string_view field;
    Kind kind;
    std::string_view text;
    Num number;
    bool logical = false;
    Date day;
};

class WorkArea {
public:
    WorkArea(WorkAreas& ctx, int number);
    ~WorkArea();
    WorkArea(WorkArea&&) noexcept;
    WorkArea& operator=(WorkArea&&) noexcept;

    // ---- the table
    // Opens a table in this area (closing what it held).  Throws DbfError.
    void use(const std::string& file, const std::string& alias = "",
             OpenMode mode = OpenMode::Shared);
    void close();
    bool used() const { return table_ != nullptr; }
    int number() const { return number_; }
    const std::string& nombreArea() const { return alias_; }  // the alias
    DbfTable& table();
    const DbfTable& table() const;

    // ---- position
    std::uint32_t numeroRegistro() const { return recno_; }  // count + 1 at the end
    std::uint32_t recCount() const;                          // as on disk now
    bool eof() const { return eof_; }
    bool bof() const { return bof_; }
    bool found() const { return found_; }
    // The current record's deletion mark (MARCABORRADO).
    bool marcaBorrado() const;

    // Movement follows the controlling order (record number when none) and
    // passes over deletion-marked records while the hiding switch is on.
    // In an order, a record whose key another station has just changed (its
    // entry not moved yet) is not where the entry stands and is passed over.
    void goTop();
    void goBottom();
    // To a record by number, visible or not; past the end gives the blank
    // record with eof() true.
    void go(std::uint32_t recno);
    void skip(long n = 1);
    // Re-reads the current record from the file.
    void refresh();

    // BUSQUEDACLAVE: positions on the first visible record, in the
    // controlling order, whose key begins with `key`.  Not found: end of
    // file (blank record), found() false.  Needs a controlling order; on a
    // numeric index the text is read as a number.  A key longer than the
    // index's keys throws BadValue.
    bool busquedaClave(std::string_view key);
    bool busquedaClave(const Num& key);

    // Every visible record whose key in the controlling order begins with
    // `key`, in that order, read at once: one pass over the index and one
    // read per run of neighbouring records, instead of a seek and a skip
    // per record.  What it returns is the table as it stands now, as a
    // seek followed by skips would find it; a record whose key another
    // station changed meanwhile is left out.  The area's position does not
    // move.  Needs a controlling order; on a numeric index the text is read
    // as a number; a key longer than the index's keys throws BadValue.
    // Returns how many records.
    std::size_t grupoClave(std::string_view key, GrupoRegistros& out);
    // The same group under order `orden` of the index list, whatever the
    // controlling order (neither the order nor the position moves), with
    // only the first `head` bytes of each record (at least those the key
    // reads): out.recLen is what each record keeps.  For a reading that
    // needs only the fields at the start of the records.  An order outside
    // the list throws NoField.
    std::size_t grupoClaveCabezas(int orden, std::string_view key, std::size_t head, GrupoRegistros& out);

    // RECORRIDO: from the current record, while `whileCond` holds, calls
    // `body` for every record for which `forCond` holds; stops at the end.
    // Either condition may be empty (always true).  The body may write the
    // record; the walk moves on from wherever the body left the cursor.
    void recorrido(const std::function<bool(WorkArea&)>& forCond,
                   const std::function<bool(WorkArea&)>& whileCond,
                   const std::function<void(WorkArea&)>& body);

    // ---- fields, by name or by 1-based position
    int fieldCount() const;
    int fieldPos(std::string_view name) const;  // 1-based, 0 when none
    const DbfField& field(int pos) const;       // throws NoField
    const DbfField& field(std::string_view name) const;
    std::string getC(std::string_view name) const;  // trailing blanks kept
    std::string getC(int pos) const;
    Num getN(std::string_view name) const;
    Num getN(int pos) const;
    bool getL(std::string_view name) const;
    bool getL(int pos) const;
    std::string getDateText(std::string_view name) const;  // "YYYYMMDD" or blanks
    std::string getDateText(int pos) const;
    Date getD(std::string_view name) const;  // blanks: the empty date
    Date getD(int pos) const;
    // The raw bytes of the current record (deletion mark first).
    const std::string& record() const { return rec_; }

    // Replace: writes the field of the current record to the file at once
    // and keeps every open index up to date (each index whose key changes is
    // marked before the write and cleared when its entry has moved, so that
    // a station dying in between is seen).  Nothing is written at the
    // end of file.  A numeric value too wide for its field throws BadValue
    // and leaves the record as it was.  Character values are cut to the
    // field's width.
    void replace(std::string_view name, std::string_view value);
    void replace(int pos, std::string_view value);
    void replace(std::string_view name, const char* value) { replace(name, std::string_view(value)); }
    void replace(int pos, const char* value) { replace(pos, std::string_view(value)); }
    void replace(std::string_view name, const Num& value);
    void replace(int pos, const Num& value);
    void replace(std::string_view name, bool value);
    void replace(int pos, bool value);
    void replace(std::string_view name, const Date& value);
    void replace(int pos, const Date& value);
    void replaceDateText(std::string_view name, std::string_view yyyymmdd);
    void replaceDateText(int pos, std::string_view yyyymmdd);
    // Several fields of the current record in one write and one update of
    // each index: r.replace({{"RENTANUM", 7}, {"APARTADO", "A "}}).  A value
    // that does not fit throws BadValue before anything is written.
    void replace(std::initializer_list<FieldAssign> values);
    // The same for a list built at run time.
    void replace(std::span<const FieldAssign> values);

    // Deletion mark on and off.  The record stays in every index; movement
    // hides it while the switch is on.
    void del();
    void recall();

    // Appends a blank record (REGISTROBLANCO), makes it current and leaves
    // it locked for this station.  False when another station holds the
    // table lock (the table is in use).
    bool appendBlank();
    // Appends a record holding these values (every other field blank),
    // makes it current and leaves it locked for this station: the record
    // appendBlank() followed by replace() of the same values leaves, but
    // written once and entered in each index once, at its final key.
    // Other stations never see it blank.  A value that does not fit throws
    // BadValue before anything is appended.  False when another station
    // holds the table lock (the table is in use).
    bool appendFilled(std::initializer_list<FieldAssign> values);
    bool appendFilled(std::span<const FieldAssign> values);

    // ---- locks (single attempts)
    // BLOQUEOREGISTRO of the current record; releases this station's other
    // record lock in the table; the record is re-read after the lock.
    bool bloqueoRegistro();
    // Whole-table lock: fails while another station holds any lock in it.
    bool lockTable();
    void unlock();

    // ---- whole table
    // VOLCADO: every change this station made is durable when it returns:
    // the station's log of the table's folder (platform/diario.h), which
    // holds each change written before the change itself, is forced, one
    // forced write for however many changes and tables.  The table and
    // index files are forced at the log's checkpoints; those of a table
    // held exclusive (one being built) are forced here too.
    void volcado();
    // Removes every record; needs an exclusive open.  Indexes are emptied.
    void zap();
    // TRASPASO: appends every visible record of another table, fields
    // matched by name; fields without a namesake dropped, new fields blank.
    // Throws DbfError (the source missing or damaged, a value too wide).
    void traspaso(const std::string& sourceFile);
    // The same from a table this station already has open (held exclusive,
    // say, so that no station writes it while it is copied).
    void traspaso(const DbfTable& src);
    // Fixed-width text: one line per visible record, the fields one after
    // another at their widths, CR LF at the end of each line.  The file is
    // forced to disk before it takes its name; `folder` says whether the
    // folder is forced at once or with the next file put in place there
    // (see renameIntoPlace).
    void exportSdf(const std::string& textFile, FolderSync folder = FolderSync::Now);
    // Appends one record per line of a fixed-width text file (CR LF or LF);
    // short lines leave the missing fields blank.  Returns the records
    // added.
    std::uint32_t importSdf(const std::string& textFile);

    // ---- indexes
    // Sets the area's index list, first one controlling.  A missing file is
    // built from its expression; an existing one whose header does not
    // match this table or expression, or is damaged, is rebuilt, and so is
    // one that missed a change of the table: it is behind the table's
    // record count (records appended by another program, or by a station
    // that died before entering them), or a station died between writing a
    // record and moving its entry.  An index found so later, while it is
    // used, is rebuilt there and then.
    // Throws DbfError (BadValue for an expression that does not compile).
    void setIndexes(const std::vector<IndexSpec>& list);
    void closeIndexes();
    int indexCount() const { return int(indexes_.size()); }
    // ORDEN: 0 record order, 1..n an index of the list.  Keeps the record.
    void orden(int n);
    int orden() const { return order_; }
    // The key expression of the controlling order as written when the
    // index was set; empty in record order.
    std::string_view expresionOrden() const;
    // Rebuilds every index of the list from the table.
    void reindex();
    // The key of the current record in the controlling order.
    std::string currentKey();

private:
    friend struct WorkAreas;
    static void volcar(std::span<WorkArea* const> areas);
    static void fuerzaFicheros(std::span<WorkArea* const> areas);
    bool hiding() const;
    void need() const;
    int posOf(std::string_view name) const;
    void load(std::uint32_t recno);
    bool loadIndexed(std::uint32_t recno);
    bool loadEntry(NdxFile& ix);
    void atEof();
    bool visible() const;
    void writeField(const DbfField& f, const std::string& newRec);
    void writeRecord(std::string newRec, int from, int to);
    void setValue(const DbfField& f, std::string& rec, const FieldAssign& a) const;
    void replaceField(int pos, const FieldAssign& a);
    void placeCursor();
    std::uint32_t appendIndexed(const std::string& rec);
    void notaIndices(bool aplazar = false);
    void nombraIndices(const std::vector<std::string>& rutas, bool aplazar = false);
    void appendCopied(const std::string& rec);
    void skipNatural(long n);
    bool loadVisibleFrom(std::uint32_t r);
    void skipIndexed(long n);
    void settle(bool forward);
    NdxFile* controlling();
    void buildIndex(size_t i);
    template <class F> auto onIndex(size_t i, F&& f) -> decltype(f());
    bool seekKey(std::string_view key);
    NdxFile* searchIndex();

    WorkAreas* ctx_;
    int number_;
    std::unique_ptr<DbfTable> table_;
    std::string alias_;
    std::string rec_;
    std::uint32_t recno_ = 0;
    bool eof_ = true, bof_ = true, found_ = false;
    std::vector<IndexSpec> specs_;
    std::vector<NdxFile> indexes_;
    NdxCursor cursor_;
    std::vector<std::uint8_t> held_;  // scratch of grupoClave
    std::string claveGrupo_;          // scratch of grupoClave: a record's key
    std::vector<std::uint32_t> recnosGrupo_;  // scratch of grupoClave: the index's numbers
    int order_ = 0;
};

// The work areas of a run and the switch that hides deletion-marked records.
struct WorkAreas {
    WorkAreas();
    ~WorkAreas();
    WorkAreas(const WorkAreas&) = delete;
    WorkAreas& operator=(const WorkAreas&) = delete;

    // Hides deletion-marked records from every movement, seek and scan.
    bool hideDeleted = true;

    // The area by number (1..), created on first use.
    WorkArea& area(int n);
    // The area whose alias this is (any letter case); throws NoField-free
    // DbfError(Missing) when no area has it.
    WorkArea& area(std::string_view alias);
    WorkArea& select(int n);
    WorkArea& select(std::string_view alias);
    WorkArea& selected() { return area(current); }
    int current = 1;

    // Opens a table into area n and selects it.
    WorkArea& use(int n, const std::string& file, const std::string& alias = "",
                  OpenMode mode = OpenMode::Shared);
    void closeAll();
    // Releases every lock of this station in every area.
    void unlockAll();
    // VOLCADO of every open area, all forced in one go.
    void volcadoAll();

    // Where the names of tables, index files and text files are found: the
    // run's DOS paths once given (the run keeps them alive and may change
    // them; every open reads them then), else the current directory and the
    // environment at each open.
    void useDosPaths(const DosPaths* paths) { paths_ = paths; }
    // The host path of a name as the program writes it, through those paths
    // (see hostPath in tablefiles.h).
    std::string hostPathOf(const std::string& name) const;

private:
    std::vector<std::unique_ptr<WorkArea>> areas_;
    const DosPaths* paths_ = nullptr;
};

}  // namespace qdx
