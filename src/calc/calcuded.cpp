// F_CALCUDED, first half: community, re-read sections, personal and family
// minimums, stored results, work reductions, loss offsets against the
// general part, base reductions and the split of the minimum.
#include "calc/ejercicio.h"
#include "platform/num.h"
#include "calc/calculo.h"
#include "calc/minimos.h"
#include "calc/recorrido.h"

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <type_traits>
#include <utility>

namespace qdx {

namespace {

// Dereferences the parse result without a check, so every string passed here must be a well-formed
// amount.
Num d2(const char* s) { return *Num::parse(s); }

// Builds one row of figures from decimal strings; the four descendant figures are taken by birth
// order, and the figure for a descendant who died is the same fixed amount in every row, whatever
// is passed.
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
    // Built once on first use. Key 0 holds the state figures; every other key is a community whose
    // autonomous figures differ, and any community not listed falls back to key 0 in
    // cifrasAutonomicas.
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

// Relation codes '3', '4', '6' and '7' get a half share in an individual return, and in a joint
// one a share that depends on the relative's income.
bool esDescendienteCompartido(char rel) { return rel == '3' || rel == '4' || rel == '6' || rel == '7'; }
// An absent year fails both tests, so an unknown birth date never qualifies by age.
bool anoHasta(const std::optional<int>& y, int tope) { return y && *y <= tope; }
bool anoDesde(const std::optional<int>& y, int desde) { return y && *y >= desde; }
// Trims only trailing spaces, so a slot filled with blanks reads as empty and is skipped.
std::string recorta(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// Disability of a person, "1", "2" or "3": adds the state and the
// autonomous figures, times the share.
void discapacidad(CalcContext& c, char dis, const Num& s) {
    // Any other code, a blank included, adds nothing.
    if (dis != '1' && dis != '2' && dis != '3') return;
    const CifrasMinimo& e = cifrasEstatales();
    const CifrasMinimo& a = cifrasAutonomicas(c.MCOMUNIDAD);
    auto& L = c.A_LIQUI;
    // Code '3' takes the higher figure instead of the basic one; codes '2' and '3' also add
    // assistance. Example, code '2', share 1, state figures: 2316 + 2316 = 4632 into
    // LQ_MIN_DISCAP, each product rounded by itself.
    if (dis == '3') {
        L[LQ_MIN_DISCAP] += round2(e.discapacidad65 * s);
        L[LQ_MIN_DISCAP_AUT] += round2(s * a.discapacidad65);
    } else {
        L[LQ_MIN_DISCAP] += round2(e.discapacidad * s);
        L[LQ_MIN_DISCAP_AUT] += round2(s * a.discapacidad);
    }
    if (dis == '2' || dis == '3') {
        L[LQ_MIN_DISCAP] += round2(e.asistencia * s);
        L[LQ_MIN_DISCAP_AUT] += round2(s * a.asistencia);
    }
}

// A descendant kept for the ordered figures: the share and the birth year used to sort.
struct Descendiente {
    Num s;
    std::optional<int> ano;
};

// A descendant who gives minimums: alive into the ordered list, dead in
// the year at the fixed amount; born or adopted in the last three years
// adds more.
void descendiente(CalcContext& c, std::vector<Descendiente>& lista, const Num& s, const std::optional<int>& nac,
                  bool fallecido) {
    // Living descendants only go into the list, which is paid later by birth order; one who died
    // in the year takes the fixed state figure in both the state and the autonomous cells.
    auto& L = c.A_LIQUI;
    if (!fallecido) {
        lista.push_back({s, nac});
    } else {
        L[LQ_MIN_DESCEND] += round2(cifrasEstatales().fallecido * s);
        L[LQ_MIN_DESCEND_AUT] += round2(cifrasEstatales().fallecido * s);
    }
}

// Adds the state figure and the figure of the return's community, times the share.
void menor3(CalcContext& c, const Num& s) {
    c.A_LIQUI[LQ_MIN_DESCEND] += round2(cifrasEstatales().menor3 * s);
    c.A_LIQUI[LQ_MIN_DESCEND_AUT] += round2(s * cifrasAutonomicas(c.MCOMUNIDAD).menor3);
}

// Walks the six HIJO slots and the four OTRO slots of the family record, adding to the minimum
// cells and filling the descendant list paid at the end.
void hijosYOtros(CalcContext& c, CalcTables& t, const RegistroLista& fam) {
    auto& L = c.A_LIQUI;
    const bool conjunta = c.conjunta();
    std::vector<Descendiente> lista;
    // In a joint return every slot counts unless its CON is "-"; in an individual one only slots
    // assigned to this declarant or to "0".
    auto cuenta = [&](const std::string& con) {
        return conjunta ? con != "-" : (con == c.MDECLAR || con == "0");
    };

    for (int n = 1; n <= 6; ++n) {
        const std::string h = "HIJO" + std::to_string(n);
        const std::string cla = fam.text(h + "CLA");
        // A blank CLA marks an unused slot.
        if (recorta(cla).empty()) continue;
        Num ingresos;
        std::string obl = " ";
        if (cla == "+") {
            // A child marked "+" has a record of its own, member n + 2, after declarants 1 and 2;
            // its income and OBLDEC are read from there.
            const RegistroLista& hijo = t.lista(t.buscaMiembro(c.fam().MREGISLIS, c.fam().numero(), n + 2));
            ingresos = hijo.num("BASEGEN") + hijo.num("BASEESP");
            obl = hijo.text("OBLDEC");
        }
        const std::string famtxt = fam.text(h + "FAM");
        const char rel = famtxt.empty() ? ' ' : famtxt[0];
        // Relation '3' or '4' clears the joint reduction only when it holds 2150, the amount step
        // 4 sets for a blank CONYUCLA; this runs before the slot's CON is checked, so a slot that
        // does not count still clears it.
        if ((rel == '3' || rel == '4') && L[LQ_RED_CONJUNTA] == Num(2150)) L[LQ_RED_CONJUNTA] = Num();
        const std::string con = fam.text(h + "CON");
        if (!cuenta(con)) continue;
        // A shared relation given to "0" in an individual return keeps a zero share and is dropped
        // by the test below.
        Num s;
        if (esDescendienteCompartido(rel)) {
            if (conjunta)
                s = ingresos > Num(1800) ? Num(1) : kMedio();
            else if (con == c.MDECLAR)
                s = kMedio();
        } else {
            // A child given to "0" takes MPART, which step 4 has already set to one half in an
            // individual return.
            if (conjunta || con == c.MDECLAR)
                s = Num(1);
            else if (con == "0")
                s = c.MPART;
        }
        const std::string distxt = fam.text(h + "DIS");
        const char dis = distxt.empty() ? ' ' : distxt[0];
        const std::optional<int> nac = fam.year(h + "NAC");
        const bool discapacitado = dis != ' ';
        // A child counts with income up to 8000, not obliged to file unless the return is joint,
        // born in 1990 or later or disabled, and a positive share.
        if (ingresos <= Num(8000) && (obl != "+" || conjunta) && (anoDesde(nac, 1990) || discapacitado) &&
            s.sign() > 0) {
            descendiente(c, lista, s, nac, fam.year(h + "FAL").has_value());
            // Born or adopted in the fiscal year or either of the two before it adds the
            // under-three figure.
            if (anoDesde(nac, kAnoFiscal - 2) || anoDesde(fam.year(h + "ADO"), kAnoFiscal - 2)) menor3(c, s);
            discapacidad(c, dis, s);
        }
    }

    for (int n = 1; n <= 4; ++n) {
        const std::string o = "OTRO" + std::to_string(n);
        if (recorta(fam.text(o + "DNI")).empty()) continue;
        const std::string con = fam.text(o + "CON");
        if (!cuenta(con)) continue;
        // A negative RED counts as zero; the share is then 1 / (1 + RED), e.g. RED 1 gives one
        // half and RED 3 one quarter.
        Num red = fam.num(o + "RED");
        if (red.sign() < 0) red = Num();
        const Num parte = Num(1) / (Num(1) + red);
        const std::string famtxt = fam.text(o + "FAM");
        const char rel = famtxt.empty() ? ' ' : famtxt[0];
        Num s;
        // In an individual return a shared relation takes one half whatever RED holds.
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
        // Relations '0' to '4', '6' and '7' are treated as descendants, '5' as an ascendant; any
        // other relation only gets the disability figures below.
        if ((rel >= '0' && rel <= '4') || rel == '6' || rel == '7') {
            if (anoDesde(nac, 1990) || discapacitado)
                descendiente(c, lista, s, nac, fam.year(o + "FAL").has_value());
            if (anoDesde(nac, kAnoFiscal - 2) || anoDesde(fam.year(o + "ADO"), kAnoFiscal - 2)) menor3(c, s);
        } else if (rel == '5') {
            const CifrasMinimo& a = cifrasAutonomicas(c.MCOMUNIDAD);
            const CifrasMinimo& e = cifrasEstatales();
            // At 65 or older, or disabled, the ascendant takes the base figure; at 75 or older the
            // extra is added on top, so both are added.
            if (anoHasta(nac, kAnoFiscal - 65) || discapacitado) {
                L[LQ_MIN_ASCEND] += round2(e.ascendiente * s);
                L[LQ_MIN_ASCEND_AUT] += round2(s * a.ascendiente);
            }
            if (anoHasta(nac, kAnoFiscal - 75)) {
                L[LQ_MIN_ASCEND] += round2(e.ascendiente75 * s);
                L[LQ_MIN_ASCEND_AUT] += round2(s * a.ascendiente75);
            }
        }
        // Applies to every counted slot, whatever the relation.
        discapacidad(c, dis, s);
    }

    // Descendants in order of birth, oldest first; the k-th earns the k-th
    // figure.  An empty birth date sorts first.
    std::stable_sort(lista.begin(), lista.end(),
                     [](const Descendiente& a, const Descendiente& b) { return a.ano.value_or(0) < b.ano.value_or(0); });
    // The k-th oldest descendant takes the k-th figure, and from the fourth on the last one; equal
    // years keep slot order, children before other relatives. Example, three descendants with
    // share 1, state: 1836 + 2040 + 3672.
    const CifrasMinimo& e = cifrasEstatales();
    const CifrasMinimo& a = cifrasAutonomicas(c.MCOMUNIDAD);
    for (size_t k = 0; k < lista.size(); ++k) {
        const size_t i = std::min<size_t>(k, 3);
        L[LQ_MIN_DESCEND] += round2(e.descendiente[i] * lista[k].s);
        L[LQ_MIN_DESCEND_AUT] += round2(a.descendiente[i] * lista[k].s);
    }
}

}  // namespace

// The family record's community, unless the return is declarant 2's and that member's record holds
// a nonzero community of its own.
int comunidadDeclaracion(CalcTables& t, long regislis, int family, std::string_view digits) {
    int comunidad = static_cast<int>(t.lista(regislis).num("COMUNIDAD").toLong());
    if (digits == "2") {
        const long r = t.buscaMiembro(regislis, family, 2);
        const int propia = static_cast<int>(t.lista(r).num("COMUNIDAD").toLong());
        if (propia != 0) comunidad = propia;
    }
    return comunidad;
}

const CifrasMinimo& cifrasEstatales() { return tablaCifras().at(0); }

// A community without a row of its own gets the state figures.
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
    static constexpr std::pair<Liq, Liq> kPropias[] = {
        {LQ_TRAB_DINERARIOS, LQ_TRAB_REDUCCION},
        {LQ_TRAB_V17, LQ_TRAB_V18},
        {LQ_MIN_PERSONAL, LQ_CUOTA_RESULTANTE},
        {LQ_IMPUT_E4_2, LQ_IMPUT_E4_2},
        {LQ_RENTAS_EXENTAS, LQ_RENTAS_EXENTAS},
        {LQ_CUOTA_DIFERENCIAL, LQ_CUOTA_DIFERENCIAL},
        {LQ_RED_J2, LQ_RED_J2},
        {LQ_DED_OD12, LQ_DED_DC14},
        {LQ_DED_OD2, LQ_DED_OD2},
        {LQ_DED_OD3, LQ_DED_OD3},
        {LQ_MARCA_DA, LQ_MARCA_DA},
        {LQ_DED_OD1, LQ_SIN_USO_144},
        {LQ_OD_V27, LQ_OD_V26},
        {LQ_C1_V25, LQ_RED_J2_AHO},
        {LQ_DC11, LQ_RED_J1_AHO},
        {LQ_MIN_DESCEND_AUT, LQ_MIN_DESCEND_AUT},
        {LQ_GRAV_BASE, LQ_GRAV_AHO},
        {LQ_COMP_GAN_193, LQ_MIN_DISCAP_AUT},
    };
    // Each pair names the first and last cell of a run; single cells repeat the same name.
    for (auto [desde, hasta] : kPropias) L.ceros(desde, hasta);
    // Cleared because the walk below only adds into these arrays.
    c.A_DC.ceros();
    c.A_OD_BASE.ceros();
    c.A_DED_SDO.ceros();
    c.A_DED_APL.ceros();

