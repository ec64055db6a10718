// The .DBF table file (dBASE III layout): header, field descriptors, raw
// records, field values, appends that keep the header's record count true
// while several stations append at once, and the locks by which stations
// keep out of each other's way.
//
// Every read goes to the file: nothing here keeps records in memory, so a
// change made by another station is seen by the next read.
//
// Layout on disk:
//   0      version byte 0x03
//   1..3   date of last update (YY since 1900, MM, DD)
//   4..7   record count, little endian
//   8..9   header length
//   10..11 record length (deletion mark byte + the fields)
//   12..13 how many times an open has cut damage off the table (records
//          counted that were not in the file, or a tail of zeros), its low
//          16 bits; the indexes record it, so that one built before such a
//          repair is rebuilt however it was left (reserved bytes for
//          dBASE III, zero in a table no repair has touched)
//   16..19 the same count's higher 32 bits, so that it never comes back
//          to a value an index was built at (reserved bytes for dBASE III
//          and IV, zero in a table repaired fewer than 65,536 times)
//   24..27 how many times a replay of the folder's log put back into the
//          table changes that its file lacked (after a power cut): the
//          indexes record it as they record the repairs, and are rebuilt
//          after it.  Nothing was lost then, so the repair count, which an
//          outside tool may read as records lost, is left alone (reserved
//          bytes for dBASE III and IV, zero in a table no replay touched)
//   29     language byte: 0x02, code page 850, in every table written here,
//          so that other programs read the text right (dBASE III ignores it)
//   32..   one 32-byte descriptor per field, ended by 0x0D.  The number of
//          fields comes from where the list ends, not from a count byte, so
//          tables of 256 fields and more work.
//   header length..  the records, then the end-of-file byte 0x1A.
//
// Locks are open-file-description locks on bytes far above the data
// (platform/lockbytes.h): one "open" byte (shared by every shared open,
// taken whole by an exclusive open), an "append" byte held for the few
// microseconds an append takes, a "data" byte, one byte per record (the
// table lock covers every record byte) and one reservation byte per family
// number.
//
// A write of a record needs this station's lock on it (or the table lock,
// or an exclusive open).  Where QDX_LOCK_CHECKS is defined (the build with
// tests) a write without it throws std::logic_error, so that a forgotten
// lock fails a test instead of losing a record in a rare two-station race;
// elsewhere the write goes through as asked.
//
// Every change this station writes (writeBytes, appendRecord) is first
// recorded in the station's log of the table's folder (platform/diario.h),
// which makes it durable with one forcing; an open first takes over the
// logs that stations gone left there.
//
// On a network folder a client may answer a read from its own cache and
// keep a write in it for a while; taking a lock makes it check that cache,
// dropping one makes it send what it holds.  There every read of records or
// of the count takes the data byte shared, and every write takes it whole,
// for the span of that one read or write.  On a local disk every station
// reads and writes through one page cache, and no such lock is taken; an
// append there reads the count and stores the new one through mappings of
// the file instead of a read and a write.
#pragma once

#include <atomic>
#include <bitset>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/date.h"
#include "platform/fileio.h"
#include "platform/lockbytes.h"
#include "platform/num.h"

