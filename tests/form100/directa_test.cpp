// Direct preparation of the current family's income-tax files (family
// option 8) and the review of the PDF step's error files (option 9), on the
// fixture families, with the keys a user types.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "declaraciones.h"
#include "families/renta.h"
#include "form100/directa.h"
#include "kit/familia.h"
#include "kit/rutinas.h"
#include "support/golden.h"

namespace {

using namespace qdx;
using qdxtest::campo;
namespace fs = std::filesystem;

class Directa : public qdxtest::Declaraciones {
public:
    // Family `numero` chosen as the family prompt leaves it.
    void elige(int numero) {
        ASSERT_EQ(tomaFamilia(q, Num(numero)), Eleccion::Elegida) << numero;
        lineaFamilia(q);
    }

    // Runs `rutina` with the keys typed; every wait for a key notes row 23
    // in `filas23` and the whole screen in `pantallas`.  Answers the exit
    // status asked for by the routine (-1 when it returned).
    int ejecuta(const std::string& teclas, const std::function<void()>& rutina) {
        fe.addText(teclas);
        fe.onWait([this](HeadlessFrontend& f) {
            filas23.push_back(f.line(23));
            pantallas.push_back(f.lines());
        });
        try {
            rutina();
        } catch (const FinPrograma& fin) {
            return fin.estado;
        }
        return -1;
    }
    int ire(const std::string& teclas) {
        return ejecuta(teclas, [this] { IMPRDIRE(q, escritores); });
    }

    int veces(const std::string& texto) const {
        int n = 0;
        for (const auto& f : filas23) n += f.find(cp(texto)) != std::string::npos;
        return n;
    }
    // Row `row` (CP850) of the screen at the wait number `espera`.
    std::string fila(std::size_t espera, int row) const { return pantallas.at(espera).at(row); }
    // True when row 23 at that wait holds the text (UTF-8) at `col`.
    bool en23(std::size_t espera, const std::string& texto, std::size_t col = 4) const {
        return filas23.at(espera).compare(col, cp(texto).size(), cp(texto)) == 0;
    }

    fs::path trabajo(const std::string& nombre) const { return oficina.dir() / nombre; }
    std::string lee(const std::string& nombre) const { return qdxtest::Oficina::lee(trabajo(nombre)); }

