// The filing batches and the station's own family: a batch writes other
// families' returns without making any of them the station's, so leaving
// the program afterwards frees nothing that another station holds.  Each
// station is a process of its own on one working folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "families/renta.h"
#include "form100/entraimp.h"
#include "form100/fixture.h"
#include "kit/areas.h"
#include "kit/settings.h"
#include "platform/console.h"
#include "platform/headless.h"
#include "registro.h"
#include "shell/qdx.h"
#include "support/oficina.h"
#include "support/station.h"
#include "wealth/impripat.h"

namespace {

using namespace qdx;
namespace fs = std::filesystem;
using qdxtest::Station;

// The families 1 to 3 of the fixture with a finished wealth return for
// every member too (one rural item each), so that both batches take them.
void patrimoniosPendientes() {
    WorkAreas db;
    abreTablas(db);
    WorkArea& l = db.area(kAreaLista);
    WorkArea& r = db.area(kAreaRenta14);
    for (l.goTop(); !l.eof(); l.skip()) {
        const int n = static_cast<int>(l.getN("RENTANUM").toLong());
        if (n < 1 || n > 3) continue;
        ASSERT_TRUE(l.bloqueoRegistro());
        l.replace({{"PATIMPRES", "- "}, {"PATOBLIG", "+"}});
        l.unlock();
        const int d = static_cast<int>(l.getN("DECLANUM").toLong());
        if (d == 0) continue;
        ASSERT_TRUE(r.appendBlank());
        r.replace({{"RENTANUM", n}, {"DECLANUM", d}, {"CLAVE", "B "}, {"TEXTO", "FINCA"}, {"VALOR", 1000 * n}});
        r.unlock();
    }
}

// A batch of main-menu option 2 or 3: the option, the range 1 to 3 (three
// families), the counted quantity, no erasing, written, marked filed, and
// back to the main menu.
struct LoteDeFamilias {
    const char* nombre;
    const char* teclas;   // from the main menu to the main menu again
    const char* modelo;   // the agency's folder
    const char* ultimo;   // the last file written, of family 3
};
const LoteDeFamilias kLotesDeFamilias[] = {
    {"Renta", "26" "1\r3\r\r\r\r+-", "100", "100003_2.REN"},
    {"Patrimonio", "34" "1\r3\r\r\r\r+-", "714", "714003_2.PAT"},
};

class FamiliaTrasLote : public ::testing::TestWithParam<LoteDeFamilias> {
protected:
    FamiliaTrasLote() {
        fs::create_directories(oficina.dir() / "UNIDAD" / "AEAT" / "714");
        patrimoniosPendientes();
    }
    std::string unidad() const { return (oficina.dir() / "UNIDAD").string(); }

    qdxtest::OficinaRenta oficina{"familia_lote"};
};

// Station A runs the batch through the whole program and stops at the main
// menu; station B then chooses family 3, the batch's last, and goes on
// working on it; A leaves the program.  B's reservation stays.
TEST_P(FamiliaTrasLote, LeavingAfterABatchKeepsAnotherStationsReservation) {
    const LoteDeFamilias& c = GetParam();
    const std::string drive = unidad();
    const std::string dir = oficina.dir().string();
    Station a([&](int in, int out) {
        ::setenv("QUOLIDAX_DRIVE", drive.c_str(), 1);
        if (::chdir(dir.c_str()) != 0) ::_exit(3);
        HeadlessFrontend fe;
        fe.addText(std::string(" ") + c.teclas + "-+");
        bool marcado = false, avisado = false;
        fe.onWait([&](HeadlessFrontend& f) {
            marcado = marcado || f.lineUtf8(23).find("¿ MARCAR COMO IMPRESAS") != std::string::npos;
            if (marcado && !avisado && f.lineUtf8(3).find(" MENU DE QUOLIDAX-14 ") != std::string::npos) {
                avisado = true;
                Station::answer(out, '1');
                Station::next(in);
            }
        });
        Console con(fe);
        Qdx q(con, initialSettings());
        registraSubsistemas(q);
        ::_exit(QDX(q));
    });
    ASSERT_EQ(a.receive(), '1');
    EXPECT_EQ(qdxtest::campo(3, 2, c.modelo == std::string("100") ? "RENIMPRES" : "PATIMPRES").substr(0, 1), "+");
    EXPECT_TRUE(fs::exists(oficina.dir() / "UNIDAD" / "AEAT" / c.modelo / c.ultimo));

    const qdx::DosPaths rutas = oficina.rutas();
    Station b([&](int in, int out) {
        HeadlessFrontend fe;
        Console con(fe);
        Qdx q(con, initialSettings());
        q.carpetaTrabajo(rutas);
        abreTablas(q.db);
        const bool elegida = tomaFamilia(q, Num(3)) == Eleccion::Elegida;
        // At work on the family: the record's lock went with the station's
        // next lock; the reservation stays.
        q.db.area(kAreaLista).unlock();
        Station::answer(out, elegida ? '1' : '0');
        Station::next(in);
    });
    ASSERT_EQ(b.receive(), '1');
    ASSERT_EQ(qdxtest::campo(3, 0, "CARACTER"), "R ");

    a.send('c');
    EXPECT_EQ(a.wait(), 0);
    EXPECT_EQ(qdxtest::campo(3, 0, "CARACTER"), "R ");
    b.send('x');
    EXPECT_EQ(b.wait(), 0);
}

// The batch leaves the station's family as it found it: here a family
// chosen before (as a station that comes back from the family menu would
// have none; any value must come back unchanged).
TEST_P(FamiliaTrasLote, ABatchLeavesTheRunsFamilyAsItWas) {
    const LoteDeFamilias& c = GetParam();
    FamiliaActual antes;
    antes.MNUMERO = 6;
    antes.MREGISLIS = 77;
    antes.MNOMBRE = "ESTACION PROPIA";
    antes.MMENUDECLA = "1";
    antes.MDECLAEXT = "X";
    const std::string teclas = std::string(c.teclas).substr(1);  // the option menu's keys
    std::string guion = "form lote\nkeys " + teclas.substr(0, teclas.size() - 1) + "\nkeys -\nexpect-end\n";
    // Enter in scenario text is written <Enter>.
    for (std::size_t p; (p = guion.find('\r')) != std::string::npos;) guion.replace(p, 1, "<Enter>");
    FamiliaActual despues;
    qdxtest::correLote(oficina, guion, "lote.scn", [&](Qdx& q) {
        q.familia = antes;
        if (c.modelo == std::string("100")) ENTRAIMP(q, escritoresRenta());
        else ENTIMPPA(q);
        despues = q.familia;
    });
    EXPECT_TRUE(fs::exists(oficina.dir() / "UNIDAD" / "AEAT" / c.modelo / c.ultimo));
    EXPECT_EQ(despues.MNUMERO, antes.MNUMERO);
    EXPECT_EQ(despues.MREGISLIS, antes.MREGISLIS);
    EXPECT_EQ(despues.MNOMBRE, antes.MNOMBRE);
    EXPECT_EQ(despues.MMENUDECLA, antes.MMENUDECLA);
    EXPECT_EQ(despues.MDECLAEXT, antes.MDECLAEXT);
}

INSTANTIATE_TEST_SUITE_P(Lotes, FamiliaTrasLote, ::testing::ValuesIn(kLotesDeFamilias),
                         [](const ::testing::TestParamInfo<LoteDeFamilias>& i) { return std::string(i.param.nombre); });

}  // namespace
