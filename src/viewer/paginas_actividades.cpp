// Viewer pages "6 " to "11": activities in modules and agrarian modules,
// attributed income and imputations, capital gains and losses, double
// taxation and the integration of the gains.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "platform/text.h"
#include "kit/areas.h"
#include "entry/cargas.h"
#include "registros/rentabla.h"
#include "viewer/mapa.h"
#include "viewer/paginas.h"

namespace qdx {

namespace {

// The line of a map with a per-slot value at each of the columns.
std::string porRanura(std::string_view expr, std::string_view columnas) {
    // When `columnas` lists several columns, linea gives slot 1, 2 and so on to them in order. So
    // porRanura("k.19", "33/68") shows slot 1 at 33 and slot 2 at 68.
    return std::string(expr) + "@" + std::string(columnas);
}

// ---- Page "6 " ----------------------------------------------------------------

// Units of a module: nothing for 0, a whole number in 7, else 2 decimals.
std::string unidades(const Num& x) {
    // A value of 3 is written with no decimals and 2.5 with two, each 7 wide.
    if (x.isZero()) return {};
    return x.isInteger() ? x.str(7, 0) : x.str(7, 2);
}

// The modules block of the D4 activities: 30 lines.  "SI" when the user
// ended the view.
std::string F_VISMODUL(PaginaVisor& p, int hojas) {
    // With section 7 off, or on a sheet beyond the D4 sheets, the 30 lines are skipped. This keeps
    // the template in step with the block's length.
    Visor& v = p.v;
    Ranuras& r = v.ranuras;
    if (p.c.A_APARTADO[7] == 0 || p.hoja() > hojas) {
        p.salta(30);
        return "NO";
    }
    F_IMPRLIN(v.q, r, v.MMENUVIS, "D4", 2, "", "", p.hoja());
    // Module names of each slot's activity.
    std::vector<std::string> nombres[3];
    for (int k = 1; k <= 2; ++k) {
        if (isBlank(r.A_DECLA[k])) continue;
        if (auto ep = buscaEpigrafe(v.q.db.area(kAreaRentabla), substr1(r.A_TEXTO[k], 28, 6)))
            for (const ModuloIAE& m : ep->modulos) nombres[k].push_back(m.nombre);
    }
    if (!p.mapa({
            "O1@27(1,17) O2@62(46,7)",
            "T1:28-33@27(1,25) T2:28-33@62(46,15)",
        }))
        return "SI";
    // A '+' at character 60 of a slot's text shows the COBROS/PAG. label, slot 1 at 27 and slot 2
    // at 62.
    for (int k = 1; k <= 2; ++k)
        p.escribe(k == 1, k == 1 ? 27 : 62, valorTexto(substr1(r.A_TEXTO[k], 60, 1) == "+" ? "COBROS/PAG." : ""));
    p.linea("-");
    // Seven module rows, with slot 2 offset by 35 columns. Each row holds the name, the units in
    // field m and the amount in field m+10. Rows past a slot's names show a blank name.
    for (int m = 1; m <= 7; ++m) {
        for (int k = 1; k <= 2; ++k) {
            const int base = k == 1 ? 0 : 35;
            const auto& n = nombres[k];
            p.escribe(k == 1, 10 + base, valorTexto(m <= static_cast<int>(n.size()) ? n[m - 1] : std::string()));
            p.escribe(false, 26 + base, valorTexto(unidades(r.elem(k)[m])));
            p.escribe(false, 33 + base, valorImporte(r.elem(k)[m + 10]));
        }
    }
    // y sums the module amounts, fields 11 to 17; the net value takes fields 19 and 20 away from
    // it.
    const std::string y = "(k.11+k.12+k.13+k.14+k.15+k.16+k.17)";
    const std::string neto = porRanura(y + "-k.19-k.20", "33/68");
    if (!p.mapa({porRanura(y, "33/68"), "k.19@33/68", "k.20@33/68"})) return "SI";
    // After the break, on screen only, the output steps back a line and writes the net again, so
    // that the next screen opens with it.
    if (!p.linea(neto + " |")) return "SI";
    // On screen the second block opens with the net yield again.
    if (p.pantalla()) {
        p.s.avanza(-1);
        p.linea(neto);
    }
    p.mapa({"F(k.18,#6,#2)@38/73", "F(k.8,#6,#2)@38/73", "F(k.9,#6,#2)@38/73"});
    for (int k = 1; k <= 2; ++k) {
        const Cells<Num, 31>& e = r.elem(k);
        // The net value is recomputed per slot: z = round2(round2(net × f18 × f8 × f9) × f10). The
        // 1.30 index is shown only for a filled slot whose z is nonzero and below field 22. For
        // example, a net of 1000 with every factor at 1 gives z = 1000, which shows 1.30 when
        // field 22 is 1200.
        const Num neto = p.valor(y + "-k.19-k.20", k).n;
        const Num z = round2(round2(neto * e[18] * e[8] * e[9]) * e[10]);
        const bool muestra = !isBlank(r.A_DECLA[k]) && !(z >= e[22] || z.isZero());
        p.escribe(k == 1, k == 1 ? 38 : 73, valorTexto(muestra ? Num::ratio(130, 100).str(6, 2) : std::string()));
    }
    p.mapa({
        "F(k.10,#6,#2)@38/73",
        "-",
        "-",
        "k.22@33/68",
        "k.21@33/68",
        "k.31@33/68",
        "k.23@33/68",
        "k.27@33/68",
        "k.22-k.21-k.31-k.23+k.27@33/68",
        "k.26@33/68",
        "k.30+k.24@33/68",
    });
    return "NO";
}

// Raises MPAGCOMP to at least the count of D4 sheets. The opening "-" shows the template line
// before the modules block. If the user ends the view there, the closing totals ([20] with field
// 24 of slot 3) are not shown.
void VISURO5(Visor& v) {
    PaginaVisor p(v, "5O");
    const int hojas = F_CONTAELE(v.q, v.ranuras, v.MMENUVIS, "D4", 2);
    v.MPAGCOMP = std::max(v.MPAGCOMP, hojas);
    p.linea("-");
    if (F_VISMODUL(p, hojas) == "SI") return;
    F_VISULIN(v.q, v.ranuras, v.MMENUVIS, "D4", 1);
    p.mapa({"[20]+3.24@67", "3.24@67", "[20]@67 |"});
}

// ---- Page "7 " ----------------------------------------------------------------

std::string F_VISAGRIC(PaginaVisor& p, int hojas) {
    Visor& v = p.v;
    Ranuras& r = v.ranuras;
    // With section 8 off, or beyond the D5 sheets, the block's 37 lines are skipped.
    if (p.c.A_APARTADO[8] == 0 || p.hoja() > hojas) {
        p.salta(37);
        return "NO";
    }
    F_IMPRLIN(v.q, r, v.MMENUVIS, "D5", 2, "", "", p.hoja());
    std::vector<Num> indices[3];
    for (int k = 1; k <= 2; ++k)
        if (!isBlank(r.A_DECLA[k])) indices[k] = coeficientesElemento(v.q.db.area(kAreaRentabla), r.A_TEXTO[k]);
    // Index n of a slot, counted from 1; 0 when the slot's list of coefficients is shorter.
    auto indice = [&](int k, int n) {
        return n <= static_cast<int>(indices[k].size()) ? indices[k][static_cast<std::size_t>(n - 1)] : Num();
    };
    p.mapa({"O1@35(1,23) O2@68(50,7)", "T1:28-28@35(1,31) T2:28-28@68(50,15)"});
    for (int k = 1; k <= 2; ++k)
        p.escribe(k == 1, k == 1 ? 35 : 68, valorTexto(substr1(r.A_TEXTO[k], 60, 1) == "+" ? "COBROS/PAG." : ""));
    p.linea("-");
    // For each agrarian group there is one row per slot, with slot 2 offset by 33 columns. The row
    // shows field n, its index with 2 decimals, and their product rounded to 2 decimals.
    for (int n = 1; n <= kGruposAgrarios; ++n) {
        for (int k = 1; k <= 2; ++k) {
            const int base = k == 1 ? 0 : 33;
            const Num& x = r.elem(k)[n];
            p.escribe(k == 1, 16 + base, valorImporte(x));
            p.escribe(false, 29 + base, valorTexto(isBlank(r.A_DECLA[k]) ? std::string() : indice(k, n).str(4, 2)));
            p.escribe(false, 35 + base, valorImporte(round2(x * indice(k, n))));
        }
    }
    const std::string suma1 = "1.1+1.2+1.3+1.4+1.5+1.6+1.7+1.8+1.9+1.10+1.11+1.12+1.13";
    const std::string suma2 = "2.1+2.2+2.3+2.4+2.5+2.6+2.7+2.8+2.9+2.10+2.11+2.12+2.13";
    // Sums of fields 1 to 13 of slots 1 and 2, with field 18 of each, followed by a screen break.
    if (!p.linea(suma1 + "@16 1.18@35 " + suma2 + "@49 2.18@68 |")) return "SI";
    if (!p.mapa({
            "-",
            "k.24@35/68",
            "k.19@35/68",
            "k.18-k.24-k.19@35/68",
            "Tk:35-38@35/68",
            "Tk:39-42@35/68",
            "Tk:43-46@35/68",
            "Tk:47-50@35/68",
            "Tk:20-23@35/68",
            "Tk:51-54@35/68",
            "Tk:24-27@35/68 |",
        }))
        return "SI";
    p.mapa({
        "k.20@35/68",
        "k.17@35/68",
        "k.20-k.17@35/68",
        "k.29@35/68",
        "k.22@35/68",
        "k.20-k.17-k.29-k.22@35/68",
        "k.26@35/68",
        "k.30+k.16@35/68",
    });
    return "NO";
}

// Same order as VISURO5 for the D5 agrarian block. Cell 21 comes before the F_VISULIN call and the
// D5 totals with field 16 of slot 3.
void VISURO6(Visor& v) {
    PaginaVisor p(v, "6O");
    const int hojas = F_CONTAELE(v.q, v.ranuras, v.MMENUVIS, "D5", 2);
    v.MPAGCOMP = std::max(v.MPAGCOMP, hojas);
    p.linea("-");
    if (F_VISAGRIC(p, hojas) == "SI") return;
    p.mapa({"-", "[21]@67"});
    F_VISULIN(v.q, v.ranuras, v.MMENUVIS, "D5", 1);
    p.mapa({"[22]+3.16@67", "3.16@67", "[22]@67 |"});
}

// ---- Page "8 " ----------------------------------------------------------------

// "APR.CUENTAS" or "CIERRE EJE." by field 10 of a slot; nothing when empty.
std::string cierre(const Ranuras& r, int k) {
    // A field 10 of exactly 1 gives "APR.CUENTAS"; any other value gives "CIERRE EJE.".
    if (isBlank(r.A_DECLA[k])) return {};
    return r.elem(k)[10] == Num(1) ? "APR.CUENTAS" : "CIERRE EJE.";
}

// Five blocks in template order: D6 (25 lines), E2 (14), E3 (12), E4 (9), then E5. A block whose
// section flag is off, or that is beyond its sheets, is skipped by its exact line count. D6 and E2
// are bounded by MPAGCOMP, E3 and E5 by their own counts, and E4 shows on sheet 1 only.
void VISURO7(Visor& v) {
    PaginaVisor p(v, "7O");
    Qdx& q = v.q;
    Ranuras& r = v.ranuras;
    const int hojasE3 = F_CONTAELE(q, r, v.MMENUVIS, "E3", 2);
    const int hojasE5 = F_CONTAELE(q, r, v.MMENUVIS, "E5", 2);
    v.MPAGCOMP = std::max({v.MPAGCOMP, F_CONTAELE(q, r, v.MMENUVIS, "D6", 2), F_CONTAELE(q, r, v.MMENUVIS, "E2", 2),
                           hojasE3, hojasE5});
    const int hoja = p.hoja();
    // Slot 1 goes at 28, after template columns 1 to 27; slot 2 goes at 40.
    const std::string_view cols = "28(1,27)/40";
    // For example, fila(4, "[16]") gives "k.4@28(1,27)/40 [16]@67(62,5)".
    auto fila = [&](int campo, const char* total = nullptr) {
        std::string l = porRanura("k." + std::to_string(campo), cols);
        if (total) l += std::string(" ") + total + "@67(62,5)";
        return l;
    };

    if (p.c.A_APARTADO[9] != 0 && hoja <= v.MPAGCOMP) {
        p.linea("-");
        F_IMPRLIN(q, r, v.MMENUVIS, "D6", 2, "", "", hoja);
        p.linea(porRanura("Ok", cols));
        for (int k = 1; k <= 2; ++k) {
            // The identifier is characters 28 to 36 of the slot's text; when blank, its first 12
            // characters are shown. Only slot 1 carries the template piece 1 to 27.
            const std::string nif = substr1(r.A_TEXTO[k], 28, 9);
            p.escribe(k == 1, k == 1 ? 28 : 40, valorTexto(isBlank(nif) ? substr1(r.A_TEXTO[k], 1, 12) : nif),
                      k == 1 ? 1 : 0, k == 1 ? 27 : 0);
        }
        p.linea(porRanura("p2(k.1)", cols));
        // The fields follow the template rows. Fields 4, 7 and 10 take the totals in cells 16, 17
        // and 18; fields 11 and above take the sum of both slots; the rest take no total. A screen
        // break follows the field 10 row.
        for (int f : {2, 3, 4, 15, 16, 17, 5, 6, 7, 8, 9, 10, 11, 18, 12, 13, 19, 14, 20}) {
            std::string total;
            if (f == 4) total = "[16]";
            else if (f == 7) total = "[17]";
            else if (f == 10) total = "[18]";
            else if (f >= 11) total = "1." + std::to_string(f) + "+2." + std::to_string(f);
            if (!p.linea(fila(f, total.empty() ? nullptr : total.c_str()) + (f == 10 ? " |" : ""))) return;
        }
        p.linea(fila(27, "[160]"));
        // On screen the line is passed without output; in the text file the template line is
        // written. Then the break is asked.
        if (p.pantalla()) p.s.avanza(1);
        else p.linea("-");
        if (p.corta()) return;
    } else {
        p.salta(25);
    }

    if (p.c.A_APARTADO[14] != 0 && hoja <= v.MPAGCOMP) {
        p.linea("-");
        F_IMPRLIN(q, r, v.MMENUVIS, "E2", 2, "", "", hoja);
        p.mapa({"-", porRanura("Ok", cols), porRanura("Tk:46-55", cols)});
        for (int k = 1; k <= 2; ++k) p.escribe(k == 1, k == 1 ? 28 : 40, valorTexto(cierre(r, k)), k == 1 ? 1 : 0, k == 1 ? 27 : 0);
        if (!p.mapa({"-", fila(1, "[23]"), "-", fila(2, "1.2+2.2"), fila(3, "1.3+2.3"), fila(4, "1.4+2.4"),
                     fila(5, "1.5+2.5"), "-", fila(7, "[85]") + " |"}))
            return;
    } else {
        p.salta(14);
    }

    if (p.c.A_APARTADO[15] != 0 && hoja <= hojasE3) {
        p.mapa({"-", "-", "-"});
        F_IMPRLIN(q, r, v.MMENUVIS, "E3", 2, "", "", hoja);
        p.mapa({porRanura("Ok", cols), porRanura("Tk:1-11", cols), porRanura("Tk:12-22", cols)});
        for (int k = 1; k <= 2; ++k) p.escribe(k == 1, k == 1 ? 28 : 40, valorTexto(cierre(r, k)), k == 1 ? 1 : 0, k == 1 ? 27 : 0);
        // The imputed income: cell 120 when the calculation has it, else
        // the sum of the sheet, written once.
        const char* total3 = p.c.A_LIQUI[LQ_IMPUT_E3].isZero() ? "1.3+2.3" : "[120]";
        if (!p.mapa({"-", fila(1, "1.1+2.1"), fila(2, "1.2+2.2"), fila(3, total3), "- |"})) return;
    } else {
        p.salta(12);
    }

    // The E4 block shows on sheet 1 only, with slot 1's owner and text characters 1 to 60 in two
    // halves.
    if (p.c.A_APARTADO[16] != 0 && hoja == 1) {
        p.linea("-");
        F_VISULIN(q, r, v.MMENUVIS, "E4", 2);
        if (!p.mapa({"O1@30", "T1:1-30@30", "T1:31-60@30", "-", "[111]@67", "[112]@67", "[113]@67", "- |"})) return;
    } else {
        p.salta(9);
    }

    // When the E5 block does not apply, the rest of the page's block is passed without output.
    if (p.c.A_APARTADO[17] == 0 || hoja > hojasE5) return p.termina();
    p.mapa({"-", "-"});
    F_IMPRLIN(q, r, v.MMENUVIS, "E5", 2, "", "", hoja);
    p.mapa({porRanura("Ok", cols), porRanura("Tk:1-11", cols), porRanura("Tk:12-22", cols), "-", fila(1), fila(2),
            fila(3, "[114]"), "- |"});
}

// ---- Pages "9 " and "10" ------------------------------------------------------

const char* const kTres = "28/40/52";

// A three-column line: field f per slot, and its total on sheet 1.
std::string filaTres(int f, std::string_view total, bool hoja1) {
    std::string l = porRanura("k." + std::to_string(f), kTres);
    if (hoja1 && !total.empty()) l += " " + std::string(total) + "@67";
    return l;
}

// For example, totalTres(8, 6) gives "1.8+2.8+3.8+6.8", slots 1 to 3 plus the slot `resto`.
std::string totalTres(int f, int resto) {
    const std::string n = std::to_string(f);
    return "1." + n + "+2." + n + "+3." + n + "+" + std::to_string(resto) + "." + n;
}

// The F1 block of a filter: 8 lines showing fields a and b.
bool bloqueF1(PaginaVisor& p, int apartado, const char* filtro, int a, int b) {
    // True after a skip, so the caller goes on. False only when the user ended the view at a
    // break.
    Visor& v = p.v;
    if (p.c.A_APARTADO[apartado] == 0 || p.hoja() > v.MPAGCOMP) {
        p.salta(8);
        return true;
    }
    p.mapa({"-", "-"});
    F_IMPRLIN(v.q, v.ranuras, v.MMENUVIS, "F1", 3, filtro, "", p.hoja());
    const bool h1 = p.hoja() == 1;
    return p.mapa({porRanura("Ok", kTres), porRanura("Tk:46-55", kTres), "-", filaTres(a, totalTres(a, 9), h1),
                   filaTres(b, totalTres(b, 9), h1), "- |"});
}

// The F3 block of filters "1" and "5": 12 lines.
bool bloqueF3(PaginaVisor& p, int apartado, const char* filtro) {
    Visor& v = p.v;
    if (p.c.A_APARTADO[apartado] == 0 || p.hoja() > v.MPAGCOMP) {
        p.salta(12);
        return true;
    }
    p.mapa({"-", "-"});
    F_IMPRLIN(v.q, v.ranuras, v.MMENUVIS, "F3", 3, filtro, "", p.hoja());
    const bool h1 = p.hoja() == 1;
    return p.mapa({porRanura("Ok", kTres), porRanura("Tk:1-11", kTres), porRanura("Tk:12-22", kTres),
                   filaTres(1, "", h1), filaTres(3, "", h1), "-", filaTres(8, totalTres(8, 6), h1),
                   filaTres(4, "", h1), filaTres(5, totalTres(5, 6), h1), "- |"});
}

// The two-column F3 block of filters "2" and "4": 24 lines.  "SI" when the
// user ended the view.
std::string F_VIS_F3(PaginaVisor& p, int variante, const char* filtro) {
    Visor& v = p.v;
    Ranuras& r = v.ranuras;
    // The section flag is 19+variante: 20 for filter "2", 21 for filter "4".
    if (p.c.A_APARTADO[19 + variante] == 0) return "NO";
    p.mapa({"-", "-"});
    F_IMPRLIN(v.q, r, v.MMENUVIS, "F3", 2, filtro, "", p.hoja());
    const char* cols = "28/40";
    p.mapa({porRanura("Ok", cols), porRanura("Tk:1-11", cols), porRanura("Tk:12-22", cols)});
    for (int k = 1; k <= 2; ++k) {
        // A type of "1" or "3" at character 31 shows field 27 as one digit; a '+' at character 32
        // shows APLAZADO.
        const std::string tipo = substr1(r.A_TEXTO[k], 31, 1);
        p.escribe(k == 1, k == 1 ? 28 : 40, valorTexto(tipo == "1" || tipo == "3" ? r.elem(k)[27].str(1, 0) : ""));
    }
    for (int k = 1; k <= 2; ++k)
        p.escribe(k == 1, k == 1 ? 28 : 40, valorTexto(substr1(r.A_TEXTO[k], 32, 1) == "+" ? "APLAZADO" : ""));
    // Fields 18 and then 17. Each shows MRENPERINI moved on by 1 plus the field's value, as its
    // text, for a slot whose first 11 characters are not blank.
    for (int campo : {18, 17})
        for (int k = 1; k <= 2; ++k) {
            std::string f;
            if (!isBlank(substr1(r.A_TEXTO[k], 1, 11)))
                f = (v.q.MRENPERINI + 1 + static_cast<long>(r.elem(k)[campo].toLong())).text();
            p.escribe(k == 1, k == 1 ? 28 : 40, valorTexto(f));
        }
    const bool h1 = p.hoja() == 1;
    // On sheet 1, a nonzero `total` adds at column 67 the sum of that field over slots 1, 2 and 6.
    auto fila = [&](const std::string& expr, int total) {
        std::string l = porRanura(expr, cols);
        if (h1 && total) {
            const std::string n = std::to_string(total);
            l += " 1." + n + "+2." + n + "+6." + n + "@67";
        }
        return l;
    };
    if (!p.mapa({fila("k.1", 0), fila("k.3", 0), fila("k.4", 0), fila("k.5", 5), fila("k.6", 0), fila("k.7", 0),
                 fila("k.20", 0), fila("k.6-k.8", 0), fila("k.8", 0) + " |"}))
        return "SI";
    if (!p.mapa({fila("k.9", 0), fila("k.10", 0), fila("k.23", 0), fila("k.11", 0), fila("k.13", 13), "- |"}))
        return "SI";
    return "NO";
}

// The F2 block shows on sheet 1 only, over 18 lines, with S(f) summing field f of slots 1 to 3.
// Next come F1 filter "1" with fields 2 and 3, and F3 filter "1". Last is F3 filter "2", bounded
// by its own sheet count.
void VISURO8(Visor& v) {
    PaginaVisor p(v, "8O");
    Qdx& q = v.q;
    Ranuras& r = v.ranuras;
    const int hojasF3b = F_CONTAELE(q, r, v.MMENUVIS, "F3", 2, "2");
    v.MPAGCOMP = std::max({v.MPAGCOMP, F_CONTAELE(q, r, v.MMENUVIS, "F1", 3, "1"),
                           F_CONTAELE(q, r, v.MMENUVIS, "F3", 3, "1"), hojasF3b});
    if (p.c.A_APARTADO[19] != 0 && p.hoja() == 1) {
        F_VISULIN(q, r, v.MMENUVIS, "F2", 3);
        auto S = [](int f) {
            const std::string n = std::to_string(f);
            return "1." + n + "+2." + n + "+3." + n;
        };
        if (!p.mapa({
                "-",
                "-",
                S(11) + "@40 " + S(12) + "@67",
                S(13) + "@28 " + S(14) + "@40 " + S(10) + "@52 " + S(15) + "@67",
                S(16) + "@67",
                S(24) + "@67",
                "-",
                "-",
                S(18) + "@40 " + S(19) + "@67",
                S(20) + "@28 " + S(21) + "@40 " + S(22) + "@52 " + S(23) + "@67",
                "-",
                "-",
                S(6) + "@67",
                S(7) + "@67",
                S(8) + "@67",
                S(9) + "@67",
                S(17) + "@67",
                "- |",
            }))
            return;
    } else {
        p.salta(18);
    }
    if (!bloqueF1(p, 12, "1", 2, 3)) return;
    if (!bloqueF3(p, 22, "1")) return;
    if (p.c.A_APARTADO[20] == 0 || p.hoja() > hojasF3b) return p.termina();
    F_VIS_F3(p, 1, "2");
}

// F1 filter "2" comes first. Then F3 filter "3" over 13 lines, with cells 163 and 164 as its
// totals, and F3 filter "5". The two-column F3 filter "4" block is skipped as 24 lines when
// section 21 is off or it is beyond its sheets.
void VISURO9(Visor& v) {
    PaginaVisor p(v, "9O");
    Qdx& q = v.q;
    Ranuras& r = v.ranuras;
    const int hojasF3d = F_CONTAELE(q, r, v.MMENUVIS, "F3", 2, "4");
    v.MPAGCOMP = std::max({v.MPAGCOMP, F_CONTAELE(q, r, v.MMENUVIS, "F1", 3, "2"),
                           F_CONTAELE(q, r, v.MMENUVIS, "F3", 3, "3"), F_CONTAELE(q, r, v.MMENUVIS, "F3", 3, "5"),
                           hojasF3d});
    if (!bloqueF1(p, 18, "2", 4, 5)) return;
    if (p.c.A_APARTADO[25] != 0 && p.hoja() <= v.MPAGCOMP) {
        p.mapa({"-", "-"});
        F_IMPRLIN(q, r, v.MMENUVIS, "F3", 3, "3", "", p.hoja());
        const bool h1 = p.hoja() == 1;
        if (!p.mapa({porRanura("Ok", kTres), porRanura("Tk:1-11", kTres), porRanura("Tk:12-22", kTres),
                     filaTres(1, "", h1), filaTres(3, "", h1), "-", filaTres(6, "", h1), filaTres(8, "[163]", h1),
                     filaTres(4, "", h1), filaTres(5, "[164]", h1), "- |"}))
            return;
    } else {
        p.salta(13);
    }
    if (!bloqueF3(p, 36, "5")) return;
    if (p.c.A_APARTADO[21] == 0 || p.hoja() > hojasF3d) {
        p.salta(24);
        return;
    }
    F_VIS_F3(p, 2, "4");
}

// ---- Page "11" ----------------------------------------------------------------

void VISURO10(Visor& v) {
    PaginaVisor p(v, "10");
    Qdx& q = v.q;
    Ranuras& r = v.ranuras;
    // One part of the F4 block: its filter, its section flag, its template lines, the fields it
    // shows, whether it ends with "- |", and its sheet count.
    struct Parte {
        const char* filtro;
        int apartado;
        int lineas;
        std::vector<int> campos;
        bool cierra;  // a closing line and a screen break
        int hojas = 0;
    };
    // Parts 0 and 1 share flag 23, part 2 has flag 24, and parts 3 and 4 share flag 37.
    Parte partes[] = {
        {"3", 23, 6, {2}, false}, {"4", 23, 8, {3, 4}, true}, {"5", 24, 7, {7}, true},
        {"1", 37, 6, {5}, false}, {"2", 37, 7, {6}, true},
    };
    int hojasF4 = 0;
    for (Parte& pt : partes) {
        pt.hojas = F_CONTAELE(q, r, v.MMENUVIS, "F4", 3, pt.filtro);
        hojasF4 = std::max(hojasF4, pt.hojas);
    }
    const int hojasDC = F_CONTAELE(q, r, v.MMENUVIS, "DC", 2, "1");
    v.MPAGCOMP = std::max({v.MPAGCOMP, hojasF4, hojasDC});
    const bool h1 = p.hoja() == 1;

    // A part beyond its own sheets is skipped by its line count. A part without `cierra` never
    // asks a break, so it always answers true.
    auto parte = [&](const Parte& pt) {
        if (p.hoja() > pt.hojas) {
            p.salta(pt.lineas);
            return true;
        }
        p.mapa({"-", "-"});
        F_IMPRLIN(q, r, v.MMENUVIS, "F4", 3, pt.filtro, "", p.hoja());
        p.mapa({porRanura("Ok", kTres), porRanura("Tk:1-11", kTres), porRanura("Tk:12-22", kTres)});
        for (int f : pt.campos) p.linea(filaTres(f, totalTres(f, 6), h1));
        return !pt.cierra || p.linea("- |");
    };
    // Groups of parts under one flag, skipped whole beyond the F4 sheets.
    auto grupo = [&](const Parte& a, const Parte& b) {
        // The whole pair is skipped, for example 6+8 = 14 lines, when the shared flag is off or
        // the sheet is beyond hojasF4, the largest count of the F4 parts.
        if (p.c.A_APARTADO[a.apartado] == 0 || p.hoja() > hojasF4) {
            p.salta(a.lineas + b.lineas);
            return true;
        }
        return parte(a) && parte(b);
    };
    if (!grupo(partes[0], partes[1])) return;
    // Part 2 stands alone: its flag is checked here and its sheet count inside parte.
    if (p.c.A_APARTADO[partes[2].apartado] == 0) p.salta(partes[2].lineas);
    else if (!parte(partes[2])) return;
    if (!grupo(partes[3], partes[4])) return;

    if (p.c.A_APARTADO[26] != 0 && h1) {
        F_VISULIN(q, r, v.MMENUVIS, "F5", 1);
        if (!p.mapa({"-", "3.1@68", "3.2@68", "3.3@68", "3.4@68", "3.5@68", "- |"})) return;
    } else {
        p.salta(7);
    }

    F_IMPRLIN(q, r, v.MMENUVIS, "DC", 2, "1", "", p.hoja());
    if (p.hoja() > hojasDC) {
        p.salta(4);
    } else if (!p.mapa({"-", "O1@29(1,27) T1:31-31@67(41,26) \"\"@69(68,1)",
                        "O2@29(1,27) T2:31-31@67(41,26) \"\"@69(68,1)", "- |"})) {
        return;
    }

    // saldo is [91]+[92]+[182]-[94]. When it is not negative, cell 27 shows at 67; otherwise its
    // opposite shows at 52. For example, 100+0+0-150 = -50 writes 50. Either branch takes two
    // lines, so the template stays in step.
    const Num saldo = p.valor("[91]+[92]+[182]-[94]").n;
    const Num ahorro = p.valor("[93]-[95]").n;
    if (!p.mapa({"-", "-", "[91]+[92]+[182]@67", "[94]@52"})) return;
    if (saldo.sign() >= 0) p.mapa({"[27]@67", "-"});
    else p.mapa({"-", "N([91]+[92]+[182]-[94])@52"});
    p.mapa({"-", "-", "-", "[93]@67", "[95]@52", "P([35])@67"});
    // A negative ahorro shows its opposite, that value less cell 184, and cell 184. Otherwise
    // three template lines pass, the same count.
    if (ahorro.sign() < 0) p.mapa({"N([93]-[95])@52", "N([93]-[95])-[184]@52", "[184]@52"});
    else p.mapa({"-", "-", "-"});
    p.linea("- |");
}

}  // namespace

// Each page routine is registered under the name the viewer's page table uses.
void registraPaginasActividades(PaginasVisor& p) {
    p.registra("VISURO5", VISURO5);
    p.registra("VISURO6", VISURO6);
    p.registra("VISURO7", VISURO7);
    p.registra("VISURO8", VISURO8);
    p.registra("VISURO9", VISURO9);
    p.registra("VISURO10", VISURO10);
}

}  // namespace qdx
