// Switches by which tests make the file layer misbehave as a failing disk,
// a killed process, a network folder or another machine would: compiled
// only where QDX_TEST_HOOKS is defined, which the build with tests defines
// for every library (src/platform/CMakeLists.txt).  The program a station
// runs is built without it: there the switches do not exist, and the
// points where they strike are empty inline functions that cost nothing.
//
// What a test may rely on:
//  - a kill keeps every write made before it: the system holds the data
//    of a process that dies, and writes it out in its own time;
//  - a power cut keeps only what was forced to disk (fsync, fdatasync, a
//    folder forced after a rename); any write after the last forcing of a
//    file may be there whole, in part or not at all.
// killAtWrite() gives the first; observeForcing() tells a test what each
// forcing made safe, from which it lays the files out as a power cut right
// after it could leave them.
#pragma once

#include <sys/types.h>

#include <cstddef>

namespace qdx {

// Called after every forcing to disk with the files forced (see
// observeForcing).
using ForceObserver = void (*)(const int* fds, std::size_t n);

#ifdef QDX_TEST_HOOKS

// Makes the next pwriteFull at offset `off` (in any file), or the next
// SharedView::put there, fail with EIO and write nothing, as a failing
// disk would: for tests of what a failed write leaves behind.
void failNextWriteAt(off_t off);

// For tests of work that must stop cleanly on a full disk: after
// failWritesFrom(n), the n-th following write of data of this process
// (pwriteFull, a store through a SharedView) and every one after it fail
// with ENOSPC and write nothing, as on a disk that filled there; renames,
// removals and forcings still work, as they do on a full disk.  0 gives
// the disk its room back.
void failWritesFrom(long n);
// Whether the disk that failWritesFrom() armed has filled.
bool diskFull();

// For tests of a file whose data cannot be forced to disk: after
// failForcingInGroup(n), the n-th file started in a ForcingGroup from now
// (fileio.h) is not forced, and its wait() answers EIO for it, as a disk
// that failed there would; counted as the files are started, in the
// calling thread.  0 disarms.
void failForcingInGroup(long n);

// For tests of work that must survive a kill at any instant: after
// killAtWrite(n), the n-th following write of this process (pwriteFull, a
// store through a SharedView, a rename, a file erased or cut short, a file
// forced to disk, a write to the printer: every primitive that calls
// writePoint()) is not made, and the process kills itself with SIGKILL
// instead, leaving what a kill -9 there leaves: every earlier write, and
// none of the later ones.  0 disarms.  A test runs the work in a child
// process for n = 1, 2, ... until it completes, and checks after each kill
// that the next start finds the work whole or not begun.
void killAtWrite(long n);
// The point before a write where killAtWrite() strikes; every write
// primitive of the program calls it.
void writePoint();

// Makes sharedPageCache() answer false for every file, as on a network
// file system: for tests and measurements of that behaviour on a local
// disk.
void assumeNetworkFiles(bool on);

// Makes systemPageSize() answer `bytes`, for tests of a system whose pages
// are larger than this one's; 0 gives the real one back.
void assumePageSize(std::size_t bytes);

// Calls `fn` after every forcing to disk of this process (fsync of a file
// put in place, syncDataTogether, a table's flush) with the files forced:
// for tests that work out what a power cut right after it would leave.
// nullptr stops it.
void observeForcing(ForceObserver fn);

namespace hooks {
// What the file layer asks the switches above.
bool writeFails(off_t off);         // the write armed by failNextWriteAt, once
bool forcingFails();                // the file armed by failForcingInGroup, once
bool networkAssumed();              // assumeNetworkFiles(true) is in force
std::size_t pageAssumed();          // the size assumePageSize set, or 0
void forced(const int* fds, std::size_t n);  // tells the observer
}  // namespace hooks

#else

[[gnu::always_inline]] inline void writePoint() {}

namespace hooks {
[[gnu::always_inline]] inline bool writeFails(off_t) { return false; }
[[gnu::always_inline]] inline bool forcingFails() { return false; }
[[gnu::always_inline]] inline bool networkAssumed() { return false; }
[[gnu::always_inline]] inline std::size_t pageAssumed() { return 0; }
[[gnu::always_inline]] inline void forced(const int*, std::size_t) {}
}  // namespace hooks

#endif

}  // namespace qdx
