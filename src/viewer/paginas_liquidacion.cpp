// Viewer pages "12" to "20" and the summary "L1" to "L3": integration and
// compensation of the bases, base reductions, taxable bases and minimums,
// quotas and deductions, payments on account and the result, the other
// deductions, deductions pending from earlier years and the community's
// own deductions.
#include <algorithm>
#include <string>

#include "platform/text.h"
#include "calc/reparto.h"
#include "kit/areas.h"
#include "kit/impr.h"
#include "families/lista14.h"
#include "entry/campos_texto.h"
#include "entry/cargas.h"
#include "viewer/mapa.h"
#include "viewer/paginas.h"

namespace qdx {

namespace {

// ---- Page "12" ----------------------------------------------------------------

void VISURO11(Visor& v) {
    // Page "12" is drawn by VISURO11, because rutinasPagina asks for routine n-1 for page n. The
    // whole page is one fixed template map with no test on the calculation.
    PaginaVisor p(v, "11");
    // The return of mapa is ignored here because nothing follows the last block. It is false when
    // the user ends the view at a " |" break.
    p.mapa({
        "-",
        "P([11]+[161])@67",
        "Z([11]+[161],N([11]+[161]))@52",
        "Z([11]+[161],N([11]+[161])-[183])@52",
        "Z([11]+[161],[183])@52",
        "- |",
        "-",
        "P([27])@67",
        "[193]@50",
        "[194]@50",
        "[195]@50",
        "[196]@50",
        "[197]@50",
        "[25]@67",
        "[198]@50",
        "[199]@50",
        "[200]@50",
        "[28]@67",
        "- |",
        "-",
        "P([35])@67",
        "[147]@50",
        "[187]@50",
        "[189]@50",
        "[191]@50",
        "P([11]+[161])@67",
        "[174]@50",
        "[188]@50",
        "[190]@50",
        "[192]@50",
        "[37]@67",
        "- |",
        "-",
        "P(N([91]+[92]+[182]-[94])-[200])@50",
        "P(N([93]-[95])-[184])@50",
        "P(N([11]+[161])-[183])@50",
        "P([184]-[192]-[196])@50",
        "P([183]-[191]-[195])@50",
        "- |",
    });
}

// ---- Page "13" ----------------------------------------------------------------

// A person's amount in a per-declarant array; 0 for nobody.
Num de(const PerDecl& a, int n) { return n > 0 && n <= a.size() ? a[n] : Num(); }

// The sum over every declarant position of some arrays, each cell rounded.
Num sobreTodos(std::initializer_list<const PerDecl*> arrays) {
    // Each array adds its own sum() in turn, so the result is the total over every position of
    // every array. An empty list leaves the zero that Num() starts with.
    Num s;
    for (const PerDecl* a : arrays) s += a->sum();
    return s;
}

// One row of values, left to right: the first advances the template.
void fila(PaginaVisor& p, std::initializer_list<std::pair<int, ValorMapa>> valores) {
    // Only the first pair is written with nueva true. It alone advances to a new template line,
    // and the later pairs land on that same line at their own columns.
    bool nueva = true;
    for (const auto& [col, x] : valores) {
        p.escribe(nueva, col, x);
        nueva = false;
    }
    // An empty list still takes one template line as a blank, so a block's line count does not
    // depend on how many values were given.
    if (nueva) p.linea("-");
}

// The base-reductions block: 42 lines.  "SI" when the user ended the view,
// "PARAR" when its data run out, "NO" otherwise.
std::string F_VIS_J(PaginaVisor& p) {
    Visor& v = p.v;
    const CalcContext& c = p.c;
    Reparto rp;
    // With neither section 27 nor 28 in the calculation, all 42 lines are skipped at once. PARAR
    // then asks VISURO12 for the screen break that the block's own " |" lines would have made.
    if (c.A_APARTADO[27] == 0 && c.A_APARTADO[28] == 0) {
        p.salta(42);
        return "PARAR";
    }
    // A label is shown only for a real position (n above 0) that has some amount in the given
    // tiers. Otherwise an empty text keeps the column blank.
    auto etiqueta = [&](int n, const Num& tramos) {
        return valorTexto(n > 0 && !tramos.isZero() ? F_PERCE(n, v.MMENUVIS, false) : std::string());
    };
    // A difference below zero prints as 0. For example, 1000 contributed against 1200 already used
    // shows 0, not -200.
    auto pos = [](const Num& x) { return valorImporte(x.sign() > 0 ? x : Num()); };
    if (c.A_APARTADO[27] == 0) {
        // 35 is the number of template lines the other branch writes. That is 12 for the plans
        // block, 9 and 8 for the two two-tier blocks with one separator between them, and 5 for
        // the F_PLANDEP block.
        p.salta(35);
    } else {
        // rp.M_NN1, rp.M_NN2 and rp.A_PROV are read only after this call, so it must come before
        // any line of the block.
        F_PLANGEN(c, rp);
        const int n1 = rp.M_NN1, n2 = rp.M_NN2;
        // The label test for each person looks at the four plan arrays together, so an amount in
        // any one of them gives that person a heading.
        auto tramos = [&](int n) { return de(c.A_PLAN, n) + de(c.A_PLAN4, n) + de(c.A_PLAN1, n) + de(c.A_PLAND, n); };
        const auto& P = rp.A_PROV;
        p.linea("-");
        fila(p, {{16, etiqueta(n1, tramos(n1))}, {44, etiqueta(n2, tramos(n2))}});
        p.linea("-");
        fila(p, {{10, valorImporte(de(c.A_PLAN4, n1))}, {38, valorImporte(de(c.A_PLAN4, n2))}});
        fila(p, {{10, valorImporte(de(c.A_PLAN, n1))},
                 {24, valorImporte(de(c.A_PLAN1, n1))},
                 {38, valorImporte(de(c.A_PLAN, n2))},
                 {52, valorImporte(de(c.A_PLAN1, n2))}});
        fila(p, {{24, valorImporte(de(c.A_PLAND, n1))}, {52, valorImporte(de(c.A_PLAND, n2))}});
        // A_PROV slots 1, 2 and 5 go under the first person and 3, 4 and 6 under the second. The
        // leftover lines below pair 1 with A_PLAN4, 2 with A_PLAN plus A_PLAN1 and 5 with A_PLAND,
        // and likewise 3, 4 and 6. For example, A_PLAN4 of 1000 for n1 with P[1] at 800 leaves
        // 200.
        fila(p, {{24, valorImporte(P[1] + P[2] + P[5])}, {52, valorImporte(P[3] + P[4] + P[6])}, {67, valorImporte(c.A_LIQUI[LQ_RED_PLANES])}});
        p.linea("-");
        fila(p, {{24, pos(de(c.A_PLAN4, n1) - P[1])}, {52, pos(de(c.A_PLAN4, n2) - P[3])}});
        fila(p, {{24, pos(de(c.A_PLAN, n1) + de(c.A_PLAN1, n1) - P[2])}, {52, pos(de(c.A_PLAN, n2) + de(c.A_PLAN1, n2) - P[4])}});
        fila(p, {{24, pos(de(c.A_PLAND, n1) - P[5])}, {52, pos(de(c.A_PLAND, n2) - P[6])}});
        // This is the block's first break. A false return stops F_VIS_J before any further
        // template line is used.
        if (!p.linea("[148]@67 |")) return "SI";

        // Two-tier reductions: a heading with the persons and the texts of
        // the first J1 slots, the tiers, the grants and what is left over.
        auto dosTramos = [&](const PerDecl& t1, const PerDecl& t2, const PerDecl* t3, Liq total) {
            // a and b are read from rp at each call, after F_PLANMIN or F_PATRMIN has filled it
            // again, so they need not equal n1 and n2 above.
            const int a = rp.M_NN1, b = rp.M_NN2;
            auto tr = [&](int n) { return de(t1, n) + de(t2, n) + (t3 ? de(*t3, n) : Num()); };
            const bool ea = a > 0 && !tr(a).isZero(), eb = b > 0 && !tr(b).isZero();
            // Loads the J1 slots into v.ranuras, which must happen before the text line below
            // reads A_TEXTO[1] and A_TEXTO[2].
            F_VISULIN(v.q, v.ranuras, v.MMENUVIS, "J1", 3);
            p.linea("-");
            fila(p, {{42, etiqueta(a, tr(a))}, {55, etiqueta(b, tr(b))}});
            // Characters 46 to 55 of slot 1's text go under the first person and those of slot 2
            // under the second. Each appears only when that person has a label.
            fila(p, {{42, valorTexto(ea ? substr1(v.ranuras.A_TEXTO[1], 46, 10) : "")},
                     {55, valorTexto(eb ? substr1(v.ranuras.A_TEXTO[2], 46, 10) : "")}});
            fila(p, {{40, valorImporte(de(t1, a))}, {52, valorImporte(de(t1, b))}});
            fila(p, {{40, valorImporte(de(t2, a))}, {52, valorImporte(de(t2, b))}});
            // The optional third tier adds one line, so the call with A_PLAN3 takes 9 template
            // lines and the call without it takes 8.
            if (t3) fila(p, {{40, valorImporte(de(*t3, a))}, {52, valorImporte(de(*t3, b))}});
            fila(p, {{40, pos(rp.A_PROV[1])}, {52, pos(rp.A_PROV[3])}, {67, valorImporte(c.A_LIQUI[total])}});
            fila(p, {{40, pos(rp.A_PROV[2])}, {52, pos(rp.A_PROV[4])}});
            // The leftover sums every declarant position of all tiers, not only a and b, and
            // subtracts the granted total. For example, tiers summing 5000 with 4200 granted print
            // 800.
            const Num todos = t3 ? sobreTodos({&t1, &t2, t3}) : sobreTodos({&t1, &t2});
            fila(p, {{52, pos(todos - c.A_LIQUI[total])}});
        };
        // F_PLANMIN must refill rp before the first two-tier block reads A_PROV and the persons,
        // and F_PATRMIN must do the same before the second.
        F_PLANMIN(c, rp);
        dosTramos(c.A_PLAN9, c.A_PLAN2, &c.A_PLAN3, LQ_RED_PLANES_OTROS);
        p.linea("-");
        F_PATRMIN(c, rp);
        dosTramos(c.A_PLAN0, c.A_PLAN8, nullptr, LQ_RED_PLAN0_8);
        // This is the block's second break, between the two-tier blocks and the F_PLANDEP lines.
        if (p.corta()) return "SI";

        // F_PLANDEP refills rp once more, and its A_PROV slots 2 and 4 give each person's leftover
        // on the lines below.
        F_PLANDEP(c, rp);
        const int a = rp.M_NN1, b = rp.M_NN2;
        p.linea("-");
        fila(p, {{42, etiqueta(a, de(c.A_PLAN6, a))}, {55, etiqueta(b, de(c.A_PLAN6, b))}});
        fila(p, {{40, valorImporte(de(c.A_PLAN6, a))}, {52, valorImporte(de(c.A_PLAN6, b))}, {67, valorImporte(c.A_LIQUI[LQ_RED_PLAN6])}});
        fila(p, {{40, pos(rp.A_PROV[2])}, {52, pos(rp.A_PROV[4])}});
        p.linea("-");
    }

    // The section 28 part takes 7 lines: two blanks, three slot lines, the total and the closing
    // break line. Without that section they are skipped, and PARAR again leaves the break to
    // VISURO12.
    if (c.A_APARTADO[28] == 0) {
        p.salta(7);
        return "PARAR";
    }
    p.mapa({"-", "-"});
    F_VISULIN(v.q, v.ranuras, v.MMENUVIS, "J2", 3);
    // Each of the three J2 slots gets one line, with k selecting the slot, whether or not it holds
    // data, so the line count stays fixed.
    for (int k = 1; k <= 3; ++k) p.linea("Ok@2 Tk:1-34@14 Tk:46-55@52 k.1+k.2@67", k);
    p.linea("[32]@67");
    // NO means the block ended at its own break and the user went on.
    return p.linea("- |") ? "NO" : "SI";
}

// Page "13" is drawn by VISURO12: a heading map, the reductions block of F_VIS_J, then the closing
// template lines.
void VISURO12(Visor& v) {
    PaginaVisor p(v, "12");
    p.mapa({"-", "[42]@67", "-"});
    const std::string j = F_VIS_J(p);
    // SI means the view was already ended inside the block.
    if (j == "SI") return;
    // PARAR means no " |" line closed the block, so the break is taken here. A true corta() means
    // the user ended the view at it.
    if (j == "PARAR" && p.corta()) return;
    p.mapa({
        "-",
        "-",
        "[28]@67",
        "[29]@66",
        "[30]@66",
        "[148]@66",
        "[31]@66",
        "[165]@66",
        "[169]@66",
        "[49]@66",
        "[149]@66",
        "[33]@67",
        "[150]@50",
        "[33]-[150]@67",
        "- |",
    });
}

// ---- Pages "14" to "16" -------------------------------------------------------

void VISURO13(Visor& v) {
    // Page "14" is one fixed template map, and several of its lines carry values at both column 49
    // and column 66.
    PaginaVisor p(v, "13");
    p.mapa({
        "-",
        "[37]@67",
        "[38]@66",
        "[170]@66",
        "[173]@66",
        "[39]@67",
        "-",
        "-",
        "[40]@49 [40]@66",
        "[41]@49 [176]@66",
        "[44]@49 [201]@66",
        "[45]@49 [202]@66",
        "[40]+[41]+[44]+[45]@49 [40]+[176]+[201]+[202]@66",
        "[118]@49 [177]@66",
        "[119]@49 [178]@66",
        "-",
        "-",
        "[105]@66",
        "[24]@66 |",
    });
}

void VISURO14(Visor& v) {
    PaginaVisor p(v, "14");
    // Two columns: the state part after template columns 1-48, the
    // autonomous part after 60-64.
    auto dos = [](std::string a, std::string b) { return a + "@49(1,48) " + b + "@66(60,5)"; };
    // partes feeds one expression to both columns, wrapped in H for the first and in R for the
    // second.
    auto partes = [&](std::string x) { return dos("H(" + x + ")", "R(" + x + ")"); };
    // Each of the three maps ends in a " |" break. A false return means the user ended the view
    // there, so the later blocks are not drawn.
    if (!p.mapa({
            "-",
            "-",
            dos("[51]+[53]", "[52]+[54]"),
            "[179]@49",
            dos("[26]", "[36]"),
            "[180]@49",
            "[51]+[53]-[26]@49",
            "[179]-[180]@49",
            dos("[51]+[53]-[26]+[179]-[180]", "[52]+[54]-[36]"),
            "STR(TA,#5,#2)@49(1,45) STR(TB,#5,#2)@66(54,1) \"\"@74(71,1)",
            "-",
            dos("[39]-[119]", "[39]-[178]"),
            dos("[55]", "[56]"),
            "[181]@49",
            dos("[55]+[181]", "[56]"),
            "-",
            dos("[51]+[53]-[26]+[179]-[180]+[55]+[181]", "[52]+[54]-[36]+[56]"),
            "- |",
        }))
        return;
    if (!p.mapa({
            "-",
            partes("[122]+[124]+[59]+[135]"),
            "[60]@49",
            partes("[62]"),
            partes("[67]+[68]+[115]"),
            "-",
            partes("[63]+[64]"),
            partes("[116]"),
            partes("[117]"),
            partes("[72]"),
            partes("[158]"),
            partes("[48]"),
            "[65]@49",
            "[61]@49",
            "-",
            "[89]+[90]@66",
            "-",
            dos("[134]", "[133]") + " |",
        }))
        return;
    // The last block's return is not tested, since the page ends after it.
    p.mapa({
        "-",
        "[136]@49",
        "[137]@49",
        partes("[76]"),
        partes("[77]"),
        "[138]@66",
        "[139]@66",
        "-",
        dos("[134]+[136]+[137]+H([76])+H([77])", "[133]+[76]-H([76])+[77]-H([77])+[138]+[139]") + " |",
        "-",
        "[134]+[133]+[136]+[137]+[76]+[77]+[138]+[139]@66",
        "[75]@66",
        "[57]@66",
        "[140]@66",
        "[112]@66",
        "[172]@66",
        "[168]@66",
        "[78]@66",
        "- |",
    });
}

void VISURO15(Visor& v) {
    PaginaVisor p(v, "15");
    if (!p.mapa({
            "-",
            "[79]@66",
            "[80]@66",
            "[81]@66",
            "[82]@66",
            "[160]@66",
            "[85]@66",
            "[113]@66",
            "[84]@66",
            "[83]@66",
            "[151]@66",
            "[171]@66",
            "[87]@66 |",
        }))
        return;
    // When LQ_DC26 is zero, a blank line takes the place of the result line. The regional lines
    // after it then start on the same template line either way.
    const bool resultado = !p.c.A_LIQUI[LQ_DC26].isZero();
    p.mapa({
        "[88]@66",
        "[155]@49",
        "[159]@66",
        "[88]-[155]+[159]@66",
        "-",
        "P([143])@49",
        "P(N([143]))@66",
        resultado ? "[88]-[155]+[159]-[143]@66" : "-",
    });
    // The regional lines, for a return of a community of the common regime
    // whose holder does not live in Ceuta or Melilla.
    WorkArea& l = v.q.db.area(kAreaLista);
    // The list area is first put on the family's record. For an individual return (MDECLAR a digit
    // other than "0"), buscaMiembro moves it to that member, so DECLACEU is read for the person
    // viewed; MDECLAR "2" passes 2.
    l.go(v.q.familia.MREGISLIS);
    if (v.MDECLAR != "0" && !v.MDECLAR.empty()) lista::buscaMiembro(l, v.q.familia.MREGISLIS, v.MDECLAR[0] - '0');
    // For MCOMUNIDAD 18 or above, or a non-blank DECLACEU, the page ends with termina instead of
    // the regional lines.
    if (isBlank(l.getC("DECLACEU")) && p.c.MCOMUNIDAD < 18) {
        // The regional lines start after a screen break, and nothing more is written if the user
        // ends the view there.
        if (p.corta()) return;
        const std::string x = "[133]+[76]-H([76])+[77]-H([77])+[138]+[139]";
        const std::string y = "H([70]+[75]+[140]+[142])";
        const std::string z = "H([172])";
        // The last line joins x, y and z into one expression, so it agrees with the three lines
        // above it.
        p.mapa({"-", x + "@66", y + "@49", z + "@49", "P(" + x + "-" + y + "-" + z + ")@66"});
    } else {
        p.termina();
    }
    // The final break's result is not used, since the routine returns either way.
    p.corta();
}

// ---- Page "17" ----------------------------------------------------------------

// The first slots of a six-slot OD load that meet a test, at most `n`.
template <class Test>
std::vector<int> primeras(const Ranuras& r, int n, Test t) {
    // Slots are tried in order from 1 to 6. A slot counts only when its A_REGIM entry is not blank
    // and the test passes; with n 2 and slots 2, 4 and 5 passing, the result is {2, 4}. The result
    // may be shorter than n, or even empty.
    std::vector<int> v;
    for (int k = 1; k <= 6 && static_cast<int>(v.size()) < n; ++k)
        if (!isBlank(r.A_REGIM[k]) && t(k)) v.push_back(k);
    return v;
}

// A text of digits padded on the left with "0" to 9 characters.
std::string nueveCeros(std::string_view t) { return padLeft(trim(t), 9, '0'); }

void VISURO16(Visor& v) {
    PaginaVisor p(v, "16");
    Qdx& q = v.q;
    Ranuras& r = v.ranuras;
    // totales loads one OD slot and seis loads six. Each load comes just before the lines that
    // read r, so the calls must keep this order.
    auto totales = [&] { F_VISULIN(q, r, v.MMENUVIS, "OD", 1); };
    auto seis = [&] { F_VISULIN(q, r, v.MMENUVIS, "OD", 6); };
    auto partes = [](std::string x) { return "H(" + x + ")@49(44,5) R(" + x + ")@66(61,5)"; };

    p.mapa({"-", "-"});
    totales();
    p.linea("BAS(3.2,[122],#0.15)@32(1,27) " + partes("[122]"));
    seis();
    // The first slot with a positive field 2 fills two lines. With none, two blank lines keep the
    // count the same.
    if (auto k = primeras(r, 1, [&](int k) { return r.elem(k)[2].sign() > 0; }); !k.empty()) {
        p.linea("Tk:13-20@23(1,22)", k[0]);
        p.linea("STR(k.29,#6,#2)@10(1,9) Tk:31-50@24(16,8)", k[0]);
    } else {
        p.mapa({"-", "-"});
    }
    totales();
    p.linea("BAS(3.3,[124],#0.15)@32(1,27) " + partes("[124]"));
    p.linea("BAS(3.4,[59],#0.15)@32(1,27) " + partes("[59]"));
    seis();
    // Here a slot needs fields 2, 3 and 4 summing above zero and some text in characters 21 to 30.
    // Either branch again takes two lines.
    if (auto k = primeras(r, 1, [&](int k) {
            return (r.elem(k)[2] + r.elem(k)[3] + r.elem(k)[4]).sign() > 0 && !isBlank(substr1(r.A_TEXTO[k], 21, 10));
        });
        !k.empty()) {
        p.linea("k.30@32", k[0]);
        p.escribe(true, 32, valorTexto(nueveCeros(substr1(r.A_TEXTO[k[0]], 21, 10))));
    } else {
        p.mapa({"-", "-"});
    }
    totales();
    p.linea("-");
    p.linea("BAS(3.1,[135],#0.20)@32(1,27) " + partes("[135]"));
    // This is the page's first break; false means the user ended the view.
    if (!p.mapa({"-", "-", partes("[122]+[124]+[59]+[135]") + " |"})) return;

    p.linea("-");
    seis();
    p.linea("-");
    {
        // Up to two slots with a positive field 6 get one line each. A missing one gives a blank
        // line, so both positions always take a line.
        const auto ks = primeras(r, 2, [&](int k) { return r.elem(k)[6].sign() > 0; });
        for (std::size_t i = 0; i < 2; ++i) {
            if (i >= ks.size()) {
                p.linea("-");
                continue;
            }
            const int k = ks[i];
            const std::string nif = substr1(r.A_TEXTO[k], 21, 10);
            // A slot with text in characters 21 to 30 shows it zero-padded at column 20. Otherwise
            // the first 12 characters of its text, trimmed, stand at column 15.
            if (!isBlank(nif)) p.escribe(true, 20, valorTexto(nueveCeros(nif)), 1, 19);
            else p.escribe(true, 15, valorTexto(trim(substr1(r.A_TEXTO[k], 1, 12))), 1, 14);
            // Field 30 is written with nueva false, so it stays on the line just started.
            p.escribe(false, 37, valorImporte(r.elem(k)[30]), 29, 8);
        }
    }
    totales();
    p.linea("BAS(3.6,[48],#0.1005)@15(1,14) [48]@32(27,5) " + partes("[48]"));
    p.linea("-");
    seis();
    p.linea("-");
    {
        // The same scheme applies to slots with a positive field 5. The amount starts the line and
        // the padded text of characters 21 to 30 follows on it.
        const auto ks = primeras(r, 2, [&](int k) { return r.elem(k)[5].sign() > 0; });
        for (std::size_t i = 0; i < 2; ++i) {
            if (i >= ks.size()) {
                p.linea("-");
                continue;
            }
            p.escribe(true, 21, valorImporte(r.elem(ks[i])[5]), 1, 20);
            p.escribe(false, 40, valorTexto(nueveCeros(substr1(r.A_TEXTO[ks[i]], 21, 10))), 34, 6);
        }
    }
    totales();
    // This is the page's second break.
    if (!p.mapa({"3.5@21(1,20) BAS(3.5,[60],#0.20)@49(34,15) [60]@66(61,5)", "- |"})) return;
    totales();
    p.mapa({
        "-",
        "-",
        "3.9@35(1,34) BAS(3.9,[62],#0.15)@47 [62]@67(59,8)",
        "-",
        "3.11@35 BAS(3.11,[68],#0.30)@47 [68]@67",
        "-",
        "3.10@35 BAS(3.10,[67],#0.10)@47 [67]@67",
        "3.12@35 BAS(3.12,[115],#0.25)@47 [115]@67",
        "3.10+3.12@35 BAS(3.10,[67],#0.10)+BAS(3.12,[115],#0.25)@47 [67]+[115]@67",
        "-",
        "H([62])@49(1,48) R([62])@66(61,5)",
        "H([67]+[68]+[115])@49(1,48) R([67]+[68]+[115])@66(61,5)",
        "- |",
    });
}

// ---- Page "18" ----------------------------------------------------------------

// One works deduction of the OD acquisitions block: three lines for the
// slots of a field whose date falls after `desde` and those before, the
// deduction's cell and its rate.
void obras(PaginaVisor& p, int campo, int desde, Liq celda, const Num& tasa) {
    const Ranuras& r = p.r;
    Num n, m, o, pp;
    // Each slot with a positive value in the field is sorted by the year of the date in characters
    // 13 to 20 of its text. A year above desde goes to n and m; otherwise, including an empty
    // date, it goes to o and pp. When several slots fall on one side, the last one read is kept.
    for (int k = 1; k <= 6; ++k) {
        const Num& x = r.elem(k)[campo];
        if (x.sign() <= 0) continue;
        const Date d = fechaDeTexto(substr1(r.A_TEXTO[k], 13, 8));
        if (!d.isEmpty() && d.year() > desde) {
            n = x;
            m = r.elem(k)[30];
        } else {
            o = x;
            pp = r.elem(k)[30];
        }
    }
    const Num& deduccion = p.c.A_LIQUI[celda];
    // One line: the slot's field 30, then the base that the deduction left
    // it and its deduction.
    auto linea = [&](const Num& f30, const Num& propia, const Num& otra) {
        // b comes from F_BAS_DE on the slot's own amount, the granted deduction and the rate. The
        // base shown is then the smaller of the own amount and b minus the other side's amount;
        // with own 3000, other 1000 and b 3500, 2500 is shown with 500 at 20 %.
        const Num b = F_BAS_DE(propia, deduccion, tasa);
        // With no deduction granted the recovered base is 0: no base below 0.
        const Num base = positivo(propia > b - otra ? b - otra : propia);
        p.escribe(true, 32, valorImporte(f30), 1, 31);
        p.escribe(false, 49, valorImporte(base), 46, 3);
        p.escribe(false, 66, valorImporte(round2(base * tasa)), 61, 5);
    };
    // The line for slots dated up to desde comes first, then the later one, and each subtracts the
    // other side's amount.
    linea(pp, o, n);
    linea(m, n, o);
    // The granted deduction closes the block on its own line, making three lines for each call.
    p.escribe(true, 66, valorImporte(deduccion), 22, 44);
}

// Page "18" is drawn by VISURO17. Each of its first three blocks takes a fixed number of lines,
// drawn or skipped: 5, 8 and 12.
void VISURO17(Visor& v) {
    PaginaVisor p(v, "17");
    Qdx& q = v.q;
    Ranuras& r = v.ranuras;
    const CalcContext& c = p.c;
    p.linea("-");
    // Without a DC6 deduction its 5 lines are skipped. Otherwise a false return at the map's
    // closing break ends the page.
    if (c.A_LIQUI[LQ_DED_DC6].isZero()) {
        p.salta(5);
    } else if (!p.mapa({"-", "[72]@66", "-", "H([72])@49(44,5) R([72])@66(61,5)", "- |"})) {
        return;
    }

    // The 8 lines are the six-line map and the two slot lines.
    if (c.A_APARTADO[30] == 0 || c.A_LIQUI[LQ_M4_V2].isZero()) {
        p.salta(8);
    } else {
        F_VISULIN(q, r, v.MMENUVIS, "M4", 1);
        p.mapa({"-", "-", "3.1@49(1,47) [158]@66(61,5)", "-", "H([158])@49(1,48) R([158])@66(61,5)", "-"});
        F_VISULIN(q, r, v.MMENUVIS, "M4", 6);
        // Up to two M4 slots with text in characters 31 to 50 get a line each, and the line is
        // blank when a slot is missing.
        const auto ks = primeras(r, 2, [&](int k) { return !isBlank(substr1(r.A_TEXTO[k], 31, 20)); });
        for (std::size_t i = 0; i < 2; ++i) {
            if (i < ks.size()) p.linea("Ok@5 Tk:13-20@15 Tk:31-50@26", ks[i]);
            else p.linea("-");
        }
        if (p.corta()) return;
    }

    // The 12 lines are two blanks, three for each obras call, three blanks between the calls and
    // the closing break line.
    if (c.A_APARTADO[32] == 0 || (c.A_LIQUI[LQ_DED_OBRAS_20].isZero() && c.A_LIQUI[LQ_DED_OBRAS_10].isZero())) {
        p.salta(12);
    } else {
        F_VISULIN(q, r, v.MMENUVIS, "OD", 6);
        p.mapa({"-", "-"});
        // Field 8 splits slots dated after 2011 from the rest, at a rate of 20 %.
        obras(p, 8, 2011, LQ_DED_OBRAS_20, Num::ratio(20, 100));
        p.mapa({"-", "-", "-"});
        // Cell 65 is 10 % of its base: its base and deduction are recovered
        // at that rate.
        obras(p, 7, 2010, LQ_DED_OBRAS_10, Num::ratio(10, 100));
        if (!p.linea("- |")) return;
    }

    // Without section 31 or a DC13 deduction, the page ends after the blocks above.
    if (c.A_APARTADO[31] == 0 || c.A_LIQUI[LQ_DED_DC13].isZero()) return p.termina();
    F_VISULIN(q, r, v.MMENUVIS, "M5", 1);
    p.mapa({
        "-",
        "-",
        "3.19@37 3.24@49 T1:55-55@63",
        "3.20@37 3.25@49 T1:56-56@63 3.20-3.25@66",
        "3.21@37 3.26@49 3.21-3.26@66",
        "3.22@37 3.27@49 3.22-3.27@66",
        "3.23@37 3.28@49 3.23-3.28@66",
        "3.29@49",
        "[116]@66 |",
    });
}

// ---- Page "19" ----------------------------------------------------------------

void VISURO18(Visor& v) {
    // Page "19" is drawn by VISURO18. It ends at once unless section 30 or 31 is present.
    PaginaVisor p(v, "18");
    const CalcContext& c = p.c;
    if (c.A_APARTADO[30] + c.A_APARTADO[31] == 0) return p.termina();
    p.mapa({"-", "-", "-", "-", "-"});
    Num sdo, apl;
    // item adds each entry to the running group sums and prints its balance, sdo minus apl. For
    // example, 900 against 600 applied leaves 300.
    auto item = [&](int i) {
        const Num& a = c.A_DED_SDO[i];
        const Num& b = c.A_DED_APL[i];
        sdo += a;
        apl += b;
        fila(p, {{42, valorImporte(a)}, {54, valorImporte(b)}, {66, valorImporte(a - b)}});
    };
    // The sums of a group, a screen break and two lines.
    auto sumas = [&] {
        fila(p, {{42, valorImporte(sdo)}, {54, valorImporte(apl)}, {66, valorImporte(sdo - apl)}});
        // Resetting both sums makes the next group start from zero. A false return means the user
        // ended the view at the break.
        sdo = apl = Num();
        if (p.corta()) return false;
        p.mapa({"-", "-"});
        return true;
    };
    // Entries 1 to 41 form the first group, with separators after 2 and 9 and breaks after 2, 9
    // and 27.
    for (int i = 1; i <= 41; ++i) {
        item(i);
        if (i == 2 || i == 9) p.linea("-");
        if ((i == 2 || i == 9 || i == 27) && p.corta()) return;
    }
    if (!sumas()) return;
    p.linea("-");
    // Entries 46 to 53 form the second group, with a separator after 47.
    for (int i = 46; i <= 53; ++i) {
        item(i);
        if (i == 47) p.linea("-");
    }
    if (!sumas()) return;
    // The closing lines follow the last group's sums, and their break result is not used.
    p.mapa({"[63]+[64]@66", "-", "H([63]+[64])@50(1,48) R([63]+[64])@66(61,5)", "- |"});
}

// ---- Page "20" ----------------------------------------------------------------

// The block of each community in the template: lines before it and its
// own lines (the heading and a line per field).
struct BloqueComunidad {
    int comunidad, antes, lineas;
};
// Each entry's antes is the previous entry's antes plus its lineas. Community 1 starts at 0 with
// 16 lines, so 2 starts at 16; 13 starts at 167 with 9 lines, so 16 starts at 176. A community
// with no entry gets no block.
constexpr BloqueComunidad kComunidades[] = {
    {1, 0, 16},   {2, 16, 16},  {3, 32, 14},  {4, 46, 8},    {5, 54, 18},
    {6, 72, 11},  {7, 83, 16},  {8, 99, 21},  {9, 120, 12},  {10, 132, 11},
    {11, 143, 12}, {12, 155, 12}, {13, 167, 9}, {16, 176, 6}, {17, 182, 26},
};

void VISURO20(Visor& v) {
    // Page "20" is drawn by VISURO20. It ends at once unless section 34 or either autonomous
    // deduction is present.
    PaginaVisor p(v, "19");
    const CalcContext& c = p.c;
    if (c.A_APARTADO[34] == 0 && c.A_LIQUI[LQ_DED_AUT_89].isZero() && c.A_LIQUI[LQ_DED_AUTONOMICAS].isZero())
        return p.termina();
    F_VISULIN(v.q, v.ranuras, v.MMENUVIS, "DA", 1);
    p.linea("-");
    const BloqueComunidad* b = nullptr;
    // The table is searched in full. Each community number appears once, so at most one entry
    // matches.
    for (const BloqueComunidad& x : kComunidades)
        if (x.comunidad == c.MCOMUNIDAD) b = &x;
    // A community without a block ends the page with termina and a break.
    if (!b) {
        p.termina();
        p.corta();
        return;
    }
    // The template lines of the blocks before this one (antes of them) are passed over, so the
    // heading lands on this community's first line.
    p.s.avanza(b->antes);
    p.linea("-");
    // The heading took one of the block's lines, so fields 1 to lineas-1 follow, with field f
    // taken from A_ELEM3[f]. For example, community 4 with 8 lines shows fields 1 to 7.
    for (int f = 1; f < b->lineas; ++f) {
        // Only communities 8 and 17 reach field 17 (they have 21 and 26 lines), and they take a
        // screen break before it.
        if (f == 17 && (b->comunidad == 8 || b->comunidad == 17) && p.corta()) return;
        // The last field of communities 5 and 6 stands in the middle column.
        const bool medio = (b->comunidad == 5 && f == 17) || (b->comunidad == 6 && f == 10);
        p.escribe(true, medio ? 50 : 67, valorImporte(p.r.A_ELEM3[f]));
    }
    p.termina();
    // In screen mode the row after the last written line is cleared before the sum label and the
    // total are written.
    if (p.pantalla()) v.q.con.screen.clear(p.s.MLIN + 1, 1, p.s.MLIN + 1, 78);
    F_VISU(p.s, 0, 2, 56, "SUMA [568]");
    F_VISU(p.s, 0, 0, 67, c.A_LIQUI[LQ_DED_AUTONOMICAS]);
    p.corta();
}

// ---- The summary --------------------------------------------------------------

void VISUROL1(Visor& v) {
    // The summary page "L1" is one fixed template map in three blocks, each closed by a " |"
    // break.
    PaginaVisor p(v, "l1");
    p.mapa({
        "-", "-", "[1]@34", "[2]@34", "[3]@34", "[167]@34", "[166]@34", "[4]@50", "[5]@50",
        "[7]+[156]+[157]+[47]@50", "[6]@66", "[10]@34", "[10]-[11]@50", "[11]@66", "[12]@34",
        "[12]-[13]@50", "[13]@66 |",
        "[101]@66", "[102]@34", "[102]-[103]@50", "[103]@66", "[15]@66", "[20]@66",
        "[21]@34(1,33) [22]@66(47,19)", "[16]@66", "[161]@66", "[17]@66", "[18]@66", "[23]@66", "[120]@66",
        "[111]@66", "[114]@66 |",
        "-", "[42]@34", "[30]@34", "[148]@34", "[31]@34", "[165]@34", "[32]@34", "[149]@34", "[49]@34",
        "[42]+[30]+[148]+[31]+[165]+[32]+[149]+[49]@50 |",
        "-", "P([27])@66", "[193]+[194]+[195]+[196]+[197]@50", "[25]@66", "[198]+[199]+[200]@50", "[28]@66",
        "[29]+[30]+[148]+[31]+[165]+[169]+[149]+[49]@50", "[33]@66", "[150]@50", "[33]-[150]@66", "-",
        "[35]@66", "[147]+[187]+[189]+[191]@50", "[11]+[161]@66", "[174]+[188]+[190]+[192]@50", "[37]@66",
        "[38]+[170]+[173]@50", "[39]@66 |",
    });
}

void VISUROL2(Visor& v) {
    PaginaVisor p(v, "l2");
    // With exempt income that raises the rate the scale groups stay blank.
    const bool escalas = p.c.A_LIQUI[LQ_RENTAS_EXENTAS].sign() <= 0;
    // grupo always takes 3 lines, drawn or skipped, so the lines after each group do not move.
    auto grupo = [&](std::initializer_list<std::string_view> l) {
        if (escalas) p.mapa(l);
        else p.salta(3);
    };
    p.mapa({"-", "[118]@50 [177]@67", "[119]@50 [178]@67", "-", "[105]@50", "-", "[24]@50", "[34]+[105]@50", "-"});
    grupo({"[24]@30", "[97]@50", "TASA([99])@44(43,1) [51]-[97]@50(49,1)"});
    p.mapa({"[51]@66", "-"});
    grupo({"[24]@30", "[98]@50", "TASA([100])@44(43,1) [52]-[98]@50(49,1)"});
    // A false return at a break ends the page.
    if (!p.mapa({"[52]@66 |", "-"})) return;
    grupo({"[34]@30", "[96]@30 [107]@50", "[34]-[96]@30(1,29) TASA([109])@44(43,1) [53]-[107]@50(49,1)"});
    p.mapa({"[53]@66", "-"});
    grupo({"[34]@30", "[106]@30 [108]@50", "[34]-[106]@30(1,29) TASA([110])@44(43,1) [54]-[108]@50(49,1)"});
    if (!p.mapa({
            "[54]@66", "[179]@66", "[26]@66", "[36]@66", "[180]@66", "[51]+[53]-[26]+[179]-[180]@66",
            "[52]+[54]-[36]@66", "[51]+[53]-[26]+[179]-[180]+[52]+[54]-[36]@66",
            "STR(TA,#6,#2)@44(1,43) \"\"@51(50,1)", "STR(TB,#6,#2)@44(1,43) \"\"@51(50,1) |",
        }))
        return;
    if (!p.mapa({
            "-", "-", "\"  ,  \"@18(1,17) [39]-[119]@32(23,9) [55]@66(44,22)", "[39]-[119]@32(1,31) [181]@66(44,22)",
            "[39]-[178]@32(1,31) [56]@66(44,22)", "[55]+[181]+[56]@66", "-",
            "[51]+[53]-[26]+[55]+[179]-[180]+[181]@66", "[52]+[54]-[36]+[56]@66", "[50]@66", "- |",
        }))
        return;
    p.mapa({
        "-", "[122]+[124]+[59]+[60]+[135]@66", "[62]@66", "[67]+[68]+[115]@66", "[63]+[64]@66", "[116]@66",
        "[117]@66", "[72]@66", "[158]@66", "[48]@66", "[65]@47", "[61]@47", "[73]@66", "-", "[90]@66", "-",
        "[134]@66", "[133]@66", "[74]@66 |",
    });
}

void VISUROL3(Visor& v) {
    PaginaVisor p(v, "l3");
    // The summary page "L3" is one fixed template map, and its break results are not tested.
    p.mapa({
        "-", "[134]@66", "[133]@66", "[74]@66", "[136]@66", "[137]@66", "[76]@66", "[77]@66", "[138]@66",
        "[139]@66", "[134]+[136]+[137]+H([76])+H([77])@66", "[133]+[76]-H([76])+[77]-H([77])+[138]+[139]@66",
        "[74]+[136]+[137]+[76]+[77]+[138]+[139]@66 |",
        "[75]@50", "[57]@50", "[140]@50", "[112]@50", "[172]@50", "[168]@50", "[78]@66 |",
        "-", "[79]@66", "[80]@66", "[81]@66", "[82]@66", "[83]@66", "[160]@66", "[85]@66", "[113]@66", "[84]@66",
        "[151]@66", "[171]@66", "[87]@66 |",
        "[88]@66", "[155]@66", "[159]@66", "P([143])@50", "P(N([143]))@66", "[88]-[155]+[159]-[143]@66 |",
    });
}

}  // namespace

void registraPaginasLiquidacion(PaginasVisor& p) {
    // These names must match what rutinasPagina builds. Page n from 3 to 19 asks for VISURO(n-1),
    // page 20 for VISURO20, and "L " for VISUROL1 to VISUROL3.
    p.registra("VISURO11", VISURO11);
    p.registra("VISURO12", VISURO12);
    p.registra("VISURO13", VISURO13);
    p.registra("VISURO14", VISURO14);
    p.registra("VISURO15", VISURO15);
    p.registra("VISURO16", VISURO16);
    p.registra("VISURO17", VISURO17);
    p.registra("VISURO18", VISURO18);
    p.registra("VISURO20", VISURO20);
    p.registra("VISUROL1", VISUROL1);
    p.registra("VISUROL2", VISUROL2);
    p.registra("VISUROL3", VISUROL3);
}

}  // namespace qdx
