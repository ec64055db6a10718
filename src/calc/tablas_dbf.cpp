#include "calc/tablas_dbf.h"

#include "platform/text.h"

#include <algorithm>
#include <cstring>

namespace qdx {

namespace {

// An amount field in cents.  The usual form (blanks, a sign, digits, a
// point and at most two decimals) is read directly; anything else goes
// through the table engine's reading and is rounded to cents.
[[gnu::noinline]] long long centimos(const DbfField& f, std::string_view rec) {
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
    if (!ok) return aCentimos(readNumeric(f, rec));
    for (int d = dec < 0 ? 0 : dec; d < 2; ++d) v *= 10;
    return neg ? -v : v;
}

bool mismoCampo(const DbfField& a, const DbfField& b) {
    return a.offset == b.offset && a.length == b.length && a.decimals == b.decimals && a.type == b.type &&
           a.name == b.name;
}

std::uint64_t palabra(const char* p) {
    std::uint64_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

// An amount in cents: zero straight from its image when it holds one of
// the two, else parsed.
[[gnu::always_inline]] inline long long importe(const DbfCalcTables::Importe& m, std::string_view rec) {
    const char* p = rec.data() + m.off;
    if (m.palabras) {
        const std::uint64_t a = palabra(p), b = palabra(p + m.len - 8);
        constexpr std::uint64_t kBlancos = 0x2020202020202020ULL;
        if ((a == m.cero1 && b == m.cero2) || (a == kBlancos && b == kBlancos)) return 0;
    } else if (std::memcmp(p, m.cero.data(), m.len) == 0) {
        return 0;
    }
    return centimos(m.f, rec);
}

}  // namespace

AlmacenLectura::AlmacenLectura() = default;
AlmacenLectura::~AlmacenLectura() = default;
AlmacenLectura::AlmacenLectura(AlmacenLectura&& o) noexcept = default;
AlmacenLectura& AlmacenLectura::operator=(AlmacenLectura&& o) noexcept = default;

DbfCalcTables::DbfCalcTables(WorkArea& lista, WorkArea& renta, int ordenClases)
    : lista_(lista), renta_(renta), contenido_(std::make_unique<AlmacenLectura::Contenido>()),
      a_(&contenido_->a), ordenClases_(ordenClases) {}

DbfCalcTables::DbfCalcTables(WorkArea& lista, WorkArea& renta, AlmacenLectura& almacen, int ordenClases)
    : lista_(lista), renta_(renta), contenido_(std::move(almacen.c_)), dueno_(&almacen), a_(nullptr),
      ordenClases_(ordenClases) {
    if (!contenido_) contenido_ = std::make_unique<AlmacenLectura::Contenido>();
    a_ = &contenido_->a;
}

// Given back unless the owner got storage from another view meanwhile.
DbfCalcTables::~DbfCalcTables() {
    if (dueno_ && !dueno_->c_) dueno_->c_ = std::move(contenido_);
}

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
        miembros_.clear();
        if (!miembrosDelGrupo(regislis, family)) miembrosRecorriendo(regislis, family);
        familiaLeida_ = clave;
    }
    auto it = miembros_.find(digit);
    return it == miembros_.end() ? 0 : it->second;
}

// The first record of each digit from `desde` on, kept with its bytes for
// the rest of the step.  The numbers are whole, so they are read straight
// from the bytes.
void DbfCalcTables::anotaMiembro(const DbfTable* t, const DbfField& fDec, long recno, std::string_view rec) {
    const int d = static_cast<int>(centimos(fDec, rec) / 100);
    if (miembros_.try_emplace(d, recno).second) cache_.emplace(recno, Registro(t, std::string(rec)));
}

