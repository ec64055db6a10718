#include "platform/workarea.h"
#include "platform/diario.h"
#include "platform/fileio.h"
#include "platform/tablefiles.h"
#include "platform/text.h"
#include "platform/systemtext.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <utility>

namespace qdx {

namespace {

// The table name without folder and extension: the default alias.
std::string stem(const std::string& file) {
    std::string b = file;
    auto p = b.find_last_of("/\\");
    if (p != std::string::npos) b = b.substr(p + 1);
    auto d = b.find('.');
    if (d != std::string::npos) b = b.substr(0, d);
    return asciiUpper(b);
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
    table_ = DbfTable::open(ctx_->hostPathOf(name), mode);
    alias_ = alias.empty() ? stem(file) : asciiUpper(alias);
    order_ = 0;
    goTop();
}

void WorkArea::close() {
    closeIndexes();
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
    if (table_->readCountedRecord(recno, rec_)) {
        recno_ = recno;
        eof_ = false;
    } else {
        atEof();
    }
}

// A record named by an index entry: entries are made only after the record
// and the count are in the file, so the count need not be read again; a
// record the file no longer holds (the table emptied) reads as missing.
bool WorkArea::loadIndexed(std::uint32_t recno) {
    if (recno >= 1 && table_->readRecord(recno, rec_)) {
        recno_ = recno;
        eof_ = false;
        return true;
    }
    return false;
}

void WorkArea::refresh() {
    need();
    if (!eof_) load(recno_);
}

void WorkArea::goTop() {
    need();
    found_ = false;
    if (NdxFile* ix = controlling()) {
        onIndex(size_t(order_ - 1), [&] { return ix->first(cursor_); });
        settle(true);
        bof_ = eof_;
        return;
    }
    load(1);
    while (!eof_ && !visible()) load(recno_ + 1);
    bof_ = eof_;
}

void WorkArea::goBottom() {
    need();
    found_ = false;
    if (NdxFile* ix = controlling()) {
        onIndex(size_t(order_ - 1), [&] { return ix->last(cursor_); });
        settle(false);
        bof_ = eof_;
        return;
    }
    if (loadVisibleFrom(table_->recordCount())) {
        bof_ = false;
    } else {
        atEof();
        bof_ = true;
    }
}

// From record `r` back, the first record there and visible becomes the
// current one; false when there is none.
bool WorkArea::loadVisibleFrom(std::uint32_t r) {
    for (; r >= 1; --r) {
        load(r);
        if (!eof_ && visible()) return true;
    }
    return false;
}

void WorkArea::go(std::uint32_t recno) {
    need();
    found_ = false;
    load(recno);
    bof_ = false;
    placeCursor();
}

void WorkArea::skip(long n) {
    need();
    found_ = false;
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
        if (!loadVisibleFrom(eof_ ? table_->recordCount() : recno_ - 1)) {
            // Before the first record: stay on the first visible one.
            goTop();
            bof_ = true;
            return;
        }
        ++n;
    }
}

// The cursor of the controlling index onto the current record.
void WorkArea::placeCursor() {
    NdxFile* ix = controlling();
    if (!ix) return;
    if (eof_) {
        cursor_ = NdxCursor();
        return;
    }
    std::string key = ix->keyOf(rec_);
    if (!onIndex(size_t(order_ - 1), [&] { return ix->find(cursor_, key, recno_); }))
        cursor_ = NdxCursor();
}

// Loads the record of the cursor's entry and says whether it belongs
// there: it exists, is visible, and its key is still the entry's (the
// record is read after the index: another station may have given it
// another key in between, and its entry moves after the record).
bool WorkArea::loadEntry(NdxFile& ix) {
    if (!loadIndexed(cursor_.recno()) || !visible()) return false;
    std::string key = ix.keyOf(rec_);
    key.resize(ix.keyWidth(), ' ');
    return key == cursor_.key();
}

// From the cursor's entry onwards (or backwards), the first entry whose
// record belongs there becomes the current record.  Running off the end
// gives the end of file; off the start, the cursor stays at Bof and the
// caller decides.
void WorkArea::settle(bool forward) {
    NdxFile* ix = controlling();
    for (;;) {
        if (!cursor_.onEntry()) {
            atEof();
            return;
        }
        if (loadEntry(*ix)) return;
        onIndex(size_t(order_ - 1), [&] { return forward ? ix->next(cursor_) : ix->prev(cursor_); });
    }
}

void WorkArea::skipIndexed(long n) {
    NdxFile* ix = controlling();
    const size_t i = size_t(order_ - 1);
    bof_ = false;
    while (n > 0) {
        if (eof_) return;
        if (!cursor_.onEntry()) placeCursor();
        if (!cursor_.onEntry()) {  // the record is not in the index
            atEof();
            return;
        }
        onIndex(i, [&] { return ix->next(cursor_); });
        settle(true);
        --n;
    }
    while (n < 0) {
        if (eof_) onIndex(i, [&] { return ix->last(cursor_); });
        else {
            if (!cursor_.onEntry()) placeCursor();
            onIndex(i, [&] { return ix->prev(cursor_); });
        }
        settle(false);
        if (!cursor_.onEntry()) {
            // Before the first record: stay on the first visible one.
            goTop();
            bof_ = true;
            return;
        }
        ++n;
    }
}

NdxFile* WorkArea::controlling() {
    if (order_ <= 0 || order_ > int(indexes_.size())) return nullptr;
    return &indexes_[size_t(order_ - 1)];
}

std::string_view WorkArea::expresionOrden() const {
    if (order_ <= 0 || order_ > int(indexes_.size())) return {};
    return indexes_[size_t(order_ - 1)].expr().text();
}

// The controlling index, which a search by key needs.
NdxFile* WorkArea::searchIndex() {
    NdxFile* ix = controlling();
    if (!ix)
        throw DbfError(DbfErrc::NoField, table_->path(),
                       "B\xA3squeda sin \xA1ndice en " + baseName(table_->path()));
    return ix;
}

bool WorkArea::busquedaClave(std::string_view key) {
    need();
    NdxFile* ix = searchIndex();
    if (ix->keyType() == KeyType::Numeric) return seekKey(ix->expr().numericKey(Num::val(key)));
    return seekKey(key);
}

bool WorkArea::busquedaClave(const Num& key) {
    need();
    NdxFile* ix = searchIndex();
    if (ix->keyType() == KeyType::Numeric) return seekKey(ix->expr().numericKey(key));
    return seekKey(key.toString(0));
}

bool WorkArea::seekKey(std::string_view key) {
    NdxFile* ix = controlling();
    const size_t i = size_t(order_ - 1);
    found_ = false;
    bof_ = false;
    SeekResult r = onIndex(i, [&] { return ix->seek(cursor_, key); });
    while (r == SeekResult::Found && cursor_.onEntry() &&
           cursor_.key().substr(0, key.size()) == key) {
        if (loadEntry(*ix)) {
            found_ = true;
            return true;
        }
        onIndex(i, [&] { return ix->next(cursor_); });
    }
    atEof();
    cursor_ = NdxCursor();
    return false;
}

namespace {

// Numbers the contents grupoClave leaves in a GrupoRegistros: a new one
// each time they change, never the same for two contents.
std::atomic<std::uint64_t> gVersionGrupo{0};

}  // namespace

std::size_t WorkArea::grupoClave(std::string_view key, GrupoRegistros& out) {
    need();
    const size_t len = size_t(table_->recordLength());
    NdxFile* ix = searchIndex();
    std::string numeric;
    if (ix->keyType() == KeyType::Numeric) {
        numeric = ix->expr().numericKey(Num::val(key));
        key = numeric;
    }
    std::vector<std::uint32_t>& recnos = recnosGrupo_;
    onIndex(size_t(order_ - 1), [&] { return ix->collect(key, recnos); });
    // The same records as `out` holds, and the table holds them byte for
    // byte as `out` does: what a reading would bring is there already.
    // Else they are read.
    const bool same = out.version != 0 && out.recLen == len && out.recnos == recnos &&
                      table_->sameRecords(recnos, out.bytes);
    if (!same) {
        out.version = 0;  // until whole again
        out.recLen = len;
        out.recnos.swap(recnos);
        table_->readRecordList(out.recnos, out.bytes, held_);
    } else {
        held_.assign(out.recnos.size(), 1);
    }
    // Keep the records that are there, visible, and still under the key
    // (the record is read after the index: another station may have moved
    // it to another key in between); the others are squeezed out in place.
    // Only the key's first key.size() bytes are worked out for that.
    const KeyExpr& expr = ix->expr();
    std::string& clave = claveGrupo_;
    std::vector<std::uint32_t>& kept_recnos = out.recnos;
    size_t kept = 0;
    for (size_t i = 0; i < kept_recnos.size(); ++i) {
        if (!held_[i]) continue;
        std::string_view rec(out.bytes.data() + i * len, len);
        if (hiding() && rec[0] == '*') continue;
        expr.evalPrefix(rec, key.size(), clave);
        if (clave.compare(0, key.size(), key) != 0) continue;
        if (kept != i) std::memmove(out.bytes.data() + kept * len, rec.data(), len);
        kept_recnos[kept++] = kept_recnos[i];
    }
    if (!same || kept != kept_recnos.size()) {
        kept_recnos.resize(kept);
        out.bytes.resize(kept * len);
        out.version = ++gVersionGrupo;
    }
    return out.recnos.size();
}

std::size_t WorkArea::grupoClaveCabezas(int orden, std::string_view key, std::size_t head, GrupoRegistros& out) {
    need();
    if (orden < 1 || orden > int(indexes_.size()))
        throw DbfError(DbfErrc::NoField, table_->path(),
                       "B\xA3squeda sin \xA1ndice en " + baseName(table_->path()));
    out.version = 0;  // until whole again
    out.recnos.clear();
    NdxFile* ix = &indexes_[size_t(orden - 1)];
    const size_t len = std::min(size_t(table_->recordLength()), std::max(head, ix->expr().recordBytes()));
    out.recLen = len;
    std::string numeric;
    if (ix->keyType() == KeyType::Numeric) {
        numeric = ix->expr().numericKey(Num::val(key));
        key = numeric;
    }
    std::vector<std::uint32_t>& recnos = out.recnos;
    onIndex(size_t(orden - 1), [&] { return ix->collect(key, recnos); });
    table_->readRecordHeadList(recnos, len, out.bytes, held_);
    // As grupoClave: records there, visible and still under the key.  The
    // key is made only of the bytes it reads, so a record whose bytes there
    // are those of the record before has that record's key: neighbours in
    // an order mostly share them, and the key is worked out once a run.
    const KeyExpr& expr = ix->expr();
    const size_t keyBytes = std::min(len, expr.recordBytes());
    std::string antes;
    std::string& clave = claveGrupo_;
    bool antesVale = false;
    size_t kept = 0;
    for (size_t i = 0; i < recnos.size(); ++i) {
        if (!held_[i]) continue;
        std::string_view rec(out.bytes.data() + i * len, len);
        if (hiding() && rec[0] == '*') continue;
        const std::string_view cabeza = rec.substr(0, keyBytes);
        if (antes.size() != keyBytes || cabeza != antes) {
            antes.assign(cabeza);
            expr.evalPrefix(rec, key.size(), clave);
            antesVale = clave.compare(0, key.size(), key) == 0;
        }
        if (!antesVale) continue;
        if (kept != i) std::memmove(out.bytes.data() + kept * len, rec.data(), len);
        recnos[kept++] = recnos[i];
    }
    recnos.resize(kept);
    out.bytes.resize(kept * len);
    out.version = ++gVersionGrupo;
    return out.recnos.size();
}

void WorkArea::recorrido(const std::function<bool(WorkArea&)>& forCond,
                         const std::function<bool(WorkArea&)>& whileCond,
                         const std::function<void(WorkArea&)>& body) {
    need();
    // In record order the scan reads the file in blocks of records: a
    // block is one read of the file at that moment, used only for this
    // scan and dropped as soon as this process writes to any table.
    const bool blocks = controlling() == nullptr;
    const size_t len = size_t(table_->recordLength());
    // About 256 KiB a read: few reads, and a block that stays in the
    // processor's cache while it is used.
    const std::uint32_t kBlock = std::max<std::uint32_t>(64, std::uint32_t((256u << 10) / len));
    std::string block;
    std::uint32_t first = 0, have = 0;
    std::uint64_t gen = 0;
    while (!eof_) {
        if (whileCond && !whileCond(*this)) break;
        if (!forCond || forCond(*this)) body(*this);
        if (eof_) break;
        if (!blocks || controlling()) {
            skip(1);
            continue;
        }
        bof_ = false;
        found_ = false;
        for (;;) {
            std::uint32_t next = recno_ + 1;
            if (gen != DbfTable::writeGeneration() || next < first || next >= first + have) {
                gen = DbfTable::writeGeneration();
                first = next;
                have = table_->readRecords(next, kBlock, block);
                if (have == 0) {
                    atEof();
                    break;
                }
            }
            rec_.assign(block.data() + size_t(next - first) * len, len);
            recno_ = next;
            eof_ = false;
            if (visible()) break;
        }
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

Date WorkArea::getD(std::string_view name) const { return readDate(field(name), rec_); }
Date WorkArea::getD(int pos) const { return readDate(field(pos), rec_); }

void WorkArea::writeField(const DbfField& f, const std::string& newRec) {
    writeRecord(newRec, f.offset, f.offset + f.length);
}

// Writes bytes [from, to) of the new image of the current record and moves
// the record in every index whose key changed.  Each of those indexes is
// marked "update in progress" before the record is written, and moving the
// entry clears the mark: a station that dies in between, or fails there,
// leaves a mark that the next open (or write) answers by rebuilding.
void WorkArea::writeRecord(std::string newRec, int from, int to) {
    if (eof_) return;  // the blank record past the end is never written
    struct Move {
        size_t index;
        std::string before, after;
    };
    std::vector<Move> moves;
    for (size_t i = 0; i < indexes_.size(); ++i) {
        std::string before = indexes_[i].keyOf(rec_), after = indexes_[i].keyOf(newRec);
        if (before != after) moves.push_back({i, std::move(before), std::move(after)});
    }
    const std::string_view bytes = std::string_view(newRec).substr(size_t(from), size_t(to - from));
    if (moves.empty() || table_->readOnly()) {  // nothing to mark, or refused before any write
        table_->writeBytes(recno_, from, bytes);
        rec_ = std::move(newRec);
        return;
    }
    bool moved = false;
    notaIndices();
    try {
        for (const Move& m : moves) onIndex(m.index, [&] { indexes_[m.index].beginUpdate(); });
        table_->writeBytes(recno_, from, bytes);
        rec_ = std::move(newRec);
        for (const Move& m : moves) {
            onIndex(m.index, [&] { indexes_[m.index].replace(m.before, m.after, recno_); });
            if (int(m.index) == order_ - 1) moved = true;
        }
    } catch (...) {
        for (const Move& m : moves) indexes_[m.index].abandonUpdate();
        throw;
    }
    // The record keeps its place as the current one at its new key.
    if (moved) placeCursor();
}

void WorkArea::setValue(const DbfField& f, std::string& r, const FieldAssign& a) const {
    switch (a.kind) {
        case FieldAssign::Kind::Text:
            if (f.type == 'N') {
                Num v = Num::val(a.text);
                if (!writeNumeric(f, r, v)) tooWide(*table_, f, v);
            } else if (f.type == 'L') {
                writeLogical(f, r, !a.text.empty() && logicalTrue(a.text[0]));
            } else {
                writeChar(f, r, a.text);
            }
            break;
        case FieldAssign::Kind::Number:
            if (f.type == 'N') {
                if (!writeNumeric(f, r, a.number)) tooWide(*table_, f, a.number);
            } else if (f.type == 'C') {
                // A number put into a text field: its digits, right-aligned.
                writeChar(f, r, a.number.str(f.length, 0));
            } else {
                throw DbfError(DbfErrc::BadValue, table_->path(),
                               "El campo " + f.name + " no es num\x82rico");
            }
            break;
        case FieldAssign::Kind::Logical:
            if (f.type != 'L')
                throw DbfError(DbfErrc::BadValue, table_->path(), "El campo " + f.name + " no es l\xA2gico");
            writeLogical(f, r, a.logical);
            break;
        case FieldAssign::Kind::Day:
            if (f.type != 'D' && f.type != 'C')
                throw DbfError(DbfErrc::BadValue, table_->path(), "El campo " + f.name + " no es una fecha");
            writeDate(f, r, a.day);
            break;
    }
}

void WorkArea::replace(std::initializer_list<FieldAssign> values) {
    replace(std::span<const FieldAssign>(values.begin(), values.size()));
}

void WorkArea::replace(std::span<const FieldAssign> values) {
    need();
    std::string r = rec_;
    int from = table_->recordLength(), to = 0;
    for (const auto& a : values) {
        const DbfField& f = field(a.field);
        setValue(f, r, a);
        from = std::min(from, f.offset);
        to = std::max(to, f.offset + f.length);
    }
    if (to > from) writeRecord(std::move(r), from, to);
}

// One field's new value, written through as replace() of a single field.
void WorkArea::replaceField(int pos, const FieldAssign& a) {
    const DbfField& f = field(pos);
    std::string r = rec_;
    setValue(f, r, a);
    writeField(f, r);
}

void WorkArea::replace(std::string_view name, std::string_view value) { replace(posOf(name), value); }
void WorkArea::replace(int pos, std::string_view value) { replaceField(pos, FieldAssign({}, value)); }
void WorkArea::replace(std::string_view name, const Num& value) { replace(posOf(name), value); }
void WorkArea::replace(int pos, const Num& value) { replaceField(pos, FieldAssign({}, value)); }
void WorkArea::replace(std::string_view name, bool value) { replace(posOf(name), value); }
void WorkArea::replace(int pos, bool value) { replaceField(pos, FieldAssign({}, value)); }
void WorkArea::replace(std::string_view name, const Date& value) { replace(posOf(name), value); }
void WorkArea::replace(int pos, const Date& value) { replaceField(pos, FieldAssign({}, value)); }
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
    std::uint32_t recno = appendIndexed(blank);
    if (recno == 0) return false;
    rec_ = blank;
    recno_ = recno;
    eof_ = bof_ = found_ = false;
    placeCursor();
    return true;
}

bool WorkArea::appendFilled(std::initializer_list<FieldAssign> values) {
    return appendFilled(std::span<const FieldAssign>(values.begin(), values.size()));
}

bool WorkArea::appendFilled(std::span<const FieldAssign> values) {
    need();
    // The whole image first: a value that does not fit refuses the append
    // before anything is written.
    std::string rec = table_->blankRecord();
    for (const auto& a : values) setValue(field(a.field), rec, a);
    std::uint32_t recno = appendIndexed(rec);
    if (recno == 0) return false;
    rec_ = std::move(rec);
    recno_ = recno;
    eof_ = bof_ = found_ = false;
    placeCursor();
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
    WorkArea* yo = this;
    volcar(std::span<WorkArea* const>(&yo, 1));
}

// Forces the tables of these areas and their indexes to disk.  Each index
// gets this station's update mark first (unless an update of its own holds
// one already), so that the index on disk carries it from the moment its
// pages do: an open after a power cut finds the mark of a station that is
// gone and rebuilds the index, whatever part of the change the table had
// on disk by then.  The indexes are forced before the tables (one by one
// in that order on a network folder; on a local disk all the files in one
// forcing of the file system, one wait for the disk), and the marks are
// cleared once the tables are on disk too: after this returns, table and
// indexes on disk agree, and the cleared marks follow with the next
// forcing (until then a power cut only costs a rebuild).  A forcing that
// fails leaves the marks, as a station that died would, and throws.
void WorkArea::volcar(std::span<WorkArea* const> areas) {
    // Each folder's log forced once; the files themselves for a table held
    // exclusive (one being built, which may then be put in place of another
    // under another name, where its log records would not find it) and for
    // one whose change no log could hold.
    std::vector<std::shared_ptr<Diario>> diarios;
    std::vector<WorkArea*> sinDiario;
    for (WorkArea* w : areas) {
        if (w->table_->writtenWithoutLog() || w->table_->exclusive()) sinDiario.push_back(w);
        auto d = diarioExistente(w->table_->folder());
        if (d && std::find(diarios.begin(), diarios.end(), d) == diarios.end()) diarios.push_back(d);
    }
    for (auto& d : diarios) fuerzaDiario(*d);
    if (!sinDiario.empty()) fuerzaFicheros(sinDiario);
}

// Forces the tables of these areas and their indexes to disk.  Each index
// gets this station's update mark first (unless an update of its own holds
// one already), so that the index on disk carries it from the moment its
// pages do: an open after a power cut finds the mark of a station that is
// gone and rebuilds the index, whatever part of the change the table had
// on disk by then.  The marks are cleared once the tables are on disk too.
// A forcing that fails leaves the marks, as a station that died would, and
// throws.
void WorkArea::fuerzaFicheros(std::span<WorkArea* const> areas) {
    std::vector<NdxFile*> marcados;
    std::vector<int> fds;
    std::vector<const WorkArea*> dueno;  // the area of each descriptor
    try {
        for (WorkArea* w : areas)
            for (NdxFile& ix : w->indexes_) {
                if (!ix.updating()) {
                    ix.beginUpdate();
                    marcados.push_back(&ix);
                }
                fds.push_back(ix.descriptor());
                dueno.push_back(w);
            }
    } catch (const NdxError& e) {
        for (NdxFile* ix : marcados) ix->endUpdate();
        throw DbfError(DbfErrc::Io, areas.front()->table_->path(), e.what());
    }
    for (WorkArea* w : areas) {
        fds.push_back(w->table_->descriptor());
        dueno.push_back(w);
    }
    const std::size_t hechos = syncDataTogether(fds.data(), fds.size());
    if (hechos < fds.size()) {
        const int e = errno;
        for (NdxFile* ix : marcados) ix->abandonUpdate();
        errno = e;
        throw DbfError(DbfErrc::Io, dueno[hechos]->table_->path(),
                       "Error al volcar " + systemText(baseName(dueno[hechos]->table_->path())) + ": " +
                           systemError(e));
    }
    for (NdxFile* ix : marcados) ix->endUpdate();
}

void WorkArea::zap() {
    need();
    table_->zap();
    reindex();
}

namespace {

// Releases every record lock of a table when the scope ends, however it
// ends: the copying operations lock each record they append, and one that
// fails half way must not leave the last of them locked.
class SueltaAlSalir {
public:
    explicit SueltaAlSalir(DbfTable& t) : t_(t) {}
    ~SueltaAlSalir() { t_.unlockAll(); }
    SueltaAlSalir(const SueltaAlSalir&) = delete;
    SueltaAlSalir& operator=(const SueltaAlSalir&) = delete;

private:
    DbfTable& t_;
};

}  // namespace

void WorkArea::traspaso(const std::string& sourceFile) {
    need();
    SueltaAlSalir suelta(*table_);
    auto src = DbfTable::open(ctx_->hostPathOf(sourceFile), OpenMode::Shared);
    traspaso(*src);
}

void WorkArea::traspaso(const DbfTable& origen) {
    need();
    const DbfTable* src = &origen;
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
            appendCopied(rec);
        }
        from += n;
    }
    goTop();
}

