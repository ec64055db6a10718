#include "platform/fileio.h"

#include <fcntl.h>
#include <setjmp.h>
#include <signal.h>
#include <sys/mman.h>
#include <linux/aio_abi.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <random>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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
    writePoint();
    if (hooks::writeFails(off)) return false;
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

bool cutFile(int fd, off_t length) {
    writePoint();
    int r;
    do r = ::ftruncate(fd, length);
    while (r != 0 && errno == EINTR);
    return r == 0;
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

}  // namespace

bool sharedPageCache(int fd) {
    if (hooks::networkAssumed()) return false;
    struct statfs fs {};
    if (::fstatfs(fd, &fs) != 0) return false;
    for (unsigned long t : kLocalFileSystems)
        if ((static_cast<unsigned long>(fs.f_type) & 0xFFFFFFFFul) == t) return true;
    return false;
}

std::size_t systemPageSize() {
    if (const std::size_t n = hooks::pageAssumed()) return n;
    static const std::size_t real = [] {
        const long n = ::sysconf(_SC_PAGESIZE);
        return n > 0 ? std::size_t(n) : std::size_t{4096};
    }();
    return real;
}

namespace {

// A read of a mapped view whose bytes the file no longer holds raises
// SIGBUS.  The copy in progress registers where to go back to; the handler
// returns there, and a SIGBUS of anything else gets the disposition the
// process had before.
thread_local sigjmp_buf* tViewRead = nullptr;
struct sigaction gBusBefore {};
std::once_flag gBusOnce;

extern "C" void onViewBus(int sig, siginfo_t* info, void*) {
    if (sigjmp_buf* back = tViewRead) {
        tViewRead = nullptr;
        siglongjmp(*back, 1);
    }
    ::sigaction(SIGBUS, &gBusBefore, nullptr);
    // A fault repeats as the instruction runs again; a signal sent by
    // someone is sent on.
    if (info == nullptr || info->si_code <= 0) ::raise(sig);
}

// Runs `touch` (reads of, or stores into, a mapped view) so that a fault
// of the mapping (the file cut shorter meanwhile) comes back here: false
// then, true when `touch` ran to its end.  Never inlined (it calls
// sigsetjmp), so the frame it returns to lives for the whole of `touch`.
template <class F>
bool faultGuarded(F&& touch) {
    sigjmp_buf back;
    if (sigsetjmp(back, 0) != 0) return false;
    tViewRead = &back;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    touch();
    std::atomic_signal_fence(std::memory_order_seq_cst);
    tViewRead = nullptr;
    return true;
}

void catchViewFaults() {
    std::call_once(gBusOnce, [] {
        struct sigaction sa {};
        sa.sa_sigaction = onViewBus;
        sigemptyset(&sa.sa_mask);
        // Not blocked while it runs, so that leaving the handler for the
        // copy's return point leaves the signal mask as it was.
        sa.sa_flags = SA_SIGINFO | SA_NODEFER;
        ::sigaction(SIGBUS, &sa, &gBusBefore);
    });
}

}  // namespace

SharedView::~SharedView() {
    if (base_) ::munmap(const_cast<unsigned char*>(base_), len_);
}

bool SharedView::map(int fd, std::size_t len, bool pastEnd) {
    if (base_) return true;
    struct stat st {};
    if (len == 0 || ::fstat(fd, &st) != 0 || (!pastEnd && st.st_size < off_t(len))) return false;
    catchViewFaults();
    void* p = ::mmap(nullptr, len, PROT_READ, MAP_SHARED, fd, 0);
    if (p == MAP_FAILED) return false;
    base_ = static_cast<const unsigned char*>(p);
    len_ = len;
    return true;
}

