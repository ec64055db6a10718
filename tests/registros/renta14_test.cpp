// RENTA14 on a small fixture: a temporary table made from the delivered
// RENTA14.RES with its three index files, records written straight in.
#include "registros/renta14.h"

#include <gtest/gtest.h>

#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/text.h"
#include "support/workdir.h"

namespace {

using namespace qdx;

// Each test gets a fresh temporary directory with RENTA14 open in its area and the indexes from
// indicesRenta14 attached before any record is added.
class Renta14Test : public ::testing::Test {
protected:
    void SetUp() override {
        work_ = std::make_unique<qdxtest::WorkDir>("qdx_renta14", true);
        db_.use(kAreaRenta14, "RENTA14", "RENTA14");
        r().setIndexes(indicesRenta14());
    }
    // Tables are closed first, so the directory is removed only after nothing in it is open.
    void TearDown() override {
        db_.closeAll();
        work_.reset();
    }
    WorkArea& r() { return db_.area(kAreaRenta14); }

    // Appends a blank record and fills the key fields, class and text, plus VALOR1 when valor1 is
    // nonzero (zero leaves the amount as appended). It then unlocks and returns the new record
    // number.
    std::uint32_t add(int fam, int decl, const char* apartado, int elem, const char* clave = "  ",
                      const char* texto = "ELEMENTO", int valor1 = 0) {
        EXPECT_TRUE(r().appendBlank());
        r().replace({{"RENTANUM", fam},
                     {"DECLANUM", decl},
                     {"APARTADO", apartado},
                     {"ELEMENTO", elem},
                     {"CLAVE", clave},
                     {"TEXTO", texto}});
        if (valor1) r().replace(campoValor(1), Num(valor1));
        r().unlock();
        return r().numeroRegistro();
    }
    // Deleting needs the record lock, and ASSERT stops the test if the lock cannot be taken.
    void del(std::uint32_t recno) {
        r().go(recno);
        ASSERT_TRUE(r().bloqueoRegistro());
        r().del();
        r().unlock();
    }
    // Collects ELEMENTO from each record recorreGrupo visits, in visiting order; the body returns
    // true to keep walking.
    std::vector<int> elementos(std::string_view ambito) {
        std::vector<int> v;
        recorreGrupo(r(), ambito, [&](WorkArea& e) {
            v.push_back(static_cast<int>(e.getN("ELEMENTO").toLong()));
            return true;
        });
        return v;
    }

    std::unique_ptr<qdxtest::WorkDir> work_;
    WorkAreas db_;
};

// Numbers are right-aligned, with the family in three places and the declarant digit in one.
// claveGrupo drops the trailing blank of "A " ("  71A") while claveOrden1 keeps it ("  71A "), and
// claveOrden2 puts the code before the digit.
TEST(Renta14Claves, KeysAreRightAlignedNumbersAndCodes) {
    struct Caso {
        std::string obtenido, esperado;
    };
    const Caso casos[] = {
        {claveGrupo(7, 1, "A "), "  71A"},
        {claveGrupo(7, 1, "C1"), "  71C1"},
        {claveGrupo(998, 8, "F2"), "9988F2"},
        {claveGrupo(998, 0, "B "), "9980B"},
        {claveOrden1(7, 1, "A "), "  71A "},
        {claveOrden2(7, "A ", 1), "  7A 1"},
        {claveOrden3(12, 0, "BA"), " 120BA"},
        {claveFamiliaSeccion(45, "C1"), " 45C1"},
        {claveDeclaranteClase(7, 2, "F6"), "  72F6"},
    };
    for (const Caso& c : casos) EXPECT_EQ(c.obtenido, c.esperado);
}

// A section makes a record an element, and a class code makes it an item, which is free only when
// the section is blank. BA, FA and FB mark the bank account, invoice line and invoice bank, and
// all blanks is none of these.
TEST(Renta14Claves, RecordKinds) {
    struct Caso {
        const char* apartado;
        const char* clave;
        bool elemento, bien, libre, ba, fa, fb;
    };
    const Caso casos[] = {
        {"A ", "  ", true, false, false, false, false, false},
        {"B ", "A ", true, true, false, false, false, false},   // income element with a wealth class
        {"  ", "C3", false, true, true, false, false, false},   // free wealth item
        {"  ", "DE", false, true, true, false, false, false},
        {"  ", "BA", false, false, false, true, false, false},
        {"  ", "FA", false, false, false, false, true, false},
        {"  ", "FB", false, false, false, false, false, true},
        {"  ", "  ", false, false, false, false, false, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.apartado) + "/" + c.clave);
        TiposRegistro t = tiposRegistro(c.apartado, c.clave);
        EXPECT_EQ(t.elemento, c.elemento);
        EXPECT_EQ(t.bien, c.bien);
        EXPECT_EQ(t.bienLibre(), c.libre);
        EXPECT_EQ(t.cuentaBanco, c.ba);
        EXPECT_EQ(t.lineaFactura, c.fa);
        EXPECT_EQ(t.bancoFactura, c.fb);
    }
}