// Appends a record brought from another file and enters it in every index;
// another station's table lock refuses the append.
void WorkArea::appendCopied(const std::string& rec) {
    if (appendIndexed(rec) == 0)
        throw DbfError(DbfErrc::InUse, table_->path(),
                       "El fichero " + baseName(table_->path()) + " est\xA0 en uso por otro puesto");
}

void WorkArea::exportSdf(const std::string& textFile, FolderSync folder) {
    need();
    std::string host = ctx_->hostPathOf(textFile);
    // Written under a name of its own beside the target (two stations may
    // export the same file at once) and moved into place at the end; on any
    // failure, a thrown error included, the partial file is removed.
    struct Partial {
        std::string name;
        std::FILE* out = nullptr;
        bool placed = false;
        ~Partial() {
            if (out) std::fclose(out);
            if (!placed && !name.empty()) std::remove(name.c_str());
        }
    } part;
    int fd = createBeside(host, part.name);
    if (fd >= 0 && !(part.out = ::fdopen(fd, "wb"))) ::close(fd);
    if (!part.out)
        throw DbfError(DbfErrc::Io, host, "No se puede crear " + baseName(host));
    goTop();
    bool ok = true;
    while (!eof_ && ok) {
        ok = std::fwrite(rec_.data() + 1, 1, rec_.size() - 1, part.out) == rec_.size() - 1 &&
             std::fwrite("\r\n", 1, 2, part.out) == 2;
        skip(1);
    }
    ok = ok && std::fflush(part.out) == 0 &&
         renameIntoPlace(::fileno(part.out), part.name.c_str(), host.c_str(), folder);
    part.placed = ok;
    ok = std::fclose(std::exchange(part.out, nullptr)) == 0 && ok;
    if (!ok) throw DbfError(DbfErrc::Io, host, "Error al escribir " + baseName(host));
}

