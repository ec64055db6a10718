// Whole reads and writes at a file offset, carried on past interruptions
// and partial transfers, for the table and index files.
#pragma once

#include <sys/types.h>

#include <cstddef>

namespace qdx {

// Reads up to `n` bytes at `off`: the count read, less than `n` only where
// the file ends, or -1 on an error (errno tells which).
ssize_t preadFull(int fd, void* buf, std::size_t n, off_t off);

// Writes all `n` bytes at `off`; false on an error (errno tells which).
bool pwriteFull(int fd, const void* buf, std::size_t n, off_t off);

}  // namespace qdx
