// The income-tax filing batch over a full family table, shared by the
// benchmarks that run it: 998 finished families (a couple filing jointly,
// each member with a work-income element), the whole range, every return
// calculated and its form-100 file written into \AEAT\100\ on the local
// disk, then the marking pass (answer "-", so that every run finds the
// same returns pending).  One run is one run of option 6, from the count
// to the option menu again.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "bench_util.h"
#include "form100/entraimp.h"
#include "form100/registro.h"
#include "kit/areas.h"
#include "kit/settings.h"
#include "kit/windows.h"
#include "platform/console.h"
#include "platform/headless.h"
#include "platform/frontend.h"

namespace qdx::bench {

namespace fs = std::filesystem;

struct LoteRentas {
    static constexpr int kFamilias = 998;
    CarpetaTemporal dir{"qdxbench_lote"};
    LoteRentas() {
        instalaEntregas(dir.path());
        fs::create_directories(dir.path() / "UNIDAD" / "AEAT" / "100");
        WorkAreas db;
        abreTablas(db);
        WorkArea& l = db.area(kAreaLista);
        WorkArea& r = db.area(kAreaRenta14);
        auto alta = [&](int n, int d, const std::string& nombre) {
            l.appendBlank();
            l.replace({{"RENTANUM", n}, {"DECLANUM", d}, {"DECLANOM", nombre}, {"CARACTER", "  "},
                       {"TIPDECLAR", "O"}, {"RENIMPRES", "  "}, {"CUOTA", 100}, {"RETENCION", 3000}});
            l.unlock();
            r.appendBlank();
            r.replace({{"RENTANUM", n}, {"DECLANUM", d}, {"APARTADO", "A "}, {"ELEMENTO", 1},
                       {"TEXTO", "EMPRESA"}, {"VALOR1", 20000 + n}, {"VALOR2", 3000}});
            r.unlock();
        };
        for (int n = 1; n <= kFamilias; ++n) {
            alta(n, 0, "APELLIDO" + std::to_string(n) + " NOMBRE");
            l.bloqueoRegistro();
            l.replace({{"CONYUCLA", "+"}, {"ELEDECLAR", "C"}, {"COMUNIDAD", 8}});
            l.unlock();
            alta(n, 1, "APELLIDO" + std::to_string(n) + " NOMBRE");
            alta(n, 2, "CONYUGE" + std::to_string(n));
        }
        db.closeAll();
    }

    // One run of option 6 over every family.
    void corre() {
        const DosPaths rutas{dir.path(), dir.path() / "UNIDAD"};
        // Option 6, range 0-999, the count proposed, no erasing, write, mark
        // "-", leave.
        const std::vector<int> teclas = {'6', key::Enter, key::Enter, key::Enter, key::Enter, key::Enter, '-', '-'};
        HeadlessFrontend fe(teclas);
        Console con(fe);
        Qdx q(con, initialSettings());
        q.mem.MMEMCONFIR = "-";
        q.carpetaTrabajo(rutas);
        abreTablas(q.db);
        dibujaMarco(q);
        q.MPANTAMENU = con.screen.save(0, 0, Screen::Rows - 1, Screen::Cols - 1);
        ENTRAIMP(q, escritoresRenta());
    }
};

}  // namespace qdx::bench
