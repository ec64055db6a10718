#include "platform/ndx.h"
#include "platform/fileio.h"
#include "platform/text.h"
#include "platform/systemtext.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <unordered_map>
#include <vector>

namespace qdx {

namespace {

// ---- On-disk layout ----------------------------------------------------------
//
// Page 0, the header (the first kHeaderBytes bytes are used, the rest is 0):
//   0 u32 checksum of bytes 4..kHeaderBytes-1
//   4 8 bytes magic
//  12 u32 format version        16 u32 page size
//  20 u8 key type ('C'/'N')     21 u8 write in progress (1 while a writer works)
//  22 u16 key width             24 u32 root page
//  28 u32 pages in the file     32 u32 first free page (0: none)
//  36 u32 height (root level; leaves are level 0)
//  40 u64 change counter        48 u64 entries
//  56 u64 table layout hash     64 16 bytes table name, blank-padded
//  80 u64 the table's record count the index is up to date with
//  88 u16 expression length     90 the expression text
//
// Then, still in page 0 but outside the header, the update slots: one byte
// per slot, 1 while the station holding that slot's lock has written a
// record of the table and not yet brought this index up to date with it.
// Only the slot's holder writes its byte (a single byte, so without the
// file's lock); a byte that is 1 while nobody holds its lock was left by a
// station that died in between, and the index needs rebuilding.
//
// Every other page:
//   0 u32 checksum of bytes 4..kPage-1    4 u32 its own page number
//   8 u8 kind (leaf, inner, free)         9 u8 level     10 u16 entries
//  12 u32 leaf: previous leaf; inner: first child; free: next free page
//  16 u32 leaf: next leaf
//  20 leaf: entries of (key, record number); inner: (key, record number,
//     child) triples, the child holding entries from that key up.
// Integers are little-endian except the record number inside an entry,
// which is big-endian so that an entry compares as bytes.
//
// Files of format version 1 (before the table count and the slots) are
// answered with NeedsRebuild, so they are built again once.

constexpr std::size_t kPage = 4096;
constexpr std::size_t kHeaderBytes = 512;
constexpr std::size_t kPageHead = 20;
constexpr std::size_t kPrevLeaf = 12, kNextLeaf = 16;  // a leaf's links in its page
constexpr char kMagic[8] = {'Q', 'D', 'X', 'N', 'D', 'X', '\x1A', '\0'};
constexpr std::uint32_t kVersion = 2;
constexpr std::size_t kExprAt = 90;
constexpr std::size_t kMaxExprText = kHeaderBytes - kExprAt;
constexpr std::uint8_t kLeaf = 1, kInner = 2, kFree = 3;
constexpr std::uint32_t kMaxHeight = 32;
// The byte that every operation locks, shared to read and exclusive to
// write.
constexpr off_t kLockOffset = NdxLockBytes::kFile;
// The update slots: their bytes in page 0 and their lock bytes.
constexpr std::size_t kSlots = std::size_t(NdxLockBytes::kSlotCount);
constexpr off_t kSlotBytes = off_t(kHeaderBytes);
constexpr off_t kSlotLocks = NdxLockBytes::kSlots;

// The record number inside an entry, big-endian.
std::uint32_t getRecno(const std::uint8_t* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}
void putRecno(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = std::uint8_t(v >> (8 * (3 - i)));
}
std::uint32_t checksum(const std::uint8_t* p, std::size_t n) { return checksumBytes(p, n); }

// The expression as compared between the header and the caller: letter case
// and blanks outside quoted literals do not count.
std::string normalizeExpr(std::string_view s) {
    std::string r;
    char quote = 0;
    for (char c : s) {
        if (quote) {
            r.push_back(c);
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'' || c == '[') {
            quote = c == '[' ? ']' : c;
            r.push_back(c);
        } else if (c != ' ' && c != '\t') {
            r.push_back(asciiUpper(c));
        }
    }
    return r;
}

std::string padName(std::string_view name) {
    std::string n = asciiUpper(name).substr(0, 16);
    n.resize(16, ' ');
    return n;
}

int cmpBytes(const std::uint8_t* a, std::size_t na, const std::uint8_t* b, std::size_t nb) {
    int c = std::memcmp(a, b, std::min(na, nb));
    if (c != 0) return c;
    return na < nb ? -1 : na > nb ? 1 : 0;
}

struct Header {
    char keyType = 'C';
    std::uint8_t dirty = 0;
    std::uint16_t keyWidth = 0;
    std::uint32_t root = 0, pageCount = 0, freeHead = 0, height = 0;
    std::uint64_t counter = 0, entries = 0, layoutHash = 0;
    std::uint64_t tableCount = 0;
    std::string tableName;  // 16 bytes
    std::string exprText;
};

void encodeHeader(const Header& h, std::uint8_t* p) {
    std::memset(p, 0, kHeaderBytes);
    std::memcpy(p + 4, kMagic, 8);
    put32(p + 12, kVersion);
    put32(p + 16, kPage);
    p[20] = std::uint8_t(h.keyType);
    p[21] = h.dirty;
    put16(p + 22, h.keyWidth);
    put32(p + 24, h.root);
    put32(p + 28, h.pageCount);
    put32(p + 32, h.freeHead);
    put32(p + 36, h.height);
    put64(p + 40, h.counter);
    put64(p + 48, h.entries);
    put64(p + 56, h.layoutHash);
    std::memcpy(p + 64, h.tableName.data(), 16);
    put64(p + 80, h.tableCount);
    put16(p + 88, std::uint16_t(h.exprText.size()));
    std::memcpy(p + kExprAt, h.exprText.data(), h.exprText.size());
    put32(p, checksum(p + 4, kHeaderBytes - 4));
}

// Reads a header; returns an empty string when it is sound, else why not.
std::string decodeHeader(const std::uint8_t* p, Header& h) {
    if (std::memcmp(p + 4, kMagic, 8) != 0) return "no es un indice";
    if (get32(p) != checksum(p + 4, kHeaderBytes - 4)) return "cabecera danada";
    if (get32(p + 12) != kVersion) return "version de formato distinta";
    if (get32(p + 16) != kPage) return "tamano de pagina distinto";
    h.keyType = char(p[20]);
    h.dirty = p[21];
    h.keyWidth = get16(p + 22);
    h.root = get32(p + 24);
    h.pageCount = get32(p + 28);
    h.freeHead = get32(p + 32);
    h.height = get32(p + 36);
    h.counter = get64(p + 40);
    h.entries = get64(p + 48);
    h.layoutHash = get64(p + 56);
    h.tableName.assign(reinterpret_cast<const char*>(p + 64), 16);
    h.tableCount = get64(p + 80);
    std::size_t n = get16(p + 88);
    if (n > kMaxExprText) return "cabecera danada";
    h.exprText.assign(reinterpret_cast<const char*>(p + kExprAt), n);
    if (h.pageCount < 2 || h.root == 0 || h.root >= h.pageCount || h.freeHead >= h.pageCount ||
        h.height > kMaxHeight || h.keyWidth == 0 || h.keyWidth > KeyExpr::kMaxWidth ||
        (h.keyType != 'C' && h.keyType != 'N'))
        return "cabecera danada";
    return {};
}

// A bounded set of pages kept in memory, replaced by the clock rule.  A
// page is found by its number in a table as long as the file has pages, so
// that a look-up is one index; buffers are allocated as pages come in and
// kept when the cache is emptied, so that the next tree fills them again.
class PageCache {
public:
    explicit PageCache(std::size_t cap) : cap_(std::max<std::size_t>(cap, 8)) {}

    std::uint8_t* find(std::uint32_t no) {
        if (no >= where_.size() || where_[no] == kNone) return nullptr;
        const std::uint32_t s = where_[no];
        ref_[s] = 1;
        return data_[s].get();
    }

    // A slot for page `no` (its old content is undefined).
    std::uint8_t* slot(std::uint32_t no) {
        if (std::uint8_t* p = find(no)) return p;
        std::size_t s;
        if (used_ < cap_) {
            s = used_++;
            if (s == data_.size()) {
                data_.push_back(std::make_unique<std::uint8_t[]>(kPage));
                no_.push_back(kNone);
                ref_.push_back(0);
            }
        } else {
            while (ref_[hand_]) {
                ref_[hand_] = 0;
                hand_ = (hand_ + 1) % cap_;
            }
            s = hand_;
            hand_ = (hand_ + 1) % cap_;
        }
        if (no_[s] != kNone) where_[no_[s]] = kNone;
        if (no >= where_.size()) where_.resize(std::max<std::size_t>(no + 1, where_.size() * 2), kNone);
        where_[no] = std::uint32_t(s);
        no_[s] = no;
        ref_[s] = 1;
        return data_[s].get();
    }

    void drop(std::uint32_t no) {
        if (no >= where_.size() || where_[no] == kNone) return;
        const std::uint32_t s = where_[no];
        no_[s] = kNone;
        ref_[s] = 0;
        where_[no] = kNone;
    }

