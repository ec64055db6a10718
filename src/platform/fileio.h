// Whole reads and writes at a file offset, carried on past interruptions
// and partial transfers, byte-range locks, what the file system promises
// about reads without a lock, files put in place so that they survive a
// power loss, and the little-endian integers of the table and index files'
// headers.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "platform/testhooks.h"

namespace qdx {

// Reads up to `n` bytes at `off`: the count read, less than `n` only where
// the file ends, or -1 on an error (errno tells which).
ssize_t preadFull(int fd, void* buf, std::size_t n, off_t off);

// Writes all `n` bytes at `off`; false on an error (errno tells which).
bool pwriteFull(int fd, const void* buf, std::size_t n, off_t off);

// Cuts (or extends with zeros) an open file to `length` bytes; false on an
// error (errno tells which).  A point where killAtWrite() strikes.
bool cutFile(int fd, off_t length);

// Sets (F_RDLCK, F_WRLCK) or drops (F_UNLCK) an open-file-description lock
// on `len` bytes from `start`; with `wait`, waits for a conflicting lock to
// go.  False when refused or on an error (errno tells which).
bool lockRange(int fd, short type, off_t start, off_t len, bool wait);

// True when every station reads and writes the file through this machine's
// one page cache (local disks, memory), so that a read without a lock sees
// every write that has completed.  False on a network file system, whose
// client may answer a read from a cache of its own that only taking a lock
// makes it check again (and taking or dropping one makes it send what it
// holds written), and on any file system not known to be local.
bool sharedPageCache(int fd);

// The system's memory page, what a mapping is made of (in a build with
// tests, what assumePageSize() set, when it set one).
std::size_t systemPageSize();

// A read-only view of the first bytes of a file, mapped from the page
// cache that every station writes through (use it only where
// sharedPageCache()), so that reading them again takes no system call and
// sees every write completed before it, as a pread would.  A file cut
// shorter than the view while it is mapped does not bring the process
// down: copy() then answers false.
//
// That rests on a handler of SIGBUS, the signal such a read raises, which
// the first view mapped installs, once for the process.  What a caller may
// rely on:
//  - a fault of a view's own access (copy, gather, put ...) makes that
//    access answer false, in any thread;
//  - a SIGBUS that is not a view's (another mapping of the program's,
//    or one sent by kill) gets the disposition the process had when the
//    first view was mapped: a handler installed before it receives the
//    fault, the default ends the process.  The view handler then gives up
//    its place for good: later faults of views reach that disposition
//    too;
//  - a SIGBUS handler installed after the first view replaces the views'
//    handler, without a word: from then on a cut file faults into that
//    handler.  The program installs none; code that needs one of its own
//    installs it before the first view is mapped.
class SharedView {
public:
    SharedView() = default;
    ~SharedView();
    SharedView(const SharedView&) = delete;
    SharedView& operator=(const SharedView&) = delete;

