// The wealth classes: letters and stored codes, cells, layouts of TEXTO.
#include "registros/clases.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/cp850.h"
#include "platform/text.h"

namespace {

using namespace qdx;

// Walks every class in the table and checks that letter and stored code are each unique and map to
// each other both ways. It also checks that both lookups return the table entry itself and that
// each stored code counts as a wealth class. The final count fixes the table at 24 classes.
TEST(Clases, LetterToStoredAndBackForEveryClass) {
    std::set<std::string> claves, letras;
    for (const ClasePatrimonio& k : clasesPatrimonio()) {
        SCOPED_TRACE(std::string(k.letra));
        // insert().second is false on a key already in the set, so a stored code or letter
        // repeated in the table fails here.
        EXPECT_TRUE(claves.insert(std::string(k.clave)).second);
        EXPECT_TRUE(letras.insert(std::string(k.letra)).second);
        EXPECT_EQ(F_ADAPPA(k.letra), k.clave);
        EXPECT_EQ(F_DEVUPA(k.clave), k.letra);
        // A round trip from stored code to letter and back must land on the same code.
        EXPECT_EQ(F_ADAPPA(F_DEVUPA(k.clave)), k.clave);
        // Comparing addresses requires the lookups to hand back pointers into the table that
        // clasesPatrimonio returns.
        EXPECT_EQ(clasePorLetra(k.letra), &k);
        EXPECT_EQ(clasePorClave(k.clave), &k);
        EXPECT_TRUE(esClasePatrimonio(k.clave));
    }
    EXPECT_EQ(claves.size(), 24u);
}

TEST(Clases, ConversionCases) {
    struct Caso {
        const char* entrada;
        const char* adappa;
    };
    // Some letters change code (D to C3, E to D, H1 to F6, Q to O) and other codes pass through
    // unchanged; "M" and "M " both give "K ", so a missing trailing blank in the letter makes no
    // difference.
    const Caso casos[] = {
        {"D ", "C3"}, {"E ", "D "}, {"H1", "F6"}, {"H2", "F5"}, {"M", "K "}, {"M ", "K "},
        {"DC", "DC"}, {"DE", "DE"}, {"A ", "A "}, {"C2", "C2"}, {"  ", "  "}, {"Q ", "O "},
        // a stored code is converted again: the routine is meant for letters
        {"F1", "E1"},
    };
    // Streaming the input into the message names the failing case, since the loop itself adds no
    // trace.
    for (const Caso& c : casos) EXPECT_EQ(F_ADAPPA(c.entrada), c.adappa) << c.entrada;

    // F_DEVUPA gives the letter back without a trailing blank here, while "C3" gives "D " with
    // one.
    EXPECT_EQ(F_DEVUPA("K "), "M");
    EXPECT_EQ(F_DEVUPA("C3"), "D ");
    EXPECT_EQ(F_DEVUPA("D "), "E ");
    EXPECT_EQ(F_DEVUPA("F6"), "H1");
    // Codes outside the table come back from F_DEVUPA unchanged and are not wealth classes; this
    // includes the blank code and DC, which F_ADAPPA also leaves as it is.
    for (const char* otro : {"BA", "FA", "FB", "  ", "DC"}) {
        EXPECT_EQ(F_DEVUPA(otro), otro);
        EXPECT_FALSE(esClasePatrimonio(otro));
    }
}

// Each cell computed from the stored code must match the table. A set of 24 cells whose smallest
// is 1 and largest is 24 means the cells are exactly 1 to 24, with no gap and no repeat.
TEST(Clases, CellFormulaAgreesWithTheTable) {
    std::set<int> celdas;
    for (const ClasePatrimonio& k : clasesPatrimonio()) {
        EXPECT_EQ(celdaPatrimonio(k.clave), k.celda) << k.clave;
        celdas.insert(k.celda);
    }
    EXPECT_EQ(celdas.size(), 24u);
    EXPECT_EQ(*celdas.begin(), 1);
    EXPECT_EQ(*celdas.rbegin(), 24);
    // F6 (letter H1) takes the last cell, 24, after DE at 23, so cell order does not follow letter
    // order.
    EXPECT_EQ(celdaPatrimonio("F6"), 24) << "H1 comes after the debts";
    EXPECT_EQ(celdaPatrimonio("DE"), 23);
    // Codes that are not in the table, and codes with a blank or a digit in the first place, give
    // cell 0.
    for (const char* otro : {"BA", "FA", "FB", "  ", " C", "1C"}) EXPECT_EQ(celdaPatrimonio(otro), 0) << otro;
}

// The letter D is stored as C3, listed on page 3 and laid out like C2. The stored code "D "
// belongs to the letter E on page 4, so a stored record must not be read by its code's first
// letter.
TEST(Clases, TheLetterDIsStoredAmongBusinessAssets) {
    const ClasePatrimonio* d = clasePorLetra("D");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->clave, "C3");
    EXPECT_EQ(d->pagina, 3);
    EXPECT_EQ(d->disposicion, "C2");
    const ClasePatrimonio* e = clasePorClave("D ");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(F_DEVUPA(e->clave), "E ");
    EXPECT_EQ(e->pagina, 4);
}

