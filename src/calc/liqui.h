// The liquidation of one income-tax return: the cell map of A_LIQUI, the
// companion arrays and the working variables of the calculation, all kept
// in one context struct that the program shell owns for the whole run.
// The viewer, the form-100 writers and the finishing step read the cells
// by the names below right after F_CALCUDED has filled them.
#pragma once

#include "calc/almacen_lectura.h"
#include "calc/familiaactual.h"
#include "platform/num.h"

#include <array>
#include <cstddef>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace qdx {

// The cells of A_LIQUI, one name each, valued by box number (1-based).
// A_LIQUI is indexed by these names only: a bare number does not compile
// as an index.  A table that maps a form field to a cell holds the name
// ({"CAMPO", LQ_BASE_GENERAL}); the names are constant expressions.
// Cells that carry nothing the system uses are LQ_SIN_USO_n.
enum Liq : int {
    LQ_TRAB_DINERARIOS = 1,      // A V4
    LQ_TRAB_ESPECIE = 2,         // A V5
    LQ_TRAB_CONTRIB = 3,         // A V6
    LQ_TRAB_MINORA = 4,          // A V9, subtracted from the gross work income
    LQ_TRAB_GASTOS = 5,          // A V10+V11, then plus the capped [6] and [7]
    LQ_TRAB_NETO = 6,            // A V12 (<= 500), then the net work income
    LQ_TRAB_REDUCCION = 7,       // A V13 (<= 300), then the work-income reduction
    LQ_SIN_USO_8 = 8,
    LQ_DIVID_EXENTOS = 9,        // exempt dividends C1 V16, 0..1500
    LQ_CAP_C1_INTEGRO = 10,
    LQ_CAP_C1_NETO = 11,
    LQ_CAP_C2_INTEGRO = 12,
    LQ_CAP_C2_NETO = 13,
    LQ_SIN_USO_14 = 14,
    LQ_ACT_DIRECTA = 15,         // D1, D2 V30
    LQ_ATRIB_1 = 16,             // D6 V4
    LQ_ATRIB_2 = 17,             // D6 V7
    LQ_ATRIB_ACTIV = 18,         // D6 V10
    LQ_SIN_USO_19 = 19,
    LQ_ACT_MODULOS = 20,         // D4 V30
    LQ_ACT_AGRARIA_BRUTO = 21,   // D5 V1..V13
    LQ_ACT_AGRARIA = 22,         // D5 V30
    LQ_IMPUT_E2 = 23,            // E2 V1
    LQ_ANUALIDADES = 24,         // annuities paid to children
    LQ_SALDO_REND_GEN = 25,      // general income balance
    LQ_CUOTA_MIN_EST = 26,       // state quota on the minimum
    LQ_SALDO_GAN_GEN = 27,       // general gains balance
    LQ_BASE_GENERAL = 28,
    LQ_RED_CONJUNTA_APL = 29,    // joint-return reduction applied to [28]
    LQ_RED_PLANES = 30,          // pension-scheme reduction
    LQ_RED_PLANES_OTROS = 31,    // A_PLAN9 + A_PLAN2 + A_PLAN3
    LQ_RED_J2 = 32,              // J2 V1+V2
    LQ_BASE_LIQ_GEN = 33,        // general taxable base
    LQ_BASE_LIQ_GEN_NETA = 34,   // [33] - [150], >= 0
    LQ_SALDO_GAN_AHO = 35,       // savings gains balance
    LQ_CUOTA_MIN_AUT = 36,       // autonomous quota on the minimum
    LQ_BASE_AHORRO = 37,
    LQ_RED_CONJUNTA_AHO = 38,    // rest of the joint reduction applied to [37]
    LQ_BASE_LIQ_AHO = 39,        // savings taxable base
    LQ_MIN_PERSONAL = 40,
    LQ_MIN_DESCEND = 41,         // state figures
    LQ_RED_CONJUNTA = 42,        // 3400 couple, 2150 single parent
    LQ_SIN_USO_43 = 43,
    LQ_MIN_ASCEND = 44,          // state figures
    LQ_MIN_DISCAP = 45,          // state figures
    LQ_SIN_USO_46 = 46,
    LQ_RED_TRAB_DISCAP = 47,     // reduction for disabled workers
    LQ_DED_VIVIENDA = 48,        // 10.05 % of OD base 6
    LQ_RED_J1 = 49,              // J1 V11 (<= 600), then the part applied
    LQ_CUOTA_INTEGRA = 50,
    LQ_CUOTA_EST_ANU = 51,       // state quota on [24]
    LQ_CUOTA_AUT_ANU = 52,       // autonomous quota on [24]
    LQ_CUOTA_EST_GEN = 53,       // state quota on the rest of [34]
    LQ_CUOTA_AUT_GEN = 54,       // autonomous quota on the rest of [34]
    LQ_CUOTA_EST_AHO = 55,       // state quota on the savings base
    LQ_CUOTA_AUT_AHO = 56,       // autonomous quota on the savings base
    LQ_DED_400 = 57,
    LQ_SIN_USO_58 = 58,
    LQ_DED_OD4 = 59,             // 15 % of OD base 4
    LQ_DED_OD5 = 60,             // 20 % of OD base 5
    LQ_DED_OBRAS_20 = 61,        // 20 % of OD base 8
    LQ_DED_OD9 = 62,             // 15 % of OD base 9
    LQ_DED_PEND_M4 = 63,         // sum of A_DED_APL 1..41
    LQ_DED_PEND_M5 = 64,         // sum of A_DED_APL 46..53
    LQ_DED_OBRAS_10 = 65,        // 10 % of OD base 7
    LQ_SIN_USO_66 = 66,
    LQ_DED_OD10 = 67,            // 10 % of OD base 10
    LQ_DED_OD11 = 68,            // 30 % of OD base 11
    LQ_SIN_USO_69 = 69,
    LQ_CELDA_70 = 70,            // always 0
    LQ_SIN_USO_71 = 71,
    LQ_DED_DC6 = 72,             // half of the full quota's share of A_DC 6
    LQ_DED_COMPARTIDAS = 73,     // deductions shared state / autonomous
    LQ_CUOTA_LIQUIDA = 74,
    LQ_DED_DOBLE_IMPOS = 75,     // A_DC 1..4
    LQ_DC7 = 76,
    LQ_DC8 = 77,
    LQ_CUOTA_RESULTANTE = 78,
    LQ_RET_TRABAJO = 79,         // A V2+V3
    LQ_RET_CAPITAL = 80,
    LQ_RET_INMUEBLES = 81,       // B V8
    LQ_RET_ACTIVIDAD = 82,
    LQ_PAGOS_ACTIVIDAD = 83,     // D* V28
    LQ_RET_GANANCIAS = 84,
    LQ_RET_E2 = 85,              // E2 V7
    LQ_SIN_USO_86 = 86,
    LQ_PAGOS_CUENTA = 87,
    LQ_CUOTA_DIFERENCIAL = 88,
    LQ_DED_AUT_89 = 89,          // always 0; counted with [90]
    LQ_DED_AUTONOMICAS = 90,
    LQ_GAN_F2 = 91,              // F2 V24+V19+V23
    LQ_GAN_GEN = 92,             // gains of the general part
    LQ_GAN_AHO = 93,             // gains of the savings part
    LQ_PER_GEN = 94,             // losses of the general part
    LQ_PER_AHO = 95,             // losses of the savings part
    LQ_TRAMO_EST_INI = 96,       // start of the state bracket
    LQ_CUOTA_EST_ACUM_ANU = 97,
    LQ_CUOTA_AUT_ACUM_ANU = 98,
    LQ_TIPO_EST_ANU = 99,        // rate as a fraction
    LQ_TIPO_AUT_ANU = 100,
    LQ_INMUEBLES = 101,          // B V1
    LQ_INMUEBLES_V9 = 102,       // B V9
    LQ_INMUEBLES_V19 = 103,      // B V19
    LQ_SIN_USO_104 = 104,
    LQ_RENTAS_EXENTAS = 105,     // A_DC 9: exempt income that raises the rate
    LQ_TRAMO_AUT_INI = 106,      // start of the autonomous bracket
    LQ_CUOTA_EST_ACUM = 107,
    LQ_CUOTA_AUT_ACUM = 108,
    LQ_TIPO_EST = 109,
    LQ_TIPO_AUT = 110,
    LQ_IMPUT_E4_1 = 111,         // E4 V1
    LQ_IMPUT_E4_2 = 112,         // E4 V2
    LQ_IMPUT_E4_3 = 113,         // E4 V3
    LQ_IMPUT_E5 = 114,           // E5 V3
    LQ_DED_OD12 = 115,           // 25 % of OD base 12
    LQ_DED_DC13 = 116,           // at the total average rate on A_DC 13
    LQ_DED_DC14 = 117,           // half of the full quota's share of A_DC 14
    LQ_MIN_EST_GEN = 118,        // state minimum against the general base
    LQ_MIN_EST_AHO = 119,        // state minimum against the savings base
    LQ_IMPUT_E3 = 120,           // E3 V3
    LQ_SIN_USO_121 = 121,
    LQ_DED_OD2 = 122,
    LQ_OBLIG_CAPITAL = 123,      // C1 V11 (V4 = 0) and F2 V6+V17
    LQ_DED_OD3 = 124,
    LQ_OBLIG_GANANCIAS = 125,    // F1 V2+V4 of elements with V1 not 0
    LQ_MARCA_DA = 126,           // 1 when a DA element has "+" in column 23
    LQ_SIN_USO_127 = 127,
    LQ_SIN_USO_128 = 128,
    LQ_SIN_USO_129 = 129,
    LQ_SIN_USO_130 = 130,
    LQ_SIN_USO_131 = 131,
    LQ_SIN_USO_132 = 132,
    LQ_CUOTA_LIQ_AUT = 133,
    LQ_CUOTA_LIQ_EST = 134,
    LQ_DED_OD1 = 135,            // 20 % of OD base 1
    LQ_DC20 = 136,
    LQ_DC21 = 137,
    LQ_DC22 = 138,
    LQ_DC23 = 139,
    LQ_DED_DOBLE_IMPOS2 = 140,   // A_DC 24, 25
    LQ_SIN_USO_141 = 141,
    LQ_CELDA_142 = 142,          // always 0
    LQ_DC26 = 143,
    LQ_SIN_USO_144 = 144,
    LQ_PERD_ANT_1 = 145,         // F4 V15
    LQ_PERD_ANT_2 = 146,         // F4 V16
    LQ_F4_V11 = 147,
    LQ_RED_PLAN5 = 148,
    LQ_RED_PLAN6 = 149,
    LQ_F4_V17 = 150,
    LQ_DC30 = 151,
    LQ_SIN_USO_152 = 152,
    LQ_SIN_USO_153 = 153,
    LQ_SIN_USO_154 = 154,
    LQ_OD_V27 = 155,
    LQ_RED_PROLONGACION = 156,
    LQ_RED_MOVILIDAD = 157,
    LQ_M4_V2 = 158,
    LQ_OD_V26 = 159,
    LQ_D6_V27 = 160,
    LQ_D6_CAPITAL = 161,         // D6 V15+V16-V17
    LQ_SIN_USO_162 = 162,
    LQ_F3_V8 = 163,
    LQ_F3_V5 = 164,
    LQ_RED_PLAN0_8 = 165,
    LQ_TRAB_V17 = 166,
    LQ_TRAB_V18 = 167,
    LQ_C1_V25 = 168,
    LQ_RED_J2_GEN = 169,
    LQ_RED_J2_AHO = 170,
    LQ_DC19 = 171,
    LQ_DC11 = 172,
    LQ_RED_J1_AHO = 173,
    LQ_F4_V13 = 174,
    LQ_ACT_NETA_FIN = 175,       // activity income of the first finishing pass
    LQ_MIN_DESCEND_AUT = 176,
    LQ_MIN_AUT_GEN = 177,
    LQ_MIN_AUT_AHO = 178,
    LQ_GRAV_BASE = 179,          // complementary levy on the taxable base
    LQ_GRAV_MIN = 180,           // complementary levy on the minimum
    LQ_GRAV_AHO = 181,           // complementary levy on the savings base
    LQ_GAN_NO_TRANSM = 182,      // F2 V6+V7+V8+V17, D6 V11
    LQ_CAP_NEG_AHO = 183,
    LQ_GAN_NEG_AHO = 184,
    LQ_F4_V12 = 185,
    LQ_F4_V14 = 186,
    LQ_COMP_AHO_187 = 187,       // 187..192 offsets on the savings side
    LQ_COMP_AHO_188 = 188,
    LQ_COMP_AHO_189 = 189,
    LQ_COMP_AHO_190 = 190,
    LQ_COMP_AHO_191 = 191,
    LQ_COMP_AHO_192 = 192,
    LQ_COMP_GAN_193 = 193,       // 193..197 offsets against the general gains
    LQ_COMP_GAN_194 = 194,
    LQ_COMP_GAN_195 = 195,
    LQ_COMP_GAN_196 = 196,
    LQ_COMP_GAN_197 = 197,
    LQ_COMP_REN_198 = 198,       // 198..200 offsets against [25]
    LQ_COMP_REN_199 = 199,
    LQ_COMP_REN_200 = 200,
    LQ_MIN_ASCEND_AUT = 201,
    LQ_MIN_DISCAP_AUT = 202,
};

