#include "platform/workarea.h"

#include "platform/tablefiles.h"

#include <algorithm>
#include <cstdio>
#include <fstream>

namespace qdx {

class IndexFile {};  // replaced by the index engine

namespace {

std::string baseName(const std::string& path) {
    auto p = path.find_last_of('/');
    return p == std::string::npos ? path : path.substr(p + 1);
}

std::string upper(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return r;
}

// The table name without folder and extension: the default alias.
std::string stem(const std::string& file) {
    std::string b = file;
    auto p = b.find_last_of("/\\");
    if (p != std::string::npos) b = b.substr(p + 1);
    auto d = b.find('.');
    if (d != std::string::npos) b = b.substr(0, d);
    return upper(b);
}

[[noreturn]] void tooWide(const DbfTable& t, const DbfField& f, const Num& v) {
    throw DbfError(DbfErrc::BadValue, t.path(),
                   "El valor " + v.toString(f.decimals) + " no cabe en el campo " + f.name +
                       " (" + std::to_string(f.length) + "," + std::to_string(f.decimals) +
                       ") de " + baseName(t.path()));
}

// Puts a value of the source field into the destination field of a record,
// converting between types where the two layouts differ.
void copyValue(const DbfTable& dst, const DbfField& to, std::string& rec,
               const DbfField& from, std::string_view src) {
    if (to.type == 'N') {
        Num v = from.type == 'N' ? readNumeric(from, src) : Num::val(fieldBytes(from, src));
        if (!writeNumeric(to, rec, v)) tooWide(dst, to, v);
        return;
    }
    if (to.type == 'L') {
        if (from.type == 'L') writeLogical(to, rec, readLogical(from, src));
        return;
    }
    std::string_view b = fieldBytes(from, src);
    if (from.type == 'N')  // a number moved into text loses its padding
        while (!b.empty() && b.front() == ' ') b.remove_prefix(1);
    if (to.type == 'D' && from.type != 'D' && from.type != 'C') return;
    writeChar(to, rec, b);
}

}  // namespace

WorkArea::WorkArea(WorkAreas& ctx, int number) : ctx_(&ctx), number_(number) {}
WorkArea::~WorkArea() = default;
WorkArea::WorkArea(WorkArea&&) noexcept = default;
WorkArea& WorkArea::operator=(WorkArea&&) noexcept = default;

// ---------------------------------------------------------------- table

void WorkArea::use(const std::string& file, const std::string& alias, OpenMode mode) {
    close();
    std::string name = file;
    // A table named without extension is the .DBF of that name.
    std::string base = baseName(file);
    if (base.find('.') == std::string::npos) name += ".DBF";
    table_ = DbfTable::open(name, mode);
    alias_ = alias.empty() ? stem(file) : upper(alias);
    order_ = 0;
    goTop();
}

void WorkArea::close() {
    indexes_.clear();
    order_ = 0;
    table_.reset();
    alias_.clear();
    rec_.clear();
    recno_ = 0;
    eof_ = bof_ = true;
    found_ = false;
}

DbfTable& WorkArea::table() {
    need();
    return *table_;
}
const DbfTable& WorkArea::table() const {
    need();
    return *table_;
}

void WorkArea::need() const {
    if (!table_)
        throw DbfError(DbfErrc::Missing, "",
                       "No hay tabla abierta en el \xA0rea " + std::to_string(number_));
}

bool WorkArea::hiding() const { return ctx_->hideDeleted; }

std::uint32_t WorkArea::recCount() const { return table().recordCount(); }

bool WorkArea::marcaBorrado() const { return !eof_ && !rec_.empty() && rec_[0] == '*'; }

bool WorkArea::visible() const { return !hiding() || rec_[0] != '*'; }

// ---------------------------------------------------------------- movement

void WorkArea::atEof() {
    recno_ = table_->recordCount() + 1;
    rec_ = table_->blankRecord();
    eof_ = true;
}

void WorkArea::load(std::uint32_t recno) {
    std::uint32_t count = table_->recordCount();
    if (recno >= 1 && recno <= count && table_->readRecord(recno, rec_)) {
        recno_ = recno;
        eof_ = false;
    } else {
        recno_ = count + 1;
        rec_ = table_->blankRecord();
        eof_ = true;
    }
}

void WorkArea::refresh() {
    need();
    if (!eof_) load(recno_);
}

void WorkArea::goTop() {
    need();
    found_ = false;
    if (controlling()) {
        skipIndexed(0);
        return;
    }
    load(1);
    while (!eof_ && !visible()) load(recno_ + 1);
    bof_ = eof_;
}

void WorkArea::goBottom() {
    need();
    found_ = false;
    if (controlling()) {
        skipIndexed(-0x7FFFFFFF);
        return;
    }
    std::uint32_t r = table_->recordCount();
    for (; r >= 1; --r) {
        load(r);
        if (!eof_ && visible()) break;
    }
    if (r == 0) {
        atEof();
        bof_ = true;
    } else {
        bof_ = false;
    }
}

void WorkArea::go(std::uint32_t recno) {
    need();
    found_ = false;
    load(recno);
    bof_ = false;
}

void WorkArea::skip(long n) {
    need();
    if (controlling()) skipIndexed(n);
    else skipNatural(n);
}

void WorkArea::skipNatural(long n) {
    bof_ = false;
    while (n > 0) {
        if (eof_) return;
        do load(recno_ + 1);
        while (!eof_ && !visible());
        --n;
    }
    while (n < 0) {
        std::uint32_t r = eof_ ? table_->recordCount() : recno_ - 1;
        for (; r >= 1; --r) {
            load(r);
            if (!eof_ && visible()) break;
        }
        if (r == 0) {
            // Before the first record: stay on the first visible one.
            goTop();
            bof_ = true;
            return;
        }
        ++n;
    }
}

void WorkArea::skipIndexed(long) {
    throw DbfError(DbfErrc::Missing, table_->path(), "Orden de \xA1ndice no disponible");
}

IndexFile* WorkArea::controlling() const {
    if (order_ <= 0 || order_ > int(indexes_.size())) return nullptr;
    return indexes_[size_t(order_ - 1)].get();
}

bool WorkArea::busquedaClave(std::string_view) {
    need();
    throw DbfError(DbfErrc::Missing, table_->path(),
                   "B\xA3squeda sin \xA1ndice en " + baseName(table_->path()));
}

void WorkArea::recorrido(const std::function<bool(WorkArea&)>& forCond,
                         const std::function<bool(WorkArea&)>& whileCond,
                         const std::function<void(WorkArea&)>& body) {
    need();
    while (!eof_) {
        if (whileCond && !whileCond(*this)) break;
        if (!forCond || forCond(*this)) body(*this);
        if (eof_) break;
        skip(1);
    }
}

// ---------------------------------------------------------------- fields

int WorkArea::fieldCount() const { return table().fieldCount(); }

int WorkArea::fieldPos(std::string_view name) const { return table().fieldIndex(name) + 1; }

int WorkArea::posOf(std::string_view name) const {
    int i = table().fieldIndex(name);
    if (i < 0) field(name);  // throws, naming the field and the table
    return i + 1;
}

const DbfField& WorkArea::field(int pos) const { return table().field(pos - 1); }

const DbfField& WorkArea::field(std::string_view name) const { return table().field(name); }

std::string WorkArea::getC(std::string_view name) const { return readChar(field(name), rec_); }
std::string WorkArea::getC(int pos) const { return readChar(field(pos), rec_); }
Num WorkArea::getN(std::string_view name) const { return readNumeric(field(name), rec_); }
Num WorkArea::getN(int pos) const { return readNumeric(field(pos), rec_); }
bool WorkArea::getL(std::string_view name) const { return readLogical(field(name), rec_); }
bool WorkArea::getL(int pos) const { return readLogical(field(pos), rec_); }
std::string WorkArea::getDateText(std::string_view name) const { return readDateText(field(name), rec_); }
std::string WorkArea::getDateText(int pos) const { return readDateText(field(pos), rec_); }

void WorkArea::writeField(const DbfField& f, const std::string& newRec) {
    if (eof_) return;  // the blank record past the end is never written
    indexRemove(rec_, recno_);
    table_->writeBytes(recno_, f.offset, std::string_view(newRec).substr(size_t(f.offset), size_t(f.length)));
    rec_ = newRec;
    indexInsert(rec_, recno_);
}

void WorkArea::replace(std::string_view name, std::string_view value) {
    replace(posOf(name), value);
}
void WorkArea::replace(int pos, std::string_view value) {
    const DbfField& f = field(pos);
    std::string r = rec_;
    if (f.type == 'N') {
        Num v = Num::val(value);
        if (!writeNumeric(f, r, v)) tooWide(*table_, f, v);
    } else if (f.type == 'L') {
        writeLogical(f, r, !value.empty() && (value[0] == 'T' || value[0] == 't' ||
                                              value[0] == 'Y' || value[0] == 'y'));
    } else {
        writeChar(f, r, value);
    }
    writeField(f, r);
}
void WorkArea::replace(std::string_view name, const Num& value) {
    replace(posOf(name), value);
}
void WorkArea::replace(int pos, const Num& value) {
    const DbfField& f = field(pos);
    std::string r = rec_;
    if (f.type == 'N') {
        if (!writeNumeric(f, r, value)) tooWide(*table_, f, value);
    } else if (f.type == 'C') {
        // A number put into a text field: its digits, right-aligned.
        writeChar(f, r, value.str(f.length, 0));
    } else {
        throw DbfError(DbfErrc::BadValue, table_->path(),
                       "El campo " + f.name + " no es num\x82rico");
    }
    writeField(f, r);
}
void WorkArea::replace(std::string_view name, bool value) {
    replace(posOf(name), value);
}
void WorkArea::replace(int pos, bool value) {
    const DbfField& f = field(pos);
    std::string r = rec_;
    if (f.type != 'L')
        throw DbfError(DbfErrc::BadValue, table_->path(), "El campo " + f.name + " no es l\xA2gico");
    writeLogical(f, r, value);
    writeField(f, r);
}
void WorkArea::replaceDateText(std::string_view name, std::string_view yyyymmdd) {
    replaceDateText(posOf(name), yyyymmdd);
}
void WorkArea::replaceDateText(int pos, std::string_view yyyymmdd) {
    const DbfField& f = field(pos);
    std::string r = rec_;
    writeDateText(f, r, yyyymmdd);
    writeField(f, r);
}

void WorkArea::del() {
    need();
    if (eof_) return;
    rec_[0] = '*';
    table_->writeBytes(recno_, 0, "*");
}

void WorkArea::recall() {
    need();
    if (eof_) return;
    rec_[0] = ' ';
    table_->writeBytes(recno_, 0, " ");
}

bool WorkArea::appendBlank() {
    need();
    std::string blank = table_->blankRecord();
    std::uint32_t recno = table_->appendRecord(blank);
    if (recno == 0) return false;
    rec_ = blank;
    recno_ = recno;
    eof_ = bof_ = found_ = false;
    indexInsert(rec_, recno_);
    return true;
}

// ---------------------------------------------------------------- locks

bool WorkArea::bloqueoRegistro() {
    need();
    if (eof_) return false;
    if (!table_->lockRecord(recno_)) return false;
    load(recno_);  // what another station wrote before the lock
    return true;
}

bool WorkArea::lockTable() {
    need();
    if (!table_->lockTable()) return false;
    refresh();
    return true;
}

void WorkArea::unlock() {
    if (table_) table_->unlockAll();
}

// ---------------------------------------------------------------- whole table

void WorkArea::volcado() {
    need();
    table_->flush();
}

void WorkArea::zap() {
    need();
    table_->zap();
    reindex();
    atEof();
    bof_ = true;
}

void WorkArea::traspaso(const std::string& sourceFile) {
    need();
    auto src = DbfTable::open(sourceFile, OpenMode::Shared);
    const auto& dstFields = table_->fields();
    std::vector<std::pair<const DbfField*, const DbfField*>> map;  // to, from
    for (const auto& f : dstFields) {
        int i = src->fieldIndex(f.name);
        if (i >= 0) map.emplace_back(&f, &src->field(i));
    }
    std::string block, rec;
    const std::uint32_t chunk = 256;
    std::uint32_t from = 1;
    const size_t len = size_t(src->recordLength());
    for (;;) {
        std::uint32_t n = src->readRecords(from, chunk, block);
        if (n == 0) break;
        for (std::uint32_t k = 0; k < n; ++k) {
            std::string_view s(block.data() + k * len, len);
            if (hiding() && s[0] == '*') continue;
            rec = table_->blankRecord();
            rec[0] = s[0] == '*' ? '*' : ' ';
            for (const auto& [to, fr] : map) copyValue(*table_, *to, rec, *fr, s);
            std::uint32_t r = table_->appendRecord(rec);
            if (r == 0)
                throw DbfError(DbfErrc::InUse, table_->path(),
                               "El fichero " + baseName(table_->path()) + " est\xA0 en uso por otro puesto");
            indexInsert(rec, r);
        }
        from += n;
    }
    table_->unlockAll();
    goTop();
}

void WorkArea::exportSdf(const std::string& textFile) {
    need();
    std::string host = hostPath(textFile);
    std::string tmp = host + ".tmp";
    std::FILE* out = std::fopen(tmp.c_str(), "wb");
    if (!out)
        throw DbfError(DbfErrc::Io, host, "No se puede crear " + baseName(host));
    goTop();
    bool ok = true;
    while (!eof_ && ok) {
        ok = std::fwrite(rec_.data() + 1, 1, rec_.size() - 1, out) == rec_.size() - 1 &&
             std::fwrite("\r\n", 1, 2, out) == 2;
        skip(1);
    }
    ok = std::fclose(out) == 0 && ok;
    if (!ok || std::rename(tmp.c_str(), host.c_str()) != 0) {
        std::remove(tmp.c_str());
        throw DbfError(DbfErrc::Io, host, "Error al escribir " + baseName(host));
    }
}

std::uint32_t WorkArea::importSdf(const std::string& textFile) {
    need();
    std::string host = hostPath(textFile);
    std::ifstream in(host, std::ios::binary);
    if (!in)
        throw DbfError(DbfErrc::Missing, host, "No existe el fichero " + baseName(host));
    std::string line, rec;
    std::uint32_t added = 0, lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty() && line.back() == '\x1A') line.pop_back();  // DOS end of file
        if (line.empty()) continue;
        rec = table_->blankRecord();
        size_t pos = 0;
        for (const auto& f : table_->fields()) {
            if (pos >= line.size()) break;
            std::string_view part = std::string_view(line).substr(pos, size_t(f.length));
            pos += size_t(f.length);
            if (f.type == 'N') {
                Num v = Num::val(part);
                if (!writeNumeric(f, rec, v))
                    throw DbfError(DbfErrc::BadValue, host,
                                   "L\xA1nea " + std::to_string(lineNo) + " de " + baseName(host) +
                                       ": el valor no cabe en el campo " + f.name);
            } else if (f.type == 'L') {
                writeLogical(f, rec, !part.empty() && (part[0] == 'T' || part[0] == 't' ||
                                                       part[0] == 'Y' || part[0] == 'y'));
            } else {
                writeChar(f, rec, part);
            }
        }
        std::uint32_t r = table_->appendRecord(rec);
        if (r == 0)
            throw DbfError(DbfErrc::InUse, table_->path(),
                           "El fichero " + baseName(table_->path()) + " est\xA0 en uso por otro puesto");
        indexInsert(rec, r);
        ++added;
    }
    table_->unlockAll();
    goTop();
    return added;
}