// The family's records read as one group of LISTA14's order by family
// number, where equal numbers keep record order: those from `regislis` on
// are what a walk from it would meet.  False, with nothing found, when the
// order is another one or the group does not hold `regislis` (a deleted or
// foreign record there): the walk then decides.
bool DbfCalcTables::miembrosDelGrupo(long regislis, int family) {
    if (asciiUpper(lista_.expresionOrden()) != "RENTANUM") return false;
    // Whole records, from the file's mapping where there is one.
    if (lista_.grupoClaveCabezas(lista_.orden(), std::to_string(family),
                                 static_cast<size_t>(lista_.table().recordLength()), a_->familia) == 0)
        return false;
    const auto& recnos = a_->familia.recnos;
    const auto desde = std::find(recnos.begin(), recnos.end(), static_cast<std::uint32_t>(regislis));
    if (desde == recnos.end()) return false;
    const DbfTable* t = &lista_.table();
    const DbfField& fDec = t->field("DECLANUM");
    for (size_t i = static_cast<size_t>(desde - recnos.begin()); i < recnos.size(); ++i)
        anotaMiembro(t, fDec, static_cast<long>(recnos[i]), a_->familia.record(i));
    return true;
}

// One pass from the family record while the family number holds.
void DbfCalcTables::miembrosRecorriendo(long regislis, int family) {
    lista_.go(static_cast<std::uint32_t>(regislis));
    const DbfTable* t = &lista_.table();
    const DbfField& fNum = t->field("RENTANUM");
    const DbfField& fDec = t->field("DECLANUM");
    while (!lista_.eof()) {
        const std::string& rec = lista_.record();
        if (centimos(fNum, rec) != 100LL * family) break;
        anotaMiembro(t, fDec, static_cast<long>(lista_.numeroRegistro()), rec);
        lista_.skip();
    }
}

const RegistroLista& DbfCalcTables::lista(long recno) {
    auto it = cache_.find(recno);
    if (it != cache_.end()) return it->second;
    // The family record of the family the last step searched, asked first
    // by the next step: that family's records are read now, in one reading
    // that holds this record, for the search that comes right after.
    const long anterior = a_->familiaAnterior;
    if (familiaLeida_ == -1 && anterior > 0 && anterior / 1000 == recno) {
        if (miembrosDelGrupo(recno, static_cast<int>(anterior % 1000))) {
            familiaLeida_ = anterior;
            it = cache_.find(recno);
            if (it != cache_.end()) return it->second;
        } else {
            miembros_.clear();
        }
    }
    // Read from the table as it stands, without moving the work area: a
    // number past the record count (an append still under way) or not in
    // the file reads as the empty record.
    const DbfTable* t = &lista_.table();
    std::string rec;
    if (recno < 1 || !t->readCountedRecord(static_cast<std::uint32_t>(recno), rec)) rec = t->blankRecord();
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
    // Read once into the step's groups, where F_CALCUDED finds it again.
    for (size_t i = 0; i < usados_; ++i)
        if (a_->grupos[i].family == family && a_->grupos[i].digit == digit) return a_->grupos[i].elementos;
    const Crudo c = leeCrudo(family, digit, &a_->porDeclarante);
    preparaFormato(renta_.table());
    const std::string_view bytes = c.bytes();
    // The same records, byte for byte, made into elements by an earlier
    // calculation that kept this storage: those elements serve as they are.
    // Made from the same records of a reading still unchanged, they need
    // no comparing.
    for (size_t j = usados_; j < a_->grupos.size(); ++j) {
        Grupo& h = a_->grupos[j];
        if (h.family != family || h.digit != digit || h.formato != a_->versionFormato) continue;
        const bool mismaLectura =
            h.fuente != 0 && h.fuente == c.g->version && h.desde == c.desde && h.hasta == c.hasta;
        if (mismaLectura ||
            (h.bytes == bytes && h.recnos.size() == c.hasta - c.desde &&
             std::equal(h.recnos.begin(), h.recnos.end(), c.recnos()))) {
            h.fuente = c.g->version;
            h.desde = c.desde;
            h.hasta = c.hasta;
            std::swap(h, a_->grupos[usados_]);
            return a_->grupos[usados_++].elementos;
        }
    }
    if (usados_ == a_->grupos.size()) a_->grupos.emplace_back();
    Grupo& g = a_->grupos[usados_];
    g.family = family;
    g.digit = digit;
    g.formato = 0;
    g.fuente = 0;
    // Counted in only once read: a failed reading leaves no half group.
    pasaElementos(*c.g, c.desde, c.hasta, family, digit, g.elementos, true);
    g.bytes.assign(bytes);
    g.recnos.assign(c.recnos(), c.recnos() + (c.hasta - c.desde));
    g.formato = a_->versionFormato;
    g.fuente = c.g->version;
    g.desde = c.desde;
    g.hasta = c.hasta;
    ++usados_;
    return g.elementos;
}

