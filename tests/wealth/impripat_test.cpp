// The wealth-tax filing batch and direct preparation: the option menu, the
// range, the count with its marks (member returns of finished families),
// the quantity, the files in \AEAT\714\ and the marking pass; marks left by
// an earlier run, a folder that cannot be written; direct preparation of
// every member and INTERPAT closed after it.  The cases both batches share
// are in tests/shell/lotes_test.cpp.
#include "wealth/impripat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <filesystem>
#include <string>
#include <vector>

#include "kit/areas.h"
#include "kit/semaforo.h"
#include "kit/settings.h"
#include "kit/windows.h"
#include "platform/console.h"
#include "platform/dbf.h"
#include "support/scenario.h"
#include "platform/text.h"
#include "support/oficina.h"
#include "support/sesion.h"
#include "support/kill_points.h"
#include "support/molde.h"
#include "support/pausa.h"
#include "support/station.h"
#include "support/workdir.h"
#include "wealth/familias.h"

namespace {

using namespace qdx;
namespace fs = std::filesystem;

using qdxtest::campo;

// The wealth batch's office: its own drive with \AEAT\714\ and the
// families above; a station there with its office mark and the
// developer's tax number.
struct LotePatrimonio : ::testing::Test {
    qdxtest::Oficina oficina{"lotepat", "714"};
    std::string hacienda = "X";

    LotePatrimonio() { qdxtest::familiasPatrimonio(); }
    fs::path agencia() const { return oficina.agencia(); }