std::uint32_t WorkArea::importSdf(const std::string& textFile) {
    need();
    SueltaAlSalir suelta(*table_);
    std::string host = ctx_->hostPathOf(textFile);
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
                writeLogical(f, rec, !part.empty() && logicalTrue(part[0]));
            } else {
                writeChar(f, rec, part);
            }
        }
        appendCopied(rec);
        ++added;
    }
    goTop();
    return added;
}

// ---------------------------------------------------------------- indexes

namespace {

// Every record of a table in record order, read in large blocks, for the
// building of indexes: of each record, its first `head` bytes, those the
// keys read.
class LectorTabla {
public:
    LectorTabla(const DbfTable& t, std::size_t head)
        : t_(t), len_(std::min(std::max<std::size_t>(head, 1), std::size_t(t.recordLength()))),
          run_(std::max<std::uint32_t>(64, std::uint32_t((std::size_t(1) << 20) / std::size_t(t.recordLength())))) {}
    bool operator()(std::string_view& rec, std::uint32_t& recno) {
        if (k_ == have_) {
            base_ += have_;
            // About a megabyte of the file a read.
            have_ = t_.readRecordHeads(base_, run_, len_, block_);
            k_ = 0;
            if (have_ == 0) return false;
        }
        rec = std::string_view(block_.data() + std::size_t(k_) * len_, len_);
        recno = base_ + k_;
        ++k_;
        return true;
    }

private:
    const DbfTable& t_;
    std::size_t len_;
    std::uint32_t run_;
    std::string block_;
    std::uint32_t base_ = 1, have_ = 0, k_ = 0;
};

std::vector<FieldDesc> descs(const DbfTable& t) {
    std::vector<FieldDesc> d;
    d.reserve(t.fields().size());
    for (const auto& f : t.fields())
        d.push_back({f.name, f.type, size_t(f.offset), size_t(f.length), f.decimals});
    return d;
}

}  // namespace

