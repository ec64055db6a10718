#include "platform/dbf.h"
#include "platform/diario.h"
#include "platform/fileio.h"
#include "platform/systemtext.h"
#include "platform/tablefiles.h"
#include "platform/text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <optional>
#include <random>
#include <utility>

namespace qdx {

namespace {

constexpr off_t kOpenByte = DbfLockBytes::kOpen;
constexpr off_t kAppendByte = DbfLockBytes::kAppend;
constexpr off_t kDataByte = DbfLockBytes::kData;
constexpr off_t kRecordBase = DbfLockBytes::kRecords;
constexpr off_t kRecordSpan = DbfLockBytes::kRecordSpan;

constexpr unsigned char kEof = 0x1A;
constexpr unsigned char kCodePage850 = 0x02;  // the header's language byte

std::atomic<std::uint64_t> gWrites{0};
constexpr unsigned char kHeaderEnd = 0x0D;


// Today as the header stores it: years since 1900, month, day.
void putToday(unsigned char* p) {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    p[0] = static_cast<unsigned char>(tm.tm_year % 256);
    p[1] = static_cast<unsigned char>(tm.tm_mon + 1);
    p[2] = static_cast<unsigned char>(tm.tm_mday);
}

bool preadAll(int fd, void* buf, size_t n, off_t off) { return preadFull(fd, buf, n, off) == ssize_t(n); }

// The append byte held for the span of a scope: exclusive by an append,
// shared by those who wait until no append is half way.
class AppendLock {
public:
    AppendLock(int fd, short type) : fd_(fd) { lockRange(fd_, type, kAppendByte, 1, true); }
    ~AppendLock() { lockRange(fd_, F_UNLCK, kAppendByte, 1, false); }
    AppendLock(const AppendLock&) = delete;
    AppendLock& operator=(const AppendLock&) = delete;

private:
    int fd_;
};

// Whether `n` bytes from `off` lie on two pages of the file: a power cut
// may keep one of them and lose the other.
bool dosPaginas(off_t off, std::size_t n) {
    constexpr off_t kPagina = 4096;
    return n > 0 && off / kPagina != (off + off_t(n) - 1) / kPagina;
}

[[noreturn]] void readOnlyError(const std::string& path) {
    throw DbfError(DbfErrc::ReadOnly, path, "El fichero " + baseName(path) + " es de s\xA2lo lectura");
}

[[noreturn]] void damaged(const std::string& path, const std::string& why) {
    throw DbfError(DbfErrc::Damaged, path,
                   "Fichero " + baseName(path) + " da\xA4" "ado: " + why);
}

[[noreturn]] void inUse(const std::string& path) {
    throw DbfError(DbfErrc::InUse, path,
                   "El fichero " + baseName(path) + " est\xA0 en uso por otro puesto");
}

[[noreturn]] void cannotCreate(const std::string& path, int err) {
    throw DbfError(DbfErrc::Io, path,
                   "No se puede crear " + systemText(baseName(path)) + ": " + systemError(err));
}

// A table about to be replaced by create(), held so that it is not
// replaced under a station that has it open: every open keeps the open byte
// (shared or whole) for as long as it lasts, so taking the byte whole
// succeeds only while no station has the table open, and keeps any station
// from opening it until the new table is in place.
class HeldForReplacing {
public:
    explicit HeldForReplacing(const std::string& host) {
        fd_ = ::open(host.c_str(), O_RDWR | O_CLOEXEC);
        if (fd_ >= 0) {
            if (!lockRange(fd_, F_WRLCK, kOpenByte, 1, false)) {
                if (errno == EAGAIN || errno == EACCES) inUse(host);
                cannotCreate(host, errno);
            }
            return;
        }
        if (errno != EACCES && errno != EROFS) return;  // nothing there to hold
        // A read-only file cannot hold the byte whole; it is only asked.
        fd_ = ::open(host.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd_ < 0) return;
        if (lockHeldElsewhere(fd_, kOpenByte, 1)) inUse(host);
    }
    ~HeldForReplacing() {
        if (fd_ >= 0) ::close(fd_);
    }
    HeldForReplacing(const HeldForReplacing&) = delete;
    HeldForReplacing& operator=(const HeldForReplacing&) = delete;

private:
    int fd_ = -1;
};

}  // namespace

DbfError::DbfError(DbfErrc code, std::string file, const std::string& message)
    : std::runtime_error(message), code_(code), file_(std::move(file)) {}

// ---------------------------------------------------------------- values

std::string_view fieldBytes(const DbfField& f, std::string_view rec) {
    return rec.substr(size_t(f.offset), size_t(f.length));
}

std::string readChar(const DbfField& f, std::string_view rec) {
    return std::string(fieldBytes(f, rec));
}

Num readNumeric(const DbfField& f, std::string_view rec) {
    std::string_view b = fieldBytes(f, rec);
    if (auto n = Num::parse(b)) return *n;
    return Num::val(b);
}

bool logicalTrue(char c) { return c == 'T' || c == 't' || c == 'Y' || c == 'y'; }

bool readLogical(const DbfField& f, std::string_view rec) { return logicalTrue(fieldBytes(f, rec).front()); }

std::string readDateText(const DbfField& f, std::string_view rec) {
    return std::string(fieldBytes(f, rec));
}

Date readDate(const DbfField& f, std::string_view rec) {
    return Date::fromDtos(fieldBytes(f, rec));
}

void writeDate(const DbfField& f, std::string& rec, const Date& value) {
    writeChar(f, rec, value.dtos());
}

void writeChar(const DbfField& f, std::string& rec, std::string_view value) {
    size_t n = std::min(value.size(), size_t(f.length));
    std::memcpy(&rec[size_t(f.offset)], value.data(), n);
    std::memset(&rec[size_t(f.offset) + n], ' ', size_t(f.length) - n);
}

bool writeNumeric(const DbfField& f, std::string& rec, const Num& value) {
    std::string s = value.str(f.length, f.decimals);
    if (s.size() != size_t(f.length) || s.find('*') != std::string::npos) return false;
    std::memcpy(&rec[size_t(f.offset)], s.data(), s.size());
    return true;
}

void writeLogical(const DbfField& f, std::string& rec, bool value) {
    rec[size_t(f.offset)] = value ? 'T' : 'F';
}

void writeDateText(const DbfField& f, std::string& rec, std::string_view yyyymmdd) {
    writeChar(f, rec, yyyymmdd);
}

// ---------------------------------------------------------------- create

void DbfTable::create(const std::string& path, const std::vector<DbfField>& fieldsIn) {
    std::string host = hostPath(path);
    if (fieldsIn.empty())
        throw DbfError(DbfErrc::BadValue, host, "Tabla " + baseName(host) + " sin campos");
    std::vector<DbfField> fields = fieldsIn;
    int offset = 1;
    for (auto& f : fields) {
        f.name = asciiUpper(f.name);
        bool ok = !f.name.empty() && f.name.size() <= 10;
        switch (f.type) {
            case 'C': ok = ok && f.length >= 1 && f.length <= 254 && f.decimals == 0; break;
            case 'N': ok = ok && f.length >= 1 && f.length <= 20 && f.decimals >= 0 &&
                           (f.decimals == 0 || f.decimals <= f.length - 2); break;
            case 'D': f.length = 8; f.decimals = 0; break;
            case 'L': f.length = 1; f.decimals = 0; break;
            default: ok = false;
        }
        if (!ok)
            throw DbfError(DbfErrc::BadValue, host,
                           "Campo " + f.name + " no v\xA0lido en " + baseName(host));
        f.offset = offset;
        offset += f.length;
    }
    size_t hdrLen = 32 + 32 * fields.size() + 1;
    if (hdrLen > 0xFFFF || offset > 0xFFFF)
        throw DbfError(DbfErrc::BadValue, host, "Tabla " + baseName(host) + " demasiado grande");

    std::string img(hdrLen + 1, '\0');
    auto* h = reinterpret_cast<unsigned char*>(img.data());
    h[0] = 0x03;
    putToday(h + 1);
    put32(h + 4, 0);
    put16(h + 8, std::uint16_t(hdrLen));
    put16(h + 10, std::uint16_t(offset));
    h[29] = kCodePage850;
    for (size_t i = 0; i < fields.size(); ++i) {
        unsigned char* d = h + 32 + 32 * i;
        std::memcpy(d, fields[i].name.data(), fields[i].name.size());
        d[11] = static_cast<unsigned char>(fields[i].type);
        d[16] = static_cast<unsigned char>(fields[i].length);
        d[17] = static_cast<unsigned char>(fields[i].decimals);
    }
    h[hdrLen - 1] = kHeaderEnd;
    h[hdrLen] = kEof;

    // Written beside the target and moved into place: a reader never sees a
    // half-written header, and a power loss leaves the old file or the new.
    HeldForReplacing old(host);
    // A table made again in place of one the folder's log names: the log's
    // records of the old one go to it first, never to the new one.
    {
        struct stat st {};
        if (::stat(host.c_str(), &st) == 0 && !vaciaDiarioCarpeta(std::filesystem::path(host).parent_path().string().empty() ? std::string(".") : std::filesystem::path(host).parent_path().string())) cannotCreate(host, errno);
    }
    std::string tmp;
    int fd = createBeside(host, tmp);
    if (fd < 0) cannotCreate(host, errno);
    bool ok = pwriteFull(fd, img.data(), img.size(), 0) && renameIntoPlace(fd, tmp.c_str(), host.c_str());
    int e = errno;
    ::close(fd);
    if (!ok) {
        ::unlink(tmp.c_str());
        cannotCreate(host, e);
    }
}

// ---------------------------------------------------------------- open

namespace {

// The repairs that dropped records, kept until takeTableRepairs() hands
// them over.
std::mutex gRepairsMutex;
std::vector<TableRepair> gRepairs;

void noteRepair(const std::string& path, std::uint32_t lost) {
    std::lock_guard<std::mutex> g(gRepairsMutex);
    gRepairs.push_back({asciiUpper(baseName(path)), lost});
}

// The repair count of a header (its first 20 bytes at least): bytes 12-13
// its low 16 bits, 16-19 the rest.
std::uint64_t repairCountAt(const unsigned char* h) {
    return std::uint64_t(get16(h + 12)) | std::uint64_t(get32(h + 16)) << 16;
}

void putRepairCount(unsigned char* h, std::uint64_t n) {
    put16(h + 12, std::uint16_t(n));
    put32(h + 16, std::uint32_t(n >> 16));
}

}  // namespace

std::vector<TableRepair> takeTableRepairs() {
    std::lock_guard<std::mutex> g(gRepairsMutex);
    return std::exchange(gRepairs, {});
}

std::unique_ptr<DbfTable> DbfTable::open(const std::string& name, OpenMode mode) {
    std::unique_ptr<DbfTable> t(new DbfTable);
    t->path_ = hostPath(name);
    t->exclusive_ = mode == OpenMode::Exclusive;
    // The changes that stations gone left in their logs reach the table
    // before anything reads it.
    if (mode != OpenMode::ReadOnly) recuperaDiarios(t->folder());
    for (int attempt = 0;; ++attempt) {
        t->readOnly_ = mode == OpenMode::ReadOnly;
        t->fd_ = t->readOnly_ ? -1 : ::open(t->path_.c_str(), O_RDWR | O_CLOEXEC);
        if (t->fd_ < 0 && (t->readOnly_ || errno == EACCES || errno == EROFS)) {
            t->fd_ = ::open(t->path_.c_str(), O_RDONLY | O_CLOEXEC);
            t->readOnly_ = t->fd_ >= 0;
        }
        if (t->fd_ < 0) {
            if (errno == ENOENT)
                throw DbfError(DbfErrc::Missing, t->path_, "No existe el fichero " + baseName(t->path_));
            throw DbfError(DbfErrc::Io, t->path_,
                           "No se puede abrir " + systemText(baseName(t->path_)) + ": " + systemError(errno));
        }
        struct stat st{};
        if (::fstat(t->fd_, &st) != 0 || !S_ISREG(st.st_mode))
            damaged(t->path_, "no es un fichero de datos");

        // The open byte: shared by every shared open, whole for an exclusive
        // one.  A read-only descriptor can only take a shared lock.
        if (t->exclusive_ && t->readOnly_) readOnlyError(t->path_);
        bool locked = t->setLock(t->exclusive_ ? F_WRLCK : F_RDLCK, kOpenByte, 1, false);
        // A table replaced (create()) between the open and the lock: what
        // was opened is no longer the table of that name; open the new one.
        struct stat now{};
        if (attempt < 8 && ::stat(t->path_.c_str(), &now) == 0 &&
            (now.st_ino != st.st_ino || now.st_dev != st.st_dev)) {
            ::close(t->fd_);
            t->fd_ = -1;
            continue;
        }
        if (!locked) inUse(t->path_);
        t->fileId_ = std::uint64_t(st.st_ino);
        break;
    }
    t->lockedIo_ = !sharedPageCache(t->fd_);
    t->readHeader();
    if (!t->lockedIo_) {
        // Room to grow: the file's size again, and at least 64 MiB.  Only
        // address space: pages come in as records are read.
        struct stat st{};
        if (::fstat(t->fd_, &st) == 0) {
            const std::size_t size = std::size_t(st.st_size);
            (void)t->view_.map(t->fd_, size + std::max<std::size_t>(size, std::size_t{64} << 20), true);
        }
    }
    if (!t->readOnly_) t->repairCount();
    if (!t->readOnly_ && !t->exclusive_ && t->tableId_ == 0) t->giveTableId();
    return t;
}

DbfTable::~DbfTable() {
    if (fd_ >= 0) ::close(fd_);  // closing drops every lock of this open
}

// The data byte around one read (shared) or write (whole) on a network
// folder: taking it makes the client check its cache against the server,
// dropping it makes the client send what it holds written.  Held only for
// the span of the read or write, never while waiting for anything else.
struct DbfTable::DataLock {
    DataLock(const DbfTable& t, short type) : fd(t.lockedIo_ ? t.fd_ : -1) {
        if (fd >= 0 && !lockRange(fd, type, kDataByte, 1, true)) t.ioError("bloquear");
    }
    ~DataLock() {
        if (fd >= 0) lockRange(fd, F_UNLCK, kDataByte, 1, false);
    }
    DataLock(const DataLock&) = delete;
    DataLock& operator=(const DataLock&) = delete;
    int fd;
};

// The table's identity for the log, given once, under the append lock (two
// stations opening it at once give one).  It is not forced on its own: a
// power cut that loses it leaves the table without one (zero), and the
// log's replay gives the table the identity of its records back.
void DbfTable::giveTableId() {
    AppendLock appending(fd_, F_WRLCK);
    DataLock writing(*this, F_WRLCK);
    unsigned char b[4];
    if (!preadAll(fd_, b, 4, 20)) ioError("leer");
    tableId_ = get32(b);
    if (tableId_ != 0) return;
    static std::mt19937 rng(std::random_device{}() ^ std::uint32_t(::getpid()));
    std::uint32_t id = 0;
    while (id == 0) id = std::uint32_t(rng());
    put32(b, id);
    if (!pwriteFull(fd_, b, 4, 20)) ioError("escribir");
    tableId_ = id;
}

void DbfTable::readHeader() {
    // The header first, the file size after: another station's append
    // raises the count only once its record is in the file, so the size
    // read later always covers the count read before.
    DataLock reading(*this, F_RDLCK);
    unsigned char h[32];
    if (!preadAll(fd_, h, 32, 0)) damaged(path_, "cabecera incompleta");
    struct stat st{};
    if (::fstat(fd_, &st) != 0) ioError("leer");
    off_t size = st.st_size;
    if ((h[0] & 0x07) != 0x03) damaged(path_, "no es una tabla dBASE III");
    hdrLen_ = int(get16(h + 8));
    recLen_ = int(get16(h + 10));
    repairs_ = repairCountAt(h);
    tableId_ = get32(h + 20);
    replays_ = get32(h + 24);
    std::uint32_t count = get32(h + 4);
    if (hdrLen_ < 33 + 32 || off_t(hdrLen_) > size) damaged(path_, "cabecera incompleta");
    if (recLen_ < 2) damaged(path_, "longitud de registro no v\xA0lida");

    std::string desc(size_t(hdrLen_ - 32), '\0');
    if (!preadAll(fd_, desc.data(), desc.size(), 32)) damaged(path_, "cabecera incompleta");
    int offset = 1;
    size_t pos = 0;
    for (;;) {
        if (pos >= desc.size()) damaged(path_, "falta el final de la cabecera");
        auto* d = reinterpret_cast<const unsigned char*>(desc.data() + pos);
        if (d[0] == kHeaderEnd) break;
        if (pos + 32 > desc.size()) damaged(path_, "descriptor de campo incompleto");
        DbfField f;
        size_t n = 0;
        while (n < 11 && d[n] != 0) ++n;
        f.name = asciiUpper(std::string_view(reinterpret_cast<const char*>(d), n));
        while (!f.name.empty() && f.name.back() == ' ') f.name.pop_back();
        f.type = char(d[11]);
        f.length = d[16];
        f.decimals = d[17];
        if (f.type == 'F') f.type = 'N';  // floating numeric reads as numeric
        if (f.type == 'C' && f.decimals != 0) {  // wide character field
            f.length += 256 * f.decimals;
            f.decimals = 0;
        }
        if (f.name.empty() || f.length == 0 ||
            (f.type != 'C' && f.type != 'N' && f.type != 'D' && f.type != 'L'))
            damaged(path_, "descriptor de campo no v\xA0lido (" + f.name + ")");
        f.offset = offset;
        offset += f.length;
        if (offset > recLen_) damaged(path_, "el campo " + f.name + " no cabe en el registro");
        byName_.emplace(f.name, int(fields_.size()));
        fields_.push_back(std::move(f));
        pos += 32;
    }
    if (fields_.empty()) damaged(path_, "sin campos");
    if (offset != recLen_) damaged(path_, "los campos no llenan el registro");
    // A count beyond the records in the file: after a power cut the header
    // can reach the disk before the record it counts.  A writable open
    // takes the whole records (repairCount); a read-only one cannot.
    if (off_t(hdrLen_) + off_t(count) * recLen_ > size && readOnly_)
        damaged(path_, "declara m\xA0s registros de los que contiene");
}

void DbfTable::repairCount() {
    // Under the append lock, so that no append of another station is half
    // way at this moment.
    setLock(F_WRLCK, kAppendByte, 1, true);
    unsigned char c[4];
    struct stat st{};
    if (!preadAll(fd_, c, 4, 4) || ::fstat(fd_, &st) != 0) {
        setLock(F_UNLCK, kAppendByte, 1, false);
        return;
    }
    const std::uint32_t count = get32(c);
    const off_t end = off_t(hdrLen_) + off_t(count) * recLen_;
    const off_t extra = st.st_size - end;
    std::uint32_t records = count;
    if (extra < 0) {
        // The count names records that are not in the file: after a power
        // cut the header can reach the disk before the records it counts,
        // and a copy put over the table can be shorter.  The whole records
        // in the file are the table.
        records = std::uint32_t((st.st_size - hdrLen_) / recLen_);
    } else if (extra > 1) {
        // Whole records past the count are appends whose count was not
        // written yet; each starts with a deletion mark (blank or '*').
        // What follows the last of them is cut off.
        while (off_t(records - count + 1) * recLen_ <= extra && markAt(records + 1)) ++records;
    }
    // The records at the end that do not begin with a deletion mark are
    // damage, not records: a power cut leaves zeros where the data of a
    // file that had grown never reached the disk.
    const std::uint32_t marked = records;
    while (records > 0 && !markAt(records)) --records;
    const off_t newEnd = off_t(hdrLen_) + off_t(records) * recLen_;
    unsigned char eof = 0;
    const bool endByteRight =
        st.st_size == newEnd + 1 && preadAll(fd_, &eof, 1, newEnd) && eof == kEof;
    bool ok = true;
    if (records != count || !endByteRight) {
        eof = kEof;
        if (st.st_size != newEnd + 1 || records != marked) ok = cutFile(fd_, newEnd);
        ok = ok && pwriteFull(fd_, &eof, 1, newEnd);
        if (ok && records != count) {
            // Records dropped as damage: the indexes may hold entries of
            // them under a count that now matches, so the repair is
            // counted and every index built before it is rebuilt.  Bytes
            // 4 to 19 in one write: the count, the lengths, the repairs.
            unsigned char h[32];
            put32(h + 4, records);
            if (!preadAll(fd_, h + 8, 12, 8)) ok = false;
            if (records < marked || records < count) repairs_ = repairCountAt(h) + 1;
            putRepairCount(h, repairs_);
            ok = ok && pwriteFull(fd_, h + 4, 16, 4);
            if (ok && records < count) noteRepair(path_, count - records);
        }
    }
    setLock(F_UNLCK, kAppendByte, 1, false);
    // A repair that could not be written down leaves the table as the
    // next open finds it; only a count that names missing records, which
    // every read past them would meet, stops this open.
    if (!ok && records < count) ioError("reparar");
}

// Whether record `recno` begins with a deletion mark (blank or '*') in the
// file.
bool DbfTable::markAt(std::uint32_t recno) const {
    unsigned char mark = 0;
    return recno >= 1 && preadAll(fd_, &mark, 1, off_t(hdrLen_) + off_t(recno - 1) * recLen_) &&
           (mark == ' ' || mark == '*');
}

// ---------------------------------------------------------------- fields

int DbfTable::fieldIndex(std::string_view name) const {
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    // A field's name has at most 10 bytes: the upper-cased name is made on
    // the stack, and a longer one names no field.
    char u[16];
    if (name.size() > sizeof u) return -1;
    for (std::size_t i = 0; i < name.size(); ++i) u[i] = asciiUpper(name[i]);
    auto it = byName_.find(std::string_view(u, name.size()));
    return it == byName_.end() ? -1 : it->second;
}

const DbfField& DbfTable::field(int index) const {
    if (index < 0 || index >= fieldCount())
        throw DbfError(DbfErrc::NoField, path_,
                       "Campo " + std::to_string(index + 1) + " inexistente en " + baseName(path_));
    return fields_[size_t(index)];
}

const DbfField& DbfTable::field(std::string_view name) const {
    int i = fieldIndex(name);
    if (i < 0)
        throw DbfError(DbfErrc::NoField, path_,
                       "Campo " + std::string(name) + " inexistente en " + baseName(path_));
    return fields_[size_t(i)];
}

// ---------------------------------------------------------------- records

std::uint32_t DbfTable::recordCount() const {
    DataLock reading(*this, F_RDLCK);
    return countOnDisk();
}

std::uint32_t DbfTable::countOnDisk() const {
    unsigned char c[4];
    if (!preadAll(fd_, c, 4, 4)) ioError("leer");
    const std::uint32_t n = get32(c);
    sawCount(n);
    return n;
}

void DbfTable::sawCount(std::uint32_t n) const {
    std::uint32_t seen = countSeen_.load(std::memory_order_relaxed);
    while (n > seen && !countSeen_.compare_exchange_weak(seen, n, std::memory_order_relaxed)) {
    }
}

bool DbfTable::readCountedRecord(std::uint32_t recno, std::string& buf) const {
    DataLock reading(*this, F_RDLCK);
    if (recno == 0 || (recno > countSeen_.load(std::memory_order_relaxed) && recno > countOnDisk())) {
        buf.resize(size_t(recLen_));
        return false;
    }
    return readRecordAt(recno, buf);
}

bool DbfTable::readRecord(std::uint32_t recno, std::string& buf) const {
    DataLock reading(*this, F_RDLCK);
    return readRecordAt(recno, buf);
}

// Bytes read from the mapping, when they all lie inside the file.  Whole
// pages past the end fail the copy; the rest of the last page reads as
// zeros, and the last byte of a record the file holds whole is text, a
// digit or a blank, never zero: a zero there sends the read to the file,
// which tells a short record from a whole one.
bool DbfTable::fromView(std::string& buf, off_t off) const {
    if (buf.empty() || !view_.mapped() || off < 0) return false;
    return view_.copy(buf.data(), std::size_t(off), buf.size()) && buf.back() != '\0';
}

bool DbfTable::readRecordAt(std::uint32_t recno, std::string& buf) const {
    buf.resize(size_t(recLen_));
    if (recno == 0) return false;
    off_t off = off_t(hdrLen_) + off_t(recno - 1) * recLen_;
    if (fromView(buf, off)) return true;
    ssize_t r = preadFull(fd_, buf.data(), buf.size(), off);
    if (r < 0) ioError("leer");
    if (r == recLen_) return true;
    if (recno <= countSeen_.load(std::memory_order_relaxed)) changedOutside();
    return false;
}

// Whether the file holds the first `count` records whole.  On a local disk
// the last byte of the last of them is looked at through the mapping (a
// record's last byte is never zero, see fromView); a zero there, or no
// mapping, asks the file's size.
bool DbfTable::holdsRecords(std::uint32_t count) const {
    if (count == 0) return true;
    const off_t end = off_t(hdrLen_) + off_t(count) * recLen_;
    unsigned char last = 0;
    if (view_.mapped() && view_.copy(&last, std::size_t(end - 1), 1) && last != 0) return true;
    struct stat st{};
    if (::fstat(fd_, &st) != 0) ioError("leer");
    return st.st_size >= end;
}

void DbfTable::changedOutside() const {
    throw DbfError(DbfErrc::Changed, path_,
                   "El fichero " + baseName(path_) +
                       " ha cambiado fuera del programa: faltan registros que contaba");
}

// How many of `count` records from `recno` the table holds.  Records
// within a count seen before are all there (see readCountedRecord); the
// header is read for a run that goes past it.
std::uint32_t DbfTable::recordsThere(std::uint32_t recno, std::uint32_t count) const {
    std::uint32_t total = countSeen_.load(std::memory_order_relaxed);
    if (recno == 0 || count == 0 || std::uint64_t(recno) + count - 1 > total) total = countOnDisk();
    if (recno == 0 || recno > total) return 0;
    return std::min(count, total - recno + 1);
}

namespace {

// Records of `len` bytes, `n` of them in `buf`, cut to their first `head`
// bytes each, in place.
void squeezeToHeads(std::string& buf, std::size_t n, std::size_t len, std::size_t head) {
    if (head >= len) return;
    for (std::size_t i = 1; i < n; ++i) std::memmove(buf.data() + i * head, buf.data() + i * len, head);
    buf.resize(n * head);
}

}  // namespace

std::uint32_t DbfTable::readRecordHeads(std::uint32_t recno, std::uint32_t count, std::size_t head,
                                        std::string& buf) const {
    head = std::min(std::max<std::size_t>(head, 1), std::size_t(recLen_));
    if (head < std::size_t(recLen_) && view_.mapped()) {
        DataLock reading(*this, F_RDLCK);
        count = recordsThere(recno, count);
        buf.resize(std::size_t(count) * head);
        if (count == 0) return 0;
        const off_t off = off_t(hdrLen_) + off_t(recno - 1) * recLen_;
        // The run's last byte shows that the whole run is in the file (see
        // fromView); otherwise the records are read whole from the file.
        std::string last(1, '\0');
        if (view_.gather(buf.data(), std::size_t(off), std::size_t(recLen_), head, count) &&
            fromView(last, off + off_t(count) * recLen_ - 1))
            return count;
    }
    const std::uint32_t n = readRecords(recno, count, buf);
    squeezeToHeads(buf, n, std::size_t(recLen_), head);
    return n;
}

std::uint32_t DbfTable::readRecords(std::uint32_t recno, std::uint32_t count, std::string& buf) const {
    DataLock reading(*this, F_RDLCK);
    count = recordsThere(recno, count);
    if (count == 0) { buf.clear(); return 0; }
    buf.resize(size_t(count) * size_t(recLen_));
    const off_t off = off_t(hdrLen_) + off_t(recno - 1) * recLen_;
    if (!fromView(buf, off)) {
        // Every record of the run is counted: one the file does not hold
        // was cut off under this open.
        const ssize_t got = preadFull(fd_, buf.data(), buf.size(), off);
        if (got < 0) ioError("leer");
        if (size_t(got) != buf.size()) changedOutside();
    }
    return count;
}

void DbfTable::readRecordList(const std::vector<std::uint32_t>& recnos, std::string& buf,
                              std::vector<std::uint8_t>& held) const {
    // Every byte of buf is written below: what the reads bring, blanks for
    // the records the file does not hold.  Resizing a buffer kept from an
    // earlier call fills nothing.
    const size_t len = size_t(recLen_), n = recnos.size();
    buf.resize(n * len);
    held.assign(n, 0);
    if (n == 0) return;
    DataLock reading(*this, F_RDLCK);
    // On a local disk each record is copied from the mapping into its
    // place; a record whose last byte reads as zero may lie past the
    // file's end (see fromView), and then the whole list is read from the
    // file as below, which tells a short record from a whole one.
    if (view_.mapped() &&
        view_.gatherNumbered(buf.data(), size_t(hdrLen_), len, len, recnos.data(), n)) {
        bool whole = true;
        for (size_t i = 0; i < n; ++i) whole &= buf[i * len + len - 1] != '\0';
        if (whole) {
            held.assign(n, 1);
            return;
        }
    }
    auto readRun = [&](char* to, size_t bytes, std::uint32_t first) {
        // Reads what the file holds of the run; a short read is its end.
        ssize_t got = preadFull(fd_, to, bytes, off_t(hdrLen_) + off_t(first - 1) * recLen_);
        if (got < 0) ioError("leer");
        return size_t(got);
    };
    // The usual group: records appended one after another, read straight
    // into place.
    bool consecutive = recnos[0] >= 1;
    for (size_t i = 1; consecutive && i < n; ++i) consecutive = recnos[i] == recnos[0] + i;
    if (consecutive) {
        const size_t got = readRun(buf.data(), buf.size(), recnos[0]);
        for (size_t i = 0; i < n && (i + 1) * len <= got; ++i) held[i] = 1;
        std::memset(buf.data() + got / len * len, ' ', buf.size() - got / len * len);
        checkHeld(recnos, held);
        return;
    }
    // Records in file order; a run goes on while the gap to the next record
    // is small (reading a few unwanted records costs less than another
    // read) and the run stays within a bounded buffer.
    constexpr std::uint32_t kMaxGap = 8;
    constexpr size_t kMaxRun = 256 * 1024;
    std::vector<std::uint32_t> order(n);
    for (std::uint32_t i = 0; i < n; ++i) order[i] = i;
    std::sort(order.begin(), order.end(),
              [&](std::uint32_t a, std::uint32_t b) { return recnos[a] < recnos[b]; });
    std::string run;
    size_t i = 0;
    while (i < n && recnos[order[i]] == 0) ++i;  // record 0 does not exist
    while (i < n) {
        const std::uint32_t first = recnos[order[i]];
        size_t j = i + 1;
        while (j < n && recnos[order[j]] - recnos[order[j - 1]] <= kMaxGap &&
               size_t(recnos[order[j]] - first + 1) * len <= kMaxRun)
            ++j;
        const std::uint32_t lastRec = recnos[order[j - 1]];
        run.resize(size_t(lastRec - first + 1) * len);
        const size_t got = readRun(run.data(), run.size(), first);
        for (size_t k = i; k < j; ++k) {
            const std::uint32_t at = order[k];
            const size_t from = size_t(recnos[at] - first) * len;
            if (from + len > got) break;
            std::memcpy(buf.data() + size_t(at) * len, run.data() + from, len);
            held[at] = 1;
        }
        i = j;
    }
    for (size_t k = 0; k < n; ++k)
        if (!held[k]) std::memset(buf.data() + k * len, ' ', len);
    checkHeld(recnos, held);
}

// A record of a list that the file does not hold, within the count seen,
// was cut off under this open.
void DbfTable::checkHeld(const std::vector<std::uint32_t>& recnos, const std::vector<std::uint8_t>& held) const {
    const std::uint32_t seen = countSeen_.load(std::memory_order_relaxed);
    for (size_t k = 0; k < recnos.size(); ++k)
        if (!held[k] && recnos[k] >= 1 && recnos[k] <= seen) changedOutside();
}

void DbfTable::readRecordHeadList(const std::vector<std::uint32_t>& recnos, std::size_t head, std::string& buf,
                                  std::vector<std::uint8_t>& held) const {
    const size_t len = size_t(recLen_), n = recnos.size();
    head = std::min(std::max<size_t>(head, 1), len);
    if (view_.mapped() && n > 0) {
        DataLock reading(*this, F_RDLCK);
        // The last byte of the farthest record shows that every listed
        // record lies whole in the file (see fromView): the heads are then
        // taken from the mapping, each a short copy.
        const std::uint32_t last = *std::max_element(recnos.begin(), recnos.end());
        std::string fin(1, '\0');
        if (last >= 1 && fromView(fin, off_t(hdrLen_) + off_t(last) * recLen_ - 1)) {
            buf.resize(n * head);
            if (view_.gatherNumbered(buf.data(), size_t(hdrLen_), len, head, recnos.data(), n)) {
                held.assign(n, 1);
                return;
            }
            // A record 0, or the file cut meanwhile: read from the file as
            // it is now.
        }
    }
    readRecordList(recnos, buf, held);
    squeezeToHeads(buf, n, len, head);
}

bool DbfTable::sameRecords(const std::vector<std::uint32_t>& recnos, std::string_view bytes) const {
    const size_t len = size_t(recLen_), n = recnos.size();
    if (!view_.mapped() || bytes.size() != n * len) return false;
    // Records read whole end in a byte that is never zero (see fromView):
    // equal to them, the mapping's bytes lie inside the file.
    for (size_t i = 0; i < n; ++i)
        if (bytes[i * len + len - 1] == '\0') return false;
    DataLock reading(*this, F_RDLCK);
    return view_.equalNumbered(bytes.data(), size_t(hdrLen_), len, len, recnos.data(), n);
}

void DbfTable::writeRecord(std::uint32_t recno, std::string_view rec) {
    writeBytes(recno, 0, rec.substr(0, size_t(recLen_)));
}

void DbfTable::writeBytes(std::uint32_t recno, int offset, std::string_view bytes) {
    if (readOnly_) readOnlyError(path_);
    checkWriteLock(recno);
    // A record within a count seen before is still counted: no other
    // station can empty the table while it is open here.
    if (recno == 0 || (recno > countSeen_.load(std::memory_order_relaxed) && recno > recordCount()) || offset < 0 ||
        offset + int(bytes.size()) > recLen_)
        throw DbfError(DbfErrc::Io, path_,
                       "Registro " + std::to_string(recno) + " fuera de " + baseName(path_));
    ++gWrites;
    DataLock writing(*this, F_WRLCK);
    // A write past the end of a file cut under this open would fill the
    // records between with zeros.
    if (!holdsRecords(recno)) changedOutside();
    const off_t at = off_t(hdrLen_) + off_t(recno - 1) * recLen_;
    Diario* d = diario();
    if (!d) {
        if (!pwriteFull(fd_, bytes.data(), bytes.size(), at + offset)) ioError("escribir");
        return;
    }
    // The change in the folder's log before any byte of it in the table,
    // and only the bytes that change: a write that changes nothing is not
    // made.
    std::string antes;
    std::size_t a = 0, z = 0;
    auto difiere = [&] {
        readRecordAt(recno, antes);
        a = 0;
        z = bytes.size();
        while (a < z && antes[size_t(offset) + a] == bytes[a]) ++a;
        while (z > a && antes[size_t(offset) + z - 1] == bytes[z - 1]) --z;
        return a != z;
    };
    if (!difiere()) return;
    // Read again under the log's lock: taking it may have finished a
    // change of this record that a station killed in it left in the log.
    EscrituraDiario e(*d);
    if (!difiere()) return;
    e.anota({baseName(path_), tableId_}, recno, std::uint32_t(offset + int(a)),
            std::string_view(antes).substr(size_t(offset) + a, z - a), bytes.substr(a, z - a), antes);
    if (dosPaginas(at + offset + off_t(a), z - a)) e.asegura();
    if (!pwriteFull(fd_, bytes.data() + a, z - a, at + offset + off_t(a))) {
        e.cancela();
        ioError("escribir");
    }
    e.hecha();
}

std::uint32_t DbfTable::appendRecord(std::string_view rec,
                                     const std::function<void(std::uint32_t)>& whileAppending) {
    if (readOnly_) readOnlyError(path_);
    AppendLock appending(fd_, F_WRLCK);
    // The log's lock before the count is read: taking it finishes an append
    // that a station killed in the middle of it left in the log, which may
    // raise the count.
    Diario* d = diario();
    std::optional<EscrituraDiario> e;
    if (d) e.emplace(*d);

    // The count on disk now, not what this station saw before: other
    // stations may have appended meanwhile.  (Taking the append lock has
    // made a network client check its cache already.)  On a local disk
    // through the file's mapping, the page cache every station writes the
    // count through: what the last append wrote, without a read.
    std::uint32_t count;
    unsigned char c[4];
    if (view_.mapped() && view_.copy(c, 4, 4)) {
        count = get32(c);
        sawCount(count);
    } else {
        count = countOnDisk();
    }
    // A count below one seen before, or records counted that the file no
    // longer holds: the table was cut, or an older copy put over it, under
    // this open.  Appending at the count would fill the gap with zeros that
    // the next open counts as records.
    if (count < countSeen_.load(std::memory_order_relaxed) || !holdsRecords(count)) changedOutside();
    std::uint32_t recno = count + 1;
    // The new record is locked before anyone can see it; a station holding
    // the table lock makes this fail.
    std::uint32_t before = lockedRec_;
    if (!tableLocked_) {
        if (!setLock(F_WRLCK, kRecordBase + recno, 1, false)) return 0;
    }
    ++gWrites;
    {
        // The data byte for the two writes only: what follows may wait for
        // an index that another station holds while it reads this table.
        DataLock writing(*this, F_WRLCK);
        std::string img(rec.substr(0, size_t(recLen_)));
        img.resize(size_t(recLen_), ' ');
        img.push_back(char(kEof));
        const off_t end = off_t(hdrLen_) + off_t(count) * recLen_;
        // A failed append did not happen: what it wrote past the count is
        // cut off again (the next open would otherwise count a whole record
        // in) and the new record's lock goes.
        auto fails = [&] {
            if (e) e->cancela();
            const int e = errno;
            const unsigned char eof = kEof;
            if (cutFile(fd_, end)) pwriteFull(fd_, &eof, 1, end);
            if (!tableLocked_) setLock(F_UNLCK, kRecordBase + recno, 1, false);
            errno = e;
            ioError("escribir");
        };
        if (e) {
            try {
                e->anotaAlta({baseName(path_), tableId_}, recno, std::string_view(img).substr(0, size_t(recLen_)));
            } catch (...) {
                if (!tableLocked_) setLock(F_UNLCK, kRecordBase + recno, 1, false);
                throw;
            }
        }
        if (e && dosPaginas(end, img.size())) e->asegura();
        if (!pwriteFull(fd_, img.data(), img.size(), end)) fails();
        unsigned char h[7];
        putToday(h);
        put32(h + 3, recno);
        // On a local disk through the header's mapping (see headerMapped):
        // the count in one aligned four-byte store, after the record is in
        // the file, so that a station reading it meanwhile sees the old
        // count or the new one, never a mix.
        if (headerMapped()) {
            if (!headView_.put(1, h, 3) || !headView_.put(4, h + 3, 4)) fails();
        } else if (!pwriteFull(fd_, h, 7, 1)) {
            fails();
        }
        if (e) e->hecha();
    }
    e.reset();
    sawCount(recno);
    if (!tableLocked_ && before != 0 && before != recno)
        setLock(F_UNLCK, kRecordBase + before, 1, false);
    lockedRec_ = recno;
    if (whileAppending) whileAppending(recno);
    return recno;
}

// The header's first bytes mapped for writing, on a local disk only: the
// page cache every station reads the count from, which a store fills as a
// pwrite would, without the system call.  False where there is no such
// mapping (a network folder keeps its write under the data lock).
bool DbfTable::headerMapped() {
    if (lockedIo_) return false;
    if (!headViewTried_) {
        headViewTried_ = true;
        (void)headView_.mapWritable(fd_, 8);
    }
    return headView_.writable();
}

void DbfTable::whileNoAppend(const std::function<void()>& fn) {
    AppendLock noAppend(fd_, F_RDLCK);
    fn();
}

// ---------------------------------------------------------------- locks

bool DbfTable::setLock(short type, off_t start, off_t len, bool wait) {
    return lockRange(fd_, type, start, len, wait);
}

bool DbfTable::lockRecord(std::uint32_t recno) {
    if (recno == 0) return false;
    if (tableLocked_ || exclusive_) {
        lockedRec_ = recno;
        return true;
    }
    if (lockedRec_ == recno) return true;
    if (!setLock(F_WRLCK, kRecordBase + recno, 1, false)) return false;
    if (lockedRec_ != 0) setLock(F_UNLCK, kRecordBase + lockedRec_, 1, false);
    lockedRec_ = recno;
    return true;
}

bool DbfTable::lockTable() {
    if (tableLocked_ || exclusive_) { tableLocked_ = true; return true; }
    if (!setLock(F_WRLCK, kRecordBase, kRecordSpan, false)) return false;
    tableLocked_ = true;
    return true;
}

void DbfTable::unlockAll() {
    if (!exclusive_) setLock(F_UNLCK, kRecordBase, kRecordSpan, false);
    tableLocked_ = false;
    lockedRec_ = 0;
}

bool DbfTable::tableLockedElsewhere() const {
    // Record 0 has no record lock of its own: only a table lock covers its
    // byte.
    return !exclusive_ && lockHeldElsewhere(fd_, kRecordBase, 1);
}

bool DbfTable::holdsLock(std::uint32_t recno) const {
    return exclusive_ || tableLocked_ || (recno != 0 && lockedRec_ == recno);
}

void DbfTable::checkWriteLock([[maybe_unused]] std::uint32_t recno) const {
#ifdef QDX_LOCK_CHECKS
    if (!holdsLock(recno))
        throw std::logic_error("write of record " + std::to_string(recno) + " of " + baseName(path_) +
                               " without its lock");
#endif
}

bool DbfTable::lockReservation(int n) {
    if (n < 0 || n >= DbfLockBytes::kReservationCount) return false;
    if (!setLock(F_WRLCK, DbfLockBytes::kReservations + n, 1, false)) return false;
    reservations_.set(static_cast<std::size_t>(n));
    return true;
}

void DbfTable::unlockReservations() {
    setLock(F_UNLCK, DbfLockBytes::kReservations, DbfLockBytes::kReservationCount, false);
    reservations_.reset();
}

bool DbfTable::holdsReservation(int n) const {
    return n >= 0 && n < DbfLockBytes::kReservationCount && reservations_.test(static_cast<std::size_t>(n));
}

// ---------------------------------------------------------------- whole table

void DbfTable::flush() {
    if (syncDataTogether(&fd_, 1) != 1) ioError("volcar");
}

std::string DbfTable::folder() const {
    const auto slash = path_.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : path_.substr(0, std::max<std::size_t>(slash, 1));
}

Diario* DbfTable::diario() {
    if (exclusive_ || readOnly_) {
        sinDiario_ = true;
        return nullptr;
    }
    if (!diario_ || !diarioAbierto(*diario_)) diario_ = diarioDe(folder());
    if (!diario_) sinDiario_ = true;
    return diario_.get();
}

void DbfTable::marcaIndicesParaReconstruir() {
    if (readOnly_) readOnlyError(path_);
    AppendLock appending(fd_, F_WRLCK);
    DataLock writing(*this, F_WRLCK);
    // Bytes 24 to 27: the count of replays.
    unsigned char b[4];
    if (!preadAll(fd_, b, 4, 24)) ioError("leer");
    replays_ = get32(b) + 1;
    put32(b, replays_);
    if (!pwriteFull(fd_, b, 4, 24)) ioError("reponer");
}

void DbfTable::zap() {
    if (!exclusive_)
        throw DbfError(DbfErrc::NotExclusive, path_,
                       "Para vaciar " + baseName(path_) + " hay que abrirlo en exclusiva");
    if (readOnly_) readOnlyError(path_);
    // The log must not bring records of the table before it was emptied
    // back into it: what it holds goes to the files first, and the empty
    // table is on disk before the next change is logged.
    if (!vaciaDiarioCarpeta(folder())) ioError("vaciar");
    struct Vaciada {
        DbfTable& t;
        ~Vaciada() { (void)syncDataTogether(&t.fd_, 1); }
    } vaciada{*this};
    unsigned char h[7];
    putToday(h);
    put32(h + 3, 0);
    unsigned char e = kEof;
    ++gWrites;
    DataLock writing(*this, F_WRLCK);
    // An emptied table is the program's own from now on: its text is
    // declared code page 850 for outside readers, as in a table it creates.
    const unsigned char lengua = kCodePage850;
    if (!pwriteFull(fd_, h, 7, 1) || !pwriteFull(fd_, &lengua, 1, 29) || !cutFile(fd_, hdrLen_) ||
        !pwriteFull(fd_, &e, 1, hdrLen_))
        ioError("vaciar");
    countSeen_.store(0, std::memory_order_relaxed);
    lockedRec_ = 0;
}

std::uint64_t DbfTable::writeGeneration() { return gWrites.load(); }

void DbfTable::ioError(const char* what) const {
    throw DbfError(DbfErrc::Io, path_,
                   std::string("Error al ") + what + " " + systemText(baseName(path_)) + ": " + systemError(errno));
}

}  // namespace qdx
