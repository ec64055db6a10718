#include "platform/tablefiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

namespace qdx {

namespace {

bool sameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = char(x - 32);
        if (y >= 'a' && y <= 'z') y = char(y - 32);
        if (x != y) return false;
    }
    return true;
}

bool exists(const std::string& p) {
    struct stat st{};
    return ::lstat(p.c_str(), &st) == 0;
}

// The entry of `dir` whose name is `part` whatever its letter case; `part`
// itself when there is none.
std::string matchEntry(const std::string& dir, const std::string& part) {
    std::string base = dir.empty() ? "." : dir;
    std::string exact = dir.empty() ? part : (dir == "/" ? "/" + part : dir + "/" + part);
    if (exists(exact)) return part;
    DIR* d = ::opendir(base.c_str());
    if (!d) return part;
    std::string found = part;
    while (dirent* e = ::readdir(d)) {
        if (sameIgnoringCase(e->d_name, part)) { found = e->d_name; break; }
    }
    ::closedir(d);
    return found;
}

// The root under which drive-absolute DOS paths live.
std::string driveRoot() {
    if (const char* r = std::getenv("QUOLIDAX_DRIVE"); r && *r) return r;
    char buf[4096];
    if (!::getcwd(buf, sizeof buf)) return "..";
    std::string cwd(buf);
    auto p = cwd.find_last_of('/');
    if (p == std::string::npos || p == 0) return "/";
    return cwd.substr(0, p);
}

}  // namespace

std::string hostPath(const std::string& name) {
    // A DOS name (backslashes or a drive letter) is mapped: the drive letter
    // dropped, an absolute path put under the drive root, ".." never allowed
    // to climb out of it.  Host paths are taken as they are.
    bool dos = name.find('\\') != std::string::npos ||
               (name.size() >= 2 && name[1] == ':' &&
                ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z')));
    std::string root;
    std::string rest = name;
    if (dos) {
        if (rest.size() >= 2 && rest[1] == ':') rest = rest.substr(2);
        for (char& c : rest)
            if (c == '\\') c = '/';
        if (!rest.empty() && rest[0] == '/') root = driveRoot();
    } else if (!rest.empty() && rest[0] == '/') {
        root = "/";
    }

    std::vector<std::string> parts;
    size_t i = 0;
    while (i <= rest.size()) {
        size_t j = rest.find('/', i);
        if (j == std::string::npos) j = rest.size();
        std::string part = rest.substr(i, j - i);
        if (part == "..") {
            if (dos) {
                if (!parts.empty()) parts.pop_back();
            } else {
                parts.push_back(part);
            }
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        i = j + 1;
    }

    std::string path = root;
    for (const auto& part : parts) {
        std::string m = part == ".." ? part : matchEntry(path, part);
        if (path.empty()) path = m;
        else if (path.back() == '/') path += m;
        else path += "/" + m;
    }
    return path.empty() ? "." : path;
}

bool fileExists(const std::string& name) {
    struct stat st{};
    return ::stat(hostPath(name).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool fileErase(const std::string& name) {
    return ::unlink(hostPath(name).c_str()) == 0;
}

bool fileRename(const std::string& from, const std::string& to) {
    std::string src = hostPath(from), dst = hostPath(to);
    if (!exists(src)) return false;
    // Replacing an existing file by renaming is refused: the caller erases
    // it first when that is meant.  A rename that only changes letter case
    // finds the source itself as the target.
    if (exists(dst) && src != dst) {
        struct stat a{}, b{};
        if (::stat(src.c_str(), &a) != 0 || ::stat(dst.c_str(), &b) != 0 ||
            a.st_ino != b.st_ino || a.st_dev != b.st_dev)
            return false;
    }
    return ::rename(src.c_str(), dst.c_str()) == 0;
}

bool fileCopy(const std::string& from, const std::string& to) {
    std::string src = hostPath(from), dst = hostPath(to);
    int in = ::open(src.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    std::string tmp = dst + ".tmp" + std::to_string(::getpid());
    int out = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (out < 0) { ::close(in); return false; }
    bool ok = true;
    std::vector<char> buf(1 << 16);
    for (;;) {
        ssize_t n = ::read(in, buf.data(), buf.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) { ok = false; break; }
        if (n == 0) break;
        for (ssize_t done = 0; done < n;) {
            ssize_t w = ::write(out, buf.data() + done, size_t(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) { ok = false; break; }
            done += w;
        }
        if (!ok) break;
    }
    ::close(in);
    ok = (::close(out) == 0) && ok;
    if (ok) ok = ::rename(tmp.c_str(), dst.c_str()) == 0;
    if (!ok) ::unlink(tmp.c_str());
    return ok;
}

}  // namespace qdx
