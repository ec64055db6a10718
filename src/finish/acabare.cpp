#include "finish/acabare.h"

#include <memory>
#include <span>
#include <vector>

#include "families/lista14.h"
#include "kit/areas.h"
#include "kit/calculo.h"
#include "platform/cp850.h"
#include "platform/text.h"
#include "platform/textosistema.h"

namespace qdx {

namespace {

// One cell of the settlement, added or subtracted.
struct Termino {
    bool resta;
    Liq celda;
};
Termino mas(Liq c) { return {false, c}; }
Termino menos(Liq c) { return {true, c}; }

// A result field of LISTA14 and the cells it adds up.
struct CampoResultado {
    const char* campo;
    std::vector<Termino> celdas;
};

// Stored after the accumulation (F_QDXCALRE): what the second step and
// every later calculation read back from the return's record.
const std::vector<CampoResultado>& camposPrimerPaso() {
    static const std::vector<CampoResultado> t = {
        {"BASEREN", {mas(LQ_SALDO_REND_GEN)}},
        {"GANAGEN", {mas(LQ_GAN_F2), mas(LQ_GAN_GEN), menos(LQ_PER_GEN)}},
        {"BASEGEN", {mas(LQ_BASE_GENERAL)}},
        {"ANUHIJOS", {mas(LQ_ANUALIDADES)}},
        {"REDULIM", {mas(LQ_RED_PLAN0_8), mas(LQ_RED_PLANES), mas(LQ_RED_PLAN5), mas(LQ_RED_PLANES_OTROS)}},
        {"REDULIQ", {mas(LQ_RED_PLAN6)}},
        {"GANAESP", {mas(LQ_GAN_AHO), menos(LQ_PER_AHO)}},
        {"BASEESP", {mas(LQ_BASE_AHORRO)}},
        {"RETENCION", {mas(LQ_PAGOS_CUENTA)}},
        {"PENSIEXE", {mas(LQ_MARCA_DA)}},
    };
    return t;
}

// Stored after the whole calculation (F_CALCUDED).
const std::vector<CampoResultado>& camposSegundoPaso() {
    static const std::vector<CampoResultado> t = {
        {"CUOTAREN", {mas(LQ_CUOTA_INTEGRA)}},
        {"CUOTALIQ", {mas(LQ_CUOTA_LIQUIDA)}},
        {"CUOTA", {mas(LQ_CUOTA_DIFERENCIAL), menos(LQ_OD_V27), mas(LQ_OD_V26), menos(LQ_DC26)}},
        {"PATGENER", {mas(LQ_BASE_GENERAL), mas(LQ_BASE_AHORRO)}},
        {"PATCUOTR",
         {mas(LQ_CUOTA_EST_ANU), mas(LQ_CUOTA_AUT_ANU), mas(LQ_CUOTA_EST_GEN), mas(LQ_CUOTA_AUT_GEN),
          mas(LQ_GRAV_BASE), menos(LQ_CUOTA_MIN_EST), menos(LQ_CUOTA_MIN_AUT), menos(LQ_GRAV_MIN),
          mas(LQ_CUOTA_EST_AHO), mas(LQ_CUOTA_AUT_AHO), mas(LQ_GRAV_AHO)}},
    };
    return t;
}

Num valor(const CalcContext& c, const CampoResultado& campo) {
    Num v;
    for (const Termino& t : campo.celdas) {
        if (t.resta) v -= c.A_LIQUI[t.celda];
        else v += c.A_LIQUI[t.celda];
    }
    return v;
}

// The fields of a table, each with its value, after the fixed ones.
void anadeCampos(std::vector<FieldAssign>& out, const std::vector<CampoResultado>& tabla, const CalcContext& c) {
    for (const CampoResultado& campo : tabla) out.emplace_back(campo.campo, valor(c, campo));
}

// The return's result stored as CUOTA.
Num cuotaDiferencial(const CalcContext& c) {
    for (const CampoResultado& campo : camposSegundoPaso())
        if (std::string_view(campo.campo) == "CUOTA") return valor(c, campo);
    return Num();
}

Num activoPrimerPaso(const CalcContext& c) {
    return c.A_LIQUI[LQ_ACT_DIRECTA] + c.A_LIQUI[LQ_ACT_MODULOS] + c.A_LIQUI[LQ_ACT_AGRARIA] +
           c.A_LIQUI[LQ_ATRIB_ACTIV];
}

// The finishing of one family: the calculation its passes fill, and the
// writes of its results, each one LISTA14 record in one write under its
// lock.
class Almacen {
public:
    Almacen(Qdx& q, double espera) : q_(q), espera_(espera), familia_(q.familia.numero()) {}

    // The return being calculated.
    CalcContext calc;

    void escribe(std::uint32_t registro, char digito, std::span<const FieldAssign> campos) {
        guardaEnLista(q_, registro, digito, campos, espera_);
    }

    // The first pass's fields, RENIMPRES back to unmarked until the second.
    void primerPaso(std::uint32_t registro, char digito) {
        const CalcContext& c = calc;
        std::vector<FieldAssign> campos = {{"TIPDECLAR", c.MCLADEC},
                                           {"RENIMPRES", lista::renimp::kSinMarcar},
                                           {"OBLDEC", c.MOBLDEC}};
        anadeCampos(campos, camposPrimerPaso(), c);
        escribe(registro, digito, campos);
    }

