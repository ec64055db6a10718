#include "kit/calculo.h"

#include <algorithm>
#include <stdexcept>
#include <utility>
#include <vector>

#include "calc/calculo.h"
#include "calc/tablas_dbf.h"
#include "kit/areas.h"

namespace qdx {

namespace {

// RENTA14's first order, family, declarant and section: the one the
// calculation reads a declarant's elements by.
constexpr int kOrdenCalculo = 1;

// The calculation's view of the tables with only the elements of one
// section in the groups.
class SoloApartado : public CalcTables {
public:
    SoloApartado(CalcTables& t, std::string_view apartado) : t_(t), apartado_(apartado) {}
    void inicio(bool acumulacion) override { t_.inicio(acumulacion); }
    long buscaMiembro(long regislis, int family, int digit) override {
        return t_.buscaMiembro(regislis, family, digit);
    }
    const RegistroLista& lista(long recno) override { return t_.lista(recno); }
    void situaLista(long recno) override { t_.situaLista(recno); }
    void grupo(int family, int digit, std::vector<Elemento>& out) override {
        t_.grupo(family, digit, out);
        std::erase_if(out, [this](const Elemento& e) { return e.apartado != apartado_; });
    }
    void grupoClases(int family, int digit, std::vector<Elemento>& out) override {
        t_.grupoClases(family, digit, out);
    }

private:
    CalcTables& t_;
    std::string apartado_;
};

// The work areas while a calculation runs: RENTA14 under the order the
// calculation reads by, put back as the caller had it on every way out
// (the record stays where it was: the calculation reads RENTA14 without
// moving it); area 5 selected at the end, as the steps leave LISTA14
// standing on the record they name; M_LLAMAACA false again.  The view of
// the tables reads into the storage the caller's CalcContext keeps.
class Areas {
public:
    Areas(Qdx& q, CalcContext& c)
        : q_(q), c_(c), renta_(q.db.area(kAreaRenta14)), orden_(renta_.orden()),
          tablas_(q.db.area(kAreaLista), renta_, c.almacen) {
        if (orden_ != kOrdenCalculo) renta_.orden(kOrdenCalculo);
    }
    ~Areas() {
        if (renta_.used() && renta_.orden() != orden_) renta_.orden(orden_);
        q_.db.select(kAreaLista);
        c_.M_LLAMAACA = false;
    }
    Areas(const Areas&) = delete;
    Areas& operator=(const Areas&) = delete;

    DbfCalcTables& tablas() { return tablas_; }

private:
    Qdx& q_;
    CalcContext& c_;
    WorkArea& renta_;
    int orden_;
    DbfCalcTables tablas_;
};

}  // namespace

Declaracion Declaracion::individual(char digito) {
    if (digito < '1' || digito > '8') throw std::invalid_argument("declarante fuera de 1..8");
    return Declaracion(std::string(1, digito), false);
}

Declaracion Declaracion::conjunta(const FamiliaActual& f) {
    std::string digitos;
    for (char d : f.MMENUDECLA)
        if (d >= '1' && d <= '8') digitos += d;
    return Declaracion(std::move(digitos), true);
}

void preparaCalculo(const FamiliaActual& f, CalcContext& c, const Declaracion& d, std::string_view modo) {
    c.familia = &f;
    c.MCLADEC = "O";
    c.MOBLDEC = "-";
    const std::string familia = Declaracion::conjunta(f).digitos();
    c.MMAX = static_cast<int>(familia.size());
    if (d.esConjunta()) {
        c.MDECLAR = "0";
        c.MPOS = c.MMAX + 1;
        c.M_LLAMAACA = false;
    } else {
        c.MDECLAR = d.digitos();
        const auto p = familia.find(d.digitos()[0]);
        c.MPOS = p == std::string::npos ? 1 : static_cast<int>(p) + 1;
        // A declarant who is not among the filing digits still gets an
        // individual return.
        c.MMAX = std::max(c.MMAX, c.MPOS);
        c.M_LLAMAACA = modo != "SI";
    }
}

void calculaRenta(Qdx& q, const FamiliaActual& f, CalcContext& c, const Declaracion& d, std::string_view modo,
                  const std::function<void(CalcContext&)>& entrePasos) {
    Areas areas(q, c);
    preparaCalculo(f, c, d, modo);
    F_QDXCALRE(c, areas.tablas(), d.digitos());
    if (entrePasos) entrePasos(c);
    F_CALCUDED(c, areas.tablas(), d.digitos(), modo);
}

void acumulaRenta(Qdx& q, CalcContext& c, const Declaracion& d, std::string_view soloApartado) {
    Areas areas(q, c);
    preparaCalculo(q, c, d);
    if (soloApartado.empty()) {
        F_QDXCALRE(c, areas.tablas(), d.digitos());
    } else {
        SoloApartado apartado(areas.tablas(), soloApartado);
        F_QDXCALRE(c, apartado, d.digitos());
    }
}

}  // namespace qdx
