// The start on a working folder whose locks do not reach other machines,
// or whose client serves old pages or names: told once, on the message row,
// naming the file system; a folder whose locks and reads are sound starts
// as always.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "kit/settings.h"
#include "platform/console.h"
#include "platform/cp850.h"
#include "platform/headless.h"
#include "platform/mounts.h"
#include "shell/qdx.h"
#include "support/workdir.h"

namespace {

using namespace qdx;
namespace fs = std::filesystem;

// The rows 23 shown at each wait for a key of a start that goes to the main
// menu and ends there (the keys run out).
std::vector<std::string> filas23DelArranque(const std::string& tablaMontajes) {
    assumeMountTable(tablaMontajes);
    HeadlessFrontend fe;
    fe.addText("  ");
    std::vector<std::string> filas;
    fe.onWait([&](HeadlessFrontend& f) { filas.push_back(f.line(23)); });
    Console c(fe);
    Qdx q(c, initialSettings());
    QDX(q);
    assumeMountTable("");
    return filas;
}

int veces(const std::vector<std::string>& filas, const std::string& texto) {
    int n = 0;
    for (const auto& f : filas) n += f.find(texto) != std::string::npos;
    return n;
}

TEST(CarpetaCompartida, AShareWithoutSharedLocksOrFreshReadsIsToldOnceAtTheStart) {
    qdxtest::WorkDir dir("carpeta_sshfs");
    const std::string carpeta = fs::canonical(dir.dir()).string();
    const std::string raiz = "1 0 8:1 / / rw - ext4 /dev/sda1 rw\n";
    struct C {
        std::string montaje;  // the line of the working folder's mount
        std::string mensaje;  // UTF-8; empty: none
    };
    const C casos[] = {
        {"2 1 0:40 / " + carpeta + " rw,nosuid - fuse.sshfs servidor:/datos rw,user_id=0\n",
         "¡ CARPETA EN FUSE.SSHFS: SIN BLOQUEOS ENTRE MAQUINAS ! Pulse una tecla"},
        {"2 1 0:41 / " + carpeta + " rw - nfs nas:/e rw,vers=3,nolock,local_lock=all\n",
         "¡ CARPETA EN NFS NOLOCK: SIN BLOQUEOS ENTRE MAQUINAS ! Pulse una tecla"},
        {"2 1 0:42 / " + carpeta + " rw - cifs //nas/o rw,cache=strict,nobrl\n",
         "¡ CARPETA EN CIFS NOBRL: SIN BLOQUEOS ENTRE MAQUINAS ! Pulse una tecla"},
        // Shared locks, but pages or names served old.
        {"2 1 0:44 / " + carpeta +
             " rw,relatime - fuse.glusterfs vm:/qdxvol rw,user_id=0,group_id=0,default_permissions,allow_other,"
             "max_read=131072\n",
         "¡ CARPETA EN FUSE.GLUSTERFS: LECTURAS ATRASADAS ! Pulse una tecla"},
        {"2 1 0:43 / " + carpeta + " rw - nfs4 nas:/e rw,vers=4.2,local_lock=none\n",
         "¡ CARPETA EN NFS4 LOOKUPCACHE=ALL: LECTURAS ATRASADAS ! Pulse una tecla"},
        {"2 1 0:45 / " + carpeta + " rw - cifs //nas/o rw,cache=loose\n",
         "¡ CARPETA EN CIFS CACHE=LOOSE: LECTURAS ATRASADAS ! Pulse una tecla"},
        // Sound.
        {"2 1 0:43 / " + carpeta + " rw - nfs4 nas:/e rw,vers=4.2,lookupcache=pos,local_lock=none\n", ""},
        {"2 1 0:42 / " + carpeta + " rw - cifs //nas/o rw,cache=strict\n", ""},
        {"", ""},
    };
    for (const C& c : casos) {
        const std::vector<std::string> filas = filas23DelArranque(raiz + c.montaje);
        EXPECT_EQ(veces(filas, "CARPETA EN"), c.mensaje.empty() ? 0 : 1) << c.montaje;
        if (!c.mensaje.empty()) {
            const std::string m = cp(c.mensaje);
            int enSuSitio = 0;
            for (const auto& f : filas) enSuSitio += f.size() > 4 && f.compare(4, m.size(), m) == 0;
            EXPECT_EQ(enSuSitio, 1) << c.montaje;
        }
        // The start goes on to its usual key wait.
        EXPECT_EQ(veces(filas, "Pulse cualquier tecla para continuar"), 1) << c.montaje;
    }
}

}  // namespace