bool SharedView::mapWritable(int fd, std::size_t len, bool pastEnd) {
    if (base_ && writable_ && len_ == len) return true;
    if (base_) {
        ::munmap(const_cast<unsigned char*>(base_), len_);
        base_ = nullptr;
        len_ = 0;
        writable_ = false;
    }
    struct stat st {};
    if (len == 0 || (!pastEnd && (::fstat(fd, &st) != 0 || st.st_size < off_t(len)))) return false;
    catchViewFaults();
    void* p = ::mmap(nullptr, len, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (p == MAP_FAILED) return false;
    base_ = static_cast<const unsigned char*>(p);
    len_ = len;
    writable_ = true;
    return true;
}

bool SharedView::put(std::size_t off, const void* src, std::size_t n) {
    if (!base_ || !writable_ || off > len_ || n > len_ - off) return false;
    writePoint();
    if (hooks::writeFails(off_t(off))) return false;
    unsigned char* to = const_cast<unsigned char*>(base_) + off;
    return faultGuarded([&] {
        if (n == 4 && reinterpret_cast<std::uintptr_t>(to) % 4 == 0) {
            std::uint32_t v;
            std::memcpy(&v, src, 4);
            __atomic_store_n(reinterpret_cast<std::uint32_t*>(to), v, __ATOMIC_RELEASE);
        } else {
            std::memcpy(to, src, n);
        }
    });
}

bool SharedView::copy(void* dst, std::size_t off, std::size_t n) const {
    if (!base_ || off > len_ || n > len_ - off) return false;
    return faultGuarded([&] { std::memcpy(dst, base_ + off, n); });
}

bool SharedView::gather(void* dst, std::size_t off, std::size_t stride, std::size_t n, std::size_t count) const {
    if (count == 0) return true;
    if (!base_ || n > stride || off > len_ || (count - 1) > (len_ - off - n) / stride || n > len_ - off) return false;
    return faultGuarded([&] {
        auto* out = static_cast<unsigned char*>(dst);
        const unsigned char* in = base_ + off;
        // Runs far apart are each a miss of the processor's caches: asking
        // for those ahead keeps many of them under way at once.  (A
        // prefetch never faults, even past the file's end.)
        constexpr std::size_t kAhead = 16;
        for (std::size_t i = 0; i < count; ++i, out += n, in += stride) {
            if (i + kAhead < count) __builtin_prefetch(in + kAhead * stride);
            std::memcpy(out, in, n);
        }
    });
}

bool SharedView::numberedInside(std::size_t off, std::size_t stride, std::size_t n, const std::uint32_t* recnos,
                                std::size_t count) const {
    if (!base_ || n > stride || off > len_) return false;
    const std::size_t room = len_ - off;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t r = recnos[i];
        if (r == 0 || n > room || std::size_t(r - 1) > (room - n) / stride) return false;
    }
    return true;
}

bool SharedView::equalNumbered(const void* with, std::size_t off, std::size_t stride, std::size_t n,
                               const std::uint32_t* recnos, std::size_t count) const {
    if (count == 0) return true;
    if (!numberedInside(off, stride, n, recnos, count)) return false;
    bool equal = true;
    return faultGuarded([&] {
        const auto* mine = static_cast<const unsigned char*>(with);
        const unsigned char* in = base_ + off;
        for (std::size_t i = 0; equal && i < count; ++i, mine += n)
            equal = std::memcmp(mine, in + std::size_t(recnos[i] - 1) * stride, n) == 0;
    }) && equal;
}

bool SharedView::gatherNumbered(void* dst, std::size_t off, std::size_t stride, std::size_t n,
                                const std::uint32_t* recnos, std::size_t count) const {
    if (count == 0) return true;
    if (!numberedInside(off, stride, n, recnos, count)) return false;
    return faultGuarded([&] {
        auto* out = static_cast<unsigned char*>(dst);
        const unsigned char* in = base_ + off;
        constexpr std::size_t kAhead = 4;
        for (std::size_t i = 0; i < count; ++i, out += n) {
            if (i + kAhead < count) __builtin_prefetch(in + std::size_t(recnos[i + kAhead] - 1) * stride);
            std::memcpy(out, in + std::size_t(recnos[i] - 1) * stride, n);
        }
    });
}

