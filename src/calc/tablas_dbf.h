// The calculation's view of the open tables: LISTA14 and RENTA14 in their
// work areas, RENTA14 under its first order (family, declarant, section)
// for the income tax and its third order (family, declarant, class) for
// the wealth tax.  A declarant's records are read as one group
// (WorkArea::grupoClave); the RENTA14 area's position is left where it was.
#pragma once

#include "calc/almacen_lectura.h"
#include "calc/source.h"
#include "platform/workarea.h"

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace qdx {

class DbfCalcTables : public CalcTables {
public:
    // `ordenClases`: the number of RENTA14's order by family, declarant and
    // class in the area's index list.  The storage of the reading is the
    // view's own: it lasts as long as the view.
    DbfCalcTables(WorkArea& lista, WorkArea& renta, int ordenClases = 3);
    // The storage borrowed from `almacen` for the view's life and given
    // back at its end (see AlmacenLectura): what an earlier view left
    // there serves this one.  `almacen` must outlive the view.
    DbfCalcTables(WorkArea& lista, WorkArea& renta, AlmacenLectura& almacen, int ordenClases = 3);
    ~DbfCalcTables() override;
    DbfCalcTables(const DbfCalcTables&) = delete;
    DbfCalcTables& operator=(const DbfCalcTables&) = delete;

    void inicio(bool acumulacion) override {
        cache_.clear();
        miembros_.clear();
        if (familiaLeida_ != -1) a_->familiaAnterior = familiaLeida_;
        familiaLeida_ = -1;
        a_->porDeclarante.familia = -1;
        if (acumulacion) usados_ = 0;
    }
    long buscaMiembro(long regislis, int family, int digit) override;
    const RegistroLista& lista(long recno) override;
    void situaLista(long recno) override;
    void grupo(int family, int digit, std::vector<Elemento>& out) override;
    const std::vector<Elemento>& grupoLeido(int family, int digit) override;
    // Under the class order, read from its index without switching the
    // area to it.
    void grupoClases(int family, int digit, std::vector<Elemento>& out) override;
    const std::vector<Elemento>& grupoClasesLeido(int family, int digit) override;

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

    // An amount field of RENTA14 and the two images of zero that need no
    // parsing: the number 0 written at the field's decimals, and blanks.
    struct Importe {
        DbfField f;
        std::size_t off = 0, len = 0;
        int decimals = 0;
        std::string cero;
        // For fields of 8 to 16 bytes: the first and the last 8 bytes of
        // the zero image, compared as two words.
        bool palabras = false;
        std::uint64_t cero1 = 0, cero2 = 0;
    };

private:
    // Every RENTA14 record of one family under one order that leads with
    // the family and the declarant digit, read in one pass over the index
    // and the table, with each record's digit: the element groups of all
    // its declarants, one after another in index order.
    struct Familia {
        int familia = -1;  // the family read; -1 none
        int orden = 0;     // under this order
        GrupoRegistros registros;
        std::vector<int> digitos;
    };

    // The records of the group of `family` and `digit` under the area's
    // current order: records desde..hasta of `g`.  With `f`, under an
    // order that leads with family and digit, they are taken from the
    // family's records, read once for all its digits; else the group is
    // read on its own.
    struct Crudo {
        const GrupoRegistros* g;
        std::size_t desde, hasta;
        std::string_view bytes() const {
            return std::string_view(g->bytes).substr(desde * g->recLen, (hasta - desde) * g->recLen);
        }
        const std::uint32_t* recnos() const { return g->recnos.data() + desde; }
    };
    Crudo leeCrudo(int family, int digit, Familia* f);
    bool ordenPorDeclarante();
    void pasaElementos(const GrupoRegistros& g, std::size_t desde, std::size_t hasta, int family, int digit,
                       std::vector<Elemento>& out, bool importes);
    void preparaFormato(const DbfTable& t);
    void anotaMiembro(const DbfTable* t, const DbfField& fDec, long recno, std::string_view rec);
    bool miembrosDelGrupo(long regislis, int family);
    void miembrosRecorriendo(long regislis, int family);

    // A group read in this step: its family and digit and its elements.
    // The slots and their elements are kept from one calculation to the
    // next: reading a group again reuses their storage, and a group whose
    // records are byte for byte those a slot was made from takes that
    // slot's elements without making them again.
    struct Grupo {
        int family = 0, digit = 0;
        std::vector<Elemento> elementos;
        // The records they were made from, and the layout they were read
        // under (Almacen::versionFormato; 0 none).
        std::string bytes;
        std::vector<std::uint32_t> recnos;
        std::uint64_t formato = 0;
        // The reading they came from (GrupoRegistros::version; 0 none) and
        // where in it: while it reads the same, so do they.
        std::uint64_t fuente = 0;
        std::size_t desde = 0, hasta = 0;
    };

    WorkArea& lista_;
    WorkArea& renta_;
    std::map<long, Registro> cache_;
    // The member records of the family last searched, by digit, found in
    // one pass over its records.
    long familiaLeida_ = -1;
    std::map<int, long> miembros_;
    // Where RENTA14's fields lie, worked out for one layout and kept by
    // value: it holds for any table open with the same fields.
    struct Formato {
        std::vector<DbfField> campos;  // the layout it was worked out for
        DbfField apartado, texto, elemento, clave;
        Importe valor, valorant;        // VALOR, VALORANT
        std::vector<Importe> importes;  // VALOR1.. in order
        // The record's bytes up to the last of the fields before VALOR1:
        // all that a reading without the amounts needs.
        std::size_t cabeza = 0;
    };

    // Where the reading goes, its storage reused from one calculation to
    // the next: each calculation comes with a view of its own, and the
    // operation's AlmacenLectura carries this from one view to the next.
    struct Almacen {
        // Element groups read by F_QDXCALRE, by family and digit, for the
        // F_CALCUDED of the same calculation.  The first usados_ slots
        // hold this calculation's groups.
        std::deque<Grupo> grupos;
        GrupoRegistros familia;  // the LISTA14 records of the family last searched
        // The family record and number (as familiaLeida_) searched by the
        // last step that searched one; -1 none.
        long familiaAnterior = -1;
        GrupoRegistros leidos;   // the RENTA14 records of the group being read
        Familia porDeclarante;   // the family under the order of the groups
        // The last groups read under the class order, each with the bytes
        // it was made from: a group read again whose records are those
        // bytes takes its elements as they are.  Used in turn.
        std::array<Grupo, 4> clases;
        std::size_t siguienteClases = 0;
        Formato formato;
        std::uint64_t versionFormato = 0;  // raised whenever `formato` is worked out anew
    };
    friend struct AlmacenLectura::Contenido;
    // The storage held while the view lives, its owner (null: the view's
    // own) and the reading within it.
    std::unique_ptr<AlmacenLectura::Contenido> contenido_;
    AlmacenLectura* dueno_ = nullptr;
    Almacen* a_;
    std::size_t usados_ = 0;
    int ordenClases_;
};

struct AlmacenLectura::Contenido {
    DbfCalcTables::Almacen a;
};

}  // namespace qdx
