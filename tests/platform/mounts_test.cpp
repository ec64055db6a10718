// Whether a folder's locks reach other machines, read from a mount table
// given as text: the folder's mount is the longest mount point holding it.
#include "platform/mounts.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using qdx::unsharedLocks;

// A table as /proc/self/mountinfo writes it: local disks, an sshfs share
// mounted over a folder of the disk, NFS and SMB shares with and without
// the options that keep locks local, a mount point with a blank (\040),
// a FUSE cluster file system that shares its locks, a local FUSE disk,
// a folder mounted twice (the later mount covers the earlier), a
// container's FUSE root and another network FUSE mount.
constexpr const char* kTabla =
    "21 27 0:20 / /proc rw,relatime - proc proc rw\n"
    "27 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw,errors=remount-ro\n"
    "30 27 8:2 / /srv rw,relatime shared:2 - xfs /dev/sda2 rw\n"
    "41 30 0:40 / /srv/oficina rw,nosuid,nodev,relatime shared:20 - fuse.sshfs servidor:/datos rw,user_id=1000,group_id=1000\n"
    "42 27 0:41 / /mnt/nfs rw,relatime shared:21 - nfs nas:/export rw,vers=3,rsize=1048576,hard,proto=tcp,local_lock=none,addr=10.0.0.2\n"
    "43 27 0:42 / /mnt/nfs-sin rw,relatime shared:22 - nfs nas:/export rw,vers=3,hard,nolock,proto=tcp,local_lock=all,addr=10.0.0.2\n"
    "44 27 0:43 / /mnt/nfs4-local rw,relatime shared:23 - nfs4 nas:/export rw,vers=4.2,local_lock=posix,addr=10.0.0.2\n"
    "45 27 0:44 / /mnt/smb rw,relatime shared:24 - cifs //nas/oficina rw,vers=3.1.1,cache=strict,uid=0\n"
    "46 27 0:45 / /mnt/smb-nobrl rw,relatime shared:25 - cifs //nas/oficina rw,vers=3.1.1,nobrl,uid=0\n"
    "47 27 0:46 / /mnt/con\\040blanco rw,relatime shared:26 - fuse.sshfs otro:/x rw,user_id=0\n"
    "48 27 0:47 / /mnt/gluster rw,relatime shared:27 - fuse.glusterfs nodo:/vol rw,user_id=0\n"
    "49 27 8:17 / /media/usb rw,relatime shared:28 - fuseblk /dev/sdb1 rw,user_id=0,allow_other\n"
    "50 27 0:48 / /mnt/doble rw,relatime shared:29 - fuse.sshfs uno:/a rw,user_id=0\n"
    "51 50 0:49 / /mnt/doble rw,relatime shared:30 - nfs4 nas:/b rw,vers=4.2,local_lock=none\n"
    "52 27 0:50 / /mnt/nfs-opcion rw,nolock,relatime shared:31 - nfs nas:/export rw,vers=3\n"
    "53 27 0:51 / /contenedor rw,relatime - fuse.fuse-overlayfs fuse-overlayfs rw,user_id=0\n"
    "54 27 0:52 / /mnt/rclone rw,relatime - fuse.rclone nube:oficina rw,user_id=0\n";

TEST(Montajes, TheFoldersFileSystemAndTheReason) {
    struct C {
        const char* carpeta;
        std::optional<std::string> esperado;
    };
    const C casos[] = {
        {"/home/oficina/work", std::nullopt},
        {"/srv/datos/work", std::nullopt},
        {"/srv/oficina/work", "fuse.sshfs"},
        {"/srv/oficina", "fuse.sshfs"},
        {"/srv/oficina/", "fuse.sshfs"},
        {"/srv/oficinas/work", std::nullopt},  // a longer name is another folder
        {"/mnt/nfs/work", std::nullopt},
        {"/mnt/nfs-sin/work", "nfs nolock"},
        {"/mnt/nfs4-local/work", "nfs4 local_lock"},
        {"/mnt/nfs-opcion/work", "nfs nolock"},  // the option among the mount's own
        {"/mnt/smb/work", std::nullopt},
        {"/mnt/smb-nobrl/work", "cifs nobrl"},
        {"/mnt/con blanco/work", "fuse.sshfs"},
        {"/mnt/gluster/work", std::nullopt},
        {"/media/usb/work", std::nullopt},
        {"/mnt/doble/work", std::nullopt},
        {"/contenedor/work", std::nullopt},  // a container's own disk
        {"/mnt/rclone/work", "fuse.rclone"},
        {"relativa/work", std::nullopt},
    };
    for (const C& c : casos) EXPECT_EQ(unsharedLocks(kTabla, c.carpeta), c.esperado) << c.carpeta;
}

// Where the table cannot tell (empty, cut short, lines out of shape), no
// guess.
TEST(Montajes, ATableThatCannotTellSaysNothing) {
    for (const char* tabla : {"", "basura\n", "41 30 0:40 / /srv/oficina rw,nosuid\n",
                              "41 30 0:40 / /srv/oficina rw - \n"})
        EXPECT_EQ(unsharedLocks(tabla, "/srv/oficina/work"), std::nullopt) << tabla;
}

// The folder of this machine: the table the process sees, or the one the
// tests give; the folder's symbolic links are followed first.
TEST(Montajes, ThisMachinesFolder) {
    namespace fs = std::filesystem;
    const fs::path tmp = fs::canonical(fs::temp_directory_path());
    qdx::assumeMountTable("1 0 8:1 / / rw - ext4 /dev/sda1 rw\n2 1 0:40 / " + tmp.string() +
                          " rw - fuse.sshfs s:/x rw\n");
    EXPECT_EQ(unsharedLocks(tmp), "fuse.sshfs");
    EXPECT_EQ(unsharedLocks(fs::path("/")), std::nullopt);
    EXPECT_EQ(unsharedLocks(tmp / "no-existe-qdx"), std::nullopt);
    qdx::assumeMountTable("");
    // The real table: whatever it says, asking does not fail.
    (void)unsharedLocks(fs::current_path());
}

}  // namespace
