// A working folder for the tests of the filing batches (forms 100 and
// 714): the delivered files, a drive of its own inside the folder (so that
// \AEAT\100\ or \AEAT\714\ is the test's and no other's), a station's
// context at the main menu, and what the tests read back from disk: the
// files written into the agency's folder and the fields of LISTA14.
//
//   qdxtest::Oficina oficina{"lote", "714"};   // UNIDAD/AEAT/714 made
//   familiasDePrueba();                        // the test's own families
//   runScenario(sc, [&](Console& c) {
//       qdxtest::Puesto p(c, oficina.rutas());
//       ENTIMPPA(p.q);
//   });
//   EXPECT_EQ(oficina.escritos(), ...);
//   EXPECT_EQ(qdxtest::marcas(6), "[  ][  ]...");
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "kit/areas.h"
#include "kit/context.h"
#include "kit/settings.h"
#include "kit/windows.h"
#include "platform/console.h"
#include "platform/dospath.h"
#include "platform/workarea.h"
#include "support/golden_file.h"
#include "support/scenario.h"
#include "support/workdir.h"

namespace qdxtest {

// The working folder with its own drive: \AEAT\<modelo>\ is
// UNIDAD/AEAT/<modelo> inside it (made unless `conCarpetaAgencia` is false).
class Oficina : public WorkDir {
public:
    Oficina(const std::string& etiqueta, std::string_view modelo, bool conCarpetaAgencia = true)
        : WorkDir(etiqueta, true), modelo_(modelo) {
        std::filesystem::create_directories(dir() / "UNIDAD");
        if (conCarpetaAgencia) std::filesystem::create_directories(agencia());
    }
    std::filesystem::path agencia() const { return dir() / "UNIDAD" / "AEAT" / modelo_; }
    qdx::DosPaths rutas() const { return qdx::DosPaths{dir(), dir() / "UNIDAD"}; }
    // The names of the files in the agency's folder, sorted.
    std::vector<std::string> escritos() const {
        std::vector<std::string> v;
        if (std::filesystem::exists(agencia()))
            for (const auto& e : std::filesystem::directory_iterator(agencia()))
                v.push_back(e.path().filename().string());
        std::sort(v.begin(), v.end());
        return v;
    }
    // The bytes of a file, "" when missing.
    static std::string lee(const std::filesystem::path& p) {
        std::string b;
        if (!qdx::readWholeFile(p, b)) return "";
        return b;
    }

private:
    std::string modelo_;
};

// A station's context at the main menu: tables open, main frame kept, the
// bell on, confirmations off, the folder's drive.
struct Puesto {
    Puesto(qdx::Console& c, const qdx::DosPaths& rutas) : q(c, qdx::initialSettings()) {
        q.mem.MMEMAVISO = "\x07";
        q.mem.MMEMCONFIR = "-";
        q.carpetaTrabajo(rutas);
        qdx::abreTablas(q.db);
        qdx::dibujaMarco(q);
        q.MPANTAMENU = c.screen.save(0, 0, qdx::Screen::Rows - 1, qdx::Screen::Cols - 1);
        q.db.select(qdx::kAreaLista);
    }
    qdx::Qdx q;
};

// Runs a filing batch (`lote`, on a station of `oficina`) through the
// scenario `texto`; the batch must leave the list area closed and LISTA14
// selected, whichever way it ends.
inline void correLote(const Oficina& oficina, const std::string& texto, const std::string& nombre,
                      const std::function<void(qdx::Qdx&)>& lote) {
    const qdx::ScenarioResult r = qdx::runScenario(qdx::Scenario::parse(texto, nombre), [&](qdx::Console& c) {
        Puesto p(c, oficina.rutas());
        lote(p.q);
        EXPECT_FALSE(p.q.db.area(qdx::kAreaListas).used());
        EXPECT_EQ(p.q.db.current, qdx::kAreaLista);
    });
    EXPECT_TRUE(r.ok()) << r.report();
}

// A field of the record of family `familia` and DECLANUM `declanum`, as on
// disk now; "<no hay>" when there is no such record.
inline std::string campo(int familia, int declanum, const std::string& nombre) {
    qdx::WorkAreas db;
    qdx::abreTablas(db);
    qdx::WorkArea& l = db.area(qdx::kAreaLista);
    for (l.goTop(); !l.eof(); l.skip())
        if (l.getN("RENTANUM") == qdx::Num(familia) && l.getN("DECLANUM") == qdx::Num(declanum))
            return l.getC(nombre);
    return "<no hay>";
}

// The CARACTER of families 1 to `hasta`, each between brackets: the
// batches' marks as on disk now.
inline std::string marcas(int hasta) {
    std::string m;
    for (int n = 1; n <= hasta; ++n) m += "[" + campo(n, 0, "CARACTER") + "]";
    return m;
}

// Sets a field of the record of family `familia` and DECLANUM `declanum`
// under its lock (a mark left by an earlier run, a return already filed).
inline void ponCampo(int familia, int declanum, const std::string& nombre, const std::string& valor) {
    qdx::WorkAreas db;
    qdx::abreTablas(db);
    qdx::WorkArea& l = db.area(qdx::kAreaLista);
    for (l.goTop(); !l.eof(); l.skip())
        if (l.getN("RENTANUM") == qdx::Num(familia) && l.getN("DECLANUM") == qdx::Num(declanum)) {
            ASSERT_TRUE(l.bloqueoRegistro());
            l.replace(nombre, valor);
            l.unlock();
            return;
        }
    FAIL() << "no hay familia " << familia << "/" << declanum;
}

}  // namespace qdxtest
