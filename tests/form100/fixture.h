// A working folder for the form-100 tests: the delivered files, a drive
// of its own inside the folder (so that \AEAT\100\ is the test's and no
// other's), and the fixture families written into LISTA14 as finishing
// leaves them: the finished status, the class, the print status and the
// stored results.
//
//   1  PEREZ RUIZ ANA, alone, individual ("I"): declarant 1 pending.
//   2  GARCIA LOPEZ JUAN and MARTIN PEREZ ANA, joint ("C"): the family
//      record is the return.
//   3  SANZ GIL LUIS and DIAZ MORA EVA, separate ("S"): both pending.
//   4  couple, individual: the declarant filed ("+ "), the spouse pending.
//   5  alone, unfinished (" "): never counted.
//   6  alone, finished but reserved by a station ("R "): never counted.
//   7  alone, finished, class "S" and print status "- ": pending, written
//      as class "O".
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/oficina.h"
#include "support/sesion.h"
#include "support/workdir.h"
#include "kit/areas.h"
#include "kit/context.h"
#include "kit/settings.h"
#include "kit/windows.h"
#include "platform/console.h"
#include "platform/cp850.h"
#include "support/golden_file.h"
#include "platform/dospath.h"
#include "platform/workarea.h"

namespace qdxtest {

// A work-income element of a declarant (gross pay and withholdings).
inline void trabajo(qdx::WorkArea& r, int familia, int declanum, int bruto, int retencion) {
    ASSERT_TRUE(r.appendBlank());
    r.replace({{"RENTANUM", familia}, {"DECLANUM", declanum}, {"APARTADO", "A "}, {"ELEMENTO", 1},
               {"TEXTO", "EMPRESA " + std::to_string(familia) + std::to_string(declanum)},
               {"VALOR1", bruto}, {"VALOR2", retencion}});
    r.unlock();
}

// The stored results and status of a finished return on its record.
inline void acabada(qdx::WorkArea& l, std::uint32_t reg, const char* clase, const char* renimpres, int cuota) {
    l.go(reg);
    ASSERT_TRUE(l.bloqueoRegistro());
    l.replace({{"TIPDECLAR", clase}, {"RENIMPRES", renimpres}, {"OBLDEC", "+"}, {"CUOTA", cuota},
               {"BASEREN", 21000}, {"BASEGEN", 21000}, {"RETENCION", 3150}, {"BASEESP", 0}});
    l.unlock();
}

// Family `n` with its members; answers the FAMILIA record.
inline std::uint32_t familia(qdx::WorkArea& l, int n, const std::vector<Miembro>& m, const char* ele,
                             const char* caracter = "  ") {
    const std::uint32_t reg =
        escribeFamilia(l, n, m, {{"ELEDECLAR", ele}, {"CARACTER", caracter}, {"COMUNIDAD", 8},
                                 {"DECLADNI", " 12345678Z"}, {"DECLAEXT", " "}});
    return reg;
}

inline void familiasDePrueba() {
    qdx::WorkAreas db;
    qdx::abreTablas(db);
    qdx::WorkArea& l = db.area(qdx::kAreaLista);
    qdx::WorkArea& r = db.area(qdx::kAreaRenta14);
    auto f = familia(l, 1, {{1, "PEREZ RUIZ ANA"}}, "I");
    acabada(l, f + 1, "O", "  ", -450);
    trabajo(r, 1, 1, 21000, 3150);
    f = familia(l, 2, {{1, "GARCIA LOPEZ JUAN"}, {2, "MARTIN PEREZ ANA"}}, "C");
    acabada(l, f, "O", "  ", 1200);
    acabada(l, f + 1, "O", "  ", 0);
    acabada(l, f + 2, "O", "  ", 0);
    trabajo(r, 2, 1, 30000, 4000);
    trabajo(r, 2, 2, 12000, 900);
    f = familia(l, 3, {{1, "SANZ GIL LUIS"}, {2, "DIAZ MORA EVA"}}, "S");
    acabada(l, f + 1, "O", "  ", 300);
    acabada(l, f + 2, "O", "- ", -100);
    trabajo(r, 3, 1, 25000, 3000);
    f = familia(l, 4, {{1, "LOPEZ VERA PEDRO"}, {2, "ROMERO SAEZ LUZ"}}, "I");
    acabada(l, f + 1, "O", "+ ", 10);
    acabada(l, f + 2, "O", "  ", 20);
    f = familia(l, 5, {{1, "MORA PAZ JUANA"}}, " ");
    acabada(l, f + 1, "O", "  ", 0);
    f = familia(l, 6, {{1, "VIDAL CANO ROSA"}}, "I", "R ");
    acabada(l, f + 1, "O", "  ", 0);
    f = familia(l, 7, {{1, qdx::cp("IBAÑEZ SOLER MARTA")}}, "I");
    acabada(l, f + 1, "S", "- ", 55);
    db.closeAll();
}

// The form-100 office: its own drive with \AEAT\100\ (made unless
// `conCarpetaAgencia` is false) and the fixture families.
class OficinaRenta : public Oficina {
public:
    explicit OficinaRenta(const std::string& etiqueta, bool conCarpetaAgencia = true)
        : Oficina(etiqueta, "100", conCarpetaAgencia) {
        familiasDePrueba();
    }
};

}  // namespace qdxtest