    // 2. Community.
    const RegistroLista& familia = t.lista(c.fam().MREGISLIS);
    // Set before the minimums, since discapacidad and menor3 read MCOMUNIDAD.
    c.MCOMUNIDAD = comunidadDeclaracion(t, c.fam().MREGISLIS, c.fam().numero(), digits);

    // 3. Re-read sections.  Sums run in cents and go into the cells once
    // the walk is over.
    long long P = 0, Q = 0;
    // The record of the last group walked, the person of an individual return; it stays 0 if the
    // walk visits no group.
    long ultimo = 0;
    // Cents indexed by cell number; index 0 is never filled, as vuelca starts at 1.
    std::array<long long, 203> liq{};
    std::array<long long, 31> dc{};
    std::array<long long, 40> od{};
    std::array<long long, 64> sdo{};
    recorreElementos(c, t, digits, [&](int, long rec, const std::vector<Elemento>& g) {
        ultimo = rec;
        // The share is taken once per group; m rounds each element's amount at it.
        const Parte parteGrupo = parte(c);
        auto m = [&](long long x) { return mulRound(c, parteGrupo, x); };
        long long trabajoDiscap = 0;
        for (const Elemento& e : g) {
            const std::string& ap = e.apartado;
            if (ap == "A ") {
                liq[LQ_TRAB_DINERARIOS] += m(e.C(4));
                liq[LQ_TRAB_ESPECIE] += m(e.C(5));
                liq[LQ_TRAB_CONTRIB] += m(e.C(6));
                liq[LQ_TRAB_V18] += m(e.C(18));
                liq[LQ_TRAB_V17] += m(e.C(17));
                liq[LQ_TRAB_GASTOS] += m(e.C(10) + e.C(11));
                liq[LQ_TRAB_NETO] += m(e.C(12));
                liq[LQ_TRAB_REDUCCION] += m(e.C(13));
                liq[LQ_TRAB_MINORA] += m(e.C(9));
                // Only the signs of P and Q matter: a positive total enables the prolongation or
                // the mobility reduction in step 8.
                P += m(e.C(15));
                Q += m(e.C(16));
                // Active work income counts for the disabled-worker reduction only when TEXTO
                // column 31 is blank.
                if (e.col(31) == ' ') trabajoDiscap += m(e.C(4) + e.C(5) + e.C(6) + e.C(18));
            } else if (ap == "C1") {
                liq[LQ_C1_V25] += m(e.C(25));
            } else if (ap == "E4") {
                liq[LQ_IMPUT_E4_2] += m(e.C(2));
            } else if (ap == "J1") {
                liq[LQ_RED_J1] += m(e.C(11));
            } else if (ap == "J2") {
                liq[LQ_RED_J2] += m(e.C(1) + e.C(2));
            } else if (ap == "M4") {
                liq[LQ_M4_V2] += m(e.C(2));
                // V3 to V43 go into cells 1 to 41 and V45 into cell 61.
                for (size_t k = 1; k <= 41; ++k) sdo[k] += m(e.C(static_cast<int>(k) + 2));
                sdo[61] += m(e.C(45));
            } else if (ap == "M5") {
                for (size_t k = 46; k <= 53; ++k) sdo[k] += m(e.C(static_cast<int>(k) - 45));
            } else if (ap == "DA") {
                // V1 to V13 into cells 14 to 26, V14 to V25 into cells 28 to 39.
                for (size_t k = 14; k <= 26; ++k) od[k] += m(e.C(static_cast<int>(k) - 13));
                for (size_t k = 28; k <= 39; ++k) od[k] += m(e.C(static_cast<int>(k) - 14));
            } else if (ap == "OD") {
                for (size_t k = 1; k <= 12; ++k) od[k] += m(e.C(static_cast<int>(k)));
                liq[LQ_OD_V27] += m(e.C(27));
                liq[LQ_OD_V26] += m(e.C(26));
            } else if (ap == "DC") {
                for (size_t k = 1; k <= 30; ++k) dc[k] += m(e.C(static_cast<int>(k)));
            }
        }
        // Disabled worker: active work income of a disabled declarant.
        const std::string dis = t.lista(rec).text("DECLADIS");
        // Added once per group: 326400 cents (3264.00) for code "1", 724200 (7242.00) for "2" or
        // "3".
        if ((dis == "1" || dis == "2" || dis == "3") && trabajoDiscap > 0)
            liq[LQ_RED_TRAB_DISCAP] += dis == "1" ? 326400 : 724200;
    });
    // Each nonzero cent total is added to its cell in euros; cells with a zero total are left as
    // they are.
    auto vuelca = [](auto& cells, const auto& cents) {
        for (size_t k = 1; k < cents.size(); ++k)
            if (cents[k] != 0) {
                using Indice = typename std::remove_reference_t<decltype(cells)>::Indice;
                cells[static_cast<Indice>(k)] += Num::ratio(cents[k], 100);
            }
    };
    vuelca(L, liq);
    vuelca(c.A_DC, dc);
    vuelca(c.A_OD_BASE, od);
    vuelca(c.A_DED_SDO, sdo);