// Runs an operation on index i.  An index found damaged is rebuilt and the
// operation run once more (a few times: another station that dies half way
// through a write just after the rebuild damages it again); other index
// failures become table errors that name the index file.
template <class F>
auto WorkArea::onIndex(size_t i, F&& f) -> decltype(f()) {
    constexpr int kRebuilds = 3;
    for (int rebuilt = 0;; ++rebuilt) {
        try {
            return f();
        } catch (const NdxError& e) {
            if (e.code() != NdxErrc::NeedsRebuild || rebuilt == kRebuilds)
                throw DbfError(e.code() == NdxErrc::KeyTooLong ? DbfErrc::BadValue : DbfErrc::Io,
                               indexes_[i].path(), e.what());
        }
        buildIndex(i);
    }
}

// Appends a record and enters it in every index before another append can
// start, so that each index keeps up with the table's count; 0 when the
// table is in use.
std::uint32_t WorkArea::appendIndexed(const std::string& rec) {
    // The indexes' names go to the log with the record, and one forcing
    // before the first index page covers both.
    notaIndices(true);
    return table_->appendRecord(rec, [&](std::uint32_t recno) {
        if (!indexes_.empty() && !table_->readOnly())
            if (Diario* d = table_->diario()) fuerzaNombres(*d);
        for (size_t i = 0; i < indexes_.size(); ++i)
            onIndex(i, [&] { indexes_[i].insertAppendedRecord(rec, recno); });
    });
}

