#include "calc/tablas_dbf.h"

#include <algorithm>

namespace qdx {

namespace {

// An amount field in cents.  The usual form (blanks, a sign, digits, a
// point and at most two decimals) is read directly; anything else goes
// through the table engine's reading and is rounded to cents.
long long centimos(const DbfField& f, std::string_view rec) {
    std::string_view b = fieldBytes(f, rec);
    const size_t n = b.size();
    size_t i = 0;
    while (i < n && b[i] == ' ') ++i;
    bool neg = false;
    if (i < n && (b[i] == '-' || b[i] == '+')) neg = b[i++] == '-';
    // The common case of a field with two decimals: digits, the point
    // third from the end, two digits.
    if (n >= 3 && n - i <= 16 && b[n - 3] == '.' && i <= n - 3) {
        long long v = 0;
        bool ok = true;
        for (size_t j = i; j < n - 3; ++j) {
            const unsigned dgt = static_cast<unsigned char>(b[j]) - '0';
            ok &= dgt <= 9;
            v = v * 10 + dgt;
        }
        const unsigned d1 = static_cast<unsigned char>(b[n - 2]) - '0';
        const unsigned d2 = static_cast<unsigned char>(b[n - 1]) - '0';
        if (ok && d1 <= 9 && d2 <= 9) {
            v = v * 100 + d1 * 10 + d2;
            return neg ? -v : v;
        }
    }
    long long v = 0;
    int dec = -1;
    bool ok = true;
    size_t digits = 0;
    for (; i < n; ++i) {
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
        // The numbers are whole, so they are read straight from the bytes.
        miembros_.clear();
        lista_.go(static_cast<std::uint32_t>(regislis));
        const DbfTable* t = &lista_.table();
        const DbfField& fNum = t->field("RENTANUM");
        const DbfField& fDec = t->field("DECLANUM");
        while (!lista_.eof()) {
            const std::string& rec = lista_.record();
            if (centimos(fNum, rec) != 100LL * family) break;
            const long r = static_cast<long>(lista_.numeroRegistro());
            const int d = static_cast<int>(centimos(fDec, rec) / 100);
            if (!miembros_.count(d)) {
                miembros_[d] = r;
                cache_.emplace(r, Registro(t, rec));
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
    out = grupoLeido(family, digit);
}

const std::vector<Elemento>& DbfCalcTables::grupoLeido(int family, int digit) {
    // Read once into the cache, where F_CALCUDED finds it again.
    auto [leido, nuevo] = grupos_.try_emplace({family, digit});
    if (nuevo) leeGrupo(family, digit, leido->second);
    return leido->second;
}

void DbfCalcTables::leeGrupo(int family, int digit, std::vector<Elemento>& out) {
    out.clear();
    const std::string key = Num(family).str(3) + std::to_string(digit);
    if (renta_.grupoClave(key, leidos_) == 0) return;
    const DbfTable& t = renta_.table();
    const DbfField& fAp = t.field("APARTADO");
    const DbfField& fTx = t.field("TEXTO");
    const DbfField& fEl = t.field("ELEMENTO");
    const int nValores = std::min(45, t.fieldCount() - 10);
    const DbfField* fValor[45];
    for (int k = 1; k <= nValores; ++k) fValor[k - 1] = &t.field(10 + k - 1);
    out.resize(leidos_.size());
    for (size_t i = 0; i < leidos_.size(); ++i) {
        const std::string_view rec = leidos_.record(i);
        Elemento& e = out[i];
        e.recno = static_cast<long>(leidos_.recnos[i]);
        e.rentanum = family;
        e.declanum = digit;
        e.apartado.assign(fieldBytes(fAp, rec));
        e.texto.assign(fieldBytes(fTx, rec));
        e.elemento = static_cast<int>(centimos(fEl, rec) / 100);
        e.cents.fill(0);
        for (int k = 1; k <= nValores; ++k)
            e.cents[static_cast<size_t>(k)] = centimos(*fValor[k - 1], rec);
    }
}

}  // namespace qdx