    // 4. Person of the return.
    const long recPersona = conjunta ? c.fam().MREGISLIS : ultimo;
    const RegistroLista& persona = t.lista(recPersona);
    const std::optional<int> nac = persona.year("DECLANAC");
    // Example, a person born 75 or more years before the fiscal year: 5151 + 918 + 1122 = 7191.
    L[LQ_MIN_PERSONAL] = kMinPersonal;
    if (anoHasta(nac, kAnoFiscal - 65)) L[LQ_MIN_PERSONAL] += kMayor65;
    if (anoHasta(nac, kAnoFiscal - 75)) L[LQ_MIN_PERSONAL] += kMayor75;
    auto dis1 = [](const std::string& s) { return s.empty() ? ' ' : s[0]; };
    discapacidad(c, dis1(persona.text("DECLADIS")), Num(1));
    // A blank CONYUCLA gives a joint reduction of 2150; "+" gives 3400 and adds the spouse's age
    // and disability figures into the same personal minimum.
    if (conjunta) {
        const std::string cla = persona.text("CONYUCLA");
        if (cla == " " || cla.empty()) {
            L[LQ_RED_CONJUNTA] = Num(2150);
        } else if (cla == "+") {
            L[LQ_RED_CONJUNTA] = Num(3400);
            const std::optional<int> nacC = persona.year("CONYUNAC");
            if (anoHasta(nacC, kAnoFiscal - 65)) L[LQ_MIN_PERSONAL] += kMayor65;
            if (anoHasta(nacC, kAnoFiscal - 75)) L[LQ_MIN_PERSONAL] += kMayor75;
            discapacidad(c, dis1(persona.text("CONYUDIS")), Num(1));
        }
    }
    // Must be set before hijosYOtros, which reads MPART for slots given to "0".
    c.MPART = conjunta ? Num(1) : kMedio();