// The area's index files named in the station's log, for its checkpoint to
// force them with the table.
void WorkArea::notaIndices(bool aplazar) {
    if (indexes_.empty()) return;
    std::vector<std::string> rutas;
    for (const NdxFile& ix : indexes_) rutas.push_back(ix.path());
    nombraIndices(rutas, aplazar);
}

void WorkArea::nombraIndices(const std::vector<std::string>& rutas, bool aplazar) {
    if (table_->readOnly()) return;
    if (Diario* d = table_->diario()) anotaFicheros(*d, rutas, aplazar);
}

// Builds index i from every record of the table, deleted ones included: an
// open index in place, a new one from the list's expression.
void WorkArea::buildIndex(size_t i) {
    const IndexSpec& spec = specs_[i];
    std::vector<FieldDesc> d = descs(*table_);
    std::string host = ctx_->hostPathOf(spec.file);
    // A build writes every page of the file, none forced until the log's
    // checkpoint: the log names it first, as for any change of it.
    nombraIndices({host});
    KeyExpr expr;
    try {
        expr = KeyExpr::compile(spec.keyExpr, d);
    } catch (const KeyExprError& e) {
        throw DbfError(DbfErrc::BadValue, host, e.what());
    }
    LectorTabla lector(*table_, expr.recordBytes());
    NdxFile::RecordSource source = [&](std::string_view& rec, std::uint32_t& recno) { return lector(rec, recno); };
    try {
        if (i < indexes_.size()) indexes_[i].rebuild(source);
        else
            indexes_.push_back(
                NdxFile::create(host, expr, TableSignature::of(stem(table_->path()), d, table_->repairs(), table_->replays()), source));
    } catch (const NdxError& e) {
        throw DbfError(e.code() == NdxErrc::KeyTooLong ? DbfErrc::BadValue : DbfErrc::Io, host, e.what());
    }
    // The area's cursor stays: its next step finds its way from the entry
    // it stood on, in the rebuilt index as after any other change.
}