inline constexpr int kCeldasLiqui = LQ_MIN_DISCAP_AUT;

// The cell of box number k, for code that goes over every cell in order
// (the checks of a whole settlement).
constexpr Liq celdaLiq(int k) { return static_cast<Liq>(k); }


// A fixed array indexed from 1, as the cell numbers are written, by
// index type I (int, or the names of the cells).  An index out of range
// throws instead of reading past the end.
template <class T, int N, class I = int>
class Cells {
public:
    static constexpr int size = N;
    using Indice = I;
    T& operator[](I k) { return c_[at(k)]; }
    const T& operator[](I k) const { return c_[at(k)]; }
    void fill(const T& v) { c_.fill(v); }
    // Every cell to 0; cells already at 0, most of them, are left alone.
    void ceros() {
        const T cero{};
        for (T& x : c_)
            if (!esCero(x)) x = cero;
    }
    // Cells from..to to 0.
    void ceros(I from, I to) {
        const T cero{};
        for (std::size_t k = at(from), fin = at(to); k <= fin; ++k)
            if (!esCero(c_[k])) c_[k] = cero;
    }
    // Sum of cells from..to, inclusive; cells at 0 are passed over.
    T sum(I from, I to) const {
        T s{};
        for (std::size_t k = at(from), fin = at(to); k <= fin; ++k)
            if (!esCero(c_[k])) s += c_[k];
        return s;
    }
    // The cells `mas` added and the cells `menos` taken off, into one
    // value: a chain of + and - would build a new value at every step.
    // Cells at 0, most of them in a return, are passed over.
    T suma(std::initializer_list<I> mas, std::initializer_list<I> menos = {}) const {
        T s{};
        bool vacia = true;
        for (I k : mas) {
            const T& x = (*this)[k];
            if (x.isZero()) continue;
            if (vacia)
                s = x;
            else
                s += x;
            vacia = false;
        }
        for (I k : menos) {
            const T& x = (*this)[k];
            if (!x.isZero()) s -= x;
        }
        return s;
    }

private:
    static bool esCero(const Num& x) { return x.isZero(); }
    static bool esCero(int x) { return x == 0; }
    static std::size_t at(I i) {
        const int k = static_cast<int>(i);
        if (k < 1 || k > N) throw std::out_of_range("celda fuera de rango");
        return static_cast<std::size_t>(k);
    }
    std::array<T, static_cast<std::size_t>(N) + 1> c_{};
};