    // 5, 6. Children and other relatives.
    if (conjunta || c.MDECLAR == "1" || c.MDECLAR == "2") hijosYOtros(c, t, familia);

    // 7. Stored values of the return's own record.
    const long recPropio = conjunta ? c.fam().MREGISLIS : t.buscaMiembro(c.fam().MREGISLIS, c.fam().numero(), std::atoi(c.MDECLAR.c_str()));
    const RegistroLista& propio = t.lista(recPropio);
    L[LQ_BASE_AHORRO] = propio.num("BASEESP");
    L[LQ_PAGOS_CUENTA] = propio.num("RETENCION");
    L[LQ_ANUALIDADES] = positivo(propio.num("ANUHIJOS"));
    const Num redulim = propio.num("REDULIM");
    const Num reduliq = propio.num("REDULIQ");

    // 8. Work-income reductions.
    L[LQ_TRAB_NETO] = std::min(L[LQ_TRAB_NETO], Num(500));
    L[LQ_TRAB_REDUCCION] = std::min(L[LQ_TRAB_REDUCCION], Num(300));
    L[LQ_TRAB_GASTOS] += L[LQ_TRAB_NETO];
    L[LQ_TRAB_GASTOS] += L[LQ_TRAB_REDUCCION];
    const Num N = L.suma({LQ_TRAB_DINERARIOS, LQ_TRAB_ESPECIE, LQ_TRAB_CONTRIB, LQ_TRAB_V18, LQ_TRAB_V17},
                         {LQ_TRAB_MINORA, LQ_TRAB_GASTOS});
    L[LQ_TRAB_NETO] = N;
    Num red;
    // More than 13260, or more than 6500 of other income, gives 2652; up to 9180 gives 4080; in
    // between 35% of the excess is taken off, e.g. N 11180 gives 4080 − 700 = 3380.
    if (N > Num(13260) || propio.num("BASEGEN") + propio.num("BASEESP") - N > Num(6500))
        red = Num(2652);
    else if (N <= Num(9180))
        red = Num(4080);
    else
        red = Num(4080) - round2((N - Num(9180)) * Num::ratio(35, 100));
    L[LQ_TRAB_REDUCCION] = positivo(red);
    // Each extra reduction equals the base reduction when its V15 or V16 total is positive.
    L[LQ_RED_PROLONGACION] = P > 0 ? L[LQ_TRAB_REDUCCION] : Num();
    L[LQ_RED_MOVILIDAD] = Q > 0 ? L[LQ_TRAB_REDUCCION] : Num();
    {
        // Fit the reductions into N in order; the later ones give way.
        Num resto = positivo(N);
        // Example: N 5000 with reductions 4080, 4080, 0 and 3264 leaves 4080, 920, 0 and 0.
        for (Liq k : {LQ_TRAB_REDUCCION, LQ_RED_PROLONGACION, LQ_RED_MOVILIDAD, LQ_RED_TRAB_DISCAP}) {
            L[k] = std::min(L[k], resto);
            resto -= L[k];
        }
    }
    const Num redTrabajo = L.suma({LQ_TRAB_REDUCCION, LQ_RED_PROLONGACION, LQ_RED_MOVILIDAD, LQ_RED_TRAB_DISCAP});
    L[LQ_TRAB_NETO] -= redTrabajo;
    L[LQ_SALDO_REND_GEN] -= redTrabajo;

