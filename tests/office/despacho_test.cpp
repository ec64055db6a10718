// Menu 6 of the office utilities: the semaphore that admits one station,
// the letterhead screen, the automatic numbering, the invoice list and
// form, circular letters and labels.  Screen and printer behaviour is
// driven by the scenario files of tests/office/despacho/; the forms below
// lay the invoices and circulars each one needs.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "kit/semaforo.h"
#include "office/circular.h"
#include "office/despacho.h"
#include "office/factura.h"
#include "office/facturar.h"
#include "office/guardadas.h"
#include "office/notafacturas.h"
#include "office/registro.h"
#include "platform/cp850.h"
#include "platform/fileio.h"
#include "platform/headless.h"
#include "registros/renta14.h"
#include "support/scenario.h"
#include "support/station.h"
#include "oficina.h"

namespace {

using namespace qdx;
using qdxtest::CarpetaOficina;
using qdxtest::Oficina;
using qdxtest::fechaTrabajo;

const std::string kHoy = "10-03-15";

// Invoices prepared today without a number: family 1 declarant 1 (three
// lines and a payment text), family 1 declarant 2 right after it (one
// line), family 2 (a total of 1,234.56 once taxed: 1,028.80 + 21 % VAT
// with no withholding); and an invoice of family 3 numbered long ago.
void facturasPreparadas() {
    WorkAreas db;
    abreTablas(db);
    WorkArea& r = db.area(kAreaRenta14);
    qdxtest::lineaFactura(r, 1, 1, 0, kHoy, "HONORARIOS RENTA", "++", "100.00");
    qdxtest::lineaFactura(r, 1, 1, 0, kHoy, "GESTION PATRIMONIO", "+-", "50.00");
    qdxtest::lineaFactura(r, 1, 1, 0, kHoy, "FOTOCOPIAS", "--", "20.00");
    qdxtest::pagoFactura(r, 1, 1, "TRANSFERENCIA CUENTA 0001");
    qdxtest::lineaFactura(r, 1, 2, 0, kHoy, "HONORARIOS CONYUGE", "+-", "40.00");
    qdxtest::lineaFactura(r, 2, 1, 0, kHoy, "ASESORIA ANUAL", "+-", "1020.30");
    qdxtest::lineaFactura(r, 2, 1, 0, kHoy, "GASTOS", "+-", "0.00");
    qdxtest::lineaFactura(r, 3, 1, 7, "15-01-14", "ANTIGUA", "+-", "10.00");
}

// A circular of `lineas` numbered lines.
void circular(const std::string& nombre, int lineas) {
    std::ofstream out(nombre, std::ios::binary);
    for (int i = 1; i <= lineas; ++i) out << "Linea " << i << " de la circular.\r\n";
    out << '\x1A';
}

// What the run left: the invoice lines and the last number, from row 5.
void muestraDespacho(Console& c, Qdx& q) {
    std::vector<std::string> vals;
    WorkArea& r = q.db.area(kAreaRenta14);
    {
        OrdenRenta14 o(r, kOrdenPatrimonio);
        for (r.goTop(); !r.eof(); r.skip())
            if (r.getC("CLAVE") == "FA")
                vals.push_back(r.getN("RENTANUM").str(1) + "/" + r.getN("DECLANUM").str(1) + "=[" +
                               left(r.getC("TEXTO"), 12) + "|" + trimRight(substr1(r.getC("TEXTO"), 29, 30)) + "]");
    }
    Settings s;
    restoreSettings(s, qdxtest::ficheroMemoria());
    vals.push_back("ultima=[" + s.MMEMNUMERO.str(4) + "|" + s.MMEMFECHA.text() + "]");
    vals.push_back("cabecera=[" + trimRight(s.MMEMLINEA1) + "|" + trimRight(s.MMEMLUGAR) + "|" + s.MMEMCABFAC +
                   s.MMEMCABE + "|" + s.MMEMIVA.str(2) + "|" + s.MMEMRET.str(2) + "]");
    vals.push_back("area=[" + std::to_string(q.db.current) + "/" + std::to_string(r.orden()) + "/" +
                   q.db.area(kAreaRentabla).nombreArea() + "]");
    c.screen.clear(5, 1, 21, 78);
    int row = 5;
    for (const auto& v : vals) c.screen.write(row++, 2, v);
}

// "opcion-N[-L]": ENTRADES with MOPCION N, the last number 25 of
// 01-03-2015, the page length L (72 by default); the invoices above and
// the circulars CARTA (50 lines), CORTA (3 lines) and VACIA (no text).
void oficina(Console& c, const Scenario& sc) {
    int opcion = 0, largo = 72;
    std::sscanf(sc.form.c_str(), "opcion-%d-%d", &opcion, &largo);
    Oficina o(c);
    o.q.MLONG = largo;
    registraDespacho(o.q);
    o.q.MOPCION = std::to_string(opcion);
    ENTRADES(o.q);
    muestraDespacho(c, o.q);
}

TEST(Despacho, EveryScenarioFile) {
    const auto files = scenarioFiles(std::filesystem::path(QDX_TEST_DIR) / "despacho");
    ASSERT_FALSE(files.empty());
    for (const auto& p : files) {
        SCOPED_TRACE(p.filename().string());
        CarpetaOficina carpeta("despacho_" + p.stem().string());
        qdxtest::memoria(25, Date::fromYmd(2015, 3, 1));
        facturasPreparadas();
        circular("CARTA.TXT", 50);
        circular("CORTA.TXT", 3);
        {
            std::ofstream v("VACIA.TXT", std::ios::binary);
            v << "\r\n  \r\n\x1A";
        }
        Scenario sc = Scenario::load(p.string());
        ASSERT_TRUE(sc.form.starts_with("opcion-")) << sc.form;
        ScenarioResult r = runScenario(sc, [&sc](Console& c) { oficina(c, sc); });
        EXPECT_TRUE(r.ok()) << r.report();
    }
}

// A print that fails (the printer cannot be opened, RENCIRCU held at
// another station, or missing) still leaves RENTABLA open in its area.
TEST(Despacho, RentablaBackInItsAreaAfterAFailedPrint) {
    const struct {
        const char* nombre;
        bool impresoraRota, rencircuOcupada, rencircuBorrada;
        const char* mensaje;
    } casos[] = {
        {"printer", true, false, false, "¡ NO SE PUEDE ABRIR LA IMPRESORA ! Pulse una tecla"},
        {"in use", false, true, false, "¡ HAY OTRO USUARIO IMPRIMIENDO CIRCULARES ! Pulse una tecla"},
        {"missing table", true, false, true, "¡ NO SE PUEDE ABRIR LA IMPRESORA ! Pulse una tecla"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        CarpetaOficina carpeta(std::string("rentabla_") + (c.rencircuOcupada ? "o" : c.rencircuBorrada ? "b" : "i"));
        qdxtest::memoria(25, Date::fromYmd(2015, 3, 1));
        circular("CORTA.TXT", 3);
        if (c.rencircuBorrada) std::filesystem::remove("RENCIRCU.DBF");
        std::optional<qdxtest::Station> otra;
        if (c.rencircuOcupada) {
            otra.emplace([](int in, int out) {
                WorkAreas db;
                db.use(1, "RENCIRCU", "RENCIRCU", OpenMode::Exclusive);
                qdxtest::Station::answer(out, '1');
                qdxtest::Station::next(in);
            });
            ASSERT_EQ(otra->receive(), '1');
        }
        const Scenario sc = Scenario::parse(std::string("form opcion-6\n"
                                                        "keys CORTA<Enter>-1<Enter>1<Enter>+++<Space>\n"
                                                        "expect 23 4 \"") +
                                            c.mensaje + "\"\nkeys <Enter>\nexpect 7 2 \"area=[5/1/RENTABLA]\"\n");
        ScenarioResult r = runScenario(sc, [&](Console& con) {
            Oficina o(con);
            o.q.mem.MMEMIMPRE = "-";
            if (c.impresoraRota) o.q.salida.setSink(PrinterSink{(std::filesystem::current_path() / "NO/LPT1").string()});
            registraDespacho(o.q);
            o.q.MOPCION = "6";
            // The process's own folder is not the office's: a table made
            // again goes to the office's folder all the same.
            const std::filesystem::path oficina = std::filesystem::current_path();
            std::filesystem::create_directories(oficina / "OTRA");
            std::filesystem::current_path(oficina / "OTRA");
            ENTRADES(o.q);
            std::filesystem::current_path(oficina);
            muestraDespacho(con, o.q);
            // The work table is usable again, and RENTABLA answers.
            EXPECT_TRUE(o.q.db.area(kAreaRentabla).used());
        });
        EXPECT_TRUE(r.ok()) << r.report();
        if (c.rencircuBorrada) {
            EXPECT_TRUE(std::filesystem::exists("RENCIRCU.DBF"));
            EXPECT_FALSE(std::filesystem::exists("OTRA/RENCIRCU.DBF"));
        }
        if (otra) {
            EXPECT_EQ(otra->wait(), 0);
        }
    }
}

// An invoice is its first line and the lines right after it of the same
// family, digit and number: two unnumbered invoices of adjacent declarants
// are two invoices, each with its own lines and payment text.
TEST(Despacho, AdjacentUnnumberedInvoicesAreTwo) {
    CarpetaOficina carpeta("adyacentes");
    facturasPreparadas();
    WorkAreas db;
    abreTablas(db);
    WorkArea& r = db.area(kAreaRenta14);
    OrdenRenta14 orden(r, kOrdenPatrimonio);
    r.goTop();
    Settings m = initialSettings();
    m.MMEMIVA = 21;
    m.MMEMRET = 15;
    const FacturaGuardada a = leeFacturaGuardada(r, m);
    const FacturaGuardada b = leeFacturaGuardada(r, m);
    EXPECT_EQ(a.digito, 1);
    EXPECT_EQ(a.lineas.size(), 3u);
    EXPECT_TRUE(a.conBanco);
    EXPECT_EQ(a.totales.MTOTAL, Num::val("186.50"));
    EXPECT_EQ(b.familia, 1);
    EXPECT_EQ(b.digito, 2);
    EXPECT_EQ(b.lineas.size(), 1u);
    EXPECT_FALSE(b.conBanco);
    EXPECT_EQ(b.totales.MTOTAL, Num::val("48.40"));
    EXPECT_EQ(leeFacturaGuardada(r, m).familia, 2);
}

// A working date past 2019 (the clock of the machine): the invoices
// prepared that day store its date as "dd-mm-yy", which reads back in the
// two-digit range (1920 to 2019).  The default selection, today's dates,
// still lists them.
TEST(Despacho, TodaysInvoicesListedWhenTheYearIsPast2019) {
    CarpetaOficina carpeta("despues2019");
    qdxtest::memoria(25, Date::fromYmd(2026, 3, 1));
    {
        WorkAreas db;
        abreTablas(db);
        WorkArea& r = db.area(kAreaRenta14);
        qdxtest::lineaFactura(r, 1, 1, 0, "10-03-26", "HONORARIOS RENTA", "++", "100.00");
        qdxtest::lineaFactura(r, 1, 2, 0, "10-03-25", "DE OTRO DIA", "++", "50.00");
    }
    const ScenarioResult r = runScenario(
        Scenario::parse("form opcion-4\nkeys <Enter><Enter><Enter><Enter><Enter><Enter><Space>\nexpect-end\n",
                        "despues2019.scn"),
        [](Console& c) {
            Oficina o(c);
            o.q.MFECHA = Date::fromYmd(2026, 3, 10);
            registraDespacho(o.q);
            o.q.MOPCION = "4";
            ENTRADES(o.q);
        });
    EXPECT_TRUE(r.ok()) << r.report();
    std::ifstream in("LPT1.PRN", std::ios::binary);
    const std::string impreso((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(impreso.find("HONORARIOS RENTA"), std::string::npos) << impreso;
    EXPECT_EQ(impreso.find("DE OTRO DIA"), std::string::npos) << impreso;
}

// ---- Numbering ------------------------------------------------------------------

struct Numeracion : ::testing::Test {
    CarpetaOficina carpeta{"numeracion"};
    HeadlessFrontend fe;
    Console con{fe};

    // A run cut short after it took numbers 21 and 22 for family 1's
    // declarants and numbered the first line: the settings on 22, the
    // lines, and the plan in its note (or, as an earlier version kept it,
    // in the settings).  Family 2's invoice is prepared after it.
    static void planCortado(bool enAjustes) {
        Settings s;
        restoreSettings(s, qdxtest::ficheroMemoria());
        s.MMEMNUMERO = 22;
        s.MMEMFECHA = fechaTrabajo();
        if (enAjustes) {
            ASSERT_TRUE(s.set("MMEMFACPEN", std::string("  2110-03-15  11  12")));
        }
        ASSERT_TRUE(saveSettings(s, qdxtest::ficheroMemoria()));
        {
            WorkAreas db;
            abreTablas(db);
            WorkArea& r = db.area(kAreaRenta14);
            qdxtest::lineaFactura(r, 1, 1, 21, kHoy, "A1", "+-", "5");
            qdxtest::lineaFactura(r, 1, 1, 0, kHoy, "A2", "+-", "5");
            qdxtest::lineaFactura(r, 1, 2, 0, kHoy, "B", "+-", "5");
            qdxtest::lineaFactura(r, 2, 1, 0, kHoy, "C", "+-", "5");
        }
        if (!enAjustes) qdxtest::notaNumeracion(21, fechaTrabajo(), {{1, 1, {1, 2}}, {1, 2, {3}}});
    }

    // The number and date of every "FA" line of a declarant.
    static std::vector<std::string> lineas(Qdx& q, int familia, int digito) {
        std::vector<std::string> out;
        recorreClave(q.db.area(kAreaRenta14), kOrdenPatrimonio, claveDeclaranteClase(familia, digito, "FA"),
                     [&](WorkArea& e) {
                         out.push_back(left(e.getC("TEXTO"), 12));
                         return true;
                     });
        return out;
    }
};

// Families 5 (digits 1 and 2) and 9 (digit 0) get consecutive numbers in
// that order, each of their lines the same number and date, and the
// settings end on the last number.
TEST_F(Numeracion, ConsecutiveInOrderOfFamilyAndDigit) {
    qdxtest::memoria(25, Date::fromYmd(2015, 3, 1));
    {
        WorkAreas db;
        abreTablas(db);
        WorkArea& r = db.area(kAreaRenta14);
        // Written out of order: the third order sorts them.
        qdxtest::lineaFactura(r, 9, 0, 0, kHoy, "C", "+-", "5");
        qdxtest::lineaFactura(r, 5, 2, 0, kHoy, "B", "+-", "5");
        qdxtest::lineaFactura(r, 5, 1, 0, kHoy, "A1", "+-", "5");
        qdxtest::lineaFactura(r, 5, 1, 0, kHoy, "A2", "+-", "5");
        qdxtest::lineaFactura(r, 5, 1, 0, kHoy, "A3", "+-", "5");
        qdxtest::lineaFactura(r, 7, 1, 12, "01-01-15", "NUMERADA", "+-", "5");
    }
    Oficina o(con);
    std::vector<std::string> orden;
    const ResultadoNumeracion res =
        numeraFacturas(o.q, 0, 999, 30, Date::fromYmd(2015, 3, 10), [&](const Num& n, int f, int d) {
            orden.push_back(std::to_string(n.toLong()) + ":" + std::to_string(f) + "/" + std::to_string(d));
        });
    EXPECT_EQ(res.fin, FinNumeracion::Terminada);
    EXPECT_EQ(res.numeradas, 3);
    EXPECT_EQ(orden, (std::vector<std::string>{"30:5/1", "31:5/2", "32:9/0"}));
    EXPECT_EQ(lineas(o.q, 5, 1), (std::vector<std::string>(3, "  3010-03-15")));
    EXPECT_EQ(lineas(o.q, 5, 2), (std::vector<std::string>{"  3110-03-15"}));
    EXPECT_EQ(lineas(o.q, 9, 0), (std::vector<std::string>{"  3210-03-15"}));
    EXPECT_EQ(lineas(o.q, 7, 1), (std::vector<std::string>{"  1201-01-15"}));
    Settings s;
    restoreSettings(s, qdxtest::ficheroMemoria());
    EXPECT_EQ(s.MMEMNUMERO, Num(32));
    EXPECT_EQ(s.MMEMFECHA, Date::fromYmd(2015, 3, 10));
    EXPECT_EQ(o.q.db.area(kAreaRenta14).orden(), kOrdenSeccion);
}

// Numbers stop before they pass 9999: the rest stay prepared (number 0).
TEST_F(Numeracion, StopsBeforePassing9999) {
    qdxtest::memoria(9997, Date::fromYmd(2015, 3, 1));
    {
        WorkAreas db;
        abreTablas(db);
        WorkArea& r = db.area(kAreaRenta14);
        for (int f = 1; f <= 3; ++f) qdxtest::lineaFactura(r, f, 1, 0, kHoy, "X", "+-", "5");
    }
    Oficina o(con);
    const ResultadoNumeracion res = numeraFacturas(o.q, 0, 999, 9998, fechaTrabajo());
    EXPECT_EQ(res.fin, FinNumeracion::Limite);
    EXPECT_EQ(res.numeradas, 2);
    EXPECT_EQ(lineas(o.q, 1, 1), (std::vector<std::string>{"999810-03-15"}));
    EXPECT_EQ(lineas(o.q, 2, 1), (std::vector<std::string>{"999910-03-15"}));
    EXPECT_EQ(lineas(o.q, 3, 1), (std::vector<std::string>{"   010-03-15"}));
    Settings s;
    restoreSettings(s, qdxtest::ficheroMemoria());
    EXPECT_EQ(s.MMEMNUMERO, Num(9999));
}

// A range without prepared invoices changes nothing.
TEST_F(Numeracion, EmptyRangeLeavesTheSettings) {
    qdxtest::memoria(25, Date::fromYmd(2015, 3, 1));
    facturasPreparadas();
    Oficina o(con);
    const ResultadoNumeracion res = numeraFacturas(o.q, 3, 999, 26, fechaTrabajo());
    EXPECT_EQ(res.fin, FinNumeracion::Nada);
    EXPECT_EQ(res.numeradas, 0);
    Settings s;
    restoreSettings(s, qdxtest::ficheroMemoria());
    EXPECT_EQ(s.MMEMNUMERO, Num(25));
    EXPECT_EQ(s.MMEMFECHA, Date::fromYmd(2015, 3, 1));
    EXPECT_EQ(o.q.db.area(kAreaRenta14).orden(), kOrdenSeccion);
}

// Another station saves new invoices while this one numbers, and has a
// family chosen (its invoice may be open in the preparation): no number is
// given twice, none is skipped, and that family's invoice is left for a
// later run.
TEST_F(Numeracion, TwoStationsNeverGiveANumberTwice) {
    qdxtest::memoria(25, Date::fromYmd(2015, 3, 1));
    constexpr int kFamilias = 40, kOtras = 12;
    {
        WorkAreas db;
        abreTablas(db);
        WorkArea& r = db.area(kAreaRenta14);
        for (int f = 10; f < 10 + kFamilias; ++f) qdxtest::lineaFactura(r, f, 1, 0, kHoy, "X", "+-", "5");
    }
    // The other station: "r" reserves family 20; "g" saves kOtras new
    // invoices (families 100 on) one after another, each proposing the
    // number after the last it was given, as the preparation does, and
    // writes the numbers into a file of its own, one a line.
    qdxtest::Station otra([](int in, int out) {
        HeadlessFrontend fe;
        Console c(fe);
        Oficina o(c);
        while (char k = qdxtest::Station::next(in)) {
            if (k == 'r') {
                qdxtest::Station::answer(out, tomaReserva(o.q.db.area(kAreaLista), 20) ? '1' : '0');
                continue;
            }
            std::ofstream dados("OTRA.NUM");
            Num propuesto = o.q.mem.MMEMNUMERO + 1;
            bool bien = true;
            for (int i = 0; i < kOtras; ++i) {
                Factura f;
                f.numero = propuesto;
                f.fecha = fechaTrabajo();
                f.lineas[0].concepto = padRight("HONORARIOS", kAnchoConcepto);
                f.lineas[0].importe = 10;
                const NumeroAsignado a = guardaFacturaNueva(o.q, 100 + i, 1, f);
                dados << a.numero.toLong() << "\n" << std::flush;
                bien = bien && !a.numero.isZero();
                propuesto = a.numero + 1;
            }
            qdxtest::Station::answer(out, bien ? '1' : '0');
        }
    });
    ASSERT_EQ(otra.ask("r"), '1');
    Oficina o(con);
    otra.send('g');
    const ResultadoNumeracion res = numeraFacturas(o.q, 0, 99, 26, fechaTrabajo());
    EXPECT_EQ(otra.receive(), '1');
    EXPECT_EQ(otra.wait(), 0);
    EXPECT_EQ(res.enUso, 1);
    EXPECT_EQ(res.numeradas, kFamilias - 1);

    std::multiset<long> dados;
    for (int f = 10; f < 10 + kFamilias; ++f)
        for (const std::string& l : lineas(o.q, f, 1)) {
            const long n = std::stol(l.substr(0, 4));
            if (f == 20) EXPECT_EQ(n, 0) << "the family chosen elsewhere";
            else dados.insert(n);
        }
    std::ifstream otros("OTRA.NUM");
    int deOtra = 0;
    for (long n; otros >> n; ++deOtra) dados.insert(n);
    EXPECT_EQ(deOtra, kOtras);
    for (long n : dados) EXPECT_EQ(dados.count(n), 1u) << n << " given twice";
    ASSERT_EQ(dados.size(), static_cast<std::size_t>(kFamilias - 1 + kOtras));
    EXPECT_EQ(*dados.begin(), 26);
    EXPECT_EQ(*dados.rbegin(), 26 + kFamilias - 1 + kOtras - 1) << "a number skipped";
    Settings s;
    restoreSettings(s, qdxtest::ficheroMemoria());
    EXPECT_EQ(s.MMEMNUMERO, Num(*dados.rbegin()));
}

// A run cut short left its note (numbers 21 and 22 for family 1's
// declarants).  While another station has family 1 chosen, the
// next run writes nothing and takes no number; once it is free, the plan
// is finished with its own numbers and the new invoice gets the next one.
TEST_F(Numeracion, PlanInterrumpidoEsperaALaFamiliaEnUso) {
    planCortado(false);
    qdxtest::Station otra([](int in, int out) {
        HeadlessFrontend fe;
        Console c(fe);
        Oficina o(c);
        while (qdxtest::Station::next(in))
            qdxtest::Station::answer(out, tomaReserva(o.q.db.area(kAreaLista), 1) ? '1' : '0');
    });
    ASSERT_EQ(otra.ask("r"), '1');
    {
        Oficina o(con);
        const ResultadoNumeracion res = numeraFacturas(o.q, 0, 999, 23, fechaTrabajo());
        EXPECT_EQ(res.fin, FinNumeracion::Pendiente);
        EXPECT_EQ(res.anterior.enUso, 2);
        EXPECT_EQ(res.numeradas, 0);
        EXPECT_EQ(lineas(o.q, 1, 1), (std::vector<std::string>{"  2110-03-15", "   010-03-15"}));
        EXPECT_EQ(lineas(o.q, 2, 1), (std::vector<std::string>{"   010-03-15"}));
    }
    EXPECT_EQ(otra.wait(), 0);
    Oficina o(con);
    const ResultadoNumeracion res = numeraFacturas(o.q, 0, 999, 23, fechaTrabajo());
    EXPECT_TRUE(res.anterior.habia);
    EXPECT_FALSE(res.anterior.pendiente);
    EXPECT_EQ(res.anterior.desde, Num(21));
    EXPECT_EQ(res.anterior.hasta, Num(22));
    EXPECT_EQ(res.numeradas, 1);
    EXPECT_EQ(lineas(o.q, 1, 1), (std::vector<std::string>(2, "  2110-03-15")));
    EXPECT_EQ(lineas(o.q, 1, 2), (std::vector<std::string>{"  2210-03-15"}));
    EXPECT_EQ(lineas(o.q, 2, 1), (std::vector<std::string>{"  2310-03-15"}));
    Settings s;
    restoreSettings(s, qdxtest::ficheroMemoria());
    EXPECT_EQ(s.MMEMNUMERO, Num(23));
    EXPECT_FALSE(std::filesystem::exists(kNotaFacturas));
}

// A plan that an earlier version left in the settings (MMEMFACPEN, numbers
// 21 and 22 for family 1's declarants, cut after the first line) is
// finished as its note would be, and leaves the settings.
TEST_F(Numeracion, PlanDeUnaVersionAnteriorEnLosAjustesSeTermina) {
    planCortado(true);
    Oficina o(con);
    const ResultadoNumeracion res = numeraFacturas(o.q, 0, 999, 23, fechaTrabajo());
    EXPECT_TRUE(res.anterior.habia);
    EXPECT_FALSE(res.anterior.pendiente);
    EXPECT_EQ(res.anterior.desde, Num(21));
    EXPECT_EQ(res.anterior.hasta, Num(22));
    EXPECT_EQ(lineas(o.q, 1, 1), (std::vector<std::string>(2, "  2110-03-15")));
    EXPECT_EQ(lineas(o.q, 1, 2), (std::vector<std::string>{"  2210-03-15"}));
    EXPECT_EQ(lineas(o.q, 2, 1), (std::vector<std::string>{"  2310-03-15"}));
    Settings s;
    restoreSettings(s, qdxtest::ficheroMemoria());
    EXPECT_EQ(s.MMEMNUMERO, Num(23));
    ASSERT_TRUE(s.get("MMEMFACPEN"));
    EXPECT_EQ(s.get("MMEMFACPEN")->text, "");
    EXPECT_FALSE(std::filesystem::exists(kNotaFacturas));
}

// The note of a numbering cut short as the earlier version wrote it ("QDX
// NUMERACION 1" and a check of its own) is read as the plan it is, and
// finished as today's note would be, by the start and by the numbering.
TEST_F(Numeracion, NotaDeLaVersionAnteriorSeTermina) {
    planCortado(false);
    const LecturaPlan hoy = leePlan(std::filesystem::current_path());
    ASSERT_EQ(hoy.estado, EstadoPlan::Bien);
    std::string t = "QDX NUMERACION 1\nPRIMERO " + std::to_string(hoy.plan.primero.toLong()) + "\nFECHA " +
                    std::to_string(hoy.plan.fecha.julian()) + "\n";
    for (const FacturaPlan& f : hoy.plan.facturas) {
        t += "FACTURA " + std::to_string(f.familia) + " " + std::to_string(f.digito) + " " +
             std::to_string(f.lineas.size()) + "\n";
        for (const LineaPlan& l : f.lineas) {
            t += "LINEA " + std::to_string(l.registro) + " ";
            for (unsigned char c : l.huella) {
                char h[3];
                std::snprintf(h, sizeof h, "%02X", c);
                t += h;
            }
            t += "\n";
        }
    }
    t += "CRC " + crcNota(t) + "\n";
    ASSERT_TRUE(writeWholeFile(std::string(kNotaFacturas), t));
    EXPECT_TRUE(esNotaAnterior(t));
    const LecturaPlan anterior = leePlan(std::filesystem::current_path());
    ASSERT_EQ(anterior.estado, EstadoPlan::Bien);
    EXPECT_EQ(anterior.plan, hoy.plan);

    Oficina o(con);
    const ResultadoNumeracion res = numeraFacturas(o.q, 0, 999, 23, fechaTrabajo());
    EXPECT_TRUE(res.anterior.habia);
    EXPECT_EQ(res.anterior.desde, Num(21));
    EXPECT_EQ(res.anterior.hasta, Num(22));
    EXPECT_EQ(lineas(o.q, 1, 1), (std::vector<std::string>(2, "  2110-03-15")));
    EXPECT_EQ(lineas(o.q, 1, 2), (std::vector<std::string>{"  2210-03-15"}));
    EXPECT_FALSE(std::filesystem::exists(kNotaFacturas));
}

// A note an earlier version left for a numbering cut short that no longer
// fits the office as it is now, or fails its check, is not carried out and
// stops nothing: it is set aside as FACTURAS.DAN as it stands, the user is
// told why, and the numbering goes on as if there were none: its numbers
// are free again, since no invoice carries them.
TEST(NumeracionNota, NotaQueNoEncajaSeApartaConSuMotivo) {
    struct Caso {
        const char* que;
        int primero;
        std::function<void()> estropea;  // after the note is written
        const char* mensaje;
    };
    const std::vector<Caso> casos = {
        {"its numbers below the last, given already", 5, [] {},
         "¡ NUMERACION ANTIGUA NO APLICADA: FACTURA 6 YA EXISTE ! Pulse una tecla"},
        {"too wide for the field", 9999, [] {},
         "¡ NUMERACION ANTIGUA NO APLICADA: NUMEROS FUERA DE 1-9999 ! Pulse una tecla"},
        {"a line no longer the record it names", 21,
         [] {
             WorkAreas db;
             abreTablas(db);
             WorkArea& r = db.area(kAreaRenta14);
             r.go(2);
             ASSERT_TRUE(r.bloqueoRegistro());
             r.replace("VALOR", Num(99));
             r.unlock();
         },
         "¡ NUMERACION ANTIGUA NO APLICADA: REGISTRO 2 CAMBIADO ! Pulse una tecla"},
        {"cut short", 21, [] { std::filesystem::resize_file(kNotaFacturas, std::filesystem::file_size(kNotaFacturas) - 3); },
         "¡ NUMERACION SIN APLICAR: VEA FACTURAS.DAN Y LA GUIA ! Pulse una tecla"},
        {"empty", 21, [] { std::filesystem::resize_file(kNotaFacturas, 0); },
         "¡ NUMERACION SIN APLICAR: VEA FACTURAS.DAN Y LA GUIA ! Pulse una tecla"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.que);
        CarpetaOficina carpeta("nota_apartada");
        qdxtest::memoria(20, Date::fromYmd(2015, 3, 1));
        {
            WorkAreas db;
            abreTablas(db);
            WorkArea& r = db.area(kAreaRenta14);
            qdxtest::lineaFactura(r, 1, 1, 0, kHoy, "A", "+-", "5");
            qdxtest::lineaFactura(r, 2, 1, 0, kHoy, "B", "+-", "5");
            qdxtest::lineaFactura(r, 3, 1, 6, "01-02-15", "ANTIGUA", "+-", "5");
        }
        qdxtest::notaNumeracion(c.primero, fechaTrabajo(), {{1, 1, {1}}, {2, 1, {2}}});
        c.estropea();
        std::string antes;
        ASSERT_TRUE(readWholeFile(kNotaFacturas, antes));
        // The start goes on, and says so.
        {
            HeadlessFrontend fe;
            Console con(fe);
            Oficina o(con);
            o.q.db.closeAll();
            const std::vector<Reanudado> r = retomaNumeracion(o.q);
            ASSERT_EQ(r.size(), 1u);
            EXPECT_EQ(r[0].que, Reanudacion::Terminada);
            EXPECT_EQ(r[0].mensaje, cp(c.mensaje));
        }
        EXPECT_FALSE(std::filesystem::exists(kNotaFacturas));
        std::string aparte;
        ASSERT_TRUE(readWholeFile("FACTURAS.DAN", aparte));
        EXPECT_EQ(aparte, antes);
        HeadlessFrontend fe;
        Console con(fe);
        Oficina o(con);
        const ResultadoNumeracion res = numeraFacturas(o.q, 0, 999, 21, fechaTrabajo());
        EXPECT_EQ(res.fin, FinNumeracion::Terminada);
        EXPECT_FALSE(res.anterior.habia);
        EXPECT_EQ(res.numeradas, 2);
        EXPECT_EQ(Numeracion::lineas(o.q, 1, 1), std::vector<std::string>{"  2110-03-15"});
        EXPECT_EQ(Numeracion::lineas(o.q, 2, 1), std::vector<std::string>{"  2210-03-15"});
        Settings s;
        restoreSettings(s, qdxtest::ficheroMemoria());
        EXPECT_EQ(s.MMEMNUMERO, Num(22));
    }
}

// The turn of invoice numbers cannot be had (its lock file cannot be
// opened): nothing is numbered, and the message names that file and why,
// not the settings, inside the frame.
TEST(Despacho, TurnoQueNoSeTieneDejaTodoSinNumerarYDiceQueFichero) {
    CarpetaOficina carpeta("sinajustes");
    qdxtest::memoria(25, Date::fromYmd(2015, 3, 1));
    facturasPreparadas();
    const ScenarioResult r = runScenario(
        Scenario::parse("form opcion-2\nkeys <Enter><Enter><Enter><Enter><Space>\n"
                        "expect 23 4 \"¡ FACTURAS SIN NUMERAR: RENMEMOR.LCK: ES UNA CARPETA ! Pulse una tecla\"\n"
                        "expect 23 79 \"║\"\nkeys x\n",
                        "sinajustes.scn"),
        [](Console& c) {
            Oficina o(c);
            // Its lock cannot be had: a folder stands in the lock file's place.
            std::filesystem::remove("RENMEMOR.LCK");
            std::filesystem::create_directory("RENMEMOR.LCK");
            registraDespacho(o.q);
            o.q.MOPCION = "2";
            ENTRADES(o.q);
        });
    EXPECT_TRUE(r.ok()) << r.report();
    WorkAreas db;
    abreTablas(db);
    WorkArea& l = db.area(kAreaRenta14);
    for (l.goTop(); !l.eof(); l.skip()) {
        if (l.getC("CLAVE") == "FA" && l.getN("RENTANUM") != Num(3)) {
            EXPECT_EQ(left(l.getC("TEXTO"), 4), "   0");
        }
    }
}

// An earlier version's numbering that cannot be finished now for a file
// that cannot be had: the reason told is that file's.
TEST(NumeracionNota, LoQueNoSeTerminaDiceQueFichero) {
    CarpetaOficina carpeta("nota_sin_turno");
    qdxtest::memoria(20, Date::fromYmd(2015, 3, 1));
    {
        WorkAreas db;
        abreTablas(db);
        qdxtest::lineaFactura(db.area(kAreaRenta14), 1, 1, 0, kHoy, "A", "+-", "5");
    }
    qdxtest::notaNumeracion(21, fechaTrabajo(), {{1, 1, {1}}});
    // A folder stands in place of the settings' lock file.
    std::filesystem::remove("RENMEMOR.LCK");
    std::filesystem::create_directory("RENMEMOR.LCK");
    HeadlessFrontend fe;
    Console con(fe);
    Oficina o(con);
    const ResultadoNumeracion res = numeraFacturas(o.q, 0, 999, 22, fechaTrabajo());
    EXPECT_EQ(res.fin, FinNumeracion::Pendiente);
    EXPECT_EQ(res.numeradas, 0);
    EXPECT_EQ(mensajeNumeracionPendiente(res.anterior),
              cp("¡ NUMERACION PENDIENTE: RENMEMOR.LCK: ES UNA CARPETA ! Pulse una tecla"));
    EXPECT_TRUE(std::filesystem::exists(kNotaFacturas));
}

// ---- The office semaphore -----------------------------------------------------------

// While another station is inside the office utilities, every option is
// refused with the message, 6.1 included, and nothing of it runs.
TEST(SemaforoDespacho, HeldElsewhereRefusesEveryOption) {
    CarpetaOficina carpeta("semaforo16");
    qdxtest::memoria(25, Date::fromYmd(2015, 3, 1));
    qdxtest::Station otra([](int in, int out) {
        WorkAreas db;
        abreTablas(db);
        Semaforo s(db.area(kAreaTexto), semaforo::kDespacho);
        qdxtest::Station::answer(out, s ? '1' : '0');
        qdxtest::Station::next(in);
    });
    ASSERT_EQ(otra.receive(), '1');
    HeadlessFrontend fe;
    Console con(fe);
    Oficina o(con);
    for (char opcion = '1'; opcion <= '7'; ++opcion) {
        SCOPED_TRACE(opcion);
        fe.addKeys({' '});
        con.screen.clear(3, 1, 3, 78);
        o.q.MOPCION = std::string(1, opcion);
        ENTRADES(o.q);
        EXPECT_EQ(trimRight(con.screen.line(3)).find("6."), std::string::npos) << con.screen.line(3);
        EXPECT_NE(con.screen.line(23).find(cp("¡ HAY OTRO USUARIO EN UTILIDADES DE DESPACHO ! ")),
                  std::string::npos)
            << con.screen.line(23);
        EXPECT_EQ(o.q.db.current, kAreaLista);
    }
    EXPECT_EQ(otra.wait(), 0);
}

// ---- Circular names and files -------------------------------------------------------

TEST(Circular, NameChecks) {
    const struct {
        const char* nombre;
        bool valido;
    } casos[] = {
        {"CARTA", true},        {"CARTA_1", true},   {" NAVIDAD ", true}, {"12345678", true},
        {"CAR-TA", false},      {"ESPA\xA5" "A", false},  {"TEXTO", false},    {"EMPDN14", false},
        {"VISRENTA", false},    {"LISTOTAL", false}, {"", false},         {"carta", false},
        {"CARTA.TX", false},    {"NUEVE_CAR", false},
    };
    for (const auto& c : casos) EXPECT_EQ(nombreCircularValido(c.nombre), c.valido) << c.nombre;
}

// The end-of-file byte ends the text; it is no line of the letter.
TEST(Circular, LinesOfTheFile) {
    EXPECT_EQ(lineasCircular("Uno\r\nDos\r\n\x1A"), (std::vector<std::string>{"Uno", "Dos"}));
    EXPECT_EQ(lineasCircular("Uno\r\n\r\nTres\x1A" "basura\r\n"), (std::vector<std::string>{"Uno", "", "Tres"}));
    EXPECT_EQ(lineasCircular("Sin fin\nde linea"), (std::vector<std::string>{"Sin fin", "de linea"}));
    EXPECT_EQ(lineasCircular(std::string(80, 'x')), (std::vector<std::string>{std::string(70, 'x')}));
    EXPECT_TRUE(lineasCircular("\x1A").empty());
}

}  // namespace
