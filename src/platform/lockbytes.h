// Every byte range that a station locks in the files of the tables, in one
// place, so that no two uses can come to share a byte.
//
// The locks are open-file-description locks on bytes far above any data a
// file holds: a lock on them never touches what is read or written.
//
// A table (.DBF), from 1 GiB on:
//   kOpen          one byte: shared by every shared open, taken whole by an
//                  exclusive open;
//   kAppend        held for the few microseconds an append takes;
//   kData          on a network folder, taken shared by every read and
//                  whole by every write, so that the client's cache is
//                  checked and flushed;
//   kRecords + n   the lock of record n; the whole-table lock covers
//                  kRecordSpan bytes from kRecords, every possible record;
//   kReservations + n, from 3 GiB on: the reservation of family n in
//                  LISTA14, apart from the record and table locks (the
//                  whole-table lock neither sees it nor is seen by it).
// An index (.NDX), from 1 TiB on:
//   kFile          taken shared by every read and whole by every write;
//   kSlots + s     the lock of update slot s, held while a station has the
//                  index open.
#pragma once

#include <sys/types.h>

#include <cstdint>

namespace qdx {

static_assert(sizeof(off_t) >= 8, "lock offsets above 2 GiB need a 64-bit off_t");

struct DbfLockBytes {
    static constexpr off_t kOpen = off_t{1} << 30;
    static constexpr off_t kAppend = kOpen + 1;
    static constexpr off_t kData = kOpen + 2;
    static constexpr off_t kRecords = kOpen + 0x100;     // + record number
    static constexpr off_t kRecordSpan = 0x3FFFFFFF;     // every possible record
    static constexpr off_t kReservations = off_t{3} << 30;  // + family number
    static constexpr off_t kReservationCount = 1000;     // family numbers 0-999
};

struct NdxLockBytes {
    static constexpr off_t kFile = off_t{1} << 40;
    static constexpr off_t kSlots = kFile + 1;           // + slot number
    static constexpr off_t kSlotCount = 256;
};

static_assert(DbfLockBytes::kData < DbfLockBytes::kRecords);
static_assert(DbfLockBytes::kRecords + DbfLockBytes::kRecordSpan <= DbfLockBytes::kReservations);
static_assert(DbfLockBytes::kReservations + DbfLockBytes::kReservationCount <= NdxLockBytes::kFile);

}  // namespace qdx
