/*
 * Describes, as data, how pages 2 to 19 of the income-tax return are laid out, and paginaRenta
 * hands each one out by page number. Each page function fills a Pagina with bloques. A bloque
 * pairs a source of elements (hojas or entera of a record code, or none) with a list of fields per
 * slot and a further list of fields. Most pages from 3 to 10 also set listas and a complementarias
 * count. Fields come from helpers such as C, A, I, importes and totales; in the hand-written C
 * lambdas, the width given to C equals exactly the characters the lambda emits, counting 13 per
 * importe and 8 per fecha. Some lambdas call e.carga before reading slots, so their field reads
 * depend on that load.
 */
#include "form100/paginas.h"

#include <array>

#include "registros/rentabla.h"
#include "kit/areas.h"
#include "kit/salida.h"
#include "platform/text.h"
#include "calc/reparto.h"
#include "registros/clases.h"

namespace qdx {

namespace {

// ---- Small pieces shared by the tables ------------------------------------

// An amount written on sheet 1 only, computed by code.
Campo importeHoja1(std::function<Num(Escritor&, int)> f) {
    // On every sheet but the first, Num() is passed in place of f's value, so the amount is filled
    // only on sheet 1; the width of 13 is that of one importe.
    return C(13, [f](Escritor& e, int k) { e.importe(e.hoja1() ? f(e, k) : Num()); });
}

// A one-digit code from a condition.
Campo marca(std::function<bool(Escritor&, int)> f) {
    // Always writes a single character, "1" when the condition holds and "0" otherwise.
    return C(1, [f](Escritor& e, int k) { e.texto(f(e, k) ? "1" : "0", 1); });
}

// The digit at position p of the slot's text, 0 when it is not a digit.
int digito(const Escritor& e, int k, int p) {
    // Anything outside '0'..'9', a blank included, counts as 0, so a letter at position p yields
    // 0.
    const char c = e.posicion(k, p);
    return c >= '0' && c <= '9' ? c - '0' : 0;
}

// Tests whether one character is in a short list such as "145"; a blank position never matches.
bool entre(char c, std::string_view lista) { return c != ' ' && lista.find(c) != std::string_view::npos; }

// The cadastral reference of the property in slot k, where its class keeps
// it; blank when the reference begins "NO " (a property without one).
Campo referencia() {
    return C(20, [](Escritor& e, int k) {
        // The reference is found from the slot's class key and text; a value beginning "NO " is
        // written as blanks, padded to 20.
        const std::string ref = referenciaCatastral(e.r.A_CLAVE[k], e.r.A_TEXTO[k]);
        e.texto(ref.starts_with("NO ") ? "" : ref, 20);
    });
}

// ---- Page 2: work income and movable capital ---------------------------

Pagina pagina2() {
    Pagina p;
    // Page 2 has no listas; its three blocks read whole records: "A " with 4 slots, "C1" and "C2"
    // with one each. For work income, the gross amount is the five listed cells less
    // LQ_TRAB_MINORA, and totals 12 and 13 are passed through hasta with 50000 and 30000.
    p.bloques = {
        {entera("A ", 4), {},
         une({importes({LQ_TRAB_DINERARIOS}), totales({1, 3, 14}), importes({LQ_TRAB_ESPECIE, LQ_TRAB_CONTRIB, LQ_TRAB_V18, LQ_TRAB_V17, LQ_TRAB_MINORA}),
              {A(celdas({LQ_TRAB_DINERARIOS, LQ_TRAB_ESPECIE, LQ_TRAB_CONTRIB, LQ_TRAB_V18, LQ_TRAB_V17}) - celda(LQ_TRAB_MINORA))}, totales({10, 11}),
              {A(hasta(total(12), 50000)), A(hasta(total(13), 30000))}, importes({LQ_TRAB_GASTOS}),
              {A(celdas({LQ_TRAB_NETO, LQ_TRAB_REDUCCION, LQ_RED_PROLONGACION, LQ_RED_MOVILIDAD, LQ_RED_TRAB_DISCAP}))}, importes({LQ_TRAB_REDUCCION, LQ_RED_PROLONGACION, LQ_RED_MOVILIDAD, LQ_RED_TRAB_DISCAP, LQ_TRAB_NETO})})},
        {entera("C1", 1), {},
         une({totales({8, 10}),
              // Dividends less the exempt part, which counts at most 1500.00.
              {C(13, [](Escritor& e, int) {
                  // Total 16 counts at most 1500: with total 9 = 2000 and total 16 = 1800, the
                  // amount written is 2000 - 1500 = 500.
                  Num exentos = e.total(16);
                  if (exentos > Num(1500)) exentos = Num(1500);
                  e.importe(e.total(9) - exentos);
              })},
              totales({11, 12, 13, 14, 19, 20}), importes({LQ_CAP_C1_INTEGRO}), totales({23}), {A(celda(LQ_CAP_C1_INTEGRO) - total(23))},
              totales({15}), importes({LQ_CAP_C1_NETO})})},
        {entera("C2", 1), {},
         une({totales({8, 9, 10, 11, 12}), importes({LQ_CAP_C2_INTEGRO}), totales({23}), {A(celda(LQ_CAP_C2_INTEGRO) - total(23))},
              totales({15}), importes({LQ_CAP_C2_NETO})})},
    };
    return p;
}

// ---- Page 3: real estate ---------------------------------------------------

// Use code of a let or other property from field 5 and field 9.
Campo codigoUso() {
    return C(1, [](Escritor& e, int k) {
        // Field 5 picks the code and field 9 above 0 marks the property as rented: 1 and 4 give
        // "1" when rented, else "4"; 2 and 5 give "2"; 3 gives "3" or "5"; 8 gives "6"; any other
        // value, 0 included, gives "0".
        const long f5 = e.campo(k, 5).toLong();
        const bool renta = e.campo(k, 9).sign() > 0;
        const char* c = "0";
        if (f5 == 1 || f5 == 4) c = renta ? "1" : "4";
        else if (f5 == 2 || f5 == 5) c = "2";
        else if (f5 == 3) c = renta ? "3" : "5";
        else if (f5 == 8) c = "6";
        e.texto(c, 1);
    });
}

bool alquilerParcial(const Escritor& e, int k) {
    // True for field 5 values 2, 3 and 5; only then do the two following fields show field 20 and
    // field 3, and otherwise they show zero.
    const long f5 = e.campo(k, 5).toLong();
    return f5 == 2 || f5 == 3 || f5 == 5;
}

Pagina pagina3() {
    Pagina p;
    // Three lists of "B " elements, three slots per sheet, filtered by "1", "4" and "3"; the
    // blocks below repeat these same sources.
    p.listas = {hojas("B ", 3, "1"), hojas("B ", 3, "4"), hojas("B ", 3, "3")};
    p.complementarias = 2;
    p.bloques = {
        {hojas("B ", 3, "1"),
         une({{O(), I(5, por100(campo(4))), I(5, por100(campo(23))), I(1, campo(21)), codigoUso(), I(1, campo(7)),
               referencia(),
               C(5, [](Escritor& e, int k) {
                   // Field 20 is scaled by 100, so 0.25 becomes 25, and written as a five-digit
                   // whole number.
                   e.entero(alquilerParcial(e, k) ? e.campo(k, 20) * Num(100) : Num(), 5);
               }),
               C(3, [](Escritor& e, int k) { e.entero(alquilerParcial(e, k) ? e.campo(k, 3) : Num(), 3); })},
              camposRanura({1, 9, 22, 12, 11, 13}), {A(campo(9) - campo(22) - campo(12) - campo(13))},
              camposRanura({16, 18, 14, 19})}),
         {H1(A(celda(LQ_INMUEBLES))), H1(A(celda(LQ_INMUEBLES_V19))), L("000")}},
        {hojas("B ", 3, "4"),
         {O(),
          C(20, [](Escritor& e, int k) {
              // The tax number at 61-70 is preferred, trimmed; when it is blank, the text at 23-42
              // is written instead. The marca after it writes 1 exactly for that fallback: a blank
              // number at 61-69 with non-blank text at 23-42.
              const std::string nif = e.texto(k, 61, 70);
              e.texto(isBlank(nif) ? e.texto(k, 23, 42) : trim(nif), 20);
          }),
          I(5, por100(campo(4))), I(1, campo(21)), I(1, campo(7)), referencia(),
          marca([](Escritor& e, int k) { return isBlank(e.texto(k, 61, 69)) && !isBlank(e.texto(k, 23, 42)); })},
         {}},
        {hojas("B ", 3, "3"),
         {O(), I(5, por100(campo(4))), I(5, por100(campo(23))), I(1, campo(21)), I(1, campo(7)), referencia()},
         {}},
    };
    return p;
}

// ---- Page 4: activities in direct estimation -----------------------------

Pagina pagina4() {
    Pagina p;
    // One list of "D" elements filtered by "D1D2", three slots per sheet, which the first block
    // below also uses.
    p.listas = {hojas("D", 3, "D1D2")};
    p.complementarias = 1;
    p.bloques = {
        {hojas("D", 3, "D1D2"),
         une({{O(), P(1, 60, 60),
               C(1, [](Escritor& e, int k) {
                   // A_REGIM of the slot picks the method digit: "D1" gives 1, "D2" gives 2,
                   // anything else 0.
                   const std::string& ap = e.r.A_REGIM[k];
                   e.texto(ap == "D1" ? "1" : ap == "D2" ? "2" : "0", 1);
               }),
               C(5, [](Escritor& e, int k) {
                   // When position 60 is 1, 4 or 5, the text at 28-30, a point and position 32
                   // form five characters such as "123.4"; otherwise the field is blank.
                   const char m = e.posicion(k, 60);
                   e.texto(entre(m, "145") ? e.texto(k, 28, 30) + "." + e.texto(k, 32, 32) : "", 5);
               }),
               marca([](Escritor& e, int k) { return entre(e.posicion(k, 60), "2345") && e.posicion(k, 59) == '+'; })},
              camposRanura({1, 2, 3, 31}), {A(campos({1, 2, 3, 31}))},
              camposRanura({5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}),
              // Expenses, the two methods' own amounts and the net income.
              {C(10 * 13,
                 [](Escritor& e, int k) {
                     // Writes ten amounts. a is the income of fields 1, 2, 3 and 31, and b starts
                     // as the sum of fields 5-16. Example with D1: a = 1000, fields 5-16 = 300 and
                     // fields 18-20 = 100 give b = 400; field 17 = 50 gives 450; the D2 amounts
                     // are zero, and the net is 1000 - 400 - 50 = 550.
                     const bool d1 = e.r.A_REGIM[k] == "D1", d2 = e.r.A_REGIM[k] == "D2";
                     // D1 takes fields 18-20 as extra expenses; any other method takes 17-19, so
                     // for D2 field 17 is written and counted in b here as well.
                     const int g = d1 ? 18 : 17;
                     const Num a = e.campo(k, 1) + e.campo(k, 2) + e.campo(k, 3) + e.campo(k, 31);
                     Num b;
                     for (int f = 5; f <= 16; ++f) b += e.campo(k, f);
                     // The three extra fields are written one by one and also added to b before b
                     // itself is written.
                     for (int f = g; f < g + 3; ++f) {
                         e.importe(e.campo(k, f));
                         b += e.campo(k, f);
                     }
                     e.importe(b);
                     // D1's own amount, field 17, and b plus it; both are zero for other methods.
                     e.importe(d1 ? e.campo(k, 17) : Num());
                     e.importe(d1 ? b + e.campo(k, 17) : Num());
                     // D2's amounts: income less b, field 21, and b plus field 21; all zero for
                     // other methods.
                     e.importe(d2 ? a - b : Num());
                     e.importe(d2 ? e.campo(k, 21) : Num());
                     e.importe(d2 ? b + e.campo(k, 21) : Num());
                     // The net subtracts the method's own field (17 for D1, 21 for D2); any other
                     // method subtracts nothing, leaving a - b.
                     e.importe(a - b - (d1 ? e.campo(k, 17) : d2 ? e.campo(k, 21) : Num()));
                 })},
              camposRanura({26}), {A(campos({30, 24, 23}))}}),
         {}},
        {entera("D", 1, "D1D2"), {},
         {H1(A(celda(LQ_ACT_DIRECTA) + total(24) + total(29) + total(23))), H1(A(total(24))), H1(A(total(29))),
          H1(A(total(23))), H1(A(celda(LQ_ACT_DIRECTA)))}},
    };
    return p;
}

// ---- Page 5: activities in modules ---------------------------------------

// The epigraph as the form writes it: "453" for its group, else three
// digits, a point and the fifth character when it has more than four.
std::string epigrafeModulos(std::string e) {
    // An epigraph starting "453" becomes "453. ", whose trimmed length is 4, so "453" is returned.
    if (e.starts_with("453")) e = "453. ";
    const std::string t = trim(e);
    // More than four characters once trimmed: three digits, a point and the fifth character,
    // skipping the fourth; "67215" gives "672.5" and "6721" gives "672".
    if (t.size() > 4) return e.substr(0, 3) + "." + e.substr(4, 1);
    return e.substr(0, 3);
}

Pagina pagina5() {
    Pagina p;
    // One list of "D4" elements, two slots per sheet.
    p.listas = {hojas("D4", 2)};
    p.complementarias = 1;
    p.bloques = {
        {hojas("D4", 2),
         une({{C(5, [](Escritor& e, int k) { e.texto(epigrafeModulos(e.texto(k, 28, 33)), 5); }), O(),
               marca([](Escritor& e, int k) { return e.posicion(k, 60) == '+'; }),
               // The modules of the epigraph with their quantity and yield.
               C(7 * 44,
                 [](Escritor& e, int k) {
                     // Module names come only for "D4" slots, from the epigraph found in area
                     // kAreaRentabla; kAreaRenta14 is selected again right after the lookup.
                     std::vector<std::string> nombres;
                     if (e.r.A_REGIM[k] == "D4") {
                         if (auto ep = buscaEpigrafe(e.q.db.area(kAreaRentabla), e.texto(k, 28, 33)))
                             for (const ModuloIAE& m : ep->modulos) nombres.push_back(m.nombre);
                         e.q.db.select(kAreaRenta14);
                     }
                     // Seven lines of 44 characters: the name cut to 14 characters in a 24-wide
                     // text (blank past the names found), field i x100 in 9 digits and field 10 +
                     // i x100 in 11.
                     for (int i = 1; i <= 7; ++i) {
                         const std::size_t j = static_cast<std::size_t>(i - 1);
                         e.texto(j < nombres.size() ? nombres[j].substr(0, 14) : std::string(), 24);
                         e.entero(e.campo(k, i) * Num(100), 9);
                         e.entero(e.campo(k, 10 + i) * Num(100), 11);
                     }
                 })},
              {A(campos({11, 12, 13, 14, 15, 16, 17}))}, camposRanura({19, 20}),
              {A(campos({11, 12, 13, 14, 15, 16, 17}) - campo(19) - campo(20)), I(4, por100(campo(18))),
               I(4, por100(campo(8))), I(4, por100(campo(9))),
               // "0130" when the reduced yield D falls short of the net yield.
               C(4,
                 [](Escritor& e, int k) {
                     // c is the sum of fields 11-17 less fields 19 and 20.
                     Num c;
                     for (int f = 11; f <= 17; ++f) c += e.campo(k, f);
                     c -= e.campo(k, 19) + e.campo(k, 20);
                     // d applies fields 18, 8 and 9 with one rounding to cents, then field 10 with
                     // a second one; with c = 1000 and all four factors 0.9, d = round2(729 x 0.9)
                     // = 656.10.
                     const Num d = round2(round2(c * e.campo(k, 18) * e.campo(k, 8) * e.campo(k, 9)) * e.campo(k, 10));
                     // "0130" only when d is non-zero and below field 22; with d = 656.10 and
                     // field 22 = 700, "0130" is written.
                     e.texto(d >= e.campo(k, 22) || d.isZero() ? "0000" : "0130", 4);
                 }),
               I(4, por100(campo(10)))},
              camposRanura({22, 21, 31, 23, 27}),
              {A(campo(22) - campo(21) - campo(31) - campo(23) + campo(27)), A(campo(26)), A(campos({30, 24}))}}),
         {}},
        {entera("D4", 1), {}, {H1(A(celda(LQ_ACT_MODULOS) + total(24))), H1(A(total(24))), H1(A(celda(LQ_ACT_MODULOS)))}},
    };
    return p;
}

// ---- Page 6: agrarian activities -------------------------------------------

// An index of the element's text: 0 when it is 1, else the number x 100.
Campo indice(int desde) {
    // Reads four characters from desde, trimmed; a value of exactly 1 writes 0, any other value is
    // scaled by 100, so 0.75 gives 75.
    return C(4, [desde](Escritor& e, int k) {
        const Num v = Num::val(trim(e.texto(k, desde, desde + 3)));
        e.entero(v == 1 ? Num() : v * Num(100), 4);
    });
}

Pagina pagina6() {
    Pagina p;
    // One list of "D5" elements, two slots per sheet.
    p.listas = {hojas("D5", 2)};
    p.complementarias = 1;
    p.bloques = {
        {hojas("D5", 2),
         une({{C(1, [](Escritor& e, int k) { e.entero(Num(digito(e, k, 28)), 1); }), O(),
               marca([](Escritor& e, int k) { return e.posicion(k, 60) == '+'; }),
               // Each product line: income, coefficient and yield.
               C(13 * 28,
                 [](Escritor& e, int k) {
                     // Coefficients are looked up only for "D5" slots, from the element text
                     // through area kAreaRentabla, and kAreaRenta14 is selected again afterwards.
                     std::vector<Num> coef;
                     if (e.r.A_REGIM[k] == "D5") {
                         coef = coeficientesElemento(e.q.db.area(kAreaRentabla), e.r.A_TEXTO[k]);
                         e.q.db.select(kAreaRenta14);
                     }
                     // Thirteen product lines of 28 characters: income x100 in 11 digits, the
                     // coefficient with three decimals in 6 characters, and the yield x100 in 11
                     // digits.
                     for (int i = 1; i <= 13; ++i) {
                         const std::size_t j = static_cast<std::size_t>(i - 1);
                         // Lines past the coefficients found use 0, so their yield is 0.
                         const Num c = j < coef.size() ? coef[j] : Num();
                         const Num& f = e.campo(k, i);
                         e.entero(f * Num(100), 11);
                         // The coefficient is left blank when the income is zero.
                         e.texto(f.isZero() ? "" : c.toString(3), 6);
                         // Yield is income x coefficient rounded to cents: 2000 at 0.370 gives
                         // 740.00, written as 74000.
                         e.entero(round2(f * c) * Num(100), 11);
                     }
                 }),
               I(11, por100(campos({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}))), I(11, por100(campo(18))),
               I(11, por100(campo(24))), I(11, por100(campo(19))),
               I(11, por100(campo(18) - campo(24) - campo(19))), indice(35), indice(39), indice(43), indice(47),
               I(4, fijo(0)), indice(20), I(4, fijo(0)), indice(51), indice(24)},
              camposRanura({20, 17}), {A(campo(20) - campo(17))}, camposRanura({29, 22}),
              {A(campo(20) - campo(17) - campo(29) - campo(22)), A(campo(26)), A(campos({30, 16}))}}),
         {}},
        {entera("D5", 1), {}, {H1(A(celda(LQ_ACT_AGRARIA) + total(16))), H1(A(total(16))), H1(A(celda(LQ_ACT_AGRARIA)))}},
    };
    return p;
}

// ---- Page 7: attributed income and imputations -----------------------------

// A whole number of one digit when above 0, else a blank.
Campo digitoPositivo(int n) {
    // Field n above 0 is written as one digit; zero or a negative value leaves a blank.
    return C(1, [n](Escritor& e, int k) {
        if (e.campo(k, n).sign() > 0)
            e.entero(e.campo(k, n), 1);
        else
            e.texto("", 1);
    });
}

Pagina pagina7() {
    Pagina p;
    // Lists D6, E2, E3 and E5 with two slots per sheet.
    p.listas = {hojas("D6", 2), hojas("E2", 2), hojas("E3", 2), hojas("E5", 2)};
    p.complementarias = 1;
    p.bloques = {
        {hojas("D6", 2),
         une({{O(),
               C(20,
                 [](Escritor& e, int k) {
                     // Takes the tax number at 28-36, or the text at 1-20 when it is blank; the
                     // marca that follows flags exactly that fallback, with non-blank text.
                     const std::string nif = e.texto(k, 28, 36);
                     e.texto(isBlank(nif) ? e.texto(k, 1, 20) : nif, 20);
                 }),
               marca([](Escritor& e, int k) { return isBlank(e.texto(k, 28, 36)) && !isBlank(e.texto(k, 1, 20)); }),
               I(4, por100(campo(1)))},
              camposRanura({2, 3, 4, 15, 16, 17, 5, 6, 7, 8, 9, 10, 11, 18, 12, 13, 19, 14, 20, 27})}),
         {H1(A(celda(LQ_ATRIB_1))), H1(A(total(15))), H1(A(total(16))), H1(A(total(17))), H1(A(celda(LQ_ATRIB_2))),
          H1(A(celda(LQ_ATRIB_ACTIV))), H1(A(total(11))), H1(A(total(18))), H1(A(total(12))), H1(A(total(13))),
          H1(A(total(19))), H1(A(total(14))), H1(A(total(20))), H1(A(celda(LQ_D6_V27)))}},
        {hojas("E2", 2), une({{O(), P(9, 46, 55), digitoPositivo(10)}, camposRanura({1, 2, 3, 4, 5, 7})}),
         {H1(A(celda(LQ_IMPUT_E2))), H1(A(celda(LQ_RET_E2)))}},
        {hojas("E3", 2), {O(), P(12, 1, 10), P(12, 11, 20), digitoPositivo(10), A(campo(3))}, {H1(A(celda(LQ_IMPUT_E3)))}},
        {hojas("E4", 2), {H1(O()), H1(P(25, 1, 15)), H1(P(25, 31, 45)), H1(A(celda(LQ_IMPUT_E4_1)))}, {}, 1},
        {hojas("E5", 2), {O(), P(12, 1, 10), P(12, 11, 20), A(campo(3))}, {H1(A(celda(LQ_IMPUT_E5)))}},
    };
    return p;
}

// ---- Pages 8 and 9: capital gains ----------------------------------------

// Type 1-2 of an "F3" element of kinds 2 and 4: position 31 "1" or "2".
bool tipo12(const Escritor& e, int k) { return entre(e.posicion(k, 31), "12"); }

// Owner, kind code, field 27, text and the two dates of an "F3" element of
// kinds 2 and 4 (39 characters).
std::vector<Campo> cabeceraF3() {
    return {O(),
            C(1,
              [](Escritor& e, int k) {
                  // Position 31 maps to the kind code: 3 and above drop by 2 (3 -> 1, 4 -> 2), and
                  // 0-2 rise by 5 (1 -> 6, 2 -> 7); a non-digit counts as 0 and gives 5.
                  const int t = digito(e, k, 31);
                  e.entero(Num(t > 2 ? t - 2 : t + 5), 1);
              }),
            C(1,
              [](Escritor& e, int k) {
                  // Field 27 in one digit, only for types 1 and 3.
                  e.entero(entre(e.posicion(k, 31), "13") ? e.campo(k, 27) : Num(), 1);
              }),
            C(20,
              [](Escritor& e, int k) {
                  // The 20-character text shows only for types 1 and 3 with field 27 below 3.
                  const bool con = entre(e.posicion(k, 31), "13") && e.campo(k, 27) < Num(3);
                  e.texto(con ? e.texto(k, 1, 20) : "", 20);
              }),
            C(16, [](Escritor& e, int k) {
                // Dates of fields 18 and then 17, 8 characters each; when positions 1-11 are
                // blank, both are empty.
                const bool sinFechas = isBlank(e.texto(k, 1, 11));
                for (int f : {18, 17}) e.fecha(sinFechas ? Date() : e.fechaDia(e.campo(k, f)));
            })};
}

// Amounts of an "F3" slot that depend on its type, on sheet 1 only.
Campo segunTipo(bool deTipo12, std::vector<std::function<Num(Escritor&, int)>> fs) {
    // Each function's amount is written only on sheet 1 and only when the slot's type 1-2 status
    // equals deTipo12; otherwise a zero fills the 13 characters, so every segunTipo always takes
    // its full width.
    return C(static_cast<int>(fs.size()) * 13, [deTipo12, fs](Escritor& e, int k) {
        const bool escribe = e.hoja1() && tipo12(e, k) == deTipo12;
        for (const auto& f : fs) e.importe(escribe ? f(e, k) : Num());
    });
}

std::function<Num(Escritor&, int)> f(int n) {
    // Reads field n of slot k, for the lists passed to segunTipo.
    return [n](Escritor& e, int k) { return e.campo(k, n); };
}

// Field 13 of the slots not of type 1-2 plus the summary array's, and of
// those of type 1-2.
std::vector<Campo> trasF3() {
    // Both amounts go through importeHoja1, so they are written on sheet 1 only.
    return {H1(A(total(5))), importeHoja1([](Escritor& e, int) {
                // Starts from element 13 of A_ELEM6 and adds field 13 of slots 1 and 2 not of type
                // 1-2; the next amount adds those of type 1-2. Slots 1 and 2 match the two slots
                // per sheet of the F3 lists.
                Num s = e.r.A_ELEM6[13];
                for (int k = 1; k <= 2; ++k)
                    if (!tipo12(e, k)) s += e.campo(k, 13);
                return s;
            }),
            importeHoja1([](Escritor& e, int) {
                Num s;
                for (int k = 1; k <= 2; ++k)
                    if (tipo12(e, k)) s += e.campo(k, 13);
                return s;
            }),
            L("000")};
}

Pagina pagina8() {
    Pagina p;
    // F1 filtered by "1", F3 filtered by "1" with three slots, and F3 filtered by "2" with two.
    p.listas = {hojas("F1", 3, "1"), hojas("F3", 3, "1"), hojas("F3", 2, "2")};
    p.complementarias = 2;
    std::vector<Campo> f2;
    // The 17 totals of the single F2 record, in this order, each wrapped in H1.
    for (int n : {12, 13, 14, 10, 15, 16, 24, 19, 20, 21, 22, 23, 6, 7, 17, 8, 9}) f2.push_back(H1(A(total(n))));
    p.bloques = {
        {entera("F2", 3), {}, f2},
        {hojas("F1", 3, "1"), {O(), P(9, 46, 55), A(campo(2)), A(campo(3))},
         {H1(A(total(2))), H1(A(total(3))), L("000")}},
        {hojas("F3", 3, "1"), une({{O(), P(11, 1, 11), P(9, 12, 22)}, camposRanura({1, 3, 8, 4, 5})}),
         {H1(A(total(8))), H1(A(total(5))), L("000")}},
        {hojas("F3", 2, "2"),
         une({cabeceraF3(), camposRanura({1, 3, 4, 5, 6}), {segunTipo(false, {f(9), f(11), f(13)})},
              {segunTipo(true, {f(10), [](Escritor& e, int k) { return e.campo(k, 6) - e.campo(k, 10); }, f(13)})},
              {marca([](Escritor& e, int k) { return e.posicion(k, 32) == '+'; })}}),
         trasF3()},
    };
    return p;
}

Pagina pagina9() {
    Pagina p;
    // F1 filter "2", F3 filters "3" and "5" with three slots, F3 "4" with two, and F4 filters "3"
    // and "4".
    p.listas = {hojas("F1", 3, "2"), hojas("F3", 3, "3"), hojas("F3", 3, "5"), hojas("F3", 2, "4"),
                hojas("F4", 3, "3"), hojas("F4", 3, "4")};
    p.complementarias = 2;
    p.bloques = {
        {hojas("F1", 3, "2"), {O(), P(9, 46, 55), A(campo(4)), A(campo(5))},
         {H1(A(total(4))), H1(A(total(5))), L("000")}},
        {hojas("F3", 3, "3"), une({{O(), P(11, 1, 11), P(9, 12, 22)}, camposRanura({1, 3, 6, 8, 4, 5})}),
         {H1(A(celda(LQ_F3_V8))), H1(A(celda(LQ_F3_V5))), L("000")}},
        {hojas("F3", 3, "5"), une({{O(), P(11, 1, 11), P(9, 12, 22)}, camposRanura({1, 3, 8, 4, 5})}),
         {H1(A(total(8))), H1(A(total(5))), L("000")}},
        {hojas("F3", 2, "4"),
         une({cabeceraF3(), camposRanura({1, 3, 4, 5, 6}), {segunTipo(false, {f(7)})},
              {C(4,
                 [](Escritor& e, int k) {
                     // Field 20 in four digits, only on sheet 1 and only for slots not of type
                     // 1-2.
                     e.entero(e.hoja1() && !tipo12(e, k) ? e.campo(k, 20) : Num(), 4);
                 })},
              {segunTipo(false, {[](Escritor& e, int k) { return e.campo(k, 6) - e.campo(k, 8); }, f(8), f(23),
                                 f(9), f(11), f(13)})},
              {segunTipo(true, {f(10), [](Escritor& e, int k) { return e.campo(k, 6) - e.campo(k, 10); }, f(23),
                                f(11), f(13)})},
              {marca([](Escritor& e, int k) { return e.posicion(k, 32) == '+'; })}}),
         trasF3()},
    };
    return p;
}

// ---- Page 10: other gains and the integration ------------------------------

Bloque grupoF4(const char* filtro, int n, bool conDueno = true) {
    // Per slot, the owner (unless conDueno is false) and field n; after the slots, total n through
    // H1. Filter "4" is used twice below, for fields 3 and 4, the second without the owner.
    Bloque b{hojas("F4", 3, filtro), {}, {H1(A(total(n)))}};
    if (conDueno) b.porRanura.push_back(O());
    b.porRanura.push_back(A(campo(n)));
    return b;
}

Pagina pagina10() {
    Pagina p;
    // F4 filters 3, 4, 5, 1 and 2, plus DC filter "1", three slots per sheet except DC with two.
    p.listas = {hojas("F4", 3, "3"), hojas("F4", 3, "4"), hojas("F4", 3, "5"),
                hojas("F4", 3, "1"), hojas("F4", 3, "2"), hojas("DC", 2, "1")};
    p.complementarias = 1;
    // Gains and losses of the general part, netted.
    const auto general = [](const Escritor& e) { return e[LQ_GAN_F2] + e[LQ_GAN_GEN] - e[LQ_PER_GEN]; };
    // general nets LQ_GAN_F2 and LQ_GAN_GEN against LQ_PER_GEN, and ahorro nets LQ_GAN_AHO against
    // LQ_PER_AHO; their signs decide below whether the balance or the loss is written.
    const auto ahorro = [](const Escritor& e) { return e[LQ_GAN_AHO] - e[LQ_PER_AHO]; };
    // In the last block, which has no source, a non-negative general result writes
    // LQ_SALDO_GAN_GEN and a negative one writes its magnitude in the next field (gains 100,
    // losses 250 give 150). A negative saving result writes its magnitude less LQ_GAN_NEG_AHO.
    p.bloques = {
        grupoF4("3", 2),
        grupoF4("4", 3),
        grupoF4("4", 4, false),
        grupoF4("5", 7),
        grupoF4("1", 5),
        grupoF4("2", 6),
        {entera("F5", 1), {}, {H1(A(total(1))), H1(A(total(2))), H1(A(total(3))), H1(A(total(4))), H1(A(total(5)))}},
        // Each sheet carries the owners and kinds of its own double-taxation
        // items, so that a third item reaches sheet 2.
        {hojas("DC", 2, "1"), {O(), C(2, [](Escritor& e, int k) { e.entero(Num(digito(e, k, 31)), 2); })}, {}},
        {{}, {},
         {H1(A(celdas({LQ_GAN_F2, LQ_GAN_GEN}))), H1(A(celda(LQ_PER_GEN))),
          importeHoja1([general](Escritor& e, int) { return general(e).sign() >= 0 ? e[LQ_SALDO_GAN_GEN] : Num(); }),
          importeHoja1([general](Escritor& e, int) { return general(e).sign() < 0 ? -general(e) : Num(); }),
          H1(A(celda(LQ_GAN_AHO))), H1(A(celda(LQ_PER_AHO))), H1(A(max0(celda(LQ_SALDO_GAN_AHO)))),
          importeHoja1([ahorro](Escritor& e, int) { return ahorro(e).sign() < 0 ? -ahorro(e) - e[LQ_GAN_NEG_AHO] : Num(); }),
          H1(A(celda(LQ_GAN_NEG_AHO)))}},
    };
    return p;
}

// ---- Page 11: bases --------------------------------------------------------

Pagina pagina11() {
    Pagina p;
    // rendimiento is C1 net plus LQ_D6_CAPITAL; with -300 and LQ_CAP_NEG_AHO = 100, the first
    // field is 0 and the second max0(300 - 100) = 200.
    const Valor rendimiento = celdas({LQ_CAP_C1_NETO, LQ_D6_CAPITAL});
    // One block with no source, made only of cells.
    p.bloques = {{{}, {},
                  une({{A(max0(rendimiento)), A(max0(-rendimiento - celda(LQ_CAP_NEG_AHO)))},
                       importes({LQ_CAP_NEG_AHO}),
                       {A(max0(celda(LQ_SALDO_GAN_GEN)))},
                       importes({LQ_COMP_GAN_193, LQ_COMP_GAN_194, LQ_COMP_GAN_195, LQ_COMP_GAN_196, LQ_COMP_GAN_197, LQ_SALDO_REND_GEN, LQ_COMP_REN_198, LQ_COMP_REN_199, LQ_COMP_REN_200, LQ_BASE_GENERAL}),
                       {A(max0(celda(LQ_SALDO_GAN_AHO)))},
                       importes({LQ_F4_V11, LQ_COMP_AHO_187, LQ_COMP_AHO_189, LQ_COMP_AHO_191}),
                       {A(max0(rendimiento))},
                       importes({LQ_F4_V13, LQ_COMP_AHO_188, LQ_COMP_AHO_190, LQ_COMP_AHO_192, LQ_BASE_AHORRO}),
                       {A(max0(-celdas({LQ_GAN_F2, LQ_GAN_GEN, LQ_GAN_NO_TRANSM}) + celda(LQ_PER_GEN) - celda(LQ_COMP_REN_200))),
                        A(max0(-celda(LQ_GAN_AHO) + celda(LQ_PER_AHO) - celda(LQ_GAN_NEG_AHO))),
                        A(max0(-rendimiento - celda(LQ_CAP_NEG_AHO))),
                        A(max0(celda(LQ_GAN_NEG_AHO) - celda(LQ_COMP_AHO_192) - celda(LQ_COMP_GAN_196))),
                        A(max0(celda(LQ_CAP_NEG_AHO) - celda(LQ_COMP_AHO_191) - celda(LQ_COMP_GAN_195)))}})}};
    return p;
}

// ---- Pages 12 and 13: reductions per person -------------------------------

// The position of person 1 or 2 after a split.
int posicion(const Reparto& rp, int persona) { return persona == 1 ? rp.M_NN1 : rp.M_NN2; }

// A per-person amount of the calculation (0 for nobody).
Num dePersona(const PerDecl& a, int nn) { return nn > 0 && nn <= a.size() ? a[nn] : Num(); }

// A position above 0 is coded through F_PERCE with the writer's digits; 0 writes "0".
std::string codigoPersona(const Escritor& e, int nn) { return nn > 0 ? F_PERCE(nn, e.digitos(), true) : "0"; }

// The tax number of a reduction element: positions 46-55 trimmed,
// right-aligned with zeros; blanks when none.
std::string nifReduccion(const Escritor& e, int k) { return nifCeros(e.texto(k, 46, 55)); }

using Split = bool (*)(const CalcContext&, Reparto&);

Campo pagina12Personas() {
    // Width: two persons of 66 (code and five amounts), 27 for two amounts and a "0", two of 49
    // plus an amount after F_PLANMIN, two of 36 plus an amount after F_PATRMIN, two of 43 plus an
    // amount for J2, and two of 27 for J1.
    return C(2 * 66 + 27 + 2 * 49 + 13 + 2 * 36 + 13 + 2 * 43 + 13 + 2 * 27, [](Escritor& e, int) {
        const CalcContext& c = e.calc();
        Reparto rp;
        // F_PLANGEN fills rp, whose M_NN1 and M_NN2 give the positions of persons 1 and 2.
        F_PLANGEN(c, rp);
        for (int persona : {1, 2}) {
            const int nn = posicion(rp, persona);
            e.texto(codigoPersona(e, nn), 1);
            e.importe(dePersona(c.A_PLAN4, nn));
            // The second amount of each person is always zero.
            e.importe(Num());
            e.importe(dePersona(c.A_PLAN, nn) + dePersona(c.A_PLAN1, nn));
            e.importe(dePersona(c.A_PLAND, nn));
            // Person 1 sums A_PROV entries 1, 2 and 5, and person 2 entries 3, 4 and 6, before
            // positivo.
            const Num g = persona == 1 ? rp.A_PROV[1] + rp.A_PROV[2] + rp.A_PROV[5]
                                       : rp.A_PROV[3] + rp.A_PROV[4] + rp.A_PROV[6];
            e.importe(positivo(g));
        }
        e.importe(e[LQ_RED_PLANES]);
        e.importe(e[LQ_RED_PLAN5]);
        e.texto("0", 1);
        // Loads J1: the nifReduccion calls below use the person number as slot, so person 1 reads
        // slot 1 and person 2 slot 2 of this load.
        e.carga(entera("J1", 3));
        // rp is filled again by F_PLANMIN before its positions are read.
        F_PLANMIN(c, rp);
        for (int persona : {1, 2}) {
            const int nn = posicion(rp, persona);
            e.texto(codigoPersona(e, nn), 1);
            e.texto(nifReduccion(e, persona), 9);
            e.importe(dePersona(c.A_PLAN9, nn));
            e.importe(dePersona(c.A_PLAN2, nn));
            e.importe(dePersona(c.A_PLAN3, nn));
        }
        e.importe(e[LQ_RED_PLANES_OTROS]);
        F_PATRMIN(c, rp);
        for (int persona : {1, 2}) {
            const int nn = posicion(rp, persona);
            e.texto(codigoPersona(e, nn), 1);
            e.texto(nifReduccion(e, persona), 9);
            e.importe(dePersona(c.A_PLAN0, nn));
            e.importe(dePersona(c.A_PLAN8, nn));
        }
        e.importe(e[LQ_RED_PLAN0_8]);
        // Each section reads the slots of the load made just before it, so the order of the carga
        // calls and the loops must stay as it is.
        e.carga(entera("J2", 3));
        // Per J2 slot: owner, tax number, the text at 1-20 only when 46-55 is blank, and fields 1
        // plus 2.
        for (int k : {1, 2}) {
            e.texto(e.dueno(k), 1);
            e.texto(nifReduccion(e, k), 9);
            e.texto(isBlank(e.texto(k, 46, 55)) ? e.texto(k, 1, 20) : "", 20);
            e.importe(e.campo(k, 1) + e.campo(k, 2));
        }
        e.importe(e[LQ_RED_J2]);
        // J1 is loaded again: owner, a zero amount and field 6 of each slot.
        e.carga(entera("J1", 3));
        for (int k : {1, 2}) {
            e.texto(e.dueno(k), 1);
            e.importe(Num());
            e.importe(e.campo(k, 6));
        }
    });
}

Pagina pagina12() {
    Pagina p;
    // LQ_RED_PLAN6 appears twice in the list, so its amount is written twice.
    p.bloques = {{{}, {},
                  une({importes({LQ_RED_CONJUNTA}), {pagina12Personas()},
                       importes({LQ_RED_PLAN6, LQ_BASE_GENERAL, LQ_RED_CONJUNTA_APL, LQ_RED_PLANES, LQ_RED_PLAN5, LQ_RED_PLANES_OTROS, LQ_RED_PLAN0_8, LQ_RED_J2_GEN, LQ_RED_J1, LQ_RED_PLAN6, LQ_BASE_LIQ_GEN, LQ_F4_V17}),
                       {A(celda(LQ_BASE_LIQ_GEN) - celda(LQ_F4_V17))}})}};
    return p;
}

// Page 13's groups of one split: code and amount per person, counted when
// the person's a is above 0.
void restoPersonas(Escritor& e, Split split) {
    Reparto rp;
    // The split fills rp. A person counts only with a non-zero position and A_PROV entry 2 (person
    // 1) or 4 (person 2) above 0; a counted person writes the code and that amount, others "0" and
    // zero, 14 characters each.
    split(e.calc(), rp);
    for (int persona : {1, 2}) {
        const int nn = posicion(rp, persona);
        const Num& a = rp.A_PROV[persona == 1 ? 2 : 4];
        const bool cuenta = nn != 0 && a.sign() > 0;
        e.texto(cuenta ? codigoPersona(e, nn) : "0", 1);
        e.importe(cuenta ? a : Num());
    }
}

Pagina pagina13() {
    Pagina p;
    p.bloques = {{{}, {},
                  une({importes({LQ_BASE_AHORRO, LQ_RED_CONJUNTA_AHO, LQ_RED_J2_AHO, LQ_RED_J1_AHO, LQ_BASE_LIQ_AHO}),
                       {C(2 * 27,
                          [](Escritor& e, int) {
                              const CalcContext& c = e.calc();
                              Reparto rp;
                              F_PLANGEN(c, rp);
                              // a is A_PROV 2 or 4, and b is A_PROV 5 or 6. A person counts when a
                              // falls short of the plans or b of A_PLAND, and each shortfall is
                              // written only when its own comparison holds: a = 800, plans 1000, b
                              // = 300, pd = 200 give code, 200 and 0.
                              for (int persona : {1, 2}) {
                                  const int nn = posicion(rp, persona);
                                  const Num& a = rp.A_PROV[persona == 1 ? 2 : 4];
                                  const Num& b = rp.A_PROV[persona == 1 ? 5 : 6];
                                  const Num planes = dePersona(c.A_PLAN, nn) + dePersona(c.A_PLAN1, nn);
                                  const Num pd = dePersona(c.A_PLAND, nn);
                                  const bool cuenta = nn != 0 && (a < planes || b < pd);
                                  e.texto(cuenta ? codigoPersona(e, nn) : "0", 1);
                                  e.importe(cuenta && a < planes ? planes - a : Num());
                                  e.importe(cuenta && b < pd ? pd - b : Num());
                              }
                          }),
                        C(2 * 14, [](Escritor& e, int) { restoPersonas(e, F_PLANMIN); }),
                        C(4 * 14,
                          [](Escritor& e, int) {
                              // Four groups of "0" and a zero amount fill the 4 x 14 characters of
                              // a section that writes nothing.
                              for (int i = 0; i < 4; ++i) {
                                  e.texto("0", 1);
                                  e.importe(Num());
                              }
                          }),
                        C(2 * 14, [](Escritor& e, int) { restoPersonas(e, F_PATRMIN); }),
                        C(2 * 14, [](Escritor& e, int) { restoPersonas(e, F_PLANDEP); })},
                       importes({LQ_MIN_PERSONAL, LQ_MIN_PERSONAL, LQ_MIN_DESCEND, LQ_MIN_DESCEND_AUT, LQ_MIN_ASCEND, LQ_MIN_ASCEND_AUT, LQ_MIN_DISCAP, LQ_MIN_DISCAP_AUT}),
                       {A(celdas({LQ_MIN_PERSONAL, LQ_MIN_DESCEND, LQ_MIN_ASCEND, LQ_MIN_DISCAP})), A(celdas({LQ_MIN_PERSONAL, LQ_MIN_DESCEND_AUT, LQ_MIN_ASCEND_AUT, LQ_MIN_DISCAP_AUT}))},
                       importes({LQ_MIN_EST_GEN, LQ_MIN_EST_AHO, LQ_MIN_AUT_GEN, LQ_MIN_AUT_AHO}), {A(fijo(0))}, importes({LQ_RENTAS_EXENTAS, LQ_ANUALIDADES})})}};
    return p;
}

// ---- Page 14: quotas and deductions ---------------------------------------

// An average rate x 100 in 4 digits.
Campo tipoMedio(Num CalcContext::*tipo) {
    // Reads the CalcContext member through a pointer to member, so the same helper writes MTIPMEDA
    // and MTIPMEDB; the rate is scaled by 100, so 18.50 becomes 1850.
    return C(4, [tipo](Escritor& e, int) { e.entero(e.calc().*tipo * Num(100), 4); });
}

Pagina pagina14() {
    Pagina p;
    // q is the state quota less its minimum, plus the levy on the base less its minimum;
    // autonomica is the regional quota less its minimum. Both are reused in the saving totals
    // below.
    const Valor q = celdas({LQ_CUOTA_EST_ANU, LQ_CUOTA_EST_GEN}) - celda(LQ_CUOTA_MIN_EST) + celda(LQ_GRAV_BASE) - celda(LQ_GRAV_MIN);
    const Valor autonomica = celdas({LQ_CUOTA_AUT_ANU, LQ_CUOTA_AUT_GEN}) - celda(LQ_CUOTA_MIN_AUT);
    // mitad and resto take the estatal and autonomica parts that mitades gives for a cell; they
    // are used for LQ_DC7 and LQ_DC8.
    const auto mitad = [](const Escritor& e, Liq c) { return mitades(e[c]).estatal; };
    const auto resto = [](const Escritor& e, Liq c) { return mitades(e[c]).autonomica; };
    p.bloques = {{{}, {},
                  une({{A(celdas({LQ_CUOTA_EST_ANU, LQ_CUOTA_EST_GEN})), A(celdas({LQ_CUOTA_AUT_ANU, LQ_CUOTA_AUT_GEN}))},
                       importes({LQ_GRAV_BASE, LQ_CUOTA_MIN_EST, LQ_GRAV_MIN}),
                       {A(celdas({LQ_CUOTA_EST_ANU, LQ_CUOTA_EST_GEN}) - celda(LQ_CUOTA_MIN_EST)), A(celda(LQ_GRAV_BASE) - celda(LQ_GRAV_MIN))},
                       importes({LQ_CUOTA_MIN_AUT}),
                       {A(q), A(autonomica), tipoMedio(&CalcContext::MTIPMEDA), tipoMedio(&CalcContext::MTIPMEDB),
                        A(celda(LQ_BASE_LIQ_AHO) - celda(LQ_MIN_EST_AHO)), A(celda(LQ_BASE_LIQ_AHO) - celda(LQ_MIN_AUT_AHO))},
                       importes({LQ_CUOTA_EST_AHO, LQ_CUOTA_AUT_AHO, LQ_GRAV_AHO}),
                       {A(celdas({LQ_CUOTA_EST_AHO, LQ_GRAV_AHO})), A(celda(LQ_CUOTA_AUT_AHO)), A(q + celdas({LQ_CUOTA_EST_AHO, LQ_GRAV_AHO})),
                        A(autonomica + celda(LQ_CUOTA_AUT_AHO))},
                       mitadYResto(celdas({LQ_DED_OD2, LQ_DED_OD3, LQ_DED_OD4, LQ_DED_OD1})),
                       importes({LQ_DED_OD5}),
                       mitadYResto(celda(LQ_DED_OD9)),
                       mitadYResto(celdas({LQ_DED_OD10, LQ_DED_OD11, LQ_DED_OD12})),
                       mitadYResto(celdas({LQ_DED_PEND_M4, LQ_DED_PEND_M5})),
                       mitadYResto(celda(LQ_DED_DC13)),
                       mitadYResto(celda(LQ_DED_DC14)),
                       mitadYResto(celda(LQ_DED_DC6)),
                       mitadYResto(celda(LQ_M4_V2)),
                       mitadYResto(celda(LQ_DED_VIVIENDA)),
                       importes({LQ_DED_OBRAS_10, LQ_DED_OBRAS_20}),
                       {A(celdas({LQ_DED_AUT_89, LQ_DED_AUTONOMICAS}))},
                       importes({LQ_CUOTA_LIQ_EST, LQ_CUOTA_LIQ_AUT, LQ_DC20, LQ_DC21}),
                       {H(celda(LQ_DC7)), H(celda(LQ_DC8)), R(celda(LQ_DC7)), R(celda(LQ_DC8))},
                       importes({LQ_DC22, LQ_DC23}),
                       {C(13,
                          [mitad](Escritor& e, int) {
                              // State side: the liquid quota plus DC20, DC21 and the state parts
                              // of DC7 and DC8.
                              e.importe(e[LQ_CUOTA_LIQ_EST] + e[LQ_DC20] + e[LQ_DC21] + mitad(e, LQ_DC7) + mitad(e, LQ_DC8));
                          }),
                        C(13,
                          [resto](Escritor& e, int) {
                              // Regional side: the regional parts of DC7 and DC8, plus DC22 and
                              // DC23.
                              e.importe(e[LQ_CUOTA_LIQ_AUT] + resto(e, LQ_DC7) + resto(e, LQ_DC8) + e[LQ_DC22] + e[LQ_DC23]);
                          }),
                        A(celdas({LQ_CUOTA_LIQ_EST, LQ_CUOTA_LIQ_AUT, LQ_DC20, LQ_DC21, LQ_DC7, LQ_DC8, LQ_DC22, LQ_DC23}))},
                       importes({LQ_DED_DOBLE_IMPOS, LQ_DED_400, LQ_DED_DOBLE_IMPOS2, LQ_IMPUT_E4_2})})}};
    return p;
}

// ---- Page 15: result and compensation between spouses ---------------------

// The regional block: when the declaration's record has no Ceuta or
// Melilla mark and the community is below 18.
Campo bloqueRegional() {
    return C(4 * 13, [](Escritor& e, int) {
        const RegistrosDeclaracion reg = registrosDeclaracion(e);
        // With a non-blank declaceu or a community number of 18 or more, four zero amounts keep
        // the 4 x 13 width and nothing is computed.
        if (!isBlank(reg.declaceu) || e.d().MCOMUNIDAD >= 18) {
            for (int i = 0; i < 4; ++i) e.importe(Num());
            return;
        }
        // x is the regional liquid quota summed as on page 14.
        const Num x = e[LQ_CUOTA_LIQ_AUT] + mitades(e[LQ_DC7]).autonomica + mitades(e[LQ_DC8]).autonomica + e[LQ_DC22] + e[LQ_DC23];
        // y halves the two double-taxation cells plus LQ_CELDA_142, and z halves LQ_DC11, each
        // rounded to cents; x = 1000, y = 150, z = 50 gives 800 in the last amount.
        const Num y = round2((e[LQ_DED_DOBLE_IMPOS] + e[LQ_DED_DOBLE_IMPOS2] + e[LQ_CELDA_142]) * Num::ratio(1, 2));
        const Num z = round2(e[LQ_DC11] * Num::ratio(1, 2));
        e.importe(x);
        e.importe(y);
        e.importe(z);
        e.importe(positivo(x - y - z));
    });
}

Campo compensacion() {
    return C(4 * 13 + 34, [](Escritor& e, int) {
        const RegistrosDeclaracion reg = registrosDeclaracion(e);
        // Both quotas are zero unless reg.compensa, and then four zero amounts are written.
        const Num own = reg.compensa ? reg.cuota : Num();
        const Num other = reg.compensa ? reg.cuotaOtro : Num();
        const Num s = own + other;
        Num v[4];
        // own above 0 with a positive sum writes -other and the sum; own = 500, other = -200 gives
        // {200, 300, 0, 0}. Otherwise a positive own stands alone. A negative own with a
        // non-negative sum writes -own third; else other third and the sum fourth.
        if (own.sign() > 0 && s.sign() > 0) v[0] = -other, v[1] = s;
        else if (own.sign() > 0) v[0] = own;
        else if (own.sign() < 0 && s.sign() >= 0) v[2] = -own;
        else if (own.sign() < 0) v[2] = other, v[3] = s;
        for (const Num& x : v) e.importe(x);
        // For a negative own quota, the 34 characters hold "ES", the account and ten blanks, or
        // blanks when there is no account; otherwise a 34-digit zero.
        if (own.sign() < 0)
            e.texto(isBlank(reg.cuenta) ? "" : "ES" + reg.cuenta + std::string(10, ' '), 34);
        else
            e.entero(Num(), 34);
    });
}

Pagina pagina15() {
    Pagina p;
    // r is the differential quota less LQ_OD_V27 plus LQ_OD_V26; it is written first and
    // recomputed inside the next lambda.
    const Valor r = celda(LQ_CUOTA_DIFERENCIAL) - celda(LQ_OD_V27) + celda(LQ_OD_V26);
    p.bloques = {{{}, {},
                  une({importes({LQ_DC11, LQ_C1_V25, LQ_CUOTA_RESULTANTE, LQ_RET_TRABAJO, LQ_RET_CAPITAL, LQ_RET_INMUEBLES, LQ_RET_ACTIVIDAD, LQ_D6_V27, LQ_RET_E2, LQ_IMPUT_E4_3, LQ_RET_GANANCIAS, LQ_PAGOS_ACTIVIDAD, LQ_DC30, LQ_DC19, LQ_PAGOS_CUENTA,
                                 LQ_CUOTA_DIFERENCIAL, LQ_OD_V27, LQ_OD_V26}),
                       {A(r), bloqueRegional(),
                        C(3 * 13,
                          [](Escritor& e, int) {
                              // A non-negative LQ_DC26 goes in the first amount and a negative
                              // one, as its magnitude, in the second; the third is r - c unless c
                              // is zero. r = 900, c = -100 gives 0, 100 and 1000.
                              const Num& c = e[LQ_DC26];
                              const Num r = e[LQ_CUOTA_DIFERENCIAL] - e[LQ_OD_V27] + e[LQ_OD_V26];
                              e.importe(c.sign() >= 0 ? c : Num());
                              e.importe(c.sign() < 0 ? -c : Num());
                              e.importe(c.isZero() ? Num() : r - c);
                          }),
                        compensacion()}})}};
    return p;
}

// ---- Pages 18 and 19: pending incentive deductions ------------------------

Campo pendientes(int desde, int hasta) {
    return C((hasta - desde + 1) * 3 * 13, [desde, hasta](Escritor& e, int) {
        const CalcContext& c = e.calc();
        // From desde to hasta inclusive: balance, applied part and their difference, 39 characters
        // per index; pages 18 and 19 use 1-41 and 46-53.
        for (int i = desde; i <= hasta; ++i) {
            e.importe(c.A_DED_SDO[i]);
            e.importe(c.A_DED_APL[i]);
            e.importe(c.A_DED_SDO[i] - c.A_DED_APL[i]);
        }
    });
}

Pagina pagina18() {
    Pagina p;
    p.bloques = {{{}, {}, {pendientes(1, 41)}}};
    return p;
}

Pagina pagina19() {
    Pagina p;
    p.bloques = {{{}, {}, une({{pendientes(46, 53), A(celdas({LQ_DED_PEND_M4, LQ_DED_PEND_M5}))}, mitadYResto(celdas({LQ_DED_PEND_M4, LQ_DED_PEND_M5}))})}};
    return p;
}

// ---- Pages 16 and 17: other deductions -----------------------------------

Num tasa(long porDiezMil) { return Num::ratio(porDiezMil, 10000); }

// F_BAS_DE of a total of the current load and a cell.
Campo baseDe(int n, Liq c, long porDiezMil) {
    // The rate is in ten-thousandths, so 1500 is 0.15; F_BAS_DE receives total n of the current
    // load, the cell and that ratio.
    return C(13, [=](Escritor& e, int) { e.importe(F_BAS_DE(e.total(n), e[c], tasa(porDiezMil))); });
}

// Field n summed over the six "OD" slots.
Num seisRanuras(const Escritor& e, int n) {
    Num s;
    // Sums field n over all six slots of the OD load made in elementosOD.
    for (int k = 1; k <= 6; ++k) s += e.campo(k, n);
    return s;
}

// The tax number of an "OD" or "M4" slot (positions 21-30).
std::string nifOD(const Escritor& e, int k) { return nifCeros(e.texto(k, 21, 30)); }
// True when positions 21-30 are not blank.
bool conNif(const Escritor& e, int k) { return !isBlank(e.texto(k, 21, 30)); }

Campo elementosOD() {
    return C(13 + 9 + 8 + 20 + 5 + 13 + 18 + 13 + 13 + 2 * 42 + 13, [](Escritor& e, int) {
        // Six OD slots are loaded first, and every field read below depends on that load.
        e.carga(entera("OD", 6));
        // The first element with a tax number and a deduction of fields 2-4.
        int k1 = 0;
        // Only the first qualifying slot is used; with none having a tax number and fields 2-4
        // summing above 0, k1 stays 0 and the two fields are zero and blank.
        for (int k = 1; k <= 6 && !k1; ++k)
            if (conNif(e, k) && (e.campo(k, 2) + e.campo(k, 3) + e.campo(k, 4)).sign() > 0) k1 = k;
        e.importe(k1 ? e.campo(k1, 30) : Num());
        e.texto(k1 ? nifOD(e, k1) : "", 9);
        // The first with field 2: its date, text and percentage.
        int k2 = 0;
        // k2 is the first slot with field 2 above 0; its date (text 13-20), text 31-50 and field
        // 29 x100 in five digits, or empty and zero when there is none.
        for (int k = 1; k <= 6 && !k2; ++k)
            if (e.campo(k, 2).sign() > 0) k2 = k;
        e.fecha(k2 ? fechaTexto(e.texto(k2, 13, 20)) : Date());
        e.texto(k2 ? e.texto(k2, 31, 50) : "", 20);
        e.entero(k2 ? e.campo(k2, 29) * Num(100) : Num(), 5);
        const Num f5 = seisRanuras(e, 5);
        e.importe(f5);
        int escritos = 0;
        // Up to two tax numbers of slots with field 5 above 0; blanks fill the rest, so exactly 18
        // characters are written.
        for (int k = 1; k <= 6 && escritos < 2; ++k)
            if (conNif(e, k) && e.campo(k, 5).sign() > 0) {
                e.texto(nifOD(e, k), 9);
                ++escritos;
            }
        for (; escritos < 2; ++escritos) e.texto("", 9);
        // The base for LQ_DED_OD5 at 20 %, taken from the six-slot sum of field 5.
        e.importe(F_BAS_DE(f5, e[LQ_DED_OD5], tasa(2000)));
        e.importe(e[LQ_DED_OD5]);
        escritos = 0;
        // Up to two slots with field 6 above 0: either the tax number with a blank name, or a
        // blank number with text 1-12 trimmed, then field 30.
        for (int k = 1; k <= 6 && escritos < 2; ++k)
            if (e.campo(k, 6).sign() > 0) {
                if (conNif(e, k)) {
                    e.texto(nifOD(e, k), 9);
                    e.texto("", 20);
                } else {
                    e.texto("", 9);
                    e.texto(trim(e.texto(k, 1, 12)), 20);
                }
                e.importe(e.campo(k, 30));
                ++escritos;
            }
        // Missing entries write blanks and a zero, keeping the 2 x 42 width.
        for (; escritos < 2; ++escritos) {
            e.texto("", 9);
            e.texto("", 20);
            e.importe(Num());
        }
        e.importe(seisRanuras(e, 6));
    });
}

Pagina pagina16() {
    Pagina p;
    // Two OD blocks of one slot each: bases at 15 % for fields 2-4 and at 20 % for field 1, the
    // elementosOD detail and the housing deduction.
    p.bloques = {
        {entera("OD", 1), {},
         une({{baseDe(2, LQ_DED_OD2, 1500)}, mitadYResto(celda(LQ_DED_OD2)), {baseDe(3, LQ_DED_OD3, 1500)}, mitadYResto(celda(LQ_DED_OD3)),
              {baseDe(4, LQ_DED_OD4, 1500)}, mitadYResto(celda(LQ_DED_OD4)), {baseDe(1, LQ_DED_OD1, 2000)}, mitadYResto(celda(LQ_DED_OD1)),
              mitadYResto(celdas({LQ_DED_OD2, LQ_DED_OD3, LQ_DED_OD4, LQ_DED_OD1})), {elementosOD()}, importes({LQ_DED_VIVIENDA}),
              mitadYResto(celda(LQ_DED_VIVIENDA))})},
        {entera("OD", 1), {},
         une({{baseDe(11, LQ_DED_OD11, 3000)}, importes({LQ_DED_OD11}),
              {C(13,
                 [](Escritor& e, int) {
                     // Two bases in one amount: total 10 at 10 % and total 12 at 25 %.
                     e.importe(F_BAS_DE(e.total(10), e[LQ_DED_OD10], tasa(1000)) + F_BAS_DE(e.total(12), e[LQ_DED_OD12], tasa(2500)));
                 })},
              {A(celdas({LQ_DED_OD10, LQ_DED_OD12}))}, mitadYResto(celdas({LQ_DED_OD10, LQ_DED_OD11, LQ_DED_OD12}))})},
    };
    return p;
}

// The works deductions of field f: the newer works (dated after year y)
// and the older ones (earlier, or without a date), the last slot of each
// kind winning, with their bases recovered from cell c at rate r.
Campo obras(int f, int y, Liq c, long porDiezMil) {
    return C(7 * 13, [=](Escritor& e, int) {
        // Reloads six OD slots, so this field does not depend on the load of the block it sits in.
        e.carga(entera("OD", 6));
        const Num r = tasa(porDiezMil);
        Num n, nb, o, ob;
        // Slots with field f above 0 are split by their date: a year after y is new, an empty or
        // earlier date is old; a later slot of the same kind overwrites an earlier one.
        for (int k = 1; k <= 6; ++k) {
            if (e.campo(k, f).sign() <= 0) continue;
            const Date d = fechaTexto(e.texto(k, 13, 20));
            if (!d.isEmpty() && d.year() > y) {
                n = e.campo(k, 30);
                nb = e.campo(k, f);
            } else {
                o = e.campo(k, 30);
                ob = e.campo(k, f);
            }
        }
        e.importe(o);
        // Each base is what F_BAS_DE recovers from the cell, less the other kind's field, capped
        // at its own field: ob = 500, nb = 300 and a recovered 1000 give b1 = min(500, 700) = 500
        // and b2 = min(300, 500) = 300.
        const Num k1 = F_BAS_DE(ob, e[c], r) - nb;
        const Num b1 = ob > k1 ? k1 : ob;
        e.importe(b1);
        // The deduction is the base times r, rounded to cents.
        e.importe(round2(b1 * r));
        e.importe(n);
        const Num k2 = F_BAS_DE(nb, e[c], r) - ob;
        const Num b2 = nb > k2 ? k2 : nb;
        e.importe(b2);
        e.importe(round2(b2 * r));
        e.importe(e[c]);
    });
}

Campo elementosM4() {
    return C(2 * 29, [](Escritor& e, int) {
        // Loads M4 and writes up to two slots with non-blank text at 31-50: owner, date and text;
        // each missing entry is a 29-digit zero.
        e.carga(entera("M4", 6));
        int escritos = 0;
        for (int k = 1; k <= 6 && escritos < 2; ++k)
            if (!isBlank(e.texto(k, 31, 50))) {
                e.texto(e.dueno(k), 1);
                e.fecha(fechaTexto(e.texto(k, 13, 20)));
                e.texto(e.texto(k, 31, 50), 20);
                ++escritos;
            }
        for (; escritos < 2; ++escritos) e.entero(Num(), 29);
    });
}

Pagina pagina17() {
    Pagina p;
    // m5 holds totals 19 and 24 and a zero, then, for each pair from (20, 25) to (23, 28), both
    // totals, a zero and their difference.
    std::vector<Campo> m5 = totales({19, 24});
    m5.push_back(A(fijo(0)));
    for (auto [a, b] : {std::pair{20, 25}, {21, 26}, {22, 27}, {23, 28}})
        for (Campo c : {A(total(a)), A(total(b)), A(fijo(0)), A(total(a) - total(b))}) m5.push_back(c);
    // obras covers field 8 after 2011 at 20 % and field 7 after 2010 at 10 %, each reloading OD
    // slots itself.
    p.bloques = {
        {entera("OD", 1), {}, une({{baseDe(9, LQ_DED_OD9, 1500)}, importes({LQ_DED_OD9}), mitadYResto(celda(LQ_DED_OD9))})},
        {{}, {}, une({importes({LQ_DED_DC6}), mitadYResto(celda(LQ_DED_DC6))})},
        {entera("M4", 1), {}, une({totales({1}), importes({LQ_M4_V2}), mitadYResto(celda(LQ_M4_V2)), {elementosM4()}})},
        // Cell 65 is computed at 10 % of its base: its base is recovered at
        // that rate, so that the base field shows the whole base.
        {{}, {}, {obras(8, 2011, LQ_DED_OBRAS_20, 2000), obras(7, 2010, LQ_DED_OBRAS_10, 1000)}},
        {entera("M5", 1), {}, une({m5, importes({LQ_DED_DC13}), totales({29}), {A(fijo(0))}})},
    };
    return p;
}

}  // namespace

const Pagina& paginaRenta(int n) {
    // Built once, on the first call, in page order from 2 to 19, so page n sits at index n - 2.
    static const std::array<Pagina, 18> paginas = {
        pagina2(),  pagina3(),  pagina4(),  pagina5(),  pagina6(),  pagina7(),  pagina8(),  pagina9(),  pagina10(),
        pagina11(), pagina12(), pagina13(), pagina14(), pagina15(), pagina16(), pagina17(), pagina18(), pagina19(),
    };
    // Pages outside 2-19 throw std::out_of_range before any indexing.
    if (n < 2 || n > 19) throw std::out_of_range("pagina sin tabla");
    return paginas[static_cast<std::size_t>(n - 2)];
}

}  // namespace qdx