    std::vector<std::string> filas23;
    std::vector<std::vector<std::string>> pantallas;
};

TEST_F(Directa, JointFamilyForInternetWritesOneFileAndStaysInTheProgram) {
    elige(qdxtest::kConjunta);
    // Income tax, Internet, mark as filed, then leave the option.
    EXPECT_EQ(ire("1I+-"), -1);
    const fs::path escrito = oficina.agencia() / "100022_0.REN";
    ASSERT_TRUE(fs::exists(escrito));
    // The file of the page writers' fixture, but for the file reference of
    // page 1: here the path in \AEAT\100\, without its backslashes and
    // cut to its 20 characters.
    std::string esperado = qdxtest::Oficina::lee(qdxtest::goldenPath("paginas/100022_0.REN"));
    const std::string referencia = "100022_0.REN        ";
    const auto pos = esperado.find(referencia);
    ASSERT_NE(pos, std::string::npos);
    EXPECT_EQ(esperado.find(referencia, pos + 1), std::string::npos);
    esperado.replace(pos, referencia.size(), "AEAT 100 100022_0.RE");
    const std::string producido = qdxtest::Oficina::lee(escrito);
    const auto diferencia = std::mismatch(producido.begin(), producido.end(), esperado.begin(), esperado.end());
    EXPECT_TRUE(producido == esperado) << "first difference at offset " << (diferencia.first - producido.begin())
                                       << " of " << producido.size() << " / " << esperado.size();
    EXPECT_EQ(veces("¿ MARCAR COMO IMPRESA LA DECLARACION PROCESADA ?"), 1);
    // Back at the option's question after the file: the run goes on.
    EXPECT_TRUE(en23(filas23.size() - 1, "DECLARACION   [ ]  [-] Salir / [1] Renta / [2] Patrimonio"));
    EXPECT_EQ(campo(qdxtest::kConjunta, 0, "RENIMPRES"), "+ ");
    EXPECT_FALSE(fs::exists(trabajo("PAPELREN.BAT")));
    // The list of the Internet files names it.
    WorkAreas db;
    db.use(1, "INTERREN");
    WorkArea& lista = db.area(1);
    ASSERT_EQ(lista.recCount(), 1u);
    lista.goTop();
    EXPECT_EQ(trim(lista.getC("TEXTO")), "\\AEAT\\100\\100022_0.REN");
}

TEST_F(Directa, TheScreenListsEachReturnWithItsClassAndStatus) {
    elige(4);  // declarant filed, spouse pending
    ire("1---");
    ASSERT_GE(pantallas.size(), 2u);
    // The wait at "¿ PREPARAR ?".
    EXPECT_NE(fila(1, 3).find(" 1.8.1.- IMPRESION/PREPARACION DIRECTA DE RENTA "), std::string::npos);
    EXPECT_EQ(fila(1, 5).substr(6, 10), "DECLARANTE");
    EXPECT_EQ(fila(1, 5).substr(47, 24), "CLASE          IMPRESION");
    EXPECT_EQ(fila(1, 7).substr(2, 18), "1.- LOPEZ VERA PED");
    EXPECT_EQ(fila(1, 7).substr(47, 24), "ORDINARIA      IMPRESA  ");
    EXPECT_EQ(fila(1, 8).substr(47, 24), "ORDINARIA      PENDIENTE");
}

TEST_F(Directa, NothingPreparedAndNotMarked) {
    elige(3);  // separate returns, the spouse's "- "
    // "-" at the preparation, "-" at the marking question, "-" to leave.
    EXPECT_EQ(ire("1---"), -1);
    EXPECT_EQ(veces("¿ MARCAR COMO IMPRESA LA DECLARACION PROCESADA ?"), 1);
    EXPECT_TRUE(fs::is_empty(oficina.agencia()));
    EXPECT_FALSE(fs::exists(trabajo("100003_1.REN")));
    EXPECT_FALSE(fs::exists(trabajo("PAPELREN.BAT")));
    EXPECT_EQ(campo(3, 1, "RENIMPRES"), "  ");
    EXPECT_EQ(campo(3, 2, "RENIMPRES"), "  ");
}

TEST_F(Directa, AClassCReturnLastIsSkippedAndTheBatchListsTheOthers) {
    WorkArea& l = q.db.area(kAreaLista);
    ASSERT_TRUE(l.busquedaClave(Num(4)));
    qdxtest::campos(l, l.numeroRegistro() + 2, {{"TIPDECLAR", "C"}});
    elige(4);
    // Bridge files; a key for the refusal of the class "C" return; filed;
    // a key for the list of the returns left without a file.
    EXPECT_EQ(ire("1B +x"), 2);
    EXPECT_EQ(veces("4/2.- ROMERO SAEZ LUZ : CLASE SIN IMPRESO !"), 1);
    EXPECT_TRUE(fs::exists(trabajo("100004_1.REN")));
    EXPECT_FALSE(fs::exists(trabajo("100004_2.REN")));
    EXPECT_EQ(lee("PAPELREN.BAT"), "if exist 100004_1.REN call hextravo 100 100004_1 N N E\r\n");
    EXPECT_EQ(q.mem.MMEMABANDO, "-");
    EXPECT_TRUE(en23(filas23.size() - 2, "¿ MARCAR"));
    EXPECT_TRUE(en23(filas23.size() - 1, "¡ QUEDAN SIN FICHERO Y SIN MARCAR !"));
    EXPECT_EQ(fila(pantallas.size() - 1, 8).substr(13, 6), "004/2 ");
    EXPECT_EQ(fe.line(23).substr(4, 53), "GENERANDO FICHEROS PDF EN DIRECTORIO \\RENTA14\\PDF ...");
    // Only the return with a file is marked filed.
    EXPECT_EQ(campo(4, 1, "RENIMPRES"), "+ ");
    EXPECT_EQ(campo(4, 2, "RENIMPRES"), "  ");
}

TEST_F(Directa, OnlyUnwritableReturnsEndNoRunAndExportNoBatch) {
    WorkArea& l = q.db.area(kAreaLista);
    ASSERT_TRUE(l.busquedaClave(Num(1)));
    qdxtest::campos(l, l.numeroRegistro() + 1, {{"TIPDECLAR", "C"}});
    elige(1);
    EXPECT_EQ(ire("1B --"), -1);
    EXPECT_FALSE(fs::exists(trabajo("100001_1.REN")));
    EXPECT_FALSE(fs::exists(trabajo("PAPELREN.BAT")));
    EXPECT_NE(q.mem.MMEMABANDO, "-");
}

TEST_F(Directa, NoFileWrittenAsksNoMarkingQuestion) {
    // No \AEAT\100\: the Internet file cannot be made.
    fs::remove_all(oficina.agencia());
    elige(3);
    // Internet; a key for the message; "+" would mark the returns filed if
    // the marking question came; "-" leaves.
    ire("1I +-");
    EXPECT_EQ(veces("¿ MARCAR COMO IMPRESA LA DECLARACION PROCESADA ?"), 0);
    EXPECT_EQ(campo(3, 1, "RENIMPRES"), "  ");
    EXPECT_EQ(campo(3, 2, "RENIMPRES"), "- ");
}

TEST_F(Directa, APendingBatchRefusesABridgeRunBeforeAnythingIsErased) {
    std::ofstream(trabajo("PAPELREN.BAT"), std::ios::binary)
        << "if exist 100003_1.REN call hextravo 100 100003_1 N N E\r\n";
    std::ofstream(trabajo("100003_1.REN"), std::ios::binary) << "otra estacion";
    {
        // The list of the pending batch, as the other station left it.
        WorkAreas db;
        db.use(1, "PAPELREN");
        ASSERT_TRUE(db.area(1).appendBlank());
        db.area(1).replace("TEXTO", "if exist 100003_1.REN call hextravo 100 100003_1 N N E");
    }
    elige(1);
    EXPECT_EQ(ire("1B -"), -1);
    EXPECT_EQ(veces("¡ PASO PDF PENDIENTE: SALGA Y ENTRE CON EL LANZADOR ! Pulse una tecla"), 1);
    EXPECT_EQ(lee("100003_1.REN"), "otra estacion");
    EXPECT_FALSE(fs::exists(trabajo("100001_1.REN")));
    EXPECT_EQ(campo(1, 1, "RENIMPRES"), "  ");  // no marking question either

    // The writer itself refuses under the list's exclusive open.
    CorridaRenta c;
    c.MINTERNET = "-";
    c.MCANTIDAD = 1;
    DeclaracionRenta d;
    d.MDECLAR = "1";
    std::string error;
    EXPECT_FALSE(F_FICHEREN(q, c, d, escritores, error));
    EXPECT_TRUE(c.detenida);
    EXPECT_EQ(error, cp("¡ PASO PDF PENDIENTE: SALGA Y ENTRE CON EL LANZADOR ! Pulse una tecla"));
    EXPECT_EQ(lee("100003_1.REN"), "otra estacion");
}

TEST_F(Directa, UnfinishedOrNeverActivatedReturnsAreRefused) {
    elige(5);  // unfinished
    EXPECT_EQ(ire("1 "), -1);
    EXPECT_TRUE(en23(filas23.size() - 1, "¡ RENTA SIN ACABAR !. Pulse una tecla ..."));
    liberaFamilia(q);

    WorkArea& l = q.db.area(kAreaLista);
    ASSERT_TRUE(l.busquedaClave(Num(1)));
    qdxtest::campos(l, l.numeroRegistro(), {{"ELEDECLAR", "0"}});
    elige(1);
    filas23.clear();
    EXPECT_EQ(ire("1"), -1);
    EXPECT_EQ(q.MMENSAJE, cp(" ¡ RENTA SIN ACTIVAR !      "));
    EXPECT_FALSE(fs::exists(oficina.agencia() / "100001_1.REN"));
}

TEST_F(Directa, WealthChoiceCallsTheWealthPreparationByNameWhenFinished) {
    int llamadas = 0;
    registraRutina(q, "IMPDIRPA", [&llamadas](Qdx&) { ++llamadas; });
    WorkArea& l = q.db.area(kAreaLista);
    ASSERT_TRUE(l.busquedaClave(Num(1)));
    const std::uint32_t reg = l.numeroRegistro();
    qdxtest::campos(l, reg, {{"PATIMPRES", "  "}});
    elige(1);
    EXPECT_EQ(ire("2 "), -1);
    EXPECT_TRUE(en23(filas23.size() - 1, "¡ PATRIMONIO SIN ACABAR !. Pulse una tecla ..."));
    EXPECT_EQ(llamadas, 0);
    qdxtest::campos(l, reg, {{"PATIMPRES", "- "}});
    EXPECT_EQ(ire("2-"), -1);
    EXPECT_EQ(llamadas, 1);
}

// ---- Option 9 -----------------------------------------------------------

TEST_F(Directa, OnlyTheSpousesErrorFileIsListedAndShown) {
    std::ofstream(trabajo("100003_2.ERR"), std::ios::binary)
        << "HEXTRAVO - ERRORES EN EL FICHERO 100003_2.REN\r\n\r\nCABECERA NO VALIDA.\r\n";
    elige(3);
    // The spouse, Esc out of the view, "-" at printing, "-" to leave.
    EXPECT_EQ(ejecuta("2\x1b--", [this] { ENTRAERR(q); }), -1);
    ASSERT_GE(pantallas.size(), 4u);
    // The choice: the spouse alone, on row 6 with the class.
    EXPECT_EQ(fila(0, 5).substr(6, 10), "DECLARANTE");
    EXPECT_EQ(fila(0, 6).substr(2, 17), "2.- DIAZ MORA EVA");
    EXPECT_EQ(fila(0, 6).substr(47, 12), "ORDINARIA   ");
    EXPECT_EQ(fila(0, 7).substr(1, 78), std::string(78, ' '));
    EXPECT_TRUE(en23(0, "DECLARANTE    [ ]  [-] Salir   Elija el declarante a visualizar"));
    // The view: the file from row 5, column 1.
    EXPECT_EQ(fila(1, 5).substr(1, 45), "HEXTRAVO - ERRORES EN EL FICHERO 100003_2.REN");
    EXPECT_EQ(fila(1, 7).substr(1, 19), "CABECERA NO VALIDA.");
    EXPECT_TRUE(en23(1, "Pulse la tecla [Esc] para salir"));
    EXPECT_TRUE(en23(2, "¿ IMPRIMIR ?  [ ]  [-] Salir    ¡ Prepare la Impresora !"));
    // The list again after the view.
    EXPECT_EQ(fila(3, 6).substr(2, 17), "2.- DIAZ MORA EVA");
}

TEST_F(Directa, ReturnsWithoutErrorFiles) {
    struct Caso {
        int familia;
        const char* mensaje;
    };
    for (const Caso& c : {Caso{3, "¡ RENTAS SIN ERRORES !. Pulse una tecla ..."},
                          Caso{qdxtest::kConjunta, "¡ RENTA SIN ERRORES !. Pulse una tecla ..."}}) {
        elige(c.familia);
        filas23.clear();
        EXPECT_EQ(ejecuta(" ", [this] { ENTRAERR(q); }), -1);
        ASSERT_FALSE(filas23.empty());
        EXPECT_TRUE(en23(filas23.size() - 1, c.mensaje)) << c.familia;
        liberaFamilia(q);
    }
}

}  // namespace
