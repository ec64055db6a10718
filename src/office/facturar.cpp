#include "office/facturar.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "families/rango.h"
#include "kit/areas.h"
#include "kit/familia.h"
#include "kit/fields.h"
#include "kit/locks.h"
#include "kit/settings.h"
#include "kit/windows.h"
#include "office/factura.h"
#include "office/guardadas.h"
#include "platform/cp850.h"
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

// The invoices a numbering run has taken numbers for, kept in the settings
// (MMEMFACPEN) by the same write that takes the numbers, and emptied once
// every line carries its number.  A run cut short there (a kill, a power
// cut) is finished by the next one: no invoice is left split between two
// numbers, and no number taken is left without its invoice.  As a text:
// the first number in 4, the date "dd-mm-yy", then the family (3) and the
// digit (1) of each invoice, in the order of their numbers.
struct PlanNumeracion {
    Num primero;
    Date fecha;
    std::vector<std::pair<int, int>> facturas;

    std::string texto() const {
        std::string t = primero.str(4) + padRight(fecha.text(), 8);
        for (const auto& [familia, digito] : facturas) t += strNum(familia, 3) + strNum(digito, 1);
        return t;
    }
    static std::optional<PlanNumeracion> lee(std::string_view t) {
        constexpr std::size_t kCabeza = 12, kFactura = 4;
        if (t.size() < kCabeza || (t.size() - kCabeza) % kFactura != 0) return std::nullopt;
        PlanNumeracion p;
        p.primero = Num::val(trim(t.substr(0, 4)));
        const auto fecha = Date::parse(t.substr(4, 8));
        if (p.primero <= Num(0) || !fecha) return std::nullopt;
        p.fecha = *fecha;
        for (std::size_t i = kCabeza; i < t.size(); i += kFactura) {
            const Num familia = Num::val(trim(t.substr(i, 3)));
            const Num digito = Num::val(t.substr(i + 3, 1));
            p.facturas.emplace_back(int(familia.toLong()), int(digito.toLong()));
        }
        return p;
    }
    Num ultimo() const { return primero + Num(int(facturas.size()) - 1); }
};

// A prepared invoice: its first line, family and digit.
struct Preparada {
    std::uint32_t registro;
    int familia;
    int digito;
};

bool dentroRango(const WorkArea& r, const Num& hasta) { return !r.eof() && r.getN("RENTANUM") <= hasta; }

// From the current record, the next prepared invoice line of the range.
bool siguientePreparada(WorkArea& r, const Num& hasta) {
    for (; dentroRango(r, hasta); r.skip())
        if (esLineaFactura(r) && numeroLineaFactura(r).isZero()) return true;
    return false;
}

// A prepared line (number 0) of the current record gets the number and
// the date; positions 13-60 stay, 61-70 end blank.  A line numbered
// already stays as it is.
void numeraLinea(Qdx& q, WorkArea& r, const Num& numero, const Date& fecha) {
    if (!numeroLineaFactura(r).isZero()) return;
    RECLOCK(q.db, q.con.keyboard, kEsperaSinLimite);  // the record is read again
    if (numeroLineaFactura(r).isZero()) {
        const std::string viejo = padRight(r.getC("TEXTO"), 70);
        r.replace("TEXTO", numero.str(4) + padRight(fecha.text(), 8) + viejo.substr(12, 48) + space(10));
    }
    r.unlock();
}

// The prepared lines of the invoice of the current record get the number
// and the date.  Leaves the area after the invoice's last line.
void numeraLineas(Qdx& q, WorkArea& r, int familia, int digito, const Num& numero, const Date& fecha) {
    while (!r.eof() && esLineaFactura(r) && enteroCampo(r, "RENTANUM") == familia &&
           enteroCampo(r, "DECLANUM") == digito) {
        numeraLinea(q, r, numero, fecha);
        r.skip();
    }
}

fs::path ficheroAjustes(const Qdx& q) { return settingsPath(q.rutas.workDir); }

// The plan pending in the settings file as it stands now ("" for none).
// The file is only ever replaced whole, so it is read without its lock.
std::string planEnDisco(const Qdx& q) {
    Settings f;
    restoreSettings(f, ficheroAjustes(q));
    return f.MMEMFACPEN;
}

// The plan `texto` emptied from the settings when it is still the one
// they hold.
bool vaciaPlan(Qdx& q, const std::string& texto) {
    return actualizaSettings(q.mem, ficheroAjustes(q), [&](Settings& f) {
        if (f.MMEMFACPEN == texto) f.MMEMFACPEN.clear();
    });
}

}  // namespace

