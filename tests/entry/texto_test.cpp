// TEXTO cut into sub-fields and joined back, for every section layout and
// every wealth-class layout.
#include "registros/texto.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "entry/secciones.h"
#include "platform/cp850.h"
#include "registros/clases.h"

namespace {

using namespace qdx;

// A 70-byte text with these values at these 1-based positions.
std::string texto(std::initializer_list<std::pair<int, std::string>> trozos) {
    // Starts from kLargoTexto blanks and overwrites each value at pos - 1. For example, {31, "1"}
    // puts '1' at index 30, and untouched positions stay blank.
    std::string t(kLargoTexto, ' ');
    for (const auto& [pos, v] : trozos) t.replace(static_cast<size_t>(pos - 1), v.size(), v);
    return t;
}

// Only trailing blanks are dropped; leading blanks stay, which is why the pat:B case expects "
// 10.75" and pat:H expects "      1235".
std::string trimmed(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// Every layout, section and wealth class, with a name for messages.
std::vector<const Disposicion*> todasLasDisposiciones() {
    // Section layouts come first, then wealth-class layouts. The pointers refer to elements of the
    // sequences those two functions return.
    std::vector<const Disposicion*> v;
    for (const Disposicion& d : disposicionesSecciones()) v.push_back(&d);
    for (const Disposicion& d : disposicionesPatrimonio()) v.push_back(&d);
    return v;
}

// One round-trip case: a layout name, a full 70-byte text, and one sub-field whose cut value is
// checked.
struct CasoTexto {
    std::string disposicion;  // section code, or "pat:" + wealth layout name
    std::string texto;
    int subcampo;             // a sub-field to check after the cut (1-based)
    std::string valor;        // its value, trailing blanks removed
};

const Disposicion& buscaDisposicion(const std::string& nombre) {
    // A "pat:" prefix sends the rest of the name (substr(4)) to the wealth-class lookup; any other
    // name is a section stored code. A name with no layout throws, so a mistyped case fails
    // instead of dereferencing null.
    const Disposicion* d = nombre.rfind("pat:", 0) == 0 ? disposicionPatrimonio(nombre.substr(4))
                                                        : disposicionSeccion(nombre);
    if (!d) throw std::runtime_error("sin disposicion " + nombre);
    return *d;
}

// Realistic texts, written position by position as the layouts place them.
std::vector<CasoTexto> casos() {
    // The texts fill positions as the layout places its sub-fields. The first "A " case puts a
    // name at 1, a one-character field at 31, a text at 32 and flags at 52 and 53, so sub-field 3
    // cuts out as "CONTRATO INDEFINIDO".
    return {
        {"A ", texto({{1, "TALLERES MECANICOS DEL NORTE SA"}, {31, "1"}, {32, "CONTRATO INDEFINIDO"}, {52, "+"}, {53, "+"}}), 3, "CONTRATO INDEFINIDO"},
        {"A ", texto({{1, "PENSION INSS"}, {31, "4"}}), 2, "4"},
        {"B ", texto({{1, "PV"}, {3, "9872023VH5797S0001WX"}, {23, "C/ MAYOR 12, 3 IZDA, VALLADOLID"}, {61, "B47123456"}}), 4, "B47123456"},
        {"B ", texto({{1, "P"}, {3, "1234567AB1234N0001XY"}, {23, "PISO ALQUILADO"}}), 1, "1234567AB1234N0001XY"},
        {"C1", texto({{1, "CUENTA NOMINA BANCO DE CASTILLA 2100-1234-56-0123456789"}}), 1, "CUENTA NOMINA BANCO DE CASTILLA 2100-1234-56-0123456789"},
        {"C2", texto({{1, "SEGURO DE VIDA AHORRO ASEGURADORA DEL DUERO"}}), 1, "SEGURO DE VIDA AHORRO ASEGURADORA DEL DUERO"},
        {"D1", texto({{1, "FONTANERIA Y CALEFACCION"}, {28, "504.2"}, {34, "IMPORTADO DEL OTRO PROGR"}, {58, "1"}, {59, "+"}, {60, "1"}, {61, "X"}}), 6, "1"},
        {"D2", texto({{1, "ASESORIA FISCAL"}, {28, "742.0"}, {60, "5"}}), 4, "5"},
        {"D4", texto({{1, "BAR CAFETERIA LA PLAZA"}, {28, "673.2"}, {34, "ABCDE"}, {39, "FGHIJ"}, {44, "KEPT TEXT 16 CHR"}, {60, "+"}, {61, "Z"}}), 5, "KEPT TEXT 16 CHR"},
        {"D5", texto({{1, "CEREALES SECANO"}, {19, "K"}, {20, "0.95"}, {24, "1.00"}, {28, "2    "}, {33, "+"}, {34, " "}, {35, "0.75"}, {39, "0.90"}, {43, "1.00"}, {47, "0.95"}, {51, "0.90"}, {55, "0.26 "}, {60, "+"}}), 12, "0.95"},
        {"D5", texto({{1, "VINEDO"}, {20, "0.80"}, {24, "0.80"}, {28, "9"}}), 13, "0.80"},
        {"D6", texto({{1, "COMUNIDAD DE BIENES HNOS GARCIA"}, {28, "E47123456"}, {37, "K"}}), 2, "E47123456"},
        {"E2", texto({{1, "INVERSIONES TRANSPARENTES SL"}, {46, "B12345678"}}), 2, "B12345678"},
        {"E3", texto({{1, "SOCIEDAD PATRIMONIAL"}, {46, "B87654321"}}), 1, "SOCIEDAD PATRIMONIAL"},
        {"E4", texto({{1, "CESIONARIO DERECHOS IMAGEN"}, {31, "EMPLEADOR DEPORTIVO SAD"}}), 2, "EMPLEADOR DEPORTIVO SAD"},
        {"E5", texto({{1, "ENTIDAD EN PARAISO FISCAL"}, {46, "X1234567L"}}), 2, "X1234567L"},
        {"F1", texto({{1, "FONDO DE INVERSION RENTA FIJA"}, {46, "V12345678"}}), 2, "V12345678"},
        {"F2", texto({{1, "PREMIO LOTERIA"}}), 1, "PREMIO LOTERIA"},
        {"F3", texto({{1, "1234567AB1234N0001XY"}, {21, "KEPT TAIL"}, {31, "3"}, {32, "+"}}), 2, "3"},
        {"F4", texto({{1, "ACCIONES TELEFONICA"}}), 1, "ACCIONES TELEFONICA"},
        {"F5", texto({{1, "SUBVENCION VIVIENDA"}}), 1, "SUBVENCION VIVIENDA"},
        {"J1", texto({{1, "PLAN DE PENSIONES EMPLEO"}, {46, "12345678Z"}}), 2, "12345678Z"},
        {"J2", texto({{1, "PENSION COMPENSATORIA EX CONYUGE"}, {46, "87654321X"}}), 1, "PENSION COMPENSATORIA EX CONYUGE"},
        {"J3", texto({{1, "ANUALIDADES ALIMENTOS"}, {46, "11111111H"}}), 2, "11111111H"},
        {"M4", texto({{1, "CTA AHORRO E"}, {13, "15-03-12"}, {21, "KEPT10CHAR"}, {31, "ES7621001234560123"}, {51, "15-03-12"}, {59, "K"}}), 4, "ES7621001234560123"},
        {"M5", texto({{1, "DEDUCCION PENDIENTE EJERCICIOS ANTERIORES"}, {55, "3"}, {56, "ABCDE"}}), 2, "3"},
        {"OD", texto({{1, "PRESTAMO VIV"}, {13, "01-06-05"}, {21, "B47123456"}, {31, "1234567AB1234N0001XY"}, {51, "01-06-05"}, {59, "1"}}), 6, "1"},
        {"DC", texto({{1, "ATRASOS EJERCICIO 2012"}, {31, "2"}, {32, "K"}, {33, "1"}}), 4, "1"},
        {"DA", texto({{1, "ALQUILER VIVIENDA"}, {21, "12345678Z"}, {31, "47186"}, {41, "1234567AB1234N0001XY"}}), 4, "1234567AB1234N0001XY"},
        {"pat:A", texto({{1, "PH"}, {3, "9872023VH5797S0001WX"}, {23, "C/ MAYOR 12 VALLADOLID"}, {61, "B47123456"}}), 5, "B47123456"},
        {"pat:B", texto({{1, "P"}, {2, "47186A00100023"}, {22, "TORDESILLA"}, {33, "VALLADOLID"}, {44, "  2.50"}, {50, " 10.75"}}), 6, " 10.75"},
        {"pat:C1", texto({{1, "MAQUINARIA TALLER"}, {28, "504.2"}, {34, "POL IND NORTE 12"}, {54, "CARRIED"}}), 2, "504.2"},
        {"pat:C2", texto({{1, "NAVE INDUSTRIAL"}, {28, "673.2"}, {34, "U"}, {35, "1234567AB1234N0001XY"}, {55, "CARRY6"}}), 4, "1234567AB1234N0001XY"},
        {"pat:D", texto({{1, "BANCO DE CASTILLA OFICINA PRINCIPAL"}, {39, "21001234560123456789"}}), 2, "21001234560123456789"},
        {"pat:texto", texto({{1, "ACCIONES TELEFONICA SA 1.200 TITULOS  A28015865   0.01"}}), 1, "ACCIONES TELEFONICA SA 1.200 TITULOS  A28015865   0.01"},
        {"pat:H", texto({{1, "RENTA VITALICIA ASEGURADORA DEL DUERO"}, {41, "V"}, {42, "      1235"}}), 3, "      1235"},
        {"pat:K", texto({{1, "U"}, {2, "9872023VH5797S0001WX"}, {22, "USUFRUCTO PISO MADRID"}, {47, "    150000"}}), 4, "    150000"},
    };
}

// For every case, the cut yields one part per sub-field, each exactly its width. The chosen
// sub-field, with trailing blanks removed, matches the expected value. Joining the parts must
// reproduce the original 70 bytes.
TEST(Texto, CutThenJoinGivesBackTheSameSeventyBytes) {
    for (const CasoTexto& c : casos()) {
        SCOPED_TRACE(c.disposicion);
        const Disposicion& d = buscaDisposicion(c.disposicion);
        std::vector<std::string> partes = cortaTexto(d, c.texto);
        ASSERT_EQ(partes.size(), d.subcampos.size());
        for (size_t i = 0; i < partes.size(); ++i) EXPECT_EQ(static_cast<int>(partes[i].size()), d.subcampos[i].ancho);
        // Sub-field numbers in the cases are 1-based, hence the - 1. at() throws on a number past
        // the last sub-field instead of reading outside the vector.
        EXPECT_EQ(trimmed(partes.at(static_cast<size_t>(c.subcampo - 1))), c.valor);
        EXPECT_EQ(uneTexto(d, partes), c.texto);
    }
}

// Every section stored code and every wealth layout name needs at least one case above; a layout
// added without one fails here rather than going unchecked.
TEST(Texto, EveryLayoutHasARoundTripCase) {
    std::set<std::string> cubiertas;
    for (const CasoTexto& c : casos()) cubiertas.insert(c.disposicion);
    for (const Seccion& s : secciones()) EXPECT_TRUE(cubiertas.count(std::string(s.apartado))) << s.apartado;
    for (const Disposicion& d : disposicionesPatrimonio()) EXPECT_TRUE(cubiertas.count("pat:" + d.nombre)) << d.nombre;
}

// Each 1-based position is counted in a vector of 71 entries with index 0 unused. A second
// sub-field claiming a position shows up as a count already above 0. The key sub-field (clave)
// must also number an existing sub-field.
TEST(Texto, SubFieldsNeverOverlapAndStayInsideTheField) {
    for (const Disposicion* d : todasLasDisposiciones()) {
        SCOPED_TRACE(d->nombre);
        std::vector<int> usada(kLargoTexto + 1, 0);
        for (const Subcampo& s : d->subcampos) {
            ASSERT_GE(s.desde, 1);
            // The last position is desde + ancho - 1; for example, a sub-field at 61 of width 10
            // ends exactly at 70 and passes.
            ASSERT_LE(s.desde + s.ancho - 1, kLargoTexto);
            for (int p = s.desde; p < s.desde + s.ancho; ++p) EXPECT_EQ(usada[static_cast<size_t>(p)]++, 0) << "posicion " << p;
        }
        ASSERT_GE(d->clave, 1);
        ASSERT_LE(d->clave, static_cast<int>(d->subcampos.size()));
    }
}

// An entry screen that empties an element may leave a sub-field as one
// blank: the join must still keep every other position where it was.
TEST(Texto, ShortenedOrBlankedSubFieldKeepsEveryOtherPosition) {
    // Letters A to Z repeat across the 70 bytes, so a sub-field shifted by even one position
    // changes the compared text. Position 1 is 'A', 27 is 'A' again, and 70 is 'R'.
    const std::string lleno = [] {
        std::string t;
        for (int i = 0; i < kLargoTexto; ++i) t += static_cast<char>('A' + i % 26);
        return t;
    }();
    for (const Disposicion* d : todasLasDisposiciones()) {
        for (size_t i = 0; i < d->subcampos.size(); ++i) {
            SCOPED_TRACE(d->nombre + " subcampo " + std::to_string(i + 1));
            // Each sub-field in turn becomes a single blank, an empty string or "XY". Each
            // replacement starts from a fresh cut, so only one sub-field differs at a time.
            for (const std::string& nuevo : {std::string(" "), std::string(""), std::string("XY")}) {
                std::vector<std::string> partes = cortaTexto(*d, lleno);
                partes[i] = nuevo;
                std::string unido = uneTexto(*d, partes);
                ASSERT_EQ(unido.size(), static_cast<size_t>(kLargoTexto));
                const Subcampo& s = d->subcampos[i];
                // The expectation is the join of the unchanged cut, with only the replaced span
                // overwritten. The new value is padded with blanks and cut to the width: "XY" in
                // width 5 becomes "XY   ", in width 1 "X", and "" in width 3 becomes three blanks.
                std::string esperado = uneTexto(*d, cortaTexto(*d, lleno));
                std::string valor = (nuevo + std::string(static_cast<size_t>(s.ancho), ' ')).substr(0, static_cast<size_t>(s.ancho));
                esperado.replace(static_cast<size_t>(s.desde - 1), static_cast<size_t>(s.ancho), valor);
                EXPECT_EQ(unido, esperado);
            }
        }
    }
}

// Section "A " starts with a 30-position sub-field. Its 40 P's must be cut to 30, leaving
// "1SEGUNDO" at positions 31 to 38 rather than pushing it right.
TEST(Texto, OverlongSubFieldIsCutToItsWidth) {
    const Disposicion& d = *disposicionSeccion("A ");
    std::vector<std::string> partes = cortaTexto(d, texto({{31, "1"}, {32, "SEGUNDO"}}));
    partes[0] = std::string(40, 'P');  // 10 more than its 30 positions
    std::string t = uneTexto(d, partes);
    EXPECT_EQ(t.substr(0, 30), std::string(30, 'P'));
    EXPECT_EQ(t.substr(30, 8), "1SEGUNDO");
}

// Starting from all 'Z' makes any part that blanqueaSubcampos left alone show up. Every part must
// become blanks of its own width, and the join 70 blanks.
TEST(Texto, BlankingEverySubFieldGivesFullWidthBlanks) {
    for (const Disposicion* d : todasLasDisposiciones()) {
        SCOPED_TRACE(d->nombre);
        std::vector<std::string> partes = cortaTexto(*d, std::string(kLargoTexto, 'Z'));
        blanqueaSubcampos(*d, partes);
        ASSERT_EQ(partes.size(), d->subcampos.size());
        for (size_t i = 0; i < partes.size(); ++i) EXPECT_EQ(partes[i], std::string(static_cast<size_t>(d->subcampos[i].ancho), ' '));
        EXPECT_EQ(uneTexto(*d, partes), std::string(kLargoTexto, ' '));
    }
}

// uneTextoSeccion moves the first field's text to the left: "EMPRESA" typed at position 4 comes
// back at 1, padded to 30, with "2" still at 31. textoAnulado stays false while text is present.
TEST(Texto, SectionJoinLeftAlignsTheFirstFieldAndBlanksOwnershipWithoutReference) {
    const Disposicion& a = *disposicionSeccion("A ");
    std::vector<std::string> pa = cortaTexto(a, texto({{4, "EMPRESA"}, {31, "2"}}));
    std::string ta = uneTextoSeccion(a, pa);
    EXPECT_EQ(ta.substr(0, 31), "EMPRESA" + std::string(23, ' ') + "2");
    EXPECT_FALSE(textoAnulado(ta));

    // Real estate: the cadastral reference decides; blank, it takes the
    // ownership letters with it and the element reads as deleted.
    const Disposicion& b = *disposicionSeccion("B ");
    std::vector<std::string> pb = cortaTexto(b, texto({{1, "P"}, {3, "9872023VH5797S0001WX"}, {23, "PISO"}}));
    // Blanking the reference (part 0) also blanks positions 1 and 2, and textoAnulado then reports
    // the element deleted. "PISO" stays at 23.
    pb[0] = std::string(20, ' ');
    std::string tb = uneTextoSeccion(b, pb);
    EXPECT_EQ(tb.substr(0, 2), "  ");
    EXPECT_EQ(tb.substr(22, 4), "PISO");
    EXPECT_TRUE(textoAnulado(tb));

    // The reference typed at 5 cuts as two blanks plus 18 characters. The section join starts it
    // at 3, so the first 20 bytes read "P 9872023VH5797S0001".
    std::vector<std::string> pb2 = cortaTexto(b, texto({{1, "P"}, {5, "9872023VH5797S0001"}}));
    std::string tb2 = uneTextoSeccion(b, pb2);
    EXPECT_EQ(tb2.substr(0, 20), "P 9872023VH5797S0001");
}

TEST(Texto, AmountsInsideTheTextAreWholeUnits) {
    struct Caso {
        Num valor;
        std::string texto;
        Num leido;
    };
    // Amounts are kept as whole units, right-aligned in 10 characters. 1234.56 and 1234.50 both
    // give 1235, and -1234.50 gives -1235. Zero and 0.4 give ten blanks, which read back as 0.
    const Caso casosImporte[] = {
        {Num::ratio(123456, 100), "      1235", 1235},
        {Num::ratio(123450, 100), "      1235", 1235},
        {Num::ratio(-123450, 100), "     -1235", -1235},
        {Num(0), "          ", 0},
        {Num::ratio(4, 10), "          ", 0},
        {Num(99999999), "  99999999", 99999999},
    };
    for (const Caso& c : casosImporte) {
        SCOPED_TRACE(c.texto);
        EXPECT_EQ(importeEnTexto(c.valor), c.texto);
        EXPECT_EQ(textoEnImporte(c.texto), c.leido);
    }
}

TEST(Texto, LookupOfSectionLayouts) {
    // A one-character stored code finds the same layout as its blank-padded form; an unknown or
    // all-blank code finds none.
    EXPECT_EQ(disposicionSeccion("A"), disposicionSeccion("A "));
    EXPECT_EQ(disposicionSeccion("ZZ"), nullptr);
    EXPECT_EQ(disposicionSeccion("  "), nullptr);
}

}  // namespace
