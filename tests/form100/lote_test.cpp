// The income-tax filing batch on the fixture families (fixture.h): the
// option menu, the range, the count with its marks, the quantity, the
// writing pass into \AEAT\100\ and the marking pass; marks cleared before
// every count and on every way out; a folder that cannot be written.  Keys
// and screens are written as scenario text; files and LISTA14 are checked
// after the run.  The cases both batches share are in
// tests/shell/lotes_test.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fixture.h"
#include "families/renta.h"
#include "form100/directa.h"
#include "form100/entraimp.h"
#include "form100/registro.h"
#include "kit/semaforo.h"
#include "support/scenario.h"
#include "platform/text.h"
#include "support/golden.h"
#include "support/pausa.h"
#include "support/station.h"

namespace {

using namespace qdx;
namespace fs = std::filesystem;
using qdxtest::campo;

// Each test builds a fresh office whose constructor writes the fixture families, so LISTA14 starts
// from the same state every time and the checks below can compare exact field values.
struct Lote : ::testing::Test {
    qdxtest::OficinaRenta oficina{"lote"};
    // Copied into q.mem.MMEMHACI just before ENTRAIMP runs, so a test must set it before calling
    // corre; only the first test changes it, to "+".
    std::string hacienda = " ";  // MMEMHACI of the station

