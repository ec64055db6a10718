#include "platform/mounts.h"

#include <fstream>
#include <iterator>
#include <mutex>
#include <vector>

namespace qdx {

namespace fs = std::filesystem;

namespace {

// FUSE file systems that say nothing against the office's locks: cluster
// file systems that hand locks to their servers, so that every machine
// mounting them sees them, and layers over this machine's own disks
// (a container's root, a folder bound or merged or encrypted), which no
// other machine mounts.
constexpr std::string_view kFuseWithoutWarning[] = {
    "fuse.glusterfs", "fuse.ceph-fuse", "fuse.ceph",                           // shared locks
    "fuse.fuse-overlayfs", "fuse.bindfs", "fuse.mergerfs", "fuse.gocryptfs",  // local disks
    "fuse.encfs", "fuse.lxcfs", "fuse.portal", "fuse.snapfuse", "fuse.squashfuse",
};

// A field of the table with its escapes (\040 a blank, \011 a tab, \012 a
// new line, \134 a backslash) undone.
std::string mountUnescape(std::string_view field) {
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size() && field[i + 1] >= '0' && field[i + 1] <= '3' &&
            field[i + 2] >= '0' && field[i + 2] <= '7' && field[i + 3] >= '0' && field[i + 3] <= '7') {
            out += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0'));
            i += 3;
        } else {
            out += field[i];
        }
    }
    return out;
}

std::vector<std::string_view> mountSplit(std::string_view text, char sep) {
    std::vector<std::string_view> parts;
    std::size_t i = 0;
    while (i <= text.size()) {
        const std::size_t end = std::min(text.find(sep, i), text.size());
        if (end > i) parts.push_back(text.substr(i, end - i));
        i = end + 1;
    }
    return parts;
}

// One line of the table: where, what, and its options (the mount's and
// the file system's together).
struct Mount {
    std::string point;
    std::string type;
    std::vector<std::string_view> options;
};

std::optional<Mount> parseMountLine(std::string_view line) {
    const std::vector<std::string_view> f = mountSplit(line, ' ');
    // id, parent, device, root, mount point, options, optional fields...,
    // "-", type, source, file system options.
    std::size_t dash = 6;
    while (dash < f.size() && f[dash] != "-") ++dash;
    if (f.size() < 6 || dash + 1 >= f.size()) return std::nullopt;
    Mount m;
    m.point = mountUnescape(f[4]);
    m.type = mountUnescape(f[dash + 1]);
    m.options = mountSplit(f[5], ',');
    if (dash + 3 < f.size())
        for (std::string_view o : mountSplit(f[dash + 3], ',')) m.options.push_back(o);
    return m;
}

bool mountContains(const std::string& point, const std::string& folder) {
    if (point.empty() || point[0] != '/') return false;
    if (point == "/") return true;
    return folder.size() >= point.size() && folder.compare(0, point.size(), point) == 0 &&
           (folder.size() == point.size() || folder[point.size()] == '/');
}

bool mountHasOption(const Mount& m, std::string_view option) {
    for (std::string_view o : m.options)
        if (o == option) return true;
    return false;
}

std::optional<std::string> mountVerdict(const Mount& m) {
    const std::string& t = m.type;
    if (t == "fuse" || t.starts_with("fuse.")) {
        for (std::string_view quiet : kFuseWithoutWarning)
            if (t == quiet) return std::nullopt;
        return t;
    }
    if (t == "nfs" || t == "nfs4") {
        if (mountHasOption(m, "nolock")) return t + " nolock";
        if (mountHasOption(m, "local_lock=posix") || mountHasOption(m, "local_lock=all")) return t + " local_lock";
        return std::nullopt;
    }
    if (t == "cifs" || t == "smb3") {
        if (mountHasOption(m, "nobrl")) return t + " nobrl";
    }
    return std::nullopt;
}

std::mutex gMountTableMutex;
std::string gAssumedMountTable;

}  // namespace

std::optional<std::string> unsharedLocks(std::string_view mountinfo, const fs::path& folder) {
    std::string where = folder.lexically_normal().string();
    while (where.size() > 1 && where.back() == '/') where.pop_back();
    if (where.empty() || where[0] != '/') return std::nullopt;
    std::optional<Mount> best;
    for (std::string_view line : mountSplit(mountinfo, '\n')) {
        std::optional<Mount> m = parseMountLine(line);
        // The longest mount point holding the folder; of two at the same
        // point, the later one, mounted over the other.
        if (m && mountContains(m->point, where) && (!best || m->point.size() >= best->point.size())) best = std::move(m);
    }
    if (!best) return std::nullopt;
    return mountVerdict(*best);
}

std::optional<std::string> unsharedLocks(const fs::path& folder) {
    std::string table;
    {
        std::lock_guard lock(gMountTableMutex);
        table = gAssumedMountTable;
    }
    if (table.empty()) {
        std::ifstream in("/proc/self/mountinfo", std::ios::binary);
        if (!in) return std::nullopt;
        table.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::error_code ec;
    const fs::path real = fs::canonical(folder, ec);
    if (ec) return std::nullopt;
    return unsharedLocks(table, real);
}

void assumeMountTable(std::string mountinfo) {
    std::lock_guard lock(gMountTableMutex);
    gAssumedMountTable = std::move(mountinfo);
}

}  // namespace qdx
