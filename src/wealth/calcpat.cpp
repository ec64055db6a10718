#include "wealth/calcpat.h"

#include "calc/calculo.h"
#include "calc/ejercicio.h"
#include "calc/recorrido.h"
#include "calc/tablas_dbf.h"
#include "registros/renta14.h"
#include "kit/areas.h"
#include "registros/clases.h"
#include "platform/text.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace qdx {

namespace {

Num d2(const char* s) { return *Num::parse(s); }

// A scale as printed: starts, accumulated quotas and rates of its eight
// brackets.  The quotas are the stored figures, not worked out again.
using Columna = std::array<const char*, 8>;

EscalaPatrimonio escala(const Columna& inicio, const Columna& cuota, const Columna& tipo) {
    EscalaPatrimonio e;
    for (size_t i = 0; i < e.size(); ++i) e[i] = {d2(inicio[i]), d2(cuota[i]), d2(tipo[i])};
    return e;
}

constexpr Columna kInicioEstatal = {"0",          "167129.45",  "334252.88",  "668499.75",
                                    "1336999.51", "2673999.01", "5347998.03", "10695996.06"};
constexpr Columna kTipoEstatal = {"0.20", "0.30", "0.50", "0.90", "1.30", "1.70", "2.10", "2.50"};

struct Escalas {
    EscalaPatrimonio estatal, c1, c3, c4, c9, c10;
};

const Escalas& escalas() {
    static const Escalas e{
        escala(kInicioEstatal,
               {"0", "334.26", "835.63", "2506.86", "8523.36", "25904.35", "71362.33", "183670.29"},
               kTipoEstatal),
        escala(kInicioEstatal,
               {"0", "401.11", "1002.75", "3041.66", "10328.31", "31319.20", "86403.58", "222242.73"},
               {"0.24", "0.36", "0.61", "1.09", "1.57", "2.06", "2.54", "3.03"}),
        escala(kInicioEstatal,
               {"0", "367.68", "919.19", "2790.97", "9609.67", "29397.26", "82075.05", "214705.40"},
               {"0.22", "0.33", "0.56", "1.02", "1.48", "1.97", "2.48", "3.00"}),
        escala({"0", "170472.04", "340937.94", "681869.75", "1363739.51", "2727479.00", "5454958.00",
                "10909915.99"},
               {"0", "340.95", "852.34", "2557.00", "8693.83", "26422.44", "72789.58", "187343.70"},
               kTipoEstatal),
        escala(kInicioEstatal,
               {"0", "350.97", "877.41", "2632.21", "8949.54", "27199.58", "74930.46", "192853.82"},
               {"0.210", "0.315", "0.525", "0.945", "1.365", "1.785", "2.205", "2.750"}),
        escala(kInicioEstatal,
               {"0", "501.39", "1253.44", "3760.30", "12785.04", "38856.53", "107043.51", "275505.45"},
               {"0.30", "0.45", "0.75", "1.35", "1.95", "2.55", "3.15", "3.75"}),
    };
    return e;
}

// The exempt part of the main homes reaches this much.
const Num& kTopeVivienda() {
    static const Num v(300000);
    return v;
}

// DECLAEXT values of a non-resident or of a resident with real obligation.
bool obligacionReal(std::string_view declaext) {
    return !declaext.empty() && (declaext[0] == '+' || declaext[0] == '1' || declaext[0] == '3');
}

Num deCentimos(long long c) { return Num::ratio(c, 100); }

// a x b / d rounded to cents; 0 when d is not above 0.
Num proporcion(const Num& a, const Num& b, const Num& d) {
    if (d.sign() <= 0) return Num();
    return round2(mulDiv(a, b, d));
}

Num porcentaje(const Num& x, int pct) { return round2(x * Num::ratio(pct, 100)); }

Num menor(const Num& a, const Num& b) { return a < b ? a : b; }

// A text field's first character, or a blank for an empty one.
std::string primero(const RegistroLista& r, std::string_view campo) {
    return std::string(1, firstChar(r.text(campo)));
}

// Adds the items of declarant `digito` at share `mul`, class by class in
// key order; records with no class ("  ", first in the order) are passed
// over.
void sumaDeclarante(Patrimonio& p, CalcTables& t, int digito, const Num& mul) {
    const std::vector<Elemento>& grupo = t.grupoClasesLeido(p.fam().numero(), digito);
    p.M_MUL = mul;
    size_t i = 0;
    while (i < grupo.size()) {
        size_t fin = i + 1;
        while (fin < grupo.size() && grupo[fin].clave == grupo[i].clave) ++fin;
        if (grupo[i].clave != "  ") {
            p.MCLAVE = grupo[i].clave;
            p.MAMBITO = numeroAmbito(p.fam().numero());
            p.MAMBITO += static_cast<char>('0' + digito);
            p.MAMBITO += p.MCLAVE;
            F_ACUMPATR(p, std::span<const Elemento>(grupo).subspan(i, fin - i));
        }
        i = fin;
    }
}

// Pages of form 714 with data: 1, 9 and 10 always; the others when one
// of their classes has an item.
void paginas(Patrimonio& p) {
    static constexpr struct {
        int pagina, desde, hasta;
    } kRangos[] = {{2, 1, 2}, {3, 3, 5}, {4, 6, 8}, {5, 9, 11}, {6, 12, 15}, {7, 16, 19}, {8, 20, 23}};
    p.A_PAGINAPA[1] = p.A_PAGINAPA[9] = p.A_PAGINAPA[10] = 1;
    for (const auto& r : kRangos)
        if (p.A_CLAVE.sum(r.desde, r.hasta) > 0) p.A_PAGINAPA[r.pagina] = 1;
    if (p.A_CLAVE[kCeldaExentaH1] > 0) p.A_PAGINAPA[6] = 1;
}

// The joint limit of income tax and wealth tax: no reduction when the
// limit covers the sum of quotas, else the excess up to `tope`.  False
// when there is no reduction.
bool excesoLimite(Patrimonio& p, const Num& tope, bool renta_sin_terminar) {
    p.MSUMCUO = p.MCUOIRP - p.MCUOAHORRO + p.MPARINT;
    p.MLIMIRP = positivo(porcentaje(p.MPATGENER + p.MPATDIVIR - p.MBASAHORRO, 60));
    p.MDEDLIM = tope;
    if (p.MLIMIRP >= p.MSUMCUO) {
        p.MDEDEXC = p.MDEDLIM = p.MDEDEFE = Num();
        p.MCUOEFE = p.MCUOINT;
        return false;
    }
    p.MDEDEXC = p.MSUMCUO - p.MLIMIRP;
    if (p.MDEDEXC.sign() < 0 || renta_sin_terminar) p.MDEDEXC = Num();
    p.MDEDEFE = menor(p.MDEDEXC, p.MDEDLIM);
    return true;
}

// The bonus of communities 17 (0.9999) and 9 and 3 (0.99): the share of
// the bonus goods in the base, at most the whole quota, at that factor.
Num bonificacion(const Patrimonio& p, const Num& bienes, const Num& factor) {
    const Num parte = round2(round2(bienes / p.MBASIMP * p.MCUOMIN) * factor);
    return menor(parte, round2(p.MCUOMIN * factor));
}

}  // namespace

