/*
 * Parses the text sources behind the delivered tables and refuses anything that would not fit.
 * readLayouts gathers every .layout through readLayout, which validates each field line and
 * directive; the caller then chooses readTextRecords or readRowRecords with hasRowContent.
 * readTextRecords collects stanzas from the named .text files or folders, checks fixed-record
 * numbering, key order and text widths, and flattens the stanzas into key/text records.
 * readRowRecords splits '|' lines and checks each value against its field. Every failure goes
 * through fail, which throws a SourceError naming the file and line.
 */
#include "sources.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "platform/cp850.h"
#include "platform/num.h"

namespace qdx::deliv {

namespace fs = std::filesystem;

namespace {

// A line of 0 or less leaves the location as the bare path, for errors that concern the whole
// file.
[[noreturn]] void fail(const fs::path& file, int line, const std::string& msg) {
    std::string where = file.string();
    if (line > 0) where += ":" + std::to_string(line);
    throw SourceError(where + ": " + msg);
}

std::vector<std::string> readLines(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) fail(file, 0, "cannot be read");
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) {
        // Binary mode keeps carriage returns, which this loop strips along with trailing blanks,
        // so CRLF and LF sources read alike and a line of only blanks becomes empty.
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// Splits on spaces and tabs only; a run of several blanks yields no empty word.
std::vector<std::string> words(std::string_view s) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
        std::size_t j = i;
        while (j < s.size() && s[j] != ' ' && s[j] != '\t') ++j;
        if (j > i) out.emplace_back(s.substr(i, j - i));
        i = j;
    }
    return out;
}

// The rest of the line after its first n words, without leading blanks.
std::string afterWords(std::string_view s, int n) {
    std::size_t i = 0;
    for (int w = 0; w < n; ++w) {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
        while (i < s.size() && s[i] != ' ' && s[i] != '\t') ++i;
    }
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    // Example: for the line fixed 3 "AB" with n = 2, the result is "AB" with its quotes, ready for
    // parseKey.
    return std::string(s.substr(i));
}

// The whole text must be a number as from_chars reads it: "12x", " 1" and "+1" all fail, as does a
// value outside int.
bool toInt(std::string_view s, int& v) {
    if (s.empty()) return false;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    return ec == std::errc() && p == s.data() + s.size();
}

// The first character must be an upper-case letter and the rest may also be digits or underscores,
// so NOMBRE_2 passes and 2NOMBRE fails.
bool validFieldName(std::string_view n) {
    if (n.empty() || n.size() > 10) return false;
    if (!std::isupper(static_cast<unsigned char>(n[0]))) return false;
    return std::all_of(n.begin(), n.end(), [](char c) {
        return std::isupper(static_cast<unsigned char>(c)) ||
               std::isdigit(static_cast<unsigned char>(c)) || c == '_';
    });
}

// An upper-case DOS name: 1-8 characters, a point, 1-3 characters.
bool validFileName(std::string_view n) {
    // Only the first point counts: in A.B.C the extension B.C holds a point, which the character
    // test rejects.
    auto dot = n.find('.');
    if (dot == std::string_view::npos || dot == 0 || dot > 8) return false;
    auto ext = n.substr(dot + 1);
    if (ext.empty() || ext.size() > 3) return false;
    auto ok = [](char c) {
        return std::isupper(static_cast<unsigned char>(c)) ||
               std::isdigit(static_cast<unsigned char>(c)) || c == '_';
    };
    return std::all_of(n.begin(), n.begin() + dot, ok) && std::all_of(ext.begin(), ext.end(), ok);
}

