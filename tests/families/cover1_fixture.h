// A working directory holding the delivered files, families laid into it
// directly, and the cover screens run over the headless front end after the
// program's own start-up.
#pragma once

#include "support/workdir.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "families/cover1.h"
#include "platform/console.h"
#include "platform/cp850.h"
#include "platform/dospath.h"
#include "platform/headless.h"
#include "support/scenario.h"
#include "platform/text.h"
#include "shell/qdx.h"
#include "kit/settings.h"
#include "kit/areas.h"

namespace qdx::prueba {

namespace fs = std::filesystem;

// Keys written as in scenario files: "12<Enter><Esc>".
inline std::vector<int> teclas(const std::string& texto) {
    return Scenario::parse("keys " + texto).keys;
}

// What a run of the cover screens left behind.
struct Resultado {
    std::vector<std::string> pantalla;  // UTF-8
    std::vector<std::string> crudo;     // code page 850, one byte a column
    unsigned bells = 0;
    int filaCursor = 0, columnaCursor = 0;
    bool volvio = false;  // ENTRACAR returned before the keys ran out
    Num MNUMERO = 0;
    std::uint32_t MREGISLIS = 0;
    std::string MMENUDECLA, MNOMBRE;
    std::string fila(int r) const { return pantalla.at(static_cast<size_t>(r)); }
    // The text at row r from column c, n columns wide, in UTF-8.
    std::string en(int r, int c, int n) const {
        return cp850ToUtf8(crudo.at(static_cast<size_t>(r)).substr(static_cast<size_t>(c), static_cast<size_t>(n)));
    }
};

// One member or family record as read back.
struct Registro {
    std::uint32_t recno = 0;
    bool borrado = false;
    std::function<std::string(const char*)> c;
    std::function<Num(const char*)> n;
};

class Caratula1 : public ::testing::Test {
protected:
    void SetUp() override {
        work_ = std::make_unique<qdxtest::WorkDir>("qdx_cover1");
        dir_ = work_->dir();
        actualizaFicheros(DosPaths::forWorkDir(dir_));
    }
    void TearDown() override { work_.reset(); }
    std::unique_ptr<qdxtest::WorkDir> work_;

    // Appends a record with these fields to the family table.
    std::uint32_t agrega(const std::vector<std::pair<std::string, std::string>>& campos) {
        WorkAreas db;
        abreTablas(db);
        WorkArea& l = db.select(kAreaLista);
        EXPECT_TRUE(l.appendBlank());
        for (const auto& [k, v] : campos) {
            if (l.field(k).type == 'N') l.replace(k, Num::val(v));
            else if (l.field(k).type == 'D') l.replaceDateText(k, v);
            else l.replace(k, cp(v));
        }
        std::uint32_t r = l.numeroRegistro();
        db.closeAll();
        return r;
    }
    void marcaBorrado(std::uint32_t recno) {
        WorkAreas db;
        abreTablas(db);
        WorkArea& l = db.select(kAreaLista);
        l.go(recno);
        ASSERT_TRUE(l.bloqueoRegistro());
        l.del();
        db.closeAll();
    }
    // The family-number counter of RENTEXTO record 1 (columns 61-63).
    void correlativo(int n) {
        WorkAreas db;
        abreTablas(db);
        WorkArea& t = db.select(kAreaTexto);
        t.go(1);
        ASSERT_TRUE(t.bloqueoRegistro());
        std::string texto = t.getC("TEXTO");
        t.replace("TEXTO", texto.substr(0, 60) + Num(n).str(3));
        db.closeAll();
    }
    std::string textoCorrelativo() {
        WorkAreas db;
        abreTablas(db);
        WorkArea& t = db.select(kAreaTexto);
        t.go(1);
        std::string s = t.getC("TEXTO");
        db.closeAll();
        return s;
    }

    // Every record of the family table in record order, deleted ones too.
    std::vector<Registro> registros() {
        auto db = std::make_shared<WorkAreas>();
        db->hideDeleted = false;
        auto& l = db->use(1, "LISTA14");
        std::vector<Registro> out;
        for (std::uint32_t r = 1; r <= l.recCount(); ++r) {
            l.go(r);
            auto copia = std::make_shared<std::string>(l.record());
            auto campos = std::make_shared<std::vector<DbfField>>(l.table().fields());
            auto busca = [campos](const char* nombre) -> const DbfField& {
                for (const auto& f : *campos)
                    if (f.name == nombre) return f;
                throw std::runtime_error(std::string("no field ") + nombre);
            };
            Registro reg;
            reg.recno = r;
            reg.borrado = l.marcaBorrado();
            reg.c = [copia, busca](const char* k) { return cp850ToUtf8(readChar(busca(k), *copia)); };
            reg.n = [copia, busca](const char* k) { return readNumeric(busca(k), *copia); };
            out.push_back(reg);
        }
        db->closeAll();
        return out;
    }
    // The record of that family and role, or an empty one.
    Registro miembro(int familia, int declanum) {
        for (auto& r : registros())
            if (r.n("RENTANUM") == Num(familia) && r.n("DECLANUM") == Num(declanum)) return r;
        return {};
    }

    std::string bytes(const char* fichero) {
        std::ifstream f(dir_ / fichero, std::ios::binary);
        std::stringstream ss;
        ss << f.rdbuf();
        return ss.str();
    }

    // Starts the program (one key for its key wait), makes the family
    // current (999: a new one) and runs the cover screens with the keys.
    Resultado corre(int familia, std::uint32_t regislis, const std::string& keys,
                    const PantallaCaratula& datos11 = {}) {
        HeadlessFrontend fe;
        fe.addText(" ");
        fe.addKeys(teclas(keys));
        Console con(fe);
        Qdx q(con, initialSettings());
        Resultado r;
        try {
            arranque(q);
            q.familia.MNUMERO = familia;
            q.familia.MREGISLIS = regislis;
            ENTRACAR(q, datos11);
            r.volvio = true;
            q.con.keyboard.present();
        } catch (const InputClosed&) {
        }
        for (int i = 0; i < Screen::Rows; ++i) {
            r.pantalla.push_back(fe.lineUtf8(i));
            r.crudo.push_back(fe.line(i));
        }
        r.bells = fe.bells();
        r.filaCursor = fe.cursorRow();
        r.columnaCursor = fe.cursorCol();
        r.MNUMERO = q.familia.MNUMERO;
        r.MREGISLIS = q.familia.MREGISLIS;
        r.MMENUDECLA = q.familia.MMENUDECLA;
        r.MNOMBRE = cp850ToUtf8(q.familia.MNOMBRE);
        q.db.closeAll();
        return r;
    }

    fs::path dir_;
};

// Keys that fill screen 1 of a new family: period accepted, declarant with
// his identity number confirmed, the person window, the address skipped
// with '.', and no spouse.
inline const std::string kDeclarante =
    "<Enter>"                                        // period 31-12-14
    "<Enter>12345678<Enter><Enter>GARCIA PEREZ JUAN<Enter><Enter><Enter>12<Enter>G<Enter>"
    "1<Enter>01011970<Enter><Enter><Enter>"          // person window
    ".";                                             // address skipped
inline const std::string kSinConyuge = "<Enter>";
inline const std::string kConyuge =
    "+<Enter>23<Enter><Enter>LOPEZ RUIZ ANA<Enter><Enter><Enter>12<Enter>"
    "2<Enter>02021972<Enter><Enter><Enter>";

}  // namespace qdx::prueba
