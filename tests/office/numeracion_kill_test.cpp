// Invoice numbers through kills and power cuts, with real processes: the
// automatic numbering (6.2) and the saving of a new numbered invoice in the
// invoice screen, each killed at every write in turn and cut by a power
// cut after every forcing to disk; and two stations at once, one numbering
// and killed at every write while the other saves a new invoice.  Right
// after the cut, as the next station finds it, every invoice is whole (one
// number on all its lines) and the numbers given run on from the first
// without a gap and none twice, the settings never ahead of them; after
// the next numbering every invoice is numbered so, and the settings hold
// the last.  No note is left, and the start is never stopped.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "office/facturar.h"
#include "office/notafacturas.h"
#include "platform/cp850.h"
#include "platform/diario.h"
#include "platform/headless.h"
#include "registros/renta14.h"
#include "support/kill_points.h"
#include "support/molde.h"
#include "support/power_cut.h"
#include "support/station.h"
#include "oficina.h"

namespace {

using namespace qdx;

using Facturas = std::map<std::pair<int, int>, std::set<std::string>>;

// Numbers and dates of the invoice lines, by family and digit, as a
// station opening the tables now sees them (what a station gone left half
// done is undone by that opening).
Facturas numerosPorFactura() {
    WorkAreas db;
    abreTablas(db);
    WorkArea& r = db.area(kAreaRenta14);
    Facturas out;
    for (r.goTop(); !r.eof(); r.skip())
        if (r.getC("CLAVE") == "FA")
            out[{int(r.getN("RENTANUM").toLong()), int(r.getN("DECLANUM").toLong())}].insert(
                left(r.getC("TEXTO"), 12));
    return out;
}

Num ultimoEnAjustes() {
    Settings s;
    restoreSettings(s, qdxtest::ficheroMemoria());
    return s.MMEMNUMERO;
}

// The rule, wherever a cut left the work: every invoice carries one number
// and date on all its lines; the numbered ones carry `primero`, `primero`
// + 1, ... each once, with no gap; the settings are not ahead of them.
// Answers how many are numbered.
int compruebaNumeros(const Facturas& hay, int primero, const std::string& donde) {
    std::set<long> numeros;
    int numeradas = 0;
    for (const auto& [factura, lineas] : hay) {
        EXPECT_EQ(lineas.size(), 1u) << donde << ": invoice " << factura.first << "/" << factura.second
                                     << " split between numbers";
        const long n = std::stol(lineas.begin()->substr(0, 4));
        if (n == 0) continue;
        ++numeradas;
        EXPECT_TRUE(numeros.insert(n).second) << donde << ": number " << n << " given twice";
    }
    if (!numeros.empty()) {
        EXPECT_EQ(*numeros.begin(), primero) << donde;
        EXPECT_EQ(*numeros.rbegin(), primero + long(numeros.size()) - 1) << donde << ": a number skipped";
    }
    EXPECT_LE(ultimoEnAjustes(), Num(primero - 1 + numeradas)) << donde << ": the settings ahead of the invoices";
    EXPECT_FALSE(std::filesystem::exists(kNotaFacturas)) << donde;
    return numeradas;
}

// The next start's look for a numbering of an earlier version, with no
// table open: there is none, and it stops nothing.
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

