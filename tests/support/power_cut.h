// A power cut after every forcing to disk of a piece of work: for work that
// changes several files and must be found, after a power cut at any
// instant, whole or not begun (or noted, and finished or undone by the
// next start).
//
//   long forcings = qdxtest::powerCutAfterEveryForcing(
//       folder,
//       [&] { prepareFolder(); },               // parent: the folder before the work
//       [&] { runTheWork(); },                  // child: the work itself
//       [&](long k) { nextStartAndCheck(k); }); // parent: after each cut
//
// The work runs once, whole, in a child process that records every forcing
// (qdx::observeForcing): each file forced, with its content as forced, and
// for the folder itself, which names it held and which file each name was.
// Then, for k = 0 (before the first forcing), 1, 2 ... up to the last
// forcing, the folder is laid out as a power cut right after forcing k
// would leave it, and `check(k)` runs on it:
//   - the names are those the folder held at its last forcing up to k
//     (before any, those it held before the work);
//   - each file holds what it held at its last forcing up to k; a file
//     never forced holds what it held before the work, or nothing when it
//     is new.
// A work that calls qdxtest::trabajoInformado() where it reports itself
// finished lets `check` tell, with qdxtest::cortadoTrasInforme(), a cut
// after that report (support/informe.h).
// `check` runs as after another boot of the machine (qdx::assumeBootId),
// so that a station's log left in the folder is replayed by the next open.
// Files are told apart by their inode, as the file system does; the
// folder's sub-folders are left alone.  Files outside the folder that the
// work changes are the caller's to lay out again in `check`.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/diario.h"
#include "platform/fileio.h"
#include "support/informe.h"

