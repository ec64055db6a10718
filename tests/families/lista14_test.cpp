// The family-table layer: numbered blocks against the delivered table, the
// declarant digits, the stored-away test and finding members of one family
// only.
#include "families/lista14.h"

#include <gtest/gtest.h>

#include "fixture.h"
#include "platform/headless.h"
#include "platform/console.h"
#include "kit/areas.h"

namespace {

using namespace qdx;
using qdxtest::alta;

// Every position the screens address by number names the field its block
// says, in the delivered table: a field inserted or dropped anywhere shifts
// the blocks and fails here.
TEST(Lista14Bloques, PositionsMatchTheDeliveredTable) {
    // The folder is laid with the delivered tables, so opening LISTA14 by name reads the field
    // layout exactly as delivered.
    qdxtest::Carpeta carpeta("lista_bloques");
    WorkAreas db;
    WorkArea& l = db.use(kAreaLista, "LISTA14");
    auto nombre = [&](int pos) { return l.field(pos).name; };

    // Each array lists the field suffixes in the order of its enum, because the loops below turn
    // the index into the enum with a cast such as lista::Hijo(c); reordering either one makes
    // these checks fail.
    const char* hijo[] = {"CLA", "DNI", "NOM", "PAR", "FAM", "DIS", "CON", "CEU"};
    const char* otro[] = {"DNI", "NOM", "PAR", "FAM", "DIS", "CON", "RED"};
    const char* persona[] = {"SEX", "NAC", "LIB", "CAM", "PRI", "REC", "CER", "BOR", "ADO", "FAL"};
    const char* datosOtro[] = {"NAC", "ADO", "FAL", "NIV"};
    for (int n = 1; n <= lista::kHijos; ++n) {
        for (int c = 0; c < 8; ++c)
            EXPECT_EQ(nombre(lista::posHijo(n, lista::Hijo(c))), lista::campoHijo(n, hijo[c]));
        for (int c = 0; c < 10; ++c)
            EXPECT_EQ(nombre(lista::posPersonaHijo(n, lista::Persona(c))), lista::campoHijo(n, persona[c]));
        EXPECT_EQ(nombre(lista::posPaisHijo(n)), lista::campoHijo(n, "PAIC"));
    }
    for (int n = 1; n <= lista::kOtros; ++n) {
        for (int c = 0; c < 7; ++c)
            EXPECT_EQ(nombre(lista::posOtro(n, lista::Otro(c))), lista::campoOtro(n, otro[c]));
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(nombre(lista::posDatosOtro(n, lista::DatosOtro(c))), lista::campoOtro(n, datosOtro[c]));
    }
    // Only the first eight personal fields, SEX through BOR, are checked for the declarant and
    // spouse blocks; ADO and FAL are left out of this loop.
    for (int c = 0; c < 8; ++c) {
        EXPECT_EQ(nombre(lista::posPersona1(lista::Persona(c))), std::string("DECLA") + persona[c]);
        EXPECT_EQ(nombre(lista::posPersona2(lista::Persona(c))), std::string("CONYU") + persona[c]);
    }
    EXPECT_EQ(nombre(lista::kPaisPersona1), "DECLAPAIC");
    EXPECT_EQ(nombre(lista::kPaisPersona2), "CONYUPAIC");
    // The block bounds themselves.
    EXPECT_EQ(lista::posHijo(1), 33);
    // Blocks of eight child fields start at 33, so child 6's CEU, the eighth field, is 33 + 5 × 8
    // + 7 = 80.
    EXPECT_EQ(lista::posHijo(6, lista::Hijo::CEU), 80);
    // The seven-field blocks follow at 81, so the fourth block's RED is 81 + 3 × 7 + 6 = 108.
    EXPECT_EQ(lista::posOtro(4, lista::Otro::RED), 108);
    // The last of six ten-field personal blocks ends at 184, which puts the first of them at 125
    // (125 + 50 + 9).
    EXPECT_EQ(lista::posPersonaHijo(6, lista::Persona::FAL), 184);
    // The four-field blocks start at 185, right after 184, so the fourth NIV is 185 + 3 × 4 + 3 =
    // 200.
    EXPECT_EQ(lista::posDatosOtro(4, lista::DatosOtro::NIV), 200);
    // Status fields are wide enough for their codes.
    EXPECT_EQ(l.field("RENIMPRES").length, 2);
    EXPECT_EQ(l.field("PATIMPRES").length, 2);
    EXPECT_EQ(l.field("CARACTER").length, 2);
    EXPECT_EQ(l.field("ELEDECLAR").length, 1);
}

TEST(Lista14Estados, StoredAwayOnlyWhenRenimpresReadsAsANumberAboveZero) {
    const struct {
        const char* renimpres;
        bool guardada;
    } casos[] = {
        {"3 ", true}, {" 3", true}, {"12", true}, {"1 ", true},
        {"  ", false}, {"- ", false}, {"+ ", false}, {"+O", false}, {"+C", false}, {"0 ", false},
    };
    // Streaming the value names the failing case, since a blank value is hard to read in the
    // report.
    for (const auto& c : casos) EXPECT_EQ(lista::declaracionGuardada(c.renimpres), c.guardada) << c.renimpres;
}

TEST(Lista14Estados, OnlyTwoBlanksLeaveTheFamilyFree) {
    EXPECT_TRUE(lista::familiaLibre("  "));
    for (const char* v : {"R ", "I ", " P", "IP"}) EXPECT_FALSE(lista::familiaLibre(v)) << v;
}

TEST(Lista14Estados, CarriedFourthFlagLoadsAsADigit) {
    // A blank loads as "0" and "+" as "1"; a digit passes through unchanged.
    EXPECT_EQ(lista::cargaMarcaBor(" "), "0");
    EXPECT_EQ(lista::cargaMarcaBor("+"), "1");
    EXPECT_EQ(lista::cargaMarcaBor("7"), "7");
}

class Lista14Miembros : public ::testing::Test {
protected:
    // abreTablas opens every table in db_; l_ points into db_, which owns the area for the whole
    // fixture.
    Lista14Miembros() : carpeta_("lista_miembros") {
        abreTablas(db_);
        l_ = &db_.area(kAreaLista);
    }
    qdxtest::Carpeta carpeta_;
    WorkAreas db_;
    WorkArea* l_ = nullptr;
};

// In these cases digit 0 appears only when the spouse flag is "+", child n gets digit n + 2 (child
// 6 is 8), and a "-" flag adds nothing.
TEST_F(Lista14Miembros, DeclarantDigitsFollowSpouseAndChildrenInOrder) {
    const struct {
        const char* conyuge;
        const char* hijos;  // HIJO1CLA..HIJO6CLA
        const char* digitos;
    } casos[] = {
        {" ", "      ", "1"},
        {"+", "      ", "012"},
        {"-", "      ", "1"},       // non-resident spouse: no record of its own
        {"+", " +  + ", "01247"},   // children 2 and 5
        {" ", "+-+   ", "135"},     // a child without a return gets no digit
        {"+", "++++++", "012345678"},
    };
    for (const auto& c : casos) {
        // Each case appends another family 1 record; the lock and rewrites below act on that new
        // current record.
        alta(*l_, 1, 0, "FAMILIA");
        ASSERT_TRUE(l_->bloqueoRegistro());
        l_->replace("CONYUCLA", c.conyuge);
        // posHijo(n) with no field given is child n's CLA flag, fed one character of the case
        // string per child.
        for (int n = 1; n <= 6; ++n) l_->replace(lista::posHijo(n), std::string(1, c.hijos[n - 1]));
        EXPECT_EQ(lista::digitosDeclarantes(*l_), c.digitos) << c.conyuge << "|" << c.hijos;
    }
}

TEST_F(Lista14Miembros, SeekLandsOnTheFamilyRecordWhateverTheMembersOrder) {
    // Families created in turn, their members interleaved, children before
    // the spouse.
    const auto f5 = alta(*l_, 5, 0, "CINCO");
    const auto f3 = alta(*l_, 3, 0, "TRES");
    alta(*l_, 5, 4, "HIJO CINCO");
    alta(*l_, 3, 1, "DECL TRES");
    alta(*l_, 5, 1, "DECL CINCO");
    alta(*l_, 5, 2, "CONY CINCO");
    // The key search on the family number must stop on the DECLANUM 0 record that alta returned,
    // even though members of both families come after it.
    for (auto [n, reg] : {std::pair{5, f5}, std::pair{3, f3}}) {
        ASSERT_TRUE(l_->busquedaClave(Num(n)));
        EXPECT_EQ(l_->numeroRegistro(), reg);
        EXPECT_EQ(l_->getN("DECLANUM"), Num(0));
    }
    // The member stored with DECLANUM 4 is the one found as child 2, which matches the n + 2 rule
    // above.
    EXPECT_TRUE(lista::buscaMiembro(*l_, f5, lista::declaHijo(2)));
    EXPECT_EQ(l_->getC("DECLANOM").substr(0, 10), "HIJO CINCO");
    EXPECT_TRUE(lista::buscaMiembro(*l_, f5, lista::kConyuge));
    EXPECT_EQ(l_->getC("DECLANOM").substr(0, 10), "CONY CINCO");
}

TEST_F(Lista14Miembros, MissingMemberNeverLandsOnAnotherFamily) {
    const auto f1 = alta(*l_, 1, 0, "UNO");
    alta(*l_, 1, 1, "DECL UNO");
    alta(*l_, 2, 0, "DOS");
    alta(*l_, 2, 2, "CONY DOS");
    // Family 1 has no spouse, but family 2's spouse follows close behind; the search must fail
    // rather than land there.
    EXPECT_FALSE(lista::buscaMiembro(*l_, f1, lista::kConyuge));
    EXPECT_EQ(l_->numeroRegistro(), f1);  // back on the family's own record
    EXPECT_EQ(l_->getN("RENTANUM"), Num(1));
    // A record number that is no FAMILIA record finds nothing.
    EXPECT_FALSE(lista::buscaMiembro(*l_, f1 + 1, lista::kDeclarante));
    EXPECT_FALSE(lista::buscaMiembro(*l_, 0, lista::kFamilia));
    EXPECT_FALSE(lista::buscaMiembro(*l_, 99, lista::kFamilia));
}

TEST_F(Lista14Miembros, SpouseRemovedAndEnteredAgainGetsItsRecordBack) {
    const auto f1 = alta(*l_, 1, 0, "UNO");
    alta(*l_, 1, 1, "DECL UNO");
    // CUOTA and RENIMPRES are set so the test can check they survive deletion and recovery.
    const auto conyuge = alta(*l_, 1, 2, "CONY UNO", {{"CUOTA", Num::ratio(12345, 100)}, {"RENIMPRES", "- "}});
    alta(*l_, 2, 0, "DOS");
    alta(*l_, 2, 2, "CONY DOS");
    l_->go(conyuge);
    ASSERT_TRUE(l_->bloqueoRegistro());
    // del needs the lock taken above; the record stays in the table, only marked.
    l_->del();

    // Hidden from every movement while it is marked.
    EXPECT_FALSE(lista::buscaMiembro(*l_, f1, lista::kConyuge));
    // The marked record is still found by number through db_, and the deleted records stay hidden
    // afterwards.
    EXPECT_EQ(lista::buscaMiembroBorrado(db_, *l_, f1, lista::kConyuge), conyuge);
    EXPECT_TRUE(db_.hideDeleted);

    HeadlessFrontend fe;
    Console con(fe);
    // Area 3 is selected so the test can check that recuperaMiembro puts the caller's selection
    // back.
    db_.select(3);
    EXPECT_EQ(lista::recuperaMiembro(db_, con.keyboard, f1, lista::kConyuge), conyuge);
    EXPECT_EQ(db_.current, 3);  // the caller's area stays selected
    EXPECT_TRUE(lista::buscaMiembro(*l_, f1, lista::kConyuge));
    EXPECT_EQ(l_->numeroRegistro(), conyuge);
    // Recovery clears the mark and keeps the stored figures and status as they were.
    EXPECT_FALSE(l_->marcaBorrado());
    EXPECT_EQ(l_->getN("CUOTA"), Num::ratio(12345, 100));
    EXPECT_EQ(l_->getC("RENIMPRES"), "- ");
    // A member the family never had is not made up.
    EXPECT_EQ(lista::recuperaMiembro(db_, con.keyboard, f1, lista::declaHijo(1)), 0u);
}

}  // namespace
