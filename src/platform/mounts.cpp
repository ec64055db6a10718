#include "platform/mounts.h"

#include <fstream>
#include <iterator>
#include <mutex>
#include <vector>

namespace qdx {

namespace fs = std::filesystem;

namespace {

// What a mount of one file system, with or without one option, risks for
// stations on several machines.  The rows are read in order and the first
// that fits decides: its types hold the mount's type (a type ending in "."
// stands for every type it begins: "fuse." is every FUSE file system), and
// the mount shows its option (an empty option fits any mount of the type).
// A type no row names risks nothing that the table can tell.
struct MountRule {
    std::string_view types;   // blank-separated
    std::string_view option;  // as the mount table writes it
    std::optional<ShareFault> fault;
    std::string_view reason;  // named after the type in the warning
};

constexpr MountRule kMountRules[] = {
    // NFS: the locks go to the server's lock manager unless "nolock" or
    // "local_lock" keep them here.  Taking a lock makes the client drop
    // the pages and attributes it holds of the file, and releasing one
    // makes it send what it wrote, so the lock the stations take around
    // every read and write keeps the bytes fresh whatever "actimeo",
    // "noac" or "nocto" say.  Names are another matter: with the default
    // "lookupcache=all" a name found missing stays missing for up to a
    // minute (until the folder's attributes are asked again), so a file
    // that another machine has just made (the PDF step's batch, a note of
    // pending work) goes unseen; "lookupcache=positive" (written "pos")
    // or "none" asks the server for every missing name.
    {"nfs nfs4", "nolock", ShareFault::LocksStayHere, "nolock"},
    {"nfs nfs4", "local_lock=posix", ShareFault::LocksStayHere, "local_lock"},
    {"nfs nfs4", "local_lock=all", ShareFault::LocksStayHere, "local_lock"},
    {"nfs nfs4", "lookupcache=none", std::nullopt, ""},
    {"nfs nfs4", "lookupcache=pos", std::nullopt, ""},
    {"nfs nfs4", "lookupcache=positive", std::nullopt, ""},
    {"nfs nfs4", "", ShareFault::StaleReads, "lookupcache=all"},
    // SMB through the kernel's CIFS client: "nobrl" keeps the locks here.
    // "cache=strict" (the default, always written in the table) caches
    // only while the server grants it and drops the cache when a lock is
    // taken; "cache=none" never caches.  "loose", "ro" and
    // "singleclient" keep pages the other machines have changed; a table
    // that shows no cache mode comes from a client older than the strict
    // default, which is loose.
    {"cifs smb3", "nobrl", ShareFault::LocksStayHere, "nobrl"},
    {"cifs smb3", "cache=strict", std::nullopt, ""},
    {"cifs smb3", "cache=none", std::nullopt, ""},
    {"cifs smb3", "cache=loose", ShareFault::StaleReads, "cache=loose"},
    {"cifs smb3", "cache=ro", ShareFault::StaleReads, "cache=ro"},
    {"cifs smb3", "cache=singleclient", ShareFault::StaleReads, "cache=singleclient"},
    {"cifs smb3", "", ShareFault::StaleReads, ""},
    // GlusterFS hands the locks to its servers, but each client keeps
    // serving the pages it read for as long as it likes, lock or no lock.
    // What stops it ("direct-io-mode=enable", with the volume's
    // "performance.quick-read" and "performance.stat-prefetch" off) is an
    // option of the client process and of the volume: the mount table shows
    // only the kernel's FUSE options, the same for every GlusterFS mount,
    // so a sound mount cannot be told from the others and is warned of too.
    {"fuse.glusterfs", "", ShareFault::StaleReads, ""},
    // Ceph hands the locks to its servers and takes a client's cached
    // pages back when another client writes.
    {"fuse.ceph-fuse fuse.ceph", "", std::nullopt, ""},
    // FUSE layers over this machine's own disks (a container's root, a
    // folder bound or merged or encrypted), which no other machine mounts.
    {"fuse.fuse-overlayfs fuse.bindfs fuse.mergerfs fuse.gocryptfs fuse.encfs fuse.lxcfs fuse.portal "
     "fuse.snapfuse fuse.squashfuse",
     "", std::nullopt, ""},
    // Any other FUSE mount ("fuse.sshfs", "fuse.rclone", a plain "fuse"):
    // the kernel keeps its locks on this machine unless the file system
    // forwards them, which none of these does.  "fuseblk" is a local disk.
    {"fuse fuse.", "", ShareFault::LocksStayHere, ""},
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

bool ruleTypeFits(std::string_view types, std::string_view type) {
    for (std::string_view t : mountSplit(types, ' '))
        if (t == type || (t.ends_with('.') && type.size() > t.size() && type.starts_with(t))) return true;
    return false;
}

std::optional<ShareWarning> mountVerdict(const Mount& m) {
    for (const MountRule& r : kMountRules) {
        if (!ruleTypeFits(r.types, m.type) || (!r.option.empty() && !mountHasOption(m, r.option))) continue;
        if (!r.fault) return std::nullopt;
        return ShareWarning{*r.fault, r.reason.empty() ? m.type : m.type + " " + std::string(r.reason)};
    }
    return std::nullopt;
}

std::mutex gMountTableMutex;
std::string gAssumedMountTable;

}  // namespace

std::optional<ShareWarning> shareWarning(std::string_view mountinfo, const fs::path& folder) {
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

std::optional<ShareWarning> shareWarning(const fs::path& folder) {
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
    return shareWarning(table, real);
}

void assumeMountTable(std::string mountinfo) {
    std::lock_guard lock(gMountTableMutex);
    gAssumedMountTable = std::move(mountinfo);
}

}  // namespace qdx