// The settlement's array: its cells by name.
using Liquidacion = Cells<Num, kCeldasLiqui, Liq>;

// x, or 0 when x is below 0, without building a 0 to compare with.
inline Num positivo(Num x) {
    if (x.sign() < 0) x = Num();
    return x;
}
inline void alMenosCero(Num& x) {
    if (x.sign() < 0) x = Num();
}

// a -= b, passing over b = 0: most offsets of a return are 0, and taking
// off an exact 0 still costs a full rational subtraction.
inline void resta(Num& a, const Num& b) {
    if (!b.isZero()) a -= b;
}

// a x b / d, exact, built in one value (0 for d = 0, as the division).
inline Num mulDiv(const Num& a, const Num& b, const Num& d) {
    Num x = a;
    x *= b;
    x /= d;
    return x;
}

// A per-declarant array: cell p belongs to the p-th digit of the digit
// string passed to F_QDXCALRE.
class PerDecl {
public:
    // n cells at 0, keeping the storage of the cells there were.
    void reset(int n) {
        v_.resize(static_cast<size_t>(n));
        const Num cero;
        for (Num& x : v_)
            if (!x.isZero()) x = cero;
    }
    int size() const { return static_cast<int>(v_.size()); }
    Num& operator[](int p) { return v_.at(static_cast<size_t>(p - 1)); }
    const Num& operator[](int p) const { return v_.at(static_cast<size_t>(p - 1)); }
    // Each cell rounded to two decimals before it is added.
    Num sum() const;

private:
    std::vector<Num> v_;
};

