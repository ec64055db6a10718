// Whether a folder's locks reach other machines and its reads are fresh
// there, read from a mount table given as text: the folder's mount is the
// longest mount point holding it.
#include "platform/mounts.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using qdx::ShareFault;
using qdx::ShareWarning;
using qdx::shareWarning;

ShareWarning sinBloqueos(const char* sistema) { return {ShareFault::LocksStayHere, sistema}; }
ShareWarning atrasadas(const char* sistema) { return {ShareFault::StaleReads, sistema}; }

// A table as /proc/self/mountinfo writes it: local disks, an sshfs share
// mounted over a folder of the disk, NFS and SMB shares with and without
// the options that keep locks local or names and pages cached, a mount
// point with a blank (\040), GlusterFS as Debian's client mounts it (the
// same line with or without direct-io-mode, which the table never shows),
// a local FUSE disk, a folder mounted twice (the later mount covers the
// earlier), a container's FUSE root and another network FUSE mount.
constexpr const char* kTabla =
    "21 27 0:20 / /proc rw,relatime - proc proc rw\n"
    "27 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw,errors=remount-ro\n"
    "30 27 8:2 / /srv rw,relatime shared:2 - xfs /dev/sda2 rw\n"
    "41 30 0:40 / /srv/oficina rw,nosuid,nodev,relatime shared:20 - fuse.sshfs servidor:/datos rw,user_id=1000,group_id=1000\n"
    "42 27 0:41 / /mnt/nfs rw,relatime shared:21 - nfs nas:/export rw,vers=3,rsize=1048576,hard,proto=tcp,local_lock=none,addr=10.0.0.2\n"
    "43 27 0:42 / /mnt/nfs-sin rw,relatime shared:22 - nfs nas:/export rw,vers=3,hard,nolock,proto=tcp,local_lock=all,addr=10.0.0.2\n"
    "44 27 0:43 / /mnt/nfs4-local rw,relatime shared:23 - nfs4 nas:/export rw,vers=4.2,local_lock=posix,addr=10.0.0.2\n"
    "45 27 0:44 / /mnt/smb rw,relatime shared:24 - cifs //nas/oficina rw,vers=3.1.1,cache=strict,uid=0\n"
    "46 27 0:45 / /mnt/smb-nobrl rw,relatime shared:25 - cifs //nas/oficina rw,vers=3.1.1,cache=strict,nobrl,uid=0\n"
    "47 27 0:46 / /mnt/con\\040blanco rw,relatime shared:26 - fuse.sshfs otro:/x rw,user_id=0\n"
    "48 27 0:47 / /mnt/gluster rw,relatime - fuse.glusterfs vm:/qdxvol rw,user_id=0,group_id=0,default_permissions,allow_other,max_read=131072\n"
    "49 27 8:17 / /media/usb rw,relatime shared:28 - fuseblk /dev/sdb1 rw,user_id=0,allow_other\n"
    "50 27 0:48 / /mnt/doble rw,relatime shared:29 - fuse.sshfs uno:/a rw,user_id=0\n"
    "51 50 0:49 / /mnt/doble rw,relatime shared:30 - nfs4 nas:/b rw,vers=4.2,lookupcache=pos,local_lock=none\n"
    "52 27 0:50 / /mnt/nfs-opcion rw,nolock,relatime shared:31 - nfs nas:/export rw,vers=3\n"
    "53 27 0:51 / /contenedor rw,relatime - fuse.fuse-overlayfs fuse-overlayfs rw,user_id=0\n"
    "54 27 0:52 / /mnt/rclone rw,relatime - fuse.rclone nube:oficina rw,user_id=0\n"
    "55 27 0:53 / /mnt/nfs-pos rw,relatime - nfs nas:/export rw,vers=3,hard,lookupcache=pos,local_lock=none\n"
    "56 27 0:54 / /mnt/nfs4-none rw,relatime - nfs4 nas:/export rw,vers=4.2,noac,lookupcache=none,local_lock=none\n"
    "57 27 0:55 / /mnt/nfs-noac rw,relatime - nfs nas:/export rw,vers=3,sync,noac,actimeo=0,local_lock=none\n"
    "58 27 0:56 / /mnt/nfs-pos-nolock rw,relatime - nfs nas:/export rw,vers=3,lookupcache=pos,nolock,local_lock=all\n"
    "59 27 0:57 / /mnt/smb-none rw,relatime - cifs //nas/oficina rw,vers=3.1.1,cache=none,uid=0\n"
    "60 27 0:58 / /mnt/smb-loose rw,relatime - smb3 //nas/oficina rw,vers=3.1.1,cache=loose,uid=0\n"
    "61 27 0:59 / /mnt/smb-viejo rw,relatime - cifs //nas/oficina rw,vers=1.0,uid=0\n"
    "62 27 0:60 / /mnt/ceph rw,relatime - fuse.ceph-fuse ceph-fuse rw,user_id=0,group_id=0,allow_other\n"
    "63 27 0:61 / /mnt/puro rw,nosuid,nodev,relatime - fuse /tmp/qfs/src rw,user_id=0,group_id=0,default_permissions\n";

