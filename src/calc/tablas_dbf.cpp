#include "calc/tablas_dbf.h"

#include <algorithm>

namespace qdx {

namespace {

// Whether a numeric field holds anything but zero: most amounts of an
// element are empty, and skipping them saves the exact parse.
bool tieneValor(std::string_view bytes) {
    return std::any_of(bytes.begin(), bytes.end(), [](char ch) { return ch >= '1' && ch <= '9'; });
}

}  // namespace

const DbfField* DbfCalcTables::Registro::campo(std::string_view field) const {
    if (!t_) return nullptr;
    int i = t_->fieldIndex(field);
    return i < 0 ? nullptr : &t_->field(i);
}

std::string DbfCalcTables::Registro::text(std::string_view field) const {
    const DbfField* f = campo(field);
    return f ? readChar(*f, rec_) : std::string();
}

Num DbfCalcTables::Registro::num(std::string_view field) const {
    const DbfField* f = campo(field);
    return f ? readNumeric(*f, rec_) : Num();
}

std::optional<int> DbfCalcTables::Registro::year(std::string_view field) const {
    const DbfField* f = campo(field);
    if (!f) return std::nullopt;
    std::string d = readDateText(*f, rec_);
    int y = 0;
    for (size_t i = 0; i < 4 && i < d.size(); ++i) {
        if (d[i] < '0' || d[i] > '9') return std::nullopt;
        y = y * 10 + (d[i] - '0');
    }
    if (d.size() < 8 || y == 0) return std::nullopt;
    return y;
}

long DbfCalcTables::buscaMiembro(long regislis, int family, int digit) {
    if (regislis < 1) return 0;
    lista_.go(static_cast<std::uint32_t>(regislis));
    const Num fam(family), dig(digit);
    while (!lista_.eof() && lista_.getN("RENTANUM") == fam) {
        if (lista_.getN("DECLANUM") == dig) return static_cast<long>(lista_.numeroRegistro());
        lista_.skip();
    }
    return 0;
}

const RegistroLista& DbfCalcTables::lista(long recno) {
    auto it = cache_.find(recno);
    if (it != cache_.end()) return it->second;
    const DbfTable* t = &lista_.table();
    std::string rec;
    if (recno >= 1) {
        lista_.go(static_cast<std::uint32_t>(recno));
        if (!lista_.eof()) rec = lista_.record();
    }
    if (rec.empty()) rec = t->blankRecord();
    return cache_.emplace(recno, Registro(t, std::move(rec))).first->second;
}

void DbfCalcTables::situaLista(long recno) {
    if (recno >= 1)
        lista_.go(static_cast<std::uint32_t>(recno));
    else
        lista_.go(lista_.recCount() + 1);
}

void DbfCalcTables::grupo(int family, int digit, std::vector<Elemento>& out) {
    out.clear();
    const std::string key = Num(family).str(3) + std::to_string(digit);
    if (!renta_.busquedaClave(key)) return;
    const DbfTable& t = renta_.table();
    const DbfField& fAp = t.field("APARTADO");
    const DbfField& fTx = t.field("TEXTO");
    const DbfField& fEl = t.field("ELEMENTO");
    for (; !renta_.eof(); renta_.skip()) {
        const std::string& rec = renta_.record();
        if (renta_.currentKey().compare(0, key.size(), key) != 0) break;
        Elemento e;
        e.recno = static_cast<long>(renta_.numeroRegistro());
        e.rentanum = family;
        e.declanum = digit;
        e.apartado = readChar(fAp, rec);
        e.texto = readChar(fTx, rec);
        e.elemento = static_cast<int>(readNumeric(fEl, rec).toLong());
        for (int k = 1; k <= 45 && 10 + k <= t.fieldCount(); ++k) {
            const DbfField& f = t.field(10 + k - 1);
            if (tieneValor(fieldBytes(f, rec))) e.valor[static_cast<size_t>(k)] = readNumeric(f, rec);
        }
        out.push_back(std::move(e));
    }
}

}  // namespace qdx