void checkField(const FieldDef& f, const fs::path& file, int line) {
    switch (f.type) {
    case 'C':
        if (f.width < 1 || f.width > 254 || f.decimals != 0)
            fail(file, line, "a character field is 1 to 254 wide, without decimals");
        break;
    case 'N':
        if (f.width < 1 || f.width > 19)
            fail(file, line, "a numeric field is 1 to 19 wide");
        // Example: width 5 allows up to 3 decimals (9.999); width 1 or 2 allows none, since width
        // - 2 is then below 1.
        if (f.decimals < 0 || (f.decimals > 0 && f.decimals > f.width - 2))
            fail(file, line, "the decimals and their point must fit the width");
        break;
    case 'D':
        if (f.width != 8 || f.decimals != 0) fail(file, line, "a date field is 8 wide");
        break;
    case 'L':
        if (f.width != 1 || f.decimals != 0) fail(file, line, "a logical field is 1 wide");
        break;
    default:
        fail(file, line, std::string("unknown field type '") + f.type + "' (C, N, D or L)");
    }
}

// A record source, read into fixed records and blocks with their places.
struct Stanza {
    bool fixed = false;
    int recno = 0;  // fixed records only
    // Already in code page 850 and padded to the key field's width by parseKey.
    std::string key;
    // A fixed record holds at most one line; a block needs at least one, which readTextRecords
    // checks later.
    std::vector<std::string> lines;
    // The place of the stanza's header line, used in error messages.
    fs::path file;
    int line = 0;
};

// The key runs from the first to the last double quote, and that quote must end the line, so any
// inner quotes stay part of the key. Example with width 4: "AB" becomes AB plus two spaces, and
// "ABCDE" is refused.
std::string parseKey(std::string_view rest, int width, const fs::path& file, int line) {
    auto a = rest.find('"');
    auto b = rest.rfind('"');
    if (a == std::string_view::npos || b == a || b != rest.size() - 1)
        fail(file, line, "the key is written between double quotes");
    std::string key = toCp850(rest.substr(a + 1, b - a - 1), file.string() + ":" + std::to_string(line));
    if (key.empty() || static_cast<int>(key.size()) > width)
        fail(file, line, "a key has 1 to " + std::to_string(width) + " characters");
    key.resize(width, ' ');
    return key;
}

void readStanzas(const fs::path& file, int keyWidth, std::vector<Stanza>& out) {
    auto lines = readLines(file);
    // cur is the stanza that the following '|' lines belong to. It starts null in each file, so
    // text lines never continue a stanza from an earlier file. It is taken again after each
    // push_back because growing out may move its elements.
    Stanza* cur = nullptr;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& s = lines[i];
        const int ln = static_cast<int>(i) + 1;
        if (s.empty() || s[0] == '#') continue;
        if (s[0] == '|') {
            if (!cur) fail(file, ln, "a text line before any 'fixed' or 'key'");
            if (cur->fixed && !cur->lines.empty())
                fail(file, ln, "a fixed record holds one text line");
            // Everything after the bar is kept, leading blanks included; readLines already cut the
            // trailing blanks.
            cur->lines.push_back(toCp850(std::string_view(s).substr(1), file.string() + ":" + std::to_string(ln)));
            continue;
        }
        auto w = words(s);
        Stanza st;
        st.file = file;
        st.line = ln;
        // More words than the minimum are allowed so that a quoted key may hold blanks; parseKey
        // then requires the closing quote to end the line.
        if (w[0] == "fixed" && w.size() >= 3) {
            st.fixed = true;
            if (!toInt(w[1], st.recno) || st.recno < 1)
                fail(file, ln, "a fixed record number is a whole number from 1");
            st.key = parseKey(afterWords(s, 2), keyWidth, file, ln);
        } else if (w[0] == "key" && w.size() >= 2) {
            st.key = parseKey(afterWords(s, 1), keyWidth, file, ln);
        } else {
            fail(file, ln, "expected 'fixed N \"KK\"', 'key \"KK\"', a '|' text line or a '#' comment");
        }
        out.push_back(std::move(st));
        cur = &out.back();
    }
}

}  // namespace

// readLayout refuses repeated names, so the first match is the only one.
int TableDef::fieldIndex(std::string_view name) const {
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (fields[i].name == name) return static_cast<int>(i);
    return -1;
}

