#include "platform/fileio.h"

#include <fcntl.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <atomic>
#include <random>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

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

namespace {

// File systems whose page cache is the one every station reads and writes
// through.  A network file system is not among them, nor is any file system
// not listed: there every read takes its lock.
constexpr unsigned long kLocalFileSystems[] = {
    0xEF53,      // ext2, ext3, ext4
    0x58465342,  // xfs
    0x9123683E,  // btrfs
    0x01021994,  // tmpfs
    0x794C7630,  // overlayfs
    0xF2F52010,  // f2fs
    0x2FC12FC1,  // zfs
};

std::atomic<bool> gAssumeNetwork{false};

}  // namespace

bool sharedPageCache(int fd) {
    if (gAssumeNetwork.load(std::memory_order_relaxed)) return false;
    struct statfs fs {};
    if (::fstatfs(fd, &fs) != 0) return false;
    for (unsigned long t : kLocalFileSystems)
        if ((static_cast<unsigned long>(fs.f_type) & 0xFFFFFFFFul) == t) return true;
    return false;
}

void assumeNetworkFiles(bool on) { gAssumeNetwork.store(on, std::memory_order_relaxed); }

int createUnique(const std::string& prefix, int randomChars, const std::string& suffix, std::string& name) {
    static constexpr char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device seed;
    std::minstd_rand rng(seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = prefix;
        for (int i = 0; i < randomChars; ++i) name += kChars[rng() % (sizeof kChars - 1)];
        name += suffix;
        int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) return fd;
        if (errno != EEXIST) break;
    }
    name.clear();
    return -1;
}

int createBeside(const std::string& target, std::string& tmp) { return createUnique(target + ".~", 6, "", tmp); }

namespace {

// fsync carried on past interruptions: 0, or -1 with errno.
int fsyncFull(int fd) {
    int r;
    do r = ::fsync(fd);
    while (r != 0 && errno == EINTR);
    return r;
}

}  // namespace

bool syncFolderOf(const char* path) {
    const std::string_view p(path);
    const auto slash = p.find_last_of('/');
    const std::string dir(slash == p.npos ? std::string_view(".") : p.substr(0, slash == 0 ? 1 : slash));
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const int r = fsyncFull(fd);
    // Some file systems cannot sync a folder and say so; there is nothing
    // more to do on them.
    bool ok = r == 0 || errno == EINVAL;
    int e = errno;
    ::close(fd);
    errno = e;
    return ok;
}

bool renameIntoPlace(int fd, const char* tmp, const char* target) {
    if (fsyncFull(fd) != 0) return false;
    if (::rename(tmp, target) != 0) return false;
    return syncFolderOf(target);
}

bool readWholeFile(const std::filesystem::path& file, std::string& bytes) {
    std::ifstream f(file, std::ios::binary);
    if (!f) return false;
    bytes.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    return !f.bad();
}

bool lockHeldElsewhere(int fd, off_t start, off_t len) {
    struct flock fl = byteRange(F_WRLCK, start, len);
    if (::fcntl(fd, F_OFD_GETLK, &fl) != 0) return true;
    return fl.l_type != F_UNLCK;
}

}  // namespace qdx
