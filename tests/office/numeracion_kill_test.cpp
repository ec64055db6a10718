// The automatic numbering killed at every write in turn, then run again:
// every invoice carries one number on all its lines, and the numbers run
// from the first one asked for without a gap.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "office/facturar.h"
#include "platform/headless.h"
#include "registros/renta14.h"
#include "support/kill_points.h"
#include "support/molde.h"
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

ResultadoNumeracion numeraTodo() {
    HeadlessFrontend fe;
    Console con(fe);
    qdxtest::Oficina o(con);
    return numeraFacturas(o.q, 0, 999, 21, qdxtest::fechaTrabajo());
}

// Four invoices prepared (three, one, two and three lines) after the last
// number 20: whatever write a run is killed at, the next run leaves them
// numbered 21 to 24 in order, each whole, and the settings on 24.
TEST(NumeracionMatada, CadaFacturaUnNumeroYSinHuecos) {
    qdxtest::CarpetaOficina carpeta("numeracion_matada");
    qdxtest::memoria(20, Date::fromYmd(2015, 3, 1));
    {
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
    const qdxtest::Molde molde(carpeta.dir());
    const std::map<std::pair<int, int>, std::string> esperado = {
        {{1, 1}, "  2110-03-15"}, {{1, 2}, "  2210-03-15"}, {{2, 1}, "  2310-03-15"}, {{3, 1}, "  2410-03-15"}};
    long rondas = 0;
    auto comprueba = [&](long k) {
        ++rondas;
        numeraTodo();
        const auto hay = numerosPorFactura();
        ASSERT_EQ(hay.size(), esperado.size()) << "round " << k;
        for (const auto& [factura, numero] : esperado)
            EXPECT_EQ(hay.at(factura), std::set<std::string>{numero})
                << "round " << k << ", invoice " << factura.first << "/" << factura.second;
        Settings s;
        restoreSettings(s, qdxtest::ficheroMemoria());
        EXPECT_EQ(s.MMEMNUMERO, Num(24)) << "round " << k;
        EXPECT_EQ(s.MMEMFECHA, qdxtest::fechaTrabajo()) << "round " << k;
    };
    const long muertes = qdxtest::killAtEveryWrite([&] { molde.restaura(); }, [] { numeraTodo(); }, comprueba);
    // Every line is a write of its own: at least one kill between the
    // lines of each invoice of more than one line.
    EXPECT_GE(muertes, 9);
    EXPECT_EQ(rondas, muertes + 1);
    std::printf("numbering: %ld rounds, %ld kills\n", rondas, muertes);
}

}  // namespace
