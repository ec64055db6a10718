// The family-range question with the labels of the listings and office
// utilities ("Desde el Cliente : ", entries at column 30, names at 35):
// the fixed texts for 0 and 999, a family's name, the limit texts for a
// number no family has, a reversed range asked again, and the two
// variants for a lower limit without a family (the bell; asked again).
#include <gtest/gtest.h>

#include <string>

#include "families/rango.h"
#include "fixture.h"
#include "platform/cp850.h"
#include "support/scenario.h"

namespace {

using namespace qdx;

RangoFamilias clientes() { return rangoClientes(8); }

struct Rango : ::testing::Test {
    qdxtest::CarpetaConFamilia carpeta{"rango", 4, {{1, "GARCIA SOTO MARIA"}}};

    // Asks the range with `r` and writes the limits on row 20.
    void corre(const RangoFamilias& r, const std::string& texto) {
        const ScenarioResult res = runScenario(Scenario::parse(texto, "rango.scn"), [&r](Console& c) {
            Qdx q(c, initialSettings());
            q.mem.MMEMAVISO = "\x07";
            abreTablas(q.db);
            Num desde = 0, hasta = 999;
            preguntaRango(q, r, desde, hasta);
            c.screen.write(20, 2, "rango=" + desde.toString(0) + "-" + hasta.toString(0));
        });
        EXPECT_TRUE(res.ok()) << res.report();
    }
};

TEST_F(Rango, TextosYNombres) {
    corre(clientes(), R"(form rango
expect 8 10 "Desde el Cliente : "
expect 9 10 "Hasta \"     \"    : "
keys <Enter>
expect 8 35 "DESDE EL CLIENTE INICIAL"
keys <Enter>
expect 9 35 "HASTA EL CLIENTE FINAL"
expect 20 2 "rango=0-999"
expect-bells 0
)");
    corre(clientes(), R"(form rango
keys 4<Enter>7<Enter>
expect 8 35 "GARCIA SOTO MARIA"
expect 9 35 "LIMITE SUPERIOR"
expect 20 2 "rango=4-7"
)");
}

TEST_F(Rango, AlRevesSePreguntaOtraVez) {
    corre(clientes(), R"(form rango
keys 9<Enter>4<Enter>
expect 10 10 "¡ LIMITES NO VALIDOS !"
expect 9 35 "    "
expect-bells 1
expect-cursor 8 30
keys 4<Enter><Enter>
expect 10 10 "                      "
expect 20 2 "rango=4-4"
)");
}

TEST_F(Rango, InferiorSinFamilia) {
    RangoFamilias r = clientes();
    r.avisoInferior = true;
    corre(r, R"(form rango
keys 2<Enter>
expect 8 35 "LIMITE INFERIOR"
expect-bells 1
keys <Enter>
expect 20 2 "rango=2-999"
)");
    r.repiteInferior = true;
    corre(r, R"(form rango
keys 2<Enter>
expect 8 35 "LIMITE INFERIOR"
expect-cursor 8 30
keys 4<Enter><Enter>
expect 20 2 "rango=4-999"
)");
}

}  // namespace