    // The second pass's fields and the return marked finished, at once.
    void segundoPaso(std::uint32_t registro, char digito, bool conjunta) {
        const CalcContext& c = calc;
        std::vector<FieldAssign> campos = {{"TIPOMED", c.MTIPMEDA}, {"RENIMPRES", lista::renimp::kPendiente}};
        if (conjunta) campos.emplace_back("CUOTAEFE", Num());
        anadeCampos(campos, camposSegundoPaso(), c);
        escribe(registro, digito, campos);
    }

    int familia() const { return familia_; }

private:
    Qdx& q_;
    double espera_;
    int familia_;
};

}  // namespace

void guardaEnLista(Qdx& q, std::uint32_t registro, char digito, std::span<const FieldAssign> campos,
                   double espera) {
    const int familia = q.familia.numero();
    WorkArea& l = q.db.select(kAreaLista);
    l.go(registro);
    if (l.eof()) throw ErrorAcabado(familia, digito, cp("REGISTRO INEXISTENTE"));
    if (!RECLOCK(q.db, q.con.keyboard, espera))
        throw ErrorAcabado(familia, digito, cp("REGISTRO BLOQUEADO POR OTRO PUESTO"));
    try {
        l.replace(campos);
    } catch (const std::exception& e) {
        l.unlock();
        throw ErrorAcabado(familia, digito, exceptionMessage(e));
    }
    l.unlock();
}

ErrorAcabado::ErrorAcabado(int f, char d, const std::string& causa)
    : std::runtime_error(cp("¡ NO ACABADA ! Familia ") + std::to_string(f) + " Declarante " +
                         std::string(1, d) + ": " + causa),
      familia(f), digito(d) {}

bool tieneHijos(const WorkArea& familia) {
    for (int n = 1; n <= lista::kHijos; ++n)
        if (!isBlank(familia.getC(lista::campoHijo(n, "CLA")))) return true;
    return false;
}

Acabado calculaYGuardaRentas(Qdx& q, double esperaBloqueo) {
    Acabado a;
    // Held apart from the stack: the calculation's arrays are large.
    auto operacion = std::make_unique<Almacen>(q, esperaBloqueo);
    Almacen& almacen = *operacion;
    CalcContext& calc = almacen.calc;
    WorkArea& l = q.db.select(kAreaLista);
    l.go(q.familia.MREGISLIS);
    if (l.eof()) throw ErrorAcabado(almacen.familia(), '0', cp("REGISTRO INEXISTENTE"));
    a.eledeclarAnterior = l.getC("ELEDECLAR");
    const std::string conyucla = l.getC("CONYUCLA");
    const bool hijos = tieneHijos(l);
    a.conSuma = conyucla == lista::cla::kConRenta || hijos;
    const std::string digitos = Declaracion::conjunta(q).digitos();
    a.ofreceConjunta = !(conyucla == lista::cla::kSinRenta || (conyucla == lista::cla::kNo && !hijos));
    a.conConjunta = !digitos.empty() && (conyucla == lista::cla::kConRenta || (conyucla == lista::cla::kNo && hijos));
    a.conjunta.digito = '0';
    a.conjunta.registro = q.familia.MREGISLIS;
    a.conjunta.nombre = l.getC("DECLANOM");

    // The family is unfinished while its results change.
    almacen.escribe(q.familia.MREGISLIS, '0',
                    std::vector<FieldAssign>{{"ELEDECLAR", lista::ele::kInacabada}, {"SUSPENDE", " "}});

    // The members' records, found before anything is computed.
    for (char d : digitos) {
        ResultadoRenta r;
        r.digito = d;
        r.registro = lista::buscaMiembro(l, q.familia.MREGISLIS, d - '0') ? l.numeroRegistro() : 0;
        if (r.registro == 0) throw ErrorAcabado(almacen.familia(), d, cp("SIN REGISTRO DE DECLARANTE"));
        r.nombre = l.getC("DECLANOM");
        a.declarantes.push_back(std::move(r));
    }

    // First pass of every declarant: every store done before any second
    // pass, so that a child's stored bases are what the parents' returns
    // read.
    std::vector<Num> actividad;
    for (ResultadoRenta& r : a.declarantes) {
        acumulaRenta(q, calc, Declaracion::individual(r.digito));
        actividad.push_back(activoPrimerPaso(calc));
        r.obligado = calc.MOBLDEC == "+";
        if (!r.obligado && r.digito > '2') a.hijoNoObligado = true;
        almacen.primerPaso(r.registro, r.digito);
    }

    // Second pass: each declarant's own return again (never the joint one,
    // whatever the position was left at).
    for (std::size_t p = 0; p < a.declarantes.size(); ++p) {
        ResultadoRenta& r = a.declarantes[p];
        calculaRenta(q, calc, Declaracion::individual(r.digito), "NO",
                     [&](CalcContext& c) { c.A_LIQUI[LQ_ACT_NETA_FIN] = actividad[p]; });
        r.cuota = cuotaDiferencial(calc);
        a.sumaCuotas += r.cuota;
        almacen.segundoPaso(r.registro, r.digito, false);
    }

    if (a.conConjunta) {
        calculaRenta(q, calc, Declaracion::conjunta(q), "NO", [&](CalcContext& c) {
            a.conjunta.obligado = c.MOBLDEC == "+";
            almacen.primerPaso(q.familia.MREGISLIS, '0');
            c.A_LIQUI[LQ_ACT_NETA_FIN] = Num();
        });
        a.conjunta.cuota = cuotaDiferencial(calc);
        almacen.segundoPaso(q.familia.MREGISLIS, '0', true);
    }
    q.db.select(kAreaLista);
    return a;
}

}  // namespace qdx
