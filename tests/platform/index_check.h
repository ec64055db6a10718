// Index files checked against their table, and an index lock held from
// outside, for the tests that stop or kill stations in the middle of an
// update.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "platform/fileio.h"
#include "platform/workarea.h"

namespace qdx::test {

// The indexes of a table shaped like the family items table.
inline const std::vector<IndexSpec> kItemIndexes = {
    {"RENTA14.NDX", "str(RENTANUM,3)+str(DECLANUM,1)+APARTADO"},
    {"IMPRE14.NDX", "str(RENTANUM,3)+APARTADO+str(DECLANUM,1)"},
    {"PATRI14.NDX", "str(RENTANUM,3)+str(DECLANUM,1)+CLAVE"},
};

// What the next open would make of an index: it agrees with the table, it
// asks to be rebuilt (damaged, marked by a station that died, or behind the
// table's count), or it opens as sound and yet disagrees with the table.
enum class IndexState { Agrees, NeedsRebuild, Disagrees };

struct IndexVerdict {
    IndexState state;
    std::string detail;
};

// Opens an index of the table `file` (in the working directory; its name
// without extension is the table's name in the index header).
inline NdxFile openIndex(const DbfTable& t, const std::string& file, const IndexSpec& spec) {
    std::vector<FieldDesc> d;
    for (const auto& f : t.fields())
        d.push_back({f.name, f.type, size_t(f.offset), size_t(f.length), f.decimals});
    return NdxFile::open(spec.file, KeyExpr::compile(spec.keyExpr, d),
                         TableSignature::of(file.substr(0, file.find('.')), d, t.repairs(), t.replays()));
}

// The table `file` against one of its indexes, entry by entry.
inline IndexVerdict checkIndex(const std::string& file, const IndexSpec& spec) {
    auto t = DbfTable::open(file);
    const std::uint32_t count = t->recordCount();
    try {
        NdxFile ix = openIndex(*t, file, spec);
        const KeyExpr& expr = ix.expr();
        if (ix.tableCount() != count)
            return {IndexState::NeedsRebuild, "count " + std::to_string(ix.tableCount())};
        std::vector<std::pair<std::string, std::uint32_t>> want, got;
        std::string rec;
        for (std::uint32_t r = 1; r <= count; ++r) {
            t->readRecord(r, rec);
            std::string k = expr.eval(rec);
            k.resize(ix.keyWidth(), ' ');
            want.emplace_back(k, r);
        }
        std::sort(want.begin(), want.end());
        NdxCursor c;
        for (bool on = ix.first(c); on; on = ix.next(c)) got.emplace_back(std::string(c.key()), c.recno());
        if (got == want) return {IndexState::Agrees, ""};
        for (size_t i = 0; i < std::max(got.size(), want.size()); ++i) {
            if (i < got.size() && i < want.size() && got[i] == want[i]) continue;
            std::string g = i < got.size() ? got[i].first + "#" + std::to_string(got[i].second) : "(end)";
            std::string w = i < want.size() ? want[i].first + "#" + std::to_string(want[i].second) : "(end)";
            return {IndexState::Disagrees, spec.file + " entry " + std::to_string(i) + ": " + g + ", table " + w};
        }
        return {IndexState::Disagrees, spec.file};
    } catch (const NdxError& e) {
        if (e.code() != NdxErrc::NeedsRebuild) throw;
        return {IndexState::NeedsRebuild, e.what()};
    }
}

// True while a station has an update marked in the index `file`: the
// update slots are the bytes right after the 512-byte header.  A station
// enters a key and clears its mark a moment later; a test that kills it
// after the key is in must also wait for the mark to go.
inline bool updateMarked(const std::string& file) {
    std::vector<char> b(std::size_t(NdxLockBytes::kSlotCount), 0);
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const ssize_t n = ::pread(fd, b.data(), b.size(), 512);
    ::close(fd);
    return n > 0 && std::any_of(b.begin(), b.begin() + n, [](char c) { return c != 0; });
}

// Holds an index file's lock shared, as a long read would: stations go on
// reading it, and every write waits until the hold ends.
class IndexHold {
public:
    explicit IndexHold(const std::string& file) : fd_(::open(file.c_str(), O_RDONLY | O_CLOEXEC)) {
        held_ = fd_ >= 0 && lockRange(fd_, F_RDLCK, NdxLockBytes::kFile, 1, true);
    }
    ~IndexHold() { release(); }
    IndexHold(const IndexHold&) = delete;
    IndexHold& operator=(const IndexHold&) = delete;
    bool held() const { return held_; }
    void release() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        held_ = false;
    }

private:
    int fd_;
    bool held_ = false;
};

}  // namespace qdx::test
