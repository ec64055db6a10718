// Invoice records, totals, the concept table, and the invoice numbers
// given as new invoices are saved.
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
#include "office/facturar.h"
#include "office/notafacturas.h"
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

// ---- Invoice numbers -------------------------------------------------------------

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

// A new invoice of one line for `familia`, declarant 1, saved asking for
// `pedido` of `fecha`: what it was given.
NumeroAsignado nueva(Qdx& q, int familia, const Num& pedido, const Date& fecha) {
    Factura f;
    f.numero = pedido;
    f.fecha = fecha;
    f.lineas[0] = linea("100", "+", "-", "HONORARIOS");
    const NumeroAsignado a = guardaFacturaNueva(q, familia, 1, f);
    // The invoice as stored carries what was given (0: saved prepared).
    const Factura g = leeFactura(q.db.area(kAreaRenta14), familia, 1);
    EXPECT_EQ(g.numero, a.numero) << "family " << familia;
    EXPECT_TRUE(g.existe()) << "family " << familia;
    return a;
}

TEST(NumeroFactura, ElMayorYLaFechaPosterior) {
    qdxtest::WorkDir carpeta("factura_numero", true);
    const Date d1 = Date::fromYmd(2015, 2, 1), d2 = Date::fromYmd(2015, 3, 1);
    ultima(10, d1);
    Puesto p;
    // A number above the one proposed is kept as the last one.
    NumeroAsignado a = nueva(p.q, 1, 15, d2);
    EXPECT_EQ(a.numero, Num(15));
    EXPECT_EQ(a.fecha, d2);
    EXPECT_EQ(enDisco().MMEMNUMERO, Num(15));
    EXPECT_EQ(enDisco().MMEMFECHA, d2);
    EXPECT_EQ(p.q.mem.MMEMNUMERO, Num(15));
    // Another station gave 16 to 20 meanwhile, with a later date: the
    // number asked for is taken, and the date does not go back.
    const Date d3 = Date::fromYmd(2015, 4, 1);
    ultima(20, d3);
    a = nueva(p.q, 2, 16, d2);
    EXPECT_EQ(a.numero, Num(21));
    EXPECT_EQ(a.fecha, d3);
    EXPECT_EQ(enDisco().MMEMNUMERO, Num(21));
    // A settings save at the end of the run does not undo it.
    ultima(25, d3);
    EXPECT_TRUE(saveSettings(p.q.mem, std::filesystem::current_path() / std::string(kSettingsFileName)));
    EXPECT_EQ(enDisco().MMEMNUMERO, Num(25));
}

// The invoices, not the setting, say which numbers are given: with the
// setting left behind them (a station cut after its invoices were saved
// and before the settings took their number), the next invoice gets the
// number after the highest one an invoice carries, and the setting is put
// right.  Before, the setting alone decided: 12 was given twice.
TEST(NumeroFactura, LosNumerosSalenDeLasFacturas) {
    qdxtest::WorkDir carpeta("factura_derivada", true);
    const Date d1 = Date::fromYmd(2015, 2, 1), d2 = Date::fromYmd(2015, 3, 1);
    ultima(10, d1);
    Puesto p;
    for (int n = 11; n <= 14; ++n) nueva(p.q, n, n, d2);
    ultima(11, d1);
    Puesto otro;
    EXPECT_EQ(nueva(otro.q, 30, 12, d1).numero, Num(15));
    EXPECT_EQ(enDisco().MMEMNUMERO, Num(15));
    EXPECT_EQ(enDisco().MMEMFECHA, d2);
    // A deleted line's number does not count: it is the undoing of a
    // save that was never confirmed.
    WorkArea& r = otro.q.db.area(kAreaRenta14);
    const Factura f = leeFactura(r, 30, 1);
    r.go(f.lineas[0].registro);
    ASSERT_TRUE(r.bloqueoRegistro());
    r.del();
    r.unlock();
    const UltimaFactura u = ultimaFacturaEnTabla(r.table());
    EXPECT_EQ(u.numero, Num(14));
    EXPECT_EQ(u.fecha, d2);
}

