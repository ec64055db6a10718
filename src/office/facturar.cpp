#include "office/facturar.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "families/rango.h"
#include "kit/areas.h"
#include "kit/familia.h"
#include "kit/fields.h"
#include "kit/locks.h"
#include "kit/nota.h"
#include "kit/settings.h"
#include "kit/windows.h"
#include "office/factura.h"
#include "office/guardadas.h"
#include "office/notafacturas.h"
#include "platform/cp850.h"
#include "platform/diario.h"
#include "platform/text.h"
#include "registros/renta14.h"

namespace qdx {

namespace fs = std::filesystem;

namespace {

int enteroCampo(const WorkArea& r, const char* campo) { return static_cast<int>(r.getN(campo).toLong()); }

// The reservations of the families whose invoices a run numbers, held
// until the run ends: a family chosen at another live station is not
// touched (its invoice may be open in the preparation there), and no
// station can choose one of them meanwhile.  The station's own current
// family is reserved already and stays so.
class ReservasNumeracion {
public:
    explicit ReservasNumeracion(Qdx& q) : q_(q) {}
    ~ReservasNumeracion() {
        if (!tomadas_) return;
        WorkArea& l = q_.db.area(kAreaLista);
        sueltaReservas(l);
        // Dropping them all also dropped the current family's, if any.
        if (q_.familia.MREGISLIS != 0) tomaReserva(l, q_.familia.numero());
    }
    ReservasNumeracion(const ReservasNumeracion&) = delete;
    ReservasNumeracion& operator=(const ReservasNumeracion&) = delete;