void WorkArea::setIndexes(const std::vector<IndexSpec>& list) {
    need();
    closeIndexes();
    specs_ = list;
    std::vector<FieldDesc> d = descs(*table_);
    TableSignature sig = TableSignature::of(stem(table_->path()), d, table_->repairs(), table_->replays());
    // With no append half way, every index kept up to date by this
    // program's appends has reached the table's count; one that has not
    // misses records appended by another program (or by a station that
    // died before entering them).
    table_->whileNoAppend([&] {
        const std::uint32_t count = table_->recordCount();
        for (size_t i = 0; i < list.size(); ++i) {
            std::string host = ctx_->hostPathOf(list[i].file);
            KeyExpr expr;
            try {
                expr = KeyExpr::compile(list[i].keyExpr, d);
            } catch (const KeyExprError& e) {
                specs_.resize(i);
                throw DbfError(DbfErrc::BadValue, host, e.what());
            }
            try {
                NdxFile ix = NdxFile::open(host, expr, sig);
                const bool upToDate = ix.tableCount() == count;
                indexes_.push_back(std::move(ix));
                if (upToDate) continue;
            } catch (const NdxError& e) {
                if (e.code() != NdxErrc::Missing && e.code() != NdxErrc::NeedsRebuild) {
                    specs_.resize(i);
                    throw DbfError(DbfErrc::Io, host, e.what());
                }
            }
            buildIndex(i);  // missing, not this table's, damaged or behind the table
        }
    });
    order_ = indexes_.empty() ? 0 : 1;
    goTop();
}

