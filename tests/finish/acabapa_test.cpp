// Finishing the wealth returns of a family and the status reviews, on a
// working folder laid from the deliveries with the family below written
// straight into the tables.
//
// Family 7, community 6 (state scale, no bonus), a couple and a child, all
// with returns, a joint income return already finished (ELEDECLAR "C",
// income bases 5,000.00 and income quota 3,000.00 on the family record):
//   common items   accounts 400,000.00 (half to each spouse)
//   declarant 1    main home 500,000.00 (300,000.00 exempt), shares
//                  1,200,000.00: taxable 1,600,000.00, not obliged by
//                  value, net base 900,000.00, full quota 2,506.86 +
//                  231,500.25 x 0.90 % = 4,590.36
//   spouse 2       half the accounts and 100,000.00 of other goods:
//                  taxable 300,000.00, net base 0
//   child 3        accounts 50,000.00: taxable 50,000.00, net base 0
// The family's sums: base 900,000.00, full quota 4,590.36, taxable
// 1,950,000.00.  The joint limit: 60 % of 5,000.00 = 3,000.00 against
// 3,000.00 + 4,590.36; the excess 4,590.36 stops at 80 % of the family's
// full quota, 3,672.29, all of it declarant 1's share, who pays
// 4,590.36 - 3,672.29 = 918.07 and so is obliged although the value of
// his goods does not oblige him.
#include "finish/acabapa.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "calc/familias.h"
#include "families/lista14.h"
#include "kit/areas.h"
#include "platform/console.h"
#include "platform/headless.h"
#include "support/scenario.h"
#include "platform/text.h"
#include "support/num.h"
#include "support/sesion.h"
#include "support/station.h"
#include "support/workdir.h"
#include "wealth/calcpat.h"
#include "bloqueo_lista.h"

