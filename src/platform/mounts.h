// Whether a folder shared between machines keeps the stations of every
// machine out of each other's way.
//
// The stations of an office take record and table locks on the shared
// folder, and on a network folder take a lock around every read and write
// so that the client checks its cache against the server and sends what it
// wrote.  Two things can defeat that:
//   - locks that stay on the machine that took them: a station on another
//     machine opens what one here holds;
//   - a client that keeps serving the bytes or the names it saw before,
//     lock or no lock: a station reads a record as it was before another
//     machine changed it (and writes its own change over the other's), or
//     does not see a file another machine has just made.
// The mount table tells which file system a folder lies on and with which
// options; one table of data in mounts.cpp says, for each file system and
// option, which of the two it risks, or that it risks neither.  A file
// system the table does not name, or a folder the mount table does not
// show, is taken as it is: nothing is said where the table cannot tell.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace qdx {

enum class ShareFault {
    LocksStayHere,  // the locks do not reach the other machines
    StaleReads,     // the locks do, but the bytes or names read may be old
};

struct ShareWarning {
    ShareFault fault;
    // The file system as the mount table writes its type, and the option
    // when an option is the reason: "fuse.sshfs", "nfs nolock",
    // "nfs4 local_lock", "cifs nobrl", "fuse.glusterfs",
    // "nfs lookupcache=all", "cifs cache=loose".
    std::string system;
    bool operator==(const ShareWarning&) const = default;
};

// What the folder's mount risks, or nothing when it risks neither or the
// table cannot tell.  `mountinfo` is the text of /proc/self/mountinfo;
// `folder` an absolute path with no symbolic links (the folder's mount is
// the one with the longest mount point that contains it, the last one
// mounted there).
std::optional<ShareWarning> shareWarning(std::string_view mountinfo, const std::filesystem::path& folder);

// The same for a folder of this machine, read from this process's mount
// table (or the one assumeMountTable gave).
std::optional<ShareWarning> shareWarning(const std::filesystem::path& folder);

// Tests: the mount table text the folder's check reads instead of the
// system's; an empty text goes back to the system's.
void assumeMountTable(std::string mountinfo);

}  // namespace qdx