namespace {

constexpr char kNameChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr int kTempRandom = 6;          // random characters of a temporary name
constexpr std::string_view kTempMark = ".~";
constexpr const char* kFolderLock = "CARPETA.LCK";

std::string randomName(const std::string& prefix, int randomChars, const std::string& suffix) {
    static thread_local std::minstd_rand rng(std::random_device{}());
    std::string name = prefix;
    for (int i = 0; i < randomChars; ++i) name += kNameChars[rng() % (sizeof kNameChars - 1)];
    return name + suffix;
}

// The writer's lock on its temporary file, taken at once after creating it.
// False when the file is no longer there (a start-up's cleaning took the
// lock first and removed it) or the lock is refused.
bool holdTemp(int fd) {
    if (!lockRange(fd, F_WRLCK, kTempLockByte, 1, false)) return false;
    struct stat st {};
    return ::fstat(fd, &st) == 0 && st.st_nlink > 0;
}

// A temporary name: `base` ".~" and six letters or digits.
bool isTempName(std::string_view name) {
    if (name.size() < kTempMark.size() + kTempRandom + 1) return false;
    const std::string_view tail = name.substr(name.size() - kTempRandom);
    if (name.substr(name.size() - kTempRandom - kTempMark.size(), kTempMark.size()) != kTempMark) return false;
    return std::all_of(tail.begin(), tail.end(),
                       [](char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); });
}

}  // namespace

int createUnique(const std::string& prefix, int randomChars, const std::string& suffix, std::string& name) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = randomName(prefix, randomChars, suffix);
        int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno != EEXIST) break;
            continue;
        }
        if (holdTemp(fd)) return fd;
        const int e = errno;
        ::close(fd);
        errno = e;
    }
    name.clear();
    return -1;
}

int createBeside(const std::string& target, std::string& tmp) {
    return createUnique(target + std::string(kTempMark), kTempRandom, "", tmp);
}

bool TempFolder::create(const std::string& target) {
    remove();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = randomName(target + std::string(kTempMark), kTempRandom, "");
        if (::mkdir(name.c_str(), 0777) != 0) {
            if (errno == EEXIST) continue;
            return false;
        }
        const std::string lock = name + "/" + kFolderLock;
        const int fd = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (fd >= 0 && holdTemp(fd)) {
            path_ = name;
            lockFd_ = fd;
            return true;
        }
        // A start-up's cleaning met the folder before its lock was taken.
        if (fd >= 0) ::close(fd);
    }
    return false;
}

void TempFolder::remove() {
    if (lockFd_ < 0) return;
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
    ::close(lockFd_);
    lockFd_ = -1;
    path_.clear();
}

TempFolder::TempFolder(TempFolder&& o) noexcept
    : path_(std::exchange(o.path_, {})), lockFd_(std::exchange(o.lockFd_, -1)) {}

TempFolder& TempFolder::operator=(TempFolder&& o) noexcept {
    if (this != &o) {
        remove();
        path_ = std::exchange(o.path_, {});
        lockFd_ = std::exchange(o.lockFd_, -1);
    }
    return *this;
}

int removeStaleTemps(const std::filesystem::path& folder) {
    int removed = 0;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
        if (!isTempName(e.path().filename().string())) continue;
        const bool isFolder = e.is_directory(ec);
        const std::string lock = isFolder ? (e.path() / kFolderLock).string() : e.path().string();
        // A folder's lock file is made when missing: its writer, between
        // making the folder and its lock, then finds the lock held and
        // goes elsewhere.
        const int fd = ::open(lock.c_str(), O_RDWR | O_CLOEXEC | (isFolder ? O_CREAT : 0), 0666);
        if (fd < 0) continue;
        // Held: its writer is alive.  Taken: the writer is gone, and no new
        // writer can take it while it is removed.
        if (lockRange(fd, F_WRLCK, kTempLockByte, 1, false)) {
            struct stat mine {}, there {};
            const bool same = ::fstat(fd, &mine) == 0 && ::stat(lock.c_str(), &there) == 0 &&
                              mine.st_ino == there.st_ino && mine.st_dev == there.st_dev;
            if (same) {
                std::error_code rec;
                if (isFolder) std::filesystem::remove_all(e.path(), rec);
                else std::filesystem::remove(e.path(), rec);
                if (!rec) ++removed;
            }
        }
        ::close(fd);
    }
    return removed;
}

