// The office's working folder for the tests of menu 6: the delivered files,
// three families with addresses and tax ids, invoices written straight
// into RENTA14, the settings file with the rates and the last number, and
// a run's context with the tables open and no family chosen, as the main
// menu leaves it.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "kit/areas.h"
#include "kit/context.h"
#include "kit/settings.h"
#include "kit/windows.h"
#include "office/notafacturas.h"
#include "platform/console.h"
#include "platform/fileio.h"
#include "platform/text.h"
#include "platform/workarea.h"
#include "support/sesion.h"

namespace qdxtest {

inline std::filesystem::path ficheroMemoria() {
    return std::filesystem::current_path() / std::string(qdx::kSettingsFileName);
}

// The settings file with the last number and date, VAT 21 %, withholding
// 15 %, the delivered letterhead.
inline void memoria(int ultimo, qdx::Date fecha) {
    qdx::Settings s;
    qdx::restoreSettings(s, ficheroMemoria());
    s.MMEMNUMERO = ultimo;
    s.MMEMFECHA = fecha;
    s.MMEMIVA = 21;
    s.MMEMRET = 15;
    ASSERT_TRUE(qdx::saveSettings(s, ficheroMemoria()));
}

// The working date of the tests: 10-03-2015.
inline qdx::Date fechaTrabajo() { return qdx::Date::fromYmd(2015, 3, 10); }

// An invoice line: number, date text, concept, flags, amount.
inline void lineaFactura(qdx::WorkArea& r, int familia, int digito, int numero, const std::string& fecha,
                         const std::string& concepto, const std::string& marcas, const char* importe) {
    ASSERT_TRUE(r.appendBlank());
    r.replace({{"RENTANUM", familia},
               {"DECLANUM", digito},
               {"CLAVE", "FA"},
               {"TEXTO", qdx::Num(numero).str(4) + qdx::padRight(fecha, 8) + qdx::space(16) +
                             qdx::padRight(concepto, 30) + marcas},
               {"VALOR", qdx::Num::val(importe)}});
    r.unlock();
}
inline void pagoFactura(qdx::WorkArea& r, int familia, int digito, const std::string& texto) {
    ASSERT_TRUE(r.appendBlank());
    r.replace({{"RENTANUM", familia}, {"DECLANUM", digito}, {"CLAVE", "FB"}, {"TEXTO", texto}});
    r.unlock();
}

// The note a numbering cut short leaves: numbers from `primero` dated
// `fecha`, one an invoice, each invoice its lines by record number in
// RENTA14 (with their identity as the table holds them now).
inline void notaNumeracion(int primero, qdx::Date fecha,
                           const std::vector<std::tuple<int, int, std::vector<std::uint32_t>>>& facturas) {
    qdx::PlanNumeracion plan{primero, fecha, {}};
    qdx::WorkAreas db;
    qdx::abreTablas(db);
    qdx::WorkArea& r = db.area(qdx::kAreaRenta14);
    for (const auto& [familia, digito, registros] : facturas) {
        qdx::FacturaPlan f{familia, digito, {}};
        for (std::uint32_t n : registros) {
            r.go(n);
            f.lineas.push_back({n, qdx::huellaLineaFactura(r)});
        }
        plan.facturas.push_back(f);
    }
    ASSERT_TRUE(qdx::writeWholeFile(std::filesystem::current_path() / std::string(qdx::kNotaFacturas),
                                    qdx::codificaPlan(plan)));
}

// Families 1 (a couple, GARCIA LOPEZ JUAN and MARTIN PEREZ ANA), 2 (LOPEZ
// SANZ PEDRO) and 3 (RUIZ GIL MARTA), each with an address, and tax ids on
// the members.
class CarpetaOficina : public WorkDir {
public:
    explicit CarpetaOficina(const std::string& etiqueta) : WorkDir(etiqueta, true) {
        qdx::WorkAreas db;
        qdx::abreTablas(db);
        qdx::WorkArea& l = db.area(qdx::kAreaLista);
        escribeFamilia(l, 1, parejaPrueba(),
                       {{"CODIGVIA", "CL"}, {"NOMBRVIA", "MAYOR"}, {"NUMERVIA", "12"}, {"PUERTVIA", "3B"},
                        {"CODIGPOS", "28001"}, {"MUNIC", "MADRID"}, {"PROVI", "MADRID"}, {"ELEDECLAR", "S"},
                        {"PATIMPRES", "0 "}});
        escribeFamilia(l, 2, {{1, "LOPEZ SANZ PEDRO"}},
                       {{"CODIGVIA", "AV"}, {"NOMBRVIA", "DE LA PAZ"}, {"NUMERVIA", "7"}, {"PUERTVIA", ""},
                        {"CODIGPOS", "41002"}, {"MUNIC", "SEVILLA"}, {"PROVI", "SEVILLA"}, {"ELEDECLAR", " "}});
        escribeFamilia(l, 3, {{1, "RUIZ GIL MARTA"}},
                       {{"CODIGVIA", "PZ"}, {"NOMBRVIA", "ESPA\xA5" "A"}, {"NUMERVIA", "1"}, {"PUERTVIA", "1A"},
                        {"CODIGPOS", "50001"}, {"MUNIC", "ZARAGOZA"}, {"PROVI", "ZARAGOZA"}, {"ELEDECLAR", "I"},
                        {"PATIMPRES", "- "}});
        // Tax ids of the members.
        for (l.goTop(); !l.eof(); l.skip()) {
            if (l.getN("DECLANUM").isZero()) continue;
            EXPECT_TRUE(l.bloqueoRegistro());
            l.replace("DECLADNI", "0000000" + l.getN("RENTANUM").str(1) + l.getN("DECLANUM").str(1) + "X");
            l.unlock();
        }
    }
};

// A run's context on the console with the tables open, the main frame kept
// and no family chosen; the working date of the tests, the settings file's
// values, the bell on and confirmations off.
struct Oficina {
    explicit Oficina(qdx::Console& c) : q(c, qdx::initialSettings()) {
        qdx::restoreSettings(q.mem, ficheroMemoria());
        q.mem.MMEMAVISO = "\x07";
        q.mem.MMEMCONFIR = "-";
        q.con.entry.confirm = false;
        q.MFECHA = fechaTrabajo();
        q.MLONG = 72;
        q.carpetaTrabajo(qdx::DosPaths::forWorkDir(std::filesystem::current_path()));
        qdx::abreTablas(q.db);
        qdx::dibujaMarco(q);
        q.MPANTAMENU = c.screen.save(0, 0, qdx::Screen::Rows - 1, qdx::Screen::Cols - 1);
        q.db.select(qdx::kAreaLista);
    }
    qdx::Qdx q;
};

}  // namespace qdxtest