namespace qdxtest {

namespace power_cut {

// One forcing, as the child recorded it, or the instant the work reported
// itself finished (support/informe.h).
struct Forcing {
    bool report = false;
    bool folder = false;
    std::uint64_t inode = 0;                         // a file: which
    std::string bytes;                               // a file: its content
    std::map<std::string, std::uint64_t> names;      // the folder: name -> inode
};

// The child's record: where it goes, and the folder watched.
inline int gLog = -1;
inline dev_t gDev = 0;
inline ino_t gIno = 0;

inline void put(const void* p, std::size_t n) {
    if (::write(gLog, p, n) != ssize_t(n)) std::abort();
}
inline void putString(const std::string& s) {
    const std::uint64_t n = s.size();
    put(&n, sizeof n);
    put(s.data(), s.size());
}

// Regular files of the folder: name -> inode.
inline std::map<std::string, std::uint64_t> namesOf(const std::filesystem::path& folder) {
    std::map<std::string, std::uint64_t> names;
    DIR* d = ::opendir(folder.c_str());
    if (!d) return names;
    while (dirent* e = ::readdir(d)) {
        struct stat st {};
        const std::string n = e->d_name;
        if (::fstatat(::dirfd(d), n.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
            names[n] = std::uint64_t(st.st_ino);
    }
    ::closedir(d);
    return names;
}

inline void observe(const int* fds, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        struct stat st {};
        if (::fstat(fds[i], &st) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            if (st.st_dev != gDev || st.st_ino != gIno) continue;
            char path[64];
            std::snprintf(path, sizeof path, "/proc/self/fd/%d", fds[i]);
            const auto names = namesOf(path);
            put("D", 1);
            const std::uint64_t count = names.size();
            put(&count, sizeof count);
            for (const auto& [name, ino] : names) {
                putString(name);
                put(&ino, sizeof ino);
            }
        } else if (S_ISREG(st.st_mode)) {
            // Read through a description of its own: the forced one may be
            // open for writing only.
            char path[64];
            std::snprintf(path, sizeof path, "/proc/self/fd/%d", fds[i]);
            const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
            if (fd < 0) std::abort();
            std::string bytes(std::size_t(st.st_size), '\0');
            const bool read = ::pread(fd, bytes.data(), bytes.size(), 0) == ssize_t(bytes.size());
            ::close(fd);
            if (!read) std::abort();
            const std::uint64_t ino = st.st_ino;
            put("F", 1);
            put(&ino, sizeof ino);
            putString(bytes);
        }
    }
}

inline std::vector<Forcing> readLog(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<Forcing> v;
    auto get = [&](void* p, std::size_t n) { return bool(in.read(static_cast<char*>(p), std::streamsize(n))); };
    auto getString = [&](std::string& s) {
        std::uint64_t n = 0;
        if (!get(&n, sizeof n)) return false;
        s.resize(n);
        return n == 0 || get(s.data(), n);
    };
    char kind;
    while (get(&kind, 1)) {
        Forcing f;
        if (kind == 'R') {
            f.report = true;
        } else if (kind == 'D') {
            f.folder = true;
            std::uint64_t count = 0;
            get(&count, sizeof count);
            for (std::uint64_t i = 0; i < count; ++i) {
                std::string name;
                std::uint64_t ino = 0;
                getString(name);
                get(&ino, sizeof ino);
                f.names[name] = ino;
            }
        } else {
            get(&f.inode, sizeof f.inode);
            getString(f.bytes);
        }
        v.push_back(std::move(f));
    }
    return v;
}

// What a folder holds on disk before a piece of work: its names, and each
// file's content by inode.
struct Disk {
    std::map<std::string, std::uint64_t> names;
    std::map<std::uint64_t, std::string> content;
};

inline Disk diskOf(const std::filesystem::path& folder) {
    Disk d;
    d.names = namesOf(folder);
    for (const auto& [name, ino] : d.names) {
        // Read whole at once: a history reads every file of the folder.
        std::string& c = d.content[ino];
        const int fd = ::open((folder / name).c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat st {};
        if (::fstat(fd, &st) == 0) {
            c.resize(std::size_t(st.st_size));
            const ssize_t n = ::pread(fd, c.data(), c.size(), 0);
            c.resize(n > 0 ? std::size_t(n) : 0);
        }
        ::close(fd);
    }
    return d;
}

// In the process whose forcings are recorded (before it works): every
// forcing of a file, or of `folder` itself, appended to the record `log`.
// False when the record cannot be opened.
inline bool recordForcings(const std::string& log, const std::filesystem::path& folder) {
    struct stat st {};
    gLog = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (gLog < 0 || ::stat(folder.c_str(), &st) != 0) return false;
    gDev = st.st_dev;
    gIno = st.st_ino;
    informe::gRegistroForzados = gLog;
    qdx::observeForcing(observe);
    return true;
}

// Lays `folder` out as a power cut right after forcing `k` of `forcings`
// (0: before the first) leaves it, from what it held before them: the
// names of its last forcing up to k, each file as at its last forcing up
// to k (as before, or empty when new, if never forced).
inline void layOut(const std::filesystem::path& folder, const Disk& before, const std::vector<Forcing>& forcings,
                   long k) {
    std::map<std::string, std::uint64_t> names = before.names;
    std::map<std::uint64_t, std::string> content = before.content;
    for (long i = 0; i < k; ++i) {
        const Forcing& f = forcings[std::size_t(i)];
        if (f.folder) names = f.names;
        else content[f.inode] = f.bytes;
    }
    for (const auto& [name, ino] : namesOf(folder)) std::filesystem::remove(folder / name);
    for (const auto& [name, ino] : names) {
        std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
        const auto c = content.find(ino);
        if (c != content.end()) out << c->second;
    }
    if (std::getenv("QDX_POWER_CUT_TRACE")) {
        std::fprintf(stderr, "cut %ld:", k);
        for (const auto& [name, ino] : names)
            std::fprintf(stderr, " %s(%zu)", name.c_str(), content.count(ino) ? content[ino].size() : 0);
        std::fprintf(stderr, "\n");
    }
}

}  // namespace power_cut

inline long powerCutAfterEveryForcing(const std::filesystem::path& folder, const std::function<void()>& prepare,
                                      const std::function<void()>& work, const std::function<void(long cut)>& check) {
    namespace fs = std::filesystem;
    prepare();
    // This process's own log out of the folder: what the work finds there
    // is the stations' files, not a copy of a log that is live.
    qdx::cierraDiarios();
    // The folder before the work: its names, and each file's content.
    const power_cut::Disk before = power_cut::diskOf(folder);
    const std::string log = (folder.parent_path() / ("forcings_" + std::to_string(::getpid()))).string();
    fs::remove(log);
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (!power_cut::recordForcings(log, folder)) ::_exit(4);
        try {
            work();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "power-cut work: %s\n", e.what());
            ::_exit(3);
        }
        ::_exit(0);
    }
    int st = 0;
    ::waitpid(pid, &st, 0);
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << "the work did not complete: status " << st;
    std::vector<power_cut::Forcing> forcings = power_cut::readLog(log);
    fs::remove(log);
    // The forcings made before the work reported itself finished, if it did.
    long informados = -1;
    for (std::size_t i = 0; i < forcings.size(); ++i)
        if (forcings[i].report) {
            if (informados < 0) informados = long(i);
            forcings.erase(forcings.begin() + std::ptrdiff_t(i--));
        }
    for (long k = 0; k <= long(forcings.size()); ++k) {
        // A power cut: no station of this process lives on.
        qdx::cierraDiarios();
        power_cut::layOut(folder, before, forcings, k);
        SCOPED_TRACE("power cut after forcing " + std::to_string(k) + " of " + std::to_string(forcings.size()));
        // The next start comes after another boot: the stations' logs left
        // in the folder are replayed, not taken as a kill's.
        qdx::assumeBootId("otro arranque");
        informe::gTrasInforme = informados >= 0 && k >= informados;
        check(k);
        informe::gTrasInforme = false;
        qdx::assumeBootId("");
    }
    return long(forcings.size());
}

}  // namespace qdxtest
