// The automatic numbering (6.2) and the saving of a new numbered invoice
// in the invoice screen, each killed at every write in turn, and each cut
// by a power cut after every forcing to disk, then followed by the next
// run of the numbering: every invoice carries one number on all its
// lines, the numbers run from the first one asked for without a gap and
// none twice, the settings hold the last, no note is left, and the next
// run says when it finished a run cut short.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "office/facturar.h"
#include "office/notafacturas.h"
#include "platform/cp850.h"
#include "platform/headless.h"
#include "registros/renta14.h"
#include "support/kill_points.h"
#include "support/molde.h"
#include "support/power_cut.h"
#include "oficina.h"

namespace {

using namespace qdx;

// Numbers and dates of the invoice lines, by family and digit.
std::map<std::pair<int, int>, std::set<std::string>> numerosPorFactura() {
    WorkAreas db;
    abreTablas(db);
    WorkArea& r = db.area(kAreaRenta14);
    std::map<std::pair<int, int>, std::set<std::string>> out;
    for (r.goTop(); !r.eof(); r.skip())
        if (r.getC("CLAVE") == "FA")
            out[{int(r.getN("RENTANUM").toLong()), int(r.getN("DECLANUM").toLong())}].insert(
                left(r.getC("TEXTO"), 12));
    return out;
}

// The next start's resume of a numbering cut short, with no table open.
std::vector<Reanudado> arranca() {
    HeadlessFrontend fe;
    Console con(fe);
    qdxtest::Oficina o(con);
    o.q.db.closeAll();
    return retomaNumeracion(o.q);
}

// The next run of the numbering, over every family.
ResultadoNumeracion numeraTodo() {
    HeadlessFrontend fe;
    Console con(fe);
    qdxtest::Oficina o(con);
    return numeraFacturas(o.q, 0, 999, 21, qdxtest::fechaTrabajo());
}

Num ultimoEnAjustes() {
    Settings s;
    restoreSettings(s, qdxtest::ficheroMemoria());
    return s.MMEMNUMERO;
}

// Four invoices prepared (three, one, two and three lines) after the last
// number 20, to be numbered 21 to 24 in order.
class NumeracionCortada : public ::testing::Test {
protected:
    NumeracionCortada() {
        qdxtest::memoria(20, Date::fromYmd(2015, 3, 1));
        WorkAreas db;
        abreTablas(db);
        WorkArea& r = db.area(kAreaRenta14);
        for (const char* c : {"HONORARIOS", "GESTION", "COPIAS"})
            qdxtest::lineaFactura(r, 1, 1, 0, "10-03-15", c, "+-", "10");
        qdxtest::lineaFactura(r, 1, 2, 0, "10-03-15", "CONYUGE", "+-", "10");
        for (const char* c : {"ASESORIA", "GASTOS"}) qdxtest::lineaFactura(r, 2, 1, 0, "10-03-15", c, "+-", "10");
        for (const char* c : {"RENTA", "PATRIMONIO", "VARIOS"})
            qdxtest::lineaFactura(r, 3, 1, 0, "10-03-15", c, "+-", "10");
    }

    // After a kill or a cut, the next start (odd rounds) or the next
    // numbering (even rounds) finishes what a note was left for, and says
    // so exactly then; then a numbering leaves them numbered 21 to 24 in
    // order, each whole, the settings on 24 and no note.
    void siguienteCorrida(const std::string& como, long k) {
        const bool nota = std::filesystem::exists(kNotaFacturas);
        if (k % 2 == 1) {
            const std::vector<Reanudado> r = arranca();
            ASSERT_EQ(r.size(), nota ? 1u : 0u) << como << " " << k;
            if (nota) {
                EXPECT_EQ(r[0].que, Reanudacion::Terminada) << como << " " << k;
                const std::string dicho = cp("¡ NUMERACION INTERRUMPIDA TERMINADA: FACTURAS 21 A 2");
                EXPECT_EQ(r[0].mensaje.substr(0, dicho.size()), dicho) << como << " " << k;
                ++terminadas;
            }
        }
        const ResultadoNumeracion res = numeraTodo();
        EXPECT_EQ(res.anterior.habia, nota && k % 2 == 0) << como << " " << k;
        terminadas += res.anterior.habia;
        const auto hay = numerosPorFactura();
        ASSERT_EQ(hay.size(), esperado.size()) << como << " " << k;
        for (const auto& [factura, numero] : esperado)
            EXPECT_EQ(hay.at(factura), std::set<std::string>{numero})
                << como << " " << k << ", invoice " << factura.first << "/" << factura.second;
        EXPECT_EQ(ultimoEnAjustes(), Num(24)) << como << " " << k;
        EXPECT_FALSE(std::filesystem::exists(kNotaFacturas)) << como << " " << k;
    }