    // Maps the first `len` bytes of `fd`; false (and nothing mapped) when
    // the file is shorter, unless `pastEnd`, or the mapping is refused.
    // With `pastEnd` the view may reach past the file's end: whole pages
    // there make copy() answer false until the file grows over them, and
    // the rest of the file's last page reads as zeros.
    bool map(int fd, std::size_t len, bool pastEnd = false);
    // Maps the first `len` bytes of `fd` (opened for writing) for writing
    // as well, replacing the mapping held before; false (and nothing
    // mapped) when the file is shorter, unless `pastEnd`, or the mapping
    // is refused.  Past the file's end a store does not reach the file:
    // put() answers false there for whole pages.
    bool mapWritable(int fd, std::size_t len, bool pastEnd = false);
    bool mapped() const { return base_ != nullptr; }
    bool writable() const { return writable_; }
    std::size_t size() const { return len_; }
    // Copies `n` bytes from `off` of the view into `dst`; false when they
    // are no longer in the file (`dst` then holds no meaningful bytes).
    bool copy(void* dst, std::size_t off, std::size_t n) const;
    // The same for `count` runs of `n` bytes, `stride` bytes apart from
    // `off`, one after another into `dst`.
    bool gather(void* dst, std::size_t off, std::size_t stride, std::size_t n, std::size_t count) const;
    // Stores `n` bytes from `src` at `off` of a writable view: into the
    // page cache, as a pwrite would, without the system call.  Four bytes
    // at an offset that is a multiple of four go in one store, which a
    // reader sees whole or not at all.  False when the bytes are no longer
    // in the file (part of them may be stored).
    bool put(std::size_t off, const void* src, std::size_t n);
    // The same for records of `n` bytes, `stride` bytes each from `off`,
    // numbered from 1: record recnos[i] into the i-th place of `dst`.  False
    // when any of them lies outside the view or no longer in the file.
    bool gatherNumbered(void* dst, std::size_t off, std::size_t stride, std::size_t n, const std::uint32_t* recnos,
                        std::size_t count) const;
    // Whether those records hold, byte for byte, what `with` holds (laid
    // out as gatherNumbered lays them).  False also when any of them lies
    // outside the view or no longer in the file.
    bool equalNumbered(const void* with, std::size_t off, std::size_t stride, std::size_t n,
                       const std::uint32_t* recnos, std::size_t count) const;

private:
    bool numberedInside(std::size_t off, std::size_t stride, std::size_t n, const std::uint32_t* recnos,
                        std::size_t count) const;
    const unsigned char* base_ = nullptr;
    std::size_t len_ = 0;
    bool writable_ = false;
};

// Temporary files and folders are held by their writer: a lock on one byte
// (far above any data) of the file, or of the lock file inside the folder,
// taken as soon as it is made and kept while the descriptor stays open.
// A station killed while writing leaves its temporary behind, unlocked,
// and removeStaleTemps() at the next start removes it.  So a temporary
// file is renamed into place, or removed, before its descriptor is closed.
inline constexpr off_t kTempLockByte = off_t{1} << 40;

// Creates a new, empty file named `prefix`, `randomChars` random capital
// letters and digits, and `suffix`, under a name that no other process or
// station is using (it is created exclusively), held by this open (see
// above).  Returns its descriptor and puts its name in `name`; -1 (and
// `name` empty) on an error (errno tells which).
int createUnique(const std::string& prefix, int randomChars, const std::string& suffix, std::string& name);

// Creates a new, empty file beside `target` under a name that no other
// process or station is using (the target's name, ".~" and six random
// letters or digits), for writing a replacement of the target that
// renameIntoPlace() then moves over it.  Returns its descriptor and puts its
// name in `tmp`; -1 (and `tmp` empty) on an error (errno tells which).
int createBeside(const std::string& target, std::string& tmp);

// A folder of one's own beside `target` (named as createBeside names a
// file), held while the object lives and removed with whatever it holds
// when it goes: a file can be written there under its own name without
// meeting the file of the same name of another station.
class TempFolder {
public:
    TempFolder() = default;
    ~TempFolder() { remove(); }
    TempFolder(TempFolder&&) noexcept;
    TempFolder& operator=(TempFolder&&) noexcept;
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // Makes the folder; false on an error (errno tells which).
    bool create(const std::string& target);
    // Removes the folder and what it holds now.
    void remove();
    bool made() const { return lockFd_ >= 0; }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
    int lockFd_ = -1;
};

// Removes the temporary files and folders in `folder` (names ending in ".~"
// and six letters or digits) whose writer is gone: those whose lock can be
// taken.  Answers how many went.
int removeStaleTemps(const std::filesystem::path& folder);

// Puts a file written beside its target in place so that a power loss
// leaves either the old file or the whole new one: the data of `fd` (the
// new file, still open) are forced to disk, `tmp` is renamed over `target`,
// and the folder is forced to disk so that the new name stays.  False on an
// error (errno tells which); `tmp`, if still there, is the caller's to
// remove.
//
// With FolderSync::Later the folder is only noted: the next forcing of that
// folder (another file put in place there, syncFolderOf) or
// syncPendingFolders(), which the program's end calls, makes the name stay.
// A run that writes several files into one folder so forces it once.
enum class FolderSync { Now, Later };
bool renameIntoPlace(int fd, const char* tmp, const char* target, FolderSync folder = FolderSync::Now);

// Asks the system to start writing the file's data to disk now, without
// waiting: a later forcing of the file then waits only for what is left.
// Nothing happens where the system cannot.
void startWriteback(int fd);

// Forces the data of `n` open files to disk (their contents and what the
// file system needs to find them, as fdatasync does): the writing of all
// of them started at once where the system allows, then each forced on its
// own, in the order given.  Answers how many of them,
// from the first, were forced: `n` when all were; errno tells why the
// next was not.  A point where killAtWrite() strikes.
std::size_t syncDataTogether(const int* fds, std::size_t n);

// Files whose data are forced to disk while the caller goes on with other
// work: each file's forcing is handed to the kernel as it is started (an
// asynchronous request, carried out by the kernel's own workers, not by
// threads of this process), and wait() waits for those not yet done.  A
// thousand small files so wait for the disk many at a time, not one after
// another, and the waits fall while the caller prepares the next files.
// Where the system takes no such request, wait() forces the files one by
// one.
//
// What tests rely on stays in the calling thread, in a fixed order,
// whenever the disk finished: wait() is one point where killAtWrite()
// strikes (before it waits), and it tells the forcing observer of each
// file forced, one by one in the order started.  A file's forcing is only
// known done there; one that finished earlier is simply on disk sooner, as
// the system may write any data sooner.  A process killed with forcings
// under way goes as a process without them does: it has no other thread.
//
//   ForcingGroup g;
//   for (...) { write(fd[i]); g.start(fd[i]); }
//   if (g.wait() == n) ... every file forced: rename them
class ForcingGroup {
public:
    ForcingGroup();
    // Waits for the forcings still under way, without telling anything.
    ~ForcingGroup();
    ForcingGroup(const ForcingGroup&) = delete;
    ForcingGroup& operator=(const ForcingGroup&) = delete;

