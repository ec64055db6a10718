#include "calc/tablas_dbf.h"

#include <algorithm>

namespace qdx {

namespace {

// An amount field in cents.  The usual form (blanks, a sign, digits, a
// point and at most two decimals) is read directly; anything else goes
// through the table engine's reading and is rounded to cents.
long long centimos(const DbfField& f, std::string_view rec) {
    std::string_view b = fieldBytes(f, rec);
    size_t i = 0;
    while (i < b.size() && b[i] == ' ') ++i;
    bool neg = false;
    if (i < b.size() && (b[i] == '-' || b[i] == '+')) neg = b[i++] == '-';
    long long v = 0;
    int dec = -1;
    bool ok = true;
    size_t digits = 0;
    for (; i < b.size(); ++i) {
        char ch = b[i];
        if (ch >= '0' && ch <= '9') {
            if (dec >= 0 && ++dec > 2) { ok = false; break; }
            v = v * 10 + (ch - '0');
            if (++digits > 16) { ok = false; break; }
        } else if (ch == '.' && dec < 0) {
            dec = 0;
        } else {
            ok = false;
            break;
        }
    }
    if (!ok) return round2(readNumeric(f, rec) * Num(100)).toLong();
    for (int d = dec < 0 ? 0 : dec; d < 2; ++d) v *= 10;
    return neg ? -v : v;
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
    const long clave = regislis * 1000 + family;
    if (familiaLeida_ != clave) {
        // One pass from the family record while the family number holds:
        // the first record of each digit, kept for the rest of the step.
        miembros_.clear();
        lista_.go(static_cast<std::uint32_t>(regislis));
        const Num fam(family);
        const DbfTable* t = &lista_.table();
        while (!lista_.eof() && lista_.getN("RENTANUM") == fam) {
            const long r = static_cast<long>(lista_.numeroRegistro());
            const int d = static_cast<int>(lista_.getN("DECLANUM").toLong());
            if (!miembros_.count(d)) {
                miembros_[d] = r;
                cache_.emplace(r, Registro(t, lista_.record()));
            }
            lista_.skip();
        }
        familiaLeida_ = clave;
    }
    auto it = miembros_.find(digit);
    return it == miembros_.end() ? 0 : it->second;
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
    auto leido = grupos_.find({family, digit});
    if (leido != grupos_.end()) {
        out = leido->second;
        return;
    }
    leeGrupo(family, digit, out);
    grupos_[{family, digit}] = out;
}

void DbfCalcTables::leeGrupo(int family, int digit, std::vector<Elemento>& out) {
    out.clear();
    const std::string key = Num(family).str(3) + std::to_string(digit);
    if (renta_.grupoClave(key, leidos_) == 0) return;
    const DbfTable& t = renta_.table();
    const DbfField& fAp = t.field("APARTADO");
    const DbfField& fTx = t.field("TEXTO");
    const DbfField& fEl = t.field("ELEMENTO");
    out.reserve(leidos_.size());
    for (size_t i = 0; i < leidos_.size(); ++i) {
        const std::string_view rec = leidos_.record(i);
        Elemento e;
        e.recno = static_cast<long>(leidos_.recnos[i]);
        e.rentanum = family;
        e.declanum = digit;
        e.apartado = readChar(fAp, rec);
        e.texto = readChar(fTx, rec);
        e.elemento = static_cast<int>(readNumeric(fEl, rec).toLong());
        for (int k = 1; k <= 45 && 10 + k <= t.fieldCount(); ++k) {
            const DbfField& f = t.field(10 + k - 1);
            e.cents[static_cast<size_t>(k)] = centimos(f, rec);
        }
        out.push_back(std::move(e));
    }
}

}  // namespace qdx