std::string toCp850(std::string_view utf8, const std::string& where) {
    std::string out = utf8ToCp850(utf8);
    // The converter writes '?' for what it cannot convert; any '?' more than
    // the source held is such a character.
    if (std::count(out.begin(), out.end(), '?') != std::count(utf8.begin(), utf8.end(), '?'))
        throw SourceError(where + ": a character that code page 850 cannot hold (or bad UTF-8)");
    return out;
}

// Lines beginning with a digit are field lines and must be numbered 1, 2, 3 in order; every other
// line is a two-word directive. table and file may appear once each, content any number of times.
TableDef readLayout(const fs::path& file) {
    TableDef def;
    def.source = file;
    auto lines = readLines(file);
    std::set<std::string> names;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& s = lines[i];
        const int ln = static_cast<int>(i) + 1;
        if (s.empty() || s[0] == '#') continue;
        auto w = words(s);
        if (std::isdigit(static_cast<unsigned char>(w[0][0]))) {
            if (w.size() < 5) fail(file, ln, "a field line is: position name type width decimals comment");
            int pos = 0;
            FieldDef f;
            f.name = w[1];
            if (!toInt(w[0], pos)) fail(file, ln, "bad position '" + w[0] + "'");
            const int expected = static_cast<int>(def.fields.size()) + 1;
            if (pos != expected)
                fail(file, ln, "position " + std::to_string(expected) + " expected, " + w[0] + " found");
            if (!validFieldName(f.name))
                fail(file, ln, "field name '" + f.name + "': 1 to 10 upper-case letters, digits or _");
            if (!names.insert(f.name).second) fail(file, ln, "field " + f.name + " appears twice");
            if (w[2].size() != 1) fail(file, ln, "the type is one letter (C, N, D or L)");
            f.type = w[2][0];
            if (!toInt(w[3], f.width) || !toInt(w[4], f.decimals))
                fail(file, ln, "width and decimals are whole numbers");
            checkField(f, file, ln);
            // The comment is everything after the fifth word and may be empty.
            f.comment = afterWords(s, 5);
            def.fields.push_back(std::move(f));
            continue;
        }
        if (w.size() != 2) fail(file, ln, "a directive is one word and one value");
        if (w[0] == "table") {
            if (!def.table.empty()) fail(file, ln, "'table' given twice");
            if (!validFieldName(w[1])) fail(file, ln, "bad table name '" + w[1] + "'");
            def.table = w[1];
        } else if (w[0] == "file") {
            if (!def.file.empty()) fail(file, ln, "'file' given twice");
            if (!validFileName(w[1])) fail(file, ln, "the file name is upper case 8.3: '" + w[1] + "'");
            def.file = w[1];
        } else if (w[0] == "content") {
            def.contents.push_back(w[1]);
        } else {
            fail(file, ln, "unknown directive '" + w[0] + "'");
        }
    }
    if (def.table.empty()) fail(file, 0, "no 'table' line");
    if (def.file.empty()) fail(file, 0, "no 'file' line");
    if (def.fields.empty()) fail(file, 0, "no fields");
    // The count starts at 1 for the byte each .DBF record reserves for its deletion flag; for
    // example, fields of widths 10 and 254 give 265.
    long recLen = 1;
    for (const auto& f : def.fields) recLen += f.width;
    if (recLen > 65535) fail(file, 0, "records longer than 65535 bytes");
    return def;
}

std::vector<TableDef> readLayouts(const fs::path& dataDir) {
    std::vector<TableDef> defs;
    if (!fs::is_directory(dataDir)) throw SourceError(dataDir.string() + ": no such folder");
    for (const auto& e : fs::directory_iterator(dataDir))
        if (e.is_regular_file() && e.path().extension() == ".layout") defs.push_back(readLayout(e.path()));
    // Sorting by table name fixes the order in which tables are written and listed, whatever order
    // the directory yields.
    std::sort(defs.begin(), defs.end(), [](const TableDef& a, const TableDef& b) { return a.table < b.table; });
    // The map is built after the sort, so its pointers refer to the final positions. When two
    // layouts deliver the same file, the one later by table name is the one reported.
    std::map<std::string, const TableDef*> files;
    for (const auto& d : defs) {
        auto [it, fresh] = files.emplace(d.file, &d);
        if (!fresh)
            fail(d.source, 0, d.file + " is also delivered by " + it->second->source.string());
    }
    return defs;
}

