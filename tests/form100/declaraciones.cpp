// The fixture families of declaraciones.h.
#include "declaraciones.h"

namespace qdxtest {

namespace {

using qdx::WorkArea;

// A property: use (field 5), rent (field 9), ownership (field 4), its
// cadastral reference at positions 3-22 and the main-dwelling key.
Elem inmueble(int decl, const char* uso, const char* renta, const std::string& ref, const char* vivienda = "0") {
    // The brace list pairs a field number with its value: every property gets ownership 100 in
    // field 4 and the same fixed values in fields 1, 7, 12 and 21, so two calls differ only in
    // use, rent, main-dwelling key and the reference text at position 3.
    return {decl, "B ", texto({{3, ref}}),
            {{1, "300"}, {4, "100"}, {5, uso}, {6, vivienda}, {7, "1"}, {9, renta}, {21, "1"}, {12, "200"}}};
}

// Builds the individual family kCompleta with one declarant and one or more elements of nearly
// every class the form reads, all under declarant 1.
void completa(WorkArea& l, WorkArea& r) {
    const int f = kCompleta;
    // The returned number is the family's own LISTA14 record; each member written follows it in
    // the order listed, so declarant 1 sits at reg + 1.
    const auto reg = escribeFamilia(l, f, {{1, "ROMERO DIAZ DE LA FUENTE LUIS"}},
                                    {{"ELEDECLAR", "I"}, {"COMUNIDAD", 8}, {"DECLADNI", " 12345678Z"},
                                     {"CODIGVIA", "CL"}, {"NOMBRVIA", "MAYOR"}, {"NUMERVIA", "12"},
                                     {"PISOVIA", "2"}, {"PUERTVIA", "B"}, {"CODIGPOS", "08001"},
                                     {"MUNIC", "BARCELONA"}, {"PROVI", "BARCELONA"}, {"TELEFONO", "934445566"}});
    // Quota, instalment choice and return type go on the declarant's record, not the family
    // record, as the return is individual; the DNI keeps its leading space.
    campos(l, reg + 1, {{"DECLADNI", " 12345678Z"}, {"DECLASEX", "1"}, {"TIPDECLAR", "O"}, {"CUOTA", 500},
                        {"FRACCIONAR", "+"}});
    // The only bank account of this family, stored under declarant 1.
    cuenta(r, f, 1, "2100041800020012345678");
    std::vector<Elem> es;
    // Five identical work-income elements, named EMPRESA 0 to EMPRESA 4, so each field's total is
    // five times its value, e.g. field 1 gives 50000 and field 2 gives 7500.
    for (int i = 0; i < 5; ++i)
        es.push_back({1, "A ", texto({{1, "EMPRESA " + std::to_string(i)}}),
                      {{1, "10000"}, {2, "1500"}, {3, "600"}, {10, "500"}, {12, "124"}, {13, "50"}, {14, "10"}}});
    // The C1 and C2 elements carry no property data; the property of class C2 further down is a
    // separate element.
    es.push_back({1, "C1", texto({{1, "BANCO"}}), {{8, "1000"}, {9, "2000"}, {10, "100"}, {16, "1600"}, {23, "5"}}});
    es.push_back({1, "C2", texto({{1, "SEGURO"}}), {{8, "500"}, {23, "7"}}});
    // Block 1 on two sheets: four let properties and one of field 5 = 3
    // without rent (use code 5); one let on purpose (block 2), one of field
    // 5 = 4 (blocks 1 and 3), one tied to class C2, which keeps its
    // reference elsewhere.
    es.push_back(inmueble(1, "1", "6000", "1111111AA1111A0001AA", "1"));
    // Let use with rent 0, next to the main dwelling above, which is let with rent 6000 and has
    // key 1.
    es.push_back(inmueble(1, "1", "0", "2222222BB2222B0001BB"));
    es.push_back(inmueble(1, "3", "0", "NO TIENE REFERENCIA"));
    es.push_back(inmueble(1, "4", "3000", "4444444DD4444D0001DD"));
    // Built as a property, then given class C2 and a new text: position 3 holds a twenty-character
    // filler where a reference would go, and the reference sits at 35 instead.
    Elem c2 = inmueble(1, "8", "100", "3333333CC3333C0001CC");
    c2.clave = "C2";
    c2.texto = texto({{3, "NO ESTA AQUI        "}, {35, "5555555EE5555E0001EE"}});
    es.push_back(c2);
    // Use 7 with no rent; a second text field at 23 carries the lessor's name after the reference.
    Elem alquiler = inmueble(1, "7", "0", "6666666FF6666F0001FF");
    alquiler.texto = texto({{3, "6666666FF6666F0001FF"}, {23, "ARRENDADOR SL"}});
    es.push_back(alquiler);
    // Activities: one "D1" (normal method) and two "D2".
    es.push_back({1, "D1", texto({{1, "TALLER"}, {28, "721"}, {31, "."}, {32, "2"}, {60, "1"}}),
                  {{1, "20000"}, {5, "1000"}, {17, "500"}, {18, "10"}, {30, "18000"}}});
    // The only activity with "+" at position 59; KIOSKO, the other D2, leaves 59 and 31 blank.
    es.push_back({1, "D2", texto({{1, "TIENDA"}, {28, "651"}, {32, "1"}, {59, "+"}, {60, "2"}}),
                  {{1, "8000"}, {5, "500"}, {21, "100"}}});
    es.push_back({1, "D2", texto({{1, "KIOSKO"}, {28, "652"}, {32, "1"}, {60, "4"}}), {{1, "4000"}}});
    // Modules: group 453 with a yield far below its net yield ("0130"),
    // and 419.3 with three modules of its row.
    es.push_back({1, "D4", texto({{1, "CONFECCION"}, {28, "453"}, {60, "+"}}),
                  {{1, "2"}, {8, "1"}, {9, "1"}, {10, "1"}, {11, "1000"}, {18, "1"}, {22, "5000"}}});
    // Fields 11, 12 and 13 add up to fields 22 and 30: 4238.96 + 24602.36 + 774.60 = 29615.92.
    es.push_back({1, "D4", texto({{1, "FREIDURIA"}, {28, "419.3"}}),
                  {{1, "1"}, {2, "2"}, {3, "30"}, {8, "1"}, {9, "1"}, {10, "1"}, {11, "4238.96"}, {12, "24602.36"},
                   {13, "774.60"}, {18, "1"}, {22, "29615.92"}, {30, "29615.92"}}});
    // Agrarian: reduced coefficient 0.32 on every product line; indices
    // 1.20, 1.00 and 0.90.
    es.push_back({1, "D5", texto({{1, "HUERTA"}, {28, "1"}, {34, "+"}, {35, "1.20"}, {39, "1.00"}, {43, "0.90"},
                                   {55, "0.32"}}),
                  {{1, "1000"}, {3, "500"}, {18, "480"}, {20, "480"}}});
    // The entity's identifier sits at position 28, where the other D elements keep their activity
    // code.
    es.push_back({1, "D6", texto({{1, "COMUNIDAD BIENES"}, {28, "E12345678"}}), {{1, "50"}, {2, "1000"}, {4, "700"}}});
    // Three entities whose identifiers at 46 differ only in the last digit, B12345671 to
    // B12345673, each with fields 1 = 100, 7 = 10, 10 = 2.
    for (int i = 1; i <= 3; ++i)
        es.push_back({1, "E2", texto({{1, "ENTIDAD " + std::to_string(i)}, {46, "B1234567" + std::to_string(i)}}),
                      {{1, "100"}, {7, "10"}, {10, "2"}}});
    // E3, E4 and E5 each hold one element, with a second text at 11 or 31.
    es.push_back({1, "E3", texto({{1, "SOCIEDAD"}, {11, "PAIS"}}), {{3, "200"}, {10, "1"}}});
    es.push_back({1, "E4", texto({{1, "DERECHOS IMAGEN"}, {31, "CESIONARIO"}}), {{1, "300"}}});
    es.push_back({1, "E5", texto({{1, "FONDO"}, {11, "LUXEMBURGO"}}), {{3, "400"}}});
    // Gains.
    es.push_back({1, "F1", texto({{1, "FONDO A"}, {46, "A12345678"}}), {{2, "1000"}}});
    // Five more F1 funds with identifiers A12345671 to A12345675; with FONDO A that makes six F1
    // elements, all under declarant 1.
    for (int i = 1; i <= 5; ++i)
        es.push_back({1, "F1", texto({{1, "FONDO B" + std::to_string(i)}, {46, "A1234567" + std::to_string(i)}}),
                      {{4, "100"}, {5, "10"}}});
    es.push_back({1, "F2", texto({{1, "ACCIONES"}}), {{6, "50"}, {12, "1000"}, {24, "200"}}});
    // Six F3 gains follow, their kind at position 31; field 19 is 1 for the first three and 2 for
    // the last three.
    es.push_back({1, "F3", texto({{1, "PREMIO"}, {12, "LOTERIA"}, {31, "0"}}),
                  {{1, "100"}, {5, "20"}, {8, "30"}, {19, "1"}}});
    // The text at position 1 here is a reference code rather than a name; field 17 is the only
    // negative value in the family.
    es.push_back({1, "F3", texto({{1, "1234567AB1234C0001XY"}, {31, "1"}}),
                  {{1, "5000"}, {3, "6000"}, {5, "1000"}, {6, "1000"}, {10, "400"}, {13, "80"}, {17, "-365"},
                   {18, "100"}, {19, "1"}, {27, "1"}}});
    es.push_back({1, "F3", texto({{1, "ACCIONES SA"}, {31, "4"}, {32, "+"}}),
                  {{1, "2000"}, {3, "2500"}, {5, "500"}, {6, "500"}, {9, "10"}, {13, "90"}, {19, "1"}}});
    es.push_back({1, "F3", texto({{1, "OBRA"}, {31, "0"}}), {{1, "700"}, {8, "70"}, {19, "2"}}});
    es.push_back({1, "F3", texto({{1, "VENTA"}, {31, "8"}}), {{1, "800"}, {8, "80"}, {19, "2"}}});
    es.push_back({1, "F3", texto({{1, "TERRENO"}, {31, "5"}}),
                  {{1, "900"}, {6, "90"}, {7, "9"}, {8, "9"}, {19, "2"}, {20, "3"}}});
    // Seven F4 elements of 10 each in field 2, totalling 70.
    for (int i = 1; i <= 7; ++i) es.push_back({1, "F4", texto({{1, "SUBVENCION " + std::to_string(i)}}), {{2, "10"}}});
    es.push_back({1, "F5", texto({{1, "OTRAS"}}), {{1, "1"}, {2, "2"}, {3, "3"}, {4, "4"}, {5, "5"}}});
    // Double taxation: three items with a kind at position 31.
    for (const char* k : {"2", "3", "4"})
        es.push_back({1, "DC", texto({{1, std::string("DOBLE ") + k}, {31, k}, {33, "2"}}), {{1, "10"}}});
    // Other deductions: eight elements, works dated 2012 and 2010.
    es.push_back({1, "OD", texto({{1, "DONATIVO"}, {13, "15-03-14"}, {21, "G12345678"}, {31, "FUNDACION"}}),
                  {{2, "100"}, {29, "75"}, {30, "15"}}});
    // Of the eight OD elements, OTRA and ULTIMA carry no field 30; the other six do.
    es.push_back({1, "OD", texto({{1, "ALQUILER"}, {21, "12345678Z"}}), {{5, "1000"}, {30, "200"}}});
    es.push_back({1, "OD", texto({{1, "PATRIMONIO"}}), {{6, "300"}, {30, "30"}}});
    // Dates at position 13 are written dd-mm-yy, so this work is dated 1 June 2012 and the next 1
    // June 2010.
    es.push_back({1, "OD", texto({{1, "OBRA NUEVA"}, {13, "01-06-12"}}), {{8, "2000"}, {30, "400"}}});
    es.push_back({1, "OD", texto({{1, "OBRA VIEJA"}, {13, "01-06-10"}}), {{8, "1000"}, {30, "200"}}});
    es.push_back({1, "OD", texto({{1, "OBRA SIETE"}}), {{7, "1500"}, {30, "150"}}});
    es.push_back({1, "OD", texto({{1, "OTRA"}}), {{6, "100"}}});
    es.push_back({1, "OD", texto({{1, "ULTIMA"}}), {{5, "500"}, {6, "50"}}});
    es.push_back({1, "M4", texto({{1, "INVERSION"}, {13, "01-02-14"}, {31, "ACTIVOS NUEVOS"}}), {{1, "1000"}, {2, "100"}}});
    es.push_back({1, "M5", texto({{1, "PENDIENTE"}}), {{19, "100"}, {20, "50"}, {25, "20"}}});
    es.push_back({1, "J1", texto({{1, "PLAN"}, {46, "V12345678"}}), {{1, "2000"}, {6, "10"}}});
    // Three J2 pensions: one with an eight-digit identifier at 46, two with none.
    es.push_back({1, "J2", texto({{1, "PENSION EX"}, {46, "12345678"}}), {{1, "500"}}});
    es.push_back({1, "J2", texto({{1, "PENSION SIN NIF"}}), {{1, "100"}}});
    es.push_back({1, "J2", texto({{1, "TERCERA"}}), {{1, "50"}}});
    // Community 8: items 1-9 and two carried forward.
    es.push_back({1, "DA", texto({{1, "ALQUILER VIVIENDA"}, {31, "B87654321"}, {41, "01-03-14 REF"}}),
                  {{1, "250"}, {8, "50"}, {10, "150"}, {12, "100"}}});
    // Every element is written under family f; the declarant number comes from each element.
    for (const Elem& e : es) elemento(r, f, e);
}

// The joint family kConjunta: a couple, six children and four ascendants, all on the family
// record.
void conjunta(WorkArea& l, WorkArea& r) {
    const int f = kConjunta;
    const auto reg = escribeFamilia(
        l, f, {{1, "GARCIA LOPEZ JUAN"}, {2, "MARTIN PEREZ ANA"}},
        {{"ELEDECLAR", "C"}, {"COMUNIDAD", 13}, {"DECLADNI", " 50000000S"}, {"CONYUDNI", " 51111111K"},
         {"CONYUNOM", "MARTIN PEREZ ANA"}, {"CONYUSEX", "2"}, {"REGIMMAT", "G"}, {"NUMERVIA", "K7"},
         {"NOMBRVIA", "CARRETERA VIEJA"}, {"CODIGPOS", "28001"}, {"MUNIC", "MADRID"}, {"PROVI", "MADRID"},
         {"DECLAASI", "3"}, {"CUSTODNIF", "NO TIENE"}, {"CUSTODNOM", "PADRE AUSENTE"}});
    // A joint return keeps its type, quota and instalment flag on the family record itself, here a
    // quota of -250 without instalments.
    campos(l, reg, {{"TIPDECLAR", "O"}, {"CUOTA", -250}, {"FRACCIONAR", "-"}, {"DECLASEX", "1"}});
    const char* nombres[] = {"GARCIA MARTIN PABLO", "GARCIA MARTIN LUCIA", "GARCIA MARTIN ANA MARIA",
                             "GARCIA MARTIN JOSE", "GARCIA MARTIN EVA", "GARCIA MARTIN LUIS"};
    // Fields are named by prefix and suffix, e.g. HIJO3CLA; child 6 alone has FAM "3", child 2
    // alone DIS "2", and CON is "1" for odd n and "2" for even.
    for (int n = 1; n <= 6; ++n) {
        const std::string h = "HIJO" + std::to_string(n);
        campos(l, reg, {{h + "CLA", "-"}, {h + "DNI", " 6000000" + std::to_string(n) + "X"}, {h + "NOM", nombres[n - 1]},
                        {h + "FAM", n == 6 ? "3" : "1"}, {h + "CON", n % 2 ? "1" : "2"}, {h + "DIS", n == 2 ? "2" : " "}});
        // Dates are written straight on the locked family record; the assertion ends the fixture
        // if the lock fails.
        l.go(reg);
        ASSERT_TRUE(l.bloqueoRegistro());
        // Child n is born on day 10 of month n of 2000 + n, e.g. child 3 on 10 March 2003; only
        // child 4 gets a FAL date.
        l.replace(h + "NAC", qdx::Date::fromYmd(2000 + n, n, 10));
        if (n == 4) l.replace(h + "FAL", qdx::Date::fromYmd(2014, 7, 1));
        l.unlock();
    }
    const char* abuelos[] = {"LOPEZ RUIZ CARMEN", "GARCIA SOTO PEDRO", "PEREZ LARA ROSA", "MARTIN GIL ANTONIO"};
    for (int n = 1; n <= 4; ++n) {
        const std::string o = "OTRO" + std::to_string(n);
        // Ascendants 1 and 2 have CON "1" and 3 and 4 "2"; only OTRO1 has RED 1; birth years run
        // 1931 to 1934.
        campos(l, reg, {{o + "DNI", " 0100000" + std::to_string(n) + "Y"}, {o + "NOM", abuelos[n - 1]}, {o + "FAM", "5"},
                        {o + "CON", n <= 2 ? "1" : "2"}, {o + "RED", n == 1 ? 1 : 0}});
        l.go(reg);
        ASSERT_TRUE(l.bloqueoRegistro());
        l.replace(o + "NAC", qdx::Date::fromYmd(1930 + n, 1, 1));
        l.unlock();
    }
    // The account belongs to digit 0, the family record, not to either spouse.
    cuenta(r, f, 0, "2100041800020099999999");
    // Declarant 0 marks the common dwelling and the common savings; the work income belongs to
    // members 1 and 2.
    elementos(r, f,
              {{1, "A ", texto({{1, "EMPRESA JUAN"}}), {{1, "30000"}, {2, "4000"}, {10, "1900"}}},
               {2, "A ", texto({{1, "EMPRESA ANA"}}), {{1, "12000"}, {2, "900"}, {10, "760"}}},
               // The couple's dwelling, owned in common at 100 percent.
               {0, "B ", texto({{3, "7777777GG7777G0001GG"}}), {{4, "100"}, {5, "0"}, {6, "1"}, {7, "1"}}},
               {0, "C1", texto({{1, "CUENTA COMUN"}}), {{8, "1000"}, {1, "190"}}}});
}

// Family kCompensa with SUSPENDE "+": member 1 has a quota of 300 and member 2 of -500, both with
// blank instalment flags.
void compensa(WorkArea& l, WorkArea& r) {
    const int f = kCompensa;
    const auto reg = escribeFamilia(l, f, {{1, "SANZ GIL LUIS"}, {2, "DIAZ MORA EVA"}},
                                    {{"ELEDECLAR", "S"}, {"COMUNIDAD", 9}, {"SUSPENDE", "+"}});
    campos(l, reg + 1, {{"TIPDECLAR", "O"}, {"CUOTA", 300}, {"FRACCIONAR", " "}});
    campos(l, reg + 2, {{"TIPDECLAR", "O"}, {"CUOTA", -500}, {"FRACCIONAR", " "}});
    // The account is stored under member 2, the one with the negative quota.
    cuenta(r, f, 2, "2100041800020055555555");
    elementos(r, f,
              {{1, "A ", texto({{1, "EMPRESA LUIS"}}), {{1, "25000"}, {2, "3000"}}},
               {2, "A ", texto({{1, "EMPRESA EVA"}}), {{1, "9000"}, {2, "1800"}}}});
}

// Family kHijo lists members 1 and 3, so the child's record is the second after the family record,
// reg + 2.
void hijo(WorkArea& l, WorkArea& r) {
    const int f = kHijo;
    const auto reg = escribeFamilia(l, f, {{1, "VIDAL CANO ROSA"}, {3, "VIDAL CANO MARIO"}},
                                    {{"ELEDECLAR", "I"}, {"COMUNIDAD", 12}, {"HIJO1NOM", "VIDAL CANO MARIO"},
                                     {"HIJO1FAM", "1"}, {"HIJO1CON", "1"}, {"HIJO1DNI", " 70000000R"}});
    // The child's DNI equals HIJO1DNI on the family record, and his quota of -80 matches the 80 in
    // field 2 of his only element.
    campos(l, reg + 2, {{"TIPDECLAR", "O"}, {"CUOTA", -80}, {"DECLADNI", " 70000000R"}});
    elementos(r, f, {{3, "A ", texto({{1, "BECA"}}), {{1, "6000"}, {2, "80"}}}});
}

// A family in community c with an autonomous-community item of every
// field the community's block reads.
void deComunidad(WorkArea& l, WorkArea& r, int c) {
    // Each community gets its own family number from familiaComunidad.
    const int f = familiaComunidad(c);
    const auto reg = escribeFamilia(l, f, {{1, "PUJOL FERRER JORDI"}}, {{"ELEDECLAR", "I"}, {"COMUNIDAD", c}});
    campos(l, reg + 1, {{"TIPDECLAR", "O"}, {"CUOTA", 100}});
    // Communities 16 and 6 replace this default text with their own fields at 21 and 31.
    Elem da{1, "DA", texto({{1, "DEDUCCION AUTONOMICA"}, {41, "01-04-14 CONTRATO 7"}}), {}};
    if (c == 16) da.texto = texto({{1, "VIVIENDA RURAL"}, {31, "2079"}});
    if (c == 6) da.texto = texto({{1, "DONATIVO"}, {21, "G11111111"}, {31, "B22222222"}});
    // Fields 1 to 5 hold 10 each and field 16 holds 20.
    for (int k = 1; k <= 5; ++k) da.valores.emplace_back(k, "10");
    da.valores.emplace_back(16, "20");
    elementos(r, f, {{1, "A ", texto({{1, "EMPRESA"}}), {{1, "30000"}, {2, "5000"}}}, da});
}

}  // namespace

// Writes every fixture family into the LISTA14 and RENTA14 areas of an already opened db.
void familiasDeclaraciones(qdx::WorkAreas& db) {
    WorkArea& l = db.area(qdx::kAreaLista);
    WorkArea& r = db.area(qdx::kAreaRenta14);
    completa(l, r);
    conjunta(l, r);
    compensa(l, r);
    hijo(l, r);
    // One extra family for each community in kComunidades.
    for (int c : kComunidades) deComunidad(l, r, c);
}

}  // namespace qdxtest