    // After a kill or a cut: the run is whole or not begun (one change);
    // the next start (odd rounds) says nothing and stops nothing; then a
    // numbering leaves them numbered 21 to 24 in order, each whole, and the
    // settings on 24.
    void siguienteCorrida(const std::string& como, long k) {
        const std::string donde = como + " " + std::to_string(k);
        const int numeradas = compruebaNumeros(numerosPorFactura(), 21, donde);
        EXPECT_TRUE(numeradas == 0 || numeradas == 4) << donde << ": " << numeradas << " of 4";
        (numeradas == 0 ? nada : enteras) += 1;
        if (k % 2 == 1) {
            EXPECT_EQ(arranca().size(), 0u) << donde;
        }
        (void)takeAvisosDiario();
        const ResultadoNumeracion res = numeraTodo();
        EXPECT_FALSE(res.anterior.habia) << donde;
        EXPECT_EQ(res.numeradas, numeradas == 0 ? 4 : 0) << donde;
        const Facturas hay = numerosPorFactura();
        ASSERT_EQ(hay.size(), esperado.size()) << donde;
        for (const auto& [factura, numero] : esperado)
            EXPECT_EQ(hay.at(factura), std::set<std::string>{numero})
                << donde << ", invoice " << factura.first << "/" << factura.second;
        EXPECT_EQ(ultimoEnAjustes(), Num(24)) << donde;
        EXPECT_FALSE(std::filesystem::exists(kNotaFacturas)) << donde;
        // This process leaves the folder as a station that ends would, its
        // messages told.
        cierraDiarios();
        (void)takeAvisosDiario();
    }

    qdxtest::CarpetaOficina carpeta{"numeracion_cortada"};
    const std::map<std::pair<int, int>, std::string> esperado = {
        {{1, 1}, "  2110-03-15"}, {{1, 2}, "  2210-03-15"}, {{2, 1}, "  2310-03-15"}, {{3, 1}, "  2410-03-15"}};
    long nada = 0, enteras = 0;  // cuts that found the run not begun, whole
};

// Before, a kill between the lines left the run in its note, finished by
// the next run: every start after a kill there depended on that note.
TEST_F(NumeracionCortada, MuertaEnCadaEscritura) {
    const qdxtest::Molde molde(carpeta.dir());
    long rondas = 0;
    const long muertes = qdxtest::killAtEveryWrite([&] { molde.restaura(); }, [] { numeraTodo(); },
                                                   [&](long k) {
                                                       ++rondas;
                                                       siguienteCorrida("kill", k);
                                                   });
    // Every line is a write of its own.
    EXPECT_GE(muertes, 9);
    EXPECT_EQ(rondas, muertes + 1);
    EXPECT_GE(nada, 9);
    EXPECT_GE(enteras, 2);
    std::printf("numbering: %ld rounds, %ld kills, %ld not begun, %ld whole\n", rondas, muertes, nada, enteras);
}

TEST_F(NumeracionCortada, CorteDeLuzTrasCadaForzado) {
    const qdxtest::Molde molde(carpeta.dir());
    const long forzados = qdxtest::powerCutAfterEveryForcing(
        carpeta.dir(), [&] { molde.restaura(); }, [] { numeraTodo(); },
        [&](long k) { siguienteCorrida("power cut", k); });
    EXPECT_GE(forzados, 2);
    EXPECT_GE(nada, 1);
    EXPECT_GE(enteras, 1);
    std::printf("numbering: %ld forcings cut after, %ld not begun, %ld whole\n", forzados, nada, enteras);
}

// The invoice screen saves family 2's new invoice of two lines asking for
// number 21 after the last 20.  Whatever write kills it, or whatever
// forcing a power cut follows, then the next numbering: the invoice is
// there whole, numbered 21 on both its lines with the settings on 21, or
// it is not there at all with the settings on 20; no number without its
// invoice.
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
        const std::string donde = como + " " + std::to_string(k);
        compruebaNumeros(numerosPorFactura(), 21, donde);
        numeraTodo();
        const Facturas hay = numerosPorFactura();
        if (hay.empty()) {
            ++nada;
            EXPECT_EQ(ultimoEnAjustes(), Num(20)) << donde;
        } else {
            ++entera;
            EXPECT_EQ(hay, (Facturas{{{2, 1}, {"  2110-03-15"}}})) << donde;
            EXPECT_EQ(ultimoEnAjustes(), Num(21)) << donde;
            // Both lines, whatever the cut: they are one change.
            WorkAreas db;
            abreTablas(db);
            const Factura f = leeFactura(db.area(kAreaRenta14), 2, 1);
            EXPECT_EQ(trimRight(f.lineas[0].concepto), "HONORARIOS") << donde;
            EXPECT_EQ(trimRight(f.lineas[1].concepto), "GASTOS") << donde;
        }
        EXPECT_FALSE(std::filesystem::exists(kNotaFacturas)) << donde;
        cierraDiarios();
        (void)takeAvisosDiario();
    }

    qdxtest::CarpetaOficina carpeta{"factura_nueva_cortada"};
    long nada = 0, entera = 0;
};

