// Viewer pages "1 " to "5 ": identification and family, work income and
// movable capital, real estate, and activities in direct estimation.
#include <algorithm>
#include <string>

#include "platform/date.h"
#include "platform/text.h"
#include "kit/areas.h"
#include "families/lista14.h"
#include "entry/cargas.h"
#include "registros/clases.h"
#include "viewer/mapa.h"
#include "viewer/paginas.h"

namespace qdx {

namespace {

// An empty date becomes eight blanks rather than an empty string, so the text joined after it in a
// line still keeps a place.
std::string fecha(const Date& d) { return d.isEmpty() ? std::string(8, ' ') : d.text(); }

// Puts sep only between parts, never before the first or after the last. Empty parts still get
// their separators: {"A", "", "B"} with " " gives "A  B".
std::string unir(std::initializer_list<std::string> partes, std::string_view sep) {
    std::string s;
    bool primera = true;
    for (const std::string& p : partes) {
        if (!primera) s += sep;
        s += p;
        primera = false;
    }
    return s;
}

// The LISTA14 record of the return shown: the family record for the joint
// return, the member's record otherwise.  Leaves LISTA14 positioned on it.
WorkArea& registroDeclaracion(Visor& v) {
    WorkArea& l = v.q.db.area(kAreaLista);
    l.go(v.q.familia.MREGISLIS);
    // MDECLAR empty or "0" keeps the family record. Otherwise its first character is read as a
    // digit ("3" gives 3) and passed to lista::buscaMiembro as the member number, starting from
    // the family record.
    if (v.MDECLAR != "0" && !v.MDECLAR.empty()) lista::buscaMiembro(l, v.q.familia.MREGISLIS, v.MDECLAR[0] - '0');
    return l;
}

// "0", "1" and "2" are the couple's returns; any other code, such as "3", is a child's own return.
bool deLaPareja(const Visor& v) { return v.MDECLAR == "0" || v.MDECLAR == "1" || v.MDECLAR == "2"; }

// ---- Page "1 " ----------------------------------------------------------------

void VISURO1(Visor& v) {
    PaginaVisor p(v, "1O");
    Qdx& q = v.q;
    // All cover data is read here, from the family record, before registroDeclaracion moves the
    // same LISTA14 area to the return's record.
    WorkArea& l = q.db.area(kAreaLista);
    l.go(q.familia.MREGISLIS);
    const std::string eledeclar = l.getC("ELEDECLAR");
    const std::string regimen = l.getC("REGIMMAT");
    // Children and other relatives: the child's own record for its return.
    struct Persona {
        std::string dni, nom, fam, nac, dis, con;
    };
    // Reads six fields under one prefix, e.g. "HIJO1DNI", "HIJO1NOM" and so on; the birth date
    // goes through fecha.
    auto persona = [&](WorkArea& a, const std::string& pref) {
        return Persona{a.getC(pref + "DNI"), a.getC(pref + "NOM"), a.getC(pref + "FAM"),
                       fecha(a.getD(pref + "NAC")), a.getC(pref + "DIS"), a.getC(pref + "CON")};
    };
    // The street name is cut to 29 characters and every part is joined with one space, blank parts
    // included.
    std::string domicilio = unir({l.getC("CODIGVIA"), left(l.getC("NOMBRVIA"), 29), l.getC("NUMERVIA"),
                                  l.getC("ESCALVIA"), l.getC("PISOVIA"), l.getC("PUERTVIA")},
                                 " ");
    // Postal code, municipality and province are separated by two spaces.
    std::string poblacion = unir({l.getC("CODIGPOS"), l.getC("MUNIC"), l.getC("PROVI")}, "  ");
    const std::string represdni = l.getC("REPRESDNI"), represnom = l.getC("REPRESNOM");
    // The tax period is cover data: only the family record keeps it up to
    // date (a member record has none, or last year's whole year).
    const Date periodo = l.getD("PERIODO");
    const long dias = l.getN("DIAS").toLong();

    WorkArea& d = registroDeclaracion(v);
    const std::string titular = unir({d.getC("DECLADNI"), d.getC("DECLANOM"), fecha(d.getD("DECLANAC"))}, " ");
    const std::string conyuge = unir({d.getC("CONYUDNI"), d.getC("CONYUNOM"), fecha(d.getD("CONYUNAC"))}, " ");
    const std::string decladis = d.getC("DECLADIS"), conyudis = d.getC("CONYUDIS"), declaasi = d.getC("DECLAASI");
    // d is LISTA14 on the return's record: the family record for the
    // couple's returns, the child's own otherwise.
    if (deLaPareja(v)) d.go(q.familia.MREGISLIS);
    std::vector<Persona> hijos, otros;
    for (int n = 1; n <= 4; ++n) hijos.push_back(persona(d, "HIJO" + std::to_string(n)));
    for (int n = 1; n <= 3; ++n) otros.push_back(persona(d, "OTRO" + std::to_string(n)));

    auto texto = [](std::string s) { return ValorMapa{true, Num(), std::move(s)}; };
    std::string clase;
    // Any other ELEDECLAR value leaves the class blank.
    if (eledeclar == "I") clase = "INDIVIDUAL";
    else if (eledeclar == "S") clase = "SEPARADA";
    else if (eledeclar == "C") clase = "CONJUNTA";
    p.escribe(true, 16, texto("ORDINARIA"), 1, 15);
    p.escribe(false, 26, texto(clase), 25, 1);
    // The start counts DIAS days back and includes both ends: with DIAS 10 and a period ending on
    // the 20th, the start is the 11th. An empty period blanks both dates.
    p.escribe(false, 55, texto(periodo.isEmpty() ? std::string() : fecha(periodo - dias + 1)), 40, 14);
    p.escribe(false, 67, texto(periodo.isEmpty() ? std::string() : fecha(periodo)), 64, 2);

    std::string reg;
    // The matrimonial regime is shown only for the couple's returns; a child's return leaves it
    // blank.
    if (deLaPareja(v)) {
        if (regimen == "S") reg = "SEPARACION";
        else if (regimen == "G") reg = "GANANCIALES";
        else if (regimen == "O") reg = "OTROS";
    }
    p.escribe(true, 55, texto(reg), 40, 14);
    p.escribe(true, 13, texto(titular), 1, 11);
    p.escribe(false, 77, texto(decladis), 69, 8);
    p.escribe(true, 13, texto(domicilio), 1, 11);
    p.escribe(true, 13, texto(poblacion), 1, 1);
    p.escribe(false, 77, texto(declaasi), 69, 8);

    // Dwellings: both spouses' and the common ones at full share.
    F_IMPRLIN(q, v.ranuras, deLaPareja(v) ? "012" : v.MDECLAR, "B ", 6, "2", "", 1);
    const Ranuras& r = v.ranuras;
    // With no first slot, one placeholder line and two rule lines take the place of the three slot
    // lines.
    if (isBlank(r.A_DECLA[1])) {
        p.escribe(true, 17, texto("INDEFI"), 1, 15);
        p.escribe(false, 30, texto("4"), 24, 5);
        p.linea("-");
        p.linea("-");
    } else {
        for (int k = 1; k <= 3; ++k) {
            p.escribe(true, 17, texto(r.A_DECLA[k]), 1, 15);
            // Slot fields 6, 4 and 7 are shown through Num::str with the widths and decimals
            // given.
            p.escribe(false, 30, texto(r.elem(k)[6].str(1, 0)), 24, 5);
            p.escribe(false, 38, texto(r.elem(k)[4].str(6, 2)), 32, 5);
            p.escribe(false, 52, texto(r.elem(k)[7].str(1, 0)), 44, 7);
            p.escribe(false, 59, texto(referenciaCatastral(r.A_CLAVE[k], r.A_TEXTO[k])), 54, 4);
        }
    }
    p.escribe(true, 13, texto(conyuge), 1, 11);
    p.escribe(false, 77, texto(conyudis), 69, 8);
    p.linea("-");
    // DNI and name go first; from column 49 come the family code, birth date, disability and
    // condition, with fixed spacing between them.
    auto familiar = [&](const Persona& x) {
        p.escribe(true, 2, texto(x.dni + " " + x.nom));
        p.escribe(false, 49, texto(x.fam + "   " + x.nac + "   " + x.dis + "     " + x.con));
    };
    for (const Persona& h : hijos) familiar(h);
    p.linea("-");
    for (const Persona& o : otros) familiar(o);
    p.escribe(true, 13, texto(represdni + " " + represnom));
    p.corta();
}

// ---- Page "3 " ----------------------------------------------------------------

// The movable-capital block C1: 17 template lines, shown or passed over.
// "SI" when the user ended the view at its break.
std::string F_VISMOBIL(PaginaVisor& p) {
    Visor& v = p.v;
    // With section 3 absent or past sheet 1, its 17 lines are passed over so that later blocks
    // keep their rows. The result is then "NO".
    if (p.c.A_APARTADO[3] == 0 || p.hoja() != 1) {
        p.salta(17);
        return "NO";
    }
    F_VISULIN(v.q, v.ranuras, v.MMENUVIS, "C1", 1);
    // There are 16 map lines; the closing line below makes the 17th. Line four subtracts at most
    // 1500: with 3.9 at 2000 and 3.16 at 1800, column 67 shows 500.
    p.mapa({
        "-",
        "3.1@51 3.8@67",
        "3.3@51 3.10@67",
        "3.2@51 3.9-MIN(3.16,#1500)@67",
        "3.4@51 3.11@67",
        "3.5@51 3.12@67",
        "3.6@51 3.13@67",
        "3.7@51 3.14@67",
        "3.18@51 3.19@67",
        "3.20@67",
        "3.1+3.3+3.2+3.4+3.5+3.6+3.7+3.18@51(1,50) [10]@67(63,4)",
        "-",
        "3.23@67",
        "[10]-3.23@67",
        "3.15@67",
        "[11]@67",
    });
    // The last line closes the block on paper only.
    if (p.pantalla()) p.s.avanza(1);
    else p.linea("-");
    // The answer is "SI" only when corta reports that the user ended the view at this break.
    return p.corta() ? "SI" : "NO";
}

void VISURO2(Visor& v) {
    PaginaVisor p(v, "2O");
    const bool hoja1 = p.hoja() == 1;
    // Block A appears only on sheet 1 and only when section 1 exists; its 25 map lines match
    // salta(25) below.
    if (p.c.A_APARTADO[1] != 0 && hoja1) {
        F_VISULIN(v.q, v.ranuras, v.MMENUVIS, "A ", 4);
        // A false result from mapa means the user ended the view, so nothing more is written.
        if (!p.mapa({
                "-",
                "-",
                "[1]@67",
                "-",
                "1.1+2.1+3.1+6.1@27(1,24) 1.3+2.3+3.3+6.3@39 1.14+2.14+3.14+6.14@51 [2]@67(63,4)",
                "[3]@67",
                "[167]@67",
                "[166]@67",
                "[4]@67",
                "[1]+[2]+[3]+[167]+[166]-[4]@67",
                "-",
                "1.10+2.10+3.10+6.10@67",
                "1.11+2.11+3.11+6.11@67",
                "MIN(1.12+2.12+3.12+6.12,#500)@67",
                "MIN(1.13+2.13+3.13+6.13,#300)@67",
                "[5]@67",
                "[6]+[7]+[156]+[157]+[47]@67 |",
                "-",
                "-",
                "[7]@67",
                "[156]@67",
                "[157]@67",
                "[47]@67",
                "[6]@67",
                "- |",
            }))
            return;
    } else {
        p.salta(25);
    }
    // The movable-capital blocks appear only on sheet 1 and only when C1 or C2 exists.
    if (!hoja1 || (p.c.A_APARTADO[3] == 0 && p.c.A_APARTADO[13] == 0)) return p.termina();
    p.linea("-");
    // F_VISMOBIL passes over C1's 17 lines when section 3 is absent, so C2 can still follow here
    // at its usual row.
    if (F_VISMOBIL(p) == "SI") return;
    if (p.c.A_APARTADO[13] == 0) return p.termina();
    p.linea("-");
    F_VISULIN(v.q, v.ranuras, v.MMENUVIS, "C2", 1);
    p.mapa({
        "3.1@51 3.8@67",
        "3.2@51 3.9@67",
        "3.3@51 3.10@67",
        "3.4@51 3.11@67",
        "3.5@51 3.12@67",
        "3.1+3.2+3.3+3.4+3.5@51(1,50) [12]@67(63,4)",
        "-",
        "3.23@67",
        "[12]-3.23@67",
        "3.15@67",
        "[13]@67 |",
    });
}

// ---- Page "4 " ----------------------------------------------------------------

// Use code of a property, from its field 5.
std::string codigoUso(const Num& uso, const Num& renta) {
    const std::string u = uso.str(1, 0);
    // Codes "1", "4" and "3" depend on the income's sign; only a positive income counts. Use "4"
    // with renta 500 gives "1", use "1" with renta 0 gives "4", and use "3" with a negative renta
    // gives "5".
    if (u == "1" || u == "4") return renta.sign() > 0 ? "1" : "4";
    if (u == "2" || u == "5") return "2";
    if (u == "3") return renta.sign() > 0 ? "3" : "5";
    if (u == "8") return "6";
    return {};
}

// 20 characters of a slot's text: from 1 for the summary, else from 3.
std::string descripcion(const Ranuras& r, int k) {
    // For a slot other than the summary, the first two characters of the text are skipped.
    return substr1(r.A_TEXTO[k], r.A_DECLA[k] == "RESUM." ? 1 : 3, 20);
}

void VISURO3(Visor& v) {
    PaginaVisor p(v, "3O");
    Qdx& q = v.q;
    Ranuras& r = v.ranuras;
    const int hojas1 = F_CONTAELE(q, r, v.MMENUVIS, "B ", 3, "1");
    const int hojas4 = F_CONTAELE(q, r, v.MMENUVIS, "B ", 3, "4");
    const int hojas3 = F_CONTAELE(q, r, v.MMENUVIS, "B ", 3, "3");
    // MPAGCOMP is only raised, never lowered, to the largest sheet count of the three property
    // lists.
    v.MPAGCOMP = std::max({v.MPAGCOMP, hojas1, hojas4, hojas3});
    auto texto = [](std::string s) { return ValorMapa{true, Num(), std::move(s)}; };
    // Numbers run on across sheets, three per sheet, padded to three digits: sheet 2, slot 1 gives
    // "004".
    auto numero = [&](int k) { return texto(strZero((p.hoja() - 1) * 3 + k, 3)); };

    // The detailed block is shown only while this sheet still holds list "1" slots. Each slot
    // takes 1+1+1+1+14 = 18 lines, and the totals take 4, so 3*18+4 = 59 matches salta(59).
    if (p.c.A_APARTADO[2] != 0 && p.hoja() <= hojas1) {
        p.linea("-");
        F_IMPRLIN(q, r, v.MMENUVIS, "B ", 3, "1", "", p.hoja());
        for (int k = 1; k <= 3; ++k) {
            if (isBlank(r.A_DECLA[k])) {
                p.salta(18);
                continue;
            }
            p.linea("Tk:23-59@15(1,13) \"\"@78(61,17)", k);
            p.linea("-");
            p.escribe(true, 3, numero(k));
            p.escribe(false, 8, texto(r.A_DECLA[k]));
            p.escribe(false, 16, p.valor("p2(k.4)", k));
            p.escribe(false, 22, p.valor("p2(k.23)", k));
            p.escribe(false, 31, p.valor("p1(k.21)", k));
            p.escribe(false, 37, texto(codigoUso(r.elem(k)[5], r.elem(k)[9])));
            p.escribe(false, 42, p.valor("p1(k.7)", k));
            p.escribe(false, 47, texto(descripcion(r, k)));
            const std::string uso = r.elem(k)[5].str(1, 0);
            // For uses 2, 3 and 5, fields 20 and 3 are shown on the line with k.1; for other uses,
            // k.1 stands alone.
            if (uso == "2" || uso == "3" || uso == "5") {
                p.escribe(true, 23, texto(r.elem(k)[20].str(6, 2)), 1, 21);
                p.escribe(false, 40, texto(r.elem(k)[3].str(3, 0)), 29, 10);
                p.escribe(false, 67, p.valor("k.1", k));
            } else {
                p.linea("k.1@67", k);
            }
            // Deductions are capped at the income k.9. With k.9 = 1000, k.22 = 300, k.12 = 900 and
            // k.13 = 0, the MIN gives 1000 and the net line gives 0.
            if (!p.mapa({
                    "k.8@50(1,46) k.9@67(61,6)",
                    "k.22@67",
                    "k.12@67",
                    "k.11@51",
                    "k.13@67",
                    "MIN(k.22+k.12,k.9)+k.13@67",
                    "k.9-MIN(k.22+k.12,k.9)-k.13@67",
                    "k.16@67",
                    "k.18@67",
                    "k.9-MIN(k.22+k.12,k.9)-k.13-k.16-k.18@67",
                    "k.14@50(1,46) k.15@67(61,6)",
                    "k.19@67",
                    "k.1+k.19@67",
                    "- |",
                },
                k))
                return;
        }
        if (!p.mapa({"[101]@67", "[103]@67", "[101]+[103]@67", "- |"})) return;
    } else {
        p.salta(59);
    }

    // Lists "4" and "3": a line per slot, numbered even when empty.
    F_IMPRLIN(q, r, v.MMENUVIS, "B ", 3, "4", "", p.hoja());
    p.mapa({"-", "-"});
    for (int k = 1; k <= 3; ++k) {
        p.escribe(true, 3, numero(k));
        p.escribe(false, 8, texto(r.A_DECLA[k]));
        p.escribe(false, 16, p.valor("p2(k.4)", k));
        p.escribe(false, 24, p.valor("p1(k.7)", k));
        p.escribe(false, 30, p.valor("p1(k.21)", k));
        p.escribe(false, 35, texto(descripcion(r, k)));
        // When a contract text is at position 61, it takes column 56, and the text from 23 is cut
        // to 12 characters at column 66. Otherwise that text gets 20 characters at column 56.
        const std::string contrato = substr1(r.A_TEXTO[k], 61, 10);
        if (!isBlank(contrato)) {
            p.escribe(false, 56, texto(trim(contrato)));
            p.escribe(false, 66, texto(substr1(r.A_TEXTO[k], 23, 12)));
        } else {
            p.escribe(false, 56, texto(substr1(r.A_TEXTO[k], 23, 20)));
        }
    }
    p.linea("-");
    F_IMPRLIN(q, r, v.MMENUVIS, "B ", 3, "3", "", p.hoja());
    p.mapa({"-", "-"});
    for (int k = 1; k <= 3; ++k) {
        p.escribe(true, 3, numero(k));
        p.escribe(false, 8, texto(r.A_DECLA[k]));
        p.escribe(false, 16, p.valor("p2(k.4)", k));
        p.escribe(false, 22, p.valor("p2(k.23)", k));
        p.escribe(false, 30, p.valor("p1(k.7)", k));
        p.escribe(false, 36, p.valor("p1(k.21)", k));
        p.escribe(false, 41, texto(descripcion(r, k)));
        p.escribe(false, 62, texto(substr1(r.A_TEXTO[k], 23, 17)));
    }
    p.linea("- |");
}

// ---- Page "5 " ----------------------------------------------------------------

void VISURO4(Visor& v) {
    PaginaVisor p(v, "4O");
    Qdx& q = v.q;
    Ranuras& r = v.ranuras;
    // The D list is counted over both regimes, D1 and D2.
    const int hojas = F_CONTAELE(q, r, v.MMENUVIS, "D", 3, "D1D2");
    v.MPAGCOMP = std::max(v.MPAGCOMP, hojas);
    p.linea("-");
    // On a sheet past the last one needed, only the opening rule line is written before the page
    // ends.
    if (p.hoja() > hojas) return p.termina();
    F_IMPRLIN(q, r, v.MMENUVIS, "D", 3, "D1D2", "", p.hoja());
    // Index 0 is never read: slots 1 to 3 use columns 40, 52 and 67.
    static constexpr int kCol[] = {0, 40, 52, 67};
    auto texto = [](std::string s) { return ValorMapa{true, Num(), std::move(s)}; };
    auto f = [&](int k, int n) { return r.elem(k)[n]; };
    auto d1 = [&](int k) { return r.A_REGIM[k] == "D1"; };
    auto d2 = [&](int k) { return r.A_REGIM[k] == "D2"; };
    // One line with a value per slot; false when the user ended the view at
    // the break after it.
    auto fila = [&](auto&& valorDe, bool corte = false) {
        for (int k = 1; k <= 3; ++k) p.escribe(k == 1, kCol[k], valorDe(k));
        // Without corte, corta is never called and the result is always true.
        return !(corte && p.corta());
    };
    auto importe = [](Num n) { return ValorMapa{false, std::move(n), {}}; };
    // n is captured by value because the returned lambda outlives this call's parameter.
    auto campo = [&](int n) { return [&, n](int k) { return importe(f(k, n)); }; };
    auto ingresos = [&](int k) { return f(k, 1) + f(k, 2) + f(k, 3) + f(k, 31); };
    // D1 adds fields 5–16, 18–20 and its provision 17. D2 and any other regime add 5–16 and 17–19,
    // and D2 also adds its reduction 21.
    auto gastos = [&](int k) {
        Num e;
        for (int n = 5; n <= 16; ++n) e += f(k, n);
        const int desde = d1(k) ? 18 : 17;
        for (int n = desde; n < desde + 3; ++n) e += f(k, n);
        if (d1(k)) e += f(k, 17);
        if (d2(k)) e += f(k, 21);
        return e;
    };

    p.linea("-");
    fila([&](int k) { return texto(r.A_DECLA[k]); });
    fila([&](int k) {
        // The character at text position 60 picks the activity type; any other character leaves
        // the line blank.
        const char tipo = substr1(r.A_TEXTO[k], 60, 1)[0];
        switch (tipo) {
            case '1': return texto("MERCANTIL");
            case '2': return texto("AGRIC.GANA.");
            case '3': return texto("NO MERCANT.");
            case '4': return texto("ARTIS.DEPO.");
            case '5': return texto("O.PROFES.");
            default: return texto("");
        }
    });
    fila([&](int k) { return texto(d1(k) ? "NORMAL" : d2(k) ? "SIMPLIFICADA" : ""); });
    fila([&](int k) { return texto(substr1(r.A_TEXTO[k], 28, 6)); });
    // A "+" at position 59 marks the collections-and-payments basis.
    fila([&](int k) { return texto(substr1(r.A_TEXTO[k], 59, 1) == "+" ? "COBROS/PAG." : ""); });
    p.linea("-");
    for (int n : {1, 2, 3, 31}) fila(campo(n));
    if (!fila([&](int k) { return importe(ingresos(k)); }, true)) return;
    p.linea("-");
    for (int n = 5; n <= 16; ++n) fila(campo(n));
    // The three lines take fields 18–20 for D1 and 17–19 otherwise, matching the sum in gastos.
    for (int i = 0; i < 3; ++i) fila([&](int k) { return importe(f(k, (d1(k) ? 18 : 17) + i)); });
    // Expenses before the D1 provisions and the D2 reduction.
    auto gastosBase = [&](int k) {
        Num e = gastos(k);
        if (d1(k)) e -= f(k, 17);
        if (d2(k)) e -= f(k, 21);
        return e;
    };
    // Returns early when the user ends the view at the break after the expenses base.
    if (!fila([&](int k) { return importe(gastosBase(k)); }, true)) return;
    // These five lines apply to a single regime each; a slot of the other regime shows an empty
    // Num.
    fila([&](int k) { return importe(d1(k) ? f(k, 17) : Num()); });
    fila([&](int k) { return importe(d1(k) ? gastos(k) : Num()); });
    // This is the D2 net before the reduction in field 21 is taken off.
    fila([&](int k) { return importe(d2(k) ? ingresos(k) - gastosBase(k) : Num()); });
    fila([&](int k) { return importe(d2(k) ? f(k, 21) : Num()); });
    fila([&](int k) { return importe(d2(k) ? gastos(k) : Num()); });
    // The net result always subtracts the full gastos, so it includes the D1 provision or the D2
    // reduction.
    fila([&](int k) { return importe(ingresos(k) - gastos(k)); });
    // Fields are listed in this order: 26, 24, 29, 23 and 30.
    for (int n : {26, 24, 29, 23, 30}) fila(campo(n));
    p.linea("[15]@67 |");
}

}  // namespace

void registraPaginasIdentificacion(PaginasVisor& p) {
    // Each page function is registered under its own name, so lookups by these strings reach the
    // functions above.
    p.registra("VISURO1", VISURO1);
    p.registra("VISURO2", VISURO2);
    p.registra("VISURO3", VISURO3);
    p.registra("VISURO4", VISURO4);
}

void registraPaginas(PaginasVisor& p) {
    // This file's pages are registered first, then the activity and settlement groups.
    registraPaginasIdentificacion(p);
    registraPaginasActividades(p);
    registraPaginasLiquidacion(p);
}

}  // namespace qdx
