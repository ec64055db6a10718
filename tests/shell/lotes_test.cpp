// What the two filing batches (main-menu options 2 and 3) share, since both
// run on one batch engine: each case is written once and run for each
// model, on that model's own office, through the small table below.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "form100/entraimp.h"
#include "form100/fixture.h"
#include "form100/registro.h"
#include "kit/areas.h"
#include "kit/semaforo.h"
#include "platform/text.h"
#include "support/oficina.h"
#include "support/station.h"
#include "wealth/familias.h"
#include "wealth/impripat.h"

namespace {

using namespace qdx;
using qdxtest::campo;

// One model's batch: how it is run and what it writes and marks.
struct ModeloLote {
    const char* nombre;
    const char* modelo;           // the agency's folder, the files' first digits
    const char* extension;        // of the files written
    void (*familias)();           // the office's families
    void (*lote)(Qdx& q);         // the batch, with the station's settings
    std::uint32_t semaforo;       // the batch's semaphore
    const char* opcion;           // the option menu's key of the batch
    const char* otroUsuario;      // another station inside the batch
    const char* campoMarca;       // the print status of a return
    const char* marca;            // what the marking pass writes there
    int familiasOficina;          // families 1 to n in the office
    const char* libres;           // every family's CARACTER, no mark left
    // A range of the office (its keys after the option) and the returns it
    // counts, in the batch's order.
    const char* teclasRango;
    std::vector<std::pair<int, int>> enRango;
};

const ModeloLote kModelos[] = {
    {"Renta", "100", ".REN", qdxtest::familiasDePrueba,
     [](Qdx& q) {
         q.mem.MMEMHACI = " ";
         ENTRAIMP(q, escritoresRenta());
     },
     semaforo::kRentas, "6", "¡ HAY OTRO USUARIO IMPRIMIENDO RENTAS CONTINUAS !", "RENIMPRES", "+ ", 7,
     "[  ][  ][  ][  ][  ][R ][  ]", "<Enter><Enter>", {{1, 1}, {2, 0}, {3, 1}, {3, 2}, {4, 2}, {7, 1}}},
    {"Patrimonio", "714", ".PAT", qdxtest::familiasPatrimonio,
     [](Qdx& q) {
         q.mem.MMEMHACI = "X";
         q.mem.MMEMNIFDES = "B12345674";
         ENTIMPPA(q);
     },
     semaforo::kPatrimonios, "4", "¡ HAY OTRO USUARIO IMPRIMIENDO PATRIMONIOS CONTINUOS !", "PATIMPRES", "+X", 6,
     "[  ][  ][  ][  ][R ][  ]", "2<Enter>2<Enter>", {{2, 1}, {2, 2}, {2, 3}}},
};

class AmbosLotes : public ::testing::TestWithParam<ModeloLote> {
protected:
    AmbosLotes() : oficina(std::string("lotes") + GetParam().modelo, GetParam().modelo) { GetParam().familias(); }

    const ModeloLote& m() const { return GetParam(); }
    // Runs the batch's option menu with the scenario's keys.
    void corre(const std::string& texto) {
        qdxtest::correLote(oficina, texto, "lotes.scn", [this](Qdx& q) { m().lote(q); });
    }
    // The file of a return.
    std::string fichero(std::pair<int, int> r) const {
        return m().modelo + strZero(r.first, 3) + "_" + std::to_string(r.second) + m().extension;
    }

    qdxtest::Oficina oficina;
};

// Another station inside the batch: refused at once with the bell, and
// nothing written or marked.
TEST_P(AmbosLotes, OtraEstacionEnElLoteLoRechaza) {
    const std::uint32_t semaforo = m().semaforo;
    qdxtest::Station otra([semaforo](int in, int out) {
        WorkAreas db;
        abreTablas(db);
        Semaforo s(db.area(kAreaTexto), semaforo);
        qdxtest::Station::answer(out, s ? '1' : '0');
        qdxtest::Station::next(in);
    });
    ASSERT_EQ(otra.receive(), '1');
    corre(std::string("form lote\nkeys ") + m().opcion + "\nexpect-bells 2\nexpect 23 4 \"" + m().otroUsuario +
          "\"\nkeys x\nexpect 23 4 \"¿ OPCION ?\"\nkeys -\nexpect-end\n");
    EXPECT_EQ(otra.wait(), 0);
    EXPECT_TRUE(oficina.escritos().empty());
    EXPECT_EQ(qdxtest::marcas(m().familiasOficina), m().libres);
}

// A quantity of 2 below the count: the first two returns of the range, in
// order, are written and marked; the others keep their status, and no
// family keeps the batch's mark.
TEST_P(AmbosLotes, CantidadMenorQueLaCuentaEscribeYMarcaEsasEnOrden) {
    const std::vector<std::pair<int, int>>& rango = m().enRango;
    std::vector<std::string> antes;
    for (const auto& [f, d] : rango) antes.push_back(campo(f, d, m().campoMarca));
    corre(std::string("form lote\nkeys ") + m().opcion + m().teclasRango +
          "\nexpect 23 4 \"Cantidad para imprimir entre límites :   " + std::to_string(rango.size()) +
          "\"\nkeys 2<Enter><Enter><Enter>\nexpect 23 4 \"¿ MARCAR COMO IMPRESAS\"\nkeys +\n"
          "expect 23 4 \"¿ OPCION ?\"\nkeys -\nexpect-end\n");
    EXPECT_EQ(oficina.escritos(), (std::vector<std::string>{fichero(rango[0]), fichero(rango[1])}));
    for (std::size_t i = 0; i < rango.size(); ++i)
        EXPECT_EQ(campo(rango[i].first, rango[i].second, m().campoMarca), i < 2 ? m().marca : antes[i])
            << rango[i].first << "/" << rango[i].second;
    EXPECT_EQ(qdxtest::marcas(m().familiasOficina), m().libres);
}

INSTANTIATE_TEST_SUITE_P(Modelos, AmbosLotes, ::testing::ValuesIn(kModelos),
                         [](const ::testing::TestParamInfo<ModeloLote>& i) { return std::string(i.param.nombre); });

}  // namespace
