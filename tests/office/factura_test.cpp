// Invoice records, totals, the concept table and the invoice number given
// under the settings file's lock.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "registros/renta14.h"
#include "kit/areas.h"
#include "kit/correlativo.h"
#include "kit/settings.h"
#include "office/factura.h"
#include "platform/console.h"
#include "platform/headless.h"
#include "platform/text.h"
#include "support/station.h"
#include "support/workdir.h"

namespace {

using namespace qdx;

LineaFactura linea(const char* importe, const char* iva, const char* ret, const char* concepto = "X") {
    LineaFactura l;
    l.concepto = padRight(concepto, kAnchoConcepto);
    l.importe = Num::val(importe);
    l.iva = iva;
    l.retencion = ret;
    return l;
}

struct CasoSuma {
    const char* nombre;
    std::array<LineaFactura, kLineasFactura> lineas;
    int iva, ret;
    const char *base, *cuota, *baseRet, *retencion, *total;
};

TEST(SumaFactura, TablaDeCasos) {
    const LineaFactura vacia;
    const CasoSuma casos[] = {
        {"tres lineas", {linea("100", "+", "+"), linea("50", "+", "-"), linea("20", "-", "-")}, 21, 15,
         "150", "31.50", "100", "15", "186.50"},
        {"el IVA se redondea sobre la suma", {linea("0.12", "+", "-"), linea("0.12", "+", "-"), vacia}, 21, 15,
         "0.24", "0.05", "0", "0", "0.29"},
        {"sin lineas", {vacia, vacia, vacia}, 21, 15, "0", "0", "0", "0", "0"},
        {"importes a dos decimales", {linea("0.125", "+", "+"), vacia, vacia}, 21, 15, "0.13", "0.03", "0.13",
         "0.02", "0.14"},
        {"mitad hacia arriba", {linea("0.50", "+", "+"), vacia, vacia}, 1, 1, "0.50", "0.01", "0.50", "0.01",
         "0.50"},
    };
    for (const CasoSuma& c : casos) {
        SCOPED_TRACE(c.nombre);
        const TotalesFactura t = sumaFactura(c.lineas, c.iva, c.ret);
        EXPECT_EQ(t.MSUMIVA, Num::val(c.base));
        EXPECT_EQ(t.iva, Num::val(c.cuota));
        EXPECT_EQ(t.MSUMRET, Num::val(c.baseRet));
        EXPECT_EQ(t.retencion, Num::val(c.retencion));
        EXPECT_EQ(t.MTOTAL, Num::val(c.total));
    }
}

TEST(SumaFactura, MascaraPorEncimaDeNueveMillones) {
    struct {
        const char* valor;
        const char* texto;
    } casos[] = {{"186.50", "       186.50"},
                 {"9999999.99", " 9,999,999.99"},
                 {"10000000", " 10000,000.00"},
                 {"99999999.99", " 99999,999.99"}};
    for (const auto& c : casos) {
        const Num v = Num::val(c.valor);
        EXPECT_EQ(formatMask(v, mascaraTotal(v)), c.texto) << c.valor;
    }
}

TEST(LineaFactura, TextoPorPosiciones) {
    const std::string t = textoLineaFactura(42, Date::fromYmd(2015, 3, 9), linea("1", "+", "-", "HONORARIOS"));
    ASSERT_EQ(t.size(), 70u);
    EXPECT_EQ(t.substr(0, 4), "  42");
    EXPECT_EQ(t.substr(4, 8), "09-03-15");
    EXPECT_EQ(t.substr(12, 16), space(16));
    EXPECT_EQ(t.substr(28, 30), padRight("HONORARIOS", 30));
    EXPECT_EQ(t.substr(58, 2), "+-");
    EXPECT_EQ(t.substr(60), space(10));
}

TEST(Concepto, VueltaCompletaConservaLasDemasColumnas) {
    const std::string original = padRight("CONFECCION RENTA              +-     60.00", 60) + "  7" + "ABCDEFG";
    Concepto c = leeConcepto(original);
    EXPECT_EQ(c.importe, Num::val("60"));
    c.texto = padRight("OTRO", 30);
    c.iva = "-";
    c.retencion = "+";
    c.importe = Num::val("12.50");
    const std::string nuevo = conConcepto(original, c);
    EXPECT_EQ(nuevo.substr(0, 42), padRight("OTRO", 30) + "-+" + "     12.50");
    EXPECT_EQ(nuevo.substr(42), original.substr(42));
    EXPECT_EQ(correlativo(nuevo), Num(7));
    EXPECT_EQ(leeConcepto(nuevo).importe, Num::val("12.50"));
}

TEST(Correlativo, SoloSusColumnas) {
    const std::string texto = padRight("CONFECCION RENTA              +-     60.00", 60) + "  0" + "XYZ";
    EXPECT_EQ(correlativo(texto), Num(0));
    const std::string nuevo = conCorrelativo(texto, 123);
    EXPECT_EQ(correlativo(nuevo), Num(123));
    EXPECT_EQ(nuevo.substr(0, 60), texto.substr(0, 60));
    EXPECT_EQ(nuevo.substr(63, 3), "XYZ");
    EXPECT_EQ(correlativo(conCorrelativo("", 5)), Num(5));
}

// A run's context on a headless console with the working folder's tables.
struct Puesto {
    HeadlessFrontend fe;
    Console con{fe};
    Qdx q{con, initialSettings()};
    Puesto() {
        restoreSettings(q.mem, q.rutas.workDir / std::string(kSettingsFileName));
        abreTablas(q.db);
    }
};

TEST(GuardaFactura, AltaCambioYBorradoConMarca) {
    qdxtest::WorkDir carpeta("factura_guarda", true);
    Puesto p;
    WorkArea& r = p.q.db.area(kAreaRenta14);
    Factura f;
    f.numero = 5;
    f.fecha = Date::fromYmd(2015, 2, 1);
    f.lineas[0] = linea("100", "+", "+", "UNO");
    f.lineas[1] = linea("50", "+", "-", "DOS");
    f.banco = padRight("CHEQUE", kAnchoBanco);
    guardaFactura(p.q, 3, 1, f);
    ASSERT_NE(f.lineas[1].registro, 0u);
    const std::uint32_t segunda = f.lineas[1].registro;
    const std::uint32_t banco = f.registroBanco;

    Factura g = leeFactura(r, 3, 1);
    EXPECT_EQ(g.numero, Num(5));
    EXPECT_EQ(g.fecha, Date::fromYmd(2015, 2, 1));
    EXPECT_EQ(trimRight(g.lineas[1].concepto), "DOS");
    EXPECT_EQ(g.lineas[1].importe, Num(50));
    EXPECT_EQ(trimRight(g.banco), "CHEQUE");
    EXPECT_EQ(r.orden(), kOrdenSeccion);

    g.lineas[1].limpia();
    g.banco = space(kAnchoBanco);
    g.lineas[0].importe = 80;
    guardaFactura(p.q, 3, 1, g);
    r.go(segunda);
    EXPECT_TRUE(r.marcaBorrado());
    r.go(banco);
    EXPECT_TRUE(r.marcaBorrado());
    const Factura h = leeFactura(r, 3, 1);
    EXPECT_EQ(h.lineas[0].importe, Num(80));
    EXPECT_EQ(h.lineas[1].registro, 0u);
    EXPECT_EQ(h.registroBanco, 0u);
    EXPECT_TRUE(leeFactura(r, 3, 2).lineas[0].registro == 0) << "another declarant sees none";
}

TEST(GuardaConceptos, ElContadorDeFamiliasNoCambia) {
    qdxtest::WorkDir carpeta("factura_conceptos", true);
    Puesto p;
    WorkArea& t = p.q.db.area(kAreaTexto);
    t.go(kRegistroCorrelativo);
    ASSERT_TRUE(t.bloqueoRegistro());
    t.replace("TEXTO", conCorrelativo(t.getC("TEXTO"), 57));
    t.unlock();
    std::vector<Concepto> cs = leeConceptos(p.q.db);
    ASSERT_EQ(cs.size(), 9u);
    cs[0].importe = Num::val("12.50");
    cs[8].texto = padRight("NUEVE", 30);
    guardaConceptos(p.q, cs);
    EXPECT_EQ(conceptoFactura(p.q.db, 1).importe, Num::val("12.50"));
    EXPECT_EQ(trimRight(conceptoFactura(p.q.db, 9).texto), "NUEVE");
    t.go(kRegistroCorrelativo);
    EXPECT_EQ(correlativo(t.getC("TEXTO")), Num(57));
}

// ---- The number under the settings file's lock -------------------------------

void ultima(int numero, Date fecha) {
    Settings s;
    const auto f = std::filesystem::current_path() / std::string(kSettingsFileName);
    restoreSettings(s, f);
    s.MMEMNUMERO = numero;
    s.MMEMFECHA = fecha;
    ASSERT_TRUE(saveSettings(s, f));
}

Settings enDisco() {
    Settings s;
    restoreSettings(s, std::filesystem::current_path() / std::string(kSettingsFileName));
    return s;
}

TEST(NumeroFactura, ElMayorYLaFechaPosterior) {
    qdxtest::WorkDir carpeta("factura_numero", true);
    const Date d1 = Date::fromYmd(2015, 2, 1), d2 = Date::fromYmd(2015, 3, 1);
    ultima(10, d1);
    Puesto p;
    // A number above the one proposed is kept as the last one.
    NumeroAsignado a = asignaNumeroFactura(p.q, 15, d2);
    EXPECT_EQ(a.numero, Num(15));
    EXPECT_EQ(a.fecha, d2);
    EXPECT_EQ(enDisco().MMEMNUMERO, Num(15));
    EXPECT_EQ(enDisco().MMEMFECHA, d2);
    EXPECT_EQ(p.q.mem.MMEMNUMERO, Num(15));
    // Another station gave 16 to 20 meanwhile, with a later date: the
    // number asked for is taken, and the date does not go back.
    const Date d3 = Date::fromYmd(2015, 4, 1);
    ultima(20, d3);
    a = asignaNumeroFactura(p.q, 16, d2);
    EXPECT_EQ(a.numero, Num(21));
    EXPECT_EQ(a.fecha, d3);
    EXPECT_EQ(enDisco().MMEMNUMERO, Num(21));
    // A settings save at the end of the run does not undo it.
    ultima(25, d3);
    EXPECT_TRUE(saveSettings(p.q.mem, std::filesystem::current_path() / std::string(kSettingsFileName)));
    EXPECT_EQ(enDisco().MMEMNUMERO, Num(25));
}

// An existing invoice changed to a number above the last one given: that
// number becomes the last, and the next new invoice gets the one after it.
TEST(NumeroFactura, FacturaCambiadaAUnNumeroMayorLoDejaComoUltimo) {
    qdxtest::WorkDir carpeta("factura_cambiada", true);
    const Date d1 = Date::fromYmd(2015, 2, 1), d2 = Date::fromYmd(2015, 3, 1);
    ultima(10, d1);
    Puesto p;
    EXPECT_TRUE(registraNumeroFactura(p.q, 8, d2));  // below the last: nothing changes
    EXPECT_EQ(enDisco().MMEMNUMERO, Num(10));
    EXPECT_EQ(enDisco().MMEMFECHA, d1);
    EXPECT_TRUE(registraNumeroFactura(p.q, 14, d2));
    EXPECT_EQ(enDisco().MMEMNUMERO, Num(14));
    EXPECT_EQ(enDisco().MMEMFECHA, d2);
    EXPECT_EQ(asignaNumeroFactura(p.q, 11, d2).numero, Num(15));
}

TEST(NumeroFactura, MasDeCuatroCifrasNo) {
    qdxtest::WorkDir carpeta("factura_9999", true);
    const Date d = Date::fromYmd(2015, 2, 1);
    struct {
        int ultimo, pedido;
        int dado;
    } casos[] = {{10, 10000, 0}, {9998, 9999, 9999}, {9999, 9999, 0}, {9999, 10000, 0}};
    for (const auto& c : casos) {
        ultima(c.ultimo, d);
        Puesto p;
        EXPECT_EQ(asignaNumeroFactura(p.q, c.pedido, d).numero, Num(c.dado)) << c.ultimo << " " << c.pedido;
        EXPECT_EQ(enDisco().MMEMNUMERO, Num(std::max(c.ultimo, c.dado)));
    }
}

// Two stations save invoices at the same time, each proposing the number
// after the last one it read when it began: every invoice gets a number of
// its own and the settings end on the highest.
TEST(NumeroFactura, DosPuestosALaVezNuncaRepiten) {
    qdxtest::WorkDir carpeta("factura_puestos", true);
    ultima(10, Date::fromYmd(2015, 2, 1));
    constexpr int kPorPuesto = 25;
    auto puesto = [](const std::string& salida) {
        return [salida](int in, int out) {
            Puesto p;
            qdxtest::Station::answer(out, 'r');
            qdxtest::Station::next(in);
            std::ofstream f(salida);
            Num propuesto = p.q.mem.MMEMNUMERO + 1;  // read once, as PREPAFAC does
            for (int i = 0; i < kPorPuesto; ++i) {
                const NumeroAsignado a = asignaNumeroFactura(p.q, propuesto, Date::fromYmd(2015, 2, 1));
                f << a.numero.toLong() << "\n";
                propuesto = a.numero + 1;
            }
        };
    };
    qdxtest::Station a(puesto("A.TXT")), b(puesto("B.TXT"));
    ASSERT_EQ(a.receive(), 'r');
    ASSERT_EQ(b.receive(), 'r');
    a.send('g');
    b.send('g');
    EXPECT_EQ(a.wait(), 0);
    EXPECT_EQ(b.wait(), 0);
    std::set<long> numeros;
    for (const char* nombre : {"A.TXT", "B.TXT"}) {
        std::ifstream f(nombre);
        long n;
        int cuantos = 0;
        while (f >> n) {
            EXPECT_GT(n, 10);
            EXPECT_TRUE(numeros.insert(n).second) << "number " << n << " given twice";
            ++cuantos;
        }
        EXPECT_EQ(cuantos, kPorPuesto);
    }
    EXPECT_EQ(numeros.size(), 2u * kPorPuesto);
    EXPECT_EQ(enDisco().MMEMNUMERO, Num(10 + 2 * kPorPuesto));
}

}  // namespace
