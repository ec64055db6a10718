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
// `check` runs as after another boot of the machine (qdx::assumeBootId),
// so that a station's log left in the folder is replayed by the next open.
//
// Work that tells the user it is finished says so to the test at that
// point with qdxtest::reportedFinished(); a `check` that takes a second
// argument is then told, for each cut, whether the cut may have come after
// that report (the cut after the last forcing before it, and every later
// one): such a cut must find the work finished, never as before.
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

namespace qdxtest {

namespace power_cut {

// One forcing, as the child recorded it, or the work's report.
struct Forcing {
    bool report = false;                             // reportedFinished() here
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

}  // namespace power_cut

// In the work (the child): the work is reported finished to the user now.
inline void reportedFinished() {
    if (power_cut::gLog >= 0) power_cut::put("R", 1);
}

inline long powerCutAfterEveryForcing(const std::filesystem::path& folder, const std::function<void()>& prepare,
                                      const std::function<void()>& work,
                                      const std::function<void(long cut, bool reported)>& check) {
    namespace fs = std::filesystem;
    prepare();
    // This process's own log out of the folder: what the work finds there
    // is the stations' files, not a copy of a log that is live.
    qdx::cierraDiarios();
    // The folder before the work: its names, and each file's content.
    const std::map<std::string, std::uint64_t> before = power_cut::namesOf(folder);
    std::map<std::uint64_t, std::string> contentBefore;
    for (const auto& [name, ino] : before) {
        std::ifstream in(folder / name, std::ios::binary);
        contentBefore[ino].assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    const std::string log = (folder.parent_path() / ("forcings_" + std::to_string(::getpid()))).string();
    fs::remove(log);
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        struct stat st {};
        power_cut::gLog = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644);
        if (power_cut::gLog < 0 || ::stat(folder.c_str(), &st) != 0) ::_exit(4);
        power_cut::gDev = st.st_dev;
        power_cut::gIno = st.st_ino;
        qdx::observeForcing(power_cut::observe);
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
    // The forcings before the work's report; none reported: past them all.
    long reportAt = long(forcings.size()) + 1;
    for (std::size_t i = 0; i < forcings.size(); ++i)
        if (forcings[i].report) {
            reportAt = long(i);
            forcings.erase(forcings.begin() + long(i));
            break;
        }
    for (long k = 0; k <= long(forcings.size()); ++k) {
        std::map<std::string, std::uint64_t> names = before;
        std::map<std::uint64_t, std::string> content = contentBefore;
        for (long i = 0; i < k; ++i) {
            const power_cut::Forcing& f = forcings[std::size_t(i)];
            if (f.folder) names = f.names;
            else content[f.inode] = f.bytes;
        }
        // A power cut: no station of this process lives on.
        qdx::cierraDiarios();
        for (const auto& [name, ino] : power_cut::namesOf(folder)) fs::remove(folder / name);
        for (const auto& [name, ino] : names) {
            std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
            const auto c = content.find(ino);
            if (c != content.end()) out << c->second;
        }
        if (std::getenv("QDX_POWER_CUT_TRACE")) {
            std::fprintf(stderr, "cut %ld:", k);
            for (const auto& [name, ino] : names) std::fprintf(stderr, " %s(%zu)", name.c_str(), content.count(ino) ? content[ino].size() : 0);
            std::fprintf(stderr, "\n");
        }
        SCOPED_TRACE("power cut after forcing " + std::to_string(k) + " of " + std::to_string(forcings.size()));
        // The next start comes after another boot: the stations' logs left
        // in the folder are replayed, not taken as a kill's.
        qdx::assumeBootId("otro arranque");
        check(k, k >= reportAt);
        qdx::assumeBootId("");
    }
    return long(forcings.size());
}

inline long powerCutAfterEveryForcing(const std::filesystem::path& folder, const std::function<void()>& prepare,
                                      const std::function<void()>& work, const std::function<void(long cut)>& check) {
    return powerCutAfterEveryForcing(folder, prepare, work,
                                     std::function<void(long, bool)>([&](long k, bool) { check(k); }));
}

}  // namespace qdxtest