TEST(Montajes, TheFoldersFileSystemAndWhatItRisks) {
    struct C {
        const char* carpeta;
        std::optional<ShareWarning> esperado;
    };
    const C casos[] = {
        {"/home/oficina/work", std::nullopt},
        {"/srv/datos/work", std::nullopt},
        {"/srv/oficina/work", sinBloqueos("fuse.sshfs")},
        {"/srv/oficina", sinBloqueos("fuse.sshfs")},
        {"/srv/oficina/", sinBloqueos("fuse.sshfs")},
        {"/srv/oficinas/work", std::nullopt},  // a longer name is another folder
        // NFS: the locks, then the names a machine has just made.
        {"/mnt/nfs/work", atrasadas("nfs lookupcache=all")},
        {"/mnt/nfs-sin/work", sinBloqueos("nfs nolock")},
        {"/mnt/nfs4-local/work", sinBloqueos("nfs4 local_lock")},
        {"/mnt/nfs-opcion/work", sinBloqueos("nfs nolock")},  // the option among the mount's own
        {"/mnt/nfs-pos/work", std::nullopt},
        {"/mnt/nfs4-none/work", std::nullopt},
        {"/mnt/nfs-noac/work", atrasadas("nfs lookupcache=all")},  // noac leaves the names cached
        {"/mnt/nfs-pos-nolock/work", sinBloqueos("nfs nolock")},   // fresh names, local locks
        // SMB: the locks, then the cache mode.
        {"/mnt/smb/work", std::nullopt},
        {"/mnt/smb-nobrl/work", sinBloqueos("cifs nobrl")},
        {"/mnt/smb-none/work", std::nullopt},
        {"/mnt/smb-loose/work", atrasadas("smb3 cache=loose")},
        {"/mnt/smb-viejo/work", atrasadas("cifs")},  // no cache mode shown: an old client's loose
        {"/mnt/con blanco/work", sinBloqueos("fuse.sshfs")},
        // GlusterFS: shared locks, pages served old; its sound mount looks
        // the same in the table.
        {"/mnt/gluster/work", atrasadas("fuse.glusterfs")},
        {"/mnt/ceph/work", std::nullopt},
        {"/media/usb/work", std::nullopt},
        {"/mnt/doble/work", std::nullopt},
        {"/contenedor/work", std::nullopt},  // a container's own disk
        {"/mnt/rclone/work", sinBloqueos("fuse.rclone")},
        {"/mnt/puro/work", sinBloqueos("fuse")},  // a FUSE mount that names no subtype
        {"relativa/work", std::nullopt},
    };
    for (const C& c : casos) {
        const std::optional<ShareWarning> visto = shareWarning(kTabla, c.carpeta);
        EXPECT_EQ(visto.has_value(), c.esperado.has_value()) << c.carpeta;
        if (visto && c.esperado) {
            EXPECT_EQ(visto->system, c.esperado->system) << c.carpeta;
            EXPECT_EQ(visto->fault, c.esperado->fault) << c.carpeta;
        }
    }
}

// Where the table cannot tell (empty, cut short, lines out of shape), no
// guess.
TEST(Montajes, ATableThatCannotTellSaysNothing) {
    for (const char* tabla : {"", "basura\n", "41 30 0:40 / /srv/oficina rw,nosuid\n",
                              "41 30 0:40 / /srv/oficina rw - \n"})
        EXPECT_EQ(shareWarning(tabla, "/srv/oficina/work"), std::nullopt) << tabla;
}

// The folder of this machine: the table the process sees, or the one the
// tests give; the folder's symbolic links are followed first.
TEST(Montajes, ThisMachinesFolder) {
    namespace fs = std::filesystem;
    const fs::path tmp = fs::canonical(fs::temp_directory_path());
    qdx::assumeMountTable("1 0 8:1 / / rw - ext4 /dev/sda1 rw\n2 1 0:40 / " + tmp.string() +
                          " rw - fuse.sshfs s:/x rw\n");
    EXPECT_EQ(shareWarning(tmp), sinBloqueos("fuse.sshfs"));
    EXPECT_EQ(shareWarning(fs::path("/")), std::nullopt);
    EXPECT_EQ(shareWarning(tmp / "no-existe-qdx"), std::nullopt);
    qdx::assumeMountTable("");
    // The real table: whatever it says, asking does not fail.
    (void)shareWarning(fs::current_path());
}

}  // namespace