    // Starts forcing the data of `fd` (as fdatasync does) and returns at
    // once.  `fd` must stay open until wait(), forget() or the destructor
    // has returned.
    void start(int fd);
    // Waits until every file started since the last wait() or forget() is
    // forced, and answers as syncDataTogether() does: how many of them,
    // from the first started, were forced (all of them when all were);
    // errno tells why the next was not.  The group is then empty.
    std::size_t wait();
    // Waits for the forcings under way and empties the group, with no
    // killAtWrite() point and nothing told to the observer: for files
    // that are dropped, not put in place.
    void forget();
    // Files started and not yet waited for.
    std::size_t size() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

// Forces one file's data to disk with a single fdatasync, for a file whose
// blocks are all written already (a preallocated log): no separate writing
// out first, one wait for the disk.  False on an error (errno tells which).
// A point where killAtWrite() strikes.
bool syncDataOf(int fd);

// renameIntoPlace() for a file whose data are already forced to disk
// (syncDataTogether): the rename and the folder only.
bool renameSynced(const char* tmp, const char* target, FolderSync folder = FolderSync::Now);

// renameSynced() that keeps `target`'s former file, where the system can
// swap two names at once and `target` is a file: the two names are
// swapped, `swapped` is set, and `tmp` then names the former file, which
// is the caller's to remove or, once the folder is forced, to reuse
// (reuseTemp).  Elsewhere a plain rename, `swapped` false.  Either way a
// point where killAtWrite() strikes, once.
bool swapSynced(const char* tmp, const char* target, FolderSync folder, bool& swapped);

// A file that a swap left under the temporary name `tmp`, opened to be
// written anew as another temporary file beside its target, held as
// createBeside() holds its files.  Its bytes are still there: the writer
// writes over them and cuts the file to its new length (freeing blocks is
// slow on a disk told of every block freed, so they are reused instead).
// Only once the folder that the swap changed is forced: until then a power
// loss may give the target its former file back, which must stay whole.
// -1 when it cannot be (a start-up's cleaning took it, or an error); it is
// then left as it is.
int reuseTemp(const std::string& tmp);

// Forces to disk the folder holding `path`: a file created, renamed or
// removed there survives a power loss.  False on an error.
bool syncFolderOf(const char* path);

// Forces to disk every folder a FolderSync::Later left noted and not forced
// since.  False when one of them could not be (it stays noted).
bool syncPendingFolders();

// Whether an open file description other than `fd`'s holds a lock on any
// of `len` bytes from `start` (a lock that an exclusive one would meet).
// On an error it answers true: the lock is taken as held.
bool lockHeldElsewhere(int fd, off_t start, off_t len);

// The whole content of a file; false when it cannot be read.
bool readWholeFile(const std::filesystem::path& file, std::string& bytes);

// Writes a whole file in place of `file` so that a power loss leaves either
// the old file or the whole new one: the bytes go to a new file beside it,
// which renameIntoPlace() moves over it.  False on an error (errno tells
// which), with nothing left behind.
bool writeWholeFile(const std::filesystem::path& file, std::string_view bytes);

inline std::uint16_t get16(const std::uint8_t* p) { return std::uint16_t(p[0] | p[1] << 8); }
inline std::uint32_t get32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}
inline void put16(std::uint8_t* p, std::uint16_t v) {
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
}
inline void put32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = std::uint8_t(v >> (8 * i));
}
inline std::uint64_t get64(const std::uint8_t* p) { return get32(p) | std::uint64_t(get32(p + 4)) << 32; }
inline void put64(std::uint8_t* p, std::uint64_t v) {
    put32(p, std::uint32_t(v));
    put32(p + 4, std::uint32_t(v >> 32));
}

// A check of `n` bytes, for the pages and headers of files the program
// writes itself: a change of any byte, or bytes in another order, changes
// it in all but a negligible share of cases.
inline std::uint32_t checksumBytes(const std::uint8_t* p, std::size_t n) {
    std::uint64_t h = 0x6A09E667F3BCC909ull ^ n;
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t w;
        __builtin_memcpy(&w, p + i, 8);
        h = (h ^ w) * 0x9E3779B97F4A7C15ull;
        h ^= h >> 29;
    }
    for (; i < n; ++i) h = (h ^ p[i]) * 0x100000001B3ull;
    h ^= h >> 32;
    return std::uint32_t(h);
}

}  // namespace qdx