    void clear() {
        std::fill(where_.begin(), where_.end(), kNone);
        std::fill(no_.begin(), no_.end(), kNone);
        std::fill(ref_.begin(), ref_.end(), 0);
        used_ = 0;
        hand_ = 0;
    }

private:
    static constexpr std::uint32_t kNone = 0xFFFFFFFFu;  // a slot holding no page, a page in no slot
    std::size_t cap_;
    std::size_t used_ = 0;  // slots handed out since the last clear()
    std::vector<std::unique_ptr<std::uint8_t[]>> data_;
    std::vector<std::uint32_t> no_;
    std::vector<std::uint8_t> ref_;
    std::vector<std::uint32_t> where_;  // by page number: its slot, or kNone
    std::size_t hand_ = 0;
};

using Buf = std::vector<std::uint8_t>;

// An entry wider than sixteen bytes in the sort of an index build: its
// first sixteen bytes as two big-endian numbers, and its place among the
// entries.
struct Orden {
    std::uint64_t hi, lo;
    std::uint32_t at;
};
// An entry of sixteen bytes or fewer, whole, as two big-endian numbers.
struct Par {
    std::uint64_t hi, lo;
};

// The buffers of index builds, kept from one build to the next in each
// thread: a build of a large table fills megabytes, and memory the process
// already has costs no page faults to fill again.
struct Scratch {
    std::vector<std::vector<std::uint8_t>> flats;  // the entries of each index
    std::vector<Orden> order;
    std::vector<Par> pares, paresOtros;  // the second for sortPares()
    std::vector<std::uint8_t> run;  // pages on their way to the file
};
Scratch& scratch() {
    thread_local Scratch s;
    return s;
}

// Sorts pairs as 128-bit numbers (hi, then lo): a radix sort, least
// significant byte first, with one count of every byte's values up front and
// then one stable pass per byte whose value is not the same in every pair
// (blanks that pad the keys and the high bytes of record numbers, mostly).
// `spare` is scratch of the same size; the sorted pairs end up in `v`.
void sortPares(std::vector<Par>& v, std::vector<Par>& spare) {
    const std::size_t n = v.size();
    if (n < 512) {
        std::sort(v.begin(), v.end(), [](const Par& a, const Par& b) { return a.hi != b.hi ? a.hi < b.hi : a.lo < b.lo; });
        return;
    }
    std::vector<std::uint32_t> counts(16 * 256, 0);
    for (const Par& p : v)
        for (int b = 0; b < 8; ++b) {
            ++counts[std::size_t(b) * 256 + ((p.lo >> (8 * b)) & 0xFF)];
            ++counts[std::size_t(b + 8) * 256 + ((p.hi >> (8 * b)) & 0xFF)];
        }
    spare.resize(n);
    for (int b = 0; b < 16; ++b) {
        std::uint32_t* c = counts.data() + std::size_t(b) * 256;
        if (std::any_of(c, c + 256, [&](std::uint32_t k) { return k == n; })) continue;
        std::uint32_t at = 0;
        for (int d = 0; d < 256; ++d) {
            const std::uint32_t k = c[d];
            c[d] = at;
            at += k;
        }
        const int shift = 8 * (b & 7);
        const Par* from = v.data();
        Par* to = spare.data();
        if (b < 8)
            for (std::size_t i = 0; i < n; ++i) to[c[(from[i].lo >> shift) & 0xFF]++] = from[i];
        else
            for (std::size_t i = 0; i < n; ++i) to[c[(from[i].hi >> shift) & 0xFF]++] = from[i];
        v.swap(spare);
    }
}


// Thrown inside a read without the lock when it needs a page that is not in
// memory and the index has changed since the read began: the read is run
// again under the lock.
struct NeedsLock {};

}  // namespace

// ---- The open index ------------------------------------------------------------

struct NdxFile::Impl {
    std::string path;
    int fd = -1;
    KeyExpr expr;
    std::string tableName;  // padded to 16
    std::uint64_t layoutHash = 0;
    std::size_t width = 0;      // key bytes
    std::size_t esize = 0;      // entry bytes: key + record number
    std::size_t leafCap = 0;    // entries per leaf
    std::size_t innerCap = 0;   // keys per inner page
    Header hdr;
    bool cacheValid = false;  // pages cached belong to hdr.counter
    PageCache cache;
    bool lockFreeReads = false;  // the file system allows reads without the lock
    SharedView view;             // page 0 mapped, for those reads (lockFreeReads)
    bool viewTried = false;
    bool writeViewFailed = false; // ... could not be made writable for the write side
    bool lockFree = false;       // a read without the lock is under way
    bool midLocked = false;      // ... which has taken the shared lock since
    int slot = -1;               // the update slot whose lock this open holds
    bool marked = false;         // ... and whose byte it has set to 1
    bool deferMark = false;      // a change under writing(): its mark waits for its end
    bool commitsAlone = false;   // ... and one page of it needs no mark (an append)
    bool wrote = false;          // a write of the change under way reached the file

    Impl(std::size_t cachePages) : cache(cachePages) {}
    ~Impl() {
        if (fd >= 0) ::close(fd);
    }

    [[noreturn]] void needsRebuild(const std::string& why) const {
        throw NdxError(NdxErrc::NeedsRebuild, "Indice " + path + ": " + why + "; hay que reconstruirlo");
    }
    [[noreturn]] void ioError(const char* what) const {
        throw NdxError(NdxErrc::Io, "Indice " + systemText(path) + ": error de " + what + ": " + systemError(errno));
    }

    void setShape(const KeyExpr& e) {
        expr = e;
        width = e.width();
        esize = width + 4;
        leafCap = (kPage - kPageHead) / esize;
        innerCap = (kPage - kPageHead) / (esize + 4);
    }

    // ---- Locks: held for the span of one operation.
    class Lock {
    public:
        Lock(const Impl& im, bool exclusive) : im_(im) { set(exclusive ? F_WRLCK : F_RDLCK); }
        ~Lock() { lockRange(im_.fd, F_UNLCK, kLockOffset, 1, false); }
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

    private:
        void set(short type) {
            if (!lockRange(im_.fd, type, kLockOffset, 1, true)) im_.ioError("bloqueo");
        }
        const Impl& im_;
    };

    // ---- Raw I/O.
    void preadAll(std::uint8_t* p, std::size_t n, off_t off) const {
        ssize_t r = preadFull(fd, p, n, off);
        if (r < 0) ioError("lectura");
        if (std::size_t(r) < n) needsRebuild("fichero mas corto que su cabecera");
    }
    void pwriteAll(const std::uint8_t* p, std::size_t n, off_t off) {
        if (!pwriteFull(fd, p, n, off)) ioError("escritura");
        wrote = true;
    }
    // Stores through the writable mapping (fileMapped): true when stored;
    // false where the bytes lie past the end of the file, which the caller
    // then writes by pwrite.  A store refused as a failed write throws.
    bool stored(std::size_t off, const void* p, std::size_t n) {
        errno = 0;
        if (view.put(off, p, n)) {
            wrote = true;
            return true;
        }
        if (errno == EIO) ioError("escritura");
        return false;
    }

    // ---- Header.
    // Reads the header at the start of every operation; when the change
    // counter has moved, whatever is cached is dropped.
    void refresh() {
        std::uint8_t buf[kHeaderBytes];
        preadAll(buf, kHeaderBytes, 0);
        useHeader(buf);
    }
    void useHeader(const std::uint8_t* buf) {
        // Unchanged counter, sound header: nothing else can have changed.
        if (cacheValid && get64(buf + 40) == hdr.counter && buf[21] == 0 &&
            std::memcmp(buf + 4, kMagic, 8) == 0 && get32(buf) == checksum(buf + 4, kHeaderBytes - 4))
            return;
        Header h;
        std::string why = decodeHeader(buf, h);
        if (!why.empty()) needsRebuild(why);
        if (h.dirty) needsRebuild("una escritura quedo a medias");
        if (!cacheValid || h.counter != hdr.counter) {
            cache.clear();
            // Rebuilt by another station for another expression or table?
            if (h.keyWidth != width || h.keyType != char(expr.type()) || h.layoutHash != layoutHash ||
                h.tableName != tableName || normalizeExpr(h.exprText) != normalizeExpr(expr.text()))
                needsRebuild("la cabecera no corresponde a la tabla o a la clave");
            cacheValid = true;
        }
        hdr = h;
    }

    // ---- Reads.
    //
    // Every read first makes sure that what it uses is the index as it
    // stands on disk now.  The usual way: take the shared lock, read the
    // header (refresh()), work, unlock.  The short way, with no lock: one
    // read of the header; when its change counter is the one our cached
    // pages belong to and no write is marked in progress, the read runs on
    // the cached pages alone.  Why that answer is as fresh as a locked one:
    //  - A writer holds the exclusive lock and raises the counter in its
    //    last header write, after its last page; a change of several pages
    //    marks the header "write in progress" before it changes any of
    //    them and clears the mark in that last write.  (An append of one
    //    page needs no mark; a writer dead before its last write leaves
    //    at most one entry more under the old counter: see writing().)
    //    Counters never come back (a rebuilt file continues its old
    //    counter), so one counter value names one tree.
    //  - Our cached pages were read under the shared lock while the counter
    //    was hdr.counter (no writer at work then), or written by ourselves
    //    under the exclusive lock that ended with that counter: they are
    //    exactly the tree of that counter.
    //  - The header is copied from a mapping of page 0 (or read by one
    //    pread when there is none), both the page cache that every station
    //    writes through (lockFreeReads: local file systems only), so it
    //    shows every header write completed before it.  Seeing the
    //    same counter and no mark means no writer had begun on this tree
    //    when we looked: the tree on disk at that instant is the one we
    //    hold, and the read answers as if it had run entirely at that
    //    instant.  A writer that starts afterwards changes the file, not
    //    our copies, and the next read sees its mark or its new counter.
    //  - A header caught half-written fails its checksum or magic: that
    //    falls back to the usual way.  A page not in memory is never read
    //    without the lock: the read takes it then (lockMidRead).
    bool unchangedSinceCache() {
        if (!lockFreeReads || !cacheValid) return false;
        std::uint8_t buf[kHeaderBytes];
        // The header through a mapping of page 0 when there is one: the
        // same page cache a pread reads, without the system call.
        if (!view.mapped() && !viewTried) {
            viewTried = true;
            (void)view.map(fd, kPage);
        }
        const bool got = view.mapped() ? view.copy(buf, 0, kHeaderBytes)
                                       : preadFull(fd, buf, kHeaderBytes, 0) == ssize_t(kHeaderBytes);
        return got && get64(buf + 40) == hdr.counter && buf[21] == 0 &&
               std::memcmp(buf + 4, kMagic, 8) == 0 && get32(buf) == checksum(buf + 4, kHeaderBytes - 4);
    }