const EscalaPatrimonio& escalaPatrimonio(int comunidad) {
    const Escalas& e = escalas();
    switch (comunidad) {
    case 1: return e.c1;
    case 3: return e.c3;
    case 4: return e.c4;
    case 9: return e.c9;
    case 10: return e.c10;
    default: return e.estatal;
    }
}

bool F_ACUMPATR(Patrimonio& p, std::span<const Elemento> run) {
    const Parte k = parte(p.M_MUL);
    const bool urbana = p.MCLAVE == "A ";
    long long suma = 0, vivienda = 0;
    for (const Elemento& e : run) {
        const long long x = mulRound(p.M_MUL, k, e.valor);
        suma += x;
        if (urbana && e.col(2) == 'H') vivienda += x;
    }
    if (vivienda != 0) p.MSUMVIVHAB += deCentimos(vivienda);
    if (const int celda = celdaPatrimonio(p.MCLAVE)) {
        if (suma != 0) p.A_LIQUIPAT[celda] += deCentimos(suma);
        p.A_CLAVE[celda] = 1;
    }
    return true;
}

bool F_QDXCALPA(Patrimonio& p, CalcTables& t, std::string_view digits) {
    // 1. Results and arrays to 0.
    p.MTOTBIE = p.MBASIMP = p.MDEDGEN = p.MBASLIQ = p.MCUOINT = p.MBIENEXTR = Num();
    p.MSUMVIVHAB = p.MSUMVIVEXE = Num();
    p.MOBLDEC = "-";
    p.A_LIQUIPAT.ceros();
    p.A_CLAVE.ceros();
    p.A_PAGINAPA.ceros();

    // 2. Each digit's items, with half of the couple's common items for
    // the declarant and the spouse.
    long miembro = 0;
    for (const char d : digits) {
        if (d < '1' || d > '8') continue;
        const int digito = d - '0';
        miembro = t.buscaMiembro(p.fam().MREGISLIS, p.fam().numero(), digito);
        const RegistroLista& r = t.lista(miembro);
        p.MBIENEXTR = r.num("BIENEXTR");
        const char discapacidad = primero(r, "DECLADIS")[0];
        // Children's records carry no community and the spouse's 0 is the
        // family's: the return's community as the income tax takes it.
        const int comunidad = comunidadDeclaracion(t, p.fam().MREGISLIS, p.fam().numero(), std::string_view(&d, 1));
        p.MCATALAN = comunidad >= 1 && comunidad <= 17 ? comunidad : 0;
        p.discapacidad = comunidad == 10 && (discapacidad == '1' || discapacidad == '2' || discapacidad == '3');
        if (cuentaBienesComunes(p.fam().MMENUDECLA, digito)) sumaDeclarante(p, t, 0, kMedio());
        sumaDeclarante(p, t, digito, Num(1));
    }
    t.situaLista(miembro);

    // 3. Pages.
    paginas(p);

    // 4. The exempt part of the main homes.
    p.MSUMVIVEXE = menor(p.MSUMVIVHAB, kTopeVivienda());
    resta(p.A_LIQUIPAT[kCeldaUrbana], p.MSUMVIVEXE);

    // 5. Goods and rights less the exempt ones; less the debts.
    p.MTOTBIE = p.A_LIQUIPAT.sum(1, kCeldaUltimoBien);
    resta(p.MTOTBIE, p.A_LIQUIPAT[kCeldaExentaD]);
    resta(p.MTOTBIE, p.A_LIQUIPAT[kCeldaExentaH2]);
    p.MBASIMP = p.MTOTBIE - p.A_LIQUIPAT[kCeldaDeudas];

    // 6. Obligation by the value of the goods.
    if (p.MTOTBIE + p.MSUMVIVEXE > ejercicio().obligacionBienes) p.MOBLDEC = "+";

    // 7. Exempt minimum.
    const Ejercicio& ej = ejercicio();
    if (obligacionReal(p.fam().MDECLAEXT))
        p.MDEDGEN = ej.minimoExento;
    else if (p.MCATALAN == 9)
        p.MDEDGEN = ej.minimoExentoComunidad9;
    else if (p.MCATALAN == 10)
        p.MDEDGEN = p.discapacidad ? ej.minimoExentoDiscapacidad10 : ej.minimoExentoComunidad10;
    else
        p.MDEDGEN = ejercicio().minimoExento;

    // 8. Net base.
    p.MBASLIQ = positivo(p.MBASIMP - p.MDEDGEN);

    // 9. Full quota.
    F_CUOPATRI(p, 1, p.MCATALAN);
    return true;
}