    qdxtest::CarpetaOficina carpeta{"numeracion_cortada"};
    const std::map<std::pair<int, int>, std::string> esperado = {
        {{1, 1}, "  2110-03-15"}, {{1, 2}, "  2210-03-15"}, {{2, 1}, "  2310-03-15"}, {{3, 1}, "  2410-03-15"}};
    long terminadas = 0;  // next runs that finished a run cut short
};

TEST_F(NumeracionCortada, MuertaEnCadaEscritura) {
    const qdxtest::Molde molde(carpeta.dir());
    long rondas = 0;
    const long muertes = qdxtest::killAtEveryWrite([&] { molde.restaura(); }, [] { numeraTodo(); },
                                                   [&](long k) {
                                                       ++rondas;
                                                       siguienteCorrida("kill", k);
                                                   });
    // Every line is a write of its own: at least one kill between the
    // lines of each invoice of more than one line.
    EXPECT_GE(muertes, 9);
    EXPECT_EQ(rondas, muertes + 1);
    EXPECT_GE(terminadas, 9);
    std::printf("numbering: %ld rounds, %ld kills, %ld finished by the next run\n", rondas, muertes, terminadas);
}

// Before the lines were forced, a cut after the plan went left the
// invoices unnumbered and the settings on 24: the next run gave 25 to 28.
TEST_F(NumeracionCortada, CorteDeLuzTrasCadaForzado) {
    const qdxtest::Molde molde(carpeta.dir());
    const long forzados = qdxtest::powerCutAfterEveryForcing(
        carpeta.dir(), [&] { molde.restaura(); }, [] { numeraTodo(); },
        [&](long k) { siguienteCorrida("power cut", k); });
    EXPECT_GE(forzados, 4);
    EXPECT_GE(terminadas, 1);
    std::printf("numbering: %ld forcings cut after, %ld finished by the next run\n", forzados, terminadas);
}

// The invoice screen saves family 2's new invoice of two lines asking for
// number 21 after the last 20.  Whatever write kills it, or whatever
// forcing a power cut follows, then the next numbering: the invoice is
// there numbered 21 on all its lines with the settings on 21, or it is not
// there at all with the settings on 20; no number without its invoice.
class FacturaNuevaCortada : public ::testing::Test {
protected:
    FacturaNuevaCortada() { qdxtest::memoria(20, Date::fromYmd(2015, 3, 1)); }

    static void guarda() {
        HeadlessFrontend fe;
        Console con(fe);
        qdxtest::Oficina o(con);
        Factura f;
        f.numero = 21;
        f.fecha = qdxtest::fechaTrabajo();
        f.lineas[0].concepto = padRight("HONORARIOS", kAnchoConcepto);
        f.lineas[0].iva = "+";
        f.lineas[0].retencion = "-";
        f.lineas[0].importe = 100;
        f.lineas[1].concepto = padRight("GASTOS", kAnchoConcepto);
        f.lineas[1].iva = "-";
        f.lineas[1].retencion = "-";
        f.lineas[1].importe = 5;
        const NumeroAsignado a = guardaFacturaNueva(o.q, 2, 1, f);
        if (a.numero != Num(21)) throw std::runtime_error("not numbered 21");
    }

    void siguienteCorrida(const std::string& como, long k) {
        numeraTodo();
        const auto hay = numerosPorFactura();
        if (hay.empty()) {
            ++nada;
            EXPECT_EQ(ultimoEnAjustes(), Num(20)) << como << " " << k;
        } else {
            ++entera;
            EXPECT_EQ(hay, (std::map<std::pair<int, int>, std::set<std::string>>{{{2, 1}, {"  2110-03-15"}}}))
                << como << " " << k;
            EXPECT_EQ(ultimoEnAjustes(), Num(21)) << como << " " << k;
            // The lines are written one by one: a kill between them leaves
            // the first alone (numbered all the same); a power cut, both or
            // none, since they are forced together.
            WorkAreas db;
            abreTablas(db);
            const Factura f = leeFactura(db.area(kAreaRenta14), 2, 1);
            EXPECT_EQ(trimRight(f.lineas[0].concepto), "HONORARIOS") << como << " " << k;
            if (como != "kill") {
                EXPECT_EQ(trimRight(f.lineas[1].concepto), "GASTOS") << como << " " << k;
            }
        }
        EXPECT_FALSE(std::filesystem::exists(kNotaFacturas)) << como << " " << k;
    }

    qdxtest::CarpetaOficina carpeta{"factura_nueva_cortada"};
    long nada = 0, entera = 0;
};

TEST_F(FacturaNuevaCortada, MuertaEnCadaEscritura) {
    const qdxtest::Molde molde(carpeta.dir());
    const long muertes = qdxtest::killAtEveryWrite([&] { molde.restaura(); }, [] { guarda(); },
                                                   [&](long k) { siguienteCorrida("kill", k); });
    EXPECT_GE(muertes, 5);
    EXPECT_GE(nada, 1);
    EXPECT_GE(entera, 2);
    std::printf("new invoice: %ld kills, %ld not begun, %ld whole\n", muertes, nada, entera);
}

// Before, the number was taken in a forced write and the lines were not
// forced: a cut left number 21 given to no invoice.
TEST_F(FacturaNuevaCortada, CorteDeLuzTrasCadaForzado) {
    const qdxtest::Molde molde(carpeta.dir());
    const long forzados = qdxtest::powerCutAfterEveryForcing(
        carpeta.dir(), [&] { molde.restaura(); }, [] { guarda(); },
        [&](long k) { siguienteCorrida("power cut", k); });
    EXPECT_GE(forzados, 3);
    EXPECT_GE(nada, 1);
    EXPECT_GE(entera, 1);
    std::printf("new invoice: %ld forcings cut after, %ld not begun, %ld whole\n", forzados, nada, entera);
}

}  // namespace
