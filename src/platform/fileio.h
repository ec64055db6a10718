// Whole reads and writes at a file offset, carried on past interruptions
// and partial transfers, byte-range locks, and the little-endian integers of
// the table and index files' headers.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>

namespace qdx {

// Reads up to `n` bytes at `off`: the count read, less than `n` only where
// the file ends, or -1 on an error (errno tells which).
ssize_t preadFull(int fd, void* buf, std::size_t n, off_t off);

// Writes all `n` bytes at `off`; false on an error (errno tells which).
bool pwriteFull(int fd, const void* buf, std::size_t n, off_t off);

// Sets (F_RDLCK, F_WRLCK) or drops (F_UNLCK) an open-file-description lock
// on `len` bytes from `start`; with `wait`, waits for a conflicting lock to
// go.  False when refused or on an error (errno tells which).
bool lockRange(int fd, short type, off_t start, off_t len, bool wait);

// Whether an open file description other than `fd`'s holds a lock on any
// of `len` bytes from `start` (a lock that an exclusive one would meet).
// On an error it answers true: the lock is taken as held.
bool lockHeldElsewhere(int fd, off_t start, off_t len);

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

}  // namespace qdx
