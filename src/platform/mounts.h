// Whether a folder's byte-range locks reach the other machines.
//
// The stations of an office take record and table locks on the shared
// folder; a file system that keeps those locks on the machine that took
// them lets a station on another machine open what one here holds.  The
// mount table tells which file system a folder lies on and with which
// options:
//   - FUSE mounts ("fuse.sshfs", "fuse"): the kernel keeps their locks
//     local unless the file system forwards them, which only the cluster
//     file systems named in mounts.cpp do; "fuseblk" and the FUSE layers
//     over local disks named there (a container's root) no other machine
//     mounts;
//   - NFS ("nfs", "nfs4") mounted with "nolock", or with "local_lock=posix"
//     or "local_lock=all";
//   - SMB ("cifs", "smb3") mounted with "nobrl".
// Any other file system, or a folder the table does not show, is taken as
// it is: nothing is said where the table cannot tell.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace qdx {

// The file system whose locks stay on this machine, as the message names
// it: the type as the mount table writes it, and the option when an option
// is the reason ("fuse.sshfs", "nfs nolock", "nfs4 local_lock", "cifs
// nobrl").  Nothing when the locks are shared or the table cannot tell.
// `mountinfo` is the text of /proc/self/mountinfo; `folder` an absolute
// path with no symbolic links (the folder's mount is the one with the
// longest mount point that contains it, the last one mounted there).
std::optional<std::string> unsharedLocks(std::string_view mountinfo, const std::filesystem::path& folder);

// The same for a folder of this machine, read from this process's mount
// table (or the one assumeMountTable gave).
std::optional<std::string> unsharedLocks(const std::filesystem::path& folder);

// Tests: the mount table text the folder's check reads instead of the
// system's; an empty text goes back to the system's.
void assumeMountTable(std::string mountinfo);

}  // namespace qdx
