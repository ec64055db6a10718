// Invoice preparation after finishing, on a working folder laid from the
// deliveries with family 1 (a couple) and the invoices below written
// straight into RENTA14.  Screen behaviour is driven by the scenario files
// tests/office/scenarios/*.scn; what the run left (the invoice records, the
// last number and date in the settings file, the concept table) is written
// on rows 5 onwards once PREPAFAC has returned.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "registros/renta14.h"
#include "kit/areas.h"
#include "kit/rutinas.h"
#include "kit/settings.h"
#include "office/factura.h"
#include "office/registro.h"
#include "platform/console.h"
#include "support/scenario.h"
#include "platform/text.h"
#include "support/sesion.h"
#include "oficina.h"

namespace {

using namespace qdx;
using qdxtest::Sesion;

constexpr int kFamilia = qdxtest::kFamiliaPrueba;

std::filesystem::path ficheroSettings() { return std::filesystem::current_path() / std::string(kSettingsFileName); }

// The settings file with the last number and date, VAT 21 %, withholding
// 15 %.
void settings(int ultimo, Date fecha) {
    Settings s;
    restoreSettings(s, ficheroSettings());
    s.MMEMNUMERO = ultimo;
    s.MMEMFECHA = fecha;
    s.MMEMIVA = 21;
    s.MMEMRET = 15;
    ASSERT_TRUE(saveSettings(s, ficheroSettings()));
}

void linea(WorkArea& r, int digito, std::string_view clave, const std::string& texto, const char* valor) {
    ASSERT_TRUE(r.appendBlank());
    r.replace({{"RENTANUM", kFamilia}, {"DECLANUM", digito}, {"CLAVE", clave}, {"TEXTO", texto},
               {"VALOR", Num::val(valor)}});
    r.unlock();
}

// Declarant 1: invoice 7 of 15-01-2015 with two lines and a payment text;
// declarant 2: an invoice prepared only (number 0); the couple (0) none.
void facturas() {
    WorkAreas db;
    abreTablas(db);
    WorkArea& r = db.area(kAreaRenta14);
    const std::string fecha7 = "15-01-15" + space(16);
    linea(r, 1, "FA", "   7" + fecha7 + padRight("HONORARIOS RENTA", 30) + "++", "100.00");
    linea(r, 1, "FA", "   7" + fecha7 + padRight("GESTION PATRIMONIO", 30) + "+-", "50.00");
    linea(r, 1, "FB", "TRANSFERENCIA", "0");
    linea(r, 2, "FA", "   0" + space(24) + padRight("PREPARADA", 30) + "+-", "30.00");
}

// What the run left, a value a row from row 5.
void muestra(Console& c, Qdx& q) {
    std::vector<std::string> vals;
    WorkArea& r = q.db.area(kAreaRenta14);
    for (int d = 0; d <= 2; ++d) {
        const Factura f = leeFactura(r, kFamilia, d);
        for (const LineaFactura& l : f.lineas)
            if (l.registro)
                vals.push_back("fa" + std::to_string(d) + "=[" + f.numero.str(4) + "|" + f.fecha.text() + "|" +
                               trimRight(l.concepto) + "|" + l.iva + l.retencion + "|" + l.importe.toString(2) + "]");
        if (f.registroBanco) vals.push_back("fb" + std::to_string(d) + "=[" + trimRight(f.banco) + "]");
    }
    Settings s;
    restoreSettings(s, ficheroSettings());
    vals.push_back("ultima=[" + s.MMEMNUMERO.str(4) + "|" + s.MMEMFECHA.text() + "]");
    const std::vector<Concepto> cs = leeConceptos(q.db);
    vals.push_back("c1=[" + trimRight(cs[0].texto) + "|" + cs[0].iva + cs[0].retencion + "|" +
                   cs[0].importe.toString(2) + "]");
    vals.push_back("area=[" + std::to_string(q.db.current) + "/" + std::to_string(r.orden()) + "]");
    c.screen.clear(5, 1, 21, 78);
    int row = 5;
    for (const auto& v : vals) c.screen.write(row++, 2, v);
}

TEST(FacturaEscenarios, EveryScenarioFile) {
    const auto files = scenarioFiles(std::filesystem::path(QDX_TEST_DIR) / "scenarios");
    ASSERT_FALSE(files.empty());
    for (const auto& p : files) {
        SCOPED_TRACE(p.filename().string());
        qdxtest::CarpetaConFamilia carpeta("factura_" + p.stem().string());
        Scenario sc = Scenario::load(p.string());
        ASSERT_TRUE(sc.form.starts_with("prepafac")) << sc.form;
        // "prepafac-N": the last number is N; "prepafac-N-M": another
        // station takes the numbers up to M of 01-03-2015 once this one
        // has read N.
        // "prepafac-sinfecha": the settings hold no last date (the office's
        // first invoice) and the couple has invoice 9 stored without a date.
        int ultimo = 10, otro = 0;
        std::sscanf(sc.form.c_str(), "prepafac-%d-%d", &ultimo, &otro);
        const bool sinFecha = sc.form == "prepafac-sinfecha";
        settings(ultimo, sinFecha ? Date() : Date::fromYmd(2015, 2, 1));
        facturas();
        // "prepafac-pendiente": a numbering cut short noted number 11 of
        // 10-03-2015 for declarant 2's prepared invoice (record 4).
        if (sc.form == "prepafac-pendiente") qdxtest::notaNumeracion(11, Date::fromYmd(2015, 3, 10), {{kFamilia, 2, {4}}});
        // "prepafac-sinturno": the turn of invoice numbers cannot be had (a
        // folder stands in place of the settings' lock file).
        if (sc.form == "prepafac-sinturno") {
            std::filesystem::remove("RENMEMOR.LCK");
            std::filesystem::create_directory("RENMEMOR.LCK");
        }
        if (sinFecha) {
            WorkAreas db;
            abreTablas(db);
            linea(db.area(kAreaRenta14), 0, "FA", "   9" + space(24) + padRight("SIN FECHA", 30) + "+-", "10.00");
        }
        ScenarioResult r = runScenario(sc, [otro](Console& c) {
            Sesion s(c, kFamilia);
            s.q.MFECHA = Date::fromYmd(2015, 3, 10);
            s.q.familia.MMENUDECLA = "012";
            restoreSettings(s.q.mem, ficheroSettings());
            if (otro) settings(otro, Date::fromYmd(2015, 3, 1));
            s.q.mem.MMEMAVISO = "\x07";
            s.q.mem.MMEMCONFIR = "-";
            s.q.M_ULTIMA_T = 18;  // left by an earlier form
            registraDespacho(s.q);
            ASSERT_TRUE(llama(s.q, "PREPAFAC"));
            muestra(c, s.q);
        });
        EXPECT_TRUE(r.ok()) << r.report();
    }
}

}  // namespace