bool F_CUOPATRI(Patrimonio& p, int modo, int comunidad, SalidaEscala* salida) {
    const EscalaPatrimonio& e = escalaPatrimonio(comunidad);
    const Num base = p.MBASLIQ + p.MBIENEXTR;
    size_t i = 0;
    while (i + 1 < e.size() && e[i + 1].inicio <= base) ++i;
    const TramoPatrimonio& tramo = e[i];
    p.M_HASTACUO = tramo.cuota;
    p.M_RESTOBAS = base - tramo.inicio;
    p.M_RESTOCOE = tramo.tipo;
    p.M_RESTOCUO = round2(mulDiv(p.M_RESTOBAS, tramo.tipo, Num(100)));
    p.MCUOINT = p.M_HASTACUO + p.M_RESTOCUO;
    // Goods abroad raise the rate only: the average rate of the whole
    // scale base, cut to four decimals, applies to the net base.
    if (p.MBIENEXTR.sign() > 0) {
        const Num ratio = trunc4(p.MCUOINT / base);
        p.MCUOINT = round2(p.MBASLIQ * ratio);
    }
    if (modo == 2 && salida) {
        salida->vispa(1, 1, 13, tramo.inicio);
        salida->vispa(0, 0, 32, p.M_HASTACUO);
        salida->vispa(1, 1, 13, p.M_RESTOBAS);
        salida->vispa(0, 0, 27, p.M_RESTOCOE.str(4, 2));
        salida->vispa(0, 0, 32, p.M_RESTOCUO);
    }
    return true;
}