    // Runs a read: the short way when unchangedSinceCache(), else under the
    // shared lock.  A page missing from memory on the short way takes the
    // lock there and then (lockMidRead); only when the index changed
    // meanwhile is the read run again, from the start, under the lock.
    // `c` is the cursor the read moves; it is put back before a new run.
    template <class F>
    auto reading(NdxCursor* c, F&& f) -> decltype(f()) {
        if (unchangedSinceCache()) {
            NdxCursor saved;
            if (c) saved = *c;
            lockFree = true;
            struct Fin {
                Impl& im;
                ~Fin() {
                    im.lockFree = false;
                    if (im.midLocked) {
                        lockRange(im.fd, F_UNLCK, kLockOffset, 1, false);
                        im.midLocked = false;
                    }
                }
            };
            try {
                Fin fin{*this};
                return f();
            } catch (const NeedsLock&) {
                if (c) *c = std::move(saved);
            }
        }
        Lock lock(*this, false);
        refresh();
        return f();
    }

    // On the short way, a page that is not in memory: takes the shared
    // lock and reads the header again.  The same counter, unmarked, means
    // no writer has begun since the short way looked (counters never come
    // back, and a writer marks the header before it changes a page, under
    // the exclusive lock that the shared one now keeps out): the file is
    // still the tree whose pages are cached, and the read goes on under the
    // lock, reading pages as a locked read does.  False, and no lock, when
    // it changed: the read starts again.
    bool lockMidRead() {
        if (!lockRange(fd, F_RDLCK, kLockOffset, 1, true)) ioError("bloqueo");
        std::uint8_t buf[kHeaderBytes];
        if (preadFull(fd, buf, kHeaderBytes, 0) == ssize_t(kHeaderBytes) && get64(buf + 40) == hdr.counter &&
            buf[21] == 0 && std::memcmp(buf + 4, kMagic, 8) == 0 &&
            get32(buf) == checksum(buf + 4, kHeaderBytes - 4)) {
            midLocked = true;
            lockFree = false;
            return true;
        }
        lockRange(fd, F_UNLCK, kLockOffset, 1, false);
        return false;
    }

    // The file for the write side, its first `upTo` bytes at least: on a
    // local file system through a writable mapping of it.  Only the
    // header page is stored so (the header and the update slots, written
    // by every change); the other pages go by pwrite (see writePending).
    // The mapping is
    // the page cache that every station's pread and mapped read look at,
    // so a store there is seen by them exactly as a pwrite would be, and
    // goes to disk with the file's other pages; it only saves the system
    // call.  It reaches past the file's end, so that the file grows into
    // it: a page past the end (the new page of a split, a file still
    // empty) cannot be stored so, put() answers false there and the page
    // goes by pwrite, which extends the file.  A writer killed in the
    // middle of a store leaves a page or header whose checksum fails:
    // every station that reads it from the file then rebuilds, as for a
    // mark.  A network folder (or a mapping refused) keeps pread/pwrite.
    //
    // That reasoning needs the index page to be made of whole system
    // pages: with a larger system page, a new index page inside the file's
    // last system page but past its end would be stored where no read
    // sees it and the growing file does not keep it.  There the writes
    // keep pwrite.
    bool fileMapped(std::size_t upTo) {
        if (!lockFreeReads || writeViewFailed) return false;
        if (const std::size_t sys = systemPageSize(); sys > kPage || kPage % sys != 0) return false;
        if (view.writable() && view.size() >= upTo) return true;
        struct stat st {};
        if (::fstat(fd, &st) == 0) {
            // Room for the file to double, and a megabyte at least: only
            // address space.
            std::size_t len = std::max({upTo, std::size_t(st.st_size)}) * 2;
            len = std::max<std::size_t>(len, std::size_t{1} << 20);
            len = (len + kPage - 1) / kPage * kPage;
            // Replaces the read-only view of the reads, if one was made.
            if (view.mapWritable(fd, len, true)) {
                viewTried = true;
                return true;
            }
        }
        // Refused: the writes keep pread/pwrite, the reads may map page 0.
        writeViewFailed = true;
        viewTried = false;
        return false;
    }
    bool pageZeroMapped() { return fileMapped(kPage); }

    void writeHeader() {
        std::uint8_t buf[kHeaderBytes];
        encodeHeader(hdr, buf);
        // A writer killed in the middle of the store leaves a header whose
        // checksum fails: every station then rebuilds, as for a marked one.
        if (pageZeroMapped() && stored(0, buf, kHeaderBytes)) return;
        pwriteAll(buf, kHeaderBytes, 0);
    }

    // A change marks the header "write in progress" before its first page,
    // so that a writer that dies half-way leaves a header every station
    // refuses; the end of the change raises the change counter and clears
    // the mark in one header write.  Changes call touch() before they write
    // anything; an operation that found nothing to change writes nothing.
    // Under writing() the mark is written at the end of the change, before
    // its pages (which all wait in `pending` until then), and only when it
    // is needed (see writing()).
    void touch() {
        if (hdr.dirty) return;
        hdr.dirty = 1;
        if (!deferMark) writeHeader();
    }
    void endWrite() {
        hdr.dirty = 0;
        ++hdr.counter;
        writeHeader();
    }

    // Runs a change under the exclusive lock, on the index as it stands now
    // and after a look at the update slots; `f` calls touch() before it
    // writes.
    //
    // The header and the slots after it are read in one read (or one copy
    // from the mapping of page 0).  The pages a change writes are kept
    // aside (pending) and written at its end, each page once however often
    // the change rewrote it, pages that follow each other in the file in
    // one write: the mark first, then the pages, then the header write that
    // raises the counter and clears the mark.
    //
    // An append that changes one page (one more entry in a leaf, the usual
    // case) and raises the table's count the index is up to date with
    // (commitsAlone) writes no mark: its page, then the header.  The header
    // write commits it; until then the change is invisible to everyone who
    // trusts the counter, and a writer that dies between the two is caught
    // by the table's count.  Why each station stays right then:
    //  - What is on disk: the leaf with the new entry, under the old header
    //    (old counter, old entry count, the table count without the new
    //    record).  The tree is whole either way: one leaf holds one entry
    //    more, within the key range its parents give it, no link or page
    //    count changed.  The new entry names a record the table holds (the
    //    table's record is written before its index entries).
    //  - A read without the lock (unchangedSinceCache) that sees the old
    //    counter while the writer is between its two writes answers from
    //    the pages it cached for that counter, the tree before the append,
    //    which is the tree as committed at that instant.  A page it does
    //    not hold sends it to the lock (lockMidRead), which waits for the
    //    writer: the counter has then moved and the read starts again.
    //  - A read under the lock cannot run between the two writes.  After a
    //    writer died there, reads see the old tree, or the old tree with
    //    the one extra entry where they read that leaf from the file: both
    //    sound trees, the difference one record that the table holds.
    //  - The dead writer's record is past the index's table count: the next
    //    append of any station (insertAppended) and the next open of the
    //    index (WorkArea::setIndexes) find the count behind and rebuild, as
    //    after an appender that died before entering its record at all.  A
    //    change of another kind meanwhile keeps the tree sound (it rewrites
    //    the leaf whole, with or without the extra entry) and the count
    //    behind.
    // A change of several pages (a split, a key move) could leave a tree
    // that is not whole, and keeps the mark.
    //
    // A change that fails half way leaves the mark on the file if it had
    // begun writing, that is, if one of its writes reached the file (as if
    // its writer had died), and drops what this open cached, which may
    // hold pages it did not commit.
    template <class F>
    auto writing(F&& f) -> decltype(f()) {
        Lock lock(*this, true);
        std::uint8_t buf[kHeaderBytes + kSlots];
        if (!(pageZeroMapped() && view.copy(buf, 0, sizeof buf))) {
            const ssize_t n = preadFull(fd, buf, sizeof buf, 0);
            if (n < 0) ioError("lectura");
            if (std::size_t(n) < kHeaderBytes) needsRebuild("fichero mas corto que su cabecera");
            std::memset(buf + n, 0, sizeof buf - std::size_t(n));
        }
        useHeader(buf);
        checkSlotBytes(buf + kHeaderBytes);
        struct Fin {
            Impl& im;
            ~Fin() {
                im.pendingUsed = 0;
                im.deferMark = false;
                im.commitsAlone = false;
            }
        } fin{*this};
        deferMark = true;
        commitsAlone = false;
        wrote = false;
        try {
            auto r = f();
            if (hdr.dirty) {
                if (!(commitsAlone && pendingUsed <= 1)) writeHeader();  // the mark
                writePending();
                endWrite();
            }
            return r;
        } catch (...) {
            // Only a change that put something in the file may have left
            // it half done: one that failed before (an allocation, a read,
            // its first write refused) leaves the index as it was, and
            // marking it would make every station rebuild it.
            if (wrote) {
                hdr.dirty = 1;
                try {
                    writeHeader();
                } catch (...) {
                }
            }
            hdr.dirty = 0;
            cacheValid = false;
            throw;
        }
    }

    // Pages written by the change under way, by page number, not yet in
    // the file: the first `pendingUsed` entries.  The buffers after them
    // are kept for the next change, so that the usual change allocates no
    // page buffer.
    std::vector<std::pair<std::uint32_t, Buf>> pending;
    std::size_t pendingUsed = 0;
    Buf leafBuf;  // the leaf an entry goes into or out of

    const std::uint8_t* pendingPage(std::uint32_t no) const {
        for (std::size_t i = 0; i < pendingUsed; ++i)
            if (pending[i].first == no) return pending[i].second.data();
        return nullptr;
    }