// An existing invoice changed to a number above the last one given: that
// number becomes the last, and the next new invoice gets the one after it.
TEST(NumeroFactura, FacturaCambiadaAUnNumeroMayorLoDejaComoUltimo) {
    qdxtest::WorkDir carpeta("factura_cambiada", true);
    const Date d1 = Date::fromYmd(2015, 2, 1), d2 = Date::fromYmd(2015, 3, 1);
    ultima(10, d1);
    Puesto p;
    Factura f;
    f.numero = 0;
    f.fecha = d2;
    f.lineas[0] = linea("100", "+", "-", "PREPARADA");
    ASSERT_TRUE(guardaFacturaEntera(p.q, 4, 1, f));
    EXPECT_EQ(enDisco().MMEMNUMERO, Num(10));
    f.numero = 8;  // below the last: the setting does not change
    ASSERT_TRUE(guardaFacturaEntera(p.q, 4, 1, f));
    EXPECT_EQ(enDisco().MMEMNUMERO, Num(10));
    EXPECT_EQ(enDisco().MMEMFECHA, d1);
    f.numero = 14;
    ASSERT_TRUE(guardaFacturaEntera(p.q, 4, 1, f));
    EXPECT_EQ(enDisco().MMEMNUMERO, Num(14));
    EXPECT_EQ(enDisco().MMEMFECHA, d2);
    EXPECT_EQ(leeFactura(p.q.db.area(kAreaRenta14), 4, 1).numero, Num(14));
    EXPECT_EQ(nueva(p.q, 5, 11, d2).numero, Num(15));
}

// Past 9999 no number is given: the invoice is saved prepared.
TEST(NumeroFactura, MasDeCuatroCifrasNo) {
    const Date d = Date::fromYmd(2015, 2, 1);
    struct {
        int ultimo, pedido;
        int dado;
    } casos[] = {{10, 10000, 0}, {9998, 9999, 9999}, {9999, 9999, 0}, {9999, 10000, 0}};
    for (const auto& c : casos) {
        qdxtest::WorkDir carpeta("factura_9999", true);
        ultima(c.ultimo, d);
        Puesto p;
        const NumeroAsignado a = nueva(p.q, 1, c.pedido, d);
        EXPECT_EQ(a.numero, Num(c.dado)) << c.ultimo << " " << c.pedido;
        EXPECT_TRUE(a.escrito);
        EXPECT_EQ(enDisco().MMEMNUMERO, Num(std::max(c.ultimo, c.dado)));
    }
}

// Two stations save new invoices at the same time, each proposing the
// number after the last one it read when it began: every invoice gets a
// number of its own, the numbers run on without a gap, and the settings end
// on the highest.
TEST(NumeroFactura, DosPuestosALaVezNuncaRepiten) {
    qdxtest::WorkDir carpeta("factura_puestos", true);
    ultima(10, Date::fromYmd(2015, 2, 1));
    constexpr int kPorPuesto = 25;
    auto puesto = [](const std::string& salida, int primeraFamilia) {
        return [salida, primeraFamilia](int in, int out) {
            Puesto p;
            qdxtest::Station::answer(out, 'r');
            qdxtest::Station::next(in);
            std::ofstream f(salida);
            Num propuesto = p.q.mem.MMEMNUMERO + 1;  // read once, as PREPAFAC does
            for (int i = 0; i < kPorPuesto; ++i) {
                const NumeroAsignado a = nueva(p.q, primeraFamilia + i, propuesto, Date::fromYmd(2015, 2, 1));
                f << a.numero.toLong() << "\n";
                propuesto = a.numero + 1;
            }
        };
    };
    qdxtest::Station a(puesto("A.TXT", 1)), b(puesto("B.TXT", 100));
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
    EXPECT_EQ(*numeros.rbegin(), 10 + 2 * kPorPuesto);
    EXPECT_EQ(enDisco().MMEMNUMERO, Num(10 + 2 * kPorPuesto));
}

}  // namespace
