#include "platform/dospath.h"
#include "platform/fileio.h"
#include "platform/text.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <initializer_list>
#include <vector>

namespace qdx {

namespace fs = std::filesystem;

namespace {

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (asciiUpper(a[i]) != asciiUpper(b[i])) return false;
    return true;
}

fs::path absoluteNormal(const fs::path& p) {
    std::error_code ec;
    fs::path a = fs::absolute(p, ec);
    if (ec) a = p;
    a = a.lexically_normal();
    // "/x/y/" normalises to "/x/y/" with an empty last element; drop it so
    // that relative_path arithmetic sees the folder itself.
    if (!a.has_filename() && a.has_relative_path()) a = a.parent_path();
    return a;
}

// Components of `inner` below `outer`, or nullopt when inner is not inside.
std::optional<std::vector<std::string>> componentsBelow(const fs::path& outer, const fs::path& inner) {
    auto o = outer.begin(), i = inner.begin();
    for (; o != outer.end(); ++o, ++i) {
        if (i == inner.end() || *o != *i) return std::nullopt;
    }
    std::vector<std::string> out;
    for (; i != inner.end(); ++i) out.push_back(i->string());
    return out;
}

// The path with every symbolic link along it followed, the last component's
// too even when its target does not exist yet (that is where a file created
// under the name would land); nullopt for a loop of links or an unreadable
// link.  `p` is absolute.
std::optional<fs::path> followLinks(const fs::path& p) {
    std::vector<std::string> rest;  // components still to walk, the next one last
    auto walkNext = [&rest](const fs::path& q) {
        std::vector<std::string> comps;
        for (const auto& c : q.relative_path()) comps.push_back(c.string());
        rest.insert(rest.end(), comps.rbegin(), comps.rend());
    };
    walkNext(p);
    fs::path real = p.root_path();
    int links = 0;
    while (!rest.empty()) {
        std::string comp = std::move(rest.back());
        rest.pop_back();
        if (comp.empty() || comp == ".") continue;
        if (comp == "..") {
            real = real.parent_path();  // `real` holds no links, so this is the kernel's ".."
            continue;
        }
        fs::path next = real / comp;
        std::error_code ec;
        if (fs::is_symlink(fs::symlink_status(next, ec))) {
            if (++links > 40) return std::nullopt;  // the kernel's own limit
            fs::path target = fs::read_symlink(next, ec);
            if (ec) return std::nullopt;
            if (target.is_absolute()) real = target.root_path();
            walkNext(target);
            continue;
        }
        real = std::move(next);
    }
    return real;
}

// True when `p`, its links followed, lies in one of the areas (given with
// their links followed too, so a drive reached through a link compares as
// itself).
bool leadsInto(const fs::path& p, std::initializer_list<const std::optional<fs::path>*> realAreas) {
    auto real = followLinks(p);
    if (!real) return false;
    for (const auto* area : realAreas)
        if (*area && componentsBelow(**area, *real)) return true;
    return false;
}

DosPaths::Anchors anchorsOf(const fs::path& driveRoot, const fs::path& workDir) {
    return {driveRoot, workDir, followLinks(absoluteNormal(driveRoot)), followLinks(absoluteNormal(workDir))};
}

// Whether two names in one folder are one entry under two letter cases (a
// case-folding file system).  Links are not followed: a link and the file it
// leads to are two entries, and so are two hard links.
bool sameEntryOtherCase(const fs::path& a, const fs::path& b) {
    struct stat sa {}, sb {};
    return a.parent_path() == b.parent_path() &&
           equalsIgnoringCase(a.filename().string(), b.filename().string()) &&
           ::lstat(a.c_str(), &sa) == 0 && ::lstat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

}  // namespace

bool looksLikeDosPath(std::string_view text) {
    if (text.find('\\') != std::string_view::npos) return true;
    return text.size() >= 2 && text[1] == ':' &&
           ((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= 'a' && text[0] <= 'z'));
}

std::optional<fs::path> findCaseInsensitive(const fs::path& dir, std::string_view name) {
    if (name.empty() || name == "." || name == "..") return std::nullopt;
    std::error_code ec;
    fs::path exact = dir / fs::path(std::string(name));
    if (fs::symlink_status(exact, ec).type() != fs::file_type::not_found && !ec) return exact;
    // Several entries may differ only in case; take the smallest name so the
    // answer does not depend on directory order.
    std::optional<fs::path> best;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string entry = it->path().filename().string();
        if (equalsIgnoringCase(entry, name) && (!best || entry < best->filename().string()))
            best = it->path();
    }
    return best;
}

DosPaths DosPaths::forWorkDir(const fs::path& workDir) {
    DosPaths p;
    p.workDir = absoluteNormal(workDir);
    const char* drive = std::getenv("QUOLIDAX_DRIVE");
    if (drive && *drive)
        p.driveRoot = absoluteNormal(drive);
    else
        p.driveRoot = p.workDir.has_parent_path() ? p.workDir.parent_path() : p.workDir;
    p.anchors = anchorsOf(p.driveRoot, p.workDir);
    return p;
}

DosPaths DosPaths::fromEnvironment() {
    std::error_code ec;
    fs::path cwd = fs::current_path(ec);
    if (ec) cwd = ".";
    return forWorkDir(cwd);
}

