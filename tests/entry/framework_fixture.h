// A run's context over a temporary working directory holding the delivered
// tables, a family 7 with its declarant written straight into LISTA14, and
// the keys of one element pass given as a script.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "entry/elemento.h"
#include "registros/renta14.h"
#include "platform/console.h"
#include "platform/cp850.h"
#include "platform/frontend.h"
#include "platform/headless.h"
#include "platform/text.h"
#include "kit/areas.h"
#include "kit/settings.h"
#include "support/num.h"
#include "support/workdir.h"

namespace qdx::test {

// Enter, the key the element scenarios type most.
inline constexpr int E = key::Enter;

// An amount as the entry screens show it in the amount mask.
inline std::string importe(const char* v) { return formatMask(*Num::parse(v), kMascaraImporte); }

constexpr int kFamilia = 7;

class MarcoTest : public ::testing::Test {
protected:
    void SetUp() override {
        work_ = std::make_unique<qdxtest::WorkDir>("qdx_marco", true);
        con_ = std::make_unique<Console>(fe_);
        q_ = std::make_unique<Qdx>(*con_, initialSettings());
        abreTablas(q().db);
        q().mem.MMEMCONFIR = "+";
        q().con.entry.confirm = true;
        // Family record and declarant 1.
        WorkArea& l = q().db.select(kAreaLista);
        ASSERT_TRUE(l.appendBlank());
        l.replace({{"RENTANUM", kFamilia}, {"DECLANUM", 0}, {"PATIMPRES", "0 "}, {"ELEDECLAR", "S"}});
        q().familia.MREGISLIS = l.numeroRegistro();
        l.unlock();
        ASSERT_TRUE(l.appendBlank());
        l.replace({{"RENTANUM", kFamilia}, {"DECLANUM", 1}});
        l.unlock();
        q().familia.MNUMERO = kFamilia;
        q().familia.MCOMUNIDAD = 9;
        e.MAPARTADO = "A ";
        e.MDECLAR = "1";
        e.MAMBITO = claveGrupo(kFamilia, 1, "A ");
    }
    void TearDown() override {
        q_.reset();
        con_.reset();
        work_.reset();
    }
    Qdx& q() { return *q_; }
    WorkArea& renta() { return q().db.area(kAreaRenta14); }
    WorkArea& lista() { return q().db.area(kAreaLista); }

    // The section screen painted and kept, as the driver does on entry.
    void pantalla(std::string_view apartado) {
        F_PANTA(q(), apartado);
        e.MPANTAENTR = q().con.screen.save(2, 0, 24, Screen::Cols - 1);
    }
    // Entering a section of declarant 1: its group and its screen.
    void seccion(const char* apartado) {
        e.MAPARTADO = apartado;
        e.MAMBITO = claveGrupo(kFamilia, 1, apartado);
        pantalla(apartado);
    }
    // An element written straight into RENTA14; amounts k -> value.
    std::uint32_t elemento(int num, const std::string& texto, std::vector<std::pair<int, Num>> v = {},
                           const char* apartado = "A ", const char* clave = "  ") {
        WorkArea& r = q().db.select(kAreaRenta14);
        EXPECT_TRUE(r.appendBlank());
        r.replace({{"RENTANUM", kFamilia},
                   {"DECLANUM", 1},
                   {"APARTADO", apartado},
                   {"ELEMENTO", num},
                   {"CLAVE", clave},
                   {"TEXTO", padRight(texto, 70)}});
        for (auto& [k, x] : v) r.replace(campoValor(k), x);
        r.unlock();
        return r.numeroRegistro();
    }
    // The driver's start of a declarant: MREGIS found, totals and highest
    // number from the summary pass.
    void resumen(const PantallaSeccion& p) {
        resumenRutina([&p](Qdx& qq, ContextoElemento& ee) { pasoPantalla(qq, ee, p); });
    }
    // The same through a section's screen routine (DATOSOD, DATOSD ...).
    void resumenRutina(const RutinaPantalla& rutina) {
        e.MREGIS = primerRegistroGrupo(renta(), e.MAMBITO);
        e.MNUEVOELE = 0;
        q().MPASA = " ";
        rutina(q(), e);
    }
    // One element pass: a new one (recno 0, edit mode) or an existing one
    // shown (display mode) with these keys.
    void pasa(const PantallaSeccion& p, std::uint32_t recno, const std::vector<int>& teclas) {
        pasaRutina([&p](Qdx& qq, ContextoElemento& ee) { pasoPantalla(qq, ee, p); }, recno, teclas);
    }
    // The same through a section's screen routine.
    void pasaRutina(const RutinaPantalla& rutina, std::uint32_t recno, const std::vector<int>& teclas) {
        fe_.addKeys(teclas);
        e.MREGISELE = recno;
        if (recno) {
            renta().go(recno);
            e.MELEMENTO = renta().getN("ELEMENTO");
        }
        q().MPASA = recno ? "+" : "-";
        rutina(q(), e);
        EXPECT_EQ(fe_.position(), fe_.size()) << "keys left over";
    }
    Num valorDe(std::uint32_t recno, int k) {
        renta().go(recno);
        return renta().getN(campoValor(k));
    }
    std::string texto(std::uint32_t recno) {
        renta().go(recno);
        return renta().getC("TEXTO");
    }
    bool borrado(std::uint32_t recno) {
        q().db.hideDeleted = false;
        renta().go(recno);
        bool b = renta().marcaBorrado();
        q().db.hideDeleted = true;
        return b;
    }
    int registrosVivos() {
        int n = 0;
        recorreGrupo(renta(), e.MAMBITO, [&](WorkArea&) { return ++n, true; });
        return n;
    }
    std::string estadoFamilia(const char* campo) {
        lista().go(q().familia.MREGISLIS);
        return lista().getC(campo);
    }
    // A screen row as stored (code page 850, one byte per column).
    std::string fila(int r) { return q().con.screen.line(r); }

    std::unique_ptr<qdxtest::WorkDir> work_;
    HeadlessFrontend fe_;
    std::unique_ptr<Console> con_;
    std::unique_ptr<Qdx> q_;
    ContextoElemento e;
};

// Columns col .. col + ancho - 1 of a screen row.
inline std::string en(const std::string& linea, int col, int ancho) {
    return linea.substr(static_cast<size_t>(col), static_cast<size_t>(ancho));
}

// Keys: text typed byte by byte, then named keys.
inline std::vector<int> teclas(std::initializer_list<std::variant<int, const char*>> partes) {
    std::vector<int> v;
    for (const auto& p : partes) {
        if (std::holds_alternative<int>(p)) v.push_back(std::get<int>(p));
        else for (const char* c = std::get<const char*>(p); *c; ++c) v.push_back(static_cast<unsigned char>(*c));
    }
    return v;
}
inline std::vector<int> repite(int k, int n) { return std::vector<int>(static_cast<size_t>(n), k); }
inline std::vector<int> operator+(std::vector<int> a, const std::vector<int>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}  // namespace qdx::test