// Birth year kept for the pension-scheme limits: no element read yet, an
// empty birth date, or a year.
struct AnoNac {
    bool leido = false;          // false: the declarant has no A or J1 element
    std::optional<int> ano;      // empty birth date: no year
};

// Everything the income-tax calculation reads and writes.  The operation
// that asks for a calculation owns one (finishing, the viewer, the filing
// batch ...); each calculation zeroes and refills the arrays.
struct CalcContext {
    // Liquidation arrays.
    Liquidacion A_LIQUI;
    Cells<int, 20> A_PAGINA;
    Cells<int, 37> A_APARTADO;
    Cells<Num, 30> A_DC;
    Cells<Num, 39> A_OD_BASE;
    Cells<Num, 63> A_DED_SDO;
    Cells<Num, 63> A_DED_APL;

    // Per-declarant arrays, sized by F_QDXCALRE to the digit string.
    PerDecl A_TRA_REG, A_EMP, A_DEDU;
    PerDecl A_PLAN, A_PLAN0, A_PLAN1, A_PLAN2, A_PLAN3, A_PLAN4, A_PLAN5,
        A_PLAN6, A_PLAN7, A_PLAN8, A_PLAN9, A_PLAND;
    // Exists only while F_QDXCALRE runs.
    std::vector<AnoNac> A_PLA_NAC;