namespace {

// fsync carried on past interruptions: 0, or -1 with errno.
int fsyncFull(int fd) {
    writePoint();
    int r;
    do r = ::fsync(fd);
    while (r != 0 && errno == EINTR);
    if (r == 0) hooks::forced(&fd, 1);
    return r;
}

}  // namespace

namespace {

std::string folderOf(std::string_view p) {
    const auto slash = p.find_last_of('/');
    return std::string(slash == p.npos ? std::string_view(".") : p.substr(0, slash == 0 ? 1 : slash));
}

// The folder of `p` spelt one way however the caller named the file.
std::string folderKey(std::string_view p) {
    std::error_code ec;
    const std::filesystem::path full = std::filesystem::absolute(std::filesystem::path(p), ec);
    if (ec) return folderOf(p);
    return full.lexically_normal().parent_path().string();
}

// Folders whose new names are not yet forced to disk.  Whatever is still
// noted when the process ends normally is forced then.
struct FoldersPending {
    std::mutex m;
    std::set<std::string> folders;
    ~FoldersPending();
};

FoldersPending& foldersPending() {
    static FoldersPending p;
    return p;
}

bool syncFolder(const std::string& dir) {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A folder removed since has no names left to keep.
    if (fd < 0) return errno == ENOENT;
    const int r = fsyncFull(fd);
    // Some file systems cannot sync a folder and say so; there is nothing
    // more to do on them.
    bool ok = r == 0 || errno == EINVAL;
    int e = errno;
    ::close(fd);
    errno = e;
    return ok;
}

FoldersPending::~FoldersPending() {
    for (const std::string& dir : folders) syncFolder(dir);
}

}  // namespace

bool syncFolderOf(const char* path) {
    const std::string dir = folderOf(path);
    const std::string key = folderKey(path);
    FoldersPending& p = foldersPending();
    // Taken out before the forcing: a name put in place meanwhile notes
    // the folder again.  Noted again when the forcing fails.
    bool noted;
    {
        std::lock_guard<std::mutex> g(p.m);
        noted = p.folders.erase(key) > 0;
    }
    if (syncFolder(dir)) return true;
    const int e = errno;
    if (noted) {
        std::lock_guard<std::mutex> g(p.m);
        p.folders.insert(key);
    }
    errno = e;
    return false;
}

bool syncPendingFolders() {
    FoldersPending& p = foldersPending();
    std::set<std::string> folders;
    {
        std::lock_guard<std::mutex> g(p.m);
        folders.swap(p.folders);
    }
    bool ok = true;
    for (const std::string& dir : folders)
        if (!syncFolder(dir)) {
            ok = false;
            std::lock_guard<std::mutex> g(p.m);
            p.folders.insert(dir);
        }
    return ok;
}

void startWriteback(int fd) {
#ifdef SYNC_FILE_RANGE_WRITE
    (void)::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
#else
    (void)fd;
#endif
}

namespace {

// fdatasync carried on past interruptions; a file that cannot be forced (a
// pipe, a special file system) has nothing to wait for.  0, or errno.
int fdatasyncFull(int fd) {
    int r;
    do r = ::fdatasync(fd);
    while (r != 0 && errno == EINTR);
    return r == 0 || errno == EINVAL ? 0 : errno;
}

}  // namespace

std::size_t syncDataTogether(const int* fds, std::size_t n) {
    if (n == 0) return 0;
    writePoint();
#ifdef SYNC_FILE_RANGE_WRITE
    // Every file's data under way first, all at once (startWriteback began
    // most as they were written), without waiting.
    for (std::size_t i = 0; i < n; ++i) (void)::sync_file_range(fds[i], 0, 0, SYNC_FILE_RANGE_WRITE);
#endif
    // Then each file forced on its own, never the whole file system
    // (syncfs: that waits for every other writer's data on the disk, and
    // forces only the first file's file system).
    for (std::size_t i = 0; i < n; ++i) {
        if (const int e = fdatasyncFull(fds[i])) {
            errno = e;
            return i;
        }
        hooks::forced(fds + i, 1);
    }
    return n;
}