// Only family 7, declarant 1, section A may be walked. Neighbours share parts of the key:
// declarant 2, section B, family 17 (" 171A"), family 70, sections C1 and C2 and declarant 0.
TEST_F(Renta14Test, GroupWalkSelectsOneDeclarantsSectionOnly) {
    std::uint32_t primero = add(7, 1, "A ", 1);
    add(7, 2, "A ", 1);
    add(7, 1, "B ", 1);
    add(17, 1, "A ", 1);   // " 171A": another family that ends in 7
    add(70, 1, "A ", 1);
    add(7, 1, "A ", 2);
    add(7, 1, "C1", 1);
    add(7, 1, "C2", 1);
    add(7, 0, "A ", 9);
    add(7, 1, "A ", 5);

    EXPECT_EQ(elementos(claveGrupo(7, 1, "A ")), (std::vector<int>{1, 2, 5}));
    // Elements come back as 1, 2, 5 although 5 was added last. recorreGrupo returns the first
    // record it visits, or 0 when the group is empty.
    EXPECT_EQ(recorreGrupo(r(), claveGrupo(7, 1, "A "), [](WorkArea&) { return true; }), primero);
    EXPECT_EQ(elementos(claveGrupo(7, 1, "C1")), (std::vector<int>{1}));
    EXPECT_EQ(elementos(claveGrupo(7, 3, "A ")), (std::vector<int>{}));
    EXPECT_EQ(recorreGrupo(r(), claveGrupo(7, 3, "A "), [](WorkArea&) { return true; }), 0u);
}

// "9988F2" fills every number place with no leading blank, and the walk must still stop before F3.
// The key read back under kOrdenSeccion equals claveGrupo's string.
TEST_F(Renta14Test, LargestFamilyAndDeclarantKeepTheirKeyLength) {
    add(998, 8, "F2", 1);
    add(998, 8, "F2", 2);
    add(998, 8, "F3", 1);
    EXPECT_EQ(elementos(claveGrupo(998, 8, "F2")), (std::vector<int>{1, 2}));
    r().go(1);
    r().orden(kOrdenSeccion);
    EXPECT_EQ(r().currentKey(), "9988F2");
}

// On the second call ++vistos < 2 is 2 < 2, which is false, so only two of the four records are
// visited.
TEST_F(Renta14Test, WalkStopsWhenTheBodySaysSo) {
    for (int e = 1; e <= 4; ++e) add(3, 1, "A ", e);
    int vistos = 0;
    recorreGrupo(r(), claveGrupo(3, 1, "A "), [&](WorkArea&) { return ++vistos < 2; });
    EXPECT_EQ(vistos, 2);
}