    void prepara(Qdx& q) {
        q.mem.MMEMHACI = hacienda;
        q.mem.MMEMNIFDES = "B12345674";
    }
    void corre(const std::string& texto) {
        qdxtest::correLote(oficina, texto, "lotepat.scn", [this](Qdx& q) {
            prepara(q);
            ENTIMPPA(q);
        });
    }
    std::vector<std::string> escritos() const { return oficina.escritos(); }
    static std::string marcas() { return qdxtest::marcas(6); }
    static constexpr const char* kLibres = "[  ][  ][  ][  ][R ][  ]";
};

TEST_F(LotePatrimonio, TodoElRangoEscribeYMarca) {
    corre(R"(form lotepat
expect 3 18 " 3.- IMPRIMIR DECLARACIONES DE PATRIMONIO "
expect 14 17 "[4] Preparar Declaraciones para Internet"
keys 4
expect 3 20 " 3.4.- PREPARAR DECLARACIONES INTERNET "
expect 10 10 "Desde el Patrim. Número : "
expect 11 10 "Hasta \"    \"       \"    : "
keys <Enter><Enter>
expect 23 4 "Cantidad para imprimir entre límites :   4"
keys <Enter>
expect 17 10 "Borrar las anteriores   :      [+] Si"
keys <Enter><Enter>
expect 23 4 "¿ MARCAR COMO IMPRESAS LAS DECLARACIONES PROCESADAS ?"
keys +
expect 23 4 "¿ OPCION ?"
keys -
expect-end
)");
    EXPECT_EQ(escritos(), (std::vector<std::string>{"714001_1.PAT", "714002_1.PAT", "714002_2.PAT", "714002_3.PAT"}));
    EXPECT_EQ(campo(1, 1, "PATIMPRES"), "+X");
    EXPECT_EQ(campo(2, 3, "PATIMPRES"), "+X");
    EXPECT_EQ(campo(3, 1, "PATIMPRES"), "  ");
    EXPECT_EQ(campo(5, 1, "PATIMPRES"), "- ");
    EXPECT_EQ(marcas(), kLibres);
}

// A mark left by a run given up is not taken by a run over another range.
TEST_F(LotePatrimonio, MarcaDeUnaCorridaAbandonada) {
    qdxtest::ponCampo(1, 0, "CARACTER", " P");
    corre(R"(form lotepat
keys 4
keys 2<Enter>6<Enter>
expect 23 4 "Cantidad para imprimir entre límites :   3"
keys <Enter><Enter><Enter>
expect 23 4 "¿ MARCAR COMO IMPRESAS"
keys -
expect 23 4 "¿ OPCION ?"
keys -
expect-end
)");
    EXPECT_EQ(escritos(), (std::vector<std::string>{"714002_1.PAT", "714002_2.PAT", "714002_3.PAT"}));
    EXPECT_EQ(campo(1, 1, "PATIMPRES"), "- ");
    EXPECT_EQ(marcas(), kLibres);
}

TEST_F(LotePatrimonio, SinCarpetaNoMarcaNada) {
    fs::remove_all(agencia());
    corre(R"(form lotepat
keys 4<Enter><Enter><Enter><Enter><Enter>
expect 23 4 "¡ NO SE PUEDE CREAR \\AEAT\\714\\714001_1.PAT ! Pulse una tecla"
keys x
expect 23 4 "¿ OPCION ?"
keys -
expect-end
)");
    EXPECT_EQ(campo(1, 1, "PATIMPRES"), "- ");
    EXPECT_EQ(marcas(), kLibres);
    WorkAreas db;
    db.use(1, "INTERPAT", "", OpenMode::Exclusive);
    EXPECT_EQ(db.area(1).recCount(), 0u);
}

// Every return of the range filed: the batch says there is nothing to
// file instead of asking for a quantity of 0.
TEST_F(LotePatrimonio, TodasImpresasNoHayPatrimonios) {
    corre(R"(form lotepat
keys 4
keys 6<Enter>6<Enter>
expect 23 4 "¡ NO HAY PATRIMONIOS ENTRE LOS LIMITES !"
keys x
expect 23 4 "¿ OPCION ?"
keys -
expect-end
)");
    EXPECT_TRUE(escritos().empty());
    EXPECT_EQ(marcas(), kLibres);
}

// The wealth batch run on a console of its own with the keys given.
void loteConTeclas(const qdx::DosPaths& rutas, const std::string& teclas) {
    HeadlessFrontend fe(Scenario::parse("keys " + teclas).keys);
    Console c(fe);
    qdxtest::Puesto p(c, rutas);
    p.q.mem.MMEMHACI = "X";
    p.q.mem.MMEMNIFDES = "B12345674";
    ENTIMPPA(p.q);
}

// The batch killed at every write in turn (the count's marks, the erasing
// of the previous run's files, the files, the list, the marks): after each
// kill every return marked filed has its whole file, and the next run
// leaves every return of the range filed with its file and no mark behind.
TEST_F(LotePatrimonio, MatadoEnCadaEscrituraSoloMarcaLoQueTieneFichero) {
    std::ofstream(agencia() / "714009_1.PAT") << "VIEJO";
    {
        WorkAreas db;
        WorkArea& a = db.use(1, "INTERPAT");
        ASSERT_TRUE(a.appendFilled({{"TEXTO", "\\AEAT\\714\\714009_1.PAT"}}));
    }
    const qdxtest::Molde molde(oficina.dir());
    const std::vector<std::pair<int, int>> devueltas{{1, 1}, {2, 1}, {2, 2}, {2, 3}};
    auto entero = [this](int f, int d) {
        const std::string b = qdxtest::Oficina::lee(agencia() / nombreFormulario("714", f, d, "PAT"));
        return b.starts_with("<T714020140A0000>") && b.ends_with("</T714020140A0000>\r\n");
    };
    long rondas = 0;
    auto comprueba = [&](long k) {
        ++rondas;
        for (const auto& [f, d] : devueltas) {
            if (campo(f, d, "PATIMPRES") == "+X") {
                EXPECT_TRUE(entero(f, d)) << "round " << k << ": " << f << "/" << d;
            }
        }
        int pendientes = 0;
        for (const auto& [f, d] : devueltas) pendientes += campo(f, d, "PATIMPRES") != "+X";
        loteConTeclas(oficina.rutas(), pendientes == 0 ? "4<Enter><Enter>x-" : "4<Enter><Enter><Enter><Enter><Enter>+-");
        for (const auto& [f, d] : devueltas) {
            EXPECT_EQ(campo(f, d, "PATIMPRES"), "+X") << "round " << k << ": " << f << "/" << d;
            EXPECT_TRUE(entero(f, d)) << "round " << k << ": " << f << "/" << d;
        }
        EXPECT_EQ(marcas(), kLibres) << "round " << k;
    };
    const long muertes = qdxtest::killAtEveryWrite(
        [&] { molde.restaura(); },
        [this] { loteConTeclas(oficina.rutas(), "4<Enter><Enter><Enter>+<Enter>+-"); }, comprueba);
    EXPECT_GE(muertes, 10);
    EXPECT_EQ(rondas, muertes + 1);
    std::printf("wealth batch: %ld rounds, %ld kills\n", rondas, muertes);
}

// The current family as the family prompt leaves it, for direct
// preparation.
void eligeFamilia(Qdx& q, int numero, const std::string& digitos) {
    WorkArea& l = q.db.area(kAreaLista);
    for (l.goTop(); !l.eof(); l.skip())
        if (l.getN("RENTANUM") == Num(numero) && l.getN("DECLANUM").isZero()) break;
    q.familia.MNUMERO = Num(numero);
    q.familia.MREGISLIS = l.numeroRegistro();
    q.familia.MMENUDECLA = digitos;
}

// A file gone before the marking question: its return is not marked filed
// and is listed; the others are marked.
TEST_F(LotePatrimonio, SinSuFicheroNoSeMarcaImpresa) {
    HeadlessFrontend fe;
    Console c(fe);
    std::vector<std::vector<std::string>> pantallas;
    fe.onWait([&](HeadlessFrontend& f) {
        pantallas.push_back(f.lines());
        if (f.line(23).find(cp("¿ MARCAR")) != std::string::npos) fs::remove(agencia() / "714002_2.PAT");
    });
    // Option 4, whole range, whole quantity, no erasing, write, mark, a key
    // for the list, leave.
    fe.addKeys({'4', key::Enter, key::Enter, key::Enter, key::Enter, key::Enter, '+', 'x', '-'});
    {
        qdxtest::Puesto p(c, oficina.rutas());
        prepara(p.q);
        ENTIMPPA(p.q);
    }
    ASSERT_GE(pantallas.size(), 3u);
    const std::vector<std::string>& lista = pantallas[pantallas.size() - 2];
    EXPECT_NE(lista[6].find(cp(" DECLARACIONES SIN FICHERO, NO MARCADAS ")), std::string::npos) << lista[6];
    EXPECT_EQ(lista[8].substr(13, 6), "002/2 ");
    EXPECT_EQ(lista[23].substr(4, 51), cp("¡ QUEDAN SIN FICHERO Y SIN MARCAR ! Pulse una tecla"));
    EXPECT_EQ(campo(1, 1, "PATIMPRES"), "+X");
    EXPECT_EQ(campo(2, 1, "PATIMPRES"), "+X");
    EXPECT_EQ(campo(2, 2, "PATIMPRES"), "- ");
    EXPECT_EQ(campo(2, 3, "PATIMPRES"), "+X");
    EXPECT_EQ(marcas(), kLibres);
}

// Direct preparation: every member gets a file whatever its status, both
// are marked by the answer, and INTERPAT is free for another station after.
TEST_F(LotePatrimonio, PreparacionDirecta) {
    qdxtest::ponCampo(2, 2, "PATIMPRES", "+X");
    const ScenarioResult r = runScenario(Scenario::parse(R"(form directa
expect 3 13 " 1.8.1.- PREPARACION FICHEROS INTERNET DE PATRIMONIO "
expect 7 2 "1.- SANZ GIL LUIS"
expect 8 62 "IMPRESA  "
expect 9 62 "PENDIENTE"
expect 23 4 "¿ PREPARAR ?  [ ]  [I] Internet / [-] Salir"
keys I
expect 23 4 "¿ MARCAR COMO IMPRESA LA DECLARACION PROCESADA ?"
keys -
expect-end
)", "directa.scn"),
                                         [this](Console& c) {
                                             qdxtest::Puesto p(c, oficina.rutas());
                                             Qdx& q = p.q;
                                             prepara(q);
                                             eligeFamilia(q, 2, "0123");
                                             IMPDIRPA(q);
                                             EXPECT_FALSE(q.db.area(kAreaListas).used());
                                         });
    EXPECT_TRUE(r.ok()) << r.report();
    EXPECT_EQ(escritos(), (std::vector<std::string>{"714002_1.PAT", "714002_2.PAT", "714002_3.PAT"}));
    for (int d = 1; d <= 3; ++d) EXPECT_EQ(campo(2, d, "PATIMPRES"), "- ") << d;
    // Another station can open the list now.
    qdxtest::Station otra([](int, int out) {
        WorkAreas db;
        bool ok = true;
        try {
            db.use(1, "INTERPAT", "", OpenMode::Exclusive);
        } catch (const DbfError&) {
            ok = false;
        }
        qdxtest::Station::answer(out, ok ? '1' : '0');
    });
    EXPECT_EQ(otra.receive(), '1');
    EXPECT_EQ(otra.wait(), 0);
}

}  // namespace