NumeracionPendiente terminaNumeracionPendiente(Qdx& q) {
    NumeracionPendiente res;
    const std::string texto = planEnDisco(q);
    if (texto.empty()) return res;
    const std::optional<PlanNumeracion> plan = PlanNumeracion::lee(texto);
    if (!plan || plan->facturas.empty()) {
        // Nothing can be read of it: there is nothing to finish.
        vaciaPlan(q, texto);
        return res;
    }
    res.habia = true;
    res.desde = plan->primero;
    res.hasta = plan->ultimo();
    const int anterior = q.db.current;
    WorkArea& r = q.db.select(kAreaRenta14);
    struct Vuelta {
        Qdx& q;
        int area;
        ~Vuelta() { q.db.select(area); }
    } vuelta{q, anterior};
    ReservasNumeracion reservas(q);
    for (std::size_t i = 0; i < plan->facturas.size(); ++i) {
        const auto [familia, digito] = plan->facturas[i];
        // A family chosen at another station waits: its invoice may be open
        // in the preparation there, which would write it back unnumbered.
        if (!reservas.toma(familia)) {
            ++res.enUso;
            continue;
        }
        const Num numero = plan->primero + Num(int(i));
        recorreClave(r, kOrdenPatrimonio, claveDeclaranteClase(familia, digito, kClaveLineaFactura),
                     [&](WorkArea& e) {
                         numeraLinea(q, e, numero, plan->fecha);
                         return true;
                     });
    }
    if (res.enUso == 0) res.error = !vaciaPlan(q, texto);
    res.pendiente = res.enUso > 0 || res.error;
    return res;
}

ResultadoNumeracion numeraFacturas(Qdx& q, const Num& desde, const Num& hasta, const Num& primero, const Date& fecha,
                                   const AlNumerar& alNumerar) {
    ResultadoNumeracion res;
    // A run cut short is finished first; while part of it waits for a
    // family in use elsewhere, no new numbers are taken.
    const NumeracionPendiente pendiente = terminaNumeracionPendiente(q);
    res.anterior = pendiente;
    if (pendiente.pendiente) {
        res.fin = FinNumeracion::Pendiente;
        return res;
    }
    const int anterior = q.db.current;
    WorkArea& r = q.db.select(kAreaRenta14);
    OrdenRenta14 orden(r, kOrdenPatrimonio);
    struct Vuelta {
        Qdx& q;
        int area;
        ~Vuelta() { q.db.select(area); }
    } vuelta{q, anterior};

    // The prepared invoices of the range, in order of family and digit.
    std::vector<Preparada> preparadas;
    primeraFamiliaDesde(r, desde);
    while (siguientePreparada(r, hasta)) {
        const Preparada p{r.numeroRegistro(), enteroCampo(r, "RENTANUM"), enteroCampo(r, "DECLANUM")};
        preparadas.push_back(p);
        while (!r.eof() && esLineaFactura(r) && enteroCampo(r, "RENTANUM") == p.familia &&
               enteroCampo(r, "DECLANUM") == p.digito)
            r.skip();
    }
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

    // Their numbers, taken at once under the settings file's lock: the
    // settings hold the last of them before any is written, so that
    // another station's new invoice never gets one of them.
    // The same write that takes them notes which invoice each one is for.
    std::string planTexto;
    const NumeroAsignado a = asignaNumerosFactura(
        q, primero, fecha, static_cast<int>(libres.size()), [&](Settings& f, const NumeroAsignado& bloque) {
            PlanNumeracion plan{bloque.numero, bloque.fecha, {}};
            for (int i = 0; i < bloque.cantidad; ++i)
                plan.facturas.emplace_back(libres[std::size_t(i)].familia, libres[std::size_t(i)].digito);
            planTexto = plan.texto();
            f.MMEMFACPEN = planTexto;
        });
    if (a.cantidad == 0) {
        res.fin = a.escrito ? FinNumeracion::Limite : FinNumeracion::Error;
        return res;
    }
    if (a.cantidad < static_cast<int>(libres.size())) res.fin = FinNumeracion::Limite;
    q.db.select(kAreaRenta14);
    for (int i = 0; i < a.cantidad; ++i) {
        const Preparada& p = libres[static_cast<std::size_t>(i)];
        const Num numero = a.numero + Num(i);
        r.go(p.registro);
        numeraLineas(q, r, p.familia, p.digito, numero, a.fecha);
        ++res.numeradas;
        res.ultimo = numero;
        res.fecha = a.fecha;
        if (alNumerar) alNumerar(numero, p.familia, p.digito);
        q.db.select(kAreaRenta14);
    }
    // Every line written: the plan goes.  Should the settings not take it,
    // the next run finds every line of it numbered and drops it.
    vaciaPlan(q, planTexto);
    return res;
}

