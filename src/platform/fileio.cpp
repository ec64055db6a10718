#include "platform/fileio.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace qdx {

ssize_t preadFull(int fd, void* buf, std::size_t n, off_t off) {
    auto* p = static_cast<char*>(buf);
    std::size_t got = 0;
    while (got < n) {
        ssize_t r = ::pread(fd, p + got, n - got, off + off_t(got));
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return -1;
        if (r == 0) break;
        got += std::size_t(r);
    }
    return ssize_t(got);
}

bool pwriteFull(int fd, const void* buf, std::size_t n, off_t off) {
    auto* p = static_cast<const char*>(buf);
    std::size_t done = 0;
    while (done < n) {
        ssize_t r = ::pwrite(fd, p + done, n - done, off + off_t(done));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        done += std::size_t(r);
    }
    return true;
}

namespace {

struct flock byteRange(short type, off_t start, off_t len) {
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = start;
    fl.l_len = len;
    fl.l_pid = 0;
    return fl;
}

}  // namespace

bool lockRange(int fd, short type, off_t start, off_t len, bool wait) {
    struct flock fl = byteRange(type, start, len);
    for (;;) {
        if (::fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &fl) == 0) return true;
        if (errno != EINTR) return false;
    }
}

bool lockHeldElsewhere(int fd, off_t start, off_t len) {
    struct flock fl = byteRange(F_WRLCK, start, len);
    if (::fcntl(fd, F_OFD_GETLK, &fl) != 0) return true;
    return fl.l_type != F_UNLCK;
}

}  // namespace qdx