// The highest element counts only this declarant and section, so the result is 5, not 40 or 30.
// After element 2 is deleted the next number is still 6; an empty group gives 0 and so 1, and past
// 998 the 0 means no number is left.
TEST_F(Renta14Test, NewElementNumberFollowsTheHighestNeverFillsGaps) {
    add(7, 1, "A ", 1);
    std::uint32_t dos = add(7, 1, "A ", 2);
    add(7, 1, "A ", 5);
    add(7, 2, "A ", 40);  // other declarant: not counted
    add(7, 1, "B ", 30);  // other section: not counted
    std::string ambito = claveGrupo(7, 1, "A ");
    EXPECT_EQ(mayorElemento(r(), ambito), 5);
    EXPECT_EQ(siguienteElemento(mayorElemento(r(), ambito)), 6);
    del(dos);  // a gap below the highest is not reused
    EXPECT_EQ(siguienteElemento(mayorElemento(r(), ambito)), 6);
    EXPECT_EQ(mayorElemento(r(), claveGrupo(9, 1, "A ")), 0);
    EXPECT_EQ(siguienteElemento(0), 1);
    EXPECT_EQ(siguienteElemento(997), 998);
    EXPECT_EQ(siguienteElemento(998), 0) << "no number left after 998";
}

// Deleting the first record moves the answer to b. c, added later with a higher element, does not
// displace b, and with all three records deleted the result is 0.
TEST_F(Renta14Test, FirstRecordOfTheGroupAfterDeletions) {
    std::uint32_t a = add(7, 1, "A ", 1);
    add(7, 1, "B ", 1);
    std::uint32_t b = add(7, 1, "A ", 2);
    std::string ambito = claveGrupo(7, 1, "A ");
    EXPECT_EQ(primerRegistroGrupo(r(), ambito), a);
    del(a);
    EXPECT_EQ(primerRegistroGrupo(r(), ambito), b);
    std::uint32_t c = add(7, 1, "A ", 3);  // added after the deletion
    EXPECT_EQ(primerRegistroGrupo(r(), ambito), b);
    EXPECT_EQ(elementos(ambito), (std::vector<int>{2, 3}));
    del(b);
    del(c);
    EXPECT_EQ(primerRegistroGrupo(r(), ambito), 0u);
}

// By family and section, the walk gives "11", "12", "21" (declarant, then element) even though
// declarant 2 was added first. By declarant and class, it finds the free A item and the B element
// linked to class A; each walk leaves the order at kOrdenSeccion.
TEST_F(Renta14Test, OtherOrdersWalkFamilySectionsAndClasses) {
    add(7, 2, "A ", 1);
    add(7, 1, "A ", 1);
    add(7, 1, "A ", 2);
    add(7, 1, "B ", 1, "A ");
    add(7, 0, "  ", 0, "BA", "ES7621001234560123456789");
    add(7, 1, "  ", 0, "A ", "PH9872023VH5797S0001WX");

    std::vector<std::string> vistos;
    recorreClave(r(), kOrdenImpresion, claveFamiliaSeccion(7, "A "), [&](WorkArea& e) {
        vistos.push_back(e.getN("DECLANUM").toString(0) + e.getN("ELEMENTO").toString(0));
        return true;
    });
    EXPECT_EQ(vistos, (std::vector<std::string>{"11", "12", "21"}));
    EXPECT_EQ(r().orden(), kOrdenSeccion);

    int bienes = 0;
    recorreClave(r(), kOrdenPatrimonio, claveDeclaranteClase(7, 1, "A "), [&](WorkArea&) { return ++bienes > 0; });
    EXPECT_EQ(bienes, 2) << "the free item and the linked income element";
    // The returned record number is usable with go(); here it is the BA record of declarant 0.
    std::uint32_t cuenta = recorreClave(r(), kOrdenPatrimonio, claveDeclaranteClase(7, 0, "BA"), [](WorkArea&) { return true; });
    ASSERT_NE(cuenta, 0u);
    r().go(cuenta);
    EXPECT_TRUE(tiposRegistro(r()).cuentaBanco);
    EXPECT_EQ(r().orden(), kOrdenSeccion);
}