bool F_PATINGRE(Patrimonio& p, CalcTables& t, int modo) {
    (void)modo;
    // 1. Every result to 0.
    for (Num* x : {&p.MTIPMED, &p.MCUOEXT, &p.MPOREXT, &p.MDEDEXT, &p.MBASCEU, &p.MPORCEU, &p.MDEDCEU, &p.MCUOIRP,
                   &p.MPATGENER, &p.MPATDIVIR, &p.MBASAHORRO, &p.MCUOAHORRO, &p.MBASENO, &p.MPARINT, &p.MSUMCUO,
                   &p.MLIMIRP, &p.MDEDLIM, &p.MDEDEXC, &p.MDEDEFE, &p.MCUOEFE, &p.MCUOMIN, &p.MCUOBONIF, &p.MCUOING,
                   &p.MBIENCAT, &p.MBIENVAL})
        *x = Num();
    const int digito = p.MDECLAR.empty() ? 0 : p.MDECLAR[0] - '0';
    const long miembro = digito >= 1 && digito <= 8 ? t.buscaMiembro(p.fam().MREGISLIS, p.fam().numero(), digito) : 0;
    // 2. Non-residents and real obligation: the full quota, nothing off.
    if (obligacionReal(p.fam().MDECLAEXT)) {
        p.MCUOEFE = p.MCUOING = p.MCUOINT;
        if (p.MCUOING.sign() > 0) p.MOBLDEC = "+";
        t.situaLista(miembro);
        return true;
    }

    // 3. Average rate.
    if (p.MBASLIQ.sign() > 0) p.MTIPMED = round2(mulDiv(p.MCUOINT, Num(100), p.MBASLIQ));

    // 4. Tax paid abroad: at most the foreign base's quota at that rate.
    const RegistroLista& m = t.lista(miembro);
    p.MCUOEXT = m.num("CUOTAEXT");
    p.MPOREXT = round2(mulDiv(m.num("BASEEXT"), p.MTIPMED, Num(100)));
    p.MDEDEXT = menor(p.MCUOEXT, p.MPOREXT);

    // 5. Ceuta and Melilla: 75 % of the share of their goods.
    p.MBASCEU = m.num("BASECEU");
    p.MPORCEU = proporcion(p.MBASCEU, p.MCUOINT, p.MBASLIQ);
    p.MDEDCEU = porcentaje(p.MPORCEU, 75);

    // 6. The limit's and the bonus's inputs.
    p.MPATDIVIR = m.num("PATDIVIR");
    p.MBIENCAT = m.num("BIENCAT");
    p.MBIENVAL = m.num("BIENVAL");
    p.MBASAHORRO = m.num("BASAHORRO");
    p.MCUOAHORRO = m.num("CUOAHORRO");
    const RegistroLista& familia = t.lista(p.fam().MREGISLIS);
    p.MELEDECLAR = primero(familia, "ELEDECLAR");

    const char tipo = p.MELEDECLAR[0];
    if (tipo == '0' || tipo == ' ' || tipo == 'I' || tipo == 'S') {
        // 7. The member's own income return.
        p.MCUOIRP = m.num("PATCUOTR");
        p.MPATGENER = m.num("PATGENER");
        p.MPARINT = proporcion(p.MBASLIQ - m.num("BASENO"), p.MCUOINT, p.MBASLIQ);
        if (excesoLimite(p, porcentaje(p.MCUOINT, 80), tipo == ' ')) p.MCUOEFE = p.MCUOINT - p.MDEDEFE;
    } else {
        // 8. The joint income return: the family's figures, the reduction
        // shared out by each member's full quota.
        p.MCUOIRP = familia.num("PATCUOTR");
        p.MPATGENER = familia.num("PATGENER");
        p.MBASENO = familia.num("BASENO");
        for (int d = 1; d <= 8; ++d)
            if (const long r = t.buscaMiembro(p.fam().MREGISLIS, p.fam().numero(), d)) p.MBASENO += t.lista(r).num("BASENO");
        const Num basePat = familia.num("BASEPAT");
        const Num cuotaPat = familia.num("CUOTAPAT");
        p.MPARINT = proporcion(basePat - p.MBASENO, cuotaPat, basePat);
        if (excesoLimite(p, porcentaje(cuotaPat, 80), false)) {
            p.MDEDEFE = proporcion(p.MDEDEFE, p.MCUOINT, cuotaPat);
            p.MCUOEFE = p.MCUOINT - p.MDEDEFE;
        }
    }

    // 9. Deductions: Ceuta and Melilla at most 75 % of the quota left.
    p.MDEDCEU = menor(p.MDEDCEU, porcentaje(p.MCUOEFE, 75));
    p.MCUOING = positivo(p.MCUOEFE - p.MDEDEXT - p.MDEDCEU);
    p.MCUOMIN = p.MCUOING;

    // 10. Community bonus.
    if (p.MCATALAN == 12)
        p.MCUOBONIF = p.MCUOMIN;
    else if (p.MCATALAN == 17 && p.MBASIMP.sign() > 0)
        p.MCUOBONIF = bonificacion(p, p.MBIENVAL, Num::ratio(9999, 10000));
    else if ((p.MCATALAN == 9 || p.MCATALAN == 3) && p.MBASIMP.sign() > 0)
        p.MCUOBONIF = bonificacion(p, p.MBIENCAT, Num::ratio(99, 100));

    // 11. Quota to pay and obligation.
    p.MCUOING = positivo(p.MCUOING - p.MCUOBONIF);
    if (p.MCUOING.sign() > 0) p.MOBLDEC = "+";
    t.situaLista(miembro);
    return true;
}