namespace {

constexpr int kColCampo = 30, kColAviso = 40;

// Steps 2 to 5; false when the user leaves.
bool preguntasNumeracion(Qdx& q, Num& MNUMEROFAC, Date& MFECHAFAC, Num& MCLIENINI, Num& MCLIENFIN) {
    Screen& s = q.con.screen;
    RangoFamilias rango = rangoClientes(12);
    rango.avisoInferior = true;
    rango.filaError = 14;
    // Esc leaves the option from the number and the date, which are asked
    // until they are valid: without it there were no way out when no valid
    // value can be typed (the last number 9,999, or a last date past what
    // two-digit years reach).
    const std::string pasaAntes = q.MPASA;
    auto leeConEsc = [&q, &pasaAntes] {
        q.MPASA = "-";
        bindKey(q, key::Esc, F_ESCAREN);
        q.con.entry.read();
        unbindKey(q, key::Esc);
        const bool esc = q.MPASA == "+";
        q.MPASA = pasaAntes;
        return !esc;
    };
    for (;;) {
        s.write(8, 10, cp("Número Inicial   : "));
        for (;;) {
            F_GET(q, 8, kColCampo, MNUMEROFAC, "9,999");
            if (!leeConEsc()) return false;
            if (MNUMEROFAC > q.mem.MMEMNUMERO && MNUMEROFAC <= Num(kMaxNumeroFactura)) break;
            aviso(q);
            aviso(q);
            s.write(8, kColAviso, cp("¡ NUMERO NO VALIDO !, anterior ") + q.mem.MMEMNUMERO.str(4));
        }
        s.clear(8, kColAviso, 8, 78);
        s.write(10, 10, "Fecha a Facturar : ");
        for (;;) {
            F_GET(q, 10, kColCampo, MFECHAFAC);
            if (!leeConEsc()) return false;
            // A numbered invoice needs its date.
            if (!MFECHAFAC.isEmpty() && MFECHAFAC >= q.mem.MMEMFECHA) break;
            aviso(q);
            aviso(q);
            s.write(10, kColAviso, cp("¡ FECHA NO VALIDA !, anterior ") + q.mem.MMEMFECHA.text());
        }
        s.clear(10, kColAviso, 10, 78);
        preguntaRango(q, rango, MCLIENINI, MCLIENFIN);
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
    }
}

}  // namespace

void FACTURAR(Qdx& q) {
    Screen& s = q.con.screen;
    s.restore(q.MPANTAMENU);
    F_CENTRA(q, 3, 1, 78, " 6.2.- FACTURACION AUTOMATICA ");
    Num MNUMEROFAC = q.mem.MMEMNUMERO + 1;
    Date MFECHAFAC = q.MFECHA;
    Num MCLIENINI = 0, MCLIENFIN = 999;
    q.db.select(kAreaLista);
    // A run cut short is finished before anything is asked, and told.
    const NumeracionPendiente pendiente = terminaNumeracionPendiente(q);
    if (pendiente.error) {
        avisoTecla(q, cp("¡ NO SE PUEDE GRABAR LA CONFIGURACION ! Pulse una tecla"));
        return;
    }
    if (pendiente.habia) {
        if (pendiente.pendiente) {
            avisoTecla(q, cp("¡ NUMERACION INTERRUMPIDA: FAMILIA EN USO EN OTRO PUESTO ! Pulse una tecla"));
            return;
        }
        avisoTecla(q, cp("¡ NUMERACION INTERRUMPIDA TERMINADA: FACTURAS ") + trim(pendiente.desde.str(4)) + " A " +
                          trim(pendiente.hasta.str(4)) + " ! Pulse una tecla");
        MNUMEROFAC = std::max(q.mem.MMEMNUMERO, pendiente.hasta) + 1;
    }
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
        avisoTecla(q, cp("¡ CONFIGURACION NO GRABADA: QUEDAN FACTURAS SIN NUMERAR ! Pulse una tecla"));
    if (res.enUso > 0)
        avisoTecla(q, cp("¡ ") + std::to_string(res.enUso) +
                          cp(" FACTURA(S) SIN NUMERAR: EN USO EN OTRO PUESTO ! Pulse una tecla"));
    avisoTecla(q, "PROCESO TERMINADO, Pulse una tecla ...");
}

}  // namespace qdx