// Titles are compared in the CP850 form that cp() produces. A heading may be empty, and C1 and C2
// carry the codes "A " and "B ".
TEST(Clases, TitlesHeadingsAndForms) {
    EXPECT_EQ(clasePorClave("J ")->titulo, cp("L.- OBJETOS DE ARTE Y ANTIGÜEDADES"));
    EXPECT_EQ(clasePorClave("G ")->cabecera, "ENTIDAD ASEGURADORA");
    EXPECT_EQ(clasePorClave("H ")->cabecera, "ENTIDAD PAGADORA");
    EXPECT_EQ(clasePorClave("K ")->cabecera, "");
    EXPECT_EQ(clasePorClave("C1")->codigo, "A ");
    EXPECT_EQ(clasePorClave("C2")->codigo, "B ");
    for (const ClasePatrimonio& k : clasesPatrimonio()) {
        SCOPED_TRACE(std::string(k.clave));
        EXPECT_NE(disposicionPatrimonio(k.disposicion), nullptr);
        EXPECT_EQ(k.formulario.size(), 2u);
        // A title starts with the letter the user types.
        EXPECT_EQ(std::string(k.titulo).rfind(std::string(k.letra.substr(0, k.letra.find(' '))) + ".-", 0), 0u);
    }
}

// d->clave is the 1-based number of the layout's key sub-field. at() throws on a bad number
// instead of reading past the vector, and the start and width of that sub-field are checked.
TEST(Clases, KeySubFieldOfEachLayout) {
    struct Caso {
        const char* clave;
        int desde, ancho;
    };
    // A, B and K key on one character at position 1; D, H and E1 key on a long leading text; C1
    // and C3 key on six characters at position 28.
    const Caso casos[] = {{"A ", 1, 1},  {"B ", 1, 1},  {"K ", 1, 1},  {"D ", 1, 38},
                          {"H ", 1, 40}, {"E1", 1, 60}, {"C1", 28, 6}, {"C3", 28, 6}};
    for (const Caso& c : casos) {
        const Disposicion* d = disposicionClase(c.clave);
        ASSERT_NE(d, nullptr) << c.clave;
        const Subcampo& s = d->subcampos.at(static_cast<size_t>(d->clave - 1));
        EXPECT_EQ(s.desde, c.desde) << c.clave;
        EXPECT_EQ(s.ancho, c.ancho) << c.clave;
    }
    // BA has no class, so it has no layout.
    EXPECT_EQ(disposicionClase("BA"), nullptr);
}

TEST(Clases, AnnuityAmountIsStoredAsAWholeNumber) {
    const Disposicion& h = *disposicionClase("H ");
    std::vector<std::string> partes = {"RENTA VITALICIA", "V", importeEnTexto(Num::ratio(123456, 100))};
    std::string t = uneTexto(h, partes);
    // 1234.56 becomes ten right-aligned characters at zero-based offsets 41 to 50, rounded to the
    // whole number 1235.
    EXPECT_EQ(t.substr(41, 10), "      1235");
    EXPECT_EQ(textoEnImporte(cortaTexto(h, t)[2]), Num(1235));
    // Half a unit goes away from zero; nothing at all is ten blanks.
    const struct {
        const char* importe;
        const char* guardado;
        int leido;
    } casos[] = {{"1234.50", "      1235", 1235}, {"1234.49", "      1234", 1234}, {"0.49", "          ", 0},
                 {"0", "          ", 0},         {"-1234.50", "     -1235", -1235}};
    for (const auto& c : casos) {
        partes[2] = importeEnTexto(*Num::parse(c.importe));
        const std::string g = uneTexto(h, partes);
        EXPECT_EQ(g.substr(41, 10), c.guardado) << c.importe;
        EXPECT_EQ(textoEnImporte(cortaTexto(h, g)[2]), Num(c.leido)) << c.importe;
    }
    // Index 2 of H and index 3 of K are the amount-typed sub-fields.
    EXPECT_EQ(h.subcampos[2].tipo, TipoSubcampo::Importe);
    EXPECT_EQ(disposicionClase("K ")->subcampos[3].tipo, TipoSubcampo::Importe);
}