namespace {

// The process's context of asynchronous requests (the kernel's own AIO), in
// which a group's forcings run: each request is carried out by the
// kernel's workers, not by threads of this process, so that a process
// killed with forcings under way goes as a single thread does, its files
// and locks released before its parent learns of its end.  Made the first
// time a group starts a forcing, and made again in a child of fork(),
// which does not inherit it.  Where the system offers none, a group forces
// its files one by one in wait().
class AsyncForcing {
public:
    // Requests under way at once in the context (a group holds at most a
    // run's open files).
    static constexpr unsigned kRequests = 256;

    static AsyncForcing& get() {
        static std::mutex made;
        // Every context made, kept as long as the process lives (never
        // destroyed, not even at its exit): a child's parent context stays
        // there, the parent's to use, not the child's.
        static auto* contexts = new std::vector<std::unique_ptr<AsyncForcing>>();
        std::lock_guard<std::mutex> g(made);
        const pid_t me = ::getpid();
        if (contexts->empty() || contexts->back()->pid_ != me)
            contexts->push_back(std::unique_ptr<AsyncForcing>(new AsyncForcing(me)));
        return *contexts->back();
    }

    // Starts forcing `fd`; `data` comes back with its end.  False when it
    // could not be started (errno tells why).
    bool submit(int fd, std::uint64_t data) {
        if (ctx_ == 0) {
            errno = ENOSYS;
            return false;
        }
        struct iocb cb {};
        cb.aio_data = data;
        cb.aio_lio_opcode = IOCB_CMD_FDSYNC;
        cb.aio_fildes = std::uint32_t(fd);
        struct iocb* list[1] = {&cb};
        for (int attempt = 0; attempt < 2; ++attempt) {
            long r;
            do r = ::syscall(SYS_io_submit, ctx_, 1L, list);
            while (r < 0 && errno == EINTR);
            if (r == 1) return true;
            // The context full: the ends already there are taken first.
            if (r < 0 && errno == EAGAIN && attempt == 0 && reap(1)) continue;
            if (r >= 0) errno = EAGAIN;
            return false;
        }
        return false;
    }

    // Takes the ends of forcings that have finished, waiting for at least
    // `least` of them, and hands each to its group.  False on an error.
    // Called with the requests' lock held.
    bool reap(long least);

private:
    explicit AsyncForcing(pid_t pid) : pid_(pid) {
        if (::syscall(SYS_io_setup, kRequests, &ctx_) != 0) ctx_ = 0;
    }
    pid_t pid_;
    aio_context_t ctx_ = 0;
};

// A file of a group: its descriptor and how its forcing ended.
struct ForcingEntry {
    int fd;
    int error = -1;         // -1 under way, 0 forced, else errno
    std::uint64_t id = 0;   // its request in the kernel, 0 when none
    bool fails = false;     // a test's failing disk
};

// Every group's requests under way, by number, and the lock that goes with
// them: a thread taking ends hands those of other groups to them, and an
// end whose file was given up is let go.
struct Requests {
    std::mutex m;
    std::uint64_t last = 0;
    std::map<std::uint64_t, ForcingEntry*> underWay;
};

Requests& requests() {
    static Requests r;
    return r;
}

}  // namespace

struct ForcingGroup::State {
    // The files in the order started; entries never move.
    std::deque<ForcingEntry> files;
};

bool AsyncForcing::reap(long least) {
    struct io_event events[64];
    long r;
    do r = ::syscall(SYS_io_getevents, ctx_, least, 64L, events, nullptr);
    while (r < 0 && errno == EINTR);
    if (r < 0) return false;
    Requests& q = requests();
    for (long i = 0; i < r; ++i) {
        const auto at = q.underWay.find(events[i].data);
        if (at == q.underWay.end()) continue;
        const long res = long(events[i].res);
        // A file that cannot be forced (a pipe, a special file system) has
        // nothing to wait for, as fdatasyncFull() says.
        at->second->error = res == 0 || res == -EINVAL ? 0 : int(-res);
        at->second->id = 0;
        q.underWay.erase(at);
    }
    return true;
}

ForcingGroup::ForcingGroup() : state_(std::make_shared<State>()) {}

ForcingGroup::~ForcingGroup() { forget(); }