void DbfCalcTables::grupoClases(int family, int digit, std::vector<Elemento>& out) {
    out = grupoClasesLeido(family, digit);
}

const std::vector<Elemento>& DbfCalcTables::grupoClasesLeido(int family, int digit) {
    // Straight from the class order's index, the area's order and position
    // left as they are; of each record only the fields up to VALORANT,
    // those the wealth calculation reads, are brought in.  (Reading the
    // whole family at once and splitting it by declarant brings in every
    // other declarant's items too, and measures slower for one return.)
    preparaFormato(renta_.table());
    const std::string key = Num(family).str(3) + std::to_string(digit);
    GrupoRegistros& g = a_->leidos;
    renta_.grupoClaveCabezas(ordenClases_, key, a_->formato.cabeza, g);
    // The same records, byte for byte, made into elements lately (the
    // common items for the spouse after the declarant, the same return
    // calculated again): those elements serve as they are.
    for (Grupo& h : a_->clases)
        if (h.formato == a_->versionFormato && h.family == family && h.digit == digit && h.recnos == g.recnos &&
            h.bytes == g.bytes)
            return h.elementos;
    Grupo& h = a_->clases[a_->siguienteClases];
    a_->siguienteClases = (a_->siguienteClases + 1) % a_->clases.size();
    h.formato = 0;  // until made whole
    h.family = family;
    h.digit = digit;
    pasaElementos(g, 0, g.size(), family, digit, h.elementos, false);
    h.bytes = g.bytes;
    h.recnos = g.recnos;
    h.formato = a_->versionFormato;
    return h.elementos;
}

// True when the area's order leads with the family number and the
// declarant digit, so that a family's records hold its groups one after
// another.
bool DbfCalcTables::ordenPorDeclarante() {
    std::string e;
    for (char c : renta_.expresionOrden())
        if (c != ' ') e += asciiUpper(c);
    return e.starts_with("STR(RENTANUM,3)+STR(DECLANUM,1)");
}

namespace {

// An amount field and its zero images (see DbfCalcTables::Importe).
void preparaImporte(DbfCalcTables::Importe& m, const DbfField& f) {
    m.f = f;
    m.off = static_cast<size_t>(m.f.offset);
    m.len = static_cast<size_t>(m.f.length);
    m.decimals = m.f.decimals;
    // The zero a numeric field holds when written: "0", the point and
    // its decimals, right-aligned.  Any other field never matches.
    std::string cero = "0";
    if (m.decimals > 0) cero += "." + std::string(static_cast<size_t>(m.decimals), '0');
    if (m.f.type != 'N' || cero.size() > m.len) cero.assign(m.len, '\xFF');
    m.cero = std::string(m.len - std::min(m.len, cero.size()), ' ') + cero;
    m.palabras = m.len >= 8 && m.len <= 16;
    if (m.palabras) {
        m.cero1 = palabra(m.cero.data());
        m.cero2 = palabra(m.cero.data() + m.len - 8);
    }
}

}  // namespace

