// Index files (.NDX): a B+tree of fixed-size pages on disk, shared by every
// station (process) that has the table open.
//
// Each entry is a key (exactly the expression's width) plus the record
// number; entries are unique and ordered as bytes by key, then by record
// number, so equal keys keep record-number order.
//
// Page 0 is the header: magic, format version, key expression, key type and
// width, the signature of the table the index belongs to, root, free list,
// entry count, a change counter that every write raises, and the table's
// record count the index is up to date with; then the update slots.
//
// Stations: every NdxFile opens the file itself.  Writes run under an
// exclusive lock and reads under a shared lock on a byte range of the file
// (open-file-description locks, so two NdxFile objects in one process are
// two stations as well).  Pages are cached, a bounded number of them, and
// only while the header's change counter has not moved: each operation
// reads the counter first, so every station sees every other station's
// writes at its next operation.  On a local file system a read whose pages
// are all cached and whose counter has not moved takes no lock and no
// system call: one look at the header, through a mapping of the file's
// first page, is enough (the reasoning is at Impl::reading in ndx.cpp).
// There a write, under its lock, reads and writes the header and the
// update slots, and stores a change of one page, through a writable
// mapping of the file: the same page cache a pread or pwrite goes through
// (Impl::fileMapped).
//
// Damage: open() checks the header against the expected expression and
// table; pages carry a checksum and are checked as they are read.  Any
// mismatch or damage throws NdxError with code NeedsRebuild, which the
// caller answers by building the index again (NdxFile::create, or
// rebuild() of the open file).  A writer
// that dies half-way through a change of several pages leaves the header
// marked, and the next operation of any station reports NeedsRebuild as
// well.  An append that adds one entry to one leaf is committed by its
// header write alone; one that dies before it leaves the index behind the
// table's count (below).
//
// A table write and the index update that follows it are two writes of two
// files; a station may die between them.  Either way the next open sees it:
//  - an appended record: the index records the table's count it is up to
//    date with (insertAppended), and the caller compares it with the
//    table's count when it opens the index (tableCount()); the next
//    append of any station finds the count behind too;
//  - a record whose key changes: beginUpdate() marks the index "update in
//    progress" for this station before the record is written, replace()
//    clears the mark.  The mark is a byte of an update slot whose lock the
//    station holds while it has the file open, so a mark whose lock is free
//    was left by a station that is gone: open() and every write of any
//    station then report NeedsRebuild, while marks of live stations, which
//    are simply at work, do not count.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/keyexpr.h"
#include "platform/lockbytes.h"

namespace qdx {

enum class NdxErrc {
    Io,            // the operating system refused a read, write or lock
    Missing,       // open(): no such file
    NeedsRebuild,  // header does not match, or a damaged page was met
    KeyTooLong,    // a key longer than the index's key width
    BadExpr,       // the key expression does not compile
};

class NdxError : public std::runtime_error {
public:
    NdxError(NdxErrc code, const std::string& what) : std::runtime_error(what), code_(code) {}
    NdxErrc code() const { return code_; }

private:
    NdxErrc code_;
};

// What an index records about its table: the table's name, its field
// layout (names, types, widths, decimals) and how many times an open has
// cut damage off the table (DbfTable::repairs).  An index built for another
// table, for an older layout of the same table, or before the table lost
// records to a repair, does not open.
struct TableSignature {
    std::string tableName;  // e.g. "RENTA14" (compared in upper case)
    std::uint64_t layoutHash = 0;

    // `repairs` and `replays`: the table's counts (DbfTable), so that an
    // index built before a repair or a replay no longer matches.
    static TableSignature of(std::string_view tableName, std::span<const FieldDesc> fields,
                             std::uint64_t repairs = 0, std::uint32_t replays = 0);
};

enum class SeekResult {
    Found,     // on the first entry whose key begins with the sought bytes
    NotFound,  // on the first entry greater than them, or at the end
};

// A position in an index: the entry it stands on, plus where that entry was
// found the last time.  The position survives other stations' writes: when
// the change counter has moved, the next step finds its way again from the
// (key, record number) it stands on, even if that entry is gone.
class NdxCursor {
public:
    enum class State { Unset, OnEntry, Bof, Eof };

    State state() const { return state_; }
    bool onEntry() const { return state_ == State::OnEntry; }
    bool eof() const { return state_ == State::Eof; }
    bool bof() const { return state_ == State::Bof; }
    // The key and record number of the entry; only meaningful on an entry.
    std::string_view key() const { return std::string_view(entry_).substr(0, keyWidth_); }
    std::uint32_t recno() const { return recno_; }

private:
    friend class NdxFile;
    State state_ = State::Unset;
    std::string entry_;  // key + record number as stored
    std::size_t keyWidth_ = 0;
    std::uint32_t recno_ = 0;
    std::uint32_t leaf_ = 0;      // page and slot where it was found ...
    std::uint32_t slot_ = 0;
    std::uint64_t counter_ = 0;   // ... valid while the counter is this
    const void* owner_ = nullptr;
};

class NdxFile {
public:
    // Pages kept in memory per open index, at most: 16 MiB, enough for
    // every page of an index of about a million short keys, so that the
    // seeks of a table that size find their pages in memory.  Pages take
    // memory only as they are read.
    static constexpr std::size_t kDefaultCachePages = 4096;
    // Feeds the records of the table to create(): stores the next record
    // and its number and returns true, or returns false at the end.
    using RecordSource = std::function<bool(std::string_view& record, std::uint32_t& recno)>;

