// The finishing screens of a family: the income-tax finishing with its
// filing choice, instalments and compensation, and the bank accounts, on
// a working folder laid from the deliveries with the families below
// written straight into the tables.  Screen behaviour is driven by the
// scenario files tests/finish/scenarios/*.scn.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "calc/familias.h"
#include "registros/cuentabanco.h"
#include "registros/renta14.h"
#include "families/lista14.h"
#include "finish/entraaca.h"
#include "finish/prepaban.h"
#include "finish/registro.h"
#include "kit/areas.h"
#include "kit/rutinas.h"
#include "platform/console.h"
#include "support/scenario.h"
#include "platform/headless.h"
#include "support/sesion.h"
#include "support/station.h"
#include "support/workdir.h"
#include "bloqueo_lista.h"

namespace {

using namespace qdx;
using namespace qdx::test;
using qdxtest::Sesion;

// A couple: 1 the declarant with work income, 2 the spouse.
Familia pareja(int num, const char* ingresos1, const char* retenido1, const char* ingresos2,
               const char* retenido2) {
    Familia f(num, 9);
    f.menudecla = "012";
    f.fam().set("CONYUCLA", "+").setDate("DECLANAC", 1970, 1, 1).setDate("CONYUNAC", 1972, 1, 1);
    f.miembro(1).set("DECLANOM", "GARCIA LOPEZ JUAN").setDate("DECLANAC", 1970, 1, 1);
    f.miembro(2).set("DECLANOM", "MARTIN PEREZ ANA").setDate("DECLANAC", 1972, 1, 1);
    f.elem(1, "A ", {{4, ingresos1}, {2, retenido1}});
    f.elem(2, "A ", {{4, ingresos2}, {2, retenido2}});
    return f;
}

// The families of every scenario:
//   1 a single worker (to pay 928.39);
//   2 a couple with a child without a return and common savings;
//   3 family 2's couple with the child filing a return of his own, not
//     obliged to;
//   4 a couple, the declarant to pay and the spouse to be refunded;
//   5 a couple with a bank account of the declarant stored, and one of
//     the couple stored by an older version with its first two columns
//     blank;
//   6 a single declarant without income (result 0) who chose instalments
//     at an earlier finishing.
void familias() {
    std::vector<Familia> fs;
    fs.push_back(asalariado());
    fs.back().fam().set("DECLANOM", "SANZ GIL ROSA");
    fs.back().miembro(1).set("DECLANOM", "SANZ GIL ROSA");
    fs.push_back(conjuntaConHijo());
    fs.back().fam().set("DECLANOM", "LOPEZ DIAZ PEDRO");
    fs.back().miembro(1).set("DECLANOM", "LOPEZ DIAZ PEDRO");
    fs.back().miembro(2).set("DECLANOM", "ROMERO VIDAL CARMEN");
    fs.push_back(pareja(3, "20000", "2000", "6000", "100"));
    fs.back().menudecla = "0123";
    fs.back().fam().set("HIJO1CLA", "+").set("HIJO1CON", "0").setDate("HIJO1NAC", 2005, 1, 1);
    fs.back().miembro(3).set("DECLANOM", "GARCIA MARTIN LUIS").setDate("DECLANAC", 2005, 1, 1);
    fs.push_back(pareja(4, "30000", "1000", "10000", "3000"));
    fs.push_back(pareja(5, "30000", "1000", "10000", "3000"));
    fs.emplace_back(6, 9);
    fs.back().miembro(1).set("DECLANOM", "RUIZ SOTO EVA").setDate("DECLANAC", 1980, 1, 1).set("FRACCIONAR", "+");
    WorkAreas db;
    abreTablas(db);
    WorkArea& l = db.area(kAreaLista);
    WorkArea& r = db.area(kAreaRenta14);
    for (const Familia& f : fs) copiaTablas(f.t, l, r);
    auto cuenta = [&](int familia, int digito, const std::string& texto) {
        ASSERT_TRUE(r.appendBlank());
        r.replace({{"RENTANUM", familia}, {"DECLANUM", digito}, {"CLAVE", "BA"}, {"TEXTO", texto}});
        r.unlock();
    };
    cuenta(5, 1, "7621001234560123456789");
    cuenta(5, 0, "  21001234560123456789");
    db.closeAll();
}

// What a screen left, a value a row from row 5.
void muestra(Console& c, Sesion& s) {
    Qdx& q = s.q;
    WorkArea& l = q.db.area(kAreaLista);
    std::vector<std::pair<std::string, std::string>> vals;
    l.go(q.familia.MREGISLIS);
    vals.emplace_back("ele", l.getC("ELEDECLAR") + "/" + l.getC("SUSPENDE") + "/" + l.getC("FRACCIONAR"));
    for (char d : q.familia.MMENUDECLA) {
        if (d == '0' || !lista::buscaMiembro(l, q.familia.MREGISLIS, d - '0')) continue;
        vals.emplace_back(std::string("d") + d, l.getC("RENIMPRES") + "/" + l.getC("FRACCIONAR"));
    }
    WorkArea& r = q.db.area(kAreaRenta14);
    for (int d = 0; d <= 2; ++d) {
        const auto cta = leeCuentaBanco(r, static_cast<int>(q.familia.MNUMERO.toLong()), d);
        if (cta) vals.emplace_back(std::string("ba") + char('0' + d), cta->texto());
    }
    vals.emplace_back("area", std::to_string(q.db.current) + "/" + std::to_string(r.orden()));
    int row = 5;
    c.screen.clear(5, 1, 21, 78);
    for (const auto& [k, v] : vals) c.screen.write(row++, 2, k + "=[" + v + "]");
}

// Scenario forms: "acabar-N" the family menu's option 4 on family N;
// "banco-N" the bank-account step alone.
TEST(AcabarEscenarios, EveryScenarioFile) {
    const auto files = scenarioFiles(std::filesystem::path(QDX_TEST_DIR) / "scenarios");
    ASSERT_FALSE(files.empty());
    for (const auto& p : files) {
        SCOPED_TRACE(p.filename().string());
        qdxtest::WorkDir carpeta("acabar_" + p.stem().string(), true);
        familias();
        Scenario sc = Scenario::load(p.string());
        const bool banco = sc.form.starts_with("banco-");
        ASSERT_TRUE(banco || sc.form.starts_with("acabar-")) << sc.form;
        const int familia = std::stoi(sc.form.substr(sc.form.find('-') + 1));
        ScenarioResult r = runScenario(sc, [familia, banco](Console& c) {
            Sesion s(c, familia);
            registraAcabado(s.q);
            // The steps of other subsystems that the finishing calls by
            // name do nothing here.
            for (const char* otra : {"ESTADRE", "ACABAPA", "ESTADPA", "IMPRCOMP", "PREPAFAC"})
                if (!existeRutina(s.q, otra)) registraRutina(s.q, otra, [](Qdx&) {});
            if (banco)
                PREPABAN(s.q);
            else
                s.q.rutinas.at("ENTRAACA")(s.q);
            muestra(c, s);
        });
        EXPECT_TRUE(r.ok()) << r.report();
    }
}

// A record another station holds: the failure is shown with the family and
// the declarant, the family stays unfinished and the finishing ends there.
TEST(AcabarFallo, SeMuestraConFamiliaYDeclarante) {
    qdxtest::WorkDir carpeta("acabar_fallo", true);
    familias();
    std::uint32_t conyuge = 0;
    {
        WorkAreas db;
        abreTablas(db);
        WorkArea& l = db.area(kAreaLista);
        ASSERT_TRUE(l.busquedaClave(Num(4)));
        ASSERT_TRUE(lista::buscaMiembro(l, l.numeroRegistro(), 2));
        conyuge = l.numeroRegistro();
    }
    qdxtest::Station otro(qdxtest::bloqueoLista(conyuge));
    ASSERT_EQ(otro.receive(), '1');

    HeadlessFrontend fe;
    fe.addKeys(Scenario::parse("keys xy").keys);
    Console c(fe);
    std::string mensaje;
    fe.onWait([&](HeadlessFrontend&) {
        const std::string fila = c.screen.line(23);
        if (fila.find("Familia 4") != std::string::npos) mensaje = fila;
    });
    Sesion s(c, 4);
    s.q.mem.MMEMAVISO.clear();
    EXPECT_FALSE(ACABARE(s.q, 0.3));
    otro.send('x');
    EXPECT_EQ(otro.wait(), 0);
    EXPECT_NE(mensaje.find("Familia 4 Declarante 2: REGISTRO BLOQUEADO POR OTRO PUESTO"), std::string::npos)
        << mensaje;
    EXPECT_EQ(s.eledeclar(), " ");
    EXPECT_EQ(s.q.db.current, kAreaLista);
}

}  // namespace