// Three rounds of cutting and rejoining class A text, each changing only the situation part, must
// keep the first 22 characters and the ten characters from offset 60 as they were.
TEST(Clases, UrbanPropertyKeepsItsTaxNumberAndABlankAtSixty) {
    const Disposicion& a = *disposicionClase("A ");
    // Two letters, a 20-character reference, 37 fillers, an X at offset 59 and ten characters from
    // offset 60 make exactly 70; the ASSERT checks this before any offset is relied on.
    std::string t = std::string("PH") + "9872023VH5797S0001WX" + std::string(37, 'S') + "X" + "B47123456 ";
    ASSERT_EQ(t.size(), 70u);
    std::string actual = t;
    for (int vez = 0; vez < 3; ++vez) {
        std::vector<std::string> partes = cortaTexto(a, actual);
        partes[3] = "C/ MAYOR " + std::to_string(vez);  // the grid edits the situation
        actual = uneTexto(a, partes);
        EXPECT_EQ(actual.substr(60, 10), "B47123456 ");
        // The input holds X at offset 59, so this blank is written by uneTexto, not carried over.
        EXPECT_EQ(actual[59], ' ');
        EXPECT_EQ(actual.substr(0, 22), t.substr(0, 22));
    }
}

// The selector picks the text: 1 the title, 2 the heading, 3 a two-character code (the class's
// code for C1, a two-digit number for A, F6 and DE). An unknown class or selector 4 gives an empty
// string; the J title is written in CP850 bytes.
TEST(Clases, TitleHeadingAndCodeOfAClass) {
    const struct {
        const char* clave;
        const char* que;
        const char* texto;
    } casos[] = {
        {"A ", "1", "A.- BIENES INMUEBLES DE NATURALEZA URBANA"},
        {"A ", "2", ""},
        {"A ", "3", "01"},
        {"C1", "3", "A "},
        {"C3", "1", "D.- BIENES AFECTOS ACTIV. EMPRES. PROFES. EXENTOS"},
        {"G ", "2", "ENTIDAD ASEGURADORA"},
        {"H ", "2", "ENTIDAD PAGADORA"},
        {"F6", "3", "12"},
        {"J ", "1", "L.- OBJETOS DE ARTE Y ANTIG\x9A" "EDADES"},
        {"DE", "3", "24"},
        {"BA", "1", ""},  // no class
        {"A ", "4", ""},
    };
    for (const auto& c : casos) EXPECT_EQ(F_TITULPAT(c.clave, c.que), c.texto) << c.clave << " " << c.que;
}

// Where each class keeps a property's cadastral reference: one place that
// the form writers and the wealth files read.
TEST(Clases, CadastralReferenceIsReadWhereTheClassKeepsIt) {
    // Repeating A to Z makes each 20-character slice different, so a wrong start position shows up
    // as the wrong letters.
    std::string t(70, '.');
    for (int i = 0; i < 70; ++i) t[static_cast<size_t>(i)] = static_cast<char>('A' + i % 26);
    const struct {
        const char* clave;
        int desde;  // 0: the class holds none
    } casos[] = {{"  ", 3}, {"A ", 3}, {"B ", 2}, {"K ", 2}, {"C2", 35}, {"C3", 35},
                 {"C1", 0}, {"D ", 0}, {"H ", 0}, {"E1", 0}, {"BA", 0}};
    for (const auto& c : casos) {
        // referenciaCatastral returns 20 characters from the class's start position, or an empty
        // string for a class that holds none; the blank code reads like A, from position 3.
        const std::string r = referenciaCatastral(c.clave, t);
        if (c.desde == 0) EXPECT_EQ(r, "") << c.clave;
        else EXPECT_EQ(r, t.substr(static_cast<size_t>(c.desde - 1), 20)) << c.clave;
    }
    // A class-B property keeps its reference from position 2: reading 3-22
    // would cut its first character and take a municipality's.
    const Disposicion& b = *disposicionClase("B ");
    // uneTexto puts the reference where layout B places it, which ties referenciaCatastral to the
    // layout itself.
    const std::string rustica = uneTexto(b, {"P", "41900A00100001", "CARMONA", "SEVILLA"});
    // The reference is shorter than 20, so the read comes back padded with blanks to 20.
    EXPECT_EQ(referenciaCatastral("B ", rustica), padRight("41900A00100001", 20));
}

}  // namespace