namespace qdx {

class Diario;

// What kind of failure a table operation met.
enum class DbfErrc {
    Missing,       // the file does not exist
    InUse,         // another station holds it (exclusive open refused, or
                   // it is open exclusive elsewhere)
    Damaged,       // the file is not a readable table; it is never written
    Io,            // the system refused a read or write
    BadValue,      // a value does not fit its field (numeric too wide)
    NoField,       // no field of that name or number
    NotExclusive,  // the operation needs the table opened exclusive
    ReadOnly,      // the file could only be opened for reading
    Exists,        // create or rename onto a file that is there
    Changed,       // the file was cut or replaced under this open by
                   // another program: it no longer holds the records its
                   // count said; nothing is written, and the next open
                   // repairs it
};

class DbfError : public std::runtime_error {
public:
    DbfError(DbfErrc code, std::string file, const std::string& message);
    DbfErrc code() const { return code_; }
    const std::string& file() const { return file_; }

private:
    DbfErrc code_;
    std::string file_;
};

// One field of a table.  `offset` is the position of the field's first byte
// in the raw record, whose byte 0 is the deletion mark.
struct DbfField {
    std::string name;  // upper case, at most 10 characters
    char type = 'C';   // 'C' character, 'N' numeric, 'D' date, 'L' logical
    int length = 0;
    int decimals = 0;
    int offset = 0;
};

// Field values in a raw record (the record's bytes, deletion mark first).
// These are the one place where field bytes turn into values and back.
std::string_view fieldBytes(const DbfField& f, std::string_view rec);
// Character field: the bytes as stored, trailing blanks kept.
std::string readChar(const DbfField& f, std::string_view rec);
// Numeric field: the exact decimal written there; blanks read as 0, and so
// does text that is not a number (the leading number is taken).
Num readNumeric(const DbfField& f, std::string_view rec);
// Logical field: T, t, Y, y are true; anything else (F, N, blank, ?) false.
bool readLogical(const DbfField& f, std::string_view rec);
// A logical field's byte, or the first letter of a text given for one, that
// reads as true: T or Y in either case.
bool logicalTrue(char c);
// Date field: the 8 stored characters "YYYYMMDD", or 8 blanks when empty.
std::string readDateText(const DbfField& f, std::string_view rec);
// Date field as a date; blanks (or anything that is no date) are the empty date.
Date readDate(const DbfField& f, std::string_view rec);

// Character: cut to the field's width or padded with blanks.
void writeChar(const DbfField& f, std::string& rec, std::string_view value);
// Numeric: rounded half away from zero to the field's decimals and written
// right-aligned.  Returns false, leaving the record untouched, when the
// value does not fit the width (it is never written as asterisks, which
// would lose the amount).
[[nodiscard]] bool writeNumeric(const DbfField& f, std::string& rec, const Num& value);
void writeLogical(const DbfField& f, std::string& rec, bool value);
// "YYYYMMDD", or empty / blanks for the empty date.
void writeDateText(const DbfField& f, std::string& rec, std::string_view yyyymmdd);
void writeDate(const DbfField& f, std::string& rec, const Date& value);

// A repair at open that dropped records the header counted (a power cut, a
// copy put over the table): the table's file name and how many records it
// lost.  The engine has no screen; it keeps these for whoever has one.
struct TableRepair {
    std::string table;  // e.g. "RENTA14.DBF", in upper case
    std::uint32_t lost = 0;
};
// The repairs of this process that dropped records, in the order made,
// each given once: the caller says them to the user.
std::vector<TableRepair> takeTableRepairs();

// ReadOnly: shared, and never written (no repair of a count either), as
// for another year's tables.
enum class OpenMode { Shared, Exclusive, ReadOnly };

class DbfTable {
public:
    // Opens a table.  The name is found whatever its letter case.  Throws
    // DbfError: Missing, InUse (exclusive wanted while another station has
    // it open, or another station has it exclusive), Damaged (short or bad
    // header, descriptors that do not fit, more records declared than the
    // file holds on a read-only open; the file is left untouched), Io.
    //
    // A file longer than its header says (a station killed in the middle of
    // an append) is repaired under the append lock: whole records past the
    // count are counted in, a partial trailing record is cut off.  A file
    // shorter than its count (a power cut, or a copy put over it), and a
    // tail of records with no deletion mark (the zeros a power cut leaves
    // where data never reached the disk), is repaired down to the last
    // whole record that begins with a mark; the indexes, whose count then
    // differs, are rebuilt by the area that opens them.
    static std::unique_ptr<DbfTable> open(const std::string& path,
                                          OpenMode mode = OpenMode::Shared);

    // Writes a new empty table with these fields (offsets are computed;
    // names are upper-cased).  An existing file of that name is replaced,
    // unless a station (this process included) has it open: then InUse, and
    // the file is left as it was, for what that station writes to go on
    // landing in the live table.  The new file is on disk, name and data,
    // before this returns.  Throws DbfError (BadValue for an invalid
    // layout, InUse, Io).
    static void create(const std::string& path, const std::vector<DbfField>& fields);

    ~DbfTable();
    DbfTable(const DbfTable&) = delete;
    DbfTable& operator=(const DbfTable&) = delete;

    const std::string& path() const { return path_; }
    bool exclusive() const { return exclusive_; }
    bool readOnly() const { return readOnly_; }
    const std::vector<DbfField>& fields() const { return fields_; }
    int fieldCount() const { return static_cast<int>(fields_.size()); }
    // 0-based position of a field by name (any letter case), -1 when none.
    int fieldIndex(std::string_view name) const;
    // The field by 0-based position or by name; throws NoField.
    const DbfField& field(int index) const;
    const DbfField& field(std::string_view name) const;
    int recordLength() const { return recLen_; }
    int headerLength() const { return hdrLen_; }
    // How many times an open has cut damage off the table (see the layout
    // above): what the indexes compare to know they were built after it.
    std::uint64_t repairs() const { return repairs_; }
    // How many times a replay of the log put changes back into the table
    // (see the layout above): the indexes compare it as they do repairs().
    std::uint32_t replays() const { return replays_; }

