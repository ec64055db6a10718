/*
 * Holds the return's tables in memory: the member records (lista_) and the elements (renta_). Each
 * has a parallel deletion vector and 1-based record numbers. Elements are indexed by family and
 * declarant, ordered by section and by class, and the index is rebuilt lazily once an element is
 * added. grupoLeido caches each group's copy until inicio(true) clears it, or until an element is
 * added.
 */
#include "calc/source.h"

#include <algorithm>
#include <cstdio>

namespace qdx {

// A missing field reads as an empty string, and in num as zero.
std::string MemTables::Registro::text(std::string_view field) const {
    auto it = campos.find(field);
    return it == campos.end() ? std::string() : it->second;
}

Num MemTables::Registro::num(std::string_view field) const {
    auto it = campos.find(field);
    return it == campos.end() ? Num() : Num::val(it->second);
}

std::optional<int> MemTables::Registro::year(std::string_view field) const {
    auto it = campos.find(field);
    // The field must hold at least the eight characters that setDate writes. Example: "19640312"
    // gives 1964. A non-digit in the first four characters, or a year of 0, gives no year.
    if (it == campos.end() || it->second.size() < 8) return std::nullopt;
    const std::string& s = it->second;
    int y = 0;
    for (int i = 0; i < 4; ++i) {
        char c = s[static_cast<size_t>(i)];
        if (c < '0' || c > '9') return std::nullopt;
        y = y * 10 + (c - '0');
    }
    if (y == 0) return std::nullopt;
    return y;
}

MemTables::Registro& MemTables::Registro::set(std::string_view field, std::string value) {
    campos[std::string(field)] = std::move(value);
    // The cached RENTANUM and DECLANUM may have changed, so leeClave must parse them again.
    claveLeida_ = false;
    return *this;
}

// Parses the two key fields once and keeps them, so buscaMiembro's scan does not convert text to
// Num on every record.
void MemTables::Registro::leeClave() const {
    if (claveLeida_) return;
    rentanum_ = num("RENTANUM");
    declanum_ = num("DECLANUM");
    claveLeida_ = true;
}

MemTables::Registro& MemTables::Registro::setNum(std::string_view field, const Num& v) {
    return set(field, v.toString(2));
}

MemTables::Registro& MemTables::Registro::setDate(std::string_view field, int y, int m, int d) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d%02d%02d", y, m, d);
    return set(field, buf);
}

long MemTables::addLista(int rentanum, int declanum) {
    lista_.emplace_back();
    borradoLista_.push_back(false);
    lista_.back().setNum("RENTANUM", rentanum).setNum("DECLANUM", declanum);
    // The new record's number is the list size, so it is 1-based and always matches lista() and
    // buscaMiembro.
    return static_cast<long>(lista_.size());
}

Elemento& MemTables::addElemento(int rentanum, int declanum, std::string apartado, std::string texto) {
    Elemento e;
    e.recno = static_cast<long>(renta_.size()) + 1;
    e.rentanum = rentanum;
    e.declanum = declanum;
    // The section is forced to two characters and the text to seventy, padding with spaces or
    // cutting.
    apartado.resize(2, ' ');
    e.apartado = std::move(apartado);
    e.clave = "  ";
    texto.resize(70, ' ');
    e.texto = std::move(texto);
    renta_.push_back(std::move(e));
    borradoRenta_.push_back(false);
    // Groups already read were copied from the old index, so both the index and that cache are
    // dropped.
    indiceVale_ = false;
    leidos_.clear();
    return renta_.back();
}

Elemento& MemTables::addBien(int rentanum, int declanum, std::string clave, const Num& valor, std::string texto) {
    // A good has a blank section, which F_QDXCALRE skips when it accumulates. Its value is stored
    // in cents.
    Elemento& e = addElemento(rentanum, declanum, "  ", std::move(texto));
    clave.resize(2, ' ');
    e.clave = std::move(clave);
    e.valor = aCentimos(valor);
    return e;
}

long MemTables::buscaMiembro(long regislis, int family, int digit) {
    // Returns 0 when there is no family record, and also when no later record matches.
    if (regislis < 1) return 0;
    // The walk of the family-number index from the family record: the
    // family's later records in record order, whatever lies between them.
    const Num fam(family), dig(digit);
    for (size_t i = static_cast<size_t>(regislis - 1); i < lista_.size(); ++i) {
        if (borradoLista_[i]) continue;
        const Registro& r = lista_[i];
        r.leeClave();
        if (r.rentanum_ != fam) continue;
        if (r.declanum_ == dig) return static_cast<long>(i) + 1;
    }
    return 0;
}

const RegistroLista& MemTables::lista(long recno) {
    // A record number that is out of range, or that points to a deleted record, gives the shared
    // empty record.
    if (recno < 1 || static_cast<size_t>(recno) > lista_.size() || borradoLista_[static_cast<size_t>(recno - 1)])
        return vacio_;
    return lista_[static_cast<size_t>(recno - 1)];
}

void MemTables::inicio(bool acumulacion) {
    // With no accumulation the cached groups are kept, so any later call reuses them.
    if (acumulacion) leidos_.clear();
}

const std::vector<Elemento>& MemTables::grupoLeido(int family, int digit) {
    auto [it, nuevo] = leidos_.try_emplace({family, digit});
    // The group is built on its first request only. Later calls return the same vector.
    if (nuevo) grupo(family, digit, it->second);
    return it->second;
}

void MemTables::indexa() {
    if (indiceVale_) return;
    indice_.clear();
    // Each key's positions start out in record order. stable_sort keeps that order among elements
    // with equal section or class.
    for (size_t i = 0; i < renta_.size(); ++i) indice_[{renta_[i].rentanum, renta_[i].declanum}].push_back(i);
    indiceClases_ = indice_;
    for (auto& [k, v] : indice_)
        std::stable_sort(v.begin(), v.end(),
                         [&](size_t a, size_t b) { return renta_[a].apartado < renta_[b].apartado; });
    for (auto& [k, v] : indiceClases_)
        std::stable_sort(v.begin(), v.end(), [&](size_t a, size_t b) { return renta_[a].clave < renta_[b].clave; });
    indiceVale_ = true;
}

void MemTables::grupo(int family, int digit, std::vector<Elemento>& out) {
    out.clear();
    indexa();
    auto it = indice_.find({family, digit});
    if (it == indice_.end()) return;
    // Copies skip deleted elements. Elements of one section come out next to each other, which the
    // runs in F_QDXCALRE rely on.
    for (size_t i : it->second)
        if (!borradoRenta_[i]) out.push_back(renta_[i]);
}

void MemTables::grupoClases(int family, int digit, std::vector<Elemento>& out) {
    out.clear();
    indexa();
    // Same as grupo, but ordered by class instead of section.
    auto it = indiceClases_.find({family, digit});
    if (it == indiceClases_.end()) return;
    for (size_t i : it->second)
        if (!borradoRenta_[i]) out.push_back(renta_[i]);
}

}  // namespace qdx