std::optional<fs::path> DosPaths::resolve(std::string_view text) const {
    if (text.find('\0') != std::string_view::npos) return std::nullopt;
    if (text.size() >= 2 && text[1] == ':' && looksLikeDosPath(text.substr(0, 2))) text.remove_prefix(2);
    const bool fromRoot = !text.empty() && (text[0] == '\\' || text[0] == '/');
    if (text.empty()) return std::nullopt;

    const fs::path root = absoluteNormal(driveRoot);
    const fs::path work = absoluteNormal(workDir);
    // The floor is the folder that ".." may not climb above; `stack` holds the
    // components from the floor down to where the name starts.
    fs::path floor = root;
    std::vector<std::string> stack;
    if (!fromRoot) {
        if (auto below = componentsBelow(root, work))
            stack = *below;
        else
            floor = work;  // a working directory outside the drive: stay inside it
    }

    auto current = [&] {
        fs::path p = floor;
        for (const auto& c : stack) p /= c;
        return p;
    };

    size_t pos = 0;
    while (pos <= text.size()) {
        size_t end = text.find_first_of("\\/", pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view comp = text.substr(pos, end - pos);
        pos = end + 1;
        if (comp.empty() || comp == ".") continue;
        if (comp == "..") {
            if (stack.empty()) return std::nullopt;
            stack.pop_back();
            continue;
        }
        if (auto found = findCaseInsensitive(current(), comp))
            stack.push_back(found->filename().string());
        else
            stack.push_back(asciiUpper(comp));
    }
    // A symbolic link may lead elsewhere: the name must end up on the drive
    // (or in the working directory, wherever that really is) once every link
    // is followed.
    std::optional<Anchors> found;
    const Anchors& a = anchors && anchors->root == driveRoot && anchors->work == workDir
                           ? *anchors
                           : found.emplace(anchorsOf(driveRoot, workDir));
    fs::path result = current();
    if (!leadsInto(result, {&a.realRoot, &a.realWork})) return std::nullopt;
    return result;
}

bool dosFileExists(const DosPaths& paths, std::string_view name) {
    auto p = paths.resolve(name);
    if (!p) return false;
    std::error_code ec;
    auto st = fs::status(*p, ec);
    return !ec && fs::exists(st) && !fs::is_directory(st);
}

bool dosErase(const DosPaths& paths, std::string_view name) {
    auto p = paths.resolve(name);
    if (!p) return false;
    std::error_code ec;
    if (fs::is_directory(fs::symlink_status(*p, ec))) return false;
    writePoint();
    return ::unlink(p->c_str()) == 0;
}

bool dosRename(const DosPaths& paths, std::string_view from, std::string_view to) {
    auto src = paths.resolve(from);
    auto dst = paths.resolve(to);
    if (!src || !dst) return false;
    std::error_code ec;
    if (fs::symlink_status(*src, ec).type() == fs::file_type::not_found || ec) return false;
    if (sameEntryOtherCase(*src, *dst)) {
        // Same file under another letter case: a plain rename changes the case.
        if (*src == *dst) return true;
        writePoint();
        return ::rename(src->c_str(), dst->c_str()) == 0;
    }
    // The kernel refuses atomically when the target exists.
    writePoint();
    if (::renameat2(AT_FDCWD, src->c_str(), AT_FDCWD, dst->c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // File systems without RENAME_NOREPLACE: check, then rename.
    if (fs::symlink_status(*dst, ec).type() != fs::file_type::not_found) return false;
    return ::rename(src->c_str(), dst->c_str()) == 0;
}

bool dosCopy(const DosPaths& paths, std::string_view from, std::string_view to) {
    auto src = paths.resolve(from);
    auto dst = paths.resolve(to);
    if (!src || !dst) return false;
    std::error_code ec;
    if (!fs::is_regular_file(*src, ec)) return false;
    if (fs::equivalent(*src, *dst, ec) && !ec) return false;  // a file onto itself
    ec.clear();
    // Copied into a temporary file held by this open (a start-up's cleaning
    // leaves it alone) and renamed over the target before it is closed.
    std::string tmp;
    const int out = createBeside(dst->string(), tmp);
    if (out < 0) return false;
    bool ok = false;
    const int in = ::open(src->c_str(), O_RDONLY | O_CLOEXEC);
    if (in >= 0) {
        std::string buf(64 * 1024, '\0');
        off_t at = 0;
        for (;;) {
            const ssize_t n = preadFull(in, buf.data(), buf.size(), at);
            if (n < 0) break;
            if (n > 0 && !pwriteFull(out, buf.data(), std::size_t(n), at)) break;
            at += n;
            if (std::size_t(n) < buf.size()) {
                ok = true;
                break;
            }
        }
        ::close(in);
    }
    struct stat st {};
    if (ok && ::stat(src->c_str(), &st) == 0) ::fchmod(out, st.st_mode & 07777);
    if (ok) writePoint();
    ok = ok && ::rename(tmp.c_str(), dst->c_str()) == 0;
    if (!ok) ::unlink(tmp.c_str());
    ::close(out);
    return ok;
}

}  // namespace qdx
