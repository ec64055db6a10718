// What the two filing batches (main-menu options 2 and 3) share, since both
// run on one batch engine: each case is written once and run for each
// model, on that model's own office, through the small table below.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "families/renta.h"
#include "form100/directa.h"
#include "form100/entraimp.h"
#include "form100/fichero.h"
#include "form100/fixture.h"
#include "form100/registro.h"
#include "kit/areas.h"
#include "kit/impr.h"
#include "kit/semaforo.h"
#include "platform/text.h"
#include "platform/console.h"
#include "platform/headless.h"
#include "support/oficina.h"
#include "support/pausa.h"
#include "support/scenario.h"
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
    void (*ajustes)(Qdx& q);      // the station's settings the model needs
    void (*lote)(Qdx& q);         // the batch (main-menu option 2 or 3)
    void (*directa)(Qdx& q);      // direct preparation of the chosen family
    const char* interfaz;         // the run's list of files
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
    // The returns the batch takes over the whole range, in its order; a
    // family of them for direct preparation, and a family outside them.
    std::vector<std::pair<int, int>> todas;
    int familiaDirecta;
    int familiaFuera;
    // A return of the whole range whose amount does not fit its field: set
    // up before the batch, the batch that then meets it, the return and
    // the batch's message (or its beginning).
    void (*preparaAncha)();
    void (*loteAncha)(Qdx& q);
    std::pair<int, int> ancha;
    const char* mensajeAncha;
};

const ModeloLote kModelos[] = {
    {"Renta", "100", ".REN", qdxtest::familiasDePrueba, [](Qdx& q) { q.mem.MMEMHACI = " "; },
     [](Qdx& q) { ENTRAIMP(q, escritoresRenta()); }, [](Qdx& q) { IMPDIRRE(q, escritoresRenta()); }, "INTERREN",
     semaforo::kRentas, "6", "¡ HAY OTRO USUARIO IMPRIMIENDO RENTAS CONTINUAS !", "RENIMPRES", "+ ", 7,
     "[  ][  ][  ][  ][  ][R ][  ]", "<Enter><Enter>", {{1, 1}, {2, 0}, {3, 1}, {3, 2}, {4, 2}, {7, 1}},
     {{1, 1}, {2, 0}, {3, 1}, {3, 2}, {4, 2}, {7, 1}}, 3, 5, [] {},
     [](Qdx& q) {
         // The payment document of family 2's joint return has an amount
         // too wide for its field.
         EscritoresPagina escritores = escritoresRenta();
         escritores["IMPRD"] = [d = escritores["IMPRD"]](Qdx& k, HojaRenta& h) {
             if (h.d.MNOMBREVIS.starts_with("  2/0")) throw CampoNoCabe(5, 10, 13, "*");
             d(k, h);
         };
         ENTRAIMP(q, escritores);
     },
     {2, 0}, "¡ 002/0 PAGINA D CAMPO 5,10 NO CABE EN 13 ! Pulse una tecla"},
    {"Patrimonio", "714", ".PAT", qdxtest::familiasPatrimonio,
     [](Qdx& q) {
         q.mem.MMEMHACI = "X";
         q.mem.MMEMNIFDES = "B12345674";
     },
     ENTIMPPA, IMPDIRPA, "INTERPAT", semaforo::kPatrimonios, "4",
     "¡ HAY OTRO USUARIO IMPRIMIENDO PATRIMONIOS CONTINUOS !", "PATIMPRES", "+X", 6, "[  ][  ][  ][  ][R ][  ]",
     "2<Enter>2<Enter>", {{2, 1}, {2, 2}, {2, 3}}, {{1, 1}, {2, 1}, {2, 2}, {2, 3}}, 2, 3,
     [] {
         // Two items of family 1 worth more than the form's field holds.
         WorkAreas db;
         abreTablas(db);
         WorkArea& r = db.area(kAreaRenta14);
         for (int i = 0; i < 2; ++i) {
             ASSERT_TRUE(r.appendBlank());
             r.replace({{"RENTANUM", 1}, {"DECLANUM", 1}, {"CLAVE", "B "}, {"TEXTO", "FINCA GRANDE"},
                        {"VALOR", Num(60000000000LL)}});
             r.unlock();
         }
     },
     ENTIMPPA, {1, 1}, "¡ 001/1 PAGINA "},
};