    // 9. Offsets against the general part.
    {
        // g is what is left of the positive general gain balance, h of the positive gains; each
        // source offsets at most the smaller of the two, and once g is spent every later offset is
        // zero.
        Num g = positivo(L[LQ_SALDO_GAN_GEN]);
        Num h = positivo(L[LQ_GAN_GEN]);
        auto contraGanancias = [&](const Num& fuente) {
            if (g.sign() <= 0) return Num();
            Num o = std::min(std::min(fuente, g), h);
            resta(g, o);
            resta(h, o);
            return o;
        };
        L[LQ_COMP_GAN_193] = contraGanancias(L[LQ_F4_V14]);
        resta(L[LQ_F4_V14], L[LQ_COMP_GAN_193]);
        L[LQ_COMP_GAN_194] = contraGanancias(L[LQ_F4_V12]);
        resta(L[LQ_F4_V12], L[LQ_COMP_GAN_194]);
        // Savings losses less what was already offset against the savings part.
        L[LQ_COMP_GAN_195] = contraGanancias(L[LQ_CAP_NEG_AHO] - L[LQ_COMP_AHO_191]);
        L[LQ_COMP_GAN_196] = contraGanancias(L[LQ_GAN_NEG_AHO] - L[LQ_COMP_AHO_192]);
        // Prior losses of the first kind go first, those of the second kind take what remains; 197
        // holds both.
        if (g.sign() > 0) {
            Num o1 = std::min(L[LQ_PERD_ANT_1], g);
            resta(L[LQ_PERD_ANT_1], o1);
            resta(g, o1);
            Num o2 = g.sign() > 0 ? std::min(L[LQ_PERD_ANT_2], g) : Num();
            resta(L[LQ_PERD_ANT_2], o2);
            L[LQ_COMP_GAN_197] = o1 + o2;
        }
        // Caps of the offsets against income: a quarter and a tenth of the general income balance,
        // e.g. 20000 gives 5000 and 2000.
        const Num cuarto = round2(L[LQ_SALDO_REND_GEN] * Num::ratio(1, 4));
        const Num decimo = round2(L[LQ_SALDO_REND_GEN] * Num::ratio(1, 10));
        Num b = positivo(L[LQ_SALDO_REND_GEN]);
        L[LQ_COMP_REN_198] = b.sign() <= 0 ? Num() : std::min(std::min(L[LQ_PERD_ANT_1], b), cuarto);
        resta(b, L[LQ_COMP_REN_198]);
        resta(L[LQ_PERD_ANT_1], L[LQ_COMP_REN_198]);
        L[LQ_COMP_REN_199] = b.sign() <= 0 ? Num() : std::min(std::min(L[LQ_PERD_ANT_2], b), decimo);
        resta(b, L[LQ_COMP_REN_199]);
        resta(L[LQ_PERD_ANT_2], L[LQ_COMP_REN_199]);
        // A negative gain balance offsets income only while the income balance is positive, up to
        // a tenth.
        if (L[LQ_SALDO_GAN_GEN].sign() < 0 && L[LQ_SALDO_REND_GEN].sign() > 0)
            L[LQ_COMP_REN_200] = b.sign() <= 0 ? Num() : std::min(std::min(-L[LQ_SALDO_GAN_GEN], b), decimo);
        // Then 199 and 200 are cut so that 198, 199 and 200 together stay within the quarter; e.g.
        // a quarter of 5000 with 198 at 4000 leaves 1000 for the other two.
        Num tq = positivo(cuarto);
        resta(tq, L[LQ_COMP_REN_198]);
        L[LQ_COMP_REN_199] = std::min(L[LQ_COMP_REN_199], tq);
        resta(tq, L[LQ_COMP_REN_199]);
        L[LQ_COMP_REN_200] = std::min(L[LQ_COMP_REN_200], tq);
        // A negative gain balance counts as zero in the general base.
        alMenosCero(L[LQ_SALDO_GAN_GEN]);
        L[LQ_BASE_GENERAL] = L.suma({LQ_SALDO_GAN_GEN, LQ_SALDO_REND_GEN},
                                    {LQ_COMP_GAN_193, LQ_COMP_GAN_194, LQ_COMP_GAN_195, LQ_COMP_GAN_196,
                                     LQ_COMP_GAN_197, LQ_COMP_REN_198, LQ_COMP_REN_199, LQ_COMP_REN_200});
        // J1 is capped at 600 before it takes its turn in step 10.
        L[LQ_RED_J1] = std::min(L[LQ_RED_J1], Num(600));
    }

