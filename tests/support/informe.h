// The instant a piece of work tells the clerk it is finished, as the kill
// and power-cut tests see it (support/kill_points.h, support/power_cut.h):
// the work calls trabajoInformado() right where the program reports it
// done, and the check after each cut asks cortadoTrasInforme(): a cut that
// came after the report must find the work finished, never as before.
//
//   [&] { arrastra(q); qdxtest::trabajoInformado(); q.db.closeAll(); },   // the work
//   [&](long) { if (qdxtest::cortadoTrasInforme()) ...must be done... }  // the check
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace qdxtest {

namespace informe {
// In the child of a power-cut test: its record of forcings.
inline int gRegistroForzados = -1;
// In the child of a kill test: the file whose existence says the report
// came before the kill (outside the folder of the work).
inline std::string gFicheroMatado;
// In the parent, while a check runs: whether the cut came after the report.
inline bool gTrasInforme = false;
}  // namespace informe

// Called by the work at the instant it reports itself finished.  Neither a
// write of the work nor a forcing: the counts of the tools stay as they are.
inline void trabajoInformado() {
    if (informe::gRegistroForzados >= 0 && ::write(informe::gRegistroForzados, "R", 1) != 1) std::abort();
    if (!informe::gFicheroMatado.empty()) {
        const int fd = ::open(informe::gFicheroMatado.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0) std::abort();
        ::close(fd);
    }
}

// In a check: the cut came after the work reported itself finished.
inline bool cortadoTrasInforme() { return informe::gTrasInforme; }

}  // namespace qdxtest