namespace {

// RENTA14's area back in its first order at the end, on every way out.
// The items are read from the class order's index without switching the
// area to it, so an area already in its first order is left untouched.
class PrimerOrden {
public:
    explicit PrimerOrden(WorkArea& area) : area_(area) {}
    ~PrimerOrden() {
        if (area_.used() && area_.orden() != kOrdenSeccion) area_.orden(kOrdenSeccion);
    }
    PrimerOrden(const PrimerOrden&) = delete;
    PrimerOrden& operator=(const PrimerOrden&) = delete;

private:
    WorkArea& area_;
};

// The run's tables as the wealth steps read them, LISTA14 put where a step
// leaves it only when the area's position is looked at (before the step
// between the two passes, and at the end): the first pass's placing, which
// the second pass's replaces, takes no seek.
class ListaAlFinal : public CalcTables {
public:
    explicit ListaAlFinal(CalcTables& t) : t_(t) {}
    void inicio(bool acumulacion) override { t_.inicio(acumulacion); }
    long buscaMiembro(long regislis, int family, int digit) override {
        return t_.buscaMiembro(regislis, family, digit);
    }
    const RegistroLista& lista(long recno) override { return t_.lista(recno); }
    void situaLista(long recno) override { pendiente_ = recno; }
    void grupo(int family, int digit, std::vector<Elemento>& out) override { t_.grupo(family, digit, out); }
    const std::vector<Elemento>& grupoLeido(int family, int digit) override { return t_.grupoLeido(family, digit); }
    void grupoClases(int family, int digit, std::vector<Elemento>& out) override {
        t_.grupoClases(family, digit, out);
    }
    const std::vector<Elemento>& grupoClasesLeido(int family, int digit) override {
        return t_.grupoClasesLeido(family, digit);
    }
    // LISTA14 where the last step left it.
    void situa() {
        if (pendiente_) t_.situaLista(*pendiente_);
        pendiente_.reset();
    }

private:
    CalcTables& t_;
    std::optional<long> pendiente_;
};

// The wealth calculation on the run's tables: the caller values from the
// run, the items read under RENTA14's class order into the storage the
// caller's Patrimonio keeps, RENTA14 in its first order and area 5
// selected at the end.
class CalculoPatrimonio {
public:
    CalculoPatrimonio(Qdx& q, FamiliaActual& f, Patrimonio& p)
        : q_(q), orden_(q.db.area(kAreaRenta14)),
          tablas_(q.db.area(kAreaLista), q.db.area(kAreaRenta14), p.almacen, kOrdenPatrimonio), pasos_(tablas_) {
        p.familia = &f;
        tablas_.inicio(true);
        // The one place it is set: the family's record as it stands now
        // (the cover screen may have changed it since the family was chosen).
        f.MDECLAEXT = primero(tablas_.lista(f.MREGISLIS), "DECLAEXT");
    }
    ~CalculoPatrimonio() { q_.db.select(kAreaLista); }
    CalculoPatrimonio(const CalculoPatrimonio&) = delete;
    CalculoPatrimonio& operator=(const CalculoPatrimonio&) = delete;