// Before, the lines were written one by one outside any change: a kill
// between them left the first alone.
TEST_F(FacturaNuevaCortada, MuertaEnCadaEscritura) {
    const qdxtest::Molde molde(carpeta.dir());
    const long muertes = qdxtest::killAtEveryWrite([&] { molde.restaura(); }, [] { guarda(); },
                                                   [&](long k) { siguienteCorrida("kill", k); });
    EXPECT_GE(muertes, 3);
    EXPECT_GE(nada, 2);
    EXPECT_GE(entera, 2);
    std::printf("new invoice: %ld kills, %ld not begun, %ld whole\n", muertes, nada, entera);
}

TEST_F(FacturaNuevaCortada, CorteDeLuzTrasCadaForzado) {
    const qdxtest::Molde molde(carpeta.dir());
    const long forzados = qdxtest::powerCutAfterEveryForcing(
        carpeta.dir(), [&] { molde.restaura(); }, [] { guarda(); },
        [&](long k) { siguienteCorrida("power cut", k); });
    EXPECT_GE(forzados, 1);
    EXPECT_GE(nada, 1);
    EXPECT_GE(entera, 1);
    std::printf("new invoice: %ld forcings cut after, %ld not begun, %ld whole\n", forzados, nada, entera);
}

// ---- Two stations ------------------------------------------------------------------

// Station A numbers (6.2) the prepared invoices of families 1 to 6 from 21
// after the last number 20, and is killed at every write in turn; station
// B has family 5 chosen (so A leaves its invoice prepared) and saves that
// invoice numbered in the invoice screen, asking for the number after the
// last it read when it began (21).  B saves it either once A is gone
// (Despues), or while A runs: B asks as soon as A has numbered its first
// invoice, and waits for A's turn (Durante).  Then the next numbering.
// Whatever the write A died at: every invoice whole, numbers 21 to 26 each
// once, the settings on 26.
//
// Before, B's save wrote its own numbering note over A's: (Despues) A
// killed after 21 and 22 left 23 to 25 taken in its note; B's invoice got
// 26, the note went, and the next numbering gave 27 on: 23 to 25 never
// given; (Durante) the same with B's invoice saved while A ran.
enum class CuandoGuardaB { Despues, Durante };

class DosPuestos : public ::testing::TestWithParam<CuandoGuardaB> {
protected:
    DosPuestos() {
        qdxtest::memoria(20, Date::fromYmd(2015, 3, 1));
        WorkAreas db;
        abreTablas(db);
        WorkArea& r = db.area(kAreaRenta14);
        for (int f = 1; f <= 6; ++f) {
            qdxtest::lineaFactura(r, f, 1, 0, "10-03-15", "HONORARIOS", "+-", "10");
            if (f % 2 == 1) qdxtest::lineaFactura(r, f, 1, 0, "10-03-15", "GASTOS", "+-", "5");
        }
    }

