// The calculation's view of the open tables: LISTA14 and RENTA14 in their
// work areas, RENTA14 under its first order (family, declarant, section).
// A declarant's elements are read as one group (WorkArea::grupoClave); the
// RENTA14 area's position is left where it was.
#pragma once

#include "calc/source.h"
#include "platform/workarea.h"

#include <map>
#include <string>

namespace qdx {

class DbfCalcTables : public CalcTables {
public:
    DbfCalcTables(WorkArea& lista, WorkArea& renta) : lista_(lista), renta_(renta) {}

    void inicio(bool acumulacion) override {
        cache_.clear();
        miembros_.clear();
        familiaLeida_ = -1;
        if (acumulacion) grupos_.clear();
    }
    long buscaMiembro(long regislis, int family, int digit) override;
    const RegistroLista& lista(long recno) override;
    void situaLista(long recno) override;
    void grupo(int family, int digit, std::vector<Elemento>& out) override;
    const std::vector<Elemento>& grupoLeido(int family, int digit) override;

    // A LISTA14 record read once: its bytes and the table's fields.
    class Registro : public RegistroLista {
    public:
        Registro(const DbfTable* t, std::string rec) : t_(t), rec_(std::move(rec)) {}
        std::string text(std::string_view field) const override;
        Num num(std::string_view field) const override;
        std::optional<int> year(std::string_view field) const override;

    private:
        const DbfField* campo(std::string_view field) const;
        const DbfTable* t_;
        std::string rec_;
    };

private:
    void leeGrupo(int family, int digit, std::vector<Elemento>& out);

    WorkArea& lista_;
    WorkArea& renta_;
    std::map<long, Registro> cache_;
    // The member records of the family last searched, by digit, found in
    // one pass over its records.
    long familiaLeida_ = -1;
    std::map<int, long> miembros_;
    // Element groups read by F_QDXCALRE, by family and digit, for the
    // F_CALCUDED of the same calculation.
    std::map<std::pair<int, int>, std::vector<Elemento>> grupos_;
    GrupoRegistros leidos_;  // the RENTA14 records of the group being read
};

}  // namespace qdx