void WorkArea::closeIndexes() {
    indexes_.clear();
    specs_.clear();
    cursor_ = NdxCursor();
    order_ = 0;
}

void WorkArea::orden(int n) {
    need();
    order_ = (n >= 1 && n <= int(indexes_.size())) ? n : 0;
    placeCursor();
}

void WorkArea::reindex() {
    need();
    // Every index of the list in one pass over the table.
    std::vector<NdxFile*> todos;
    for (NdxFile& ix : indexes_) todos.push_back(&ix);
    if (!todos.empty()) {
        notaIndices();
        std::size_t head = 1;
        for (NdxFile* ix : todos) head = std::max(head, ix->expr().recordBytes());
        LectorTabla lector(*table_, head);
        try {
            NdxFile::rebuildAll(todos, [&](std::string_view& rec, std::uint32_t& recno) { return lector(rec, recno); });
        } catch (const NdxError& e) {
            throw DbfError(e.code() == NdxErrc::KeyTooLong ? DbfErrc::BadValue : DbfErrc::Io, indexes_.front().path(),
                           e.what());
        }
    }
    goTop();
}

std::string WorkArea::currentKey() {
    NdxFile* ix = controlling();
    return ix ? ix->keyOf(rec_) : std::string();
}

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
    std::string a = asciiUpper(alias);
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

std::string WorkAreas::hostPathOf(const std::string& name) const {
    return paths_ ? hostPath(name, *paths_) : hostPath(name);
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
    // Every area in one forcing: a local disk waits for it once.
    std::vector<WorkArea*> abiertas;
    for (auto& w : areas_)
        if (w && w->used()) abiertas.push_back(w.get());
    if (!abiertas.empty()) WorkArea::volcar(abiertas);
}

}  // namespace qdx