std::vector<TextRecord> readTextRecords(const TableDef& def, const fs::path& dataDir) {
    const int ki = def.fieldIndex("CLAVE");
    const int ti = def.fieldIndex("TEXTO");
    if (ki < 0 || ti < 0 || def.fields[ki].type != 'C' || def.fields[ti].type != 'C')
        fail(def.source, 0, "records need character fields CLAVE and TEXTO");
    // This check makes the function refuse a table whose contents include a .rows source, even
    // when it is called directly.
    if (hasRowContent(def)) fail(def.source, 0, "a table takes either .rows or .text sources");
    const int keyWidth = def.fields[ki].width;
    const int textWidth = def.fields[ti].width;

    std::vector<Stanza> stanzas;
    for (const auto& c : def.contents) {
        fs::path p = dataDir / c;
        // A folder contributes its *.text files in sorted path order, which fixes the block order;
        // other files in the folder are ignored. A named path that exists but is not a folder is
        // read whatever its extension.
        if (fs::is_directory(p)) {
            std::vector<fs::path> files;
            for (const auto& e : fs::directory_iterator(p))
                if (e.is_regular_file() && e.path().extension() == ".text") files.push_back(e.path());
            std::sort(files.begin(), files.end());
            for (const auto& f : files) readStanzas(f, keyWidth, stanzas);
        } else if (fs::exists(p)) {
            readStanzas(p, keyWidth, stanzas);
        } else if (p.extension() == ".text") {
            // A named record file must exist; a named folder may be absent
            // until the first block is written into it.
            fail(def.source, 0, "record source " + p.string() + " is missing");
        }
    }

    // The map orders fixed records by number. Blocks are looked up by key only to find duplicates
    // and are emitted later in reading order.
    std::map<int, const Stanza*> fixed;
    std::map<std::string, const Stanza*> blocks;
    for (const auto& st : stanzas) {
        for (const auto& l : st.lines)
            if (static_cast<int>(l.size()) > textWidth)
                fail(st.file, st.line, "a line of " + std::to_string(l.size()) + " characters; TEXTO holds " +
                                           std::to_string(textWidth));
        if (st.fixed) {
            auto [it, fresh] = fixed.emplace(st.recno, &st);
            if (!fresh) fail(st.file, st.line, "fixed record " + std::to_string(st.recno) + " given twice");
        } else {
            if (st.lines.empty()) fail(st.file, st.line, "block \"" + st.key + "\" has no lines");
            auto [it, fresh] = blocks.emplace(st.key, &st);
            if (!fresh)
                fail(st.file, st.line, "block \"" + st.key + "\" is also written at " +
                                           it->second->file.string() + ":" + std::to_string(it->second->line));
        }
    }

    std::vector<TextRecord> recs;
    std::string prevKey;
    int n = 0;
    // Numbers must run 1, 2, 3 with no gap, and keys may repeat but never fall. Example: fixed 1
    // "A" and fixed 3 "B" fail with 2 missing.
    for (const auto& [recno, st] : fixed) {
        if (recno != ++n)
            fail(st->file, st->line, "fixed records are numbered without gaps; " + std::to_string(n) + " is missing");
        if (st->key < prevKey)
            fail(st->file, st->line, "fixed record keys must rise with the record number");
        prevKey = st->key;
        // A fixed record without a text line gets an empty text, which is padded to blanks below.
        recs.push_back({st->key, st->lines.empty() ? std::string() : st->lines.front()});
    }
    for (const auto& st : stanzas) {
        if (st.fixed) continue;
        // Blocks must sort strictly above the last fixed key, but not among themselves. Example:
        // after fixed keys A and B, a block C passes and a block B fails; with no fixed records,
        // any key passes.
        if (!fixed.empty() && st.key <= prevKey)
            fail(st.file, st.line, "block key \"" + st.key + "\" does not sort above the fixed records' keys");
        for (const auto& l : st.lines) recs.push_back({st.key, l});
    }
    // parseKey already padded the keys; this pads every text to TEXTO's width.
    for (auto& r : recs) r.text.resize(textWidth, ' ');
    return recs;
}