    // Builds the index at `path` from every record of the table, replacing
    // what the file held (the file is rewritten in place under the write
    // lock, so stations that have it open see the new index).  The index
    // is then up to date with the table's count as the highest record
    // number given.  Throws NdxError (Io, KeyTooLong).
    static NdxFile create(const std::string& path, const KeyExpr& expr,
                          const TableSignature& table, const RecordSource& records,
                          std::size_t cachePages = kDefaultCachePages);
    // The same on this open file, which keeps its update slot and mark: an
    // update under way goes on after the rebuild.  The build answers the
    // marks of stations already gone when it begins; a station that dies
    // while it runs may have written its record after the build read it,
    // so its mark stays and the next open or write rebuilds again.
    void rebuild(const RecordSource& records);
    // rebuild() of several open indexes of one table, reading its records
    // once for all of them.
    static void rebuildAll(std::span<NdxFile* const> files, const RecordSource& records);

    // Marks the index at `path` as one whose pages cannot be trusted (the
    // header's "write in progress" mark, as a writer that died leaves it),
    // so that the next station that opens or uses it rebuilds it.  For
    // files a power cut may have left with some pages written and others
    // not.  Not forced.  False when the file could not be written (a
    // missing file, or a header already damaged, needs nothing).
    static bool markForRebuild(const std::string& path);

    // Opens an existing index.  The header must carry `expr`'s text (same
    // bytes, letter case aside), its key type and width, and the table's
    // signature, and no station may have died in an update of it;
    // otherwise NdxError NeedsRebuild.  A missing file: Missing.  Whether it
    // is up to date with the table's count is the caller's to compare.
    static NdxFile open(const std::string& path, const KeyExpr& expr,
                        const TableSignature& table,
                        std::size_t cachePages = kDefaultCachePages);

    NdxFile(NdxFile&&) noexcept;
    NdxFile& operator=(NdxFile&&) noexcept;
    ~NdxFile();

    const KeyExpr& expr() const;
    std::size_t keyWidth() const;
    KeyType keyType() const;
    const std::string& path() const;

    // The key of a record under this index's expression.
    std::string keyOf(std::string_view record) const;

    // Changing entries.  A key shorter than the width is padded with
    // blanks; a longer one throws NdxError KeyTooLong and changes nothing.
    // insert() of an entry that is already there changes nothing.
    void insert(std::string_view key, std::uint32_t recno);
    // Returns false when the entry was not there.
    bool remove(std::string_view key, std::uint32_t recno);
    // Moves a record from one key to another (nothing when they are equal)
    // in one write, and ends this station's update (endUpdate()).
    void replace(std::string_view oldKey, std::string_view newKey, std::uint32_t recno);
    // Enters the record just appended to the table as number `recno`, and
    // the index is up to date with the table's count `recno`.  Call it
    // while no other append can start.  An index that is not up to date
    // with the count before it (records appended without their entries,
    // by another program or a station that died) throws NeedsRebuild.
    void insertAppended(std::string_view key, std::uint32_t recno);

    // The same, from record bytes.
    void insertRecord(std::string_view record, std::uint32_t recno);
    void insertAppendedRecord(std::string_view record, std::uint32_t recno);
    void updateRecord(std::string_view oldRecord, std::string_view newRecord, std::uint32_t recno);

    // An update of a record whose key changes: beginUpdate(), then the
    // record is written to the table, then replace() moves its entry and
    // clears the mark.  endUpdate() clears it when the entry needs no move;
    // abandonUpdate(), after a failure in between, lets the slot go and
    // leaves the mark, so that the index is rebuilt as if the station had
    // died.  Throws NdxError Io.
    void beginUpdate();
    void endUpdate();
    void abandonUpdate();
    bool updating() const;
    // The open file, for forcing it to disk together with others
    // (syncDataTogether).
    int descriptor() const;

    // Places the cursor on the first entry whose key begins with `key`
    // (Found).  Otherwise (NotFound) a soft seek leaves it on the first entry
    // greater than `key`, or at the end when there is none, and a plain seek
    // leaves it at the end.  A key longer than the width throws KeyTooLong.
    SeekResult seek(NdxCursor& c, std::string_view key, bool soft = false);

    // Walks.  Each returns true when the cursor stands on an entry after it.
    // next() past the last entry leaves the cursor at Eof, prev() before the
    // first at Bof; next() from Bof (or from a cursor never placed) gives the
    // first entry and prev() from Eof (or never placed) the last one.
    bool first(NdxCursor& c);
    bool last(NdxCursor& c);
    bool next(NdxCursor& c);
    bool prev(NdxCursor& c);
    // Places the cursor on the entry (key, recno) when it exists.
    bool find(NdxCursor& c, std::string_view key, std::uint32_t recno);

    // Every entry whose key begins with `prefix`, in index order, read in
    // one pass: their record numbers into `recnos` and, when `keys` is
    // given, their keys one after another (keyWidth() bytes each).  Returns
    // how many.  A prefix longer than the width throws KeyTooLong.
    std::size_t collect(std::string_view prefix, std::vector<std::uint32_t>& recnos,
                        std::string* keys = nullptr);

    std::uint64_t count();
    // The table's record count the index is up to date with.
    std::uint64_t tableCount();
    // The header's change counter as it stands on disk now.
    std::uint64_t changeCounter();

    // Reads every page and checks the whole tree (order, links, counts).
    // Throws NdxError NeedsRebuild on the first fault.
    void verify();

    struct Impl;

private:
    explicit NdxFile(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace qdx