namespace {

using namespace qdx;
using namespace qdx::test;
using qdxtest::Sesion;

constexpr int kFamilia = 7;

void familiaPatrimonio(std::initializer_list<FieldAssign> otros = {}) {
    Familia f(kFamilia, 6);
    f.menudecla = "0123";
    f.fam()
        .set("DECLANOM", "PRIETO SANZ LUIS")
        .set("CONYUCLA", "+")
        .set("HIJO1CLA", "+")
        .set("ELEDECLAR", "C")
        .set("PATIMPRES", "- ")
        .setNum("PATGENER", n("5000"))
        .setNum("PATCUOTR", n("3000"));
    f.miembro(1).set("DECLANOM", "PRIETO SANZ LUIS").set("PATIMPRES", "+ ").set("RENIMPRES", "- ").set("TIPDECLAR", "O");
    f.miembro(2).set("DECLANOM", "GIL MORA ELENA").set("RENIMPRES", "+ ").set("TIPDECLAR", "S");
    f.miembro(3).set("DECLANOM", "PRIETO GIL ANA").set("RENIMPRES", "- ");
    f.t.addBien(kFamilia, 0, "D ", n("400000"), "BANCO");
    f.t.addBien(kFamilia, 1, "A ", n("500000"), "PH");
    f.t.addBien(kFamilia, 1, "F1", n("1200000"), "ACCIONES");
    f.t.addBien(kFamilia, 2, "O ", n("100000"), "OTROS");
    f.t.addBien(kFamilia, 3, "D ", n("50000"), "LIBRETA");
    WorkAreas db;
    abreTablas(db);
    WorkArea& l = db.area(kAreaLista);
    copiaTablas(f.t, l, db.area(kAreaRenta14));
    if (otros.size() > 0) {
        ASSERT_TRUE(l.busquedaClave(Num(kFamilia)));
        ASSERT_TRUE(l.bloqueoRegistro());
        l.replace(otros);
        l.unlock();
    }
    db.closeAll();
}

// A field of family 7's record (digit 0) or of a member's.
std::string campoLista(Qdx& q, int digito, const char* nombre) {
    WorkArea& l = q.db.area(kAreaLista);
    l.go(q.familia.MREGISLIS);
    if (digito > 0) {
        EXPECT_TRUE(lista::buscaMiembro(l, q.familia.MREGISLIS, digito));
    }
    const DbfField& f = l.field(std::string_view(nombre));
    return f.type == 'N' ? trim(l.getN(nombre).str(14, 2)) : l.getC(nombre);
}

// Runs a screen on family 7 with a scenario's keys and expectations, then
// `despues` on the same run's context.
void ejecuta(const std::string& texto, const std::function<void(Qdx&)>& pantalla,
             const std::function<void(Qdx&)>& despues) {
    Scenario sc = Scenario::parse(texto, "inline");
    ScenarioResult r = runScenario(sc, [&](Console& c) {
        Sesion s(c, kFamilia);
        pantalla(s.q);
        EXPECT_EQ(s.q.db.current, kAreaLista);
        despues(s.q);
    });
    EXPECT_TRUE(r.ok()) << r.report();
}

std::string leeFicheroSiHay(const std::string& nombre) {
    std::ifstream f(nombre, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

TEST(AcabaPatrimonio, StoresBothPassesAndTheFamilysSums) {
    qdxtest::WorkDir carpeta("acabapa", true);
    familiaPatrimonio();
    ejecuta(R"(
expect 5 "      DECLARANTE                               A INGRESAR    OBLIGACION"
expect 6 "  1.- PRIETO SANZ LUIS                              918.07       SI"
expect 7 "  2.- GIL MORA ELENA                                  0.00       NO"
expect 8 "  3.- PRIETO GIL ANA                                  0.00       NO"
expect 10 "    SUMAN LAS CUOTAS INDIVIDUALES . . . . . .       918.07"
expect 23 4 "¿ ACABAR ?    [ ]  [+] Si / [-] No"
keys +
expect-end
)",
            [](Qdx& q) { EXPECT_TRUE(ACABAPA(q)); },
            [](Qdx& q) {
                struct Esperado {
                    int digito;
                    const char *base, *oblig, *cuota, *imponible, *estado;
                } esperados[] = {{1, "900000.00", "-", "4590.36", "1600000.00", "- "},
                                 {2, "0.00", "-", "0.00", "300000.00", "- "},
                                 {3, "0.00", "-", "0.00", "50000.00", "- "},
                                 {0, "900000.00", " ", "4590.36", "1950000.00", "- "}};
                for (const Esperado& e : esperados) {
                    SCOPED_TRACE(e.digito);
                    EXPECT_EQ(campoLista(q, e.digito, "BASEPAT"), e.base);
                    EXPECT_EQ(campoLista(q, e.digito, "CUOTAPAT"), e.cuota);
                    EXPECT_EQ(campoLista(q, e.digito, "IMPOPAT"), e.imponible);
                    EXPECT_EQ(campoLista(q, e.digito, "PATIMPRES"), e.estado);
                    if (e.digito > 0) {
                        EXPECT_EQ(campoLista(q, e.digito, "PATOBLIG"), e.oblig);
                    }
                }
                // What the viewer computes from the stored figures is what
                // finishing showed.
                for (auto [d, cuota] : {std::pair{'1', "918.07"}, {'2', "0"}, {'3', "0"}}) {
                    Patrimonio p;
                    calculaPatrimonio(q, p, d);
                    EXPECT_EQ(p.MCUOING, n(cuota)) << d;
                }
            });
}

TEST(AcabaPatrimonio, NotFinishedWhenTheUserSaysNo) {
    qdxtest::WorkDir carpeta("acabapa_no", true);
    familiaPatrimonio();
    ejecuta("keys -\nexpect-end\n", [](Qdx& q) { EXPECT_TRUE(ACABAPA(q)); },
            [](Qdx& q) {
                EXPECT_EQ(campoLista(q, 0, "PATIMPRES"), "  ");
                EXPECT_EQ(campoLista(q, 0, "BASEPAT"), "900000.00");
                for (int d = 1; d <= 3; ++d) EXPECT_EQ(campoLista(q, d, "PATIMPRES"), "- ") << d;
            });
}

// A member record held by another station: the store fails naming the
// family and the declarant, the family is left unfinished and no member
// is marked finished.
TEST(AcabaPatrimonio, ARecordLockedElsewhereLeavesTheFamilyUnfinished) {
    qdxtest::WorkDir carpeta("acabapa_bloqueo", true);
    familiaPatrimonio();
    std::uint32_t conyuge = 0;
    {
        WorkAreas db;
        abreTablas(db);
        WorkArea& l = db.area(kAreaLista);
        ASSERT_TRUE(l.busquedaClave(Num(kFamilia)));
        ASSERT_TRUE(lista::buscaMiembro(l, l.numeroRegistro(), 2));
        conyuge = l.numeroRegistro();
    }
    qdxtest::Station otro(qdxtest::bloqueoLista(conyuge));
    ASSERT_EQ(otro.receive(), '1');
    HeadlessFrontend fe;
    Console c(fe);
    Sesion s(c, kFamilia);
    try {
        calculaYGuardaPatrimonio(s.q, 0.3);
        ADD_FAILURE() << "no failure";
    } catch (const ErrorAcabado& e) {
        EXPECT_NE(std::string(e.what()).find("Familia 7 Declarante 2: REGISTRO BLOQUEADO POR OTRO PUESTO"),
                  std::string::npos)
            << e.what();
    }
    otro.send('x');
    EXPECT_EQ(otro.wait(), 0);
    EXPECT_EQ(campoLista(s.q, 0, "PATIMPRES"), "  ");
    EXPECT_EQ(campoLista(s.q, 1, "PATIMPRES"), "  ");
    EXPECT_EQ(campoLista(s.q, 1, "BASEPAT"), "900000.00");
    EXPECT_EQ(s.q.db.current, kAreaLista);
}

// The income status review: a joint return is one line, the family's; a
// separate choice lists every declarant.  The first pass only shows, so
// leaving it at once changes nothing; a second pass edits.
TEST(EstadoRenta, JointLineOnlyAndEditingOnTheSecondPass) {
    qdxtest::WorkDir carpeta("estadre_c", true);
    familiaPatrimonio({{"RENIMPRES", "- "}, {"TIPDECLAR", "O"}});
    ejecuta(R"(
expect 5 4 "DECLARACION CONJUNTA  . . . . . . . . . .-  PENDIENTE   ORDINARIA   "
expect 7 2 "                    "
expect 23 4 "¿ CORRECTO ?  [ ]  [+] Revisar"
keys +
expect 23 4 "[+] Impresa / [-] Pendiente"
expect-cursor 5 45
keys x
expect-cursor 5 45
keys +
expect 5 48 "IMPRESA  "
expect 23 4 "¿ CORRECTO ?  [ ]  [+] Revisar"
keys <Space>
expect-end
)",
            ESTADRE,
            [](Qdx& q) {
                EXPECT_EQ(campoLista(q, 0, "RENIMPRES"), "+ ");
                EXPECT_EQ(campoLista(q, 1, "RENIMPRES"), "- ");
            });
}

TEST(EstadoRenta, SeparateListsEveryDeclarantAndTheFirstPassChangesNothing) {
    qdxtest::WorkDir carpeta("estadre_s", true);
    familiaPatrimonio({{"ELEDECLAR", "S"}});
    std::string antes;
    ejecuta(R"(
expect 5 6 "DECLARANTE"
expect 7 2 "1.- PRIETO SANZ LUIS"
expect 7 45 "-  PENDIENTE   ORDINARIA   "
expect 8 2 "2.- GIL MORA ELENA"
expect 8 45 "+  IMPRESA     SIMPLIFICADA"
expect 9 2 "3.- PRIETO GIL ANA"
expect 9 45 "-  PENDIENTE               "
keys <Space>
expect-end
)",
            [&antes](Qdx& q) {
                antes = leeFicheroSiHay("LISTA14.DBF");
                ESTADRE(q);
            },
            [&antes](Qdx&) { EXPECT_EQ(leeFicheroSiHay("LISTA14.DBF"), antes); });
}

TEST(EstadoPatrimonio, EveryMemberWithItsObligation) {
    qdxtest::WorkDir carpeta("estadpa", true);
    familiaPatrimonio();
    ejecuta(R"(
keys +
expect 5 6 "DECLARANTE"
expect 7 45 "-  PENDIENTE   NO OBLIGADO"
expect 23 4 "¿ CORRECTO ?  [ ]  [+] Revisar"
keys +
expect 23 4 "(+) Impreso / (-) Pendiente"
keys +-+
expect 7 45 "+  IMPRESO     NO OBLIGADO"
expect 23 4 "¿ CORRECTO ?  [ ]  [+] Revisar"
keys <Space>
expect-end
)",
            [](Qdx& q) {
                ACABAPA(q);
                ESTADPA(q);
            },
            [](Qdx& q) {
                EXPECT_EQ(campoLista(q, 1, "PATIMPRES"), "+ ");
                EXPECT_EQ(campoLista(q, 2, "PATIMPRES"), "- ");
                EXPECT_EQ(campoLista(q, 3, "PATIMPRES"), "+ ");
            });
}

}  // namespace