    bool toma(int familia) {
        const auto it = libres_.find(familia);
        if (it != libres_.end()) return it->second;
        bool libre = true;
        if (q_.familia.MREGISLIS == 0 || q_.familia.numero() != familia) {
            libre = tomaReserva(q_.db.area(kAreaLista), familia);
            tomadas_ = tomadas_ || libre;
        }
        libres_[familia] = libre;
        return libre;
    }

private:
    Qdx& q_;
    std::map<int, bool> libres_;
    bool tomadas_ = false;
};

// RENTA14 selected while the object lives; the area selected before it
// is selected again however the work ends.
class EnRenta14 {
public:
    explicit EnRenta14(Qdx& q) : q_(q), anterior_(q.db.current) {}
    ~EnRenta14() { q_.db.select(anterior_); }
    EnRenta14(const EnRenta14&) = delete;
    EnRenta14& operator=(const EnRenta14&) = delete;
    WorkArea& area() { return q_.db.select(kAreaRenta14); }

private:
    Qdx& q_;
    int anterior_;
};

// A prepared invoice: its family and digit, and its lines still at
// number 0 (record and identity).
struct Preparada {
    int familia;
    int digito;
    std::vector<LineaPlan> lineas;
};

bool dentroRango(const WorkArea& r, const Num& hasta) { return !r.eof() && r.getN("RENTANUM") <= hasta; }

// From the current record, the next prepared invoice line of the range.
bool siguientePreparada(WorkArea& r, const Num& hasta) {
    for (; dentroRango(r, hasta); r.skip())
        if (esLineaFactura(r) && numeroLineaFactura(r).isZero()) return true;
    return false;
}

// The prepared invoice whose first line is the current record (order 3):
// its lines at number 0.  Leaves the area after its last line.
Preparada leePreparada(WorkArea& r) {
    Preparada p{enteroCampo(r, "RENTANUM"), enteroCampo(r, "DECLANUM"), {}};
    while (!r.eof() && esLineaFactura(r) && enteroCampo(r, "RENTANUM") == p.familia &&
           enteroCampo(r, "DECLANUM") == p.digito) {
        if (numeroLineaFactura(r).isZero()) p.lineas.push_back({r.numeroRegistro(), huellaLineaFactura(r)});
        r.skip();
    }
    return p;
}

// The line of the current record gets the number and the date, when it
// is still at 0: positions 13-60 stay, 61-70 end blank.
void numeraLinea(Qdx& q, WorkArea& r, const Num& numero, const Date& fecha) {
    if (!numeroLineaFactura(r).isZero()) return;
    RECLOCK(q.db, q.con.keyboard, kEsperaSinLimite);  // the record is read again
    if (numeroLineaFactura(r).isZero()) {
        const std::string viejo = padRight(r.getC("TEXTO"), 70);
        r.replace("TEXTO", numero.str(4) + padRight(fecha.text(), 8) + viejo.substr(12, 48) + space(10));
    }
    r.unlock();
}

// The lines of a plan's invoice get its number (RENTA14 area).
void numeraLineasPlan(Qdx& q, WorkArea& r, const FacturaPlan& f, const Num& numero, const Date& fecha) {
    for (const LineaPlan& l : f.lineas) {
        r.go(l.registro);
        numeraLinea(q, r, numero, fecha);
    }
}

// Why a plan cannot be carried out as it stands, in the program's words;
// empty when it can: its numbers fit the field, each line is still the
// record it names (at 0 or at its planned number), and no invoice outside
// it carries one of its numbers.
std::string planNoEncaja(WorkArea& r, const PlanNumeracion& plan) {
    if (plan.primero < Num(1) || plan.ultimo() > Num(kMaxNumeroFactura)) return "NUMEROS FUERA DE 1-9999";
    std::set<std::uint32_t> suyos;
    for (std::size_t i = 0; i < plan.facturas.size(); ++i) {
        const Num numero = plan.primero + Num(int(i));
        for (const LineaPlan& l : plan.facturas[i].lineas) {
            suyos.insert(l.registro);
            r.go(l.registro);
            const Num hay = r.eof() ? Num(-1) : numeroLineaFactura(r);
            if (r.eof() || huellaLineaFactura(r) != l.huella || (!hay.isZero() && hay != numero))
                return "REGISTRO " + std::to_string(l.registro) + " CAMBIADO";
        }
    }
    OrdenRenta14 natural(r, 0);
    for (r.goTop(); !r.eof(); r.skip()) {
        if (!esLineaFactura(r) || suyos.count(r.numeroRegistro())) continue;
        const Num n = numeroLineaFactura(r);
        if (n >= plan.primero && n <= plan.ultimo()) return "FACTURA " + trim(n.str(4)) + " YA EXISTE";
    }
    return {};
}

// The plan a still earlier version kept in the settings (MMEMFACPEN: the
// first number in 4, the date "dd-mm-yy", then family (3) and digit (1) of
// each invoice), as it stands in the file; "" for none.
std::string planEnAjustes(const Qdx& q) {
    Settings f;
    restoreSettings(f, settingsPath(q.rutas.workDir));
    const std::optional<MemVar> v = f.get(kPlanEnAjustes);
    return v && v->type == MemVar::Type::Text ? trimRight(v->text) : std::string();
}

// Such a plan read as a note's, naming each invoice's lines as the table
// holds them now (still at 0, or at the number the plan gave them); false
// when it cannot be read or names an invoice that has no line.
bool leePlanEnAjustes(const std::string& texto, WorkArea& r, PlanNumeracion& plan) {
    constexpr std::size_t kCabeza = 12, kFactura = 4;
    if (texto.size() <= kCabeza || (texto.size() - kCabeza) % kFactura != 0) return false;
    const Num primero = Num::val(trim(texto.substr(0, 4)));
    const std::optional<Date> fecha = Date::parse(texto.substr(4, 8));
    if (primero < Num(1) || !fecha) return false;
    plan = PlanNumeracion{primero, *fecha, {}};
    for (std::size_t i = kCabeza; i < texto.size(); i += kFactura) {
        const Num numero = primero + Num(int(plan.facturas.size()));
        FacturaPlan f{int(Num::val(trim(texto.substr(i, 3))).toLong()), int(Num::val(texto.substr(i + 3, 1)).toLong()),
                      {}};
        recorreClave(r, kOrdenPatrimonio, claveDeclaranteClase(f.familia, f.digito, kClaveLineaFactura),
                     [&](WorkArea& e) {
                         const Num n = numeroLineaFactura(e);
                         if (n.isZero() || n == numero) f.lineas.push_back({e.numeroRegistro(), huellaLineaFactura(e)});
                         return true;
                     });
        if (f.lineas.empty()) return false;
        plan.facturas.push_back(std::move(f));
    }
    return true;
}

bool vaciaPlanEnAjustes(Qdx& q) {
    return actualizaSettings(q.mem, settingsPath(q.rutas.workDir),
                             [](Settings& f) { f.set(kPlanEnAjustes, std::string()); });
}

// A note that fails its check: which numbers and invoices it held cannot
// be known, so what the invoices carry stands, and the note is kept aside.
NumeracionPendiente apartaDanada(NotaFacturas& nota) {
    NumeracionPendiente res;
    res.apartada = res.danada = true;
    res.motivo = cp("DAÑADA");
    res.aparte = nota.aparta();
    return res;
}

// The folder whose log holds the invoices' changes.
std::string carpetaFacturas(Qdx& q) { return q.db.area(kAreaRenta14).table().folder(); }

}  // namespace

NumeracionPendiente terminaNumeracionPendiente(Qdx& q) {
    NumeracionPendiente res;
    NotaFacturas nota(q.rutas.workDir);
    const LecturaPlan leida = nota.toma();
    std::string enAjustes;
    switch (leida.estado) {
        case EstadoPlan::Ausente:
            enAjustes = planEnAjustes(q);
            if (enAjustes.empty()) return res;
            break;
        case EstadoPlan::EnCurso: res.pendiente = res.enCurso = true; return res;
        case EstadoPlan::Error:
            res.pendiente = res.error = true;
            res.fallo = std::string(kNotaFacturas) + ": " + razonError(errno);
            return res;
        case EstadoPlan::Danado: return apartaDanada(nota);
        case EstadoPlan::Bien: break;
    }
    TurnoFacturas turno(q);
    if (!turno.tenido()) {
        res.pendiente = res.error = true;
        res.fallo = turno.fallo();
        return res;
    }
    EnRenta14 enRenta14(q);
    WorkArea& r = enRenta14.area();
    PlanNumeracion plan = leida.plan;
    const bool deAjustes = leida.estado == EstadoPlan::Ausente;
    if (deAjustes && !leePlanEnAjustes(enAjustes, r, plan)) res.motivo = "PLAN ILEGIBLE";
    else res.motivo = planNoEncaja(r, plan);
    if (!res.motivo.empty()) {
        res.apartada = true;
        if (deAjustes) vaciaPlanEnAjustes(q);
        else res.aparte = nota.aparta();
        return res;
    }
    ReservasNumeracion reservas(q);
    for (const FacturaPlan& f : plan.facturas) {
        // A family chosen at another station waits: its invoice may be
        // open in the preparation there, which would write it back
        // unnumbered.
        if (reservas.toma(f.familia)) continue;
        if (res.enUso++ == 0) res.familiaEnUso = f.familia;
    }
    if (res.enUso > 0) {
        res.pendiente = true;
        return res;
    }
    {
        CambioVarios cambio(carpetaFacturas(q), "NUMERACION ANTIGUA DE FACTURAS");
        for (std::size_t i = 0; i < plan.facturas.size(); ++i)
            numeraLineasPlan(q, r, plan.facturas[i], plan.primero + Num(int(i)), plan.fecha);
        cambio.confirma();
    }
    // The settings may stay behind (the next turn puts them right); the
    // note goes once its invoices carry their numbers for good.
    turno.registra(plan.ultimo(), plan.fecha);
    if (deAjustes ? !vaciaPlanEnAjustes(q) : !nota.quita()) {
        res.error = true;
        res.fallo = deAjustes ? "CONFIGURACION NO GRABADA" : std::string(kNotaFacturas) + ": " + razonError(errno);
    }
    res.habia = true;
    res.desde = plan.primero;
    res.hasta = plan.ultimo();
    return res;
}

std::vector<Reanudado> retomaNumeracion(Qdx& q) {
    if (!numeracionAnteriorPendiente(q.rutas.workDir)) return {};
    NumeracionPendiente p;
    bool danada = false;
    {
        // A damaged note is set aside before any table is opened (there
        // may be none yet to open).
        NotaFacturas nota(q.rutas.workDir);
        if (nota.toma().estado == EstadoPlan::Danado) {
            p = apartaDanada(nota);
            danada = true;
        }
    }
    if (!danada) {
        try {
            abreTablas(q.db);
            p = terminaNumeracionPendiente(q);
            q.db.closeAll();
        } catch (const std::exception&) {
            // The start goes on: the numbering and the invoice preparation
            // try again, and tell.
            q.db.closeAll();
            return {};
        }
    }
    // Its families chosen at stations still working: left to the
    // numbering and the invoice preparation, which tell.
    if (p.pendiente) return {};
    const std::string m = mensajeNumeracionPendiente(p);
    if (m.empty()) return {};
    return {{Reanudacion::Terminada, std::string(kNotaFacturas), m}};
}

std::string mensajeNumeracionPendiente(const NumeracionPendiente& p) {
    const std::string tecla = " ! Pulse una tecla";
    // A damaged note is told as every note of other work set aside.
    if (p.danada && !p.aparte.empty()) return mensajeNotaApartada(kNotaFacturas, p.aparte);
    if (p.apartada) return mensajeConRazon(cp("¡ NUMERACION ANTIGUA NO APLICADA: "), p.motivo, tecla);
    if (p.error) return mensajeConRazon(cp("¡ NUMERACION PENDIENTE: "), mayusculasMensaje(p.fallo), tecla);
    if (p.enCurso) return cp("¡ NUMERACION PENDIENTE: EN CURSO EN OTRO PUESTO ! Pulse una tecla");
    if (p.enUso > 0)
        return cp("¡ NUMERACION PENDIENTE: FAMILIA ") + std::to_string(p.familiaEnUso) +
               cp(" EN USO EN OTRO PUESTO ! Pulse una tecla");
    if (!p.habia) return {};
    return cp("¡ NUMERACION INTERRUMPIDA TERMINADA: FACTURAS ") + trim(p.desde.str(4)) + " A " + trim(p.hasta.str(4)) +
           tecla;
}

ResultadoNumeracion numeraFacturas(Qdx& q, const Num& desde, const Num& hasta, const Num& primero, const Date& fecha,
                                   const AlNumerar& alNumerar) {
    ResultadoNumeracion res;
    // An earlier version's numbering is finished first; while part of it
    // waits for a family in use elsewhere, no new numbers are given.
    const NumeracionPendiente pendiente = terminaNumeracionPendiente(q);
    res.anterior = pendiente;
    if (pendiente.pendiente) {
        res.fin = FinNumeracion::Pendiente;
        return res;
    }
    TurnoFacturas turno(q);
    if (!turno.tenido()) {
        res.fin = FinNumeracion::Error;
        res.fallo = turno.fallo();
        return res;
    }
    EnRenta14 enRenta14(q);
    WorkArea& r = enRenta14.area();
    OrdenRenta14 orden(r, kOrdenPatrimonio);

    // The prepared invoices of the range, in order of family and digit.
    std::vector<Preparada> preparadas;
    primeraFamiliaDesde(r, desde);
    while (siguientePreparada(r, hasta)) preparadas.push_back(leePreparada(r));
    if (preparadas.empty()) return res;
    res.fin = FinNumeracion::Terminada;

    // Those of families no other station has chosen.
    ReservasNumeracion reservas(q);
    std::vector<Preparada> libres;
    for (const Preparada& p : preparadas) {
        if (reservas.toma(p.familia)) libres.push_back(p);
        else ++res.enUso;
    }
    if (libres.empty()) return res;
    const NumeroAsignado a = turno.asigna(primero, fecha, static_cast<int>(libres.size()));
    if (a.cantidad < static_cast<int>(libres.size())) res.fin = FinNumeracion::Limite;
    for (int desdeAqui = 0; desdeAqui < a.cantidad; desdeAqui += kFacturasPorCambio) {
        const int hastaAqui = std::min(a.cantidad, desdeAqui + kFacturasPorCambio);
        {
            CambioVarios cambio(carpetaFacturas(q), "NUMERACION DE FACTURAS");
            for (int i = desdeAqui; i < hastaAqui; ++i) {
                const Preparada& p = libres[std::size_t(i)];
                const Num numero = a.numero + Num(i);
                numeraLineasPlan(q, r, {p.familia, p.digito, p.lineas}, numero, a.fecha);
                if (alNumerar) alNumerar(numero, p.familia, p.digito);
                q.db.select(kAreaRenta14);
            }
            cambio.confirma();
        }
        res.numeradas = hastaAqui;
        res.ultimo = a.numero + Num(hastaAqui - 1);
        res.fecha = a.fecha;
    }
    // Once, at the end: should the run stop before (or this fail), the
    // settings stay behind the invoices until the next turn puts them right.
    if (res.numeradas > 0) turno.registra(res.ultimo, res.fecha);
    return res;
}

NumeroAsignado guardaFacturaNueva(Qdx& q, int familia, int digito, Factura& f) {
    TurnoFacturas turno(q);
    const NumeroAsignado a = turno.asigna(f.numero, f.fecha, 1);
    if (a.cantidad == 1) {
        f.numero = a.numero;
        f.fecha = a.fecha;
    } else {
        f.numero = 0;
    }
    {
        CambioVarios cambio(carpetaFacturas(q), "FACTURA DE LA FAMILIA " + std::to_string(familia));
        guardaFactura(q, familia, digito, f);
        cambio.confirma();
    }
    if (a.cantidad == 1) turno.registra(a.numero, a.fecha);
    return a.cantidad == 1 ? a : NumeroAsignado{0, Date(), a.escrito, 0, a.fallo};
}

bool guardaFacturaEntera(Qdx& q, int familia, int digito, Factura& f, std::string* fallo) {
    std::optional<TurnoFacturas> turno;
    if (f.numero > Num(0) || leeFactura(q.db.area(kAreaRenta14), familia, digito).numero > Num(0)) {
        turno.emplace(q);
        if (!turno->tenido()) {
            if (fallo) *fallo = turno->fallo();
            return false;
        }
    }
    {
        CambioVarios cambio(carpetaFacturas(q), "FACTURA DE LA FAMILIA " + std::to_string(familia));
        guardaFactura(q, familia, digito, f);
        cambio.confirma();
    }
    if (turno && f.numero > Num(0)) turno->registra(f.numero, f.fecha);
    return true;
}

namespace {

constexpr int kColCampo = 30, kColAviso = 40;

// Steps 2 to 5; false when the user leaves.
bool preguntasNumeracion(Qdx& q, Num& MNUMEROFAC, Date& MFECHAFAC, Num& MCLIENINI, Num& MCLIENFIN) {
    Screen& s = q.con.screen;
    RangoFamilias rango = rangoClientes(12);
    rango.avisoInferior = true;
    rango.filaError = 14;
    rango.conVuelta = true;
    // The questions one after another: Up goes back to the one before, and
    // Esc leaves the option from any of them.  The number and the date are
    // asked until they are valid: without Esc there were no way out when no
    // valid value can be typed (the last number 9,999, or a last date past
    // what two-digit years reach).
    enum Paso { Numero, Fecha, Rango };
    s.write(8, 10, cp("Número Inicial   : "));
    s.write(10, 10, "Fecha a Facturar : ");
    Paso paso = Numero;
    for (;;) {
        if (paso == Numero) {
            F_GET(q, 8, kColCampo, MNUMEROFAC, "9,999");
            if (leePregunta(q, false) == FinPregunta::Salir) return false;
            if (MNUMEROFAC > q.mem.MMEMNUMERO && MNUMEROFAC <= Num(kMaxNumeroFactura)) {
                s.clear(8, kColAviso, 8, 78);
                paso = Fecha;
            } else {
                aviso(q);
                aviso(q);
                s.write(8, kColAviso, cp("¡ NUMERO NO VALIDO !, anterior ") + q.mem.MMEMNUMERO.str(4));
            }
            continue;
        }
        if (paso == Fecha) {
            F_GET(q, 10, kColCampo, MFECHAFAC);
            const FinPregunta fin = leePregunta(q);
            if (fin == FinPregunta::Salir) return false;
            // A numbered invoice needs its date.
            if (fin == FinPregunta::Atras || (!MFECHAFAC.isEmpty() && MFECHAFAC >= q.mem.MMEMFECHA)) {
                s.clear(10, kColAviso, 10, 78);
                paso = fin == FinPregunta::Atras ? Numero : Rango;
            } else {
                aviso(q);
                aviso(q);
                s.write(10, kColAviso, cp("¡ FECHA NO VALIDA !, anterior ") + q.mem.MMEMFECHA.text());
            }
            continue;
        }
        switch (preguntaRango(q, rango, MCLIENINI, MCLIENFIN)) {
            case FinPregunta::Salir: return false;
            case FinPregunta::Atras: paso = Fecha; continue;
            case FinPregunta::Siguiente: break;
        }
        // The confirmation; "." shows a notice on what the run does.
        bindKey(q, '.', [](Qdx& k) {
            F_ABRECUAD(k, 20, 1, 24, 78, "");
            k.con.screen.write(23, 28, cp("Numera las facturas preparadas sin número"));
            k.con.keyboard.wait();
            F_CIERCUAD(k);
            return true;
        });
        const bool sigue = pregunta(q, cp("¿ CORRECTO ?  [ ]  [+] Revisar / [-] Salir"), " +-");
        unbindKey(q, '.');
        if (!sigue) return false;
        if (q.MOPCION != "+") return true;
        paso = Numero;
    }
}

}  // namespace

void FACTURAR(Qdx& q) {
    Screen& s = q.con.screen;
    s.restore(q.MPANTAMENU);
    F_CENTRA(q, 3, 1, 78, " 6.2.- FACTURACION AUTOMATICA ");
    Date MFECHAFAC = q.MFECHA;
    Num MCLIENINI = 0, MCLIENFIN = 999;
    q.db.select(kAreaLista);
    // An earlier version's numbering is finished before anything is asked,
    // and told; while it cannot be, nothing is numbered.
    const NumeracionPendiente pendiente = terminaNumeracionPendiente(q);
    if (const std::string m = mensajeNumeracionPendiente(pendiente); !m.empty()) avisoTecla(q, m);
    if (pendiente.pendiente) return;
    // A run cut short elsewhere is undone (and told), and settings left
    // behind the invoices are put right, before the last number is shown.
    { TurnoFacturas turno(q); }
    for (const std::string& a : takeAvisosDiario()) avisoTecla(q, a);
    q.db.select(kAreaLista);
    Num MNUMEROFAC = q.mem.MMEMNUMERO + 1;
    if (!preguntasNumeracion(q, MNUMEROFAC, MFECHAFAC, MCLIENINI, MCLIENFIN)) return;

    limpiaMensaje(q);
    aviso(q);
    s.write(23, 4, "PROCESANDO, NO INTERRUMPIR . . .");
    bool primera = true;
    WorkArea& lista = q.db.area(kAreaLista);
    const ResultadoNumeracion res =
        numeraFacturas(q, MCLIENINI, MCLIENFIN, MNUMEROFAC, MFECHAFAC, [&](const Num& n, int familia, int digito) {
            // The name stands from column 49 to the frame: cut to fit.
            const std::string nombre = nombreDeclarante(lista, familia, digito).substr(0, 30);
            if (primera) {
                s.write(18, 10, cp("Creada Fac.Núm. :        Cliente : "));
                s.write(18, 28, formatMask(n, "9,999"));
                s.write(18, 45, formatMask(Num(familia), "999"));
                s.write(18, 49, nombre);
                s.write(19, 10, "Hasta   \"   \"   :           \"    : ");
                primera = false;
            }
            s.write(19, 28, formatMask(n, "9,999"));
            s.write(19, 45, formatMask(Num(familia), "999"));
            s.clear(19, 49, 19, 78);
            s.write(19, 49, nombre);
        });
    q.db.select(kAreaLista);
    if (res.numeradas == 0 && res.fin != FinNumeracion::Limite && res.fin != FinNumeracion::Error &&
        res.enUso == 0) {
        avisoTecla(q, cp("¡ NO HAY FACTURACION AUTOMATICA !, Pulse una tecla ..."));
        return;
    }
    if (res.numeradas > 0 && !guardaAjustes(q))
        avisoTecla(q, cp("¡ NO SE PUEDE GRABAR LA CONFIGURACION ! Pulse una tecla"));
    if (res.fin == FinNumeracion::Limite)
        avisoTecla(q, cp("¡ NUMERO MAYOR DE 9999 ! QUEDAN FACTURAS SIN NUMERAR. Pulse una tecla"));
    if (res.fin == FinNumeracion::Error)
        avisoTecla(q, mensajeConRazon(cp("¡ FACTURAS SIN NUMERAR: "), mayusculasMensaje(res.fallo),
                                      cp(" ! Pulse una tecla")));
    if (res.enUso > 0)
        avisoTecla(q, cp("¡ ") + std::to_string(res.enUso) +
                          cp(" FACTURA(S) SIN NUMERAR: EN USO EN OTRO PUESTO ! Pulse una tecla"));
    avisoTecla(q, "PROCESO TERMINADO, Pulse una tecla ...");
}

}  // namespace qdx