void ForcingGroup::start(int fd) {
    Requests& q = requests();
    std::lock_guard<std::mutex> g(q.m);
    ForcingEntry& e = state_->files.emplace_back();
    e.fd = fd;
    // Decided here, in the calling thread, so that the file that fails is
    // the same in every run of a test.
    e.fails = hooks::forcingFails();
    if (e.fails) return;
    const std::uint64_t id = ++q.last;
    if (AsyncForcing::get().submit(fd, id)) {
        e.id = id;
        q.underWay.emplace(id, &e);
    }
}

namespace {

// Waits until every file of `files` is forced or failed.  One whose
// forcing could not be started, or whose end cannot be taken, is forced
// here; a forcing still under way in the kernel then only makes it sooner.
void awaitAll(std::deque<ForcingEntry>& files) {
    Requests& q = requests();
    std::lock_guard<std::mutex> g(q.m);
    for (ForcingEntry& e : files) {
        if (e.fails) {
            if (e.error < 0) e.error = EIO;
            continue;
        }
        while (e.id != 0)
            if (!AsyncForcing::get().reap(1)) {
                q.underWay.erase(e.id);
                e.id = 0;
            }
        if (e.error < 0) e.error = fdatasyncFull(e.fd);
    }
}

}  // namespace

std::size_t ForcingGroup::wait() {
    if (state_->files.empty()) return 0;
    writePoint();
    awaitAll(state_->files);
    std::deque<ForcingEntry> files;
    files.swap(state_->files);
    std::size_t i = 0;
    for (; i < files.size() && files[i].error == 0; ++i) hooks::forced(&files[i].fd, 1);
    if (i < files.size()) errno = files[i].error;
    return i;
}

void ForcingGroup::forget() {
    awaitAll(state_->files);
    state_->files.clear();
}

std::size_t ForcingGroup::size() const { return state_->files.size(); }

bool syncDataOf(int fd) {
    writePoint();
    int r;
    do r = ::fdatasync(fd);
    while (r != 0 && errno == EINTR);
    if (r != 0 && errno != EINVAL) return false;
    hooks::forced(&fd, 1);
    return true;
}

bool renameSynced(const char* tmp, const char* target, FolderSync folder) {
    writePoint();
    if (::rename(tmp, target) != 0) return false;
    if (folder == FolderSync::Now) return syncFolderOf(target);
    FoldersPending& p = foldersPending();
    std::lock_guard<std::mutex> g(p.m);
    p.folders.insert(folderKey(target));
    return true;
}

bool swapSynced(const char* tmp, const char* target, FolderSync folder, bool& swapped) {
    swapped = false;
    writePoint();
    // Only a file is kept: a folder or a link standing at the target is
    // left to the rename, which refuses the one and replaces the other.
    struct stat st {};
    if (::lstat(target, &st) == 0 && S_ISREG(st.st_mode) &&
        ::renameat2(AT_FDCWD, tmp, AT_FDCWD, target, RENAME_EXCHANGE) == 0)
        swapped = true;
    else if (::rename(tmp, target) != 0)
        return false;
    if (folder == FolderSync::Now) return syncFolderOf(target);
    FoldersPending& p = foldersPending();
    std::lock_guard<std::mutex> g(p.m);
    p.folders.insert(folderKey(target));
    return true;
}

int reuseTemp(const std::string& tmp) {
    const int fd = ::open(tmp.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st {};
    if (holdTemp(fd) && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) return fd;
    ::close(fd);
    return -1;
}

bool renameIntoPlace(int fd, const char* tmp, const char* target, FolderSync folder) {
    if (fsyncFull(fd) != 0) return false;
    return renameSynced(tmp, target, folder);
}

bool writeWholeFile(const std::filesystem::path& file, std::string_view bytes) {
    std::string tmp;
    const int fd = createBeside(file.string(), tmp);
    if (fd < 0) return false;
    bool ok = pwriteFull(fd, bytes.data(), bytes.size(), 0) && renameIntoPlace(fd, tmp.c_str(), file.c_str());
    const int e = errno;
    ok = (::close(fd) == 0) && ok;
    if (!ok) ::unlink(tmp.c_str());
    errno = e;
    return ok;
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