    ListaAlFinal& tablas() { return pasos_; }

private:
    Qdx& q_;
    PrimerOrden orden_;
    DbfCalcTables tablas_;
    ListaAlFinal pasos_;
};

}  // namespace

void calculaPatrimonio(Qdx& q, FamiliaActual& f, Patrimonio& p, char digito,
                       const std::function<void(Patrimonio&)>& entrePasos) {
    if (digito < '1' || digito > '8') throw std::invalid_argument("declarante fuera de 1..8");
    CalculoPatrimonio c(q, f, p);
    p.MDECLAR = std::string(1, digito);
    F_QDXCALPA(p, c.tablas(), p.MDECLAR);
    if (entrePasos) {
        c.tablas().situa();
        entrePasos(p);
        // LISTA14 as the step left it: read anew.
        c.tablas().inicio(false);
    }
    F_PATINGRE(p, c.tablas(), 3);
    c.tablas().situa();
}

void basePatrimonio(Qdx& q, FamiliaActual& f, Patrimonio& p, std::string_view digitos) {
    CalculoPatrimonio c(q, f, p);
    p.MDECLAR = digitos.empty() ? std::string() : std::string(1, digitos.back());
    F_QDXCALPA(p, c.tablas(), digitos);
    c.tablas().situa();
}

}  // namespace qdx