    // 10. Base reductions, in order, first against the general base; the
    // joint-return, J2 and J1 rests pass to the savings base.
    {
        // With "SI" the plan reductions come from the cells; otherwise from REDULIM and REDULIQ of
        // the record, and slots 3 to 5 are zero.
        const bool si = mode == "SI";
        // The reductions are read where they stand; the cells they come
        // from are only written once all are applied.
        const Num cero;
        // Slot 0 is unused so that slots 1 to 8 line up with A and E.
        const std::array<const Num*, 9> R = {
            nullptr, &L[LQ_RED_CONJUNTA], si ? &L[LQ_RED_PLANES] : &redulim, si ? &L[LQ_RED_PLAN5] : &cero,
            si ? &L[LQ_RED_PLANES_OTROS] : &cero, si ? &L[LQ_RED_PLAN0_8] : &cero, &L[LQ_RED_J2],
            si ? &L[LQ_RED_PLAN6] : &reduliq, &L[LQ_RED_J1]};
        std::array<Num, 9> A{}, E{};
        Num S = positivo(L[LQ_BASE_GENERAL]);
        // Each reduction takes what it can of the general base left; E keeps the rest. Example:
        // base 3000 and joint reduction 3400 give A1 3000, E1 400, and every later slot gets 0.
        for (int k = 1; k <= 8; ++k) {
            A[k] = std::min(*R[k], S);
            if (!A[k].isZero()) S -= A[k];
            E[k] = *R[k];
            resta(E[k], A[k]);
        }
        // Only the rests of the joint, J2 and J1 reductions pass to the savings base, in that
        // order; the other rests are dropped.
        S = positivo(L[LQ_BASE_AHORRO]);
        E[1] = std::min(E[1], S);
        S -= E[1];
        E[6] = std::min(E[6], S);
        S -= E[6];
        E[8] = std::min(E[8], S);
        L[LQ_RED_CONJUNTA_APL] = A[1];
        L[LQ_RED_PLANES] = A[2];
        L[LQ_RED_PLAN5] = A[3];
        L[LQ_RED_PLANES_OTROS] = A[4];
        L[LQ_RED_PLAN0_8] = A[5];
        L[LQ_RED_J2_GEN] = A[6];
        L[LQ_RED_PLAN6] = A[7];
        L[LQ_RED_J1] = A[8];
        L[LQ_RED_CONJUNTA_AHO] = E[1];
        L[LQ_RED_J2_AHO] = E[6];
        L[LQ_RED_J1_AHO] = E[8];
        Num sa;
        for (int k = 1; k <= 8; ++k) sa += A[k];
        L[LQ_BASE_LIQ_GEN] = L[LQ_BASE_GENERAL];
        L[LQ_BASE_LIQ_GEN] -= sa;
        L[LQ_BASE_LIQ_AHO] = L.suma({LQ_BASE_AHORRO}, {LQ_RED_CONJUNTA_AHO, LQ_RED_J2_AHO, LQ_RED_J1_AHO});
        // F4_V17 is limited to the liquidable general base, and is zero when that base is not
        // positive.
        L[LQ_F4_V17] = L[LQ_BASE_LIQ_GEN].sign() <= 0 ? Num() : std::min(L[LQ_F4_V17], L[LQ_BASE_LIQ_GEN]);
    }

