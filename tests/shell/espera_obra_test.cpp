// A station started while another works on the folder's files (here a
// roll-over, whose note ARRASTRE.PEN the other station holds) waits for
// that work as long as it lasts, the message row saying which work it
// waits for, and goes on by itself once it is over.  A key ends the wait:
// the start ends, opening no table, saying to come back later; the other
// station's work and note are left to it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "kit/areas.h"
#include "kit/nota.h"
#include "kit/settings.h"
#include "platform/console.h"
#include "platform/cp850.h"
#include "platform/headless.h"
#include "registro.h"
#include "shell/qdx.h"
#include "support/escritor_nota.h"
#include "support/workdir.h"

namespace {

using namespace qdx;
namespace fs = std::filesystem;

const std::string kEsperando = "ESPERANDO A OTRO PUESTO: RECUPERACION DE CABECERAS (TECLA: NO ESPERAR)";
const std::string kAlFinal = "Pulse cualquier tecla para continuar";

struct EsperaDeArranque : ::testing::Test {
    qdxtest::WorkDir dir{"espera_obra", true};
    HeadlessFrontend fe;
    Console con{fe};
    Qdx q{con, initialSettings()};
    EsperaDeArranque() { registraSubsistemas(q); }
    bool abiertas() {
        bool a = false;
        for (int area : {kAreaTexto, kAreaRenta14, kAreaRentabla, kAreaLista}) a |= q.db.area(area).used();
        return a;
    }
};

TEST_F(EsperaDeArranque, EsperaAlOtroPuestoDiciendoloYSigueCuandoTermina) {
    qdxtest::EscritorDeNota arrastre(dir.dir(), "ARRASTRE.PEN", "ARRASTRE");
    ASSERT_TRUE(arrastre.tenida());
    int esperas = 0;
    bool alFinal = false;
    fe.onWait([&](HeadlessFrontend& f) {
        const std::string fila = f.lines()[23];
        if (fila.find(kEsperando) != std::string::npos) {
            EXPECT_FALSE(abiertas());
            // A few turns of waiting, then the other station is done.
            if (++esperas == 3) arrastre.termina();
        }
        if (fila.find(kAlFinal) != std::string::npos) {
            alFinal = true;
            EXPECT_TRUE(abiertas());
        }
    });
    EXPECT_EQ(QDX(q), 0);
    EXPECT_GE(esperas, 3);
    EXPECT_TRUE(alFinal);
}

TEST_F(EsperaDeArranque, UnaTeclaTerminaLaEsperaYElArranque) {
    qdxtest::EscritorDeNota arrastre(dir.dir(), "ARRASTRE.PEN", "ARRASTRE");
    ASSERT_TRUE(arrastre.tenida());
    const std::string vuelva = cp("¡ RECUPERACION DE CABECERAS EN OTRO PUESTO: VUELVA LUEGO ! Pulse una tecla");
    bool esperando = false, dicho = false;
    std::string filas;
    fe.onWait([&](HeadlessFrontend& f) {
        const std::string fila = f.lines()[23];
        filas += fila + "\n";
        if (fila.find(kEsperando) != std::string::npos && !esperando) {
            esperando = true;
            f.addText(" ");  // the clerk does not wait
        }
        if (fila.find(vuelva) != std::string::npos && !dicho) {
            dicho = true;
            EXPECT_FALSE(abiertas());
            f.addText(" ");
        }
    });
    EXPECT_EQ(QDX(q), 1);
    EXPECT_TRUE(esperando);
    EXPECT_TRUE(dicho);
    // Never a word of restoring: the work goes on at the other station,
    // its note there as it wrote it.
    EXPECT_EQ(filas.find("RESTAURE"), std::string::npos) << filas;
    EXPECT_EQ(leeNota(dir.dir(), "ARRASTRE.PEN", "ARRASTRE").estado, EstadoNota::Bien);
}

}  // namespace
