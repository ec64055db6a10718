// The station's log of changes ("diario"): a write-ahead record of every
// change this process makes to a table, written before any byte of the
// change reaches the table, so that one forced write of the log makes a
// change durable instead of a forcing of the table and each of its
// indexes.
//
// One log per process and folder, DIARIOxx.LOG in the folder of the
// tables, made on the first change.  Its blocks are written and forced
// before any record goes there (256 KiB at first, doubled up to 8 MiB), so
// that forcing it later forces data only: one wait for the disk.  The log
// is held by its station: a lock on one byte of it (as a temporary file is
// held), kept while the station lives.
//
//   - A change of a table (DbfTable::writeBytes, appendRecord) writes its
//     record first: the table's name and file identity, the record number,
//     the image the record held before (none for an append: it was past the
//     end) and the image after.  Index files the change touches are named
//     once per emptying.
//   - volcado forces the log: one fdatasync (syncDataOf).  Once it returns, the changes
//     are durable, whatever the table and index files hold on disk.
//   - At a checkpoint (the log full, the station's end) the tables and
//     index files it names are forced with fdatasync, one by one, and the
//     log is emptied: its header takes a new epoch, which the records
//     before it do not carry.
//   - A log whose station is gone is taken over by the next open of any
//     table of the folder, before that open reads anything:
//       * the station was killed while this machine kept running (the
//         log's boot is this one): every write it made is in the page
//         cache, so its files are only forced;
//       * otherwise (a power cut, a machine that stopped): its records are
//         replayed.  A record's after-image is written only where the table
//         still holds its before-image; where it holds the after-image it
//         is left; where it holds neither (another station changed it
//         since) it is left as it is.  Appends follow the count.  The
//         table's indexes are then marked to be rebuilt: which of their
//         pages reached the disk cannot be told.
//     Then the files are forced and the log removed.
//   - A log that fails its checks is never acted on in silence: records
//     whose own check passes are replayed up to the first bad one (a torn
//     tail is what a power cut during the last, unreported change leaves),
//     and a log with a sound record after a bad one (damaged in the
//     middle), or a damaged header, is refused: the open throws
//     DbfError Damaged naming it, and nothing is written.
//
// Reads never consult the log: every station sees every other station's
// change in the table itself, at once.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qdx {

class Diario;

// The log of this process for `folder`, made on first use; nullptr when it
// cannot be made (a folder that cannot be written): the caller then forces
// its files itself.
Diario* diarioDe(const std::string& folder);
// The log of this process for `folder` if it has one, without making it.
Diario* diarioExistente(const std::string& folder);

// Notes in the log a change of record `recno` of the table `tablePath`
// (file identity `fileId`): `before` is empty for an append.  Written, not
// forced.  Throws DbfError Io when the log cannot be written.
void anotaCambio(Diario& d, const std::string& tablePath, std::uint64_t fileId, std::uint32_t recno,
                 std::string_view before, std::string_view after);
// Notes a file (an index) to force at the next checkpoint.
void anotaFichero(Diario& d, const std::string& path);
// Forces what was written to the log since its last forcing: one fdatasync,
// nothing when there is nothing new.  Throws DbfError Io.
void fuerzaDiario(Diario& d);
// Forces the files named since the last emptying, then empties the log.
// Throws DbfError Io.
void checkpointDiario(Diario& d);
// Forces what the log of `folder` names and empties it, before work that
// puts files in place of live ones: a change noted for a table about to be
// replaced would otherwise be replayed, after a power cut, into the new
// file under the same name.  True when there is nothing left to replay;
// false (errno set) when it cannot be done.
bool vaciaDiarioCarpeta(const std::string& folder);
// The checkpoint of every log of this process (the station's end).  False
// when one failed (its log stays, and is taken over by the next open).
bool cierraDiarios();

// Takes over the logs of stations gone in `folder` (see above).  Throws
// DbfError Damaged naming a log that fails its checks.
void recuperaDiarios(const std::string& folder);

// The name of the log file of this process for `folder` (empty when none):
// for tests and messages.
std::string nombreDiario(const std::string& folder);

#ifdef QDX_TEST_HOOKS
// Tests (see platform/testhooks.h): makes the logs written from now on, and
// the boot they are compared with, carry this boot instead of the
// machine's (empty gives the machine's back): a test that lays the files
// as a power cut leaves them makes the next open see another boot.
void assumeBootId(const std::string& id);
#endif

}  // namespace qdx