    // Each round: the folder as it was, B with family 5 chosen, and the
    // pipe by which A tells B that it has begun.
    void prepara(const qdxtest::Molde& molde) {
        if (b_) b_->kill();
        b_.reset();
        for (int& fd : senal_)
            if (fd >= 0) ::close(std::exchange(fd, -1));
        molde.restaura();
        if (::pipe(senal_) != 0) std::abort();
        const int lee = senal_[0], escribe = senal_[1];
        b_ = std::make_unique<qdxtest::Station>([lee, escribe](int in, int out) {
            ::close(escribe);
            HeadlessFrontend fe;
            Console c(fe);
            qdxtest::Oficina o(c);
            const Num propuesto = o.q.mem.MMEMNUMERO + 1;  // read once, as the invoice screen does
            qdxtest::Station::answer(out, tomaReserva(o.q.db.area(kAreaLista), 5) ? '1' : '0');
            qdxtest::Station::next(in);
            char x;
            if (::read(lee, &x, 1) < 0) std::abort();  // A's word, or the test's
            Factura f = leeFactura(o.q.db.area(kAreaRenta14), 5, 1);
            f.numero = propuesto;
            f.fecha = qdxtest::fechaTrabajo();
            const NumeroAsignado a = guardaFacturaNueva(o.q, 5, 1, f);
            qdxtest::Station::answer(out, a.numero.isZero() ? '0' : '1');
        });
        ASSERT_EQ(b_->receive(), '1');
        if (GetParam() == CuandoGuardaB::Durante) b_->send('g');
    }

    // A: the numbering of every family, telling B once it has numbered
    // its first invoice.
    void numeraA() {
        HeadlessFrontend fe;
        Console con(fe);
        qdxtest::Oficina o(con);
        const int escribe = senal_[1];
        bool dicho = false;
        numeraFacturas(o.q, 0, 999, 21, qdxtest::fechaTrabajo(), [&](const Num&, int, int) {
            if (!dicho && ::write(escribe, "a", 1) == 1) dicho = true;
        });
    }

    void compruebaRonda(long k) {
        const std::string donde = "round " + std::to_string(k);
        if (GetParam() == CuandoGuardaB::Despues) b_->send('g');
        // B goes on, if A did not tell it.
        ASSERT_EQ(::write(senal_[1], "t", 1), 1);
        EXPECT_EQ(b_->receive(), '1') << donde;
        EXPECT_EQ(b_->wait(), 0) << donde;
        compruebaNumeros(numerosPorFactura(), 21, donde + ", after B");
        EXPECT_EQ(arranca().size(), 0u) << donde;
        (void)takeAvisosDiario();
        numeraTodo();
        const Facturas hay = numerosPorFactura();
        EXPECT_EQ(hay.size(), 6u) << donde;
        EXPECT_EQ(compruebaNumeros(hay, 21, donde + ", after the next numbering"), 6);
        EXPECT_EQ(ultimoEnAjustes(), Num(26)) << donde;
        cierraDiarios();
        (void)takeAvisosDiario();
    }

    ~DosPuestos() override {
        for (int fd : senal_)
            if (fd >= 0) ::close(fd);
        if (b_) b_->kill();
    }

    qdxtest::CarpetaOficina carpeta{"dos_puestos"};
    std::unique_ptr<qdxtest::Station> b_;
    int senal_[2] = {-1, -1};
};

TEST_P(DosPuestos, NumeracionMuertaEnCadaEscrituraMientrasOtroGuardaUnaFactura) {
    const qdxtest::Molde molde(carpeta.dir());
    const long muertes = qdxtest::killAtEveryWrite([&] { prepara(molde); }, [&] { numeraA(); },
                                                   [&](long k) { compruebaRonda(k); });
    EXPECT_GE(muertes, 8);
    std::printf("two stations: %ld kills of the numbering\n", muertes);
}

INSTANTIATE_TEST_SUITE_P(Historias, DosPuestos, ::testing::Values(CuandoGuardaB::Despues, CuandoGuardaB::Durante),
                         [](const ::testing::TestParamInfo<CuandoGuardaB>& i) {
                             return i.param == CuandoGuardaB::Despues ? std::string("Despues")
                                                                      : std::string("Durante");
                         });

}  // namespace