// A model by its name in the messages of a failed case.
void PrintTo(const ModeloLote& m, std::ostream* os) { *os << m.nombre; }

class AmbosLotes : public ::testing::TestWithParam<ModeloLote> {
protected:
    AmbosLotes() : oficina(std::string("lotes") + GetParam().modelo, GetParam().modelo) { GetParam().familias(); }

    const ModeloLote& m() const { return GetParam(); }
    // Runs the batch's option menu with the scenario's keys.
    void corre(const std::string& texto) {
        qdxtest::correLote(oficina, texto, "lotes.scn", [this](Qdx& q) {
            m().ajustes(q);
            m().lote(q);
        });
    }
    // The file of a return.
    std::string fichero(std::pair<int, int> r) const {
        return m().modelo + strZero(r.first, 3) + "_" + std::to_string(r.second) + m().extension;
    }
    std::vector<std::string> ficheros(const std::vector<std::pair<int, int>>& rs) const {
        std::vector<std::string> v;
        for (const auto& r : rs) v.push_back(fichero(r));
        return v;
    }
    // The returns of family `f` among those the batch takes.
    std::vector<std::pair<int, int>> deFamilia(int f) const {
        std::vector<std::pair<int, int>> v;
        for (const auto& r : m().todas)
            if (r.first == f) v.push_back(r);
        return v;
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

// Station B has written its family's files by direct preparation and waits
// at the marking question; station A's batch, erasing the previous run's
// files, is told the list is busy and writes nothing; B's files stay, and B
// marks them filed.
TEST_P(AmbosLotes, UnLoteNoBorraLosFicherosDeUnaPreparacionDirectaSinMarcar) {
    const ModeloLote* mm = &m();
    qdxtest::Station b(qdxtest::estacionPausada(oficina.rutas(), "I+", "¿ MARCAR COMO IMPRESA", [mm](Qdx& q) {
        mm->ajustes(q);
        if (tomaFamilia(q, Num(mm->familiaDirecta)) != Eleccion::Elegida) return;
        mm->directa(q);
    }));
    ASSERT_EQ(b.receive(), 'w');
    const std::vector<std::pair<int, int>> suyas = deFamilia(m().familiaDirecta);
    const std::vector<std::string> deB = ficheros(suyas);
    ASSERT_EQ(oficina.escritos(), deB);
    const std::pair<int, int> primera = m().todas.front();
    const std::string antes = campo(primera.first, primera.second, m().campoMarca);
    corre(std::string("form lote\nkeys ") + m().opcion + "<Enter><Enter>\nexpect 23 4 \"Cantidad para imprimir " +
          "entre límites :   " + std::to_string(m().todas.size() - suyas.size()) +
          "\"\nkeys <Enter>+<Enter>\nexpect 23 4 \"¡ NO SE PUEDE ABRIR " + m().interfaz +
          " (EN USO) ! Pulse una tecla\"\nkeys x\nexpect 23 4 \"¿ OPCION ?\"\nkeys -\nexpect-end\n");
    EXPECT_EQ(oficina.escritos(), deB);
    EXPECT_EQ(campo(primera.first, primera.second, m().campoMarca), antes);
    qdxtest::sigue(b);
    EXPECT_EQ(oficina.escritos(), deB);
    for (const auto& [f, d] : suyas) EXPECT_EQ(campo(f, d, m().campoMarca), m().marca) << f << "/" << d;
}

// The other way round: while the batch waits at its marking question,
// direct preparation at another station is told the list is busy and
// writes nothing; the batch's files are marked.
TEST_P(AmbosLotes, UnaPreparacionDirectaEsperaAlLoteSinMarcar) {
    const ModeloLote* mm = &m();
    qdxtest::Station a(qdxtest::estacionPausada(oficina.rutas(), std::string(m().opcion) + "<Enter><Enter><Enter>+<Enter>+-",
                                                "¿ MARCAR COMO IMPRESAS", [mm](Qdx& q) {
                                                    mm->ajustes(q);
                                                    mm->lote(q);
                                                }));
    ASSERT_EQ(a.receive(), 'w');
    const std::vector<std::string> deA = ficheros(m().todas);
    ASSERT_EQ(oficina.escritos(), deA);
    const ScenarioResult r =
        runScenario(Scenario::parse(std::string("form directa\nkeys I\nexpect 23 4 \"¡ NO SE PUEDE ABRIR ") +
                                        m().interfaz + " (EN USO) ! Pulse una tecla\"\nkeys x\nexpect-end\n",
                                    "directa.scn"),
                    [mm, this](Console& c) {
                        qdxtest::Puesto p(c, oficina.rutas());
                        mm->ajustes(p.q);
                        ASSERT_EQ(tomaFamilia(p.q, Num(mm->familiaFuera)), Eleccion::Elegida);
                        mm->directa(p.q);
                    });
    EXPECT_TRUE(r.ok()) << r.report();
    qdxtest::sigue(a);
    EXPECT_EQ(oficina.escritos(), deA);
    for (const auto& [f, d] : m().todas) EXPECT_EQ(campo(f, d, m().campoMarca), m().marca) << f << "/" << d;
}

// A return whose amount does not fit its field gets no file: the batch
// names it, goes on with the next return, marks the others and ends by
// listing it; it keeps its status, with either answer.
TEST_P(AmbosLotes, UnImporteQueNoCabeNoDetieneElLote) {
    const ModeloLote* mm = &m();
    m().preparaAncha();
    std::vector<std::string> antes;
    for (const auto& [f, d] : m().todas) antes.push_back(campo(f, d, m().campoMarca));
    std::vector<std::pair<int, int>> conFichero;
    for (const auto& r : m().todas)
        if (r != m().ancha) conFichero.push_back(r);
    const std::string nombre = strZero(m().ancha.first, 3) + "/" + std::to_string(m().ancha.second);
    for (const char* respuesta : {"+", "-"}) {
        SCOPED_TRACE(respuesta);
        for (std::size_t i = 0; i < m().todas.size(); ++i)
            qdxtest::ponCampo(m().todas[i].first, m().todas[i].second, m().campoMarca, antes[i]);
        const std::string texto =
            std::string("form lote\nkeys ") + m().opcion +
            "<Enter><Enter>\nexpect 23 4 \"Cantidad para imprimir entre límites :   " +
            std::to_string(m().todas.size()) + "\"\nkeys <Enter><Enter><Enter>\nexpect 23 4 \"" + m().mensajeAncha +
            "\"\nkeys x\nexpect 23 4 \"¿ MARCAR COMO IMPRESAS LAS DECLARACIONES PROCESADAS ?\"\nkeys " + respuesta +
            "\nexpect 6 19 \" DECLARACIONES SIN FICHERO, NO MARCADAS \"\nexpect 8 13 \"" + nombre +
            "\"\nexpect 23 4 \"¡ QUEDAN SIN FICHERO Y SIN MARCAR ! Pulse una tecla\"\nkeys x\n"
            "expect 23 4 \"¿ OPCION ?\"\nkeys -\nexpect-end\n";
        qdxtest::correLote(oficina, texto, "lotes.scn", [mm](Qdx& q) {
            mm->ajustes(q);
            mm->loteAncha(q);
        });
        EXPECT_EQ(oficina.escritos(), ficheros(conFichero));
        // "-" leaves the returns finished and not filed.
        const std::string marca = respuesta == std::string("+") ? m().marca : "- ";
        for (std::size_t i = 0; i < m().todas.size(); ++i) {
            const auto& [f, d] = m().todas[i];
            EXPECT_EQ(campo(f, d, m().campoMarca), m().todas[i] == m().ancha ? antes[i] : marca) << f << "/" << d;
        }
        EXPECT_EQ(qdxtest::marcas(m().familiasOficina), m().libres);
    }
}

INSTANTIATE_TEST_SUITE_P(Modelos, AmbosLotes, ::testing::ValuesIn(kModelos),
                         [](const ::testing::TestParamInfo<ModeloLote>& i) { return std::string(i.param.nombre); });

}  // namespace