// The chosen order is active inside the body, and the throw on the second record propagates out of
// recorreClave. After it, kOrdenSeccion is back for both orders.
TEST_F(Renta14Test, OrderOneIsBackAfterAnExceptionInsideAGuardedWalk) {
    add(7, 1, "A ", 1, "A ");
    add(7, 1, "A ", 2, "A ");
    for (int orden : {kOrdenImpresion, kOrdenPatrimonio}) {
        SCOPED_TRACE(orden);
        std::string prefijo = orden == kOrdenImpresion ? claveFamiliaSeccion(7, "A ") : claveDeclaranteClase(7, 1, "A ");
        int vistos = 0;
        EXPECT_THROW(recorreClave(r(), orden, prefijo,
                                  [&](WorkArea&) -> bool {
                                      EXPECT_EQ(r().orden(), orden);
                                      if (++vistos == 2) throw std::runtime_error("fallo en el recorrido");
                                      return true;
                                  }),
                     std::runtime_error);
        EXPECT_EQ(vistos, 2);
        EXPECT_EQ(r().orden(), kOrdenSeccion);
    }
    try {
        // Leaving scope through the throw puts kOrdenSeccion back, as the check after the catch
        // shows.
        OrdenRenta14 guard(r(), kOrdenPatrimonio);
        EXPECT_EQ(r().orden(), kOrdenPatrimonio);
        throw std::runtime_error("salida");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(r().orden(), kOrdenSeccion);
    // And the table answers order-1 seeks at once.
    EXPECT_TRUE(r().busquedaClave(claveGrupo(7, 1, "A ")));
}

// campoValor(45) is both VALOR45 and the field count, so VALOR45 is the last field.
TEST_F(Renta14Test, AmountKIsFieldTenPlusK) {
    EXPECT_EQ(r().field(campoValor(1)).name, "VALOR1");
    EXPECT_EQ(r().field(campoValor(kMaxImportes)).name, "VALOR45");
    EXPECT_EQ(r().fieldCount(), campoValor(kMaxImportes));
    std::uint32_t rec = add(7, 1, "A ", 1, "  ", "X", 1234);
    r().go(rec);
    EXPECT_EQ(r().getN("VALOR1"), Num(1234));
}

// The element screen writes its amounts as one change of the record: every
// value is checked against its field first, and one that does not fit
// leaves the record as it was, never half its amounts saved.
TEST_F(Renta14Test, AmountsAreReadAndWrittenAllOrNothing) {
    // Writes 18 amounts, one with a fraction and one negative, in a single replace over a span,
    // and reads them back through leeImportes.
    std::uint32_t rec = add(7, 1, "A ", 1);
    r().go(rec);
    ASSERT_TRUE(r().bloqueoRegistro());
    std::vector<Num> v(18);
    v[0] = Num::ratio(150050, 100);
    v[17] = Num(-42);
    const auto escribe = [this](const std::vector<Num>& importes) {
        std::vector<FieldAssign> valores;
        for (size_t i = 0; i < importes.size(); ++i)
            valores.emplace_back(r().field(campoValor(static_cast<int>(i) + 1)).name, importes[i]);
        r().replace(std::span<const FieldAssign>(valores));
    };
    escribe(v);
    EXPECT_EQ(leeImportes(r(), 18), v);

    std::vector<Num> grande = v;
    grande[0] = Num(7);
    // grande[0] is also changed to 7, so a write that stored fields in turn before failing would
    // leave VALOR1 at 7 instead of 1500.5.
    grande[5] = Num(1000000000000LL);  // wider than the field
    EXPECT_THROW(escribe(grande), DbfError);
    // The record is reread before comparing, so the check is made on the stored values.
    r().refresh();
    EXPECT_EQ(leeImportes(r(), 18), v) << "nothing written";
    r().unlock();
}

}  // namespace