    // The record count as the header on disk says now.
    std::uint32_t recordCount() const;

    // A record of blanks (not deleted): what a read past the end gives.
    std::string blankRecord() const { return std::string(recLen_, ' '); }

    // Reads record `recno` (1-based) into buf; false when the file does not
    // hold it.  The caller checks the number against recordCount(): a
    // record past the count may be an append still under way.
    //
    // A record within a count this open has seen is in the file for as
    // long as the table is open here (only an exclusive open empties it).
    // Every read, write and append that finds such a record gone (another
    // program cut the file, or copied an older one over it) throws
    // DbfError Changed and writes nothing: the station never reads the
    // missing records as the end of the table, nor fills them with blanks.
    bool readRecord(std::uint32_t recno, std::string& buf) const;
    // Reads record `recno` when the header counts it, and says so; false
    // (buf blank-sized) for a record past the count, which may be an
    // append still under way.  The header is read again only for a number
    // above every count this open has seen: while the table is open here,
    // no other station can empty it (that needs the table exclusive), so
    // the count on disk never falls below one seen before.
    bool readCountedRecord(std::uint32_t recno, std::string& buf) const;
    // Reads `count` consecutive records from `recno` into buf (as many as
    // exist); returns how many were read.  For sequential passes.
    std::uint32_t readRecords(std::uint32_t recno, std::uint32_t count, std::string& buf) const;
    // The same, keeping only the first `head` bytes of each record, one
    // after another in buf: for a pass that reads only the fields at the
    // start of the records (the building of an index), which then need
    // not all be brought in.
    std::uint32_t readRecordHeads(std::uint32_t recno, std::uint32_t count, std::size_t head,
                                  std::string& buf) const;
    // Reads the records named in `recnos` (any order, 1-based) into buf, one
    // after another in that order, recordLength() bytes each; held[i] is 1
    // when the file holds record recnos[i] (a record it does not hold reads
    // as blanks).  Records close to each other in the file are read
    // together, in one read per run.  As with readRecord, the caller
    // decides what the count says about them.
    void readRecordList(const std::vector<std::uint32_t>& recnos, std::string& buf,
                        std::vector<std::uint8_t>& held) const;
    // The same, keeping only the first `head` bytes of each record, one
    // after another in buf: for a reading that needs only the fields at the
    // start of the records.  Where the file is mapped, those bytes are
    // taken from the mapping and the rest of each record is never copied.
    void readRecordHeadList(const std::vector<std::uint32_t>& recnos, std::size_t head, std::string& buf,
                            std::vector<std::uint8_t>& held) const;
    // Whether the file holds these records now, whole and byte for byte as
    // `bytes` holds them one after another (as readRecordList would read
    // them), checked without copying them.  False when that cannot be told
    // so cheaply (a network folder): the caller then reads them.
    bool sameRecords(const std::vector<std::uint32_t>& recnos, std::string_view bytes) const;
    // Writes a whole record, or some of its bytes; the station holds the
    // record's lock (see holdsLock).
    void writeRecord(std::uint32_t recno, std::string_view rec);
    void writeBytes(std::uint32_t recno, int offset, std::string_view bytes);

    // Appends a record and returns its number.  The new record is locked
    // for this station (its other record lock is released).  Returns 0
    // when another station holds the table lock: the table is in use.
    // `whileAppending`, when given, runs once the record and the count are
    // in the file and before any other append can start (the indexes are
    // brought up to date there, one append after another).
    std::uint32_t appendRecord(std::string_view rec,
                               const std::function<void(std::uint32_t recno)>& whileAppending = {});
    // Runs `fn` while no station is half way through an append: a count
    // read there is one that every index brought up to date by its
    // appends has reached.
    void whileNoAppend(const std::function<void()>& fn);

    // Locks, single attempts.  A station holds at most one record lock per
    // table: taking one releases the other.  The table lock fails while any
    // other station holds a record lock or the table lock.
    bool lockRecord(std::uint32_t recno);
    bool lockTable();
    void unlockAll();
    bool tableLocked() const { return tableLocked_; }
    // True when another station holds the table lock (not a record lock):
    // tells a table taken whole, as the file maintenance takes it, from a
    // record that another station is writing.
    bool tableLockedElsewhere() const;
    std::uint32_t lockedRecord() const { return lockedRec_; }
    // True when this station may write the record: it holds its lock or
    // the table lock, or the table is open exclusive.
    bool holdsLock(std::uint32_t recno) const;