bool hasRowContent(const TableDef& def) {
    return std::any_of(def.contents.begin(), def.contents.end(),
                       [](const std::string& c) { return fs::path(c).extension() == ".rows"; });
}

std::vector<RowRecord> readRowRecords(const TableDef& def, const fs::path& dataDir) {
    std::vector<RowRecord> rows;
    for (const auto& c : def.contents) {
        const fs::path file = dataDir / c;
        if (file.extension() != ".rows") fail(def.source, 0, "a table takes either .rows or .text sources");
        auto lines = readLines(file);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const std::string& s = lines[i];
            const int ln = static_cast<int>(i) + 1;
            if (s.empty() || s[0] == '#') continue;
            RowRecord row;
            std::size_t from = 0;
            while (true) {
                // Values are cut at every bar, so the line a|b| yields three values with the last
                // one empty, and a line without a bar yields one value.
                auto bar = s.find('|', from);
                row.push_back(toCp850(std::string_view(s).substr(from, bar == std::string::npos ? bar : bar - from),
                                      file.string() + ":" + std::to_string(ln)));
                if (bar == std::string::npos) break;
                from = bar + 1;
            }
            // Fewer values than fields are allowed; the resize below pads the row with empty
            // strings.
            if (row.size() > def.fields.size())
                fail(file, ln, std::to_string(row.size()) + " values for " + std::to_string(def.fields.size()) +
                                   " fields");
            for (std::size_t k = 0; k < row.size(); ++k) {
                const FieldDef& f = def.fields[k];
                // Trailing spaces are cut before any check, while a character value keeps its
                // leading spaces.
                std::string v = row[k];
                while (!v.empty() && v.back() == ' ') v.pop_back();
                const std::string bad = "value '" + v + "' does not fit " + f.name + " (" + f.type + " " +
                                        std::to_string(f.width) + " " + std::to_string(f.decimals) + ")";
                switch (f.type) {
                case 'C':
                    if (static_cast<int>(v.size()) > f.width) fail(file, ln, bad);
                    row[k] = v;
                    break;
                case 'N': {
                    // Leading spaces are cut too; an empty numeric stays empty and the writer
                    // skips it.
                    std::size_t a = v.find_first_not_of(' ');
                    v = a == std::string::npos ? std::string() : v.substr(a);
                    if (v.empty()) break;
                    auto n = Num::parse(v);
                    auto dot = v.find('.');
                    // Decimals are counted as written. With a field of width 6 and 2 decimals,
                    // 12.5 passes and 12.345 fails, and so does any value whose rendering at the
                    // field's width and decimals contains '*'.
                    int decimals = dot == std::string::npos ? 0 : static_cast<int>(v.size() - dot - 1);
                    if (!n || decimals > f.decimals || n->str(f.width, f.decimals).find('*') != std::string::npos)
                        fail(file, ln, bad);
                    row[k] = v;
                    break;
                }
                case 'D':
                    // An empty date passes; any other date must be exactly eight digits, with no
                    // calendar check.
                    if (!v.empty() && (v.size() != 8 || !std::all_of(v.begin(), v.end(), [](char ch) {
                                           return std::isdigit(static_cast<unsigned char>(ch));
                                       })))
                        fail(file, ln, bad);
                    row[k] = v;
                    break;
                case 'L':
                    if (!(v.empty() || v == "T" || v == "F")) fail(file, ln, bad);
                    row[k] = v;
                    break;
                }
            }
            row.resize(def.fields.size());
            rows.push_back(std::move(row));
        }
    }
    return rows;
}

}  // namespace qdx::deliv
