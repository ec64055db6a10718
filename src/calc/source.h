// How the calculation reads the family table LISTA14 and the return-entry
// table RENTA14.  The calculation sees them through this narrow interface
// (a record's fields by name, one declarant's element group in index
// order), so the same code runs on the .DBF work areas and on tables that
// tests fill in memory.
#pragma once

#include "platform/num.h"

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qdx {

// One RENTA14 record as the calculation reads it.
// An amount in whole cents, rounded half away from zero: 0.005 is 1 cent.
inline long long aCentimos(const Num& v) { return roundTo(v * Num(100), 0).toLong(); }

struct Elemento {
    long recno = 0;
    int rentanum = 0;
    int declanum = 0;
    std::string apartado;        // two characters; "  " for no income item
    int elemento = 0;
    std::string clave;           // CLAVE, two characters: wealth class, "BA" ...; "  " none
    std::string texto;           // TEXTO, 70 characters
    // VALOR and VALORANT, the wealth item's value and last year's, in cents.
    long long valor = 0, valorant = 0;
    // VALOR1..VALOR45 at 1..45, in cents: the fields hold two decimals, and
    // whole numbers keep the sums of a large return fast and exact.
    std::array<long long, 46> cents{};

    long long C(int k) const { return cents.at(static_cast<size_t>(k)); }
    Num V(int k) const { return Num::ratio(C(k), 100); }
    // Sets amount k, rounded to cents.
    void set(int k, const Num& v) { cents.at(static_cast<size_t>(k)) = aCentimos(v); }
    Num valorNum() const { return Num::ratio(valor, 100); }
    Num valorantNum() const { return Num::ratio(valorant, 100); }
    // Character at 1-based column c of TEXTO; a blank past its end.
    char col(int c) const {
        return c >= 1 && static_cast<size_t>(c) <= texto.size() ? texto[static_cast<size_t>(c - 1)] : ' ';
    }
};

// A LISTA14 record.  A missing record reads as the empty record: blank
// texts, zero numbers, empty dates.
class RegistroLista {
public:
    virtual ~RegistroLista() = default;
    virtual std::string text(std::string_view field) const = 0;
    virtual Num num(std::string_view field) const = 0;
    // Year of a date field; nullopt for the empty date.
    virtual std::optional<int> year(std::string_view field) const = 0;
};

class CalcTables {
public:
    virtual ~CalcTables() = default;

    // Start of a calculation step: LISTA14 records read before may have
    // changed (finishing writes the first pass's results between the two
    // steps).  `acumulacion` is true at the start of F_QDXCALRE, when the
    // elements are read anew; F_CALCUDED, called right after it, may use
    // the same reading of the elements.
    virtual void inicio(bool acumulacion) { (void)acumulacion; }

    // LISTA14: from the record `regislis` forward, the record of `family`
    // whose DECLANUM is `digit`; 0 when there is none.
    virtual long buscaMiembro(long regislis, int family, int digit) = 0;
    // The record `recno` (0 or unknown: the empty record).
    virtual const RegistroLista& lista(long recno) = 0;
    // Where the LISTA14 work area is left standing.
    virtual void situaLista(long recno) = 0;

    // RENTA14: the records of family and declarant digit in the order of
    // the first index (APARTADO, then record number), deleted records left
    // out.  The record pointer ends on the first record after the group.
    virtual void grupo(int family, int digit, std::vector<Elemento>& out) = 0;

    // The same group without a copy where the tables keep it read: valid
    // until the next call on these tables.
    virtual const std::vector<Elemento>& grupoLeido(int family, int digit) {
        grupo(family, digit, leido_);
        return leido_;
    }

    // RENTA14 under its third order (family, declarant, CLAVE): the records
    // of family and declarant digit by class, records of one class in
    // record order, deleted records left out.  What the wealth calculation
    // reads: CLAVE, TEXTO, VALOR and VALORANT of each (the amounts VALOR1..
    // may be left at 0).
    virtual void grupoClases(int family, int digit, std::vector<Elemento>& out) = 0;

    // The same group without a copy where the tables keep it read: valid
    // until the next call on these tables.
    virtual const std::vector<Elemento>& grupoClasesLeido(int family, int digit) {
        grupoClases(family, digit, leidoClases_);
        return leidoClases_;
    }

private:
    std::vector<Elemento> leido_, leidoClases_;
};

// Tables held in memory: the fixtures of the tests and benchmarks.
class MemTables : public CalcTables {
public:
    class Registro : public RegistroLista {
    public:
        std::map<std::string, std::string, std::less<>> campos;
        std::string text(std::string_view field) const override;
        Num num(std::string_view field) const override;
        std::optional<int> year(std::string_view field) const override;
        // Dates are kept as "YYYYMMDD", blank for the empty date.
        Registro& set(std::string_view field, std::string value);
        Registro& setNum(std::string_view field, const Num& v);
        Registro& setDate(std::string_view field, int y, int m, int d);

    private:
        friend class MemTables;
        // RENTANUM and DECLANUM as numbers, read once for the walks of
        // the family index; any change of a field reads them anew.
        void leeClave() const;
        mutable bool claveLeida_ = false;
        mutable Num rentanum_, declanum_;
    };

    // Appends a LISTA14 record and returns its record number.
    long addLista(int rentanum, int declanum);
    Registro& listaRec(long recno) { return lista_.at(static_cast<size_t>(recno - 1)); }
    void borraLista(long recno) { borradoLista_.at(static_cast<size_t>(recno - 1)) = true; }

    // Appends a RENTA14 record and returns it for filling.
    Elemento& addElemento(int rentanum, int declanum, std::string apartado, std::string texto = "X");
    // Appends a free wealth item (APARTADO "  ", ELEMENTO 0) of class
    // `clave` worth `valor`.
    Elemento& addBien(int rentanum, int declanum, std::string clave, const Num& valor, std::string texto = "X");
    void borraElemento(long recno) {
        borradoRenta_.at(static_cast<size_t>(recno - 1)) = true;
        leidos_.clear();
    }

    long buscaMiembro(long regislis, int family, int digit) override;
    const RegistroLista& lista(long recno) override;
    void situaLista(long recno) override { listaActual_ = recno; }
    void inicio(bool acumulacion) override;
    void grupo(int family, int digit, std::vector<Elemento>& out) override;
    const std::vector<Elemento>& grupoLeido(int family, int digit) override;
    void grupoClases(int family, int digit, std::vector<Elemento>& out) override;

    long listaActual() const { return listaActual_; }

    // Every record in record order, with its deletion mark: what a copy
    // into other tables needs.
    size_t numLista() const { return lista_.size(); }
    const Registro& registroLista(size_t i) const { return lista_.at(i); }
    bool listaBorrado(size_t i) const { return borradoLista_.at(i); }
    size_t numRenta() const { return renta_.size(); }
    const Elemento& registroRenta(size_t i) const { return renta_.at(i); }
    bool rentaBorrado(size_t i) const { return borradoRenta_.at(i); }

private:
    std::vector<Registro> lista_;
    std::vector<bool> borradoLista_;
    std::vector<Elemento> renta_;
    std::vector<bool> borradoRenta_;
    // Index of RENTA14 by family and digit, rebuilt after appends: in the
    // first order (by section) and in the third (by class).
    void indexa();
    std::map<std::pair<int, int>, std::vector<size_t>> indice_, indiceClases_;
    bool indiceVale_ = false;
    // Groups read since the start of the accumulation: the second step
    // walks the same groups again.
    std::map<std::pair<int, int>, std::vector<Elemento>> leidos_;
    Registro vacio_;
    long listaActual_ = 0;
};

}  // namespace qdx