    // Set by the caller before the calculation.  The family (its number,
    // family record and declarant digits) is read where the caller keeps
    // it, never copied.
    const FamiliaActual* familia = nullptr;
    const FamiliaActual& fam() const { return familiaDelCalculo(familia); }
    std::string MDECLAR;         // digit of the individual return
    int MPOS = 0, MMAX = 0;      // MPOS > MMAX: the joint return
    std::string MCLADEC = "O";   // class of the return, always "O"
    std::string MOBLDEC = "-";   // obligation to file; only ever set to "+"
    bool M_LLAMAACA = false;     // the finishing step's individual returns

    // Results besides the arrays.  MCOMUNIDAD is the calculation's own
    // community: the family's community that the entry screens use is kept
    // elsewhere and never touched by a calculation.
    int MCOMUNIDAD = 0;
    Num MPART = 1;
    Num MTIPMEDA, MTIPMEDB, MTIPMEDC;

    // State of the walk over the elements.
    Num M_MUL;
    std::string MAMBITO, MAPARTADO;
    long MREGISCALC = 0;
    int M_POS = 0, M_MAX = 0;
    std::string M_DEC;

    // Obligation-test working values.
    std::string MPENSION = "-";
    int MTRABAJOS = 0;
    Num MTRABAUNO, MPROFESI, MGANANCIA;

    bool conjunta() const { return MPOS > MMAX; }

    // What the reading of the tables keeps from one calculation of this
    // operation to its next one.
    AlmacenLectura almacen;
};

}  // namespace qdx