    void writePending() {
        if (pendingUsed == 0) return;
        const std::size_t used = pendingUsed;
        if (used == 1) {  // the usual change: one page
            // By pwrite, not through the mapping: a store into a page
            // that was written back since its last change faults, and the
            // pages a change reaches are spread over the whole file, most
            // of them clean; the header page, changed by every change,
            // stays mapped.
            pwriteAll(pending[0].second.data(), kPage, off_t(std::size_t(pending[0].first) * kPage));
            pendingUsed = 0;
            return;
        }
        std::sort(pending.begin(), pending.begin() + std::ptrdiff_t(used),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<struct iovec> iov;
        for (std::size_t i = 0; i < used;) {
            std::size_t j = i;
            iov.clear();
            while (j < used && pending[j].first == pending[i].first + (j - i) && iov.size() < 64) {
                iov.push_back({pending[j].second.data(), kPage});
                ++j;
            }
            if (!pwritevFull(iov, off_t(pending[i].first) * off_t(kPage))) ioError("escritura");
            wrote = true;
            i = j;
        }
        pendingUsed = 0;
    }

    bool pwritevFull(std::vector<struct iovec>& iov, off_t off) const {
        if (iov.size() == 1) return pwriteFull(fd, iov[0].iov_base, iov[0].iov_len, off);
        writePoint();
        std::size_t k = 0;
        while (k < iov.size()) {
            ssize_t w = ::pwritev(fd, iov.data() + k, int(iov.size() - k), off);
            if (w < 0) {
                if (errno == EINTR) continue;
                return false;
            }
            off += w;
            while (k < iov.size() && std::size_t(w) >= iov[k].iov_len) {
                w -= ssize_t(iov[k].iov_len);
                ++k;
            }
            if (k < iov.size() && w > 0) {
                iov[k].iov_base = static_cast<std::uint8_t*>(iov[k].iov_base) + w;
                iov[k].iov_len -= std::size_t(w);
            }
        }
        return true;
    }

    // ---- Update slots.
    void readSlots(std::uint8_t* b) const {
        ssize_t n = preadFull(fd, b, kSlots, kSlotBytes);
        if (n < 0) ioError("lectura");
        std::memset(b + n, 0, kSlots - std::size_t(n));
    }
    // One byte, stored whole whichever way it goes.
    void writeSlot(int s, std::uint8_t v) {
        if (pageZeroMapped() && stored(std::size_t(kSlotBytes) + std::size_t(s), &v, 1)) return;
        pwriteAll(&v, 1, kSlotBytes + s);
    }

    // Throws NeedsRebuild when a slot is marked by a station that is gone:
    // nobody holds its lock (this open's own mark aside).
    void checkSlots() const {
        std::uint8_t b[kSlots];
        readSlots(b);
        checkSlotBytes(b);
    }
    void checkSlotBytes(const std::uint8_t* b) const {
        for (std::size_t s = 0; s < kSlots; ++s) {
            if (!b[s] || (int(s) == slot && marked)) continue;
            if (int(s) == slot || !lockHeldElsewhere(fd, kSlotLocks + off_t(s), 1))
                needsRebuild("un puesto termino sin acabar de ponerlo al dia");
        }
    }

    // Takes an unmarked slot whose lock nobody holds, and keeps it while
    // the file is open.  A marked one with a free lock is left for
    // checkSlots() to find.
    void claimSlot() {
        if (slot >= 0) return;
        std::uint8_t b[kSlots];
        readSlots(b);
        const std::size_t start = std::size_t(::getpid()) * 2654435761u % kSlots;
        for (std::size_t k = 0; k < kSlots; ++k) {
            const std::size_t s = (start + k) % kSlots;
            if (b[s] || !lockRange(fd, F_WRLCK, kSlotLocks + off_t(s), 1, false)) continue;
            std::uint8_t now = 1;
            if (preadFull(fd, &now, 1, kSlotBytes + off_t(s)) == 1 && now == 0) {
                slot = int(s);
                return;
            }
            lockRange(fd, F_UNLCK, kSlotLocks + off_t(s), 1, false);
        }
        throw NdxError(NdxErrc::Io, "Indice " + path + ": demasiados puestos lo actualizan a la vez");
    }

    // The marks of stations that are gone, held by a build of the index
    // from the table (under the exclusive lock) from before it reads the
    // table until it has written the index.  Such a station wrote its
    // record before the build began, so the build answers its mark: the
    // marks are cleared when the build is done.  A station alive when the
    // build begins may write its record after the build has read it and
    // die before it moves the entry: its mark is not held, and outlives the
    // build.  Holding a slot's lock keeps anyone from taking it meanwhile.
    class DeadMarks {
    public:
        explicit DeadMarks(Impl& im) : im_(im) {
            std::uint8_t b[kSlots];
            im_.readSlots(b);
            for (std::size_t s = 0; s < kSlots; ++s)
                if (b[s] && int(s) != im_.slot && lockRange(im_.fd, F_WRLCK, kSlotLocks + off_t(s), 1, false))
                    held_.push_back(int(s));
        }
        ~DeadMarks() {
            for (int s : held_) lockRange(im_.fd, F_UNLCK, kSlotLocks + off_t(s), 1, false);
        }
        DeadMarks(const DeadMarks&) = delete;
        DeadMarks& operator=(const DeadMarks&) = delete;
        // Clears them, and this open's own slot unless its update goes on.
        void clear() {
            for (int s : held_) im_.writeSlot(s, 0);
            if (im_.slot >= 0 && !im_.marked) im_.writeSlot(im_.slot, 0);
        }

    private:
        Impl& im_;
        std::vector<int> held_;
    };

    // ---- Pages.
    const std::uint8_t* page(std::uint32_t no, int level) {
        if (no == 0 || no >= hdr.pageCount) needsRebuild("enlace a una pagina inexistente");
        const std::uint8_t* p = pendingUsed == 0 ? nullptr : pendingPage(no);
        if (!p) p = cache.find(no);
        if (!p) {
            if (lockFree && !lockMidRead()) throw NeedsLock{};
            std::uint8_t* s = cache.slot(no);
            try {
                preadAll(s, kPage, off_t(no) * off_t(kPage));
            } catch (...) {
                cache.drop(no);
                throw;
            }
            if (get32(s) != checksum(s + 4, kPage - 4) || get32(s + 4) != no) {
                cache.drop(no);
                needsRebuild("pagina " + std::to_string(no) + " danada");
            }
            p = s;
        }
        std::uint8_t kind = p[8];
        std::size_t n = get16(p + 10);
        bool ok = kind == kLeaf ? p[9] == 0 && n <= leafCap
                : kind == kInner ? p[9] > 0 && n <= innerCap
                                 : kind == kFree;
        if (!ok || (level >= 0 && (kind == kFree || p[9] != level))) {
            cache.drop(no);
            needsRebuild("pagina " + std::to_string(no) + " fuera de lugar");
        }
        return p;
    }

    Buf copy(std::uint32_t no, int level) {
        const std::uint8_t* p = page(no, level);
        return Buf(p, p + kPage);
    }

    // A page of the change under way: into the cache, and into the pages
    // that the end of the change writes.
    void writePage(std::uint32_t no, Buf& b) {
        put32(b.data() + 4, no);
        put32(b.data(), checksum(b.data() + 4, kPage - 4));
        std::memcpy(cache.slot(no), b.data(), kPage);
        for (std::size_t i = 0; i < pendingUsed; ++i) {
            if (pending[i].first == no) {
                std::memcpy(pending[i].second.data(), b.data(), kPage);
                return;
            }
        }
        if (pendingUsed == pending.size()) pending.emplace_back(no, Buf(kPage));
        pending[pendingUsed].first = no;
        pending[pendingUsed].second.resize(kPage);
        std::memcpy(pending[pendingUsed].second.data(), b.data(), kPage);
        ++pendingUsed;
    }

    std::uint32_t allocPage() {
        if (hdr.freeHead) {
            std::uint32_t no = hdr.freeHead;
            const std::uint8_t* p = page(no, -1);
            if (p[8] != kFree) needsRebuild("lista de paginas libres danada");
            hdr.freeHead = get32(p + 12);
            if (hdr.freeHead >= hdr.pageCount) needsRebuild("lista de paginas libres danada");
            return no;
        }
        return hdr.pageCount++;
    }

    void freePage(std::uint32_t no) {
        Buf b(kPage, 0);
        b[8] = kFree;
        put32(b.data() + 12, hdr.freeHead);
        writePage(no, b);
        hdr.freeHead = no;
    }

    // ---- Entries inside pages.
    static std::uint8_t* leafEntry(std::uint8_t* p, std::size_t i, std::size_t es) {
        return p + kPageHead + i * es;
    }
    static const std::uint8_t* leafEntry(const std::uint8_t* p, std::size_t i, std::size_t es) {
        return p + kPageHead + i * es;
    }
    const std::uint8_t* innerKey(const std::uint8_t* p, std::size_t i) const {
        return p + kPageHead + i * (esize + 4);
    }
    std::uint32_t innerChild(const std::uint8_t* p, std::size_t i) const {
        return i == 0 ? get32(p + 12) : get32(p + kPageHead + (i - 1) * (esize + 4) + esize);
    }

    // Index of the child of an inner page that holds `t`: the number of
    // keys not greater than it.
    std::size_t childFor(const std::uint8_t* p, const std::uint8_t* t, std::size_t tn) const {
        std::size_t lo = 0, hi = get16(p + 10);
        while (lo < hi) {
            std::size_t mid = (lo + hi) / 2;
            if (cmpBytes(innerKey(p, mid), esize, t, tn) <= 0) lo = mid + 1;
            else hi = mid;
        }
        return lo;
    }

    // First slot of a leaf whose entry is not less than `t`.
    std::size_t lowerSlot(const std::uint8_t* p, const std::uint8_t* t, std::size_t tn) const {
        std::size_t lo = 0, hi = get16(p + 10);
        while (lo < hi) {
            std::size_t mid = (lo + hi) / 2;
            if (cmpBytes(leafEntry(p, mid, esize), esize, t, tn) < 0) lo = mid + 1;
            else hi = mid;
        }
        return lo;
    }

    struct PathStep {
        std::uint32_t page;
        std::size_t child;
    };

    // Walks from the root to the leaf that holds `t`; returns the leaf and
    // fills the inner pages passed on the way.
    std::uint32_t descend(const std::uint8_t* t, std::size_t tn, std::vector<PathStep>* path) {
        std::uint32_t no = hdr.root;
        for (int level = int(hdr.height); level > 0; --level) {
            const std::uint8_t* p = page(no, level);
            std::size_t c = childFor(p, t, tn);
            if (path) path->push_back({no, c});
            no = innerChild(p, c);
        }
        return no;
    }

    // ---- Cursor positioning.
    void place(NdxCursor& c, std::uint32_t leaf, std::size_t slot, const std::uint8_t* p) const {
        const std::uint8_t* e = leafEntry(p, slot, esize);
        c.state_ = NdxCursor::State::OnEntry;
        c.entry_.assign(reinterpret_cast<const char*>(e), esize);
        c.keyWidth_ = width;
        c.recno_ = getRecno(e + width);
        c.leaf_ = leaf;
        c.slot_ = std::uint32_t(slot);
        c.counter_ = hdr.counter;
        c.owner_ = this;
    }
    void setEnd(NdxCursor& c, NdxCursor::State s) const {
        c.state_ = s;
        c.entry_.clear();
        c.recno_ = 0;
        c.owner_ = this;
        c.counter_ = hdr.counter;
    }

    // Places the cursor on the first entry not less than `t`; false (and
    // Eof) when there is none.
    bool lowerBound(NdxCursor& c, const std::uint8_t* t, std::size_t tn) {
        std::uint32_t leaf = descend(t, tn, nullptr);
        const std::uint8_t* p = page(leaf, 0);
        std::size_t s = lowerSlot(p, t, tn);
        return settleForward(c, leaf, s, p);
    }

    // The leaf chained to leaf `p` at `link` (kPrevLeaf, kNextLeaf): false at
    // the chain's end.  `guard` counts down the steps a walk may take; a
    // chain longer than the file has pages loops.
    bool stepLeaf(std::uint32_t& leaf, const std::uint8_t*& p, std::size_t link, std::uint32_t& guard) {
        std::uint32_t to = get32(p + link);
        if (to == 0) return false;
        if (guard-- == 0) needsRebuild("cadena de hojas en bucle");
        leaf = to;
        p = page(leaf, 0);
        return true;
    }

    // From (leaf, slot) forward to the first slot that exists.
    bool settleForward(NdxCursor& c, std::uint32_t leaf, std::size_t s, const std::uint8_t* p) {
        std::uint32_t guard = hdr.pageCount;
        while (s >= get16(p + 10)) {
            if (!stepLeaf(leaf, p, kNextLeaf, guard)) {
                setEnd(c, NdxCursor::State::Eof);
                return false;
            }
            s = 0;
        }
        place(c, leaf, s, p);
        return true;
    }

    // From (leaf, slot) back: the entry just before slot `s`.
    bool settleBackward(NdxCursor& c, std::uint32_t leaf, std::size_t s, const std::uint8_t* p) {
        std::uint32_t guard = hdr.pageCount;
        while (s == 0) {
            if (!stepLeaf(leaf, p, kPrevLeaf, guard)) {
                setEnd(c, NdxCursor::State::Bof);
                return false;
            }
            s = get16(p + 10);
        }
        place(c, leaf, s - 1, p);
        return true;
    }

    bool cursorFresh(const NdxCursor& c) const {
        return c.owner_ == this && c.counter_ == hdr.counter && c.state_ == NdxCursor::State::OnEntry;
    }

    std::string padKey(std::string_view key) const {
        if (key.size() > width)
            throw NdxError(NdxErrc::KeyTooLong, "Indice " + path + ": la clave \"" + std::string(key) +
                                                    "\" ocupa " + std::to_string(key.size()) +
                                                    " caracteres y el indice solo admite " +
                                                    std::to_string(width));
        std::string k(key);
        k.resize(width, ' ');
        return k;
    }

    std::string entryOf(std::string_view key, std::uint32_t recno) const {
        std::string e = padKey(key);
        e.resize(esize);
        putRecno(reinterpret_cast<std::uint8_t*>(e.data()) + width, recno);
        return e;
    }

    // ---- Changes (under the write lock, after refresh()).
    // The leaf where entry `e` belongs, copied into leafBuf (a buffer kept
    // from change to change), with the path down to it: its page, its count
    // of entries, the first slot whose entry is not less than `e`, and
    // whether that slot holds `e` itself.
    struct LoadedLeaf {
        std::uint32_t no;
        std::size_t n, slot;
        bool holds;
    };
    LoadedLeaf loadLeaf(const std::uint8_t* e, std::vector<PathStep>& path) {
        LoadedLeaf l;
        l.no = descend(e, esize, &path);
        const std::uint8_t* at = page(l.no, 0);
        leafBuf.assign(at, at + kPage);
        l.n = get16(leafBuf.data() + 10);
        l.slot = lowerSlot(leafBuf.data(), e, esize);
        l.holds = l.slot < l.n && std::memcmp(leafEntry(leafBuf.data(), l.slot, esize), e, esize) == 0;
        return l;
    }

    bool insertEntry(const std::string& es) {
        const auto* e = reinterpret_cast<const std::uint8_t*>(es.data());
        std::vector<PathStep> path;
        const auto [leafNo, n, s, holds] = loadLeaf(e, path);
        if (holds) return false;
        Buf& leaf = leafBuf;
        touch();
        std::uint8_t* base = leaf.data() + kPageHead;
        if (n < leafCap) {
            std::memmove(base + (s + 1) * esize, base + s * esize, (n - s) * esize);
            std::memcpy(base + s * esize, e, esize);
            put16(leaf.data() + 10, std::uint16_t(n + 1));
            writePage(leafNo, leaf);
        } else {
            // Split: the entries, the new one in place, are shared out
            // between this leaf and a new one to its right.  A leaf split at
            // its end (keys arriving in order) keeps the left one full.
            std::vector<std::uint8_t> all((n + 1) * esize);
            std::memcpy(all.data(), base, s * esize);
            std::memcpy(all.data() + s * esize, e, esize);
            std::memcpy(all.data() + (s + 1) * esize, base + s * esize, (n - s) * esize);
            std::size_t left = s == n && get32(leaf.data() + 16) == 0 ? n : (n + 1) / 2;
            std::uint32_t rightNo = allocPage();
            Buf right(kPage, 0);
            right[8] = kLeaf;
            right[9] = 0;
            put16(right.data() + 10, std::uint16_t(n + 1 - left));
            put32(right.data() + 12, leafNo);
            std::uint32_t oldNext = get32(leaf.data() + 16);
            put32(right.data() + 16, oldNext);
            std::memcpy(right.data() + kPageHead, all.data() + left * esize, (n + 1 - left) * esize);
            std::memcpy(base, all.data(), left * esize);
            std::memset(base + left * esize, 0, kPage - kPageHead - left * esize);
            put16(leaf.data() + 10, std::uint16_t(left));
            put32(leaf.data() + 16, rightNo);
            if (oldNext) {
                Buf nx = copy(oldNext, 0);
                put32(nx.data() + 12, rightNo);
                writePage(oldNext, nx);
            }
            writePage(rightNo, right);
            writePage(leafNo, leaf);
            std::string sep(reinterpret_cast<const char*>(right.data() + kPageHead), esize);
            insertInParents(path, sep, rightNo, leafNo);
        }
        ++hdr.entries;
        return true;
    }

    // Adds (sep, child) to the inner pages along `path`, from the bottom,
    // splitting them as they fill; `leftNo` is the page split last.
    void insertInParents(std::vector<PathStep>& path, std::string sep, std::uint32_t child,
                         std::uint32_t leftNo) {
        const std::size_t ts = esize + 4;
        while (!path.empty()) {
            PathStep st = path.back();
            path.pop_back();
            Buf p = copy(st.page, -1);
            std::uint8_t level = p[9];
            std::size_t n = get16(p.data() + 10);
            std::uint8_t* base = p.data() + kPageHead;
            std::size_t at = st.child;  // new triple goes at index `at`
            std::vector<std::uint8_t> triple(ts);
            std::memcpy(triple.data(), sep.data(), esize);
            put32(triple.data() + esize, child);
            if (n < innerCap) {
                std::memmove(base + (at + 1) * ts, base + at * ts, (n - at) * ts);
                std::memcpy(base + at * ts, triple.data(), ts);
                put16(p.data() + 10, std::uint16_t(n + 1));
                writePage(st.page, p);
                return;
            }
            std::vector<std::uint8_t> all((n + 1) * ts);
            std::memcpy(all.data(), base, at * ts);
            std::memcpy(all.data() + at * ts, triple.data(), ts);
            std::memcpy(all.data() + (at + 1) * ts, base + at * ts, (n - at) * ts);
            // Keys 0..m-1 stay, key m moves up, keys m+1.. go right with key
            // m's child as the right page's first child.
            std::size_t m = (n + 1) / 2;
            std::uint32_t rightNo = allocPage();
            Buf right(kPage, 0);
            right[8] = kInner;
            right[9] = level;
            std::size_t rn = n - m;
            put16(right.data() + 10, std::uint16_t(rn));
            put32(right.data() + 12, get32(all.data() + m * ts + esize));
            std::memcpy(right.data() + kPageHead, all.data() + (m + 1) * ts, rn * ts);
            std::memcpy(base, all.data(), m * ts);
            std::memset(base + m * ts, 0, kPage - kPageHead - m * ts);
            put16(p.data() + 10, std::uint16_t(m));
            writePage(rightNo, right);
            writePage(st.page, p);
            sep.assign(reinterpret_cast<const char*>(all.data() + m * ts), esize);
            child = rightNo;
            leftNo = st.page;
        }
        // The root itself split: a new root above the two halves.
        if (hdr.height + 1 > kMaxHeight) needsRebuild("arbol demasiado alto");
        std::uint32_t rootNo = allocPage();
        Buf r(kPage, 0);
        r[8] = kInner;
        r[9] = std::uint8_t(hdr.height + 1);
        put16(r.data() + 10, 1);
        put32(r.data() + 12, leftNo);
        std::memcpy(r.data() + kPageHead, sep.data(), esize);
        put32(r.data() + kPageHead + esize, child);
        writePage(rootNo, r);
        hdr.root = rootNo;
        ++hdr.height;
    }

    bool removeEntry(const std::string& es) {
        const auto* e = reinterpret_cast<const std::uint8_t*>(es.data());
        std::vector<PathStep> path;
        const auto [leafNo, n, s, holds] = loadLeaf(e, path);
        if (!holds) return false;
        Buf& leaf = leafBuf;
        touch();
        std::uint8_t* base = leaf.data() + kPageHead;
        std::memmove(base + s * esize, base + (s + 1) * esize, (n - s - 1) * esize);
        std::memset(base + (n - 1) * esize, 0, esize);
        put16(leaf.data() + 10, std::uint16_t(n - 1));
        if (n - 1 > 0 || path.empty()) {
            writePage(leafNo, leaf);
        } else {
            // An empty leaf leaves the chain and its parent; pages are not
            // merged otherwise (a sparse page costs less than the moves).
            std::uint32_t prev = get32(leaf.data() + 12), next = get32(leaf.data() + 16);
            if (prev) {
                Buf b = copy(prev, 0);
                put32(b.data() + 16, next);
                writePage(prev, b);
            }
            if (next) {
                Buf b = copy(next, 0);
                put32(b.data() + 12, prev);
                writePage(next, b);
            }
            freePage(leafNo);
            removeFromParents(path);
        }
        --hdr.entries;
        return true;
    }

    // Removes the child path.back().child from its inner page; an inner page
    // left with no child goes as well, and a root with one child hands the
    // root over to it.
    void removeFromParents(std::vector<PathStep>& path) {
        const std::size_t ts = esize + 4;
        while (!path.empty()) {
            PathStep st = path.back();
            path.pop_back();
            Buf p = copy(st.page, -1);
            std::size_t n = get16(p.data() + 10);
            std::uint8_t* base = p.data() + kPageHead;
            if (n == 0) {
                // Its only child went: the page goes too, unless it is the
                // root (then the tree is empty: the root becomes a leaf).
                if (path.empty()) {
                    Buf leaf(kPage, 0);
                    leaf[8] = kLeaf;
                    writePage(st.page, leaf);
                    hdr.height = 0;
                    return;
                }
                freePage(st.page);
                continue;
            }
            if (st.child == 0) {
                put32(p.data() + 12, get32(base + esize));  // child 1 becomes child 0
                std::memmove(base, base + ts, (n - 1) * ts);
            } else {
                std::size_t k = st.child - 1;
                std::memmove(base + k * ts, base + (k + 1) * ts, (n - 1 - k) * ts);
            }
            std::memset(base + (n - 1) * ts, 0, ts);
            put16(p.data() + 10, std::uint16_t(n - 1));
            writePage(st.page, p);
            break;
        }
        // A root with a single child is replaced by that child.
        while (hdr.height > 0) {
            const std::uint8_t* r = page(hdr.root, int(hdr.height));
            if (get16(r + 10) != 0) break;
            std::uint32_t only = get32(r + 12);
            std::uint32_t old = hdr.root;
            hdr.root = only;
            --hdr.height;
            freePage(old);
        }
    }

    // ---- Building the whole tree (under the write lock).
    //
    // startBuild() marks the header, addEntry() gathers the entries in a
    // flat buffer, writeTree() sorts them and writes the tree in one run of
    // pages, leaves first, then the header that ends the write.
    void startBuild() {
        // The new counter continues the old one, so that stations holding
        // the file open see a change; a file without a sound header starts
        // from the clock, which no earlier counter of that file will equal.
        std::uint64_t counter = std::uint64_t(std::chrono::steady_clock::now().time_since_epoch().count());
        {
            std::uint8_t buf[kHeaderBytes];
            Header old;
            if (preadFull(fd, buf, kHeaderBytes, 0) == ssize_t(kHeaderBytes) && decodeHeader(buf, old).empty())
                counter = old.counter + 1;
        }
        Header& h = hdr;
        h.keyType = char(expr.type());
        h.keyWidth = std::uint16_t(width);
        h.layoutHash = layoutHash;
        h.tableName = tableName;
        h.exprText = expr.text();
        h.counter = counter;
        h.root = 1;
        h.pageCount = 2;
        h.freeHead = 0;
        h.height = 0;
        h.entries = 0;
        h.tableCount = 0;
        h.dirty = 0;
        touch();
    }

    // The entry of one record: its key, then its number (big-endian).
    void addEntry(std::vector<std::uint8_t>& flat, std::string_view rec, std::uint32_t recno) const {
        std::string key = expr.eval(rec);
        if (key.size() != width) {
            padKey(key);  // longer: refused
            key.resize(width, ' ');
        }
        const std::size_t at = flat.size();
        flat.resize(at + esize);
        std::memcpy(flat.data() + at, key.data(), width);
        putRecno(flat.data() + at + width, recno);
    }

    void writeTree(const std::vector<std::uint8_t>& flat, std::uint64_t tableCount) {
        const std::size_t es = esize;
        // Sorted as numbers: an entry of sixteen bytes or fewer (the usual
        // key) as two big-endian numbers, sorted and written from them; a
        // wider one through its first sixteen bytes and its place.
        const std::size_t count = flat.size() / es;
        const bool wide = es > 16;
        auto head = [&](std::size_t i, std::uint64_t& hi, std::uint64_t& lo) {
            std::uint64_t w[2] = {0, 0};
            std::memcpy(w, flat.data() + i * es, std::min<std::size_t>(es, 16));
            hi = __builtin_bswap64(w[0]);
            lo = __builtin_bswap64(w[1]);
        };
        std::vector<Par>& pares = scratch().pares;
        std::vector<Orden>& order = scratch().order;
        pares.clear();
        order.clear();
        auto entry = [&](const Orden& o) { return flat.data() + std::size_t(o.at) * es; };
        std::size_t total = 0;
        if (!wide) {
            pares.resize(count);
            for (std::size_t i = 0; i < count; ++i) head(i, pares[i].hi, pares[i].lo);
            sortPares(pares, scratch().paresOtros);
            // A record number given twice keeps one entry.
            pares.erase(std::unique(pares.begin(), pares.end(),
                                    [](const Par& a, const Par& b) { return a.hi == b.hi && a.lo == b.lo; }),
                        pares.end());
            total = pares.size();
        } else {
            order.resize(count);
            for (std::size_t i = 0; i < count; ++i) {
                head(i, order[i].hi, order[i].lo);
                order[i].at = std::uint32_t(i);
            }
            std::sort(order.begin(), order.end(), [&](const Orden& a, const Orden& b) {
                if (a.hi != b.hi) return a.hi < b.hi;
                if (a.lo != b.lo) return a.lo < b.lo;
                return std::memcmp(entry(a) + 16, entry(b) + 16, es - 16) < 0;
            });
            order.erase(std::unique(order.begin(), order.end(),
                                    [&](const Orden& a, const Orden& b) {
                                        return a.hi == b.hi && a.lo == b.lo &&
                                               std::memcmp(entry(a) + 16, entry(b) + 16, es - 16) == 0;
                                    }),
                        order.end());
            total = order.size();
        }
        // The i-th entry in order, into `out`.
        auto put = [&](std::uint8_t* out, std::size_t i) {
            if (wide) {
                std::memcpy(out, entry(order[i]), es);
                return;
            }
            const std::uint64_t w[2] = {__builtin_bswap64(pares[i].hi), __builtin_bswap64(pares[i].lo)};
            std::memcpy(out, w, es);
        };


        // Pages are laid out level by level and written in large runs.
        // Pages are filled to about nine tenths so that the first inserts
        // do not all split.
        constexpr std::size_t kRunPages = 256;
        std::vector<std::uint8_t>& run = scratch().run;
        run.clear();
        run.reserve(kRunPages * kPage);
        std::uint32_t runFirst = 1;
        std::uint32_t nextPage = 1;
        auto flush = [&] {
            if (!run.empty()) pwriteAll(run.data(), run.size(), off_t(runFirst) * off_t(kPage));
            run.clear();
            runFirst = nextPage;
        };
        auto newPage = [&]() -> std::uint8_t* {
            if (run.size() >= kRunPages * kPage) flush();
            run.resize(run.size() + kPage, 0);
            ++nextPage;
            return run.data() + run.size() - kPage;
        };
        auto seal = [&](std::uint8_t* p, std::uint32_t no) {
            put32(p + 4, no);
            put32(p, checksum(p + 4, kPage - 4));
        };

        struct Child {
            std::uint32_t page;
            std::size_t firstEntry;  // index into order of its first entry
        };
        std::vector<Child> level;
        const std::size_t perLeaf = std::max<std::size_t>(1, leafCap - leafCap / 10);
        const std::size_t leaves = total == 0 ? 1 : (total + perLeaf - 1) / perLeaf;
        level.reserve(leaves);
        for (std::size_t L = 0; L < leaves; ++L) {
            const std::size_t from = L * perLeaf, to = std::min(total, from + perLeaf);
            const std::uint32_t no = nextPage;
            std::uint8_t* p = newPage();
            p[8] = kLeaf;
            put16(p + 10, std::uint16_t(to - from));
            put32(p + 12, L == 0 ? 0 : no - 1);
            put32(p + 16, L + 1 == leaves ? 0 : no + 1);
            std::uint8_t* out = p + kPageHead;
            for (std::size_t i = from; i < to; ++i, out += es) put(out, i);
            seal(p, no);
            level.push_back({no, from});
        }
        std::uint32_t height = 0;
        const std::size_t perInner = std::max<std::size_t>(2, innerCap - innerCap / 10 + 1);  // children
        while (level.size() > 1) {
            ++height;
            std::vector<Child> up;
            const std::size_t groups = (level.size() + perInner - 1) / perInner;
            up.reserve(groups);
            for (std::size_t g = 0; g < groups; ++g) {
                const std::size_t from = g * level.size() / groups, to = (g + 1) * level.size() / groups;
                const std::uint32_t no = nextPage;
                std::uint8_t* p = newPage();
                p[8] = kInner;
                p[9] = std::uint8_t(height);
                put16(p + 10, std::uint16_t(to - from - 1));
                put32(p + 12, level[from].page);
                for (std::size_t c = from + 1; c < to; ++c) {
                    std::uint8_t* t = p + kPageHead + (c - from - 1) * (es + 4);
                    put(t, level[c].firstEntry);
                    put32(t + es, level[c].page);
                }
                seal(p, no);
                up.push_back({no, level[from].firstEntry});
            }
            level = std::move(up);
        }
        flush();
        if (!cutFile(fd, off_t(nextPage) * off_t(kPage))) ioError("escritura");
        hdr.root = level.front().page;
        hdr.height = height;
        hdr.pageCount = nextPage;
        hdr.entries = total;
        hdr.tableCount = tableCount;
        endWrite();
        cache.clear();
        cacheValid = true;
    }

    // ---- Whole-tree check.
    void verifyPage(std::uint32_t no, int level, const std::string* lo, const std::string* hi,
                    std::uint64_t& entries, std::vector<std::uint32_t>& leaves, std::uint32_t& seen) {
        if (++seen > hdr.pageCount) needsRebuild("arbol con ciclos");
        Buf p = copy(no, level);
        std::size_t n = get16(p.data() + 10);
        auto inRange = [&](const std::uint8_t* k) {
            if (lo && cmpBytes(k, esize, reinterpret_cast<const std::uint8_t*>(lo->data()), esize) < 0)
                return false;
            if (hi && cmpBytes(k, esize, reinterpret_cast<const std::uint8_t*>(hi->data()), esize) >= 0)
                return false;
            return true;
        };
        if (level == 0) {
            if (n == 0 && no != hdr.root) needsRebuild("hoja vacia en el arbol");
            for (std::size_t i = 0; i < n; ++i) {
                const std::uint8_t* k = leafEntry(p.data(), i, esize);
                if (!inRange(k) || (i > 0 && cmpBytes(leafEntry(p.data(), i - 1, esize), esize, k, esize) >= 0))
                    needsRebuild("claves fuera de orden en la pagina " + std::to_string(no));
            }
            entries += n;
            leaves.push_back(no);
            return;
        }
        for (std::size_t i = 0; i + 1 < n; ++i)
            if (cmpBytes(innerKey(p.data(), i), esize, innerKey(p.data(), i + 1), esize) >= 0)
                needsRebuild("claves fuera de orden en la pagina " + std::to_string(no));
        for (std::size_t c = 0; c <= n; ++c) {
            std::string clo, chi;
            const std::string* l = lo;
            const std::string* h = hi;
            if (c > 0) {
                clo.assign(reinterpret_cast<const char*>(innerKey(p.data(), c - 1)), esize);
                if (!inRange(innerKey(p.data(), c - 1)))
                    needsRebuild("claves fuera de orden en la pagina " + std::to_string(no));
                l = &clo;
            }
            if (c < n) {
                chi.assign(reinterpret_cast<const char*>(innerKey(p.data(), c)), esize);
                h = &chi;
            }
            verifyPage(innerChild(p.data(), c), level - 1, l, h, entries, leaves, seen);
        }
    }
};

// ---- TableSignature ----------------------------------------------------------------

TableSignature TableSignature::of(std::string_view tableName, std::span<const FieldDesc> fields,
                                  std::uint64_t repairs, std::uint32_t replays) {
    std::uint64_t h = 0xCBF29CE484222325ull;
    auto mix = [&](std::string_view s) {
        for (unsigned char c : s) h = (h ^ c) * 0x100000001B3ull;
        h = (h ^ 0xFF) * 0x100000001B3ull;
    };
    for (const FieldDesc& f : fields) {
        mix(asciiUpper(f.name));
        mix(std::string(1, f.type));
        mix(std::to_string(f.length) + "." + std::to_string(f.decimals));
    }
    if (repairs != 0) mix("repaired " + std::to_string(repairs));
    if (replays != 0) mix("replayed " + std::to_string(replays));
    return TableSignature{asciiUpper(tableName), h};
}

// ---- NdxFile -------------------------------------------------------------------------

NdxFile::NdxFile(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
NdxFile::NdxFile(NdxFile&&) noexcept = default;
NdxFile& NdxFile::operator=(NdxFile&&) noexcept = default;
NdxFile::~NdxFile() = default;

namespace {

std::unique_ptr<NdxFile::Impl> makeImpl(const std::string& path, const KeyExpr& expr,
                                        const TableSignature& table, std::size_t cachePages) {
    auto im = std::make_unique<NdxFile::Impl>(cachePages);
    im->path = path;
    im->setShape(expr);
    im->tableName = padName(table.tableName);
    im->layoutHash = table.layoutHash;
    return im;
}

}  // namespace

NdxFile NdxFile::create(const std::string& path, const KeyExpr& expr, const TableSignature& table,
                        const RecordSource& records, std::size_t cachePages) {
    auto im = makeImpl(path, expr, table, cachePages);
    if (expr.text().size() > kMaxExprText)
        throw NdxError(NdxErrc::BadExpr, "Indice " + path + ": expresion de clave demasiado larga");
    im->fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (im->fd < 0) im->ioError("apertura");
    im->lockFreeReads = sharedPageCache(im->fd);
    NdxFile f(std::move(im));
    f.rebuild(records);
    return f;
}

void NdxFile::rebuild(const RecordSource& records) {
    NdxFile* self = this;
    rebuildAll(std::span<NdxFile* const>(&self, 1), records);
}

void NdxFile::rebuildAll(std::span<NdxFile* const> files, const RecordSource& records) {
    // Each index is locked for writing, in the order of the files'
    // identities, so that two stations rebuilding the same indexes take
    // their locks in one order; a file named twice is built once (the
    // other handle sees the new tree by its change counter).
    struct Uno {
        Impl* im;
        dev_t dev;
        ino_t ino;
    };
    std::vector<Uno> todos;
    for (NdxFile* f : files) {
        struct stat st {};
        if (::fstat(f->impl_->fd, &st) != 0) f->impl_->ioError("lectura");
        todos.push_back({f->impl_.get(), st.st_dev, st.st_ino});
    }
    std::sort(todos.begin(), todos.end(), [](const Uno& a, const Uno& b) {
        return a.dev != b.dev ? a.dev < b.dev : a.ino < b.ino;
    });
    todos.erase(std::unique(todos.begin(), todos.end(),
                            [](const Uno& a, const Uno& b) { return a.dev == b.dev && a.ino == b.ino; }),
                todos.end());
    std::deque<Impl::Lock> locks;
    std::deque<Impl::DeadMarks> dead;
    for (const Uno& u : todos) locks.emplace_back(*u.im, true);
    std::vector<std::vector<std::uint8_t>>& flats = scratch().flats;
    if (flats.size() < todos.size()) flats.resize(todos.size());
    for (auto& f : flats) f.clear();
    for (std::size_t i = 0; i < todos.size(); ++i) {
        dead.emplace_back(*todos[i].im);
        todos[i].im->startBuild();
    }
    // One pass over the table: each record's entry under every index.
    std::uint64_t tableCount = 0;
    std::string_view rec;
    std::uint32_t recno = 0;
    while (records(rec, recno)) {
        for (std::size_t i = 0; i < todos.size(); ++i) todos[i].im->addEntry(flats[i], rec, recno);
        tableCount = std::max<std::uint64_t>(tableCount, recno);
    }
    for (std::size_t i = 0; i < todos.size(); ++i) {
        todos[i].im->writeTree(flats[i], tableCount);
        // Marks of stations that had died before the build are answered by it.
        dead[i].clear();
    }
}

bool NdxFile::markForRebuild(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT;
    std::uint8_t buf[kHeaderBytes];
    bool bien = true;
    if (::pread(fd, buf, sizeof buf, 0) == ssize_t(sizeof buf) && std::memcmp(buf + 4, kMagic, 8) == 0 &&
        get32(buf) == checksum(buf + 4, kHeaderBytes - 4) && buf[21] == 0) {
        buf[21] = 1;
        put32(buf, checksum(buf + 4, kHeaderBytes - 4));
        bien = ::pwrite(fd, buf, sizeof buf, 0) == ssize_t(sizeof buf);
    }
    ::close(fd);
    return bien;
}

NdxFile NdxFile::open(const std::string& path, const KeyExpr& expr, const TableSignature& table,
                      std::size_t cachePages) {
    auto im = makeImpl(path, expr, table, cachePages);
    im->fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (im->fd < 0) {
        if (errno == ENOENT) throw NdxError(NdxErrc::Missing, "Indice " + path + ": no existe");
        im->ioError("apertura");
    }
    im->lockFreeReads = sharedPageCache(im->fd);
    Impl::Lock lock(*im, false);
    struct stat st {};
    if (::fstat(im->fd, &st) != 0) im->ioError("lectura");
    if (st.st_size < off_t(kPage)) im->needsRebuild("fichero incompleto");
    im->refresh();
    if (off_t(im->hdr.pageCount) * off_t(kPage) > st.st_size) im->needsRebuild("fichero mas corto que su arbol");
    im->page(im->hdr.root, int(im->hdr.height));
    im->checkSlots();
    return NdxFile(std::move(im));
}

const KeyExpr& NdxFile::expr() const { return impl_->expr; }
std::size_t NdxFile::keyWidth() const { return impl_->width; }
KeyType NdxFile::keyType() const { return impl_->expr.type(); }
const std::string& NdxFile::path() const { return impl_->path; }

std::string NdxFile::keyOf(std::string_view record) const { return impl_->expr.eval(record); }

void NdxFile::insert(std::string_view key, std::uint32_t recno) {
    std::string e = impl_->entryOf(key, recno);
    Impl& im = *impl_;
    im.writing([&] { return im.insertEntry(e); });
}

void NdxFile::insertAppended(std::string_view key, std::uint32_t recno) {
    std::string e = impl_->entryOf(key, recno);
    Impl& im = *impl_;
    im.writing([&] {
        if (im.hdr.tableCount + 1 < recno) im.needsRebuild("le faltan registros anadidos a la tabla");
        if (im.hdr.tableCount + 1 == recno) {
            // The raised count lets a change of one page commit by the
            // header write alone (see writing()).
            im.commitsAlone = true;
            im.touch();
            im.hdr.tableCount = recno;
        }
        im.insertEntry(e);
        return true;
    });
}

bool NdxFile::remove(std::string_view key, std::uint32_t recno) {
    std::string e = impl_->entryOf(key, recno);
    Impl& im = *impl_;
    return im.writing([&] { return im.removeEntry(e); });
}

void NdxFile::replace(std::string_view oldKey, std::string_view newKey, std::uint32_t recno) {
    std::string o = impl_->entryOf(oldKey, recno);
    std::string n = impl_->entryOf(newKey, recno);
    Impl& im = *impl_;
    if (o != n) {
        // Out and in under one mark of the header: a writer that dies in
        // between leaves an index every station refuses.
        im.writing([&] {
            im.removeEntry(o);
            return im.insertEntry(n);
        });
    }
    endUpdate();
}

void NdxFile::beginUpdate() {
    Impl& im = *impl_;
    if (im.marked) return;
    im.claimSlot();
    im.writeSlot(im.slot, 1);
    im.marked = true;
}

void NdxFile::endUpdate() {
    Impl& im = *impl_;
    if (!im.marked) return;
    im.writeSlot(im.slot, 0);
    im.marked = false;
}

void NdxFile::abandonUpdate() {
    Impl& im = *impl_;
    if (!im.marked) return;
    lockRange(im.fd, F_UNLCK, kSlotLocks + im.slot, 1, false);
    im.slot = -1;
    im.marked = false;
}

bool NdxFile::updating() const { return impl_->marked; }

int NdxFile::descriptor() const { return impl_->fd; }

void NdxFile::insertRecord(std::string_view record, std::uint32_t recno) { insert(keyOf(record), recno); }

void NdxFile::insertAppendedRecord(std::string_view record, std::uint32_t recno) {
    insertAppended(keyOf(record), recno);
}

void NdxFile::updateRecord(std::string_view oldRecord, std::string_view newRecord, std::uint32_t recno) {
    replace(keyOf(oldRecord), keyOf(newRecord), recno);
}

SeekResult NdxFile::seek(NdxCursor& c, std::string_view key, bool soft) {
    impl_->padKey(key);  // refuses a key longer than the width
    Impl& im = *impl_;
    return im.reading(&c, [&] {
        const auto* t = reinterpret_cast<const std::uint8_t*>(key.data());
        if (!im.lowerBound(c, t, key.size())) return SeekResult::NotFound;
        if (std::memcmp(c.entry_.data(), key.data(), key.size()) == 0) return SeekResult::Found;
        if (!soft) im.setEnd(c, NdxCursor::State::Eof);
        return SeekResult::NotFound;
    });
}

bool NdxFile::first(NdxCursor& c) {
    Impl& im = *impl_;
    return im.reading(&c, [&] {
        std::uint8_t none = 0;
        return im.lowerBound(c, &none, 0);
    });
}

bool NdxFile::last(NdxCursor& c) {
    Impl& im = *impl_;
    return im.reading(&c, [&] {
        std::uint32_t no = im.hdr.root;
        for (int level = int(im.hdr.height); level > 0; --level) {
            const std::uint8_t* p = im.page(no, level);
            no = im.innerChild(p, get16(p + 10));
        }
        const std::uint8_t* p = im.page(no, 0);
        return im.settleBackward(c, no, get16(p + 10), p);
    });
}

bool NdxFile::next(NdxCursor& c) {
    if (c.state_ == NdxCursor::State::Bof || c.state_ == NdxCursor::State::Unset) return first(c);
    if (c.state_ == NdxCursor::State::Eof) return false;
    Impl& im = *impl_;
    return im.reading(&c, [&] {
        if (im.cursorFresh(c)) {
            const std::uint8_t* p = im.page(c.leaf_, 0);
            return im.settleForward(c, c.leaf_, c.slot_ + 1, p);
        }
        // The index changed since: find the first entry after the one the
        // cursor stood on, whether or not that entry is still there.
        std::string e = c.entry_;
        const auto* t = reinterpret_cast<const std::uint8_t*>(e.data());
        if (!im.lowerBound(c, t, e.size())) return false;
        if (c.entry_ == e) {
            const std::uint8_t* p = im.page(c.leaf_, 0);
            return im.settleForward(c, c.leaf_, c.slot_ + 1, p);
        }
        return true;
    });
}

bool NdxFile::prev(NdxCursor& c) {
    if (c.state_ == NdxCursor::State::Eof || c.state_ == NdxCursor::State::Unset) return last(c);
    if (c.state_ == NdxCursor::State::Bof) return false;
    Impl& im = *impl_;
    return im.reading(&c, [&] {
        if (im.cursorFresh(c)) {
            const std::uint8_t* p = im.page(c.leaf_, 0);
            return im.settleBackward(c, c.leaf_, c.slot_, p);
        }
        std::string e = c.entry_;
        const auto* t = reinterpret_cast<const std::uint8_t*>(e.data());
        std::uint32_t leaf = im.descend(t, e.size(), nullptr);
        const std::uint8_t* p = im.page(leaf, 0);
        std::size_t s = im.lowerSlot(p, t, e.size());
        return im.settleBackward(c, leaf, s, p);
    });
}

bool NdxFile::find(NdxCursor& c, std::string_view key, std::uint32_t recno) {
    std::string e = impl_->entryOf(key, recno);
    Impl& im = *impl_;
    return im.reading(&c, [&] {
        const auto* t = reinterpret_cast<const std::uint8_t*>(e.data());
        if (im.lowerBound(c, t, e.size()) && c.entry_ == e) return true;
        im.setEnd(c, NdxCursor::State::Eof);
        return false;
    });
}

std::size_t NdxFile::collect(std::string_view prefix, std::vector<std::uint32_t>& recnos,
                             std::string* keys) {
    impl_->padKey(prefix);  // refuses a prefix longer than the width
    Impl& im = *impl_;
    const std::size_t w = im.width, es = im.esize;
    const auto* t = reinterpret_cast<const std::uint8_t*>(prefix.data());
    return im.reading(nullptr, [&] {
        recnos.clear();
        if (keys) keys->clear();
        std::uint32_t leaf = im.descend(t, prefix.size(), nullptr);
        const std::uint8_t* p = im.page(leaf, 0);
        std::size_t s = im.lowerSlot(p, t, prefix.size());
        std::uint32_t guard = im.hdr.pageCount;
        for (;;) {
            const std::size_t n = get16(p + 10);
            for (; s < n; ++s) {
                const std::uint8_t* e = Impl::leafEntry(p, s, es);
                if (std::memcmp(e, t, prefix.size()) != 0) return recnos.size();
                recnos.push_back(getRecno(e + w));
                if (keys) keys->append(reinterpret_cast<const char*>(e), w);
            }
            if (!im.stepLeaf(leaf, p, kNextLeaf, guard)) return recnos.size();
            s = 0;
        }
    });
}

std::uint64_t NdxFile::count() {
    Impl& im = *impl_;
    return im.reading(nullptr, [&] { return im.hdr.entries; });
}

std::uint64_t NdxFile::tableCount() {
    Impl& im = *impl_;
    return im.reading(nullptr, [&] { return im.hdr.tableCount; });
}

std::uint64_t NdxFile::changeCounter() {
    Impl& im = *impl_;
    return im.reading(nullptr, [&] { return im.hdr.counter; });
}

void NdxFile::verify() {
    Impl::Lock lock(*impl_, false);
    Impl& im = *impl_;
    im.refresh();
    std::uint64_t entries = 0;
    std::vector<std::uint32_t> leaves;
    std::uint32_t seen = 0;
    im.verifyPage(im.hdr.root, int(im.hdr.height), nullptr, nullptr, entries, leaves, seen);
    if (entries != im.hdr.entries) im.needsRebuild("la cuenta de entradas no cuadra");
    for (std::size_t i = 0; i < leaves.size(); ++i) {
        Buf p = im.copy(leaves[i], 0);
        std::uint32_t prev = i == 0 ? 0 : leaves[i - 1];
        std::uint32_t next = i + 1 == leaves.size() ? 0 : leaves[i + 1];
        if (get32(p.data() + 12) != prev || get32(p.data() + 16) != next)
            im.needsRebuild("cadena de hojas rota en la pagina " + std::to_string(leaves[i]));
    }
}

}  // namespace qdx