    // Runs option 2 with the scenario's keys; the list table is closed
    // when it returns.
    void corre(const std::string& texto) {
        qdxtest::correLote(oficina, texto, "lote.scn", [this](Qdx& q) {
            q.mem.MMEMHACI = hacienda;
            ENTRAIMP(q, escritoresRenta());
        });
    }
    std::vector<std::string> escritos() const { return oficina.escritos(); }
    // Every family's CARACTER, families 1 to 7.
    static std::string marcas() { return qdxtest::marcas(7); }
    // CARACTER of families 1 to 7 as the fixture writes them, with only family 6 reserved ("R ");
    // every test expects the run to leave the marks exactly like this.
    static constexpr const char* kLibres = "[  ][  ][  ][  ][  ][R ][  ]";
};

// Range 1 to 3 counts four pending returns (1/1, 2/0, 3/1, 3/2). Family 4's returns and family 7's
// return lie outside it, so answering "+" at the mark question must touch only those four.
TEST_F(Lote, RangoConMarcasEscribeYMarcaSoloElRango) {
    // A mark left by a station that died inside an earlier run.
    qdxtest::ponCampo(7, 0, "CARACTER", "I ");
    // A preset mark on family 7 must be cleared before the count and still be gone after the run.
    hacienda = "+";
    corre(R"(form lote
keys 6
expect 3 17 " 2.6.- PREPARAR DECLARACIONES PARA INTERNET "
expect 23 4 "Límites de la impresión"
expect 10 10 "Desde la Renta Número   : "
expect 11 10 "Hasta \"    \"     \"      : "
keys 1<Enter>
expect 10 41 "PEREZ RUIZ ANA"
keys 3<Enter>
expect 11 41 "SANZ GIL LUIS"
expect 23 4 "Cantidad para imprimir entre límites :   4"
expect 14 10 "Cantidad a Imprimir     : "
expect 14 37 "  4"
keys <Enter>
expect 18 10 "Borrar las anteriores   :      [+] Si"
keys <Enter>
expect 23 4 "¿ IMPRIMIR ?  [ ]  [+] Revisar / [-] Salir  PREPARE : FICHEROS INTERNET"
keys <Enter>
expect 23 4 "¿ MARCAR COMO IMPRESAS LAS DECLARACIONES PROCESADAS ?"
expect 23 58 "[ ] [+] Sí / [-] No"
keys +
expect 3 21 " 2.- IMPRIMIR DECLARACIONES DE RENTA "
expect 15 17 "[6] Preparar Declaraciones para Internet"
expect 23 4 "¿ OPCION ?    [ ]  [-] Salir"
keys -
expect-end
)");
    EXPECT_EQ(escritos(), (std::vector<std::string>{"100001_1.REN", "100002_0.REN", "100003_1.REN", "100003_2.REN"}));
    for (const char* f : {"100001_1.REN", "100002_0.REN", "100003_1.REN", "100003_2.REN"})
        EXPECT_TRUE(qdxtest::fileMatchesGolden(oficina.agencia() / f, qdxtest::goldenPath(f))) << f;
    EXPECT_EQ(campo(1, 1, "RENIMPRES"), "+O");
    EXPECT_EQ(campo(2, 0, "RENIMPRES"), "+O");
    // Family 2 files jointly, so its return is record 0 and declarant record 1 keeps its blank
    // status.
    EXPECT_EQ(campo(2, 1, "RENIMPRES"), "  ");
    EXPECT_EQ(campo(3, 1, "RENIMPRES"), "+O");
    EXPECT_EQ(campo(3, 2, "RENIMPRES"), "+O");
    // Family 4 lies outside the range, so its pending spouse stays unmarked.
    EXPECT_EQ(campo(4, 2, "RENIMPRES"), "  ");
    EXPECT_EQ(campo(7, 1, "RENIMPRES"), "- ");
    EXPECT_EQ(marcas(), kLibres);
}

// "+" at the print question goes back to the limits; the new range 3 to 4 counts three returns
// (3/1, 3/2, 4/2) and drops the six counted first.
TEST_F(Lote, RevisarHastaUnRangoMenorSoloTomaElNuevo) {
    corre(R"(form lote
keys 6<Enter><Enter>
expect 10 41 "DESDE EL NUMERO INICIAL"
expect 11 41 "HASTA EL NUMERO FINAL"
expect 23 4 "Cantidad para imprimir entre límites :   6"
keys <Enter><Enter>+
expect 23 4 "Límites de la impresión"
keys 3<Enter>4<Enter>
expect 23 4 "Cantidad para imprimir entre límites :   3"
keys <Enter><Enter><Enter>
expect 23 4 "¿ MARCAR COMO IMPRESAS"
keys -
expect 23 4 "¿ OPCION ?"
keys -
expect-end
)");
    EXPECT_EQ(escritos(), (std::vector<std::string>{"100003_1.REN", "100003_2.REN", "100004_2.REN"}));
    // "-" at the mark question writes "- " on each processed return, while 4/1, already filed,
    // keeps "+ ".
    EXPECT_EQ(campo(3, 1, "RENIMPRES"), "- ");
    EXPECT_EQ(campo(3, 2, "RENIMPRES"), "- ");
    EXPECT_EQ(campo(4, 1, "RENIMPRES"), "+ ");
    EXPECT_EQ(campo(4, 2, "RENIMPRES"), "- ");
    // Families 1 and 2 were in the first count only, so they stay untouched.
    EXPECT_EQ(campo(1, 1, "RENIMPRES"), "  ");
    EXPECT_EQ(campo(2, 0, "RENIMPRES"), "  ");
    EXPECT_EQ(marcas(), kLibres);
}

// A stale file and its INTERREN entry; with "Borrar las anteriores" at "+", the file goes and the
// list ends up holding only the file of this run.
TEST_F(Lote, BorrarLasAnterioresBorraLosFicherosDeLaLista) {
    std::ofstream(oficina.agencia() / "100009_1.REN") << "x";
    {
        WorkAreas db;
        WorkArea& a = db.use(1, "INTERREN");
        ASSERT_TRUE(a.appendBlank());
        a.replace("TEXTO", "\\AEAT\\100\\100009_1.REN");
        a.unlock();
    }
    corre(R"(form lote
keys 67<Enter>7<Enter><Enter>+
expect 18 37 "+"
keys <Enter>+-
expect-end
)");
    // Range 7 to 7 writes just family 7's return, and 100009_1.REN is no longer there.
    EXPECT_EQ(escritos(), std::vector<std::string>{"100007_1.REN"});
    WorkAreas db;
    WorkArea& a = db.use(1, "INTERREN");
    EXPECT_EQ(a.recCount(), 1u);
    EXPECT_EQ(a.getC("TEXTO"), "\\AEAT\\100\\100007_1.REN");
    EXPECT_EQ(campo(7, 1, "RENIMPRES"), "+ ");
}

// A quantity of 0 ends the run at the option menu, with no mark question asked.
TEST_F(Lote, CantidadCeroTerminaSinEscribirNiMarcar) {
    corre(R"(form lote
keys 6<Enter><Enter>
expect 23 4 "Cantidad para imprimir entre límites :   6"
keys 0<Enter><Enter><Enter>
expect 23 4 "¿ OPCION ?"
keys -
expect-end
)");
    // No file is written and no status is changed.
    EXPECT_TRUE(escritos().empty());
    EXPECT_EQ(campo(1, 1, "RENIMPRES"), "  ");
    EXPECT_EQ(marcas(), kLibres);
}

// "-" at the print question writes nothing, yet the mark question still follows, and "+" marks 7/1
// as filed.
TEST_F(Lote, SalirEnImprimirPreguntaLaMarcaSinEscribir) {
    corre(R"(form lote
keys 67<Enter>7<Enter>
expect 10 41 "IBAÑEZ SOLER MARTA"
expect 23 4 "Cantidad para imprimir entre límites :   1"
keys <Enter><Enter>-
expect 23 4 "¿ MARCAR COMO IMPRESAS"
keys +-
expect-end
)");
    EXPECT_TRUE(escritos().empty());
    EXPECT_EQ(campo(7, 1, "RENIMPRES"), "+ ");
    EXPECT_EQ(marcas(), kLibres);
}

// Limits 5 to 3 sound two bells, show the error and put the cursor back on "Desde". Limits 5 to 5
// clear the message but count nothing, because family 5 is unfinished.
TEST_F(Lote, LimitesAlReves) {
    corre(R"(form lote
keys 65<Enter>3<Enter>
expect-bells 2
expect 12 10 "¡ LIMITES NO VALIDOS !"
expect-cursor 10 37
keys 5<Enter>5<Enter>
expect 12 10 "                      "
expect-bells 3
expect 23 4 "¡ NO HAY RENTAS ENTRE LOS LIMITES !"
keys x
expect 23 4 "¿ OPCION ?"
keys -
expect-end
)");
    EXPECT_EQ(marcas(), kLibres);
}

// Numbers with no family behind them show the words for the lower and upper limits where a name
// would go.
TEST_F(Lote, NumeroSinFamiliaMuestraLimites) {
    corre(R"(form lote
keys 6200300
expect 10 41 "LIMITE INFERIOR"
expect 11 41 "LIMITE SUPERIOR"
expect 23 4 "¡ NO HAY RENTAS ENTRE LOS LIMITES !"
keys x-
expect-end
)");
}

// With the agency folder gone, creating the first file fails. The run must then stop before the
// marking pass and clear its marks.
TEST_F(Lote, CarpetaQueNoSePuedeEscribirNoMarcaNada) {
    fs::remove_all(oficina.agencia());
    corre(R"(form lote
keys 6<Enter><Enter><Enter><Enter><Enter>
expect 23 4 "¡ NO SE PUEDE CREAR \\AEAT\\100\\100001_1.REN ! Pulse una tecla"
keys x
expect 23 4 "¿ OPCION ?"
keys -
expect-end
)");
    EXPECT_EQ(campo(1, 1, "RENIMPRES"), "  ");
    EXPECT_EQ(campo(2, 0, "RENIMPRES"), "  ");
    // Family 7 keeps the fixture's "- ", and no return is marked.
    EXPECT_EQ(campo(7, 1, "RENIMPRES"), "- ");
    EXPECT_EQ(marcas(), kLibres);
    WorkAreas db;
    // An exclusive open succeeds only if the run closed INTERREN on this way out.
    db.use(1, "INTERREN", "", OpenMode::Exclusive);  // closed by the run
    EXPECT_EQ(db.area(1).recCount(), 0u);
}

}  // namespace