    // 11. Minimum split between the general and the savings taxable base.
    {
        const Num M = L.suma({LQ_MIN_PERSONAL, LQ_MIN_DESCEND, LQ_MIN_ASCEND, LQ_MIN_DISCAP});
        const Num M2 = L.suma({LQ_MIN_PERSONAL, LQ_MIN_DESCEND_AUT, LQ_MIN_ASCEND_AUT, LQ_MIN_DISCAP_AUT});
        const Num B = L.suma({LQ_BASE_LIQ_GEN}, {LQ_F4_V17});
        // The minimum goes first against the general base less F4_V17, the rest against the
        // savings base. Example: M 7000, B 5000, savings 4000 give 5000 and 2000.
        L[LQ_MIN_EST_GEN] = B.sign() <= 0 ? Num() : std::min(M, B);
        L[LQ_MIN_AUT_GEN] = B.sign() <= 0 ? Num() : std::min(M2, B);
        L[LQ_MIN_EST_AHO] =
            L[LQ_BASE_LIQ_AHO].sign() <= 0 ? Num() : std::min(M - L[LQ_MIN_EST_GEN], L[LQ_BASE_LIQ_AHO]);
        L[LQ_MIN_AUT_AHO] =
            L[LQ_BASE_LIQ_AHO].sign() <= 0 ? Num() : std::min(M2 - L[LQ_MIN_AUT_GEN], L[LQ_BASE_LIQ_AHO]);
    }

    // 12.
    L[LQ_BASE_LIQ_GEN_NETA] = positivo(L.suma({LQ_BASE_LIQ_GEN}, {LQ_F4_V17}));
    // Taken from DC cell 9 after the walk's totals are added.
    L[LQ_RENTAS_EXENTAS] = c.A_DC[9];

    // Deductions and the tax due are computed from the cells filled here.
    deduccionesYCuota(c);
    t.situaLista(recPropio);
}

}  // namespace qdx