void DbfCalcTables::preparaFormato(const DbfTable& t) {
    Formato& fm = a_->formato;
    const std::vector<DbfField>& campos = t.fields();
    if (!fm.campos.empty() && campos.size() == fm.campos.size() &&
        std::equal(campos.begin(), campos.end(), fm.campos.begin(), mismoCampo))
        return;
    fm.campos.clear();
    fm.apartado = t.field("APARTADO");
    fm.texto = t.field("TEXTO");
    fm.elemento = t.field("ELEMENTO");
    fm.clave = t.field("CLAVE");
    preparaImporte(fm.valor, t.field("VALOR"));
    preparaImporte(fm.valorant, t.field("VALORANT"));
    fm.cabeza = 0;
    for (const DbfField* f : {&fm.apartado, &fm.texto, &fm.elemento, &fm.clave, &fm.valor.f, &fm.valorant.f})
        fm.cabeza = std::max(fm.cabeza, static_cast<size_t>(f->offset + f->length));
    const int nValores = std::max(0, std::min(45, t.fieldCount() - 10));
    fm.importes.assign(static_cast<size_t>(nValores), Importe{});
    for (int k = 1; k <= nValores; ++k) preparaImporte(fm.importes[static_cast<size_t>(k - 1)], t.field(10 + k - 1));
    fm.campos = campos;
    ++a_->versionFormato;
}

DbfCalcTables::Crudo DbfCalcTables::leeCrudo(int family, int digit, Familia* f) {
    const int orden = renta_.orden();
    if (!f || !ordenPorDeclarante()) {
        // The group alone.
        const std::string key = Num(family).str(3) + std::to_string(digit);
        renta_.grupoClave(key, a_->leidos);
        return Crudo{&a_->leidos, 0, a_->leidos.size()};
    }
    if (!(f->familia == family && f->orden == orden)) {
        // The whole family in one pass; its records' digits as the index
        // orders them (the key's digit is the record's DECLANUM).
        f->familia = -1;
        renta_.grupoClave(Num(family).str(3), f->registros);
        const DbfField& fDec = renta_.table().field("DECLANUM");
        f->digitos.resize(f->registros.size());
        for (size_t i = 0; i < f->registros.size(); ++i)
            f->digitos[i] = static_cast<int>(centimos(fDec, f->registros.record(i)) / 100);
        f->familia = family;
        f->orden = orden;
    }
    // The digit's records stand together.
    size_t desde = 0;
    while (desde < f->digitos.size() && f->digitos[desde] != digit) ++desde;
    size_t hasta = desde;
    while (hasta < f->digitos.size() && f->digitos[hasta] == digit) ++hasta;
    return Crudo{&f->registros, desde, hasta};
}

// Records desde..hasta of `g` into elements, under the layout that
// preparaFormato worked out for them.
void DbfCalcTables::pasaElementos(const GrupoRegistros& g, size_t desde, size_t hasta, int family, int digit,
                                  std::vector<Elemento>& out, bool importes) {
    if (desde >= hasta) {
        out.clear();
        return;
    }
    const Formato& fm = a_->formato;
    const DbfField& fAp = fm.apartado;
    const DbfField& fTx = fm.texto;
    const DbfField& fEl = fm.elemento;
    const size_t nValores = importes ? fm.importes.size() : 0;
    // The elements already there are overwritten whole: their strings
    // keep their storage.
    out.resize(hasta - desde);
    for (size_t i = desde; i < hasta; ++i) {
        const std::string_view rec = g.record(i);
        Elemento& e = out[i - desde];
        e.recno = static_cast<long>(g.recnos[i]);
        e.rentanum = family;
        e.declanum = digit;
        e.apartado.assign(fieldBytes(fAp, rec));
        e.texto.assign(fieldBytes(fTx, rec));
        e.clave.assign(fieldBytes(fm.clave, rec));
        e.valor = importe(fm.valor, rec);
        e.valorant = importe(fm.valorant, rec);
        e.elemento = static_cast<int>(centimos(fEl, rec) / 100);
        e.cents[0] = 0;
        for (size_t k = 1; k <= nValores; ++k) e.cents[k] = importe(fm.importes[k - 1], rec);
        for (size_t k = nValores + 1; k < e.cents.size(); ++k) e.cents[k] = 0;
    }
}

}  // namespace qdx