    // The reservation of number `n` (0 to DbfLockBytes::kReservationCount
    // - 1), a lock of its own beside the record and table locks: one
    // attempt; false when another station holds it or `n` is out of range.
    // A station may hold several; they go when the table is closed.
    bool lockReservation(int n);
    // Drops every reservation this station holds in the table.
    void unlockReservations();
    // True when this station holds the reservation of number `n` (taken by
    // lockReservation on this open and not dropped since).
    bool holdsReservation(int n) const;

    // Forces written data to the disk.
    void flush();
    // The file's identity (its inode): a table put in place of another of
    // the same name has another.
    std::uint64_t fileId() const { return fileId_; }
    // The table's identity for the folder's log (header bytes 20-23): a
    // random number given at the first open for writing, kept by copies of
    // the file, new in a table made again.  A log's record acts only on
    // the table of its identity.
    std::uint32_t tableId() const { return tableId_; }
    // Whether this open wrote a change that the folder's log could not
    // hold (the log could not be made, or the table is open exclusive):
    // its volcado then forces the files.
    bool writtenWithoutLog() const { return sinDiario_; }
    // The folder's log (made at the first call); nullptr when it cannot be
    // made, and for a table open exclusive, whose changes are forced with
    // the file itself.
    Diario* diario();
    // The folder the table is in.
    std::string folder() const;

    // Makes every index built before now be rebuilt by the next area that
    // opens it: the count of replays goes up (the repairs stay as they are).
    void marcaIndicesParaReconstruir();
    // The open file, for forcing it to disk together with others
    // (syncDataTogether).
    int descriptor() const { return fd_; }
    // Removes every record; needs the table open exclusive.
    void zap();

    // Raised by every write of this process to any table: a block of
    // records read ahead for a scan is used only while it has not moved.
    static std::uint64_t writeGeneration();

private:
    struct DataLock;
    DbfTable() = default;
    std::uint32_t countOnDisk() const;
    std::uint32_t recordsThere(std::uint32_t recno, std::uint32_t count) const;
    bool readRecordAt(std::uint32_t recno, std::string& buf) const;
    bool holdsRecords(std::uint32_t count) const;
    void checkHeld(const std::vector<std::uint32_t>& recnos, const std::vector<std::uint8_t>& held) const;
    bool markAt(std::uint32_t recno) const;
    [[noreturn]] void changedOutside() const;
    void readHeader();
    void repairCount();
    bool setLock(short type, off_t start, off_t len, bool wait);
    void checkWriteLock(std::uint32_t recno) const;
    [[noreturn]] void ioError(const char* what) const;

    std::string path_;
    int fd_ = -1;
    bool exclusive_ = false;
    bool readOnly_ = false;
    bool lockedIo_ = false;  // a network folder: reads and writes take the data byte
    int hdrLen_ = 0;
    int recLen_ = 0;
    std::uint64_t repairs_ = 0;
    std::uint32_t replays_ = 0;
    std::uint64_t fileId_ = 0;
    std::uint32_t tableId_ = 0;
    void giveTableId();
    // The folder's log, found at the first change (and again when this
    // station left it meanwhile).
    std::shared_ptr<Diario> diario_;
    bool sinDiario_ = false;
    std::vector<DbfField> fields_;
    // Looked up by a view of the name, without making a string of it.
    struct HashNombre {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::unordered_map<std::string, int, HashNombre, std::equal_to<>> byName_;
    bool tableLocked_ = false;
    std::uint32_t lockedRec_ = 0;
    std::bitset<DbfLockBytes::kReservationCount> reservations_;
    // The highest record count read from the header or written by this
    // open; zero again after this open empties the table.
    mutable std::atomic<std::uint32_t> countSeen_{0};
    void sawCount(std::uint32_t n) const;
    // The file mapped, on a local disk only, so that reading records takes
    // no system call; it reaches well past the end so that appended
    // records come into it.
    SharedView view_;
    bool fromView(std::string& buf, off_t off) const;
    // The header's first bytes mapped for writing, on a local disk only,
    // so that an append stores its date and count without a system call.
    SharedView headView_;
    bool headViewTried_ = false;
    bool headerMapped();
};

}  // namespace qdx