// ---------------------------------------------------------------- indexes

void WorkArea::indexRemove(const std::string&, std::uint32_t) {}
void WorkArea::indexInsert(const std::string&, std::uint32_t) {}

void WorkArea::setIndexes(const std::vector<IndexSpec>& list) {
    need();
    if (!list.empty())
        throw DbfError(DbfErrc::Missing, table_->path(), "\xB5ndices no disponibles");
}

void WorkArea::closeIndexes() {
    indexes_.clear();
    order_ = 0;
}

void WorkArea::orden(int n) {
    need();
    order_ = (n >= 1 && n <= int(indexes_.size())) ? n : 0;
}

void WorkArea::reindex() {}

std::string WorkArea::currentKey() const { return {}; }

void WorkArea::settleForward() {}

// ---------------------------------------------------------------- areas

WorkAreas::WorkAreas() = default;
WorkAreas::~WorkAreas() = default;

WorkArea& WorkAreas::area(int n) {
    if (n < 1 || n > 250)
        throw DbfError(DbfErrc::NoField, "", "\xB5rea " + std::to_string(n) + " no v\xA0lida");
    if (size_t(n) >= areas_.size()) areas_.resize(size_t(n) + 1);
    if (!areas_[size_t(n)]) areas_[size_t(n)] = std::make_unique<WorkArea>(*this, n);
    return *areas_[size_t(n)];
}

WorkArea& WorkAreas::area(std::string_view alias) {
    std::string a = upper(alias);
    for (auto& w : areas_)
        if (w && w->used() && w->alias_ == a) return *w;
    throw DbfError(DbfErrc::Missing, "", "No hay \xA0rea con el nombre " + a);
}

WorkArea& WorkAreas::select(int n) {
    WorkArea& w = area(n);
    current = n;
    return w;
}

WorkArea& WorkAreas::select(std::string_view alias) {
    WorkArea& w = area(alias);
    current = w.number();
    return w;
}

WorkArea& WorkAreas::use(int n, const std::string& file, const std::string& alias, OpenMode mode) {
    WorkArea& w = select(n);
    w.use(file, alias, mode);
    return w;
}

void WorkAreas::closeAll() {
    for (auto& w : areas_)
        if (w) w->close();
}

void WorkAreas::unlockAll() {
    for (auto& w : areas_)
        if (w) w->unlock();
}

void WorkAreas::volcadoAll() {
    for (auto& w : areas_)
        if (w && w->used()) w->volcado();
}

}  // namespace qdx
