// A working folder with a chosen family, for the tests of the screens that
// work on one family (entry, viewer, finishing, filing): the delivered files
// installed, families written straight into LISTA14, and a run's context
// with the tables open and a family chosen and reserved as the family
// prompt leaves it.
//
//   qdxtest::CarpetaConFamilia carpeta("visor");        // family 1, a couple
//   ScenarioResult r = runScenario(sc, [](Console& c) {
//       qdxtest::Sesion s(c, qdxtest::kFamiliaPrueba);
//       ENTVISRE(s.q);
//   });
//
// Other families, with fields of their own:
//   WorkAreas db;
//   abreTablas(db);
//   qdxtest::escribeFamilia(db.area(kAreaLista), 4, {{1, "PEREZ RUIZ ANA"}}, {{"ELEDECLAR", "I"}});
//
// Tests that link the families library and below can use it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "families/lista14.h"
#include "families/renta.h"
#include "kit/areas.h"
#include "kit/context.h"
#include "kit/familia.h"
#include "kit/settings.h"
#include "kit/windows.h"
#include "platform/console.h"
#include "platform/workarea.h"
#include "support/workdir.h"

namespace qdxtest {

// Appends a LISTA14 record (family, role, name, then any other fields) and
// answers its record number.
inline std::uint32_t alta(qdx::WorkArea& l, int familia, int declanum, const std::string& nombre,
                          std::initializer_list<qdx::FieldAssign> otros = {}) {
    EXPECT_TRUE(l.appendBlank());
    const std::uint32_t reg = l.numeroRegistro();
    l.replace({{"RENTANUM", familia}, {"DECLANUM", declanum}, {"DECLANOM", nombre}});
    if (otros.size() > 0) l.replace(otros);
    l.unlock();
    return reg;
}

// A member with a return of his own: his digit (DECLANUM: 1 the declarant,
// 2 the spouse, 3-8 children 1-6) and name.
struct Miembro {
    int declanum;
    std::string nombre;
};

// Family `numero` as the cover screens leave it: the FAMILIA record, free,
// named after the first member, with CONYUCLA "+" when the spouse is a
// member and HIJOnCLA "+" for each child who is, and `otros` written over
// it; then one record per member.  Answers the FAMILIA record's number.
inline std::uint32_t escribeFamilia(qdx::WorkArea& l, int numero, const std::vector<Miembro>& miembros,
                                    std::initializer_list<qdx::FieldAssign> otros = {}) {
    const std::uint32_t familia =
        alta(l, numero, qdx::lista::kFamilia, miembros.empty() ? std::string() : miembros.front().nombre,
             {{"CARACTER", qdx::lista::caracter::kLibre}});
    l.go(familia);
    EXPECT_TRUE(l.bloqueoRegistro());
    for (const Miembro& m : miembros) {
        if (m.declanum == qdx::lista::kConyuge) l.replace("CONYUCLA", qdx::lista::cla::kConRenta);
        if (m.declanum > qdx::lista::kConyuge)
            l.replace(qdx::lista::campoHijo(qdx::lista::hijoDeDecla(m.declanum), "CLA"), qdx::lista::cla::kConRenta);
    }
    if (otros.size() > 0) l.replace(otros);
    l.unlock();
    for (const Miembro& m : miembros) alta(l, numero, m.declanum, m.nombre);
    return familia;
}

// The family every CarpetaConFamilia holds: number 1, a couple.
inline constexpr int kFamiliaPrueba = 1;
inline std::vector<Miembro> parejaPrueba() { return {{1, "GARCIA LOPEZ JUAN"}, {2, "MARTIN PEREZ ANA"}}; }

// A working folder with the delivered files installed, made the current
// directory while it lives, and family `numero` written into LISTA14.
class CarpetaConFamilia : public WorkDir {
public:
    explicit CarpetaConFamilia(const std::string& etiqueta, int numero = kFamiliaPrueba,
                               const std::vector<Miembro>& miembros = parejaPrueba())
        : WorkDir(etiqueta, true) {
        qdx::WorkAreas db;
        qdx::abreTablas(db);
        escribeFamilia(db.area(qdx::kAreaLista), numero, miembros);
    }
};

// A run's context on a console with the working folder's tables open, the
// main frame drawn and kept (MPANTAMENU), the bell on, confirmations off,
// and family `familia` chosen as the family prompt leaves it: reserved for
// this station (mark and reservation lock), the family context loaded, the
// family line on row 1, LISTA14 selected.  A family that cannot be taken
// fails the test.
struct Sesion {
    Sesion(qdx::Console& c, int familia) : q(c, qdx::initialSettings()) {
        q.mem.MMEMAVISO = "\x07";
        q.mem.MMEMCONFIR = "-";
        qdx::abreTablas(q.db);
        qdx::dibujaMarco(q);
        q.MPANTAMENU = c.screen.save(0, 0, qdx::Screen::Rows - 1, qdx::Screen::Cols - 1);
        EXPECT_EQ(qdx::tomaFamilia(q, familia), qdx::Eleccion::Elegida) << "familia " << familia;
        qdx::lineaFamilia(q);
        q.db.select(qdx::kAreaLista);
    }
    // ELEDECLAR of the chosen family as it is on disk now.
    std::string eledeclar() {
        qdx::WorkArea& l = q.db.area(qdx::kAreaLista);
        l.go(q.familia.MREGISLIS);
        return l.getC("ELEDECLAR");
    }
    qdx::Qdx q;
};

}  // namespace qdxtest
