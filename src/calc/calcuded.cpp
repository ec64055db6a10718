// F_CALCUDED, first half: community, re-read sections, personal and family
// minimums, stored results, work reductions, loss offsets against the
// general part, base reductions and the split of the minimum.
#include "platform/num.h"
#include "calc/calculo.h"
#include "calc/minimos.h"
#include "calc/recorrido.h"

#include <algorithm>
#include <array>
#include <map>
#include <optional>

namespace qdx {

namespace {

constexpr int kAnoFiscal = 2014;

Num d2(const char* s) { return *Num::parse(s); }

CifrasMinimo cifras(std::array<const char*, 4> desc, const char* menor3, const char* asc, const char* asc75,
                    const char* dis, const char* dis65, const char* asis) {
    CifrasMinimo c;
    for (size_t i = 0; i < 4; ++i) c.descendiente[i] = d2(desc[i]);
    c.menor3 = d2(menor3);
    c.fallecido = d2("1836");
    c.ascendiente = d2(asc);
    c.ascendiente75 = d2(asc75);
    c.discapacidad = d2(dis);
    c.discapacidad65 = d2(dis65);
    c.asistencia = d2(asis);
    return c;
}

// The state figures, and the communities whose autonomous figures differ.
const std::map<int, CifrasMinimo>& tablaCifras() {
    static const std::map<int, CifrasMinimo> m = {
        {0, cifras({"1836", "2040", "3672", "4182"}, "2244", "918", "1122", "2316", "7038", "2316")},
        {6, cifras({"2000", "2200", "3900", "4450"}, "2400", "970", "1200", "2400", "7200", "2400")},
        {7, cifras({"1928.80", "2142", "3855.60", "4391.10"}, "2356.20", "918", "1122", "2316", "7038", "2316")},
        {12, cifras({"1836", "2040", "4039.20", "4600.20"}, "2244", "918", "1122", "2316", "7038", "2316")},
    };
    return m;
}

// Figures of the personal minimum.
const Num kMinPersonal = Num(5151);
const Num kMayor65 = Num(918);
const Num kMayor75 = Num(1122);

bool esDescendienteCompartido(char rel) { return rel == '3' || rel == '4' || rel == '6' || rel == '7'; }
bool anoHasta(const std::optional<int>& y, int tope) { return y && *y <= tope; }
bool anoDesde(const std::optional<int>& y, int desde) { return y && *y >= desde; }
std::string recorta(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// Disability of a person, "1", "2" or "3": adds the state and the
// autonomous figures, times the share.
void discapacidad(CalcContext& c, char dis, const Num& s) {
    if (dis != '1' && dis != '2' && dis != '3') return;
    const CifrasMinimo& e = cifrasEstatales();
    const CifrasMinimo& a = cifrasAutonomicas(c.MCOMUNIDAD);
    auto& L = c.A_LIQUI;
    if (dis == '3') {
        L[45] += round2(e.discapacidad65 * s);
        L[202] += round2(s * a.discapacidad65);
    } else {
        L[45] += round2(e.discapacidad * s);
        L[202] += round2(s * a.discapacidad);
    }
    if (dis == '2' || dis == '3') {
        L[45] += round2(e.asistencia * s);
        L[202] += round2(s * a.asistencia);
    }
}

struct Descendiente {
    Num s;
    std::optional<int> ano;
};

// A descendant who gives minimums: alive into the ordered list, dead in
// the year at the fixed amount; born or adopted in the last three years
// adds more.
void descendiente(CalcContext& c, std::vector<Descendiente>& lista, const Num& s, const std::optional<int>& nac,
                  bool fallecido) {
    auto& L = c.A_LIQUI;
    if (!fallecido) {
        lista.push_back({s, nac});
    } else {
        L[41] += round2(cifrasEstatales().fallecido * s);
        L[176] += round2(cifrasEstatales().fallecido * s);
    }
}

void menor3(CalcContext& c, const Num& s) {
    c.A_LIQUI[41] += round2(cifrasEstatales().menor3 * s);
    c.A_LIQUI[176] += round2(s * cifrasAutonomicas(c.MCOMUNIDAD).menor3);
}

void hijosYOtros(CalcContext& c, CalcTables& t, const RegistroLista& fam) {
    auto& L = c.A_LIQUI;
    const bool conjunta = c.conjunta();
    std::vector<Descendiente> lista;
    auto cuenta = [&](const std::string& con) {
        return conjunta ? con != "-" : (con == c.MDECLAR || con == "0");
    };

    for (int n = 1; n <= 6; ++n) {
        const std::string h = "HIJO" + std::to_string(n);
        const std::string cla = fam.text(h + "CLA");
        if (recorta(cla).empty()) continue;
        Num ingresos;
        std::string obl = " ";
        if (cla == "+") {
            const RegistroLista& hijo = t.lista(t.buscaMiembro(c.MREGISLIS, c.MNUMERO, n + 2));
            ingresos = hijo.num("BASEGEN") + hijo.num("BASEESP");
            obl = hijo.text("OBLDEC");
        }
        const std::string famtxt = fam.text(h + "FAM");
        const char rel = famtxt.empty() ? ' ' : famtxt[0];
        if ((rel == '3' || rel == '4') && L[42] == Num(2150)) L[42] = Num();
        const std::string con = fam.text(h + "CON");
        if (!cuenta(con)) continue;
        Num s;
        if (esDescendienteCompartido(rel)) {
            if (conjunta)
                s = ingresos > Num(1800) ? Num(1) : kMedio();
            else if (con == c.MDECLAR)
                s = kMedio();
        } else {
            if (conjunta || con == c.MDECLAR)
                s = Num(1);
            else if (con == "0")
                s = c.MPART;
        }
        const std::string distxt = fam.text(h + "DIS");
        const char dis = distxt.empty() ? ' ' : distxt[0];
        const std::optional<int> nac = fam.year(h + "NAC");
        const bool discapacitado = dis != ' ';
        if (ingresos <= Num(8000) && (obl != "+" || conjunta) && (anoDesde(nac, 1990) || discapacitado) &&
            s.sign() > 0) {
            descendiente(c, lista, s, nac, fam.year(h + "FAL").has_value());
            if (anoDesde(nac, kAnoFiscal - 2) || anoDesde(fam.year(h + "ADO"), kAnoFiscal - 2)) menor3(c, s);
            discapacidad(c, dis, s);
        }
    }

    for (int n = 1; n <= 4; ++n) {
        const std::string o = "OTRO" + std::to_string(n);
        if (recorta(fam.text(o + "DNI")).empty()) continue;
        const std::string con = fam.text(o + "CON");
        if (!cuenta(con)) continue;
        Num red = fam.num(o + "RED");
        if (red.sign() < 0) red = Num();
        const Num parte = Num(1) / (Num(1) + red);
        const std::string famtxt = fam.text(o + "FAM");
        const char rel = famtxt.empty() ? ' ' : famtxt[0];
        Num s;
        if (conjunta)
            s = parte;
        else if (con == c.MDECLAR)
            s = esDescendienteCompartido(rel) ? kMedio() : parte;
        else
            s = c.MPART * parte;
        const std::string distxt = fam.text(o + "DIS");
        const char dis = distxt.empty() ? ' ' : distxt[0];
        const bool discapacitado = dis != ' ';
        const std::optional<int> nac = fam.year(o + "NAC");
        if ((rel >= '0' && rel <= '4') || rel == '6' || rel == '7') {
            if (anoDesde(nac, 1990) || discapacitado)
                descendiente(c, lista, s, nac, fam.year(o + "FAL").has_value());
            if (anoDesde(nac, kAnoFiscal - 2) || anoDesde(fam.year(o + "ADO"), kAnoFiscal - 2)) menor3(c, s);
        } else if (rel == '5') {
            const CifrasMinimo& a = cifrasAutonomicas(c.MCOMUNIDAD);
            const CifrasMinimo& e = cifrasEstatales();
            if (anoHasta(nac, kAnoFiscal - 65) || discapacitado) {
                L[44] += round2(e.ascendiente * s);
                L[201] += round2(s * a.ascendiente);
            }
            if (anoHasta(nac, kAnoFiscal - 75)) {
                L[44] += round2(e.ascendiente75 * s);
                L[201] += round2(s * a.ascendiente75);
            }
        }
        discapacidad(c, dis, s);
    }

    // Descendants in order of birth, oldest first; the k-th earns the k-th
    // figure.  An empty birth date sorts first.
    std::stable_sort(lista.begin(), lista.end(),
                     [](const Descendiente& a, const Descendiente& b) { return a.ano.value_or(0) < b.ano.value_or(0); });
    const CifrasMinimo& e = cifrasEstatales();
    const CifrasMinimo& a = cifrasAutonomicas(c.MCOMUNIDAD);
    for (size_t k = 0; k < lista.size(); ++k) {
        const size_t i = std::min<size_t>(k, 3);
        L[41] += round2(e.descendiente[i] * lista[k].s);
        L[176] += round2(a.descendiente[i] * lista[k].s);
    }
}

}  // namespace

const CifrasMinimo& cifrasEstatales() { return tablaCifras().at(0); }

const CifrasMinimo& cifrasAutonomicas(int comunidad) {
    const auto& m = tablaCifras();
    auto it = m.find(comunidad);
    return it == m.end() ? m.at(0) : it->second;
}

void F_CALCUDED(CalcContext& c, CalcTables& t, std::string_view digits, std::string_view mode) {
    auto& L = c.A_LIQUI;
    const bool conjunta = c.conjunta();

    t.inicio(false);

    // 1. Clear the cells this step owns.
    auto cero = [&](int a, int b) { L.ceros(a, b); };
    cero(1, 7);
    cero(166, 167);
    cero(40, 78);
    cero(112, 112);
    cero(105, 105);
    cero(88, 88);
    cero(32, 32);
    cero(115, 117);
    cero(122, 122);
    cero(124, 124);
    cero(126, 126);
    cero(135, 144);
    cero(155, 159);
    cero(168, 170);
    cero(172, 173);
    cero(176, 176);
    cero(179, 181);
    cero(193, 202);
    c.A_DC.ceros();
    c.A_OD_BASE.ceros();
    c.A_DED_SDO.ceros();
    c.A_DED_APL.ceros();

    // 2. Community: the family's; the spouse's own return takes the
    // spouse's record, whose 0 means the family's.
    const RegistroLista& familia = t.lista(c.MREGISLIS);
    c.MCOMUNIDAD = static_cast<int>(familia.num("COMUNIDAD").toLong());
    if (digits == "2") {
        const long r = t.buscaMiembro(c.MREGISLIS, c.MNUMERO, 2);
        const int propia = static_cast<int>(t.lista(r).num("COMUNIDAD").toLong());
        if (propia != 0) c.MCOMUNIDAD = propia;
    }

    // 3. Re-read sections.  Sums run in cents and go into the cells once
    // the walk is over.
    long long P = 0, Q = 0;
    long ultimo = 0;
    std::array<long long, 203> liq{};
    std::array<long long, 31> dc{};
    std::array<long long, 40> od{};
    std::array<long long, 64> sdo{};
    recorreElementos(c, t, digits, [&](int, long rec, const std::vector<Elemento>& g) {
        ultimo = rec;
        const Parte parteGrupo = parte(c);
        auto m = [&](long long x) { return mulRound(c, parteGrupo, x); };
        long long trabajoDiscap = 0;
        for (const Elemento& e : g) {
            const std::string& ap = e.apartado;
            if (ap == "A ") {
                liq[1] += m(e.C(4));
                liq[2] += m(e.C(5));
                liq[3] += m(e.C(6));
                liq[167] += m(e.C(18));
                liq[166] += m(e.C(17));
                liq[5] += m(e.C(10) + e.C(11));
                liq[6] += m(e.C(12));
                liq[7] += m(e.C(13));
                liq[4] += m(e.C(9));
                P += m(e.C(15));
                Q += m(e.C(16));
                if (e.col(31) == ' ') trabajoDiscap += m(e.C(4) + e.C(5) + e.C(6) + e.C(18));
            } else if (ap == "C1") {
                liq[168] += m(e.C(25));
            } else if (ap == "E4") {
                liq[112] += m(e.C(2));
            } else if (ap == "J1") {
                liq[49] += m(e.C(11));
            } else if (ap == "J2") {
                liq[32] += m(e.C(1) + e.C(2));
            } else if (ap == "M4") {
                liq[158] += m(e.C(2));
                for (size_t k = 1; k <= 41; ++k) sdo[k] += m(e.C(static_cast<int>(k) + 2));
                sdo[61] += m(e.C(45));
            } else if (ap == "M5") {
                for (size_t k = 46; k <= 53; ++k) sdo[k] += m(e.C(static_cast<int>(k) - 45));
            } else if (ap == "DA") {
                for (size_t k = 14; k <= 26; ++k) od[k] += m(e.C(static_cast<int>(k) - 13));
                for (size_t k = 28; k <= 39; ++k) od[k] += m(e.C(static_cast<int>(k) - 14));
            } else if (ap == "OD") {
                for (size_t k = 1; k <= 12; ++k) od[k] += m(e.C(static_cast<int>(k)));
                liq[155] += m(e.C(27));
                liq[159] += m(e.C(26));
            } else if (ap == "DC") {
                for (size_t k = 1; k <= 30; ++k) dc[k] += m(e.C(static_cast<int>(k)));
            }
        }
        // Disabled worker: active work income of a disabled declarant.
        const std::string dis = t.lista(rec).text("DECLADIS");
        if ((dis == "1" || dis == "2" || dis == "3") && trabajoDiscap > 0) liq[47] += dis == "1" ? 326400 : 724200;
    });
    auto vuelca = [](auto& cells, const auto& cents) {
        for (size_t k = 1; k < cents.size(); ++k)
            if (cents[k] != 0) cells[static_cast<int>(k)] += Num::ratio(cents[k], 100);
    };
    vuelca(L, liq);
    vuelca(c.A_DC, dc);
    vuelca(c.A_OD_BASE, od);
    vuelca(c.A_DED_SDO, sdo);

    // 4. Person of the return.
    const long recPersona = conjunta ? c.MREGISLIS : ultimo;
    const RegistroLista& persona = t.lista(recPersona);
    const std::optional<int> nac = persona.year("DECLANAC");
    L[40] = kMinPersonal;
    if (anoHasta(nac, kAnoFiscal - 65)) L[40] += kMayor65;
    if (anoHasta(nac, kAnoFiscal - 75)) L[40] += kMayor75;
    auto dis1 = [](const std::string& s) { return s.empty() ? ' ' : s[0]; };
    discapacidad(c, dis1(persona.text("DECLADIS")), Num(1));
    if (conjunta) {
        const std::string cla = persona.text("CONYUCLA");
        if (cla == " " || cla.empty()) {
            L[42] = Num(2150);
        } else if (cla == "+") {
            L[42] = Num(3400);
            const std::optional<int> nacC = persona.year("CONYUNAC");
            if (anoHasta(nacC, kAnoFiscal - 65)) L[40] += kMayor65;
            if (anoHasta(nacC, kAnoFiscal - 75)) L[40] += kMayor75;
            discapacidad(c, dis1(persona.text("CONYUDIS")), Num(1));
        }
    }
    c.MPART = conjunta ? Num(1) : kMedio();

    // 5, 6. Children and other relatives.
    if (conjunta || c.MDECLAR == "1" || c.MDECLAR == "2") hijosYOtros(c, t, familia);

    // 7. Stored values of the return's own record.
    const long recPropio = conjunta ? c.MREGISLIS : t.buscaMiembro(c.MREGISLIS, c.MNUMERO, std::atoi(c.MDECLAR.c_str()));
    const RegistroLista& propio = t.lista(recPropio);
    L[37] = propio.num("BASEESP");
    L[87] = propio.num("RETENCION");
    L[24] = positivo(propio.num("ANUHIJOS"));
    const Num redulim = propio.num("REDULIM");
    const Num reduliq = propio.num("REDULIQ");

    // 8. Work-income reductions.
    L[6] = std::min(L[6], Num(500));
    L[7] = std::min(L[7], Num(300));
    L[5] += L[6];
    L[5] += L[7];
    const Num N = L.suma({1, 2, 3, 167, 166}, {4, 5});
    L[6] = N;
    Num red;
    if (N > Num(13260) || propio.num("BASEGEN") + propio.num("BASEESP") - N > Num(6500))
        red = Num(2652);
    else if (N <= Num(9180))
        red = Num(4080);
    else
        red = Num(4080) - round2((N - Num(9180)) * Num::ratio(35, 100));
    L[7] = positivo(red);
    L[156] = P > 0 ? L[7] : Num();
    L[157] = Q > 0 ? L[7] : Num();
    {
        // Fit the reductions into N in order; the later ones give way.
        Num resto = positivo(N);
        for (int k : {7, 156, 157, 47}) {
            L[k] = std::min(L[k], resto);
            resto -= L[k];
        }
    }
    const Num redTrabajo = L.suma({7, 156, 157, 47});
    L[6] -= redTrabajo;
    L[25] -= redTrabajo;

    // 9. Offsets against the general part.
    {
        Num g = positivo(L[27]);
        Num h = positivo(L[92]);
        auto contraGanancias = [&](const Num& fuente) {
            if (g.sign() <= 0) return Num();
            Num o = std::min(std::min(fuente, g), h);
            resta(g, o);
            resta(h, o);
            return o;
        };
        L[193] = contraGanancias(L[186]);
        resta(L[186], L[193]);
        L[194] = contraGanancias(L[185]);
        resta(L[185], L[194]);
        L[195] = contraGanancias(L[183] - L[191]);
        L[196] = contraGanancias(L[184] - L[192]);
        if (g.sign() > 0) {
            Num o1 = std::min(L[145], g);
            resta(L[145], o1);
            resta(g, o1);
            Num o2 = g.sign() > 0 ? std::min(L[146], g) : Num();
            resta(L[146], o2);
            L[197] = o1 + o2;
        }
        const Num cuarto = round2(L[25] * Num::ratio(1, 4));
        const Num decimo = round2(L[25] * Num::ratio(1, 10));
        Num b = positivo(L[25]);
        L[198] = b.sign() <= 0 ? Num() : std::min(std::min(L[145], b), cuarto);
        resta(b, L[198]);
        resta(L[145], L[198]);
        L[199] = b.sign() <= 0 ? Num() : std::min(std::min(L[146], b), decimo);
        resta(b, L[199]);
        resta(L[146], L[199]);
        if (L[27].sign() < 0 && L[25].sign() > 0)
            L[200] = b.sign() <= 0 ? Num() : std::min(std::min(-L[27], b), decimo);
        Num tq = positivo(cuarto);
        resta(tq, L[198]);
        L[199] = std::min(L[199], tq);
        resta(tq, L[199]);
        L[200] = std::min(L[200], tq);
        alMenosCero(L[27]);
        L[28] = L.suma({27, 25}, {193, 194, 195, 196, 197, 198, 199, 200});
        L[49] = std::min(L[49], Num(600));
    }

    // 10. Base reductions, in order, first against the general base; the
    // joint-return, J2 and J1 rests pass to the savings base.
    {
        const bool si = mode == "SI";
        // The reductions are read where they stand; the cells they come
        // from are only written once all are applied.
        const Num cero;
        const std::array<const Num*, 9> R = {
            nullptr, &L[42], si ? &L[30] : &redulim, si ? &L[148] : &cero, si ? &L[31] : &cero,
            si ? &L[165] : &cero, &L[32], si ? &L[149] : &reduliq, &L[49]};
        std::array<Num, 9> A{}, E{};
        Num S = positivo(L[28]);
        for (int k = 1; k <= 8; ++k) {
            A[k] = std::min(*R[k], S);
            if (!A[k].isZero()) S -= A[k];
            E[k] = *R[k];
            resta(E[k], A[k]);
        }
        S = positivo(L[37]);
        E[1] = std::min(E[1], S);
        S -= E[1];
        E[6] = std::min(E[6], S);
        S -= E[6];
        E[8] = std::min(E[8], S);
        L[29] = A[1];
        L[30] = A[2];
        L[148] = A[3];
        L[31] = A[4];
        L[165] = A[5];
        L[169] = A[6];
        L[149] = A[7];
        L[49] = A[8];
        L[38] = E[1];
        L[170] = E[6];
        L[173] = E[8];
        Num sa;
        for (int k = 1; k <= 8; ++k) sa += A[k];
        L[33] = L[28];
        L[33] -= sa;
        L[39] = L.suma({37}, {38, 170, 173});
        L[150] = L[33].sign() <= 0 ? Num() : std::min(L[150], L[33]);
    }

    // 11. Minimum split between the general and the savings taxable base.
    {
        const Num M = L.suma({40, 41, 44, 45});
        const Num M2 = L.suma({40, 176, 201, 202});
        const Num B = L.suma({33}, {150});
        L[118] = B.sign() <= 0 ? Num() : std::min(M, B);
        L[177] = B.sign() <= 0 ? Num() : std::min(M2, B);
        L[119] = L[39].sign() <= 0 ? Num() : std::min(M - L[118], L[39]);
        L[178] = L[39].sign() <= 0 ? Num() : std::min(M2 - L[177], L[39]);
    }

    // 12.
    L[34] = positivo(L.suma({33}, {150}));
    L[105] = c.A_DC[9];

    deduccionesYCuota(c);
    t.situaLista(recPropio);
}

}  // namespace qdx
